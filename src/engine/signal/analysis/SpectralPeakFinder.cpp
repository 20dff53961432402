/*
 * Picks the strongest local maxima of a power spectrum and reports each as a frequency between
 * bins and a display level. configure has to run before findPeaks, because the peak count is 0
 * until then and findPeaks returns at once. Each frame goes through optional Gaussian smoothing, a
 * scan for maxima above a threshold and a sort by power, and only the survivors are converted to
 * display levels. The working vectors are members, so their storage is reused from frame to frame.
 */
#include "engine/signal/analysis/SpectralPeakFinder.h"

#include "engine/signal/analysis/FrequencyAnalyzer.h"
#include "engine/signal/analysis/ParabolicPeak.h"
#include "options/AnalyzerData.h"

#include <algorithm>
#include <cmath>

SpectralPeakFinder::SpectralPeakFinder(const FFTPointsBase* fftPoints, const IntensityConverter* intensity,
                                       PitchCache* source)
    : fftPoints_(fftPoints), intensity_(intensity), source_(source)
{
}

void SpectralPeakFinder::applySettings(const Options::AnalyzerData& settings)
{
    // The scan compares raw power values, so the decibel setting is converted to power once here.
    configure(settings.numSpectrogramPeaks, static_cast<float>(intensity_->decibelsToPower(settings.minPeakIntensity)),
              static_cast<float>(settings.minPeakFrequency), static_cast<float>(settings.maxPeakFrequency),
              settings.useSmoothedCurvesForPeaks, static_cast<float>(settings.smoothedCurveRadius()));
}

// The kernel is derived from binsPerHz and binCount as they stand now, so a change of the
// transform geometry needs another call.
void SpectralPeakFinder::configure(int numPeaks, float threshold, float minFrequency, float maxFrequency,
                                   bool useSmoothed, float radius)
{
    numPeaks_ = numPeaks;
    threshold_ = threshold;
    minFrequency_ = minFrequency;
    maxFrequency_ = maxFrequency;
    useSmoothed_ = useSmoothed;
    dynamicRadius_ = false;
    radius_ = radius;
    // A kernel wider than the spectrum smooths nothing more (apply then copies); a radius from
    // settings must not make it allocate beyond that.
    const double sigma = radius * fftPoints_->binsPerHz;
    // Setting the low bit keeps the width odd: 1025 bins give 1024 | 1 = 1025.
    const int widest = std::max(1, fftPoints_->binCount - 1) | 1;
    // Three sigmas on each side of a centre bin: a radius of 2 Hz at 0.5 bins per Hz gives sigma 1
    // and width 7.
    const double natural = 2.0 * std::ceil(3.0 * sigma) + 1.0;
    smoother_.setSigma(sigma, natural < widest ? 0 : widest);
    // Room for every peak a spectrum can have and for the smoothed spectrum, so the per-frame
    // search allocates nothing.
    const size_t bins = static_cast<size_t>(std::max(fftPoints_->binCount, 0));
    // Two maxima are at least two bins apart, so half the bins bounds their number.
    peaks_.reserve(bins / 2 + 1);
    if (useSmoothed_) {
        smoothed_.reserve(bins);
        work_.reserve(2 * static_cast<size_t>(smoother_.width()) + 2);
    }
}

void SpectralPeakFinder::findPeaks(const FloatVector& powerSpectrum, int frame, SpectralPeakItem* items)
{
    (void)frame; // only a pitch-dependent radius would use it; the radius here is the fixed one
    // The analyser's spectrum vector holds more than the power values: search only those.
    const int n = std::min(static_cast<int>(powerSpectrum.size()), fftPoints_->binCount);
    if (numPeaks_ <= 0 || n < 64 || !items)
        return;
    peaks_.clear();
    const float* values = powerSpectrum.data();
    if (useSmoothed_) {
        smoother_.apply(values, n, work_, smoothed_);
        // Taken after apply, since filling the vector can move its storage. Levels then come from
        // the smoothed curve too.
        values = smoothed_.data();
    }
    findStrongestPeaks(values, *fftPoints_, 1, n - 1, threshold_, minFrequency_, maxFrequency_, numPeaks_, peaks_);
    const int found = static_cast<int>(peaks_.size());
    for (int i = 0; i < numPeaks_; ++i) {
        if (i < found) {
            items[i].frequency = peaks_[static_cast<size_t>(i)].first;
            items[i].level = static_cast<float>(intensity_->powerToDisplay(peaks_[static_cast<size_t>(i)].second));
        } else {
            // Overwrites whatever an earlier frame left in the unused items.
            items[i] = SpectralPeakItem();
        }
    }
}

void findSpectralPeaks(const float* v, const FFTPointsBase& fftPoints, int first, int end, float threshold,
                       std::vector<std::pair<float, float>>& peaks, float minFrequency, float maxFrequency,
                       int maxCount)
{
    const int binCount = fftPoints.binCount;
    int a = first;
    while (a <= end) {
        while (a < end && v[a] <= threshold)
            ++a;
        if (a >= end)
            break;
        // Climbing over equal values puts the peak of a plateau on its last bin.
        while (a < end && v[a + 1] >= v[a])
            ++a;
        const int p = a;
        int current = p;
        // Walks down the far side so that the slope is not taken for another peak. With threshold
        // 1 and values 0 2 5 3 4 1 from bin 1, the climb ends at bin 2, the descent at bin 3, and
        // the next round finds bin 4.
        while (current < end && v[current + 1] <= v[current] && v[current + 1] > threshold)
            ++current;

        double index = p;
        double power = v[p];
        if (p > 0 && p < binCount - 2) {
            const ParabolicPeak peak = parabolicPeak(v[p - 1], v[p], v[p + 1]);
            index = p + peak.offset;
            power = peak.value;
        }
        const float frequency = static_cast<float>(fftPoints.binWidth * index);
        // The limits apply to the interpolated frequency, so a peak near a limit can fall on the
        // other side of it than its bin.
        if (minFrequency <= frequency && frequency <= maxFrequency)
            peaks.emplace_back(frequency, static_cast<float>(power));
        if (maxCount > 0 && static_cast<int>(peaks.size()) >= maxCount)
            break;
        a = current + 1;
    }
}

void findStrongestPeaks(const float* values, const FFTPointsBase& fftPoints, int first, int end, float threshold,
                        float minFrequency, float maxFrequency, int count, std::vector<std::pair<float, float>>& peaks)
{
    peaks.clear();
    findSpectralPeaks(values, fftPoints, first, end, threshold, peaks, minFrequency, maxFrequency, 0);
    std::sort(peaks.begin(), peaks.end(), [](const auto& x, const auto& y) { return x.second > y.second; });
    if (count > 0 && static_cast<int>(peaks.size()) > count)
        peaks.resize(static_cast<size_t>(count));
}
