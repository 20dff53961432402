/*
 * Lays out the resonance path strip, turns mouse input into node times or formants, and paints the
 * selected node's dot. refresh sets the two mappings, rebuilds the nodes from the options and
 * renders the axis into a cached background. A left press builds the path and starts scrubbing;
 * moves then update the cursor, and the release ends it. With a current node, nodeMoved writes its
 * time back; without one, formantsAtCursor copies the path's filters into the options and commits
 * them to the engine.
 */
#include "views/FormantPathTimeline.h"

#include "engine/control/facade/AppEngine.h"
#include "foundation/ScreenScale.h"
#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "options/ToneGeneratorOptions.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace FormantPathTimelineColours {
constexpr int PlaybackPositionLine = 3;
constexpr int VowelChartBackground = 76;
} // namespace FormantPathTimelineColours

// axis keeps to timeAxis and formatter, which are declared before it in the class and so are
// constructed first.
FormantPathTimeline2::FormantPathTimeline2(QWidget* parent, AppEngine* appEngine)
    : GraphWidget(parent, &appEngine->toneGeneratorOptions()),
      engine(appEngine),
      formatter(appEngine->toneGeneratorOptions().duration, true),
      axis(&timeAxis, nullptr, &formatter, false)
{
    setObjectName(QStringLiteral("m_formantPathTimeline"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTransformationAnchor(NoAnchor);
    duration = options->duration;
    formatter.chooseType(duration, true);
    axis.titleIndex = 0;
    verticalMargin = int(std::lround(5.0 * ScreenScale::instance().scaleY(1.0)));
    // Node sizes do not follow the screen scale here.
    scale = 1.0;
    applyPen();
    axis.applyFontAndColor();
    rebuildTimelineNodes();
}

void FormantPathTimeline2::applyPen()
{
    cursorPen = QPen(tableQColor(FormantPathTimelineColours::PlaybackPositionLine),
                     ColorTable::lineWidth(FormantPathTimelineColours::PlaybackPositionLine), Qt::SolidLine,
                     Qt::SquareCap, Qt::BevelJoin);
}

void FormantPathTimeline2::customUIChanged()
{
    applyPen();
    axis.applyFontAndColor();
}

double FormantPathTimeline2::fractionAtX(double x) const
{
    // A strip without usable width has no scale, so the division is avoided and the start of the
    // path is returned.
    if (pathAxis.pixelsPerValue == 0.0)
        return 0.0;
    // With a span of 400 centred on 215, x = 315 gives 100 / 400 + 0.5 = 0.75. The clamp also
    // absorbs the pixel by which clampedEvent's upper limit exceeds the axis end.
    return std::clamp((x - pathAxis.centrePixel) / pathAxis.pixelsPerValue + 0.5, 0.0, 1.0);
}

double FormantPathTimeline2::timeAtX(double x) const
{
    return timeAxis.toValue(x);
}

double FormantPathTimeline2::xAtFraction(double fraction) const
{
    return (fraction - 0.5) * pathAxis.pixelsPerValue + pathAxis.centrePixel;
}

void FormantPathTimeline2::refresh()
{
    // A rebuild would delete the node items in the middle of a drag, so the layout stays as it is
    // until the button is released.
    if (scrubbing)
        return;
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    axis.measureFontHeight();
    // The product is truncated: a font height of 12 gives 18 * 2.25 = 40.5, hence 40. The height
    // is set before rect() is read below, so that the layout uses the new size.
    setFixedHeight(int(std::lround(1.5 * axis.fontHeight) * 2.25));

    widgetRect = rect();
    axisRect = QRect(QPoint(widgetRect.left() + axis.labelWidth(false) + 1, widgetRect.top() + verticalMargin),
                     QPoint(widgetRect.right() - 1, widgetRect.bottom() - verticalMargin - 1));
    leftMargin = rightMargin = 15;

    duration = options->duration;
    formatter.chooseType(duration, true);
    const double left = widgetRect.left() + 15;
    const double right = widgetRect.right() - 15;
    const double span = right - left;
    timeAxis.valueSpan = duration;
    timeAxis.centre = duration / 2.0;
    timeAxis.centrePixel = (left + right) / 2.0;
    // Two seconds over a span of 400 give 200 pixels per second; a zero duration or span gives a
    // zero scale instead of a division by zero.
    timeAxis.pixelsPerValue = duration != 0.0 ? span / duration : 0.0;
    timeAxis.valuesPerPixel = span != 0.0 ? duration / span : 0.0;
    pathAxis.valueSpan = 1.0;
    pathAxis.centre = 0.5;
    pathAxis.pixelsPerValue = span;
    pathAxis.valuesPerPixel = span != 0.0 ? 1.0 / span : 0.0;
    pathAxis.centrePixel = timeAxis.centrePixel;

    // Must follow the pathAxis setup, since node positions come from xAtFraction.
    rebuildTimelineNodes();
    resetCachedContent();

    const double ratio = devicePixelRatioF();
    // Sized in device pixels, and at least 1 by 1 so that a painter can open on it. The ratio set
    // next lets the drawing below use widget coordinates.
    background = QImage(std::max(1, int(width() * ratio)), std::max(1, int(height() * ratio)), QImage::Format_RGB32);
    background.setDevicePixelRatio(ratio);
    background.fill(tableQColor(FormantPathTimelineColours::VowelChartBackground));
    {
        QPainter painter(&background);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(axis.font);
        axis.drawHorizontalLinearAxis(painter, widgetRect.left() + 15, widgetRect.right() - 15, widgetRect.bottom(),
                                      0.0, duration, true);
    }
    scene()->update();
}

void FormantPathTimeline2::rebuildTimelineNodes()
{
    // nodeMoved returns early while signals are blocked, so placing the nodes cannot overwrite the
    // selected node's time.
    const QSignalBlocker block(this);
    // scene()->clear() deletes the items, so the pointers to them are dropped first.
    current = nullptr;
    pressed = nullptr;
    nodes.clear();
    vowelNodes.clear();
    scene()->clear();
    const double y = std::trunc(height() / 3.0);
    for (const ResonanceNode& resonance : options->nodes) {
        Node* node = addNode(QPointF(xAtFraction(resonance.timeFraction), y));
        node->fixedY = float(y);
        node->setColor(static_cast<int>(resonance.color));
    }
    for (std::size_t i = 0; i < nodes.size(); ++i)
        nodes[i]->setFlag(QGraphicsItem::ItemIsMovable, i != 0);
    // restoreCurrentNode starts from no current node, whatever adding the nodes left behind.
    current = nullptr;
    restoreCurrentNode();
}

void FormantPathTimeline2::drawBackground(QPainter* painter, const QRectF&)
{
    painter->drawImage(QPointF(0, 0), background);
}

void FormantPathTimeline2::drawForeground(QPainter* painter, const QRectF&)
{
    // A negative cursor means that no line is shown.
    if (cursor < 0)
        return;
    painter->setPen(cursorPen);
    painter->drawLine(QPointF(cursor, 0), QPointF(cursor, height()));
}

void FormantPathTimeline2::nodeMoved(Node* node)
{
    if (signalsBlocked())
        return;
    ResonanceNode* selected = options->selectedNode();
    if (!selected)
        return;
    // The new time goes to the node selected in the options; the moved item supplies just its x.
    selected->setTimeFraction(fractionAtX(node->pos().x()));
    emit selectedNodeChanged();
}

std::unique_ptr<QMouseEvent> FormantPathTimeline2::clampedEvent(QMouseEvent* event) const
{
    const double x = event->position().x();
    const double low = leftMargin;
    const double high = width() - rightMargin;
    if (x >= low && x <= high)
        return nullptr;
    const QPointF at(x < low ? low : high, event->position().y());
    // The global position is recomputed from the clamped point so that both positions agree. The
    // caller owns the copy and must keep it alive while the base class handles it.
    return std::make_unique<QMouseEvent>(event->type(), at, mapToGlobal(at), event->button(), event->buttons(),
                                         event->modifiers(), QPointingDevice::primaryPointingDevice());
}

double FormantPathTimeline2::cursorFromEvent(QMouseEvent* event) const
{
    // With a current node the line sticks to that node rather than to the pointer.
    return current ? current->pos().x() : event->position().x();
}

void FormantPathTimeline2::mousePressEvent(QMouseEvent* event)
{
    std::unique_ptr<QMouseEvent> clamped = clampedEvent(event);
    QMouseEvent* used = clamped ? clamped.get() : event;
    GraphWidget::mousePressEvent(used);
    if (event->type() != QEvent::MouseButtonPress || event->button() != Qt::LeftButton)
        return;
    // Read after the base class has handled the press, because the result depends on current.
    cursor = cursorFromEvent(used);
    // Every node carries as many formants as the current set, so that the path covers them all.
    const ResonanceNode& source = options->currentNode();
    const std::size_t count = source.filters().size();
    for (ResonanceNode& node : options->nodes)
        node.growFiltersFrom(count, source);
    // Built once per press, after the filter counts are levelled and before formantsAtCursor looks
    // anything up; moves reuse it.
    path.build(*options);
    scrubbing = true;
    formantsAtCursor();
    scene()->update();
}

void FormantPathTimeline2::mouseMoveEvent(QMouseEvent* event)
{
    std::unique_ptr<QMouseEvent> clamped = clampedEvent(event);
    QMouseEvent* used = clamped ? clamped.get() : event;
    QGraphicsView::mouseMoveEvent(used);
    if (!scrubbing)
        return;
    cursor = cursorFromEvent(used);
    formantsAtCursor();
    scene()->update();
}

void FormantPathTimeline2::mouseReleaseEvent(QMouseEvent* event)
{
    std::unique_ptr<QMouseEvent> clamped = clampedEvent(event);
    QGraphicsView::mouseReleaseEvent(clamped ? clamped.get() : event);
    if (event->button() != Qt::LeftButton)
        return;
    // Done after the base class has seen the release, so a refresh called during that handling
    // still returns early.
    cursor = -1.0;
    scrubbing = false;
    scene()->update();
}

void FormantPathTimeline2::leaveEvent(QEvent* event)
{
    // Hides the line but leaves scrubbing set, so a further move during the same press brings it
    // back.
    cursor = -1.0;
    scene()->update();
    GraphWidget::leaveEvent(event);
}

void FormantPathTimeline2::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    // The scene matches the widget pixel for pixel, which lets node positions, mouse x and the
    // cursor share one coordinate system.
    scene()->setSceneRect(0, 0, width(), height());
    refresh();
}

void FormantPathTimeline2::formantsAtCursor()
{
    // A current node is being handled through nodeMoved, so the path must not replace its filters.
    if (current)
        return;
    const ResonanceNode& at = path.formantsAt(fractionAtX(cursor));
    FilterSet& set = options->currentFilters();
    // The path may hand back the very set being edited, in which case there is nothing to copy.
    if (&at.filterSet != &set)
        set = at.filterSet;
    engine->commitToneGeneratorDisplaySync(nullptr, false);
}

// ---- SelectedPathNodeImage

SelectedPathNodeImage::SelectedPathNodeImage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("m_selectedNodeImage"));
    const int side = int(16.0 * ScreenScale::instance().scaleX(1.0));
    setFixedSize(side, side);
}

void SelectedPathNodeImage::paintEvent(QPaintEvent*)
{
    const double s = ScreenScale::instance().scaleX(1.0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(dotColour, 2.5 * s, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(dotColour);
    // The inset exceeds half the pen width, which keeps the outline inside the widget: at scale 1
    // it is 3 against a half width of 1.25.
    const int inset = int(std::lround(2.5 * s));
    painter.drawEllipse(QRectF(rect().adjusted(inset, inset, -inset, -inset)));
}
