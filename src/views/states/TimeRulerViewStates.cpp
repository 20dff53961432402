#include "views/states/TimeRulerViewStates.h"

#include "engine/store/database/TimeRulerMarker.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "engine/control/viewmodel/WaveViewModelOutput.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "render/DocumentHost.h"
#include "views/TimeRulerView.h"
#include "widgets/CursorManager.h"

#include <algorithm>
#include <cmath>

namespace TimeRulerViewStates {

namespace {

int stateRound(double value)
{
    return static_cast<int>(std::lround(value));
}

// The box moved or changed size: the ruler's listeners and the views follow at once.
void commitBoxChange(TimeRulerView* view)
{
    if (view->eventManager)
        view->eventManager->updateTimeRuler(TimeChangeLevel::GeometryChanged);
    if (render::AppEngine* engine = render::AppEngine::instance())
        engine->updateViews();
}

// Ends a move or edge drag of the box.
void finishBoxDrag(TimeRulerView* view)
{
    if (render::AppEngine* engine = render::AppEngine::instance())
        engine->scrollToCursor(view->session);
    if (view->rangeModel)
        view->rangeModel->rangeDragging = false;
    CursorManager::setCursor(0);
    if (view->rangeModel)
        view->rangeModel->clampToRequested();
    if (render::AppEngine* engine = render::AppEngine::instance())
        engine->updateViews();
}

} // namespace

TimeRulerState::TimeRulerState(TimeRulerView* v) : view(v) {}

void TimeRulerState::exit(int)
{
    CursorManager::setCursor(0);
}

bool TimeRulerState::leftButtonReleased(int, const QPoint& point)
{
    controller->setState(StateId::Wait);
    if (controller->currentState() == controller->stateAt(StateId::Wait))
        view->updatePointerShape(point);
    return true;
}

// --- idle ----------------------------------------------------------------------------------------

bool TRWaitState::leftButtonPressed(int modifiers, const QPoint& point)
{
    view->activeMarker = nullptr;
    view->pressedFileMarkerId = 0;
    render::AppEngine* engine = render::AppEngine::instance();
    if (modifiers & Qt::ShiftModifier) {
        if (engine) {
            const render::FileSession* current = engine->currentFileSession();
            const TimeRangeModel* range = current ? current->timeRangeModel() : view->rangeModel;
            const int cursor = range ? range->cursorFrame : 0;
            const int frame = stateRound(view->frameAtPixel(point.x()));
            engine->setSelection(FrameRange(std::min(cursor, frame), std::max(cursor, frame)), 0, 0, true);
        }
        controller->setState(StateId::ModifyDragSelect);
        return true;
    }
    StateId next = (!viewOptions().lockSelection2 || (modifiers & Qt::ControlModifier)) ? StateId::EnterDragSelect
                                                                                          : StateId::MoveCursor;
    TimeRulerMarker* box = view->rangeModel ? view->rangeModel->rangeMarker : nullptr;
    const int hit = view->markerHitTest(point);
    if (hit == TimeRulerView::BodyHit) {
        view->activeMarker = box;
        next = StateId::Move;
    } else if (hit >= TimeRulerView::LeftEdgeHit && hit <= 4) {
        if (view->rangeResizable()) {
            view->activeMarker = box;
            next = static_cast<StateId>(hit);
        } else if (next == StateId::MoveCursor) {
            view->activeMarker = box;
        }
    } else if (view->hitsSelectionEdge(point)) {
        next = StateId::ModifyDragSelect;
    }
    controller->setState(next);
    return true;
}

bool TRWaitState::leftButtonReleased(int modifiers, const QPoint& point)
{
    view->placeCursorAt(modifiers, point.x(), true);
    view->updatePointerShape(point);
    return true;
}

bool TRWaitState::mouseMoved(int, const QPoint& point)
{
    if (render::AppEngine* engine = render::AppEngine::instance())
        engine->setHoverFrame(-1);
    view->updatePointerShape(point);
    if (viewOptions().enableHoverCursor) {
        view->setHoverPoint(point.x(), true, 0);
        view->setHoverFromPixel(point.x());
    }
    return true;
}

bool TRWaitState::wheelTurned(int modifiers, int delta, const QPoint& point)
{
    render::AppEngine* engine = render::AppEngine::instance();
    if (!engine)
        return true;
    if (modifiers & Qt::ControlModifier) {
        // The waveform zoom about the pointer.
        const int margin = view->leftInset();
        if (margin < point.x() && point.x() < view->geometry.width()) {
            const double frame = view->frameAtPixel(point.x());
            const double seconds = view->waveModel ? frame * view->waveModel->secondsPerFrame : frame;
            engine->zoomTimeAtPosition(delta, point.x() - margin, seconds, true);
        }
        return true;
    }
    engine->scrollTimeByWheel(delta);
    return true;
}

bool TRWaitState::mouseLeft(QObject*, QEvent*)
{
    view->setHoverFromPixel(-1);
    view->setHoverPoint(-1, false, -1);
    view->invalidate();
    return true;
}

// --- range box ----------------------------------------------------------------------------------

void TRMoveState::enter()
{
    CursorManager::setCursor(8);
    if (!view->activeMarker)
        return;
    pressOffset = controller->anchorPosition().x() - view->activeMarker->screenRect.left;
    if (FreqViewModelInput* input = view->session ? view->session->freqViewModelInput() : nullptr)
        input->freezeRange();
    if (view->rangeModel)
        view->rangeModel->rangeDragging = true;
}

void TRMoveState::exit(int)
{
    finishBoxDrag(view);
}

bool TRMoveState::mouseMoved(int, const QPoint& point)
{
    TimeRulerMarker* marker = view->activeMarker;
    if (!marker)
        return true;
    const int g = std::max(0, stateRound(view->frameAtPixel(point.x() - pressOffset)));
    const FrameRange r = marker->getRange();
    const int result = marker->setRange(FrameRange(g, g + (r.end - r.start)), true);
    if (view->rangeModel)
        view->rangeModel->lowerChangeLevel(TimeChangeLevel::DisplayChanged);
    if (render::AppEngine* engine = render::AppEngine::instance())
        engine->setCursorInState(result, false);
    commitBoxChange(view);
    return true;
}

ResizeEdgeState::ResizeEdgeState(TimeRulerView* v, bool left)
    : TimeRulerState(v)
    , leftEdge(left)
{
}

void ResizeEdgeState::enter()
{
    CursorManager::setCursor(2);
    if (view->activeMarker) {
        const FrameRange r = view->activeMarker->getRange();
        fixedEdgeFrame = leftEdge ? r.end : r.start;
    }
    if (view->rangeModel)
        view->rangeModel->rangeDragging = true;
}

void ResizeEdgeState::exit(int)
{
    finishBoxDrag(view);
}

bool ResizeEdgeState::mouseMoved(int, const QPoint& point)
{
    TimeRulerMarker* marker = view->activeMarker;
    if (!marker)
        return true;
    int f = stateRound(view->frameAtPixel(point.x()));
    if (f < 1)
        f = 0;
    marker->setRange(leftEdge ? FrameRange(f, fixedEdgeFrame) : FrameRange(fixedEdgeFrame, f), true);
    if (view->rangeModel)
        view->rangeModel->clampToRequested();
    commitBoxChange(view);
    return true;
}

double ResizeCenterState::halfWidth(double c, int pressSide, double framesPerPixel)
{
    const bool onPressSide = c != 0.0 && (pressSide == 1 ? c >= 0.0 : c <= 0.0);
    if (onPressSide)
        return std::abs(c) * framesPerPixel;
    // Past the centre: a logarithmic axis of 400 pixels from one pixel's worth of frames down to
    // one frame.
    const double d = std::max(std::abs(c), 1.0);
    const double top = std::max(framesPerPixel, 1.0);
    return std::exp(std::log(top) * (1.0 - d / 400.0));
}

void ResizeCenterState::enter()
{
    CursorManager::setCursor(3);
    TimeRulerMarker* marker = view->activeMarker;
    framesPerPixel = view->timeMapping().valuesPerPixel;
    if (!marker)
        return;
    const FrameRange r = marker->getRange();
    centreFrame = r.start + (r.end - r.start) / 2;
    const int cursor = view->rangeModel ? view->rangeModel->cursorFrame : -1;
    if (cursor >= 0 && std::abs(centreFrame - cursor) < (r.end - r.start) / 4.0)
        centreFrame = cursor;
    centrePixel = view->timeMapping().toPixel(centreFrame);
    side = centrePixel <= controller->anchorPosition().x() ? 1 : 0;
    if (view->rangeModel)
        view->rangeModel->rangeDragging = true;
}

void ResizeCenterState::exit(int)
{
    CursorManager::setCursor(0);
    if (view->rangeModel)
        view->rangeModel->rangeDragging = false;
}

bool ResizeCenterState::mouseMoved(int, const QPoint& point)
{
    TimeRulerMarker* marker = view->activeMarker;
    if (!marker)
        return true;
    const double h = halfWidth(point.x() - centrePixel, side, framesPerPixel);
    const int start = std::max(0, static_cast<int>(centreFrame - h));
    // The box never shrinks below one frame.
    const int end = std::max(static_cast<int>(centreFrame + h), start + 1);
    marker->setRange(FrameRange(start, end), true);
    if (view->rangeModel)
        view->rangeModel->clampToRequested();
    commitBoxChange(view);
    return true;
}

} // namespace TimeRulerViewStates
