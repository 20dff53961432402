#pragma once
// The grid of the interface colours a colour map carries along: one colour row per entry of the
// colour table under its headings, showing the colour map's own colour where it sets one and the
// base table's colour elsewhere. Only rows the colour map set, or the user changed, count as set
// when the colours are read back; the rest stay unset so that they keep following the base
// table. GUI thread only.

#include "options/ColorTable.h"
#include "widgets/propertygrid/CustomizeUIPropertyCtrl.h"

#include <array>

class CustomizeLinkedColorsCtrl : public CustomizeUIPropertyCtrl
{
    Q_OBJECT

public:
    explicit CustomizeLinkedColorsCtrl(QWidget* parent = nullptr);
    ~CustomizeLinkedColorsCtrl() override;

    // Rebuilds the grid from copies of both tables; reports nothing.
    void setColorTables(const ColorTable::ColorTableInstance& base, const ColorTable::ColorTableInstance& linked);
    // Shows other tables in the existing rows; reports nothing.
    void updateColorTables(const ColorTable::ColorTableInstance& base, const ColorTable::ColorTableInstance& linked);
    // Every entry becomes the row's colour where the row is set, else unset.
    void getLinkedColors(ColorTable::ColorTableInstance& out) const;

    QtVariantProperty* colourRow(int entry) const { return colourRows[size_t(entry)]; }
    bool isRowSet(int entry) const { return rowSet[size_t(entry)]; }

public slots:
    void OnPropertyChanged(QtProperty* property, const QVariant& value) override;

private:
    QColor shownColor(int entry) const;

    std::array<QtVariantProperty*, ColorTable::EntryCount> colourRows{};
    std::array<bool, ColorTable::EntryCount> rowSet{};
    ColorTable::ColorTableInstance baseTable{false, false};
    ColorTable::ColorTableInstance linkedTable{true, false};
};
