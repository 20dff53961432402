#pragma once
// The pitch curve of a recording as slices one analysis hop apart, and its vibrato analysis: a
// centred moving mean, the oscillation around it from zero crossing to zero crossing, one cycle
// (time, rate, extent) per accepted crossing, grouped into runs, and statistics over a range.
//
// Neither class locks: the pitch cache serialises every call under its write lock.

#include "engine/signal/dsp/FrameRange.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Options {
class VibratoDisplaySettings;
}

// Per-slice vectors of one length: the pitch (Hz, 0 = none), the pitch floored at 0.1 Hz and the
// step from the previous slice in cents.
class PitchSliceTracks
{
public:
    static constexpr double kCentsPerLn = 1731.2340490667561; // 1200 / ln 2

    void resize(int count, bool clear);
    // pitch = 0 over the slices, when the range lies within the track.
    void clearRange(const FrameRange& slices);
    // clamped and jump from slice max(first, 0) to the end.
    void updateJumpsFrom(int first);
    // The same over [max(start, 0), min(end, size)) when that holds two slices or more.
    void updateJumpsInRange(const FrameRange& slices);
    // jump at the first slice of every pair, from the raw pitch, in double precision.
    void updateJumpsAt(const std::vector<std::pair<int, int>>& pairs);
    int size() const { return static_cast<int>(pitch.size()); }

    std::vector<float> pitch;
    std::vector<float> clamped;
    std::vector<float> jump;

private:
    void updateJumps(int first, int end);
};

// The pitch filter reads the mean pitch over its block, weighted as a trapezoid (the whole block,
// sloping over one period at either end). Where the pitch curves, as at a vibrato's crests, the
// pitch at the block's centre lies off that mean by half the weighting's variance times the
// curvature: read unchanged, every crest comes out flattened by a cent or so. apply takes the
// curvature (in log frequency) from the readings `span` slices either side and removes that
// offset; a reading without voiced neighbours at a like pitch (an onset, a break, a wrong octave)
// is kept as it is.
struct BlockCurvature
{
    // A neighbour further off than this is another note or a wrong octave.
    static constexpr double kNeighbourCents = 150.0;
    // The neighbours lie this far either side (30 ms): near enough to follow a vibrato of 8 Hz,
    // far enough that the readings' own scatter hardly enters the curvature.
    static constexpr double kSpanSeconds = 0.03;

    // blockLength: samples the filter reads; hop: samples between slices.
    void set(int blockLength, int hop, int rate);
    // pitch[k] for k in [max(first, 0), min(end, size)) from the readings; both vectors have one
    // length.
    void apply(const std::vector<float>& readings, std::vector<float>& pitch, int first, int end) const;
    // The offset of one reading (Hz in, Hz out) given its neighbours.
    double corrected(double reading, double before, double after) const;

    double blockLength = 0.0;
    double rate = 0.0;
    double stepSamples = 0.0; // span * hop
    std::int32_t span = 1;
};

// A ring of N values with a running sum; its mean counts only when the ring is full.
class MovingAverage
{
public:
    void reset(int n);
    void add(double value);
    // Removes the oldest value (its slot is zeroed).
    void dropOldest();
    double mean() const { return filled == window && window > 0 ? sum / filled : 0.0; }

    std::int32_t window = 0;
    std::int32_t filled = 0;
    std::int32_t position = 0;
    double sum = 0.0;
    std::vector<double> ring;
};

struct VibratoAnalysisState {
    const PitchSliceTracks* tracks = nullptr;
    std::int32_t limit = 0;
    std::int32_t lastSignedIndex = -1;
    std::pair<std::int32_t, std::int32_t> sliceRange{0, 0};
    std::int32_t meanDone = 0;
    std::int32_t sign = 0; // 0 none, 1 below the mean, 2 above
    std::int32_t extremePitchIndex = 0;
    double extremePitch = 0.0;
    std::int32_t extremeDeviationIndex = 0;
    double extremeDeviation = 0.0;
    std::uint32_t analysedUpTo = 0;
};

class PitchCurveProcessor
{
public:
    static constexpr std::uint32_t kJumpLimit = 800;

    PitchCurveProcessor(double sliceRate = 0.0, const Options::VibratoDisplaySettings* settings = nullptr);
    ~PitchCurveProcessor();

    void setParameters(double rate, const Options::VibratoDisplaySettings& settings, bool force);
    // A complete analysis of the first `limit` slices.
    void analyseAll(const PitchSliceTracks& tracks, double rate, const Options::VibratoDisplaySettings& settings,
                    int limit);
    // Continues the analysis up to `limit`, from slice `resume` (0 starts afresh).
    void analyseMore(const PitchSliceTracks& tracks, double rate, const Options::VibratoDisplaySettings& settings,
                     int limit, int resume);
    void restartMean(int from);
    void reset();
    void clearStatistics();
    void computeStatistics(int firstSlice, int lastSlice, int firstCycle);
    // The cycle at a slice position; false when there are no cycles at all.
    bool cycleAt(double slice, double* rate, double* extent, bool highlight);
    // The vibrato run around a slice position: true when the position lies within it.
    bool segmentAt(double slice, double* start, double* end) const;

    // Index of the element nearest t in an ascending vector (the later on a tie); 0 when empty.
    static int nearestIndex(const std::vector<double>& values, double t);
    // Index of the first element not below t (the last index when none is, 0 when empty).
    static int lowerBoundIndex(const std::vector<double>& values, double t);
    // Parabolic interpolation at index k of x within [0, validCount): false when k is outside.
    bool interpolatePeak(const std::vector<float>& x, int k, double* index, double* value) const;

    double meanInterval = 0.0;
    double peakThreshold = 0.0;
    double maxRate = 0.0;
    double maxMeanStep = 0.0;
    double sliceRate = 0.0;
    std::int32_t validCount = 0;
    std::uint32_t jumpLimit = kJumpLimit;
    MovingAverage mean;
    std::int32_t meanDelay = 0;
    std::vector<float> smoothed;
    std::uint32_t smoothedCount = 0;
    std::unique_ptr<VibratoAnalysisState> state;
    std::vector<float> deviation;
    double crossing2 = 0.0;
    double crossing1 = 0.0;
    double extremePitch1 = 0.0;
    std::vector<double> crossings;
    double highlight[2] = {0.0, 0.0};
    std::vector<double> cycleTimes;
    std::vector<double> rates;
    std::vector<double> extents;
    std::vector<double> periods;
    std::vector<double> extentSamples;
    double meanRate = 0.0;
    double meanExtent = 0.0;
    double periodVariation = -1.0;
    double extentVariation = -1.0;
    double meanPeriod = 0.0;
    double periodDeviation = 0.0;
    double extentDeviation = 0.0;

private:
    int centredMean(const std::vector<float>& p, int count, const std::vector<float>& jumps, int start);
    void analyse(VibratoAnalysisState& s, int resume);
    void halfCycleEnd(VibratoAnalysisState& s, int i);
    void endRun(VibratoAnalysisState& s, int i);
    // The crossing one below / above the one nearest t, where it exists; t otherwise.
    double crossingBefore(double t) const;
    double crossingAfter(double t) const;
};
