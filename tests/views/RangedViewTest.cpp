// The ranged-view base and the shared drag states on a pane of the EGG-history kind (a
// RangedViewBase2 with edge scrolling): edge tolerances, hover, the play cursor, and the
// edge-scroll steps with their 25 ms timer.

#include "render/LineSink.h"
#include "views/RangedViewBase.h"
#include "views/states/DragStates.h"

#include "views/fakes/FakeViewSession.h"
#include "views/fakes/PointerEvents.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <memory>

namespace RangedViewTestDetail {

using namespace ViewFakes;

class Pane;

class PaneState : public GuiState
{
public:
    static constexpr SelectionStateId waitState = SelectionStateId::Wait;

    explicit PaneState(Pane* pane);
    void enter() override {}
    void exit(int) override {}
    bool wantsFineMove() override { return true; }
    int timeCoordinate(const QPoint& point) const { return point.x(); }

    RangedViewBase* view;
};

class Idle final : public ViewStates::WaitStateTempl<PaneState>
{
public:
    using WaitStateTempl::WaitStateTempl;
    bool leftButtonPressed(int, const QPoint&) override
    {
        controller->setState(SelectionStateId::DragSelect);
        return true;
    }
};

using EdgeDrag = ViewStates::DragSelectTempl<PaneState, true, false>;

class Pane final : public RangedViewBase2
{
public:
    explicit Pane(render::FileSession* s) : RangedViewBase2(s, nullptr, 40)
    {
        controller.registerState(SelectionStateId::Wait, new Idle(this));
        controller.registerState(SelectionStateId::DragSelect, new EdgeDrag(this));
        controller.setState(SelectionStateId::Wait);
        installEventFilter(&controller);
    }
    ~Pane() override { removeEventFilter(&controller); }
    void beginSelection(const QPoint&, int) override {}
    void waveViewRangeChanged(double, double) override {}
    void waveViewRangeAdjusted() override {}
    void paintGL() override {}
    LinearMapping timeMapping() const override { return session->waveViewRange()->mapping; }

    GuiControllerQt controller{false};
};

PaneState::PaneState(Pane* pane) : view(pane) {}

struct RangedView : ::testing::Test
{
    RangedView()
    {
        RangedViewTolerances::recompute(1.0);
        pane = std::make_unique<Pane>(&session);
        pane->setGeometry(QRect(0, 0, 1000, 100));
        session.input.shownColumns = FrameRange(100, 500);
    }

    Session session;
    Engine engine{&session};
    std::unique_ptr<Pane> pane;
};

TEST(RangedViewTolerances, FollowTheScreenScale)
{
    const struct
    {
        double scale;
        int edge, narrow, handle;
    } cases[] = {{1.0, 4, 12, 6}, {1.5, 6, 18, 9}, {2.0, 8, 24, 12}, {1.25, 5, 15, 8}};
    for (const auto& c : cases) {
        RangedViewTolerances::recompute(c.scale);
        EXPECT_EQ(RangedViewTolerances::edgeTolerance, c.edge) << c.scale;
        EXPECT_EQ(RangedViewTolerances::narrowRangeLimit, c.narrow) << c.scale;
        EXPECT_EQ(RangedViewTolerances::rangeHandleWidth, c.handle) << c.scale;
    }
    RangedViewTolerances::recompute(1.0);
}

TEST_F(RangedView, SelectionEdgeHitsNeedASelectionAndLieStrictlyInsideTheTolerance)
{
    session.timeRange.markerPair = FrameRange(0, 0);
    EXPECT_FALSE(pane->hitsSelectionEdge({0, 5}));
    session.timeRange.markerPair = FrameRange(200000, 100000);
    EXPECT_FALSE(pane->hitsSelectionEdge({208, 5}));

    session.timeRange.markerPair = FrameRange(96000, 192000);  // pixels 200 and 400
    const struct
    {
        int x;
        bool hit;
    } cases[] = {{196, false}, {197, true}, {200, true}, {203, true}, {204, false},
                 {300, false}, {396, false}, {397, true}, {403, true}, {404, false}};
    for (const auto& c : cases)
        EXPECT_EQ(pane->hitsSelectionEdge({c.x, 50}), c.hit) << c.x;
}

TEST_F(RangedView, PlayCursorPixelIsWithheldWhileRecordingUnlessForced)
{
    session.rulerModel.cursorFrame = 240000;
    EXPECT_DOUBLE_EQ(pane->updatePlayCursorPixel(false, nullptr), 500.0);
    session.timeRange.recording = true;
    EXPECT_DOUBLE_EQ(pane->updatePlayCursorPixel(false, nullptr), -1.0);
    EXPECT_DOUBLE_EQ(pane->playCursorPixel, -1.0);
    EXPECT_DOUBLE_EQ(pane->updatePlayCursorPixel(true, nullptr), 500.0);
    session.rulerModel.cursorFrame = -1;
    EXPECT_DOUBLE_EQ(pane->updatePlayCursorPixel(true, nullptr), -1.0);
    EXPECT_DOUBLE_EQ(pane->setPlayCursorPixel(12.7), 12.0);
}

TEST_F(RangedView, HoverFollowsTheWaveViewAndDrawsOnlyTheLinesItHas)
{
    pane->waveViewPositionChanged(2.5, 120000);
    EXPECT_EQ(pane->hoverX, 250);
    pane->waveViewPositionChanged(-1.0, -1);
    EXPECT_EQ(pane->hoverX, -1);

    LineSink sink;
    sink.setViewportSize(1000, 100);
    LineSinkPen pen{&sink};
    pane->setHover({300, -1}, false, false);
    EXPECT_EQ(pane->hoverX, 300);
    EXPECT_EQ(pane->hoverY, -1);
    pane->addHoverLines(pen);
    const size_t oneLine = sink.vertices().size();
    EXPECT_GT(oneLine, 0u);
    sink.clear();
    pane->setHover({300, 40}, false, true);
    pane->addHoverLines(pen);
    EXPECT_EQ(sink.vertices().size(), 2 * oneLine);

    // Hovering at a pixel sets the frequency views' hover sample through the wave-view range.
    pane->setHoverFromPixel(250);
    EXPECT_EQ(session.input.hoverSample, 120000);
    pane->setHoverFromPixel(-3);
    EXPECT_EQ(session.input.hoverSample, -1);
}

TEST_F(RangedView, EdgeScrollStepsFollowTheMarginDepth)
{
    // 480 frames per pixel; the margin keeps 15 pixels' worth of frames.
    const struct
    {
        int x;
        int step;
        int code;
    } cases[] = {
        {990, 1200, 1},     // 10 px inside the right margin: half of 5 px worth
        {1050, 3600, 1},    // 50 px beyond: capped at 15 px
        {1120, 32400, 1},   // 120 px beyond: the full 135 px depth
        {5, -2400, -2},     // 5 px from the left end: depth 10, the start moves back
    };
    for (const auto& c : cases) {
        engine.selections.clear();
        press(pane.get(), {500, 50});
        ASSERT_EQ(pane->controller.currentState(), pane->controller.stateAt(SelectionStateId::DragSelect));
        move(pane.get(), {700, 50});
        ASSERT_EQ(engine.selections.size(), 1u);
        const FrameRange before = session.timeRange.markerPair;
        move(pane.get(), {c.x, 50});
        EXPECT_EQ(engine.selections.size(), 1u) << "the margin scrolls instead of selecting";
        EXPECT_TRUE(pane->dragTimer.isActive()) << c.x;
        pane->controller.currentState()->timerFired(0);
        ASSERT_EQ(engine.selections.size(), 2u);
        const SelectionCall& tick = engine.selections.back();
        EXPECT_EQ(tick.edgeCode, c.code) << c.x;
        EXPECT_EQ(tick.margin, 7200);
        if (c.step > 0)
            EXPECT_EQ(tick.range, FrameRange(before.start, before.end + c.step)) << c.x;
        else
            EXPECT_EQ(tick.range, FrameRange(before.start + c.step, before.end)) << c.x;
        release(pane.get(), {c.x, 50});
        EXPECT_FALSE(pane->dragTimer.isActive());
    }
}

TEST_F(RangedView, NarrowPanesAndRecordingEndsDoNotEdgeScroll)
{
    pane->setGeometry(QRect(0, 0, 30, 100));
    press(pane.get(), {20, 50});
    move(pane.get(), {29, 50});
    EXPECT_FALSE(pane->dragTimer.isActive());
    EXPECT_EQ(engine.selections.size(), 1u);
    release(pane.get(), {29, 50});

    // Shown up to the last 15 columns of the file: the margin selects like the inside.
    pane->setGeometry(QRect(0, 0, 1000, 100));
    session.input.shownColumns = FrameRange(100, session.input.fileColumns - 10);
    press(pane.get(), {500, 50});
    move(pane.get(), {995, 50});
    EXPECT_FALSE(pane->dragTimer.isActive());
    EXPECT_EQ(engine.selections.size(), 2u);
    release(pane.get(), {995, 50});
}

TEST_F(RangedView, TheDragTimerTicksEvery25MsWhileThePointerRestsInTheMargin)
{
    press(pane.get(), {500, 50});
    move(pane.get(), {700, 50});
    move(pane.get(), {1050, 50});
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 200 && engine.selections.size() < 4)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_GE(engine.selections.size(), 4u);
    // Leaving the margin stops scrolling; the next tick stops the timer.
    move(pane.get(), {800, 50});
    pane->controller.currentState()->timerFired(0);
    EXPECT_FALSE(pane->dragTimer.isActive());
    release(pane.get(), {800, 50});
}

} // namespace RangedViewTestDetail
