#include "kit/KitMath.h"

#include <cmath>

namespace qdk {

namespace elemfn {

template <class T, class F>
Status apply(const T *src, T *dst, int len, F f)
{
    if (!src || !dst)
        return StsNullPtrErr;
    if (len < 1)
        return StsSizeErr;
    for (int i = 0; i < len; ++i)
        dst[i] = f(src[i]);
    return StsNoErr;
}

// ln: the warning is decided before the values are written, as src and dst may be one array.
template <class T>
Status logarithm(const T *src, T *dst, int len)
{
    if (!src || !dst)
        return StsNullPtrErr;
    if (len < 1)
        return StsSizeErr;
    bool zero = false, negative = false;
    for (int i = 0; i < len; ++i) {
        zero |= src[i] == T(0);
        negative |= src[i] < T(0);
    }
    for (int i = 0; i < len; ++i)
        dst[i] = std::log(src[i]);
    return negative ? StsLnNegArg : zero ? StsLnZeroArg : StsNoErr;
}

// Functions with a domain [lo, hi]; elements outside give NaN and the warning StsDomain.
template <class T, class F>
Status bounded(const T *src, T *dst, int len, T lo, T hi, F f)
{
    if (!src || !dst)
        return StsNullPtrErr;
    if (len < 1)
        return StsSizeErr;
    bool outside = false;
    for (int i = 0; i < len; ++i)
        outside |= !(src[i] >= lo && src[i] <= hi);
    for (int i = 0; i < len; ++i)
        dst[i] = f(src[i]);
    return outside ? StsDomain : StsNoErr;
}

} // namespace elemfn

Status cos_32f(const float *src, float *dst, int len) { return elemfn::apply(src, dst, len, [](float x) { return std::cos(x); }); }
Status cos_64f(const double *src, double *dst, int len) { return elemfn::apply(src, dst, len, [](double x) { return std::cos(x); }); }
Status sin_32f(const float *src, float *dst, int len) { return elemfn::apply(src, dst, len, [](float x) { return std::sin(x); }); }
Status sin_64f(const double *src, double *dst, int len) { return elemfn::apply(src, dst, len, [](double x) { return std::sin(x); }); }
Status exp_32f(const float *src, float *dst, int len) { return elemfn::apply(src, dst, len, [](float x) { return std::exp(x); }); }
Status exp_64f(const double *src, double *dst, int len) { return elemfn::apply(src, dst, len, [](double x) { return std::exp(x); }); }
Status ln_32f(const float *src, float *dst, int len) { return elemfn::logarithm(src, dst, len); }
Status ln_64f(const double *src, double *dst, int len) { return elemfn::logarithm(src, dst, len); }
Status cosh_32f(const float *src, float *dst, int len) { return elemfn::apply(src, dst, len, [](float x) { return std::cosh(x); }); }
Status cosh_64f(const double *src, double *dst, int len) { return elemfn::apply(src, dst, len, [](double x) { return std::cosh(x); }); }

Status acos_32f(const float *src, float *dst, int len)
{
    return elemfn::bounded(src, dst, len, -1.0f, 1.0f, [](float x) { return std::acos(x); });
}
Status acos_64f(const double *src, double *dst, int len)
{
    return elemfn::bounded(src, dst, len, -1.0, 1.0, [](double x) { return std::acos(x); });
}
Status acosh_32f(const float *src, float *dst, int len)
{
    return elemfn::bounded(src, dst, len, 1.0f, HUGE_VALF, [](float x) { return std::acosh(x); });
}
Status acosh_64f(const double *src, double *dst, int len)
{
    return elemfn::bounded(src, dst, len, 1.0, HUGE_VAL, [](double x) { return std::acosh(x); });
}

} // namespace qdk
