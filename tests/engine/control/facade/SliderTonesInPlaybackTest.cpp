// What playback on the JACK dummy server makes heard beyond the file: a temporal slider over part
// of the recording sounds its tone while the play position is under it and the sliders play
// along (past its end, or with playing along off, it does not); the frequency filters shown over
// the views filter what is played. Also: a take of the tone generator gives the input back to
// the device chosen before it.
#include "fakes/EngineFixture.h"
#include "fakes/EngineRig.h"

#include "../../audio-io/devices/DeviceTestSupport.h"
#include "../../audio-io/devices/JackOutputTap.h"

#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/AppEngineStates.h"
#include "engine/audio-io/midi/SliderTonePlayback.h"
#include "engine/audio-io/midi/ToneDispatcher.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/FrequencyFilterData.h"
#include "options/SliderData.h"

#include <sndfile.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace SliderTonesInPlaybackTestDetail {

using EngineFakes::EngineRig;
using EngineFakes::tickFor;
using EngineFakes::tickUntil;

constexpr int kRate = 48000;
constexpr double kSliderHz = 440.0;
constexpr double kOtherHz = 587.0;

// A mono 16-bit WAV of two sines of equal amplitude.
bool writeTwoSines(const QString& path, int frames, double f1, double f2)
{
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<short> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<size_t>(i)] = static_cast<short>(
            6000.0 * (std::sin(2.0 * M_PI * f1 * i / kRate) + std::sin(2.0 * M_PI * f2 * i / kRate)));
    const sf_count_t written = sf_writef_short(file, samples.data(), frames);
    sf_close(file);
    return written == frames;
}

class SliderTonesInPlayback : public DeviceTestSupport::JackDeviceTest
{
protected:
    void SetUp() override
    {
        JackDeviceTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        const std::string failure = rig.start(dir.path());
        ASSERT_TRUE(failure.empty()) << failure;
        // The slider tones through the wave tone player (no synthesiser instrument), on both
        // channels (the tap hears the first).
        rig.engine->deviceOptions().setTonePlayerInstrument(-1);
        rig.engine->options().playSlidersInStereo = false;
        rig.engine->reopenMidi();
    }

    // Silence of four seconds with a 440 Hz slider from 1.0 to 2.0 s.
    FileSession* openWithSlider(bool playAlong)
    {
        const QString path = dir.filePath(QStringLiteral("silence.wav"));
        if (!EngineFakes::writeSineWav(path, kRate, 4 * kRate, 100.0, 0.0))
            return nullptr;
        FileSession* session = rig.engine->createFileSession(true, nullptr, nullptr);
        if (!session || !session->openFile(path.toStdWString(), nullptr))
            return nullptr;
        SliderData& sliders = session->sliderData();
        sliders.setTemporal(true);
        if (!sliders.insertSlider(1.0, 2.0, float(kSliderHz), 0))
            return nullptr;
        sliders.playBottomLabels = true;
        sliders.playTopLabels = false;
        sliders.playbackPlay = playAlong;
        return session;
    }

    // What the tap hears over the next ms milliseconds, the engine ticking meanwhile.
    std::vector<float> listen(JackOutputTap& tap, int ms)
    {
        const std::size_t from = tap.frameCount();
        tickFor(*rig.engine, ms);
        return tap.frames(from, tap.frameCount());
    }

    QTemporaryDir dir;
    EngineRig rig;
};

TEST_F(SliderTonesInPlayback, TheOutputCarriesTheSliderToneOnlyUnderThePlayPosition)
{
    for (const bool playAlong : {true, false}) {
        SCOPED_TRACE(playAlong ? "playing along" : "not playing along");
        AppEngine& engine = *rig.engine;
        FileSession* session = openWithSlider(playAlong);
        ASSERT_NE(session, nullptr);
        const double spf = session->timeRangeModel().secondsPerFrame;
        ASSERT_GT(spf, 0.0);
        const int sliderStart = static_cast<int>(1.0 / spf);
        const int sliderEnd = static_cast<int>(2.0 / spf);
        session->setCursor(0);
        JackOutputTap tap;
        ASSERT_EQ(tap.open(), "");

        engine.togglePlayback(false);
        ASSERT_EQ(engine.currentStateId(), EngineStateId::PlaybackFile) << "playback did not start";
        // Well inside the slider (the dummy server's clock may run slow on a busy machine).
        ASSERT_TRUE(tickUntil(engine, [&] { return session->cursor() >= sliderStart + sliderStart / 5; }, 15000));
        ASSERT_GE(tap.connectToPlayback(), 1) << "nothing plays";
        tickFor(engine, 60); // the tone's fade-in
        ASSERT_LT(session->cursor(), sliderEnd - sliderStart / 2) << "the machine is too slow to hear the slider";
        const std::vector<float> under = listen(tap, 300);
        ASSERT_GE(under.size(), static_cast<std::size_t>(tap.sampleRate() / 5));
        const double heard = toneAmplitude(under, kSliderHz, tap.sampleRate());
        const double elsewhere = toneAmplitude(under, kOtherHz, tap.sampleRate());
        if (playAlong) {
            EXPECT_GT(heard, 0.01) << "the slider's tone is not in the output";
            EXPECT_GT(heard, 20.0 * elsewhere) << "the output is not the slider's tone";
        } else {
            EXPECT_LT(heard, 1e-3) << "the slider sounds although it does not play along";
        }

        // Past the slider's end the tone stops, while the file still plays.
        ASSERT_TRUE(tickUntil(engine, [&] { return session->cursor() >= sliderEnd + sliderStart / 4; }, 15000));
        tap.connectToPlayback();
        tickFor(engine, 100); // the fade-out
        ASSERT_EQ(engine.currentStateId(), EngineStateId::PlaybackFile) << "the file ended too soon";
        const std::vector<float> after = listen(tap, 300);
        ASSERT_FALSE(after.empty());
        EXPECT_LT(toneAmplitude(after, kSliderHz, tap.sampleRate()), 1e-3) << "the tone outlived its slider";

        engine.stopAll(true);
        EXPECT_TRUE(engine.isWaiting());
        EXPECT_TRUE(engine.toneDispatcher()->tonesOf(nullptr, SliderTonePlayback::Channel).empty());
        // A toggle within 80 ms of playback's end is ignored; on a fast machine the next round
        // would come sooner.
        tickFor(engine, 120);
    }
}

TEST_F(SliderTonesInPlayback, StoppingPlaybackUnderASliderEndsItsTone)
{
    AppEngine& engine = *rig.engine;
    FileSession* session = openWithSlider(true);
    ASSERT_NE(session, nullptr);
    session->setCursor(static_cast<int>(1.2 / session->timeRangeModel().secondsPerFrame));
    engine.togglePlayback(false);
    ASSERT_TRUE(tickUntil(
        engine, [&] { return !engine.toneDispatcher()->tonesOf(nullptr, SliderTonePlayback::Channel).empty(); },
        5000))
        << "the slider's tone did not start";
    engine.togglePlayback(false);
    EXPECT_TRUE(engine.isWaiting());
    EXPECT_TRUE(engine.toneDispatcher()->tonesOf(nullptr, SliderTonePlayback::Channel).empty());
}

TEST_F(SliderTonesInPlayback, TheFrequencyFiltersAreHeardInPlayback)
{
    constexpr double kKept = 440.0;
    constexpr double kOther = 1700.0;
    for (const bool filtered : {false, true}) {
        SCOPED_TRACE(filtered ? "with a filter around 440 Hz" : "without filters");
        AppEngine& engine = *rig.engine;
        const QString path = dir.filePath(QStringLiteral("two%1.wav").arg(filtered ? 1 : 0));
        ASSERT_TRUE(writeTwoSines(path, 4 * kRate, kKept, kOther));
        FileSession* session = engine.createFileSession(true, nullptr, nullptr);
        ASSERT_TRUE(session && session->openFile(path.toStdWString(), nullptr));
        if (filtered) {
            // A band that passes 440 Hz only.
            FrequencyFilterData& filters = session->sliderData().filters;
            filters.setInclusive(true);
            FrequencyFilter band;
            band.lowerFrequency = 300.0f;
            band.upperFrequency = 600.0f;
            filters.filters.push_back(band);
            filters.active = true;
            session->updateFilterPreview();
            ASSERT_TRUE(session->hasFilterPreview());
        }
        session->setCursor(kRate / 2);
        JackOutputTap tap;
        ASSERT_EQ(tap.open(), "");
        engine.togglePlayback(false);
        ASSERT_EQ(engine.currentStateId(), EngineStateId::PlaybackFile) << "playback did not start";
        ASSERT_TRUE(tickUntil(engine, [&] { return session->cursor() >= kRate; }, 15000));
        ASSERT_GE(tap.connectToPlayback(), 1) << "nothing plays";
        tickFor(engine, 50);
        const std::vector<float> heard = listen(tap, 400);
        ASSERT_GE(heard.size(), static_cast<std::size_t>(tap.sampleRate() / 5));
        const double kept = toneAmplitude(heard, kKept, tap.sampleRate());
        const double other = toneAmplitude(heard, kOther, tap.sampleRate());
        EXPECT_GT(kept, 0.05) << "the file is not heard";
        if (filtered)
            EXPECT_LT(other, kept / 10.0) << "the filter is not heard";
        else
            EXPECT_GT(other, kept / 2.0);
        engine.stopAll(true);
        engine.closeFileSession(session);
    }
}

TEST_F(SliderTonesInPlayback, ATakeOfTheToneGeneratorGivesTheInputBack)
{
    AppEngine& engine = *rig.engine;
    DeviceOptionsManager& devices = engine.deviceOptions();
    const int chosen = devices.selectedInputIndex();
    ASSERT_FALSE(devices.isToneGeneratorInput());
    // Stopped by the record toggle and by the stop command.
    for (const bool byToggle : {true, false}) {
        SCOPED_TRACE(byToggle ? "toggle" : "stop");
        engine.toggleRecording(true);
        ASSERT_EQ(engine.currentStateId(), EngineStateId::Recording) << "the tone generator is not recording";
        EXPECT_TRUE(devices.isToneGeneratorInput());
        tickFor(engine, 100);
        if (byToggle)
            engine.toggleRecording(true);
        else
            engine.stopAll(true);
        EXPECT_TRUE(engine.isWaiting());
        EXPECT_EQ(devices.selectedInputIndex(), chosen);
        EXPECT_FALSE(devices.isToneGeneratorInput());
    }
    // A tone generator the user chose stays chosen.
    const int tone = toneGeneratorDeviceIndex(devices.inputDevices());
    ASSERT_GE(tone, 0);
    engine.selectInputDevice(tone);
    engine.startRecording();
    tickFor(engine, 100);
    engine.stopAll(true);
    EXPECT_EQ(devices.selectedInputIndex(), tone);
}

} // namespace SliderTonesInPlaybackTestDetail
