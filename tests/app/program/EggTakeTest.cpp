// A take recorded with "Audio left; EGG right" from the test's JACK server, fed a 240 Hz sine on
// the left and a louder EGG of 150 Hz cycles on the right: the audio views analyse the left
// channel alone (while it records and after Stop), and the level is that of the left channel;
// the EGG history draws the EGG's cycles while it records and keeps them after Stop.
#include "ProgramTest.h"

#include "engine/audio-io/devices/JackInputFeed.h"

#include "engine/store/audio/AudioFormat.h"
#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/AppEngineStates.h"
#include "engine/control/facade/EngineInternals.h"
#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "engine/audio-io/playback/LevelHistory.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/WindowLayout.h"
#include "views/document/BrisantoGraphView.h"
#include "views/document/HitTestGrid.h"

#include <QAction>
#include <QImage>
#include <QRect>
#include <QRgb>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace EggTakeDetail {

constexpr double kAudioHz = 240.0;
constexpr double kAudioAmplitude = 0.25;
// The EGG's cycles: a fundamental apart from the sound's and its harmonics.
constexpr double kEggHz = 150.0;
constexpr double kEggAmplitude = 0.8;

int takeFrames(FileSession* session)
{
    return session && session->fileManager() ? int(session->fileManager()->frameCount()) : -1;
}

// The amplitude of a sine of frequency f in the samples (Goertzel), as the sine's peak.
double amplitudeAt(const std::vector<float>& samples, double frequency, int rate)
{
    const double w = 2.0 * std::numbers::pi * frequency / rate;
    const double c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (float x : samples) {
        const double s = x + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return 2.0 * std::sqrt(std::max(s1 * s1 + s2 * s2 - c * s1 * s2, 0.0)) / double(samples.size());
}

// What the spectrogram's and spectrum's source gives as the analysed channel over the last
// `frames` of the take.
std::vector<float> analysedTail(FileSession* session, int frames)
{
    WaveViewModelDataSource* source = session->analysisDataSource();
    const int end = source->frameCount();
    std::vector<float> values(size_t(frames), 0.0f);
    source->readFrames(values.data(), end - frames, frames, true, false);
    return values;
}

// The highest level of the spectrum the pane shows within a few bins of a frequency.
float spectrumLevelAt(const SpectrumResult& r, double frequency, int rate)
{
    const double binHz = rate / 2.0 / double(r.spectrum.size());
    const int centre = int(std::lround(frequency / binHz));
    float level = -1e30f;
    for (int i = std::max(centre - 3, 0); i <= std::min(centre + 3, int(r.spectrum.size()) - 1); ++i)
        level = std::max(level, r.spectrum[size_t(i)]);
    return level;
}

// Pixels of the area that carry colour (the wavegram's colour map; not the black ground, the
// grey grid or text), every second one in each direction.
int colouredPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2) {
            const QRgb c = image.pixel(x, y);
            if (std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)}) > 30)
                ++count;
        }
    return count;
}

} // namespace EggTakeDetail

class EggTake : public ProgramTest
{
protected:
    // Shows the EGG history, sets "Audio left; EGG right" and opens a new document; the feed
    // then starts to play into the server's capture ports once the recording has begun.
    FileSession* prepareTake()
    {
        Options::BrisantoGraphOptions& options = engine().options();
        if (!(options.windowLayout.windowVisibility & Options::WindowLayout::EggHistoryBit)) {
            QAction* toggle = action(L"ID_VIEW_EGG_HISTORY");
            EXPECT_NE(toggle, nullptr);
            if (!toggle)
                return nullptr;
            toggle->trigger();
        }
        engine().deviceOptions().setInputChannelFormat(ChannelFormat::AudioLeftEggRight);
        EXPECT_TRUE(chooseMenuEntry(QStringLiteral("File"), QStringLiteral("New")));
        return activeSession();
    }


    // Checks that the spectrogram's source, the spectrum and (while recording) the level show
    // the left channel alone; when names the moment for the messages.
    void expectAudioChannelAlone(FileSession* session, int rate, const char* when)
    {
        using namespace EggTakeDetail;
        SCOPED_TRACE(when);
        const std::vector<float> tail = analysedTail(session, rate / 2);
        EXPECT_NEAR(amplitudeAt(tail, kAudioHz, rate), kAudioAmplitude, 0.03) << "the sound channel is analysed";
        // The EGG's fundamental and its third harmonic.
        EXPECT_LT(amplitudeAt(tail, kEggHz, rate), 0.003) << "the EGG channel is mixed into the analysed sound";
        EXPECT_LT(amplitudeAt(tail, 3 * kEggHz, rate), 0.003) << "the EGG channel is mixed into the analysed sound";

        SpectrumResult* spectrum = session->spectrumModel().frontBuffer();
        ASSERT_TRUE(spectrum && !spectrum->spectrum.empty()) << "no spectrum is shown";
        const float audio = spectrumLevelAt(*spectrum, kAudioHz, rate);
        const float egg = spectrumLevelAt(*spectrum, kEggHz, rate);
        // The spectrum's levels are in dB: the EGG's fundamental, louder than the sound in the
        // input, lies far below it (at the window's side lobes) when only the sound is analysed.
        EXPECT_GT(audio - egg, 40.0f) << "the spectrum shows " << audio << " dB at " << kAudioHz << " Hz and " << egg
                                      << " dB at " << kEggHz << " Hz";
    }
};

TEST_F(EggTake, TheAudioViewsAndTheLevelTakeTheSoundChannelAlone)
{
    using namespace EggTakeDetail;
    if (!insideProgram()) {
        runInsideProgram();
        return;
    }
    FileSession* session = prepareTake();
    ASSERT_NE(session, nullptr);

    JackInputFeed feed(kAudioHz, kAudioAmplitude, kEggHz, kEggAmplitude);
    feed.eggOnRight = true;
    ASSERT_EQ(feed.open(), "");
    pressKey(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([this]() { return recording(); }, 10000)) << "no recording started";
    ASSERT_GE(feed.connectToCapture(), 2) << "the recording reads no input port of the server";
    const int rate = session->fileManager()->sampleRate();
    ASSERT_EQ(rate, feed.sampleRate());
    const int connectedAt = takeFrames(session);

    // The level while it records: the left channel's peak, not the mean of both channels.
    LevelHistory& levels = EngineInternals::implementationOf(engine())->levelHistory();
    float loudest = 0.0f;
    ASSERT_TRUE(waitFor([&]() {
        if (takeFrames(session) > connectedAt + rate / 2)
            loudest = std::max(loudest, levels.blockMax);
        return takeFrames(session) >= connectedAt + 3 * rate;
    }, 60000)) << "the recording does not grow: " << takeFrames(session) << " frames";
    EXPECT_NEAR(loudest, kAudioAmplitude, 0.02) << "the level mixes the EGG channel in";
    settle(300);
    expectAudioChannelAlone(session, rate, "while recording");
    if (HasFatalFailure())
        return;

    pressKey(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([this]() { return !recording(); }, 10000)) << "the recording did not stop";
    settle(1000);
    expectAudioChannelAlone(session, rate, "after Stop");
}

// The EGG history keeps the wavegram it drew while the take grew once the take stops and becomes
// a document: the panes are laid out again then, and the history keeps its columns.
TEST_F(EggTake, TheEggHistoryKeepsItsPictureWhenTheTakeStops)
{
    using namespace EggTakeDetail;
    if (!insideProgram()) {
        runInsideProgram();
        return;
    }
    FileSession* session = prepareTake();
    ASSERT_NE(session, nullptr);
    JackInputFeed feed(kAudioHz, kAudioAmplitude, kEggHz, kEggAmplitude);
    feed.eggOnRight = true;
    ASSERT_EQ(feed.open(), "");
    pressKey(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([this]() { return recording(); }, 10000)) << "no recording started";
    ASSERT_GE(feed.connectToCapture(), 2) << "the recording reads no input port of the server";
    const int rate = session->fileManager()->sampleRate();
    const int connectedAt = takeFrames(session);
    ASSERT_TRUE(waitFor([&]() { return takeFrames(session) >= connectedAt + 4 * rate; }, 60000))
        << "the recording does not grow: " << takeFrames(session) << " frames";

    BrisantoGraphView* view = activeDocument();
    ASSERT_NE(view, nullptr);
    const GridRect r = view->layoutTree().item(PaneIds::EggHistory).rect;
    ASSERT_GT(r.width(), 20) << describePanes();
    ASSERT_GT(r.height(), 20) << describePanes();
    const QRect area(r.left + 2, r.top + 2, r.width() - 4, r.height() - 4);
    const int whileRecording = colouredPixels(grabDocuments(), area);
    // The take's four seconds fill a good part of the pane's span (every fourth pixel is looked at).
    ASSERT_GT(whileRecording, area.width() * area.height() / 4 / 40) << "the EGG history draws no cycles while recording";

    pressKey(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([this]() { return !recording(); }, 10000)) << "the recording did not stop";
    int waited = 0;
    for (int afterMs : {500, 2000, 5000}) {
        settle(afterMs - waited);
        waited = afterMs;
        const int now = colouredPixels(grabDocuments(), area);
        EXPECT_GT(now, whileRecording / 2) << afterMs << " ms after Stop the EGG history has " << now
                                            << " coloured pixels, " << whileRecording << " while recording";
    }
}
