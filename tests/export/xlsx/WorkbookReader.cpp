/*
 * Unpacks an .xlsx into memory once and answers later questions from the decoded text. The
 * constructor copies the zip entries into a map, then parse() fills the parallel lists of sheet
 * names and sheet paths, and the shared strings that cells() looks up. Queries go from a sheet
 * name through its path to the sheet's XML, and chartsOf() follows relationship files from sheet
 * to drawing to chart. Cell maps are cached per sheet, while the style lookups scan the styles XML
 * again on each call. Missing entries, sheets and cells give empty results, not errors.
 */
#include "WorkbookReader.h"

#include <minizip/unzip.h>

#include <QByteArray>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>

namespace WorkbookReading {

namespace {

// "xl/worksheets/sheet1.xml" gives "xl/worksheets/_rels/sheet1.xml.rels", the place where the
// package format keeps the relationships of a part.
QString relsOf(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return path.left(slash) + QStringLiteral("/_rels/") + path.mid(slash + 1) + QStringLiteral(".rels");
}

// Targets of a relationship file, by id, resolved against the folder of the owning part.
QMap<QString, QString> relationTargets(const QString& relsXml, const QString& ownerPath)
{
    QMap<QString, QString> targets;
    const QString folder = ownerPath.left(ownerPath.lastIndexOf(QLatin1Char('/')));
    QXmlStreamReader xml(relsXml);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("Relationship"))
            continue;
        const QString target = xml.attributes().value(QLatin1String("Target")).toString();
        QStringList clean;
        // Walks the joined path so that ".." drops the folder before it: from "xl/worksheets",
        // "../drawings/drawing1.xml" becomes "xl/drawings/drawing1.xml". The result must match a
        // zip entry name exactly, because entry() compares plain strings.
        for (const QString& part : (folder + QLatin1Char('/') + target).split(QLatin1Char('/'))) {
            if (part == QLatin1String(".."))
                clean.removeLast();
            else if (!part.isEmpty() && part != QLatin1String("."))
                clean << part;
        }
        targets.insert(xml.attributes().value(QLatin1String("Id")).toString(), clean.join(QLatin1Char('/')));
    }
    return targets;
}

} // namespace

// Turns a 0-based row and column into a cell reference: (11, 30) gives "AE12".
QString reference(int row, int column)
{
    QString letters;
    // Letters have no zero digit, so each round takes 1 off before dividing. Column 30 starts as n
    // = 31: 30 % 26 = 4 gives "E", then n = 30 / 26 = 1 gives "A" in front of it.
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar('A' + (n - 1) % 26));
    return letters + QString::number(row + 1);
}

// Any failure ends the reading early and keeps the entries read so far. Whether the workbook is
// valid depends only on xl/workbook.xml being among them, and parse() runs only in that case.
Workbook::Workbook(const QString& path)
{
    unzFile zip = unzOpen64(QFileInfo(path).absoluteFilePath().toUtf8().constData());
    if (!zip)
        return;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        if (unzOpenCurrentFile(zip) != UNZ_OK)
            break;
        QByteArray data(qsizetype(info.uncompressed_size), '\0');
        // The buffer has the full uncompressed size, so one call can read the whole entry. An
        // error comes back as a negative count and fails the size comparison too.
        const int read = unzReadCurrentFile(zip, data.data(), unsigned(data.size()));
        unzCloseCurrentFile(zip);
        if (read != data.size())
            break;
        entries.insert(QString::fromUtf8(name), QString::fromUtf8(data));
    }
    // The breaks above also arrive here, so the handle is released on failure as well.
    unzClose(zip);
    valid = entries.contains(QStringLiteral("xl/workbook.xml"));
    if (valid)
        parse();
}

QString Workbook::entry(const QString& name) const
{
    return entries.value(name);
}

// Needs the entries to be loaded. Sheets are linked to their files through relationship ids, so
// the targets are resolved before the sheet list is read.
void Workbook::parse()
{
    const QMap<QString, QString> targets =
        relationTargets(entry(QStringLiteral("xl/_rels/workbook.xml.rels")), QStringLiteral("xl/workbook.xml"));
    QXmlStreamReader xml(entry(QStringLiteral("xl/workbook.xml")));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("sheet")) {
            // Both lists grow together, with an empty path for an unknown id, so that one index
            // serves both in sheetPath(). The attribute is looked up with its prefix, "r:id",
            // whereas name() gives element names without one.
            sheets << xml.attributes().value(QLatin1String("name")).toString();
            sheetTargets << targets.value(xml.attributes().value(QLatin1String("r:id")).toString());
        }
    }
    QXmlStreamReader strings(entry(QStringLiteral("xl/sharedStrings.xml")));
    QString current;
    bool inItem = false;
    while (!strings.atEnd()) {
        strings.readNext();
        if (strings.isStartElement() && strings.name() == QLatin1String("si")) {
            inItem = true;
            current.clear();
        } else if (strings.isStartElement() && strings.name() == QLatin1String("t") && inItem) {
            // A rich string has one "t" per run, so the runs are joined until the item ends.
            current += strings.readElementText();
        } else if (strings.isEndElement() && strings.name() == QLatin1String("si")) {
            // Empty items are appended too: cells refer to shared strings by position, and a
            // skipped item would shift all later ones.
            sharedStrings << current;
            inItem = false;
        }
    }
}

// An unknown sheet gives an empty path, which sheetXml() then turns into empty XML.
QString Workbook::sheetPath(const QString& sheetName) const
{
    const int index = int(sheets.indexOf(sheetName));
    return index < 0 ? QString() : sheetTargets.value(index);
}

QString Workbook::sheetXml(const QString& sheetName) const
{
    return entry(sheetPath(sheetName));
}

// Parses a sheet on its first request and keeps the map. The returned reference stays valid when
// other sheets are cached later, since std::map does not move its elements.
const std::map<QString, Cell>& Workbook::cells(const QString& sheetName) const
{
    auto found = cellCache.find(sheetName);
    if (found != cellCache.end())
        return found->second;
    std::map<QString, Cell>& result = cellCache[sheetName];
    QXmlStreamReader xml(sheetXml(sheetName));
    QString ref;
    Cell cell;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("c")) {
            ref = xml.attributes().value(QLatin1String("r")).toString();
            cell = Cell();
            cell.type = xml.attributes().value(QLatin1String("t")).toString();
            cell.style = xml.attributes().value(QLatin1String("s")).toInt();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("v")) {
            // The type was read from the enclosing "c" start tag, so it is already known here. For
            // "s" the value is only an index: "4" stands for the fifth shared string.
            cell.text = xml.readElementText();
            cell.hasValue = true;
            if (cell.type == QLatin1String("s"))
                cell.text = sharedStrings.value(cell.text.toInt());
        } else if (xml.isStartElement() && xml.name() == QLatin1String("f")) {
            cell.formula = xml.readElementText();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("t")) {
            // Inline strings carry their text in "t" elements, one per run, hence the appending.
            cell.text += xml.readElementText();
            cell.hasValue = true;
        } else if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
            // Stored at the end tag, once value and formula are known. A cell with only a style is
            // stored too, with hasValue false.
            result[ref] = cell;
        }
    }
    return result;
}

// An absent cell comes back as a default Cell; to tell absent from empty, use count() on cells().
Cell Workbook::cell(const QString& sheetName, const QString& ref) const
{
    const std::map<QString, Cell>& all = cells(sheetName);
    auto found = all.find(ref);
    return found == all.end() ? Cell() : found->second;
}

QStringList Workbook::chartsOf(const QString& sheetName) const
{
    const QString path = sheetPath(sheetName);
    QStringList charts;
    for (const QString& drawing : relationTargets(entry(relsOf(path)), path)) {
        // A sheet's relationships can point to other kinds of parts, so only targets in a drawings
        // folder are followed.
        if (!drawing.contains(QLatin1String("drawings/")))
            continue;
        const QMap<QString, QString> chartTargets = relationTargets(entry(relsOf(drawing)), drawing);
        // Relationship ids rId1, rId2 ... follow the drawing order.
        QStringList ids = chartTargets.keys();
        // The map's keys are sorted as text, which puts "rId10" before "rId2". Comparing the
        // number after the three letters puts 2 before 10.
        std::sort(ids.begin(), ids.end(), [](const QString& a, const QString& b) {
            return a.mid(3).toInt() < b.mid(3).toInt();
        });
        for (const QString& id : ids)
            charts << entry(chartTargets.value(id));
    }
    return charts;
}

// The style is a position in cellXfs, whose "xf" gives a format id, and the id leads to a custom
// code or a built-in format. An index out of range gives id 0.
QString Workbook::numberFormatOfStyle(int style) const
{
    const QString styles = entry(QStringLiteral("xl/styles.xml"));
    QMap<int, QString> custom;
    QList<int> xfFormats;
    QXmlStreamReader xml(styles);
    // "xf" elements also occur in cellStyleXfs; counting those would shift the style indexes.
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("numFmt"))
            custom.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                          xml.attributes().value(QLatin1String("formatCode")).toString());
        else if (xml.isStartElement() && xml.name() == QLatin1String("cellXfs"))
            inCellXfs = true;
        else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs"))
            inCellXfs = false;
        else if (inCellXfs && xml.isStartElement() && xml.name() == QLatin1String("xf"))
            xfFormats << xml.attributes().value(QLatin1String("numFmtId")).toInt();
    }
    const int id = xfFormats.value(style);
    if (custom.contains(id))
        return custom.value(id);
    if (id == 0)
        return QStringLiteral("General");
    if (id == 10)
        return QStringLiteral("0.00%");
    // Other built-in ids have no text in the file, so they are returned as a marker, such as
    // "builtin:2".
    return QStringLiteral("builtin:%1").arg(id);
}

// Goes from the style's position in cellXfs to a fill id, and from there to the fill's colour at
// that position.
QString Workbook::fillColorOfStyle(int style) const
{
    const QString styles = entry(QStringLiteral("xl/styles.xml"));
    QStringList fills;
    QList<int> xfFills;
    QXmlStreamReader xml(styles);
    bool inFill = false;
    bool inCellXfs = false;
    QString color;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("fill")) {
            inFill = true;
            color.clear();
        } else if (inFill && xml.isStartElement() && xml.name() == QLatin1String("fgColor")) {
            // The attribute holds alpha before the colour, so "FFFF0000" becomes "FF0000".
            color = xml.attributes().value(QLatin1String("rgb")).toString().right(6);
        } else if (xml.isEndElement() && xml.name() == QLatin1String("fill")) {
            // A fill without a foreground colour adds an empty string, which keeps the positions
            // equal to the fill ids.
            fills << color;
            inFill = false;
        } else if (xml.isStartElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = true;
        } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        } else if (inCellXfs && xml.isStartElement() && xml.name() == QLatin1String("xf")) {
            xfFills << xml.attributes().value(QLatin1String("fillId")).toInt();
        }
    }
    return fills.value(xfFills.value(style));
}

} // namespace WorkbookReading
