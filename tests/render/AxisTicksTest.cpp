#include "render/AxisTicks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct DecimalCase
{
    double start, end, spacing, extent;
    double tickStep, firstTick;
    int ticksPerLabel, mediumTickEvery, decimals, tickCounterStart;
};

TEST(AxisTicksTest, DecimalTicksTable)
{
    const DecimalCase cases[] = {
        {0, 1000, 100, 1000, 10, 0, 10, 5, 0, 10},
        {3, 1003, 100, 1000, 10, 10, 10, 5, 0, 1},
        // Labels every 50 (halved step), ticks stay a tenth of 100.
        {0, 300, 100, 1000, 10, 0, 5, 100, 0, 5},
        {-7, 93, 100, 1000, 1, -7, 10, 5, 0, 3},
        // A half step exactly the least spacing fits (the vibrato rate's -5 .. 10 Hz on a short scale).
        {-5, 10, 20, 60, 1, -5, 5, 100, 0, 5},
        // A strip narrower than one label spacing still gets one label across it.
        {0, 1000, 100, 40, 100, 0, 10, 5, 0, 10},
        {0, 1000, 100, 0, 100, 0, 10, 5, 0, 10},
    };
    for (const DecimalCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " .. " << c.end << " over " << c.extent);
        AxisTicks t;
        t.setRange(c.start, c.end);
        ASSERT_TRUE(t.computeDecimalTicks(c.spacing, c.extent));
        EXPECT_DOUBLE_EQ(t.tickStep, c.tickStep);
        EXPECT_DOUBLE_EQ(t.firstTick, c.firstTick);
        EXPECT_EQ(t.ticksPerLabel, c.ticksPerLabel);
        EXPECT_EQ(t.mediumTickEvery, c.mediumTickEvery);
        EXPECT_EQ(t.decimals, c.decimals);
        EXPECT_EQ(t.tickCounterStart, c.tickCounterStart);
    }
}

TEST(AxisTicksTest, SmallSpanAsksForRemeasureThenSettles)
{
    AxisTicks t;
    t.setRange(0.0, 0.7);
    EXPECT_EQ(t.decimals, 1);
    EXPECT_FALSE(t.computeDecimalTicks(100, 1000));
    EXPECT_EQ(t.decimals, 2);
    ASSERT_TRUE(t.computeDecimalTicks(100, 1000));
    EXPECT_NEAR(t.tickStep * t.ticksPerLabel, 0.1, 1e-12);
    EXPECT_NEAR(t.tickStep, 0.01, 1e-12);
    EXPECT_EQ(t.decimals, 1);
}

TEST(AxisTicksTest, EmptyOrBrokenRangeHasNoTicks)
{
    const double ends[][2] = {{5, 5}, {5, 1}, {0, std::numeric_limits<double>::infinity()},
                              {std::numeric_limits<double>::quiet_NaN(), 1}};
    for (const auto& e : ends) {
        AxisTicks t;
        t.setRange(e[0], e[1]);
        EXPECT_TRUE(t.computeDecimalTicks(100, 1000));
        EXPECT_EQ(t.tickStep, 0.0);
        t.setRange(e[0], e[1]);
        EXPECT_TRUE(t.computeTimeTicks(100, 1000));
        EXPECT_EQ(t.tickStep, 0.0);
    }
}

struct TimeCase
{
    double seconds;
    double labelSeconds, tickSeconds;
    int mediumTickEvery;
};

TEST(AxisTicksTest, TimeTicksTable)
{
    const TimeCase cases[] = {
        {600, 300, 60, 100},
        {180, 60, 10, 3},
        {60, 30, 10, 100},
        // Sub-minute label steps are cut into sixths of their power of ten: one-second ticks,
        // a label every ten of them.
        {30, 10, 1, 5},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.seconds);
        AxisTicks t;
        t.setRange(0.0, c.seconds / 60.0);
        t.computeTimeTicks(100, 600);
        EXPECT_NEAR(t.tickStep, c.tickSeconds, 1e-9);
        EXPECT_NEAR(t.tickStep * t.ticksPerLabel, c.labelSeconds, 1e-9);
        EXPECT_EQ(t.mediumTickEvery, c.mediumTickEvery);
        EXPECT_EQ(t.decimals, 0);
        EXPECT_EQ(t.tickCounterStart, t.ticksPerLabel);
        EXPECT_DOUBLE_EQ(t.firstTick, 0.0);
    }
}

TEST(AxisTicksTest, TimeTicksFromAnOffsetStartLabelOnTheLabelGrid)
{
    // 95 s .. 275 s: ticks every 10 s, labels every minute.
    AxisTicks t;
    t.setRange(95.0 / 60.0, 275.0 / 60.0);
    t.computeTimeTicks(100, 600);
    EXPECT_NEAR(t.firstTick, 100.0, 1e-9);
    EXPECT_NEAR(t.tickStep, 10.0, 1e-9);
    // The counter reaches ticksPerLabel at 120 s, two ticks later.
    EXPECT_EQ(t.ticksPerLabel - t.tickCounterStart, 2);
}

TEST(AxisTicksTest, SubSecondTimeLabelsNeedDecimals)
{
    AxisTicks t;
    t.setRange(0.0, 0.5 / 60.0);
    t.decimals = 0;
    EXPECT_FALSE(t.computeTimeTicks(100, 600));
    EXPECT_EQ(t.decimals, 1);
    EXPECT_TRUE(t.computeTimeTicks(100, 600));
}

}  // namespace
