/*
 * Prepares the per-formant constants of the resonance models, evaluates two of those models, picks
 * a model by number and writes formants into a node's filter list. The constructors run when
 * FormantArray takes new formants, so that evaluating a curve only combines stored constants with
 * a frequency. writeFormantFilters has to run before setFilterLevel, as
 * FormantArray::writeFilterParams does, because a level can only go to a filter that is already in
 * the list.
 */
#include "engine/signal/formant/FormantFunctions.h"

#include "options/ResonanceNode.h"

#include <complex>
#include <numbers>

namespace FormantFunctions {

FormantArrayBase::~FormantArrayBase() = default;

FantFormant::FantFormant(const Formant& formant, float)
    : frequency(static_cast<float>(formant.frequency))
{
    const float halfWidth = static_cast<float>(formant.width) * 0.5f;
    q = halfWidth * halfWidth;
    // For F = 500 and W = 100, q is 2500 and n is 252500; at 500 Hz the factor is 252500 /
    // (1001.25 * 50), about 5.04.
    n = frequency * frequency + q;
}

ComplexFormant::ComplexFormant(const Formant& formant, float rate)
    : frequency(formant.frequency), width(formant.width), amplitude(formant.amplitude), sampleRate(rate)
{
    k = 2.0 * std::numbers::pi / sampleRate;
    omega0 = k * frequency;
    omega02 = omega0 * omega0;
    beta = std::numbers::pi * width / sampleRate;
}

float ComplexFormant::operator()(float f) const
{
    const double omega = k * f;
    const std::complex<double> numerator(omega02, -omega * beta);
    const std::complex<double> denominator(omega02 - omega * omega, -omega * beta);
    const std::complex<double> h = numerator / denominator;
    // The amplitude acts as an exponent: 0 turns the factor into 1 and so leaves the product of
    // the other formants alone, 2 squares it.
    return static_cast<float>(std::abs(std::pow(h, amplitude)));
}

CosineFormant::CosineFormant(const Formant& formant, float rate)
    : frequency(static_cast<float>(formant.frequency)), width(static_cast<float>(formant.width)),
      amplitude(static_cast<float>(formant.amplitude)), sampleRate(rate)
{
    constexpr float pi = std::numbers::pi_v<float>;
    r = std::exp(-pi * width / sampleRate);
    theta = 2.0f * pi * frequency / sampleRate;
}

float CosineFormant::operator()(float f) const
{
    constexpr float pi = std::numbers::pi_v<float>;
    const float c = std::cos(2.0f * pi * f / sampleRate - theta);
    // At the centre frequency the cosine is 1 and the resonance is 1 / (1 - r)^2. With r = 0.9
    // that is 100, and A = 0.5 gives 99 * 0.5 + 1 = 50.5. An amplitude of 0 gives 1 everywhere.
    return (1.0f / (1.0f - 2.0f * r * c + r * r) - 1.0f) * amplitude + 1.0f;
}

std::unique_ptr<FormantArrayBase> makeFormantModel(int kind, float sampleRate)
{
    switch (kind) {
    case 0:
        return std::make_unique<FantFormantArray>(sampleRate);
    case 1:
        return std::make_unique<ComplexFormantArray>(sampleRate);
    case 2:
        return std::make_unique<CosineFormantArray>(sampleRate);
    case 3:
        return std::make_unique<LorentzianFormantArray>(sampleRate);
    default:
        return nullptr;
    }
}

void writeFormantFilters(const std::vector<Formant>& formants, FilterSet& node)
{
    node.filters.clear();
    node.filters.reserve(formants.size());
    for (const Formant& formant : formants) {
        Options::FilterParam filter;
        filter.frequency = formant.frequency;
        filter.bandwidth = formant.width;
        filter.gain = formant.amplitude;
        filter.enabled = true;
        filter.hasIntensity = false;
        filter.intensity = Options::FilterParam::NoIntensity;
        node.filters.push_back(filter);
    }
    node.lipDiameter = 0.0;
}

void setFilterLevel(FilterSet& node, std::size_t index, float value)
{
    // An index beyond the list is ignored. A value of 1 gives 0 dB, 10 gives 20 dB and 0 gives
    // minus infinity.
    if (index < node.filters.size())
        node.filters[index].intensity = 20.0 * std::log10(static_cast<double>(value));
}

} // namespace FormantFunctions
