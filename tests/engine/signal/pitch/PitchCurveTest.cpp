/*
 * Runs the pitch analysis on synthetic curves whose vibrato rate, extent and breaks are known in
 * advance, and compares the results with those numbers. A function of time is sampled into a
 * PitchSliceTracks, its jumps are brought up to date, and a PitchCurveProcessor then turns the
 * track into smoothed pitch, crossings and cycles with rates and extents. Statistics and lookups
 * by position come after the analysis, because they read its results. Each test builds its own
 * tracks and processors, so no state passes between tests.
 */
#include "engine/signal/pitch/PitchCurve.h"

#include "options/EggVibratoSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace pitchCurveTest {

// Converts between seconds and slice positions: 2 s is slice 200. Literal positions in the tests,
// such as 200.0 and 300.0, depend on it.
constexpr double kSlicesPerSecond = 100.0;

// A pitch curve of n slices from a function of time in seconds.
PitchSliceTracks curveOf(int n, const std::function<double(double)>& hz)
{
    PitchSliceTracks t;
    t.resize(n, true);
    for (int k = 0; k < n; ++k)
        t.pitch[static_cast<size_t>(k)] = static_cast<float>(hz(k / kSlicesPerSecond));
    // Pitch is written directly into the track, so the jumps derived from it must be recomputed
    // afterwards.
    t.updateJumpsFrom(0);
    return t;
}

// The cents value is the swing to one side of the centre, not peak to peak: 50 cents around 220 Hz
// runs from about 213.7 to 226.4 Hz.
double vibrato(double t, double centre, double rate, double cents)
{
    return centre * std::pow(2.0, cents / 1200.0 * std::sin(2.0 * std::numbers::pi * rate * t));
}

TEST(PitchSliceTracks, JumpIsTheStepInCentsFromThePreviousSlice)
{
    PitchSliceTracks t;
    t.resize(6, true);
    const float pitch[] = {0.0f, 200.0f, 400.0f, 400.0f, 100.0f, 0.0f};
    std::copy(std::begin(pitch), std::end(pitch), t.pitch.begin());
    t.updateJumpsFrom(0);
    ASSERT_EQ(t.clamped.size(), 6u);
    EXPECT_FLOAT_EQ(t.clamped[0], 0.1f);
    EXPECT_FLOAT_EQ(t.clamped[2], 400.0f);
    // Steps are magnitudes, so the fall from 400 to 100 Hz counts as +2400. Zero pitch is clamped
    // to 0.1 Hz, which keeps the logarithm finite: 0 to 200 Hz is a ratio of 2000, about 13159
    // cents. Slice 0 has no predecessor and gets 0.
    const double expected[] = {0.0, 1200.0 * std::log2(2000.0), 1200.0, 0.0, 2400.0, 1200.0 * std::log2(1000.0)};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(t.jump[static_cast<size_t>(k)], expected[k], 0.02 + 1e-5 * expected[k]) << k;

    // The double-precision spot update agrees; out-of-range slices are skipped.
    t.jump.assign(6, -1.0f);
    t.updateJumpsAt({{2, 3}, {0, 1}, {9, 10}});
    EXPECT_NEAR(t.jump[2], 1200.0, 1e-3);
    EXPECT_EQ(t.jump[0], -1.0f);

    // A range update needs two slices.
    t.jump.assign(6, -1.0f);
    t.updateJumpsInRange({3, 4});
    EXPECT_EQ(t.jump[3], -1.0f);
    t.updateJumpsInRange({3, 9});
    EXPECT_NEAR(t.jump[4], 2400.0, 0.05);
    EXPECT_EQ(t.jump[3], -1.0f); // the first slice of the range keeps its step

    // clearRange only within the track.
    t.clearRange({1, 7});
    // End 7 lies beyond the six slices and the whole request is ignored, not cut to fit, whereas
    // updateJumpsInRange above still worked on {3, 9}.
    EXPECT_EQ(t.pitch[1], 200.0f);
    t.clearRange({1, 3});
    EXPECT_EQ(t.pitch[1], 0.0f);
    EXPECT_EQ(t.pitch[2], 0.0f);
    EXPECT_EQ(t.pitch[3], 400.0f);
}

TEST(MovingAverage, MeanCountsOnlyAFullWindow)
{
    MovingAverage m;
    m.reset(3);
    m.add(1.0);
    m.add(2.0);
    EXPECT_EQ(m.mean(), 0.0);
    m.add(3.0);
    EXPECT_DOUBLE_EQ(m.mean(), 2.0);
    m.add(6.0); // 1 leaves
    EXPECT_DOUBLE_EQ(m.mean(), 11.0 / 3.0);
    // Removes the 2, leaving 3 + 6. The sum stays correct while the mean falls back to 0 until the
    // window is full again.
    m.dropOldest();
    EXPECT_EQ(m.filled, 2);
    EXPECT_EQ(m.mean(), 0.0);
    EXPECT_DOUBLE_EQ(m.sum, 9.0);
}

TEST(PitchCurveProcessor, VibratoRateAndExtentOfAGeneratedCurve)
{
    struct Case {
        double rate;
        double cents;
    };
    const Case cases[] = {{5.5, 50.0}, {4.5, 30.0}, {6.5, 80.0}};
    const Options::VibratoDisplaySettings settings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const auto t = curveOf(500, [&](double s) { return vibrato(s, 220.0, c.rate, c.cents); });
        PitchCurveProcessor p;
        p.analyseAll(t, kSlicesPerSecond, settings, t.size());
        ASSERT_GT(p.cycleTimes.size(), 10u);
        p.computeStatistics(0, t.size(), 0);
        // Extent is compared with the one-sided swing given to vibrato(), so a peak-to-peak result
        // would be twice too large and fail.
        EXPECT_NEAR(p.meanRate, c.rate, 0.2);
        EXPECT_NEAR(p.meanExtent, c.cents, 0.1 * c.cents);
        // A negative value means no result, as the test without cycles shows, so this also proves
        // that a variation was computed.
        EXPECT_GE(p.periodVariation, 0.0);
        EXPECT_LT(p.periodVariation, 5.0);

        double rate = 0.0;
        double extent = 0.0;
        const double middle = p.cycleTimes[p.cycleTimes.size() / 2];
        ASSERT_TRUE(p.cycleAt(middle, &rate, &extent, true));
        EXPECT_NEAR(rate, c.rate, 0.3);
        EXPECT_NEAR(extent, c.cents, 0.1 * c.cents);
        // The highlighted cycle spans about one period around the crossing.
        EXPECT_NEAR(p.highlight[1] - p.highlight[0], kSlicesPerSecond / c.rate, 3.0);
        double start = 0.0;
        double end = 0.0;
        EXPECT_TRUE(p.segmentAt(middle, &start, &end));
        EXPECT_LT(start, middle);
        EXPECT_GT(end, middle);
    }
}

TEST(PitchCurveProcessor, SteadyOrTinyOscillationsGiveNoCycles)
{
    const Options::VibratoDisplaySettings settings; // peak threshold 5 cents
    const std::function<double(double)> curves[] = {
        [](double) { return 220.0; },
        [](double s) { return vibrato(s, 220.0, 5.5, 3.0); }, // below the threshold
    };
    for (const auto& hz : curves) {
        const auto t = curveOf(400, hz);
        PitchCurveProcessor p;
        p.analyseAll(t, kSlicesPerSecond, settings, t.size());
        EXPECT_TRUE(p.cycleTimes.empty());
        EXPECT_TRUE(p.crossings.empty());
        double rate = 0.0;
        double extent = 0.0;
        EXPECT_FALSE(p.cycleAt(200.0, &rate, &extent, false));
        p.computeStatistics(0, t.size(), 0);
        // With no cycles the statistics report -1, which no real rate or variation can equal.
        EXPECT_EQ(p.meanRate, -1.0);
        EXPECT_EQ(p.periodVariation, -1.0);
    }
}

TEST(PitchCurveProcessor, LargePitchStepBreaksTheMovingMean)
{
    struct Case {
        double cents;
        bool breaks;
    };
    // The pairs bracket the limit: a step of 799 cents is averaged over, one of 800.5 cents is
    // not.
    const Case cases[] = {{800.5, true}, {799.0, false}, {2400.0, true}};
    const Options::VibratoDisplaySettings settings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cents);
        const auto t = curveOf(200, [&](double s) { return s < 1.0 ? 200.0 : 200.0 * std::pow(2.0, c.cents / 1200.0); });
        PitchCurveProcessor p;
        p.analyseAll(t, kSlicesPerSecond, settings, t.size());
        EXPECT_EQ(p.mean.window, 20);
        EXPECT_EQ(p.meanDelay, 10);
        // Without a break every slice whose window is full has a mean, across the step too.
        EXPECT_EQ(p.smoothed[100] == 0.0f, c.breaks);
        // The mean of slice k covers slices k - 9 to k + 10. For slice 95 that is 86 to 105, which
        // includes the step at slice 100; slices 50 and 150 are too far away to be affected.
        EXPECT_EQ(p.smoothed[95] == 0.0f, c.breaks);
        EXPECT_GT(p.smoothed[50], 0.0f);
        EXPECT_GT(p.smoothed[150], 0.0f);
    }
}

TEST(PitchCurveProcessor, LastSlicesOfTheCurveHaveNoMean)
{
    const auto t = curveOf(300, [](double s) { return vibrato(s, 220.0, 5.5, 50.0); });
    PitchCurveProcessor p;
    p.analyseAll(t, kSlicesPerSecond, Options::VibratoDisplaySettings(), t.size());
    // A mean is stored 10 slices behind the newest one, so the last window, 280 to 299, belongs to
    // slice 289.
    EXPECT_EQ(p.smoothedCount, 290u);
    for (int k = 290; k < 300; ++k)
        EXPECT_EQ(p.smoothed[static_cast<size_t>(k)], 0.0f) << k;
    // The first full window (slices 0..19) gives the mean of slice 9.
    for (int k = 9; k < 290; ++k)
        ASSERT_GT(p.smoothed[static_cast<size_t>(k)], 0.0f) << k;
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(p.smoothed[static_cast<size_t>(k)], 0.0f) << k;
}

TEST(PitchCurveProcessor, GlideFasterThanTheMeanStepClosesTheRunOnce)
{
    // Vibrato, then a glide of 1200 cents per second (120 cents per 0.1 s), then vibrato again.
    auto hz = [](double s) {
        // The drift is continuous at 2 s and 3 s and adds only 12 cents per slice, so the run is
        // ended by the moving mean and not by a large single step.
        const double drift = s < 2.0 ? 0.0 : s < 3.0 ? (s - 2.0) * 1200.0 : 1200.0;
        return vibrato(s, 220.0 * std::pow(2.0, drift / 1200.0), 5.5, 50.0);
    };
    const auto t = curveOf(500, hz);
    PitchCurveProcessor p;
    p.analyseAll(t, kSlicesPerSecond, Options::VibratoDisplaySettings(), t.size());
    int closes = 0;
    for (size_t i = 0; i < p.rates.size(); ++i) {
        // An entry with rate and extent both 0 marks the end of a run of cycles. It must follow a
        // real cycle, so it is never first and never repeated.
        if (p.rates[i] == 0.0) {
            ++closes;
            EXPECT_EQ(p.extents[i], 0.0);
            ASSERT_GT(i, 0u);
            EXPECT_GT(p.rates[i - 1], 0.0) << "two closes in a row";
        }
    }
    EXPECT_GE(closes, 1);
    // Cycles exist on both sides of the glide.
    EXPECT_LT(p.cycleTimes.front(), 200.0);
    EXPECT_GT(p.cycleTimes.back(), 300.0);
}

TEST(PitchCurveProcessor, IncrementalAnalysisEqualsTheWholeAnalysis)
{
    const auto t = curveOf(800, [](double s) {
        // Vibrato with a pause in the middle.
        return s > 3.5 && s < 4.0 ? 0.0 : vibrato(s, 300.0, 5.0, 60.0);
    });
    const Options::VibratoDisplaySettings settings;
    PitchCurveProcessor whole;
    whole.analyseAll(t, kSlicesPerSecond, settings, t.size());
    ASSERT_GT(whole.cycleTimes.size(), 20u);

    PitchCurveProcessor growing;
    int done = 0;
    // The limits cover a single slice, an advance of just one slice (200 to 201) and a resume
    // after the pause, which spans slices 351 to 399.
    for (int limit : {1, 37, 200, 201, 450, 640, 800}) {
        growing.analyseMore(t, kSlicesPerSecond, settings, limit, done);
        done = limit;
    }
    // Exact equality of doubles is intended: state carried between calls must reproduce the same
    // arithmetic as one pass.
    EXPECT_EQ(growing.cycleTimes, whole.cycleTimes);
    EXPECT_EQ(growing.rates, whole.rates);
    EXPECT_EQ(growing.extents, whole.extents);
    EXPECT_EQ(growing.crossings, whole.crossings);
}

TEST(PitchCurveProcessor, ChangedPeriodThresholdResetsTheAnalysis)
{
    const auto t = curveOf(400, [](double s) { return vibrato(s, 220.0, 5.5, 50.0); });
    Options::VibratoDisplaySettings settings;
    PitchCurveProcessor p(kSlicesPerSecond, &settings);
    p.analyseAll(t, kSlicesPerSecond, settings, t.size());
    ASSERT_FALSE(p.cycleTimes.empty());
    p.setParameters(kSlicesPerSecond, settings, false); // unchanged: kept
    EXPECT_FALSE(p.cycleTimes.empty());
    settings.vibratoPeriodThreshold = 0.05;
    p.setParameters(kSlicesPerSecond, settings, false);
    EXPECT_TRUE(p.cycleTimes.empty());
    // The shortest accepted period sets the highest rate: 1 / 0.05 s = 20 Hz. Cycles found under
    // the old limit are dropped, so the curve must be analysed again.
    EXPECT_DOUBLE_EQ(p.maxRate, 20.0);
}

TEST(PitchCurveProcessor, NearestIndexTakesTheLaterOnATie)
{
    const std::vector<double> v{1.0, 3.0, 7.0};
    struct Case {
        double t;
        int nearest;
        int lower;
    };
    // The lower index is the first value not below t, held to the last element: 9.0 gives 2, not
    // 3. At 1.9 the two differ, since 1.0 is nearer but 3.0 is the first value not below it.
    const Case cases[] = {{0.0, 0, 0}, {2.0, 1, 1}, {1.9, 0, 1}, {5.0, 2, 2}, {4.9, 1, 2}, {9.0, 2, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(PitchCurveProcessor::nearestIndex(v, c.t), c.nearest) << c.t;
        EXPECT_EQ(PitchCurveProcessor::lowerBoundIndex(v, c.t), c.lower) << c.t;
    }
    // An empty list also gives 0, so callers must check for emptiness before using the index.
    EXPECT_EQ(PitchCurveProcessor::nearestIndex({}, 1.0), 0);
}

} // namespace pitchCurveTest
