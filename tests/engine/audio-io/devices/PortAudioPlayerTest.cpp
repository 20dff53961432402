// Playback on the JACK dummy server: the end of a stream is reported once, stops, restarts
// and sources without a usable format.
#include "DeviceTestSupport.h"

#include "engine/audio-io/devices/DeviceInfo.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/audio-io/devices/PortAudioPlayer.h"
#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/audio-io/playback/FadeController.h"
#include "engine/audio-io/playback/PlayerSource.h"

#include <gtest/gtest.h>

#include <pa_jack.h>
#include <portaudio.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <functional>
#include <vector>
#include <thread>

namespace PortAudioPlayerTestDetail {

using DeviceTestSupport::JackDeviceTest;

// Delivers `frames` frames of a constant, then reports its end; counts what the player asks.
class FiniteSource : public PlayerSource
{
public:
    FiniteSource(int frames, int bits)
        : framesLeft(frames)
    {
        setAudioFormat(playbackFormat, 2, 48000, bits);
    }

    // Reports the end in the call that hands out the last frame, not in the one after. With 3000
    // frames and calls for 512, five calls leave 440; the sixth writes 880 samples of 0.25, clears
    // the other 144 and returns false.
    bool read(float* buffer, unsigned sampleCount, unsigned frameCount) override
    {
        ++reads;
        const int n = std::min(framesLeft.load(), static_cast<int>(frameCount));
        std::fill(buffer, buffer + 2 * n, 0.25f);
        std::memset(buffer + 2 * n, 0, sizeof(float) * (sampleCount - 2 * static_cast<unsigned>(n)));
        framesLeft -= n;
        return framesLeft > 0;
    }
    void onFinished(int reason) override
    {
        ++finished;
        lastReason = reason;
    }
    const PlaybackFormat* format() override
    {
        ++formatRequests;
        // A null format stands for a source that has nothing playable to offer.
        return noFormat ? nullptr : &playbackFormat;
    }
    int latencyMs() override { return 50; }

    PlaybackFormat playbackFormat;
    bool noFormat = false;
    // Atomic, like the counters, because the tests poll them while the player's callback is still
    // reading.
    std::atomic<int> framesLeft;
    std::atomic<int> reads{0};
    std::atomic<int> finished{0};
    std::atomic<int> lastReason{-1};
    std::atomic<int> formatRequests{0};
};

class RecordingListener : public PlayerListener
{
public:
    void attachSource(PlayerBase*) override {}
    void onPlayerData(PlayerBase*, const float*, unsigned, unsigned) override { ++blocks; }
    bool isListening() override { return true; }
    std::atomic<int> blocks{0};
};

// Interleaved stereo frames of 0.5 for `frames` frames; counts the frames read.
class ConstantData : public PlaybackDataSource
{
public:
    explicit ConstantData(int frames)
        : frames(frames)
    {
    }
    int frameCount() override { return frames; }
    int channelCount() override { return 2; }
    // Writes and counts nothing, so framesRead reflects readForPlayback alone.
    void readFrames(float*, int, int, bool, bool) override {}
    int sampleRate() override { return 48000; }
    // Position counts frames and moves by the whole request, even past the end. With 12000 frames
    // and requests of 512, the 24th call starts at 11776, delivers 224 frames and 288 of silence,
    // moves position to 12288 and returns false.
    bool readForPlayback(float* buffer, int sampleCount, int& position) override
    {
        for (int i = 0; i < sampleCount / 2; ++i) {
            const float v = position + i < frames ? 0.5f : 0.0f;
            buffer[2 * i] = v;
            buffer[2 * i + 1] = v;
        }
        framesRead += sampleCount / 2;
        position += sampleCount / 2;
        return position < frames;
    }
    void applyFadeCurve(float* samples, int count, int curvePosition, const FadeCurve& curve) override
    {
        // The curve holds one factor per interleaved sample while curvePosition counts frames:
        // position 10 starts at factor 20.
        for (int i = 0; i < 2 * count; ++i)
            samples[i] *= curve.stereoCurve[static_cast<size_t>(2 * curvePosition + i)];
    }

    int frames;
    std::atomic<int> framesRead{0};
};

// The vector has no lock of its own; the test reads it while holding playerMutex.
struct FinishedEvents : PlaybackControllerListener
{
    void onPlaybackFinished(int reason) override { reasons.push_back(reason); }
    std::vector<int> reasons;
};

// Polls every 5 ms and checks once more after the last sleep. Only the sleeps are counted, so the
// real wait can be longer than timeoutMs.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 5) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

class PortAudioPlayback : public JackDeviceTest
{
protected:
    // Selects the JACK system device by name, since its index depends on what else the machine
    // offers. A failed assertion here makes gtest skip the test body, so no test plays on another
    // device.
    void SetUp() override
    {
        JackDeviceTest::SetUp();
        options.enumerateDevices(true);
        for (size_t i = 0; i < options.outputDevices().size(); ++i) {
            if (options.outputDevices()[i]->name == QStringLiteral("JACK Audio Connection Kit: system"))
                options.selectOutputDevice(static_cast<int>(i));
        }
        ASSERT_NE(options.outputDevice(), nullptr);
        ASSERT_EQ(options.outputDevice()->name, QStringLiteral("JACK Audio Connection Kit: system"));
    }

    DeviceOptionsManager options;
    // Handed by address to the players of a test. As a fixture member it outlives them, since they
    // are locals of the test body.
    std::mutex playerMutex;
};

TEST_F(PortAudioPlayback, TheEndOfTheStreamIsReportedOnceAndThePlayerCanPlayAgain)
{
    // Declared before the player, so it is destroyed after it and the player's source pointer
    // stays valid.
    FiniteSource source(3000, 32);
    PortAudioPlayer player(&options, &playerMutex, PlayerOutputFile, 0);
    player.setSource(&source);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // Refilled only while no stream is active: at first before the first start, then after the
        // wait below has seen the stream end.
        source.framesLeft = 3000;
        player.start(true);
        EXPECT_EQ(player.channelCount, 2);
        ASSERT_TRUE(waitUntil([&] { return !player.isActive(true); }, 5000));
        // Give a late second notification the chance to show up.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The count runs on across rounds: 1 after the first and 2 after the second, so a doubled
        // report shows up in either.
        EXPECT_EQ(source.finished.load(), round);
        EXPECT_EQ(source.lastReason.load(), 0);
        EXPECT_EQ(player.moreData.load(), 0);
    }
    // One request for each start.
    EXPECT_EQ(source.formatRequests.load(), 2);
}

// A normal stop is reported once whether the stream is drained or aborted; a stop by the engine is
// not reported at all.
TEST_F(PortAudioPlayback, StopReportsTheEndUnlessTheEngineStoppedIt)
{
    struct Case
    {
        int reason;
        bool abort;
        int reports;
    };
    for (const Case& c : {Case{PlayerStopNormal, false, 1}, Case{PlayerStopNormal, true, 1}, Case{PlayerStopByEngine, false, 0}}) {
        SCOPED_TRACE(c.reason * 10 + c.abort);
        // At 48000 Hz, 1 << 30 frames last more than six hours, so the stream cannot end by itself
        // and any report comes from the stop.
        FiniteSource source(1 << 30, 32);
        PortAudioPlayer player(&options, &playerMutex, PlayerOutputFile, 0);
        player.setSource(&source);
        player.start(true);
        // Stopping only after three reads makes sure that a running stream is stopped, not one
        // still starting.
        ASSERT_TRUE(waitUntil([&] { return source.reads.load() >= 3; }, 5000));
        EXPECT_TRUE(player.isActive(true));
        {
            // The callback may be running, so the reason is written under the shared mutex. The
            // scope ends before stop(), so this thread does not hold the mutex while the stream is
            // being stopped.
            std::lock_guard<std::mutex> lock(playerMutex);
            player.stopReason = c.reason;
        }
        player.stop(c.abort);
        EXPECT_FALSE(player.isActive(true));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(source.finished.load(), c.reports);
        // Stopping again finds no stream.
        player.stop(false);
        EXPECT_EQ(source.finished.load(), c.reports);
    }
}

TEST_F(PortAudioPlayback, StartWhilePlayingDoesNothing)
{
    FiniteSource counter(1 << 30, 32);
    PortAudioPlayer player(&options, &playerMutex, PlayerOutputTestSignal, 0);
    player.setSource(&counter);
    player.start(true);
    ASSERT_TRUE(waitUntil([&] { return counter.reads.load() >= 2; }, 5000));
    player.start(true);
    // Still one request: the second start returned before it asked the source for its format.
    EXPECT_EQ(counter.formatRequests.load(), 1);
    EXPECT_TRUE(player.isActive(true));
    player.stop(true);
    EXPECT_FALSE(player.isActive(true));
}

// Covers a source with no format at all and one with 16-bit samples. In both cases start() must
// give up before the first read and must not report an end, since nothing began.
TEST_F(PortAudioPlayback, SourcesWithoutAFloatFormatOpenNoStream)
{
    FiniteSource noFormat(48000, 32);
    noFormat.noFormat = true;
    FiniteSource sixteenBit(48000, 16);
    for (FiniteSource* source : {&noFormat, &sixteenBit}) {
        PortAudioPlayer player(&options, &playerMutex, PlayerOutputFile, 0);
        player.setSource(source);
        player.start(true);
        EXPECT_FALSE(player.isActive(true));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(source->reads.load(), 0);
        EXPECT_EQ(source->finished.load(), 0);
        player.stop(false);
    }
}

TEST_F(PortAudioPlayback, AListeningPlayerKeepsRunningAfterTheSourceEnds)
{
    FiniteSource source(1024, 32);
    RecordingListener listener;
    PortAudioPlayer player(&options, &playerMutex, PlayerOutputTone, 0);
    player.setSource(&source);
    player.setListener(&listener);
    player.start(true);
    // Waits until the source is empty and the listener has had eight blocks; the stream must then
    // still be active, with no end reported. The end comes only with the stop below, and once.
    ASSERT_TRUE(waitUntil([&] { return source.framesLeft.load() == 0 && listener.blocks.load() >= 8; }, 5000));
    EXPECT_TRUE(player.isActive(true));
    EXPECT_EQ(source.finished.load(), 0);
    player.stop(true);
    EXPECT_EQ(source.finished.load(), 1);
}

TEST_F(PortAudioPlayback, AFadedSourcePlaysToTheEndOfItsData)
{
    // 12000 frames last 250 ms at 48000 Hz, and the fade of 2400 frames takes 50 ms of them.
    ConstantData data(12000);
    FinishedEvents events;
    FadeController controller(&events);
    PlaybackFormat format;
    setAudioFormat(format, 2, 48000, 32);
    controller.setFormat(format, 100, 0);
    controller.setFadeLength(2400);
    controller.setFileLength(data.frames);
    controller.setLoop(false);
    controller.source = &data;
    // The controller is set up and started before the player, so it is already running when the
    // first block is requested.
    controller.start(true);

    PortAudioPlayer player(&options, &playerMutex, PlayerOutputFile, 0);
    player.setSource(&controller);
    player.start(true);
    ASSERT_TRUE(waitUntil([&] { return !player.isActive(true); }, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The event list and the controller's fields are plain data that the callback side also uses,
    // hence the mutex. Declared after the player, the lock is released before the player's
    // destructor runs.
    std::lock_guard<std::mutex> lock(playerMutex);
    // The fade-out ends the data: the controller reports it, then the player's end of stream.
    EXPECT_EQ(events.reasons, (std::vector<int>{0, 0}));
    EXPECT_FALSE(controller.isActive());
    EXPECT_EQ(controller.position, 0);
    // At least, not exactly: the last request usually reaches past the end of the data, and
    // framesRead counts it whole.
    EXPECT_GE(data.framesRead.load(), data.frames);
}

TEST_F(PortAudioPlayback, TwoPlayersSharingTheMutexBothPlay)
{
    // Under JACK one server thread runs every stream's callback: a start that kept the shared
    // mutex while PortAudio waits for that thread would wait for ever on the other player.
    FiniteSource first(1 << 30, 32);
    FiniteSource second(1 << 30, 32);
    PortAudioPlayer playerA(&options, &playerMutex, PlayerOutputFile, 0);
    PortAudioPlayer playerB(&options, &playerMutex, PlayerOutputTone, 0);
    playerA.setSource(&first);
    playerB.setSource(&second);
    playerA.start(true);
    ASSERT_TRUE(waitUntil([&] { return first.reads.load() >= 3; }, 5000));

    std::atomic<bool> started{false};
    // Started on a thread of its own so that the test can notice a start that never returns;
    // called directly, it would hang the whole run.
    std::thread starter([&] {
        playerB.start(true);
        started = true;
    });
    if (!waitUntil([&] { return started.load(); }, 10000)) {
        ADD_FAILURE() << "the second start does not return while the first player plays";
        // A stuck thread cannot be joined, and destroying a joinable std::thread ends the program
        // through std::terminate. So the process leaves at once, without destructors or exit
        // handlers; the streams are flushed first to keep the failure message.
        std::fflush(nullptr);
        std::_Exit(1);
    }
    starter.join();
    // Taken after the second start has returned: five more reads from here prove that the first
    // player was not starved by it.
    const int readsA = first.reads.load();
    ASSERT_TRUE(waitUntil([&] { return second.reads.load() >= 5 && first.reads.load() >= readsA + 5; }, 5000));
    EXPECT_TRUE(playerA.isActive(true));
    EXPECT_TRUE(playerB.isActive(true));
    playerA.stop(true);
    playerB.stop(true);
    EXPECT_FALSE(playerA.isActive(true));
    EXPECT_FALSE(playerB.isActive(true));
}

TEST_F(PortAudioPlayback, TheJackClientCarriesTheProgramName)
{
    const char* name = nullptr;
    ASSERT_EQ(PaJack_GetClientName(&name), paNoError);
    // Stops the test before std::string would be built from a null pointer, which is undefined.
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name), "Quorindel");
}

// Uses no fixture and enumerates nothing, so the options hold no output device. The mutex may be
// null here because start() ends before any stream exists.
TEST(PortAudioPlayerWithoutDevices, WarnsUnlessQuiet)
{
    DeviceTestSupport::ensureStringTable();
    DeviceTestSupport::WarningCounter warnings;
    DeviceOptionsManager options;
    FiniteSource source(100, 32);
    PortAudioPlayer player(&options, nullptr, PlayerOutputFile, 0);
    player.setSource(&source);
    player.quiet = true;
    player.start(true);
    EXPECT_TRUE(warnings.texts.isEmpty());
    player.quiet = false;
    player.start(true);
    // Exactly one warning after two starts: the quiet one added none.
    ASSERT_EQ(warnings.texts.size(), 1);
    EXPECT_EQ(warnings.texts[0], QStringLiteral("Cannot start playback because there is no playback device."));
    EXPECT_FALSE(player.isActive(true));
    // The missing device is noticed before the source is asked for anything.
    EXPECT_EQ(source.formatRequests.load(), 0);
    player.stop(false);
}

} // namespace PortAudioPlayerTestDetail
