#include "dialogs/markers/FileMarkerListCtrl.h"
#include "dialogs/markers/fakes/FakeMarkerPanelHost.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QStandardItemModel>
#include <QTemporaryDir>

namespace MarkerListTestDetail {

struct RecordingClient : FileMarkerListCtrl::Client
{
    int cleared = 0;
    std::vector<std::int64_t> currentEntries;
    std::vector<std::tuple<int, bool, bool>> activations;
    std::vector<std::pair<std::int64_t, bool>> compares;
    void onSelectionCleared() override { ++cleared; }
    void onCurrentEntryChanged(const FileMarker* entry, int, const FrameRange&, bool) override
    {
        currentEntries.push_back(entry ? entry->id : 0);
    }
    void onActivateEntry(int index, bool isFileRow, bool zoom) override { activations.emplace_back(index, isFileRow, zoom); }
    void onShowEntry(int, bool) override {}
    void onCompareToggled(const FileMarker& entry, bool checked, int) override { compares.emplace_back(entry.id, checked); }
};

// Two recordings on disk (1 and 3) and one whose file is gone (2).
class MarkerList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        existing = dir.filePath(QStringLiteral("take1.wav"));
        other = dir.filePath(QStringLiteral("take3.wav"));
        for (const QString& path : {existing, other}) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("RIFF");
        }
        missing = dir.filePath(QStringLiteral("gone.wav"));
        host.addFile(1, existing);
        markerA = host.addMarker(1, 100, 5000, L"first\nsecond line");
        markerB = host.addMarker(1, 6000, 6000, L"point");
        host.addFile(2, missing);
        host.addMarker(2, 0, 100, L"old");
        host.addFile(3, other);
        host.addMarker(3, 0, 100, L"zebra");
        list = std::make_unique<FileMarkerListCtrl>(host, &client, nullptr);
    }

    QModelIndex fileRow(std::int64_t fileId)
    {
        for (int r = 0; r < list->listModel()->rowCount(); ++r) {
            const QModelIndex row = list->listModel()->index(r, 0);
            const FileMarker* entry = list->entryForIndex(row, nullptr);
            if (entry && entry->fileId == fileId)
                return row;
        }
        return QModelIndex();
    }

    void selectRow(const QModelIndex& row)
    {
        list->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    QTemporaryDir dir;
    QString existing, other, missing;
    std::int64_t markerA = 0, markerB = 0;
    MarkerFakes::Host host;
    MarkerFakes::Prompts prompts;
    RecordingClient client;
    std::unique_ptr<FileMarkerListCtrl> list;
};


TEST_F(MarkerList, FillGroupsMarkersUnderBoldFileRows)
{
    list->fillList(QString(), 0);
    ASSERT_EQ(list->listModel()->rowCount(), 3);
    const QModelIndex file1 = fileRow(1);
    ASSERT_TRUE(file1.isValid());
    EXPECT_EQ(file1.data().toString(), QStringLiteral("take1.wav"));
    EXPECT_TRUE(file1.data(Qt::FontRole).value<QFont>().bold());
    QStandardItem* item = list->listModel()->itemFromIndex(file1);
    ASSERT_EQ(item->rowCount(), 3);
    // The description entry comes first, with no compare box; the markers follow.
    EXPECT_FALSE(item->child(0, 3)->isCheckable());
    EXPECT_TRUE(item->child(1, 3)->isCheckable());
    EXPECT_EQ(item->child(1, 2)->text(), QStringLiteral("first"));
    EXPECT_FALSE(item->child(2, 1)->text().contains(QLatin1Char('-'))) << "a point shows only its start";
    EXPECT_TRUE(item->child(1, 1)->text().contains(QLatin1Char('-')));
    EXPECT_TRUE(list->isHeaderHidden());
}

TEST_F(MarkerList, SearchExpandsEveryFileAndCollapsedFilesStayCollapsed)
{
    host.openSession(1);
    list->fillList(QString(), 0);
    EXPECT_TRUE(list->isExpanded(fileRow(1))) << "an open recording starts expanded";
    EXPECT_FALSE(list->isExpanded(fileRow(3))) << "a recording that is not open starts collapsed";
    list->collapse(fileRow(1));
    list->fillList(QString(), 0);
    EXPECT_FALSE(list->isExpanded(fileRow(1))) << "the user's collapse survives the refill";
    list->fillList(QStringLiteral("e"), 1);
    EXPECT_TRUE(list->searchActive());
    for (int r = 0; r < list->listModel()->rowCount(); ++r)
        EXPECT_TRUE(list->isExpanded(list->listModel()->index(r, 0)));
    ASSERT_FALSE(host.history.terms.empty());
    EXPECT_EQ(host.history.terms.back().term, L"e");
}

TEST_F(MarkerList, RemovingAMissingFilesEntryAsksAndNeverTouchesTheDisk)
{
    for (bool yes : {false, true}) {
        prompts.answerYes = yes;
        list->fillList(QString(), 0);
        selectRow(fileRow(2));
        list->deleteSelection();
        ASSERT_FALSE(prompts.questions.empty());
        EXPECT_EQ(prompts.questions.back(), QStringLiteral("Remove Entry|Remove this entry?\nThis action cannot be undone."));
        EXPECT_TRUE(prompts.removeDialogs.empty());
        EXPECT_TRUE(host.trashed.empty());
        EXPECT_EQ(host.deletedFiles, yes ? std::vector<std::int64_t>{2} : std::vector<std::int64_t>{});
    }
    EXPECT_EQ(host.notified, std::vector<const void*>{nullptr});
}

TEST_F(MarkerList, ExistingFileChoiceDecidesBetweenEntryAndTrash)
{
    struct Case
    {
        int choice;
        bool removed;
        bool trashed;
    };
    const Case cases[] = {
        {RemoveMarkerFileDialog::Cancelled, false, false},
        {RemoveMarkerFileDialog::RemoveListEntryOnly, true, false},
        {RemoveMarkerFileDialog::DeleteFileOnDisk, true, true},
    };
    for (const Case& c : cases) {
        MarkerFakes::Host fresh;
        fresh.addFile(1, existing);
        fresh.addMarker(1, 0, 10, L"a");
        FileMarkerListCtrl tree(fresh, &client, nullptr);
        tree.fillList(QString(), 0);
        prompts.choice = c.choice;
        tree.selectionModel()->setCurrentIndex(tree.listModel()->index(0, 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        tree.deleteSelection();
        EXPECT_EQ(prompts.removeDialogs.back(), existing);
        EXPECT_EQ(fresh.deletedFiles.size(), c.removed ? 1u : 0u) << c.choice;
        EXPECT_EQ(fresh.trashed, c.trashed ? std::vector<QString>{existing} : std::vector<QString>{}) << c.choice;
        EXPECT_TRUE(QFileInfo::exists(existing)) << "\"Remove list entry only\" and the fake trash keep the file";
    }
}

TEST_F(MarkerList, TrashFailureWarnsAndKeepsTheEntry)
{
    host.trashWorks = false;
    prompts.choice = RemoveMarkerFileDialog::DeleteFileOnDisk;
    list->fillList(QString(), 0);
    selectRow(fileRow(1));
    list->deleteSelection();
    EXPECT_EQ(host.trashed, std::vector<QString>{existing});
    EXPECT_TRUE(host.deletedFiles.empty());
    EXPECT_TRUE(host.notified.empty());
    ASSERT_EQ(prompts.warnings.size(), 1u);
    EXPECT_EQ(prompts.warnings.front(), QStringLiteral("Delete Failed|Could not move file to recycle bin:\n") + existing);
}

TEST_F(MarkerList, RefusedDocumentCloseRemovesNothing)
{
    MarkerFakes::Session& session = host.openSession(1);
    session.allowClose = false;
    prompts.choice = RemoveMarkerFileDialog::DeleteFileOnDisk;
    list->fillList(QString(), 0);
    selectRow(fileRow(1));
    list->deleteSelection();
    EXPECT_EQ(session.closeRequests, 1);
    EXPECT_TRUE(host.trashed.empty());
    EXPECT_TRUE(host.deletedFiles.empty());
}

TEST_F(MarkerList, DeleteWithMarkerRowsRemovesTheSessionsSelectedMarkers)
{
    MarkerFakes::Session& session = host.openSession(1);
    list->fillList(QString(), 0);
    const QModelIndex row = list->rowOfMarker(markerA);
    ASSERT_TRUE(row.isValid());
    selectRow(row);
    ASSERT_TRUE(session.markers.findMarker(markerA)->selected) << "selecting the row selects the marker";
    list->deleteSelection();
    EXPECT_EQ(session.removeSelectedCalls, 1);
    EXPECT_EQ(session.markers.findMarker(markerA), nullptr);
    EXPECT_TRUE(prompts.questions.empty());
}

TEST_F(MarkerList, DeleteWithNothingSelectedRemovesMissingFiles)
{
    list->fillList(QString(), 0);
    list->deleteSelection();
    EXPECT_EQ(host.removeMissingCalls, 1);
}

TEST_F(MarkerList, ContextCommandTextsFollowTheClickedRow)
{
    host.openSession(1);
    list->fillList(QString(), 0);
    EXPECT_EQ(list->contextCommandState(fileRow(1)).deleteText, QStringLiteral("Remove this file"));
    EXPECT_EQ(list->contextCommandState(fileRow(2)).deleteText, QStringLiteral("Remove this entry"));
    EXPECT_TRUE(list->contextCommandState(fileRow(2)).deleteEnabled);
    const QModelIndex description = list->listModel()->index(0, 0, fileRow(1));
    EXPECT_FALSE(list->contextCommandState(description).deleteEnabled);

    // Selecting a marker of another file, then right-clicking a row of file 1 with two selected.
    const QModelIndex a = list->rowOfMarker(markerA);
    const QModelIndex b = list->rowOfMarker(markerB);
    const QModelIndex foreign = list->listModel()->index(1, 0, fileRow(3));
    for (const QModelIndex& r : {a, b, foreign})
        list->selectionModel()->select(r, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const auto state = list->contextCommandState(a);
    EXPECT_EQ(state.deleteText, QStringLiteral("Delete these markers"));
    EXPECT_TRUE(state.deleteEnabled);
    EXPECT_FALSE(list->selectionModel()->isRowSelected(foreign.row(), foreign.parent()));
}

TEST_F(MarkerList, ShowInFileManagerGetsTheSelectedFilesPath)
{
    list->fillList(QString(), 0);
    selectRow(fileRow(3));
    list->showSelectionInExplorer();
    EXPECT_EQ(host.shownInFileManager, std::vector<QString>{other});
}

TEST_F(MarkerList, DoubleClickOnAFileRowActivatesItsFirstEntry)
{
    list->fillList(QString(), 0);
    const QModelIndex row = fileRow(3);
    emit list->doubleClicked(row);
    int firstChild = -1;
    list->entryForIndex(list->listModel()->index(0, 0, row), &firstChild);
    ASSERT_EQ(client.activations.size(), 1u);
    EXPECT_EQ(client.activations.front(), std::make_tuple(firstChild, true, false));
    emit list->doubleClicked(list->listModel()->index(1, 3, row));
    EXPECT_EQ(client.activations.size(), 1u) << "the check-box column ignores double-clicks";
    emit list->clicked(list->listModel()->index(1, 0, row));
    ASSERT_EQ(client.activations.size(), 2u);
    EXPECT_TRUE(std::get<2>(client.activations.back())) << "a click on the symbol zooms";
}

TEST_F(MarkerList, SelectionDraggedWithTheButtonHeldIsReportedOnceAfterRelease)
{
    host.openSession(1);
    list->resize(400, 300);
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    list->fillList(QString(), 0);
    list->expandAll();
    const QRect a = list->visualRect(list->rowOfMarker(markerA).siblingAtColumn(2));
    const QRect b = list->visualRect(list->rowOfMarker(markerB).siblingAtColumn(2));
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, a.center());
    QTest::mouseMove(list->viewport(), b.center());
    QTest::qWait(40);
    EXPECT_TRUE(client.currentEntries.empty()) << "nothing is reported while the button is down";
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, b.center());
    QTest::qWait(40);
    EXPECT_EQ(client.currentEntries.size(), 1u);
}

TEST_F(MarkerList, ContextMenuNamesTheCommandsAndAsksForTheMarkerListMenu)
{
    list->resize(400, 300);
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    list->fillList(QString(), 0);
    const QPoint at = list->visualRect(fileRow(2)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    EXPECT_EQ(host.menus, std::vector<int>{14});
    EXPECT_EQ(host.actionById(Commands::MarkercontextExploreFolder)->text(),
              QStringLiteral("Show in File Manager"));
    QAction* remove = host.actionById(Commands::MarkercontextDelete);
    EXPECT_EQ(remove->text(), QStringLiteral("Remove this entry"));
    EXPECT_TRUE(remove->isEnabled());
}

} // namespace MarkerListTestDetail
