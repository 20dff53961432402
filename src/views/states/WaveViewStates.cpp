#include "views/states/WaveViewStates.h"

#include "engine/control/viewmodel/TimeRangeModel.h"
#include "render/DocumentHost.h"
#include "views/WaveView.h"
#include "widgets/CursorManager.h"

#include <cmath>

namespace WaveViewStates {

namespace {
constexpr int ArrowPointer = 0;
constexpr int SplitPointer = 5;
} // namespace

bool WaveViewState::leftButtonReleased(int modifiers, const QPoint& point)
{
    GuiControllerQt* c = controller;
    c->setState(SelectionStateId::Wait);
    if (GuiState* idle = c->currentState(); idle && idle != this)
        return idle->leftButtonReleased(modifiers, point);
    return true;
}

bool WaveViewWaitState::leftButtonPressed(int modifiers, const QPoint& point)
{
    if (!view->isInteractive())
        return true;
    if (modifiers & Qt::ShiftModifier) {
        const TimeRangeModel* range = view->session ? view->session->timeRangeModel() : nullptr;
        if (render::AppEngine* engine = render::AppEngine::instance(); engine && range)
            engine->setSelection(
                FrameRange(range->cursorFrame, static_cast<int>(std::lround(view->frameAtPixel(point.x())))), 0, 0, true);
        controller->setState(SelectionStateId::ModifyDragSelect);
        return true;
    }
    if (view->hitsSelectionEdge(point)) {
        controller->setState(SelectionStateId::ModifyDragSelect);
        CursorManager::setCursor(SplitPointer);
        return true;
    }
    const bool select = !viewOptions().lockSelection2 || (modifiers & Qt::ControlModifier);
    controller->setState(select ? SelectionStateId::EnterDragSelect : SelectionStateId::MoveCursor);
    return true;
}

bool WaveViewWaitState::leftButtonReleased(int modifiers, const QPoint& point)
{
    if (view->isInteractive())
        view->placeCursorAt(modifiers, point.x(), true);
    return true;
}

bool WaveViewWaitState::mouseMoved(int, const QPoint& point)
{
    if (view->hitsSelectionEdge(point)) {
        CursorManager::setCursor(SplitPointer);
        view->clearSessionHover();
        view->clearHover(0);
        return true;
    }
    if (viewOptions().enableHoverCursor) {
        if (render::AppEngine* engine = render::AppEngine::instance())
            engine->setHoverFrame(-1);
        const int column = view->setHoverAt(point.x(), true, point.y(), true);
        view->publishHoverValue();
        view->setHoverFromPixel(column);
        view->invalidate();
    }
    CursorManager::setCursor(ArrowPointer);
    return true;
}

bool WaveViewWaitState::wheelTurned(int modifiers, int delta, const QPoint& point)
{
    return view->wheel(modifiers, delta, point);
}

bool WaveViewWaitState::mouseLeft(QObject*, QEvent*)
{
    view->setHoverAt(-1, false, -1, true);
    view->publishHoverValue();
    view->setHoverFromPixel(-1);
    view->invalidate();
    return true;
}

} // namespace WaveViewStates
