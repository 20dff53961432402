#include "views/states/FreqViewMarkerViewStates.h"

#include "views/FreqViewMarkerView.h"
#include "views/MarkerStripSession.h"
#include "views/PaneServices.h"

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

int FreqViewMarkerViewState::cursorForHit(int code, bool alt)
{
    switch (code) {
    case MarkerHitInside: return alt ? PaneServices::OpenHand : PaneServices::PointingHand;
    case MarkerHitStart:
    case MarkerHitEnd: return PaneServices::HorizontalResize;
    case MarkerHitPoint: return alt ? PaneServices::HorizontalResize : PaneServices::PointingHand;
    case MarkerHitTakeMiddle: return PaneServices::PointingHand;
    default: return PaneServices::Arrow;
    }
}

void FreqViewMarkerViewState::switchTo(int index)
{
    if (controller)
        controller->setState(index);
}

bool FreqViewMarkerViewState::leftButtonReleased(int modifiers, const QPoint& position)
{
    switchTo(FreqViewMarkerView::Wait);
    int x = position.x();
    PaneServicesCall::setCursor(cursorForHit(strip->hitTest(x, nullptr), modifiers & Qt::AltModifier));
    return true;
}

bool WaitState::leftButtonReleased(int modifiers, const QPoint& position)
{
    return FreqViewMarkerViewState::leftButtonReleased(modifiers, position);
}

bool WaitState::mouseMoved(int modifiers, const QPoint& position)
{
    int x = position.x();
    PaneServicesCall::setCursor(cursorForHit(strip->hitTest(x, nullptr), modifiers & Qt::AltModifier));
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
    int next = FreqViewMarkerView::Wait;
    switch (code) {
    case MarkerHitInside: next = FreqViewMarkerView::Move; break;
    case MarkerHitStart: next = FreqViewMarkerView::ResizeLeft; break;
    case MarkerHitEnd: next = FreqViewMarkerView::ResizeRight; break;
    case MarkerHitPoint: next = FreqViewMarkerView::ResizePoint; break;
    default: break;
    }
    if (next != FreqViewMarkerView::Wait)
        strip->activeMarkerId = hit->id;

    const FileMarker marker = *hit;  // the calls below may change the list
    MarkerStripSession* session = strip->session;
    if (marker.fileId != session->currentSession()->fileId())
        session->activateFileSessionByFileId(marker.fileId);
    session->setActiveMarker(marker.id, false, true);
    if (marker.color != kMarkerCodeDescription)
        session->currentSession()->jumpToMarker(marker, false, false, true);
    switchTo(next);
    return true;
}

bool WaitState::leftButtonDoubleClicked(int, const QPoint&)
{
    if (pressedMarkerId == 0)
        return true;
    if (const FileMarker* marker = static_cast<const FileMarkerData&>(strip->session->fileMarkers()).findMarker(pressedMarkerId))
        strip->session->jumpToMarker(*marker, false, true, true);
    return true;
}

template <class Base>
void MoveMarkerTempl<Base>::enter()
{
    PaneServicesCall::setCursor(PaneServices::ClosedHand);
    FileMarker* marker = this->strip->activeMarker();
    if (!marker)
        return;
    const int pressX = this->controller ? this->controller->anchorPosition().x() : 0;
    grabOffset = pressX - this->strip->pixelOf(marker->range.start);
    before = marker->getProperties();
    this->strip->session->setActiveMarker(marker->id, false, true);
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
    this->strip->session->notifySingleMarkerChange(marker);
    return true;
}

template <class Base>
void MoveMarkerTempl<Base>::exit(int)
{
    PaneServicesCall::setCursor(PaneServices::Arrow);
    FileMarker* marker = this->strip->activeMarker();
    if (marker && !(marker->range == before.range))
        this->strip->session->currentSession()->changeMarker(before, *marker);
}

template <class Base>
bool MoveMarkerTempl<Base>::leftButtonDoubleClicked(int modifiers, const QPoint& position)
{
    this->switchTo(FreqViewMarkerView::Wait);
    if (GuiState* wait = this->controller ? this->controller->stateAt(FreqViewMarkerView::Wait) : nullptr)
        return wait->leftButtonDoubleClicked(modifiers, position);
    return true;
}

template <class Base, class Policy>
void ResizeMarkerTempl<Base, Policy>::enter()
{
    PaneServicesCall::setCursor(PaneServices::HorizontalResize);
    FileMarker* marker = this->strip->activeMarker();
    if (!marker)
        return;
    before = marker->getProperties();
    this->strip->session->setActiveMarker(marker->id, false, true);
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
    this->strip->session->notifySingleMarkerChange(marker);
    return true;
}

template <class Base, class Policy>
void ResizeMarkerTempl<Base, Policy>::exit(int)
{
    PaneServicesCall::setCursor(PaneServices::Arrow);
    // A press and release that changed nothing leaves no command behind and the recording
    // unmodified.
    FileMarker* marker = this->strip->activeMarker();
    if (marker && !(marker->range == before.range))
        this->strip->session->currentSession()->changeMarker(before, *marker);
}

template class MoveMarkerTempl<FreqViewMarkerViewState>;
template class ResizeMarkerTempl<FreqViewMarkerViewState, ResizeMarkerPolicyLeft>;
template class ResizeMarkerTempl<FreqViewMarkerViewState, ResizeMarkerPolicyRight>;
template class ResizeMarkerTempl<FreqViewMarkerViewState, ResizeMarkerPolicyPoint>;

} // namespace FreqViewMarkerViewStates
