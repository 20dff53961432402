#include "views/states/FreqViewMarkerViewStates.h"

#include "views/FreqViewMarkerView.h"
#include "render/DocumentHost.h"
#include "widgets/CursorManager.h"

#include <algorithm>

namespace FreqViewMarkerViewStates {

FrameRange movedMarkerRange(const FrameRange& marker, int start, const FrameRange& visible)
{
    const int length = marker.end - marker.start;
    FrameRange r(std::max(start, visible.start), 0);
    r.end = r.start + length;
    if (r.end > visible.end) {
        r.end = visible.end;
        r.start = r.end - length;
    }
    // A marker longer than the view would start before frame 0: it keeps its length from 0.
    if (r.start < 0) {
        r.start = 0;
        r.end = length;
    }
    return r;
}

void FreqViewMarkerViewState::commitChange(const FileMarkerProperties& before, const FileMarker& marker)
{
    render::AppEngine* engine = render::AppEngine::instance();
    if (render::FileSession* current = engine ? engine->currentFileSession() : strip->session)
        current->changeMarker(before, marker);
}

int FreqViewMarkerViewState::cursorForHit(int code, bool alt)
{
    switch (code) {
    case MarkerHitInside: return alt ? FreqViewMarkerView::OpenHandPointer : FreqViewMarkerView::PointingHandPointer;
    case MarkerHitStart:
    case MarkerHitEnd: return FreqViewMarkerView::ResizePointer;
    case MarkerHitPoint: return alt ? FreqViewMarkerView::ResizePointer : FreqViewMarkerView::PointingHandPointer;
    case MarkerHitTakeMiddle: return FreqViewMarkerView::PointingHandPointer;
    default: return FreqViewMarkerView::ArrowPointer;
    }
}

void FreqViewMarkerViewState::switchTo(FreqViewMarkerView::StateId id)
{
    if (controller)
        controller->setState(id);
}

bool FreqViewMarkerViewState::leftButtonReleased(int modifiers, const QPoint& position)
{
    switchTo(FreqViewMarkerView::StateId::Wait);
    int x = position.x();
    CursorManager::setCursor(cursorForHit(strip->hitTest(x, nullptr), modifiers & Qt::AltModifier));
    return true;
}

bool WaitState::leftButtonReleased(int modifiers, const QPoint& position)
{
    return FreqViewMarkerViewState::leftButtonReleased(modifiers, position);
}

bool WaitState::mouseMoved(int modifiers, const QPoint& position)
{
    int x = position.x();
    CursorManager::setCursor(cursorForHit(strip->hitTest(x, nullptr), modifiers & Qt::AltModifier));
    return true;
}

bool WaitState::leftButtonPressed(int modifiers, const QPoint& position)
{
    pressedMarkerId = 0;
    int x = position.x();
    FileMarker* hit = nullptr;
    int code = strip->hitTest(x, &hit);
    if (code == MarkerHitNone || !hit)
        return true;
    pressedMarkerId = hit->id;
    // Without Alt a click on a marker's body only selects it.
    if (!(modifiers & Qt::AltModifier) && (code == MarkerHitInside || code == MarkerHitPoint))
        code = MarkerHitTakeMiddle;
    FreqViewMarkerView::StateId next = FreqViewMarkerView::StateId::Wait;
    switch (code) {
    case MarkerHitInside: next = FreqViewMarkerView::StateId::Move; break;
    case MarkerHitStart: next = FreqViewMarkerView::StateId::ResizeLeft; break;
    case MarkerHitEnd: next = FreqViewMarkerView::StateId::ResizeRight; break;
    case MarkerHitPoint: next = FreqViewMarkerView::StateId::ResizePoint; break;
    default: break;
    }
    if (next != FreqViewMarkerView::StateId::Wait)
        strip->activeMarkerId = hit->id;

    const FileMarker marker = *hit;  // the calls below may change the list
    render::AppEngine* engine = render::AppEngine::instance();
    render::FileSession* current = engine ? engine->currentFileSession() : nullptr;
    if (engine && (!current || marker.fileId != current->fileId())) {
        engine->activateFileSessionByFileId(marker.fileId);
        current = engine->currentFileSession();
    }
    if (engine)
        engine->setActiveMarker(marker.id, false, true);
    if (current && marker.color != kMarkerCodeDescription)
        current->jumpToMarker(marker, false, false, true);
    switchTo(next);
    return true;
}

bool WaitState::leftButtonDoubleClicked(int, const QPoint&)
{
    if (pressedMarkerId == 0)
        return true;
    if (const FileMarker* marker = strip->markers().findMarker(pressedMarkerId))
        strip->session->jumpToMarker(*marker, false, true, true);
    return true;
}

template <class Base>
void MoveMarkerTempl<Base>::enter()
{
    CursorManager::setCursor(FreqViewMarkerView::ClosedHandPointer);
    FileMarker* marker = this->strip->activeMarker();
    if (!marker)
        return;
    const int pressX = this->controller ? this->controller->anchorPosition().x() : 0;
    grabOffset = pressX - this->strip->pixelOf(marker->range.start);
    before = marker->getProperties();
    if (render::AppEngine* engine = render::AppEngine::instance())
        engine->setActiveMarker(marker->id, false, true);
}

template <class Base>
bool MoveMarkerTempl<Base>::mouseMoved(int, const QPoint& position)
{
    FileMarker* marker = this->strip->activeMarker();
    if (!marker)
        return true;
    const FrameRange range =
        movedMarkerRange(marker->range, this->strip->frameAt(position.x() - grabOffset), this->strip->visibleFrames());
    this->strip->invalidateRange();
    marker->setRange(range, false);
    if (render::AppEngine* engine = render::AppEngine::instance())
        engine->notifySingleMarkerChange(marker);
    return true;
}

template <class Base>
void MoveMarkerTempl<Base>::exit(int)
{
    CursorManager::setCursor(FreqViewMarkerView::ArrowPointer);
    FileMarker* marker = this->strip->activeMarker();
    if (marker && !(marker->range == before.range))
        this->commitChange(before, *marker);
}

template <class Base>
bool MoveMarkerTempl<Base>::leftButtonDoubleClicked(int modifiers, const QPoint& position)
{
    this->switchTo(FreqViewMarkerView::StateId::Wait);
    if (GuiState* wait = this->controller ? this->controller->stateAt(FreqViewMarkerView::StateId::Wait) : nullptr)
        return wait->leftButtonDoubleClicked(modifiers, position);
    return true;
}

template <class Base, class Policy>
void ResizeMarkerTempl<Base, Policy>::enter()
{
    CursorManager::setCursor(FreqViewMarkerView::ResizePointer);
    FileMarker* marker = this->strip->activeMarker();
    if (!marker)
        return;
    before = marker->getProperties();
    if (render::AppEngine* engine = render::AppEngine::instance())
        engine->setActiveMarker(marker->id, false, true);
}

template <class Base, class Policy>
bool ResizeMarkerTempl<Base, Policy>::mouseMoved(int, const QPoint& position)
{
    FileMarker* marker = this->strip->activeMarker();
    if (!marker)
        return true;
    const FrameRange visible = this->strip->visibleFrames();
    const int f = std::clamp(this->strip->frameAt(position.x()), visible.start, std::max(visible.start, visible.end));
    FrameRange range = marker->range;
    Policy::apply(range, f);
    this->strip->invalidateRange();
    marker->setRange(range, false);
    if (render::AppEngine* engine = render::AppEngine::instance())
        engine->notifySingleMarkerChange(marker);
    return true;
}

template <class Base, class Policy>
void ResizeMarkerTempl<Base, Policy>::exit(int)
{
    CursorManager::setCursor(FreqViewMarkerView::ArrowPointer);
    // A press and release that changed nothing leaves no command behind and the recording
    // unmodified.
    FileMarker* marker = this->strip->activeMarker();
    if (marker && !(marker->range == before.range))
        this->commitChange(before, *marker);
}

template class MoveMarkerTempl<FreqViewMarkerViewState>;
template class ResizeMarkerTempl<FreqViewMarkerViewState, ResizeMarkerPolicyLeft>;
template class ResizeMarkerTempl<FreqViewMarkerViewState, ResizeMarkerPolicyRight>;
template class ResizeMarkerTempl<FreqViewMarkerViewState, ResizeMarkerPolicyPoint>;

} // namespace FreqViewMarkerViewStates
