#pragma once
// The "Fundamental && Overtones" tab of the "Generate Sound" window: waveform and breathiness, the
// movement of the pitch between "from" and "to", and the number, spacing and amplitudes of the
// overtones of the engine's generator profile. It is also a tone-input source: its "from" note is
// shown as a selected tone, and a tone played on the keyboard or a MIDI input becomes the new
// "from". Widgets on the GUI thread; tone notifications may arrive on any thread and are handled
// on the GUI thread.

#include "engine/audio-io/midi/ToneDispatcher.h"

#include <QWidget>

#include <memory>

namespace Options {
class ToneGeneratorOptions;
}
class ContextMenuButton;
class FontStyleComboBox;
class FreqRangeWidgetController;
class HarmonicAmplitudeEditor;
class NumericEditWidget;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QSpacerItem;
class QStackedWidget;
class QTextEdit;
class QToolButton;
class QVBoxLayout;

class ToneGeneratorFundamental : public QWidget, public MidiInputSource
{
    Q_OBJECT
public:
    // record: the engine's generator profile; not owned, outlives the page.
    ToneGeneratorFundamental(QWidget* parent, Options::ToneGeneratorOptions* record);
    ~ToneGeneratorFundamental() override;

    void loadData();
    void saveData();

    // Any thread: a tone selection changed.
    void tonesChanged(ToneSelectionOwner* owner, int channel, int change) override;

    QAction* resonancesAppliedAction() const { return m_resonancesApplied; }
    QAction* matchHarmonicsAction() const { return m_matchHarmonics; }
    FreqRangeWidgetController* rangeController() const { return m_range.get(); }
    ToneSelectionOwner& toneOwner() { return m_owner; }

    // Form controls (named as in the form).
    QComboBox* m_waveformTypeCombo = nullptr;
    QLabel* m_whiteNoiseLabel = nullptr;
    NumericEditWidget* m_editSpinBreathiness = nullptr;
    QGroupBox* m_scaleRange_groupBox = nullptr;
    FontStyleComboBox* m_fundamentalTypeCombo = nullptr;
    QLabel* m_smoothnessLabel = nullptr;
    NumericEditWidget* m_editSpinScaleTransition = nullptr;
    QToolButton* m_loadSliderPitchButtonWin = nullptr;
    QPushButton* m_loadSliderPitchButtonMac = nullptr;
    QCheckBox* m_returnToStart = nullptr;
    QTextEdit* m_sliderPitchText = nullptr;
    QLabel* m_fromLabel = nullptr;
    QLabel* m_toLabel = nullptr;
    QLabel* m_noteLabel = nullptr;
    FontStyleComboBox* m_minNoteCombo = nullptr;
    FontStyleComboBox* m_maxNoteCombo = nullptr;
    QLabel* m_frequencyLabel = nullptr;
    NumericEditWidget* m_editSpinScaleMin = nullptr;
    NumericEditWidget* m_editSpinScaleMax = nullptr;
    QToolButton* m_swapFromToButtonWin = nullptr;
    QPushButton* m_swapFromToButtonMac = nullptr;
    QCheckBox* m_octavesOnly = nullptr;
    QCheckBox* m_addSliders = nullptr;
    QWidget* m_clickTrackWidget = nullptr;
    NumericEditWidget* m_clickTrackTempo = nullptr;
    NumericEditWidget* m_clickTrackBeatsPerMeasure = nullptr;
    NumericEditWidget* m_clickDuration = nullptr;
    QStackedWidget* m_stackedWidget = nullptr;
    QGroupBox* m_groupBox_Overtones = nullptr;
    FontStyleComboBox* m_overtoneNumberCombo = nullptr;
    NumericEditWidget* m_editSpinNumHarmonics = nullptr;
    FontStyleComboBox* m_overtoneSpacingCombo = nullptr;
    NumericEditWidget* m_editSpinLacunarity = nullptr;
    FontStyleComboBox* m_overtoneAmplitudeCombo = nullptr;
    NumericEditWidget* m_editSpinAmplitudeDBDelta = nullptr;
    HarmonicAmplitudeEditor* m_harmonicAmplitudeEditor = nullptr;
    ContextMenuButton* m_harmonicEditorContextMenuButton = nullptr;

signals:
    void hasChangedLayout();
    void hasChanged();
    void hasChangedFundamentalType();
    void hasChangedFundamentalFrequency();
    void hasChangedHarmonics();

public slots:
    void onMatchHarmonics();
    void onLoadSliderPitch();

private:
    void buildForm();
    void initControls();
    void onChanged(bool layoutChanged);
    void onChangeWaveform();
    void onChangeFundamentalType();
    void onReturnToStartClicked();
    void onChangeNumberType();
    void onChangeSpacingType();
    void onChangeAmplitudeType();
    void updateHarmonicsEnabled();
    void onFrequencyRangeChanged();
    void onTonesChanged(int channel, int change);
    void onCustomAmplitudesSet();
    void updateSliderPitchText();
    int currentFundamentalType() const;
    ToneDispatcher* dispatcher() const;

    Options::ToneGeneratorOptions* m_record;
    ToneSelectionOwner m_owner;
    std::unique_ptr<FreqRangeWidgetController> m_range;
    QMenu* m_harmonicsMenu = nullptr;
    QAction* m_matchHarmonics = nullptr;
    QAction* m_resonancesApplied = nullptr;
    QSpacerItem* m_waveformSpacer = nullptr;
    QSpacerItem* m_pitchSpacer = nullptr;
    QVBoxLayout* m_leftLayout = nullptr;
    QVBoxLayout* m_pitchLayout = nullptr;
    bool m_loading = false;
    bool m_toneGuard = false;
};
