/*
 * Shows a font and colour schema as a grid and reads it back without bindings: each row's pointer
 * is kept in an array under the index of its table entry or font kind. setSchema creates the rows
 * and fills the arrays, updateFromSchema writes new values into the same rows through setRows, and
 * getSchema goes through the arrays the other way. A null pointer means that the entry has no row
 * of that sort, so the loops skip it.
 */
#include "dialogs/settings/CustomizeFontsAndColorsCtrl.h"

#include "foundation/StringTable.h"

#include <QCoreApplication>
#include <QFont>

namespace CustomizeFontsAndColorsDetail {

constexpr unsigned FontsId = 196;
constexpr unsigned ColorsId = 197;
// Bits of an entry's flags, tested in the order heading, switch, thickness. Flags 0 give a colour
// row, 2 a colour and a thickness row, 4 a switch row alone; with 6 the switch wins and no
// thickness row appears.
constexpr uint32_t HeadingFlag = 1;
constexpr uint32_t ThicknessFlag = 2;
constexpr uint32_t SwitchFlag = 4;

QFont fontOf(const FontTable::FontEntry& entry)
{
    QFont font;
    entry.fillFont(font, 1.0, false);
    return font;
}

} // namespace CustomizeFontsAndColorsDetail

CustomizeFontsAndColorsCtrl::CustomizeFontsAndColorsCtrl(QWidget* parent) : CustomizeUIPropertyCtrl(parent) {}

CustomizeFontsAndColorsCtrl::~CustomizeFontsAndColorsCtrl() = default;

void CustomizeFontsAndColorsCtrl::setSchema(const FontAndColorSchema& schema)
{
    using namespace CustomizeFontsAndColorsDetail;
    const bool wasUpdating = updating;
    updating = true;
    clear();
    manager->clear();
    // The old rows went with the clearing above. Entries that get no row of some sort below must
    // read as null, or later loops would use a deleted row.
    colourRows.fill(nullptr);
    thicknessRows.fill(nullptr);
    switchRows.fill(nullptr);
    fontRows.fill(nullptr);
    clearPropertyIds();
    working = schema;

    QtProperty* fonts = addGroupProperty(nullptr, FontsId);
    for (int kind = 0; kind < FontTable::KindCount; ++kind) {
        fontRows[size_t(kind)] =
            addVariantProperty(fonts, fontKindName(kind), fontOf(working.fonts.entries[size_t(kind)]));
    }
    QtProperty* colors = addGroupProperty(nullptr, ColorsId);
    QtProperty* heading = nullptr;
    const ColorTable::ColorTableInstance& table = working.colors;
    for (int i = 0; i < ColorTable::EntryCount; ++i) {
        const uint32_t flags = table.entryFlags(i);
        const QString name = ColorTable::entryDisplayName(i);
        if (flags & HeadingFlag) {
            // Becomes the parent of the entries that follow, until the next heading replaces it.
            heading = addGroupProperty(colors, name);
        } else if (flags & SwitchFlag) {
            // A switch is kept in the colour value, and its lowest byte decides: 0x01 shows as on,
            // 0x100 as off.
            switchRows[size_t(i)] = addBoolProperty(heading, name, (table.color(i) & 0xff) != 0);
        } else {
            // Entries before the first heading stand at the top level.
            QtProperty* parent = heading;
            colourRows[size_t(i)] =
                addVariantProperty(parent, name, ColorPropertyDataBinding::colorFromInt(int(table.color(i))));
            if (flags & ThicknessFlag)
                thicknessRows[size_t(i)] = addDoubleProperty(
                    parent, name + QLatin1Char(' ') + QCoreApplication::translate("CustomizeFontsAndColorsCtrl", "Thickness"),
                    double(table.lineWidth(i)));
        }
    }
    updating = wasUpdating;
}

// Keeps the rows of the last setSchema and changes only their values; entry flags are not looked
// at again.
void CustomizeFontsAndColorsCtrl::updateFromSchema(const FontAndColorSchema& schema)
{
    working = schema;
    const bool wasUpdating = updating;
    // Raised so that the values written by setRows are not taken for edits by the user.
    updating = true;
    setRows();
    updating = wasUpdating;
}

void CustomizeFontsAndColorsCtrl::setRows()
{
    const ColorTable::ColorTableInstance& table = working.colors;
    for (int i = 0; i < ColorTable::EntryCount; ++i) {
        if (QtVariantProperty* row = colourRows[size_t(i)])
            row->setValue(ColorPropertyDataBinding::colorFromInt(int(table.color(i))));
        if (QtVariantProperty* row = thicknessRows[size_t(i)])
            row->setValue(double(table.lineWidth(i)));
        if (QtVariantProperty* row = switchRows[size_t(i)])
            row->setValue((table.color(i) & 0xff) != 0);
    }
    for (int kind = 0; kind < FontTable::KindCount; ++kind)
        if (QtVariantProperty* row = fontRows[size_t(kind)])
            row->setValue(CustomizeFontsAndColorsDetail::fontOf(working.fonts.entries[size_t(kind)]));
}

// Writes only what has a row, so the caller should pass in a filled schema; headings and other
// entries keep the values they had. The member working is left unchanged.
void CustomizeFontsAndColorsCtrl::getSchema(FontAndColorSchema& out) const
{
    for (int i = 0; i < ColorTable::EntryCount; ++i) {
        if (QtVariantProperty* row = colourRows[size_t(i)]) {
            const QVariant value = row->value();
            // A value that is no colour, or an invalid one, is stored as black.
            const QColor color = value.canConvert<QColor>() ? value.value<QColor>() : QColor(0, 0, 0);
            out.colors.setColor(i, uint32_t(ColorPropertyDataBinding::intFromColor(color.isValid() ? color : QColor(0, 0, 0))));
        }
        if (QtVariantProperty* row = thicknessRows[size_t(i)])
            out.colors.setLineWidth(i, float(row->value().toDouble()));
        if (QtVariantProperty* row = switchRows[size_t(i)])
            out.colors.setSwitch(i, row->value().toBool());
    }
    for (int kind = 0; kind < FontTable::KindCount; ++kind)
        if (QtVariantProperty* row = fontRows[size_t(kind)])
            out.fonts.entries[size_t(kind)].setFromFont(row->value().value<QFont>());
}
