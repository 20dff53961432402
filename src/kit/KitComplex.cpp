#include "kit/KitComplex.h"

#include <cmath>
#include <cstddef>

namespace qdk {

// Complex values are read as interleaved (re, im) scalars, which is their guaranteed layout;
// plain scalar loops vectorise where std::complex arithmetic would not.
namespace cplx {

template <class T, class F>
void powerBlocks(const T *s, T *dst, int len, F f);

template <class T, class C>
Status power(const C *src, T *dst, int len)
{
    if (!src || !dst)
        return StsNullPtrErr;
    if (len < 1)
        return StsSizeErr;
    powerBlocks(reinterpret_cast<const T *>(src), dst, len, [](T p) { return p; });
    return StsNoErr;
}

// |z|^2 of each value, passed through f, in blocks through a local buffer: the transforms write
// the power over their own output (dst is the start of src), which a plain loop could not
// vectorise. Block b writes values [b * kBlock, (b + 1) * kBlock) only after reading its inputs
// from 2 * b * kBlock on, so no block overwrites what a later one reads.
template <class T, class F>
void powerBlocks(const T *s, T *dst, int len, F f)
{
    constexpr int kBlock = 256;
    T buffer[kBlock];
    for (int start = 0; start < len; start += kBlock) {
        const int n = len - start < kBlock ? len - start : kBlock;
        const T *in = s + 2 * static_cast<std::ptrdiff_t>(start);
        for (int i = 0; i < n; ++i)
            buffer[i] = f(in[2 * i] * in[2 * i] + in[2 * i + 1] * in[2 * i + 1]);
        for (int i = 0; i < n; ++i)
            dst[start + i] = buffer[i];
    }
}

template <class T, class C>
Status magnitude(const C *src, T *dst, int len)
{
    if (!src || !dst)
        return StsNullPtrErr;
    if (len < 1)
        return StsSizeErr;
    const T *s = reinterpret_cast<const T *>(src);
    for (int i = 0; i < len; ++i)
        dst[i] = std::sqrt(s[2 * i] * s[2 * i] + s[2 * i + 1] * s[2 * i + 1]);
    return StsNoErr;
}

template <class T, class C>
Status realToComplex(const T *re, const T *im, C *dst, int len)
{
    if (!re || !dst)
        return StsNullPtrErr;
    if (len < 1)
        return StsSizeErr;
    T *d = reinterpret_cast<T *>(dst);
    if (im) {
        for (int i = 0; i < len; ++i) {
            d[2 * i] = re[i];
            d[2 * i + 1] = im[i];
        }
    } else {
        for (int i = 0; i < len; ++i) {
            d[2 * i] = re[i];
            d[2 * i + 1] = T(0);
        }
    }
    return StsNoErr;
}

template <class T, class C>
Status complexToReal(const C *src, T *re, T *im, int len)
{
    if (!src || (!re && !im))
        return StsNullPtrErr;
    if (len < 1)
        return StsSizeErr;
    const T *s = reinterpret_cast<const T *>(src);
    if (re)
        for (int i = 0; i < len; ++i)
            re[i] = s[2 * i];
    if (im)
        for (int i = 0; i < len; ++i)
            im[i] = s[2 * i + 1];
    return StsNoErr;
}

} // namespace cplx

Status powerSpectr_32fc(const Complex32f *src, float *dst, int len) { return cplx::power<float>(src, dst, len); }
Status powerSpectr_64fc(const Complex64f *src, double *dst, int len) { return cplx::power<double>(src, dst, len); }
Status powerSpectrFloor_32fc(const Complex32f *src, float *dst, int len, float level)
{
    if (!src || !dst)
        return StsNullPtrErr;
    if (len < 1)
        return StsSizeErr;
    cplx::powerBlocks(reinterpret_cast<const float *>(src), dst, len, [level](float p) { return p < level ? level : p; });
    return StsNoErr;
}
Status magnitude_32fc(const Complex32f *src, float *dst, int len) { return cplx::magnitude<float>(src, dst, len); }
Status magnitude_64fc(const Complex64f *src, double *dst, int len) { return cplx::magnitude<double>(src, dst, len); }
Status realToCplx_32f(const float *re, const float *im, Complex32f *dst, int len) { return cplx::realToComplex(re, im, dst, len); }
Status realToCplx_64f(const double *re, const double *im, Complex64f *dst, int len) { return cplx::realToComplex(re, im, dst, len); }
Status cplxToReal_32fc(const Complex32f *src, float *re, float *im, int len) { return cplx::complexToReal<float>(src, re, im, len); }
Status cplxToReal_64fc(const Complex64f *src, double *re, double *im, int len) { return cplx::complexToReal<double>(src, re, im, len); }

} // namespace qdk
