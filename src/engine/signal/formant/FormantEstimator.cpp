/*
 * Turns a list of formants into per-bin filter gains, and a spectrum into such a list. The dirty
 * flag marks results to rebuild; updateResponse then brings the model up to date and renews the
 * linear response, the doubled gains and the dB curve together. setFormantsGliding prepares one
 * ramp per changed frequency, and each advanceGlide call during a glide moves the ramps a step,
 * writes the frequencies back and recomputes the gains. In the other direction, estimate takes
 * candidates from a FormantPeakPicker and hands them to a fit; it needs a bin layout set by
 * prepare beforehand.
 */
#include "engine/signal/formant/FormantEstimator.h"

#include "engine/signal/analysis/ArrayUtilities.h"
#include "engine/signal/dsp/SpectralFilter.h"
#include "foundation/Log.h"
#include "kit/KitArith.h"
#include "kit/KitMath.h"
#include "kit/KitStats.h"
#include "options/ResonanceNode.h"
#include "options/ToneGeneratorOptions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace formantEstimatorDetail {

constexpr double kFrequencyTolerance = 1e-6;

void logKitStatus(qdk::Status status, const char* operation)
{
    if (status < 0)
        logPrintf(LogError, "FormantEstimator: %s returned status code: %i", operation, status);
}

// 20 / ln 10, computed once for the process.
float decibelsPerNeper()
{
    // About 8.68589: ln 0.1 = -2.302585 times this gives -20 dB.
    static const float factor = static_cast<float>(20.0 / std::numbers::ln10);
    return factor;
}

bool differs(double a, double b)
{
    return std::abs(a - b) > kFrequencyTolerance;
}

} // namespace formantEstimatorDetail

// ---------------------------------------------------------------------------------------------
// FrequencyRampSet

void FrequencyRampSet::resize(std::size_t n)
{
    FrequencyRamp fresh;
    fresh.steps = defaultSteps;
    ramps.resize(n, fresh);
    count = n;
    // Set even for n = 0, so that one more advanceGlide call recomputes the gains when no
    // frequency has to move.
    active = true;
}

void FrequencyRampSet::hold(std::size_t k, double value)
{
    FrequencyRamp& ramp = ramps[k];
    ramp.current = value;
    ramp.target = value;
    ramp.increment = 0.0;
    ramp.remaining = 0;
}

// The increment is taken from current, so hold must set the starting point first. From 500 to 540
// in 2 steps the increment is 20 and the values are 520 and 540. At least one step is used, which
// keeps the division defined.
void FrequencyRampSet::start(std::size_t k, double target)
{
    FrequencyRamp& ramp = ramps[k];
    const int32_t steps = std::max(ramp.steps, 1);
    ramp.remaining = steps;
    ramp.target = target;
    ramp.increment = (target - ramp.current) / steps;
}

bool FrequencyRampSet::step()
{
    bool left = false;
    for (std::size_t k = 0; k < count && k < ramps.size(); ++k) {
        FrequencyRamp& ramp = ramps[k];
        if (ramp.remaining > 0) {
            --ramp.remaining;
            ramp.current += ramp.increment;
            // The last step lands on the target itself, without the rounding error of the added
            // increments.
            if (ramp.remaining == 0)
                ramp.current = ramp.target;
        }
        left = left || ramp.remaining > 0;
    }
    active = left;
    return left;
}

double FrequencyRampSet::value(std::size_t k) const
{
    return k < count && k < ramps.size() ? ramps[k].current : 0.0;
}

// ---------------------------------------------------------------------------------------------
// FormantPeakPicker

FormantPeakPicker::FormantPeakPicker(const FFTPointsBase& geometry) : points(geometry), step(geometry.binWidth)
{
    // The widths are given in Hz and converted to bins: at 0.2 bins per Hz, 5 Hz becomes 1 bin and
    // 15 Hz becomes 3.
    slopeFilter.setSigma(5.0 * points.binsPerHz, 0);
    curvatureFilter.setSigma(15.0 * points.binsPerHz, 0);
    const std::size_t n = points.binCount > 0 ? static_cast<std::size_t>(points.binCount) : 0;
    scratch.resize(n);
    slope.resize(n);
    curvature.resize(n);
}

// p and d must not overlap, because the central difference still reads p[i - 1] after d[i - 1] is
// written.
void FormantPeakPicker::differentiate(const float* p, int n, double h, float* d)
{
    if (n <= 0)
        return;
    if (n == 1) {
        d[0] = 0.0f;
        return;
    }
    if (n == 2) {
        d[0] = d[1] = static_cast<float>((p[1] - p[0]) / h);
        return;
    }
    for (int i = 1; i < n - 1; ++i)
        d[i] = static_cast<float>((p[i + 1] - p[i - 1]) / (2.0 * h));
    if (n < 5) {
        d[0] = static_cast<float>((p[1] - p[0]) / h);
        d[n - 1] = static_cast<float>((p[n - 1] - p[n - 2]) / h);
    } else {
        // Exact for cubics. With p = 0, 1, 4, 9 and h = 1 it gives (18 - 0 - 36 + 18) / 6 = 0, the
        // true slope of x^2 at 0, where a plain difference would give 1.
        d[0] = static_cast<float>((18.0 * p[1] - 11.0 * p[0] - 9.0 * p[2] + 2.0 * p[3]) / (6.0 * h));
        d[n - 1] = static_cast<float>((11.0 * p[n - 1] - 18.0 * p[n - 2] + 9.0 * p[n - 3] - 2.0 * p[n - 4]) / (6.0 * h));
    }
}

int FormantPeakPicker::curvatureMinimumAround(const float* c, int n, int i)
{
    if (i < 0 || i >= n || n < 2 || !(c[i] < 0.0f))
        return -1;
    int best = i;
    // Positions are compared while the walk can still go on, so the run's outer values only count
    // when one of them is i.
    for (int j = i; j - 1 >= 0 && c[j - 1] < 0.0f; --j)
        if (c[j] < c[best])
            best = j;
    for (int j = i; j + 1 < n && c[j + 1] < 0.0f; ++j)
        if (c[j] < c[best])
            best = j;
    return best;
}

std::vector<int32_t> FormantPeakPicker::allCurvatureMinima(const float* c, int n)
{
    std::vector<int32_t> minima;
    int best = -1;
    for (int i = 0; i < n; ++i) {
        // For -1, -2, 0, -3 the answer is index 1 alone: the zero closes the first run, and
        // nothing closes the second.
        if (c[i] < 0.0f) {
            if (best < 0 || c[i] < c[best])
                best = i;
        } else if (best >= 0) {
            minima.push_back(best);
            best = -1;
        }
    }
    return minima;
}

void FormantPeakPicker::findCandidates(const float* spectrum, int n)
{
    peaks.clear();
    shoulders.clear();
    peakMinima.clear();
    curvatureMinima.clear();
    // The work vectors were sized for binCount in the constructor, so a longer spectrum would
    // overrun them.
    if (n != points.binCount || n <= 0)
        return;

    // Each derivative is smoothed before it is used, since differencing amplifies bin-to-bin
    // noise. The filtered values are copied out of the second work vector, which leaves scratch
    // free for the next derivative.
    differentiate(spectrum, n, step, scratch.data());
    slopeFilter.apply(scratch.data(), n, slopeWork[0], slopeWork[1]);
    std::copy_n(slopeWork[1].begin(), n, slope.begin());
    differentiate(slope.data(), n, step, scratch.data());
    curvatureFilter.apply(scratch.data(), n, curvatureWork[0], curvatureWork[1]);
    std::copy_n(curvatureWork[1].begin(), n, curvature.begin());

    for (int i = 1; i < n; ++i) {
        // A peak is a fall of the smoothed slope through zero between neighbouring bins, reported
        // as the upper bin i. Both sides must clear 1e-10, so flat stretches do not count.
        if (slope[i - 1] > 1e-10f && slope[i] < -1e-10f) {
            const int m = curvatureMinimumAround(curvature.data(), n, i);
            // With the default values the curvature must lie below -2 / 15000, about -0.000133 dB
            // per Hz^2, which drops weak bumps.
            if (m >= 0 && curvatureLimit > curvature[m] * curvatureScale) {
                peaks.push_back(i);
                peakMinima.insert(m);
            }
        }
    }
    curvatureMinima = allCurvatureMinima(curvature.data(), n);
    for (int32_t m : curvatureMinima)
        if (!peakMinima.count(m) && curvature[m] * curvatureScale <= curvatureLimit)
            shoulders.push_back(m);
}

// ---------------------------------------------------------------------------------------------
// FormantEstimator

FormantEstimator::FormantEstimator() : glide(formants)
{
    glide.ramps.defaultSteps = 2;
    // Makes the first advanceGlide call compute gains although no ramp exists yet.
    glide.ramps.active = true;
}

FormantEstimator::~FormantEstimator() = default;

bool FormantEstimator::isEnabledFilter(const Options::FilterParam& filter)
{
    return filter.enabled;
}

double FormantEstimator::prepare(double sampleRate, int fftSize)
{
    // At 48000 Hz, 48000 / 12 = 4000, whose base-2 logarithm is rounded up to 12, giving 4096
    // points.
    if (fftSize == 0 && sampleRate > 0.0)
        fftSize = 1 << static_cast<int>(std::ceil(std::log2(sampleRate / 12.0)));
    if (fftSize <= 0 || !(sampleRate > 0.0)) {
        binCount = 0;
        binWidth = 0.0;
        binsPerHz = 0.0;
        return 0.0;
    }
    return setSize(sampleRate, fftSize);
}

void FormantEstimator::setModelType(const Options::ToneGeneratorOptions& options)
{
    setModelType(options.formantModelType);
}

void FormantEstimator::setModelType(int type)
{
    if (type == modelType)
        return;
    modelType = type;
    model.reset();
    dirty = true;
}

void FormantEstimator::setInitialFormants(const FilterList& filters)
{
    formants.clear();
    for (const Options::FilterParam& filter : filters)
        if (isEnabledFilter(filter))
            formants.push_back({filter.frequency, filter.bandwidth, filter.gain});
    dirty = true;
}

// Width and gain take their new values at once; the frequency alone is carried over by a ramp. A
// call during a glide starts from the frequencies reached so far, so there is no jump back.
bool FormantEstimator::setFormantsGliding(const FilterList& filters)
{
    using formantEstimatorDetail::differs;
    glide.changed.clear();

    std::size_t enabled = 0;
    for (const Options::FilterParam& filter : filters) {
        if (!isEnabledFilter(filter))
            continue;
        // A filter without a formant yet gets one at its final values, so the second pass sees no
        // difference and does not glide it. This pass also ensures that formants[j] exists there.
        if (formants.size() < enabled + 1)
            formants.push_back({filter.frequency, filter.bandwidth, filter.gain});
        ++enabled;
    }
    // Room for the case that every enabled filter moves; the second resize cuts the set to the
    // ramps started, so that ramp k matches changed[k].
    glide.ramps.resize(enabled);

    bool result = false;
    std::size_t j = 0;
    std::size_t k = 0;
    for (const Options::FilterParam& filter : filters) {
        if (!isEnabledFilter(filter))
            continue;
        Formant& formant = formants[j];
        if (differs(formant.frequency, filter.frequency) || differs(formant.width, filter.bandwidth) ||
            differs(formant.amplitude, filter.gain)) {
            formant.width = filter.bandwidth;
            formant.amplitude = filter.gain;
            result = true;
            if (differs(formant.frequency, filter.frequency)) {
                glide.ramps.hold(k, formant.frequency);
                glide.ramps.start(k, filter.frequency);
                glide.changed.push_back(static_cast<int32_t>(j));
                ++k;
            }
        }
        ++j;
    }
    glide.ramps.resize(glide.changed.size());
    dirty = result;
    return result;
}

bool FormantEstimator::matchesFilters(const FilterList& filters) const
{
    using formantEstimatorDetail::differs;
    std::size_t j = 0;
    for (const Options::FilterParam& filter : filters) {
        if (!isEnabledFilter(filter))
            continue;
        if (j >= formants.size())
            return false;
        if (differs(formants[j].frequency, filter.frequency) || differs(formants[j].width, filter.bandwidth))
            return false;
        ++j;
    }
    return j == formants.size();
}

void FormantEstimator::ensureModel()
{
    // The model's rate comes from the bin layout; a model made for another layout is made again.
    const float rate = static_cast<float>(binCount * binWidth * 2.0);
    if (model && modelRate != rate)
        model.reset();
    if (!model) {
        model = FormantFunctions::makeFormantModel(modelType, rate);
        modelRate = rate;
        if (!model)
            return;
        model->setFormants(formants);
        return;
    }
    if (!dirty && model->size() == formants.size())
        return;
    model->setFormants(formants);
}

void FormantEstimator::updateResponse()
{
    using formantEstimatorDetail::logKitStatus;
    if (!dirty)
        return;
    ensureModel();
    const int n = std::max(binCount, 0);
    if (model) {
        model->evaluateBins(*this, response);
    } else {
        // No model of this kind: a flat response, so a filter passes the sound unchanged.
        response.assign(static_cast<std::size_t>(n), 1.0f);
    }
    // These copies are taken before the threshold below alters response, so a bin at 0 keeps a
    // gain of 0.
    binGains.resize(2 * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        binGains[2 * i] = binGains[2 * i + 1] = response[i];

    responseDb.resize(static_cast<std::size_t>(n));
    if (n > 0) {
        // The logarithm of 0 would be minus infinity, so smaller values are first raised to
        // FLT_MIN, about -759 dB.
        logKitStatus(qdk::threshold_LT_32f_I(response.data(), n, FLT_MIN), "threshold_LT_32f_I");
        logKitStatus(qdk::ln_32f(response.data(), responseDb.data(), n), "ln_32f");
        logKitStatus(qdk::mulC_32f_I(formantEstimatorDetail::decibelsPerNeper(), responseDb.data(), n),
                     "mulC_32f_I");
        float maximum = 0.0f;
        logKitStatus(qdk::max_32f(responseDb.data(), n, &maximum), "max_32f");
        logKitStatus(qdk::subC_32f_I(maximum, responseDb.data(), n), "subC_32f_I");
    }
    dirty = false;
}

// The rate and size count only while dirty is set, which is why applyToFilter sets it on a size
// mismatch before calling.
const FloatVector& FormantEstimator::gainsFor(double sampleRate, int fftSize)
{
    if (dirty) {
        prepare(sampleRate, fftSize);
        updateResponse();
    }
    return binGains;
}

const FloatVector* FormantEstimator::advanceGlide(double sampleRate, int fftSize)
{
    FrequencyRampSet& ramps = glide.ramps;
    if (!ramps.active)
        return nullptr;
    const bool left = ramps.step();
    for (std::size_t k = 0; k < glide.changed.size(); ++k) {
        const auto index = static_cast<std::size_t>(glide.changed[k]);
        // The list can have been replaced by a shorter one since the glide began, so the index is
        // checked.
        if (index < formants.size())
            formants[index].frequency = ramps.value(k);
    }
    if (!left) {
        glide.changed.clear();
        ramps.active = false;
    }
    // The frequencies were written directly, so the response has to be marked stale;
    // updateResponse would otherwise return at once.
    dirty = true;
    prepare(sampleRate, fftSize);
    updateResponse();
    return &binGains;
}

void FormantEstimator::applyToFilter(SpectralFilter& filter)
{
    // Gains made for another layout would not fill the filter's mask (or overrun it).
    if (binGains.size() != static_cast<std::size_t>(filter.fftLength))
        dirty = true;
    const FloatVector& gains = gainsFor(filter.samplingRate, filter.fftLength);
    // If the recomputed gains still have another length, the filter keeps its present mask.
    if (gains.size() == static_cast<std::size_t>(filter.fftLength))
        filter.setMask(gains.data());
}

void FormantEstimator::advanceGlide(SpectralFilter& filter)
{
    const FloatVector* gains = advanceGlide(filter.samplingRate, filter.fftLength);
    if (gains && gains->size() == static_cast<std::size_t>(filter.fftLength))
        filter.setMask(gains->data());
}

void FormantEstimator::updateFilterIntensities(FilterList& filters)
{
    if (dirty && modelType >= 0 && modelType <= 3)
        updateResponse();
    // Before any response exists there is no level to read; the filters keep theirs.
    if (responseDb.empty() || binCount <= 0 || responseDb.size() < static_cast<std::size_t>(binCount))
        return;
    for (Options::FilterParam& filter : filters) {
        // Nearest bin, held within the layout: 1004 Hz at 0.1 bins per Hz is 100.4 and reads bin
        // 100.
        const double position = std::max(0.0, filter.frequency * binsPerHz);
        const double bin = std::min(static_cast<double>(binCount - 1), std::floor(position + 0.5));
        filter.intensity = responseDb[static_cast<std::size_t>(bin)];
    }
}

void FormantEstimator::writeFilters(FilterSet& node)
{
    // Brings the model's formants up to date but leaves dirty as it is, so a pending rebuild of
    // the response still happens later.
    ensureModel();
    if (model)
        model->writeFilterParams(formants, node);
    else
        FormantFunctions::writeFormantFilters(formants, node);
}

void FormantEstimator::estimate(const float* spectrum, int count, bool includeShoulders, int maxCount)
{
    if (count != binCount || count <= 0 || !spectrum)
        return;
    formants.clear();
    FormantPeakPicker picker(*this);
    picker.findCandidates(spectrum, count);

    // Peaks take places first, from the lowest frequency up; shoulders fill what is left of
    // maxCount, and the sort then restores ascending order.
    const auto limit = static_cast<std::size_t>(std::max(maxCount, 0));
    for (int32_t index : picker.peaks)
        if (formants.size() < limit)
            formants.push_back({index * binWidth, 0.0, 0.0});
    if (includeShoulders)
        for (int32_t index : picker.shoulders)
            if (formants.size() < limit)
                formants.push_back({index * binWidth, 0.0, 0.0});
    std::sort(formants.begin(), formants.end(),
              [](const Formant& a, const Formant& b) { return a.frequency < b.frequency; });

    const auto n = static_cast<std::size_t>(count);
    FloatVector frequencies(n);
    FloatVector targets(n);
    for (std::size_t i = 0; i < n; ++i) {
        frequencies[i] = i == 0 ? 1e-6f : static_cast<float>(static_cast<double>(i) * binWidth);
        // From dB to linear amplitude: -20 dB gives 0.1. Normalizing afterwards removes the
        // overall level, so the fit sees the shape.
        targets[i] = static_cast<float>(std::pow(10.0, spectrum[i] * 0.05));
    }
    normalizePeak(targets.data(), count, 1.0);

    // Common starting values for the fit; the zeros stored with the candidates were placeholders.
    for (Formant& formant : formants) {
        formant.width = 100.0;
        formant.amplitude = 12.0;
    }
    FormantFunctions::fitFormants(formants, frequencies, targets);
    dirty = true;
}
