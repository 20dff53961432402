#include "Engine/viewmodel/TimeRangeModel.h"
#include "Engine/viewmodel/WaveViewModelOutput.h"

#include "fakes/MemorySource.h"

#include <gtest/gtest.h>

namespace {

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

TEST(WaveViewModelOutput, ScrollingByKColumnsComputesKColumns)
{
    std::vector<float> s(400000);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<float>((i % 997) / 997.0);
    MemorySource src(s, 1, 48000);
    WaveViewData data(&src);
    ASSERT_TRUE(data.generate(nullptr, nullptr));
    const int h = 20;
    TimeRangeModel tr;
    tr.maximumWidth = 1000;
    tr.width = 1000;
    tr.range = {0, 1000 * h};
    WaveViewModelOutput out(&data);
    out.update(tr, -1);
    out.computeColumns();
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
    const int reads = src.reads;
    out.computeColumns();
    EXPECT_EQ(src.reads, reads);
}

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
