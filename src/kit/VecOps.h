#pragma once
// The vector-operations layer: one set of operations on raw float or double arrays (element count
// as int) in two implementations. VecOps_Base is plain loops and the standard math library;
// VecOps_Ipp hands each operation to the kit and ignores its status. The system check compares
// the two and times them.
//
// Conventions: complex arrays are interleaved (re at 2k, im at 2k + 1) and n counts complex
// elements; "in place" forms read and write one array. All operations are static.

#include "kit/KitArith.h"
#include "kit/KitComplex.h"
#include "kit/KitMath.h"
#include "kit/KitStats.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace qdk::vecops_detail {

template <class T>
struct BaseOps
{
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>);

    // b[i] = b[i] + a[i]
    static void add(const T *a, T *b, int n)
    {
        for (int i = 0; i < n; ++i)
            b[i] = b[i] + a[i];
    }
    // x[i] = x[i] + c
    static void add(T *x, T c, int n)
    {
        for (int i = 0; i < n; ++i)
            x[i] = x[i] + c;
    }
    // dst[i] = src[i] + c
    static void add(const T *src, T c, T *dst, int n)
    {
        for (int i = 0; i < n; ++i)
            dst[i] = src[i] + c;
    }
    // dst[i] = dst[i] + a[i] * b[i]
    static void addProduct(const T *a, const T *b, T *dst, int n)
    {
        for (int i = 0; i < n; ++i)
            dst[i] = dst[i] + a[i] * b[i];
    }
    // b[i] = a[i] * b[i]
    static void multiply(const T *a, T *b, int n)
    {
        for (int i = 0; i < n; ++i)
            b[i] = a[i] * b[i];
    }
    // dst[i] = a[i] * b[i]
    static void multiply(const T *a, const T *b, T *dst, int n)
    {
        for (int i = 0; i < n; ++i)
            dst[i] = a[i] * b[i];
    }
    // x[i] = x[i] * c
    static void multiply(T *x, T c, int n)
    {
        for (int i = 0; i < n; ++i)
            x[i] = x[i] * c;
    }
    // dst[i] = src[i] * c
    static void multiply(const T *src, T c, T *dst, int n)
    {
        for (int i = 0; i < n; ++i)
            dst[i] = src[i] * c;
    }
    // x[i] = x[i] / c
    static void divide(T *x, T c, int n)
    {
        for (int i = 0; i < n; ++i)
            x[i] = x[i] / c;
    }
    // dst[i] = b[i] / a[i]
    static void divide(const T *a, const T *b, T *dst, int n)
    {
        for (int i = 0; i < n; ++i)
            dst[i] = b[i] / a[i];
    }
    // x[i] = level where level > x[i]
    static void floor(T *x, T level, int n)
    {
        for (int i = 0; i < n; ++i)
            if (level > x[i])
                x[i] = level;
    }
    // Clears the sign bit.
    static void abs(T *x, int n)
    {
        using Bits = std::conditional_t<std::is_same_v<T, float>, std::uint32_t, std::uint64_t>;
        constexpr Bits mask = ~(Bits(1) << (sizeof(T) * 8 - 1));
        for (int i = 0; i < n; ++i) {
            Bits b;
            std::memcpy(&b, &x[i], sizeof b);
            b &= mask;
            std::memcpy(&x[i], &b, sizeof b);
        }
    }
    static void square(T *x, int n) { square(x, x, n); }
    static void square(const T *src, T *dst, int n)
    {
        for (int i = 0; i < n; ++i)
            dst[i] = src[i] * src[i];
    }
    static void squareRoot(T *x, int n) { squareRoot(x, x, n); }
    static void squareRoot(const T *src, T *dst, int n)
    {
        for (int i = 0; i < n; ++i)
            dst[i] = std::sqrt(src[i]);
    }
    static void exp(T *x, int n) { exp(x, x, n); }
    static void exp(const T *src, T *dst, int n)
    {
        for (int i = 0; i < n; ++i)
            dst[i] = std::exp(src[i]);
    }
    static void ln(T *x, int n) { ln(x, x, n); }
    static void ln(const T *src, T *dst, int n)
    {
        for (int i = 0; i < n; ++i)
            dst[i] = std::log(src[i]);
    }
    static void sin(T *x, int n) { sin(x, x, n); }
    static void sin(const T *src, T *dst, int n)
    {
        for (int i = 0; i < n; ++i)
            dst[i] = std::sin(src[i]);
    }
    static void cos(T *x, int n) { cos(x, x, n); }
    static void cos(const T *src, T *dst, int n)
    {
        for (int i = 0; i < n; ++i)
            dst[i] = std::cos(src[i]);
    }
    static void cosh(T *x, int n) { cosh(x, x, n); }
    static void cosh(const T *src, T *dst, int n)
    {
        for (int i = 0; i < n; ++i)
            dst[i] = std::cosh(src[i]);
    }
    static void acos(T *x, int n) { acos(x, x, n); }
    static void acos(const T *src, T *dst, int n)
    {
        for (int i = 0; i < n; ++i)
            dst[i] = std::acos(src[i]);
    }
    static void acosh(T *x, int n) { acosh(x, x, n); }
    static void acosh(const T *src, T *dst, int n)
    {
        for (int i = 0; i < n; ++i)
            dst[i] = std::acosh(src[i]);
    }
    // In index order, in T, from 0.
    static T sum(const T *x, int n)
    {
        T s = 0;
        for (int i = 0; i < n; ++i)
            s += x[i];
        return s;
    }
    static T dotProduct(const T *a, const T *b, int n)
    {
        T s = 0;
        for (int i = 0; i < n; ++i)
            s += a[i] * b[i];
        return s;
    }
    // Extremes start from element 0 and are replaced only by a strictly smaller/greater element,
    // so the first occurrence wins. n must be at least 1.
    static T min(const T *x, int n)
    {
        T m = x[0];
        for (int i = 1; i < n; ++i)
            if (x[i] < m)
                m = x[i];
        return m;
    }
    static T max(const T *x, int n)
    {
        T m = x[0];
        for (int i = 1; i < n; ++i)
            if (x[i] > m)
                m = x[i];
        return m;
    }
    static void minIndex(const T *x, int n, T &min, int &index)
    {
        min = x[0];
        index = 0;
        for (int i = 1; i < n; ++i)
            if (x[i] < min) {
                min = x[i];
                index = i;
            }
    }
    static void maxIndex(const T *x, int n, T &max, int &index)
    {
        max = x[0];
        index = 0;
        for (int i = 1; i < n; ++i)
            if (x[i] > max) {
                max = x[i];
                index = i;
            }
    }
    static void minMax(const T *x, int n, T &min, T &max)
    {
        min = max = x[0];
        for (int i = 1; i < n; ++i) {
            if (x[i] < min)
                min = x[i];
            if (x[i] > max)
                max = x[i];
        }
    }
    static void minMaxIndex(const T *x, int n, T &min, int &minIdx, T &max, int &maxIdx)
    {
        minIndex(x, n, min, minIdx);
        maxIndex(x, n, max, maxIdx);
    }
    // b[i] stays where b[i] > a[i], else a[i].
    static void maxEvery(const T *a, T *b, int n)
    {
        for (int i = 0; i < n; ++i)
            b[i] = b[i] > a[i] ? b[i] : a[i];
    }
    // x[i] = offset + i * slope
    static void slope(T *x, int n, T offset, T slope)
    {
        for (int i = 0; i < n; ++i)
            x[i] = offset + T(i) * slope;
    }
    // dst[i] = im * im + re * re of n complex elements.
    static void powerSpectrum(const T *src, T *dst, int n)
    {
        for (int i = 0; i < n; ++i)
            dst[i] = src[2 * i + 1] * src[2 * i + 1] + src[2 * i] * src[2 * i];
    }
    static void magnitude(const T *src, T *dst, int n)
    {
        for (int i = 0; i < n; ++i)
            dst[i] = std::sqrt(src[2 * i + 1] * src[2 * i + 1] + src[2 * i] * src[2 * i]);
    }
    // im may be null (imaginary parts 0).
    static void realToComplex(const T *re, const T *im, T *dst, int n)
    {
        for (int i = 0; i < n; ++i) {
            dst[2 * i] = re[i];
            dst[2 * i + 1] = im ? im[i] : T(0);
        }
    }
    // im may be null.
    static void complexToReal(const T *src, T *re, T *im, int n)
    {
        for (int i = 0; i < n; ++i) {
            re[i] = src[2 * i];
            if (im)
                im[i] = src[2 * i + 1];
        }
    }
    // Overlap-safe copy.
    static void move(const T *src, T *dst, int n)
    {
        if (n > 0)
            std::memmove(dst, src, sizeof(T) * static_cast<std::size_t>(n));
    }
    static void reverse(T *x, int n) { std::reverse(x, x + n); }
    static void reverse(const T *src, T *dst, int n) { std::reverse_copy(src, src + n, dst); }
};

template <class T>
struct KitOps
{
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>);
    static constexpr bool F = std::is_same_v<T, float>;
    using C = std::conditional_t<F, Complex32f, Complex64f>;

    static void add(const T *a, T *b, int n)
    {
        if constexpr (F) add_32f_I(a, b, n); else add_64f_I(a, b, n);
    }
    static void add(T *x, T c, int n)
    {
        if constexpr (F) addC_32f_I(c, x, n); else addC_64f_I(c, x, n);
    }
    static void add(const T *src, T c, T *dst, int n)
    {
        if constexpr (F) addC_32f(src, c, dst, n); else addC_64f(src, c, dst, n);
    }
    static void addProduct(const T *a, const T *b, T *dst, int n)
    {
        if constexpr (F) addProduct_32f(a, b, dst, n); else addProduct_64f(a, b, dst, n);
    }
    static void multiply(const T *a, T *b, int n)
    {
        if constexpr (F) mul_32f_I(a, b, n); else mul_64f_I(a, b, n);
    }
    static void multiply(const T *a, const T *b, T *dst, int n)
    {
        if constexpr (F) mul_32f(a, b, dst, n); else mul_64f(a, b, dst, n);
    }
    static void multiply(T *x, T c, int n)
    {
        if constexpr (F) mulC_32f_I(c, x, n); else mulC_64f_I(c, x, n);
    }
    static void multiply(const T *src, T c, T *dst, int n)
    {
        if constexpr (F) mulC_32f(src, c, dst, n); else mulC_64f(src, c, dst, n);
    }
    static void divide(T *x, T c, int n)
    {
        if constexpr (F) divC_32f_I(c, x, n); else divC_64f_I(c, x, n);
    }
    static void divide(const T *a, const T *b, T *dst, int n)
    {
        if constexpr (F) div_32f(a, b, dst, n); else div_64f(a, b, dst, n);
    }
    static void floor(T *x, T level, int n)
    {
        if constexpr (F) threshold_LT_32f_I(x, n, level); else threshold_LT_64f_I(x, n, level);
    }
    static void abs(T *x, int n)
    {
        if constexpr (F) abs_32f_I(x, n); else abs_64f_I(x, n);
    }
    static void square(T *x, int n) { square(x, x, n); }
    static void square(const T *src, T *dst, int n)
    {
        if constexpr (F) sqr_32f(src, dst, n); else sqr_64f(src, dst, n);
    }
    static void squareRoot(T *x, int n) { squareRoot(x, x, n); }
    static void squareRoot(const T *src, T *dst, int n)
    {
        if constexpr (F) sqrt_32f(src, dst, n); else sqrt_64f(src, dst, n);
    }
    static void exp(T *x, int n) { exp(x, x, n); }
    static void exp(const T *src, T *dst, int n)
    {
        if constexpr (F) exp_32f(src, dst, n); else exp_64f(src, dst, n);
    }
    static void ln(T *x, int n) { ln(x, x, n); }
    static void ln(const T *src, T *dst, int n)
    {
        if constexpr (F) ln_32f(src, dst, n); else ln_64f(src, dst, n);
    }
    static void sin(T *x, int n) { sin(x, x, n); }
    static void sin(const T *src, T *dst, int n)
    {
        if constexpr (F) sin_32f(src, dst, n); else sin_64f(src, dst, n);
    }
    static void cos(T *x, int n) { cos(x, x, n); }
    static void cos(const T *src, T *dst, int n)
    {
        if constexpr (F) cos_32f(src, dst, n); else cos_64f(src, dst, n);
    }
    static void cosh(T *x, int n) { cosh(x, x, n); }
    static void cosh(const T *src, T *dst, int n)
    {
        if constexpr (F) cosh_32f(src, dst, n); else cosh_64f(src, dst, n);
    }
    static void acos(T *x, int n) { acos(x, x, n); }
    static void acos(const T *src, T *dst, int n)
    {
        if constexpr (F) acos_32f(src, dst, n); else acos_64f(src, dst, n);
    }
    static void acosh(T *x, int n) { acosh(x, x, n); }
    static void acosh(const T *src, T *dst, int n)
    {
        if constexpr (F) acosh_32f(src, dst, n); else acosh_64f(src, dst, n);
    }
    // Float with the fast hint.
    static T sum(const T *x, int n)
    {
        T s = 0;
        if constexpr (F) sum_32f(x, n, &s, AlgHintFast); else sum_64f(x, n, &s);
        return s;
    }
    static T dotProduct(const T *a, const T *b, int n)
    {
        T s = 0;
        if constexpr (F) dotProd_32f(a, b, n, &s); else dotProd_64f(a, b, n, &s);
        return s;
    }
    static T min(const T *x, int n)
    {
        T m = 0;
        if constexpr (F) min_32f(x, n, &m); else min_64f(x, n, &m);
        return m;
    }
    static T max(const T *x, int n)
    {
        T m = 0;
        if constexpr (F) max_32f(x, n, &m); else max_64f(x, n, &m);
        return m;
    }
    static void minIndex(const T *x, int n, T &min, int &index)
    {
        if constexpr (F) minIndx_32f(x, n, &min, &index); else minIndx_64f(x, n, &min, &index);
    }
    static void maxIndex(const T *x, int n, T &max, int &index)
    {
        if constexpr (F) maxIndx_32f(x, n, &max, &index); else maxIndx_64f(x, n, &max, &index);
    }
    static void minMax(const T *x, int n, T &min, T &max)
    {
        if constexpr (F) minMax_32f(x, n, &min, &max); else minMax_64f(x, n, &min, &max);
    }
    static void minMaxIndex(const T *x, int n, T &min, int &minIdx, T &max, int &maxIdx)
    {
        if constexpr (F) minMaxIndx_32f(x, n, &min, &minIdx, &max, &maxIdx);
        else minMaxIndx_64f(x, n, &min, &minIdx, &max, &maxIdx);
    }
    static void maxEvery(const T *a, T *b, int n)
    {
        if constexpr (F) maxEvery_32f_I(a, b, n); else maxEvery_64f_I(a, b, n);
    }
    static void slope(T *x, int n, T offset, T slope)
    {
        if constexpr (F) vectorSlope_32f(x, n, offset, slope); else vectorSlope_64f(x, n, offset, slope);
    }
    static void powerSpectrum(const T *src, T *dst, int n)
    {
        if constexpr (F) powerSpectr_32fc(reinterpret_cast<const C *>(src), dst, n);
        else powerSpectr_64fc(reinterpret_cast<const C *>(src), dst, n);
    }
    static void magnitude(const T *src, T *dst, int n)
    {
        if constexpr (F) magnitude_32fc(reinterpret_cast<const C *>(src), dst, n);
        else magnitude_64fc(reinterpret_cast<const C *>(src), dst, n);
    }
    static void realToComplex(const T *re, const T *im, T *dst, int n)
    {
        if constexpr (F) realToCplx_32f(re, im, reinterpret_cast<C *>(dst), n);
        else realToCplx_64f(re, im, reinterpret_cast<C *>(dst), n);
    }
    static void complexToReal(const T *src, T *re, T *im, int n)
    {
        if constexpr (F) cplxToReal_32fc(reinterpret_cast<const C *>(src), re, im, n);
        else cplxToReal_64fc(reinterpret_cast<const C *>(src), re, im, n);
    }
    static void move(const T *src, T *dst, int n)
    {
        if constexpr (F) move_32f(src, dst, n); else move_64f(src, dst, n);
    }
    static void reverse(T *x, int n) { std::reverse(x, x + n); }
    // Float through the kit, double with the standard reverse copy.
    static void reverse(const T *src, T *dst, int n)
    {
        if constexpr (F) flip_32f(src, dst, n); else std::reverse_copy(src, src + n, dst);
    }
};

} // namespace qdk::vecops_detail

#define QD_VECOPS_USING(Impl, name)                                                                \
    using Impl<float>::name;                                                                       \
    using Impl<double>::name

// Plain loops and the standard math library.
struct VecOps_Base : qdk::vecops_detail::BaseOps<float>, qdk::vecops_detail::BaseOps<double>
{
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, add);
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, addProduct);
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, multiply);
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, divide);
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, floor);
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, abs);
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, square);
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, squareRoot);
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, exp);
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, ln);
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, sin);
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, cos);
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, cosh);
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, acos);
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, acosh);
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, sum);
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, dotProduct);
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, min);
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, max);
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, minIndex);
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, maxIndex);
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, minMax);
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, minMaxIndex);
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, maxEvery);
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, slope);
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, powerSpectrum);
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, magnitude);
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, realToComplex);
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, complexToReal);
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, move);
    QD_VECOPS_USING(qdk::vecops_detail::BaseOps, reverse);

    // Mean and standard deviation (variance divided by n - 1).
    static void meanStdDev(const double *x, int n, double &mean, double &stdDev)
    {
        double s = 0;
        for (int i = 0; i < n; ++i)
            s += x[i];
        mean = n > 0 ? s / n : 0.0;
        double q = 0;
        for (int i = 0; i < n; ++i)
            q += (x[i] - mean) * (x[i] - mean);
        stdDev = n > 1 ? std::sqrt(q / (n - 1)) : 0.0;
    }
    // 32767 * x computed in double, truncated toward zero and saturated to the 16-bit range
    // (NaN gives 0): samples beyond full scale must clip, not wrap round.
    static void convertFloatToShort(const float *src, std::int16_t *dst, int n)
    {
        for (int i = 0; i < n; ++i) {
            const double v = 32767.0 * static_cast<double>(src[i]);
            dst[i] = v >= 32767.0 ? std::int16_t(32767)
                     : v <= -32768.0 ? std::int16_t(-32768)
                     : v == v        ? static_cast<std::int16_t>(v)
                                     : std::int16_t(0);
        }
    }
    // s * (1 / 32767) computed in double.
    static void convertShortToFloat(const std::int16_t *src, float *dst, int n)
    {
        for (int i = 0; i < n; ++i)
            dst[i] = static_cast<float>(static_cast<double>(src[i]) * (1.0 / 32767.0));
    }
};

// Each operation through the kit; statuses are not examined.
struct VecOps_Ipp : qdk::vecops_detail::KitOps<float>, qdk::vecops_detail::KitOps<double>
{
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, add);
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, addProduct);
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, multiply);
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, divide);
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, floor);
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, abs);
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, square);
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, squareRoot);
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, exp);
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, ln);
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, sin);
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, cos);
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, cosh);
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, acos);
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, acosh);
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, sum);
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, dotProduct);
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, min);
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, max);
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, minIndex);
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, maxIndex);
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, minMax);
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, minMaxIndex);
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, maxEvery);
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, slope);
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, powerSpectrum);
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, magnitude);
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, realToComplex);
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, complexToReal);
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, move);
    QD_VECOPS_USING(qdk::vecops_detail::KitOps, reverse);

    static void meanStdDev(const double *x, int n, double &mean, double &stdDev)
    {
        qdk::meanStdDev_64f(x, n, &mean, &stdDev);
    }
    // x * 2^15 rounded to nearest, saturated to the 16-bit range.
    static void convertFloatToShort(const float *src, std::int16_t *dst, int n)
    {
        qdk::convert_32f16s_Sfs(src, dst, n, -15);
    }
    // s * 2^-15.
    static void convertShortToFloat(const std::int16_t *src, float *dst, int n)
    {
        qdk::convert_16s32f_Sfs(src, dst, n, 15);
    }
};

#undef QD_VECOPS_USING
