#pragma once
// The waveform pane's interaction states: the idle state (hover read-out, presses that start a
// selection, an edge drag or a cursor drag, the wheel zoom) and the shared selection and cursor
// drags. Registered at fixed indices in the pane's controller, which owns them. GUI thread only.

#include "render/GuiController.h"
#include "views/states/DragStates.h"

class WaveView;

namespace WaveViewStates {

class WaveViewState : public GuiState
{
public:
    static constexpr SelectionStateId waitState = SelectionStateId::Wait;

    explicit WaveViewState(WaveView* view) : view(view) {}
    void enter() override {}
    void exit(int) override {}
    // Back to the idle state, which takes the release.
    bool leftButtonReleased(int modifiers, const QPoint& point) override;
    bool wantsFineMove() override { return true; }
    int timeCoordinate(const QPoint& point) const { return point.x(); }

    WaveView* view;
};

class WaveViewWaitState : public ViewStates::WaitStateTempl<WaveViewState>
{
public:
    using WaitStateTempl::WaitStateTempl;
    bool leftButtonPressed(int modifiers, const QPoint& point) override;
    bool leftButtonReleased(int modifiers, const QPoint& point) override;
    bool mouseMoved(int modifiers, const QPoint& point) override;
    bool wheelTurned(int modifiers, int delta, const QPoint& point) override;
    bool mouseLeft(QObject* watched, QEvent* event) override;
};

} // namespace WaveViewStates
