// Files at rates the output does not play, played through the real program on the JACK dummy
// server at 48 kHz: what the server's output carries is the file's tone at its own pitch and for
// the file's length, and the play cursor keeps the file's time while it plays.
#include "ProgramTest.h"

#include "../core/ProgramHome.h"
#include "engine/audio-io/devices/JackOutputTap.h"

#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/AppEngineStates.h"
#include "engine/control/facade/EngineInternals.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace PlaybackRatesDetail {

constexpr double kSeconds = 2.0;
constexpr double kFrequency = 440.0;

// The frequency of the tone between its first and last loud sample, from its upward zero
// crossings (interpolated between samples), and that stretch's length in seconds.
struct HeardTone
{
    double frequency = 0.0;
    double seconds = 0.0;
};

HeardTone measureTone(const std::vector<float>& heard, int rate)
{
    HeardTone tone;
    const auto loud = [](float v) { return std::fabs(v) > 0.05f; };
    const auto first = std::find_if(heard.begin(), heard.end(), loud);
    const auto last = std::find_if(heard.rbegin(), heard.rend(), loud);
    if (first == heard.end())
        return tone;
    const size_t begin = size_t(first - heard.begin());
    const size_t end = heard.size() - size_t(last - heard.rbegin());
    tone.seconds = double(end - begin) / rate;
    // Past the fades at both ends.
    const size_t margin = size_t(rate / 10);
    double firstCrossing = -1.0;
    double lastCrossing = -1.0;
    int crossings = 0;
    for (size_t i = begin + margin + 1; i + margin < end; ++i) {
        if (heard[i - 1] < 0.0f && heard[i] >= 0.0f) {
            const double at = double(i - 1) + heard[i - 1] / (heard[i - 1] - heard[i]);
            if (firstCrossing < 0.0)
                firstCrossing = at;
            else
                ++crossings;
            lastCrossing = at;
        }
    }
    if (crossings > 0)
        tone.frequency = crossings * rate / (lastCrossing - firstCrossing);
    return tone;
}

// Where the sound and the cursor were at one look while it played, in seconds.
struct Look
{
    double heard = 0.0;    // frames the server carried to the speakers since the start
    double position = 0.0; // the player's position in the file
    double cursor = 0.0;   // the cursor
};

// The least-squares slope of y over x.
double slope(const std::vector<Look>& looks, double Look::*x, double Look::*y)
{
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (const Look& l : looks) {
        sx += l.*x;
        sy += l.*y;
        sxx += l.*x * l.*x;
        sxy += l.*x * l.*y;
    }
    const double n = double(looks.size());
    const double d = n * sxx - sx * sx;
    return d > 0.0 ? (n * sxy - sx * sy) / d : 0.0;
}

} // namespace PlaybackRatesDetail

class PlaybackRates : public ProgramTest, public ::testing::WithParamInterface<int>
{
protected:
    // The pitch, length and pace are measured on the server's clock; a server that went on
    // without a late program would drop its sound, and the file would seem shorter and faster.
    PlaybackRates() { synchronousServer = true; }
};

TEST_P(PlaybackRates, AFileAtAnotherRatePlaysAtItsPitchAndLengthWithTheCursorInStep)
{
    using namespace PlaybackRatesDetail;
    const int fileRate = GetParam();
    const QString name = QStringLiteral("tone%1.wav").arg(fileRate);
    if (!insideProgram()) {
        ASSERT_TRUE(writeToneFile(testFile(name), kSeconds, fileRate, kFrequency));
        runInsideProgram({testFile(name)});
        return;
    }
    ASSERT_TRUE(waitFor([this] {
        FileSession* s = activeSession();
        return s && s->fileManager()->frameCount() == int(kSeconds * GetParam());
    }));
    FileSession* session = activeSession();
    ASSERT_EQ(session->fileManager()->sampleRate(), fileRate);
    // Played once to its end (playback loops by default).
    engine().setLoopSelection(false);
    settle(500);

    JackOutputTap tap(kSeconds + 4.0);
    ASSERT_EQ(tap.open(), "");
    ASSERT_EQ(tap.sampleRate(), ProgramHome::JackRate);
    pressKey(Qt::Key_Space);
    ASSERT_TRUE(waitFor([this] { return engine().currentStateId() == EngineStateId::PlaybackFile; }, 5000))
        << "playback did not start";
    ASSERT_GE(tap.connectToPlayback(), 1) << "the file opened no output stream";

    // While it plays, the player's position counts the file's frames at the pace of the server's
    // clock: the frames the tap heard, which a stalled server does not count. The cursor is drawn
    // from that position on the wall clock, so it is held to the position rather than to the server.
    const size_t tapStart = tap.frameCount();
    AppEngineStates::PlaybackFile* playback = EngineInternals::implementationOf(engine())->playbackState();
    ASSERT_NE(playback, nullptr);
    std::vector<Look> looks;
    QElapsedTimer clock;
    clock.start();
    // The server's clock runs no faster than the program delivers; the bound only ends a hang.
    while (engine().currentStateId() == EngineStateId::PlaybackFile && clock.elapsed() < 60000) {
        settle(50);
        Look look;
        look.heard = double(tap.frameCount() - tapStart) / ProgramHome::JackRate;
        look.position = double(playback->playPosition()) / fileRate;
        look.cursor = double(session->cursor()) / fileRate;
        // Past the start and before the end, where the fades and the estimate's first blocks are.
        if (look.position > 0.3 && look.position < kSeconds - 0.3)
            looks.push_back(look);
    }
    ASSERT_NE(engine().currentStateId(), EngineStateId::PlaybackFile) << "playback did not end";
    settle(300);
    ASSERT_GE(looks.size(), 5u) << "too few looks while it played";
    // One second of the file per second of the server's clock.
    const double positionPace = slope(looks, &Look::heard, &Look::position);
    EXPECT_NEAR(positionPace, 1.0, 0.02) << "the player's position against the server's clock";
    // The cursor shows the file's time: it moves as the position does, over the file's frames
    // (a cursor counting the output's frames would run three times as fast at 16 kHz). It is
    // fitted to the position on the wall clock, which a server that stalls unevenly leaves
    // behind or ahead by a fraction: the rate itself is held to the position above.
    const double cursorPace = slope(looks, &Look::position, &Look::cursor);
    EXPECT_NEAR(cursorPace, 1.0, 0.25) << "the cursor against the player's position";

    const HeardTone tone = measureTone(tap.frames(tapStart, tap.frameCount()), ProgramHome::JackRate);
    EXPECT_NEAR(tone.frequency, kFrequency, 2.0) << "the tone is heard at another pitch";
    EXPECT_NEAR(tone.seconds, kSeconds, 0.1) << "the file is heard for another length";
}

INSTANTIATE_TEST_SUITE_P(OnA48kHzServer, PlaybackRates, ::testing::Values(44100, 16000));
