// Files at rates the output does not play, played through the real program on the JACK dummy
// server at 48 kHz: what the server's output carries is the file's tone at its own pitch and for
// the file's length, and the play cursor keeps the file's time while it plays.
#include "ProgramTest.h"

#include "../core/ProgramHome.h"
#include "Engine/devices/JackOutputTap.h"

#include "Engine/engine/AppEngine.h"
#include "Engine/session/FileSession.h"
#include "Engine/storage/FileManager.h"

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
    ASSERT_TRUE(waitFor([this] { return engine().currentStateIndex() == 2; }, 5000))
        << "playback did not start";
    ASSERT_GE(tap.connectToPlayback(), 1) << "the file opened no output stream";

    // While it plays, the cursor counts the file's frames at the pace of the server's clock.
    const size_t tapStart = tap.frameCount();
    std::vector<std::pair<double, double>> paces; // (seconds heard, seconds of the cursor)
    QElapsedTimer clock;
    clock.start();
    // The server's clock runs no faster than the program delivers; the bound only ends a hang.
    while (engine().currentStateIndex() == 2 && clock.elapsed() < 60000) {
        settle(100);
        const double cursorSeconds = double(session->cursor()) / fileRate;
        const double heardSeconds = double(tap.frameCount() - tapStart) / ProgramHome::JackRate;
        if (cursorSeconds > 0.3 && cursorSeconds < kSeconds - 0.3)
            paces.emplace_back(heardSeconds, cursorSeconds);
    }
    ASSERT_NE(engine().currentStateIndex(), 2) << "playback did not end";
    settle(300);
    ASSERT_GE(paces.size(), 5u);
    // The cursor runs at one second per second (within a tenth): the file's time, not the output's.
    const double cursorPace = (paces.back().second - paces.front().second) / (paces.back().first - paces.front().first);
    EXPECT_NEAR(cursorPace, 1.0, 0.1);

    const HeardTone tone = measureTone(tap.frames(tapStart, tap.frameCount()), ProgramHome::JackRate);
    EXPECT_NEAR(tone.frequency, kFrequency, 2.0) << "the tone is heard at another pitch";
    EXPECT_NEAR(tone.seconds, kSeconds, 0.1) << "the file is heard for another length";
}

INSTANTIATE_TEST_SUITE_P(OnA48kHzServer, PlaybackRates, ::testing::Values(44100, 16000));
