// The "mainwindow" settings group over a real main window: first-start placement, what a save
// writes in the normal and the maximised state, the marker panel's share, safe mode's removal and
// the dock state carried by a window-layout profile.
#include "app/restore/WindowState.h"

#include "options/AuxWindowLayout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <cmath>

namespace WindowStateTests
{

class FakeMarkerPanel : public WindowState::MarkerPanel
{
public:
    QByteArray splitterState() const override { return state; }
    void restoreSplitterState(const QByteArray& s) override
    {
        restored = s;
        ++restoreCalls;
    }
    QStringList recentSearches() const override { return {}; }
    void setRecentSearches(const QStringList& searches) override { givenSearches = searches; }

    QByteArray state;
    QByteArray restored;
    int restoreCalls = 0;
    QStringList givenSearches{QStringLiteral("untouched")};
};

class WindowStateTest : public ::testing::Test
{
protected:
    // A settings file of this test's own: tests run side by side in separate processes.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    }
    void TearDown() override { QSettings().remove(WindowState::groupName()); }

    static QVariant stored(const char* key)
    {
        return QSettings().value(WindowState::groupName() + QLatin1Char('/') + QString::fromLatin1(key));
    }

    QTemporaryDir home;
};

TEST_F(WindowStateTest, FirstStartCoversThreeQuartersAndIsThenMaximised)
{
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("documents")));
    WindowState::restore(window, nullptr);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(window.pos(), area.topLeft());
    EXPECT_EQ(window.size(), QSize(static_cast<int>(std::lround(area.width() * 0.75)),
                                   static_cast<int>(std::lround(area.height() * 0.75))));
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(window.isMaximized());
}

// A save in the normal state records the placement; a save while maximised keeps it, and the
// next start restores the window maximised with that placement as its normal geometry.
TEST_F(WindowStateTest, ClosingMaximisedKeepsTheLastNormalPlacement)
{
    {
        QMainWindow window;
        window.setCentralWidget(new QLabel(QStringLiteral("documents")));
        window.setGeometry(70, 80, 640, 420);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        WindowState::save(window, nullptr, {}, QString());
        EXPECT_FALSE(stored("maximized").toBool());
        EXPECT_EQ(stored("size").toSize(), QSize(640, 420));
        EXPECT_EQ(stored("pos").toPoint(), window.pos());
        const QPoint normalPos = window.pos();

        window.showMaximized();
        QTest::qWait(50);
        ASSERT_TRUE(window.isMaximized());
        WindowState::save(window, nullptr, {QStringLiteral("/a.wav")}, QStringLiteral("/a.wav"));
        EXPECT_TRUE(stored("maximized").toBool());
        EXPECT_EQ(stored("size").toSize(), QSize(640, 420));
        EXPECT_EQ(stored("pos").toPoint(), normalPos);
        EXPECT_FALSE(stored("geometry").toByteArray().isEmpty());
        EXPECT_EQ(stored("sessionFiles").toStringList(), QStringList{QStringLiteral("/a.wav")});
    }
    QMainWindow next;
    next.setCentralWidget(new QLabel(QStringLiteral("documents")));
    WindowState::restore(next, nullptr);
    next.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
    EXPECT_TRUE(next.isMaximized());
    EXPECT_EQ(next.normalGeometry().size(), QSize(640, 420));
}

TEST_F(WindowStateTest, TheMarkerPanelAndTheDocumentsAreWrittenAsTheyAre)
{
    QMainWindow window;
    window.resize(500, 300);
    FakeMarkerPanel panel;
    panel.state = QByteArray("\x01\x02splitter", 10);
    WindowState::save(window, &panel, {QStringLiteral("/x/one.wav"), QStringLiteral("/x/two.flac")}, QString());
    EXPECT_EQ(stored("fileMarkerList").toByteArray(), panel.state);
    EXPECT_TRUE(QSettings().contains(QStringLiteral("mainwindow/recentMarkerSearches")));
    EXPECT_TRUE(QSettings().contains(QStringLiteral("mainwindow/activeSessionFile")));
    EXPECT_EQ(stored("activeSessionFile").toString(), QString());
    EXPECT_EQ(stored("sessionFiles").toStringList(),
              (QStringList{QStringLiteral("/x/one.wav"), QStringLiteral("/x/two.flac")}));

    FakeMarkerPanel restored;
    QMainWindow again;
    WindowState::restore(again, &restored);
    EXPECT_EQ(restored.restored, panel.state);
    EXPECT_EQ(restored.restoreCalls, 1);
    EXPECT_TRUE(restored.givenSearches.isEmpty());

    QSettings().remove(WindowState::groupName());
    WindowState::save(window, nullptr, {}, QString());
    EXPECT_FALSE(QSettings().contains(QStringLiteral("mainwindow/fileMarkerList")));
    EXPECT_FALSE(QSettings().contains(QStringLiteral("mainwindow/recentMarkerSearches")));

    WindowState::removeGroup();
    EXPECT_TRUE(QSettings().childKeys().filter(QStringLiteral("mainwindow")).isEmpty());
    QSettings settings;
    settings.beginGroup(WindowState::groupName());
    EXPECT_TRUE(settings.allKeys().isEmpty());
}

// The dock arrangement travels through a layout profile as Base64 text.
TEST_F(WindowStateTest, ALayoutProfileCarriesTheDockArrangement)
{
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("documents")));
    auto* dock = new QDockWidget(QStringLiteral("Markers"), &window);
    dock->setObjectName(QStringLiteral("markerDock"));
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    auto* bar = new QToolBar(QStringLiteral("Tools"), &window);
    bar->setObjectName(QStringLiteral("toolsBar"));
    window.addToolBar(Qt::TopToolBarArea, bar);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    Options::AuxWindowLayout layout;
    WindowState::saveStateToLayout(window, layout);
    EXPECT_EQ(QByteArray::fromBase64(layout.stateData.toLatin1()), window.saveState(0));

    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    window.addToolBar(Qt::BottomToolBarArea, bar);
    ASSERT_EQ(window.dockWidgetArea(dock), Qt::RightDockWidgetArea);
    EXPECT_TRUE(WindowState::restoreStateFromLayout(window, layout));
    EXPECT_EQ(window.dockWidgetArea(dock), Qt::LeftDockWidgetArea);
    EXPECT_EQ(window.toolBarArea(bar), Qt::TopToolBarArea);
}

} // namespace WindowStateTests
