// The frequency-view model input: merging of pending changes, the analysis grid, and following a
// play position in scrolling and paging mode.

#include "views/AnalyzerDisplayModes.h"

#include "engine/signal/dsp/FrameRange.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"

#include <gtest/gtest.h>

namespace FreqViewModelInputTestDetail {

struct MergeCase
{
    FreqViewChangeLevel own;
    FreqViewChangeLevel other;
    FreqViewChangeLevel merged;
};

// A spectrogram model input of width columns at the given hop over a long file.
FreqViewModelInput spectrogramInput(int width, int hop, int fileLength)
{
    FreqViewModelInput in;
    in.displayMode = AnalyzerDisplayModes::spectrogram();
    in.width = width;
    in.frameLength = 512;
    in.hopSize = hop;
    in.setFileLength(fileLength);
    in.requestedColumns = in.shownColumns = FrameRange(0, width);
    in.clearChanges();
    return in;
}

} // namespace FreqViewModelInputTestDetail

using namespace FreqViewModelInputTestDetail;

TEST(FreqViewModelInput, MergingKeepsTheStrongerChange)
{
    using L = FreqViewChangeLevel;
    for (const MergeCase c : {MergeCase{L::RangeChanged, L::HoverMoved, L::RangeChanged},
                              MergeCase{L::CursorMoved, L::DisplayChanged, L::DisplayChanged},
                              MergeCase{L::NothingPending, L::NothingPending, L::NothingPending},
                              MergeCase{L::ScaleChanged, L::AverageReady, L::ScaleChanged}}) {
        FreqViewModelInput own;
        own.clearChanges();
        own.invalidate(c.own);
        FreqViewModelInput other;
        other.clearChanges();
        other.invalidate(c.other);
        other.analysisChanged = c.other < c.own;
        own.analysisChanged = !other.analysisChanged;
        other.width = 123;
        own.mergeFrom(other);
        EXPECT_EQ(own.changeLevel, c.merged) << static_cast<int>(c.own) << " + " << static_cast<int>(c.other);
        EXPECT_TRUE(own.analysisChanged);
        EXPECT_EQ(own.width, 123);
    }
}

TEST(FreqViewModelInput, SameHopChangesNothingNotEvenTheLevel)
{
    FreqViewModelInput in = spectrogramInput(400, 64, 100000);
    in.ltasDuration = 1.0f;
    in.ltasColumns = 77;
    in.setHopSize(64);
    EXPECT_EQ(in.changeLevel, FreqViewChangeLevel::NothingPending);
    EXPECT_FALSE(in.analysisChanged);
    EXPECT_EQ(in.ltasColumns, 77);

    in.setHopSize(100);
    EXPECT_EQ(in.changeLevel, FreqViewChangeLevel::GridChanged);
    EXPECT_TRUE(in.analysisChanged);
    EXPECT_EQ(in.fileColumns, 1000);
    EXPECT_EQ(in.ltasColumns, 0);
}

TEST(FreqViewModelInput, FewFramesPerViewAlwaysScrollSmoothly)
{
    struct Case
    {
        int hop;
        int scrollType;
        bool smooth;
    };
    // 400 x 64 / 2048 = 12 frames per view: the user's choice; 400 x 61 / 2048 = 11: always smooth.
    for (const Case c : {Case{64, 1, false}, Case{64, 0, true}, Case{61, 1, true}, Case{61, 0, true}}) {
        FreqViewModelInput in;
        in.width = 400;
        in.frameLength = 2048;
        in.hopSize = 1;
        in.setScrollType(c.scrollType);
        in.setHopSize(c.hop);
        EXPECT_EQ(in.smoothScrolling, c.smooth) << c.hop << " type " << c.scrollType;
        in.setScrollType(c.scrollType);
        EXPECT_EQ(in.smoothScrolling, c.smooth) << c.hop << " type " << c.scrollType;
    }
}

TEST(FreqViewModelInput, PlayFromTheStartStaysUntilTheCentreThenMoves)
{
    FreqViewModelInput in = spectrogramInput(100, 10, 100000);
    for (int p = 0; p < 500; p += 37) {
        in.followPlayPosition(p);
        EXPECT_EQ(in.requestedColumns, FrameRange(0, 100)) << p;
        EXPECT_EQ(in.followState, 0) << p;
    }
    in.followPlayPosition(520);
    EXPECT_EQ(in.followState, 1);
    EXPECT_EQ(in.requestedColumns, FrameRange(2, 102));
    EXPECT_LT(in.changeLevel, FreqViewChangeLevel::SelectionChanged);
    in.shownColumns = in.requestedColumns;
    in.followPlayPosition(700);
    EXPECT_EQ(in.requestedColumns, FrameRange(20, 120));
    EXPECT_DOUBLE_EQ(in.timeRange[0], 200.0);
}

TEST(FreqViewModelInput, JumpOutsideRecentresUnlessThatStartsBeforeZero)
{
    FreqViewModelInput in = spectrogramInput(100, 10, 100000);
    in.requestedColumns = in.shownColumns = FrameRange(300, 400);
    in.lastPosition = 3000;
    in.followPlayPosition(20005);
    EXPECT_EQ(in.followState, 1);
    EXPECT_EQ(in.requestedColumns, FrameRange(1950, 2050));
    EXPECT_FLOAT_EQ(in.followFraction, 0.5f);

    in.requestedColumns = in.shownColumns = FrameRange(300, 400);
    in.followState = 0;
    in.lastPosition = 3000;
    in.followPlayPosition(100);
    EXPECT_EQ(in.requestedColumns, FrameRange(0, 100));
}

TEST(FreqViewModelInput, PageModeTurnsExactlyOnePage)
{
    FreqViewModelInput in = spectrogramInput(100, 10, 100000);
    in.preferSmoothScrolling = false;
    in.smoothScrolling = false;
    in.followPlayPosition(999);
    EXPECT_EQ(in.requestedColumns, FrameRange(0, 100));
    in.followPlayPosition(1000);
    EXPECT_EQ(in.requestedColumns, FrameRange(100, 200));
    EXPECT_EQ(in.followState, 0);
    EXPECT_DOUBLE_EQ(in.timeRange[0], 1000.0);
    EXPECT_DOUBLE_EQ(in.timeRange[1], 2000.0);
}

TEST(FreqViewModelInput, RecordingCountsHalfAFrameMore)
{
    FreqViewModelInput in;
    in.frameLength = 512;
    in.hopSize = 512;
    in.setFileLength(5120);
    EXPECT_EQ(in.fileColumns, 10);
    in.setIsRecording(true);
    EXPECT_EQ(in.fileColumns, (5120 + 256) / 512);
    in.hopSize = 128;
    EXPECT_EQ(in.analysableLength(), 5120 + 256 + 128 - 512);
}

TEST(FreqViewModelInput, HoverAndCursor)
{
    FreqViewModelInput in = spectrogramInput(100, 10, 5000);
    in.commitRequestedRange();
    EXPECT_EQ(in.setHoverPixel(-1), -1);
    EXPECT_EQ(in.setHoverPixel(100000), 5000);
    EXPECT_EQ(in.setHoverPixel(50), 500);
    EXPECT_EQ(in.changeLevel, FreqViewChangeLevel::HoverMoved);
    EXPECT_EQ(in.setHoverSample(250), 25);

    in.followState = 1;
    in.setCursorSample(500); // exactly the centre column
    EXPECT_EQ(in.followState, 1);
    in.setCursorSample(700);
    EXPECT_EQ(in.followState, 0);
    EXPECT_EQ(in.lastPosition, 700);
}

TEST(FreqViewModelInput, ModeChangeEntersTheNewMode)
{
    AnalyzerDisplayModes::installProvider();
    FreqViewModelInput in = spectrogramInput(100, 10, 100000);
    in.timeRange[0] = 0;
    in.timeRange[1] = 1000;
    EXPECT_FALSE(in.setDisplayMode(2, 0));
    EXPECT_TRUE(in.setDisplayMode(1, 0));
    EXPECT_EQ(in.displayMode, AnalyzerDisplayModes::spectrum());
    EXPECT_TRUE(in.rangeRestart);
    EXPECT_EQ(in.hopSize, 512);
    EXPECT_EQ(in.requestedColumns.length(), 1);
    EXPECT_EQ(in.shownColumns, in.requestedColumns);
    EXPECT_LE(in.changeLevel, FreqViewChangeLevel::DisplayChanged);
}

TEST(FreqViewModelInput, RangeOperationsFitHopAndColumns)
{
    FreqViewModelInput in = spectrogramInput(100, 10, 100000);
    EXPECT_EQ(in.setVisibleRange(FrameRange(1000, 3000)), 1000);
    EXPECT_EQ(in.hopSize, 20);
    EXPECT_EQ(in.requestedColumns, FrameRange(50, 150));

    in = spectrogramInput(100, 10, 100000);
    in.showAround(5000, 500);
    EXPECT_EQ(in.requestedColumns, FrameRange(450, 550));

    FrameRange page, next;
    in = spectrogramInput(100, 10, 100000);
    in.pageContaining(2500, page, next);
    EXPECT_EQ(page, FrameRange(2000, 3000));
    EXPECT_EQ(next, FrameRange(3000, 4000));
    in.pageContaining(-1, page, next);
    EXPECT_EQ(page, FrameRange(-1000, 0));

    in.shownColumns = in.requestedColumns = FrameRange(100, 200);
    in.scrollBy(1);
    EXPECT_EQ(in.shownColumns, FrameRange(110, 210));
    in.shownColumns = FrameRange(0, 100);
    in.scrollBy(-1);
    EXPECT_EQ(in.shownColumns, FrameRange(0, 100));

    in = spectrogramInput(100, 10, 500);
    in.zoomOutAt(250);
    EXPECT_EQ(in.hopSize, 10);
    EXPECT_EQ(in.requestedColumns, FrameRange(0, 100));
}

TEST(FreqViewModelInput, FollowingStopsAtThePlayRangeEnd)
{
    FreqViewModelInput in = spectrogramInput(100, 10, 100000);
    in.requestedColumns = in.shownColumns = FrameRange(400, 500);
    in.playRange = FrameRange(0, 5000);
    in.lastPosition = 4500;
    in.followPlayPosition(4990);
    EXPECT_EQ(in.requestedColumns, FrameRange(400, 500));
    EXPECT_EQ(in.followState, 0);

    // Without the play range the same step recentres.
    in.playRange = FrameRange();
    in.lastPosition = 4500;
    in.followPlayPosition(4990);
    EXPECT_EQ(in.requestedColumns, FrameRange(449, 549));
    EXPECT_EQ(in.followState, 1);
}
