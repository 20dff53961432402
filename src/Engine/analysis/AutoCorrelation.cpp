#include "Engine/analysis/AutoCorrelation.h"

#include "Engine/dsp/FFT.h"
#include "kit/KitArith.h"

#include <cmath>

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

// The kit calls and the transform of each precision.
inline void copyValues(const float* in, float* out, int n) { qdk::copy_32f(in, out, n); }
inline void copyValues(const double* in, double* out, int n) { qdk::copy_64f(in, out, n); }
inline void zeroValues(float* values, int n) { qdk::zero_32f(values, n); }
inline void zeroValues(double* values, int n) { qdk::zero_64f(values, n); }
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
    m_fft.reset(m_n > 0 ? autoCorrelationDetail::createRealTransform(static_cast<Fft*>(nullptr), m_n) : nullptr);
    return m_lagCount;
}

template <class T, class Fft>
T AutoCorrelationFFT<T, Fft>::compute(const T* in, T* out)
{
    const int m = m_lagCount;
    if (!m_fft || m <= 0)
        return T(0);
    autoCorrelationDetail::copyValues(in, m_a.data(), m);
    autoCorrelationDetail::zeroValues(m_a.data() + m, m_n - m);
    m_fft->forward(m_a.data(), m_b.data());
    autoCorrelationDetail::squareSpectrum(m_b.data(), m_n);
    m_fft->inverse(m_b.data(), m_a.data());
    const T scale = T(1) / static_cast<T>(m_n);
    autoCorrelationDetail::scaleValues(m_a.data(), scale, out, m);
    return m_a[0] * scale;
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
