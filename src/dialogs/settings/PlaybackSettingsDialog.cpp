/*
 * Builds the playback page of the settings window and carries its choices to the device options
 * and the engine. The constructor fills the controls first and connects them afterwards, so
 * loading changes nothing. Volume and device changes act at once, while the instruments and the
 * loop switch only mark the page as modified and are written by OnOK. A test note sounds either
 * through the page's own MIDI preview player or through the engine's wave tone player. Reopening
 * MIDI can replace the output device, so the preview is handed the current one again after each
 * such step.
 */
#include "dialogs/settings/PlaybackSettingsDialog.h"

#include "dialogs/settings/PageWidgets.h"
#include "dialogs/settings/RecordingSettingsDialog.h"
#include "engine/audio-io/devices/DeviceInfo.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/audio-io/midi/MidiTonePlayers.h"
#include "engine/audio-io/playback/SoundFilePlayer.h"
#include "engine/audio-io/playback/WavePlayerAdapter.h"
#include "foundation/Log.h"
#include "foundation/ResourceFolder.h"
#include "foundation/StoredSettings.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/FrequencyConverter.h"
#include "options/SelectedTone.h"
#include "widgets/HXSlider.h"
#include "widgets/SmallButtons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace PlaybackSettingsDetail {

// The translation context of the form's texts. setupUi also passes it to the PageWidgets builders,
// so all of them must look up under the same name.
const char* const formContext = "PlaybackSettingsForm";

QString formText(const char* text)
{
    return QCoreApplication::translate(formContext, text);
}

// For texts filed under the dialog's own context. A text looked up in the wrong context finds no
// translation and appears in its source wording.
QString pageText(const char* text)
{
    return QCoreApplication::translate("PlaybackSettingsDialog", text);
}

AppEngine* engine()
{
    return PageWidgets::engine();
}

// Null without an engine. Ask again after MIDI has been reopened instead of keeping the pointer,
// since the device may be a new one.
MidiOutDevice* midiOut()
{
    AppEngine* e = engine();
    return e ? e->midiOutputDevice() : nullptr;
}

TonePlayer* waveTonePlayer()
{
    AppEngine* e = engine();
    return e ? e->waveTonePlayer(0) : nullptr;
}

// The note of the preview tone: F4, four semitones below the reference A4.
constexpr int previewNote = 53;

// Pass the tooltip untranslated: it is looked up here in the form's context.
CircularButton* testButton(QWidget* parent, const char* name, const char* toolTip)
{
    auto* button = PageWidgets::named(new CircularButton(parent), name);
    button->setText(QStringLiteral("..."));
    button->setIcon(QIcon(QStringLiteral(":/res/icohd_previewPlayback@2x.png")));
    button->setToolTip(formText(toolTip));
    return button;
}

// Share of the slider's maximum, which assumes a range starting at 0: 250 of 500 gives 50. A
// maximum of 0 gives 0 instead of a division by zero.
float sliderPercent(const QAbstractSlider* slider)
{
    const int maximum = slider->maximum();
    return maximum != 0 ? float(slider->value()) / float(maximum) * 100.0f : 0.0f;
}

} // namespace PlaybackSettingsDetail

// Only creates and arranges the controls. Ranges, list entries and signal connections come later,
// in the constructor.
void Ui::PlaybackSettingsForm::setupUi(QWidget* page)
{
    using namespace PlaybackSettingsDetail;
    using PageWidgets::label;
    using PageWidgets::named;
    const char* c = formContext;
    page->setObjectName(QStringLiteral("PlaybackSettingsForm"));
    page->setWindowTitle(formText("Playback"));
    page->resize(481, 547);
    auto* outer = new QVBoxLayout(page);
    outer->setSpacing(6);
    auto* frame = named(new QFrame(page), "frame");
    outer->addWidget(frame);
    auto* column = new QVBoxLayout(frame);
    m_titleLabel = label(c, frame, "m_titleLabel", "Playback Settings");
    column->addWidget(m_titleLabel);

    auto* group = named(new QGroupBox(formText("Playback"), frame), "groupBox");
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(10);
    grid->addWidget(label(c, group, "label_2", "Piano Instrument:"), 0, 0);
    m_midiOutInstrument = named(new MidiInstrumentCombo(group), "m_midiOutInstrument");
    m_midiOutInstrument->setToolTip(formText("Select the instrument used by the Piano Keyboard."));
    grid->addWidget(m_midiOutInstrument, 0, 1);
    m_overtoneInstrumentLabel = label(c, group, "m_overtoneInstrumentLabel", "Overtone Instrument:");
    grid->addWidget(m_overtoneInstrumentLabel, 1, 0);
    m_overtoneInstrument = named(new MidiInstrumentCombo(group), "m_overtoneInstrument");
    m_overtoneInstrument->setToolTip(formText("Set the instrument used to play the Overtone Sliders. This can be one "
                                              "of the MIDI Instruments, or the Sine Wave Generator (the first entry "
                                              "in the list)."));
    grid->addWidget(m_overtoneInstrument, 1, 1);
    grid->addWidget(label(c, group, "label_4", "Tone Generator Volume:"), 2, 0);
    m_midiVolume = named(new HXSlider(group), "m_midiVolume");
    m_midiVolume->setOrientation(Qt::Horizontal);
    grid->addWidget(m_midiVolume, 2, 1);
    grid->addWidget(label(c, group, "label_5", "Master Volume:"), 3, 0);
    m_masterVolume = named(new HXSlider(group), "m_masterVolume");
    m_masterVolume->setOrientation(Qt::Horizontal);
    grid->addWidget(m_masterVolume, 3, 1);
    m_loopSelection = PageWidgets::checkBox(c, group, "m_loopSelection", "Loop playback");
    m_loopSelection->setToolTip(formText("During playback, repeat the current selection or file in a loop."));
    grid->addWidget(m_loopSelection, 4, 1);
    column->addWidget(group);

    auto* devices = named(new QFrame(frame), "frame_2");
    auto* deviceGrid = new QGridLayout(devices);
    deviceGrid->setHorizontalSpacing(6);
    deviceGrid->setVerticalSpacing(10);
    m_waveOutputDeviceLabel = label(c, devices, "m_waveOutputDeviceLabel", "Wave Output Device:");
    deviceGrid->addWidget(m_waveOutputDeviceLabel, 0, 0);
    m_waveOutputDevice = named(new QComboBox(devices), "m_waveOutputDevice");
    m_waveOutputDevice->setToolTip(formText("Select the wave device for playing back your recordings and for the "
                                            "Sine Wave Generator."));
    m_waveOutputDevice->setMinimumWidth(275);
    m_waveOutputDevice->setMaxVisibleItems(20);
    deviceGrid->addWidget(m_waveOutputDevice, 0, 1);
    m_testWaveOutputButton = testButton(devices, "m_testWaveOutputButton", "Test Wave Playback");
    deviceGrid->addWidget(m_testWaveOutputButton, 0, 2);
    m_rescanDevicesButton = PageWidgets::button(c, devices, "m_rescanDevicesButton", "Rescan Devices");
    deviceGrid->addWidget(m_rescanDevicesButton, 1, 1);
    deviceGrid->addWidget(label(c, devices, "label_7", "MIDI Output Device:"), 2, 0);
    m_midiOutputDevice = named(new QComboBox(devices), "m_midiOutputDevice");
    m_midiOutputDevice->setToolTip(
        formText("Select the MIDI device for playing the instrument associated with the piano keyboard."));
    deviceGrid->addWidget(m_midiOutputDevice, 2, 1);
    m_testMidiOutputButton = testButton(devices, "m_testMidiOutputButton", "Test MIDI Playback");
    deviceGrid->addWidget(m_testMidiOutputButton, 2, 2);
    deviceGrid->addWidget(label(c, devices, "label_8", "MIDI Input Device:"), 3, 0);
    m_midiInputDevice = named(new QComboBox(devices), "m_midiInputDevice");
    m_midiInputDevice->setToolTip(formText("Select an external MIDI keyboard for driving the piano keys."));
    deviceGrid->addWidget(m_midiInputDevice, 3, 1);
    column->addWidget(devices);
    // Takes up the spare height, so that the two groups stay together at the top when the page
    // grows.
    column->addStretch(1);

    // The keyboard order follows the form from top to bottom. Each call links one pair, so a
    // control added in the middle needs both neighbouring calls changed. The rescan button is not
    // part of the chain.
    QWidget::setTabOrder(m_midiOutInstrument, m_overtoneInstrument);
    QWidget::setTabOrder(m_overtoneInstrument, m_midiVolume);
    QWidget::setTabOrder(m_midiVolume, m_masterVolume);
    QWidget::setTabOrder(m_masterVolume, m_loopSelection);
    QWidget::setTabOrder(m_loopSelection, m_waveOutputDevice);
    QWidget::setTabOrder(m_waveOutputDevice, m_testWaveOutputButton);
    QWidget::setTabOrder(m_testWaveOutputButton, m_midiOutputDevice);
    QWidget::setTabOrder(m_midiOutputDevice, m_testMidiOutputButton);
    QWidget::setTabOrder(m_testMidiOutputButton, m_midiInputDevice);
}

// The parent must not be null, as its device options are fetched in the initialiser list. It is an
// interface and no widget type itself, hence the dynamic_cast to get the QWidget. The preview may
// start with a null device when there is no engine yet.
PlaybackSettingsDialog::PlaybackSettingsDialog(DeviceOptionsDialogParent* parent)
    : OptionsPage(dynamic_cast<QWidget*>(parent)), sheet(parent), deviceOptions(&parent->deviceOptions()),
      preview(std::make_unique<MidiTonePlayer2>(PlaybackSettingsDetail::midiOut()))
{
    using namespace PlaybackSettingsDetail;
    setupUi(this);
    setTitleLabel(m_titleLabel);

    // The rescan button is there only when this stored setting is on; otherwise it is hidden and
    // stays unconnected.
    if (StoredSettings::DebugCrash.read()) {
        connect(m_rescanDevicesButton, &QPushButton::clicked, this, [] {
            if (AppEngine* e = engine())
                e->handleDeviceChange(true);
        });
    } else {
        m_rescanDevicesButton->hide();
    }

    m_midiVolume->setFixedHeight(HXSlider::defaultHeight());
    m_masterVolume->setFixedHeight(HXSlider::defaultHeight());
    for (MidiInstrumentCombo* combo : {m_midiOutInstrument, m_overtoneInstrument}) {
        combo->withSineEntry = true;
        combo->parentListener = this;
        combo->setMaxVisibleItems(100);
    }

    // 500 steps make one step 0.2 percent. The range is set before the position because a slider
    // clamps its value to the range it has at that moment.
    m_masterVolume->setRange(0, 500);
    showMasterVolume();
    fillDeviceLists();
    {
        const QSignalBlocker blocker(m_waveOutputDevice);
        m_waveOutputDevice->setCurrentIndex(deviceOptions->selectedOutputIndex());
    }
    // The range must come before the value: under Qt's default range of 0 to 99 a stored velocity
    // of 127 would be cut to 99.
    m_midiVolume->setRange(0, 127);
    m_midiVolume->setValue(deviceOptions->midiVelocity());
    m_midiOutInstrument->fillInstruments(deviceOptions->midiOutInstrument());
    m_overtoneInstrument->fillInstruments(deviceOptions->tonePlayerInstrument());
    if (AppEngine* e = engine())
        PageWidgets::setQuietly(m_loopSelection, e->options().loopSelection);

    // Connected only now that the controls hold their stored values. Any earlier, filling them
    // would mark the page as modified or switch devices.
    connect(m_midiOutInstrument, &QComboBox::currentIndexChanged, this, &PlaybackSettingsDialog::OnCbnSelchangeInstrument);
    connect(m_overtoneInstrument, &QComboBox::currentIndexChanged, this,
            &PlaybackSettingsDialog::OnCbnSelchangeOvertoneInstrument);
    connect(m_midiVolume, &QAbstractSlider::valueChanged, this, &PlaybackSettingsDialog::OnMidiVolumeChanged);
    connect(m_masterVolume, &QAbstractSlider::valueChanged, this, &PlaybackSettingsDialog::OnMasterVolumeChanged);
    connect(m_loopSelection, &QCheckBox::toggled, this, &PlaybackSettingsDialog::OnToolsLoopselection);
    connect(m_waveOutputDevice, &QComboBox::currentIndexChanged, this,
            &PlaybackSettingsDialog::OnCbnSelchangeWaveoutputdevice);
    connect(m_midiOutputDevice, &QComboBox::currentIndexChanged, this,
            &PlaybackSettingsDialog::OnCbnSelchangeMidioutputdevice);
    connect(m_midiInputDevice, &QComboBox::currentIndexChanged, this,
            &PlaybackSettingsDialog::OnCbnSelchangeMidiinputdevice);
    connect(m_testWaveOutputButton, &QAbstractButton::clicked, this, &PlaybackSettingsDialog::OnBnClickedTestWaveoutput);
    connect(m_midiVolume, &HXSlider::updateLabel, this, &PlaybackSettingsDialog::updateSliderLabels);
    connect(m_masterVolume, &HXSlider::updateLabel, this, &PlaybackSettingsDialog::updateSliderLabels);
    // Press and release are handled separately, so the note lasts as long as the button is held.
    // The wave test uses clicked, since it plays a whole file.
    connect(m_testMidiOutputButton, &QAbstractButton::pressed, this, &PlaybackSettingsDialog::OnBnPressedTestMidioutput);
    connect(m_testMidiOutputButton, &QAbstractButton::released, this,
            &PlaybackSettingsDialog::OnBnReleasedTestMidioutput);

    // The values were set before updateLabel was connected, so the first tooltips have to be made
    // by hand.
    updateSliderLabels();
    padLabel(m_overtoneInstrumentLabel);
    padLabel(m_waveOutputDeviceLabel);

    if (auto* window = FileSessionManager::MainAppWindow::instance())
        window->addVolumeListener(this);
}

// Leaves the listener list first, so that no volume notice reaches a page being destroyed. The
// preview then gets the current MIDI device, so that the final stop does not go to one that has
// since been replaced.
PlaybackSettingsDialog::~PlaybackSettingsDialog()
{
    if (auto* window = FileSessionManager::MainAppWindow::instance())
        window->removeVolumeListener(this);
    // The preview must not outlive the page.
    preview->setDevice(PlaybackSettingsDetail::midiOut());
    preview->stopAll(true);
}

// Shows the stored volume without running OnMasterVolumeChanged, which would write the slider's
// rounded value back and notify the listeners again. The block also silences updateLabel, so
// callers refresh the tooltips themselves.
void PlaybackSettingsDialog::showMasterVolume()
{
    const QSignalBlocker blocker(m_masterVolume);
    m_masterVolume->setRelativePosition(deviceOptions->playbackVolume());
}

void PlaybackSettingsDialog::outputVolumeChanged()
{
    // Queued, so the slider is touched in the page's own thread after the notifier has moved on.
    // The volume is read when the call runs, so late notices show the newest value. Qt drops
    // pending calls if the page is destroyed first.
    QMetaObject::invokeMethod(this, [this] {
        showMasterVolume();
        updateSliderLabels();
    }, Qt::QueuedConnection);
}

// Refills all three lists, but selects the current device only in the MIDI ones. The wave list is
// left on its first entry, so the caller must set its index afterwards.
void PlaybackSettingsDialog::fillDeviceLists()
{
    QStringList outs;
    for (const std::wstring& name : deviceOptions->midiOutDevices())
        outs << QString::fromStdWString(name);
    fillComboFromStringList(m_midiOutputDevice, outs, deviceOptions->selectedMidiOutIndex());
    QStringList ins;
    for (const std::wstring& name : deviceOptions->midiInDevices())
        ins << QString::fromStdWString(name);
    fillComboFromStringList(m_midiInputDevice, ins, deviceOptions->selectedMidiInIndex());
    // Without the block, clear() and the first addItem() would report index -1 and then 0, and the
    // connected slot would take these for the user's choice and switch the output device.
    const QSignalBlocker blocker(m_waveOutputDevice);
    m_waveOutputDevice->clear();
    for (int i = 0; i < deviceOptions->outputDeviceCount(); ++i)
        m_waveOutputDevice->addItem(deviceOptions->outputDevices()[static_cast<size_t>(i)]->name);
}

void PlaybackSettingsDialog::updateSliderLabels()
{
    using namespace PlaybackSettingsDetail;
    // The percentage is rounded to a whole number: a velocity of 100 out of 127 is 78.7 and reads
    // 79%.
    const QString midi = PageWidgets::percentText(pageText("Set the volume for Tone Generator Playback: %.0f%%"),
                                                  sliderPercent(m_midiVolume));
    m_midiVolume->setToolTip(midi);
    m_midiVolume->setToolTipLabelText(midi);
    const QString master = PageWidgets::percentText(pageText("Set the Master Volume for all audio playback: %.0f%%"),
                                                    sliderPercent(m_masterVolume));
    m_masterVolume->setToolTip(master);
    m_masterVolume->setToolTipLabelText(master);
}

// Reloads the loop switch only, and quietly, because a toggled signal would mark the page as
// modified by its own reload.
void PlaybackSettingsDialog::updateFromSettings()
{
    if (AppEngine* e = PlaybackSettingsDetail::engine())
        PageWidgets::setQuietly(m_loopSelection, e->options().loopSelection);
}

// The instruments are stored even without an engine; the loop switch and the MIDI reopening need
// one.
void PlaybackSettingsDialog::OnOK()
{
    deviceOptions->setMidiOutInstrument(m_midiOutInstrument->currentProgram());
    deviceOptions->setTonePlayerInstrument(m_overtoneInstrument->currentProgram());
    AppEngine* e = PlaybackSettingsDetail::engine();
    if (!e)
        return;
    // Written before the notification, so that listeners reading the options find the new value.
    e->options().loopSelection = m_loopSelection->isChecked();
    e->options().notifyOptionsChanged(nullptr);
    e->openMidi(false);
    // Opening MIDI may have made a new output device.
    preview->setDevice(PlaybackSettingsDetail::midiOut());
}

// Nothing is stored here: OnOK reads the program from the combo when the page is applied.
void PlaybackSettingsDialog::OnCbnSelchangeInstrument()
{
    SetModified();
}

void PlaybackSettingsDialog::OnCbnSelchangeOvertoneInstrument()
{
    SetModified();
}

void PlaybackSettingsDialog::OnToolsLoopselection()
{
    SetModified();
}

// The slider's raw value from 0 to 127 is the velocity, stored at once without waiting for OnOK.
void PlaybackSettingsDialog::OnMidiVolumeChanged()
{
    deviceOptions->setMidiVelocity(m_midiVolume->value());
    if (AppEngine* e = PlaybackSettingsDetail::engine())
        e->setPlaybackVolume(m_masterVolume->relativePosition());
    SetModified();
}

// Takes effect at once and does not mark the page, as OnOK has nothing left to write for it.
void PlaybackSettingsDialog::OnMasterVolumeChanged()
{
    const float volume = m_masterVolume->relativePosition();
    if (AppEngine* e = PlaybackSettingsDetail::engine())
        e->setPlaybackVolume(volume);
    // Must precede the notification: a listener such as outputVolumeChanged reads the volume back
    // from the device options.
    deviceOptions->setPlaybackVolume(volume);
    if (auto* window = FileSessionManager::MainAppWindow::instance())
        window->notifyVolumeListeners(false);
}

void PlaybackSettingsDialog::OnCbnSelchangeWaveoutputdevice()
{
    const int index = m_waveOutputDevice->currentIndex();
    // Also ends the call caused by onPreliminaryChangeDeviceNumber, which puts the combo on the
    // device already selected. Without this test, that would select and reopen it again.
    if (index == deviceOptions->selectedOutputIndex())
        return;
    AppEngine* e = PlaybackSettingsDetail::engine();
    // Read before the device is switched, since the switch may disturb what the engine is doing.
    const EngineStateId remembered = e ? e->currentStateId() : EngineStateId::None;
    // The engine goes back to what it was doing, whatever happens on the way.
    struct ReEnter
    {
        AppEngine* engine;
        EngineStateId state;
        // Runs when the slot is left, after the preview has its new device. Without an engine it
        // does nothing.
        ~ReEnter()
        {
            if (engine)
                engine->resumeState(state);
        }
    } reEnter{e, remembered};
    deviceOptions->selectOutputDevice(index);
    {
        // The device options have the last word: if they ended up on another index than the one
        // asked for, the combo shows theirs, without calling this slot again.
        const QSignalBlocker blocker(m_waveOutputDevice);
        m_waveOutputDevice->setCurrentIndex(deviceOptions->selectedOutputIndex());
    }
    // Detached before MIDI is reopened, so that the preview never holds a device that is being
    // replaced.
    preview->setDevice(nullptr);
    if (e)
        e->reopenMidi();
    preview->setDevice(PlaybackSettingsDetail::midiOut());
}

void PlaybackSettingsDialog::OnCbnSelchangeMidioutputdevice()
{
    deviceOptions->selectMidiOutDevice(m_midiOutputDevice->currentIndex());
    reopenMidiDevices();
}

void PlaybackSettingsDialog::OnCbnSelchangeMidiinputdevice()
{
    deviceOptions->selectMidiInDevice(m_midiInputDevice->currentIndex());
    reopenMidiDevices();
}

// Expects the new choice to be in the device options already. The order matters: notes are stopped
// while the preview still has its device, then it lets go, the options are applied without a
// restart, MIDI is opened and the preview gets the resulting device.
void PlaybackSettingsDialog::reopenMidiDevices()
{
    stopPreview(true);
    preview->setDevice(nullptr);
    sheet->applyDeviceOptions(false, nullptr);
    if (AppEngine* e = PlaybackSettingsDetail::engine())
        e->openMidi(false);
    preview->setDevice(PlaybackSettingsDetail::midiOut());
    SetModified();
}

void PlaybackSettingsDialog::OnBnClickedTestWaveoutput()
{
    // Uses the device options directly, so the test needs no engine. If the sound file cannot be
    // opened, it is logged and nothing plays.
    SoundFilePlayer player(deviceOptions);
    if (!player.openFile(resourceFilePathW(L"speakertest.ogg"))) {
        logError("Could not locate speakertest file");
        return;
    }
    player.playToEnd();
}

void PlaybackSettingsDialog::OnBnPressedTestMidioutput()
{
    // The sine entry has no MIDI program: it sounds through the wave tone player.
    const int program = m_midiOutInstrument->currentProgram();
    // Program 0 is a valid MIDI program and goes through MIDI; a negative one takes the wave
    // route.
    setPreviewProgram(program >= 0, program);
    stopPreview(false);
    playPreviewNote(previewFrequency());
}

void PlaybackSettingsDialog::OnBnReleasedTestMidioutput()
{
    stopPreview(false);
}

void PlaybackSettingsDialog::onPreliminaryChangeDeviceNumber()
{
    // The MIDI output may have been made anew.
    preview->setDevice(PlaybackSettingsDetail::midiOut());
    fillDeviceLists();
    // The signal is not blocked here, but the index equals the selected one, so the connected slot
    // returns at once.
    m_waveOutputDevice->setCurrentIndex(deviceOptions->selectedOutputIndex());
}

void PlaybackSettingsDialog::instrumentChanged()
{
    SetModified();
}

// Silences both routes, whichever is in use, because the choice may have changed since the note
// began. It also stops the tones the engine itself is playing for selected frequencies.
void PlaybackSettingsDialog::stopPreview(bool hard)
{
    if (AppEngine* e = PlaybackSettingsDetail::engine())
        e->stopPlayingSelectedFrequencies(false);
    preview->setDevice(PlaybackSettingsDetail::midiOut());
    preview->stopAll(hard);
    if (TonePlayer* wave = PlaybackSettingsDetail::waveTonePlayer())
        wave->stopAll(hard);
}

// Stops the old note before the route changes. A negative program turns MIDI off even when
// throughMidi is true, so it never reaches setProgram.
void PlaybackSettingsDialog::setPreviewProgram(bool throughMidi, int program)
{
    stopPreview(false);
    previewThroughMidi = throughMidi && program >= 0;
    if (previewThroughMidi)
        preview->setProgram(program);
}

// Plays on the route chosen by the last setPreviewProgram, so call that first. The note holds
// until stopPreview; without a wave tone player the wave route stays silent.
void PlaybackSettingsDialog::playPreviewNote(float frequency)
{
    const ToneList tones{SelectedTone::fromFrequency(1, frequency)};
    if (previewThroughMidi) {
        preview->setTones(tones);
    } else if (TonePlayer* wave = PlaybackSettingsDetail::waveTonePlayer()) {
        wave->setTones(tones);
    }
}

// Asked of the converter at every press, so the pitch follows its current state and is not a fixed
// number.
float PlaybackSettingsDialog::previewFrequency()
{
    return static_cast<float>(FrequencyConverter::instance().noteFrequency(PlaybackSettingsDetail::previewNote));
}
