#include "engine/signal/analysis/AutoCorrelation.h"

#include "engine/signal/dsp/FFT.h"
#include "kit/KitArith.h"
#include "kit/KitFFT.h"

#include <cmath>
#include <numbers>

AutoCorrelation::~AutoCorrelation() = default;

float AutoCorrelation::compute(const float*, float*)
{
    return 0.0f;
}

double AutoCorrelation::compute(const double*, double*)
{
    return 0.0;
}

namespace autoCorrelationDetail {

// n from the order as a floating-point power, as the transform sizes are computed elsewhere;
// orders outside what a real transform can take give 0 (no transform).
int lengthOfOrder(int power)
{
    if (power < 1 || power > 30)
        return 0;
    return static_cast<int>(std::pow(2.0, power));
}

// The power spectrum |X[k]|^2 written back into the CCS layout with zero imaginary parts, for all
// n/2 + 1 bins, DC and Nyquist included.
template <class T>
void squareSpectrum(T* ccs, int n)
{
    const int bins = n / 2 + 1;
    for (int k = 0; k < bins; ++k) {
        const T re = ccs[2 * k];
        const T im = ccs[2 * k + 1];
        ccs[2 * k] = re * re + im * im;
        ccs[2 * k + 1] = 0;
    }
}

// |X[k]|^2 for the h + 1 bins of a CCS spectrum.
template <class T>
void powerOfBins(const T* __restrict ccs, T* __restrict power, int h)
{
    for (int k = 0; k <= h; ++k)
        power[k] = ccs[2 * k] * ccs[2 * k] + ccs[2 * k + 1] * ccs[2 * k + 1];
}

// The even power spectrum P of length n = 2h folded for the half-length inverse: lags 2j and
// 2j + 1 of sum P[k] e^(2 pi i jk/n) are the real and imaginary part of output j of the inverse
// h-point transform of Y[k] = (P[k] + P[h - k]) + i e^(2 pi i k/n) (P[k] - P[h - k]), k < h.
template <class T>
void foldEvenSpectrum(const T* __restrict power, const T* __restrict c, const T* __restrict s, T* __restrict folded,
                      int h)
{
    for (int k = 0; k < h; ++k) {
        const T a = power[k];
        const T b = power[h - k];
        const T sum = a + b;
        const T difference = a - b;
        folded[2 * k] = sum - s[k] * difference;
        folded[2 * k + 1] = c[k] * difference;
    }
}

// The kit's complex transforms of each precision, for the half-length inverse.
struct HalfComplex32
{
    using Setup = qdk::FFTSpec_C_32fc;
    using Value = qdk::Complex32f;
    static qdk::Status getSize(int order, int* setup, int* setupBuffer, int* work)
    {
        return qdk::fftGetSize_C_32fc(order, qdk::FFT_NODIV_BY_ANY, qdk::AlgHintNone, setup, setupBuffer, work);
    }
    static qdk::Status init(Setup** setup, int order, std::uint8_t* memory, std::uint8_t* buffer)
    {
        return qdk::fftInit_C_32fc(setup, order, qdk::FFT_NODIV_BY_ANY, qdk::AlgHintNone, memory, buffer);
    }
    static qdk::Status inverse(const float* in, float* out, const void* setup, std::uint8_t* work)
    {
        return qdk::fftInv_CToC_32fc(reinterpret_cast<const Value*>(in), reinterpret_cast<Value*>(out),
                                     static_cast<const Setup*>(setup), work);
    }
};

struct HalfComplex64
{
    using Setup = qdk::FFTSpec_C_64fc;
    using Value = qdk::Complex64f;
    static qdk::Status getSize(int order, int* setup, int* setupBuffer, int* work)
    {
        return qdk::fftGetSize_C_64fc(order, qdk::FFT_NODIV_BY_ANY, qdk::AlgHintNone, setup, setupBuffer, work);
    }
    static qdk::Status init(Setup** setup, int order, std::uint8_t* memory, std::uint8_t* buffer)
    {
        return qdk::fftInit_C_64fc(setup, order, qdk::FFT_NODIV_BY_ANY, qdk::AlgHintNone, memory, buffer);
    }
    static qdk::Status inverse(const double* in, double* out, const void* setup, std::uint8_t* work)
    {
        return qdk::fftInv_CToC_64fc(reinterpret_cast<const Value*>(in), reinterpret_cast<Value*>(out),
                                     static_cast<const Setup*>(setup), work);
    }
};

inline HalfComplex32 halfComplexOf(float*) { return {}; }
inline HalfComplex64 halfComplexOf(double*) { return {}; }

// The kit calls and the transform of each precision.
inline void copyValues(const float* in, float* out, int n) { qdk::copy_32f(in, out, n); }
inline void copyValues(const double* in, double* out, int n) { qdk::copy_64f(in, out, n); }
inline void scaleValues(const float* in, float scale, float* out, int n) { qdk::mulC_32f(in, scale, out, n); }
inline void scaleValues(const double* in, double scale, double* out, int n) { qdk::mulC_64f(in, scale, out, n); }
inline FFT_s* createRealTransform(FFT_s*, int n) { return createFFT_s(n, 0, false); }
inline FFT_d* createRealTransform(FFT_d*, int n) { return createFFT_d(n, 0, false); }

} // namespace autoCorrelationDetail

template <class T, class Fft>
AutoCorrelationFFT<T, Fft>::AutoCorrelationFFT() = default;
template <class T, class Fft>
AutoCorrelationFFT<T, Fft>::~AutoCorrelationFFT() = default;

template <class T, class Fft>
int AutoCorrelationFFT<T, Fft>::init(int power)
{
    m_n = autoCorrelationDetail::lengthOfOrder(power);
    m_lagCount = m_n / 2;
    m_a.assign(static_cast<size_t>(m_n) + 2, T(0));
    m_b.assign(static_cast<size_t>(m_n) + 2, T(0));
    m_lags.assign(static_cast<size_t>(m_n) + 2, T(0));
    m_fft.reset(m_n > 0 ? autoCorrelationDetail::createRealTransform(static_cast<Fft*>(nullptr), m_n) : nullptr);

    m_halfSetup = nullptr;
    const int h = m_lagCount;
    auto half = autoCorrelationDetail::halfComplexOf(static_cast<T*>(nullptr));
    using Half = decltype(half);
    int setupSize = 0;
    int setupBufferSize = 0;
    int workSize = 0;
    if (m_fft && h >= 1 && Half::getSize(power - 1, &setupSize, &setupBufferSize, &workSize) == qdk::StsNoErr) {
        m_setupMemory.assign(static_cast<size_t>(setupSize), 0);
        m_work.assign(static_cast<size_t>(workSize), 0);
        std::vector<std::uint8_t> setupBuffer(static_cast<size_t>(setupBufferSize));
        typename Half::Setup* setup = nullptr;
        if (Half::init(&setup, power - 1, m_setupMemory.data(), setupBuffer.data()) == qdk::StsNoErr) {
            m_halfSetup = setup;
            m_cos.resize(static_cast<size_t>(h));
            m_sin.resize(static_cast<size_t>(h));
            for (int k = 0; k < h; ++k) {
                const double angle = 2.0 * std::numbers::pi * k / m_n;
                m_cos[static_cast<size_t>(k)] = static_cast<T>(std::cos(angle));
                m_sin[static_cast<size_t>(k)] = static_cast<T>(std::sin(angle));
            }
            m_power.assign(static_cast<size_t>(h) + 1, T(0));
            m_folded.assign(static_cast<size_t>(m_n), T(0));
        }
    }
    return m_lagCount;
}

template <class T, class Fft>
T AutoCorrelationFFT<T, Fft>::compute(const T* in, T* out)
{
    const int m = m_lagCount;
    if (!m_fft || m <= 0)
        return T(0);
    // Only the first m values of the input buffer are ever written: the padding stays zero.
    autoCorrelationDetail::copyValues(in, m_a.data(), m);
    m_fft->forward(m_a.data(), m_b.data());
    auto half = autoCorrelationDetail::halfComplexOf(static_cast<T*>(nullptr));
    if (m_halfSetup) {
        autoCorrelationDetail::powerOfBins(m_b.data(), m_power.data(), m);
        autoCorrelationDetail::foldEvenSpectrum(m_power.data(), m_cos.data(), m_sin.data(), m_folded.data(), m);
        half.inverse(m_folded.data(), m_lags.data(), m_halfSetup, m_work.data());
    } else {
        autoCorrelationDetail::squareSpectrum(m_b.data(), m_n);
        m_fft->inverse(m_b.data(), m_lags.data());
    }
    const T scale = T(1) / static_cast<T>(m_n);
    autoCorrelationDetail::scaleValues(m_lags.data(), scale, out, m);
    return m_lags[0] * scale;
}

template class AutoCorrelationFFT<float, FFT_s>;
template class AutoCorrelationFFT<double, FFT_d>;

AutoCorrelation* createAutoCorrelation(int kind)
{
    switch (kind) {
    case 0:
    case 2:
        return new AutoCorrelationFFT_s();
    case 1:
        return new AutoCorrelationIpp();
    default:
        return nullptr;
    }
}
