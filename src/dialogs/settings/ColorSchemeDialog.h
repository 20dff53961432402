#pragma once
// The "Colormap Editor" page: the spectrogram's colour maps as profiles edited on a private copy
// of the program's list, the strip editor of the current map, its displayed dynamic range, relief
// shading, interpolation and generator function on the "Settings" tab, and the interface colours
// the map carries along on the "Linked UI Colors" tab. An edit of a read-only map goes into a new
// map. GUI thread only.

#include "dialogs/settings/OptionsPage.h"
#include "dialogs/settings/ProfileEditing.h"
#include "engine/control/facade/EngineListeners.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options-gui/ColorGradient.h"
#include "widgets/ColorGradientEditor.h"
#include "widgets/ColorSchemeCombo.h"
#include "widgets/propertygrid/CustomizeUIPropertyCtrl.h"

class ColorSchemeDialog;
class CustomizeLinkedColorsCtrl;
class NumericEditWidget;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;

class ColorSchemeSettingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit ColorSchemeSettingsPage(ColorSchemeDialog* owner);

    QGroupBox* groupBox = nullptr;
    QLabel* m_labelMax = nullptr;
    NumericEditWidget* m_colorMapTop = nullptr;
    QLabel* m_labelRange = nullptr;
    NumericEditWidget* m_colorMapRange = nullptr;
    QGroupBox* groupBox_2 = nullptr;
    QCheckBox* m_spectrogramShadeEffect = nullptr;
    NumericEditWidget* m_reliefSpacerWidget = nullptr;
    QGroupBox* m_controlPointsGroup = nullptr;
    QPushButton* m_spaceEvenlyButton = nullptr;
    QComboBox* m_interpolationMethod = nullptr;
    QPushButton* m_reverseOrderButton = nullptr;
    QGroupBox* m_generatorGroup = nullptr;
    QCheckBox* m_useFunction = nullptr;
    QComboBox* m_generatorFunction = nullptr;
    QWidget* m_generatorControlsWidget = nullptr;
    NumericEditWidget* m_gammaEdit = nullptr;
    NumericEditWidget* m_offsetEdit = nullptr;
    NumericEditWidget* m_rangeEdit = nullptr;

public slots:
    void OnBnClickedInterpolateColors();
    void OnBnClickedSpaceEvenly();
    void OnBnClickedReverseOrder();

private:
    ColorSchemeDialog* dialog;
};

class ColorSchemeLinkedColors : public QWidget
{
    Q_OBJECT

public:
    explicit ColorSchemeLinkedColors(QWidget* parent = nullptr);
    CustomizeLinkedColorsCtrl* control = nullptr;
};

namespace Ui {

struct ColorSchemeDialog
{
    void setupUi(QWidget* page);

    QLabel* m_titleLabel = nullptr;
    QFrame* frame_2 = nullptr;
    ColorGradientEditor* m_colorGradientEditor = nullptr;
    QGroupBox* groupBox = nullptr;
    ColorSchemeCombo* schemeList = nullptr;
    QPushButton* saveSchemeButton = nullptr;
    QPushButton* deleteSchemeButton = nullptr;
    QCheckBox* isReadOnlyCheckBox = nullptr;
    QTabWidget* m_tabWidget = nullptr;
};

} // namespace Ui

class ColorSchemeDialog : public OptionsPage,
                          public ColorGradientEditor::Listener,
                          public CopyOnWriteProfileEditor<ColorGradientModel, ColorSchemeCombo, ColorGradientSchemaManager>,
                          public CustomizeUIPropertyCtrl::Client,
                          public CustomUIListener,
                          public Options::OutputZoomListener,
                          public Ui::ColorSchemeDialog
{
    Q_OBJECT

public:
    explicit ColorSchemeDialog(QWidget* parent);
    ~ColorSchemeDialog() override;

    // The displayed dynamic range as the analysis settings hold it now.
    void updateFromSettings() override { onOutputZoomChanged(); }
    void OnOK() override;

    // ColorGradientEditor::Listener: the editor's map changed; stored into the current profile,
    // or into a new one when that is read-only.
    void gradientChanged() override;
    // CustomizeUIPropertyCtrl::Client: a linked colour was changed.
    void OnPropertyChanged(QtProperty* property, const QVariant& value) override;
    // CustomUIListener
    void customUIChanged() override;
    // Options::OutputZoomListener
    void onOutputZoomChanged() override;
    void onFrequencyRangeChanged() override {}
    void onNormalizedSpectrumRangeChanged() override {}

    // SchemaEditorBase
    void updateDialog() override { SetModified(); }
    void showSchema(ColorGradientModel& record) override;

    ColorSchemeSettingsPage page;
    ColorSchemeLinkedColors linkedColors;

public slots:
    void OnBnClickedSpaceEvenly();
    void OnBnClickedReverseOrder();
    void OnBnClickedColorSaveScheme();
    void OnBnClickedDeleteColorScheme();
    void OnBnClickedReadOnly();
    void OnCbnSelchangeColorScheme();
    void OnCancel();
    void OnBnClickedInterpolateColors();
    void onChangeColorMapTop2(double value);
    void onChangeColorMapRange2(double value);

private:
    void onUseFunction();
    void onGeneratorChanged();
    void onShadeEffect();
    void showGeneratorState();
    void updateEnableStates();
    void saveViewState();
};
