/*
 * Shows a colour table as a grid and remembers which rows carry a colour of their own.
 * setColorTables builds the rows and has to run first; updateColorTables then changes values and
 * flags without rebuilding. A notice from the grid sets the row's flag, and getLinkedColors writes
 * a colour for flagged rows and the unset mark for the others. The row array, the flags and the
 * two table copies share one entry index.
 */
#include "dialogs/settings/CustomizeLinkedColorsCtrl.h"

CustomizeLinkedColorsCtrl::CustomizeLinkedColorsCtrl(QWidget* parent) : CustomizeUIPropertyCtrl(parent) {}

CustomizeLinkedColorsCtrl::~CustomizeLinkedColorsCtrl() = default;

QColor CustomizeLinkedColorsCtrl::shownColor(int entry) const
{
    const uint32_t linked = linkedTable.color(entry);
    // An unset linked entry falls back to the base table. The mask then drops the top byte, so
    // 0xff204060 is shown as 0x204060.
    const uint32_t colour = linked == ColorTable::UnsetColor ? baseTable.color(entry) : linked;
    return ColorPropertyDataBinding::colorFromInt(int(colour & 0xffffff));
}

void CustomizeLinkedColorsCtrl::setColorTables(const ColorTable::ColorTableInstance& base,
                                               const ColorTable::ColorTableInstance& linked)
{
    const bool wasUpdating = updating;
    updating = true;
    clear();
    manager->clear();
    // Clearing the manager deletes its properties, so the old row pointers must go too.
    colourRows.fill(nullptr);
    rowSet.fill(false);
    clearPropertyTags();
    clearPropertyIds();
    baseTable = base;
    linkedTable = linked;

    QtProperty* heading = nullptr;
    for (int i = 0; i < ColorTable::EntryCount; ++i) {
        const QString name = ColorTable::entryDisplayName(i);
        if (baseTable.entryFlags(i) & ColorTable::EntryIsGroup) {
            heading = addGroupProperty(nullptr, name);
            continue;
        }
        // Rows before the first heading stand at the top level.
        QtVariantProperty* row = addVariantProperty(heading, name, shownColor(i));
        setPropertyTag(row, 1, int16_t(i));
        colourRows[size_t(i)] = row;
        rowSet[size_t(i)] = linkedTable.color(i) != ColorTable::UnsetColor;
    }
    updating = wasUpdating;
    expansionStateValid = true;
}

void CustomizeLinkedColorsCtrl::updateColorTables(const ColorTable::ColorTableInstance& base,
                                                  const ColorTable::ColorTableInstance& linked)
{
    baseTable = base;
    linkedTable = linked;
    for (int i = 0; i < ColorTable::EntryCount; ++i) {
        QtVariantProperty* row = colourRows[size_t(i)];
        if (!row)
            continue;
        // The flag follows the new table, so a row the user had changed becomes unset again if the
        // table does not set it.
        rowSet[size_t(i)] = linkedTable.color(i) != ColorTable::UnsetColor;
        // Blocked notices keep the client out; the grid still redraws the row.
        const bool wasBlocked = manager->blockSignals(true);
        row->setValue(shownColor(i));
        manager->blockSignals(wasBlocked);
    }
}

void CustomizeLinkedColorsCtrl::getLinkedColors(ColorTable::ColorTableInstance& out) const
{
    for (int i = 0; i < ColorTable::EntryCount; ++i) {
        const QtVariantProperty* row = colourRows[size_t(i)];
        // Headings have no row and therefore read back as unset.
        if (!row || !rowSet[size_t(i)]) {
            out.setColor(i, ColorTable::UnsetColor);
            continue;
        }
        const QVariant value = row->value();
        const QColor color = value.canConvert<QColor>() ? value.value<QColor>() : QColor(0, 0, 0);
        out.setColor(i, uint32_t(ColorPropertyDataBinding::intFromColor(color.isValid() ? color : QColor(0, 0, 0))));
    }
}

void CustomizeLinkedColorsCtrl::OnPropertyChanged(QtProperty* property, const QVariant& value)
{
    if (!updating) {
        // Setting a row back to its old colour does not clear its flag.
        for (int i = 0; i < ColorTable::EntryCount; ++i)
            if (colourRows[size_t(i)] == property)
                rowSet[size_t(i)] = true;
    }
    CustomizeUIPropertyCtrl::OnPropertyChanged(property, value);
}
