/*
 * Checks how a visible time range becomes columns of a wave display, and how the time range and
 * the frequency view's input move each other. The output tests set up a range, call update to
 * derive scale and column ranges, then computeColumns to fill a ring of columns. Reads counted in
 * the memory source show which columns were really computed. Changes stay pending until
 * markHandled, so a test with several steps calls it between them. The remaining tests cover
 * marker pairs, fitting the range to requested columns, and following a recording.
 */
#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "engine/control/viewmodel/WaveViewModelOutput.h"

#include "fakes/MemorySource.h"

#include <gtest/gtest.h>

namespace {

// The range is spread over 1000 columns and a fraction is rounded up: 12001 frames give 12.001,
// hence 13. Samples are shown up to 12 frames per column, the summary from 13 on.
TEST(WaveViewModelOutput, FramesPerColumnAndMode)
{
    struct Case { int frames; double perColumn; bool summary; } cases[] = {
        {12000, 12.0, false}, {12001, 13.0, true}, {5000, 5.0, false}, {256000, 256.0, true},
    };
    MemorySource src(std::vector<float>(300000, 0.1f), 1, 48000);
    WaveViewData data(&src);
    ASSERT_TRUE(data.generate(nullptr, nullptr));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        TimeRangeModel tr;
        tr.maximumWidth = 1000;
        tr.width = 1000;
        tr.wholeFramesFlag = false;
        tr.range = {0, c.frames};
        WaveViewModelOutput out(&data);
        out.update(tr, -1);
        EXPECT_DOUBLE_EQ(out.framesPerColumn, c.perColumn);
        EXPECT_EQ(out.summaryMode, c.summary);
    }
}

// Columns that stay visible are reused from the ring, so a scroll by 7 reads 7 new columns and
// keeps 993.
TEST(WaveViewModelOutput, ScrollingByKColumnsComputesKColumns)
{
    std::vector<float> s(400000);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<float>((i % 997) / 997.0);
    MemorySource src(s, 1, 48000);
    WaveViewData data(&src);
    ASSERT_TRUE(data.generate(nullptr, nullptr));
    // 20 frames per column is above 12 but below a block of 256, so a column comes from the
    // summary mode yet is read from the source.
    const int h = 20;
    TimeRangeModel tr;
    tr.maximumWidth = 1000;
    tr.width = 1000;
    tr.range = {0, 1000 * h};
    WaveViewModelOutput out(&data);
    out.update(tr, -1);
    out.computeColumns();
    // Both sides must be marked as handled; otherwise the next update would still see the first
    // full change and not just the scroll.
    out.markHandled();
    tr.markHandled();
    for (int k : {1, 7, 300}) {
        SCOPED_TRACE(k);
        tr.setRange({tr.range.start + k * h, tr.range.end + k * h});
        const int reads = src.reads;
        out.update(tr, -1);
        out.computeColumns();
        EXPECT_EQ(src.reads - reads, k); // one read per new column of 20 frames
        // Every visible column holds its own frames, wherever the ring put it.
        for (int c = out.currentRange.start; c < out.currentRange.end; ++c)
            ASSERT_EQ(out.columns[static_cast<std::size_t>(out.ringSlot(c))].firstFrame, c * h) << c;
        out.markHandled();
        tr.markHandled();
    }
}

TEST(WaveViewModelOutput, EmptyTimeRangeComputesNothing)
{
    MemorySource src(std::vector<float>(1000, 0.1f), 1, 48000);
    WaveViewData data(&src);
    ASSERT_TRUE(data.generate(nullptr, nullptr));
    TimeRangeModel tr;
    tr.maximumWidth = 100;
    tr.width = 100;
    tr.range = {500, 500};
    WaveViewModelOutput out(&data);
    out.update(tr, -1);
    EXPECT_TRUE(out.currentRange.isEmpty());
    EXPECT_TRUE(out.limitRange.isEmpty());
    // Counted after update, so the check concerns computeColumns alone.
    const int reads = src.reads;
    out.computeColumns();
    EXPECT_EQ(src.reads, reads);
}

// Only frames whose marking changed are redrawn. Moving 100-200 to 150-260 unmarks 100-150 and
// newly marks 200-260, while 150-200 stays as it is. A single changed stretch goes into the first
// range and leaves the second empty.
TEST(WaveViewModelOutput, RedrawRangesOfAMovedMarkerPair)
{
    struct Case { FrameRange before, after, first, second; } cases[] = {
        {{100, 200}, {150, 260}, {100, 150}, {200, 260}},
        {{100, 200}, {300, 400}, {100, 200}, {300, 400}},
        {{100, 200}, {100, 250}, {200, 250}, {}},
    };
    for (const Case& c : cases) {
        TimeRangeModel tr;
        tr.previousMarkerPair = c.before;
        tr.markerPair = c.after;
        FrameRange out[2];
        WaveViewModelOutput::redrawRanges(tr, out);
        EXPECT_EQ(out[0], c.first);
        EXPECT_EQ(out[1], c.second);
    }
}

} // namespace

namespace {

TEST(TimeRangeModel, MarkerPairKeepsItsEdgeInTheFrequencyView)
{
    // Columns 10 to 20 at a hop of 100 show frames 1000 to 2000, and the margin passed below is
    // 500. In the last case the view must end at 800 + 500 = 1300, which gives columns 3 to 13.
    struct Case { int kind; FrameRange pair; FrameRange requestedColumns; } cases[] = {
        {0, {5000, 6000}, {10, 20}},         // only marked
        {-2, {5000, 6000}, {45, 55}},        // start = 5000 - 500
        {-1, {5000, 6000}, {45, 55}},        // start = 500 + 1000 + 5000 - 2000
        {1, {5000, 6000}, {55, 65}},         // end = 500 + 6000
        {2, {5000, 6000}, {10, 20}},         // right edge inside: stays
        {2, {500, 800}, {3, 13}},            // x = 800 - 1000 - 500 < 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        FreqViewModelInput input;
        input.hopSize = 100;
        input.setFileLength(100000);
        input.requestColumns({10, 20});
        input.commitRequestedRange();
        input.clearChanges();
        TimeRangeModel tr(&input);
        tr.markHandled();
        tr.setMarkerPair(c.pair, c.kind, 500);
        EXPECT_EQ(input.selection, c.pair);
        // A smaller level is the stronger one, so a move of the view may go beyond the mere change
        // of selection.
        EXPECT_LE(input.changeLevel, FreqViewChangeLevel::SelectionChanged);
        // Holds for each kind, even where the requested columns stay put.
        EXPECT_EQ(tr.changeLevel, TimeChangeLevel::RangeMoved);
        EXPECT_EQ(input.requestedColumns, c.requestedColumns);
    }
}

TEST(TimeRangeModel, ClampToRequestedColumns)
{
    // A requested range longer than the visible one is taken whole; otherwise the visible length
    // is kept. Columns 20 to 25 are frames 2000 to 2500, so 3000-4000 moves to start at 2000.
    // Columns 12 to 18 end at 1800, so 1000-2000 moves back to 800-1800.
    struct Case { FrameRange visible, requested, result; } cases[] = {
        {{0, 1000}, {0, 20}, {0, 2000}},         // requested wider: take it
        {{3000, 4000}, {20, 25}, {2000, 3000}},  // requested starts before
        {{1000, 2000}, {5, 15}, {500, 1500}},    // visible end after requested end
        {{1000, 2000}, {0, 5}, {0, 1000}},       // requested narrower and earlier: keep the length
        {{1000, 2000}, {12, 18}, {800, 1800}},   // visible end after the requested end
    };
    for (const Case& c : cases) {
        FreqViewModelInput input;
        input.hopSize = 100;
        input.setFileLength(100000);
        // Set without a commit, since the clamp goes by the requested columns.
        input.requestedColumns = c.requested;
        TimeRangeModel tr(&input);
        tr.range = c.visible;
        tr.markHandled();
        tr.clampToRequested();
        EXPECT_EQ(tr.range, c.result);
    }
}

} // namespace

namespace {

// The range grows in jumps ahead of the recording, so it need not change with each new piece. The
// view's 50 columns of 100 frames give a jump of 5000.
TEST(TimeRangeModel, FollowingARecordingGrowsTheRangeAheadAndMovesTheCursor)
{
    FreqViewModelInput input;
    input.hopSize = 100;
    input.width = 50;
    input.requestedColumns = {0, 50};
    TimeRangeModel linked;
    TimeRangeModel tr(&input, &linked);
    tr.range = {0, 10000};
    // At 15000 the recording only just reaches the excluded end of the range, and that already
    // makes it grow; 1.2 x 15000 would be just 18000.
    struct Step { int frames; FrameRange range; int cursor; } steps[] = {
        {9000, {0, 10000}, 9000},   // still inside: the range stays
        {12000, {0, 15000}, 12000}, // past the end: max(5000, 10000 + 50 x 100, 12000)
        {13000, {0, 15000}, 13000},
        {15000, {0, 20000}, 15000}, // 15000 + 5000 beats 1.2 x 15000
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.frames);
        // Both records are cleared before each step, so the levels checked below come from that
        // step, even when the range stays.
        tr.markHandled();
        linked.markHandled();
        tr.followRecording(s.frames, true, 0);
        EXPECT_EQ(input.fileLength, s.frames);
        EXPECT_EQ(tr.range, s.range);
        EXPECT_EQ(tr.cursorFrame, s.cursor);
        EXPECT_EQ(tr.changeLevel, TimeChangeLevel::RangeMoved);
        EXPECT_EQ(linked.changeLevel, TimeChangeLevel::RangeMoved);
    }
    // A last argument other than 0 sets the cursor; the 0 in the steps above lets it follow the
    // recorded length.
    tr.followRecording(16000, true, 777);
    EXPECT_EQ(tr.cursorFrame, 777);
}

} // namespace
