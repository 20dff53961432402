#pragma once
// Linear autocorrelation through the Wiener-Khinchin relation: the input is zero-padded to twice
// its length, transformed, squared and transformed back, so all lags up to the input length cost
// two FFTs instead of a quadratic sum. The power spectrum is real and even, so the way back is a
// complex transform of half the length (lags 2j and 2j + 1 as the real and imaginary part of
// output j): FFTW's own complex-to-real transform of the full length costs half as much again.

#include "kit/AlignedAllocator.h"

#include <cstdint>
#include <memory>
#include <vector>

class FFT_s;
class FFT_d;

class AutoCorrelation
{
public:
    virtual ~AutoCorrelation();

    // Sets the transform length n = 2^power; answers lagCount = n/2, the number of input samples
    // per call and of lags produced. Rebuilds buffers and transform (allocates).
    virtual int init(int power) = 0;
    virtual int lagCount() const { return m_lagCount; }

    // out[j] = sum_{i < m-j} in[i] in[i+j] for j < m = lagCount; answers out[0], the input's energy.
    // The base (the precision an implementation does not support) answers 0 and writes nothing.
    virtual float compute(const float* in, float* out);
    virtual double compute(const double* in, double* out);

protected:
    int m_lagCount = 0;
    int m_n = 0;
};

// The transform-based autocorrelation in one precision, over the real transform Fft of T.
template <class T, class Fft>
class AutoCorrelationFFT : public AutoCorrelation
{
public:
    AutoCorrelationFFT();
    ~AutoCorrelationFFT() override;
    int init(int power) override;
    using AutoCorrelation::compute;
    T compute(const T* in, T* out) override;

private:
    std::unique_ptr<Fft> m_fft;
    AlignedVector<T> m_a; // input, zero beyond the lags
    AlignedVector<T> m_b; // spectrum (CCS)
    // The half-length complex inverse: its set-up (in m_setupMemory), work buffer, the twiddles
    // cos and sin of 2 pi k / n for k < n/2, the folded spectrum and the lags it gives.
    void* m_halfSetup = nullptr;
    std::vector<std::uint8_t> m_setupMemory;
    std::vector<std::uint8_t> m_work;
    AlignedVector<T> m_cos;
    AlignedVector<T> m_sin;
    AlignedVector<T> m_power;
    AlignedVector<T> m_folded;
    AlignedVector<T> m_lags;
};

// Kind 0 or 2: single precision over FFT_s.
class AutoCorrelationFFT_s : public AutoCorrelationFFT<float, FFT_s>
{
};

// Kind 1: double precision over the kit's double real transform.
class AutoCorrelationIpp : public AutoCorrelationFFT<double, FFT_d>
{
};

// The implementation for a kind (0 or 2 single, 1 double), not yet initialised; null for other
// kinds. The caller owns the result.
AutoCorrelation* createAutoCorrelation(int kind);
