// The resonance-path graph: nodes and edges mirrored into the tone-generator options, deleting
// and joining, silent reloads, the insert tool through the view's transform, clicks that choose
// or clear the current node, snapping to a fixed line and the zoom limits.
#include "widgets/GraphWidget.h"

#include "options/ToneGeneratorOptions.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <vector>

namespace GraphWidgetTestDetail {

struct Rig
{
    Rig() : graph(nullptr, &options), changes(&graph, &GraphWidget::selectedNodeChanged)
    {
        graph.resize(600, 600);
    }
    // The edges of the scene as pairs of node positions in the path.
    std::vector<std::pair<int, int>> edges() const
    {
        std::vector<std::pair<int, int>> result;
        const auto& nodes = graph.pathNodes();
        auto at = [&nodes](const Node* n) {
            return static_cast<int>(std::find(nodes.begin(), nodes.end(), n) - nodes.begin());
        };
        for (QGraphicsItem* item : graph.scene()->items(Qt::AscendingOrder))
            if (item->type() == Edge::Type) {
                auto* edge = static_cast<Edge*>(item);
                result.emplace_back(at(edge->sourceNode()), at(edge->destNode()));
            }
        std::sort(result.begin(), result.end());
        return result;
    }
    std::vector<double> fractions() const
    {
        std::vector<double> result;
        for (const ResonanceNode& node : options.nodes)
            result.push_back(node.timeFraction);
        return result;
    }
    void addThree()
    {
        graph.addNode(QPointF(100, 100));
        graph.addNode(QPointF(200, 150));
        graph.addNode(QPointF(300, 100));
    }

    Options::ToneGeneratorOptions options;
    GraphWidget graph;
    QSignalSpy changes;
};

using Edges = std::vector<std::pair<int, int>>;

TEST(GraphWidget, AddedNodesAreChainedStoredAndTheLastIsCurrent)
{
    Rig rig;
    rig.addThree();
    EXPECT_EQ(rig.edges(), (Edges{{0, 1}, {1, 2}}));
    ASSERT_EQ(rig.options.nodes.size(), 3u);
    EXPECT_EQ(rig.fractions(), (std::vector<double>{0.0, 1.0 / 3.0, 2.0 / 3.0}));
    EXPECT_EQ(rig.graph.currentNode(), rig.graph.pathNodes()[2]);
    EXPECT_EQ(rig.options.selectedNodeIndex, 2);
    EXPECT_EQ(rig.changes.count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(QRgb(rig.options.nodes[size_t(i)].color), rig.graph.pathNodes()[size_t(i)]->color().rgb());
    EXPECT_NE(rig.graph.pathNodes()[0]->color(), rig.graph.pathNodes()[1]->color());
}

TEST(GraphWidget, DeletingJoinsTheNeighboursAndChoosesTheNextNode)
{
    struct Case
    {
        const char* what;
        int current; // -1: none current
        Edges edges;
        int newCurrent;
    } cases[] = {
        {"the middle node", 1, {{0, 1}}, 1},
        {"the first node", 0, {{0, 1}}, 0},
        {"the last node", 2, {{0, 1}}, 1},
        {"with none current, the last node", -1, {{0, 1}}, 1},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.addThree();
        const std::vector<Node*> before = rig.graph.pathNodes();
        rig.graph.setCurrentNode(c.current >= 0 ? before[size_t(c.current)] : nullptr);
        rig.graph.onDeleteItem();
        ASSERT_EQ(rig.graph.pathNodes().size(), 2u) << c.what;
        EXPECT_EQ(rig.edges(), c.edges) << c.what;
        EXPECT_EQ(rig.options.nodes.size(), 2u) << c.what;
        EXPECT_EQ(rig.fractions(), (std::vector<double>{0.0, 0.5})) << c.what;
        EXPECT_EQ(rig.graph.currentNode(), rig.graph.pathNodes()[size_t(c.newCurrent)]) << c.what;
        EXPECT_EQ(rig.options.selectedNodeIndex, c.newCurrent) << c.what;
    }
    Rig middle;
    middle.addThree();
    Node* third = middle.graph.pathNodes()[2];
    middle.graph.setCurrentNode(middle.graph.pathNodes()[1]);
    middle.graph.onDeleteItem();
    EXPECT_EQ(middle.graph.currentNode(), third) << "the former third node becomes current";
}

TEST(GraphWidget, DeletingTheOnlyNodeLeavesNoSelectionWithoutASignal)
{
    Rig rig;
    rig.graph.addNode(QPointF(50, 50));
    const int before = rig.changes.count();
    rig.graph.onDeleteItem();
    EXPECT_TRUE(rig.graph.pathNodes().empty());
    EXPECT_EQ(rig.graph.currentNode(), nullptr);
    EXPECT_TRUE(rig.options.nodes.empty());
    EXPECT_EQ(rig.options.selectedNodeIndex, -1);
    EXPECT_EQ(rig.changes.count(), before);
    EXPECT_TRUE(rig.graph.scene()->items().isEmpty());
    rig.graph.onDeleteItem();
    EXPECT_EQ(rig.changes.count(), before) << "nothing to delete";
}

TEST(GraphWidget, DeleteDoesNothingWhenGraphAndOptionsDisagree)
{
    Rig rig;
    rig.addThree();
    rig.options.nodes.pop_back();
    rig.graph.onDeleteItem();
    EXPECT_EQ(rig.graph.pathNodes().size(), 3u);
    EXPECT_EQ(rig.options.nodes.size(), 2u);
}

// Places each node at its two formants, as the vowel chart does.
class FormantGraph : public GraphWidget
{
public:
    using GraphWidget::GraphWidget;
    QPointF positionForValues(float x, float y) override { return QPointF(x / 10.0, y / 10.0); }
};

TEST(GraphWidget, AReloadRebuildsSilentlyAndStoresNothing)
{
    Options::ToneGeneratorOptions options;
    options.nodes.resize(3);
    const double formants[3][2] = {{700, 1200}, {300, 2300}, {500, 900}};
    for (size_t i = 0; i < 3; ++i) {
        options.nodes[i].filters().resize(2);
        options.nodes[i].filters()[0].frequency = formants[i][0];
        options.nodes[i].filters()[1].frequency = formants[i][1];
        options.nodes[i].color = 0xff102030u + unsigned(i);
        options.nodes[i].timeFraction = 0.9;
    }
    options.nodes[2].filters().resize(1);
    options.selectedNodeIndex = 1;
    FormantGraph graph(nullptr, &options);
    QSignalSpy changes(&graph, &GraphWidget::selectedNodeChanged);
    graph.reloadNodes();
    graph.reloadNodes();
    EXPECT_EQ(changes.count(), 0);
    ASSERT_EQ(graph.pathNodes().size(), 3u);
    EXPECT_EQ(graph.pathNodes()[0]->pos(), QPointF(70, 120));
    EXPECT_EQ(graph.pathNodes()[1]->pos(), QPointF(30, 230));
    EXPECT_EQ(graph.pathNodes()[2]->pos(), QPointF(0, 0)) << "fewer than two filters";
    EXPECT_FLOAT_EQ(graph.pathNodes()[1]->valueY(), 2300.0f);
    EXPECT_EQ(graph.pathNodes()[2]->color(), QColor(QRgb(0xff102032u)));
    EXPECT_EQ(graph.currentNode(), graph.pathNodes()[1]);
    for (const ResonanceNode& node : options.nodes)
        EXPECT_EQ(node.timeFraction, 0.9) << "a reload stores nothing";
    EXPECT_EQ(graph.scene()->items().size(), 5) << "three nodes and two edges, the old ones gone";

    options.selectedNodeIndex = 7;
    graph.restoreCurrentNode();
    EXPECT_EQ(graph.currentNode(), nullptr);
    EXPECT_EQ(changes.count(), 0);
}

TEST(GraphWidget, ClicksChooseANodeOrClearTheChoiceAndTheInsertToolFollowsTheZoom)
{
    Rig rig;
    rig.graph.setSceneRect(0, 0, 600, 600);
    rig.graph.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.graph));
    rig.addThree();
    Node* first = rig.graph.pathNodes()[0];
    const int before = rig.changes.count();
    QTest::mouseClick(rig.graph.viewport(), Qt::LeftButton, {}, rig.graph.mapFromScene(first->pos()));
    EXPECT_EQ(rig.graph.currentNode(), first);
    EXPECT_EQ(rig.options.selectedNodeIndex, 0);
    QTest::mouseClick(rig.graph.viewport(), Qt::LeftButton, {}, rig.graph.mapFromScene(QPointF(500, 500)));
    EXPECT_EQ(rig.graph.currentNode(), nullptr);
    EXPECT_EQ(rig.options.selectedNodeIndex, -1);
    EXPECT_EQ(rig.changes.count(), before + 2);

    rig.graph.zoomIn();
    rig.graph.zoomIn();
    rig.graph.onActivateTool();
    ASSERT_TRUE(rig.graph.insertMode());
    const QPoint press(150, 120);
    const QPointF expected = rig.graph.mapToScene(press);
    ASSERT_NE(expected, QPointF(press)) << "the view is zoomed";
    QTest::mouseClick(rig.graph.viewport(), Qt::LeftButton, {}, press);
    ASSERT_EQ(rig.graph.pathNodes().size(), 4u);
    EXPECT_EQ(rig.graph.pathNodes()[3]->pos(), expected);
    EXPECT_EQ(rig.edges(), (Edges{{0, 1}, {1, 2}, {2, 3}}));

    QTest::mouseDClick(rig.graph.viewport(), Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_FALSE(rig.graph.insertMode()) << "a double click ends the insert tool";
    QTest::keyClick(&rig.graph, Qt::Key_Insert);
    EXPECT_TRUE(rig.graph.insertMode());
    QTest::keyClick(&rig.graph, Qt::Key_Escape);
    EXPECT_FALSE(rig.graph.insertMode());
    QTest::keyClick(&rig.graph, Qt::Key_Delete);
    EXPECT_EQ(rig.graph.pathNodes().size(), 3u);
}

TEST(GraphWidget, ANodeOnAFixedLineSnapsBackAndEdgesFollow)
{
    Rig rig;
    rig.addThree();
    Node* middle = rig.graph.pathNodes()[1];
    middle->fixedY = 40.0f;
    middle->setPos(220, 300);
    EXPECT_EQ(middle->pos(), QPointF(220, 40));
    middle->fixedY = -1.0f;
    middle->setPos(240, 300);
    EXPECT_EQ(middle->pos(), QPointF(240, 300));
    const QRectF bounds = middle->edges().front()->sceneBoundingRect();
    EXPECT_TRUE(bounds.contains(QPointF(200, 250))) << "the edge to the first node was adjusted";
}

TEST(GraphWidget, ZoomStopsAtItsLimits)
{
    Rig rig;
    for (int i = 0; i < 60; ++i)
        rig.graph.zoomIn();
    const double in = rig.graph.transform().m11();
    EXPECT_LE(in, 100.0);
    EXPECT_GT(in * 1.2, 100.0);
    for (int i = 0; i < 120; ++i)
        rig.graph.zoomOut();
    const double out = rig.graph.transform().m11();
    EXPECT_GE(out, 0.07);
    EXPECT_LT(out / 1.2, 0.07);
}

} // namespace GraphWidgetTestDetail
