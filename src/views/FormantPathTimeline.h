#pragma once
// The time line of the tone generator's resonance path: a strip with a time axis from 0 to the
// tone's duration and one draggable dot per path node. Dragging a node moves it in time (the first
// node stays at the start); pressing elsewhere scrubs a cursor along the line, and the generator's
// current formants follow the path at the cursor's time. GUI thread only.

#include "engine/control/facade/EngineListeners.h"
#include "engine/signal/formant/FormantPath.h"
#include "foundation/FrameNumberFormatter.h"
#include "foundation/LinearMapping.h"
#include "render/AxisPainter.h"
#include "widgets/GraphWidget.h"

#include <QColor>
#include <QImage>
#include <QPen>
#include <QRect>

#include <memory>

class AppEngine;
class QMouseEvent;

class FormantPathTimeline2 : public GraphWidget, public CustomUIListener
{
    Q_OBJECT
public:
    // engine: the running engine, outlives the widget.
    FormantPathTimeline2(QWidget* parent, AppEngine* engine);

    // Lays the strip out again for the options' duration and nodes.
    void refresh();

    double cursorX() const { return cursor; }
    // The path fraction (0 .. 1) and the time in seconds at a widget x.
    double fractionAtX(double x) const;
    double timeAtX(double x) const;
    double xAtFraction(double fraction) const;
    bool isScrubbing() const { return scrubbing; }

    void customUIChanged() override;

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void nodeMoved(Node* node) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildTimelineNodes();
    // A copy of the event with x inside the margins, or null when it is inside already.
    std::unique_ptr<QMouseEvent> clampedEvent(QMouseEvent* event) const;
    double cursorFromEvent(QMouseEvent* event) const;
    void formantsAtCursor();
    void applyPen();

    AppEngine* engine;
    double duration = 0.0;
    LinearMapping timeAxis;
    LinearMapping pathAxis;
    FrameNumberFormatter formatter;
    AxisPainter axis;
    QRect widgetRect;
    QRect axisRect;
    int leftMargin = 15;
    int rightMargin = 15;
    int verticalMargin = 5;
    double cursor = -1.0;
    QImage background;
    QPen cursorPen;
    bool scrubbing = false;
    FormantPath path;
};

// The coloured dot beside the resonance page's label of the selected path node.
class SelectedPathNodeImage : public QWidget
{
    Q_OBJECT
public:
    explicit SelectedPathNodeImage(QWidget* parent);
    void setColor(const QColor& colour) { dotColour = colour; }
    const QColor& color() const { return dotColour; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor dotColour;
};
