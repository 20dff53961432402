#pragma once
// Reads a written .xlsx back for the tests: the zip entries (minizip), the sheet names in order,
// and per sheet its cells with their value, formula, style and type, with shared strings and
// rich strings resolved to their plain text.

#include <QMap>
#include <QString>
#include <QStringList>

#include <map>

namespace WorkbookReading {

struct Cell
{
    QString text;    // the shared or inline string, else the number's text
    QString formula; // without "="
    QString type;    // "s", "str", "n" or empty
    int style = 0;
    bool hasValue = false;
    double number() const { return text.toDouble(); }
};

class Workbook
{
public:
    explicit Workbook(const QString& path);
    bool isValid() const { return valid; }

    // The named zip entry's text; empty when missing.
    QString entry(const QString& name) const;
    QStringList entryNames() const { return entries.keys(); }
    QStringList sheetNames() const { return sheets; }
    // The cells of a sheet by reference ("B3").
    const std::map<QString, Cell>& cells(const QString& sheetName) const;
    Cell cell(const QString& sheetName, const QString& reference) const;
    // The chart XML files drawn on a sheet, in drawing order.
    QStringList chartsOf(const QString& sheetName) const;
    // The number format text of a cell style index ("General" for built-in 0).
    QString numberFormatOfStyle(int style) const;
    // The background colour (RRGGBB) of a cell style's fill, empty when none.
    QString fillColorOfStyle(int style) const;
    // The sheet's XML.
    QString sheetXml(const QString& sheetName) const;

private:
    void parse();
    QString sheetPath(const QString& sheetName) const;

    bool valid = false;
    QMap<QString, QString> entries;
    QStringList sheets;
    QStringList sheetTargets;
    QStringList sharedStrings;
    mutable std::map<QString, std::map<QString, Cell>> cellCache;
};

// Column and row of a reference: "AE12" -> 30, 11 (0-based).
QString reference(int row, int column);

} // namespace WorkbookReading
