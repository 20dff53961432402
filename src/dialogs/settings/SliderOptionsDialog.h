#pragma once
// The "Overtone Sliders" page: how many sliders there are and whether they stay on the screen or
// belong to times of the recording, their labels, snapping, note borders, what is played and how
// the piano and a second view set them. Edits the current recording's slider layout (the engine's
// default layout without one) and a few application options; re-reads whenever the sliders change
// or another recording becomes current, so that an apply always lands in the layout it was read
// from. GUI thread only.

#include "dialogs/settings/OptionsPage.h"
#include "engine/control/facade/EngineListeners.h"
#include "options/CommandIds.h"

class NumericEditWidget;
class QCheckBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QRadioButton;
class QVBoxLayout;

namespace Ui {

struct SliderOptionsForm
{
    void setupUi(QWidget* page);

    QFrame* frame = nullptr;
    QLabel* m_titleLabel = nullptr;
    QCheckBox* m_showSliders = nullptr;
    QCheckBox* m_slidersSpatial = nullptr;
    QLabel* label_2 = nullptr;
    NumericEditWidget* m_editSpinNumSliders = nullptr;
    QGroupBox* groupBox = nullptr;
    QGridLayout* labelsLayout = nullptr;
    QCheckBox* m_displayNote = nullptr;
    QCheckBox* m_hideMiddleLabels = nullptr;
    QCheckBox* m_transparentSliders = nullptr;
    NumericEditWidget* m_editSpinSliderTransparency = nullptr;
    QCheckBox* m_displayFrequency = nullptr;
    QCheckBox* m_onlyUndertoneOctaves = nullptr;
    QHBoxLayout* columnsLayout = nullptr;
    QVBoxLayout* leftColumn = nullptr;
    QGroupBox* groupBox_2 = nullptr;
    QRadioButton* m_snapModeNone = nullptr;
    QRadioButton* m_snapModeTempered = nullptr;
    QRadioButton* m_snapModePeak = nullptr;
    QGroupBox* groupBox_3 = nullptr;
    QCheckBox* m_highlightNoteBoundaries = nullptr;
    QGroupBox* groupBox_4 = nullptr;
    QCheckBox* m_playbackPlaySliders = nullptr;
    QCheckBox* m_playTopLabels = nullptr;
    QCheckBox* m_playBottomLabels = nullptr;
    QCheckBox* m_playStereo = nullptr;
    QGroupBox* groupBox_5 = nullptr;
    QCheckBox* m_remoteControlSingleSlider = nullptr;
    QCheckBox* m_pianoSetsSlider = nullptr;
};

} // namespace Ui

class SliderOptionsDialog : public OptionsPage, public AppEngineListener, public Ui::SliderOptionsForm
{
    Q_OBJECT

public:
    explicit SliderOptionsDialog(QWidget* parent);
    ~SliderOptionsDialog() override;

    void updateFromSettings() override;
    void OnOK() override;

    // AppEngineListener
    void onSlidersChanged() override { updateFromSettings(); }
    void onActiveFileSessionChanged(FileSession* session) override;

    // Checks the button of the stored snap mode: 0 and 3 "no snapping", 1 tempered, 2 peak.
    void selectSnapModeButton();

private:
    void readControls();
    void updateCountEnabling();
    void onSliderCountChanged(double value);
    void onFixateToggled();
    void triggerAction(Commands::Id command);
};
