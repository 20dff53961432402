/*
 * Draws the vibrato rate and extent panes and converts between their pixels, values and OpenGL
 * device coordinates, which run from -1 to 1. In paintGL the play position is updated first, then
 * lines and stripes are gathered in one sink and drawn, and the curve from buildVibratoCurve goes
 * on top through its own line program. The two subclasses supply only the value range, read from
 * the options, and the kind that picks the curve colour and tags hover values. OpenGL objects are
 * made in the first paint that has a host window, so code called earlier must do without them.
 */
#include "views/VibratoView.h"

#include "engine/signal/pitch/PitchCurve.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "engine/control/viewmodel/WaveViewModelOutput.h"
#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ColorTable.h"
#include "render/ContextMenuKinds.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "render/ShaderProgramCache.h"
#include "render/SmoothLine.h"

#include <QContextMenuEvent>
#include <QOpenGLFunctions>

#include <algorithm>
#include <cmath>

// Maps min to -1 and max to 1: with 4 to 8, the value 5 gives -0.5. Values outside the range are
// not clamped and land beyond the pane's edge. An empty range puts everything on the middle line
// instead of dividing by zero.
double vibratoDeviceY(double value, double min, double max)
{
    if (max == min)
        return 0.0;
    return (value - (min + max) / 2.0) * 2.0 / (max - min);
}

// Splits the track into runs of nonzero values and stretches a run outwards to neighbouring cycle
// positions. With cycles 0, 100, 200, 300, 400, positions 100, 190, 290, 350 and values 0, 5, 6,
// 0, nearestIndex gives 2 for 190 and 3 for 290; the points then lie at 100, 290 and 400, and
// starts holds 0. The positions must ascend, since the loop stops at the visible end.
void buildVibratoCurve(const VibratoTrack& track, const std::vector<double>& values, const LinearMapping& toDevice,
                       double visibleEnd, double min, double max, std::vector<QPointF>& points, std::vector<int>& starts)
{
    points.clear();
    starts.clear();
    const size_t n = std::min(track.positions.size(), values.size());
    // Both outputs were cleared above, so a track this short leaves them empty and paintGL draws
    // no curve.
    if (n < 2)
        return;
    const std::vector<double>& cycles = track.cyclePositions;
    bool open = false;
    double lastPosition = 0.0;
    double lastY = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double p = track.positions[i];
        const double v = values[i];
        const bool measured = v != 0.0;  // a value that is not a number counts as measured
        double used = p;
        if (measured && !open) {
            const int k = PitchCurveProcessor::nearestIndex(cycles, p);
            // The run's first point moves back to the cycle before the nearest one and replaces
            // the point at p. Without an earlier cycle it stays at p.
            used = k >= 1 ? cycles[size_t(k - 1)] : p;
            lastY = vibratoDeviceY(v, min, max);
            starts.push_back(int(points.size()));
            points.emplace_back(toDevice.toPixel(used), lastY);
            open = true;
            lastPosition = p;
        } else if (measured) {
            lastY = vibratoDeviceY(v, min, max);
            points.emplace_back(toDevice.toPixel(p), lastY);
            lastPosition = p;
        } else if (open) {
            // The search uses the last measured position, not the gap's own. The closing point
            // repeats the last height, so the run ends level; a run still open at the end of the
            // track gets no such point.
            const int k = PitchCurveProcessor::nearestIndex(cycles, lastPosition);
            used = size_t(k + 1) < cycles.size() ? cycles[size_t(k + 1)] : p;
            points.emplace_back(toDevice.toPixel(used), lastY);
            open = false;
        }
        // Tested after the point is added, so the line runs on past the right edge instead of
        // ending short of it.
        if (toDevice.toPixel(used) > visibleEnd)
            break;
    }
}

// ----- the pane ------------------------------------------------------------------------------

VibratoView::VibratoView(ViewSession* s, MultiOpenGLWindow* host, int id, int kind)
    : RangedViewBase2(s, host, id)
    , viewSession(s)
    , hoverKind(kind)
{
    if (viewSession)
        viewSession->addCursorListener(this);
    EggHistoryViewStates::registerStates(controller, this);
    installEventFilter(&controller);
}

VibratoView::~VibratoView()
{
    if (viewSession)
        viewSession->removeCursorListener(this);
}

void VibratoView::readColours()
{
    const int entry = hoverKind == 0 ? 88 : 89;
    // The alpha byte is forced to full, so the colours draw opaque whatever alpha the table holds.
    background = ColorTable::color(30) | 0xff000000u;
    curveColour = ColorTable::color(entry) | 0xff000000u;
    curveWidth = ColorTable::lineWidth(entry);
    stripeColour = ColorTable::color(17) | 0xff000000u;
}

void VibratoView::customUIChanged()
{
    RangedViewBase2::customUIChanged();
    readColours();
    invalidate();
}

bool VibratoView::backgroundColor(uint32_t& colour) const
{
    colour = background;
    return true;
}

void VibratoView::resized(int w, int h)
{
    sink.setViewportSize(std::max(w, 1), std::max(h, 1));
    // The program exists only after initialiseGL, which calls this method itself, so a size set
    // before the first paint still reaches it.
    if (program)
        program->setViewport(std::max(w, 1), std::max(h, 1), 1.0);
}

void VibratoView::contextMenu(QContextMenuEvent* event)
{
    if (viewSession)
        viewSession->showContextMenu(ContextMenuVibrato, event->pos() - geometry.topLeft(), this);
}

void VibratoView::beginSelection(const QPoint& point, int mode)
{
    beginSelectionWith(controller, point, mode);
}

int VibratoView::setHoverPoint(int x, bool timeFlag, int y)
{
    (void)timeFlag;
    hoverX = x;
    hoverY = y;
    const double h = localRect.height();
    const double min = minimum(), max = maximum();
    // The inverse of the curve's vertical mapping, with y counted downwards: in a pane 200 high
    // showing 4 to 8, y 50 gives 7. A pane without height gives the middle of the range.
    hoverValue = (y - h / 2.0) * (h != 0.0 ? (max - min) / -h : 0.0) + (min + max) / 2.0;
    return x;
}

void VibratoView::publishHoverValue()
{
    if (viewSession)
        viewSession->notifyViewRangeListeners(this, hoverKind, hoverValue);
}

void VibratoView::cursorValueChanged(double value)
{
    hoverValue = value;
    const double h = localRect.height();
    const double min = minimum(), max = maximum();
    // The reverse of setHoverPoint: 7 in a range of 4 to 8 lands on row 50 of 200. An empty range
    // gives the middle row.
    hoverY = static_cast<int>((value - (min + max) / 2.0) * (max != min ? -h / (max - min) : 0.0) + h / 2.0);
    invalidate();
}

void VibratoView::waveViewRangeChanged(double, double)
{
    // The curve, the cycle stripes and the lines all follow the shown range.
    invalidateOwnArea();
}

void VibratoView::waveViewRangeAdjusted()
{
    // The same range with the play line or the cursor moved.
    invalidateOwnArea();
}

std::pair<int, int> VibratoView::sampleRange() const
{
    const FreqViewModelInput* in = session ? session->freqViewModelInput() : nullptr;
    if (!in)
        return {0, 0};
    // Columns times the hop give positions in samples, the unit the cycle positions are compared
    // in: columns 10 to 20 with a hop of 256 give 2560 to 5120.
    return {in->shownColumns.start * in->hopSize, in->shownColumns.end * in->hopSize};
}

LinearMapping VibratoView::deviceMapping() const
{
    // Frames to pixels, then pixels to device x.
    LinearMapping m = timeMapping();
    const double w = std::max(localRect.width(), 1);
    // Scale, reciprocal and centre must change together, or the two directions of the mapping
    // would disagree. In a pane 800 wide, pixel 400 becomes 0 and pixel 800 becomes 1.
    m.pixelsPerValue *= 2.0 / w;
    m.valuesPerPixel = m.pixelsPerValue != 0.0 ? 1.0 / m.pixelsPerValue : 0.0;
    m.centrePixel = m.centrePixel * 2.0 / w - 1.0;
    return m;
}

void VibratoView::initialiseGL(ShaderProgramCache& cache)
{
    sink.initialize(cache);
    program = std::make_unique<SmoothLineProgram>(&cache, false, false);
    program->initialize();
    readColours();
    resized(localRect.width(), localRect.height());
    initialised = true;
}

// Called on both sides of addStripes. The selection edges and the play line wait for the second
// call, so they follow the stripes in the sink and aren't covered by them.
void VibratoView::addLines(bool underlay)
{
    const TimeRangeModel* range = session ? session->timeRangeModel() : nullptr;
    const FrameRange selection = range ? range->markerPair : FrameRange();
    const LinearMapping m = timeMapping();
    const double c = playCursorPixel;
    if (c < 0.0 && selection.start >= selection.end)
        return;
    LineSinkPen hover{&sink, timeCursorColour, timeCursorWidth / 2.0f};
    addHoverLines(hover);
    LineSinkPen edges{&sink, selectionLineColour, selectionLineWidth / 2.0f};
    LineSinkPen play{&sink, playbackLineColour, playbackLineWidth / 2.0f};
    if (selection.start >= selection.end) {
        const FreqViewModelInput* in = session ? session->freqViewModelInput() : nullptr;
        const bool highlight = Options::BrisantoGraphOptions::current().vibratoDisplay.highlightCurrentCycle;
        // The current cycle is marked with the selection's edge pen, and only while there is no
        // selection, so the two can't be confused.
        if (in && in->useHoverCursor && viewSession && viewSession->vibratoReadoutActive() && highlight) {
            const FrameRange cycle = viewSession->currentVibratoCycle();
            if (!cycle.isEmpty()) {
                edges.addVerticalBar(float(m.toPixel(cycle.start)));
                edges.addVerticalBar(float(m.toPixel(cycle.end)));
            }
        }
        if (!underlay && c >= 0.0)
            play.addVerticalBar(float(c));
    } else if (!underlay) {
        edges.addVerticalBar(float(m.toPixel(selection.start)));
        edges.addVerticalBar(float(m.toPixel(selection.end)));
        if (c >= 0.0)
            play.addVerticalBar(float(c));
    }
}

void VibratoView::addStripes(const VibratoTrack* track)
{
    const auto& options = Options::BrisantoGraphOptions::current();
    // This option governs both kinds of stripe: without it neither the cycles nor the grid rows
    // are drawn.
    if (!options.drawTempered)
        return;
    const double w = std::max(localRect.width(), 1);
    const double h = std::max(localRect.height(), 1);
    const double ratio = 1.0;
    if (track && options.analyzerDisplayType().showVibratoCycles) {
        const LinearMapping m = deviceMapping();
        const auto [first, end] = sampleRange();
        const float onePixel = float(2.0 / w);
        for (double position : track->cyclePositions) {
            if (position < first || position > end)
                continue;
            // Snaps the position to a whole pixel column so that the stripe fills exactly one: in
            // a pane 800 wide, column 400.5 becomes 400, which is device x 0.
            const float x = float(std::floor((m.toPixel(position) + 1.0) * w / 2.0) * 2.0 / w - 1.0);
            sink.addQuad(x, x + onePixel, -1.0f, 1.0f, stripeColour);
        }
    }
    if (gridRows) {
        // The scale counts its tick rows from the pane's top edge, device y grows upwards: the
        // stripe of row r covers the device pixel row h - 1 - r, so each line meets its tick.
        const double rows = h * ratio;
        const float onePixel = float(2.0 / rows);
        for (double tick : *gridRows) {
            const double row = std::floor(tick * ratio);
            if (row < 0.0 || row >= rows)
                continue;
            // In a pane 200 high, a tick at 49.7 falls in row 49 and gives y 0.5, the lower edge
            // of a stripe that reaches up to 0.51.
            const float y = float(1.0 - (row + 1.0) * 2.0 / rows);
            sink.addQuad(-1.0f, 1.0f, y, y + onePixel, stripeColour);
        }
    }
}

void VibratoView::drawSink()
{
    if (sink.indices().empty())
        return;
    sink.bind(false);
    sink.upload();
    // The null pointer is an offset into the bound index buffer, so bind and upload must come
    // first. The indices are 16 bits wide, which limits one draw to 65536 different vertices.
    glFunctions()->glDrawElements(GL_TRIANGLES, int(sink.indices().size()), GL_UNSIGNED_SHORT, nullptr);
    sink.release();
}

void VibratoView::paintGL()
{
    if (!initialised) {
        // Without a host window nothing is marked as initialised, so the next paint tries again.
        if (!guardedHost || !guardedHost->parentWindow)
            return;
        initialiseGL(guardedHost->parentWindow->programCache);
    }
    // The play line on this pane's own time axis.
    const LinearMapping ownAxis = timeMapping();
    // Must run before addLines, which reads the play cursor's pixel and treats a negative one as
    // no play line.
    updatePlayCursorPixel(false, &ownAxis);
    const VibratoTrack* track = viewSession ? viewSession->vibratoTrack() : nullptr;
    sink.clear();
    addLines(true);
    addStripes(track);
    addLines(false);
    drawSink();
    // Without a track the lines and grid rows are already drawn; only the curve is left out.
    if (!track || !program)
        return;
    const LinearMapping m = deviceMapping();
    const auto [first, end] = sampleRange();
    (void)first;
    buildVibratoCurve(*track, values(*track), m, m.toPixel(end), minimum(), maximum(), points_, starts_);
    if (points_.empty())
        return;
    // The curve has at most one point per position, so twice the number of positions is more than
    // enough.
    SmoothLineDrawingContext dc(*program, int(2 * track->positions.size()), true);
    if (!program->initialised)
        return;
    // The points are already in device coordinates, so the identity matrix leaves them where they
    // are.
    program->setMatrix(QMatrix4x4());
    program->setColor(curveColour);
    program->setLineWidth(curveWidth);
    size_t next = 0;
    for (size_t i = 0; i < points_.size(); ++i) {
        // The run starts are in ascending order, so one index walks them alongside the points. The
        // flag begins a new line there, which keeps the gap between two runs empty.
        const bool starts = next < starts_.size() && starts_[next] == int(i);
        if (starts)
            ++next;
        dc.addPoint(points_[i].x(), points_[i].y(), starts);
    }
    dc.draw();
}

VibratoRateView::VibratoRateView(ViewSession* s, MultiOpenGLWindow* host, int id)
    : VibratoView(s, host, id, 0)
{
    readColours();
}

double VibratoRateView::minimum() const
{
    // Read from the options on each call, so a range stored by the rate scale applies at the next
    // paint without being copied here.
    return Options::BrisantoGraphOptions::current().vibratoDisplay.vibratoFreqMin;
}

double VibratoRateView::maximum() const
{
    return Options::BrisantoGraphOptions::current().vibratoDisplay.vibratoFreqMax;
}

VibratoExtentView::VibratoExtentView(ViewSession* s, MultiOpenGLWindow* host, int id)
    : VibratoView(s, host, id, 1)
{
    readColours();
}

double VibratoExtentView::minimum() const
{
    return Options::BrisantoGraphOptions::current().vibratoDisplay.vibratoExtentMin;
}

double VibratoExtentView::maximum() const
{
    return Options::BrisantoGraphOptions::current().vibratoDisplay.vibratoExtentMax;
}
