/*
 * Cuts small rectangles into panes by hand and checks the part rectangles, border ids and hit
 * results that come out. A split can name an earlier split as its parent and choose that split's
 * first (left or top) or second part to cut, so parents are added before their children. Parts and
 * lines that need no id get -1. The last test stands apart and checks only flag bits.
 */
#include "views/document/HitTestGrid.h"

#include <gtest/gtest.h>

namespace HitTestGridTestDetail {

// Each call gives a new grid without splits, so the cases of a loop do not affect one another. The
// tolerance of 2 set here decides the hit ranges the tests expect.
HitTestGrid gridOver(int right, int bottom)
{
    HitTestGrid grid(73);
    grid.setTolerance(2);
    grid.reset(GridRect{0, 0, right, bottom}, 73);
    return grid;
}

struct HorizontalCase
{
    int size;
    GridRect first;
    GridRect second;
    int border;
};

TEST(HitTestGrid, HorizontalSplitPlacesItsLineAndDropsBordersOfEmptyParts)
{
    // A positive size counts from the top, a negative one from the bottom: in a height of 50, 20
    // puts the line at 20 and -20 puts it at 30. Sizes past the bottom are held there, so 500 acts
    // like 50.
    const HorizontalCase cases[] = {
        {20, {0, 0, 100, 20}, {0, 20, 100, 50}, 7},
        {-20, {0, 0, 100, 30}, {0, 30, 100, 50}, 7},
        {0, {0, 0, 0, 0}, {0, 0, 100, 50}, -1},
        {50, {0, 0, 100, 50}, {0, 0, 0, 0}, -1},
        {500, {0, 0, 100, 50}, {0, 0, 0, 0}, -1},
        // The line at the top: a first part of height 0 that is not zeroed, border kept.
        {-500, {0, 0, 100, 0}, {0, 0, 100, 50}, 7},
    };
    for (const HorizontalCase& c : cases) {
        HitTestGrid grid = gridOver(100, 50);
        grid.addSplit(1, false, c.size, 7, -1, 0, 3, 4, 0);
        GridRect first, second;
        ASSERT_TRUE(grid.splitRects(1, first, second));
        EXPECT_EQ(first, c.first) << "size " << c.size;
        EXPECT_EQ(second, c.second) << "size " << c.size;
        EXPECT_EQ(grid.splits().back().border, c.border) << "size " << c.size;
        EXPECT_EQ(grid.item(3).rect, c.first);
        EXPECT_EQ(grid.item(4).rect, c.second);
    }
}

TEST(HitTestGrid, FractionSizesRoundHalfAwayFromZero)
{
    struct Case
    {
        bool vertical;
        int right, bottom;
        double fraction;
        int expectedPosition;
    };
    // In the last case -0.5 of 5 gives a size of -2.5, which is rounded to -3 and then taken from
    // the bottom, so the line is at 2. Rounding the final position of 2.5 would give 3.
    const Case cases[] = {
        {true, 1000, 10, 0.618, 618},
        {false, 10, 101, -0.25, 101 - 25},
        {false, 10, 5, -0.5, 5 - 3},
    };
    for (const Case& c : cases) {
        HitTestGrid grid = gridOver(c.right, c.bottom);
        grid.addSplitFraction(1, c.vertical, c.fraction, -1, -1, 0, -1, -1, 0);
        EXPECT_EQ(grid.splits().back().position, c.expectedPosition) << c.fraction;
    }
}

TEST(HitTestGrid, LineIsHitWithinTheTolerance)
{
    HitTestGrid grid = gridOver(600, 400);
    grid.addSplit(1, true, 300, 5, -1, 0, 0, 1, 0);
    for (int x = 290; x <= 310; ++x) {
        int pane = 99;
        const int border = grid.hitTest(x, 200, pane);
        if (x >= 298 && x <= 302) {
            EXPECT_EQ(border, 5) << x;
        } else {
            EXPECT_EQ(border, -1) << x;
            EXPECT_EQ(pane, x < 300 ? 0 : 1) << x;
        }
    }
}

TEST(HitTestGrid, FrameBarPartIsHitAnywhereInside)
{
    HitTestGrid grid = gridOver(600, 400);
    grid.addSplit(1, false, 200, -1, -1, 0, -1, -1, 0);
    grid.addSplit(2, false, -8, 6, 1, 0, -1, 33, 2);  // bar from y 192 to 200
    int pane = 0;
    // y 196 is 4 away from both edges of the bar, beyond the tolerance of 2, so this hit comes
    // from being inside.
    EXPECT_EQ(grid.hitTest(590, 196, pane), 6);
    EXPECT_EQ(grid.hitTest(5, 193, pane), 6);
    EXPECT_EQ(grid.hitTest(5, 180, pane), -1);
}

TEST(HitTestGrid, PointOutsideBoundsHitsNothing)
{
    HitTestGrid grid = gridOver(100, 50);
    grid.addSplit(1, false, 20, -1, -1, 0, 3, 4, 0);
    int pane = 7;
    EXPECT_EQ(grid.hitTest(101, 10, pane), -1);
    EXPECT_EQ(pane, -1);
    pane = 7;
    EXPECT_EQ(grid.hitTest(10, -1, pane), -1);
    EXPECT_EQ(pane, -1);
    // The edges themselves are inside.
    EXPECT_EQ(grid.hitTest(100, 50, pane), -1);
    EXPECT_EQ(pane, 4);
}

TEST(HitTestGrid, NestedSplitsFindTheirPane)
{
    HitTestGrid grid = gridOver(400, 300);
    grid.addSplit(10, false, 100, -1, -1, 0, 1, -1, 0);
    grid.addSplit(11, true, 150, -1, 10, 1, 2, 3, 0);
    int pane = -1;
    EXPECT_EQ(grid.hitTest(50, 50, pane), -1);
    EXPECT_EQ(pane, 1);
    EXPECT_EQ(grid.hitTest(50, 200, pane), -1);
    EXPECT_EQ(pane, 2);
    EXPECT_EQ(grid.hitTest(300, 200, pane), -1);
    EXPECT_EQ(pane, 3);
    EXPECT_EQ(grid.item(3).rect, (GridRect{150, 100, 400, 300}));
}

TEST(HitTestGrid, UnknownIdsLeaveRectanglesAndCutBounds)
{
    HitTestGrid grid = gridOver(100, 50);
    GridRect first{1, 2, 3, 4}, second{5, 6, 7, 8};
    EXPECT_FALSE(grid.splitRects(42, first, second));
    EXPECT_EQ(first, (GridRect{1, 2, 3, 4}));
    EXPECT_EQ(second, (GridRect{5, 6, 7, 8}));

    // Parent 999 does not exist, so the part number 1 has no effect: the whole bounds are cut and
    // the parent is stored as -1.
    grid.addSplit(3, true, 40, -1, 999, 1, 0, 1, 0);
    EXPECT_EQ(grid.item(0).rect, (GridRect{0, 0, 40, 50}));
    EXPECT_EQ(grid.splits().back().parent, -1);
}

TEST(HitTestGrid, UniteBorderPartsGrowsAndClips)
{
    HitTestGrid grid = gridOver(300, 200);
    grid.addSplit(1, true, 100, -1, -1, 0, -1, -1, 0);
    grid.addSplit(2, true, 5, 8, 1, 1, 36, -1, 1);     // bar x 100..105 full height
    grid.addSplit(3, false, 60, -1, 1, 0, -1, -1, 0);
    grid.uniteBorderParts(8, 37, 0, 3);
    EXPECT_EQ(grid.item(37).rect, (GridRect{100, 0, 105, 200}));
    // No split has border 99, so the result starts as an empty rectangle at the origin. Growing it
    // by 2 gives -2 to 2, and clipping leaves 0 to 2.
    grid.uniteBorderParts(99, 38, 2, 2);
    EXPECT_EQ(grid.item(38).rect, (GridRect{0, 0, 2, 2}));
}

TEST(HitTestGrid, BorderRegionSpansTheParentsOfBarParts)
{
    HitTestGrid grid = gridOver(300, 200);
    grid.addSplit(1, false, 120, -1, -1, 0, -1, -1, 0);
    grid.addSplit(2, false, -5, 6, 1, 0, -1, 33, 2);
    GridRect region;
    bool horizontal = false;
    ASSERT_TRUE(grid.borderRegion(6, 0, region, horizontal));
    EXPECT_TRUE(horizontal);
    EXPECT_EQ(region, (GridRect{0, 0, 300, 200}));
    // Unlike splitRects, a failed lookup clears its output: region still held the result from
    // above.
    EXPECT_FALSE(grid.borderRegion(11, 0, region, horizontal));
    EXPECT_EQ(region, GridRect{});
}

TEST(HitTestGrid, BorderRegionOfSeveralSegmentsTakesTheNamedSplitsExtent)
{
    HitTestGrid grid = gridOver(400, 300);
    grid.addSplit(1, false, 100, -1, -1, 0, -1, -1, 0);
    grid.addSplit(2, true, 200, -1, 1, 0, -1, -1, 0);
    grid.addSplit(3, true, 5, 8, 2, 1, 27, -1, 1);
    grid.addSplit(4, true, 200, -1, 1, 1, -1, -1, 0);
    grid.addSplit(5, true, 5, 8, 4, 1, 35, -1, 1);
    GridRect region;
    bool horizontal = true;
    // Both bars carry border 8, one above y 100 and one below it. Along the line their extents
    // join to 0 to 300.
    ASSERT_TRUE(grid.borderRegion(8, 3, region, horizontal));
    EXPECT_FALSE(horizontal);
    EXPECT_EQ(region.top, 0);
    EXPECT_EQ(region.bottom, 300);
    // Across the line only the named segment's extent counts.
    EXPECT_EQ(region.left, 200);
    EXPECT_EQ(region.right, 400);
}

TEST(HitTestGrid, ScaleOrientationKeepsOtherBits)
{
    HitTestGrid::PaneRecord record;
    record.flags = 4;
    HitTestGrid::setScaleOrientation(record, true);
    EXPECT_EQ(record.flags, 7);
    // This starts from 7, so the bit of value 2 has to be cleared, while the 1 is set either way
    // and the 4 stays.
    HitTestGrid::setScaleOrientation(record, false);
    EXPECT_EQ(record.flags, 5);
}

} // namespace HitTestGridTestDetail
