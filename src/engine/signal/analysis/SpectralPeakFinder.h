#pragma once
// The strongest peaks of each analysed power spectrum: frequencies interpolated between bins and
// their display levels. Used by the frequency analyser for spectrogram columns that ask for peaks.
// One finder per analyser, used by that analyser's thread; no locks.

#include "engine/signal/analysis/GaussFilter.h"
#include "kit/AlignedAllocator.h"

#include <utility>
#include <vector>

struct FFTPointsBase;
class IntensityConverter;
class PitchCache;
namespace Options {
class AnalyzerData;
}

struct SpectralPeakItem
{
    float frequency = 0.0f; // Hz
    float level = 0.0f;     // display level of the peak's power
};

class SpectralPeakFinder
{
public:
    // The analyser's geometry and intensity conversion (not owned; they must outlive the finder)
    // and the window's pitch data source (kept, not used by the search).
    SpectralPeakFinder(const FFTPointsBase* fftPoints, const IntensityConverter* intensity, PitchCache* source);

    void applySettings(const Options::AnalyzerData& settings);
    // Fills numPeaks items from the power spectrum (only its first binCount values are searched);
    // items beyond the peaks found are zeroed. A spectrum shorter than 64 values leaves the items
    // as they are. frame is the centre of the analysed frame range.
    void findPeaks(const FloatVector& powerSpectrum, int frame, SpectralPeakItem* items);

    int numPeaks() const { return numPeaks_; }
    float threshold() const { return threshold_; }
    float minFrequency() const { return minFrequency_; }
    float maxFrequency() const { return maxFrequency_; }
    bool useSmoothed() const { return useSmoothed_; }
    float radius() const { return radius_; }
    const GaussFilter& smoother() const { return smoother_; }
    const std::vector<std::pair<float, float>>& peaks() const { return peaks_; }

    // Direct set-up, as applySettings derives it from the settings.
    void configure(int numPeaks, float threshold, float minFrequency, float maxFrequency, bool useSmoothed,
                   float radius);

private:
    const FFTPointsBase* fftPoints_;
    const IntensityConverter* intensity_;
    [[maybe_unused]] PitchCache* source_;
    GaussFilter smoother_;
    FloatVector work_;
    int numPeaks_ = 0;
    float threshold_ = -60.0f;
    float minFrequency_ = 50.0f;
    float maxFrequency_ = 5000.0f;
    bool useSmoothed_ = false;
    bool dynamicRadius_ = false;
    float radius_ = 0.8f;
    FloatVector smoothed_;
    std::vector<std::pair<float, float>> peaks_;
};

// Peak scan over bins [first, end] of values: each peak's interpolated frequency and power is
// appended when it lies within [minFrequency, maxFrequency]. maxCount > 0 stops the scan once peaks
// holds that many entries.
void findSpectralPeaks(const float* values, const FFTPointsBase& fftPoints, int first, int end, float threshold,
                       std::vector<std::pair<float, float>>& peaks, float minFrequency, float maxFrequency,
                       int maxCount);
// Empties peaks, scans without a count limit, sorts by power (highest first) and keeps the first
// count when count > 0.
void findStrongestPeaks(const float* values, const FFTPointsBase& fftPoints, int first, int end, float threshold,
                        float minFrequency, float maxFrequency, int count, std::vector<std::pair<float, float>>& peaks);
