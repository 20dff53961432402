// The toolbar's volume, colour-map and channel-display controls against a real engine: the
// master volume's fraction and label, input volume steps that clamp, brightness and contrast to
// the colour map and back, and the channel-display rows of mono and stereo recordings.
#include "../core/AppTestSupport.h"

#include "app/window/ToolbarControls.h"

#include "engine/control/facade/AppEngine.h"
#include "engine/store/storage/FileManager.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/CommandIds.h"
#include "options/WindowLayout.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/LevelMeterSlider.h"

#include <QAction>

#include <sndfile.h>

#include <cmath>
#include <vector>

namespace ToolbarControlsTestDetail {

// The recording device's mixer as the window sees it; remembers whether the window's volume
// guard was up while it was set.
class FakeInputMixer : public InputVolumeControl
{
public:
    // The mixer keeps only a reference to the controls, so they have to outlive it. It needs them
    // to read the guard at the moment a volume arrives.
    explicit FakeInputMixer(const ToolbarControls& c) : controls(c) {}
    int volume() const override { return value; }
    // Stores the value exactly as given, with no clamping, so a result such as 100 from 95 + 10
    // shows that the controls limited it. The guard is sampled inside the call because it is down
    // again once the step has returned.
    void setVolume(int v) override
    {
        value = v;
        ++sets;
        guardUpDuringSet = controls.volumeGuard();
    }
    const ToolbarControls& controls;
    int value = 0;
    // Counts the calls, which lets a test tell "set to the same value" from "not set at all".
    int sets = 0;
    bool guardUpDuringSet = false;
};

// Writes half a second of 16 kHz, 16-bit stereo: 440 Hz on the left and a quieter 150 Hz on the
// right, so the two channels differ. Returns false if the file can't be created or comes out
// short. It has external linkage because UpdateRulesTest.cpp declares and calls it too.
bool writeStereoWav(const QString& path)
{
    SF_INFO info{};
    info.samplerate = 16000;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    // Samples are interleaved: frame i has its left sample at 2 * i and its right one at 2 * i +
    // 1.
    std::vector<short> samples(2 * 8000);
    for (std::size_t i = 0; i < 8000; ++i) {
        samples[2 * i] = static_cast<short>(8000.0 * std::sin(2.0 * M_PI * 440.0 * double(i) / 16000.0));
        samples[2 * i + 1] = static_cast<short>(4000.0 * std::sin(2.0 * M_PI * 150.0 * double(i) / 16000.0));
    }
    // sf_writef_short counts frames, not samples, so 8000 here covers all 16000 shorts.
    const sf_count_t written = sf_writef_short(file, samples.data(), 8000);
    sf_close(file);
    return written == 8000;
}

// Adds the toolbar controls to the window fixture. Tests create the sliders or the combo they need
// and put them in the controls' public pointers themselves, and mostly call the handlers directly
// instead of relying on signals.
class ControlsFixture : public AppTest::WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        controls = window->toolbarControls();
        // A fatal failure here makes the framework skip the test body, so the bodies can use
        // controls without checking it.
        ASSERT_NE(controls, nullptr);
    }
    void TearDown() override
    {
        // The mixers are locals of the test bodies and are already destroyed at this point, so the
        // controls must let go of theirs before the base class tears down the window. The pointer
        // is null if SetUp stopped early.
        if (controls)
            controls->setInputVolumeControl(nullptr);
        WindowFixture::TearDown();
    }
    Options::BrisantoGraphOptions& options() { return engine->options(); }
    // Returns the row texts from top to bottom, header included. Needs makeCombo() first, since
    // combo is null until then.
    QStringList rows() const
    {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }
    // Writes a fresh recording and opens it in the window. Returns null if either step fails, so
    // callers assert on the result before using the session.
    FileSession* openRecording(bool stereo)
    {
        const QString file = path(stereo ? QStringLiteral("stereo.wav") : QStringLiteral("mono.wav"));
        const bool written = stereo ? writeStereoWav(file) : AppTest::writeWav(file);
        if (!written || !window->openFile(file, 0, 0))
            return nullptr;
        return engine->currentFileSession();
    }
    void makeCombo()
    {
        // The window is the parent and so deletes the combo; the fixture and the controls only
        // point to it.
        combo = new FontStyleComboBox(window.get());
        controls->channelDisplayCombo = combo;
    }

    ToolbarControls* controls = nullptr;
    FontStyleComboBox* combo = nullptr;
};

} // namespace ToolbarControlsTestDetail

using ToolbarControlsTestDetail::FakeInputMixer;
using Controls = ToolbarControlsTestDetail::ControlsFixture;

// The slider's 500 steps cover a playback volume of 0 to 1: 0.2 puts it at 100, and position 250
// gives 250 / 500 = 0.5, labelled 50%. The slider gets no range here beforehand, so the refresh
// has to supply it.
TEST_F(Controls, MasterVolumeHalfWayGivesHalfThePlaybackVolumeAndFiftyPercent)
{
    auto* slider = new OutputVolumeSlider(window.get());
    controls->masterVolumeSlider = slider;
    engine->setPlaybackVolume(0.2f);
    controls->refreshVolumeSliders();
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 500);
    EXPECT_EQ(slider->value(), 100);

    slider->setValue(250);
    // Nothing in this test connects the slider, so the handler is called by hand after the move.
    controls->onMasterVolumeSliderChanged();
    EXPECT_FLOAT_EQ(engine->deviceOptions().playbackVolume(), 0.5f);
    // What the slider's own label request asks while it is dragged.
    controls->updateSliderLabels();
    EXPECT_EQ(slider->toolTip().toStdString(), "Master Volume for all audio playback: 50%");
    EXPECT_FALSE(controls->volumeGuard());
}

TEST_F(Controls, WithoutAMixerTheInputSliderIsDisabledAtZeroAndStepsDoNothing)
{
    auto* slider = new LevelMeterSlider(window.get());
    slider->setRange(0, 100);
    // A start value other than zero, so that the zero below has to come from the refresh.
    slider->setValue(40);
    controls->inputVolumeSlider = slider;
    controls->refreshVolumeSliders();
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_EQ(slider->value(), 0);
    controls->changeInputVolumeBy(10);
    controls->setInputVolume(30);
    EXPECT_EQ(slider->value(), 0);
}

// The mixer's range is 0 to 100: 95 + 10 stops at 100, 5 - 10 stops at 0, and 50 + 7 passes
// unchanged as 57.
TEST_F(Controls, InputVolumeStepsClampToTheMixerRangeUnderTheGuard)
{
    FakeInputMixer mixer(*controls);
    controls->setInputVolumeControl(&mixer);
    auto* slider = new LevelMeterSlider(window.get());
    controls->inputVolumeSlider = slider;

    const struct
    {
        int start, step, expected;
    } steps[] = {{95, 10, 100}, {5, -10, 0}, {50, 7, 57}};
    for (const auto& s : steps) {
        mixer.value = s.start;
        controls->changeInputVolumeBy(s.step);
        EXPECT_EQ(mixer.value, s.expected) << s.start << " + " << s.step;
        EXPECT_TRUE(mixer.guardUpDuringSet);
    }
    EXPECT_FALSE(controls->volumeGuard());

    controls->refreshVolumeSliders();
    EXPECT_TRUE(slider->isEnabled());
    EXPECT_EQ(slider->value(), 57);
    // The mixer already stands at 57, so asking for 57 again must not reach it; the call count
    // shows this where the value could not.
    const int sets = mixer.sets;
    controls->setInputVolume(57);
    EXPECT_EQ(mixer.sets, sets);
    controls->setInputVolume(20);
    EXPECT_EQ(mixer.value, 20);
}

// Steps are in percent while the engine holds a fraction: 0.05 less 10% would be -0.05 and stops
// at 0, and 0.95 plus 10% would be 1.05 and stops at 1. The slider follows to its ends, 0 and 500.
TEST_F(Controls, OutputVolumeStepsClampAndMoveTheMasterSlider)
{
    auto* slider = new OutputVolumeSlider(window.get());
    controls->masterVolumeSlider = slider;
    engine->setPlaybackVolume(0.05f);
    controls->changeOutputVolumeBy(-10);
    EXPECT_FLOAT_EQ(engine->deviceOptions().playbackVolume(), 0.0f);
    EXPECT_EQ(slider->value(), 0);
    engine->setPlaybackVolume(0.95f);
    controls->changeOutputVolumeBy(10);
    EXPECT_FLOAT_EQ(engine->deviceOptions().playbackVolume(), 1.0f);
    EXPECT_EQ(slider->value(), 500);
}

TEST_F(Controls, TheVolumeCommandsStepByFiveInTheirDirection)
{
    window->connectActions();
    FakeInputMixer mixer(*controls);
    controls->setInputVolumeControl(&mixer);
    // The lambda returns nothing because ASSERT_NE can only be used in a void function.
    auto trigger = [this](const wchar_t* identifier) {
        QAction* action = window->actionById(commandIndexOf(identifier));
        ASSERT_NE(action, nullptr);
        action->trigger();
    };
    engine->setPlaybackVolume(0.5f);
    mixer.value = 50;
    trigger(L"ID_VOLUME_INCREASEOUTPUT");
    // Compared with a tolerance because the steps add up in floating point: 0.5 goes to 0.55, then
    // through 0.5 to 0.45.
    EXPECT_NEAR(engine->deviceOptions().playbackVolume(), 0.55f, 1e-6);
    trigger(L"ID_VOLUME_DECREASEOUTPUT");
    trigger(L"ID_VOLUME_DECREASEOUTPUT");
    EXPECT_NEAR(engine->deviceOptions().playbackVolume(), 0.45f, 1e-6);
    trigger(L"ID_VOLUME_INCREASEINPUT");
    EXPECT_EQ(mixer.value, 55);
    trigger(L"ID_VOLUME_DECREASEINPUT");
    trigger(L"ID_VOLUME_DECREASEINPUT");
    EXPECT_EQ(mixer.value, 45);
    // Detached while the mixer still exists; it is a local and is gone before TearDown runs.
    controls->setInputVolumeControl(nullptr);
}

// The brightness slider holds the positive amount and the option its negative, so position 12
// means a top of -12 dB. The contrast slider and its option share the same number.
TEST_F(Controls, BrightnessAndContrastSetTheColourMapAndFollowItBack)
{
    auto* top = new HXSlider(window.get());
    top->setRange(0, 50);
    auto* range = new HXSlider(window.get());
    range->setRange(5, 200);
    controls->colorMapTopSlider = top;
    controls->outputZoomSlider = range;
    // Connected only after the ranges are set: a minimum of 5 moves a slider standing at 0, and
    // that change would otherwise reach the handler and alter the option.
    QObject::connect(top, &QSlider::valueChanged, controls, &ToolbarControls::onSliderChangeDynRangeTop);
    QObject::connect(range, &QSlider::valueChanged, controls, &ToolbarControls::onSliderChangeOutputZoom);

    top->setValue(12);
    EXPECT_DOUBLE_EQ(options().analyzerData.colorMapTop, -12.0);
    range->setValue(80);
    EXPECT_DOUBLE_EQ(options().analyzerData.colorMapRange, 80.0);
    controls->updateSliderLabels();
    EXPECT_EQ(top->toolTip().toStdString(), "Dynamic Range Top (Brightness): -12 dB");
    EXPECT_EQ(range->toolTip().toStdString(), "Displayed Dynamic Range (Contrast): 80 dB");

    // Set elsewhere: the sliders and labels follow, truncated toward zero, and the truncated
    // values are not written back over the options.
    options().analyzerData.setColorMapTop(-30.7);
    options().analyzerData.setColorMapRange(120.9);
    // Both options are set before this one notification, which brings the two sliders and their
    // labels up to date together.
    options().notifyOutputZoomChanged();
    EXPECT_EQ(top->value(), 30);
    EXPECT_EQ(range->value(), 120);
    EXPECT_DOUBLE_EQ(options().analyzerData.colorMapTop, -30.7);
    EXPECT_DOUBLE_EQ(options().analyzerData.colorMapRange, 120.9);
    EXPECT_EQ(top->toolTip().toStdString(), "Dynamic Range Top (Brightness): -30 dB");
}

TEST_F(Controls, AMonoRecordingOffersTheHeaderAndMonoOnly)
{
    makeCombo();
    controls->refillChannelDisplay();
    EXPECT_EQ(combo->count(), 0) << "no recording, no rows";
    ASSERT_NE(openRecording(false), nullptr);
    controls->refillChannelDisplay();
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("Channel Display for current file:"), QStringLiteral("mono")}));
    EXPECT_EQ(combo->itemData(0, ToolbarControls::HeaderRole).toInt(), 1);
    EXPECT_TRUE(combo->itemData(0, Qt::FontRole).value<QFont>().italic());
    EXPECT_TRUE(combo->itemData(1, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(combo->itemData(1, ToolbarControls::ChannelFormatRole).toInt(), 0);
    EXPECT_EQ(combo->itemData(1, ToolbarControls::DescriptionRole).toString(), QStringLiteral("Display the mono channel."));
    // Row 0 is the header, so the first row that stands for a channel format is row 1.
    EXPECT_EQ(combo->currentIndex(), 1);
}

// With an EGG view visible, the two single-channel choices are worded as audio and EGG pairs.
// Plain StereoLeft then selects the row with audio on the left, and the session's format stays
// StereoLeft.
TEST_F(Controls, StereoLeftWithAnEggViewSelectsAudioLeftEggRightAndTheHeaderChangesNothing)
{
    makeCombo();
    FileSession* session = openRecording(true);
    ASSERT_NE(session, nullptr);
    session->setChannelMode(static_cast<int>(ChannelFormat::StereoLeft));
    options().windowLayout.setVisibilityBit(Options::WindowLayout::ShortTermEggBit, true);
    controls->refillChannelDisplay();
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("Channel Display for current file:"), QStringLiteral("stereo"),
                                   QStringLiteral("L:Audio R:EGG"), QStringLiteral("L:EGG R:Audio")}));
    EXPECT_EQ(combo->currentText(), QStringLiteral("L:Audio R:EGG"));

    // The header is not a choice: the handler puts the combo back on the row of the current format
    // and leaves the session alone.
    combo->setCurrentIndex(0);
    controls->onChangeChannelDisplay();
    EXPECT_EQ(combo->currentText(), QStringLiteral("L:Audio R:EGG"));
    EXPECT_EQ(session->fileManager()->channelFormat(), ChannelFormat::StereoLeft);

    combo->setCurrentIndex(3);
    controls->onChangeChannelDisplay();
    EXPECT_EQ(session->fileManager()->channelFormat(), ChannelFormat::AudioRightEggLeft);

    // Without an EGG view the same recording offers left and right only.
    options().windowLayout.setVisibilityBit(Options::WindowLayout::ShortTermEggBit, false);
    options().windowLayout.setVisibilityBit(Options::WindowLayout::ShortTermAudioBit, false);
    options().windowLayout.setVisibilityBit(Options::WindowLayout::EggHistoryBit, false);
    // The format is still AudioRightEggLeft from the choice above, and with the EGG rows gone it
    // is shown as "right only".
    controls->refillChannelDisplay();
    EXPECT_EQ(rows().mid(1), (QStringList{QStringLiteral("stereo"), QStringLiteral("left only"), QStringLiteral("right only")}));
    EXPECT_EQ(combo->currentText(), QStringLiteral("right only"));
}

TEST(ComboIndexSilently, SetsWithoutSignalsAndIgnoresMinusOneAndNull)
{
    QComboBox combo;
    combo.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    int emitted = 0;
    // Connected after the items are added, since filling an empty combo selects its first row and
    // would be counted.
    QObject::connect(&combo, &QComboBox::currentIndexChanged, [&emitted](int) { ++emitted; });
    ToolbarControls::setComboIndexSilently(&combo, 2);
    EXPECT_EQ(combo.currentIndex(), 2);
    ToolbarControls::setComboIndexSilently(&combo, -1);
    EXPECT_EQ(combo.currentIndex(), 2);
    ToolbarControls::setComboIndexSilently(nullptr, 1);
    // Checked once at the end, so it covers all three calls.
    EXPECT_EQ(emitted, 0);
}

// A device notification reaches the sliders only if its first argument says that something
// changed. The volume of 0.4 then shows as 0.4 * 500 = 200.
TEST_F(Controls, ChangedDevicesRefreshTheVolumeSliders)
{
    auto* slider = new OutputVolumeSlider(window.get());
    slider->setRange(0, 500);
    // Zero differs from the 200 that a refresh would set, so an unwanted refresh after the first
    // notification would be visible.
    slider->setValue(0);
    controls->masterVolumeSlider = slider;
    engine->setPlaybackVolume(0.4f);
    EngineListenerLists* lists = EngineListenerLists::current();
    ASSERT_NE(lists, nullptr);
    lists->notifyDeviceChange(false, false);
    EXPECT_EQ(slider->value(), 0) << "an unchanged device list refreshes nothing";
    lists->notifyDeviceChange(true, false);
    EXPECT_EQ(slider->maximum(), 500);
    EXPECT_EQ(slider->value(), 200);
}
