#pragma once
// Element functions of the kit: dst[i] = f(src[i]). src and dst may be the same array (in place).
// Out-of-domain elements give the standard library's value (NaN, -inf) and a positive warning:
// StsLnZeroArg / StsLnNegArg for ln, StsDomain for acos and acosh.
// ln_32f computes positive normal inputs itself (vectorised, within 1 ulp of the exact logarithm);
// the others call the standard library element by element.

#include "kit/KitCore.h"

namespace qdk {

Status cos_32f(const float *src, float *dst, int len);
Status cos_64f(const double *src, double *dst, int len);
Status sin_32f(const float *src, float *dst, int len);
Status sin_64f(const double *src, double *dst, int len);
Status exp_32f(const float *src, float *dst, int len);
Status exp_64f(const double *src, double *dst, int len);
Status ln_32f(const float *src, float *dst, int len);
Status ln_64f(const double *src, double *dst, int len);
Status acos_32f(const float *src, float *dst, int len);
Status acos_64f(const double *src, double *dst, int len);
Status cosh_32f(const float *src, float *dst, int len);
Status cosh_64f(const double *src, double *dst, int len);
Status acosh_32f(const float *src, float *dst, int len);
Status acosh_64f(const double *src, double *dst, int len);

} // namespace qdk
