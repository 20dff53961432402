/*
 * Checks the bookkeeping that lets a scrolling column view compute only its new columns and keep
 * the rest in a ring buffer. A table of cases fixes what one computeUpdate call yields from the
 * previous and current ranges: the scroll delta, the ranges to compute and the ring position. A
 * random walk then applies those ranges to a real ring and checks each visible column after each
 * step. The remaining tests cover the flags that ask for everything and the mapping from frames to
 * pixels.
 */
#include "engine/control/viewmodel/RangeModel.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct RangeUpdateCase
{
    const char* name;
    int ringSize;
    int ringPosition;
    FrameRange previousCurrent, current;
    FrameRange previousFilled, filled;
    FrameRange limit;
    bool full;
    // Old start minus new start, so scrolling right is negative: 0 to 3 gives -3. It is 0 when
    // nothing can be kept, as on a full update or a jump of a whole view width.
    int delta;
    // Ends are exclusive, and {} means nothing to compute.
    FrameRange update0, update1;
    int ringAfter;
};

// The ring position moves against the delta, modulo the ring size: 98 + 3 wraps to 1, and 2 - 5
// wraps to 97. A shift as long as the ring or longer puts it back to 0.
const RangeUpdateCase kRangeUpdateCases[] = {
    {"scroll right by 3", 100, 0, {0, 100}, {3, 103}, {0, 1000}, {0, 1000}, {0, 1000}, false, -3, {100, 103}, {}, 3},
    {"scroll right wraps ring", 100, 98, {0, 100}, {3, 103}, {0, 1000}, {0, 1000}, {0, 1000}, false, -3, {100, 103}, {}, 1},
    {"scroll left by 5", 100, 2, {10, 110}, {5, 105}, {0, 1000}, {0, 1000}, {0, 1000}, false, 5, {5, 10}, {}, 97},
    {"scroll by the ring size resets", 100, 7, {0, 100}, {100, 200}, {0, 1000}, {0, 1000}, {0, 1000}, false, 0, {100, 200}, {}, 0},
    {"scroll by more than the ring resets", 100, 7, {0, 100}, {250, 350}, {0, 1000}, {0, 1000}, {0, 1000}, false, 0, {250, 350}, {}, 0},
    {"scroll larger than a smaller ring", 10, 4, {0, 100}, {20, 120}, {0, 1000}, {0, 1000}, {0, 1000}, false, -20, {100, 120}, {}, 0},
    {"new columns are cut at the limit", 100, 0, {0, 100}, {10, 110}, {0, 105}, {0, 105}, {0, 105}, false, -10, {100, 105}, {}, 10},
    {"growth while recording", 100, 5, {0, 100}, {0, 100}, {0, 40}, {0, 45}, {0, 45}, false, 0, {40, 45}, {}, 5},
    {"growth beyond the view is not computed", 100, 5, {0, 100}, {0, 100}, {0, 100}, {0, 130}, {0, 130}, false, 0, {}, {}, 5},
    {"scroll and growth join", 100, 0, {0, 100}, {3, 103}, {0, 100}, {0, 103}, {0, 103}, false, -3, {100, 103}, {}, 3},
    {"full update", 100, 42, {0, 100}, {3, 103}, {0, 1000}, {0, 1000}, {0, 50}, true, 0, {3, 50}, {}, 0},
    {"nothing changed", 100, 9, {0, 100}, {0, 100}, {0, 1000}, {0, 1000}, {0, 1000}, false, 0, {}, {}, 9},
    {"filled end went down", 100, 0, {0, 100}, {0, 100}, {0, 80}, {0, 60}, {0, 90}, false, 0, {80, 90}, {}, 0},
};

class RangeModelUpdate : public ::testing::TestWithParam<RangeUpdateCase>
{
};

TEST_P(RangeModelUpdate, GivesDeltaUpdateRangesAndRing)
{
    const RangeUpdateCase& c = GetParam();
    RangeModel m;
    m.ringSize = c.ringSize;
    m.ringPosition = c.ringPosition;
    // A new model starts with its flags set and would answer with the whole visible range; reset
    // clears them so that the ranges come from computeUpdate.
    m.reset();
    m.currentRange = c.current;
    m.filledRange = c.filled;
    m.limitRange = c.limit;
    m.computeUpdate(c.previousCurrent, c.previousFilled, c.full);
    EXPECT_EQ(m.scrollDelta, c.delta);
    EXPECT_EQ(m.updateRange(0), c.update0);
    EXPECT_EQ(m.updateRange(1), c.update1);
    EXPECT_EQ(m.ringPosition, c.ringAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, RangeModelUpdate, ::testing::ValuesIn(kRangeUpdateCases),
                         [](const auto& info) {
                             std::string s = info.param.name;
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // names must stay unique after the replacement.
                             for (char& ch : s)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return s;
                         });

TEST(RangeModel, StartsWithBothFlagsAndInvalidateAllAsksForEverything)
{
    RangeModel m;
    EXPECT_TRUE(m.fullUpdate);
    EXPECT_TRUE(m.wholeRange);
    m.currentRange = {10, 60};
    m.limitRange = {0, 40};
    EXPECT_EQ(m.updateRange(0), FrameRange(10, 40)); // whole visible range
    m.reset();
    EXPECT_FALSE(m.fullUpdate);
    EXPECT_EQ(m.updateRange(0), FrameRange());
    m.invalidateAll();
    EXPECT_TRUE(m.fullUpdate);
    // Unlike the first query, this one is not cut at column 40.
    EXPECT_EQ(m.updateRange(0), FrameRange(10, 60));
    EXPECT_EQ(m.updateRange(1), FrameRange());
}

// A ring buffer kept up to date only through the update ranges always holds, for every visible
// column, that column, whatever sequence of scrolls happens.
TEST(RangeModel, RingKeptByUpdateRangesHoldsEveryVisibleColumn)
{
    const int n = 64;
    RangeModel m;
    m.ringSize = n;
    m.limitRange = {0, 100000};
    m.filledRange = m.limitRange;
    m.currentRange = {500, 500 + n};
    std::vector<int> ring(n, -1);
    std::mt19937 rng(7);
    // Steps reach past the ring size both ways, so some rounds replace the whole ring.
    std::uniform_int_distribution<int> step(-n - 10, n + 10);
    FrameRange prev = m.currentRange;
    m.computeUpdate(prev, m.filledRange, true);
    for (int round = 0; round < 400; ++round) {
        for (int i = 0; i < 2; ++i) {
            const FrameRange r = m.updateRange(i);
            for (int c = r.start; c < r.end; ++c)
                ring[m.ringSlot(c)] = c;
        }
        for (int c = m.currentRange.start; c < m.currentRange.end; ++c)
            ASSERT_EQ(ring[m.ringSlot(c)], c) << "round " << round;
        // Must follow the writes above, since it discards the pending ranges.
        m.reset();
        prev = m.currentRange;
        // Every fifth round takes the full step; the others divide it by 8, giving at most 9
        // columns or no move.
        int s = prev.start + (round % 5 == 0 ? step(rng) : step(rng) / 8);
        if (s < 0)
            s = 0;
        m.currentRange = {s, s + n};
        m.computeUpdate(prev, m.filledRange, false);
    }
}

TEST(FrameToPixel, RoundsAndClampsLeftOfTheOrigin)
{
    FrameToPixel map;
    map.origin = 100.0;
    map.scale = 0.1;
    map.pixelOffset = 0.0;
    // Halves round up: frame 105 lies at 0.5 and gives 1, 115 at 1.5 gives 2. Frame 0 would land
    // at -10 and is clamped to 0.
    struct Case { double frame; int pixel; } cases[] = {{0.0, 0}, {104.0, 0}, {105.0, 1}, {115.0, 2}, {200.0, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(map.toPixel(c.frame), c.pixel) << c.frame;
}

} // namespace
