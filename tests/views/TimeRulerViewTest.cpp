// The time ruler over a generated ten-second recording: clicks and drags through the shared
// selection and cursor states, the range box's hit test, move, edge and centre-zoom states, and
// the box layout, driven by synthetic pointer events.

#include "options/WindowLayout.h"
#include "views/AnalyzerDisplayModes.h"
#include "views/TimeRulerView.h"
#include "views/states/TimeRulerViewStates.h"

#include "views/fakes/FakeViewSession.h"
#include "views/fakes/PointerEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace TimeRulerViewTestDetail {

using namespace ViewFakes;

constexpr int RulerWidth = 1000;
constexpr int RulerHeight = 60;
// With the whole recording on the ruler, pixel p stands for frame 480 * p; many expected frames
// below are this product, for instance 250 * 480 = 120000.
constexpr double FramesPerPixel = double(FileFrames) / RulerWidth;  // 480

// The view holds a pointer to the session, so session and engine are declared before it and
// outlive it. It is created in the constructor body, after the tolerances have been computed.
struct Ruler : ::testing::Test
{
    Ruler()
    {
        // The tolerances are shared static state, not part of the view. The pixel distances tested
        // below, such as the four-pixel edge limit, assume they were computed with 1.0.
        RangedViewTolerances::recompute(1.0);
        view = std::make_unique<TimeRulerView>(&session, nullptr, 2);
        view->setGeometry(QRect(0, 0, RulerWidth, RulerHeight));
        session.input.displayMode = AnalyzerDisplayModes::spectrogram();
    }

    // The tests compare plain numbers: 0 at rest, 1 moving the range box, 2 resizing its left
    // edge, 5 a selection press that has not yet become a drag, 6 selecting, 7 changing an
    // existing selection, 8 dragging the cursor.
    int state() const
    {
        return static_cast<int>(view->controller.currentStateId<TimeRulerViewStates::StateId>());
    }

    // Frames 0 .. frames on the ruler's 1000 pixels.
    void zoomOverview(int frames)
    {
        // Called with 1000, one pixel is exactly one frame, so pointer positions can be read as
        // frames. The session's range and the input must share the mapping, hence the copy below.
        session.timeRange.mapping = LinearMapping::fromRanges(0.0, frames, 0.0, RulerWidth);
        session.input.columnMapping = session.timeRange.mapping;
    }

    Session session;
    Engine engine{&session};
    std::unique_ptr<TimeRulerView> view;
};

TEST_F(Ruler, ClickMovesTheCursorThroughTheIdleStateAndLeavesTheSelection)
{
    // These frames lie at pixels 2 to 4, far from the press at 250, so the click cannot be taken
    // for a press on a selection edge.
    session.timeRange.markerPair = FrameRange(1000, 2000);
    press(view.get(), {250, 30});
    EXPECT_EQ(state(), 8);
    release(view.get(), {250, 30});
    EXPECT_EQ(state(), 0);
    ASSERT_FALSE(engine.cursors.empty());
    // The cursor gets the exact 250 * 480 and is not put on the 256-frame grid that selection ends
    // use at this zoom.
    EXPECT_EQ(engine.cursors.back().frame, 120000);
    EXPECT_FALSE(engine.cursors.back().clearSelection);
    EXPECT_TRUE(engine.selections.empty());
    EXPECT_EQ(session.timeRange.markerPair, FrameRange(1000, 2000));
}

TEST_F(Ruler, ClickOutsideTheShownRangeAnimatesThereWhenTheEngineAccepts)
{
    session.input.requestedColumns = FrameRange(100, 300);  // samples 51200 .. 153600
    engine.acceptsCursorMoves = true;
    press(view.get(), {500, 30});
    release(view.get(), {500, 30});
    ASSERT_EQ(engine.animations.size(), 1u);
    // 500 * 480 = 240000 lies beyond the shown 51200 .. 153600, and the accepting engine animates
    // there instead of having its cursor set.
    EXPECT_EQ(engine.animations.back(), 240000);
    EXPECT_TRUE(engine.cursors.empty());

    // Inside the shown range the cursor moves at once; Ctrl also clears the selection.
    press(view.get(), {200, 30}, Qt::ControlModifier);
    release(view.get(), {200, 30}, Qt::ControlModifier);
    ASSERT_EQ(engine.cursors.size(), 1u);
    EXPECT_EQ(engine.cursors.back().frame, 96000);
    EXPECT_TRUE(engine.cursors.back().clearSelection);
    EXPECT_EQ(engine.animations.size(), 1u);

    // Refused by the engine, a click outside moves the cursor and stops following.
    engine.acceptsCursorMoves = false;
    // Following is switched on first, so that the zero expected after the click shows it was
    // really stopped.
    session.input.followState = 1;
    press(view.get(), {700, 30});
    release(view.get(), {700, 30});
    EXPECT_EQ(engine.cursors.back().frame, 336000);
    EXPECT_EQ(session.input.followState, 0);
    EXPECT_EQ(session.input.lastPosition, 336000);
}

TEST_F(Ruler, LockedSelectionDragMovesTheCursorAndCtrlDragSelects)
{
    press(view.get(), {250, 30});
    move(view.get(), {260, 30});
    move(view.get(), {300, 30});
    EXPECT_EQ(state(), 8);
    EXPECT_TRUE(engine.selections.empty());
    ASSERT_FALSE(engine.cursors.empty());
    EXPECT_EQ(engine.cursors.back().frame, 144000);
    release(view.get(), {300, 30});

    press(view.get(), {250, 30}, Qt::ControlModifier);
    EXPECT_EQ(state(), 5);
    move(view.get(), {251, 30}, Qt::ControlModifier);
    EXPECT_EQ(state(), 5) << "one pixel is below the minimum drag";
    move(view.get(), {260, 30}, Qt::ControlModifier);
    EXPECT_EQ(state(), 6);
    move(view.get(), {300, 30}, Qt::ControlModifier);
    // The move to 260 only passed the minimum drag and changed the state; the move to 300 is the
    // first to report a range. 120000 / 256 = 468.75 rounds to 469, giving 120064, and 144000 /
    // 256 = 562.5 rounds up to 563, giving 144128.
    ASSERT_EQ(engine.selections.size(), 1u);
    // Zoomed out, both ends snap to multiples of 256 frames.
    EXPECT_EQ(engine.selections.back().range, FrameRange(120064, 144128));
    EXPECT_EQ(engine.selections.back().edgeCode, 0);
    release(view.get(), {300, 30}, Qt::ControlModifier);
    EXPECT_EQ(state(), 0);
    // On release the cursor goes to the snapped start of the selection, not to the raw 120000
    // under the press.
    EXPECT_EQ(engine.cursors.back().frame, 120064);
    ASSERT_FALSE(session.dragAnchors.empty());
    EXPECT_EQ(session.dragAnchors.back(), 120064);
    EXPECT_FALSE(engine.draggedNotes.back());
}

TEST_F(Ruler, LockBlocksSelectionDragsWithoutCtrlAndUnlockedDragsSelect)
{
    // Started directly and without Ctrl, the selection gets as far as state 5, but the lock keeps
    // it there: even a move of 150 pixels neither reaches state 6 nor reports a range.
    view->beginSelection({250, 30}, 0);
    EXPECT_EQ(state(), 5);
    move(view.get(), {400, 30});
    EXPECT_EQ(state(), 5);
    release(view.get(), {400, 30});
    EXPECT_TRUE(engine.selections.empty());

    engine.appOptions.lockSelection2 = false;
    press(view.get(), {250, 30});
    EXPECT_EQ(state(), 5);
    move(view.get(), {270, 30});
    move(view.get(), {300, 30});
    EXPECT_EQ(state(), 6);
    EXPECT_EQ(engine.selections.size(), 1u);
}

TEST_F(Ruler, SnapsTo256FramesOnlyWithinTwoPixelsWhenZoomedIn)
{
    zoomOverview(1000);
    // At one frame per pixel the distance to the grid must be below two: 255 and 257 go to 256,
    // while 254 and 258 are exactly two away and stay.
    const struct
    {
        int pixel;
        int frame;
    } cases[] = {{257, 256}, {255, 256}, {254, 254}, {258, 258}, {259, 259}, {512, 512}, {511, 512}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(view->snapFrame(c.pixel), c.frame) << c.pixel;
    zoomOverview(FileFrames);
    // At 480 frames per pixel the 256-frame grid is finer than a pixel, so the snap always
    // applies: 120000 becomes 120064.
    EXPECT_EQ(view->snapFrame(250), 120064);
    EXPECT_EQ(view->snapFrame(251) % 256, 0);
}

TEST_F(Ruler, TenFrameDragPassesTheDraggedPairAndTheEngineWidensIt)
{
    zoomOverview(1000);
    engine.appOptions.lockSelection2 = false;
    press(view.get(), {300, 30});
    move(view.get(), {305, 30});
    move(view.get(), {310, 30});
    ASSERT_EQ(state(), 6);
    ASSERT_FALSE(engine.selections.empty());
    // The ruler reports the ten frames as dragged; the marker pair below is 100 long, so the
    // widening is done on the engine's side and must not be repeated in the view.
    EXPECT_EQ(engine.selections.back().range, FrameRange(300, 310));
    EXPECT_EQ(session.timeRange.markerPair.length(), 100);

    // Backwards past the anchor the pair stays ordered.
    move(view.get(), {250, 30});
    // The anchor stays at 300 and becomes the end, since the pointer is now to its left. Frame 250
    // is six away from 256 and is therefore not snapped.
    EXPECT_EQ(engine.selections.back().range, FrameRange(250, 300));
}

TEST_F(Ruler, SelectionDragsNeverEdgeScroll)
{
    session.input.shownColumns = FrameRange(100, 500);
    engine.appOptions.lockSelection2 = false;
    press(view.get(), {500, 30});
    move(view.get(), {520, 30});
    // Five pixels from the ruler's right border, where an edge scroll would show up if there were
    // one.
    move(view.get(), {995, 30});
    ASSERT_EQ(state(), 6);
    ASSERT_FALSE(engine.selections.empty());
    EXPECT_EQ(engine.selections.back().range.end, view->snapFrame(995)) << "the margin selects like the inside";
    EXPECT_EQ(engine.selections.back().edgeCode, 0);
    const size_t count = engine.selections.size();
    // Fires the state's timer by hand: with the pointer resting in the margin, a tick must add no
    // further selection.
    view->controller.currentState()->timerFired(0);
    EXPECT_EQ(engine.selections.size(), count);
    release(view.get(), {995, 30});
}

TEST_F(Ruler, ModifyDragPicksTheNearerEdgeAndAltKeepsTheLength)
{
    zoomOverview(1000);
    session.timeRange.markerPair = FrameRange(200, 400);

    // Exactly midway the start stays and the end follows.
    view->beginSelection({300, 30}, 2);
    ASSERT_EQ(state(), 7);
    move(view.get(), {450, 30});
    EXPECT_EQ(engine.selections.back().range, FrameRange(200, 450));
    release(view.get(), {450, 30});

    // The drag before has changed the pair, so it is set again for each part; otherwise the
    // distances to the edges would be different ones.
    session.timeRange.markerPair = FrameRange(200, 400);
    view->beginSelection({210, 30}, 2);
    move(view.get(), {100, 30});
    EXPECT_EQ(engine.selections.back().range, FrameRange(100, 400));
    release(view.get(), {100, 30});

    session.timeRange.markerPair = FrameRange(200, 400);
    view->beginSelection({390, 30}, 2);
    move(view.get(), {500, 30}, Qt::AltModifier);
    // Grabbed at 390, the end is nearer and follows to 500. Alt moves the start along to keep the
    // 200 frames, which gives 300 .. 500.
    EXPECT_EQ(engine.selections.back().range, FrameRange(300, 500));
    // Dragged towards the start of the recording the moved selection stops at frame 0.
    move(view.get(), {150, 30}, Qt::AltModifier);
    EXPECT_EQ(engine.selections.back().range, FrameRange(0, 200));
    // The pointer at 150 would already put the start at -50, and here it is outside the ruler
    // altogether. The range stops at 0 and keeps its length instead of shrinking.
    move(view.get(), {-80, 30}, Qt::AltModifier);
    EXPECT_EQ(engine.selections.back().range, FrameRange(0, 200));
    // Without Alt the drag goes on as an edge drag of the length reached.
    move(view.get(), {260, 30});
    EXPECT_GE(engine.selections.back().range.start, 0);
}

TEST_F(Ruler, ReleaseWithoutSelectingPlacesTheCursorInsideTheRecordingOnly)
{
    zoomOverview(1000);
    session.timeRange.range = FrameRange(0, 1000);
    const struct
    {
        int releaseX;
        int cursor;  // -1: no cursor move
    } cases[] = {{600, 600}, {-20, 0}, {1100, -1}};
    for (const auto& c : cases) {
        engine.cursors.clear();
        session.timeRange.markerPair = FrameRange(200, 400);
        // The pointer is placed before the state is entered, and the release comes at the same
        // place, so no drag happens in between.
        view->controller.resetMousePosition({c.releaseX, 30});
        view->controller.setState(TimeRulerViewStates::StateId::DragSelect);
        // Set once more because the state has just been entered; the release then starts from 200
        // .. 400 whatever entering did to the pair.
        session.timeRange.markerPair = FrameRange(200, 400);
        release(view.get(), {c.releaseX, 30});
        EXPECT_EQ(state(), 0);
        if (c.cursor < 0) {
            EXPECT_TRUE(engine.cursors.empty()) << c.releaseX;
        } else {
            ASSERT_EQ(engine.cursors.size(), 1u) << c.releaseX;
            EXPECT_EQ(engine.cursors.back().frame, c.cursor);
        }
    }
}

TEST_F(Ruler, PressOnASelectionEdgeModifiesAndExtendFromScaleOnlyWhenIdle)
{
    session.timeRange.markerPair = FrameRange(96000, 192000);  // pixels 200 and 400
    // Three pixels from the edge at 400 still counts as the edge; the next press, at four, does
    // not.
    press(view.get(), {403, 30});
    EXPECT_EQ(state(), 7);
    release(view.get(), {403, 30});
    press(view.get(), {404, 30});
    EXPECT_EQ(state(), 8) << "four pixels away is outside the edge tolerance";
    release(view.get(), {404, 30});

    press(view.get(), {600, 30});
    ASSERT_EQ(state(), 8);
    const size_t before = engine.selections.size();
    // A cursor drag is already running, so the call from outside must be ignored: neither the
    // state nor the number of selections may change.
    view->beginSelection({650, 30}, 1);
    EXPECT_EQ(state(), 8);
    EXPECT_EQ(engine.selections.size(), before);
    release(view.get(), {600, 30});

    session.timeRange.cursorFrame = 48000;
    view->beginSelection({400, 30}, 1);
    EXPECT_EQ(state(), 7);
    // The extension reports its range at once, without any move: from the cursor's frame, taken as
    // it is and not snapped, to 400 * 480 = 192000.
    EXPECT_EQ(engine.selections.back().range, FrameRange(48000, 192000));
}

TEST_F(Ruler, RangeBoxHitTestUsesEdgeToleranceAndThreeTimesItAroundTheMiddle)
{
    // Hits are 2 for the left edge, 3 for the right, 1 for the body and 0 for none. An edge
    // reaches less than four pixels either way, so 397 and 403 hit it; the body reaches 3 * 4 = 12
    // rows from row 29, so 17 and 41 hit while 16 and 42 miss.
    session.box.screenRect = {400, 0, 600, 58};  // middle row 29, T = 4
    const struct
    {
        int x;
        int y;
        int hit;
    } cases[] = {{403, 29, 2}, {397, 29, 2}, {396, 29, 0}, {404, 29, 1}, {597, 29, 3}, {500, 41, 1},
                 {500, 17, 1}, {500, 42, 0}, {500, 16, 0}, {500, 59, 0}, {403, -1, 0}, {700, 29, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(view->markerHitTest({c.x, c.y}), c.hit) << c.x << "," << c.y;

    // Inside the box but off its middle band a press selects or moves the cursor instead.
    session.box.current = FrameRange(192000, 288000);
    press(view.get(), {500, 50});
    EXPECT_EQ(state(), 8);
    release(view.get(), {500, 50});
}

TEST_F(Ruler, EdgePressResizesOnlyWhereTheDisplayModeAllowsIt)
{
    session.box.current = FrameRange(192000, 288000);
    // The hit test works on this rectangle, so it is set to match the box's frames: 192000 / 480 =
    // 400 and 288000 / 480 = 600.
    session.box.screenRect = {400, 0, 600, 58};
    press(view.get(), {401, 29});
    EXPECT_EQ(state(), 2);
    EXPECT_EQ(view->activeMarker, &session.box);
    EXPECT_TRUE(session.timeRange.rangeDragging);
    move(view.get(), {300, 29});
    ASSERT_FALSE(session.box.setCalls.empty());
    // The edge goes to the pointer itself, 300 * 480 = 144000; the one pixel between the press at
    // 401 and the edge at 400 is not carried along.
    EXPECT_EQ(session.box.setCalls.back(), FrameRange(144000, 288000));
    release(view.get(), {300, 29});
    EXPECT_EQ(state(), 0);
    EXPECT_FALSE(session.timeRange.rangeDragging);
    EXPECT_EQ(engine.scrollsToCursor, 1);

    // The spectrum alone shows no time range to resize: the edge drags the cursor, box active.
    session.input.displayMode = AnalyzerDisplayModes::spectrum();
    press(view.get(), {401, 29});
    EXPECT_EQ(state(), 8);
    EXPECT_EQ(view->activeMarker, &session.box);
    EXPECT_EQ(view->pointerShapeAt({401, 29}), 0);
    release(view.get(), {401, 29});
    session.input.displayMode = AnalyzerDisplayModes::spectrogram();
    EXPECT_EQ(view->pointerShapeAt({401, 29}), 2);
    EXPECT_EQ(view->pointerShapeAt({500, 29}), 6);
}

TEST_F(Ruler, BodyDragMovesTheBoxKeepingItsLength)
{
    session.box.current = FrameRange(100000, 200000);
    // Fills in the screen rectangle from the box's frames. Without it the press below would be
    // tested against a rectangle that does not belong to this range.
    view->layoutCursor();
    ASSERT_EQ(session.box.screenRect.left, 208);
    press(view.get(), {312, 29});
    ASSERT_EQ(state(), 1);
    move(view.get(), {362, 29});
    ASSERT_FALSE(session.box.setCalls.empty());
    // The move starts from the box's drawn left pixel: 208 + 50 = 258, times 480 is 123840. Adding
    // 50 * 480 to the old start would give 124000. The end is the new start plus the unchanged
    // 100000 frames.
    EXPECT_EQ(session.box.setCalls.back(), FrameRange(123840, 223840));
    EXPECT_EQ(engine.stateCursors.back(), 123840);
    move(view.get(), {0, 29});
    EXPECT_EQ(session.box.setCalls.back().start, 0) << "never before the recording";
    release(view.get(), {0, 29});
    EXPECT_EQ(state(), 0);
}

TEST_F(Ruler, CentreZoomFollowsThePressSideLinearlyAndThePastSideLogarithmically)
{
    const double fpp = FramesPerPixel;
    using TimeRulerViewStates::ResizeCenterState;
    EXPECT_DOUBLE_EQ(ResizeCenterState::halfWidth(10, 1, fpp), 10 * fpp);
    EXPECT_DOUBLE_EQ(ResizeCenterState::halfWidth(-10, 0, fpp), 10 * fpp);
    // Past the centre the half width is fpp to the power 1 - n / 400, with n at least 1, so
    // offsets 0 and -1 agree. At -400 the exponent is 0 and the result one frame; beyond that it
    // falls below one.
    EXPECT_NEAR(ResizeCenterState::halfWidth(-1, 1, fpp), std::pow(fpp, 1.0 - 1.0 / 400.0), 1e-9);
    EXPECT_NEAR(ResizeCenterState::halfWidth(0, 1, fpp), std::pow(fpp, 1.0 - 1.0 / 400.0), 1e-9);
    EXPECT_NEAR(ResizeCenterState::halfWidth(-400, 1, fpp), 1.0, 1e-9);
    EXPECT_LT(ResizeCenterState::halfWidth(-600, 1, fpp), 1.0);

    // A centre within a quarter of the range from the cursor moves to the cursor.
    session.box.current = FrameRange(100000, 200000);
    // The middle of the range is 150000 and a quarter of its length is 25000. The cursor is only
    // 10000 away, so it becomes the centre.
    session.timeRange.cursorFrame = 140000;
    view->activeMarker = &session.box;
    // The pointer has to be in place before the state is entered: pixel 400 lies right of the
    // centre at about 291.7, which is what makes the side 1.
    view->controller.resetMousePosition({400, 29});
    view->controller.setState(TimeRulerViewStates::StateId::ResizeCenter);
    auto* zoom = static_cast<ResizeCenterState*>(view->controller.currentState());
    EXPECT_DOUBLE_EQ(zoom->centreFrame, 140000.0);
    EXPECT_EQ(zoom->side, 1);
    // Ten pixels right of the rounded centre, on the press side, so the linear rule applies: 302
    // gives a half width of about 4960 frames.
    const int x = int(std::lround(zoom->centrePixel)) + 10;
    move(view.get(), {x, 29});
    const double h = (x - zoom->centrePixel) * fpp;
    EXPECT_EQ(session.box.setCalls.back(), FrameRange(int(140000 - h), int(140000 + h)));
    // Far past the centre the box keeps at least one frame.
    move(view.get(), {-700, 29});
    const FrameRange narrow = session.box.setCalls.back();
    EXPECT_GE(narrow.end - narrow.start, 1);
    EXPECT_GE(narrow.start, 0);
    release(view.get(), {-700, 29});
    EXPECT_FALSE(session.timeRange.rangeDragging);
}

TEST_F(Ruler, BoxLayoutNarrowEmptyFollowingAndSpectrumOnly)
{
    // Read from the view rather than written as numbers, so the expectations follow its handle
    // sizes.
    const int handleLeft = view->leftHandleWidth;
    const int handleRight = view->rightHandleWidth;

    session.box.current = FrameRange(100000, 101000);  // about two pixels: a fixed-size box
    view->layoutCursor();
    // Frames 100000 and 101000 fall at pixels 208.3 and 210.4, with their middle near 209. A box
    // this narrow could not be grabbed, so the handle widths are laid out around that pixel.
    EXPECT_EQ(view->rangeBoxLeft, 209 - handleLeft);
    EXPECT_EQ(view->rangeBoxRight, 209 + handleRight);
    EXPECT_EQ(session.box.screenRect.bottom, RulerHeight - 2);

    session.box.current = FrameRange();
    view->layoutCursor();
    // An empty range leaves no box, and -1 on both sides marks that.
    EXPECT_EQ(view->rangeBoxLeft, -1);
    EXPECT_EQ(view->rangeBoxRight, -1);

    session.box.current = FrameRange(96000, 192000);  // 200 .. 400
    session.rulerModel.cursorFrame = 240000;          // pixel 500
    view->layoutCursor();
    EXPECT_EQ(view->rangeBoxLeft, 200);
    EXPECT_EQ(view->rangeBoxRight, 400);
    // With this follow state the right side sits at the cursor's pixel 500 and the left keeps the
    // box's width, 500 - 200 = 300. Before, the same cursor had no influence.
    session.input.followState = 2;
    view->layoutCursor();
    EXPECT_EQ(view->rangeBoxRight, 500);
    EXPECT_EQ(view->rangeBoxLeft, 300);

    session.input.displayMode = AnalyzerDisplayModes::spectrum();
    view->layoutCursor();
    EXPECT_EQ(view->rangeBoxLeft, 500 - handleLeft);
    EXPECT_EQ(view->rangeBoxRight, 500 + handleRight);
}

TEST_F(Ruler, MarkerStripNeedsTheLayoutBitTheDisplayFlagAndVisibleMarkerTypes)
{
    // A reference, because the changes have to reach the options the view reads; a copy would
    // leave the strip as it was.
    Options::WindowLayout& layout = engine.appOptions.windowLayout;
    layout.windowVisibility |= Options::WindowLayout::TimelineMarkersBit;
    engine.appOptions.searchHistory().types = 1;
    session.rulerModel.displayFlag = true;
    view->checkMarkerStripHeight();
    EXPECT_EQ(view->markerStripHeight, view->markerFontHeight + 1 + 2);

    // The range box stops above the strip.
    session.box.current = FrameRange(96000, 192000);
    view->layoutCursor();
    EXPECT_EQ(session.box.screenRect.bottom, RulerHeight - view->markerStripHeight - 2);

    // Each row takes away one condition. In the last one types is not zero, but 8 alone does not
    // count as a visible marker type here.
    const struct
    {
        bool bit;
        bool display;
        unsigned types;
    } hidden[] = {{false, true, 1}, {true, false, 1}, {true, true, 0}, {true, true, 8}};
    for (const auto& c : hidden) {
        // Brings the strip back after the previous row restored its conditions. The function
        // returns whether the height changed, so without this call the next row would find the
        // strip already hidden and get false.
        view->checkMarkerStripHeight();
        layout.setVisibilityBit(Options::WindowLayout::TimelineMarkersBit, c.bit);
        session.rulerModel.displayFlag = c.display;
        engine.appOptions.searchHistory().types = c.types;
        EXPECT_TRUE(view->checkMarkerStripHeight()) << c.bit << c.display << c.types;
        EXPECT_EQ(view->markerStripHeight, 0);
        EXPECT_FALSE(view->checkMarkerStripHeight());
        layout.windowVisibility |= Options::WindowLayout::TimelineMarkersBit;
        session.rulerModel.displayFlag = true;
        engine.appOptions.searchHistory().types = 1;
    }
}

TEST_F(Ruler, WheelScrollsAndCtrlWheelZoomsAboutThePointer)
{
    wheel(view.get(), {300, 30}, 120);
    ASSERT_EQ(engine.wheelScrolls.size(), 1u);
    EXPECT_EQ(engine.wheelScrolls.back(), 120);
    wheel(view.get(), {300, 30}, -120, Qt::ControlModifier);
    ASSERT_EQ(engine.zooms.size(), 1u);
    EXPECT_EQ(engine.zooms.back().pixel, 300);
    // Pixel 300 is frame 144000, which at 48 kHz is 3 s: the zoom is told both the pixel and the
    // time that should stay under it.
    EXPECT_NEAR(engine.zooms.back().seconds, 3.0, 1e-9);
    EXPECT_TRUE(engine.zooms.back().control);
}

TEST_F(Ruler, OverviewTimeRangeAndHoverPositionFollowTheRulerModel)
{
    // Columns 0 .. 1000 of 480 frames each at 48 kHz: 0 .. 10 s.
    session.rulerModel.columnCount = RulerWidth;
    session.rulerModel.currentRange = FrameRange(0, RulerWidth);
    session.rulerModel.framesPerColumn = FramesPerPixel;
    view->timeRulerChanged();
    EXPECT_NEAR(view->timeRange[0], 0.0, 1e-12);
    EXPECT_NEAR(view->timeRange[1], double(FileFrames) / SampleRate, 1e-12);

    const struct
    {
        double seconds;
        int column;
    } cases[] = {{2.5, 250}, {0.0, 0}, {9.996, 1000}, {-1.0, -1}};
    // 2.5 s is frame 120000, and divided by 480 that is column 250. 9.996 s falls at 999.6 and
    // rounds to 1000, while a negative time means no hover and gives -1.
    for (const auto& c : cases) {
        view->timeRulerPositionChanged(c.seconds);
        EXPECT_EQ(view->hoverColumn, c.column) << c.seconds;
    }
}

TEST_F(Ruler, MarkerChangesAndBoxDragsReachTheRulerListeners)
{
    struct Listener final : TimeRulerListener
    {
        void timeRulerChanged() override { ++changed; }
        void timeRulerAdjusted() override { ++adjusted; }
        void timeRulerPositionChanged(double) override {}
        int changed = 0;
        int adjusted = 0;
    } listener;
    session.manager.addTimeRulerListener(&listener);
    // A marker change seen by the view goes through the manager, so a listener registered there
    // hears it as a full change and not as an adjustment.
    view->onMarkersChanged();
    EXPECT_EQ(listener.changed, 1);
    session.manager.updateTimeRuler(TimeChangeLevel::Adjusted);
    EXPECT_EQ(listener.adjusted, 1);
    // The listener is local to this test and is gone before the fixture's session, so it has to
    // leave the manager's list first.
    session.manager.removeTimeRulerListener(&listener);
}

} // namespace TimeRulerViewTestDetail
