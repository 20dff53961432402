#pragma once
// Element-wise arithmetic, copies and conversions of the kit (conventions in kit/KitCore.h).
// Two-source forms follow the kit's order: sub and div compute src2 - src1 and src2 / src1.
// Sources and destination may be the same array where an operation reads each element once
// before writing it; copies between overlapping arrays go through move.

#include "kit/KitCore.h"

#include <cstdint>

namespace qdk {

// Fill, clear, copy.
Status set_32f(float val, float *dst, int len);
Status set_64f(double val, double *dst, int len);
Status zero_32f(float *dst, int len);
Status zero_64f(double *dst, int len);
Status copy_32f(const float *src, float *dst, int len);   // arrays must not overlap
Status copy_64f(const double *src, double *dst, int len);
Status move_32f(const float *src, float *dst, int len);   // overlap-safe
Status move_64f(const double *src, double *dst, int len);

// Reverse order: dst[i] = src[len - 1 - i]; the _I forms reverse in place.
Status flip_32f(const float *src, float *dst, int len);
Status flip_64f(const double *src, double *dst, int len);
Status flip_32f_I(float *srcDst, int len);
Status flip_64f_I(double *srcDst, int len);

// dst = src1 + src2; srcDst += src; dst = src + val; srcDst += val.
Status add_32f(const float *src1, const float *src2, float *dst, int len);
Status add_64f(const double *src1, const double *src2, double *dst, int len);
Status add_32f_I(const float *src, float *srcDst, int len);
Status add_64f_I(const double *src, double *srcDst, int len);
Status addC_32f(const float *src, float val, float *dst, int len);
Status addC_64f(const double *src, double val, double *dst, int len);
Status addC_32f_I(float val, float *srcDst, int len);
Status addC_64f_I(double val, double *srcDst, int len);

// srcDst += src1 * src2.
Status addProduct_32f(const float *src1, const float *src2, float *srcDst, int len);
Status addProduct_64f(const double *src1, const double *src2, double *srcDst, int len);

// dst = src2 - src1; srcDst -= src; dst = src - val; srcDst -= val.
Status sub_32f(const float *src1, const float *src2, float *dst, int len);
Status sub_64f(const double *src1, const double *src2, double *dst, int len);
Status sub_32f_I(const float *src, float *srcDst, int len);
Status sub_64f_I(const double *src, double *srcDst, int len);
Status subC_32f(const float *src, float val, float *dst, int len);
Status subC_64f(const double *src, double val, double *dst, int len);
Status subC_32f_I(float val, float *srcDst, int len);
Status subC_64f_I(double val, double *srcDst, int len);

// dst = src1 * src2; srcDst *= src; dst = src * val; srcDst *= val.
Status mul_32f(const float *src1, const float *src2, float *dst, int len);
Status mul_64f(const double *src1, const double *src2, double *dst, int len);
Status mul_32f_I(const float *src, float *srcDst, int len);
Status mul_64f_I(const double *src, double *srcDst, int len);
Status mulC_32f(const float *src, float val, float *dst, int len);
Status mulC_64f(const double *src, double val, double *dst, int len);
Status mulC_32f_I(float val, float *srcDst, int len);
Status mulC_64f_I(double val, double *srcDst, int len);

// dst = src2 / src1; srcDst /= src; dst = src / val; srcDst /= val.
// A zero divisor element gives the warning StsDivByZero (the quotient is what IEEE division gives);
// a zero constant is the error StsDivByZeroErr.
Status div_32f(const float *src1, const float *src2, float *dst, int len);
Status div_64f(const double *src1, const double *src2, double *dst, int len);
Status div_32f_I(const float *src, float *srcDst, int len);
Status div_64f_I(const double *src, double *srcDst, int len);
Status divC_32f(const float *src, float val, float *dst, int len);
Status divC_64f(const double *src, double val, double *dst, int len);
Status divC_32f_I(float val, float *srcDst, int len);
Status divC_64f_I(double val, double *srcDst, int len);

// Absolute value, square, square root (StsSqrtNegArg for negative elements, which give NaN).
Status abs_32f(const float *src, float *dst, int len);
Status abs_64f(const double *src, double *dst, int len);
Status abs_32f_I(float *srcDst, int len);
Status abs_64f_I(double *srcDst, int len);
Status sqr_32f(const float *src, float *dst, int len);
Status sqr_64f(const double *src, double *dst, int len);
Status sqr_32f_I(float *srcDst, int len);
Status sqr_64f_I(double *srcDst, int len);
Status sqrt_32f(const float *src, float *dst, int len);
Status sqrt_64f(const double *src, double *dst, int len);
Status sqrt_32f_I(float *srcDst, int len);
Status sqrt_64f_I(double *srcDst, int len);

// Threshold in less-than mode: elements below level become level.
Status threshold_LT_32f(const float *src, float *dst, int len, float level);
Status threshold_LT_64f(const double *src, double *dst, int len, double level);
Status threshold_LT_32f_I(float *srcDst, int len, float level);
Status threshold_LT_64f_I(double *srcDst, int len, double level);

// srcDst[i] = max(srcDst[i], src[i]): srcDst keeps its element where it is greater.
Status maxEvery_32f_I(const float *src, float *srcDst, int len);
Status maxEvery_64f_I(const double *src, double *srcDst, int len);

// dst[i] = offset + i * slope.
Status vectorSlope_32f(float *dst, int len, double offset, double slope);
Status vectorSlope_64f(double *dst, int len, double offset, double slope);

// Conversions between float and 16-bit integers with a power-of-two scale factor:
// 32f -> 16s stores round(x * 2^-scaleFactor) saturated to the 16-bit range (ties to even);
// 16s -> 32f stores s * 2^-scaleFactor.
Status convert_32f16s_Sfs(const float *src, std::int16_t *dst, int len, int scaleFactor);
Status convert_16s32f_Sfs(const std::int16_t *src, float *dst, int len, int scaleFactor);

} // namespace qdk
