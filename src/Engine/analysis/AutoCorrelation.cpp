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

} // namespace autoCorrelationDetail

AutoCorrelationFFT_s::AutoCorrelationFFT_s() = default;
AutoCorrelationFFT_s::~AutoCorrelationFFT_s() = default;

int AutoCorrelationFFT_s::init(int power)
{
    m_n = autoCorrelationDetail::lengthOfOrder(power);
    m_lagCount = m_n / 2;
    m_a.assign(static_cast<size_t>(m_n) + 2, 0.0f);
    m_b.assign(static_cast<size_t>(m_n) + 2, 0.0f);
    m_fft.reset(m_n > 0 ? createFFT_s(m_n, 0, false) : nullptr);
    return m_lagCount;
}

float AutoCorrelationFFT_s::compute(const float* in, float* out)
{
    const int m = m_lagCount;
    if (!m_fft || m <= 0)
        return 0.0f;
    qdk::copy_32f(in, m_a.data(), m);
    qdk::zero_32f(m_a.data() + m, m_n - m);
    m_fft->forward(m_a.data(), m_b.data());
    autoCorrelationDetail::squareSpectrum(m_b.data(), m_n);
    m_fft->inverse(m_b.data(), m_a.data());
    const float scale = 1.0f / static_cast<float>(m_n);
    qdk::mulC_32f(m_a.data(), scale, out, m);
    return m_a[0] * scale;
}

AutoCorrelationIpp::AutoCorrelationIpp() = default;
AutoCorrelationIpp::~AutoCorrelationIpp() = default;

int AutoCorrelationIpp::init(int power)
{
    m_n = autoCorrelationDetail::lengthOfOrder(power);
    m_lagCount = m_n / 2;
    m_a.assign(static_cast<size_t>(m_n) + 2, 0.0);
    m_b.assign(static_cast<size_t>(m_n) + 2, 0.0);
    m_fft.reset(m_n > 0 ? createFFT_d(m_n, 0, false) : nullptr);
    return m_lagCount;
}

double AutoCorrelationIpp::compute(const double* in, double* out)
{
    const int m = m_lagCount;
    if (!m_fft || m <= 0)
        return 0.0;
    qdk::copy_64f(in, m_a.data(), m);
    qdk::zero_64f(m_a.data() + m, m_n - m);
    m_fft->forward(m_a.data(), m_b.data());
    autoCorrelationDetail::squareSpectrum(m_b.data(), m_n);
    m_fft->inverse(m_b.data(), m_a.data());
    const double scale = 1.0 / static_cast<double>(m_n);
    qdk::mulC_64f(m_a.data(), scale, out, m);
    return m_a[0] * scale;
}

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
