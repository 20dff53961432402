#pragma once
// Blocks of value columns over a common x column, written to a worksheet with a line or column
// chart beside them: one table alone, several stacked, or several side by side under one chart;
// and a whole one-sheet workbook made from a list of tables. Facade errors pass through.
// The caller's thread does all the work.

#include "export/xlsx/XlsxWriter.h"

#include <QString>

#include <string>
#include <utility>
#include <vector>

template <typename T>
class ExportTable
{
public:
    // r rows of n value columns; with numberRows the x values are 0, 1, ... and their format "0".
    void resize(int columnCount, int rowCount, bool numberRows);

    std::vector<std::string> headers; // header 0 heads the x column
    std::string yAxisTitle;           // empty: header 1
    std::string title;                // empty: the sheet name
    std::string xFormat;
    std::string xAxisFormat;          // side-by-side charts; empty: xFormat
    std::string valueFormat;
    std::vector<T> xValues;
    std::vector<std::string> rowLabels; // written instead of the x values; no chart then
    std::vector<std::vector<T>> columns;
    bool hasRanges = false;
    bool logX = false;
    bool xIsTime = false;
    double yMinimum = 0.0;
    double yMaximum = 0.0;
    std::pair<double, double> xRange{0.0, 0.0};
};

struct ExportChartOptions
{
    int chartType = 1; // 0 none, 2 column chart, anything else a scatter chart with straight lines
    int chartSize = 0; // 0 small, 1 medium, 2 large
    bool blankZeros = false;
    bool sideBySide = false;
};

struct ExportTableBlock
{
    int startRow = 0;
    int rowsWritten = 0;
    int headerColumns = 0;
    int chartHeight = 0;
    xlsxwriter::Chart chart;
};

namespace ExportTables {

template <typename T>
ExportTableBlock writeTable(xlsxwriter::Workbook& workbook, xlsxwriter::Worksheet& sheet, const ExportTable<T>& table,
                            const ExportChartOptions& options, const std::string& sheetName, int startRow,
                            int startColumn);
template <typename T>
void setChartAxes(xlsxwriter::Chart& chart, const ExportTable<T>& table, const std::string& sheetName);
void setXAxisRange(xlsxwriter::Chart& chart, std::pair<double, double> range, bool isTime,
                   const std::string& numberFormat);
// A worksheet named sheetName is added when none is given.
template <typename T>
bool writeTables(xlsxwriter::Workbook& workbook, const std::vector<ExportTable<T>>& tables,
                 const ExportChartOptions& options, const std::string& sheetName, xlsxwriter::Worksheet* sheet,
                 int startRow);
template <typename T>
bool writeTablesSideBySide(xlsxwriter::Workbook& workbook, const std::vector<ExportTable<T>>& tables,
                           const ExportChartOptions& options, const std::string& sheetName,
                           xlsxwriter::Worksheet* sheet, int startRow);
// One sheet "Sheet1". False when an existing file could not be deleted or the workbook could not
// be written (the library reports the latter only when it closes the file).
template <typename T>
bool writeTablesToFile(const QString& path, const std::vector<ExportTable<T>>& tables, const ExportChartOptions& options);
template <typename T>
bool writeTableToFile(const QString& path, const ExportTable<T>& table, const ExportChartOptions& options);
bool writeTableToFile(const QString& path, const ExportTable<float>& table);
// Seconds as a time of day (no date part), as time columns hold them.
xlsxwriter::DateTime secondsAsTimeOfDay(double seconds);
// Catches every error: false then.
bool writeTablesToFileGuarded(const QString& path, const std::vector<ExportTable<float>>& tables,
                              const ExportChartOptions& options);

} // namespace ExportTables
