#include "kit/KitMath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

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

// Single-precision ln for the spectrum paths (one call per bin of every frame). Scalar logf is a
// library call per element; this is plain arithmetic the compiler vectorises. Positive normal x
// is split as m * 2^e with m in [sqrt(1/2), sqrt(2)), and ln(1 + f), f = m - 1, comes from
// f - f^2/2 + f^3 P(f) with a degree-7 minimax P (relative weight). Measured over every positive
// normal float against the double-precision log: at most 0.93 ulp (glibc's logf: 0.82 ulp).
// Zero, negatives, subnormals, inf and NaN still go through std::log, so their values (and the
// warnings) are exactly what they were.
namespace lnf32 {

constexpr std::uint32_t kSqrtHalfBits = 0x3f3504f3u; // bit pattern of sqrt(1/2) rounded down
// ln 2 = kLn2Hi + kLn2Lo; kLn2Hi has few mantissa bits, so e * kLn2Hi is exact for every exponent.
constexpr float kLn2Hi = 0.693359375f;
constexpr float kLn2Lo = -2.12194440e-4f;
constexpr float kP0 = 3.333333171e-01f, kP1 = -2.500082103e-01f, kP2 = 2.000122688e-01f, kP3 = -1.662335738e-01f,
                kP4 = 1.420175782e-01f, kP5 = -1.316018187e-01f, kP6 = 1.276157813e-01f, kP7 = -7.634499266e-02f;

// Not a positive normal number: +-0, subnormal, negative, inf or NaN.
inline bool special(std::uint32_t bits) { return bits - 0x00800000u >= 0x7f000000u; }

// ln of positive normal values; other lanes get meaningless (but harmless) results. Written so
// that the loop vectorises: integer ops on the bit pattern, then a polynomial, no branches.
void lnNormal(const float *src, float *dst, int len)
{
    for (int i = 0; i < len; ++i) {
        // Subtracting the bits of sqrt(1/2) moves the exponent by one exactly when the mantissa is
        // below sqrt(2)'s, which puts m in [sqrt(1/2), sqrt(2)) once the bits are added back.
        const std::uint32_t t = std::bit_cast<std::uint32_t>(src[i]) - kSqrtHalfBits;
        const float e = static_cast<float>(static_cast<std::int32_t>(t) >> 23);
        const float f = std::bit_cast<float>((t & 0x007fffffu) + kSqrtHalfBits) - 1.0f;
        float p = kP7;
        p = p * f + kP6;
        p = p * f + kP5;
        p = p * f + kP4;
        p = p * f + kP3;
        p = p * f + kP2;
        p = p * f + kP1;
        p = p * f + kP0;
        const float q = (p * f - 0.5f) * (f * f);
        dst[i] = e * kLn2Hi + (f + (q + e * kLn2Lo));
    }
}

bool anySpecial(const float *src, int len)
{
    std::uint32_t found = 0;
    for (int i = 0; i < len; ++i)
        found |= special(std::bit_cast<std::uint32_t>(src[i])) ? 1u : 0u;
    return found != 0;
}

Status logarithm(const float *src, float *dst, int len)
{
    if (!src || !dst)
        return StsNullPtrErr;
    if (len < 1)
        return StsSizeErr;
    if (!anySpecial(src, len)) {
        lnNormal(src, dst, len);
        return StsNoErr;
    }
    // Some elements need std::log. Blocks through a buffer keep the rest vectorised and allow
    // src == dst: a block of src is fully read before that block of dst is written.
    constexpr int kBlock = 256;
    float buffer[kBlock];
    bool zero = false, negative = false;
    for (int start = 0; start < len; start += kBlock) {
        const int n = std::min(kBlock, len - start);
        const float *in = src + start;
        lnNormal(in, buffer, n);
        for (int i = 0; i < n; ++i) {
            if (special(std::bit_cast<std::uint32_t>(in[i]))) {
                zero |= in[i] == 0.0f;
                negative |= in[i] < 0.0f;
                buffer[i] = std::log(in[i]);
            }
        }
        std::memcpy(dst + start, buffer, static_cast<std::size_t>(n) * sizeof(float));
    }
    return negative ? StsLnNegArg : zero ? StsLnZeroArg : StsNoErr;
}

} // namespace lnf32

Status cos_32f(const float *src, float *dst, int len) { return elemfn::apply(src, dst, len, [](float x) { return std::cos(x); }); }
Status cos_64f(const double *src, double *dst, int len) { return elemfn::apply(src, dst, len, [](double x) { return std::cos(x); }); }
Status sin_32f(const float *src, float *dst, int len) { return elemfn::apply(src, dst, len, [](float x) { return std::sin(x); }); }
Status sin_64f(const double *src, double *dst, int len) { return elemfn::apply(src, dst, len, [](double x) { return std::sin(x); }); }
Status exp_32f(const float *src, float *dst, int len) { return elemfn::apply(src, dst, len, [](float x) { return std::exp(x); }); }
Status exp_64f(const double *src, double *dst, int len) { return elemfn::apply(src, dst, len, [](double x) { return std::exp(x); }); }
Status ln_32f(const float *src, float *dst, int len) { return lnf32::logarithm(src, dst, len); }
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
