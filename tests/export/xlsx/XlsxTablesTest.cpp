/*
 * Tests the xlsxwriter facade and the table export by writing real workbooks to a temporary folder
 * and reading them back. A typical test builds tables, opens a workbook, writes, closes it, and
 * only then opens the same path with the reader to compare cells, styles and chart XML. Two
 * classes named Workbook meet here: the unqualified one is the reader, and the writer is spelled
 * xlsxwriter::Workbook. The name helpers are checked directly, without a file.
 */
#include "export/xlsx/ExportTable.h"
#include "export/xlsx/XlsxWriter.h"

#include "WorkbookReader.h"

#include <xlsxwriter.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using WorkbookReading::Workbook;

namespace {

// GoogleTest builds a new fixture for each test, so each has its own folder, which QTemporaryDir
// removes along with its files at the end.
class XlsxFiles : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    QTemporaryDir dir;
};

// The first header names the x column and the others name the value columns in order, so headers
// needs one entry more than columns. All other fields keep their defaults.
ExportTable<double> table(const std::vector<std::string>& headers, std::vector<double> x,
                          std::vector<std::vector<double>> columns)
{
    ExportTable<double> t;
    t.headers = headers;
    t.xValues = std::move(x);
    t.columns = std::move(columns);
    return t;
}

// Returns 0 when the call raises nothing, so a comparison with a nonzero code also fails if no
// error came. Other exception types pass through and fail the test.
int errorCodeOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const xlsxwriter::LxwError& error) {
        EXPECT_STRNE(error.what(), "");
        return error.code();
    }
    return 0;
}

TEST(XlsxNames, ColumnNamesSheetNamesAndReferences)
{
    // The pairs sit where the number of letters changes: 26 + 26 * 26 = 702 columns have one or
    // two letters, so index 701 is "ZZ" and 702 is "AAA". Index 16383 is the last column of a
    // sheet.
    const std::pair<int, const char*> columns[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {30, "AE"}, {701, "ZZ"},
                                                   {702, "AAA"}, {16383, "XFD"}};
    for (const auto& [index, name] : columns)
        EXPECT_EQ(xlsxwriter::columnName(index), name);
    // The column counts from 0 but the rows are given as they appear: 30 becomes "AE", while 2 and
    // 9 stay 2 and 9.
    EXPECT_EQ(xlsxwriter::columnReference("Pitch,_Mean_Pitch", 30, 2, 9), "='Pitch,_Mean_Pitch'!$AE$2:$AE$9");
    EXPECT_EQ(xlsxwriter::quotedSheetName("it's"), "'it''s'");

    // Each case pins one rule: a space or forbidden character becomes one underscore (hence two
    // for "]:"), outer apostrophes go, 40 characters are cut to 31, and an empty title gets a
    // fallback name.
    const std::pair<QString, std::string> sheets[] = {
        {"Average Spectrum", "Average_Spectrum"},
        {"a/b[c]:d*e?f\\g", "a_b_c__d_e_f_g"},
        {"'quoted'", "quoted"},
        {QString(40, QLatin1Char('x')), std::string(31, 'x')},
        {"", "Sheet"},
    };
    for (const auto& [title, name] : sheets)
        EXPECT_EQ(xlsxwriter::sheetNameFromTitle(title), name) << title.toStdString();
}

// Writes one row with a different kind of content in each cell, provokes errors in between, and
// then checks that the file still holds exactly what was accepted.
TEST_F(XlsxFiles, FacadeWritesCellsAndRaisesLibraryErrors)
{
    xlsxwriter::Workbook workbook;
    ASSERT_TRUE(workbook.open(path("cells.xlsx").toStdString()));
    xlsxwriter::Worksheet sheet = workbook.addWorksheet("Data");
    xlsxwriter::Format italic = workbook.addFormat();
    italic.setItalic();
    xlsxwriter::Format percent = workbook.addFormat();
    // A built-in index puts no format code in the file, so this checks the reader's "0.00%" branch
    // for id 10.
    percent.setNumFormatIndex(10);
    xlsxwriter::Format longFormat = workbook.addFormat();
    // 130 characters go in and 127 are expected back below, which pins the length at which the
    // facade cuts a format.
    longFormat.setNumFormat(std::string(130, '0'));
    sheet.writeString(0, 0, "Grüße");
    sheet.writeNumber(0, 1, 2.5, longFormat);
    sheet.writeBlank(0, 2); // no format: nothing is written
    // The last argument is the stored result, 2 * 2.5 = 5. The reader does not calculate, so D1's
    // number can only come from it.
    sheet.writeFormula(0, 3, "=B1*2", percent, 5.0);
    sheet.writeRichString(0, 4, {{"f", italic}, {"o", xlsxwriter::Format()}});
    // A rich string without runs must write no cell, which the count for F1 confirms.
    sheet.writeRichString(0, 5, {});
    // A time without a date is a fraction of a day: 1:30 is 1.5 / 24 = 0.0625.
    sheet.writeDateTime(0, 6, xlsxwriter::DateTime{0, 0, 0, 1, 30, 0.0});
    EXPECT_DOUBLE_EQ(xlsxwriter::dateTimeToNumber({0, 0, 0, 12, 0, 0.0}), 0.5);

    // Both calls use the first index past the sheet's edge: the last valid row is 1048575 and the
    // last valid column 16383.
    EXPECT_EQ(errorCodeOf([&] { sheet.writeNumber(1048576, 0, 1.0); }), LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(errorCodeOf([&] { sheet.writeNumber(0, 16384, 1.0); }), LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
    // The chart has no series, and inserting it must be refused.
    xlsxwriter::Chart empty = workbook.addChart(xlsxwriter::ScatterStraightChart);
    EXPECT_EQ(errorCodeOf([&] { sheet.insertChart(5, 5, empty); }), LXW_ERROR_PARAMETER_VALIDATION);
    // A refused sheet name gives an empty handle; cell calls on it raise instead of crashing.
    xlsxwriter::Worksheet refused = workbook.addWorksheet("bad/name");
    EXPECT_TRUE(refused.isNull());
    EXPECT_NE(errorCodeOf([&] { refused.writeNumber(0, 0, 1.0); }), 0);
    EXPECT_STRNE(xlsxwriter::LxwError(9999).what(), "") << "codes past the library's table still have a text";

    EXPECT_EQ(workbook.close(), 0);
    // Closing again must report success and leave the written file readable.
    EXPECT_EQ(workbook.close(), 0);

    Workbook read(path("cells.xlsx"));
    ASSERT_TRUE(read.isValid());
    EXPECT_EQ(read.sheetNames(), QStringList{"Data"});
    EXPECT_EQ(read.cell("Data", "A1").text, QStringLiteral("Grüße"));
    EXPECT_EQ(read.cell("Data", "B1").number(), 2.5);
    EXPECT_EQ(read.numberFormatOfStyle(read.cell("Data", "B1").style).size(), 127);
    // Uses count() because cell() would return an empty Cell for a missing one and hide the
    // difference.
    EXPECT_EQ(read.cells("Data").count("C1"), 0u);
    EXPECT_EQ(read.cell("Data", "D1").formula, QStringLiteral("B1*2"));
    EXPECT_EQ(read.cell("Data", "D1").number(), 5.0);
    EXPECT_EQ(read.numberFormatOfStyle(read.cell("Data", "D1").style), QStringLiteral("0.00%"));
    EXPECT_EQ(read.cell("Data", "E1").text, QStringLiteral("fo"));
    EXPECT_EQ(read.cells("Data").count("F1"), 0u);
    EXPECT_NEAR(read.cell("Data", "G1").number(), 1.5 / 24.0, 1e-12);
}

// Stacks a short, a long and a one-row table on one sheet. The sheet name has a comma, so each
// chart reference must quote it.
TEST_F(XlsxFiles, StackedTablesReserveChartRowsAndChartsReferenceQuotedSheets)
{
    std::vector<ExportTable<double>> tables;
    tables.push_back(table({"x", "one"}, {1, 2, 3}, {{1.5, 0, 2.0}}));
    // Starts with two empty columns, so that the loop can append to columns[0] and columns[1].
    ExportTable<double> big = table({"x", "a", "b"}, {}, {{}, {}});
    for (int i = 0; i < 100; ++i) {
        big.xValues.push_back(i);
        big.columns[0].push_back(i * 2.0);
        big.columns[1].push_back(i * 3.0);
    }
    // Stores a copy, so the rows must be filled in before this line.
    tables.push_back(big);
    tables.push_back(table({"x", "after"}, {7}, {{8}}));
    tables[0].valueFormat = "";

    xlsxwriter::Workbook workbook;
    ASSERT_TRUE(workbook.open(path("stacked.xlsx").toStdString()));
    const std::string sheetName = "Pitch,_Mean_Pitch";
    ASSERT_TRUE(ExportTables::writeTables(workbook, tables, ExportChartOptions{1, 0, true, false}, sheetName, nullptr, 0));
    ASSERT_EQ(workbook.close(), 0);

    Workbook read(path("stacked.xlsx"));
    const QString sheet = QString::fromStdString(sheetName);
    EXPECT_EQ(read.cell(sheet, "B2").number(), 1.5);
    EXPECT_EQ(read.cells(sheet).count("B3"), 0u) << "blankZeros leaves the zero cell empty";
    EXPECT_EQ(read.numberFormatOfStyle(read.cell(sheet, "B2").style), QStringLiteral("0.00"))
        << "an empty value format is 0.00 for a table alone";
    // 3 rows with a chart reserve 15: the next block starts at row 0 + 15 + 2; 100 rows reserve 100.
    EXPECT_EQ(read.cell(sheet, "A18").text, QStringLiteral("x"));
    EXPECT_EQ(read.cell(sheet, "C18").text, QStringLiteral("b"));
    // The second block starts at row 17 counted from 0, so the third starts at 17 + 100 + 2 = 119,
    // which is sheet row 120.
    EXPECT_EQ(read.cell(sheet, "B120").text, QStringLiteral("after"));

    const QStringList charts = read.chartsOf(sheet);
    // Charts come in drawing order, so charts[i] belongs to tables[i]; even the one-row table gets
    // one.
    ASSERT_EQ(charts.size(), 3);
    EXPECT_TRUE(charts[0].contains(QStringLiteral("<c:f>'Pitch,_Mean_Pitch'!$A$2:$A$4</c:f>"))) << charts[0].toStdString();
    EXPECT_TRUE(charts[0].contains(QStringLiteral("<c:f>'Pitch,_Mean_Pitch'!$B$2:$B$4</c:f>")));
    EXPECT_TRUE(charts[0].contains(QStringLiteral("<c:numCache>"))) << "the library resolved the quoted reference";
    EXPECT_FALSE(charts[0].contains(QStringLiteral("<c:legend>"))) << "one series: no legend";
    EXPECT_TRUE(charts[1].contains(QStringLiteral("<c:legend>")));
    // Column b of the second table: its header is in row 18, so its 100 values fill rows 19 to
    // 118.
    EXPECT_TRUE(charts[1].contains(QStringLiteral("$C$19:$C$118")));
    // The 100-row chart is 30 rows (600 pixels) high, three times the default width.
    const QString drawing = read.entry(QStringLiteral("xl/drawings/drawing1.xml"));
    // Anchors count rows from 0, so 17 is the row of A18, where the second block begins.
    EXPECT_TRUE(drawing.contains(QStringLiteral("<xdr:row>17</xdr:row>"))) << drawing.toStdString();
}

// Two tables of different length share a sheet and a chart; a third, with row labels, goes to
// another sheet of the same workbook and must get no chart.
TEST_F(XlsxFiles, SideBySideTablesShareOneChartAndRowLabelsCancelIt)
{
    std::vector<ExportTable<double>> tables;
    tables.push_back(table({"Frequency (Hz)", "Spectrum"}, {0, 10}, {{-20, -30}}));
    tables.push_back(table({"Frequency (Hz)", "Marker"}, {0, 11, 22}, {{-21, -31, -41}}));
    tables[0].hasRanges = true;
    tables[0].logX = true;
    tables[0].yMinimum = -90;
    tables[0].yMaximum = 0;

    xlsxwriter::Workbook workbook;
    ASSERT_TRUE(workbook.open(path("side.xlsx").toStdString()));
    // The last argument is the start row from 0, so the headers land in sheet row 4 and the data
    // begins in row 5. The first table takes columns A and B, the second C and D.
    ASSERT_TRUE(ExportTables::writeTablesSideBySide(workbook, tables, ExportChartOptions{1, 1, false, true}, "Spectra",
                                                    nullptr, 3));
    std::vector<ExportTable<double>> labelled{table({"", "v"}, {0}, {{1}})};
    labelled[0].rowLabels = {"first"};
    ASSERT_TRUE(ExportTables::writeTablesSideBySide(workbook, labelled, ExportChartOptions{1, 0, false, true},
                                                    "Labels", nullptr, 0));
    ASSERT_EQ(workbook.close(), 0);

    Workbook read(path("side.xlsx"));
    EXPECT_EQ(read.cell("Spectra", "C4").text, QStringLiteral("Frequency (Hz)"));
    EXPECT_EQ(read.cell("Spectra", "D7").number(), -41.0);
    EXPECT_EQ(read.numberFormatOfStyle(read.cell("Spectra", "B5").style), QStringLiteral("General"))
        << "side by side the first table's empty value format stays General";
    const QStringList charts = read.chartsOf("Spectra");
    ASSERT_EQ(charts.size(), 1);
    // The second table keeps its own x column with all three of its rows, although the first table
    // has only two.
    EXPECT_TRUE(charts[0].contains(QStringLiteral("'Spectra'!$C$5:$C$7")));
    EXPECT_TRUE(charts[0].contains(QStringLiteral("<c:legend>"))) << "two tables keep the legend";
    EXPECT_TRUE(charts[0].contains(QStringLiteral("<c:logBase val=\"10\"/>")));
    EXPECT_TRUE(charts[0].contains(QStringLiteral("<c:min val=\"-90\"/>")));
    // The label replaces the x value in the first column, below the header in row 1.
    EXPECT_EQ(read.cell("Labels", "A2").text, QStringLiteral("first"));
    EXPECT_TRUE(read.chartsOf("Labels").isEmpty());
}

// Header 0 names the x column and appears as an axis title, the other headers become series names,
// and the table title becomes the chart title. Each of these places is checked with text that
// starts like a formula.
TEST_F(XlsxFiles, ChartNamesFromTextThatLooksLikeAFormulaStayText)
{
    // Headers as a marker's text may give them: the chart shows them as written, never as a
    // formula or a reference.
    ExportTable<double> t = table({"=cmd|' /C calc'!A0", "=HYPERLINK(\"https://x.example\",\"y\")", "+1", "-2", "@SUM(A1)", "Plain"},
                                  {0, 1}, {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}});
    t.title = "=A1";
    xlsxwriter::Workbook workbook;
    ASSERT_TRUE(workbook.open(path("names.xlsx").toStdString()));
    ASSERT_TRUE(ExportTables::writeTablesSideBySide(workbook, std::vector<ExportTable<double>>{t},
                                                    ExportChartOptions{1, 1, false, true}, "Markers", nullptr, 0));
    ASSERT_EQ(workbook.close(), 0);

    Workbook read(path("names.xlsx"));
    // The cells keep the text as it is, as text.
    EXPECT_EQ(read.cell("Markers", "B1").text, QStringLiteral("=HYPERLINK(\"https://x.example\",\"y\")"));
    // The text alone would not prove it: an empty formula shows that the cell was written as a
    // string.
    EXPECT_TRUE(read.cell("Markers", "B1").formula.isEmpty());
    const QStringList charts = read.chartsOf("Markers");
    ASSERT_EQ(charts.size(), 1);
    const QString& xml = charts[0];
    EXPECT_FALSE(xml.contains(QStringLiteral("HYPERLINK(&quot;https://x.example&quot;,&quot;y&quot;)</c:f>"))) << xml.toStdString();
    // In chart XML a "c:f" element holds a reference or formula and "c:v" a literal value, so none
    // of the names may appear at the start of a "c:f".
    for (const char* formula : {"<c:f>HYPERLINK", "<c:f>A1", "<c:f>cmd", "<c:f>SUM"})
        EXPECT_FALSE(xml.contains(QLatin1String(formula))) << formula << "\n" << xml.toStdString();
    // Only a leading "=" needs the apostrophe: names starting with "+", "-" or "@" are shown as written.
    for (const char* name : {"<c:v>'=HYPERLINK(", "<c:v>+1</c:v>", "<c:v>-2</c:v>", "<c:v>@SUM(A1)</c:v>",
                             "<c:v>Plain</c:v>", "<a:t>'=A1</a:t>", "<a:t>'=cmd|' /C calc'!A0</a:t>"})
        EXPECT_TRUE(xml.contains(QString::fromUtf8(name))) << name << "\n" << xml.toStdString();
    // The reverse check: an apostrophe in front of these names would be visible in the chart.
    for (const char* stray : {"'+1", "'-2", "'@SUM"})
        EXPECT_FALSE(xml.contains(QString::fromUtf8(stray))) << stray << "\n" << xml.toStdString();
}

// Covers the functions that take a path and do the opening and closing themselves, so their return
// value is the only sign of failure. It also exercises the float version of the table.
TEST_F(XlsxFiles, TableFileReportsAWorkbookThatCouldNotBeWritten)
{
    std::vector<ExportTable<float>> tables(1);
    tables[0].resize(1, 4, true);
    tables[0].headers = {"n", "value"};
    tables[0].columns[0] = {1.f, 2.f, 3.f, 4.f};
    // The folder "sub" does not exist yet, so success here means the export creates it.
    EXPECT_TRUE(ExportTables::writeTablesToFile(path("sub/table.xlsx"), tables, ExportChartOptions{}));
    Workbook read(path("sub/table.xlsx"));
    EXPECT_EQ(read.sheetNames(), QStringList{"Sheet1"});
    // The test sets no x values after resize(); the fourth data row, sheet row 5, is expected to
    // hold 3, as x counts from 0.
    EXPECT_EQ(read.cell("Sheet1", "A5").number(), 3.0);
    EXPECT_EQ(read.chartsOf("Sheet1").size(), 1);

    // The folder cannot exist (a file stands in its place): the library fails only at close.
    QFile blocker(path("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(ExportTables::writeTablesToFile(path("file/table.xlsx"), tables, ExportChartOptions{}));
    EXPECT_FALSE(QFile::exists(path("file/table.xlsx")));
    // The guarded variant must report the same failure as false, without letting an exception out.
    EXPECT_FALSE(ExportTables::writeTablesToFileGuarded(path("file/table.xlsx"), tables, ExportChartOptions{}));
}

} // namespace
