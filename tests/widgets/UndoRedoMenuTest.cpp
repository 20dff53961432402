#include "widgets/TextViewer.h"
#include "widgets/UndoRedoMenu.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>

namespace {

QStringList steps(int count)
{
    QStringList items;
    for (int i = 1; i <= count; ++i)
        items << QStringLiteral("Step %1").arg(i);
    return items;
}

QList<int> selectedRows(const QListWidget& list)
{
    QList<int> rows;
    for (const QModelIndex& index : list.selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

TEST(UndoRedoMenu, HoveringSelectsTheEntryWithAllAboveAndNamesTheCount)
{
    UndoRedoMenu menu;
    menu.setItems(steps(6));
    QListWidget* list = menu.list();
    struct Hover
    {
        int row;
        QList<int> selected;
        QString summary;
    };
    const Hover hovers[] = {
        {0, {0}, QStringLiteral("Undo 1 action(s)")},
        {4, {0, 1, 2, 3, 4}, QStringLiteral("Undo 5 action(s)")},
        {1, {0, 1}, QStringLiteral("Undo 2 action(s)")},
    };
    for (const Hover& hover : hovers) {
        emit list->itemEntered(list->item(hover.row));
        EXPECT_EQ(selectedRows(*list), hover.selected) << hover.row;
        EXPECT_EQ(menu.summary()->text(), hover.summary) << hover.row;
    }
}

TEST(UndoRedoMenu, RedoMenuNamesRedoSteps)
{
    UndoRedoMenu menu;
    menu.setMode(1);
    menu.setItems(steps(3));
    emit menu.list()->itemEntered(menu.list()->item(2));
    EXPECT_EQ(menu.summary()->text(), QStringLiteral("Redo 3 action(s)"));
}

TEST(UndoRedoMenu, ClickingTheThirdEntryAsksForThreeStepsOnceAndCloses)
{
    UndoRedoMenu menu;
    menu.setItems(steps(5));
    QSignalSpy spy(&menu, &UndoRedoMenu::doUndoRedo);
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(menu.isVisible());
    emit menu.list()->itemClicked(menu.list()->item(2));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 3);
    EXPECT_FALSE(menu.isVisible());
}

TEST(UndoRedoMenu, ReopeningStartsWithoutHighlightAndReplacingEmptiesTheList)
{
    UndoRedoMenu menu;
    menu.setItems(steps(4));
    emit menu.list()->itemEntered(menu.list()->item(3));
    ASSERT_FALSE(selectedRows(*menu.list()).isEmpty());
    menu.popup(QPoint(10, 10));
    EXPECT_TRUE(selectedRows(*menu.list()).isEmpty());
    EXPECT_TRUE(menu.summary()->text().isEmpty());
    EXPECT_EQ(menu.list()->count(), 4);
    menu.hide();

    menu.setItems({});
    EXPECT_EQ(menu.list()->count(), 0);
    menu.setItems(steps(2));
    EXPECT_EQ(menu.list()->item(1)->text(), QStringLiteral("Step 2"));
}

TEST(TextViewer, MissingFileLeavesTheViewerEmptyAndTitledTextViewer)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TextViewer viewer;
    viewer.loadFile(dir.filePath(QStringLiteral("absent.log")));
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Text Viewer"));
    EXPECT_TRUE(viewer.textEdit()->toPlainText().isEmpty());
    EXPECT_TRUE(viewer.textEdit()->isReadOnly());
    EXPECT_TRUE(viewer.isModal());
}

TEST(TextViewer, ShowsTheFileAsPlainTextUnderItsPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("settings.xml"));
    // A log line with a device name that looks like markup must show as written.
    const QString content = QStringLiteral("Device <b>Mic</b> <img src=\"x.png\"> ready\nsecond line Ä\n");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content.toUtf8());
    file.close();

    TextViewer viewer;
    viewer.loadFile(path);
    EXPECT_EQ(viewer.windowTitle(), path);
    EXPECT_EQ(viewer.windowFilePath(), path);
    EXPECT_EQ(viewer.textEdit()->toPlainText(), content);
}
