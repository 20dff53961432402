#pragma once
// Fourier transform interfaces of the analysis and their factories.
//
// Real transforms work on n = 2^ceil(log2 requested) points. Forward output is the CCS layout of
// n + 2 values: Re X0, 0, Re X1, Im X1, ..., Re X(n/2), 0, with X[k] = sum x[j] e^(-2 pi i jk/n).
// Scaling (the factories' last argument): true divides the forward transform by n and leaves the
// inverse unscaled; false scales neither, so inverse(forward(x)) = n x.
//
// Objects are not shared between threads: each owner calls its own object. All buffers are
// allocated by init; the transform calls allocate nothing.

#include <complex>

class FFT_s
{
public:
    virtual ~FFT_s() = default;
    // (Re)builds the transform for length n; on failure the object stays unusable (logged).
    virtual void init(int n, bool scaleForward) = 0;
    // in: n values; out: n + 2 values.
    virtual void forward(const float *in, float *out) = 0;
    // in: n + 2 values (CCS); out: n values.
    virtual void inverse(const float *in, float *out) = 0;
    // out[k] = |X[k]|^2 for k < n/2 (no Nyquist bin). The base does nothing.
    virtual void powerSpectrum(const float *in, float *out);
    // As powerSpectrum, transforming into out (n + 2 values) itself; the power replaces its first
    // n/2 values. The base calls powerSpectrum.
    virtual void powerSpectrumInPlace(const float *in, float *out);
    // Transform length (0 before a successful init).
    virtual int size() const = 0;
};

class FFT_d
{
public:
    virtual ~FFT_d() = default;
    virtual void init(int n, bool scaleForward) = 0;
    virtual void forward(const double *in, double *out) = 0;
    virtual void inverse(const double *in, double *out) = 0;
    // out[k] = |X[k]|^2 for k <= n/2 (Nyquist bin included). The base does nothing.
    virtual void powerSpectrum(const double *in, double *out);
    virtual void powerSpectrumInPlace(const double *in, double *out);
    virtual int size() const = 0;
};

class ComplexFFT_d
{
public:
    using complex = std::complex<double>;
    virtual ~ComplexFFT_d() = default;
    // Any length n >= 1.
    virtual void init(int n, bool scaleForward) = 0;
    // n interleaved (re, im) pairs in and out.
    virtual void forward(const complex *in, complex *out) = 0;
    virtual int size() const = 0;
};

// Kinds 0 and 3 ask for the fast algorithm, 1 and 2 for the accurate one; any other kind gives
// null. init runs when n is not 0. The caller owns the result.
FFT_s *createFFT_s(int n, int kind, bool scaleForward);
FFT_d *createFFT_d(int n, int kind, bool scaleForward);
ComplexFFT_d *createComplexFFT_d(int n, int kind, bool scaleForward);

// Benchmark labels of the kinds ("iA", "iF", ..., "unknown fft type").
const char *fftTypeName(int kind);
const char *fftTypeNameDouble(int kind);
