/*
 * Hands the events of a watched object to one current state and passes that state's answer back to
 * Qt, so a handler that returns true keeps the event from the watched object. registerStateAt()
 * fills the table and setStateAt() picks the current state; until one is picked, no state receives
 * an event. Presses, moves and resetMousePosition() share the anchor and last positions, from
 * which fineMoved() and the left release derive damped coordinates.
 */
#include "render/GuiController.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

GuiControllerQt::GuiControllerQt(bool timerToWatchedFirst)
    : QObject(nullptr)
    , timerToWatchedFirst_(timerToWatchedFirst)
{
}

GuiControllerQt::~GuiControllerQt()
{
    // The table owns its states and may have null gaps, which delete ignores. The current state
    // gets no exit() call here.
    for (GuiState* state : states_)
        delete state;
}

GuiState* GuiControllerQt::stateAt(int index) const
{
    return index >= 0 && index < stateCount() ? states_[static_cast<size_t>(index)] : nullptr;
}

int GuiControllerQt::currentStateIndex() const
{
    if (!currentState_)
        return -1;
    const auto it = std::find(states_.begin(), states_.end(), currentState_);
    return it == states_.end() ? -1 : static_cast<int>(it - states_.begin());
}

// The table grows to the index, so ids may be registered in any order: id 3 in an empty table
// makes four entries, the first three null. stateCount() counts such gaps too.
bool GuiControllerQt::registerStateAt(int index, GuiState* state)
{
    if (index < 0)
        return false;
    if (static_cast<size_t>(index) >= states_.size())
        states_.resize(static_cast<size_t>(index) + 1, nullptr);
    if (states_[static_cast<size_t>(index)])
        return false;
    states_[static_cast<size_t>(index)] = state;
    if (state)
        state->controller = this;
    return true;
}

bool GuiControllerQt::setStateAt(int index)
{
    GuiState* next = stateAt(index);
    if (!next || next == currentState_)
        return false;
    // exit() runs while the old state is still current and is told the index of the next; enter()
    // runs after the switch, so currentState() already answers the new one.
    if (currentState_)
        currentState_->exit(index);
    currentState_ = next;
    next->enter();
    return true;
}

void GuiControllerQt::resetMousePosition(const QPoint& position)
{
    anchorPosition_ = position;
    lastPosition_ = position;
}

// Reaches the state without eventFilter(), so currentEvent() is not updated and the state's answer
// is dropped.
void GuiControllerQt::forwardTimerEvent(QTimerEvent* event)
{
    if (event && currentState_)
        currentState_->timerFired(event->timerId());
}

// Needs a current state. With the anchor at 100 and the pointer at 150, a damped coordinate is 100
// + round(50 * 0.08) = 104.
QPoint GuiControllerQt::fineMoved(const QPoint& position, bool shift)
{
    if (!currentState_->wantsFineMove())
        return position;
    if (!shift) {
        fineMoveActive_ = false;
        return position;
    }
    // The first move with Shift becomes the anchor and is returned unchanged, so damping starts
    // without a jump.
    if (!fineMoveActive_) {
        anchorPosition_ = position;
        fineMoveActive_ = true;
    }
    // Eight per cent of the pointer's way, for fine adjustments with Shift held.
    const auto damp = [](int anchor, int p) { return anchor + static_cast<int>(std::round((p - anchor) * 0.08)); };
    return QPoint(damp(anchorPosition_.x(), position.x()), damp(anchorPosition_.y(), position.y()));
}

bool GuiControllerQt::eventFilter(QObject* watched, QEvent* event)
{
    currentEvent_ = event;
    switch (event->type()) {
    case QEvent::Timer: {
        // Calling event() directly does not run the event filters again. If the watched object
        // accepts the timer, the state does not see it.
        if (timerToWatchedFirst_ && watched->event(event))
            return true;
        if (!currentState_)
            return false;
        return currentState_->timerFired(static_cast<QTimerEvent*>(event)->timerId());
    }
    case QEvent::MouseButtonPress: {
        if (!currentState_)
            return false;
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint pos = e->position().toPoint();
        anchorPosition_ = lastPosition_ = pos;
        const int modifiers = static_cast<int>(e->modifiers());
        switch (e->button()) {
        case Qt::LeftButton: return currentState_->leftButtonPressed(modifiers, pos);
        case Qt::RightButton: return currentState_->rightButtonPressed(modifiers, pos);
        case Qt::MiddleButton: return currentState_->middleButtonPressed(modifiers, pos);
        default: return false;
        }
    }
    case QEvent::MouseButtonRelease: {
        if (!currentState_)
            return false;
        auto* e = static_cast<QMouseEvent*>(event);
        const int modifiers = static_cast<int>(e->modifiers());
        const QPoint pos = e->position().toPoint();
        switch (e->button()) {
        case Qt::LeftButton: {
            // A release that ends a damped drag reports the last damped position. With the raw
            // one, a drag held at 104 would jump to the pointer at 150.
            const bool damped = currentState_->wantsFineMove() && (e->modifiers() & Qt::ShiftModifier) && fineMoveActive_;
            return currentState_->leftButtonReleased(modifiers, damped ? lastPosition_ : pos);
        }
        case Qt::RightButton: return currentState_->rightButtonReleased(modifiers, pos);
        case Qt::MiddleButton: return currentState_->middleButtonReleased(modifiers, pos);
        default: return false;
        }
    }
    case QEvent::MouseButtonDblClick: {
        if (!currentState_)
            return false;
        auto* e = static_cast<QMouseEvent*>(event);
        const int modifiers = static_cast<int>(e->modifiers());
        const QPoint pos = e->position().toPoint();
        switch (e->button()) {
        case Qt::LeftButton: return currentState_->leftButtonDoubleClicked(modifiers, pos);
        case Qt::RightButton: return currentState_->rightButtonDoubleClicked(modifiers, pos);
        case Qt::MiddleButton: return currentState_->middleButtonDoubleClicked(modifiers, pos);
        default: return false;
        }
    }
    case QEvent::MouseMove: {
        if (!currentState_)
            return false;
        auto* e = static_cast<QMouseEvent*>(event);
        QPoint pos = e->position().toPoint();
        // Consumed without calling the state, since it was already given this position.
        if (pos == lastPosition_)
            return true;
        pos = fineMoved(pos, e->modifiers() & Qt::ShiftModifier);
        lastPosition_ = pos;
        return currentState_->mouseMoved(static_cast<int>(e->modifiers()), pos);
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        if (!currentState_)
            return false;
        auto* e = static_cast<QKeyEvent*>(event);
        // Presses and releases share this handler without an argument to tell them apart; a state
        // can ask currentEvent() for the type.
        return currentState_->keyEvent(e->key(), e->count() & 0x7fff, static_cast<int>(e->modifiers()));
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        if (!watched->isWidgetType() || !currentState_)
            return false;
        return event->type() == QEvent::FocusIn ? currentState_->focusIn(watched) : currentState_->focusOut(watched);
    }
    case QEvent::Leave:
        return currentState_ ? currentState_->mouseLeft(watched, event) : false;
    case QEvent::Wheel: {
        if (!currentState_)
            return false;
        auto* e = static_cast<QWheelEvent*>(event);
        const QPoint pos(static_cast<int>(std::round(e->position().x())), static_cast<int>(std::round(e->position().y())));
        const bool alt = e->modifiers() & Qt::AltModifier;
        // With Alt held, Qt can report the turn of a vertical wheel in the x component.
        const int delta = alt ? e->angleDelta().x() : e->angleDelta().y();
        return currentState_->wheelTurned(static_cast<int>(e->modifiers()), delta, pos);
    }
    default:
        return false;
    }
}
