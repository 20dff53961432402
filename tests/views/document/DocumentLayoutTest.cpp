/*
 * Checks how a document window's area is divided among its panes. A test fills a
 * DocumentLayoutInput, mostly from bareInput, lets DocumentLayout::run write the rectangles into a
 * HitTestGrid, and then reads them back by item number, asks hitTest which draggable border lies
 * under a point, or looks at the visibility bits run returns. Those bits can differ from the ones
 * passed in, because run corrects them to suit the session and display mode. Rectangles are
 * half-open, so a neighbour starts at the coordinate where the previous one ends.
 */
#include "views/document/DocumentLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace DocumentLayoutTestDetail {

// A spectrogram-only document without timeline, short-term views or scales: the main region is
// the whole area, so each test switches on just what it looks at.
DocumentLayoutInput bareInput(int width, int height)
{
    DocumentLayoutInput in;
    in.area = GridRect{0, 0, width, height};
    // With no bits set the optional panes stay hidden; a test assigns the bits of the panes it
    // wants.
    in.visibility = 0;
    in.spectrogramFrequencyVertical = false;
    in.spectrumFrequencyVertical = false;
    in.showsTimeScale = true;
    in.displayShortTermAudio = false;
    in.displayShortTermDAudio = false;
    return in;
}

// The sizes are tied to the scale by rounding that differs: at 1.25 the frame's 6.25 becomes 6 and
// the gap's 3.75 becomes 4, while the piano's 87.5 is cut to 87.
TEST(DocumentLayout, FrameGapAndPianoFollowThePixelScale)
{
    struct Case
    {
        double scale;
        int frame, gap, piano;
    };
    const Case cases[] = {{1.0, 5, 3, 70}, {1.25, 6, 4, 87}, {1.5, 8, 5, 105}};
    for (const Case& c : cases) {
        EXPECT_EQ(DocumentLayout::frameWidth(c.scale), c.frame) << c.scale;
        EXPECT_EQ(DocumentLayout::gapWidth(c.scale), c.gap) << c.scale;
        HitTestGrid tree(73);
        DocumentLayoutInput in = bareInput(800, 600);
        in.scale = c.scale;
        in.visibility = 0x1;  // piano along the horizontal frequency axis
        DocumentLayout::run(in, tree);
        EXPECT_EQ(tree.item(2).rect.height(), c.piano) << c.scale;
        // The metrics are reached through a static call rather than the tree, so they must be read
        // after run and before the next case lays out at another scale.
        EXPECT_EQ(DocumentViewMetrics::current().pianoThickness, c.piano);
        // The frame bar between the strips and the spectrogram is F high.
        EXPECT_EQ(tree.item(0).rect.width(), 800);
    }
}

struct StripCase
{
    const char* name;
    int timelineHeight;  // height of the region the strips share
    bool egg1, egg2, rate, extent;
    std::vector<int> stripHeights;  // shown strips in table order
};

// Heights that do not divide evenly must still add up to the region without a lost or extra pixel,
// for example 24 + 27 + 26 + 26 = 103.
TEST(DocumentLayout, TimelineStripsShareTheirRegionExactly)
{
    const StripCase cases[] = {
        {"three strips in 100", 100, true, false, true, false, {32, 34, 34}},
        {"four strips in 103", 103, true, true, true, false, {24, 27, 26, 26}},
        {"five strips in 200", 200, true, true, true, true, {38, 41, 41, 40, 40}},
    };
    for (const StripCase& c : cases) {
        HitTestGrid tree(73);
        // The area is sized backwards from the wanted strip region: for 100 it is 4 * 105 = 420
        // high, a quarter of that is 105, and the 5 pixel frame bar leaves 100.
        DocumentLayoutInput in = bareInput(640, 4 * (c.timelineHeight + 5));
        in.waveViewHeight2 = 0.25;
        // The two EGG strips share one bit and rate and extent share another; the four flags below
        // then choose the single strips within each pair.
        in.visibility = 0x80 | (c.egg1 || c.egg2 ? 0x10000 : 0) | (c.rate || c.extent ? 0x8000000 : 0);
        in.eggHistoryShowWavegram = c.egg1;
        in.eggHistoryShowDEggWavegram = c.egg2;
        in.showRate = c.rate;
        in.showExtent = c.extent;
        DocumentLayout::run(in, tree);

        // Pairs the split node that cuts a strip off the region with the view pane inside it, from
        // top to bottom. The order matters, since the last shown strip supplies the bottom edge
        // compared after the loop.
        const struct
        {
            bool shown;
            int stripId, viewPane;
        } strips[] = {{true, 47, 49}, {c.egg1, 51, 55}, {c.egg2, 55, 59}, {c.rate, 59, 64}, {c.extent, 63, 68}};
        std::vector<int> heights;
        int total = 0;
        int bottom = 0;
        for (const auto& strip : strips) {
            // A hidden strip must leave its pane with an all-zero rectangle, and it adds nothing
            // to the heights.
            if (!strip.shown) {
                EXPECT_TRUE(tree.item(strip.viewPane).rect.isZero()) << c.name << " pane " << strip.viewPane;
                continue;
            }
            GridRect first, second;
            ASSERT_TRUE(tree.splitRects(strip.stripId, first, second));
            heights.push_back(first.height());
            total += first.height();
            bottom = first.bottom;
            EXPECT_EQ(tree.item(strip.viewPane).rect.bottom, first.bottom) << c.name;
        }
        EXPECT_EQ(heights, c.stripHeights) << c.name;
        EXPECT_EQ(total, c.timelineHeight) << c.name;
        // The strips end on the frame bar under them.
        EXPECT_EQ(bottom, tree.item(33).rect.top) << c.name;
    }
}

// A quarter of 40 is 10, and the frame bar takes 5, so five strips have 5 pixels between them and
// cannot all be visible.
TEST(DocumentLayout, StripsOfATooLowRegionComeOutShorterOrEmpty)
{
    HitTestGrid tree(73);
    DocumentLayoutInput in = bareInput(640, 40);  // 10 pixels of strips, 5 of them frame
    in.waveViewHeight2 = 0.25;
    in.visibility = 0x80 | 0x10000 | 0x8000000;
    DocumentLayout::run(in, tree);
    const int regionBottom = tree.item(33).rect.top;
    int sum = 0;
    for (int view : {49, 55, 59, 64, 68}) {
        const GridRect r = tree.item(view).rect;
        EXPECT_LE(r.bottom, regionBottom) << view;
        // A squeezed pane may come out with a negative height, which must not offset the height of
        // the others in the sum.
        sum += std::max(0, r.height());
    }
    EXPECT_LE(sum, 5);
    // The last strips get nothing.
    EXPECT_LE(tree.item(68).rect.height(), 0);
}

// The strips' share grows until every shown strip reaches the least strip height, but never past
// kMaxStripsShare of the main region; a share already large enough stays.
TEST(DocumentLayout, StripsShareGrowsToTheLeastStripHeightUpToItsLimit)
{
    struct Case
    {
        const char* name;
        int height;        // of the whole area
        int minimum;       // least strip height
        int least;         // expected: every strip at least this high
        int most;          // expected: every strip at most this high
    };
    // In the second case the quarter share gives 250 - 5 = 245 pixels, about 49 a strip before
    // gaps, so a minimum of 10 changes nothing. In the third, five strips of 60 and the bar would
    // need at least 305 of 400 pixels, so the limit wins and they stay below the minimum.
    const Case cases[] = {
        {"room for all five", 1000, 60, 60, 61},
        {"the share already gives more", 1000, 10, 45, 47},
        {"capped at the limit", 400, 60, 41, 46},
    };
    for (const Case& c : cases) {
        HitTestGrid tree(73);
        DocumentLayoutInput in = bareInput(640, c.height);
        in.waveViewHeight2 = 0.25;
        in.minimumStripHeight = c.minimum;
        in.visibility = 0x80 | 0x10000 | 0x8000000;
        DocumentLayout::run(in, tree);
        for (int view : {49, 55, 59, 64, 68}) {
            EXPECT_GE(tree.item(view).rect.height(), c.least) << c.name << " pane " << view;
            EXPECT_LE(tree.item(view).rect.height(), c.most) << c.name << " pane " << view;
        }
        // The strips, their gaps and the frame bar never take more than the limit.
        EXPECT_LE(tree.item(33).rect.bottom, c.height * DocumentLayoutInput::kMaxStripsShare + 1) << c.name;
    }
}

TEST(DocumentLayout, HiddenTimelineAtTheBottomLeavesTheMainRegionWhole)
{
    HitTestGrid tree(73);
    DocumentLayoutInput in = bareInput(500, 300);
    in.timeRulerOnTop = false;
    in.visibility = 0;  // 0x8 clear
    DocumentLayout::run(in, tree);
    EXPECT_EQ(tree.item(14).rect, (GridRect{0, 0, 500, 300}));
    EXPECT_LE(tree.item(45).rect.height(), 0);
    EXPECT_LE(tree.item(24).rect.height(), 0);
    // The scan runs up to and including the bottom edge, where a collapsed frame bar could still
    // answer as border 7.
    for (int y = 290; y <= 300; ++y) {
        int pane = -1;
        EXPECT_NE(tree.hitTest(250, y, pane), 7) << y;
    }
}

// The share of 65 pixels less the 5 pixel bar leaves 60. The time scale keeps its 15, the ruler
// gets the other 45, and the marker strip gets nothing.
TEST(DocumentLayout, LowTimelineDropsTheMarkerStripBeforeTheTimeScale)
{
    HitTestGrid tree(73);
    DocumentLayoutInput in = bareInput(500, 400);
    in.visibility = 0x8 | 0x40000 | 0x100000;
    in.timeRulerHeight2 = 65.0 / 400.0;
    in.markerFontHeight = 17;
    in.timeScaleHorizontal = 15;
    DocumentLayout::run(in, tree);
    EXPECT_EQ(tree.item(45).rect.height(), 60);
    EXPECT_TRUE(tree.item(38).rect.isZero() || tree.item(38).rect.height() == 0);
    EXPECT_EQ(tree.item(34).rect.height(), 15);
    EXPECT_EQ(tree.item(4).rect.height(), 45);
    // The frame bar between timeline and main region is the draggable border 7.
    const GridRect bar = tree.item(24).rect;
    int pane = -1;
    EXPECT_EQ(tree.hitTest(100, bar.top + 2, pane), 7);
}

TEST(DocumentLayout, TimeRulerPlacementOfTheSessionOverridesTheLayout)
{
    for (int placement : {1, 2}) {
        HitTestGrid tree(73);
        DocumentLayoutInput in = bareInput(500, 400);
        in.visibility = 0x8;
        // The layout option is set to the opposite of what the placement asks for, so the test
        // passes only if the placement wins: 1 is on top, 2 is below.
        in.timeRulerOnTop = placement == 2;
        in.timeRulerPlacement = placement;
        DocumentLayout::run(in, tree);
        const bool onTop = tree.item(4).rect.top < tree.item(14).rect.top;
        EXPECT_EQ(onTop, placement == 1) << placement;
    }
}

// Only 0x4 is requested; 0x20 must be added by run. The column takes the 40 pixels of the
// intensity scale, not the 30 of the time scale, and the spectrogram starts right after it.
TEST(DocumentLayout, HorizontalSpectrogramTimeScaleBringsTheIntensityColumn)
{
    HitTestGrid tree(73);
    DocumentLayoutInput in = bareInput(600, 400);
    in.visibility = 0x4;
    in.timeScaleVertical = 30;
    in.intensityScaleVertical = 40;
    const uint32_t bits = DocumentLayout::run(in, tree);
    EXPECT_TRUE(bits & 0x20);
    EXPECT_TRUE(bits & 0x4);
    EXPECT_LE(tree.item(5).rect.height(), 0);
    EXPECT_EQ(tree.item(6).rect.width(), 40);
    EXPECT_EQ(tree.item(0).rect.left, 40);
    EXPECT_EQ(tree.item(6).flags & 3, 1);  // vertical scale
}

// The spectrogram's keyboard stands upright, so its 70 pixels are a width; the spectrum's
// frequency runs across, so there they are a height.
TEST(DocumentLayout, SpectrumColumnPutsEachKeyboardByItsOwnBit)
{
    for (uint32_t keyboards : {0x1u, 0x200000u}) {
        HitTestGrid tree(73);
        DocumentLayoutInput in = bareInput(1000, 600);
        in.spectrogramFrequencyVertical = true;
        in.spectrumFrequencyVertical = false;
        in.showsSpectrumBeside = true;
        in.showsSpectrum = true;
        in.visibility = keyboards;
        DocumentLayout::run(in, tree);
        EXPECT_GT(tree.item(0).rect.width(), 0);
        EXPECT_GT(tree.item(1).rect.width(), 0);
        EXPECT_GE(tree.item(1).rect.left, tree.item(0).rect.right);
        EXPECT_EQ(tree.item(2).rect.width() > 0, keyboards == 0x1);
        EXPECT_EQ(tree.item(41).rect.height() > 0, keyboards == 0x200000);
        if (keyboards == 0x1)
            EXPECT_EQ(tree.item(2).rect.width(), 70);
        else
            EXPECT_EQ(tree.item(41).rect.height(), 70);
        // The bar between the two columns is border 9.
        const GridRect bar = tree.item(37).rect;
        int pane = -1;
        EXPECT_EQ(tree.hitTest(bar.left + 1, bar.top + 10, pane), 9);
    }
}

// Bits that the session or display mode rules out are cleared even though they were requested, and
// 0x80000 appears without having been requested.
TEST(DocumentLayout, CorrectionsFollowSessionAndDisplayMode)
{
    HitTestGrid tree(73);
    DocumentLayoutInput in = bareInput(600, 400);
    in.visibility = 0x1 | 0x2 | 0x4 | 0x80 | 0x200000 | 0x400000;
    in.pianoAndStaffAllowed = false;
    in.usesSpectrumPainter = true;
    in.showsTimeScale = false;
    in.showsSpectrum = true;
    const uint32_t bits = DocumentLayout::run(in, tree);
    EXPECT_EQ(bits & (0x1 | 0x2 | 0x4 | 0x200000 | 0x400000), 0u);
    EXPECT_TRUE(bits & 0x80000);  // follows the waveform bit
}

// The 0.6 is taken of the full 1005 pixels and goes to item 0, giving 603. The 5 pixel bar
// follows, and the spectrum gets the remaining 397 from 608 on.
TEST(DocumentLayout, SideBySideColumnsShareTheSpectrogramWidth)
{
    HitTestGrid tree(73);
    DocumentLayoutInput in = bareInput(1005, 500);
    in.spectrogramFrequencyVertical = true;
    in.spectrumFrequencyVertical = true;
    in.showsSpectrumBeside = true;
    in.showsSpectrum = true;
    in.secondarySpectrumWidth = 0.6;
    DocumentLayout::run(in, tree);
    EXPECT_EQ(tree.item(0).rect.width(), 603);
    EXPECT_EQ(tree.item(1).rect.left, 608);
    EXPECT_EQ(tree.item(1).rect.right, 1005);
    EXPECT_EQ(tree.item(1).companion, 28);
    // The whole frame bar between them, grown by int(s) above and below, clipped to the area.
    EXPECT_EQ(tree.item(37).rect, (GridRect{603, 0, 608, 500}));
    int pane = -1;
    // The bar is border 8 here, but 9 when the spectrum's frequency runs across. Away from a
    // border hitTest returns -1 and reports the pane through its last argument.
    EXPECT_EQ(tree.hitTest(605, 250, pane), 8);
    EXPECT_EQ(tree.hitTest(300, 250, pane), -1);
    EXPECT_EQ(pane, 0);
}

} // namespace DocumentLayoutTestDetail
