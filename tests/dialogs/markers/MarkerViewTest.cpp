#include "dialogs/markers/EditMarkerDialog.h"
#include "dialogs/markers/MarkerView.h"
#include "dialogs/markers/fakes/FakeMarkerPanelHost.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListView>
#include <QMainWindow>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>

#include <thread>

namespace MarkerViewTestDetail {

class MarkerDock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.addFile(1, QStringLiteral("/rec/take1.wav"));
        markerA = host.addMarker(1, 48000, 96000, L"alpha");
        host.addFile(2, QStringLiteral("/rec/take2.wav"));
        zebra = host.addMarker(2, 0, 48000, L"zebra");
        session = &host.openSession(1);
    }

    // The dock in a main window; scope 0 current, 1 open, 2 all.
    MarkerView& makeDock(int scope, bool show)
    {
        host.history.setScope(scope);
        dock = new MarkerView(&window, host);
        window.addDockWidget(Qt::RightDockWidgetArea, dock);
        if (show) {
            window.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        }
        QApplication::processEvents();
        host.searches.clear();
        return *dock;
    }

    MarkerFakes::Host host;
    MarkerFakes::Prompts prompts;
    MarkerFakes::Session* session = nullptr;
    std::int64_t markerA = 0, zebra = 0;
    QMainWindow window;
    MarkerView* dock = nullptr;
};

} // namespace MarkerViewTestDetail
using MarkerViewTestDetail::MarkerDock;

TEST_F(MarkerDock, EmptySearchInANarrowScopeIsRepeatedOverAllRecordings)
{
    for (int scope : {0, 1}) {
        MarkerView& view = makeDock(scope, true);
        view.onDoSearch(QStringLiteral("zebra"));
        ASSERT_EQ(host.searches.size(), 2u) << scope;
        // Both field boxes are checked with an empty history.
        EXPECT_EQ(host.searches[0].flags, (scope == 0 ? 4 : 8) | 3);
        EXPECT_EQ(host.searches[1].flags, 3) << "the repeat searches all recordings";
        EXPECT_EQ(host.searches[1].text, L"zebra");
        EXPECT_TRUE(view.scopeButton(scope)->isChecked()) << "the scope buttons stay as they were";
        EXPECT_FALSE(view.scopeButton(2)->isChecked());
        EXPECT_EQ(view.fileFilter(), scope);
        EXPECT_TRUE(view.tree()->rowOfMarker(zebra).isValid());
        delete dock;
    }
}

TEST_F(MarkerDock, SearchThatFindsSomethingIsNotRepeated)
{
    MarkerView& view = makeDock(0, true);
    view.onDoSearch(QStringLiteral("alpha"));
    ASSERT_EQ(host.searches.size(), 1u);
    EXPECT_TRUE(view.tree()->rowOfMarker(markerA).isValid());
}

TEST_F(MarkerDock, RefillsAreSkippedWhileHiddenAndDoneWhenShown)
{
    MarkerView& view = makeDock(2, false);
    host.started = true;
    view.onMarkersChanged();
    EXPECT_TRUE(host.searches.empty());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    EXPECT_FALSE(host.searches.empty()) << "showing the dock refills it";
}

TEST_F(MarkerDock, BeforeStartUpHasFinishedTheDockRefillsEvenWhenHidden)
{
    MarkerView& view = makeDock(2, false);
    host.started = false;
    view.onMarkersChanged();
    EXPECT_EQ(host.searches.size(), 1u);
}

TEST_F(MarkerDock, RefillsAreSkippedWhileTheEngineStepsThroughMarkers)
{
    MarkerView& view = makeDock(2, true);
    host.busy = true;
    view.onMarkersChanged();
    view.onDoSearch(QStringLiteral("alpha"));
    EXPECT_TRUE(host.searches.empty());
}

TEST_F(MarkerDock, NotificationShowsTheWholeScopeWhileTheFieldKeepsItsText)
{
    MarkerView& view = makeDock(2, true);
    view.searchField()->setText(QStringLiteral("alpha"));
    view.onDoSearch(QStringLiteral("alpha"));
    view.onMarkersChanged();
    ASSERT_EQ(host.searches.size(), 2u);
    EXPECT_TRUE(host.searches[1].text.empty());
    EXPECT_EQ(view.searchField()->text(), QStringLiteral("alpha"));
    EXPECT_TRUE(view.lastSearchText().isEmpty());
}

TEST_F(MarkerDock, NotificationFromAnotherThreadIsHandledOnTheGuiThread)
{
    MarkerView& view = makeDock(2, true);
    std::thread worker([&view] { view.onMarkersChanged(); });
    worker.join();
    EXPECT_TRUE(host.searches.empty());
    QApplication::processEvents();
    EXPECT_EQ(host.searches.size(), 1u);
}

TEST_F(MarkerDock, ScopeButtonOfTheScopeInEffectChangesNothing)
{
    MarkerView& view = makeDock(1, true);
    view.onChangeFilter(1);
    EXPECT_TRUE(host.searches.empty());
    view.scopeButton(2)->setChecked(true);
    EXPECT_EQ(view.fileFilter(), 2);
    EXPECT_EQ(SearchHistoryData::scopeOfFlags(host.history.flags), 2) << "the scope is stored";
    EXPECT_FALSE(host.searches.empty());
}

TEST_F(MarkerDock, FlagChangeWithAnEmptyFieldAndNoPopupRowDoesNothing)
{
    MarkerView& view = makeDock(2, true);
    view.searchField()->popupList()->listView()->setCurrentIndex(QModelIndex());
    view.onChangeFlags(2);
    EXPECT_TRUE(host.searches.empty());
    view.searchField()->setText(QStringLiteral("zebra"));
    view.onChangeFlags(2);
    ASSERT_EQ(host.searches.size(), 1u);
    EXPECT_EQ(host.searches[0].flags, 2);
}

TEST_F(MarkerDock, CurrentFileRowShowsTheDescriptionAndDoesNotJump)
{
    MarkerView& view = makeDock(2, true);
    view.onMarkersChanged();
    const FileMarker description = session->markers.markers.front();
    view.onCurrentEntryChanged(&description, 0, FrameRange(), true);
    EXPECT_TRUE(session->jumps.empty());
    EXPECT_EQ(view.editor()->editedMarkerId(), description.id);
    const FileMarker* marker = session->markers.findMarker(markerA);
    view.onCurrentEntryChanged(marker, 0, FrameRange(), false);
    ASSERT_EQ(session->jumps.size(), 1u);
    EXPECT_EQ(session->jumps[0].id, markerA);
    EXPECT_EQ(host.activeMarkers.back(), markerA);
}

TEST_F(MarkerDock, ActivatingAMarkerOfAClosedRecordingOpensItAndJumps)
{
    MarkerView& view = makeDock(2, true);
    view.onMarkersChanged();
    int index = -1;
    for (std::size_t i = 0; i < host.templates.markers.size(); ++i)
        if (host.templates.markers[i].id == zebra)
            index = static_cast<int>(i);
    ASSERT_GE(index, 0);
    view.onActivateEntry(index, false, false);
    EXPECT_EQ(host.openRequests, 1);
    ASSERT_NE(host.current, session);
    EXPECT_EQ(host.current->file, 2);
    EXPECT_EQ(host.activeMarkers.back(), zebra);
    ASSERT_EQ(host.current->jumps.size(), 1u);
    EXPECT_EQ(host.current->jumps[0].id, zebra);
    EXPECT_EQ(view.editor()->editedMarkerId(), zebra);
}
