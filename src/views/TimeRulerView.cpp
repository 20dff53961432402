/*
 * Shows the overview waveform of the time ruler with a range box over it, and lets the registered
 * pointer states move or resize that box. The range marker and mapping of the time-range model are
 * turned into pixel edges by layoutCursor, which updateMarks then passes to the waveform painter.
 * paintGL remembers the edges, cursor, selection and time range it drew, and later changes are
 * compared with this record so that only the strips that moved are painted again. Ruler changes
 * arrive through the event manager's listener calls, while file marker changes are sent to the
 * event manager first. The layout has to be renewed before its edges are copied or compared.
 */
#include "views/TimeRulerView.h"

#include "engine/store/database/TimeRulerMarker.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "engine/control/viewmodel/WaveViewModelOutput.h"
#include "foundation/ScreenScale.h"
#include "options/AnalyzerDisplayMode.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ColorTable.h"
#include "options-gui/FontTable.h"
#include "options/SearchHistoryData.h"
#include "options/SliderData.h"
#include "options/WindowLayout.h"
#include "render/DrawingContext.h"
#include "render/LineSink.h"
#include "render/DocumentHost.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "views/states/TimeRulerViewStates.h"
#include "widgets/CursorManager.h"

#include <QFontMetrics>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <algorithm>
#include <cmath>

namespace {

// RMS, min/max, centre line, sample line, background.
constexpr WaveViewBase::ColourEntries RulerColours{26, 25, 72, 24, 29};

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int rulerRound(double value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

// Without a session the models, the event manager and the range model stay null, so the methods
// below check them before use. The listeners are joined last, when the states, fonts and handle
// widths that their callbacks rely on are in place.
TimeRulerView::TimeRulerView(render::FileSession* fileSession, MultiOpenGLWindow* host, int paneId)
    : WaveViewBase(fileSession, fileSession ? fileSession->timeRulerWaveModel() : nullptr,
                   fileSession ? fileSession->timeRangeModel() : nullptr,
                   fileSession ? fileSession->timeRulerWaveModel() : nullptr, RulerColours, host, paneId)
{
    painter.timeRulerMode = true;
    if (fileSession) {
        rangeModel = fileSession->timeRangeModel();
        eventManager = fileSession->timeRulerEventManager();
    }
    const LinLogConverter* converter = fileSession ? fileSession->linLogConverter(0) : nullptr;
    // The scale given here only lasts until paintOverlayBetween puts the session's converter in
    // its place at each paint.
    overlayContext = std::make_unique<DeviceContextQt>(converter ? *converter : LinLogConverter());
    markersShown = true;
    // readFonts derives both handle widths from these tolerances, so they are brought up to date
    // before it runs.
    RangedViewTolerances::recompute();
    using namespace TimeRulerViewStates;
    using TimeRulerViewStates::StateId;
    controller.registerState(StateId::Wait, new TRWaitState(this));
    controller.registerState(StateId::Move, new TRMoveState(this));
    controller.registerState(StateId::ResizeLeft, new ResizeLeftState(this));
    controller.registerState(StateId::ResizeRight, new ResizeRightState(this));
    controller.registerState(StateId::ResizeCenter, new ResizeCenterState(this));
    // A release without a drag goes to the idle state, which may start a range move.
    ViewStates::registerSelectionStates<TimeRulerState, false>(controller, this, true);
    // The idle state can only be entered once it is registered above.
    controller.setState(StateId::Wait);
    installEventFilter(&controller);
    readFonts();
    if (eventManager)
        eventManager->addTimeRulerListener(this);
    if (render::AppEngine* e = engine())
        e->addFileMarkerListener(this);
}

// Leaves both listener lists and takes the event filter off, so neither a marker change nor a
// queued ruler notice reaches a view that is going away. The engine is looked up again here
// because it may already be gone.
TimeRulerView::~TimeRulerView()
{
    if (render::AppEngine* e = engine())
        e->removeFileMarkerListener(this);
    if (eventManager)
        eventManager->removeTimeRulerListener(this);
    removeEventFilter(&controller);
}

void TimeRulerView::readFonts()
{
    fontTableEntry(FontTable::Markers).fillFont(markerFont, 1.0, true);
    markerFontHeight = QFontMetrics(markerFont).height();
    rightHandleWidth = RangedViewTolerances::rangeHandleWidth;
    // The handles sit symmetrically around a waveform line of odd width.
    const bool oddLine = rulerRound(ColorTable::lineWidth(24)) % 2 != 0;
    // With a handle width of 10 and a line one pixel wide, the left handle takes 9 pixels and the
    // right one 10.
    leftHandleWidth = RangedViewTolerances::rangeHandleWidth - (oddLine ? 1 : 0);
}

void TimeRulerView::customUIChanged()
{
    readFonts();
    WaveViewBase::customUIChanged();
}

int TimeRulerView::leftInset() const
{
    return rangeModel && rangeModel->marginsFlag ? rangeModel->leftMargin : 0;
}

int TimeRulerView::drawableWidth() const
{
    return geometry.width();
}

// Gives the selection's edges in pane pixels, the inset included. Without a range model both ends
// are 0, which selectionColumns treats as no selection because the start is not below the end.
std::pair<double, double> TimeRulerView::selectionPixelRange() const
{
    if (!rangeModel)
        return {0.0, 0.0};
    const FrameRange s = rangeModel->markerPair;
    const LinearMapping m = rangeModel->mapping;
    const double inset = leftInset();
    return {m.toPixel(s.start) + inset, m.toPixel(s.end) + inset};
}

void TimeRulerView::resized(int width, int height)
{
    WaveViewBase::resized(width, height);
    if (rangeModel) {
        // The maximum only grows: narrowing the pane leaves it at the widest size seen so far.
        rangeModel->maximumWidth = std::max(rangeModel->maximumWidth, width);
        rangeModel->setVisibleWidth(width, rangeModel->marginsFlag, rangeModel->wholeFramesFlag);
        if (rangeModel->rangeMarker) {
            // The marker covers the middle third of the height: 100 pixels give 33 to 66.
            const int third = rulerRound(height / 3.0);
            rangeModel->rangeMarker->setVerticalExtent(third, 2 * third);
        }
    }
}

// Works out where the range box lies, in drawn edges and in the marker's hit rectangle. It keeps
// the previous range, width and cursor offset between calls, so its result during playback depends
// on the call before.
void TimeRulerView::layoutCursor()
{
    // The cursor pixel is renewed first, because several cases below place the box by it.
    updatePlayCursorPixel(true, rangeModel ? &rangeModel->mapping : nullptr);
    const int d = rulerRound(playCursorPixel);
    const FrameRange r = (rangeModel && rangeModel->rangeMarker) ? rangeModel->rangeMarker->getRange() : FrameRange();
    const LinearMapping m = timeMapping();
    const FreqViewModelInput* in = input();
    const bool spectrumOnly = in && in->displayMode && in->displayMode->isSpectrumOnly();
    const int followState = in ? in->followState : 0;
    int left = 0;
    int right = 0;
    int w = 0;
    if (!spectrumOnly) {
        if (r.start >= r.end) {
            // An edge of -1 means that no box is shown; invalidateBoxAndCursor tests for it.
            rangeBoxLeft = rangeBoxRight = -1;
            return;
        }
        left = static_cast<int>(std::floor(m.toPixel(r.start)));
        w = rulerRound((r.end - r.start) * m.pixelsPerValue);
        right = left + w;
        if (w < RangedViewTolerances::narrowRangeLimit) {
            // Too narrow to grab: a fixed-size box around the middle (or the playback position).
            const int x = followState == 0 ? rulerRound(((r.end - r.start) * 0.5 + r.start - m.centre) * m.pixelsPerValue + m.centrePixel)
                                           : d;
            // With handles of 9 and 10 pixels and a middle at 200, the box runs from 191 to 210.
            left = x - leftHandleWidth;
            right = x + rightHandleWidth;
        } else if (r.end - r.start != previousRange.end - previousRange.start || w != previousBoxWidth) {
            // A new length or zoom makes the old distance to the cursor meaningless, so it is
            // dropped and the box is placed from the range alone.
            boxOffset = 0;
        } else if (followState == 1) {
            // The box keeps a fixed distance to the cursor, so that separate rounding of the two
            // does not make it jitter. With the cursor at 140 and the box starting at 100 the
            // offset is 40, and a cursor at 141 then puts the box at 101. A cursor at or before
            // the left edge leaves the box where the range puts it.
            if (boxOffset > 0) {
                left = d - boxOffset;
                right = left + w;
            }
            boxOffset = d - left;
        } else {
            boxOffset = 0;
            if (followState == 2) {
                // Here the cursor is the right edge, and the box extends back from it by the
                // range's width.
                right = d;
                left = d - w;
            }
        }
    } else {
        left = d - leftHandleWidth;
        right = d + rightHandleWidth;
        // This width is only remembered for the next call; the box itself is as wide as the two
        // handles together.
        w = RangedViewTolerances::narrowRangeLimit;
    }
    previousBoxWidth = w;
    previousRange = r;
    // The drawn edges are cut to the pane, while the marker's rectangle below takes the uncut
    // ones. An edge outside the pane is thus not grabbed at the pane's border, where only its cut
    // picture ends.
    rangeBoxLeft = std::max(left, leftInset());
    rangeBoxRight = std::min(right, drawableWidth());
    if (rangeModel && rangeModel->rangeMarker) {
        TimeRulerMarker::ScreenRect& rect = rangeModel->rangeMarker->screenRect;
        rect.left = left;
        rect.top = 0;
        rect.right = right;
        // The box ends two pixels above the marker strip: a height of 60 with a strip of 16 gives
        // 42.
        rect.bottom = geometry.height() - markerStripHeight - 2;
    }
}

// Sets the strip's height and tells whether it changed. The strip has no height unless the option
// is on, the model is displayed and some marker type is visible.
bool TimeRulerView::checkMarkerStripHeight()
{
    const Options::BrisantoGraphOptions& options = viewOptions();
    markersShown = options.windowLayout.isVisible(Options::WindowLayout::TimelineMarkersBit);
    const render::AppEngine* e = engine();
    const SearchHistoryData* history = e ? e->searchHistory() : nullptr;
    const bool display = waveModel && waveModel->displayFlag;
    int height = 0;
    if (markersShown && display && history && history->hasVisibleMarkerTypes()) {
        const double s = ScreenScale::instance().factorX() * ScreenScale::devicePixelRatio();
        // A font height of 14 and a scale of 1.5 give 14 + 1 + 2 = 17 pixels.
        height = markerFontHeight + static_cast<int>(std::floor(s)) + 2;
    }
    const bool changed = height != markerStripHeight;
    markerStripHeight = height;
    return changed;
}

int TimeRulerView::markerHitTest(const QPoint& point) const
{
    if (!rangeModel || !rangeModel->rangeMarker)
        return NoHit;
    const TimeRulerMarker::ScreenRect& r = rangeModel->rangeMarker->screenRect;
    const int t = RangedViewTolerances::edgeTolerance;
    const int x = point.x();
    const int y = point.y();
    if (y < r.top || y > r.bottom)
        return NoHit;
    // Edges are tested before the body, and the left one wins where both are near. The distance
    // must stay below the tolerance: with 5, up to 4 pixels away counts.
    if (std::abs(x - r.left) < t)
        return LeftEdgeHit;
    if (std::abs(x - r.right) < t)
        return RightEdgeHit;
    // The body is only hit near its middle height. For a rectangle from 0 to 42 and a tolerance of
    // 5, that is y from 6 to 36, so a press above or below stays free for other uses.
    if (r.left < x && x < r.right && std::abs(y - (r.top + r.bottom) / 2) <= 3 * t)
        return BodyHit;
    return NoHit;
}

bool TimeRulerView::rangeResizable() const
{
    const FreqViewModelInput* in = input();
    return in && in->displayMode && in->displayMode->allowsTimeZoom(in->timeRange[0], in->timeRange[1]);
}

int TimeRulerView::pointerShapeAt(const QPoint& point) const
{
    const bool resizable = rangeResizable();
    switch (markerHitTest(point)) {
    case 1: return 6;
    case 2:
    case 3:
    case 5: return resizable ? 2 : 0;
    case 4: return resizable ? 3 : 0;
    // The selection's edges are asked for only when the hit is none of the cases above, so the
    // range box goes first where they overlap.
    default: return hitsSelectionEdge(point) ? 5 : 0;
    }
}

void TimeRulerView::updatePointerShape(const QPoint& point)
{
    lastPointerShape = pointerShapeAt(point);
    CursorManager::setCursor(lastPointerShape);
}

// Starts a selection drag: mode 0 begins a new one, mode 1 first stretches the selection from the
// cursor to the pressed frame, and other values go straight to modifying it.
void TimeRulerView::beginSelection(const QPoint& point, int mode)
{
    if (host && host->parentView)
        host->parentView->setMouseHandlerPane(this);
    // The press position is set before the state changes, so that the state entered starts from
    // this point.
    controller.resetMousePosition(point);
    if (mode == 0) {
        controller.setState(TimeRulerViewStates::StateId::EnterDragSelect);
        return;
    }
    if (mode == 1) {
        // Stretching starts only from the idle state; a drag already under way is left as it is.
        if (controller.currentState() != controller.stateAt(TimeRulerViewStates::StateId::Wait))
            return;
        render::AppEngine* e = engine();
        if (e) {
            const render::FileSession* current = e->currentFileSession();
            const TimeRangeModel* currentRange = current ? current->timeRangeModel() : rangeModel;
            const int cursor = currentRange ? currentRange->cursorFrame : 0;
            const int frame = rulerRound(frameAtPixel(point.x()));
            // The lower frame goes first whichever side was pressed: a cursor at 5000 and a press
            // at 3200 select 3200 to 5000.
            e->setSelection(FrameRange(std::min(cursor, frame), std::max(cursor, frame)), 0, 0, true);
        }
    }
    controller.setState(TimeRulerViewStates::StateId::ModifyDragSelect);
}

void TimeRulerView::clearHover(int)
{
    hideHover();
}

// Maps the shown seconds to pane pixels. With 0 to 20 seconds, a margin of 12 and 1000 columns, a
// second takes 50 pixels and 10 seconds lie at 512.
LinearMapping TimeRulerView::rulerSecondsMapping() const
{
    const int margin = waveModel && waveModel->marginsFlag ? static_cast<int>(12.0 * ScreenScale::pixelScale()) : 0;
    return LinearMapping::fromRanges(timeRange[0], timeRange[1], margin,
                                     margin + (waveModel ? waveModel->columnCount : 0));
}

void TimeRulerView::timeRulerChanged()
{
    if (waveModel) {
        const double k = waveModel->framesPerColumn;
        const double s = waveModel->secondsPerFrame;
        // Column positions are rounded to whole frames before they become seconds. Column 3 at
        // 100.5 frames per column and 0.01 seconds per frame gives frame 302, or 3.02 seconds. The
        // new range has to be set before the call below, which compares it with the painted one.
        timeRange[0] = std::round(waveModel->currentRange.start * k) * s;
        timeRange[1] = std::round(waveModel->currentRange.end * k) * s;
    }
    invalidateBoxAndCursor();
}

void TimeRulerView::timeRulerAdjusted()
{
    invalidateBoxAndCursor();
}

void TimeRulerView::invalidateBoxAndCursor()
{
    // The waveform of the whole recording stays; the box, its highlight and the cursor move.
    const bool boxShown = paintedBox[0] >= 0 && paintedBox[1] >= 0;
    // Without an earlier picture, or with another time range, there is nothing to compare strips
    // with, so the whole pane is painted.
    if (!painted || !output || timeRange != paintedRange) {
        invalidateOwnArea();
        return;
    }
    // The edges must be fresh before updateMarks copies them to the painter.
    layoutCursor();
    updateMarks();
    if (boxShown != (rangeBoxLeft >= 0 && rangeBoxRight >= 0)) {
        invalidateOwnArea();
        return;
    }
    // The handles and the frame lie within a handle's width of the edges.
    const int reach = std::max(leftHandleWidth, rightHandleWidth) + 4;
    // Asks for a strip from the old to the new position, widened by the reach. Moving from 100 to
    // 110 with a reach of 14 covers 86 to 124. If one position is negative, the strip lies around
    // the other alone; if both are, nothing is painted.
    auto span = [&](int paintedPixel, int newPixel) {
        if (paintedPixel < 0)
            paintedPixel = newPixel;
        if (newPixel < 0)
            newPixel = paintedPixel;
        if (paintedPixel < 0)
            return;
        const QRect strip(geometry.x() + std::min(paintedPixel, newPixel) - reach, geometry.y(),
                          std::abs(newPixel - paintedPixel) + 2 * reach + 1, geometry.height());
        if (!strip.intersected(geometry).isEmpty())
            invalidateArea(strip.intersected(geometry));
    };
    if (paintedBox[0] != rangeBoxLeft)
        span(paintedBox[0], rangeBoxLeft);
    if (paintedBox[1] != rangeBoxRight)
        span(paintedBox[1], rangeBoxRight);
    if (paintedCursor != cursorColumn)
        span(paintedCursor, cursorColumn);
    // A selection that comes or goes is drawn again whole; a moved one between its drawn and its
    // new edges.
    const std::array<int, 2> selected = selectionColumns();
    if (selected != paintedSelection) {
        if (selected[0] < 0 || paintedSelection[0] < 0) {
            const std::array<int, 2>& band = selected[0] < 0 ? paintedSelection : selected;
            span(band[0], band[1]);
        } else {
            span(paintedSelection[0], selected[0]);
            span(paintedSelection[1], selected[1]);
        }
    }
}

// Rounds the edges outwards, so 10.4 to 20.2 becomes 10 to 21. Edges left of the pane are raised
// to 0, which keeps negative values free to mean no selection.
std::array<int, 2> TimeRulerView::selectionColumns() const
{
    const auto [start, end] = selectionPixelRange();
    if (!(start < end))
        return {-1, -1};
    return {std::max(0, static_cast<int>(std::floor(start))), std::max(0, static_cast<int>(std::ceil(end)))};
}

// A negative time hides the hover line. Otherwise the mapping is built anew each time, so the line
// fits the range and width now shown, and the row is kept.
void TimeRulerView::timeRulerPositionChanged(double seconds)
{
    if (seconds < 0.0) {
        setHoverAt(0, false, -1, false);
    } else {
        secondsMapping = rulerSecondsMapping();
        setHoverAt(rulerRound(secondsMapping.toPixel(seconds)), true, hoverRow, false);
    }
    // The hover line lies inside the overview.
    invalidateOwnArea();
}

void TimeRulerView::onMarkersChanged()
{
    // The range box markers may have changed too, so the update goes through the event manager,
    // and this view hears of it as one of its time-ruler listeners.
    if (eventManager)
        eventManager->updateTimeRuler(TimeChangeLevel::RangeMoved);
}

void TimeRulerView::onMarkerChanged(FileMarker*)
{
    if (eventManager)
        eventManager->updateTimeRuler(TimeChangeLevel::RangeMoved);
}

void TimeRulerView::updateMarks()
{
    WaveViewBase::updateMarks();
    // The waveform highlights the columns under the range box and draws its frame there.
    markerColumns = {rangeBoxLeft, rangeBoxRight};
}

void TimeRulerView::paintGL()
{
    // layoutCursor takes the strip's height off the box's bottom, so the height is settled first.
    checkMarkerStripHeight();
    layoutCursor();
    WaveViewBase::paintGL();
    if (painter.initialised && output)
        paintOverlayBetween(leftMargin, leftMargin + output->columnCount);
    // Recorded only after drawing, so the next comparison starts from what is on the screen.
    painted = true;
    paintedBox = {rangeBoxLeft, rangeBoxRight};
    paintedCursor = cursorColumn;
    paintedSelection = selectionColumns();
    paintedRange = timeRange;
}

void TimeRulerView::SliderBarSink::setColours(uint32_t first, uint32_t second)
{
    outline = first;
    fill = second;
}

void TimeRulerView::SliderBarSink::addRectangle(double x1, double y1, double x2, double y2)
{
    // The frame is drawn half a pixel inside the given edges: 10 to 20 becomes 10.5 to 19.5. The
    // sink is set only while paintOverlayBetween runs; without it the rectangle is dropped.
    if (sink)
        sink->addRectFrame(static_cast<float>(x1 + 0.5), static_cast<float>(y1 + 0.5), static_cast<float>(x2 - 0.5),
                           static_cast<float>(y2 - 0.5), 0.5f, outline, true, fill);
}

// Draws the sliders' spans between pixels a and b, which stand for the two ends of the shown time
// range. An empty range or width returns early, which also keeps the division below from a zero
// divisor.
void TimeRulerView::paintOverlayBetween(double a, double b)
{
    SliderData* sliders = session ? session->sliderData() : nullptr;
    const LinLogConverter* converter = session ? session->linLogConverter(0) : nullptr;
    if (!sliders || !sliders->showSliders || !converter || timeRange[1] <= timeRange[0] || b <= a)
        return;
    // The spans sit on the frequency axis of the part above the marker strip.
    DeviceContextQt& context = *overlayContext;
    // The converter is taken over at each paint, so a changed frequency range shows at once, and
    // is then fitted to the height above the strip.
    context.frequencyScale = *converter;
    // At least one pixel, even when the strip and margin take the whole height.
    const int extent = std::max(1, geometry.height() - markerStripHeight - bottomMargin);
    context.frequencyScale.setViewExtent(extent);
    context.width = geometry.width();
    context.height = extent;
    const double pixelsPerSecond = (b - a) / (timeRange[1] - timeRange[0]);
    const TimeRulerMapping mapping{timeRange[0], pixelsPerSecond, a};
    LineSink& lines = painter.lineSink();
    sliderBars.sink = &lines;
    context.painter = &sliderBars;
    lines.clear();
    sliders->drawOnTimeRuler(context, mapping);
    // Both pointers are cleared after the call, as they refer to things lent for this paint only.
    context.painter = nullptr;
    sliderBars.sink = nullptr;
    if (lines.indices().empty())
        return;
    lines.bind(false);
    const int indices = lines.upload();
    if (QOpenGLContext* gl = QOpenGLContext::currentContext(); gl && indices > 0)
        gl->functions()->glDrawElements(GL_TRIANGLES, indices, GL_UNSIGNED_SHORT, nullptr);
    lines.release();
}
