#pragma once
// Operations on interleaved complex arrays of the kit (conventions in kit/KitCore.h).

#include "kit/KitCore.h"

namespace qdk {

// dst[i] = re^2 + im^2 of src[i]; dst may be the start of src.
Status powerSpectr_32fc(const Complex32f *src, float *dst, int len);
Status powerSpectr_64fc(const Complex64f *src, double *dst, int len);
// dst[i] = max(re^2 + im^2 of src[i], level): the power spectrum with its floor in one pass.
// dst may be the start of src (the power written over the transform's own output).
Status powerSpectrFloor_32fc(const Complex32f *src, float *dst, int len, float level);

// dst[i] = sqrt(re^2 + im^2) of src[i].
Status magnitude_32fc(const Complex32f *src, float *dst, int len);
Status magnitude_64fc(const Complex64f *src, double *dst, int len);

// dst[i] = (re[i], im[i]); a null im gives imaginary parts 0.
Status realToCplx_32f(const float *re, const float *im, Complex32f *dst, int len);
Status realToCplx_64f(const double *re, const double *im, Complex64f *dst, int len);

// re[i] = real part, im[i] = imaginary part; either destination may be null.
Status cplxToReal_32fc(const Complex32f *src, float *re, float *im, int len);
Status cplxToReal_64fc(const Complex64f *src, double *re, double *im, int len);

} // namespace qdk
