/*
 * Turns mouse, wheel and key input on the frequency view into edits of slider lines, filters,
 * rulers and the selection. FreqViewState::hitTest classifies the point under the pointer, the
 * idle state stores that hit in view->hoverItem, and a press picks the next state from its kind.
 * The drag states then work on hoverItem, or on the hot filter of the slider data, so both must be
 * set before the state switch. Slider drags take a snapshot in enter and commit in exit, which
 * makes one change of the whole drag. Releasing the button returns to the idle state, whose enter
 * clears hoverItem.
 */
#include "views/states/FreqViewStates.h"

#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "foundation/ScreenScale.h"
#include "options/AnalyzerDisplayMode.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/FilterOverlay.h"
#include "options/FrequencyConverter.h"
#include "options/SliderData.h"
#include "options/ToneGeneratorOptions.h"
#include "render/DocumentHost.h"
#include "views/states/FreqViewEditRules.h"
#include "views/FrequencyView.h"
#include "engine/audio-io/midi/ToneDispatcher.h"
#include "widgets/CursorManager.h"

#include <QEvent>
#include <QWheelEvent>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstdlib>

namespace FreqViewStates {

namespace FreqViewStateHelpers {

// These numbers are passed as they are to CursorManager::setCursor, so they have to stay in step
// with its numbering of the shapes.
constexpr int ArrowCursor = 0;
constexpr int VerticalResize = 1;
constexpr int HorizontalResize = 2;
constexpr int MoveCursorShape = 3;
constexpr int SplitVertical = 4;
constexpr int SplitHorizontal = 5;
constexpr int PointingHand = 10;
constexpr int TranscribeCursor = 12;

// Set only while a slider drag tells the tone playback that tones moved.
bool sliderDragNotifying = false;

bool ctrlHeld(int modifiers)
{
    return (modifiers & Qt::ControlModifier) != 0;
}

bool shiftHeld(int modifiers)
{
    return (modifiers & Qt::ShiftModifier) != 0;
}

bool altHeld(int modifiers)
{
    return (modifiers & Qt::AltModifier) != 0;
}

// With frequency on the vertical axis a line is dragged up and down, otherwise left and right.
int resizeAlongFrequency(const FrequencyView& view)
{
    return view.drawingContext.frequencyVertical ? VerticalResize : HorizontalResize;
}

// The opposite choice, for items dragged along time: slider edges and the strength control of a
// filter.
int resizeAcrossFrequency(const FrequencyView& view)
{
    return view.drawingContext.frequencyVertical ? HorizontalResize : VerticalResize;
}

// The pointer shape while hovering over a hit of that kind.
int cursorShapeFor(const FrequencyView& view, const FreqViewHit& hit)
{
    switch (hit.kind) {
    case FreqViewHitKind::LineLabel: return PointingHand;
    case FreqViewHitKind::Line:
    case FreqViewHitKind::OvertoneLimit:
    case FreqViewHitKind::UndertoneLimit:
    case FreqViewHitKind::Ruler: return resizeAlongFrequency(view);
    case FreqViewHitKind::StartEdge:
    case FreqViewHitKind::EndEdge: return resizeAcrossFrequency(view);
    case FreqViewHitKind::GrabHandle:
    case FreqViewHitKind::ControlPoint: return MoveCursorShape;
    // A selection edge marks a time, so it moves along the time axis, which is horizontal when
    // frequency is vertical.
    case FreqViewHitKind::SelectionEdge:
        return view.drawingContext.frequencyVertical ? SplitHorizontal : SplitVertical;
    case FreqViewHitKind::Filter:
        // Tested before the range check below, so that the strength control keeps its resize shape
        // wherever it stands in the order of the FilterHit values.
        if (hit.subKind == FilterHit::Strength)
            return resizeAcrossFrequency(view);
        // Relies on the order of the FilterHit values: Delete and all that follow it count as
        // buttons. A new draggable part has to be numbered below Delete or get its own test above.
        if (hit.subKind >= FilterHit::Delete)
            return PointingHand;
        return resizeAlongFrequency(view);
    default: return ArrowCursor;
    }
}

// Bit 0: the time line, bit 1: the frequency line of the cross-hair.
int crossHairMask(int kind)
{
    // Nothing gives 3, so both lines are drawn; a ruler gives 2, just the frequency line; a
    // control point gives 1, just the time line. With 0 the idle state clears the cross-hair.
    switch (kind) {
    case FreqViewHitKind::Nothing:
    case FreqViewHitKind::OutsideSpan: return 3;
    case FreqViewHitKind::Ruler: return 2;
    case FreqViewHitKind::ControlPoint: return 1;
    default: return 0;
    }
}

// The result can be null, and the callers in this code test it before use.
render::AppEngine* appEngine()
{
    return render::AppEngine::instance();
}

// The formant filter a ruler stands for in the current resonance node, or none.
Options::FilterParam* boundFilter(const render::Ruler* ruler)
{
    render::AppEngine* engine = appEngine();
    Options::ToneGeneratorOptions* tones = engine ? engine->toneGeneratorOptions() : nullptr;
    // A ruler's number is its index in the node's filter list; a negative number marks a ruler
    // that stands for no filter.
    if (!ruler || !tones || ruler->number < 0)
        return nullptr;
    // The result points into this vector and becomes invalid when the vector reallocates. Callers
    // therefore look the filter up again on each mouse event and do not keep the pointer between
    // events.
    std::vector<Options::FilterParam>& filters = tones->currentNode().filters();
    if (size_t(ruler->number) >= filters.size())
        return nullptr;
    return &filters[size_t(ruler->number)];
}

// Called once when a ruler or control point drag ends; during the drag the states call just
// toneGeneratorChanged().
void commitToneGenerator()
{
    if (render::AppEngine* engine = appEngine())
        engine->commitToneGeneratorDisplaySync(nullptr, true);
}

void toneGeneratorChanged()
{
    if (render::AppEngine* engine = appEngine())
        engine->notifyToneGeneratorChanged();
}

void slidersChanged()
{
    if (render::AppEngine* engine = appEngine())
        engine->notifySlidersChanged();
}

} // namespace FreqViewStateHelpers

using namespace FreqViewStateHelpers;

// ---------------------------------------------------------------------------------------------

PixelConstants PixelConstants::fromScale(double s)
{
    // Pixel sizes are given for scale 1 and grow with the screen scale. At 1.5 the hit tolerance
    // is 5.25, the near tolerance 10.5, the selection edge tolerance 6, the limit offset 23 (22.5
    // rounded away from zero) and the reposition offset 57.
    PixelConstants c;
    c.hitTolerance = 3.5 * s;
    c.nearTolerance = 2.0 * c.hitTolerance;
    c.selectionEdgeTolerance = int(std::lround(4.0 * s));
    c.limitOffset = int(std::lround(15.0 * s));
    c.repositionOffset = int(std::lround(38.0 * s));
    return c;
}

const PixelConstants& PixelConstants::get()
{
    // Computed on the first call and then kept, so ScreenScale has to be ready before the first
    // hit test.
    static const PixelConstants constants = fromScale(ScreenScale::pixelScale());
    return constants;
}

// ---------------------------------------------------------------------------------------------

int FreqViewState::timeCoordinate(const QPoint& point) const
{
    // Time runs along whichever screen axis frequency does not use. The states go through this
    // pair of helpers, so the same drag code serves both orientations.
    return view->drawingContext.frequencyVertical ? point.x() : point.y();
}

int FreqViewState::frequencyCoordinate(const QPoint& point) const
{
    return view->drawingContext.frequencyVertical ? point.y() : point.x();
}

SliderData* FreqViewState::sliders() const
{
    // Null while the view has no view session; callers have to test for it.
    return view->viewSession ? view->viewSession->sliderData() : nullptr;
}

double FreqViewState::frequencyAt(const QPoint& point) const
{
    return view->drawingContext.fromPixel(point.x(), point.y()).frequency;
}

double FreqViewState::relativeTimeAt(const QPoint& point) const
{
    return view->drawingContext.fromPixel(point.x(), point.y()).relativeTime;
}

void FreqViewState::repaint()
{
    view->scheduleRepaint();
}

void FreqViewState::startTranscribeTool()
{
    controller->setState(StateId::TranscribeTool);
}

void FreqViewState::notifyTonesMovedByDrag()
{
    // Leaves early when the dispatcher lists no tones, so a drag without playback sends nothing.
    ToneDispatcher* dispatcher = view->toneDispatcher();
    if (!dispatcher || dispatcher->tonesOf(nullptr, 1).empty())
        return;
    // The flag is true just for the length of the call, so only code that runs synchronously
    // inside notifyTonesMoved can see it.
    sliderDragNotifying = true;
    dispatcher->notifyTonesMoved(view, 1, view->toneOwner());
    sliderDragNotifying = false;
}

void FreqViewState::toggleLineSelection(const FreqViewHit& hit)
{
    if (!hit.slider || !hit.line)
        return;
    // The hit is const, so the toggle runs on a copy of its slider part, which carries the same
    // slider and line pointers. isLineSelected() is read after the toggle, so the dispatcher is
    // told the new state.
    SliderLineRef ref = hit;
    ref.toggleLineSelection();
    if (ToneDispatcher* dispatcher = view->toneDispatcher())
        dispatcher->selectTone(view, 1, ref.toTone(), ref.isLineSelected(), false);
    repaint();
}

FreqViewHit FreqViewState::hitTest(int modifiers, const QPoint& point)
{
    // The first match wins, in this order: filters, rulers, slider lines, selection edge. Each
    // return goes through finish(), so a hit test also sets the pointer shape. Callers that need
    // another shape must set it afterwards.
    FreqViewHit hit;
    view->syncSliderMapper();
    const PixelConstants& px = PixelConstants::get();
    SliderData* data = sliders();
    const int t = timeCoordinate(point);
    const int f = frequencyCoordinate(point);
    // Captures hit by reference, so the shape follows what the hit holds at the moment of return;
    // a hit left untouched gives the arrow.
    const auto finish = [this, &hit]() {
        CursorManager::setCursor(cursorShapeFor(*view, hit));
        return hit;
    };

    if (data && !data->filters.isEmpty()) {
        FilterPane pane;
        FilterControlLayout layout;
        view->filterPane(pane, layout);
        const auto [part, filter] = hitTestFilters(data->filters, pane, point.x(), point.y());
        // Part numbers start at 1, and a hit without a filter is not accepted, so later code may
        // follow hit.filter for this kind.
        if (part >= 1 && filter) {
            hit.kind = FreqViewHitKind::Filter;
            hit.subKind = part;
            hit.filter = filter;
            return finish();
        }
    }

    if (render::RulerLists* rulers = view->session ? view->session->rulerData() : nullptr) {
        if (render::Ruler* ruler = FreqViewEditRules::nearestRuler(*rulers, f, view->rulerConverterIndex(), px.hitTolerance)) {
            hit.ruler = ruler;
            hit.kind = FreqViewHitKind::Ruler;
            // Rulers that stand for a filter also have a control point, drawn at the pixel of
            // their intensity. At scale 1 the near tolerance is 7 pixels: with the point at 200, a
            // pointer at 205 grabs the control point and one at 208 just the ruler.
            if (ruler->number >= 0) {
                hit.value = ruler->number;
                const int across = view->drawingContext.frequencyVertical ? point.x() : point.y();
                if (std::fabs(view->levelToPixel(ruler->intensity) - across) < px.nearTolerance)
                    hit.kind = FreqViewHitKind::ControlPoint;
            }
            return finish();
        }
    }

    // Nothing along the pane's ends can be grabbed: a press there always selects.
    const int extent = view->timeExtent();
    // At scale 1 the tolerance is 3.5, so in a pane 800 pixels long the positions up to 3 and from
    // 797 on return here. Filters and rulers are tested before this and can still be hit there.
    if (t <= px.hitTolerance || extent - t <= px.hitTolerance)
        return finish();

    // Temporal sliders need a time axis to be hit; sliders that are not temporal can be hit
    // without one.
    if (data && !data->activeSliders.empty() && data->showSliders && (view->timeAxisShown() || !data->temporal)) {
        const SliderLineRef ref = data->hitTest({point.x(), point.y()}, view->drawingContext);
        // Relies on LineLabel to UndertoneLimit being consecutive kinds. A kind outside that range
        // falls through to the selection edge test.
        if (ref.kind >= FreqViewHitKind::LineLabel && ref.kind <= FreqViewHitKind::UndertoneLimit) {
            const bool edge = ref.kind == FreqViewHitKind::StartEdge || ref.kind == FreqViewHitKind::EndEdge;
            // With Ctrl an edge counts as Nothing, so the press goes on to the selection handling
            // instead of resizing the slider.
            if (edge && ctrlHeld(modifiers))
                return finish();
            // Copies just the slider part of the hit, including its kind; the filter and ruler
            // members keep their initial values.
            static_cast<SliderLineRef&>(hit) = ref;
            return finish();
        }
    }

    // Ctrl hides the selection edge as well, so that a new selection can start right on top of an
    // old one.
    if (!ctrlHeld(modifiers) && view->hitsSelectionEdge(point))
        hit.kind = FreqViewHitKind::SelectionEdge;
    return finish();
}

bool FreqViewState::leftButtonReleased(int modifiers, const QPoint& point)
{
    // The switch has to come before the hit test: entering the idle state clears hoverItem, and
    // the test then fills it with what lies under the release point. The test runs on the state
    // now current, and the cast skips it if that is some other kind of state.
    GuiControllerQt* c = controller;
    c->setState(StateId::Wait);
    if (auto* idle = dynamic_cast<FreqViewState*>(c->currentState()))
        view->hoverItem = idle->hitTest(modifiers, point);
    return true;
}

bool FreqViewState::timerFired(int id)
{
    view->timerFired(id);
    return true;
}

bool FreqViewState::leftButtonDoubleClicked(int modifiers, const QPoint& point)
{
    // Off the lines, a double click sets the pitch of the slider at that time; on a line or handle
    // it acts on that item. Without slider data the click is consumed and nothing happens.
    SliderData* data = sliders();
    if (!data)
        return true;
    view->syncSliderMapper();
    const SliderLineRef ref = data->hitTest({point.x(), point.y()}, view->drawingContext);
    if (!ref.slider || ref.kind < FreqViewHitKind::LineLabel) {
        // A negative index means that no slider covers this time. The click is still consumed, but
        // nothing changes.
        const int index = data->sliderIndexAt(relativeTimeAt(point));
        OvertoneSlider* s = index >= 0 ? data->slider(index) : nullptr;
        if (s && !ctrlHeld(modifiers)) {
            // An undoable change like every other edit of the sliders.
            if (view->session)
                view->session->snapshotSliders();
            // The clicked frequency becomes the slider's fundamental; the last argument is true
            // just for snap mode 1. The lines are refreshed before the commit, so the committed
            // state already has them in place.
            data->setSliderFundamental(*s, float(frequencyAt(point)), viewOptions().snapMode == 1);
            data->refreshSliderLines(*s);
            if (view->session)
                view->session->commitSliderChange(SliderChangeKind::ChangePitch);
        }
        repaint();
        return true;
    }
    // Has to be stored before a state switch below, since FreqViewMoveState::enter and
    // PlayFocusFrequency::enter read hoverItem.
    static_cast<SliderLineRef&>(view->hoverItem) = ref;
    switch (ref.kind) {
    case FreqViewHitKind::LineLabel:
        if (ctrlHeld(modifiers))
            toggleLineSelection(view->hoverItem);
        else
            controller->setState(StateId::PlayFocusFrequency);
        break;
    // Qt delivers the second press of a double click as a double click event, so it has to start
    // the drag just as a plain press does.
    case FreqViewHitKind::Line: controller->setState(StateId::Move); break;
    // The overtones go in one step between a snapshot and a commit, without entering the drag
    // state of the limit. The undertone case below mirrors this.
    case FreqViewHitKind::OvertoneLimit:
        if (view->session)
            view->session->snapshotSliders();
        data->removeOvertonesOf(*ref.slider);
        data->refreshSliderLines(*ref.slider);
        if (view->session)
            view->session->commitSliderChange(SliderChangeKind::ChangeOvertones);
        repaint();
        break;
    case FreqViewHitKind::UndertoneLimit:
        if (view->session)
            view->session->snapshotSliders();
        data->removeUndertonesOf(*ref.slider);
        data->refreshSliderLines(*ref.slider);
        if (view->session)
            view->session->commitSliderChange(SliderChangeKind::ChangeUndertones);
        repaint();
        break;
    default: break;
    }
    return true;
}

// ---- Idle state --------------------------------------------------------------------------------

void FreqViewWaitState::enter()
{
    // Takes back the highlight of limit handles that is still on when the idle state begins.
    if (SliderData* data = sliders()) {
        if (OvertoneSlider* s = data->hoveredSlider()) {
            data->setTopHandleActive(*s, false);
            data->setBottomHandleActive(*s, false);
        }
    }
    // Drag states read hoverItem in their exit, so the controller has to run that exit before this
    // enter.
    view->hoverItem = FreqViewHit();
}

void FreqViewWaitState::exit(int)
{
    // Keeps the handle timer from firing while another state is active.
    view->handleTimer.stop();
}

bool FreqViewWaitState::mouseMoved(int modifiers, const QPoint& point)
{
    render::AppEngine* engine = appEngine();
    if (engine)
        engine->setHoverFrame(-1);
    const FreqViewHit hit = hitTest(modifiers, point);
    // Stored on each move, so the view always has the item that was last under the pointer.
    view->hoverItem = hit;
    view->showHandles(true, hit.kind == FreqViewHitKind::Nothing);
    view->mouseInside = true;
    SliderData* data = sliders();
    // Reset first and set again further down if a handle is hit, so a handle loses its highlight
    // as soon as the pointer leaves it.
    if (data)
        data->setHoveredHandle(nullptr, 0);

    if (data) {
        if (hit.kind == FreqViewHitKind::Filter) {
            // The hot filter and part set here are the target of a later press: the filter
            // buttons, ModifyFrequencyFilter and FilterStrengthSlider all use them and not the hit
            // itself.
            data->filters.setHot(hit.filter, hit.subKind, true);
            view->clearCursor(true);
            repaint();
            return true;
        }
        data->filters.setHot(nullptr, 0, false);
    }

    const bool edge = hit.kind == FreqViewHitKind::StartEdge || hit.kind == FreqViewHitKind::EndEdge;
    // Edge marks made by an earlier move are dropped once the pointer is no longer on an edge. The
    // member flag limits endDrag() to the first such move.
    if (data && resizeMarksSet && !edge) {
        data->endDrag();
        resizeMarksSet = false;
    }
    if (hit.kind == FreqViewHitKind::LineLabel) {
        view->clearCursor(true);
        return true;
    }
    if (data && edge) {
        // Marks the edges under the pointer; ResizeSlider later moves what is marked.
        data->detectEdges({point.x(), point.y()}, view->drawingContext);
        resizeMarksSet = true;
    }

    // Handle numbers used here: 0 for the overtone limit, 1 for the undertone limit, 2 for the
    // grab handle.
    if (data && hit.slider) {
        if (hit.kind == FreqViewHitKind::GrabHandle)
            data->setHoveredHandle(hit.slider, 2);
        else if (hit.kind == FreqViewHitKind::OvertoneLimit)
            data->setHoveredHandle(hit.slider, 0);
        else if (hit.kind == FreqViewHitKind::UndertoneLimit)
            data->setHoveredHandle(hit.slider, 1);
    }
    repaint();

    // Bit 0 of the mask becomes the time line argument and bit 1 the frequency line argument.
    // Without a time axis the cross-hair follows the pointer even when the hover option is off.
    const int mask = crossHairMask(hit.kind);
    if (mask == 0) {
        view->clearCursor(true);
    } else if (viewOptions().enableHoverCursor || !view->timeAxisShown()) {
        view->setCursorFromPixel(point, (mask & 1) != 0, (mask & 2) != 0, true);
    }
    return true;
}

bool FreqViewWaitState::leftButtonPressed(int modifiers, const QPoint& point)
{
    // Tested afresh, because a press can come without a move to the same point before it.
    // hoverItem has to be set before any setState below, since the new state's enter may read it.
    const FreqViewHit hit = hitTest(modifiers, point);
    view->hoverItem = hit;
    SliderData* data = sliders();
    switch (hit.kind) {
    case FreqViewHitKind::LineLabel:
        if (ctrlHeld(modifiers))
            toggleLineSelection(hit);
        else
            controller->setState(StateId::PlayFocusFrequency);
        return true;
    case FreqViewHitKind::Line: controller->setState(StateId::Move); return true;
    case FreqViewHitKind::StartEdge:
    case FreqViewHitKind::EndEdge: controller->setState(StateId::ResizeSlider); return true;
    case FreqViewHitKind::GrabHandle: controller->setState(StateId::RepositionSlider); return true;
    case FreqViewHitKind::OvertoneLimit: controller->setState(StateId::MoveOvertoneLimit); return true;
    case FreqViewHitKind::UndertoneLimit: controller->setState(StateId::MoveUndertoneLimit); return true;
    case FreqViewHitKind::Ruler: controller->setState(StateId::MoveRuler); return true;
    case FreqViewHitKind::ControlPoint: controller->setState(StateId::MoveEnvelopeControlPoint); return true;
    case FreqViewHitKind::Filter: {
        if (!data)
            return true;
        FrequencyFilterData& filters = data->filters;
        // Taken before the switch, since the buttons below may change which filter is hot.
        FrequencyFilter* hovered = filters.hotFilter;
        switch (hit.subKind) {
        case FilterHit::Delete: filters.removeHotFilter(); break;
        case FilterHit::Inclusive: filters.setInclusive(true); break;
        case FilterHit::Exclusive: filters.setInclusive(false); break;
        case FilterHit::Enable:
            if (!hovered) {
                controller->setState(StateId::ModifyFrequencyFilter);
                return true;
            }
            // While one filter is solo, this button ends solo mode and sets the clicked filter
            // instead of toggling it. With filter A solo, a click on B leaves B enabled, and a
            // click on A leaves A disabled. Without a solo filter it is a plain toggle.
            if (filters.soloFilter) {
                hovered->enabled = hovered != filters.soloFilter;
                filters.soloFilter = nullptr;
            } else {
                hovered->enabled = !hovered->enabled;
            }
            break;
        case FilterHit::Solo: filters.toggleSolo(); break;
        // Returns at once, as the strength state updates the preview itself.
        case FilterHit::Strength: controller->setState(StateId::FilterStrengthSlider); return true;
        default: controller->setState(StateId::ModifyFrequencyFilter); return true;
        }
        // Reached just by the button actions above, which have changed the filters in place.
        if (view->session)
            view->session->updateFilterPreview();
        repaint();
        return true;
    }
    default: break;
    }

    // Reached when no item took the press, and also for a selection edge, which has no case above.
    // With a time axis the press selects or moves the cursor; without one it can just trace the
    // spectrum.
    if (view->timeAxisShown()) {
        if (shiftHeld(modifiers)) {
            // Shift stretches the selection from the cursor frame to the pressed frame and then
            // goes on as a drag of that selection. The state switch happens even if there is no
            // range model to stretch from.
            const TimeRangeModel* range = view->session ? view->session->timeRangeModel() : nullptr;
            if (render::AppEngine* engine = appEngine(); engine && range)
                engine->setSelection(FrameRange(range->cursorFrame, view->snapFrame(timeCoordinate(point))), 0, 0,
                                     true);
            controller->setState(StateId::ModifyDragSelect);
        } else if (view->hitsSelectionEdge(point) && !ctrlHeld(modifiers)) {
            // With the selection lock on, a plain press just moves the cursor; Ctrl overrides the
            // lock and starts a new selection.
            controller->setState(StateId::ModifyDragSelect);
        } else if (!viewOptions().lockSelection2 || ctrlHeld(modifiers)) {
            controller->setState(StateId::EnterDragSelect);
        } else {
            controller->setState(StateId::MoveCursor);
        }
    } else if (view->valuesValid && view->cursorFrequency > 0.0) {
        controller->setState(StateId::TraceSpectrum);
    }
    return true;
}

bool FreqViewWaitState::leftButtonReleased(int modifiers, const QPoint& point)
{
    // The idle state is already current, so there is no state switch here, unlike in the base
    // version. Ctrl keeps the cursor where it is.
    if (!ctrlHeld(modifiers) && view->timeAxisShown())
        view->placeCursorAt(modifiers, timeCoordinate(point), true);
    view->hoverItem = hitTest(modifiers, point);
    return true;
}

bool FreqViewWaitState::leftButtonDoubleClicked(int modifiers, const QPoint& point)
{
    return FreqViewState::leftButtonDoubleClicked(modifiers, point);
}

bool FreqViewWaitState::wheelTurned(int modifiers, int delta, const QPoint&)
{
    // With Shift the wheel scrolls time. Any other turn is passed to the view as the original Qt
    // event, because the view needs more than the delta. False is returned when the current event
    // is not a wheel event.
    if (shiftHeld(modifiers)) {
        if (render::AppEngine* engine = appEngine())
            engine->scrollTimeByWheel(delta);
        return true;
    }
    QEvent* event = controller->currentEvent();
    if (event && event->type() == QEvent::Wheel)
        return view->wheel(static_cast<QWheelEvent*>(event));
    return false;
}

bool FreqViewWaitState::keyEvent(int key, int, int)
{
    // Key releases are consumed without effect; otherwise each stroke would move the focus twice.
    QEvent* event = controller->currentEvent();
    if (event && event->type() != QEvent::KeyPress)
        return true;
    SliderData* data = sliders();
    if (!data)
        return true;
    // Arrow keys follow the screen: along the frequency axis they step between lines, along the
    // other between sliders. With frequency vertical, Up goes to the next line; with frequency
    // horizontal, Right does that and Up goes to the next slider.
    const bool vertical = view->drawingContext.frequencyVertical;
    switch (key) {
    case Qt::Key_Left: vertical ? data->moveFocusSlider(false) : data->moveFocusLine(false); break;
    case Qt::Key_Up: vertical ? data->moveFocusLine(true) : data->moveFocusSlider(true); break;
    case Qt::Key_Right: vertical ? data->moveFocusSlider(true) : data->moveFocusLine(true); break;
    case Qt::Key_Down: vertical ? data->moveFocusLine(false) : data->moveFocusSlider(false); break;
    default: return true;
    }
    // The focus has already moved here, so playback starts on the new line before the dispatcher
    // is told.
    view->startPlayFocus();
    if (ToneDispatcher* dispatcher = view->toneDispatcher())
        dispatcher->notifyTonesMoved(view, 1, view->toneOwner());
    repaint();
    return true;
}

bool FreqViewWaitState::mouseLeft(QObject*, QEvent*)
{
    view->clearCursor(true);
    view->showHandles(false, true);
    return true;
}

// ---- Transcribe tool ---------------------------------------------------------------------------

void EnterTranscribeTool::enter()
{
    CursorManager::setCursor(TranscribeCursor);
}

bool EnterTranscribeTool::mouseMoved(int, const QPoint&)
{
    // No hit test runs in this state, so the shape is set on each move by hand.
    CursorManager::setCursor(TranscribeCursor);
    return true;
}

bool EnterTranscribeTool::leftButtonPressed(int, const QPoint&)
{
    controller->setState(StateId::TranscribeTool);
    return true;
}

bool EnterTranscribeTool::leftButtonDoubleClicked(int, const QPoint&)
{
    leaveTool();
    return true;
}

bool EnterTranscribeTool::rightButtonReleased(int, const QPoint&)
{
    leaveTool();
    return true;
}

void EnterTranscribeTool::leaveTool()
{
    // The switch comes first, so the command states below are worked out with the tool already
    // ended, and the arrow replaces whatever shape the switch left.
    controller->setState(StateId::Wait);
    CursorManager::setCursor(ArrowCursor);
    // As when the drawing state ends: the tool's command is checked only while the tool runs.
    if (render::MainView* main = view->session ? view->session->mainView() : nullptr)
        main->updateCommandStates();
}

void TranscribeTool::startRange()
{
    // Runs for the first press and again for each later one, so every press begins a new range at
    // its own anchor. startFrame is kept because exit() needs it to build the final selection.
    DragSelectTempl::enter();
    SliderData* data = sliders();
    if (data && !data->temporal && view->session)
        view->session->setFixSlidersOnScreen(true);
    startFrame = view->snapFrame(timeCoordinate(controller->anchorPosition()));
    if (render::AppEngine* engine = appEngine())
        engine->setCursor(startFrame, true, true);
}

void TranscribeTool::enter()
{
    startRange();
}

bool TranscribeTool::mouseMoved(int modifiers, const QPoint& point)
{
    CursorManager::setCursor(TranscribeCursor);
    return DragSelectTempl::mouseMoved(modifiers, point);
}

bool TranscribeTool::leftButtonPressed(int, const QPoint&)
{
    // The range stretched since the previous press becomes a slider before the cursor moves.
    if (view->session)
        view->session->insertSliderAtSelection();
    startRange();
    return true;
}

bool TranscribeTool::leftButtonDoubleClicked(int, const QPoint&)
{
    controller->setState(StateId::Wait);
    CursorManager::setCursor(ArrowCursor);
    return true;
}

bool TranscribeTool::rightButtonReleased(int, const QPoint&)
{
    controller->setState(StateId::Wait);
    CursorManager::setCursor(ArrowCursor);
    return true;
}

void TranscribeTool::exit(int nextIndex)
{
    // The base exit runs first, so the selection set below is the one that stays.
    DragSelectTempl::exit(nextIndex);
    const int here = view->snapFrame(timeCoordinate(controller->lastPosition()));
    // The pointer may lie before the start. With startFrame 500 and the pointer at frame 320, the
    // selection becomes 320 to 500 and the cursor goes to 320.
    const int lo = std::min(startFrame, here);
    const int hi = std::max(startFrame, here);
    if (render::AppEngine* engine = appEngine()) {
        engine->setSelection(FrameRange(lo, hi), 0, 0, true);
        engine->setCursor(lo, false, true);
    }
    view->invalidate();
    // The tool's command is checked only while the tool runs.
    if (render::MainView* main = view->session ? view->session->mainView() : nullptr)
        main->updateCommandStates();
}

bool TraceSpectrum::mouseMoved(int, const QPoint& point)
{
    view->traceFromPixel(point, true, true);
    return true;
}

// ---- Slider line, grab handle, edges and limits ------------------------------------------------

void FreqViewMoveState::enter()
{
    // Read from hoverItem, which the press has filled. The snapshot has to be taken before the
    // first moveLine().
    startFrequency = view->hoverItem.frequency();
    if (view->session)
        view->session->snapshotSliders();
}

void FreqViewMoveState::exit(int)
{
    if (view->session)
        view->session->commitSliderChange(SliderChangeKind::ChangePitch);
}

bool FreqViewMoveState::mouseMoved(int modifiers, const QPoint& point)
{
    SliderData* data = sliders();
    FreqViewHit& hit = view->hoverItem;
    if (!data || !hit.slider)
        return true;
    // The pointer's frequency is just the starting value. Ctrl replaces it with a line of a
    // neighbouring slider, and without Ctrl the snap mode may adjust it.
    double d = frequencyAt(point);
    if (ctrlHeld(modifiers)) {
        int index = -1;
        // Alt picks the previous slider as reference. The first slider has none before it, so
        // there Alt is ignored.
        const bool previous = altHeld(modifiers) && hit.sliderIndex != 0;
        if (OvertoneSlider* reference = data->comparisonSlider(hit.slider, index, previous)) {
            const SliderLineRef line = reference->nearestLine(view->drawingContext, frequencyCoordinate(point), index);
            // If the reference has no line to offer, the pointer's own frequency stays in use.
            if (line.line)
                d = line.frequency();
        }
    } else {
        const int mode = int(viewOptions().snapMode);
        const int time = timeCoordinate(point);
        const int across = frequencyCoordinate(point);
        FileSessionViewData* viewData = view->viewSession ? view->viewSession->viewData() : nullptr;
        // The peak search is passed as a callback, so the rules decide whether to run it. Without
        // an analyzer it yields 0.0.
        d = FreqViewEditRules::snappedLineFrequency(mode, altHeld(modifiers), d, [this, viewData, time, across](double f) {
            return view->analyzer ? view->analyzer->snapToSpectralPeak(viewData, time, f, across) : 0.0;
        });
    }
    // hit refers to the view's own hoverItem, not to a copy. Differences below 1e-6 are skipped,
    // so small pointer moves that snap to the same frequency cause no edit, tone update or
    // repaint.
    if (std::fabs(double(hit.frequency()) - d) >= 1e-6) {
        data->moveLine(hit, float(d), false);
        notifyTonesMovedByDrag();
        repaint();
    }
    slidersChanged();
    return true;
}

void RepositionSlider::enter()
{
    // 0 means that the drag direction is still open, 1 is a move along time, and any other value a
    // move along frequency.
    lockedAxis = 0;
    moveCount = 0;
    if (view->session)
        view->session->snapshotSliders();
    // Held at 3 for the length of the drag and set back to 0 in exit().
    if (view->hoverItem.slider)
        view->hoverItem.slider->edgeDrag = 3;
    repaint();
}

void RepositionSlider::exit(int)
{
    if (view->hoverItem.slider)
        view->hoverItem.slider->edgeDrag = 0;
    // The kind of change follows the axis the drag was locked to, so lockedAxis must not be reset
    // before this point.
    if (view->session)
        view->session->commitSliderChange(lockedAxis == 1 ? SliderChangeKind::MoveSlider : SliderChangeKind::ChangePitch);
    repaint();
}

bool RepositionSlider::mouseMoved(int modifiers, const QPoint& point)
{
    SliderData* data = sliders();
    FreqViewHit& hit = view->hoverItem;
    if (!data || !hit.slider)
        return true;
    if (lockedAxis == 0) {
        const QPoint press = controller->anchorPosition();
        // Gets the number of moves so far, starting at 1, and the distances from the press along
        // time and along frequency. Once the result is not 0 it holds until the next enter(), so a
        // drag cannot change its axis half way.
        lockedAxis = FreqViewEditRules::lockAxis(++moveCount, std::abs(timeCoordinate(point) - timeCoordinate(press)),
                                                std::abs(frequencyCoordinate(point) - frequencyCoordinate(press)));
        if (lockedAxis == 0)
            return true;
    }
    if (lockedAxis == 1) {
        data->moveSlider(hit, relativeTimeAt(point), true, view->drawingContext);
        notifyTonesMovedByDrag();
        repaint();
        return true;
    }
    // The lowest line lands the grab handle's offset above the pointer.
    const int offset = PixelConstants::get().repositionOffset;
    // Higher frequencies lie towards smaller y or larger x. At scale 1 the offset is 38 pixels, so
    // a pointer at y 300 acts as y 262, and in the other orientation one at x 300 acts as x 338.
    // The base class then snaps and moves as for a plain line drag.
    const QPoint shifted = view->drawingContext.frequencyVertical ? point - QPoint(0, offset) : point + QPoint(offset, 0);
    return FreqViewMoveState::mouseMoved(modifiers, shifted);
}

void ResizeSlider::enter()
{
    if (view->session)
        view->session->snapshotSliders();
    // The hover pass marks the edge; a press that came without one marks it here.
    if (SliderData* data = sliders()) {
        const QPoint press = controller->anchorPosition();
        data->detectEdges({press.x(), press.y()}, view->drawingContext);
    }
}

void ResizeSlider::exit(int)
{
    if (view->session)
        view->session->commitSliderChange(SliderChangeKind::ResizeSlider);
    // Drops the edge marks, which the drag needs up to its last move.
    if (SliderData* data = sliders())
        data->endDrag();
}

bool ResizeSlider::mouseMoved(int, const QPoint& point)
{
    if (SliderData* data = sliders()) {
        // Carries no target of its own: it moves the edges that detectEdges() marked.
        data->resizeSliders(relativeTimeAt(point), true, view->drawingContext);
        repaint();
    }
    return true;
}

void MoveLimitState::enter()
{
    CursorManager::setCursor(resizeAlongFrequency(*view));
    // Taken before the null test below, so the commit in exit() has its snapshot even when there
    // is nothing to drag.
    if (view->session)
        view->session->snapshotSliders();
    SliderData* data = sliders();
    OvertoneSlider* s = view->hoverItem.slider;
    if (!data || !s)
        return;
    // One class serves both limits; the overtones flag selects the top or the bottom one
    // throughout.
    limitFrequency = overtones ? s->topLineFrequency() : s->bottomLineFrequency();
    if (overtones)
        data->setTopHandleActive(*s, true);
    else
        data->setBottomHandleActive(*s, true);
    repaint();
}

void MoveLimitState::exit(int)
{
    CursorManager::setCursor(ArrowCursor);
    SliderData* data = sliders();
    if (OvertoneSlider* s = view->hoverItem.slider; data && s) {
        if (overtones)
            data->setTopHandleActive(*s, false);
        else
            data->setBottomHandleActive(*s, false);
    }
    if (view->session)
        view->session->commitSliderChange(overtones ? SliderChangeKind::ChangeOvertones : SliderChangeKind::ChangeUndertones);
}

bool MoveLimitState::mouseMoved(int, const QPoint& point)
{
    SliderData* data = sliders();
    OvertoneSlider* s = view->hoverItem.slider;
    if (!data || !s)
        return true;
    // The handle sits the limit offset beyond the line it limits.
    const int offset = PixelConstants::get().limitOffset;
    const bool vertical = view->drawingContext.frequencyVertical;
    // Shifts the point from the handle back to the line. At scale 1 with frequency vertical, an
    // overtone handle at y 100 gives the line at y 115, lower in frequency, and an undertone
    // handle at y 100 gives y 85. On a horizontal axis the x shift has the opposite sign.
    const int towardLower = overtones ? offset : -offset;
    const QPoint shifted = vertical ? point + QPoint(0, towardLower) : point - QPoint(towardLower, 0);
    const float f = float(frequencyAt(shifted));
    // Neither limit can cross the fundamental. With a fundamental of 220, an overtone limit
    // dragged to 180 stays at 220, and so does an undertone limit dragged to 300.
    limitFrequency = overtones ? std::max(f, s->fundamental) : std::min(f, s->fundamental);
    if (overtones)
        data->setTopLimit(*s, limitFrequency);
    else
        data->setBottomLimit(*s, limitFrequency);
    data->refreshSliderLines(*s);
    repaint();
    return true;
}

// ---- Play focus frequency ----------------------------------------------------------------------

void PlayFocusFrequency::updateTones(const FreqViewHit& line, bool play)
{
    SliderData* data = sliders();
    ToneDispatcher* dispatcher = view->toneDispatcher();
    if (!data)
        return;
    // Holds the wanted tone for each of the two channels. If play is false both stay empty, so the
    // comparison below just removes what is sounding.
    SelectedTone next[2];
    if (play) {
        if (data->playTopLabels) {
            next[0] = line.toTone();
            if (line.slider && line.lineNumber == 0) {
                for (int k : line.slider->selectedLines) {
                    if (k > 0) {
                        next[1] = SliderLineRef(line.sliderIndex, line.slider, k).toTone();
                        break;
                    }
                }
            }
        } else {
            next[1] = line.toTone();
        }
    }
    for (int channel = 0; channel < 2; ++channel) {
        // A negative id means no tone. A tone that stays the same is not removed, and old tones
        // are taken off both channels before any new one is added.
        if (next[channel].id != tones[channel].id) {
            if (dispatcher && tones[channel].id >= 0)
                dispatcher->removeTone(view, channel, tones[channel], true);
            tones[channel] = next[channel];
        }
    }
    for (int channel = 0; channel < 2; ++channel)
        if (dispatcher && tones[channel].id >= 0)
            dispatcher->addTone(view, channel, tones[channel], true);
}

void PlayFocusFrequency::enter()
{
    SliderData* data = sliders();
    if (!data)
        return;
    // The focus is set before the tones start, and hoverItem is the label that was pressed.
    data->setFocus(view->hoverItem);
    data->setPlayFocusFrequency(true);
    updateTones(view->hoverItem, true);
    repaint();
    slidersChanged();
}

bool PlayFocusFrequency::mouseMoved(int, const QPoint& point)
{
    SliderData* data = sliders();
    if (!data)
        return true;
    const SliderLineRef ref = data->hitTest({point.x(), point.y()}, view->drawingContext);
    // Away from a label nothing changes, so the last tone goes on while the pointer crosses the
    // gaps.
    if (ref.kind != FreqViewHitKind::LineLabel || !ref.line)
        return true;
    const bool newlyFocused = !ref.line->focused;
    // Has to be computed before hoverItem is overwritten below, or it would always be false.
    const bool differs = ref.slider != view->hoverItem.slider || ref.lineNumber != view->hoverItem.lineNumber;
    if (newlyFocused) {
        data->setFocus(ref);
        static_cast<SliderLineRef&>(view->hoverItem) = ref;
        repaint();
    }
    if (differs || newlyFocused)
        updateTones(view->hoverItem, newlyFocused);
    return true;
}

void PlayFocusFrequency::exit(int)
{
    if (SliderData* data = sliders())
        data->setPlayFocusFrequency(false);
    ToneDispatcher* dispatcher = view->toneDispatcher();
    // Each tone is taken off both channels, whichever one it was added to. Clearing it matters,
    // because updateTones() compares ids with this array the next time the state is entered.
    for (SelectedTone& tone : tones) {
        if (dispatcher && tone.id >= 0)
            for (int channel = 0; channel < 2; ++channel)
                dispatcher->removeTone(view, channel, tone, true);
        tone.clear();
    }
    repaint();
}

// ---- Frequency filters -------------------------------------------------------------------------

void ModifyFrequencyFilter::enter()
{
    lastPoint = controller->anchorPosition();
    SliderData* data = sliders();
    FrequencyFilter* filter = data ? data->filters.hotFilter : nullptr;
    if (!filter)
        return;
    // Brings the mapper up to date before the band is measured in pixels.
    view->syncSliderMapper();
    const DeviceContext& mapper = view->drawingContext;
    const int u = mapper.acrossTime(mapper.toPixel(0.0, filter->upperFrequency));
    const int l = mapper.acrossTime(mapper.toPixel(0.0, filter->lowerFrequency));
    upperPixel = u;
    // Negative in both orientations for an ordinary band. With frequency vertical and the bounds
    // at y 100 and 160 it is 100 - 160 = -60; with frequency horizontal and the bounds at x 160
    // and 100 it is -(160 - 100) = -60. The centre is 130 either way, and mouseMoved() uses just
    // the absolute width.
    bandWidth = mapper.frequencyVertical ? u - l : -(u - l);
    centrePixel = l + (u - l) / 2;
    data->filters.hotFlag = true;
    repaint();
}

void ModifyFrequencyFilter::exit(int)
{
    if (SliderData* data = sliders())
        data->filters.hotFlag = false;
    repaint();
}

bool ModifyFrequencyFilter::mouseMoved(int modifiers, const QPoint& point)
{
    SliderData* data = sliders();
    FrequencyFilter* filter = data ? data->filters.hotFilter : nullptr;
    const int part = data ? data->filters.hotPart : 0;
    // Without a filter or a part to drag, the drag ends at once.
    if (!filter || part == FilterHit::None) {
        controller->setState(StateId::Wait);
        return true;
    }
    const DeviceContext& mapper = view->drawingContext;
    const bool vertical = mapper.frequencyVertical;
    const int p = frequencyCoordinate(point);
    const auto frequencyAtCoordinate = [&](int c) {
        return float(vertical ? mapper.fromPixel(0, c).frequency : mapper.fromPixel(c, 0).frequency);
    };
    const auto pixelOf = [&](float f) { return mapper.acrossTime(mapper.toPixel(0.0, f)); };
    // One pixel step towards lower frequencies along the axis.
    const int lowerward = vertical ? 1 : -1;
    const int width = std::abs(bandWidth);
    const float F = frequencyAtCoordinate(p);
    const bool edge = part == FilterHit::UpperGrip || part == FilterHit::LowerGrip;
    // Shift or Ctrl on a grip widens the band evenly about the centre measured in enter(). With
    // the centre at 130 and the pointer at 170, the bounds land at 90 and 170. With frequency
    // vertical, pixel 170 is the lower frequency, so this relies on the normalise() call at the
    // end.
    if ((shiftHeld(modifiers) || ctrlHeld(modifiers)) && edge) {
        const int delta = std::abs(p - centrePixel);
        filter->upperFrequency = frequencyAtCoordinate(centrePixel + delta);
        filter->lowerFrequency = frequencyAtCoordinate(centrePixel - delta);
    } else if (part == FilterHit::UpperEdge) {
        filter->upperFrequency = F;
        filter->lowerFrequency = frequencyAtCoordinate(p + lowerward * width);
    } else if (part == FilterHit::LowerEdge) {
        filter->lowerFrequency = F;
        filter->upperFrequency = frequencyAtCoordinate(p - lowerward * width);
    } else if (part == FilterHit::UpperGrip) {
        filter->upperFrequency = F;
    } else if (part == FilterHit::LowerGrip) {
        filter->lowerFrequency = F;
    } else if (part == FilterHit::MoveAll) {
        // The step is measured from the previous move, not from the press, because the bounds have
        // already been shifted by then. Every filter moves by the same number of pixels. lastPoint
        // must advance each time: positions 100, 103, 105 give steps of 3 and 2.
        const int step = p - frequencyCoordinate(lastPoint);
        for (FrequencyFilter& each : data->filters.filters) {
            each.upperFrequency = frequencyAtCoordinate(pixelOf(each.upperFrequency) + step);
            each.lowerFrequency = frequencyAtCoordinate(pixelOf(each.lowerFrequency) + step);
            each.normalise();
        }
        lastPoint = point;
    }
    filter->normalise();
    repaint();
    if (view->session)
        view->session->updateFilterPreview();
    return true;
}

void FilterStrengthSlider::applyPoint(const QPoint& point)
{
    SliderData* data = sliders();
    FrequencyFilter* filter = data ? data->filters.hotFilter : nullptr;
    if (!filter)
        return;
    FilterPane pane;
    FilterControlLayout layout;
    view->filterPane(pane, layout);
    // The strength runs along the time direction of the pane, so this takes the coordinate that
    // frequency does not use.
    filter->strength = float(FreqViewEditRules::strengthAt(layout, view->drawingContext.frequencyVertical ? point.x() : point.y(),
                                                           PixelConstants::get().hitTolerance));
    repaint();
    if (view->session)
        view->session->updateFilterPreview();
}

void FilterStrengthSlider::enter()
{
    SliderData* data = sliders();
    if (!data || !data->filters.hotFilter)
        return;
    data->filters.hotFlag = true;
    // Applied on the press itself, so a click without any movement already sets the strength.
    applyPoint(controller->anchorPosition());
}

void FilterStrengthSlider::exit(int)
{
    if (SliderData* data = sliders())
        data->filters.hotFlag = false;
    repaint();
}

bool FilterStrengthSlider::mouseMoved(int, const QPoint& point)
{
    applyPoint(point);
    return true;
}

// ---- Rulers and envelope control points --------------------------------------------------------

void FreqViewMoveRulerState::enter()
{
    CursorManager::setCursor(resizeAlongFrequency(*view));
}

void FreqViewMoveRulerState::exit(int)
{
    // The drag has changed the ruler and its filter all along; the commit happens once, at the
    // end.
    commitToneGenerator();
}

bool FreqViewMoveRulerState::mouseMoved(int, const QPoint& point)
{
    FreqViewHit& hit = view->hoverItem;
    if (!hit.ruler || (hit.kind != FreqViewHitKind::Ruler && hit.kind != FreqViewHitKind::ControlPoint))
        return true;
    const int p = frequencyCoordinate(point);
    const double f = frequencyAt(point);
    // The value and its pixel position are changed together, since hit testing looks rulers up by
    // the same converter slot. A slot outside the array is skipped.
    hit.ruler->value = static_cast<float>(f);
    const int slot = view->rulerConverterIndex();
    if (slot >= 0 && size_t(slot) < std::size(hit.ruler->pixelPosition))
        hit.ruler->pixelPosition[size_t(slot)] = p;
    // Keeps the bound filter at the ruler's frequency, so the sound follows the drag; a ruler
    // without a filter just moves.
    if (Options::FilterParam* filter = boundFilter(hit.ruler))
        filter->frequency = f;
    toneGeneratorChanged();
    return true;
}

void MoveEnvelopeControlPoint::enter()
{
    render::AppEngine* engine = appEngine();
    Options::ToneGeneratorOptions* tones = engine ? engine->toneGeneratorOptions() : nullptr;
    const render::Ruler* ruler = view->hoverItem.ruler;
    if (!ruler || !tones)
        return;
    const Options::FilterParam* filter = boundFilter(ruler);
    // The default filter is just read here, to have start values when no filter is bound. The
    // values are copied, because each move is computed from the state at the press.
    const Options::FilterParam& source = filter ? *filter : ResonanceNode::defaultFilter();
    startBandwidth = float(source.bandwidth);
    startGain = float(source.gain);
    // Marks the filter being edited for the length of the drag; exit() sets it back to -1.
    tones->selectedFilterIndex = ruler->number;
}

void MoveEnvelopeControlPoint::exit(int)
{
    if (render::AppEngine* engine = appEngine())
        if (Options::ToneGeneratorOptions* tones = engine->toneGeneratorOptions())
            tones->selectedFilterIndex = -1;
    commitToneGenerator();
}

bool MoveEnvelopeControlPoint::mouseMoved(int modifiers, const QPoint& point)
{
    render::Ruler* ruler = view->hoverItem.ruler;
    if (!ruler)
        return true;
    const QPoint press = controller->anchorPosition();
    const bool vertical = view->drawingContext.frequencyVertical;
    // The distance from the press across the frequency axis, positive to the right or upwards. A
    // press at y 200 and a pointer at y 170 give 30 when frequency is horizontal.
    const int d = vertical ? point.x() - press.x() : press.y() - point.y();
    // A ruler whose filter is gone edits nothing: the shared default filter must stay as it is.
    Options::FilterParam* filter = boundFilter(ruler);
    // A plain drag changes just the bandwidth and leaves the ruler where it is. With Shift or Ctrl
    // the ruler follows the pointer in frequency and the distance sets the gain. Both start from
    // the values at the press, so moving back to the press undoes the change.
    if (!shiftHeld(modifiers) && !ctrlHeld(modifiers)) {
        if (filter)
            filter->bandwidth = FreqViewEditRules::envelopeBandwidth(startBandwidth, d);
    } else {
        ruler->value = static_cast<float>(frequencyAt(point));
        const int slot = view->rulerConverterIndex();
        if (slot >= 0 && size_t(slot) < std::size(ruler->pixelPosition))
            ruler->pixelPosition[size_t(slot)] = frequencyCoordinate(point);
        if (filter)
            filter->gain = FreqViewEditRules::envelopeGain(startGain, d);
    }
    // Written after either branch, so the filter always agrees with the ruler's frequency and
    // intensity.
    if (filter) {
        filter->frequency = ruler->value;
        filter->setIntensity(ruler->intensity);
    }
    toneGeneratorChanged();
    return true;
}

// ---------------------------------------------------------------------------------------------

void registerStates(GuiControllerQt& controller, FrequencyView* view)
{
    // Each StateId that a state here switches to needs an entry, and all states share the one
    // view. The controller receives plain pointers, and nothing here deletes them.
    controller.registerState(StateId::Wait, new FreqViewWaitState(view));
    controller.registerState(StateId::Move, new FreqViewMoveState(view));
    controller.registerState(StateId::MoveOvertoneLimit, new MoveOvertoneLimitState(view));
    controller.registerState(StateId::MoveUndertoneLimit, new MoveUndertoneLimitState(view));
    controller.registerState(StateId::PlayFocusFrequency, new PlayFocusFrequency(view));
    controller.registerState(StateId::ResizeSlider, new ResizeSlider(view));
    controller.registerState(StateId::RepositionSlider, new RepositionSlider(view));
    controller.registerState(StateId::ModifyFrequencyFilter, new ModifyFrequencyFilter(view));
    controller.registerState(StateId::FilterStrengthSlider, new FilterStrengthSlider(view));
    controller.registerState(StateId::EnterTranscribeTool, new EnterTranscribeTool(view));
    controller.registerState(StateId::TranscribeTool, new TranscribeTool(view));
    controller.registerState(StateId::TraceSpectrum, new TraceSpectrum(view));
    controller.registerState(StateId::MoveRuler, new FreqViewMoveRulerState(view));
    controller.registerState(StateId::MoveEnvelopeControlPoint, new MoveEnvelopeControlPoint(view));
    // The selection states, which the idle state enters for presses that hit no item, come from a
    // shared template that takes FreqViewState as its argument.
    ViewStates::registerSelectionStates<FreqViewState, true>(controller, view);
}

} // namespace FreqViewStates
