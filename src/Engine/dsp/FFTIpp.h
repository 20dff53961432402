#pragma once
// The kit implementations of the transform interfaces (the factories in FFT.h make them).

#include "Engine/dsp/FFT.h"
#include "kit/AlignedAllocator.h"

#include <cstdint>
#include <vector>

namespace qdk {
struct FFTSpec_R_32f;
struct FFTSpec_R_64f;
struct FFTSpec_C_64fc;
struct DFTSpec_C_64fc;
} // namespace qdk

class FFT_s_ipp : public FFT_s
{
public:
    explicit FFT_s_ipp(int hint);
    ~FFT_s_ipp() override;
    FFT_s_ipp(const FFT_s_ipp &) = delete;
    FFT_s_ipp &operator=(const FFT_s_ipp &) = delete;

    void init(int n, bool scaleForward) override;
    void forward(const float *in, float *out) override;
    void inverse(const float *in, float *out) override;
    void powerSpectrum(const float *in, float *out) override;
    void powerSpectrumInPlace(const float *in, float *out) override;
    int size() const override { return setup ? n : 0; }

private:
    void release();

    std::int32_t hint;
    qdk::FFTSpec_R_32f *setup = nullptr;
    std::int32_t n = 0;
    std::uint8_t *workBuffer = nullptr;
    std::uint8_t *specBuffer = nullptr;
    FloatVector temp;
};

class FFT_d_ipp : public FFT_d
{
public:
    explicit FFT_d_ipp(int hint);
    ~FFT_d_ipp() override;
    FFT_d_ipp(const FFT_d_ipp &) = delete;
    FFT_d_ipp &operator=(const FFT_d_ipp &) = delete;

    void init(int n, bool scaleForward) override;
    void forward(const double *in, double *out) override;
    void inverse(const double *in, double *out) override;
    void powerSpectrum(const double *in, double *out) override;
    void powerSpectrumInPlace(const double *in, double *out) override;
    int size() const override { return setup ? n : 0; }

private:
    void release();

    std::int32_t hint;
    qdk::FFTSpec_R_64f *setup = nullptr;
    std::int32_t n = 0;
    std::uint8_t *workBuffer = nullptr;
    std::uint8_t *specBuffer = nullptr;
    DoubleVector temp;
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
