// The play line shows what is heard: a file of clicks played to the test's JACK server, whose
// output a tap of the test takes in; the frame leaving the speakers at a moment is the tap's
// frame of the cycle then less the latency the server reports for its playback port. At each
// look the engine's tick (what a presented frame runs) places the cursor, and the cursor is
// compared with the frame heard at that moment.
#include "ProgramTest.h"

#include "../core/ProgramHome.h"
#include "engine/audio-io/devices/JackOutputTap.h"

#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/EngineStateId.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"

#include <QFile>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace PlayLineDetail {

constexpr int kRate = ProgramHome::JackRate;
constexpr double kSeconds = 4.0;
constexpr int kClickEvery = kRate / 4;

// Clicks of one sample every quarter second, from frame kClickEvery on, in silence.
bool writeClickFile(const QString& path)
{
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<short> samples(size_t(kSeconds * kRate), 0);
    for (size_t i = kClickEvery; i < samples.size(); i += kClickEvery)
        samples[i] = 30000;
    const sf_count_t written = sf_writef_short(file, samples.data(), sf_count_t(samples.size()));
    sf_close(file);
    return written == sf_count_t(samples.size());
}

// Tap frames of the clicks heard (the first frame of each run above a threshold).
std::vector<long long> clicksHeard(const std::vector<float>& heard)
{
    std::vector<long long> clicks;
    for (size_t i = 0; i < heard.size(); ++i)
        if (std::fabs(heard[i]) > 0.3f && (clicks.empty() || (long long)i - clicks.back() > kClickEvery / 2))
            clicks.push_back((long long)i);
    return clicks;
}

struct Look
{
    long long frameTime = 0; // the server's frame time
    int cursor = 0;          // the cursor the tick placed, in file frames
};

} // namespace PlayLineDetail

class PlayLine : public ProgramTest
{
protected:
    // Every cycle waits for the program: the tap's frames then follow the server's frame time
    // one for one.
    PlayLine() { synchronousServer = true; }
};

TEST_F(PlayLine, TheLineShowsTheFrameHeardWithinOnePeriod)
{
    using namespace PlayLineDetail;
    if (!insideProgram()) {
        ASSERT_TRUE(writeClickFile(testFile(QStringLiteral("clicks.wav"))));
        runInsideProgram({testFile(QStringLiteral("clicks.wav"))});
        return;
    }
    ASSERT_TRUE(waitFor([this] {
        FileSession* s = activeSession();
        return s && s->fileManager()->frameCount() == int(kSeconds * kRate);
    }));
    FileSession* session = activeSession();
    engine().setLoopSelection(false);
    settle(500);

    JackOutputTap tap(kSeconds + 4.0);
    ASSERT_EQ(tap.open(), "");
    ASSERT_EQ(tap.sampleRate(), kRate);
    const int latency = tap.playbackLatency();
    ASSERT_GE(latency, 0);
    pressKey(Qt::Key_Space);
    ASSERT_TRUE(waitFor([this] { return engine().currentStateId() == EngineStateId::PlaybackFile; }, 5000))
        << "playback did not start";
    ASSERT_GE(tap.connectToPlayback(), 1) << "the file opened no output stream";

    std::vector<Look> looks;
    while (engine().currentStateId() == EngineStateId::PlaybackFile && looks.size() < 2000) {
        settle(20);
        if (engine().currentStateId() != EngineStateId::PlaybackFile)
            break;
        engine().tick();
        looks.push_back({tap.frameTimeNow(), session->cursor()});
    }
    ASSERT_TRUE(waitFor([this] { return engine().currentStateId() != EngineStateId::PlaybackFile; }, 20000));
    settle(300);

    // Where the file's frames went in the tap: click k (file frame k x kClickEvery) at tap frame
    // offset + k x kClickEvery.
    const std::vector<long long> clicks = clicksHeard(tap.frames(0, tap.frameCount()));
    ASSERT_GE(clicks.size(), 10u) << "the clicks were not heard";
    std::vector<long long> offsets;
    for (size_t k = 0; k < clicks.size(); ++k)
        offsets.push_back(clicks[k] - (long long)(k + 1) * kClickEvery);
    std::sort(offsets.begin(), offsets.end());
    const long long offset = offsets[offsets.size() / 2];
    EXPECT_LE(offsets.back() - offsets.front(), 2) << "the clicks are not evenly spaced in what was heard";
    const long long first = tap.firstFrameTime();
    ASSERT_GE(first, 0);

    // The frame heard at a look: the tap frame of the cycle at that frame time, less the
    // latency to the output, in the file's frames. Looks away from the start and the end.
    std::vector<double> errors;
    for (const Look& look : looks) {
        const long long heard = look.frameTime - first - latency - offset;
        if (heard < kRate / 2 || heard > (kSeconds - 0.5) * kRate)
            continue;
        errors.push_back(double(look.cursor - heard));
    }
    ASSERT_GE(errors.size(), 20u) << looks.size() << " looks";
    std::sort(errors.begin(), errors.end());
    const double median = errors[errors.size() / 2];
    const double low = errors[errors.size() / 4];
    const double high = errors[errors.size() * 3 / 4];
    const int period = 512;
    EXPECT_LE(std::fabs(median), period) << "the line is " << median << " frames from the frame heard (quartiles " << low
                                         << ", " << high << "; output latency " << latency << " frames)";
    EXPECT_LE(std::fabs(low), 2 * period) << "quartiles " << low << ", " << high;
    EXPECT_LE(std::fabs(high), 2 * period) << "quartiles " << low << ", " << high;
}
