// The "Recording" and "Playback" settings pages: the recording time left in the folder, leaving
// the page with a folder that is missing or refused, the tab host, the volume sliders and what an
// apply writes; then, on the JACK dummy server, the first-channel choices of a multi-channel
// input, the speaker test and the MIDI test note through the software synthesiser.
#include "fakes/SettingsFixture.h"
#include "../../engine/audio-io/devices/DeviceTestSupport.h"
#include "../../engine/control/facade/fakes/EngineRig.h"

#include "dialogs/settings/OptionsSheet.h"
#include "dialogs/settings/PlaybackSettingsDialog.h"
#include "dialogs/settings/RecordingSettingsDialog.h"
#include "dialogs/settings/RecordingSettingsParent.h"
#include "engine/audio-io/devices/DeviceInfo.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/audio-io/midi/MidiTonePlayers.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/HXSlider.h"
#include "widgets/LevelMeterSlider.h"
#include "widgets/MidiInstrumentCombo.h"
#include "widgets/SmallButtons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>

#include <chrono>
#include <memory>

namespace RecordingPlaybackPagesDetail {

using SettingsFakes::SettingsFixture;

// The ull suffix keeps these products in 64 bits: 10 * GiB is 10737418240, which a 32-bit integer
// cannot hold.
constexpr std::uint64_t MiB = 1024ull * 1024ull;
constexpr std::uint64_t GiB = 1024ull * MiB;

class RecordingPage : public SettingsFixture
{
protected:
    // Start id 1 opens the sheet on its recording page. The base fixture is set up first because
    // the sheet works on the engine and options it provides. A failed ASSERT here ends the set-up,
    // and GoogleTest then skips the test body, so the tests can use host and page without checking
    // them.
    void SetUp() override
    {
        SettingsFixture::SetUp();
        sheet = std::make_unique<OptionsSheet>(QStringLiteral("Settings"), nullptr, 1);
        host = sheet->page<RecordingSettingsParent>();
        ASSERT_NE(host, nullptr);
        page = host->recordingPage;
        // The page asks this function for the free bytes instead of the disk. It ignores the
        // folder and reads freeBytes through the captured this, so a test changes the answer by
        // assigning the member and need not install a new function.
        page->freeSpaceSource = [this](const std::wstring&) { return std::optional<std::uint64_t>(freeBytes); };
    }
    void TearDown() override
    {
        // Destroying the sheet still stores the last page and saves the settings, so it has to
        // happen while the base fixture is up. It also leaves host and page dangling, so they must
        // not be used after it.
        sheet.reset();
        SettingsFixture::TearDown();
    }

    std::unique_ptr<OptionsSheet> sheet;
    // host and page are borrowed from the sheet and are valid only as long as it lives.
    RecordingSettingsParent* host = nullptr;
    RecordingSettingsDialog* page = nullptr;
    std::uint64_t freeBytes = 0;
};

// The time is the free bytes divided by rate * channels * bytes per sample, cut down to whole
// minutes. 10 GiB at 44100 * 1 * 2 = 88200 bytes per second lasts 121739 seconds, which is 33
// hours and 48.99 minutes and shows as 48. 500 MiB at 48000 * 2 * 3 = 288000 bytes per second
// lasts 1820 seconds, shown as 30 minutes with the hours left out. Exactly 1 GiB is still given in
// MB, as 1024.0.
TEST_F(RecordingPage, TheFreeSpaceLabelGivesSizeAndRecordingTimeOfTheNextRecording)
{
    const struct
    {
        std::uint64_t bytes;
        int rate;
        ChannelFormat channels;
        BitDepthType depth;
        const char* text;
    } cases[] = {
        {10 * GiB, 44100, ChannelFormat::Mono, BitDepthType::Int16, "10.0 GB remaining (33 hours and 48 minutes)"},
        {GiB, 44100, ChannelFormat::Mono, BitDepthType::Int16, "1024.0 MB remaining (3 hours and 22 minutes)"},
        {500 * MiB, 48000, ChannelFormat::Stereo, BitDepthType::Int24, "500.0 MB remaining (30 minutes)"},
    };
    DeviceOptionsManager& d = engine->deviceOptions();
    for (const auto& c : cases) {
        freeBytes = c.bytes;
        d.setInputSamplingRate(c.rate);
        d.setInputChannelFormat(c.channels);
        d.setInputBitDepthType(c.depth);
        page->updateFreeSpaceLabel();
        EXPECT_EQ(page->m_freeSpaceControl->text(), QString::fromLatin1(c.text));
    }
}

// OnKillActive returns whether the page may be left. With a missing folder that follows the
// answer: yes creates the folder and lets the user go, no creates nothing and holds the page. The
// field is rewritten to its normal form in both cases.
TEST_F(RecordingPage, LeavingWithAMissingFolderAsksToCreateIt)
{
    for (bool yes : {true, false}) {
        // Each pass needs a name of its own, because the first pass creates its folder and the
        // second must again start from a missing one.
        const QString missing = dir.filePath(yes ? QStringLiteral("made") : QStringLiteral("refused"));
        answers.answerYes = yes;
        answers.questions.clear();
        page->m_tempFolderControl->setText(missing);
        EXPECT_EQ(page->OnKillActive(), yes);
        ASSERT_EQ(answers.questions.size(), 1);
        // The field was filled without a trailing slash, so finding one in the question shows that
        // the path is normalised before the user is asked.
        EXPECT_TRUE(answers.questions[0].contains(missing + QLatin1Char('/')));
        EXPECT_EQ(QDir(missing).exists(), yes);
        EXPECT_EQ(page->m_tempFolderControl->text(), missing + QLatin1Char('/')) << "the absolute form with a '/'";
    }
    // The folder in force is left without a question.
    answers.questions.clear();
    // This counterpart shows that the question depends on the folder and is not asked on every
    // departure.
    page->m_tempFolderControl->setText(QString::fromStdWString(engine->deviceOptions().recordingTempFolder()));
    EXPECT_TRUE(page->OnKillActive());
    EXPECT_TRUE(answers.questions.isEmpty());
}

// A refused folder leaves the device options untouched, raises one warning and puts the folder in
// force back into the field. The page therefore never goes on showing a path that is not used. The
// folder of the running program serves as the refused one.
TEST_F(RecordingPage, AFolderTheOptionsRefuseIsReportedAndTheFolderInForceShown)
{
    const std::wstring before = engine->deviceOptions().recordingTempFolder();
    page->m_tempFolderControl->setText(QCoreApplication::applicationDirPath() + QStringLiteral("/"));
    // Setting the text only starts the page's delayed apply; firing the timer runs it without the
    // wait.
    SettingsFakes::fire(page->applyTimer);
    EXPECT_EQ(engine->deviceOptions().recordingTempFolder(), before);
    EXPECT_EQ(page->m_tempFolderControl->text(), QString::fromStdWString(before));
    EXPECT_EQ(answers.warnings.size(), 1);

    const QString accepted = dir.filePath(QStringLiteral("other/"));
    page->m_tempFolderControl->setText(accepted);
    SettingsFakes::fire(page->applyTimer);
    EXPECT_EQ(QString::fromStdWString(engine->deviceOptions().recordingTempFolder()), accepted);
    // The count is still the 1 from the refusal above, so the accepted folder raised no warning of
    // its own.
    EXPECT_EQ(answers.warnings.size(), 1);
}

TEST_F(RecordingPage, TheHostAppliesTheHostedPageOnCloseAndRemembersItsTab)
{
    EXPECT_EQ(host->m_tabWidget->count(), 1);
    EXPECT_EQ(host->m_tabWidget->tabText(0), QStringLiteral("Audio"));
    EXPECT_TRUE(page->changeTracking()) << "the sheet's tracking reaches the hosted page";
    const QString folder = dir.filePath(QStringLiteral("closing/"));
    // The folder is created beforehand so that the question about a missing folder plays no part
    // in this close.
    QDir().mkpath(folder);
    page->m_tempFolderControl->setText(folder);
    // An active timer proves that the edit is still pending, so the folder found after the close
    // can only have been written by the close.
    ASSERT_TRUE(page->applyTimer.isActive());
    // The host has a single tab, so 5 is an index it cannot have. Reading 0 after the sheet is
    // gone shows that the host really stored its tab and that the old value was not just left
    // standing.
    options().activeRecordingSettingsTab = 5;
    EXPECT_TRUE(sheet->close());
    EXPECT_EQ(QString::fromStdWString(engine->deviceOptions().recordingTempFolder()), folder)
        << "the close applied the page before its timer ran";
    sheet.reset();
    EXPECT_EQ(options().activeRecordingSettingsTab, 0);
}

// The sheet is already open when the recording is opened, and the test calls nothing on the page
// afterwards, so the labels have to follow the new recording by themselves. The checks use
// isHidden() because the sheet is never shown: isVisible() would be false for each control
// whatever the page had decided.
TEST_F(RecordingPage, WithoutARecordingTheCurrentFormatIsEmptyAndAStereoOneOffersItsDisplays)
{
    EXPECT_TRUE(page->m_currentSamplingRateLabel->text().isEmpty());
    EXPECT_TRUE(page->m_currentSampleSizeLabel->text().isEmpty());
    EXPECT_TRUE(page->m_channelDisplay->isHidden());
    EXPECT_FALSE(page->m_inputVolumeSlider->isEnabled()) << "no input mixer here";
    EXPECT_EQ(page->m_inputVolumeSlider->value(), 0);

    ASSERT_NE(openSession(22050, 22050), nullptr);
    EXPECT_EQ(page->m_currentSamplingRateLabel->text(), QStringLiteral("22050 Hz"));
    EXPECT_EQ(page->m_currentSampleSizeLabel->text(), QStringLiteral("16 Bit"));
    EXPECT_FALSE(page->m_channelDisplay->isHidden());
    ASSERT_EQ(page->m_channelDisplay->count(), 1);
    EXPECT_EQ(page->m_channelDisplay->itemText(0), QStringLiteral("Display mono"));
}

class PlaybackPage : public SettingsFixture
{
protected:
    // Start id 2 opens the playback page. As with the recording page, page belongs to the sheet
    // and goes with it.
    void SetUp() override
    {
        SettingsFixture::SetUp();
        sheet = std::make_unique<OptionsSheet>(QStringLiteral("Settings"), nullptr, 2);
        page = sheet->page<PlaybackSettingsDialog>();
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override
    {
        sheet.reset();
        SettingsFixture::TearDown();
    }

    std::unique_ptr<OptionsSheet> sheet;
    PlaybackSettingsDialog* page = nullptr;
};

// Both sliders write to the device options without an apply, but only the MIDI one marks the page
// modified. The master slider has 500 steps for a volume of 1.0, so 250 gives 250 / 500 = 0.5 and
// the tip says 50%. The MIDI slider holds a velocity up to 127, so 100 gives 100 / 127 = 78.7,
// rounded to 79%.
TEST_F(PlaybackPage, VolumeSlidersStoreAtOnceAndShowTheirPercentages)
{
    DeviceOptionsManager& d = engine->deviceOptions();
    EXPECT_EQ(page->m_masterVolume->value(), 500) << "a volume of 1.0";
    page->m_masterVolume->setValue(250);
    EXPECT_FLOAT_EQ(d.playbackVolume(), 0.5f);
    EXPECT_EQ(page->m_masterVolume->toolTip(), QStringLiteral("Set the Master Volume for all audio playback: 50%"));
    EXPECT_FALSE(page->isModified()) << "the master volume is no edit to apply";

    // A Qt slider signals only a real change of value. Going through 50 first makes sure that the
    // step to 100 is one, whatever velocity the page started with.
    page->m_midiVolume->setValue(50);
    page->m_midiVolume->setValue(100);
    EXPECT_EQ(d.midiVelocity(), 100);
    EXPECT_EQ(page->m_midiVolume->toolTip(), QStringLiteral("Set the volume for Tone Generator Playback: 79%"));
    EXPECT_TRUE(page->isModified());
}

TEST_F(PlaybackPage, AnApplyWritesInstrumentsAndLoopingEvenUnchanged)
{
    DeviceOptionsManager& d = engine->deviceOptions();
    EXPECT_EQ(page->m_midiOutInstrument->currentProgram(), d.midiOutInstrument());
    EXPECT_EQ(page->m_overtoneInstrument->currentProgram(), d.tonePlayerInstrument());
    // The stored values are changed behind the page's back, so each differs from what its control
    // shows. OnOK has to write the controls' values over them although the user edited nothing; an
    // apply that skipped an unmodified page would leave 7, -1 and the inverted flag in place.
    d.setMidiOutInstrument(7);
    d.setTonePlayerInstrument(-1);
    options().loopSelection = !page->m_loopSelection->isChecked();
    page->OnOK();
    EXPECT_EQ(d.midiOutInstrument(), 0);
    EXPECT_EQ(d.tonePlayerInstrument(), 92);
    EXPECT_EQ(options().loopSelection, page->m_loopSelection->isChecked());
    EXPECT_TRUE(page->m_rescanDevicesButton->isHidden()) << "only with \"debugCrash\"";
}

TEST_F(PlaybackPage, TheRescanButtonShowsWithDebugCrash)
{
    QSettings().setValue(QStringLiteral("debugCrash"), true);
    // The old sheet goes first because make_unique would otherwise build the second one while the
    // first still exists. A new sheet is needed so that the page is built with the setting already
    // in place.
    sheet.reset();
    sheet = std::make_unique<OptionsSheet>(QStringLiteral("Settings"), nullptr, 2);
    EXPECT_FALSE(sheet->page<PlaybackSettingsDialog>()->m_rescanDevicesButton->isHidden());
}

// F4 lies four semitones below A4, so the expected value is 440 * 2^(-4/12) = 349.23 Hz.
TEST_F(PlaybackPage, ThePreviewToneIsTheTemperedF4)
{
    EXPECT_NEAR(page->previewFrequency(), 349.23f, 0.01f);
}

// The pages over a running engine on the JACK dummy server (four capture channels).
class DevicePages : public DeviceTestSupport::JackDeviceTest
{
protected:
    // start() returns the reason for a failure, or an empty string on success, so the assertion
    // can print it.
    void SetUp() override
    {
        JackDeviceTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        const std::string failure = rig.start(dir.path());
        ASSERT_TRUE(failure.empty()) << failure;
    }

    // dir is declared before rig, so rig is destroyed first and the engine is gone before its
    // folder is removed. The sheets are locals of the test bodies and go earlier still.
    QTemporaryDir dir;
    EngineFakes::EngineRig rig;
};

// The engine lets the device options offer what its recorder accepts: the boxes for new
// recordings list the JACK server's one rate, both channel layouts and the three sample sizes,
// each on the value in force.
TEST_F(DevicePages, TheFormatBoxesForNewRecordingsListWhatTheInputAccepts)
{
    const DeviceOptionsManager& d = rig.engine->deviceOptions();
    OptionsSheet sheet(QStringLiteral("Settings"), nullptr, 1);
    RecordingSettingsDialog* page = sheet.page<RecordingSettingsParent>()->recordingPage;
    page->updateFormatControls();
    ASSERT_EQ(page->m_inputSamplingRate->count(), 1);
    EXPECT_EQ(page->m_inputSamplingRate->itemText(0), QStringLiteral("48000 Hz"));
    EXPECT_EQ(page->m_inputSamplingRate->currentIndex(), 0);
    EXPECT_EQ(page->m_channels->count(), 6) << "mono and the five stereo layouts";
    // The entries carry the enum value as item data, so the comparison does not depend on their
    // order in the box.
    EXPECT_EQ(page->m_channels->currentData().toInt(), int(d.inputChannelFormat()));
    EXPECT_EQ(page->m_inputBitDepth->count(), 3);
    EXPECT_EQ(page->m_inputBitDepth->currentData().toInt(), int(d.inputBitDepthType()));
}

// The stored first channel counts from 0 and equals the index in the box. With four inputs stereo
// has three overlapping pairs and mono four single channels. A stored 1 selects "Channels 2-3". A
// stored 3 fits mono as "Channel 4", but as a stereo pair it would need a fifth channel, so the
// box falls back to index 0.
TEST_F(DevicePages, AMultiChannelRtAudioInputOffersItsFirstChannels)
{
    DeviceOptionsManager& d = rig.engine->deviceOptions();
    d.setAsioEnabled(true);
    d.enumerateDevices(true);
    OptionsSheet sheet(QStringLiteral("Settings"), nullptr, 1);
    RecordingSettingsDialog* page = sheet.page<RecordingSettingsParent>()->recordingPage;

    // The same JACK server is listed once through PortAudio and once through RtAudio, and the
    // device name decides which of the two is selected.
    ASSERT_TRUE(d.selectInputDeviceByName(QStringLiteral("JACK Audio Connection Kit: system")));
    page->updateFirstChannelSelector();
    EXPECT_TRUE(page->m_firstChannelSelector->isHidden()) << "a PortAudio device has no selector";

    ASSERT_TRUE(d.selectInputDeviceByName(QStringLiteral("JACK: system")));
    const struct
    {
        ChannelFormat format;
        int stored;
        QStringList items;
        int current;
    } cases[] = {
        {ChannelFormat::Stereo, 1, {"Channels 1-2", "Channels 2-3", "Channels 3-4"}, 1},
        {ChannelFormat::Stereo, 3, {"Channels 1-2", "Channels 2-3", "Channels 3-4"}, 0},
        {ChannelFormat::Mono, 3, {"Channel 1", "Channel 2", "Channel 3", "Channel 4"}, 3},
    };
    for (const auto& c : cases) {
        d.setInputChannelFormat(c.format);
        d.setInputFirstChannel(c.stored);
        page->updateFirstChannelSelector();
        EXPECT_FALSE(page->m_firstChannelSelector->isHidden());
        QStringList items;
        for (int i = 0; i < page->m_firstChannelSelector->count(); ++i) {
            items << page->m_firstChannelSelector->itemText(i);
            EXPECT_EQ(page->m_firstChannelSelector->itemData(i).toInt(), i);
        }
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(page->m_firstChannelSelector->currentIndex(), c.current);
    }
    // The last case left the box at index 3, so this is a real change, and it reaches the options
    // without an apply.
    page->m_firstChannelSelector->setCurrentIndex(2);
    EXPECT_EQ(d.inputFirstChannel(), 2);
}

// The click runs the whole test sound before it returns, so the time around it is the length of
// the call. Only an upper limit is checked, with a steady clock that changes of the system time do
// not disturb.
TEST_F(DevicePages, TheSpeakerTestReturnsAfterItsSound)
{
    OptionsSheet sheet(QStringLiteral("Settings"), nullptr, 2);
    auto* page = sheet.page<PlaybackSettingsDialog>();
    const auto begin = std::chrono::steady_clock::now();
    page->m_testWaveOutputButton->click();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_LT(seconds, 10.0);
}

TEST_F(DevicePages, TheMidiTestNoteSoundsThePianoInstrumentWhileHeld)
{
    DeviceOptionsManager& d = rig.engine->deviceOptions();
    // The device is selected and MIDI opened before the sheet is built, so that the page's preview
    // player has a device to play on.
    d.selectMidiOutDevice(1); // the software synthesiser
    rig.engine->openMidi(false);
    OptionsSheet sheet(QStringLiteral("Settings"), nullptr, 2);
    auto* page = sheet.page<PlaybackSettingsDialog>();
    ASSERT_NE(page->previewPlayer()->midiDevice(), nullptr);

    page->m_midiOutInstrument->fillInstruments(40);
    page->OnBnPressedTestMidioutput();
    EXPECT_TRUE(page->previewsThroughMidi());
    ASSERT_EQ(page->previewPlayer()->sounding().size(), 1u);
    // The player numbers its notes an octave below MIDI: the F4 is its note 53, and 53 + 12 = 65.
    EXPECT_EQ(page->previewPlayer()->sounding()[0].note + 12, 65) << "MIDI note 65";
    EXPECT_NEAR(page->previewPlayer()->sounding()[0].frequency, 349.23f, 0.01f);
    page->OnBnReleasedTestMidioutput();
    EXPECT_TRUE(page->previewPlayer()->sounding().empty());

    // The sine entry is no MIDI program: it sounds through the wave tone player.
    page->m_midiOutInstrument->fillInstruments(-1);
    page->OnBnPressedTestMidioutput();
    EXPECT_FALSE(page->previewsThroughMidi());
    EXPECT_TRUE(page->previewPlayer()->sounding().empty());
    page->OnBnReleasedTestMidioutput();
}

} // namespace RecordingPlaybackPagesDetail
