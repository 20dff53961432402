#pragma once
// A thin layer over libxlsxwriter: value handles for the library's objects, UTF-8 texts, and
// every failing cell-level call raised as xlsxwriter::LxwError with the library's own message.
// A workbook and its handles belong to one thread at a time.
//
// Handles other than the workbook only point into their workbook and die with it. A handle may
// hold nothing when the library refused to make the object (a bad sheet name, no memory); cell
// calls on such a handle raise LxwError instead of reaching the library.

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;
struct lxw_chart;
struct lxw_chart_axis;
struct lxw_chart_series;

class QString;

namespace xlsxwriter {

class LxwError : public std::exception
{
public:
    // The library's text for the code; codes the library does not know get a text of their own.
    explicit LxwError(int code);
    const char* what() const noexcept override { return text; }
    int code() const { return errorCode; }

private:
    int errorCode;
    const char* text;
};

// A time of day alone when year, month and day are all 0.
struct DateTime
{
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    double second = 0.0;
};

// Days since the 1900 epoch; a time of day alone gives the fraction of a day.
double dateTimeToNumber(const DateTime& dateTime);

class Format
{
public:
    Format() = default;
    explicit Format(lxw_format* format) : p(format) {}
    bool isNull() const { return p == nullptr; }
    lxw_format* get() const { return p; }

    void setBold();
    void setItalic();
    void setTextWrap();
    // 1 superscript, 2 subscript; other values are ignored.
    void setFontScript(int script);
    // The library's numbering: 1-7 horizontal, 8-12 vertical; other values are ignored.
    void setAlign(int align);
    void setFontColor(uint32_t rgb);
    void setBgColor(uint32_t rgb);
    // Texts longer than 127 characters are cut to 127.
    void setNumFormat(const std::string& numberFormat);
    void setNumFormatIndex(int index);

private:
    lxw_format* p = nullptr;
};

struct RichStringPart
{
    std::string text;
    Format format;
};

struct ColumnOptions
{
    uint8_t hidden = 0;
    uint8_t level = 0;
    uint8_t collapsed = 0;
};

// A scale of 0 means 1; the library's default chart is 480 x 288 pixels.
struct ChartPlacement
{
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    double xScale = 0.0;
    double yScale = 0.0;
};

class ChartAxis
{
public:
    ChartAxis() = default;
    explicit ChartAxis(lxw_chart_axis* axis) : p(axis) {}
    void setName(const std::string& name);
    void setNumFormat(const std::string& numberFormat);
    void setMin(double value);
    void setMax(double value);
    void setLogBase(int base);
    void setCrossing(double value);

private:
    lxw_chart_axis* p = nullptr;
};

class ChartSeries
{
public:
    ChartSeries() = default;
    explicit ChartSeries(lxw_chart_series* series) : p(series) {}
    bool isNull() const { return p == nullptr; }
    void setName(const std::string& name);

private:
    lxw_chart_series* p = nullptr;
};

enum ChartType : int
{
    ColumnChart = 7,
    ScatterStraightChart = 16,
};

class Chart
{
public:
    Chart() = default;
    explicit Chart(lxw_chart* chart) : p(chart) {}
    bool isNull() const { return p == nullptr; }
    lxw_chart* get() const { return p; }

    // An empty categories reference makes a series of values only.
    ChartSeries addSeries(const std::string& categories, const std::string& values);
    void setTitle(const std::string& title);
    // The library's legend position; 0 removes the legend.
    void setLegendPosition(int position);
    ChartAxis xAxis() const;
    ChartAxis yAxis() const;

private:
    lxw_chart* p = nullptr;
};

// Each operation answers 0 or raises LxwError with the library's code.
class Worksheet
{
public:
    Worksheet() = default;
    explicit Worksheet(lxw_worksheet* sheet) : p(sheet) {}
    bool isNull() const { return p == nullptr; }

    int writeString(int row, int column, const std::string& text, const Format& format = Format());
    int writeNumber(int row, int column, double value, const Format& format = Format());
    // Without a format the cell stays empty.
    int writeBlank(int row, int column, const Format& format = Format());
    int writeDateTime(int row, int column, const DateTime& value, const Format& format = Format());
    int writeFormula(int row, int column, const std::string& formula, const Format& format, double cachedResult);
    // An empty list writes nothing.
    int writeRichString(int row, int column, const std::vector<RichStringPart>& parts, const Format& format = Format());
    int setColumn(int firstColumn, int lastColumn, double width, const Format& format = Format(),
                  const ColumnOptions& options = ColumnOptions());
    int mergeRange(int firstRow, int firstColumn, int lastRow, int lastColumn, const std::string& text,
                   const Format& format = Format());
    int insertChart(int row, int column, const Chart& chart, const ChartPlacement& placement = ChartPlacement());
    int freezePanes(int row, int column);

private:
    lxw_worksheet* sheet() const;
    lxw_worksheet* p = nullptr;
};

// Owns its library workbook until close. Not copyable: one owner closes it.
class Workbook
{
public:
    Workbook() = default;
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // The file is written only by close; an unwritable path shows there. False when the library
    // could not even start a workbook.
    bool open(const std::string& path);
    bool isOpen() const { return p != nullptr; }
    // The library's result code; 0 for an empty handle. The handle is empty afterwards.
    int close();

    // These pass the library's refusal through as an empty handle.
    Worksheet addWorksheet(const std::string& name);
    Format addFormat();
    Chart addChart(int type);

private:
    lxw_workbook* p = nullptr;
};

// ---- Reference texts for charts and formulas

// A, B, ... Z, AA, ... XFD for 0-based column indices.
std::string columnName(int column);
// The sheet name quoted for a reference: 'name' with inner apostrophes doubled.
std::string quotedSheetName(const std::string& name);
// "='Sheet'!$B$2:$B$10" for a column over 1-based rows.
std::string columnReference(const std::string& sheetName, int column, int firstRow1, int lastRow1);
// A valid sheet name made from a title: blanks become underscores, characters Excel forbids
// ([]:*?/\) become underscores, apostrophes at either end are dropped, at most 31 characters.
std::string sheetNameFromTitle(const QString& title);

} // namespace xlsxwriter
