#include "FakeDocuments.h"
#include "foundation/ScreenScale.h"
#include "options/WindowLayout.h"
#include "render/MdiParentWidget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>

#include <vector>

class TabContainerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ScreenScale::setMetricsSource([] { return std::optional<ScreenMetrics>(ScreenMetrics{}); });
        for (int i = 1; i <= 3; ++i)
            sessions.open(i);
        manager.rebuildFromSessions();
        widget = std::make_unique<MdiParentWidget>(&manager, &options);
        widget->resize(600, 400);
        widget->rebuildTabs(true);
        widget->show();
        settle();
        QObject::connect(widget.get(), &MdiParentWidget::activateFileSession,
                         [this](int id) { activated.push_back(id); });
        QObject::connect(widget.get(), &MdiParentWidget::tabOrderChanged, [this] { ++orderChanges; });
    }
    void TearDown() override
    {
        widget.reset();
        ScreenScale::setMetricsSource({});
    }
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    std::vector<int> tabIds(int bar) const
    {
        std::vector<int> ids;
        for (int i = 0; i < widget->tabCount(bar); ++i)
            ids.push_back(widget->tabPaneId(bar, i));
        return ids;
    }
    static QPointF globalCentre(QTabBar& bar, int tab) { return bar.mapToGlobal(QPointF(bar.tabRect(tab).center())); }
    // Presses on a tab (or any point of the bar) and releases at a global position.
    void drag(QTabBar& bar, QPointF pressGlobal, QPointF releaseGlobal)
    {
        const QPointF pressLocal = bar.mapFromGlobal(pressGlobal);
        QMouseEvent press(QEvent::MouseButtonPress, pressLocal, pressGlobal, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier, QPointingDevice::primaryPointingDevice());
        QApplication::sendEvent(&bar, &press);
        const QPointF releaseLocal = bar.mapFromGlobal(releaseGlobal);
        QMouseEvent release(QEvent::MouseButtonRelease, releaseLocal, releaseGlobal, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier, QPointingDevice::primaryPointingDevice());
        QApplication::sendEvent(&bar, &release);
        settle();
    }

    FakeSessions sessions;
    MdiPaneManager manager{&sessions};
    Options::WindowLayout options;
    std::unique_ptr<MdiParentWidget> widget;
    std::vector<int> activated;
    int orderChanges = 0;
};

TEST_F(TabContainerTest, ModesArrangeBarsAndView)
{
    struct Case
    {
        int mode;
        // Widgets of the layout from top to bottom.
        std::vector<QWidget*> order;
        QTabBar::Shape firstShape;
        QTabBar::Shape secondShape;
        bool secondVisible;
    };
    MdiParentWidget& w = *widget;
    const Case cases[] = {
        {1, {&w.secondBar, &w.view, &w.firstBar}, QTabBar::RoundedSouth, QTabBar::RoundedNorth, true},
        {2, {&w.view, &w.container}, QTabBar::RoundedSouth, QTabBar::RoundedSouth, true},
        {0, {&w.view, &w.firstBar}, QTabBar::RoundedSouth, QTabBar::RoundedSouth, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const int before = orderChanges;
        w.setTilingModeCommand(c.mode);
        settle();
        EXPECT_EQ(options.tilingMode, static_cast<uint32_t>(c.mode));
        EXPECT_EQ(orderChanges, before + 1);
        ASSERT_EQ(w.layout.count(), static_cast<int>(c.order.size()));
        for (size_t i = 0; i < c.order.size(); ++i)
            EXPECT_EQ(w.layout.itemAt(static_cast<int>(i))->widget(), c.order[i]);
        EXPECT_EQ(w.firstBar.shape(), c.firstShape);
        EXPECT_EQ(w.secondBar.shape(), c.secondShape);
        EXPECT_EQ(w.secondBar.isVisible(), c.secondVisible);
        EXPECT_EQ(w.container.active, c.mode == 2);
    }
    // In side-by-side mode each bar sits under its group.
    w.setTilingModeCommand(2);
    settle();
    EXPECT_EQ(w.firstBar.parentWidget(), &w.container);
    EXPECT_EQ(w.firstBar.geometry().left(), 0);
    EXPECT_EQ(w.firstBar.width(), manager.firstWidth);
    EXPECT_EQ(w.secondBar.geometry().left(), manager.secondLeft);
    EXPECT_EQ(tabIds(0), (std::vector<int>{1, 2}));
    EXPECT_EQ(tabIds(1), (std::vector<int>{3}));
}

TEST_F(TabContainerTest, ClickingAnInactiveBarActivatesItsGroupOnce)
{
    widget->setTilingModeCommand(1);
    settle();
    ASSERT_EQ(manager.activeGroup, 1);
    ASSERT_TRUE(widget->secondBar.active);
    // A rebuild asked for while the click is turned into an activation does nothing.
    QObject::connect(widget.get(), &MdiParentWidget::activateFileSession, [this] {
        manager.groups[0].activeIndex = 0;
        widget->rebuildTabs(false);
    });
    emit widget->firstBar.tabBarClicked(1);
    EXPECT_EQ(activated, (std::vector<int>{2}));
    EXPECT_EQ(manager.activeGroup, 0);
    EXPECT_TRUE(widget->firstBar.active);
    EXPECT_FALSE(widget->secondBar.active);
    EXPECT_EQ(widget->firstBar.currentIndex(), 1);
    emit widget->firstBar.tabBarClicked(-1);
    EXPECT_EQ(activated.size(), 1u);
}

TEST_F(TabContainerTest, DraggingTabsBetweenBars)
{
    widget->setTilingModeCommand(1);  // [1 2] below, [3] on top
    settle();
    MyTabBar& first = widget->firstBar;
    MyTabBar& second = widget->secondBar;

    // Released over its own bar: stays.
    drag(first, globalCentre(first, 0), globalCentre(first, 1));
    EXPECT_EQ(tabIds(0).size(), 2u);
    EXPECT_EQ(tabIds(1), (std::vector<int>{3}));
    EXPECT_EQ(widget->draggingId, -1);

    // A press beside every tab starts no drag.
    const QPointF empty = first.mapToGlobal(QPointF(first.width() - 2, first.height() / 2));
    ASSERT_LT(first.tabAt(first.mapFromGlobal(empty).toPoint()), 0);
    drag(first, empty, globalCentre(second, 0));
    EXPECT_EQ(tabIds(0).size(), 2u);

    // Document 1 moves to the other bar and becomes the visible tab there.
    const int changes = orderChanges;
    drag(first, globalCentre(first, 0), globalCentre(second, 0));
    EXPECT_EQ(tabIds(0), (std::vector<int>{2}));
    EXPECT_EQ(tabIds(1), (std::vector<int>{3, 1}));
    EXPECT_EQ(manager.groups[1].paneIds, (QList<int32_t>{3, 1}));
    EXPECT_EQ(manager.groups[static_cast<size_t>(manager.activeGroup)].visiblePane(), 1);
    EXPECT_GT(orderChanges, changes);

    // The only tab of a group dropped on the other bar merges the groups.
    drag(first, globalCentre(first, 0), globalCentre(second, 0));
    EXPECT_EQ(manager.tilingMode, 0);
    EXPECT_EQ(options.tilingMode, 0u);
    EXPECT_EQ(tabIds(0).size(), 3u);
    EXPECT_EQ(tabIds(1).size(), 0u);
}

TEST_F(TabContainerTest, LongTitlesAreElidedAndTheTooltipKeepsThePath)
{
    FakeSession* s = sessions.fileSessionByNumber(2);
    s->title = QString(200, QLatin1Char('x')) + QStringLiteral("END");
    s->path = QStringLiteral("/recordings/a/very/long/path/take.wav");
    widget->rebuildTabs(true);
    const QString text = widget->firstBar.tabText(1);
    EXPECT_LT(text.size(), s->title.size());
    EXPECT_TRUE(text.endsWith(QStringLiteral("END")));
    EXPECT_LE(QFontMetrics(widget->firstBar.font()).horizontalAdvance(text), 250);
    EXPECT_EQ(widget->firstBar.tabToolTip(1), s->path);
    EXPECT_EQ(widget->firstBar.tabToolTip(0), QStringLiteral("Document 1"));
    EXPECT_EQ(widget->tabPaneId(2, 0), -1);
    EXPECT_EQ(widget->tabCount(5), 0);
}

TEST_F(TabContainerTest, MovingTheActiveTabToTheOtherGroup)
{
    widget->setTilingModeCommand(2);  // [1 2] [3], the second group active
    settle();
    widget->moveActiveTabToOtherGroup();  // its only tab: the groups merge
    EXPECT_EQ(manager.tilingMode, 0);
    EXPECT_EQ(tabIds(0), (std::vector<int>{1, 2, 3}));

    widget->setTilingModeCommand(2);
    ASSERT_TRUE(manager.selectTab(0, 0));
    widget->rebuildTabs(true);
    const int changes = orderChanges;
    widget->moveActiveTabToOtherGroup();
    EXPECT_EQ(tabIds(0), (std::vector<int>{2}));
    EXPECT_EQ(tabIds(1), (std::vector<int>{3, 1}));
    EXPECT_EQ(manager.activeGroup, 1);
    EXPECT_EQ(manager.groups[1].visiblePane(), 1);
    EXPECT_TRUE(widget->secondBar.active);
    EXPECT_EQ(orderChanges, changes + 1);
    EXPECT_EQ(widget->draggingId, -1);
}
