#pragma once
// The graphics view on which a resonance path is edited: a chain of round, draggable nodes joined
// by arrows, one of them current. The nodes mirror the resonance nodes of the tone-generator
// options: the view builds its nodes from them, writes the node count, colours, time fractions
// and the selected index back, and announces every change of the current node. The vowel chart
// and the formant-path timeline derive from it. GUI thread only.

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QList>
#include <QPointF>

#include <vector>

namespace Options {
class ToneGeneratorOptions;
}

class Edge;
class GraphWidget;

class Node : public QGraphicsItem
{
public:
    enum { Type = QGraphicsItem::UserType + 1 };

    // index: the number of path nodes of the graph when the node is made; it picks the colour.
    Node(GraphWidget* graph, int index);
    ~Node() override;

    void addEdge(Edge* edge);
    void removeEdge(Edge* edge);
    const QList<Edge*>& edges() const { return edgeList; }

    // rgb as QColor's 0xRRGGBB (the top byte is ignored).
    void setColor(int rgb);
    const QColor& color() const { return nodeColor; }
    // The values the node stands for (the first two formants on the vowel chart).
    void setValues(float x, float y);
    float valueX() const { return valuesX; }
    float valueY() const { return valuesY; }
    int index() const { return nodeIndex; }
    GraphWidget* graph() const { return graphWidget; }

    // -1: the node moves freely; 0 or more: the only y it may take.
    float fixedY = -1.0f;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override { return Type; }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    int nodeIndex;
    QList<Edge*> edgeList;
    float valuesX = 0.0f;
    float valuesY = 0.0f;
    QColor nodeColor;
    GraphWidget* graphWidget;
};

// A vowel symbol drawn in place of the circle, while vowel positions are being edited.
class VowelNode : public Node
{
public:
    VowelNode(GraphWidget* graph, int index, const QString& symbol);
    const QString& symbol() const { return vowelSymbol; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QString vowelSymbol;
};

class Edge : public QGraphicsItem
{
public:
    enum { Type = QGraphicsItem::UserType + 2 };

    // Attaches itself to both nodes.
    Edge(Node* source, Node* destination);
    ~Edge() override;

    Node* sourceNode() const { return source; }
    Node* destNode() const { return dest; }
    // Follows the nodes: the line between their centres, shortened by the arrow at both ends.
    void adjust();
    // A node that is going away leaves the edge without it.
    void detach(Node* node);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override { return Type; }

private:
    Node* source;
    Node* dest;
    QPointF sourcePoint;
    QPointF destPoint;
    double arrowSize;
};

class GraphicsScene : public QGraphicsScene
{
public:
    explicit GraphicsScene(GraphWidget* graph);

protected:
    // A press that no node takes makes no node current.
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    GraphWidget* graph;
};

class GraphWidget : public QGraphicsView
{
    Q_OBJECT
public:
    // path: the options whose resonance nodes the view mirrors; not owned, outlives the view.
    GraphWidget(QWidget* parent, Options::ToneGeneratorOptions* path);
    ~GraphWidget() override;

    // Called after a node's position changed.
    virtual void nodeMoved(Node* node);
    // Called by a vowel node before it draws its symbol.
    virtual void prepareNodePainter(QPainter* painter);
    // The scene position of a pair of values; (0, 0) here.
    virtual QPointF positionForValues(float x, float y);

    // A new path node at a scene position, joined to the last one and made current (silently
    // while the view's signals are blocked, else announced and stored).
    Node* addNode(const QPointF& position);
    // Rebuilds every path node from the options, silently.
    void reloadNodes();
    // Makes the node at the options' selected index current, silently.
    void restoreCurrentNode();
    void setCurrentNode(Node* node);
    // Writes the node count, colours, time fractions and selected index into the options.
    void storeNodes();
    // Zooms by a factor unless the scale would leave 0.07 to 100.
    void scaleView(double factor);

    Node* currentNode() const { return current; }
    Node* pressedNode() const { return pressed; }
    void setPressedNode(Node* node) { pressed = node; }
    const std::vector<Node*>& pathNodes() const { return nodes; }
    bool insertMode() const { return insert; }
    double screenScale() const { return scale; }
    Options::ToneGeneratorOptions* path() const { return options; }

signals:
    void selectedNodeChanged();

public slots:
    void zoomIn();
    void zoomOut();
    // Toggles the insert tool.
    void onActivateTool();
    // Deletes the current node (the last node when none is current) and joins its neighbours.
    void onDeleteItem();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    void setInsertMode(bool on);
    int positionOf(const Node* node) const;

    Node* pressed = nullptr;
    std::vector<Node*> nodes;
    // Derived views put their vowel symbols here; the items belong to the scene.
    std::vector<Node*> vowelNodes;
    double scale;
    bool insert = false;
    Node* current = nullptr;
    Options::ToneGeneratorOptions* options;
};
