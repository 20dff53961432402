#pragma once
// Formant models: a list of formants turned into a magnitude curve over frequency. Three models
// multiply one factor per formant (Fant, complex pole pair, cosine resonance), one adds Lorentzian
// terms; the least-squares fit of formant widths and amplitudes works on the additive one.

#include "engine/signal/analysis/Analyzer.h"
#include "kit/AlignedAllocator.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

struct FilterSet;

// One resonance: centre frequency (Hz), width (Hz) and amplitude (linear, or the exponent of the
// formant factor, depending on the model).
struct Formant
{
    double frequency = 0.0;
    double width = 0.0;
    double amplitude = 0.0;
};

namespace FormantFunctions {

// Single-threaded; a model belongs to one estimator.
class FormantArrayBase
{
public:
    virtual ~FormantArrayBase();
    virtual std::size_t size() const = 0;
    // Replaces the formants, precomputing the per-formant constants of the model.
    virtual void setFormants(const std::vector<Formant>& formants) = 0;
    // out gets one model value per frequency (Hz).
    virtual void evaluate(const FloatVector& frequencies, FloatVector& out) const = 0;
    // out gets binCount values, the model at i * binWidth.
    virtual void evaluateBins(const FFTPointsBase& points, FloatVector& out) const = 0;
    // The node's filters become one enabled filter per formant, each carrying the model's level in
    // dB at its own frequency; the lip diameter is cleared.
    virtual void writeFilterParams(const std::vector<Formant>& formants, FilterSet& node) const = 0;
};

// The magnitude of a pair of conjugate poles at +-F with half-width W/2, 1 at 0 Hz. The amplitude
// plays no part.
struct FantFormant
{
    FantFormant(const Formant& formant, float sampleRate);
    float operator()(float f) const
    {
        const float a = frequency + f;
        const float b = f - frequency;
        return n / (std::sqrt(a * a + q) * std::sqrt(b * b + q));
    }
    float frequency;
    float q; // (W/2)^2
    float n; // F^2 + q
};

// |H|^A of H = (w0^2 - i w beta) / (w0^2 - w^2 - i w beta), in double precision.
struct ComplexFormant
{
    ComplexFormant(const Formant& formant, float sampleRate);
    float operator()(float f) const;
    double frequency;
    double width;
    double amplitude;
    double sampleRate;
    double k;       // 2 pi / fs
    double omega0;  // k F
    double omega02; // omega0^2
    double beta;    // pi W / fs
};

// (1 / (1 - 2 r cos(2 pi f / fs - theta) + r^2) - 1) A + 1: A scales the single-pole resonance's
// excess over 1.
struct CosineFormant
{
    CosineFormant(const Formant& formant, float sampleRate);
    float operator()(float f) const;
    float frequency;
    float width;
    float amplitude;
    float sampleRate;
    float r;     // exp(-pi W / fs)
    float theta; // 2 pi F / fs
};

template <class T>
struct LorentzianFormant
{
    LorentzianFormant(const Formant& formant, float)
        : frequency(T(formant.frequency)), width(T(formant.width)), amplitude(T(formant.amplitude))
    {
    }
    T operator()(T f) const
    {
        const T x = (f - frequency) / width;
        return amplitude / (x * x + T(1));
    }
    T frequency;
    T width;
    T amplitude;
};

struct MultiplyPolicy
{
    static constexpr float neutral = 1.0f;
    static float fold(float value, float term) { return value * term; }
};

struct SumPolicy
{
    static constexpr float neutral = 0.0f;
    static float fold(float value, float term) { return value + term; }
};

template <class Kind, class Policy>
class FormantArray : public FormantArrayBase
{
public:
    explicit FormantArray(float rate) : sampleRate(rate) {}

    std::size_t size() const override { return records.size(); }

    void setFormants(const std::vector<Formant>& formants) override
    {
        records.clear();
        records.reserve(formants.size());
        for (const Formant& formant : formants)
            records.emplace_back(formant, sampleRate);
    }

    float value(float f) const
    {
        float v = Policy::neutral;
        for (const Kind& record : records)
            v = Policy::fold(v, record(f));
        return v;
    }

    void evaluate(const FloatVector& frequencies, FloatVector& out) const override
    {
        out.resize(frequencies.size());
        for (std::size_t i = 0; i < frequencies.size(); ++i)
            out[i] = value(frequencies[i]);
    }

    void evaluateBins(const FFTPointsBase& points, FloatVector& out) const override
    {
        const std::size_t n = points.binCount > 0 ? static_cast<std::size_t>(points.binCount) : 0;
        out.resize(n);
        const float step = static_cast<float>(points.binWidth);
        for (std::size_t i = 0; i < n; ++i)
            out[i] = value(static_cast<float>(i) * step);
    }

    void writeFilterParams(const std::vector<Formant>& formants, FilterSet& node) const override;

    std::vector<Kind> records;
    float sampleRate;
};

using FantFormantArray = FormantArray<FantFormant, MultiplyPolicy>;
using ComplexFormantArray = FormantArray<ComplexFormant, MultiplyPolicy>;
using CosineFormantArray = FormantArray<CosineFormant, MultiplyPolicy>;
using LorentzianFormantArray = FormantArray<LorentzianFormant<float>, SumPolicy>;

// Kind 0 Fant, 1 complex, 2 cosine, 3 Lorentzian sum; any other kind yields none.
std::unique_ptr<FormantArrayBase> makeFormantModel(int kind, float sampleRate);

// The filter list of a node replaced by the formants (enabled, no level yet), lip diameter 0.
void writeFormantFilters(const std::vector<Formant>& formants, FilterSet& node);
// Filter index of the node takes 20 log10(value) as its level.
void setFilterLevel(FilterSet& node, std::size_t index, float value);

// Least-squares fit of every formant's width and amplitude so that the Lorentzian sum over the
// frequencies (Hz) matches the target amplitudes; the formant frequencies stay fixed. Widths stay
// within [10, 500] Hz and amplitudes within [1e-5, 50]. Without formants nothing is fitted. The
// parameter tables and the solver's report go to standard output.
void fitFormants(std::vector<Formant>& formants, const FloatVector& frequencies, const FloatVector& targets);

// Bounds and regularisation targets of the fit.
inline constexpr double kMinFitWidth = 10.0;
inline constexpr double kMaxFitWidth = 500.0;
inline constexpr double kMinFitAmplitude = 1e-5;
inline constexpr double kMaxFitAmplitude = 50.0;

} // namespace FormantFunctions

namespace FormantFunctions {

template <class Kind, class Policy>
void FormantArray<Kind, Policy>::writeFilterParams(const std::vector<Formant>& formants, FilterSet& node) const
{
    writeFormantFilters(formants, node);
    for (std::size_t i = 0; i < formants.size(); ++i)
        setFilterLevel(node, i, value(static_cast<float>(formants[i].frequency)));
}

} // namespace FormantFunctions
