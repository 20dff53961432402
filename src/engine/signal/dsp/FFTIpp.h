#pragma once
// The kit implementations of the transform interfaces (the factories in FFT.h make them).

#include "engine/signal/dsp/FFT.h"
#include "kit/AlignedAllocator.h"

#include <cstdint>
#include <vector>

namespace qdk {
struct FFTSpec_R_32f;
struct FFTSpec_R_64f;
struct FFTSpec_C_64fc;
struct DFTSpec_C_64fc;
} // namespace qdk

template <class Real>
struct RealFftSpecOf;
template <>
struct RealFftSpecOf<float>
{
    using type = qdk::FFTSpec_R_32f;
};
template <>
struct RealFftSpecOf<double>
{
    using type = qdk::FFTSpec_R_64f;
};

// The kit's real transform in one precision, behind the interface Base of that precision. The
// power spectrum of the single-precision interface leaves out the Nyquist bin, the double one
// includes it.
template <class Base, class Real>
class RealFFT_ipp : public Base
{
public:
    explicit RealFFT_ipp(int hint);
    ~RealFFT_ipp() override;
    RealFFT_ipp(const RealFFT_ipp &) = delete;
    RealFFT_ipp &operator=(const RealFFT_ipp &) = delete;

    void init(int n, bool scaleForward) override;
    void forward(const Real *in, Real *out) override;
    void inverse(const Real *in, Real *out) override;
    void powerSpectrum(const Real *in, Real *out) override;
    void powerSpectrumInPlace(const Real *in, Real *out) override;
    int size() const override { return setup ? n : 0; }

private:
    void release();
    int powerBins() const;

    std::int32_t hint;
    typename RealFftSpecOf<Real>::type *setup = nullptr;
    std::int32_t n = 0;
    std::uint8_t *workBuffer = nullptr;
    std::uint8_t *specBuffer = nullptr;
    AlignedVector<Real> temp;
};

class FFT_s_ipp : public RealFFT_ipp<FFT_s, float>
{
public:
    using RealFFT_ipp::RealFFT_ipp;
};

class FFT_d_ipp : public RealFFT_ipp<FFT_d, double>
{
public:
    using RealFFT_ipp::RealFFT_ipp;
};

class ComplexFFT_d_ipp : public ComplexFFT_d
{
public:
    explicit ComplexFFT_d_ipp(int hint);
    ~ComplexFFT_d_ipp() override = default;
    ComplexFFT_d_ipp(const ComplexFFT_d_ipp &) = delete;
    ComplexFFT_d_ipp &operator=(const ComplexFFT_d_ipp &) = delete;

    void init(int n, bool scaleForward) override;
    void forward(const complex *in, complex *out) override;
    int size() const override { return (fftSpec || dftSpec) ? n : 0; }

    // Whether the power-of-two transform serves this length (else the any-length one).
    bool usesPowerOfTwoTransform() const { return isPowerOfTwo; }

private:
    std::int32_t hint;
    qdk::FFTSpec_C_64fc *fftSpec = nullptr;
    std::vector<std::uint8_t> fftWork;
    std::vector<std::uint8_t> fftSpecBuffer;
    qdk::DFTSpec_C_64fc *dftSpec = nullptr;
    std::vector<std::uint8_t> dftWork;
    std::vector<std::uint8_t> dftSpecBuffer;
    std::int32_t n = 0;
    bool isPowerOfTwo = false;
};
