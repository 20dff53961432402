// The "Generate Sound" window's action button on a real engine that records from and plays to
// the JACK dummy server: Generate appends the tone as one undoable step, Start / Stop runs the
// generator live while recording.
#include "../engine/audio-io/devices/JackDummyServer.h"
#include "../engine/audio-io/devices/JackOutputTap.h"
#include "../engine/control/facade/fakes/EngineRig.h"
#include "fakes/WindowPrompter.h"

#include "engine/control/commands/CommandHistory.h"
#include "engine/control/commands/SessionEditor.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/EngineInternals.h"
#include "engine/audio-io/generator/GeneratedSoundFactory.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ToneGeneratorOptions.h"
#include "tonegen/ToneGeneratorSound.h"
#include "tonegen/window/ToneGeneratorDialogBase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>

#include <sndfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ToneGeneratorLiveTesting {

class ToneGeneratorLive : public ::testing::Test
{
protected:
    static void TearDownTestSuite() { JackTestEnvironment::shutdown(); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const std::string problem = rig.start(dir.path());
        ASSERT_TRUE(problem.empty()) << problem;
        setGeneratedSoundFactory(&toneGeneratorSoundFactory());
        engine = rig.engine.get();
        // The generator's setting stays at 44.1 kHz: on the rig's 48 kHz JACK server the tone
        // must follow the server's rate to be heard at all.
        ASSERT_NE(engine->deviceOptions().waveGeneratorSamplingRate(), 48000);
        Options::ToneGeneratorOptions& profile = engine->toneGeneratorOptions();
        profile.duration = 1.0;
        profile.fundamentalFrom = 220.0;
    }
    void TearDown() override
    {
        if (engine)
            engine->stopAll(true);
        delete window;
        setGeneratedSoundFactory(nullptr);
    }
    void open(bool live)
    {
        engine->options().startPlaybackOnGenerate = live;
        window = new ToneGeneratorDialogBase(nullptr);
    }
    void waitGuard() { QTest_wait(350); }
    // What the tap hears over the next ms milliseconds.
    static std::vector<float> listen(JackOutputTap& tap, int ms)
    {
        const std::size_t from = tap.frameCount();
        QTest_wait(ms);
        return tap.frames(from, tap.frameCount());
    }
    static void QTest_wait(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    QTemporaryDir dir;
    EngineFakes::EngineRig rig;
    AppEngine* engine = nullptr;
    WindowPrompter prompter;
    ToneGeneratorDialogBase* window = nullptr;
};

TEST_F(ToneGeneratorLive, GenerateAppendsTheDurationOnceAsOneUndoableStep)
{
    open(false);
    ASSERT_EQ(window->m_generateButton->text(), QStringLiteral("Generate"));
    window->m_generateButton->click();
    window->m_generateButton->click(); // within 300 ms: ignored
    FileSession* session = engine->currentFileSession();
    ASSERT_NE(session, nullptr);
    const int rate = session->samplingRate();
    EXPECT_EQ(rate, engine->deviceOptions().inputSamplingRate());
    EXPECT_EQ(session->fileManager()->frameCount(), rate);
    EXPECT_EQ(session->editingSession().history().size(), 1);

    engine->stopAll(true);
    FileManagerCommands::SessionEditor(session->editingSession()).undo();
    EXPECT_EQ(session->fileManager()->frameCount(), 0);
}

TEST_F(ToneGeneratorLive, GenerateMakesTheNewRecordingInTheFormatOfTheRecordingSettings)
{
    // The generator's own rate (44.1 kHz) differs from every case's.
    struct Case
    {
        int rate;
        ChannelFormat channels;
        int channelCount;
    };
    const Case cases[] = {{48000, ChannelFormat::Stereo, 2}, {96000, ChannelFormat::Mono, 1}};
    open(false);
    DeviceOptionsManager& device = engine->deviceOptions();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        engine->stopAll(true);
        device.setInputSamplingRate(c.rate);
        device.setInputChannelFormat(c.channels);
        FileSession* before = engine->hasActiveFileSession() ? engine->currentFileSession() : nullptr;
        waitGuard();
        window->m_generateButton->click();
        FileSession* session = engine->currentFileSession();
        ASSERT_NE(session, nullptr);
        ASSERT_NE(session, before);
        EXPECT_EQ(session->samplingRate(), c.rate);
        EXPECT_EQ(session->fileManager()->channelCount(), c.channelCount);
        EXPECT_EQ(session->fileManager()->frameCount(), c.rate);
        // The Recording settings still say what the new recording has.
        EXPECT_EQ(device.inputSamplingRate(), c.rate);
        EXPECT_EQ(device.inputChannelFormat(), c.channels);
    }
}

TEST_F(ToneGeneratorLive, StartRecordsAndPlaysLiveAndAStopElsewhereTurnsTheButtonBack)
{
    open(true);
    ASSERT_EQ(window->m_generateButton->text(), QStringLiteral("Start"));
    window->m_generateButton->click();
    ASSERT_EQ(window->m_generateButton->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(window->isLivePlaying());
    // The tone reaches the output while it is recorded.
    JackOutputTap tap;
    ASSERT_EQ(tap.open(), "");
    ASSERT_GE(tap.connectToPlayback(), 1);
    const std::vector<float> heard = listen(tap, 400);
    EXPECT_GE(heard.size(), 9600u);
    EXPECT_GT(toneAmplitude(heard, 220.0, tap.sampleRate()), 0.01);
    engine->stopAll(true); // stopped from the main window
    EXPECT_EQ(window->m_generateButton->text(), QStringLiteral("Start"));
    EXPECT_FALSE(window->isLivePlaying());
}

// The strongest frequency between lo and hi Hz: a Hann-windowed transform scanned in 0.25 Hz
// steps, then refined by golden-section search (the fundamental of a harmonic tone when the
// range holds no other partial).
double peakFrequency(const std::vector<float>& samples, int rate, double lo, double hi)
{
    const double n = double(samples.size());
    auto magnitude = [&](double f) {
        double re = 0.0;
        double im = 0.0;
        const double w = 2.0 * M_PI * f / rate;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / n);
            re += hann * samples[i] * std::cos(w * double(i));
            im -= hann * samples[i] * std::sin(w * double(i));
        }
        return std::hypot(re, im);
    };
    double best = lo;
    double bestValue = -1.0;
    for (double f = lo; f <= hi; f += 0.25) {
        const double v = magnitude(f);
        if (v > bestValue) {
            bestValue = v;
            best = f;
        }
    }
    double a = best - 0.25;
    double b = best + 0.25;
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    while (b - a > 1e-4) {
        const double c = b - g * (b - a);
        const double d = a + g * (b - a);
        if (magnitude(c) > magnitude(d))
            b = d;
        else
            a = c;
    }
    return (a + b) / 2.0;
}

// The tone plays at the output's rate (the JACK server's 48 kHz, not the generator's 44.1 kHz
// setting); what is recorded of it keeps its pitch in the saved file, and the input chosen
// before comes back after Stop in its own format.
TEST_F(ToneGeneratorLive, ALiveTakeKeepsThePitchOfTheToneInTheSavedFile)
{
    DeviceOptionsManager& devices = engine->deviceOptions();
    const int inputBefore = devices.selectedInputIndex();
    const int rateBefore = devices.inputSamplingRate();
    const ChannelFormat channelsBefore = devices.inputChannelFormat();
    ASSERT_FALSE(devices.isToneGeneratorInput());
    open(true);
    window->m_generateButton->click();
    ASSERT_EQ(window->m_generateButton->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(devices.isToneGeneratorInput());
    QTest_wait(1500);
    window->m_generateButton->click();
    EXPECT_EQ(window->m_generateButton->text(), QStringLiteral("Start"));
    EXPECT_EQ(devices.selectedInputIndex(), inputBefore);
    EXPECT_EQ(devices.inputSamplingRate(), rateBefore);
    EXPECT_EQ(devices.inputChannelFormat(), channelsBefore);

    FileSession* session = engine->currentFileSession();
    ASSERT_NE(session, nullptr);
    ASSERT_GT(session->fileManager()->frameCount(), 24000);
    const std::wstring path = QDir(dir.path()).filePath(QStringLiteral("live.wav")).toStdWString();
    ASSERT_TRUE(session->saveAs(path, nullptr, false));

    SF_INFO info{};
    SNDFILE* file = sf_open(QString::fromStdWString(path).toUtf8().constData(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    std::vector<float> frames(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    std::vector<float> left;
    for (std::size_t i = 0; i < frames.size(); i += static_cast<std::size_t>(info.channels))
        left.push_back(frames[i]);
    // Past the fade-in and short of the fade-out.
    const std::size_t margin = static_cast<std::size_t>(info.samplerate / 5);
    ASSERT_GT(left.size(), 3 * margin);
    const std::vector<float> steady(left.begin() + static_cast<std::ptrdiff_t>(margin),
                                    left.end() - static_cast<std::ptrdiff_t>(margin));
    EXPECT_NEAR(peakFrequency(steady, info.samplerate, 190.0, 250.0), 220.0, 0.05) << "file rate " << info.samplerate;
}

// What the vowel chart asks of the engine: a press starts the vowel tone over the fundamental
// and sets the first two formants, a release stops it (fade-out included).
TEST_F(ToneGeneratorLive, TheVowelToneSoundsFromPressToRelease)
{
    engine->options().vowelChartPlayFundamental = 150.0;
    engine->restoreToneGeneratorOptions(true);
    engine->toneGeneratorOptions().applyFormantFilter = true;
    JackOutputTap tap;
    ASSERT_EQ(tap.open(), "");
    const int rate = tap.sampleRate();

    ASSERT_TRUE(engine->setToneGeneratorMode(1)); // the press
    engine->setVowelFormants(1200.0, 2400.0, nullptr);
    ASSERT_TRUE(EngineInternals::implementationOf(*engine)->isToneGeneratorSounding());
    ASSERT_GE(tap.connectToPlayback(), 1);
    QTest_wait(200); // past the fade-in
    const std::vector<float> pressed = listen(tap, 500);
    ASSERT_GE(pressed.size(), 12000u);
    EXPECT_GT(toneAmplitude(pressed, 150.0, rate), 0.001) << "the fundamental";
    EXPECT_GT(rootMeanSquare(pressed), 0.01);

    engine->stopToneGeneratorPlayer(); // the release
    QTest_wait(300); // the fade-out
    const std::vector<float> after = listen(tap, 400);
    ASSERT_FALSE(after.empty());
    EXPECT_LT(rootMeanSquare(after), 1e-4);
}

// The first formant follows the chart while the vowel sounds: its harmonics are the strong ones,
// and a new F1 is heard within the glide, not one change later. The chart edits the current
// resonance node: the default one, or the formant-path node the timeline selected.
TEST_F(ToneGeneratorLive, TheVowelToneFollowsTheFirstFormant)
{
    engine->options().vowelChartPlayFundamental = 150.0;
    JackOutputTap tap;
    ASSERT_EQ(tap.open(), "");
    const int rate = tap.sampleRate();
    // The 2nd harmonic against the 8th: 300 Hz and 1200 Hz.
    auto lowOverHigh = [rate](const std::vector<float>& heard) {
        return toneAmplitude(heard, 300.0, rate) / std::max(toneAmplitude(heard, 1200.0, rate), 1e-12);
    };

    for (const int selectedNode : {-1, 1}) {
        SCOPED_TRACE(selectedNode < 0 ? "the default node" : "a selected formant-path node");
        Options::ToneGeneratorOptions& settings = engine->toneGeneratorOptions();
        settings.applyFormantFilter = true;
        // Three formants, as a resonance node of the settings holds them.
        ResonanceNode node;
        node.filters().assign(3, Options::FilterParam());
        for (std::size_t i = 0; i < 3; ++i) {
            Options::FilterParam& filter = node.filters()[i];
            filter.frequency = 700.0 + 1000.0 * double(i);
            filter.bandwidth = formantBandwidthForFrequency(filter.frequency);
            filter.enabled = true;
        }
        settings.defaultNode = node;
        settings.nodes.clear();
        if (selectedNode >= 0) {
            settings.nodes.assign(2, node);
            settings.nodes[1].setTimeFraction(1.0);
        }
        settings.selectedNodeIndex = selectedNode;

        // The chart's order: the formants of the pressed point, then the tone.
        engine->setVowelFormants(300.0, 2400.0, nullptr);
        ASSERT_TRUE(engine->setToneGeneratorMode(1));
        ASSERT_GE(tap.connectToPlayback(), 1);
        QTest_wait(250);
        const double pressed = lowOverHigh(listen(tap, 400));
        EXPECT_GT(pressed, 1.0) << "F1 at 300 Hz: 300/1200 Hz = " << pressed;

        for (const double f1 : {1200.0, 300.0, 1200.0}) {
            engine->setVowelFormants(f1, 2400.0, nullptr);
            QTest_wait(200); // the glide and the output's latency
            const double ratio = lowOverHigh(listen(tap, 300));
            EXPECT_EQ(ratio > 1.0, f1 < 1000.0) << "F1 moved to " << f1 << " Hz: 300/1200 Hz = " << ratio;
        }
        engine->stopToneGeneratorPlayer();
        QTest_wait(300); // the fade-out
    }
}

} // namespace ToneGeneratorLiveTesting
