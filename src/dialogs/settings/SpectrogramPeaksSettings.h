#pragma once
// The "Peaks" tab of the "Analyzer View" page: whether the spectral peaks are marked on the
// spectrogram, their colour, how many per spectrum, the least intensity and the frequency range
// searched. Applied half a second after the last change; re-read whenever the options change
// elsewhere. GUI thread only.

#include "dialogs/settings/OptionsPage.h"
#include "options-gui/BrisantoGraphOptions.h"

class ColorPanelButton2;
class NumericEditWidget;
class QCheckBox;
class QLabel;

namespace Ui {

struct SpectrogramPeaksSettings
{
    void setupUi(QWidget* page);

    QCheckBox* m_displaySpectrogramPeaks = nullptr;
    QLabel* label_3 = nullptr;
    ColorPanelButton2* m_spectrogramPeaksColor = nullptr;
    QLabel* label = nullptr;
    NumericEditWidget* m_numPeaks = nullptr;
    QLabel* label_2 = nullptr;
    NumericEditWidget* m_minIntensity = nullptr;
    QLabel* m_frequencyLabel = nullptr;
    NumericEditWidget* m_minFrequency = nullptr;
    QLabel* m_toLabel = nullptr;
    NumericEditWidget* m_maxFrequency = nullptr;
    QCheckBox* m_useSmoothedCurves = nullptr;
};

} // namespace Ui

class SpectrogramPeaksSettings : public OptionsPage,
                                 public Ui::SpectrogramPeaksSettings,
                                 public Options::OptionsChangeListener
{
    Q_OBJECT

public:
    explicit SpectrogramPeaksSettings(QWidget* parent);
    ~SpectrogramPeaksSettings() override;

    void updateFromSettings() override;
    void OnOK() override;
    void onOptionsChanged() override { updateFromSettings(); }
};
