#include "kit/KitArith.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace qdk {

// Loop bodies shared by the float and double entry points. Sources and destination may be the
// same array, so the pointers carry no restrict; the compiler versions the loops for aliasing.
namespace arith {

template <class... P>
inline Status check(int len, const P *...ptrs)
{
    if ((... || !ptrs))
        return StsNullPtrErr;
    return len < 1 ? StsSizeErr : StsNoErr;
}

template <class T>
Status set(T val, T *dst, int len)
{
    if (Status s = check(len, dst))
        return s;
    for (int i = 0; i < len; ++i)
        dst[i] = val;
    return StsNoErr;
}

template <class T>
Status copy(const T *src, T *dst, int len)
{
    if (Status s = check(len, src, dst))
        return s;
    std::memcpy(dst, src, sizeof(T) * static_cast<std::size_t>(len));
    return StsNoErr;
}

template <class T>
Status move(const T *src, T *dst, int len)
{
    if (Status s = check(len, src, dst))
        return s;
    std::memmove(dst, src, sizeof(T) * static_cast<std::size_t>(len));
    return StsNoErr;
}

template <class T>
Status flip(const T *src, T *dst, int len)
{
    if (Status s = check(len, src, dst))
        return s;
    if (src == dst) {
        std::reverse(dst, dst + len);
        return StsNoErr;
    }
    for (int i = 0; i < len; ++i)
        dst[i] = src[len - 1 - i];
    return StsNoErr;
}

// dst[i] = op(a[i], b[i])
template <class T, class Op>
Status binary(const T *a, const T *b, T *dst, int len, Op op)
{
    if (Status s = check(len, a, b, dst))
        return s;
    for (int i = 0; i < len; ++i)
        dst[i] = op(a[i], b[i]);
    return StsNoErr;
}

// dst[i] = op(src[i])
template <class T, class Op>
Status unary(const T *src, T *dst, int len, Op op)
{
    if (Status s = check(len, src, dst))
        return s;
    for (int i = 0; i < len; ++i)
        dst[i] = op(src[i]);
    return StsNoErr;
}

template <class T>
Status addProduct(const T *a, const T *b, T *srcDst, int len)
{
    if (Status s = check(len, a, b, srcDst))
        return s;
    for (int i = 0; i < len; ++i)
        srcDst[i] += a[i] * b[i];
    return StsNoErr;
}

// dst = b / a, warning when a divisor is zero.
template <class T>
Status divide(const T *a, const T *b, T *dst, int len)
{
    if (Status s = check(len, a, b, dst))
        return s;
    bool zero = false;
    for (int i = 0; i < len; ++i) {
        zero |= a[i] == T(0);
        dst[i] = b[i] / a[i];
    }
    return zero ? StsDivByZero : StsNoErr;
}

template <class T>
Status divideC(const T *src, T val, T *dst, int len)
{
    if (Status s = check(len, src, dst))
        return s;
    if (val == T(0))
        return StsDivByZeroErr;
    for (int i = 0; i < len; ++i)
        dst[i] = src[i] / val;
    return StsNoErr;
}

template <class T>
Status squareRoot(const T *src, T *dst, int len)
{
    if (Status s = check(len, src, dst))
        return s;
    bool negative = false;
    for (int i = 0; i < len; ++i) {
        negative |= src[i] < T(0);
        dst[i] = std::sqrt(src[i]);
    }
    return negative ? StsSqrtNegArg : StsNoErr;
}

template <class T>
Status thresholdLT(const T *src, T *dst, int len, T level)
{
    if (Status s = check(len, src, dst))
        return s;
    for (int i = 0; i < len; ++i)
        dst[i] = src[i] < level ? level : src[i];
    return StsNoErr;
}

template <class T>
Status slope(T *dst, int len, double offset, double step)
{
    if (Status s = check(len, dst))
        return s;
    for (int i = 0; i < len; ++i)
        dst[i] = static_cast<T>(offset + step * i);
    return StsNoErr;
}

} // namespace arith

Status set_32f(float val, float *dst, int len) { return arith::set(val, dst, len); }
Status set_64f(double val, double *dst, int len) { return arith::set(val, dst, len); }
Status zero_32f(float *dst, int len) { return arith::set(0.0f, dst, len); }
Status zero_64f(double *dst, int len) { return arith::set(0.0, dst, len); }
Status copy_32f(const float *src, float *dst, int len) { return arith::copy(src, dst, len); }
Status copy_64f(const double *src, double *dst, int len) { return arith::copy(src, dst, len); }
Status move_32f(const float *src, float *dst, int len) { return arith::move(src, dst, len); }
Status move_64f(const double *src, double *dst, int len) { return arith::move(src, dst, len); }
Status flip_32f(const float *src, float *dst, int len) { return arith::flip(src, dst, len); }
Status flip_64f(const double *src, double *dst, int len) { return arith::flip(src, dst, len); }
Status flip_32f_I(float *srcDst, int len) { return arith::flip<float>(srcDst, srcDst, len); }
Status flip_64f_I(double *srcDst, int len) { return arith::flip<double>(srcDst, srcDst, len); }

namespace arith {
constexpr auto plus = [](auto x, auto y) { return x + y; };
constexpr auto times = [](auto x, auto y) { return x * y; };
constexpr auto minusRev = [](auto x, auto y) { return y - x; };
} // namespace arith

Status add_32f(const float *a, const float *b, float *dst, int len) { return arith::binary(a, b, dst, len, arith::plus); }
Status add_64f(const double *a, const double *b, double *dst, int len) { return arith::binary(a, b, dst, len, arith::plus); }
Status add_32f_I(const float *src, float *srcDst, int len) { return arith::binary<float>(src, srcDst, srcDst, len, arith::plus); }
Status add_64f_I(const double *src, double *srcDst, int len) { return arith::binary<double>(src, srcDst, srcDst, len, arith::plus); }
Status addC_32f(const float *src, float val, float *dst, int len)
{
    return arith::unary(src, dst, len, [val](float x) { return x + val; });
}
Status addC_64f(const double *src, double val, double *dst, int len)
{
    return arith::unary(src, dst, len, [val](double x) { return x + val; });
}
Status addC_32f_I(float val, float *srcDst, int len) { return addC_32f(srcDst, val, srcDst, len); }
Status addC_64f_I(double val, double *srcDst, int len) { return addC_64f(srcDst, val, srcDst, len); }

Status addProduct_32f(const float *a, const float *b, float *srcDst, int len) { return arith::addProduct(a, b, srcDst, len); }
Status addProduct_64f(const double *a, const double *b, double *srcDst, int len) { return arith::addProduct(a, b, srcDst, len); }

Status sub_32f(const float *a, const float *b, float *dst, int len) { return arith::binary(a, b, dst, len, arith::minusRev); }
Status sub_64f(const double *a, const double *b, double *dst, int len) { return arith::binary(a, b, dst, len, arith::minusRev); }
Status sub_32f_I(const float *src, float *srcDst, int len) { return arith::binary<float>(src, srcDst, srcDst, len, arith::minusRev); }
Status sub_64f_I(const double *src, double *srcDst, int len) { return arith::binary<double>(src, srcDst, srcDst, len, arith::minusRev); }
Status subC_32f(const float *src, float val, float *dst, int len)
{
    return arith::unary(src, dst, len, [val](float x) { return x - val; });
}
Status subC_64f(const double *src, double val, double *dst, int len)
{
    return arith::unary(src, dst, len, [val](double x) { return x - val; });
}
Status subC_32f_I(float val, float *srcDst, int len) { return subC_32f(srcDst, val, srcDst, len); }
Status subC_64f_I(double val, double *srcDst, int len) { return subC_64f(srcDst, val, srcDst, len); }

Status mul_32f(const float *a, const float *b, float *dst, int len) { return arith::binary(a, b, dst, len, arith::times); }
Status mul_64f(const double *a, const double *b, double *dst, int len) { return arith::binary(a, b, dst, len, arith::times); }
Status mul_32f_I(const float *src, float *srcDst, int len) { return arith::binary<float>(src, srcDst, srcDst, len, arith::times); }
Status mul_64f_I(const double *src, double *srcDst, int len) { return arith::binary<double>(src, srcDst, srcDst, len, arith::times); }
Status mulC_32f(const float *src, float val, float *dst, int len)
{
    return arith::unary(src, dst, len, [val](float x) { return x * val; });
}
Status mulC_64f(const double *src, double val, double *dst, int len)
{
    return arith::unary(src, dst, len, [val](double x) { return x * val; });
}
Status mulC_32f_I(float val, float *srcDst, int len) { return mulC_32f(srcDst, val, srcDst, len); }
Status mulC_64f_I(double val, double *srcDst, int len) { return mulC_64f(srcDst, val, srcDst, len); }

Status div_32f(const float *a, const float *b, float *dst, int len) { return arith::divide(a, b, dst, len); }
Status div_64f(const double *a, const double *b, double *dst, int len) { return arith::divide(a, b, dst, len); }
Status div_32f_I(const float *src, float *srcDst, int len) { return arith::divide<float>(src, srcDst, srcDst, len); }
Status div_64f_I(const double *src, double *srcDst, int len) { return arith::divide<double>(src, srcDst, srcDst, len); }
Status divC_32f(const float *src, float val, float *dst, int len) { return arith::divideC(src, val, dst, len); }
Status divC_64f(const double *src, double val, double *dst, int len) { return arith::divideC(src, val, dst, len); }
Status divC_32f_I(float val, float *srcDst, int len) { return arith::divideC<float>(srcDst, val, srcDst, len); }
Status divC_64f_I(double val, double *srcDst, int len) { return arith::divideC<double>(srcDst, val, srcDst, len); }

Status abs_32f(const float *src, float *dst, int len)
{
    return arith::unary(src, dst, len, [](float x) { return std::fabs(x); });
}
Status abs_64f(const double *src, double *dst, int len)
{
    return arith::unary(src, dst, len, [](double x) { return std::fabs(x); });
}
Status abs_32f_I(float *srcDst, int len) { return abs_32f(srcDst, srcDst, len); }
Status abs_64f_I(double *srcDst, int len) { return abs_64f(srcDst, srcDst, len); }

Status sqr_32f(const float *src, float *dst, int len)
{
    return arith::unary(src, dst, len, [](float x) { return x * x; });
}
Status sqr_64f(const double *src, double *dst, int len)
{
    return arith::unary(src, dst, len, [](double x) { return x * x; });
}
Status sqr_32f_I(float *srcDst, int len) { return sqr_32f(srcDst, srcDst, len); }
Status sqr_64f_I(double *srcDst, int len) { return sqr_64f(srcDst, srcDst, len); }

Status sqrt_32f(const float *src, float *dst, int len) { return arith::squareRoot(src, dst, len); }
Status sqrt_64f(const double *src, double *dst, int len) { return arith::squareRoot(src, dst, len); }
Status sqrt_32f_I(float *srcDst, int len) { return arith::squareRoot<float>(srcDst, srcDst, len); }
Status sqrt_64f_I(double *srcDst, int len) { return arith::squareRoot<double>(srcDst, srcDst, len); }

Status threshold_LT_32f(const float *src, float *dst, int len, float level) { return arith::thresholdLT(src, dst, len, level); }
Status threshold_LT_64f(const double *src, double *dst, int len, double level) { return arith::thresholdLT(src, dst, len, level); }
Status threshold_LT_32f_I(float *srcDst, int len, float level) { return arith::thresholdLT<float>(srcDst, srcDst, len, level); }
Status threshold_LT_64f_I(double *srcDst, int len, double level) { return arith::thresholdLT<double>(srcDst, srcDst, len, level); }

Status maxEvery_32f_I(const float *src, float *srcDst, int len)
{
    return arith::binary<float>(src, srcDst, srcDst, len, [](float a, float b) { return b > a ? b : a; });
}
Status maxEvery_64f_I(const double *src, double *srcDst, int len)
{
    return arith::binary<double>(src, srcDst, srcDst, len, [](double a, double b) { return b > a ? b : a; });
}

Status vectorSlope_32f(float *dst, int len, double offset, double slope) { return arith::slope(dst, len, offset, slope); }
Status vectorSlope_64f(double *dst, int len, double offset, double slope) { return arith::slope(dst, len, offset, slope); }

Status convert_32f16s_Sfs(const float *src, std::int16_t *dst, int len, int scaleFactor)
{
    if (Status s = arith::check(len, src, dst))
        return s;
    const float factor = std::ldexp(1.0f, -scaleFactor);
    for (int i = 0; i < len; ++i) {
        // nearbyint rounds half to even in the default rounding mode
        const float v = std::nearbyint(src[i] * factor);
        dst[i] = v >= 32767.0f    ? std::int16_t(32767)
                 : v <= -32768.0f ? std::int16_t(-32768)
                 : v == v         ? static_cast<std::int16_t>(v)
                                  : std::int16_t(0); // NaN
    }
    return StsNoErr;
}

Status convert_16s32f_Sfs(const std::int16_t *src, float *dst, int len, int scaleFactor)
{
    if (Status s = arith::check(len, src, dst))
        return s;
    const float factor = std::ldexp(1.0f, -scaleFactor);
    for (int i = 0; i < len; ++i)
        dst[i] = static_cast<float>(src[i]) * factor;
    return StsNoErr;
}

} // namespace qdk
