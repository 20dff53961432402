/*
 * Wraps the C library libxlsxwriter in small handle classes that carry its raw pointers. The
 * workbook owns what is made through it: closing writes the file and frees the sheets, formats and
 * charts, so no handle may be used afterwards. Worksheet calls turn the library's error codes into
 * LxwError, whereas opening and closing report through their return values. The reference helpers
 * at the end build the names and cell ranges that charts need.
 */
#include "export/xlsx/XlsxWriter.h"

#include <xlsxwriter.h>

#include <QString>

#include <algorithm>

namespace xlsxwriter {

namespace XlsxWriterDetail {

// The library's messages, read once; a code past its table gets a text of our own so that no
// lookup ever reads outside it.
const char* messageFor(int code)
{
    if (code >= 0 && code < int(LXW_MAX_ERRNO))
        return lxw_strerror(static_cast<lxw_error>(code));
    return "Unknown spreadsheet writer error.";
}

// Failure leaves only as an exception, so the int that the worksheet methods return is 0 whenever
// they return at all.
int check(lxw_error code)
{
    if (code != LXW_NO_ERROR)
        throw LxwError(int(code));
    return 0;
}

lxw_datetime toLibrary(const DateTime& value)
{
    lxw_datetime result;
    result.year = value.year;
    result.month = value.month;
    result.day = value.day;
    result.hour = value.hour;
    result.min = value.minute;
    result.sec = value.second;
    return result;
}

} // namespace XlsxWriterDetail

using XlsxWriterDetail::check;

LxwError::LxwError(int code) : errorCode(code), text(XlsxWriterDetail::messageFor(code)) {}

double dateTimeToNumber(const DateTime& dateTime)
{
    lxw_datetime value = XlsxWriterDetail::toLibrary(dateTime);
    return lxw_datetime_to_excel_datetime(&value);
}

// ---- Format

void Format::setBold() { format_set_bold(p); }
void Format::setItalic() { format_set_italic(p); }
void Format::setTextWrap() { format_set_text_wrap(p); }

void Format::setFontScript(int script)
{
    // 1 is superscript and 2 subscript; other values leave the format unchanged.
    if (script == 1 || script == 2)
        format_set_font_script(p, uint8_t(script));
}

void Format::setAlign(int align)
{
    // The range is tested before the cast, since 257 would otherwise wrap to 1 and pass as left
    // alignment.
    if (align >= 1 && align <= 12)
        format_set_align(p, uint8_t(align));
}

// The mask drops a possible alpha byte: 0xFF112233 becomes 0x112233.
void Format::setFontColor(uint32_t rgb) { format_set_font_color(p, lxw_color_t(rgb & 0xFFFFFFu)); }
void Format::setBgColor(uint32_t rgb) { format_set_bg_color(p, lxw_color_t(rgb & 0xFFFFFFu)); }

void Format::setNumFormat(const std::string& numberFormat)
{
    // The library keeps the format text in a 128-byte field, so 127 bytes and the terminator fit.
    format_set_num_format(p, numberFormat.substr(0, 127).c_str());
}

void Format::setNumFormatIndex(int index) { format_set_num_format_index(p, uint8_t(index)); }

// ---- Charts

void ChartAxis::setName(const std::string& name) { chart_axis_set_name(p, name.c_str()); }
void ChartAxis::setNumFormat(const std::string& numberFormat) { chart_axis_set_num_format(p, numberFormat.c_str()); }
void ChartAxis::setMin(double value) { chart_axis_set_min(p, value); }
void ChartAxis::setMax(double value) { chart_axis_set_max(p, value); }
// Clamped before narrowing to 16 bits, where 65546 would wrap to 10.
void ChartAxis::setLogBase(int base) { chart_axis_set_log_base(p, uint16_t(std::clamp(base, 0, 1000))); }
void ChartAxis::setCrossing(double value) { chart_axis_set_crossing(p, value); }

void ChartSeries::setName(const std::string& name)
{
    // The library can refuse a series and answer null; naming it is then skipped.
    if (p)
        chart_series_set_name(p, name.c_str());
}

ChartSeries Chart::addSeries(const std::string& categories, const std::string& values)
{
    // An empty text is passed as null, the library's way of saying that no range is given.
    return ChartSeries(chart_add_series(p, categories.empty() ? nullptr : categories.c_str(),
                                        values.empty() ? nullptr : values.c_str()));
}

void Chart::setTitle(const std::string& title) { chart_title_set_name(p, title.c_str()); }
void Chart::setLegendPosition(int position) { chart_legend_set_position(p, uint8_t(position)); }
ChartAxis Chart::xAxis() const { return ChartAxis(p ? p->x_axis : nullptr); }
ChartAxis Chart::yAxis() const { return ChartAxis(p ? p->y_axis : nullptr); }

// ---- Worksheet

lxw_worksheet* Worksheet::sheet() const
{
    // addWorksheet answers a null handle when the workbook is not open or the library refuses the
    // name. That shows up here, at the first write, as an exception.
    if (!p)
        throw LxwError(int(LXW_ERROR_NULL_PARAMETER_IGNORED));
    return p;
}

// Rows and columns count from 0. The library refuses positions outside the sheet and texts over
// 32767 characters, and both end in an LxwError.
int Worksheet::writeString(int row, int column, const std::string& text, const Format& format)
{
    return check(worksheet_write_string(sheet(), lxw_row_t(row), lxw_col_t(column), text.c_str(), format.get()));
}

int Worksheet::writeNumber(int row, int column, double value, const Format& format)
{
    return check(worksheet_write_number(sheet(), lxw_row_t(row), lxw_col_t(column), value, format.get()));
}

int Worksheet::writeBlank(int row, int column, const Format& format)
{
    return check(worksheet_write_blank(sheet(), lxw_row_t(row), lxw_col_t(column), format.get()));
}

int Worksheet::writeDateTime(int row, int column, const DateTime& value, const Format& format)
{
    lxw_datetime libraryValue = XlsxWriterDetail::toLibrary(value);
    return check(worksheet_write_datetime(sheet(), lxw_row_t(row), lxw_col_t(column), &libraryValue, format.get()));
}

// The library does not calculate: cachedResult is the value stored with the formula, shown by
// programs that do not recalculate.
int Worksheet::writeFormula(int row, int column, const std::string& formula, const Format& format, double cachedResult)
{
    return check(worksheet_write_formula_num(sheet(), lxw_row_t(row), lxw_col_t(column), formula.c_str(),
                                             format.get(), cachedResult));
}

// The library wants at least two fragments, none of them empty; otherwise its error code is
// thrown. No parts at all is accepted and writes nothing.
int Worksheet::writeRichString(int row, int column, const std::vector<RichStringPart>& parts, const Format& format)
{
    lxw_worksheet* target = sheet();
    if (parts.empty())
        return 0;
    // Sized in full up front, because pointers to the elements are collected below and a
    // reallocation would leave them dangling.
    std::vector<lxw_rich_string_tuple> tuples(parts.size());
    std::vector<lxw_rich_string_tuple*> pointers;
    pointers.reserve(parts.size() + 1);
    for (size_t i = 0; i < parts.size(); ++i) {
        tuples[i].format = parts[i].format.get();
        tuples[i].string = const_cast<char*>(parts[i].text.c_str());
        pointers.push_back(&tuples[i]);
    }
    // The library finds the end of the list by this null entry.
    pointers.push_back(nullptr);
    return check(worksheet_write_rich_string(target, lxw_row_t(row), lxw_col_t(column), pointers.data(), format.get()));
}

int Worksheet::setColumn(int firstColumn, int lastColumn, double width, const Format& format, const ColumnOptions& options)
{
    lxw_row_col_options libraryOptions;
    libraryOptions.hidden = options.hidden;
    libraryOptions.level = options.level;
    libraryOptions.collapsed = options.collapsed;
    return check(worksheet_set_column_opt(sheet(), lxw_col_t(firstColumn), lxw_col_t(lastColumn), width, format.get(),
                                          &libraryOptions));
}

// A range of a single cell is refused by the library and throws.
int Worksheet::mergeRange(int firstRow, int firstColumn, int lastRow, int lastColumn, const std::string& text,
                          const Format& format)
{
    return check(worksheet_merge_range(sheet(), lxw_row_t(firstRow), lxw_col_t(firstColumn), lxw_row_t(lastRow),
                                       lxw_col_t(lastColumn), text.c_str(), format.get()));
}

int Worksheet::insertChart(int row, int column, const Chart& chart, const ChartPlacement& placement)
{
    // Zeroed first so that the options not set here keep the library's defaults. The library
    // accepts each chart for one insertion only.
    lxw_chart_options options = {};
    options.x_offset = placement.xOffset;
    options.y_offset = placement.yOffset;
    options.x_scale = placement.xScale;
    options.y_scale = placement.yScale;
    return check(worksheet_insert_chart_opt(sheet(), lxw_row_t(row), lxw_col_t(column), chart.get(), &options));
}

int Worksheet::freezePanes(int row, int column)
{
    worksheet_freeze_panes(sheet(), lxw_row_t(row), lxw_col_t(column));
    // The library call returns no code, so there is nothing to check.
    return 0;
}

// ---- Workbook

Workbook::~Workbook()
{
    // The result is lost here; whoever needs to know whether the file was written calls close()
    // first.
    close();
}

bool Workbook::open(const std::string& path)
{
    // Finishes a workbook still open from before. The new file is not created yet, so an
    // unwritable path surfaces in close(), not here.
    close();
    p = workbook_new_opt(path.c_str(), nullptr);
    return p != nullptr;
}

int Workbook::close()
{
    if (!p)
        return 0;
    lxw_workbook* workbook = p;
    // Cleared before the call, so a second close() or the destructor finds nothing to do and the
    // freed workbook is not touched again.
    p = nullptr;
    return int(workbook_close(workbook));
}

Worksheet Workbook::addWorksheet(const std::string& name)
{
    return Worksheet(p ? workbook_add_worksheet(p, name.c_str()) : nullptr);
}

Format Workbook::addFormat()
{
    return Format(p ? workbook_add_format(p) : nullptr);
}

Chart Workbook::addChart(int type)
{
    return Chart(p ? workbook_add_chart(p, uint8_t(type)) : nullptr);
}

// ---- Reference texts

std::string columnName(int column)
{
    std::string name;
    // Letters are base 26 without a zero, hence the n - 1. Column 27 starts as n = 28 and gives B,
    // then n = 1 gives A in front: "AB". Column 25 is "Z" and 26 is "AA".
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        name.insert(name.begin(), char('A' + (n - 1) % 26));
    return name;
}

std::string quotedSheetName(const std::string& name)
{
    std::string quoted = "'";
    for (char c : name) {
        quoted += c;
        // Inside the quotes an apostrophe is written twice: it's becomes 'it''s'.
        if (c == '\'')
            quoted += '\'';
    }
    return quoted + "'";
}

// Columns count from 0 but rows from 1: column 1 with rows 2 to 11 on Sheet1 gives
// ='Sheet1'!$B$2:$B$11.
std::string columnReference(const std::string& sheetName, int column, int firstRow1, int lastRow1)
{
    const std::string letters = columnName(column);
    return "=" + quotedSheetName(sheetName) + "!$" + letters + "$" + std::to_string(firstRow1) + ":$" + letters + "$" +
           std::to_string(lastRow1);
}

// Makes a title acceptable as a sheet name: "Pitch: mean" becomes "Pitch__mean". Different titles
// can end up equal, as "A:B" and "A B" do, and keeping names unique is left to the caller.
std::string sheetNameFromTitle(const QString& title)
{
    QString name = title;
    for (QChar& c : name) {
        if (c == QLatin1Char(' ') || QStringLiteral("[]:*?/\\").contains(c))
            c = QLatin1Char('_');
    }
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    if (name.size() > 31)
        name.truncate(31);
    // The cut to 31 characters can leave an apostrophe at the end, so the end is trimmed once
    // more.
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    if (name.isEmpty())
        name = QStringLiteral("Sheet");
    return name.toStdString();
}

} // namespace xlsxwriter
