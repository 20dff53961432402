// The formant filter table: rows reversed above the model row, in-place refreshes that report
// nothing, the master box and the resets reported once, the pop-up editor's commit rules and its
// Tab and Control+arrow navigation.
#include "widgets/FilterParamEditor.h"

#include "widgets/NumericEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

namespace FilterParamEditorTestDetail {

std::vector<Options::FilterParam> someFilters(int count)
{
    std::vector<Options::FilterParam> filters(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        filters[size_t(i)].frequency = 500.0 + 1000.0 * i;
        filters[size_t(i)].bandwidth = 60.0 + i;
        filters[size_t(i)].gain = 0.5 + 0.25 * i;
        filters[size_t(i)].enabled = i % 2 == 0;
        filters[size_t(i)].setIntensity(-6.0 * i);
    }
    return filters;
}

struct Rig
{
    explicit Rig(int count, int modelType = 1)
        : filters(someFilters(count)), editor(&filters, modelType, &table), changes(&editor, &FilterParamEditor::filterParamsChanged),
          models(&editor, &FilterParamEditor::filterModelChanged)
    {
        table.resize(520, 400);
    }
    void show()
    {
        table.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    }
    QString text(int row, int column) const { return table.item(row, column) ? table.item(row, column)->text() : QString(); }
    // Opens the editor of a cell as a click on it would.
    NumericEditWidget* open(int row, int column)
    {
        table.setCurrentCell(row, column);
        table.edit(table.model()->index(row, column));
        return editor.openEditor();
    }
    void key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* target = QApplication::focusWidget();
        if (!target && editor.openEditor())
            target = editor.openEditor()->spinBox();
        QTest::keyClick(target ? target : &table, Qt::Key(key), modifiers);
    }

    std::vector<Options::FilterParam> filters;
    QTableWidget table;
    FilterParamEditor editor;
    QSignalSpy changes;
    QSignalSpy models;
};

TEST(FilterParamEditor, AnEmptyListHasOneEmptyRowAndNoModelChoice)
{
    Rig rig(0);
    EXPECT_EQ(rig.table.rowCount(), 1);
    EXPECT_EQ(rig.table.columnCount(), 5);
    EXPECT_EQ(rig.editor.modelSelector(), nullptr);
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(rig.table.cellWidget(0, column), nullptr);
        EXPECT_EQ(rig.table.item(0, column), nullptr);
    }
}

TEST(FilterParamEditor, FiltersStandReversedAboveTheSpanningModelRow)
{
    Rig rig(4, 3);
    ASSERT_EQ(rig.table.rowCount(), 5);
    EXPECT_EQ(rig.text(3, 1), QStringLiteral("500.0")) << "filter 0 in row 3";
    EXPECT_EQ(rig.text(0, 1), QStringLiteral("3500.0")) << "filter 3 in row 0";
    EXPECT_EQ(rig.text(2, 2), QStringLiteral("61.0"));
    EXPECT_EQ(rig.text(1, 3), QStringLiteral("1.00"));
    EXPECT_EQ(rig.text(0, 4), QStringLiteral("-18.0"));
    for (int row = 0; row < 4; ++row) {
        ASSERT_NE(rig.editor.checkBoxOfRow(row), nullptr);
        EXPECT_EQ(rig.editor.checkBoxOfRow(row)->isChecked(), rig.filters[size_t(3 - row)].enabled) << row;
        EXPECT_EQ(rig.editor.filterIndexOfRow(row), 3 - row);
    }
    EXPECT_EQ(rig.table.columnSpan(4, 0), 5);
    ASSERT_NE(rig.editor.modelSelector(), nullptr);
    EXPECT_EQ(rig.editor.modelSelector()->currentData().toInt(), 3);
    EXPECT_EQ(rig.editor.modelSelector()->count(), 4);

    rig.editor.modelSelector()->setCurrentIndex(0);
    ASSERT_EQ(rig.models.count(), 1);
    EXPECT_EQ(rig.models.first().first().toInt(), 0) << "Fant";
}

TEST(FilterParamEditor, ARebuildWithTheSameCountOnlyRefreshesAndReportsNothing)
{
    Rig rig(3, 1);
    QTableWidgetItem* frequency = rig.table.item(2, 1);
    QCheckBox* box = rig.editor.checkBoxOfRow(2);
    rig.filters[0].frequency = 640.0;
    rig.filters[0].enabled = false;
    rig.filters[2].gain = 2.5;
    rig.editor.rebuild(2);
    EXPECT_EQ(rig.table.item(2, 1), frequency) << "the cells stay";
    EXPECT_EQ(rig.editor.checkBoxOfRow(2), box);
    EXPECT_EQ(frequency->text(), QStringLiteral("640.0"));
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(rig.text(0, 3), QStringLiteral("2.50"));
    EXPECT_EQ(rig.editor.modelSelector()->currentData().toInt(), 2) << "the model choice follows";
    EXPECT_EQ(rig.changes.count(), 0);
    EXPECT_EQ(rig.models.count(), 0);

    rig.filters.push_back(Options::FilterParam());
    rig.editor.rebuild(2);
    EXPECT_EQ(rig.table.rowCount(), 5);
    EXPECT_EQ(rig.text(3, 1), QStringLiteral("640.0"));
    EXPECT_EQ(rig.table.columnSpan(4, 0), 5);
    EXPECT_EQ(rig.table.columnSpan(3, 0), 1) << "the former model row is a filter row again";
    EXPECT_EQ(rig.editor.modelSelector()->currentData().toInt(), 2);
}

TEST(FilterParamEditor, TheMasterBoxAndTheResetsChangeEveryFilterAndReportOnce)
{
    Rig rig(3);
    rig.show();
    const QPoint master = rig.editor.header()->masterCheckboxRect().center();
    QTest::mouseClick(rig.editor.header()->viewport(), Qt::LeftButton, {}, master);
    EXPECT_EQ(rig.changes.count(), 1);
    for (int row = 0; row < 3; ++row) {
        EXPECT_TRUE(rig.filters[size_t(row)].enabled);
        EXPECT_TRUE(rig.editor.checkBoxOfRow(row)->isChecked());
    }
    QTest::mouseClick(rig.editor.header()->viewport(), Qt::LeftButton, {}, master);
    EXPECT_EQ(rig.changes.count(), 2);
    EXPECT_FALSE(rig.filters[1].enabled);

    rig.editor.checkBoxOfRow(0)->click();
    EXPECT_TRUE(rig.filters[2].enabled) << "row 0 is the last filter";
    EXPECT_EQ(rig.changes.count(), 3);

    rig.editor.resetBandwidths();
    EXPECT_EQ(rig.changes.count(), 4);
    rig.editor.resetGains();
    EXPECT_EQ(rig.changes.count(), 5);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(rig.filters[size_t(row)].bandwidth, 100.0);
        EXPECT_EQ(rig.filters[size_t(row)].gain, 1.0);
        EXPECT_EQ(rig.text(row, 2), QStringLiteral("100.0"));
        EXPECT_EQ(rig.text(row, 3), QStringLiteral("1.00"));
    }
}

TEST(FilterParamEditor, ThePopUpReportsEveryChangeAndClosingOnlyAChangedValue)
{
    Rig rig(4);
    rig.show();
    EXPECT_EQ(rig.open(0, 4), nullptr) << "the intensity is read-only";
    rig.table.setCurrentIndex(QModelIndex());

    NumericEditWidget* edit = rig.open(3, 1);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isVisible());
    EXPECT_DOUBLE_EQ(edit->value(), 500.0);
    EXPECT_EQ(rig.changes.count(), 0) << "opening reports nothing";
    edit->spinBox()->setValue(750.0);
    edit->spinBox()->setValue(760.0);
    EXPECT_EQ(rig.changes.count(), 2);
    EXPECT_EQ(rig.filters[0].frequency, 760.0);
    rig.key(Qt::Key_Escape);
    EXPECT_EQ(rig.editor.openEditor(), nullptr);
    EXPECT_EQ(rig.filters[0].frequency, 760.0) << "Escape keeps the value";
    EXPECT_EQ(rig.text(3, 1), QStringLiteral("760.0"));
    EXPECT_EQ(rig.changes.count(), 2) << "the committed value is the stored one";

    // A stored value finer than the cell shows: committing the shown value changes it.
    rig.filters[1].bandwidth = 61.04;
    rig.table.setCurrentIndex(QModelIndex());
    ASSERT_NE(rig.open(2, 2), nullptr);
    rig.key(Qt::Key_Return);
    EXPECT_DOUBLE_EQ(rig.filters[1].bandwidth, 61.0);
    EXPECT_EQ(rig.changes.count(), 3);
}

TEST(FilterParamEditor, TabAndControlArrowsMoveTheEditorAsTheTableSays)
{
    struct Case
    {
        int row, column, key;
        Qt::KeyboardModifiers modifiers;
        int toRow, toColumn;
    } cases[] = {
        {1, 1, Qt::Key_Tab, {}, 1, 2},
        {1, 3, Qt::Key_Tab, {}, 2, 1},          // from the gain column to the row below
        {3, 3, Qt::Key_Tab, {}, 3, 3},          // the last filter row keeps its cell
        {1, 2, Qt::Key_Backtab, {}, 1, 1},
        {1, 1, Qt::Key_Backtab, {}, 0, 3},
        {2, 1, Qt::Key_Tab, Qt::ShiftModifier, 1, 3},
        {0, 1, Qt::Key_Backtab, {}, 0, 1},      // the top row goes nowhere
        {1, 2, Qt::Key_Left, Qt::ControlModifier, 1, 1},
        {1, 1, Qt::Key_Left, Qt::ControlModifier, 1, 1},
        {1, 1, Qt::Key_Right, Qt::ControlModifier, 1, 2},
        {1, 3, Qt::Key_Right, Qt::ControlModifier, 1, 3},
        {2, 2, Qt::Key_Up, Qt::ControlModifier, 1, 2},
        {0, 2, Qt::Key_Up, Qt::ControlModifier, 0, 2},
        {1, 2, Qt::Key_Down, Qt::ControlModifier, 2, 2},
        {3, 2, Qt::Key_Down, Qt::ControlModifier, 3, 2},
        {1, 2, Qt::Key_Left, {}, 1, 2},         // a plain arrow stays in the editor
    };
    for (const Case& c : cases) {
        Rig rig(4);
        rig.show();
        ASSERT_NE(rig.open(c.row, c.column), nullptr);
        rig.key(c.key, c.modifiers);
        EXPECT_EQ(rig.table.currentRow(), c.toRow) << c.row << "," << c.column << " key " << c.key;
        EXPECT_EQ(rig.table.currentColumn(), c.toColumn) << c.row << "," << c.column << " key " << c.key;
        NumericEditWidget* edit = rig.editor.openEditor();
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->isVisible());
        NumericTableItem* item = NumericTableItem::fromIndex(rig.table.model()->index(c.toRow, c.toColumn));
        ASSERT_NE(item, nullptr);
        EXPECT_DOUBLE_EQ(edit->value(), item->text().toDouble()) << "the editor shows the new cell";
    }
}

TEST(FilterParamEditor, APressOnAnotherCellCommitsAndOpensThatCell)
{
    Rig rig(3);
    rig.show();
    NumericEditWidget* edit = rig.open(2, 1);
    ASSERT_NE(edit, nullptr);
    edit->spinBox()->setValue(530.0);
    const QRect target = rig.table.visualRect(rig.table.model()->index(0, 2));
    QTest::mouseClick(rig.table.viewport(), Qt::LeftButton, {}, target.center());
    EXPECT_EQ(rig.filters[0].frequency, 530.0);
    EXPECT_EQ(rig.text(2, 1), QStringLiteral("530.0"));
    EXPECT_EQ(rig.table.currentRow(), 0);
    EXPECT_EQ(rig.table.currentColumn(), 2);
    ASSERT_NE(rig.editor.openEditor(), nullptr);
    EXPECT_NE(rig.editor.openEditor(), edit);
}

} // namespace FilterParamEditorTestDetail
