/*
 * Draws a labelled axis beside a view and works out beforehand how much room such an axis needs.
 * The size calculators and the panes read the same layout options, so an option change has to
 * reach both through customUIChanged. Painting is lazy: changes clear imageValid, and the next
 * paintBitmap takes over the pane's rectangle, derives the axis ends and the mapping from it and
 * redraws the image. Mouse events pass through the controller to the current state. The wait state
 * shows the cursor line and starts a drag if canDrag agrees; the move state then calls dragTo or,
 * near an end, lets the timer drive autoScroll until the release restores homeState.
 */
#include "views/ScaleWindow.h"

#include "options-gui/BrisantoGraphOptions.h"
#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "render/DocumentHost.h"
#include "views/RangedViewBase.h"
#include "views/StatusbarHost.h"
#include "widgets/CursorManager.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr int ScaleBackgroundEntry = 68;
// Width in pixels of the strip at each end of the axis where a drag scrolls instead of following
// the pointer.
constexpr int AutoScrollZone = 15;

const Options::WindowLayout& scaleLayout()
{
    return viewOptions().windowLayout;
}

} // namespace

// ---------------------------------------------------------------------------------------------

ScaleWindowSizeCalculator::ScaleWindowSizeCalculator(int titleIndex)
    : painter(&placeholder, nullptr, true)
{
    painter.titleIndex = titleIndex;
    readOptions();
}

// Does not touch titleIndex, so a caller that changes the title sets it first. The font is applied
// before it is measured, so that fontHeight belongs to the current options.
void ScaleWindowSizeCalculator::readOptions()
{
    const Options::WindowLayout& layout = scaleLayout();
    useVerticalScaleText = layout.useVerticalScaleText;
    painter.shortTitle = layout.hideScaleLabels;
    painter.applyFontAndColor();
    fontHeight = painter.measureFontHeight();
}

// Only a vertical scale with upright labels needs the width of its label text; otherwise the text
// runs along the axis and one line plus the title gap is enough. ScaleWindow::thickness follows
// the same rule, and the two must stay in step or the layout reserves the wrong space.
int ScaleWindowSizeCalculator::thickness(bool force)
{
    if (!horizontal && !useVerticalScaleText && !force)
        return painter.labelWidth(scaleLayout().hideScaleLabels);
    return fontHeight + AxisPainter::scaledTitleGap();
}

// Ignores the orientation, unlike thickness. Text along the axis takes one and a half lines,
// rounded half up: a font height of 13 gives 19.5 and so 20.
int ScaleWindowSizeCalculator::labelThickness(bool force)
{
    if (force || useVerticalScaleText)
        return static_cast<int>(std::lround(1.5 * fontHeight));
    return painter.labelWidth(scaleLayout().hideScaleLabels);
}

void ScaleWindowSizeCalculator::customUIChanged()
{
    readOptions();
}

int ScaleWindowSizeCalculator::fullLabelWidth() const
{
    return painter.labelWidth(true);
}

AmplitudeScaleWindowSizeCalculator::AmplitudeScaleWindowSizeCalculator()
    : ScaleWindowSizeCalculator(scaleLayout().waveformUseDB ? 4 : 6)
{
}

void AmplitudeScaleWindowSizeCalculator::customUIChanged()
{
    painter.titleIndex = scaleLayout().waveformUseDB ? 4 : 6;
    readOptions();
}

// ---------------------------------------------------------------------------------------------

ScaleWindow::ScaleWindow(render::FileSession* fileSession, const LinLogConverter* logConverter,
                         const FrameNumberFormatter* timeFormat, ScaleStateId home, MultiOpenGLWindow* host, int paneId)
    : OpenGLBitmapChildWindow(host, paneId)
    , homeState(home)
    , session(fileSession)
    , painter(timeFormat ? AxisPainter(&mapping, logConverter, timeFormat, true) : AxisPainter(&mapping, logConverter, true))
{
    controller.registerState(ScaleStateId::Wait, new ScaleWindowStates::SWWaitState(this));
    controller.registerState(ScaleStateId::Move, new ScaleWindowStates::SWMoveState(this));
    // Both states are registered before the controller is switched to the home state.
    controller.setState(homeState);
    const Options::WindowLayout& layout = scaleLayout();
    useVerticalScaleText = layout.useVerticalScaleText;
    painter.shortTitle = layout.hideScaleLabels;
    painter.applyFontAndColor();
    fontHeight = painter.measureFontHeight();
    readPens();
    imageValid = false;
    installEventFilter(&controller);
}

ScaleWindow::~ScaleWindow()
{
    // The controller is a member and is destroyed before the QObject base, so it is detached while
    // both still exist.
    removeEventFilter(&controller);
}

void ScaleWindow::readPens()
{
    cursorPen = QPen(tableQColor(4), ColorTable::lineWidth(4));
    selectionPen = QPen(QBrush(tableQColor(5)), ColorTable::lineWidth(5), Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

int ScaleWindow::thickness(bool force)
{
    if (!isHorizontal && !useVerticalScaleText && !force)
        return painter.labelWidth(scaleLayout().hideScaleLabels);
    return fontHeight + AxisPainter::scaledTitleGap();
}

int ScaleWindow::labelThickness(bool force)
{
    if (force || useVerticalScaleText)
        return static_cast<int>(std::lround(1.5 * fontHeight));
    return painter.labelWidth(scaleLayout().hideScaleLabels);
}

void ScaleWindow::customUIChanged()
{
    const Options::WindowLayout& layout = scaleLayout();
    useVerticalScaleText = layout.useVerticalScaleText;
    painter.shortTitle = layout.hideScaleLabels;
    painter.applyFontAndColor();
    fontHeight = painter.measureFontHeight();
    readPens();
    imageValid = false;
}

void ScaleWindow::startAutoScroll()
{
    // The timer belongs to this pane, whose events the controller filters; the ticks end up in
    // SWMoveState::timerFired.
    autoScrollTimer.start(25, this);
}

void ScaleWindow::stopAutoScroll()
{
    autoScrollTimer.stop();
}

// The end is exclusive: QRect::right() is the last pixel inside, so a rectangle from 0 with width
// 400 gives 399 + 1 = 400. Until the first paint scaleRect is null and localRect stands in for it.
// The end margin is not subtracted here.
int ScaleWindow::axisEnd() const
{
    if (isHorizontal)
        return scaleRect.isNull() ? localRect.right() + 1 : scaleRect.right() + 1;
    return lengthOverride != 0 ? lengthOverride : geometry.height();
}

// Both limits are exclusive and, on a horizontal scale, the margins are left out. With margins of
// 10 and 5 in a width of 100, x from 11 to 94 counts as inside.
bool ScaleWindow::isInsideScale(const QPoint& point) const
{
    const QRect r = scaleRect.isNull() ? localRect : scaleRect;
    if (isHorizontal)
        return startMargin < point.x() && point.x() < r.right() + 1 - endMargin;
    const int end = lengthOverride != 0 ? lengthOverride : geometry.height();
    return r.top() < point.y() && point.y() < end;
}

// Returns true only when the image was redrawn. scaleRect is updated even if there is no image
// yet, because the hit tests and the drag states depend on it.
bool ScaleWindow::paintBitmap()
{
    if (imageValid)
        return false;
    scaleRect = localRect;
    if (image.isNull())
        return false;
    QPainter p(&image);
    paintScale(p);
    imageValid = true;
    return true;
}

void ScaleWindow::invalidate()
{
    // Without this the next paintBitmap would return early and keep the old picture.
    imageValid = false;
    OpenGLChildWindow::invalidate();
}

void ScaleWindow::resized(int, int)
{
    imageValid = false;
}

void ScaleWindow::contextMenu(QContextMenuEvent* event)
{
    render::AppEngine* engine = render::AppEngine::instance();
    render::MainApp* app = engine ? engine->mainAppWindow() : nullptr;
    if (app && event)
        app->showContextMenu(contextMenuKind(), event->globalPos(), this, false);
}

void ScaleWindow::showCursorAt(const QPoint& point)
{
    // A position before the start margin is stored as 0, which paintScale treats as no cursor
    // line.
    if (isHorizontal)
        cursorPixel = point.x() < startMargin ? 0 : point.x();
    else
        cursorPixel = point.y();
    invalidate();
}

void ScaleWindow::hideCursor()
{
    // Gives 0 on a horizontal scale and -1 on a vertical one; neither is above 0, so no line is
    // drawn.
    showCursorAt(QPoint(-1, -1));
}

bool ScaleWindow::canDrag(int, const QPoint&)
{
    // A plain scale refuses drags, so a press leaves it in its wait state until a derived scale
    // overrides this.
    return false;
}

void ScaleWindow::endDrag(int, const QPoint&) {}

void ScaleWindow::dragTo(int, double, int) {}

void ScaleWindow::wheel(int, int, int) {}

bool ScaleWindow::paintBackground(QPainter& p)
{
    p.fillRect(scaleRect, tableQColor(ScaleBackgroundEntry));
    // The result decides whether paintScale draws the cursor line; the axis is drawn either way.
    return true;
}

// A nonzero extentOverride fixes the length from the start and bypasses the end margin or
// lengthOverride. With margins of 10 and 5 in a width of 100 the axis runs from 10 to 95, and with
// an override of 60 from 10 to 70. A symmetric vertical scale maps its range onto the first half
// only, so 0 to 200 becomes 0 to 100.
void ScaleWindow::axisEnds(int& a, int& b) const
{
    if (isHorizontal) {
        a = startMargin;
        b = extentOverride != 0 ? a + extentOverride : scaleRect.left() + scaleRect.width() - endMargin;
    } else {
        a = scaleRect.top();
        b = extentOverride != 0 ? a + extentOverride : (lengthOverride != 0 ? lengthOverride : geometry.height());
        if (isSymmetric)
            b = a + (b - a) / 2;
    }
}

void ScaleWindow::paintScale(QPainter& p)
{
    int a = 0;
    int b = 0;
    axisEnds(a, b);
    // Assigned in place and before any drawing, because the axis painter was constructed with this
    // member's address.
    mapping = LinearMapping::fromRanges(valueMin, valueMax, a, b);
    if (paintBackground(p) && cursorPixel > 0) {
        const QPen previous = p.pen();
        p.setPen(cursorPen);
        if (isHorizontal)
            p.drawLine(cursorPixel, scaleRect.top(), cursorPixel, scaleRect.bottom());
        else
            p.drawLine(scaleRect.left(), cursorPixel, scaleRect.right(), cursorPixel);
        p.setPen(previous);
    }
    const int bottom = scaleRect.top() + scaleRect.height();
    const int left = scaleRect.left();
    const int right = scaleRect.left() + scaleRect.width();
    if (isHorizontal && isLogarithmic)
        painter.drawHorizontalLogAxis(p, a, b, bottom, valueMin, valueMax);
    else if (isHorizontal)
        painter.drawHorizontalLinearAxis(p, a, b, bottom, valueMin, valueMax, horizontalFormatFlag);
    else if (isLogarithmic)
        painter.drawVerticalLogAxis(p, left, right, a, b, valueMin, valueMax, useVerticalScaleText);
    else if (isSymmetric)
        painter.drawVerticalMirroredAxis(p, left, right, a, b, valueMin, valueMax, useVerticalScaleText, 60.0);
    else
        painter.drawVerticalLinearAxis(p, left, right, a, b, valueMin, valueMax, verticalFormatFlag, useVerticalScaleText,
                                       false);
}

// ---------------------------------------------------------------------------------------------

namespace ScaleWindowStates {

bool ScaleWindowState::leftButtonReleased(int, const QPoint&)
{
    controller->setState(scale->homeState);
    return true;
}

void SWWaitState::exit(int)
{
    scale->hideCursor();
}

bool SWWaitState::leftButtonPressed(int modifiers, const QPoint& point)
{
    // canDrag decides about the press, but the press counts as handled in both cases.
    if (scale->canDrag(modifiers, point))
        controller->setState(ScaleStateId::Move);
    return true;
}

bool SWWaitState::mouseMoved(int modifiers, const QPoint& point)
{
    if (!scale->isInsideScale(point))
        return false;
    // Comes before canDrag and the cursor calls, so a derived scale already knows the pointer
    // position when they run.
    scale->notePointer(point);
    if (scale->canDrag(modifiers, point))
        CursorManager::setCursor(scale->horizontal() ? 6 : 7);
    // Scales that do not follow the option show the cursor regardless; the others need
    // enableHoverCursor. afterPointerMove runs in either case.
    if (!scale->hoverFollowsOption() || viewOptions().enableHoverCursor) {
        StatusbarHost::refreshFrom(scale);
        scale->showCursorAt(point);
        scale->afterCursorShown();
    }
    scale->afterPointerMove();
    return true;
}

bool SWWaitState::wheelTurned(int modifiers, int delta, const QPoint&)
{
    // Uses the controller's last position instead of the one passed in. The limit is axisEnd, so
    // the wheel also works over the end margin, where isInsideScale is false.
    const QPoint last = controller->lastPosition();
    const int c = scale->horizontal() ? last.x() : last.y();
    const bool afterStart = scale->horizontal() ? scale->startMargin < c : scale->scaleRect.top() < c;
    if (!afterStart || c >= scale->axisEnd())
        return false;
    scale->wheel(modifiers, delta, c);
    return true;
}

bool SWWaitState::mouseLeft(QObject*, QEvent*)
{
    scale->hideCursor();
    scale->afterPointerLeft();
    StatusbarHost::refreshFrom(nullptr);
    return true;
}

void SWMoveState::enter()
{
    CursorManager::setCursor(scale->horizontal() ? 8 : 9);
    autoScrolling = false;
    step = 0;
    // The value where the drag was anchored; dragTo receives it with each new pixel. The scroll
    // fields are reset above because the same state object serves every drag.
    startValue = scale->valueAt(controller->anchorPosition());
    scale->isDragging = true;
    scale->beginDrag();
}

void SWMoveState::exit(int)
{
    // The drag usually ends with a release: pass on its modifiers.
    const QEvent* event = controller->currentEvent();
    int modifiers = 0;
    // The cast to QMouseEvent is valid only for mouse events, and there may be no current event;
    // otherwise the modifiers stay 0.
    if (event && (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseMove))
        modifiers = static_cast<int>(static_cast<const QMouseEvent*>(event)->modifiers());
    // Runs while isDragging is still set, so endDrag can still see the drag as active.
    scale->endDrag(modifiers, controller->lastPosition());
    scale->stopAutoScroll();
    scale->isDragging = false;
    autoScrolling = false;
}

bool SWMoveState::mouseMoved(int modifiers, const QPoint& point)
{
    const bool horizontal = scale->horizontal();
    const int c = horizontal ? point.x() : point.y();
    const int start = horizontal ? scale->startMargin : scale->scaleRect.top();
    const int end = scale->axisEnd();
    if ((start + AutoScrollZone >= c || c >= end - AutoScrollZone) && scale->canAutoScroll()) {
        atStart = start + AutoScrollZone >= c;
        // The step is the distance past the zone's inner edge, positive at the start and negative
        // at the end. For an axis from 10 to 200, c = 5 gives 25 - 5 = 20 and c = 195 gives 185 -
        // 195 = -10. If the zones overlap on a short scale, the start wins.
        step = atStart ? start + AutoScrollZone - c : end - AutoScrollZone - c;
        // Started only on entering the zone: starting it again on every move would keep postponing
        // the tick.
        if (!autoScrolling)
            scale->startAutoScroll();
        autoScrolling = true;
        return true;
    }
    if (autoScrolling) {
        // Continue from the zone edge that was left, so the range does not jump.
        const QPoint corner = atStart ? QPoint(horizontal ? start : 0, horizontal ? 0 : start)
                                      : QPoint(horizontal ? end : 0, horizontal ? 0 : end);
        controller->resetMousePosition(corner);
        // Scrolling may have moved the range since startValue was read, so it is read again at the
        // new anchor.
        startValue = scale->valueAt(corner);
    }
    // The timer keeps running here; the next tick finds the flag cleared and stops it.
    autoScrolling = false;
    scale->dragTo(modifiers, startValue, c);
    return true;
}

bool SWMoveState::timerFired(int)
{
    // Repeats the step of the last mouse move, so the range keeps scrolling while the pointer
    // rests in the zone.
    if (autoScrolling)
        scale->autoScroll(step);
    else
        scale->stopAutoScroll();
    return true;
}

} // namespace ScaleWindowStates
