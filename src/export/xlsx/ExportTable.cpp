/*
 * Lays out tables of numbers on a worksheet, an x column followed by value columns, and binds
 * charts to those cells. Stacked tables each go through writeTable and get a chart of their own,
 * while side-by-side tables share one chart whose titles and ranges come from the first table. The
 * file functions wrap this: they clear the target, open a workbook, write the tables and close it,
 * and the closing step decides success. Charts refer to cells by sheet name and row, so the layout
 * arithmetic and the references must change together.
 */
#include "export/xlsx/ExportTable.h"

#include "foundation/IO.h"
#include "foundation/Log.h"
#include "foundation/XmlWriter.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

// Negative counts are taken as 0. Cells that already exist keep their values, since vector::resize
// fills only the new ones with 0. There is one header more than value columns, because header 0
// belongs to x. Without numberRows, xFormat is left as it was.
template <typename T>
void ExportTable<T>::resize(int columnCount, int rowCount, bool numberRows)
{
    const size_t n = size_t(std::max(columnCount, 0));
    const size_t r = size_t(std::max(rowCount, 0));
    xValues.resize(r, T(0));
    headers.resize(n + 1);
    columns.resize(n);
    for (std::vector<T>& column : columns)
        column.resize(r, T(0));
    if (numberRows) {
        xFormat = "0";
        for (size_t i = 0; i < r; ++i)
            xValues[i] = T(i);
    }
}

// The member template is defined in this file, so other files can link only against the element
// types listed here.
template class ExportTable<float>;
template class ExportTable<double>;

namespace ExportTables {

namespace ExportTableDetail {

// Seconds as a time of day (no date part).
xlsxwriter::DateTime timeOfDay(double seconds)
{
    xlsxwriter::DateTime value;
    const long whole = long(seconds);
    // 3661.5 seconds give hour 1, minute 3661 % 3600 / 60 = 1 and second 3661.5 - 3600 - 60 = 1.5.
    // The fraction survives only in the seconds, which are therefore taken from the untruncated
    // value.
    value.hour = int32_t(whole / 3600);
    value.minute = int32_t(whole % 3600 / 60);
    value.second = seconds - value.hour * 3600.0 - value.minute * 60.0;
    return value;
}

xlsxwriter::Format numberFormat(xlsxwriter::Workbook& workbook, const std::string& text)
{
    xlsxwriter::Format format = workbook.addFormat();
    // addFormat answers a null format when no workbook is open, and the setters hand their pointer
    // straight to the library, so it is tested first. An empty text leaves the general format.
    if (!format.isNull() && !text.empty())
        format.setNumFormat(text);
    return format;
}

xlsxwriter::Format boldFormat(xlsxwriter::Workbook& workbook)
{
    xlsxwriter::Format format = workbook.addFormat();
    if (!format.isNull())
        format.setBold();
    return format;
}

// Fills the x column with labels, times or plain numbers, in that order of preference, and reports
// the row count through rowsWritten. Labels may differ in number from the x values, so the count
// comes from whichever was written.
template <typename T>
void writeXColumn(xlsxwriter::Worksheet& sheet, const ExportTable<T>& table, const xlsxwriter::Format& headerFormat,
                  int firstDataRow, int column, int& rowsWritten)
{
    if (table.rowLabels.empty()) {
        for (size_t i = 0; i < table.xValues.size(); ++i) {
            const double x = double(table.xValues[i]);
            // No cell format is passed: the format given to the whole column by setColumn decides
            // how the time is shown.
            if (table.xIsTime)
                sheet.writeDateTime(firstDataRow + int(i), column, timeOfDay(x));
            else
                sheet.writeNumber(firstDataRow + int(i), column, x);
        }
        rowsWritten = int(table.xValues.size());
    } else {
        for (size_t i = 0; i < table.rowLabels.size(); ++i)
            sheet.writeString(firstDataRow + int(i), column, table.rowLabels[i], headerFormat);
        rowsWritten = int(table.rowLabels.size());
    }
}

template <typename T>
void writeValueColumn(xlsxwriter::Worksheet& sheet, const std::vector<T>& values, bool blankZeros, int firstDataRow,
                      int column)
{
    for (size_t i = 0; i < values.size(); ++i) {
        const double value = double(values[i]);
        if (blankZeros && value == 0.0)
            sheet.writeBlank(firstDataRow + int(i), column); // no format: the cell stays empty
        else
            sheet.writeNumber(firstDataRow + int(i), column, value);
    }
}

// Chart names come from table headers, which may be a marker's text: the library reads a name
// that starts with "=" as a formula, so such a name is kept as plain text behind an apostrophe.
// A chart title holds no formula otherwise: "+1", "-2" or "@x" are shown as written.
std::string chartText(const std::string& text)
{
    if (!text.empty() && text[0] == '=')
        return "'" + text;
    return text;
}

// Every type but 2 becomes a scatter chart, even 0, so callers test for "no chart" before they
// come here.
xlsxwriter::Chart newChart(xlsxwriter::Workbook& workbook, int chartType)
{
    return workbook.addChart(chartType == 2 ? xlsxwriter::ColumnChart : xlsxwriter::ScatterStraightChart);
}

void addSeries(xlsxwriter::Chart& chart, const std::string& sheetName, int xColumn, int valueColumn,
               int firstDataRow, int count, const std::string& name)
{
    // The side-by-side writer calls this for each column even when no chart was asked for, and
    // relies on this return.
    if (chart.isNull())
        return;
    // 1-based rows; sheet names quoted and real column names, so any sheet and column works.
    const int first1 = firstDataRow + 1;
    // firstDataRow counts from 0: with firstDataRow 1 and 10 values the series covers sheet rows 2
    // to 11, just below the header in row 1.
    const int last1 = firstDataRow + count;
    xlsxwriter::ChartSeries series =
        chart.addSeries(xlsxwriter::columnReference(sheetName, xColumn, first1, last1),
                        xlsxwriter::columnReference(sheetName, valueColumn, first1, last1));
    series.setName(chartText(name));
}

template <typename T>
void setYRange(xlsxwriter::Chart& chart, const ExportTable<T>& table)
{
    // The logarithmic x axis does not depend on the y limits, so it is set even when they are left
    // to the spreadsheet program.
    if (table.logX)
        chart.xAxis().setLogBase(10);
    // Equal limits, such as the default 0 and 0, mean that no y range was given.
    if (table.yMinimum < table.yMaximum) {
        xlsxwriter::ChartAxis y = chart.yAxis();
        y.setMin(table.yMinimum);
        y.setMax(table.yMaximum);
        y.setNumFormat("0");
        chart.xAxis().setCrossing(table.yMinimum);
    }
}

template <typename T>
void setTitles(xlsxwriter::Chart& chart, const ExportTable<T>& table, const std::string& sheetName, bool removeLegend)
{
    // Both axis names come from headers by default, so with fewer than two the chart gets no
    // names, no title and no change to its legend.
    if (table.headers.size() < 2)
        return;
    chart.xAxis().setName(chartText(table.headers[0]));
    chart.yAxis().setName(chartText(table.yAxisTitle.empty() ? table.headers[1] : table.yAxisTitle));
    chart.setTitle(chartText(table.title.empty() ? sheetName : table.title));
    // Position 0 is the library's "no legend".
    if (removeLegend)
        chart.setLegendPosition(0);
}

} // namespace ExportTableDetail

using namespace ExportTableDetail;

// Writes the header in startRow, the data below it and the chart to the right, and returns the
// space taken so that writeTables can place the next table. sheetName must be the name of the
// given sheet, because the chart finds its cells through it.
template <typename T>
ExportTableBlock writeTable(xlsxwriter::Workbook& workbook, xlsxwriter::Worksheet& sheet, const ExportTable<T>& table,
                            const ExportChartOptions& options, const std::string& sheetName, int startRow,
                            int startColumn)
{
    const int d = startRow + 1;
    const int c = startColumn;
    ExportTableBlock block;
    block.startRow = startRow;
    // Starting from the row count makes the space reserved for a table without a chart equal to
    // its data.
    block.chartHeight = int(table.xValues.size());

    const xlsxwriter::Format headerFormat = boldFormat(workbook);
    const xlsxwriter::Format valueFormat =
        numberFormat(workbook, table.valueFormat.empty() ? std::string("0.00") : table.valueFormat);
    for (size_t i = 0; i < table.headers.size(); ++i)
        sheet.writeString(startRow, c + int(i), table.headers[i], headerFormat);
    // The value format goes on the whole span first, x column included. The x column's own format
    // must follow, because the later call replaces the earlier one for that column.
    sheet.setColumn(c, c + int(table.headers.size()), 12, valueFormat);
    if (!table.xFormat.empty())
        sheet.setColumn(c, c, 12, numberFormat(workbook, table.xFormat));
    writeXColumn(sheet, table, headerFormat, d, c, block.rowsWritten);

    // Row labels take the place of the x values, so there are no x cells a series could refer to.
    const bool wantChart = options.chartType != 0 && table.rowLabels.empty();
    for (size_t k = 0; k < table.columns.size(); ++k) {
        const std::vector<T>& values = table.columns[k];
        writeValueColumn(sheet, values, options.blankZeros, d, c + int(k) + 1);
        if (!wantChart)
            continue;
        // The chart is made with the first value column, so a table without value columns never
        // gets one. Short tables still reserve 15 rows for it.
        if (k == 0) {
            block.chart = newChart(workbook, options.chartType);
            block.chartHeight = std::max(block.chartHeight, 15);
        }
        // Headers can be fewer than the columns require; such a series gets an empty name.
        const std::string name = k + 1 < table.headers.size() ? table.headers[k + 1] : std::string();
        addSeries(block.chart, sheetName, c, c + int(k) + 1, d, int(values.size()), name);
    }
    block.headerColumns = int(table.headers.size());
    if (!block.chart.isNull()) {
        setChartAxes(block.chart, table, sheetName);
        xlsxwriter::ChartPlacement placement;
        placement.xScale = 3;
        // The height follows the row count between 15 and 30 rows: 15 rows give 15 * 20 / 288 =
        // 1.04, and 30 or more give 2.08.
        placement.yScale = std::min(block.chartHeight, 30) * 20.0 / 288.0;
        // With three headers from column 0 the chart starts in column 4, leaving column 3 free.
        sheet.insertChart(startRow, c + block.headerColumns + 1, block.chart, placement);
    }
    return block;
}

template <typename T>
void setChartAxes(xlsxwriter::Chart& chart, const ExportTable<T>& table, const std::string& sheetName)
{
    // Set here as well because a table without ranges skips setXAxisRange, and its time axis would
    // lose the format.
    if (table.xIsTime)
        chart.xAxis().setNumFormat(table.xFormat);
    if (table.hasRanges) {
        setXAxisRange(chart, table.xRange, table.xIsTime, table.xFormat);
        setYRange(chart, table);
    }
    setTitles(chart, table, sheetName, table.columns.size() == 1);
}

// Limits arrive in the table's own unit, seconds for a time axis. An empty or reversed range
// leaves the limits automatic, though a time axis has its number format by then.
void setXAxisRange(xlsxwriter::Chart& chart, std::pair<double, double> range, bool isTime, const std::string& format)
{
    xlsxwriter::ChartAxis x = chart.xAxis();
    if (isTime)
        x.setNumFormat(format);
    if (!(range.second > range.first))
        return;
    double low = range.first;
    double high = range.second;
    if (isTime) {
        // Time cells hold fractions of a day, so the limits need the same scale: 21600 seconds
        // become 6:00, which is 0.25.
        low = xlsxwriter::dateTimeToNumber(timeOfDay(low));
        high = xlsxwriter::dateTimeToNumber(timeOfDay(high));
    } else {
        x.setNumFormat(format);
    }
    x.setMin(low);
    x.setMax(high);
}

// Failed cell writes leave as LxwError exceptions, not through the answer, which is true whenever
// the function returns.
template <typename T>
bool writeTables(xlsxwriter::Workbook& workbook, const std::vector<ExportTable<T>>& tables,
                 const ExportChartOptions& options, const std::string& sheetName, xlsxwriter::Worksheet* sheet,
                 int startRow)
{
    if (options.sideBySide)
        return writeTablesSideBySide(workbook, tables, options, sheetName, sheet, startRow);
    xlsxwriter::Worksheet target = sheet ? *sheet : workbook.addWorksheet(sheetName);
    int row = startRow;
    for (const ExportTable<T>& table : tables) {
        const ExportTableBlock block = writeTable(workbook, target, table, options, sheetName, row, 0);
        // Ten rows with a chart reserve 15, so a table starting in row 0 puts the next header in
        // row 17. Without a chart the next header is in row 12, after one empty row.
        row = block.startRow + std::max(block.rowsWritten, block.chartHeight) + 2;
    }
    return true;
}

// Puts the tables next to each other from one common header row and collects all their columns as
// series of a single chart, each series using its own table's x column. The value format is taken
// from the first table for all of them.
template <typename T>
bool writeTablesSideBySide(xlsxwriter::Workbook& workbook, const std::vector<ExportTable<T>>& tables,
                           const ExportChartOptions& options, const std::string& sheetName,
                           xlsxwriter::Worksheet* sheet, int startRow)
{
    xlsxwriter::Worksheet target = sheet ? *sheet : workbook.addWorksheet(sheetName);
    xlsxwriter::Chart chart;
    if (options.chartType != 0)
        chart = newChart(workbook, options.chartType);
    const xlsxwriter::Format headerFormat = boldFormat(workbook);
    const xlsxwriter::Format valueFormat =
        numberFormat(workbook, tables.empty() ? std::string("0.00") : tables.front().valueFormat);
    const int d = startRow + 1;
    int offset = 0;
    bool labels = false;
    for (const ExportTable<T>& table : tables) {
        for (size_t i = 0; i < table.headers.size(); ++i)
            target.writeString(startRow, offset + int(i), table.headers[i], headerFormat);
        // The span reaches one column past the headers. For the next table that is its x column,
        // which its own setColumn call then takes over.
        target.setColumn(offset, offset + int(table.headers.size()), 12, valueFormat);
        if (!table.xFormat.empty())
            target.setColumn(offset, offset, 12, numberFormat(workbook, table.xFormat));
        int rows = 0;
        writeXColumn(target, table, headerFormat, d, offset, rows);
        labels = labels || !table.rowLabels.empty();
        for (size_t k = 0; k < table.columns.size(); ++k) {
            writeValueColumn(target, table.columns[k], options.blankZeros, d, offset + int(k) + 1);
            const std::string name = k + 1 < table.headers.size() ? table.headers[k + 1] : std::string();
            addSeries(chart, sheetName, offset, offset + int(k) + 1, d, int(table.columns[k].size()), name);
        }
        // The step is the header count, so a table with fewer headers than columns would be
        // overlapped by the next one.
        offset += int(table.headers.size());
    }
    // An empty list must stop here, because front() below needs a table.
    if (chart.isNull() || labels || tables.empty())
        return true; // row labels anywhere leave the sheet without its chart
    const ExportTable<T>& first = tables.front();
    if (first.xIsTime)
        chart.xAxis().setNumFormat(first.xFormat);
    if (first.hasRanges) {
        // This replaces the format set just above by xAxisFormat when the table has one, so the
        // axis can show times differently from the cells.
        setXAxisRange(chart, first.xRange, first.xIsTime, first.xAxisFormat.empty() ? first.xFormat : first.xAxisFormat);
        setYRange(chart, first);
    }
    xlsxwriter::ChartPlacement placement;
    switch (options.chartSize) {
    case 0: placement.xScale = 1; placement.yScale = 1; break;
    case 1: placement.xScale = 2; placement.yScale = 1.5; break;
    case 2: placement.xScale = 3; placement.yScale = 2; break;
    default: break;
    }
    // The legend goes only when the whole chart holds a single series.
    setTitles(chart, first, sheetName, first.columns.size() == 1 && tables.size() == 1);
    target.insertChart(d, offset + 1, chart, placement);
    return true;
}

xlsxwriter::DateTime secondsAsTimeOfDay(double seconds)
{
    return timeOfDay(seconds);
}

// Returns false for a target that cannot be replaced, opened or saved, but lets errors from the
// cell writes pass as exceptions.
template <typename T>
bool writeTablesToFile(const QString& path, const std::vector<ExportTable<T>>& tables, const ExportChartOptions& options)
{
    // Must be declared before the workbook: locals are destroyed in reverse order, so the
    // workbook's closing still formats its numbers with a decimal point.
    ScopedCLocale cLocale;
    IO::removeFile(path);
    // A file still there after the removal, for instance one held open by another program, ends
    // the export before anything is built.
    if (QFileInfo::exists(path)) {
        logDebug("target file could not be opened for writing");
        return false;
    }
    IO::makeParentFolder(path, false);
    xlsxwriter::Workbook workbook; // closed on the way out, inside the locale section
    if (!workbook.open(path.toStdString()))
        return false;
    const bool written = writeTables(workbook, tables, options, "Sheet1", nullptr, 0);
    // The library creates the file only now: a failure here means there is no workbook.
    const int closed = workbook.close();
    if (closed != 0)
        logError(QStringLiteral("Could not write the spreadsheet '%1': %2")
                     .arg(path, QString::fromUtf8(xlsxwriter::LxwError(closed).what())));
    return written && closed == 0;
}

template <typename T>
bool writeTableToFile(const QString& path, const ExportTable<T>& table, const ExportChartOptions& options)
{
    return writeTablesToFile(path, std::vector<ExportTable<T>>{table}, options);
}

bool writeTableToFile(const QString& path, const ExportTable<float>& table)
{
    // Stacked layout with a scatter chart. The size 0 has no effect, as only the side-by-side
    // layout reads chartSize.
    return writeTableToFile(path, table, ExportChartOptions{1, 0, false, false});
}

// For callers that cannot handle exceptions: an LxwError thrown by a cell write becomes false,
// like the failures writeTablesToFile reports itself.
bool writeTablesToFileGuarded(const QString& path, const std::vector<ExportTable<float>>& tables,
                              const ExportChartOptions& options)
{
    try {
        return writeTablesToFile(path, tables, options);
    } catch (...) {
        logDebug("error");
        return false;
    }
}

// The templates' bodies are in this file, so each one the header offers needs its line in this
// list, or callers elsewhere will not link.
#define QD_EXPORT_TABLE_INSTANTIATE(T)                                                                               \
    template ExportTableBlock writeTable<T>(xlsxwriter::Workbook&, xlsxwriter::Worksheet&, const ExportTable<T>&,  \
                                            const ExportChartOptions&, const std::string&, int, int);                \
    template void setChartAxes<T>(xlsxwriter::Chart&, const ExportTable<T>&, const std::string&);                   \
    template bool writeTables<T>(xlsxwriter::Workbook&, const std::vector<ExportTable<T>>&,                         \
                                 const ExportChartOptions&, const std::string&, xlsxwriter::Worksheet*, int);       \
    template bool writeTablesSideBySide<T>(xlsxwriter::Workbook&, const std::vector<ExportTable<T>>&,               \
                                           const ExportChartOptions&, const std::string&, xlsxwriter::Worksheet*,   \
                                           int);                                                                     \
    template bool writeTablesToFile<T>(const QString&, const std::vector<ExportTable<T>>&, const ExportChartOptions&); \
    template bool writeTableToFile<T>(const QString&, const ExportTable<T>&, const ExportChartOptions&);

QD_EXPORT_TABLE_INSTANTIATE(float)
QD_EXPORT_TABLE_INSTANTIATE(double)

#undef QD_EXPORT_TABLE_INSTANTIATE

} // namespace ExportTables
