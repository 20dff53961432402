#pragma once
// Choosing a colour map: ColorSchemeCombo shows each colour map of a profile list as a colour
// swatch beside its name (read-only ones bold, in the order of their names), and
// ColorSchemeComboModel binds such a combo to its own copy of the program's colour-map profiles
// and tells its owner when the user picks another one. GUI thread only.

#include "foundation/SchemaManager.h"
#include "options-gui/ColorGradient.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/SchemaEditorBase.h"

#include <QObject>
#include <QRectF>

#include <string>

using ColorGradientSchemaManager = SchemaManager<ColorGradientModel, IsNotCategorized, TranslateNames>;

class ColorSchemeCombo : public FontStyleComboBox
{
    Q_OBJECT

public:
    // The layout that receives the combo parents it.
    explicit ColorSchemeCombo(QWidget* parent = nullptr);

    // Draws the colour map's swatch in a pop-up row, after the row's background.
    void drawItemDecoration(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) override;

    // Whose colour maps the swatches show (not owned; set by the owner before filling).
    ColorGradientSchemaManager* manager = nullptr;
    // Width of a swatch in pixels, and its number of colour columns.
    const int previewWidth;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // previewWidth one-pixel columns of the named colour map, the first at `left`; nothing for a
    // name no profile has.
    void paintSwatch(QPainter& painter, const std::wstring& name, double left, double top, double height);

    ColorGradientModel previewModel;
    ColorGradientTable previewTable{4096, 96};
};

class ColorSchemeComboModel : public QObject,
                              public SchemaEditorBase<ColorGradientModel, ColorSchemeCombo, ColorGradientSchemaManager>
{
    Q_OBJECT

public:
    // Works on a copy of the program's colour-map profiles made now.
    ColorSchemeComboModel();
    ~ColorSchemeComboModel() override;

    // Serves the combo: makes the named colour map current, fills the combo and follows its
    // selection.
    void setCombo(ColorSchemeCombo* target, const std::wstring& name);
    // Makes the named colour map current and refills the combo without telling the owner.
    void selectQuietly(const std::wstring& name);
    const std::wstring& currentSchemeName() const { return manager.currentName; }

    void showSchema(ColorGradientModel& record) override;
    void updateDialog() override {}

signals:
    // The user picked another colour map.
    void currentSchemeChanged();

public slots:
    void OnCbnSelchangeColorScheme();
};
