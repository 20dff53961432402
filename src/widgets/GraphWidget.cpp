#include "widgets/GraphWidget.h"

#include "engine/store/database/FileMarker.h"
#include "foundation/ScreenScale.h"
#include "options/ToneGeneratorOptions.h"

#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>
#include <numbers>

// ---- Node

Node::Node(GraphWidget* graph, int index) : nodeIndex(index), graphWidget(graph)
{
    // The path colours follow the golden-ratio rule of automatically coloured markers.
    const HslaF hsl = generatedMarkerHsl(index, MarkerKindRange);
    nodeColor = QColor::fromHslF(hsl.hue, hsl.saturation, hsl.lightness, hsl.alpha);
    setFlag(ItemIsMovable);
    setFlag(ItemSendsGeometryChanges);
    setCacheMode(DeviceCoordinateCache);
    setZValue(-1);
}

Node::~Node()
{
    const QList<Edge*> attached = edgeList;
    for (Edge* edge : attached)
        delete edge;
}

void Node::addEdge(Edge* edge)
{
    edgeList << edge;
    edge->adjust();
}

void Node::removeEdge(Edge* edge)
{
    edgeList.removeAll(edge);
}

void Node::setColor(int rgb)
{
    nodeColor = QColor(QRgb(static_cast<unsigned>(rgb)));
    update();
}

void Node::setValues(float x, float y)
{
    valuesX = x;
    valuesY = y;
}

QRectF Node::boundingRect() const
{
    const double s = graphWidget->screenScale();
    return QRectF(-15 * s, -15 * s, 30 * s, 30 * s);
}

QPainterPath Node::shape() const
{
    const double s = graphWidget->screenScale();
    QPainterPath path;
    path.addEllipse(QPointF(0, 0), 10 * s, 10 * s);
    return path;
}

void Node::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const double s = graphWidget->screenScale();
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(nodeColor, 2.5 * s, Qt::SolidLine));
    painter->drawEllipse(QPointF(0, 0), 10 * s, 10 * s);
    if (graphWidget->currentNode() != this)
        return;
    painter->setPen(QPen(Qt::white, 4.0 / 3.0 * s));
    painter->drawEllipse(QPointF(0, 0), 12 * s, 12 * s);
    painter->setPen(QPen(Qt::lightGray, s / 3.0));
    painter->drawLine(QPointF(-s, 0), QPointF(s, 0));
    painter->drawLine(QPointF(0, -s), QPointF(0, s));
    painter->setPen(QPen(Qt::black, 2.0 / 3.0 * s, Qt::DotLine));
    painter->drawEllipse(QPointF(0, 0), 12 * s, 12 * s);
}

QVariant Node::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemPositionHasChanged) {
        // A node kept on one line (the timeline) snaps back to it.
        if (fixedY >= 0 && pos().y() != double(fixedY))
            setPos(pos().x(), double(fixedY));
        for (Edge* edge : std::as_const(edgeList))
            edge->adjust();
    }
    // Once per move, with the new position in place.
    if (change == ItemPositionHasChanged)
        graphWidget->nodeMoved(this);
    return QGraphicsItem::itemChange(change, value);
}

void Node::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    graphWidget->setPressedNode(this);
    graphWidget->setCurrentNode(this);
    update();
    QGraphicsItem::mousePressEvent(event);
}

void Node::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    update();
    QGraphicsItem::mouseReleaseEvent(event);
}

// ---- VowelNode

VowelNode::VowelNode(GraphWidget* graph, int index, const QString& symbol) : Node(graph, index), vowelSymbol(symbol)
{
}

void VowelNode::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    graph()->prepareNodePainter(painter);
    const QFontMetrics metrics = painter->fontMetrics();
    const int w = metrics.boundingRect(vowelSymbol).width();
    const int d = metrics.descent();
    painter->drawText(QPointF(-w / 2, d / 2), vowelSymbol);
}

// ---- Edge

Edge::Edge(Node* sourceNode, Node* destinationNode)
    : source(sourceNode), dest(destinationNode), arrowSize(10.0 * sourceNode->graph()->screenScale())
{
    setAcceptedMouseButtons(Qt::NoButton);
    source->addEdge(this);
    dest->addEdge(this);
}

Edge::~Edge()
{
    if (source)
        source->removeEdge(this);
    if (dest)
        dest->removeEdge(this);
}

void Edge::adjust()
{
    if (!source || !dest)
        return;
    const QLineF line(mapFromItem(source, 0, 0), mapFromItem(dest, 0, 0));
    const double length = line.length();
    prepareGeometryChange();
    if (length > 20.0) {
        const QPointF offset(line.dx() * arrowSize / length, line.dy() * arrowSize / length);
        sourcePoint = line.p1() + offset;
        destPoint = line.p2() - offset;
    } else {
        sourcePoint = destPoint = line.p1();
    }
}

QRectF Edge::boundingRect() const
{
    if (!source || !dest)
        return QRectF();
    const double extra = (source->graph()->screenScale() + arrowSize) / 2.0;
    return QRectF(sourcePoint, QSizeF(destPoint.x() - sourcePoint.x(), destPoint.y() - sourcePoint.y()))
        .normalized()
        .adjusted(-extra, -extra, extra, extra);
}

void Edge::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!source || !dest)
        return;
    const QLineF line(sourcePoint, destPoint);
    if (line.length() == 0.0)
        return;
    const double s = source->graph()->screenScale();
    painter->setPen(QPen(Qt::lightGray, s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->drawLine(line);
    constexpr double pi = std::numbers::pi;
    const double angle = std::atan2(-line.dy(), line.dx());
    const QPointF p1 = destPoint + QPointF(std::sin(angle - pi / 3) * arrowSize, std::cos(angle - pi / 3) * arrowSize);
    const QPointF p2 =
        destPoint + QPointF(std::sin(angle - pi + pi / 3) * arrowSize, std::cos(angle - pi + pi / 3) * arrowSize);
    painter->setBrush(Qt::lightGray);
    painter->drawPolygon(QPolygonF() << line.p2() << p1 << p2);
}

// ---- GraphicsScene

GraphicsScene::GraphicsScene(GraphWidget* graphWidget) : QGraphicsScene(graphWidget), graph(graphWidget)
{
}

void GraphicsScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    graph->setPressedNode(nullptr);
    QGraphicsScene::mousePressEvent(event);
    if (!graph->pressedNode()) {
        graph->setCurrentNode(nullptr);
        event->ignore();
    }
}

// ---- GraphWidget

GraphWidget::GraphWidget(QWidget* parent, Options::ToneGeneratorOptions* path)
    : QGraphicsView(parent), scale(ScreenScale::instance().scaleX(1.0)), options(path)
{
    auto* graphicsScene = new GraphicsScene(this);
    graphicsScene->setItemIndexMethod(QGraphicsScene::NoIndex);
    graphicsScene->setSceneRect(0, 0, 600, 600);
    setScene(graphicsScene);
    setCacheMode(CacheBackground);
    setViewportUpdateMode(BoundingRectViewportUpdate);
    setRenderHint(QPainter::Antialiasing);
    setTransformationAnchor(AnchorUnderMouse);
    QGraphicsView::scale(1.0, 1.0);
}

GraphWidget::~GraphWidget()
{
    // The items go while the view is still whole, since they ask it for the scale as they go.
    current = nullptr;
    pressed = nullptr;
    nodes.clear();
    vowelNodes.clear();
    delete scene();
}

void GraphWidget::nodeMoved(Node*)
{
}

void GraphWidget::prepareNodePainter(QPainter*)
{
}

QPointF GraphWidget::positionForValues(float, float)
{
    return QPointF(0, 0);
}

int GraphWidget::positionOf(const Node* node) const
{
    const auto it = std::find(nodes.begin(), nodes.end(), node);
    return node && it != nodes.end() ? static_cast<int>(it - nodes.begin()) : -1;
}

Node* GraphWidget::addNode(const QPointF& position)
{
    auto* node = new Node(this, static_cast<int>(nodes.size()));
    scene()->addItem(node);
    node->setPos(position);
    if (!nodes.empty())
        scene()->addItem(new Edge(nodes.back(), node));
    nodes.push_back(node);
    if (signalsBlocked()) {
        current = node;
    } else {
        setCurrentNode(node);
        storeNodes();
    }
    return node;
}

void GraphWidget::setCurrentNode(Node* node)
{
    if (node == current)
        return;
    if (current)
        current->update();
    current = node;
    if (current)
        current->update();
    if (signalsBlocked())
        return;
    if (options)
        options->selectedNodeIndex = positionOf(current);
    emit selectedNodeChanged();
}

void GraphWidget::storeNodes()
{
    if (!options)
        return;
    const std::size_t n = nodes.size();
    options->nodes.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        ResonanceNode& target = options->nodes[i];
        target.color = nodes[i]->color().rgb();
        target.setTimeFraction(n > 1 ? double(i) / double(n) : 0.0);
    }
    options->selectedNodeIndex = positionOf(current);
}

void GraphWidget::reloadNodes()
{
    const QSignalBlocker block(this);
    current = nullptr;
    pressed = nullptr;
    // The scene deletes every item, vowel symbols included.
    nodes.clear();
    vowelNodes.clear();
    scene()->clear();
    if (!options)
        return;
    for (const ResonanceNode& resonance : options->nodes) {
        double x = 0.0;
        double y = 0.0;
        resonance.formantPair(x, y);
        Node* node = addNode(positionForValues(float(x), float(y)));
        node->setColor(static_cast<int>(resonance.color));
        node->setValues(float(x), float(y));
    }
    const int selected = options->selectedNodeIndex;
    current = selected >= 0 && selected < static_cast<int>(nodes.size()) ? nodes[static_cast<std::size_t>(selected)]
                                                                         : nullptr;
}

void GraphWidget::restoreCurrentNode()
{
    const QSignalBlocker block(this);
    const int selected = options ? options->selectedNodeIndex : -1;
    setCurrentNode(selected >= 0 && selected < static_cast<int>(nodes.size())
                       ? nodes[static_cast<std::size_t>(selected)]
                       : nullptr);
}

void GraphWidget::scaleView(double factor)
{
    const double width = transform().scale(factor, factor).mapRect(QRectF(0, 0, 1, 1)).width();
    if (width < 0.07 || width > 100)
        return;
    QGraphicsView::scale(factor, factor);
}

void GraphWidget::zoomIn()
{
    scaleView(1.2);
}

void GraphWidget::zoomOut()
{
    scaleView(1 / 1.2);
}

void GraphWidget::setInsertMode(bool on)
{
    insert = on;
    setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void GraphWidget::onActivateTool()
{
    setInsertMode(!insert);
}

void GraphWidget::onDeleteItem()
{
    setInsertMode(false);
    if (!current) {
        if (nodes.empty())
            return;
        setCurrentNode(nodes.back());
    }
    if (!options || nodes.size() != options->nodes.size())
        return;
    const int i = positionOf(current);
    if (i < 0) {
        storeNodes();
        return;
    }
    const std::size_t at = static_cast<std::size_t>(i);
    Node* previous = at > 0 ? nodes[at - 1] : nullptr;
    Node* next = at + 1 < nodes.size() ? nodes[at + 1] : nullptr;
    options->nodes.erase(options->nodes.begin() + i);
    Node* doomed = nodes[at];
    nodes.erase(nodes.begin() + i);
    if (pressed == doomed)
        pressed = nullptr;
    current = nullptr;
    delete doomed;
    if (previous && next) {
        scene()->addItem(new Edge(previous, next));
        setCurrentNode(next);
    } else if (previous) {
        setCurrentNode(previous);
    } else if (next) {
        setCurrentNode(next);
    }
    storeNodes();
}

void GraphWidget::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Insert:
        setInsertMode(true);
        break;
    case Qt::Key_Escape:
        setInsertMode(false);
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        onDeleteItem();
        break;
    default:
        QGraphicsView::keyPressEvent(event);
    }
}

void GraphWidget::mousePressEvent(QMouseEvent* event)
{
    if (insert) {
        // Through the view's transform, so a zoomed or scrolled view puts the node under the
        // pointer.
        addNode(mapToScene(event->position().toPoint()));
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

void GraphWidget::mouseDoubleClickEvent(QMouseEvent*)
{
    setInsertMode(false);
}
