#pragma once
// Filters a float signal in the frequency domain: half-overlapping blocks, square-root Hann
// window for analysis and synthesis, real FFT, a gain per bin, inverse FFT and overlap-add.
//
// Not synchronised: one owner at a time. All arrays are allocated by the constructor;
// processBlock and filterBuffer allocate nothing. Memory: about 6 × N floats (96 KB for N = 4096;
// the length is capped at kMaxLength).

#include "kit/AlignedAllocator.h"

#include <memory>
#include <utility>
#include <vector>

class FFT_s;
class FrequencyFilterData;

// One active band of the frequency filters, in Hz; strength is its gain inside the band.
struct SpectralFilterBand
{
    double lowerFrequency = 0.0;
    double upperFrequency = 0.0;
    float strength = 0.0f;
};

// The bands a slider layout's filters apply: the selected (solo) filter alone when there is one,
// else every enabled filter; each band's edges in ascending order.
std::vector<SpectralFilterBand> activeFilterBands(const FrequencyFilterData& filters);

class SpectralFilter
{
public:
    static constexpr int kMaxLength = 1 << 16;

    // The block length is rounded up to a power of two (within 16 .. kMaxLength).
    SpectralFilter(int samplingRate, int requestedLength);
    ~SpectralFilter();
    SpectralFilter(const SpectralFilter&) = delete;
    SpectralFilter& operator=(const SpectralFilter&) = delete;

    // The gains from the active bands (the selected band alone, or every enabled one): inclusive
    // lets only the bands through, otherwise the bands are removed; useCurve shapes each band's
    // gain with a Hann curve. No active band passes everything.
    void buildMask(const std::vector<SpectralFilterBand>& activeBands, bool inclusive, bool useCurve);
    // N gains: bins 0 .. N/2 - 1, each twice (real and imaginary part).
    void setMask(const float* gains);

    // Filters one block of N samples (two halves of N/2, or N in firstHalf when secondHalf is
    // null) and overlap-adds it into output (N floats): output[N/2, N) is overwritten first.
    void processBlock(const float* firstHalf, const float* secondHalf, float* output);
    // Consecutive blocks hop N/2 apart; answers the samples left over (fewer than N).
    int filterBuffer(const float* input, float* output, int count, bool reset);

    int fftLength = 0;
    int samplingRate = 0;
    std::unique_ptr<FFT_s> fft;
    FloatVector work;
    FloatVector spectrum;
    FloatVector output;
    double binsPerHz = 0.0;
    FloatVector window;
    FloatVector mask;
    std::vector<std::pair<int, int>> ranges;

private:
    FloatVector band_;
    int binOf(double hz) const;
};
