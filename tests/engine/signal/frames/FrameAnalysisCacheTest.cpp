/*
 * Checks the cached spectra of an audio signal, averaged over a range of frames or taken at a
 * cursor. A range is cut into overlapping slices, one per hop; their power is summed, and a later
 * request adds the slices that enter and subtracts those that leave, so the tests compare with a
 * fresh cache and count reads of the source. A cache needs source, analyzer and output before it
 * analyses, and a hop before it averages. Frames that cross a join are moved beside it or blanked.
 * The last tests take the boundary list, the slice grid and two helpers alone.
 */
#include "engine/signal/frames/FrameAnalysisCache.h"

#include "../analysis/AnalysisTestSignals.h"
#include "engine/signal/analysis/FrequencyAnalyzer.h"
#include "engine/signal/pitch/PitchDataSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace frameAnalysisCacheTest {

using analysisTestSignals::VectorSource;

constexpr double kRate = 48000.0;
constexpr int kFrame = 1024;

// A pitch track that answers a known function of the frame: 200 Hz + 1 Hz per 1000 frames.
class LinearPitchTrack : public PitchDataSource
{
public:
    // Every request is recorded, including those through slicePitchAt, so a test can see at which
    // frame the cache asked for a pitch.
    double pitchAt(int frame) override
    {
        asked.push_back(frame);
        return 200.0 + frame / 1000.0;
    }
    double slicePitchAt(int frame) override { return pitchAt(frame); }
    // Half the frame length: for an average, the pitch of a slice is asked for at the start of a
    // window centred in it, (1024 - 512) / 2 = 256 samples after the slice begins.
    int pitchWindowLength() override { return 512; }
    std::vector<int> asked;
};

std::vector<float> testSignal(int n)
{
    // A harmonic tone with noise, so every bin carries power of its own.
    auto tone = analysisTestSignals::harmonicSeries(330.0, kRate, n, {{1, 0.5}, {2, 0.25}, {5, 0.1}});
    const auto noise = analysisTestSignals::whiteNoise(n, 0.01, 7);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] += noise[i];
    return tone;
}

// The cache works through pointers to the members beside it, so a fixture has to stay where it was
// built and its members have to outlive each request.
struct AverageFixture {
    explicit AverageFixture(bool normalize = false) : source(testSignal(48000), static_cast<int>(kRate))
    {
        analyzer.init(kRate, kFrame, kFrame, 6, 0.0);
        cache.configure(&source, &analyzer, &pitchTrack, kFrame, normalize);
        cache.setOutput(&output);
        // Slices for averages are spaced by the hop. Tests that only look at the cursor spectrum
        // leave it unset.
        cache.setHop(256);
    }
    VectorSource source;
    FrequencyAnalyzer analyzer;
    LinearPitchTrack pitchTrack;
    FrameAnalysisCache cache;
    FloatVector output;
};

double largestDifference(const FloatVector& a, const FloatVector& b)
{
    double worst = 0.0;
    for (size_t k = 0; k < std::min(a.size(), b.size()); ++k)
        worst = std::max(worst, std::fabs(static_cast<double>(a[k]) - b[k]));
    return worst;
}

TEST(FrameAnalysisCache, MovedRangeEqualsAFreshAverage)
{
    struct Case {
        const char* what;
        FrameRange first;
        FrameRange second;
        int expectedReads; // slices read for the second request
    };
    // Slices are 256 samples apart: moving by one hop removes one slice and adds one. Only the
    // slices that enter are read: those that leave are subtracted as they were added.
    const Case cases[] = {
        {"one hop later", {4096, 12288}, {4352, 12544}, 1},
        {"one hop earlier", {4352, 12544}, {4096, 12288}, 1},
        {"three hops later", {4096, 12288}, {4864, 13056}, 3},
        {"grown at both ends", {4096, 12288}, {3840, 12544}, 2},
        {"shrunk at both ends", {3840, 12544}, {4096, 12288}, 0},
        {"most slices replaced", {4096, 12288}, {10240, 18432}, 24},
        {"no overlap: rebuilt", {4096, 8192}, {20000, 24096}, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AverageFixture moved;
        moved.cache.analyzeRange(c.first, 48000);
        ASSERT_TRUE(moved.cache.isResultReady());
        // The first request reads slices as well, so only the difference counts. A move by 6144
        // samples is 6144 / 256 = 24 hops and reads 24 slices; a range that only shrinks reads
        // none.
        const int readsBefore = moved.source.reads;
        moved.cache.analyzeRange(c.second, 48000);
        ASSERT_TRUE(moved.cache.isResultReady());
        EXPECT_EQ(moved.source.reads - readsBefore, c.expectedReads);

        AverageFixture fresh;
        fresh.cache.analyzeRange(c.second, 48000);
        ASSERT_TRUE(fresh.cache.isResultReady());
        EXPECT_EQ(moved.cache.sampleRange, fresh.cache.sampleRange);
        EXPECT_LT(largestDifference(moved.output, fresh.output), 1e-4);
        EXPECT_NEAR(moved.cache.pitch, fresh.cache.pitch, 1e-9);
        // A maximum can't be undone by subtraction as a sum can, so the peak has to be right again
        // after the loudest slice has left.
        EXPECT_FLOAT_EQ(moved.cache.peak, fresh.cache.peak);
    }
}

TEST(FrameAnalysisCache, AWalkingRangeStaysTheFreshAverageAndReadsOnlyTheSlicesThatEnter)
{
    // A stretch that moves on, back and grows and shrinks, far past the slices it keeps, as the
    // spectrum at a moving cursor does: every result equals the average computed afresh.
    AverageFixture walked;
    FrameRange range(2048, 6144);
    walked.cache.analyzeRange(range, 48000);
    ASSERT_TRUE(walked.cache.takeResult());
    // Hops by which the start and the end move. One round adds up to 19 hops for both, so the
    // length returns to 4096, and six rounds end at 35328, inside the 48000 samples.
    const int steps[][2] = {{1, 1}, {3, 3}, {-2, -2}, {5, 5}, {0, 4}, {2, -3}, {7, 7}, {-1, 0}, {4, 4}};
    for (int round = 0; round < 6; ++round) {
        for (const auto& step : steps) {
            const FrameRange previous = range;
            range = FrameRange(range.start + 256 * step[0], range.end + 256 * step[1]);
            // Copied before the request, which moves the accumulator's current slices; the count
            // of entered slices needs both positions.
            const int firstBefore = walked.cache.accumulator.current.start;
            const int endBefore = walked.cache.accumulator.current.end;
            const int reads = walked.source.reads;
            walked.cache.analyzeRange(range, 48000);
            ASSERT_TRUE(walked.cache.takeResult());
            const int first = walked.cache.accumulator.current.start;
            const int end = walked.cache.accumulator.current.end;
            // Counts new slices below the old range and above it. From [20, 30) to [18, 33) gives
            // 2 + 3. The inner min and max keep disjoint ranges right: [40, 50) gives 0 + 10,
            // without counting the gap.
            const int entered = std::max(0, std::min(end, firstBefore) - first) + std::max(0, end - std::max(first, endBefore));
            SCOPED_TRACE(::testing::Message() << "round " << round << ": [" << previous.start << ", " << previous.end
                                              << ") to [" << range.start << ", " << range.end << ")");
            EXPECT_EQ(walked.source.reads - reads, entered);

            AverageFixture fresh;
            fresh.cache.analyzeRange(range, 48000);
            ASSERT_TRUE(fresh.cache.isResultReady());
            // Rounding from all 54 moves gathers in the same sums, so the limit is wider than for
            // a single move.
            ASSERT_LT(largestDifference(walked.output, fresh.output), 1e-3);
            EXPECT_NEAR(walked.cache.pitch, fresh.cache.pitch, 1e-9);
            EXPECT_FLOAT_EQ(walked.cache.peak, fresh.cache.peak);
        }
    }
}

TEST(FrameAnalysisCache, SumsTakenInStepsGiveTheAverageOfTheWholeRangeOnce)
{
    AverageFixture stepped;
    stepped.cache.accumulateRange({4096, 8192}, 48000);
    stepped.cache.accumulateRange({4096, 12288}, 48000);
    // Steps only sum: no result yet, even when the last step already covers the whole range.
    EXPECT_FALSE(stepped.cache.isResultReady());
    // The range is already summed, so this call reads nothing and only turns the sums into a
    // result, as the equal read counts below show.
    stepped.cache.analyzeRange({4096, 12288}, 48000);
    ASSERT_TRUE(stepped.cache.isResultReady());

    AverageFixture fresh;
    fresh.cache.analyzeRange({4096, 12288}, 48000);
    ASSERT_TRUE(fresh.cache.isResultReady());
    EXPECT_EQ(stepped.source.reads, fresh.source.reads);
    EXPECT_EQ(stepped.cache.sampleRange, fresh.cache.sampleRange);
    EXPECT_LT(largestDifference(stepped.output, fresh.output), 1e-4);
    EXPECT_NEAR(stepped.cache.pitch, fresh.cache.pitch, 1e-9);
    EXPECT_FLOAT_EQ(stepped.cache.peak, fresh.cache.peak);
}

TEST(FrameAnalysisCache, SameRangeTwiceComputesNothing)
{
    AverageFixture f;
    f.cache.analyzeRange({4096, 12288}, 48000);
    // Taking the result clears its ready state. The repeated request then leaves it cleared, reads
    // nothing and keeps the output as it was.
    ASSERT_TRUE(f.cache.takeResult());
    const FloatVector first = f.output;
    const int reads = f.source.reads;
    f.cache.analyzeRange({4096, 12288}, 48000);
    EXPECT_FALSE(f.cache.isResultReady());
    EXPECT_EQ(f.source.reads, reads);
    EXPECT_EQ(largestDifference(first, f.output), 0.0);
}

TEST(FrameAnalysisCache, AverageIsTakenOverPowerAndCarriesSlicePitchAndPeak)
{
    AverageFixture f;
    const FrameRange range(4096, 6144);
    f.cache.analyzeRange(range, 48000);
    ASSERT_TRUE(f.cache.isResultReady());
    const int first = f.cache.accumulator.current.start;
    const int end = f.cache.accumulator.current.end;
    ASSERT_LT(first, end);
    // Slice i covers the samples from i * 256 - 1024 up to i * 256, so the range runs from the
    // start of the first slice to the end of slice end - 1.
    EXPECT_EQ(f.cache.sampleRange.first, first * 256 - kFrame);
    EXPECT_EQ(f.cache.sampleRange.second, (end - 1) * 256);

    // Reference: the mean of the slices' linear power spectra, then decibels.
    std::vector<double> power(static_cast<size_t>(f.analyzer.binCount), 0.0);
    FloatVector frame(kFrame);
    FloatVector slice(static_cast<size_t>(f.analyzer.binCount));
    double pitchSum = 0.0;
    float peak = 0.0f;
    for (int i = first; i < end; ++i) {
        f.source.readFrames(frame.data(), i * 256 - kFrame, kFrame, true, false);
        for (float v : frame)
            peak = std::max(peak, std::fabs(v));
        f.analyzer.powerSpectrum(frame.data(), slice.data());
        for (size_t k = 0; k < power.size(); ++k)
            power[k] += slice[k];
        pitchSum += 200.0 + (i * 256 - kFrame + (kFrame - 512) / 2) / 1000.0;
    }
    for (size_t k = 0; k < power.size(); ++k) {
        // The mean comes before the logarithm. Powers 1 and 0.01 average to 0.505, about -3 dB,
        // while averaging their levels 0 and -20 dB would give -10.
        const double dB = 10.0 * std::log10(power[k] / (end - first)) + f.analyzer.decibelOffset();
        ASSERT_NEAR(f.output[k], dB, 1e-3) << "bin " << k;
    }
    EXPECT_NEAR(f.cache.pitch, pitchSum / (end - first), 1e-9);
    EXPECT_FLOAT_EQ(f.cache.peak, peak);
}

TEST(FrameAnalysisCache, EmptySliceRangeResetsEverything)
{
    AverageFixture f;
    f.cache.analyzeRange({4096, 12288}, 48000);
    ASSERT_TRUE(f.cache.isResultReady());
    f.cache.analyzeRange({30000, 40000}, 20000); // starts beyond the limit
    EXPECT_FALSE(f.cache.isResultReady());
    EXPECT_EQ(f.cache.sampleRange, std::make_pair(0, 0));
    EXPECT_EQ(f.cache.pitch, 0.0);
    EXPECT_EQ(f.cache.peak, 0.0f);
    EXPECT_EQ(f.cache.accumulator.sliceCount, 0);
    EXPECT_TRUE(std::all_of(f.output.begin(), f.output.end(), [](float v) { return v == 0.0f; }));
}

TEST(FrameAnalysisCache, NormalizedResultsPeakAtZeroUnlessSilent)
{
    AverageFixture loud(true);
    loud.cache.analyzeRange({4096, 12288}, 48000);
    EXPECT_NEAR(*std::max_element(loud.output.begin(), loud.output.end()), 0.0f, 1e-4);
    loud.cache.analyzeAt(9000, 48000);
    EXPECT_NEAR(*std::max_element(loud.output.begin(), loud.output.end()), 0.0f, 1e-4);

    // Silence reads at the power floor, far below -150 dB: left as it is.
    VectorSource silence(std::vector<float>(48000, 0.0f), static_cast<int>(kRate));
    FrequencyAnalyzer analyzer;
    analyzer.init(kRate, kFrame, kFrame, 6, 0.0);
    FrameAnalysisCache cache;
    FloatVector out;
    cache.configure(&silence, &analyzer, nullptr, kFrame, true);
    cache.setOutput(&out);
    cache.analyzeAt(9000, 48000);
    ASSERT_TRUE(cache.isResultReady());
    EXPECT_LT(*std::max_element(out.begin(), out.end()), -150.0f);
}

TEST(FrameAnalysisCache, CursorSpectrumEndsAtTheLimitAndTakesThePitchAtItsCentre)
{
    // A sine at a bin centre reads 0 dB at full scale.
    const double f0 = 40 * kRate / kFrame;
    VectorSource source(analysisTestSignals::cosine(f0, kRate, 48000, 1.0), static_cast<int>(kRate));
    FrequencyAnalyzer analyzer;
    analyzer.init(kRate, kFrame, kFrame, 6, 0.0);
    LinearPitchTrack track;
    FrameAnalysisCache cache;
    FloatVector out;
    cache.configure(&source, &analyzer, &track, kFrame, false);
    cache.setOutput(&out);
    // The frame ends at the cursor or at the limit, whichever is earlier: 30000 is cut to 20000,
    // and the frame covers 18976 to 20000.
    cache.analyzeAt(30000, 20000);
    ASSERT_TRUE(cache.isResultReady());
    EXPECT_EQ(cache.sampleRange, std::make_pair(20000 - kFrame, 20000));
    EXPECT_NEAR(out[40], 0.0f, 0.1);
    EXPECT_NEAR(cache.peak, 1.0f, 1e-3);
    ASSERT_EQ(track.asked.size(), 1u);
    // One request, for the middle of the frame at 19488, which the track answers with 219.488 Hz.
    EXPECT_EQ(track.asked[0], 20000 - kFrame / 2);
    EXPECT_DOUBLE_EQ(cache.pitch, 200.0 + (20000 - kFrame / 2) / 1000.0);

    cache.analyzeAt(5000, 0); // nothing recorded yet
    EXPECT_FALSE(cache.isResultReady());
}

TEST(FrameAnalysisCache, FrameIsBlankedBeyondTheNearestJoin)
{
    VectorSource source(std::vector<float>(48000, 1.0f), static_cast<int>(kRate));
    FrequencyAnalyzer analyzer;
    analyzer.init(kRate, kFrame, kFrame, 6, 0.0);
    // finish has to follow the last add, and the joins have to live as long as the cache uses
    // them, since it gets only a pointer.
    SegmentBoundaries joins;
    joins.add(10000);
    joins.finish();
    FrameAnalysisCache cache;
    FloatVector out;
    cache.configure(&source, &analyzer, nullptr, kFrame, false);
    cache.setOutput(&out);
    cache.setBoundaries(&joins);

    // Centre just before the join: the head is kept, the tail from the join on is blanked.
    cache.analyzeAt(10000 + kFrame / 2 - 10, 48000);
    // The frame ends at the cursor 10502 and starts at 9478, so the join is at 522, just past the
    // centre at 512.
    const int joinAt = 10000 - cache.sampleRange.first;
    for (int i = 0; i < kFrame; ++i)
        ASSERT_EQ(cache.samples[static_cast<size_t>(i)], i < joinAt ? 1.0f : 0.0f) << i;

    // Centre just after the join: the head up to the join is blanked.
    cache.analyzeAt(10000 + kFrame / 2 + 10, 48000);
    const int joinAt2 = 10000 - cache.sampleRange.first;
    for (int i = 0; i < kFrame; ++i)
        ASSERT_EQ(cache.samples[static_cast<size_t>(i)], i < joinAt2 ? 0.0f : 1.0f) << i;
}

// A frame across an inner join is read whole from beside the join, on its centre's side, so that
// no hard edge cuts it; where that side is too short it is blanked as before.
TEST(FrameAnalysisCache, AFrameAcrossAnInnerJoinIsReadWholeBesideIt)
{
    // Each sample holds its own index, so the first value of a frame tells where it was read.
    // Floats hold whole numbers of this size exactly.
    std::vector<float> ramp(48000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i);
    VectorSource source(ramp, static_cast<int>(kRate));
    FrequencyAnalyzer analyzer;
    analyzer.init(kRate, kFrame, kFrame, 6, 0.0);
    struct Case
    {
        const char* what;
        std::vector<int> joins;
        int centreOffset; // of the frame's centre from the join at 10000
        int firstSample;  // what the frame starts with; -1 blanked as before
    };
    // An inner join has another join on both sides of it. Before it the frame is read from 8976 to
    // 10000, after it from 10000 to 11024. With the next join at 10612 only 612 samples are left
    // after 10000, too few for 1024.
    const Case cases[] = {
        {"centre before an inner join", {0, 10000, 48000}, -10, 10000 - kFrame},
        {"centre after an inner join", {0, 10000, 48000}, 10, 10000},
        {"the only join is no inner join", {10000}, -10, -1},
        {"a join close after: too short a stretch", {0, 10000, 10000 + kFrame / 2 + 100, 48000}, 10, -1},
        {"the next join inside the frame too", {0, 10000, 10400, 48000}, 10, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SegmentBoundaries joins;
        for (const int j : c.joins)
            joins.add(j);
        joins.finish();
        FrameAnalysisCache cache;
        FloatVector out;
        cache.configure(&source, &analyzer, nullptr, kFrame, false);
        cache.setOutput(&out);
        cache.setBoundaries(&joins);
        // analyzeAt takes the end of the frame, hence start + kFrame below; an offset of -10 gives
        // a start of 9478.
        const int start = 10000 + c.centreOffset - kFrame / 2;
        cache.analyzeAt(start + kFrame, 48000);
        EXPECT_EQ(cache.sampleRange.first, start) << "the frame keeps its place in time";
        if (c.firstSample >= 0) {
            EXPECT_EQ(joins.wholeFrameStart(start, kFrame), c.firstSample);
            for (int i = 0; i < kFrame; ++i)
                ASSERT_EQ(cache.samples[static_cast<size_t>(i)], static_cast<float>(c.firstSample + i)) << i;
        } else {
            EXPECT_EQ(joins.wholeFrameStart(start, kFrame), start);
            int clip[2];
            ASSERT_TRUE(joins.clipFrame(FrameRange(start, start + kFrame), clip));
            // -1 stands for no cut on that side, so it turns into the frame's own start or end.
            // With joins at 10000 and 10400 and a start of 9498, samples 502 to 901 are kept.
            const int keptFrom = std::max(clip[0], 0);
            const int keptTo = clip[1] >= 0 ? clip[1] : kFrame;
            for (int i = 0; i < kFrame; ++i)
                ASSERT_EQ(cache.samples[static_cast<size_t>(i)],
                          i >= keptFrom && i < keptTo ? static_cast<float>(start + i) : 0.0f)
                    << i;
        }
    }
}

TEST(SegmentBoundaries, ClipFrameKeepsTheStretchAroundTheCentre)
{
    struct Case {
        const char* what;
        std::vector<int> joins;
        FrameRange frame;
        bool clipped;
        // Offsets from the frame's start: the first kept sample and the first one blanked after
        // it, -1 where that side isn't cut.
        int head;
        int tail;
    };
    // A join at the frame's start cuts nothing, and one exactly at the centre counts as before it:
    // 50 gives head 50.
    const Case cases[] = {
        {"no joins", {}, {0, 100}, false, -1, -1},
        {"join outside the frame", {500}, {0, 100}, false, -1, -1},
        {"join at the frame start", {0}, {0, 100}, false, -1, -1},
        {"join in the first half", {30}, {0, 100}, true, 30, -1},
        {"join in the second half", {70}, {0, 100}, true, -1, 70},
        {"join at the centre", {50}, {0, 100}, true, 50, -1},
        {"first half, next join inside", {40, 90}, {0, 100}, true, 40, 90},
        {"joins before the frame", {10, 60}, {100, 200}, false, -1, -1},
        {"second half, previous join inside the frame", {110, 160}, {100, 200}, true, 10, 60},
        {"equal distances take the later join", {40, 60}, {0, 100}, true, 40, 60},
        {"nearer earlier join wins", {45, 60}, {0, 100}, true, 45, 60},
        {"a join given twice is one join", {30, 30}, {0, 100}, true, 30, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SegmentBoundaries b;
        for (int j : c.joins)
            b.add(j);
        b.finish();
        // -7 is no valid answer, so a side left unwritten can't pass for -1. The offsets are
        // looked at only when the frame is clipped.
        int out[2] = {-7, -7};
        EXPECT_EQ(b.clipFrame(c.frame, out), c.clipped);
        if (c.clipped) {
            EXPECT_EQ(out[0], c.head);
            EXPECT_EQ(out[1], c.tail);
        }
    }
}

TEST(SegmentBoundaries, RangeEndsJoinTheSortedList)
{
    SegmentBoundaries b;
    b.add(500);
    b.add(100);
    b.rangeStart = 50;
    b.rangeEnd = 900;
    b.finish();
    EXPECT_EQ(b.sorted, (std::vector<std::int32_t>{50, 100, 500, 900}));
    b.rangeStart = 900;
    b.rangeEnd = 50; // an empty range adds nothing
    // The list is built anew from the added joins on each finish: the earlier 50 and 900 are gone,
    // though 100 and 500 were added only once.
    b.finish();
    EXPECT_EQ(b.sorted, (std::vector<std::int32_t>{100, 500}));
    b.clear();
    EXPECT_TRUE(b.sorted.empty());
}

TEST(PitchSliceGrid, SlicesTouchedByAFrameRange)
{
    struct Case {
        int frameLength, hop;
        FrameRange frames;
        int first, end;
    };
    // Slice i covers i * hop - frameLength up to i * hop, and end is one past the last. For frames
    // 256 to 1000, length 1024 and hop 256, slice 1 ends at 256 and is out, slice 2 is in; slice 7
    // starts at 768 and is in, slice 8 starts at 1024 and is out.
    const Case cases[] = {
        {0, 256, {256, 1000}, 2, 4},   {1024, 256, {256, 1000}, 2, 8}, {1024, 256, {0, 0}, 1, 4},
        {1024, 256, {257, 513}, 2, 7}, {480, 480, {0, 48000}, 1, 101},
    };
    for (const Case& c : cases) {
        PitchSliceGrid grid;
        grid.set(c.frameLength, c.hop);
        int out[2] = {0, 0};
        grid.slicesFor(c.frames, out);
        EXPECT_EQ(out[0], c.first) << c.frames.start << ".." << c.frames.end;
        EXPECT_EQ(out[1], c.end) << c.frames.start << ".." << c.frames.end;
    }
}

TEST(FrameAnalysisHelpers, MedianAndRangeCentre)
{
    struct MedianCase {
        std::vector<float> values;
        double median;
    };
    // An empty list gives 0, and an even count the mean of the two middle values: 110 and 120 give
    // 115.
    const MedianCase medians[] = {
        {{}, 0.0}, {{3.0f}, 3.0}, {{5.0f, 1.0f, 3.0f}, 3.0}, {{200.0f, 100.0f, 120.0f, 110.0f}, 115.0},
    };
    for (const MedianCase& c : medians) {
        auto v = c.values;
        EXPECT_DOUBLE_EQ(medianOf(v), c.median);
    }
    EXPECT_EQ(rangeCentre({0, 3}), 2);    // 1.5 rounds away from zero
    EXPECT_EQ(rangeCentre({-3, 0}), -2);  // -1.5 likewise
    EXPECT_EQ(rangeCentre({10, 20}), 15);
}

} // namespace frameAnalysisCacheTest
