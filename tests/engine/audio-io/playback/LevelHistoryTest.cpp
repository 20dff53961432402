/*
 * Checks the level statistics kept from block to block: a peak over the last 60 levels and a mean
 * over up to six. A test stores a block's minimum and maximum in the history and calls push(),
 * which turns the pair into one level and feeds both figures. The tests pin down when old levels
 * drop out, what an empty history answers and how non-finite input is treated.
 */
#include "engine/audio-io/playback/LevelHistory.h"

#include <gtest/gtest.h>

#include <limits>

namespace LevelHistoryTestDetail {
// Both extremes are set before every push, so no test depends on what push() leaves in them.
void pushLevel(LevelHistory& history, float low, float high)
{
    history.blockMin = low;
    history.blockMax = high;
    history.push();
}

TEST(LevelHistory, PeakHoldsUntilTheOldMaximaLeaveTheWindow)
{
    LevelHistory history;
    for (int i = 0; i < 60; ++i)
        pushLevel(history, -0.1f, 0.5f);
    // This push drops the first 0.5 and leaves 59; the 58 pushes below leave one, which the push
    // of 0.1 removes.
    pushLevel(history, 0.0f, 0.2f);
    EXPECT_FLOAT_EQ(history.peak.max(), 0.5f);
    // Each push drops one more 0.5 out of the window of 60.
    for (int i = 0; i < 58; ++i) {
        pushLevel(history, 0.0f, 0.3f);
        ASSERT_FLOAT_EQ(history.peak.max(), 0.5f) << i;
    }
    pushLevel(history, 0.0f, 0.1f);
    // The last 0.5 is gone: the largest remaining level is the 0.3s.
    EXPECT_FLOAT_EQ(history.peak.max(), 0.3f);
}

TEST(LevelHistory, NonFiniteLevelsAreSkipped)
{
    const float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    LevelHistory history;
    pushLevel(history, 0.0f, 0.3f);
    pushLevel(history, nan, 0.2f);
    pushLevel(history, 0.0f, infinity);
    pushLevel(history, -infinity, 0.0f);
    pushLevel(history, 0.0f, 0.5f);
    // The three bad blocks count neither in the sum nor in the divisor: (0.3 + 0.5) / 2 = 0.4.
    EXPECT_NEAR(history.mean(), 0.4, 1e-6);
    EXPECT_FLOAT_EQ(history.peak.max(), 0.5f);
    // Long after, the mean still follows the real levels.
    for (int i = 0; i < 6; ++i)
        pushLevel(history, 0.0f, 0.1f);
    EXPECT_NEAR(history.mean(), 0.1, 1e-6);
}

TEST(LevelHistory, MeanDividesByTheBlocksSeenUpToSix)
{
    LevelHistory history;
    // An empty history answers zero instead of dividing by zero blocks.
    EXPECT_EQ(history.mean(), 0.0);
    pushLevel(history, 0.0f, 0.3f);
    pushLevel(history, 0.0f, 0.6f);
    pushLevel(history, 0.0f, 0.9f);
    EXPECT_NEAR(history.mean(), 0.6, 1e-6);
    for (int i = 0; i < 6; ++i)
        pushLevel(history, 0.0f, 0.1f);
    EXPECT_NEAR(history.mean(), 0.1, 1e-6);
    pushLevel(history, 0.0f, 0.7f);
    // Five levels of 0.1 and one of 0.7 add up to 1.2, divided by six.
    EXPECT_NEAR(history.mean(), 0.2, 1e-6);
}

TEST(LevelHistory, LevelIsTheLargerMagnitudeOfTheBlock)
{
    LevelHistory history;
    pushLevel(history, -0.8f, 0.3f);
    EXPECT_NEAR(history.mean(), 0.8, 1e-6);
    EXPECT_FLOAT_EQ(history.peak.max(), 0.8f);
}

TEST(RunningMax, WindowOfOneFollowsTheLastValue)
{
    // A requested size of zero still behaves as a window of one, so max() has a value after each
    // push.
    RunningMax single(0);
    for (float v : {0.4f, 0.1f, 0.9f, 0.2f}) {
        single.push(v);
        EXPECT_EQ(single.max(), v);
    }
}

} // namespace LevelHistoryTestDetail
