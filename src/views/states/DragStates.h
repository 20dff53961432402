#pragma once
// The selection and cursor gestures shared by every pane with a time axis, written once as class
// templates and registered per state family by registerSelectionStates. A family's base state
// derives from GuiState and provides:
//   - `view`: the pane, a RangedViewBase (or a class derived from it);
//   - `timeCoordinate(point)`: the coordinate of a position along the time axis.
// The pane supplies snapFrame, frameAtPixel, placeCursorAt, timeExtent and the hover operations
// of RangedViewBase. States are owned by the pane's controller; GUI thread only.

#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "foundation/ScreenScale.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "render/DocumentHost.h"
#include "render/GuiController.h"
#include "views/RangedViewBase.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <cstdlib>

namespace ViewStates {

// Pixels at each end of the time axis where a held selection drag scrolls the view.
constexpr int EdgeScrollMargin = 15;

inline bool controlHeld(int modifiers)
{
    return (modifiers & Qt::ControlModifier) != 0;
}

inline FrameRange currentSelection(const RangedViewBase& view)
{
    const TimeRangeModel* range = view.session ? view.session->timeRangeModel() : nullptr;
    return range ? range->markerPair : FrameRange();
}

// The idle state's common part; press, move, wheel and leave are the family's own.
template <class Family>
class WaitStateTempl : public Family
{
public:
    using Family::Family;

    bool leftButtonDoubleClicked(int, const QPoint&) override { return true; }
    bool rightButtonReleased(int, const QPoint&) override { return true; }
    bool keyEvent(int, int, int) override { return true; }
    bool wantsFineMove() override { return false; }
    void exit(int nextIndex) override
    {
        Family::exit(nextIndex);
        this->view->setHoverPoint(-1, false, -1);
        this->view->clearSessionHover();
    }
};

// A press that becomes a selection once the pointer has travelled the minimum distance.
template <class Family>
class EnterDragSelectTempl : public Family
{
public:
    // releaseToIdle: a release without a drag is handed to the idle state instead of placing the
    // cursor here.
    using StateId = std::remove_const_t<decltype(Family::waitState)>;

    template <class View>
    EnterDragSelectTempl(View* view, StateId target, bool releaseToIdle = false)
        : Family(view)
        , nextStateIndex(target)
        , releaseToIdle(releaseToIdle)
    {
    }

    void enter() override
    {
        const QPoint press = this->controller->anchorPosition();
        QPoint p = press;
        this->view->snapPoint(p);
        if (p != press)
            this->controller->resetMousePosition(p);
        this->view->hideHover();
        this->view->setHover(p, true, false, true);
    }

    bool mouseMoved(int modifiers, const QPoint& point) override
    {
        const int a = this->timeCoordinate(this->controller->anchorPosition());
        const int b = this->timeCoordinate(point);
        const Options::BrisantoGraphOptions& options = viewOptions();
        const int threshold = ScreenScale::instance().scaleXRounded(options.minSelectionSizePx);
        this->view->setHover(point, false, false, true);
        if ((!options.lockSelection2 || controlHeld(modifiers)) && std::abs(a - b) >= threshold)
            this->controller->setState(nextStateIndex);
        return true;
    }

    bool leftButtonReleased(int modifiers, const QPoint& point) override
    {
        GuiControllerQt* c = this->controller;
        c->setState(Family::waitState);
        if (releaseToIdle) {
            if (GuiState* idle = c->currentState(); idle && idle != this)
                return idle->leftButtonReleased(modifiers, point);
            return true;
        }
        this->view->placeCursorAt(modifiers, this->timeCoordinate(point), false);
        return true;
    }

    void exit(int) override { this->view->hideHover(); }

    StateId nextStateIndex;
    bool releaseToIdle;
};

// Drags a new selection from the press point or, with Modify, the nearer edge of the existing
// one (Alt moves the whole selection and keeps its length). With EdgeScroll, holding the pointer
// in the 15-pixel margin at either end scrolls on the pane's 25 ms timer.
template <class Family, bool EdgeScroll, bool Modify>
class DragSelectTempl : public Family
{
public:
    using Family::Family;

    void enter() override
    {
        scrolling = false;
        this->view->clearSessionHover();
        this->view->hideHover();
        originalSelection = currentSelection(*this->view);
        selectionLength = originalSelection.end - originalSelection.start;
        const int press = this->timeCoordinate(this->controller->anchorPosition());
        if constexpr (Modify) {
            const double x = this->view->frameAtPixel(press);
            anchorIsStart = std::abs(x - originalSelection.end) <= std::abs(x - originalSelection.start);
            anchorFrame = anchorIsStart ? originalSelection.start : originalSelection.end;
        } else {
            anchorFrame = this->view->snapFrame(press);
        }
    }

    bool mouseMoved(int modifiers, const QPoint& point) override
    {
        const int t = this->timeCoordinate(point);
        FreqViewModelInput* input = this->view->session ? this->view->session->freqViewModelInput() : nullptr;
        if constexpr (EdgeScroll) {
            const int extent = this->view->timeExtent();
            const bool roomBefore = input && input->shownColumns.start > EdgeScrollMargin;
            const bool roomAfter = input && input->shownColumns.end < input->fileColumns - EdgeScrollMargin;
            if (extent > 30
                && ((t < EdgeScrollMargin && roomBefore) || (t > extent - EdgeScrollMargin && roomAfter))) {
                towardEnd = t >= EdgeScrollMargin;
                marginDepth = (t < EdgeScrollMargin ? t : extent - t) - EdgeScrollMargin;
                if (!scrolling)
                    this->view->startDragTimer();
                scrolling = true;
                return true;
            }
            scrolling = false;
        }
        QPoint p = point;
        this->view->snapPoint(p);
        if (input && input->useHoverCursor)
            input->dragState = 3;
        this->view->setHover(p, false, false, false);
        // The selection follows the snapped pointer, not the raw one.
        int f = this->view->snapFrame(this->timeCoordinate(p));
        if constexpr (Modify) {
            if (modifiers & Qt::AltModifier) {
                anchorFrame = anchorIsStart ? f - selectionLength : f + selectionLength;
                // The moved selection keeps its length but never starts before the recording.
                const int shift = -(anchorIsStart ? anchorFrame : f);
                if (shift > 0) {
                    anchorFrame += shift;
                    f += shift;
                }
            }
        }
        const FrameRange selection(std::min(anchorFrame, f), std::max(anchorFrame, f));
        if constexpr (Modify) {
            if (!(modifiers & Qt::AltModifier))
                selectionLength = selection.end - selection.start;
        }
        if (render::AppEngine* engine = render::AppEngine::instance())
            engine->setSelection(selection, 0, 0, true);
        return true;
    }

    bool timerFired(int) override
    {
        if (!EdgeScroll || !scrolling) {
            this->view->stopDragTimer();
            return true;
        }
        FrameRange selection = currentSelection(*this->view);
        const double framesPerPixel = std::abs(this->view->timeMapping().valuesPerPixel);
        const QPoint last = this->controller->lastPosition();
        const int c = static_cast<int>(std::lround(this->view->frameAtPixel(this->timeCoordinate(last))));
        int d = std::abs(marginDepth);
        if (d >= 16 && d <= 99)
            d = 15;
        int m = std::abs(static_cast<int>(d * framesPerPixel) / 2);
        const int margin = static_cast<int>(std::lround(EdgeScrollMargin * framesPerPixel));
        int code = 0;
        const bool alt = Modify && (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier);
        if (alt) {
            if (towardEnd) {
                selection.start += m;
                selection.end += m;
                code = c < anchorFrame ? -1 : 1;
            } else {
                m = std::min(m, std::max(selection.start, 0));
                selection.start -= m;
                selection.end -= m;
                code = anchorFrame < c ? 2 : -2;
            }
        } else if (towardEnd) {
            if (c < anchorFrame) {
                selection.start += m;
                code = -1;
            } else {
                selection.end += m;
                code = 1;
            }
        } else if (anchorFrame >= c) {
            selection.start -= m;
            code = -2;
        } else {
            selection.end -= m;
            code = 2;
        }
        if (render::AppEngine* engine = render::AppEngine::instance())
            engine->setSelection(selection, code, margin, true);
        return true;
    }

    bool leftButtonReleased(int, const QPoint& point) override
    {
        RangedViewBase* view = this->view;
        this->controller->setState(Family::waitState);
        const FrameRange selection = currentSelection(*view);
        int frame = selection.start;
        if (selection == originalSelection)
            frame = view->snapFrame(this->timeCoordinate(point));
        if (frame < 0)
            frame = 0;
        const TimeRangeModel* range = view->session ? view->session->timeRangeModel() : nullptr;
        if (range && frame > range->range.end)
            return true;
        if (FreqViewModelInput* input = view->session ? view->session->freqViewModelInput() : nullptr) {
            input->followState = 0;
            input->lastPosition = frame;
        }
        if (view->session)
            view->session->adjustDragAnchor(frame);
        if (render::AppEngine* engine = render::AppEngine::instance()) {
            engine->setCursor(frame, false, true);
            engine->notifySelectionDragged(false);
        }
        return true;
    }

    void exit(int) override
    {
        if (FreqViewModelInput* input = this->view->session ? this->view->session->freqViewModelInput() : nullptr)
            input->dragState = 0;
        scrolling = false;
        this->view->stopDragTimer();
    }

    int anchorFrame = 0;
    bool scrolling = false;
    bool towardEnd = false;
    bool anchorIsStart = false;
    int selectionLength = 0;
    int marginDepth = 0;
    FrameRange originalSelection;
};

// Drags the play cursor (entered when the selection is locked and Ctrl is not held).
template <class Family>
class MoveCursorTempl : public Family
{
public:
    using Family::Family;

    void enter() override
    {
        const QPoint press = this->controller->anchorPosition();
        QPoint p = press;
        this->view->snapPoint(p);
        if (p != press)
            this->controller->resetMousePosition(p);
        this->view->setHover(p, true, true, true);
    }

    bool mouseMoved(int modifiers, const QPoint& point) override
    {
        this->view->setHover(point, true, true, true);
        this->view->placeCursorAt(modifiers, this->timeCoordinate(point), false);
        return true;
    }

    bool leftButtonReleased(int modifiers, const QPoint& point) override
    {
        GuiControllerQt* c = this->controller;
        c->setState(Family::waitState);
        if (GuiState* idle = c->currentState(); idle && idle != this)
            return idle->leftButtonReleased(modifiers, point);
        return true;
    }

    void exit(int) override { this->view->clearHover(0); }
};

// Registers the selection and cursor states of a family at the ids its state enumeration names
// EnterDragSelect, DragSelect, ModifyDragSelect and MoveCursor. releaseToIdle as in
// EnterDragSelectTempl.
template <class Family, bool EdgeScroll, class View>
void registerSelectionStates(GuiControllerQt& controller, View* view, bool releaseToIdle = false)
{
    using Id = std::remove_const_t<decltype(Family::waitState)>;
    controller.registerState(Id::EnterDragSelect,
                             new EnterDragSelectTempl<Family>(view, Id::DragSelect, releaseToIdle));
    controller.registerState(Id::DragSelect, new DragSelectTempl<Family, EdgeScroll, false>(view));
    controller.registerState(Id::ModifyDragSelect, new DragSelectTempl<Family, EdgeScroll, true>(view));
    controller.registerState(Id::MoveCursor, new MoveCursorTempl<Family>(view));
}

} // namespace ViewStates
