/*
 * Draws the short-term audio and EGG panes and turns mouse input into changes of delay,
 * measurement, criterion level, zoom and phase line. Each paint fetches a picture from the
 * session; the derived class's drawContent then collects straight lines in the sink, draws them,
 * and draws the curves on top through the smooth-line program. The wait state picks a drag state
 * from what was pressed, and the release leads back to it. States write into the view's fields or
 * the global options, which the next paint reads.
 */
#include "views/ShortTermWaveView.h"

#include "engine/control/facade/UpdateLevels.h"
#include "foundation/ScreenScale.h"
#include "foundation/StringTable.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "options-gui/FontTable.h"
#include "render/ContextMenuKinds.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "render/ShaderProgramCache.h"
#include "render/SmoothLine.h"
#include "widgets/CursorManager.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QOpenGLFunctions>

#include <algorithm>
#include <cmath>

namespace ShortTermViewDetail {

Options::BrisantoGraphOptions& options()
{
    return Options::BrisantoGraphOptions::current();
}

// Sets the top byte, so 0x00204060 becomes 0xff204060 and the colour is drawn without
// transparency.
uint32_t opaque(uint32_t colour)
{
    return colour | 0xff000000u;
}

} // namespace ShortTermViewDetail

namespace STD = ShortTermViewDetail;

// The states are registered before setState selects one. The event filter lets the controller see
// this window's events before the window does. A null session is allowed; the view then draws and
// reacts without one, which is why the methods below test it.
ShortTermWaveView::ShortTermWaveView(ViewSession* viewSession, MultiOpenGLWindow* host, int id)
    : OpenGLChildWindow(host, id)
    , session(viewSession)
{
    using ShortTermWaveViewStates::StateId;
    controller.registerState(StateId::Wait, new ShortTermWaveViewStates::ShortTermWaveViewWaitState(this));
    controller.registerState(StateId::MoveDelay, new ShortTermWaveViewStates::ShortTermWaveViewMoveDelayState(this));
    controller.registerState(StateId::MakeMeasurement, new ShortTermWaveViewStates::ShortTermWaveViewMakeMeasurement(this));
    controller.registerState(StateId::MoveMeasurementEdge,
                             new ShortTermWaveViewStates::ShortTermWaveViewMoveMeasurementEdge(this));
    controller.registerState(StateId::MoveCriterionLevel,
                             new ShortTermWaveViewStates::ShortTermWaveViewMoveCriterionLevel(this));
    controller.setState(StateId::Wait);
    installEventFilter(&controller);
    readColours();
    if (session)
        session->addCursorListener(this);
}

// Mirrors the registration in the constructor, so the session keeps no pointer to a destroyed
// view.
ShortTermWaveView::~ShortTermWaveView()
{
    if (session)
        session->removeCursorListener(this);
}

// Copies the colour table into fields, so painting does no lookups and a changed table shows only
// after this has run again. Widths are scaled by the screen's pixel scale here and need no further
// scaling when drawn.
void ShortTermWaveView::readColours()
{
    const double s = ScreenScale::pixelScale();
    auto width = [s](int entry) { return float(ColorTable::lineWidthUnscaled(entry) * s); };
    background = ColorTable::color(91);
    curveColour = ColorTable::color(92);
    curveWidth = width(92);
    derivativeColour = ColorTable::color(93);
    derivativeWidth = width(93);
    // The zero line uses the derivative's hue at lower brightness: a factor of 220 divides the
    // brightness by 2.2.
    darkDerivativeColour = STD::opaque(toColorRef(tableQColor(93).darker(220)));
    deggMinimumColour = ColorTable::color(94);
    deggMinimumWidth = width(94);
    deggMaximumColour = ColorTable::color(95);
    deggMaximumWidth = width(95);
    measurementColour = ColorTable::color(96);
    measurementWidth = width(96);
    criterionColour = ColorTable::color(97);
    criterionWidth = width(97);
    cursorColour = ColorTable::color(4);
    cursorWidth = width(4);
}

void ShortTermWaveView::customUIChanged()
{
    readColours();
    invalidate();
}

bool ShortTermWaveView::backgroundColor(uint32_t& colour) const
{
    colour = background;
    return true;
}

// May run before the first paint, when there is no program yet; initialiseGL repeats the call for
// that reason. Sizes are raised to at least 1 so that a collapsed pane gives no empty viewport.
void ShortTermWaveView::resized(int w, int h)
{
    sink.setViewportSize(std::max(w, 1), std::max(h, 1));
    if (program)
        program->setViewport(std::max(w, 1), std::max(h, 1), 1.0);
}

void ShortTermWaveView::contextMenu(QContextMenuEvent* event)
{
    if (session)
        session->showContextMenu(ContextMenuShortTermEgg, event->pos() - geometry.topLeft(), this);
}

// Receives the phase from outside, so that the line follows the pointer of another pane. A
// negative value hides the line, as addCommonLines draws it only from 0 upwards.
void ShortTermWaveView::eggCycleCursorChanged(double value)
{
    hoverPhase = value;
    invalidate();
}

bool ShortTermWaveView::pressHover(int, const QPoint&)
{
    return false;
}

bool ShortTermWaveView::releaseHover()
{
    return false;
}

bool ShortTermWaveView::moveHover(int, const QPoint&)
{
    return false;
}

bool ShortTermWaveView::hasCriterionLevel() const
{
    return false;
}

double ShortTermWaveView::tolerance() const
{
    return 3.5 * ScreenScale::instance().factorX();
}

// Compares with the row stored by the last EGG paint, so the line can be grabbed where it is seen.
// The row is -1 while no line has been drawn, and the level cannot be grabbed while the DEGG peaks
// are in use.
bool ShortTermWaveView::hitsCriterionLevel(int y) const
{
    return hasCriterionLevel() && !STD::options().eggOptions.useDEGGPeaks && criterionRow >= 0
           && std::fabs(double(y - criterionRow)) <= tolerance();
}

// An unset edge is -1 and is tested first, since otherwise a pointer near column 0 would hit it.
// The start edge wins when both lie within the tolerance.
int ShortTermWaveView::hitsMeasurementEdge(int x) const
{
    if (!session || !session->engineWaiting())
        return -1;
    if (measurementStart >= 0 && std::fabs(double(measurementStart - x)) <= tolerance())
        return 0;
    if (measurementEnd >= 0 && std::fabs(double(measurementEnd - x)) <= tolerance())
        return 1;
    return -1;
}

// Converts the pixel distance into a share of the shown time. With 100 of 400 pixels, 800 shown
// samples and 1/40000 s per frame, t is 0.25 * 800 / 40000 = 0.005 s, giving 5.00 ms and 200 Hz.
// The absolute value lets the edges be in either order, and a zero interval gives a reciprocal of
// 0 instead of a division by zero.
std::pair<QString, QString> ShortTermWaveView::measurementTexts() const
{
    const int w = std::max(width(), 1);
    const double t = std::fabs(double(measurementEnd - measurementStart)) / w * picture.shownSamples * picture.secondsPerFrame;
    const long reciprocal = t > 0.0 ? std::lround(1.0 / t) : 0;
    return {tr("Interval %1 ms").arg(t * 1000.0, 0, 'f', 2), tr("Reciprocal %1 Hz").arg(reciprocal)};
}

void ShortTermWaveView::zoomPeriods(int delta)
{
    // Refers to the global option itself, so the new zoom is also what addCommonLines, the audio
    // curve step and pressHover use. A zoom of 2.9 would grow to 3.19 and is held at 3.0.
    double& zoom = STD::options().eggDisplay.numPeriodsToDisplay;
    if (delta < 0)
        zoom = std::min(zoom * 1.1, 3.0);
    else if (delta > 0)
        zoom = std::max(zoom / 1.1, 1.0);
    if (session) {
        session->setShortTermPeriodZoom(zoom);
        session->notifyViewRangeListeners(this, 2, hoverPhase);
    }
    invalidate();
}

// GL set-up waits for the first paint, because it needs the parent window's program cache. Until a
// host with a parent window exists, nothing is drawn and the next paint tries again.
void ShortTermWaveView::paintGL()
{
    if (!glReady) {
        if (!guardedHost || !guardedHost->parentWindow)
            return;
        initialiseGL(guardedHost->parentWindow->programCache);
    }
    hasPicture = session && session->prepareShortTerm(width(), picture);
    // Discards the previous picture when the session supplies none, so drawContent does not use
    // old sample pointers or positions.
    if (!hasPicture)
        picture = ShortTermPicture();
    drawContent();
}

void ShortTermWaveView::initialiseGL(ShaderProgramCache& cache)
{
    sink.initialize(cache);
    program = std::make_unique<SmoothLineProgram>(&cache, false, false);
    program->initialize();
    resized(width(), height());
    // Set last, so that paintGL skips the set-up only after all of it has run.
    glReady = true;
}

// Adds the lines both panes share. One period takes up 1/zoom of the width around the centre: with
// a zoom of 2, a is 1 and b is -0.5, so the period bars stand at -0.5 and 0.5. The phase runs from
// 0 at the left bar to 1 at the right one. The lines are only collected here; drawLines puts them
// on the screen.
void ShortTermWaveView::addCommonLines()
{
    const double zoom = STD::options().eggDisplay.numPeriodsToDisplay;
    const double a = 2.0 / zoom, b = -a / 2.0;
    LineSinkPen cursor{&sink, cursorColour, cursorWidth / 2.0f};
    cursor.addVerticalBarNdc(float(b), cursorWidth);
    cursor.addVerticalBarNdc(float(b + a), cursorWidth);
    if (hoverPhase >= 0.0)
        cursor.addVerticalBarNdc(float(b + hoverPhase * a), cursorWidth);
    if (picture.shownSamples > 0) {
        LineSinkPen{&sink, deggMaximumColour, deggMaximumWidth / 2.0f}.addVerticalBarNdc(float(picture.deggMaximumPosition),
                                                                                      deggMaximumWidth);
        LineSinkPen{&sink, deggMinimumColour, deggMinimumWidth / 2.0f}.addVerticalBarNdc(float(picture.deggMinimumPosition),
                                                                                      deggMinimumWidth);
    }
    // Measurement edges are shown under the same condition that lets hitsMeasurementEdge find
    // them. They are kept in pixels, hence the pixel call instead of the Ndc one.
    if (session && session->engineWaiting()) {
        LineSinkPen measure{&sink, measurementColour, measurementWidth / 2.0f};
        for (int edge : {measurementStart, measurementEnd})
            if (edge >= 0)
                measure.addVerticalBar(float(edge));
    }
}

void ShortTermWaveView::drawLines()
{
    if (sink.indices().empty())
        return;
    sink.bind(false);
    sink.upload();
    // The null pointer is an offset into the bound index buffer, so bind and upload have to come
    // first. Indices are 16 bits wide.
    glFunctions()->glDrawElements(GL_TRIANGLES, int(sink.indices().size()), GL_UNSIGNED_SHORT, nullptr);
    sink.release();
}

void ShortTermWaveView::drawCurve(const std::vector<float>& values, int count, double xStep, double scale,
                                  double xShift, uint32_t colour, float lineWidth)
{
    if (!program || count < 2)
        return;
    SmoothLineDrawingContext dc(*program, count, true);
    if (!program->initialised)
        return;
    QMatrix4x4 matrix;
    matrix.translate(float(xShift), float(-scale / 2.0), 0.0f);
    program->setMatrix(matrix);
    program->setColor(colour);
    program->setLineWidth(lineWidth);
    // A negative start index is raised to 0, and the loop also stops at the end of the vector, so
    // a count that is too large reads nothing beyond it.
    const int start = std::max(picture.startIndex, 0);
    for (int i = 0; i < count && start + i < int(values.size()); ++i)
        dc.addPoint(-1.0 + i * xStep, scale * values[size_t(start + i)], i == 0);
    dc.draw();
}

// ----- audio ---------------------------------------------------------------------------------

ShortTermAudioView::ShortTermAudioView(ViewSession* s, MultiOpenGLWindow* host, int id)
    : ShortTermWaveView(s, host, id)
{
    // Qualified and repeated here because the base constructor cannot reach this class's override;
    // without the call reservedTextWidth would stay 0.
    ShortTermAudioView::customUIChanged();
}

void ShortTermAudioView::customUIChanged()
{
    ShortTermWaveView::customUIChanged();
    QFont font;
    fontTableEntry(FontTable::EggDisplay).fillFont(font, 1.0, false);
    // Measures a four-digit reciprocal, so the text column keeps its place while the digits change
    // during a drag.
    reservedTextWidth = QFontMetrics(font).horizontalAdvance(tr("Reciprocal %1 Hz").arg(9999));
}

void ShortTermAudioView::drawContent()
{
    if (picture.shownSamples == 0)
        return;
    const Options::EggDisplaySettings& display = STD::options().eggDisplay;
    sink.clear();
    addCommonLines();
    LineSinkPen{&sink, darkDerivativeColour, 0.5f}.addHorizontalBarNdc(0.0f);
    drawLines();
    const double zoom = display.numPeriodsToDisplay;
    // Horizontal distance between samples, where the whole pane is 2 wide. With a zoom of 2 and
    // samplesPerWidth of 500 the step is 0.002, so 1000 samples cross the pane. A missing
    // samplesPerWidth gives 0 instead of a division by zero.
    const double step = picture.samplesPerWidth > 0 ? 2.0 / (zoom * picture.samplesPerWidth) : 0.0;
    auto curve = [&](const std::vector<float>* values, double scale, uint32_t colour, float w) {
        if (!values)
            return;
        // Limits the count to the samples left after the start index, less one, and to the shown
        // number. With 1000 values, a start of 900 and 200 shown, 99 are drawn.
        const int n = std::min(int(values->size()) - picture.startIndex - 1, picture.shownSamples);
        if (n > 2)
            drawCurve(*values, n, step, scale, picture.displayOffset, colour, w);
    };
    if (display.displayShortTermAudio)
        curve(picture.audio, 1.98, curveColour, curveWidth);
    if (display.displayShortTermDAudio)
        curve(picture.audioDerivative, 1.0, derivativeColour, derivativeWidth);
    if (session && session->engineWaiting() && (measurementStart >= 0 || measurementEnd >= 0) && guardedHost
        && guardedHost->parentWindow) {
        const auto [interval, reciprocal] = measurementTexts();
        const int lineHeight = guardedHost->parentWindow->textLineSpacing[2];
        const int x = width() - reservedTextWidth - lineHeight;
        addText(2, QPoint(x, lineHeight), interval, false);
        addText(2, QPoint(x, 2 * lineHeight), reciprocal, false);
    }
}

// ----- EGG -----------------------------------------------------------------------------------

ShortTermEggView::ShortTermEggView(ViewSession* s, MultiOpenGLWindow* host, int id)
    : ShortTermWaveView(s, host, id)
{
}

void ShortTermEggView::drawContent()
{
    // In this display mode the pane shows a text in place of lines and curves.
    if (picture.channelDisplayMode == 1) {
        addText(2, QPoint(0, 0), uiString(215), true);
        return;
    }
    const Options::EggDisplaySettings& display = STD::options().eggDisplay;
    const Options::QMOptions& egg = STD::options().eggOptions;
    sink.clear();
    // The baseline takes the same mapping as the curves, centred on 0.5 and scaled by 1.92, so the
    // line lies at the right height in the derivative curve.
    if (display.displayShortTermDEgg)
        LineSinkPen{&sink, darkDerivativeColour, 0.5f}.addHorizontalBarNdc(float((picture.deggBaseline - 0.5) * 1.92));
    addCommonLines();
    // Cleared before each drawing, so a line that is no longer shown cannot be hit.
    criterionRow = -1;
    if (!egg.useDEGGPeaks) {
        const double y = (egg.criterionLevel - 0.5) * 1.92;
        LineSinkPen{&sink, criterionColour, criterionWidth / 2.0f}.addHorizontalBarNdc(float(y));
        // Turns the height, which runs upwards from -1 to 1, into a row counted from the top. In a
        // pane 200 pixels high a level of 0.5 gives y = 0 and row 100; a level of 1 gives y = 0.96
        // and row 4.
        criterionRow = int(std::lround(height() - (y + 1.0) * height() / 2.0));
    }
    drawLines();
    if (picture.shownSamples <= 0)
        return;
    auto curve = [&](const std::vector<float>* values, uint32_t colour, float w) {
        if (!values || values->size() < 2)
            return;
        const int n = int(values->size());
        const int saved = picture.startIndex;
        // drawCurve starts at picture.startIndex, but these vectors are drawn from their first
        // value across the full width. The index is set to 0 for the call and restored afterwards.
        picture.startIndex = 0;
        drawCurve(*values, n, 2.0 / (n - 1), 1.92, 0.0, colour, w);
        picture.startIndex = saved;
    };
    if (display.displayShortTermEgg)
        curve(picture.egg, curveColour, curveWidth);
    if (display.displayShortTermDEgg)
        curve(picture.degg, derivativeColour, derivativeWidth);
}

// Turns the pointer column into a phase within the central period, the inverse of the mapping in
// addCommonLines. At width 400 and zoom 2 the span is 200: column 100 gives 0, column 200 gives
// 0.5 and column 300 gives 1. Columns left of the period give a negative phase, which draws no
// line. Returning true keeps the wait state from starting a delay drag.
bool ShortTermEggView::pressHover(int, const QPoint& p)
{
    const double w = std::max(width(), 1);
    const double zoom = STD::options().eggDisplay.numPeriodsToDisplay;
    const double margin = (w - w / zoom) / 2.0;
    const double span = w - 2.0 * margin;
    hoverPhase = span > 0.0 ? (p.x() - w / 2.0) / span + 0.5 : 0.5;
    invalidate();
    if (session)
        session->notifyViewRangeListeners(this, 2, hoverPhase);
    return true;
}

bool ShortTermEggView::releaseHover()
{
    hoverPhase = -1.0;
    invalidate();
    if (session)
        session->notifyViewRangeListeners(this, 2, -1.0);
    return true;
}

bool ShortTermEggView::moveHover(int modifiers, const QPoint& p)
{
    // The position alone does not tell about buttons, so they are taken from the event being
    // handled. If it is no mouse event, the button counts as up and only the hover option can move
    // the line.
    const auto* mouse = dynamic_cast<const QMouseEvent*>(controller.currentEvent());
    const bool leftDown = mouse && (mouse->buttons() & Qt::LeftButton);
    if (leftDown || STD::options().enableHoverCursor)
        return pressHover(modifiers, p);
    return false;
}

// ----- states --------------------------------------------------------------------------------

namespace ShortTermWaveViewStates {

// Shared end of the drag states. The wait state overrides it to end the phase line first.
bool ShortTermWaveViewState::leftButtonReleased(int, const QPoint&)
{
    controller->setState(StateId::Wait);
    return true;
}

// The order sets the priority: criterion level, then an existing edge, then a new measurement with
// Ctrl. What remains goes to pressHover, and only a pane that declines it, such as the audio pane,
// starts a delay drag.
bool ShortTermWaveViewWaitState::leftButtonPressed(int modifiers, const QPoint& p)
{
    if (view_->hitsCriterionLevel(p.y())) {
        controller->setState(StateId::MoveCriterionLevel);
        return true;
    }
    if (view_->hitsMeasurementEdge(p.x()) >= 0) {
        controller->setState(StateId::MoveMeasurementEdge);
        return true;
    }
    if ((modifiers & Qt::ControlModifier) && view_->session && view_->session->engineWaiting()) {
        controller->setState(StateId::MakeMeasurement);
        return true;
    }
    if (!view_->pressHover(modifiers, p))
        controller->setState(StateId::MoveDelay);
    return true;
}

bool ShortTermWaveViewWaitState::leftButtonReleased(int, const QPoint&)
{
    if (!view_->releaseHover())
        controller->setState(StateId::Wait);
    return true;
}

bool ShortTermWaveViewWaitState::mouseMoved(int modifiers, const QPoint& p)
{
    const auto* mouse = dynamic_cast<const QMouseEvent*>(controller->currentEvent());
    const bool buttonDown = mouse && mouse->buttons() != Qt::NoButton;
    // The pointer shape changes only with no button down, so a pressed pointer that crosses an
    // edge keeps moving the phase line.
    if (!buttonDown) {
        if (view_->hitsCriterionLevel(p.y())) {
            CursorManager::setCursor(1);
            return true;
        }
        if (view_->hitsMeasurementEdge(p.x()) >= 0) {
            CursorManager::setCursor(2);
            return true;
        }
    }
    return view_->moveHover(modifiers, p);
}

bool ShortTermWaveViewWaitState::wheelTurned(int, int delta, const QPoint&)
{
    view_->zoomPeriods(delta);
    return true;
}

// Keeps the delay at the press, from which each move is calculated anew. Moving the pointer back
// to the anchor restores that delay even after a limit was reached.
void ShortTermWaveViewMoveDelayState::enter()
{
    pressDelay = STD::options().eggDisplay.eggAudioDelay;
}

bool ShortTermWaveViewMoveDelayState::mouseMoved(int, const QPoint& p)
{
    const int w = std::max(view_->width(), 1);
    const double msPerPixel = view_->picture.shownSamples * view_->picture.secondsPerFrame * 1000.0 / w;
    // Dragging left raises the delay. With 800 samples of 1/40000 s across 400 pixels a pixel is
    // 0.05 ms, so 40 pixels left of the anchor turn 1.0 ms into 3.0 ms. The result stays within
    // -0.5 and 9.0.
    const double delay = std::clamp(pressDelay + (controller->anchorPosition().x() - p.x()) * msPerPixel, -0.5, 9.0);
    STD::options().eggDisplay.eggAudioDelay = delay;
    if (ViewSession* s = view_->session) {
        s->setShortTermDelayMs(delay);
        s->invalidateTimeRange(TimeChangeLevel::Adjusted);
        s->requestEngineUpdate(EngineUpdateLevel::Analyzers);
    }
    return true;
}

void ShortTermWaveViewMakeMeasurement::enter()
{
    view_->measurementStart = controller->anchorPosition().x();
}

bool ShortTermWaveViewMakeMeasurement::mouseMoved(int, const QPoint& p)
{
    view_->measurementEnd = p.x();
    if (ViewSession* s = view_->session) {
        s->invalidateTimeRange(TimeChangeLevel::Adjusted);
        s->updateViews();
    }
    return true;
}

// A drag that ends within the tolerance of its anchor counts as a click and removes the
// measurement, so Ctrl+click clears an old one. Only the final position counts, not how far the
// pointer went in between.
void ShortTermWaveViewMakeMeasurement::exit(int)
{
    if (std::fabs(double(controller->lastPosition().x() - controller->anchorPosition().x())) > view_->tolerance())
        return;
    view_->measurementStart = view_->measurementEnd = -1;
    if (ViewSession* s = view_->session) {
        s->invalidateTimeRange(TimeChangeLevel::Adjusted);
        s->updateViews();
    }
}

// Fixes the edge for the whole drag. The edges may then cross without the pointer switching to the
// other one.
void ShortTermWaveViewMoveMeasurementEdge::enter()
{
    startEdge = view_->hitsMeasurementEdge(controller->anchorPosition().x()) == 0;
}

bool ShortTermWaveViewMoveMeasurementEdge::mouseMoved(int, const QPoint& p)
{
    (startEdge ? view_->measurementStart : view_->measurementEnd) = p.x();
    if (ViewSession* s = view_->session) {
        s->invalidateTimeRange(TimeChangeLevel::Adjusted);
        s->updateViews();
    }
    return true;
}

bool ShortTermWaveViewMoveCriterionLevel::mouseMoved(int, const QPoint& p)
{
    const int h = std::max(view_->height(), 1);
    // The level is the pointer's height as a share of the pane, counted from the bottom: row 50 of
    // 200 gives 0.75. Clamping keeps it within 0 and 1 when the pointer leaves the pane.
    STD::options().eggOptions.criterionLevel = std::clamp(double(h - p.y()) / h, 0.0, 1.0);
    if (ViewSession* s = view_->session)
        s->requestEngineUpdate(EngineUpdateLevel::Analyzers);
    view_->invalidate();
    return true;
}

} // namespace ShortTermWaveViewStates
