#pragma once
// The "Playback" page of the settings window: the instruments of the piano keyboard and of the
// overtone sliders, the tone-generator and master volumes, looping, the wave output device with a
// speaker test, and the MIDI output and input devices with a test note that sounds while its
// button is held. Devices and volumes act at once; instruments and looping are written when the
// page is applied. GUI thread only.

#include "dialogs/settings/DeviceOptionsDialog.h"
#include "dialogs/settings/OptionsPage.h"
#include "engine/control/facade/MainAppWindow.h"
#include "widgets/MidiInstrumentCombo.h"

#include <memory>

class CircularButton;
class DeviceOptionsManager;
class HXSlider;
class MidiOutDevice;
class MidiTonePlayer2;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace Ui {

struct PlaybackSettingsForm
{
    void setupUi(QWidget* page);

    QLabel* m_titleLabel = nullptr;
    MidiInstrumentCombo* m_midiOutInstrument = nullptr;
    QLabel* m_overtoneInstrumentLabel = nullptr;
    MidiInstrumentCombo* m_overtoneInstrument = nullptr;
    HXSlider* m_midiVolume = nullptr;
    HXSlider* m_masterVolume = nullptr;
    QCheckBox* m_loopSelection = nullptr;
    QLabel* m_waveOutputDeviceLabel = nullptr;
    QComboBox* m_waveOutputDevice = nullptr;
    CircularButton* m_testWaveOutputButton = nullptr;
    QPushButton* m_rescanDevicesButton = nullptr;
    QComboBox* m_midiOutputDevice = nullptr;
    CircularButton* m_testMidiOutputButton = nullptr;
    QComboBox* m_midiInputDevice = nullptr;
};

} // namespace Ui

class PlaybackSettingsDialog : public OptionsPage,
                               public Ui::PlaybackSettingsForm,
                               public MidiInstrumentComboParent,
                               public DeviceOptionsDialogListener,
                               public VolumeControlListener
{
    Q_OBJECT

public:
    explicit PlaybackSettingsDialog(DeviceOptionsDialogParent* parent);
    ~PlaybackSettingsDialog() override;

    void updateFromSettings() override;
    // Writes the instruments and the loop flag, changed or not, and reopens MIDI with them.
    void OnOK() override;

    // DeviceOptionsDialogListener
    void onPreliminaryChangeDeviceNumber() override;
    // VolumeControlListener (the mixer's thread): the master slider follows on the GUI thread.
    void inputVolumeChanged() override {}
    void outputVolumeChanged() override;

    // MidiInstrumentComboParent
    void instrumentChanged() override;
    void stopPreview(bool hard) override;
    // A MIDI program sounds through the page's MIDI player; the sine entry (program -1, or
    // throughMidi false) through the engine's wave tone player.
    void setPreviewProgram(bool throughMidi, int program) override;
    void playPreviewNote(float frequency) override;
    // The tempered F4 below the reference A4 (349.23 Hz at 440 Hz).
    float previewFrequency() override;

    MidiTonePlayer2* previewPlayer() const { return preview.get(); }
    bool previewsThroughMidi() const { return previewThroughMidi; }

public slots:
    void OnCbnSelchangeInstrument();
    void OnCbnSelchangeOvertoneInstrument();
    void OnMidiVolumeChanged();
    void OnMasterVolumeChanged();
    void OnToolsLoopselection();
    void OnCbnSelchangeWaveoutputdevice();
    void OnCbnSelchangeMidioutputdevice();
    void OnCbnSelchangeMidiinputdevice();
    // The speaker test: plays the test sound on the selected output and returns when it ended.
    void OnBnClickedTestWaveoutput();
    void updateSliderLabels();
    void OnBnPressedTestMidioutput();
    void OnBnReleasedTestMidioutput();

private:
    void fillDeviceLists();
    void reopenMidiDevices();
    void showMasterVolume();

    DeviceOptionsDialogParent* sheet;
    DeviceOptionsManager* deviceOptions;
    std::unique_ptr<MidiTonePlayer2> preview;
    bool previewThroughMidi = true;
};
