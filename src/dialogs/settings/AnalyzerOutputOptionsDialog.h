#pragma once
// The "Acoustic" tab of the "Analyzer View" page: what the two analysis views of a document show.
// Most boxes change the application options at once (panes, curves, orientations, smoothing);
// the spectrum type and the text written on the spectrum are collected and applied half a second
// after the last change. The tab works on the options directly and keeps no copy. GUI thread only.

#include "dialogs/settings/OptionsPage.h"
#include "engine/control/facade/EngineListeners.h"
#include "engine/control/facade/UpdateLevels.h"
#include "options-gui/BrisantoGraphOptions.h"

#include <array>
#include <functional>

class ColorPanelButton2;
class NumericEditWidget;
class QButtonGroup;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QRadioButton;
class QToolButton;

namespace Ui {

struct AnalyzerOutputOptionsForm
{
    void setupUi(QWidget* page);

    QFrame* frame_2 = nullptr;
    QCheckBox* m_longTermViewButton = nullptr;
    QCheckBox* m_analyzerSpectrogramButton = nullptr;
    QCheckBox* m_displayPitchOnSpectrogramButton = nullptr;
    ColorPanelButton2* m_pitchOnSpectrogramColor = nullptr;
    QCheckBox* m_displayMeanPitchOnSpectrogram = nullptr;
    ColorPanelButton2* m_meanPitchColor = nullptr;
    QCheckBox* m_displaySpectrogramPeaks = nullptr;
    ColorPanelButton2* m_spectrogramPeaksColor = nullptr;
    QCheckBox* m_displaySpectrogramGeneratorResonances = nullptr;
    ColorPanelButton2* m_spectrogramResonancesColor = nullptr;
    QCheckBox* m_pianoOnSpectrogram = nullptr;
    QCheckBox* m_staffViewOnSpectrogram = nullptr;
    QButtonGroup* m_spectrogramOrientationButtonGroup = nullptr;
    QRadioButton* m_verticalSpectrogramFrequency = nullptr;
    QRadioButton* m_horizontalSpectrogramFrequency = nullptr;

    QFrame* frame_3 = nullptr;
    QCheckBox* m_secondarySpectrumButton = nullptr;
    QCheckBox* m_analyzerSpectrumButton = nullptr;
    ColorPanelButton2* m_spectrumLineColor = nullptr;
    QCheckBox* m_displayPitchOnSpectrumButton = nullptr;
    ColorPanelButton2* m_pitchOnSpectrumColor = nullptr;
    QCheckBox* m_displayAverageSpectrumButton = nullptr;
    ColorPanelButton2* m_ltasColor = nullptr;
    QCheckBox* m_unfilteredSpectrumCheckbox = nullptr;
    ColorPanelButton2* m_unfilteredSpectrumColor = nullptr;
    QCheckBox* m_resonanceCurveCheckbox = nullptr;
    ColorPanelButton2* m_resonanceCurveColor = nullptr;
    QCheckBox* m_pianoOnSpectrum = nullptr;
    QCheckBox* m_staffViewOnSpectrum = nullptr;
    QButtonGroup* m_spectrumOrientationButtonGroup = nullptr;
    QRadioButton* m_verticalSpectrumFrequency = nullptr;
    QRadioButton* m_horizontalSpectrumFrequency = nullptr;
    QFrame* m_separatorLine1 = nullptr;

    QGroupBox* m_smoothedCurvesGroupBox = nullptr;
    QCheckBox* m_smoothedSpectrumCheckbox = nullptr;
    ColorPanelButton2* m_smoothedCurveColor = nullptr;
    QCheckBox* m_smoothedAverageSpectraCheckbox = nullptr;
    QLabel* label = nullptr;
    NumericEditWidget* m_smoothedCurveRadius = nullptr;
    QButtonGroup* m_smoothingRadiusButtonGroup = nullptr;
    QRadioButton* m_radiusRelative = nullptr;
    QRadioButton* m_radiusAbsolute = nullptr;

    QGroupBox* spectrumTypeGroup = nullptr;
    QToolButton* m_spectrum_outline_only = nullptr;
    QToolButton* m_spectrum_outline_monochrome_fill = nullptr;
    QToolButton* m_spectrum_outline_fill = nullptr;
    QCheckBox* m_normalizeSpectrumButton = nullptr;

    QGroupBox* m_pitchAndCursorTextGroup = nullptr;
    QCheckBox* m_trackPitchOn2ndSpectrumButton = nullptr;
    QCheckBox* m_trackFreqOn2ndSpectrum = nullptr;
    QCheckBox* m_trackIntensityOn2ndSpectrum = nullptr;
    QCheckBox* m_trackPitchNoteDisplay = nullptr;
    QCheckBox* m_displayHarmonicLabels = nullptr;
};

} // namespace Ui

class FontAndColorProfileEditor;

class AnalyzerOutputOptionsDialog : public OptionsPage,
                                    public Ui::AnalyzerOutputOptionsForm,
                                    public CustomUIListener,
                                    public Options::OptionsChangeListener
{
    Q_OBJECT

public:
    explicit AnalyzerOutputOptionsDialog(QWidget* parent);

    // The full re-read; pending deferred edits are dropped with it.
    void updateFromSettings() override { reloadFromOptions(); }
    // Writes the deferred controls into the options when the tab is modified.
    void OnOK() override;
    // The page whose profiles the colour swatches store into (not owned; null: the program's).
    void setFontAndColorEditor(FontAndColorProfileEditor* editor);

    // CustomUIListener
    void customUIChanged() override { updateControls(); }
    // Options::OptionsChangeListener
    void onOptionsChanged() override { reloadFromOptions(); }
    void onOptionsChangeReserved() override { updateRadiusEdit(); }

    // Shows the options in every box and radio button, with their signals blocked.
    void updateControls();
    void reloadFromOptions();
    void updateRadiusEdit();
    void updateViewButtonIcons();

    // The three spectrum-type buttons (outline only, monochrome fill, coloured fill) and their
    // values of "spectrumType2".
    std::array<QToolButton*, 3> m_spectrumTypeButtons{};
    static constexpr std::array<unsigned, 3> m_spectrumTypeValues = {0, 2, 4};

private:
    // An immediate change: pending deferred edits are applied first, so that the re-read that
    // follows does not drop them; then the change, the re-read and the update request.
    void applyImmediately(EngineUpdateLevel level, bool reread, const std::function<void(Options::BrisantoGraphOptions&)>& change);
    void connectControls();
};
