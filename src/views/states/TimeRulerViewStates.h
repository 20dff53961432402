#pragma once
// The time ruler's interaction states: the idle state, moving, resizing and zooming the box
// that marks the frequency views' range, and the shared selection and cursor drags. Registered
// at fixed indices in the ruler's controller, which owns them. GUI thread only.

#include "render/GuiController.h"
#include "views/states/DragStates.h"

class TimeRulerView;

namespace TimeRulerViewStates {

// The states of the time ruler. The resize ids equal the ruler's edge hits (TimeRulerView::MarkerHit).
enum class StateId : int
{
    Wait = 0,
    Move = 1,
    ResizeLeft = 2,
    ResizeRight = 3,
    ResizeCenter = 4,
    EnterDragSelect = 5,
    DragSelect = 6,
    ModifyDragSelect = 7,
    MoveCursor = 8,
};

class TimeRulerState : public GuiState
{
public:
    static constexpr StateId waitState = StateId::Wait;

    explicit TimeRulerState(TimeRulerView* view);

    void exit(int nextIndex) override;
    // Back to the idle state, whose pointer shape follows the hover test again.
    bool leftButtonReleased(int modifiers, const QPoint& point) override;
    bool wantsFineMove() override { return true; }
    int timeCoordinate(const QPoint& point) const { return point.x(); }

    TimeRulerView* view;
    double centreFrame = 0.0;
    double centrePixel = 0.0;
};

class TRWaitState : public ViewStates::WaitStateTempl<TimeRulerState>
{
public:
    using WaitStateTempl::WaitStateTempl;
    void enter() override {}
    bool leftButtonPressed(int modifiers, const QPoint& point) override;
    bool leftButtonReleased(int modifiers, const QPoint& point) override;
    bool mouseMoved(int modifiers, const QPoint& point) override;
    bool wheelTurned(int modifiers, int delta, const QPoint& point) override;
    bool mouseLeft(QObject* watched, QEvent* event) override;
};

// Drags the range box.
class TRMoveState : public TimeRulerState
{
public:
    using TimeRulerState::TimeRulerState;
    void enter() override;
    void exit(int nextIndex) override;
    bool mouseMoved(int modifiers, const QPoint& point) override;

    int pressOffset = 0;
};

// Drags one edge of the range box.
class ResizeEdgeState : public TimeRulerState
{
public:
    ResizeEdgeState(TimeRulerView* view, bool leftEdge);
    void enter() override;
    void exit(int nextIndex) override;
    bool mouseMoved(int modifiers, const QPoint& point) override;

    bool leftEdge;
    int fixedEdgeFrame = 0;
};

class ResizeLeftState : public ResizeEdgeState
{
public:
    explicit ResizeLeftState(TimeRulerView* view) : ResizeEdgeState(view, true) {}
};

class ResizeRightState : public ResizeEdgeState
{
public:
    explicit ResizeRightState(TimeRulerView* view) : ResizeEdgeState(view, false) {}
};

// Zooms the range box about its centre: linear on the press side, logarithmic past the centre
// (one pixel's worth of frames next to it down to one frame 400 pixels away).
class ResizeCenterState : public TimeRulerState
{
public:
    using TimeRulerState::TimeRulerState;
    void enter() override;
    void exit(int nextIndex) override;
    bool mouseMoved(int modifiers, const QPoint& point) override;

    // The half width for a pointer c pixels from the centre.
    static double halfWidth(double c, int side, double framesPerPixel);

    int side = 0;
    double framesPerPixel = 1.0;
};

} // namespace TimeRulerViewStates
