// The time-range record's hold on the frequency views: zooming to the marker pair, freezing and
// synchronising the views' range, and the defaults of its leading block.
#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/TimeRangeModel.h"

#include <gtest/gtest.h>

namespace TimeRangeModelTestDetail {

// Starts each test from a settled state: a view with nothing pending and a synchronised reticule,
// so that whatever differs afterwards was caused by the model.
struct TimeRangeRecord : ::testing::Test
{
    // Must be declared before the model, whose initialiser takes its address.
    FreqViewModelInput input;
    TimeRangeModel model{&input};

    void SetUp() override
    {
        input.setWidth(400);
        input.setHopSize(100);
        input.setFileLength(160000);
        // 40000 frames at a hop of 100 make 400 columns, exactly the width set above.
        input.requestSampleRange(FrameRange(20000, 60000));
        input.commitRequestedRange();
        input.clearChanges();
        input.synchronizeReticule();
    }
    bool synchronized() const { return input.reticuleState->isSynchronized(); }
};

TEST_F(TimeRangeRecord, ZoomingToTheMarkerPairShowsItAndHoldsTheViewsThere)
{
    model.markerPair = FrameRange(50000, 52000);
    EXPECT_TRUE(model.zoomToMarkerPair());
    EXPECT_FALSE(synchronized());
    // Levels count down from NothingPending, so a smaller value means that a change waits to be
    // handled.
    EXPECT_LT(input.changeLevel, FreqViewChangeLevel::NothingPending);
    EXPECT_DOUBLE_EQ(input.timeRange[0], 50000 * input.secondsPerSample);
    EXPECT_DOUBLE_EQ(input.timeRange[1], 52000 * input.secondsPerSample);
}

TEST_F(TimeRangeRecord, AnEmptyMarkerPairLeavesTheViewsAlone)
{
    const double before[2] = {input.timeRange[0], input.timeRange[1]};
    EXPECT_FALSE(model.zoomToMarkerPair());
    EXPECT_TRUE(synchronized());
    EXPECT_EQ(input.timeRange[0], before[0]);
    EXPECT_EQ(input.timeRange[1], before[1]);
    // A change already pending is still reported.
    input.invalidate(FreqViewChangeLevel::CursorMoved);
    // The return value thus tells of a pending change in the input, not of a zoom made by this
    // call.
    EXPECT_TRUE(model.zoomToMarkerPair());
}

TEST_F(TimeRangeRecord, FreezingAndSynchronisingSwitchTheViewsReticule)
{
    model.freezeFrequencyView();
    EXPECT_FALSE(synchronized());
    model.synchronizeFrequencyView();
    EXPECT_TRUE(synchronized());
    // Without an input neither does anything.
    TimeRangeModel alone;
    // A record built without an input has nothing to pass the calls on to and must tolerate them.
    alone.freezeFrequencyView();
    alone.synchronizeFrequencyView();
    alone.markerPair = FrameRange(0, 10);
    EXPECT_FALSE(alone.zoomToMarkerPair());
}

TEST_F(TimeRangeRecord, TheLeadingBlockTakesItsDefaultsAndLeavesTheRest)
{
    // Each field gets a value other than its default, so that a field the reset skips shows up
    // below.
    model.range = FrameRange(5, 50);
    model.maximumWidth = 800;
    model.width = 700;
    model.marginsFlag = true;
    model.wholeFramesFlag = model.thirdFlag = model.displayFlag = false;
    model.changeLevel = TimeChangeLevel::Committed;
    model.mapping.centre = 17.0;
    model.markerPair = FrameRange(1, 2);
    model.cursorFrame = 9;
    // Calling through the base type makes name lookup find the setDefaults of the block.
    ViewParameterBlock& block = model;
    block.setDefaults();
    EXPECT_TRUE(model.range.isEmpty());
    EXPECT_EQ(model.maximumWidth, 0);
    EXPECT_EQ(model.width, 0);
    EXPECT_FALSE(model.marginsFlag);
    EXPECT_TRUE(model.wholeFramesFlag && model.thirdFlag && model.displayFlag);
    // The reset leaves a change pending instead of a clean state.
    EXPECT_EQ(model.changeLevel, TimeChangeLevel::GeometryChanged);
    EXPECT_EQ(model.mapping.centre, LinearMapping().centre);
    // The marker pair and the cursor lie outside the block and keep their values.
    EXPECT_EQ(model.markerPair, FrameRange(1, 2));
    EXPECT_EQ(model.cursorFrame, 9);
}

} // namespace TimeRangeModelTestDetail
