/*
 * Splits the page into a plain struct that holds the widgets and a class that gives them
 * behaviour. The class inherits the struct, so its methods use the widget pointers as their own
 * members once setupUi has run. Loading and storing override the base page's updateFromSettings
 * and OnOK, and private slots handle the edits that take effect at once.
 */
#pragma once
// The "EGG" tab of the "Analyzer View" page: which curves the EGG history and the short-term
// audio / EGG view draw, the display delay of the audio against the EGG (written at once, also
// into the open recording's short-term view), the displayed polarity, how the contact quotient is
// found and the wavegrams' colour maps. GUI thread only.

#include "dialogs/settings/OptionsPage.h"

#include <memory>

// Forward declarations are enough because the header holds only pointers to these types; the
// source file includes the full definitions.
class ColorPanelButton2;
class ColorSchemeCombo;
class ColorSchemeComboModel;
class NumericEditWidget;
class QCheckBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace Ui {

// The pointers are null until setupUi has run and do not own anything: the widgets belong to their
// Qt parents and go with the page.
struct EggSettingsDialog
{
    void setupUi(QWidget* page);

    // Kept as a member, like the other layouts here, because the constructor sets its margins
    // after setupUi.
    QVBoxLayout* outerLayout = nullptr;
    QFrame* frame_2 = nullptr;
    QVBoxLayout* historyLayout = nullptr;
    QCheckBox* m_CQHistoryButton = nullptr;
    QCheckBox* m_eggHistoryWavegram = nullptr;
    ColorPanelButton2* m_eggWavegramColor = nullptr;
    QCheckBox* m_eggHistoryDEGGWavegram = nullptr;
    ColorPanelButton2* m_dEggWavegramColor = nullptr;
    QCheckBox* m_eggHistoryCQ = nullptr;
    ColorPanelButton2* m_eggHistoryCQColor = nullptr;
    QCheckBox* m_eggHistoryDEGGMax = nullptr;
    ColorPanelButton2* m_eggHistoryMaxColor = nullptr;
    QCheckBox* m_eggHistoryDEGGMin = nullptr;
    ColorPanelButton2* m_eggHistoryMinColor = nullptr;
    QFrame* frame_3 = nullptr;
    QVBoxLayout* shortTermLayout = nullptr;
    QCheckBox* m_shortTermAudioEggButton = nullptr;
    QCheckBox* m_shortTermAudio = nullptr;
    ColorPanelButton2* m_audioLineColor = nullptr;
    QCheckBox* m_shortTermAudioDerivative = nullptr;
    ColorPanelButton2* m_DAudioLineColor = nullptr;
    QCheckBox* m_shortTermEGG = nullptr;
    ColorPanelButton2* m_eggLineColor = nullptr;
    QCheckBox* m_shortTermDEGG = nullptr;
    ColorPanelButton2* m_DEGGLineColor = nullptr;
    QCheckBox* m_cyclePosCursor = nullptr;
    ColorPanelButton2* m_cursorLineColor = nullptr;
    QFrame* line = nullptr;
    QLabel* label = nullptr;
    NumericEditWidget* m_audioDelay = nullptr;
    QGroupBox* groupBox_signal = nullptr;
    QHBoxLayout* signalLayout = nullptr;
    QLabel* label_13 = nullptr;
    QCheckBox* m_invertAudioDisplayPolarity = nullptr;
    QCheckBox* m_invertEGGDisplayPolarity = nullptr;
    QLabel* label_14 = nullptr;
    NumericEditWidget* m_smoothingRadius = nullptr;
    QGroupBox* groupBox_CQ = nullptr;
    QHBoxLayout* cqLayout = nullptr;
    QCheckBox* m_usedEGGPeaks = nullptr;
    QLabel* m_criterionLevelLabel = nullptr;
    NumericEditWidget* m_criterionLevelWidget = nullptr;
    QGroupBox* groupBox_wavegrams = nullptr;
    QGridLayout* wavegramLayout = nullptr;
    QLabel* label_3 = nullptr;
    ColorSchemeCombo* m_eggWavegramColormap = nullptr;
    QLabel* label_4 = nullptr;
    ColorSchemeCombo* m_dEggWavegramColormap = nullptr;
    QPushButton* m_defaultSettingsButton = nullptr;
};

} // namespace Ui

// The base struct has the same name as this class, so it must be written with its Ui:: qualifier.
class EggSettingsDialog : public OptionsPage, public Ui::EggSettingsDialog
{
    Q_OBJECT

public:
    explicit EggSettingsDialog(QWidget* parent);
    ~EggSettingsDialog() override;

    void updateFromSettings() override;
    void OnOK() override;

    // Both models are created in the constructor's initializer list and live as long as the page,
    // so the references are valid until the page is destroyed.
    ColorSchemeComboModel& eggColormapModel() const { return *eggModel; }
    ColorSchemeComboModel& dEggColormapModel() const { return *dEggModel; }

public slots:
    void OnBnClicked();

private:
    void onAudioDelayChanged(double ms);
    void onCriterionLevelChanged(double percent);
    void onResetClicked();

    // Owned here and not by the combo boxes; the destructor releases both before the child widgets
    // are deleted.
    std::unique_ptr<ColorSchemeComboModel> eggModel;
    std::unique_ptr<ColorSchemeComboModel> dEggModel;
};
