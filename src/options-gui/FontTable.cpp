/*
 * Carries the font of each kind from a constant table of defaults, through the settings document,
 * to the QFont a view draws with. A table starts as a copy of the defaults, reading replaces the
 * entries the document names, and writing compares with the same defaults again. Sizes are turned
 * into points while an entry is read, so the code that builds fonts deals with points alone. The
 * defaults are computed once, on first use, and take the user-interface font as it is then.
 */
#include "options-gui/FontTable.h"

#include "foundation/Log.h"
#include "foundation/ScreenScale.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"
#include "options/FrequencyConverter.h"
#include "options/XmlFieldTable.h"

#include <QFont>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace FontTableData {

struct KindInfo
{
    const char* name;        // translation source text
    const wchar_t* xmlName;  // the same text as stored
    const wchar_t* face;     // nullptr: the default UI font
    // Size and weight count only when a face is given; with a null face defaultEntry takes the
    // whole entry from defaultUiFont.
    double size;
    bool bold;
};

// The position in this array is the kind, so the order must match FontTable::Kind. The stored name
// is compared exactly when a document is read; changing one makes existing documents lose that
// entry.
constexpr KindInfo Kinds[FontTable::KindCount] = {
    {QT_TRANSLATE_NOOP("FontTable", "Slider Labels"), L"Slider Labels", FontTable::AccidentalFace, 9, false},
    {QT_TRANSLATE_NOOP("FontTable", "Scales"), L"Scales", L"Arial", 8, false},
    {QT_TRANSLATE_NOOP("FontTable", "Piano"), L"Piano", L"Arial", 8, false},
    {QT_TRANSLATE_NOOP("FontTable", "Staff View"), L"Staff View", L"Verdana", 18, false},
    {QT_TRANSLATE_NOOP("FontTable", "Markers"), L"Markers", L"Arial", 8, false},
    {QT_TRANSLATE_NOOP("FontTable", "Text Display"), L"Text Display", FontTable::AccidentalFace, 12, true},
    {QT_TRANSLATE_NOOP("FontTable", "Label Harmonics"), L"Label Harmonics", L"Arial", 9, false},
    {QT_TRANSLATE_NOOP("FontTable", "Vowel Chart"), L"Vowel Chart", L"Doulos SIL", 16, false},
    {QT_TRANSLATE_NOOP("FontTable", "Harmonic Vowels"), L"Harmonic Vowels", L"Arial", 10, false},
    {QT_TRANSLATE_NOOP("FontTable", "Statistics Panel"), L"Statistics Panel", nullptr, 9, false},
    {QT_TRANSLATE_NOOP("FontTable", "EGG Display"), L"EGG Display", L"Arial", 9, false},
};

// Installed faces that stand in for faces this system may lack (Debian: fonts-liberation2,
// fonts-dejavu-core; "Doulos SIL" itself comes with fonts-sil-doulos). DejaVu Sans carries the
// accidental signs and the IPA symbols, so it is the last resort of every face.
struct StandIn
{
    const wchar_t* face;
    const char* standIn;
};

constexpr StandIn StandIns[] = {
    {L"Arial", "Liberation Sans"},
    {L"Segoe UI", "DejaVu Sans"},
    {L"Verdana", "DejaVu Sans"},
    {FontTable::AccidentalFace, "DejaVu Sans"},
};

constexpr const char* LastResortFace = "DejaVu Sans";

// Sizes read from documents stay within this many points either way.
constexpr double MaxPoints = 500.0;

// The whole-number rounding of sizes given in pixels: half away from zero.
double pixelsToPoints(double pixels)
{
    // Pixel sizes arrive negative, and the minus sign makes the result positive: -12 gives 9, and
    // -10 gives -7.5, which rounds to -8 and becomes 8 points.
    return -std::round(pixels / 96.0 * 72.0);
}

const FontTable::FontTableInstance& defaultTable()
{
    // Filled by the constructor from the defaults and constant from then on, so it can serve as
    // the baseline for writeToNode.
    static const FontTable::FontTableInstance table;
    return table;
}

} // namespace FontTableData

namespace FontTableXml {

using XmlFieldTable::Accessor;
using XmlFieldTable::Field;
using XmlFieldTable::Read;
using Entry = FontTable::FontEntry;

// Element "Font": the kind's name, then the entry.
struct KindName
{
    std::wstring name;
};

const Field<KindName> KindFields[] = {
    {L"name", &KindName::name},
};

// Sizes are written in points, as "win". Read, "osx" sizes are scaled to points, and without it a
// size below zero is in pixels.
std::wstring writtenOs(const Entry&)
{
    return L"win";
}

void readOs(Entry& entry, std::wstring os)
{
    // The osx branch keeps the sign: 12 becomes 9 points, while a negative size stays negative and
    // fillFont then sets no size.
    if (os == L"osx")
        entry.size *= 0.75;
    else if (entry.size < 0.0)
        entry.size = FontTableData::pixelsToPoints(entry.size);
}

// "os" comes after "size": it converts the size read. Either way the size must stay one a font can
// be made in.
const Field<Entry> EntryFields[] = {
    {L"face", &Entry::face},
    {L"size", &Entry::size, Read::Bounded, -FontTableData::MaxPoints * 4.0, FontTableData::MaxPoints * 4.0},
    {L"bold", &Entry::bold},
    {L"os", Accessor<Entry, std::wstring>{writtenOs, readOs}, Read::Replace},
};

} // namespace FontTableXml

// ---- entries

void FontTable::FontEntry::set(const wchar_t* newFace, double newSize, bool newBold)
{
    // A std::wstring must not be assigned from a null pointer, so null becomes an empty name.
    face = newFace ? newFace : L"";
    size = newSize;
    bold = newBold;
}

void FontTable::FontEntry::readFromNode(AdvXMLParser::Element* element)
{
    // The limit is checked after this call because "os" may change the size: -640 pixels become
    // 480 points and fit, while 640 marked "win" is already in points and is cut to 500. The field
    // bounds are four times wider to let such pixel sizes through.
    XmlFieldTable::readFields(element, *this, FontTableXml::EntryFields);
    // Sizes that are still not positive make no font size (the font keeps its own).
    if (std::fabs(size) > FontTableData::MaxPoints) {
        const double read = size;
        size = std::clamp(size, -FontTableData::MaxPoints, FontTableData::MaxPoints);
        logPrintf(LogWarning, L"FontTable: font size %g of \"%s\" is beyond %g points; using %g", read,
                  face.c_str(), FontTableData::MaxPoints, size);
    }
}

void FontTable::FontEntry::fillFont(QFont& font, double factor, bool withPixelRatio) const
{
    // Starting from a fresh font drops whatever the caller's font held, such as italics or a pixel
    // size.
    font = QFont();
    font.setFamilies(fontFamiliesFor(face));
    double points = size * factor;
    if (withPixelRatio)
        points *= ScreenScale::devicePixelRatio();
    // QFont accepts only point sizes above zero; otherwise the application's default size stays.
    if (points > 0.0)
        font.setPointSizeF(points);
    font.setBold(bold);
}

void FontTable::FontEntry::fillFontUnscaled(QFont& font) const
{
    fillFont(font, 1.0, false);
}

QFont FontTable::FontEntry::toFont() const
{
    QFont font;
    fillFont(font, 1.0, true);
    return font;
}

void FontTable::FontEntry::fillFontForHeight(QFont& font, double height) const
{
    font = QFont();
    font.setFamilies(fontFamiliesFor(face));
    if (height > 0.0)
        font.setPointSizeF(height);
    // Each pass lowers the size before setting it, so a height of 12 tries 12, then 11, then 10,
    // until the line fits. The loop stops at 1 even if the line is still too high, and does not
    // run for a height below 2.
    int points = static_cast<int>(height);
    while (fontLineHeight(font) > height && points > 1) {
        --points;
        font.setPointSize(points);
    }
}

// The temporary string lives until the call to set returns, and set copies the text, so the
// pointer does not outlive it.
void FontTable::FontEntry::setFromFont(const QFont& font)
{
    set(font.family().toStdWString().c_str(), font.pointSizeF(), font.bold());
}

// ---- tables

FontTable::FontTableInstance::FontTableInstance()
{
    resetToDefaults();
}

void FontTable::FontTableInstance::resetToDefaults()
{
    for (int kind = 0; kind < KindCount; ++kind)
        entries[kind] = FontTable::defaultEntry(kind);
}

void FontTable::FontTableInstance::readFromNode(AdvXMLParser::Element* element)
{
    // Documents hold only entries that differ from the defaults, so a kind without an element must
    // return to its default and not keep its previous font.
    resetToDefaults();
    XmlFieldTable::readItems<FontTableXml::KindName>(
        element, L"Font", FontTableXml::KindFields, [this](AdvXMLParser::Element* font, const FontTableXml::KindName& item) {
            // An unknown name matches no kind and is passed over. When a name is repeated, the
            // later element is read over the entry the earlier one left.
            for (int kind = 0; kind < KindCount; ++kind) {
                if (item.name == FontTableData::Kinds[kind].xmlName) {
                    entries[kind].readFromNode(font);
                    break;
                }
            }
        });
}

void FontTable::FontTableInstance::writeToNode(AdvXMLParser::Element* element)
{
    const FontTableInstance& defaults = FontTableData::defaultTable();
    for (int kind = 0; kind < KindCount; ++kind) {
        const FontEntry& entry = entries[kind];
        const FontEntry& standard = defaults.entries[kind];
        // Sizes less than 0.001 point apart count as equal, so a tiny rounding difference does not
        // make an entry look changed. The equality operators of the tables compare exactly
        // instead.
        if (std::fabs(entry.size - standard.size) < 0.001 && entry.face == standard.face && entry.bold == standard.bold)
            continue;
        AdvXMLParser::Element* font = element->addElement(L"Font");
        XmlFieldTable::writeFields(font, FontTableXml::KindName{FontTableData::Kinds[kind].xmlName}, FontTableXml::KindFields);
        XmlFieldTable::writeFields(font, entry, FontTableXml::EntryFields);
    }
}

// The kind is not checked here, unlike in the setters, and must be 0 to KindCount - 1. Only the
// copy gets the other face, so the stored one returns as soon as the notation changes.
FontTable::FontEntry FontTable::FontTableInstance::displayEntry(int kind) const
{
    FontEntry entry = entries[kind];
    if (entry.face == AccidentalFace && FrequencyConverter::instance().notation() == 0)
        entry.face = L"Arial";
    return entry;
}

void FontTable::FontTableInstance::setFontSize(int kind, int points)
{
    if (isValidFontKind(kind))
        entries[kind].size = points;
}

void FontTable::FontTableInstance::setFont(int kind, const QFont& font)
{
    if (isValidFontKind(kind))
        entries[kind].setFromFont(font);
}

const wchar_t* FontTable::kindXmlName(int kind)
{
    return isValidFontKind(kind) ? FontTableData::Kinds[kind].xmlName : nullptr;
}

const FontTable::FontEntry& FontTable::defaultEntry(int kind)
{
    // Built on the first call, which in practice is the first table constructed. A change to
    // defaultUiFont after that no longer reaches the statistics panel's default.
    static const std::array<FontEntry, KindCount> defaults = [] {
        std::array<FontEntry, KindCount> table;
        for (int k = 0; k < KindCount; ++k) {
            const FontTableData::KindInfo& info = FontTableData::Kinds[k];
            if (info.face)
                table[k].set(info.face, info.size, info.bold);
            else
                table[k] = defaultUiFont();
        }
        return table;
    }();
    return defaults[kind];
}

// ---- process-wide

FontTable::FontEntry& defaultUiFont()
{
    // Callers get a reference they can change, but must do so before the first font table exists
    // for the defaults to follow.
    static FontTable::FontEntry entry{L"Segoe UI", 9.0, false};
    return entry;
}

FontTable::FontTableInstance& fontTableInstance()
{
    static FontTable::FontTableInstance table;
    return table;
}

FontTable::FontEntry& fontTableEntry(int kind)
{
    return fontTableInstance().entries[kind];
}

QString fontKindName(int kind)
{
    if (!isValidFontKind(kind))
        return QString();
    // The lookup uses the source text marked in Kinds, so the context given there must stay the
    // same as the one declared in FontTable.
    return FontTable::tr(FontTableData::Kinds[kind].name);
}

bool isValidFontKind(int kind)
{
    return kind >= 0 && kind < FontTable::KindCount;
}

int fontLineHeight(const QFont& font)
{
    return QFontMetrics(font).height();
}

QStringList fontFamiliesFor(const std::wstring& face)
{
    QStringList families;
    families << QString::fromStdWString(face);
    for (const FontTableData::StandIn& standIn : FontTableData::StandIns) {
        // The comparison is exact, including case; a face without a match gets only the last
        // resort after it.
        if (face == standIn.face) {
            families << QString::fromLatin1(standIn.standIn);
            break;
        }
    }
    families << QString::fromLatin1(FontTableData::LastResortFace);
    families.removeDuplicates();
    return families;
}
