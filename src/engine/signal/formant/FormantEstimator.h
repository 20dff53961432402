#pragma once
// Formants to spectra and spectra to formants: the per-bin gains of the tone generator's formant
// filter from a formant model, the model's level at each filter for display, the two-block glide of
// changed filter frequencies, and the estimation of formants from a spectrum in dB (candidates from
// the smoothed slope and curvature of the envelope, widths and amplitudes fitted by least squares).
// An estimator holds no locks and is used from its owner's thread only.

#include "engine/signal/analysis/Analyzer.h"
#include "engine/signal/analysis/GaussFilter.h"
#include "engine/signal/formant/FormantFunctions.h"
#include "kit/AlignedAllocator.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

struct FilterSet;
class SpectralFilter;
namespace Options {
class FilterParam;
class ToneGeneratorOptions;
}

struct FrequencyRamp
{
    int32_t steps = 2;
    double current = 0.0;
    double target = 0.0;
    double increment = 0.0;
    int32_t remaining = 0;
};

// Ramps that carry changed formant frequencies to their targets, one step per generated block.
class FrequencyRampSet
{
public:
    // Existing ramps keep their state, new ones start idle with defaultSteps; sets active.
    void resize(std::size_t n);
    // Ramp k holds value without moving.
    void hold(std::size_t k, double value);
    // Ramp k starts towards target over its steps.
    void start(std::size_t k, double target);
    // One step of every ramp in use; answers (and stores in active) whether any has steps left.
    bool step();
    // The current value of ramp k, 0 beyond the ramps in use.
    double value(std::size_t k) const;

    std::vector<FrequencyRamp> ramps;
    uint64_t count = 0;
    int32_t defaultSteps = 2;
    bool active = true;
};

struct FormantGlide
{
    explicit FormantGlide(std::vector<Formant>& list) : formants(list) {}

    std::vector<Formant>& formants;
    FrequencyRampSet ramps;
    std::vector<int32_t> changed; // ramp k carries the frequency of formant changed[k]
};

// The candidate search of one estimation: peaks and shoulders of the spectral envelope from its
// smoothed first and second derivatives.
class FormantPeakPicker
{
public:
    explicit FormantPeakPicker(const FFTPointsBase& points);

    // Fills peaks and shoulders (bin indices, ascending) for a spectrum of binCount values in dB;
    // any other length yields nothing.
    void findCandidates(const float* spectrum, int n);

    // d = the derivative of p (n values) with step h: central inside, one-sided of third order at
    // the ends from five values on.
    static void differentiate(const float* p, int n, double h, float* d);
    // The smallest value of the negative run around i, the run's first and last value taken only
    // when one of them is i; -1 when curvature[i] is not negative.
    static int curvatureMinimumAround(const float* curvature, int n, int i);
    // The smallest value (first on ties) of every negative run that a non-negative value closes.
    static std::vector<int32_t> allCurvatureMinima(const float* curvature, int n);

    FFTPointsBase points;
    GaussFilter slopeFilter;     // 5 Hz
    GaussFilter curvatureFilter; // 15 Hz
    FloatVector slopeWork[2];
    FloatVector curvatureWork[2];
    FloatVector scratch;
    FloatVector slope;     // dB per Hz
    FloatVector curvature; // dB per Hz^2
    std::vector<int32_t> peaks;
    std::vector<int32_t> shoulders;
    std::set<int32_t> peakMinima;
    std::vector<int32_t> curvatureMinima;
    double curvatureScale = 15000.0;
    double curvatureLimit = -2.0;
    double step = 0.0;
};

class FormantEstimator : public FFTPointsBase
{
public:
    using FilterList = std::vector<Options::FilterParam>;

    FormantEstimator();
    ~FormantEstimator();
    FormantEstimator(const FormantEstimator&) = delete;
    FormantEstimator& operator=(const FormantEstimator&) = delete;

    // Sets the bin layout; an FFT size of 0 becomes 2^ceil(log2(rate / 12)). Answers the bin width.
    double prepare(double sampleRate, int fftSize = 0);
    void setModelType(const Options::ToneGeneratorOptions& options);
    void setModelType(int type);
    // The enabled filters become the formants at once.
    void setInitialFormants(const FilterList& filters);
    // Starts gliding the formants towards the enabled filters; answers whether anything changed.
    bool setFormantsGliding(const FilterList& filters);
    // Same enabled count, frequencies and widths (within 1e-6); the gain is not compared.
    bool matchesFilters(const FilterList& filters) const;
    void updateResponse();
    // The per-bin gains of a filter of fftSize points at sampleRate (fftSize 0: the default),
    // recomputed when dirty; two values per bin, for its real and imaginary part.
    const FloatVector& gainsFor(double sampleRate, int fftSize);
    // One glide step per generated block; answers the gains to use for the next block, or null when
    // no glide is active and the gains stay as they are.
    const FloatVector* advanceGlide(double sampleRate, int fftSize);
    // The filter takes the gains for its rate and length (recomputed when stale).
    void applyToFilter(SpectralFilter& filter);
    // One glide step; the filter takes the new gains.
    void advanceGlide(SpectralFilter& filter);
    // Every filter, enabled or not, takes the model's level relative to its maximum at its bin.
    void updateFilterIntensities(FilterList& filters);
    // The node's filters become the formants with their levels.
    void writeFilters(FilterSet& node);
    // Replaces the formants by at most maxCount estimated from a spectrum in dB of binCount values;
    // a spectrum of another length changes nothing.
    void estimate(const float* spectrum, int count, bool includeShoulders, int maxCount);
    void estimate(const FloatVector& spectrum, bool includeShoulders, int maxCount)
    {
        estimate(spectrum.data(), static_cast<int>(spectrum.size()), includeShoulders, maxCount);
    }

    const std::vector<Formant>& formantList() const { return formants; }
    const FloatVector& modelResponse() const { return response; }
    const FloatVector& modelResponseDb() const { return responseDb; }
    const FloatVector& gains() const { return binGains; }
    int formantModelType() const { return modelType; }
    bool isDirty() const { return dirty; }

private:
    void ensureModel();
    static bool isEnabledFilter(const Options::FilterParam& filter);

    bool dirty = true;
    int32_t modelType = 0;
    FloatVector response;
    FloatVector binGains;
    FloatVector responseDb;
    std::vector<Formant> formants;
    std::unique_ptr<FormantFunctions::FormantArrayBase> model;
    float modelRate = 0.0f; // the rate the model was made for
    FormantGlide glide;
};
