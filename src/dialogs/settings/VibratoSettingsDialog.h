#pragma once
// The "Vibrato" tab of the "Analyzer View" page: whether the vibrato view is shown and which of
// its curves (rate, extent) with which ranges, the mean pitch and single cycles, and the
// parameters of the cycle detection. "Rate" and "Extent" act at once; the rest is applied half a
// second after the last change. An apply writes only what the user changed since the controls
// were read, so a stored value the edits cannot show (the default rate minimum below 0 Hz) is never
// replaced by the clamped value on display. GUI thread only.

#include "dialogs/settings/OptionsPage.h"
#include "engine/control/facade/EngineListeners.h"

#include <QHash>

class ColorPanelButton2;
class NumericEditWidget;
class QCheckBox;
class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace Ui {

struct VibratoSettingsDialog
{
    void setupUi(QWidget* page);

    QVBoxLayout* outerLayout = nullptr;
    QFrame* m_vibratoViewFrame = nullptr;
    QVBoxLayout* frameLayout = nullptr;
    QCheckBox* m_displayVibratoView = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QLabel* label_2 = nullptr;
    QLabel* label_4 = nullptr;
    QCheckBox* m_showRate = nullptr;
    ColorPanelButton2* m_vibratoRateColor = nullptr;
    NumericEditWidget* m_rateFrom = nullptr;
    NumericEditWidget* m_rateTo = nullptr;
    QVBoxLayout* m_verticalLayout_2 = nullptr;
    QCheckBox* m_showExtent = nullptr;
    ColorPanelButton2* m_vibratoExtentColor = nullptr;
    NumericEditWidget* m_extentFrom = nullptr;
    NumericEditWidget* m_extentTo = nullptr;
    QGridLayout* gridLayout_3 = nullptr;
    QCheckBox* m_showMeanPitch = nullptr;
    ColorPanelButton2* m_meanPitchColor = nullptr;
    QCheckBox* m_showVibratoCycles = nullptr;
    ColorPanelButton2* m_cyclesColor = nullptr;
    QCheckBox* m_highlightCurrentCycle = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* label_7 = nullptr;
    NumericEditWidget* m_meanInterval = nullptr;
    QLabel* label = nullptr;
    NumericEditWidget* m_minimumPeriod = nullptr;
    QLabel* label_3 = nullptr;
    NumericEditWidget* m_peakThreshold = nullptr;
    QLabel* label_6 = nullptr;
    NumericEditWidget* m_maxMeanStep = nullptr;
    QLabel* label_5 = nullptr;
    NumericEditWidget* m_vibratoTimeResolution = nullptr;
    QPushButton* m_defaultSettingsButton = nullptr;
};

} // namespace Ui

class VibratoSettingsDialog : public OptionsPage, public Ui::VibratoSettingsDialog, public CustomUIListener
{
public:
    explicit VibratoSettingsDialog(QWidget* parent);
    ~VibratoSettingsDialog() override;

    void updateFromSettings() override;
    void OnOK() override;
    // Every level-4 update: the numbers and the lower boxes are read again.
    void customUIChanged() override { readValues(); }

private:
    void readValues();
    // recompute: first derive the view bit from the curve flags.
    void syncViewCheckBoxes(bool recompute);
    void updateViewEnabling();
    void onRateClicked();
    void onExtentClicked();
    void onResetClicked();
    // The value a control showed when it was last read or written.
    void remember(const QObject* control, double value) { shown[control] = value; }
    bool changedSinceRead(const NumericEditWidget* edit) const;
    bool changedSinceRead(const QCheckBox* box) const;

    QHash<const QObject*, double> shown;
};
