#pragma once
// The "Frequency Scale" page: the displayed frequency range and its scale (linear or logarithmic)
// on a working copy of the engine's scale, written back on apply; accidental, concert pitch and
// notation of the note names (concert pitch and notation act application-wide at once); tempered
// note lines and the colouring of the pitch line by frequency. GUI thread only.

#include "dialogs/settings/OptionsPage.h"
#include "engine/control/facade/EngineListeners.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/CommandIds.h"
#include "options/LinLogConverter.h"

#include <memory>

class ColorSchemeCombo;
class ColorSchemeComboModel;
class FontStyleComboBox;
class FughettaLabel;
class NumericEditWidget;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class ScaleWidgetController;

namespace Ui {

struct ScaleOptionsForm
{
    void setupUi(QWidget* page);

    QLabel* m_titleLabel = nullptr;
    QGroupBox* groupBox = nullptr;
    QLabel* label_2 = nullptr;
    QLabel* label_3 = nullptr;
    FontStyleComboBox* m_minNoteCombo = nullptr;
    FontStyleComboBox* m_maxNoteCombo = nullptr;
    NumericEditWidget* m_editSpinScaleMin = nullptr;
    NumericEditWidget* m_editSpinScaleMax = nullptr;
    QGroupBox* groupBox_2 = nullptr;
    QRadioButton* m_scaleLinearButton = nullptr;
    QRadioButton* m_scaleLogButton = nullptr;
    QGroupBox* groupBox_4 = nullptr;
    QCheckBox* m_displayNote = nullptr;
    QCheckBox* m_displayFrequency = nullptr;
    QLabel* label_4 = nullptr;
    QRadioButton* m_sharpButton = nullptr;
    FughettaLabel* m_sharpLabel = nullptr;
    QRadioButton* m_flatButton = nullptr;
    FughettaLabel* m_flatLabel = nullptr;
    QLabel* label_5 = nullptr;
    NumericEditWidget* m_editSpinConcertPitch = nullptr;
    QPushButton* m_resetConcertPitch = nullptr;
    QLabel* label_6 = nullptr;
    QComboBox* m_pitchNotationList = nullptr;
    QCheckBox* m_drawTemperedButton = nullptr;
    QGroupBox* m_colorByFrequencyGroup = nullptr;
    QCheckBox* m_colorPitchByFrequency = nullptr;
    QCheckBox* m_colorPianoLabels = nullptr;
    QCheckBox* m_colorStaffViewNotes = nullptr;
    QCheckBox* m_colorSliderLabels = nullptr;
    QLabel* label_7 = nullptr;
    ColorSchemeCombo* m_pitchFrequencyColormap = nullptr;
};

} // namespace Ui

class ScaleOptionsDialog : public OptionsPage,
                           public Ui::ScaleOptionsForm,
                           public CustomUIListener,
                           public Options::OutputZoomListener
{
    Q_OBJECT

public:
    explicit ScaleOptionsDialog(QWidget* parent);
    ~ScaleOptionsDialog() override;

    void OnOK() override;
    void updateFromSettings() override;

    // CustomUIListener: the notation may have changed with a profile.
    void customUIChanged() override;
    // Options::OutputZoomListener: a zoom elsewhere shows its range here without an edit.
    void onOutputZoomChanged() override {}
    void onFrequencyRangeChanged() override;
    void onNormalizedSpectrumRangeChanged() override {}

    const LinLogConverter& workingScale() const { return working; }
    ScaleWidgetController* controller() const { return scaleController; }
    ColorSchemeComboModel& colormapModel() const { return *colormapModelPtr; }

private:
    void initControls();
    void showScaleMode();
    // Concert pitch, notation and the colour settings, which a profile may change meanwhile.
    void readNoteAndColorSettings();
    void onScaleModeToggled();
    void onNotationChanged(int index);
    void onConcertPitchChanged(double value);
    void onResetConcertPitch();
    void triggerAction(Commands::Id command);

    LinLogConverter working;
    std::unique_ptr<ColorSchemeComboModel> colormapModelPtr;
    ScaleWidgetController* scaleController = nullptr;
};
