#include "FakeDocuments.h"
#include "foundation/Log.h"
#include "foundation/ScreenScale.h"
#include "options/WindowLayout.h"
#include "render/MdiPaneManager.h"

#include <gtest/gtest.h>

#include <vector>

class PaneManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ScreenScale::setMetricsSource([] { return std::optional<ScreenMetrics>(ScreenMetrics{}); });
    }
    void TearDown() override { ScreenScale::setMetricsSource({}); }

    // Opens documents 1..n in one group, the last one current.
    void open(int n)
    {
        for (int i = 1; i <= n; ++i)
            sessions.open(i);
        manager.rebuildFromSessions();
    }
    // As a standard vector: Qt 6.4's list comparison hands memcmp a null pointer for empty lists.
    std::vector<int32_t> ids(int group) const
    {
        const QList<int32_t>& list = manager.groups[static_cast<size_t>(group)].paneIds;
        return std::vector<int32_t>(list.begin(), list.end());
    }

    FakeSessions sessions;
    MdiPaneManager manager{&sessions};
};

TEST(PaneManagerGap, RoundsFivePixelsTimesTheScaleHalfAwayFromZero)
{
    EXPECT_EQ(MdiPaneManager::gapForScale(1.0), 5);
    EXPECT_EQ(MdiPaneManager::gapForScale(1.5), 8);
    EXPECT_EQ(MdiPaneManager::gapForScale(2.0), 10);
}

TEST_F(PaneManagerTest, SideBySideSplitsOddWidths)
{
    struct Case
    {
        int width;
        double ratio;
        int panels;
        int first, secondLeft, second;
    };
    const Case cases[] = {
        {1001, 1.0, 0, 498, 503, 498},
        {1001, 1.0, 41, 518, 523, 478},
        {1000, 1.0, 0, 497, 502, 498},
        // At ratio 2 an odd first width grows by one so it stays even.
        {1000, 2.0, 0, 498, 503, 497},
        {1001, 2.0, 0, 498, 503, 498},
    };
    open(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " at " << c.ratio << " panels " << c.panels);
        sessions.list[0]->view.panelsSize = c.panels;
        ASSERT_TRUE(manager.setTilingMode(2) || manager.tilingMode == 2);
        manager.resetPaneRect();
        ASSERT_TRUE(manager.setArea(QRect(0, 0, c.width, 300), c.ratio));
        EXPECT_EQ(manager.firstWidth, c.first);
        EXPECT_EQ(manager.secondLeft, c.secondLeft);
        EXPECT_EQ(manager.secondWidth, c.second);
        EXPECT_EQ(manager.groups[0].rect, QRect(0, 0, c.first, 300));
        EXPECT_EQ(manager.groups[1].rect, QRect(c.secondLeft, 0, c.second, 300));
        // The separator fills the gap exactly: edge, fill, edge.
        EXPECT_EQ(manager.separatorEdgeA, QRect(c.first, 0, 1, 300));
        EXPECT_EQ(manager.separatorFill, QRect(c.first + 1, 0, 3, 300));
        EXPECT_EQ(manager.separatorEdgeB, QRect(c.secondLeft - 1, 0, 1, 300));
    }
    EXPECT_FALSE(manager.setArea(manager.area, 2.0));
    const auto split = manager.splitGeometry(500, 2.0);
    ASSERT_TRUE(split);
    EXPECT_DOUBLE_EQ(split->firstWidth, manager.firstWidth / 2.0);
    manager.setTilingMode(0);
    EXPECT_FALSE(manager.splitGeometry(500, 1.0));
}

TEST_F(PaneManagerTest, StackedLayoutPutsTheSecondGroupOnTop)
{
    open(2);
    sessions.list[0]->view.panelsSize = 20;
    manager.updateAxisFlags(Options::WindowLayout(), true);
    ASSERT_TRUE(manager.setTilingMode(1));
    // Vertical frequency axis: no panel height to share.
    manager.setArea(QRect(0, 0, 400, 305), 1.0);
    EXPECT_EQ(manager.groups[1].rect, QRect(0, 0, 400, 150));
    EXPECT_EQ(manager.groups[0].rect, QRect(0, 155, 400, 150));
    EXPECT_EQ(sessions.fileSessionByNumber(2)->place, 1);
    EXPECT_EQ(sessions.fileSessionByNumber(1)->place, 2);
    EXPECT_EQ(manager.separatorEdgeA, QRect(0, 150, 400, 1));
    EXPECT_EQ(manager.separatorFill, QRect(0, 151, 400, 3));
    EXPECT_EQ(manager.separatorEdgeB, QRect(0, 154, 400, 1));
    // Display order runs top to bottom.
    ASSERT_EQ(manager.displayOrder.size(), 2u);
    EXPECT_EQ(manager.displayOrder[0]->windowNumber(), 2);

    Options::WindowLayout horizontal;
    horizontal.spectrogramFrequencyVertical = false;
    manager.updateAxisFlags(horizontal, true);
    manager.resetPaneRect();
    manager.setArea(QRect(0, 0, 400, 305), 1.0);
    EXPECT_EQ(manager.groups[1].rect, QRect(0, 0, 400, 140));
    EXPECT_EQ(manager.groups[0].rect, QRect(0, 145, 400, 160));
    EXPECT_TRUE(sessions.fileSessionByNumber(1)->panels);
    EXPECT_FALSE(sessions.fileSessionByNumber(2)->panels);
}

TEST_F(PaneManagerTest, TilingTransitionTable)
{
    struct Case
    {
        int from;
        int to;
        // Pane ids of both groups afterwards and the active group.
        std::vector<int32_t> first;
        std::vector<int32_t> second;
        int activeGroup;
        int mode;
    };
    // Four documents, the visible one is 4 (the last opened); transitions from 1 or 2 start from
    // the split arrangement [1 2 3] [4].
    const Case cases[] = {
        {0, 1, {1, 2, 3}, {4}, 1, 1},
        {0, 2, {1, 2, 3}, {4}, 1, 2},
        {1, 2, {1, 2, 3}, {4}, 1, 2},
        {2, 1, {1, 2, 3}, {4}, 1, 1},
        {1, 0, {1, 2, 3, 4}, {}, 0, 0},
        {2, 0, {1, 2, 3, 4}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        sessions.list.clear();
        open(4);
        if (c.from != 0) {
            ASSERT_TRUE(manager.setTilingMode(c.from));
        }
        EXPECT_FALSE(manager.setTilingMode(c.from));
        EXPECT_TRUE(manager.setTilingMode(c.to));
        EXPECT_EQ(ids(0), c.first);
        EXPECT_EQ(ids(1), c.second);
        EXPECT_EQ(manager.activeGroup, c.activeGroup);
        EXPECT_EQ(manager.tilingMode, c.mode);
        EXPECT_TRUE(manager.area.isNull());
        // The document visible before stays visible.
        EXPECT_EQ(manager.groups[static_cast<size_t>(manager.activeGroup)].visiblePane(), 4);
    }
}

TEST_F(PaneManagerTest, SplitKeepsTabBeforeAndOneDocumentStaysSingle)
{
    open(3);
    ASSERT_TRUE(manager.selectTab(0, 0));
    manager.setTilingMode(2);
    EXPECT_EQ(ids(0), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(manager.groups[0].activeIndex, 0);
    EXPECT_EQ(manager.groups[0].visiblePane(), 2);
    EXPECT_EQ(ids(1), (std::vector<int32_t>{1}));

    sessions.list.clear();
    open(1);
    EXPECT_TRUE(manager.setTilingMode(1));
    EXPECT_EQ(manager.tilingMode, 0);
    EXPECT_EQ(ids(0), (std::vector<int32_t>{1}));
    EXPECT_TRUE(ids(1).empty());
}

TEST_F(PaneManagerTest, SteppingThroughTabsCrossesGroups)
{
    open(4);
    manager.setTilingMode(2);  // [1 2 3] [4], second group active on its only tab
    manager.nextPane();
    manager.previousPane();
    ASSERT_EQ(sessions.activations, (std::vector<int>{1, 3}));
    ASSERT_TRUE(manager.activatePane(2));
    EXPECT_EQ(manager.activeGroup, 0);
    manager.nextPane();
    manager.setTilingMode(0);
    manager.activatePane(4);
    manager.nextPane();
    manager.activatePane(1);
    manager.previousPane();
    EXPECT_EQ(sessions.activations, (std::vector<int>{1, 3, 3, 1, 4}));
    EXPECT_FALSE(manager.activatePane(99));
}

TEST_F(PaneManagerTest, HitTestsAndGroupSelection)
{
    open(2);
    manager.setTilingMode(2);
    manager.setArea(QRect(0, 0, 1001, 200), 1.0);
    int group = 7;
    EXPECT_EQ(manager.paneAt(QPoint(10, 10), &group), 1);
    EXPECT_EQ(group, 0);
    EXPECT_EQ(manager.paneAt(QPoint(600, 10), &group), 2);
    EXPECT_EQ(group, 1);
    EXPECT_EQ(manager.paneAt(QPoint(500, 10), &group), -1);  // in the gap
    EXPECT_EQ(group, -1);
    EXPECT_FALSE(manager.selectGroupAt(QPoint(600, 10)));  // already active
    EXPECT_TRUE(manager.selectGroupAt(QPoint(10, 10)));
    EXPECT_EQ(manager.activeGroup, 0);
    manager.setTilingMode(0);
    EXPECT_EQ(manager.paneAt(QPoint(900, 10), &group), 1);
    EXPECT_EQ(group, 0);
}

TEST_F(PaneManagerTest, RemovingTheFirstGroupsLastDocumentSwapsGroups)
{
    open(3);
    manager.showPair(3, 1, false);  // a goes to the second group, b stays in the first
    ASSERT_EQ(ids(0), (std::vector<int32_t>{1, 2}));
    ASSERT_EQ(ids(1), (std::vector<int32_t>{3}));
    ASSERT_EQ(manager.tilingMode, 2);
    sessions.close(1);
    sessions.close(2);
    manager.removeClosedPanes();
    EXPECT_EQ(ids(0), (std::vector<int32_t>{3}));
    EXPECT_TRUE(ids(1).empty());
    EXPECT_EQ(manager.tilingMode, 0);
    EXPECT_EQ(manager.activeGroup, 0);
}

TEST_F(PaneManagerTest, RestoreSplitsOnlyWhenEnoughDocumentsAreOpen)
{
    struct Case
    {
        int documents;
        uint32_t mode;
        uint32_t splitIndex;
        uint32_t activeGroup;
        uint32_t firstActive, secondActive;
        std::vector<int32_t> first;
        std::vector<int32_t> second;
        int expectedMode;
        int expectedGroup;
        int firstIndex, secondIndex;
    };
    const Case cases[] = {
        {5, 2, 3, 1, 1, 1, {1, 2, 3}, {4, 5}, 2, 1, 1, 1},
        // Fewer documents than the saved split: one group.
        {3, 2, 3, 1, 1, 1, {1, 2, 3}, {}, 0, 0, 2, 0},
        {2, 1, 3, 1, 0, 0, {1, 2}, {}, 0, 0, 1, 0},
        // Out-of-range active indices fall back to 0, and an active group beyond 1 to the first.
        {4, 1, 2, 7, 5, 9, {1, 2}, {3, 4}, 1, 0, 0, 0},
        // A saved mode of 3 or more reads as 0.
        {4, 3, 2, 1, 0, 0, {1, 2, 3, 4}, {}, 0, 0, 3, 0},
        // A split at 0 would leave the first group empty: the documents stay in one group.
        {3, 2, 0, 1, 0, 0, {1, 2, 3}, {}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.documents << " documents, split " << c.splitIndex);
        sessions.list.clear();
        for (int i = 1; i <= c.documents; ++i)
            sessions.open(i);
        Options::WindowLayout layout;
        layout.tilingMode = c.mode;
        layout.splitPaneIndex = c.splitIndex;
        layout.activePaneIndex = c.activeGroup;
        layout.firstPaneActiveIndex = c.firstActive;
        layout.secondPaneActiveIndex = c.secondActive;
        manager.restoreState(layout, true);
        EXPECT_EQ(ids(0), c.first);
        EXPECT_EQ(ids(1), c.second);
        EXPECT_EQ(manager.tilingMode, c.expectedMode);
        EXPECT_EQ(manager.activeGroup, c.expectedGroup);
        EXPECT_EQ(manager.groups[0].activeIndex, c.firstIndex);
        EXPECT_EQ(manager.groups[1].activeIndex, c.secondIndex);
        EXPECT_EQ(manager.displayOrder.size(), static_cast<size_t>(c.documents));
    }
}

TEST_F(PaneManagerTest, SaveThenRestoreGivesTheSameArrangement)
{
    open(5);
    manager.setTilingMode(1);
    manager.selectTab(0, 1);
    Options::WindowLayout layout;
    manager.saveState(layout);
    EXPECT_EQ(layout.tilingMode, 1u);
    EXPECT_EQ(layout.splitPaneIndex, 4u);
    EXPECT_EQ(layout.firstPaneActiveIndex, 1u);
    EXPECT_EQ(layout.activePaneIndex, 0u);
    MdiPaneManager restored(&sessions);
    restored.restoreState(layout, true);
    EXPECT_EQ(std::vector<int32_t>(restored.groups[0].paneIds.begin(), restored.groups[0].paneIds.end()), ids(0));
    EXPECT_EQ(std::vector<int32_t>(restored.groups[1].paneIds.begin(), restored.groups[1].paneIds.end()), ids(1));
    EXPECT_EQ(restored.groups[0].activeIndex, 1);
    EXPECT_EQ(restored.tilingMode, 1);
}

namespace {
struct FakeTabs : MdiPaneManager::TabUI
{
    std::vector<std::vector<int>> bars;
    int tabCount(int bar) const override { return bar >= 0 && bar < 2 ? static_cast<int>(bars[bar].size()) : 0; }
    int tabPaneId(int bar, int tab) const override { return bar >= 0 && bar < 2 ? bars[bar][tab] : -1; }
};
} // namespace

TEST_F(PaneManagerTest, SyncFromTabBarsTakesTheBarsOrder)
{
    open(4);
    sessions.fileSessionByNumber(2)->path = QStringLiteral("/a/two.wav");
    sessions.fileSessionByNumber(3)->path = QStringLiteral("/a/three.wav");
    FakeTabs tabs;
    tabs.bars = {{3, -1, 1}, {2, 99}};
    manager.tabUI = &tabs;
    manager.syncFromTabBars();
    EXPECT_EQ(ids(0), (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(ids(1), (std::vector<int32_t>{2, 99}));
    EXPECT_EQ(manager.groups[0].activeIndex, 1);
    EXPECT_EQ(manager.tabTitles(), (QStringList{QStringLiteral("/a/three.wav"), QString(), QStringLiteral("/a/two.wav")}));
    // Closed documents are dropped from the groups.
    manager.removeClosedPanes();
    EXPECT_EQ(ids(1), (std::vector<int32_t>{2}));
    EXPECT_EQ(manager.groups[1].activeIndex, 0);
}

namespace {
// The files of a group's documents, in tab order.
std::vector<QString> groupFiles(const MdiPaneManager& manager, const FakeSessions& sessions, int group)
{
    std::vector<QString> files;
    for (int32_t id : manager.groups[static_cast<size_t>(group)].paneIds)
        files.push_back(sessions.fileSessionByNumber(id)->filePath());
    return files;
}
} // namespace

TEST_F(PaneManagerTest, TwoTiledGroupsComeBackAfterReopeningTheStoredFiles)
{
    const QString a = QStringLiteral("/s/a.wav"), b = QStringLiteral("/s/b.wav"), d = QStringLiteral("/s/d.wav"),
                  f = QStringLiteral("/s/f.wav");
    // Document 3 was never saved and 5 is a second view of 2's file.
    const QString paths[] = {a, b, QString(), d, b, f};
    open(6);
    for (int i = 0; i < 6; ++i)
        sessions.list[static_cast<size_t>(i)]->path = paths[i];
    // Tabs moved between the groups, so the tab order is not the order the documents opened in.
    manager.tilingMode = 2;
    manager.groups[0].paneIds = {4, 3, 1};
    manager.groups[0].activeIndex = 2;
    manager.groups[1].paneIds = {5, 6, 2};
    manager.groups[1].activeIndex = 1;
    manager.activeGroup = 1;

    Options::WindowLayout layout;
    const QStringList files = manager.storeSessionLayout(layout);
    EXPECT_EQ(files, (QStringList{d, a, b, f}));

    FakeSessions reopened;
    for (int i = 0; i < files.size(); ++i)
        reopened.open(11 + i)->path = files[i];
    MdiPaneManager restored(&reopened);
    restored.restoreState(layout, true);
    EXPECT_EQ(restored.tilingMode, 2);
    EXPECT_EQ(groupFiles(restored, reopened, 0), (std::vector<QString>{d, a}));
    EXPECT_EQ(groupFiles(restored, reopened, 1), (std::vector<QString>{b, f}));
    EXPECT_EQ(restored.activeGroup, 1);
    EXPECT_EQ(reopened.fileSessionByNumber(restored.groups[0].visiblePane())->filePath(), a);
    EXPECT_EQ(reopened.fileSessionByNumber(restored.groups[1].visiblePane())->filePath(), f);
}

TEST_F(PaneManagerTest, GroupWithoutReopenedFilesStoresOneGroup)
{
    open(3);
    sessions.list[0]->path = QStringLiteral("/s/one.wav");
    sessions.list[1]->path = QStringLiteral("/s/two.wav");
    // The second group holds only the unsaved recording.
    manager.setTilingMode(1);
    ASSERT_EQ(ids(1), (std::vector<int32_t>{3}));
    Options::WindowLayout layout;
    EXPECT_EQ(manager.storeSessionLayout(layout), (QStringList{QStringLiteral("/s/one.wav"), QStringLiteral("/s/two.wav")}));
    EXPECT_EQ(layout.tilingMode, 0u);
    EXPECT_EQ(layout.activePaneIndex, 0u);
    // The live arrangement is untouched.
    EXPECT_EQ(manager.tilingMode, 1);
}

TEST_F(PaneManagerTest, StoredArrangementThatDoesNotFitIsLoggedAndTakesTheDefault)
{
    struct Case
    {
        uint32_t mode, split, group, firstActive, secondActive;
        bool damaged;
        std::vector<int32_t> first;
        int expectedMode;
    };
    const Case cases[] = {
        {2, 2, 1, 1, 0, false, {1, 2}, 2},
        {0, 9, 7, 9, 9, false, {1, 2, 3, 4}, 0},
        {7, 2, 1, 0, 0, true, {1, 2, 3, 4}, 0},
        {2, 0, 1, 0, 0, true, {1, 2, 3, 4}, 0},
        {1, 4, 1, 0, 0, true, {1, 2, 3, 4}, 0},
        {1, 40000, 1, 0, 0, true, {1, 2, 3, 4}, 0},
        {2, 2, 5, 0, 0, true, {1, 2}, 2},
        {2, 2, 1, 2, 0, true, {1, 2}, 2},
        {2, 2, 1, 0, 2, true, {1, 2}, 2},
    };
    Logger& log = Logger::instance();
    const int previousLevel = log.level();
    log.setLevel(LogMessage);
    open(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " split " << c.split << " group " << c.group);
        logMessage("before restoring the arrangement");
        Options::WindowLayout layout;
        layout.tilingMode = c.mode;
        layout.splitPaneIndex = c.split;
        layout.activePaneIndex = c.group;
        layout.firstPaneActiveIndex = c.firstActive;
        layout.secondPaneActiveIndex = c.secondActive;
        manager.restoreState(layout, true);
        const QString last = QString::fromStdWString(log.lastText());
        EXPECT_EQ(last.startsWith(QStringLiteral("Stored document arrangement")), c.damaged) << last.toStdString();
        EXPECT_EQ(ids(0), c.first);
        EXPECT_EQ(manager.tilingMode, c.expectedMode);
        EXPECT_LE(manager.activeGroup, c.expectedMode == 0 ? 0 : 1);
        for (const PaneGroup& group : manager.groups) {
            if (group.hasPanes()) {
                EXPECT_GE(group.visiblePane(), 1);
            }
        }
        EXPECT_EQ(manager.displayOrder.size(), 4u);
    }
    log.setLevel(previousLevel);
}
