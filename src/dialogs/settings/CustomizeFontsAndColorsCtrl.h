#pragma once
// The grid of a fonts-and-colours profile: one font row per font kind, and the user-interface
// colour table as colour rows, colour rows with a thickness, or on/off switches, grouped under
// its headings. The structure is the same for every profile, so other profiles are shown by
// refreshing the rows. GUI thread only.

#include "options-gui/FontAndColorScheme.h"
#include "widgets/propertygrid/CustomizeUIPropertyCtrl.h"

#include <array>

class CustomizeFontsAndColorsCtrl : public CustomizeUIPropertyCtrl
{
    Q_OBJECT

public:
    explicit CustomizeFontsAndColorsCtrl(QWidget* parent = nullptr);
    ~CustomizeFontsAndColorsCtrl() override;

    // Builds the grid from a copy of the profile; reports nothing.
    void setSchema(const FontAndColorSchema& schema);
    // Shows another profile in the rows that exist; reports nothing.
    void updateFromSchema(const FontAndColorSchema& schema);
    // Writes what the rows show into out; entries without rows keep out's values.
    void getSchema(FontAndColorSchema& out) const;

    QtVariantProperty* colourRow(int entry) const { return colourRows[size_t(entry)]; }
    QtVariantProperty* thicknessRow(int entry) const { return thicknessRows[size_t(entry)]; }
    QtVariantProperty* switchRow(int entry) const { return switchRows[size_t(entry)]; }
    QtVariantProperty* fontRow(int kind) const { return fontRows[size_t(kind)]; }

private:
    void setRows();

    std::array<QtVariantProperty*, ColorTable::EntryCount> colourRows{};
    std::array<QtVariantProperty*, ColorTable::EntryCount> thicknessRows{};
    std::array<QtVariantProperty*, ColorTable::EntryCount> switchRows{};
    std::array<QtVariantProperty*, FontTable::KindCount> fontRows{};
    FontAndColorSchema working;
};
