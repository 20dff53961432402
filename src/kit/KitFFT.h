#pragma once
// Fourier transforms of the kit, on FFTW3.
//
// Usage pattern (the same for every transform kind):
//   1. getSize(order or length, flag, hint, &specSize, &specBufferSize, &bufferSize)
//   2. allocate specSize, specBufferSize and bufferSize bytes (any alignment; qdk::malloc_8u preferred)
//   3. init(&setup, ..., specMemory, specBufferMemory); the init buffer may be freed afterwards
//   4. fwd/inv(src, dst, setup, buffer) as often as needed, from any thread, each thread with its
//      own work buffer. A setup lives in the caller's memory and needs no destruction.
//
// FFTW plans behind the specs are made once per length and kind and shared by all specs for the
// rest of the process; plan creation is serialised behind one mutex, execution is not.
// Execution allocates nothing and takes no lock. Arrays that are not 64-byte aligned, or in-place
// calls, go through the work buffer.
//
// Layouts (n = 2^order for the real transforms):
// - CCS: n + 2 values Re X0, 0, Re X1, Im X1, ..., Re X(n/2), 0;  X[k] = sum x[j] e^(-2 pi i jk/n)
// - Pack: n values Re X0, Re X(n/2), Re X1, Im X1, ..., Re X(n/2-1), Im X(n/2-1)
// - complex: n interleaved (re, im) pairs.

#include "kit/KitCore.h"

namespace qdk {

enum FftFlag {
    FFT_DIV_FWD_BY_N = 1,  // forward divided by n, inverse unscaled
    FFT_DIV_INV_BY_N = 2,  // inverse divided by n, forward unscaled
    FFT_DIV_BY_SQRTN = 4,  // both divided by sqrt(n)
    FFT_NODIV_BY_ANY = 8,  // neither scaled: inverse(forward(x)) = n x
};

// Largest order of a power-of-two transform and largest length of the any-length DFT.
inline constexpr int kMaxFftOrder = 27;
inline constexpr int kMaxDftLength = 1 << 27;

struct FFTSpec_R_32f;
struct FFTSpec_R_64f;
struct FFTSpec_C_32fc;
struct FFTSpec_C_64fc;
struct DFTSpec_C_64fc;

// Real transforms of length 2^order, single precision.
Status fftGetSize_R_32f(int order, int flag, HintAlgorithm hint, int *specSize, int *specBufferSize, int *bufferSize);
Status fftInit_R_32f(FFTSpec_R_32f **setup, int order, int flag, HintAlgorithm hint, std::uint8_t *specMem,
                     std::uint8_t *specBuffer);
Status fftFwd_RToCCS_32f(const float *src, float *dst, const FFTSpec_R_32f *setup, std::uint8_t *buffer);
Status fftInv_CCSToR_32f(const float *src, float *dst, const FFTSpec_R_32f *setup, std::uint8_t *buffer);

// Real transforms of length 2^order, double precision.
Status fftGetSize_R_64f(int order, int flag, HintAlgorithm hint, int *specSize, int *specBufferSize, int *bufferSize);
Status fftInit_R_64f(FFTSpec_R_64f **setup, int order, int flag, HintAlgorithm hint, std::uint8_t *specMem,
                     std::uint8_t *specBuffer);
Status fftFwd_RToCCS_64f(const double *src, double *dst, const FFTSpec_R_64f *setup, std::uint8_t *buffer);
Status fftInv_CCSToR_64f(const double *src, double *dst, const FFTSpec_R_64f *setup, std::uint8_t *buffer);
Status fftFwd_RToPack_64f(const double *src, double *dst, const FFTSpec_R_64f *setup, std::uint8_t *buffer);
Status fftInv_PackToR_64f(const double *src, double *dst, const FFTSpec_R_64f *setup, std::uint8_t *buffer);

// Complex transforms of length 2^order, single precision.
Status fftGetSize_C_32fc(int order, int flag, HintAlgorithm hint, int *specSize, int *specBufferSize, int *bufferSize);
Status fftInit_C_32fc(FFTSpec_C_32fc **setup, int order, int flag, HintAlgorithm hint, std::uint8_t *specMem,
                      std::uint8_t *specBuffer);
Status fftFwd_CToC_32fc(const Complex32f *src, Complex32f *dst, const FFTSpec_C_32fc *setup, std::uint8_t *buffer);
Status fftInv_CToC_32fc(const Complex32f *src, Complex32f *dst, const FFTSpec_C_32fc *setup, std::uint8_t *buffer);

// Complex transforms of length 2^order, double precision.
Status fftGetSize_C_64fc(int order, int flag, HintAlgorithm hint, int *specSize, int *specBufferSize, int *bufferSize);
Status fftInit_C_64fc(FFTSpec_C_64fc **setup, int order, int flag, HintAlgorithm hint, std::uint8_t *specMem,
                      std::uint8_t *specBuffer);
Status fftFwd_CToC_64fc(const Complex64f *src, Complex64f *dst, const FFTSpec_C_64fc *setup, std::uint8_t *buffer);
Status fftInv_CToC_64fc(const Complex64f *src, Complex64f *dst, const FFTSpec_C_64fc *setup, std::uint8_t *buffer);

// Complex DFT of any length 1 .. kMaxDftLength, double precision.
Status dftGetSize_C_64fc(int length, int flag, HintAlgorithm hint, int *specSize, int *specBufferSize, int *bufferSize);
Status dftInit_C_64fc(DFTSpec_C_64fc **setup, int length, int flag, HintAlgorithm hint, std::uint8_t *specMem,
                      std::uint8_t *specBuffer);
Status dftFwd_CToC_64fc(const Complex64f *src, Complex64f *dst, const DFTSpec_C_64fc *setup, std::uint8_t *buffer);
Status dftInv_CToC_64fc(const Complex64f *src, Complex64f *dst, const DFTSpec_C_64fc *setup, std::uint8_t *buffer);

// Version text of the FFTW library the kit runs on (single precision build).
const char *fftBackendVersion();

} // namespace qdk
