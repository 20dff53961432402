#include "dialogs/markers/EditMarkerDialog.h"
#include "dialogs/markers/FileMarkerListCtrl.h"
#include "dialogs/markers/MarkerView.h"
#include "dialogs/markers/fakes/FakeMarkerPanelHost.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QRadioButton>
#include <QTest>
#include <QSignalSpy>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QMenu>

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

// A description typed for one marker, then a click on another: the typed text is committed,
// the list is refilled meanwhile (every change of the recordings' markers tells the panel, the
// deselection of the click included) and the clicked marker ends up the selected one.
TEST_F(MarkerDock, ClickingAnotherMarkerAfterTypingADescriptionCommitsItAndSelectsTheOther)
{
    const std::int64_t markerB = host.addMarker(1, 120000, 144000, L"beta");
    session->markers.markers.push_back(host.database[1].back());
    MarkerView& view = makeDock(2, true);
    view.onMarkersChanged();
    FileMarkerListCtrl* tree = view.tree();
    const auto click = [&](std::int64_t id) {
        const QModelIndex row = tree->rowOfMarker(id);
        ASSERT_TRUE(row.isValid());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(row.siblingAtColumn(2)).center());
        QTest::qWait(50);
    };
    click(markerA);
    ASSERT_EQ(view.editor()->editedMarkerId(), markerA);
    QTextEdit* text = view.editor()->textEdit();
    text->setFocus();
    text->selectAll();
    QTest::keyClicks(text, "alpha with vibrato");

    const std::size_t refillsBefore = host.searches.size();
    click(markerB);
    EXPECT_GT(host.searches.size(), refillsBefore + 1) << "the list was refilled while the click was handled";
    ASSERT_FALSE(session->changes.empty());
    EXPECT_EQ(session->changes.front().second.id, markerA);
    EXPECT_EQ(session->changes.front().second.text, L"alpha with vibrato");
    EXPECT_EQ(view.editor()->editedMarkerId(), markerB);
    EXPECT_TRUE(session->markers.findMarker(markerB)->selected);
    EXPECT_FALSE(session->markers.findMarker(markerA)->selected);
    EXPECT_TRUE(tree->selectionModel()->isRowSelected(tree->rowOfMarker(markerB).row(), tree->rowOfMarker(markerB).parent()));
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

TEST_F(MarkerDock, ToolbarReadsAddDeletePreviousNextAndTheSearchField)
{
    MarkerView& view = makeDock(2, true);
    EXPECT_EQ(view.objectName(), QStringLiteral("FileMarkerList"));
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Files / Markers"));
    auto* bar = view.findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    const QList<QAction*> actions = bar->actions();
    ASSERT_EQ(actions.size(), 5);
    auto* add = qobject_cast<QToolButton*>(bar->widgetForAction(actions[0]));
    ASSERT_NE(add, nullptr);
    ASSERT_NE(add->menu(), nullptr);
    EXPECT_EQ(add->menu()->actions(), (QList<QAction*>{host.actionById(Commands::MarkerThumbUp),
                                                        host.actionById(Commands::MarkerThumbDown)}));
    EXPECT_EQ(actions[1], host.actionById(Commands::MarkerDelete));
    EXPECT_EQ(actions[2], host.actionById(Commands::MarkerPrevious));
    EXPECT_EQ(actions[3], host.actionById(Commands::MarkerNext));
    EXPECT_EQ(bar->widgetForAction(actions[4]), view.searchField());
    QSignalSpy added(host.actionById(Commands::MarkerAdd), &QAction::triggered);
    add->click();
    EXPECT_EQ(added.count(), 1);
}

TEST_F(MarkerDock, HiddenTabIgnoresNotificationsAndRefillsWhenItsTabIsChosen)
{
    MarkerView& view = makeDock(2, false);
    QDockWidget other(QStringLiteral("Other"), &window);
    other.setObjectName(QStringLiteral("Other"));
    other.setWidget(new QLabel(QStringLiteral("other"), &other));
    window.addDockWidget(Qt::RightDockWidgetArea, &other);
    window.tabifyDockWidget(&view, &other);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    other.raise();
    QApplication::processEvents();
    host.started = true;
    host.searches.clear();
    ASSERT_FALSE(view.isShownOnScreen());
    view.onMarkersChanged();
    EXPECT_TRUE(host.searches.empty());
    view.raise();
    QApplication::processEvents();
    EXPECT_TRUE(view.isShownOnScreen());
    EXPECT_FALSE(host.searches.empty()) << "choosing the tab refills the tree";
}

} // namespace MarkerViewTestDetail
