// The audio server goes away under a running stream: nothing hangs, the loss is reported, and
// what was captured before stays delivered. At the program's end PortAudio is terminated, or left
// alone when its server has gone (closing its client there would abort). Each case runs in a process of its own (a death-test
// child): a stream of a lost JACK server can never be closed, so PortAudio cannot be shut down
// cleanly in that process afterwards.
#include "DeviceTestSupport.h"
#include "JackDummyServer.h"

#include "common/StageWatchdog.h"

#include "engine/audio-io/devices/DeviceInfo.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/audio-io/devices/PortAudioPlayer.h"
#include "engine/audio-io/devices/PortAudioRecorder.h"
#include "engine/audio-io/devices/PortAudioSystem.h"
#include "engine/audio-io/playback/PlayerSource.h"

#include <gtest/gtest.h>
#include <pa_jack.h>
#include <portaudio.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

namespace DeviceLossTestDetail {

const QString kJackDevice = QStringLiteral("JACK Audio Connection Kit: system");
// Anything slower than this counts as a hang.
constexpr int kBoundMs = 5000;

using Clock = std::chrono::steady_clock;

long long elapsedMs(Clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto start = Clock::now();
    while (elapsedMs(start) < timeoutMs) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

// Endless quiet stereo; notes how playback ended.
class EndlessSource : public PlayerSource
{
public:
    EndlessSource() { setAudioFormat(playbackFormat, 2, 48000, 32); }
    bool read(float* buffer, unsigned sampleCount, unsigned) override
    {
        std::fill(buffer, buffer + sampleCount, 0.1f);
        ++reads;
        return true;
    }
    void onFinished(int reason) override
    {
        ++finished;
        lastReason = reason;
    }
    const PlaybackFormat* format() override { return &playbackFormat; }
    int latencyMs() override { return 50; }

    PlaybackFormat playbackFormat;
    std::atomic<int> reads{0};
    std::atomic<int> finished{0};
    std::atomic<int> lastReason{-1};
};

class LossClient : public RecorderClient
{
public:
    void onAudioData(const uint8_t*, int byteCount, double) override
    {
        bytes.fetch_add(byteCount);
        if (lost.load())
            deliveredAfterLoss = true;
    }
    AudioFormat audioFormat() override
    {
        AudioFormat format;
        format.set(48000, BitDepthType::Float32, 2, ChannelFormat::Stereo);
        format.setChannelFormat(ChannelFormat::Stereo);
        return format;
    }
    void onStreamLost() override
    {
        bytesAtLoss = bytes.load();
        ++losses;
        lost = true;
    }

    std::atomic<long long> bytes{0};
    std::atomic<long long> bytesAtLoss{-1};
    std::atomic<int> losses{0};
    std::atomic<bool> lost{false};
    std::atomic<bool> deliveredAfterLoss{false};
};

// The scenarios answer an empty text when all went as it should, else what went wrong.
std::string prepare(DeviceOptionsManager& options)
{
    DeviceTestSupport::ensureStringTable();
    QString message;
    {
        StageWatchdog::Stage starting("starting a JACK server of its own", 60);
        if (!JackTestEnvironment::ensureServer(&message))
            return "no JACK server: " + message.toStdString();
    }
    {
        StageWatchdog::Stage listing("listing the devices", 30);
        options.enumerateDevices(true);
    }
    for (size_t i = 0; i < options.outputDevices().size(); ++i) {
        if (options.outputDevices()[i]->name == kJackDevice)
            options.selectOutputDevice(static_cast<int>(i));
    }
    if (!options.outputDevice() || options.outputDevice()->name != kJackDevice || !options.selectInputDeviceByName(kJackDevice))
        return "the JACK device is not listed";
    return {};
}

// The server comes back: rescanning and starting again must not hang either.
std::string restartWithinBound(DeviceOptionsManager& options, const std::function<void()>& startAndStop)
{
    QString message;
    {
        StageWatchdog::Stage starting("starting the JACK server again", 60);
        if (!JackTestEnvironment::ensureServer(&message))
            return "the JACK server did not come back: " + message.toStdString();
    }
    StageWatchdog::Stage again("rescanning and starting again after the loss", 30);
    auto since = Clock::now();
    options.enumerateDevices(true);
    startAndStop();
    if (elapsedMs(since) > kBoundMs)
        return "rescanning and starting again after the loss took " + std::to_string(elapsedMs(since)) + " ms";
    return {};
}

std::string playbackScenario()
{
    DeviceOptionsManager options;
    std::string failure = prepare(options);
    if (!failure.empty())
        return failure;
    EndlessSource source;
    std::mutex playerMutex;
    PortAudioPlayer player(&options, &playerMutex, PlayerOutputFile, 0);
    player.setSource(&source);
    {
        StageWatchdog::Stage starting("starting playback", 30);
        player.start(true);
    }
    if (!waitUntil([&] { return source.reads.load() >= 5; }, kBoundMs))
        return "playback did not start";

    {
        StageWatchdog::Stage stopping("stopping the JACK server under the stream", 30);
        JackTestEnvironment::killServer();
    }
    // Waiting for playback to end, as the engine does, returns.
    auto since = Clock::now();
    if (!waitUntil([&] { return !player.isActive(true); }, kBoundMs))
        return "the player stays active after its server has gone";
    if (source.finished.load() != 1 || source.lastReason.load() != PlayerStopDeviceLost)
        return "the loss was not reported once: " + std::to_string(source.finished.load()) + " reports, reason "
            + std::to_string(source.lastReason.load());
    since = Clock::now();
    {
        StageWatchdog::Stage stop("the player's stop after the loss", 30);
        player.stop(false);
    }
    if (elapsedMs(since) > kBoundMs)
        return "stop after the loss took " + std::to_string(elapsedMs(since)) + " ms";
    if (source.finished.load() != 1)
        return "stop reported the end a second time";

    return restartWithinBound(options, [&] {
        player.start(true);
        player.stop(true);
    });
}

std::string playbackStoppedRightAfterTheLossScenario()
{
    DeviceOptionsManager options;
    std::string failure = prepare(options);
    if (!failure.empty())
        return failure;
    EndlessSource source;
    std::mutex playerMutex;
    PortAudioPlayer player(&options, &playerMutex, PlayerOutputFile, 0);
    player.setSource(&source);
    {
        StageWatchdog::Stage starting("starting playback", 30);
        player.start(true);
    }
    if (!waitUntil([&] { return source.reads.load() >= 5; }, kBoundMs))
        return "playback did not start";
    {
        StageWatchdog::Stage stopping("stopping the JACK server under the stream", 30);
        JackTestEnvironment::killServer();
    }
    // Stopped before anything polled the player: PortAudio would wait ten minutes here.
    const auto since = Clock::now();
    {
        StageWatchdog::Stage stop("the player's stop right after the loss", 30);
        player.stop(false);
    }
    if (elapsedMs(since) > kBoundMs)
        return "stop right after the loss took " + std::to_string(elapsedMs(since)) + " ms";
    if (player.isActive(true))
        return "the player is still active";
    if (source.finished.load() != 1 || source.lastReason.load() != PlayerStopDeviceLost)
        return "the loss was not reported";
    return {};
}

std::string recordingScenario()
{
    DeviceOptionsManager options;
    std::string failure = prepare(options);
    if (!failure.empty())
        return failure;
    LossClient client;
    PortAudioRecorder recorder(&options);
    recorder.setClient(&client);
    recorder.setOption(1);
    {
        StageWatchdog::Stage starting("starting the recording", 30);
        if (!recorder.start())
            return "recording did not start";
    }
    if (!waitUntil([&] { return client.bytes.load() >= 48000 * 8 / 4; }, kBoundMs))
        return "nothing was recorded";

    {
        StageWatchdog::Stage stopping("stopping the JACK server under the stream", 30);
        JackTestEnvironment::killServer();
    }
    if (!waitUntil([&] { return client.lost.load(); }, kBoundMs))
        return "the loss of the input was not reported";
    const auto since = Clock::now();
    {
        StageWatchdog::Stage stop("the recorder's stop after the loss", 30);
        recorder.stop(false);
    }
    if (elapsedMs(since) > kBoundMs)
        return "stop after the loss took " + std::to_string(elapsedMs(since)) + " ms";
    if (recorder.isActive())
        return "the recorder is still active";
    // Everything captured up to the loss reached the client in whole frames, and nothing came later.
    if (client.losses.load() != 1 || client.deliveredAfterLoss.load() || client.bytes.load() != client.bytesAtLoss.load()
        || client.bytes.load() % 8 != 0)
        return "recorded bytes: " + std::to_string(client.bytes.load()) + ", at the loss " + std::to_string(client.bytesAtLoss.load())
            + ", loss reports " + std::to_string(client.losses.load());

    return restartWithinBound(options, [&] {
        recorder.start();
        recorder.stop(false);
    });
}

// PortAudio has its JACK client (no stream) when the program ends: it is terminated while the
// server runs, and left alone, without ending the process, once the server has gone.
std::string endOfProgramScenario(bool serverGone)
{
    QString message;
    {
        StageWatchdog::Stage starting("starting a JACK server of its own", 60);
        if (!JackTestEnvironment::ensureServer(&message))
            return "no JACK server: " + message.toStdString();
    }
    {
        StageWatchdog::Stage initializing("PortAudio's start", 30);
        PortAudioSystem::ensureInitialized(true);
    }
    const char* client = nullptr;
    if (!PortAudioSystem::isInitialized() || PaJack_GetClientName(&client) != paNoError)
        return "PortAudio has no JACK client";
    if (serverGone) {
        StageWatchdog::Stage stopping("stopping the JACK server under PortAudio's client", 30);
        JackTestEnvironment::killServer();
    }
    const auto since = Clock::now();
    StageWatchdog::Stage ending("PortAudio's end", 30);
    if (!PortAudioSystem::finishAtExit())
        return "PortAudio's end was given up on";
    if (elapsedMs(since) > kBoundMs)
        return "ending PortAudio took " + std::to_string(elapsedMs(since)) + " ms";
    const bool terminated = Pa_GetDeviceCount() == paNotInitialized;
    if (terminated == serverGone)
        return serverGone ? "PortAudio was terminated under a client of a server that has gone" : "PortAudio was not terminated";
    return {};
}

std::string endWithServerScenario()
{
    return endOfProgramScenario(false);
}

std::string endAfterServerWentScenario()
{
    return endOfProgramScenario(true);
}

// Every wait of the child is bounded and named, so a hang says which wait it was; the lock on
// JACK servers is the parent's, so the child does not queue behind other test processes.
void runInChild(std::string (*scenario)(), const char* what)
{
    std::string failure;
    {
        StageWatchdog::Stage whole(what, 150);
        failure = scenario();
    }
    {
        // The server this process started last ends cleanly, not by the signal of its parent's death.
        StageWatchdog::Stage stopping("stopping the JACK server", 30);
        JackTestEnvironment::killServer();
    }
    if (!failure.empty())
        std::fprintf(stderr, "%s\n", failure.c_str());
    std::fflush(nullptr);
    // Without destructors or PortAudio's shutdown, which would wait for the parked stream.
    std::_Exit(failure.empty() ? 0 : 1);
}

// The children start servers of their own under the per-user lock, which this process holds for
// them: a server it still runs for an earlier test goes first.
class DeviceLoss : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString message;
        ASSERT_TRUE(JackTestEnvironment::holdForChildren(&message)) << message.toStdString();
    }
};

TEST_F(DeviceLoss, ServerGoneDuringPlaybackIsReportedWithoutHanging)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runInChild(&playbackScenario, "playback losing its server"), ::testing::ExitedWithCode(0), "");
}

TEST_F(DeviceLoss, StopRightAfterTheServerWentAwayReturnsAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runInChild(&playbackStoppedRightAfterTheLossScenario, "playback stopped right after the loss"), ::testing::ExitedWithCode(0), "");
}

TEST_F(DeviceLoss, AtTheProgramsEndPortAudioIsTerminatedOrWithItsServerGoneLeftAlone)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runInChild(&endWithServerScenario, "PortAudio's end with its server"), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(runInChild(&endAfterServerWentScenario, "PortAudio's end after its server went"), ::testing::ExitedWithCode(0), "");
}

TEST_F(DeviceLoss, ServerGoneDuringRecordingIsReportedAndKeepsWhatWasDelivered)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runInChild(&recordingScenario, "recording losing its server"), ::testing::ExitedWithCode(0), "");
}

} // namespace DeviceLossTestDetail
