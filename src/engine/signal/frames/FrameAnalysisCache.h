#pragma once
// The spectrum of the frame at a cursor, or the average power spectrum over a stretch of time cut
// into overlapping slices one hop apart. The average is kept as a running sum: when the stretch
// moves, only the slices that left it are subtracted and those that entered it added.
//
// Slice i covers the frameLength samples [i * hop - frameLength, i * hop).
//
// Not synchronised: one thread drives a cache at a time (its owner holds the analyser's mutex
// while it reconfigures or analyses). resultReady alone may be read from another thread.

#include "engine/signal/dsp/FrameRange.h"
#include "kit/AlignedAllocator.h"

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

class FrequencyAnalyzer;
class PitchAnalysisChain;
class PitchDataSource;
class WaveViewModelDataSource;

// round(start + (end - start) * 0.5), halves away from zero.
int rangeCentre(const FrameRange& range);

// The median of the values (0 when empty). Reorders the vector.
double medianOf(std::vector<float>& values);

// The frame positions where the stored sound passes from one recorded segment to the next. An
// analysis frame keeps only the stretch between two joins that contains its centre.
class SegmentBoundaries
{
public:
    void add(int position) { joins.push_back(position); }
    void clear();
    // sorted = joins plus rangeStart and rangeEnd (when rangeStart < rangeEnd), ascending, each
    // position once.
    void finish();
    // For the frame [start, end): true when the join nearest its centre lies inside it; out[0]
    // (head) is then the count of leading samples to blank, out[1] (tail) the offset from which
    // the frame is blanked; -1 where that side is kept.
    bool clipFrame(const FrameRange& frame, int out[2]) const;
    // For the frame [start, start + length) across an inner join (a boundary that is neither the
    // first nor the last): the start of the frame of that length which lies wholly on the side of
    // its centre and ends or begins at the join, when that side holds a whole frame without
    // another join; otherwise start. Cutting a frame at the join leaves a hard edge in it, which
    // shows as a broadband line; the whole frame beside the join looks like its neighbours.
    int wholeFrameStart(int start, int length) const;
    bool sameJoins(const SegmentBoundaries& other) const { return sorted == other.sorted; }

    std::vector<std::int32_t> joins;
    std::int32_t rangeStart = 0;
    std::int32_t rangeEnd = 0;
    std::vector<std::int32_t> sorted;
};

// The time grid of a pitch track: slice k is analysed over [k * hop - frameLength, k * hop).
struct PitchSliceGrid
{
    std::int32_t frameLength = 0;
    std::int32_t hop = 0;
    double hopScale = 0.0; // 1 / hop, 0 when hop < 1

    void set(int length, int h)
    {
        frameLength = length;
        hop = h;
        hopScale = h >= 1 ? 1.0 / h : 0.0;
    }
    // The slices whose analysis touches the frames [start, end): out = [first, end).
    void slicesFor(const FrameRange& frames, int out[2]) const;
};

class FrameAnalysisCache;

// The running sum of the slices' power spectra behind an average. The spectra of the slices in the
// sum are kept (within a memory budget), so that a slice leaving it is subtracted as it was added,
// without reading and transforming it again.
class SpectrumAccumulator
{
public:
    // At most this many floats of kept spectra; a longer stretch keeps none and recomputes.
    static constexpr std::int64_t kKeptBudget = std::int64_t(1) << 21;

    void reset(int bins, bool clearOutput);
    void rebuild(const FrameRange& range);
    void update(const FrameRange& range);
    bool addSlices(const FrameRange& range);
    void removeSlices(const FrameRange& range);
    // Adds the slices that entered the range; the sum then holds the requested range.
    void accumulate();
    void finish(bool normalize);

    std::int32_t pending = 0;
    // The sum holds slices that the average (and the output) does not show yet.
    bool unfinished = false;
    FrameAnalysisCache* owner = nullptr;
    std::int32_t binCount = 0;
    std::int32_t sliceCount = 0;
    DoubleVector sum;
    DoubleVector average;
    FloatVector* output = nullptr;
    std::vector<double> slicePitches;
    double meanPitch = 0.0;
    std::vector<float> slicePeaks;
    float maxPeak = 0.0f;
    FrameRange current;
    FrameRange requested;
    FrameRange removeBefore, removeAfter;
    FrameRange addBefore, addAfter;

    // Slice i's spectrum, when kept, is in slot i % keptSlots (keptSlice says which slice a slot holds).
    std::vector<float> keptPower;
    std::vector<std::int32_t> keptSlice;
    std::int32_t keptSlots = 0;

private:
    // Makes room for a sum of `slices` slices (within the budget); room only grows, and what was
    // kept moves along.
    void prepareKept(int slices);
    void keep(int slice, const float* power);
    const float* kept(int slice) const;
};

class FrameAnalysisCache
{
public:
    FrameAnalysisCache();
    FrameAnalysisCache(const FrameAnalysisCache&) = delete;
    FrameAnalysisCache& operator=(const FrameAnalysisCache&) = delete;

    // Binds the sound, the analyser (both not owned) and the pitch track (may be null); hop
    // becomes half the frame. Sizes every buffer.
    void configure(WaveViewModelDataSource* source, FrequencyAnalyzer* analyzer, PitchDataSource* pitchSource,
                   int frameLength, bool normalize);
    // True when the hop changed (the running average is then discarded).
    bool setHop(int h);
    // The vector that receives every spectrum (not owned; resized to binCount).
    void setOutput(FloatVector* v);
    void setBoundaries(SegmentBoundaries* b) { boundaries = b; }
    void setPitchChain(PitchAnalysisChain* chain) { pitchChain = chain; }
    void reset();

    // The spectrum (dB) of the frame ending at min(position, limit).
    void analyzeAt(int position, int limit);
    // The average spectrum over the slices of a sample range; recomputes only what moved.
    void analyzeRange(const FrameRange& range, int limit);
    void analyzeEndingAt(int position, int limit, int length);
    // As analyzeRange, but only the running sum follows the range: no average, no output and no
    // result until the next analyzeRange. For a long stretch summed in steps.
    void accumulateRange(const FrameRange& range, int limit);

    // Power spectrum of slice i (binCount values in the analyser's own buffer, valid until its next
    // analysis); null without an output.
    const float* analyzeSlice(int slice, double* slicePitch, float* slicePeak);
    // Zeroes the parts of the frame [start, end) in samples beyond the join nearest its centre.
    void blankAtJoins(int start, int end);
    // Reads the frame starting at start into samples: from the whole frame beside an inner join
    // it crosses (SegmentBoundaries::wholeFrameStart), else blanked beyond the join.
    void readFrame(int start);
    // The pitch chain's pitch of the frame centred on centre, read by the same rule at the joins.
    double chainPitchAt(int centre);
    // The slices [first, end) of a range within limit; false when there are none.
    bool slicesOf(const FrameRange& range, int limit, int& first, int& end) const;

    bool isResultReady() const { return resultReady.load(); }
    // Takes the ready flag (the reader's exchange).
    bool takeResult() { return resultReady.exchange(false); }

    WaveViewModelDataSource* source = nullptr;
    SegmentBoundaries* boundaries = nullptr;
    FrequencyAnalyzer* analyzer = nullptr;
    PitchDataSource* pitchSource = nullptr;
    PitchAnalysisChain* pitchChain = nullptr;
    double pitch = 0.0;
    float peak = 0.0f;
    std::atomic<bool> resultReady{false};
    std::int32_t frameLength = 0;
    std::int32_t hop = 1;
    std::int32_t binCount = 0;
    bool normalize = false;
    double sliceScale = 1.0;
    std::pair<std::int32_t, std::int32_t> sampleRange{0, 0};
    FloatVector samples;
    FloatVector* output = nullptr;
    SpectrumAccumulator accumulator;
};
