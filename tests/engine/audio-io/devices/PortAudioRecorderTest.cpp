// Capture on the JACK dummy server: byte counts, refused restarts and the format probe.
#include "DeviceTestSupport.h"

#include "engine/audio-io/devices/DeviceInfo.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/audio-io/devices/PortAudioRecorder.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

namespace PortAudioRecorderTestDetail {

using DeviceTestSupport::JackDeviceTest;

// Notes every delivered block without allocating on the audio thread.
class CountingClient : public RecorderClient
{
public:
    explicit CountingClient(AudioFormat format)
        : format(format)
    {
    }

    void onAudioData(const uint8_t*, int byteCount, double streamTime) override
    {
        const int index = count.load(std::memory_order_relaxed);
        if (index < static_cast<int>(blocks.size())) {
            blocks[static_cast<size_t>(index)] = {byteCount, streamTime};
            count.store(index + 1, std::memory_order_release);
        }
        total.fetch_add(byteCount, std::memory_order_relaxed);
    }
    AudioFormat audioFormat() override { return format; }

    // Waits while the server keeps delivering: false once no block came for stallMs (the
    // server's clock stopped), or after a minute in all. A loaded machine slows the dummy
    // server's clock down; the amount is counted in its frames, not in our time.
    bool waitForBytes(long long bytes, int stallMs) const
    {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        Clock::time_point lastProgress = start;
        long long seen = total.load();
        while (seen < bytes) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const Clock::time_point now = Clock::now();
            const long long current = total.load();
            if (current != seen) {
                seen = current;
                lastProgress = now;
            } else if (now - lastProgress > std::chrono::milliseconds(stallMs) || now - start > std::chrono::minutes(1)) {
                return total.load() >= bytes;
            }
        }
        return true;
    }

    AudioFormat format;
    std::array<std::pair<int, double>, 4096> blocks{};
    std::atomic<int> count{0};
    std::atomic<long long> total{0};
};

AudioFormat recordingFormat(int rate, BitDepthType depth, ChannelFormat channels)
{
    AudioFormat format;
    format.set(rate, depth, channelCountForFormat(channels), channels);
    format.setChannelFormat(channels);
    return format;
}

class PortAudioRecording : public JackDeviceTest
{
protected:
    void SetUp() override
    {
        JackDeviceTest::SetUp();
        options.enumerateDevices(true);
        ASSERT_TRUE(options.selectInputDeviceByName(QStringLiteral("JACK Audio Connection Kit: system")));
    }

    DeviceOptionsManager options;
};

TEST_F(PortAudioRecording, OneSecondDeliversRateTimesBytesPerFrame)
{
    struct Case
    {
        BitDepthType depth;
        ChannelFormat channels;
        int bytesPerFrame;
    };
    for (const Case& c : {Case{BitDepthType::Int16, ChannelFormat::Mono, 2}, Case{BitDepthType::Int24, ChannelFormat::StereoLeft, 8},
                          Case{BitDepthType::Float32, ChannelFormat::AudioLeftEggRight, 8}}) {
        SCOPED_TRACE(c.bytesPerFrame);
        CountingClient client(recordingFormat(48000, c.depth, c.channels));
        PortAudioRecorder recorder(&options);
        recorder.setClient(&client);
        recorder.setOption(1);
        ASSERT_TRUE(recorder.start());
        EXPECT_TRUE(recorder.isActive());
        const long long perSecond = 48000LL * c.bytesPerFrame;
        const long long wanted = perSecond + 8 * 512 * c.bytesPerFrame;
        ASSERT_TRUE(client.waitForBytes(wanted, 10000))
            << "the server stopped delivering before a second of capture: " << client.total.load() << " of " << wanted << " bytes";
        recorder.stop(false);
        EXPECT_FALSE(recorder.isActive());

        // Every block is the server's period (512 frames) of whole frames.
        const int n = client.count.load();
        ASSERT_GT(n, 94);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(client.blocks[static_cast<size_t>(i)].first, 512 * c.bytesPerFrame) << i;
        // The frames delivered before the last block match the server's frame clock between the
        // first and the last block (the callback's stream time); never more, and fewer only when
        // the server reported dropped cycles, which the recorder counts as input overflows.
        long long delivered = 0;
        for (int i = 0; i + 1 < n; ++i)
            delivered += client.blocks[static_cast<size_t>(i)].first / c.bytesPerFrame;
        const double clockFrames = (client.blocks[static_cast<size_t>(n - 1)].second - client.blocks[0].second) * 48000.0;
        EXPECT_LE(static_cast<double>(delivered), clockFrames + 512.0) << "more frames delivered than the server's clock passed";
        if (recorder.inputOverflowCount() == 0) {
            EXPECT_NEAR(static_cast<double>(delivered), clockFrames, 512.0) << "frames delivered against the server's frame clock";
        }
    }
}

// Takes longer than the server's period for a few blocks, as a stalled machine would.
class SlowClient : public CountingClient
{
public:
    using CountingClient::CountingClient;
    void onAudioData(const uint8_t* bytes, int byteCount, double streamTime) override
    {
        CountingClient::onAudioData(bytes, byteCount, streamTime);
        if (stalls.load() > 0) {
            --stalls;
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
    }
    std::atomic<int> stalls{0};
};

TEST_F(PortAudioRecording, DroppedCyclesAreCountedAsInputOverflows)
{
    SlowClient client(recordingFormat(48000, BitDepthType::Float32, ChannelFormat::Stereo));
    PortAudioRecorder recorder(&options);
    recorder.setClient(&client);
    recorder.setOption(1);
    ASSERT_TRUE(recorder.start());
    ASSERT_TRUE(client.waitForBytes(8 * 512 * 10, 5000));
    // A slow machine may already have dropped a cycle; the stalls must add to the count.
    const long long before = recorder.inputOverflowCount();
    client.stalls = 4;
    ASSERT_TRUE(client.waitForBytes(client.total.load() + 8 * 512 * 20, 10000));
    EXPECT_GT(recorder.inputOverflowCount(), before);
    // The frames delivered fall behind the server's clock by what was dropped.
    const int n = client.count.load();
    long long delivered = 0;
    for (int i = 0; i + 1 < n; ++i)
        delivered += client.blocks[static_cast<size_t>(i)].first / 8;
    const double clockFrames = (client.blocks[static_cast<size_t>(n - 1)].second - client.blocks[0].second) * 48000.0;
    EXPECT_LT(static_cast<double>(delivered) + 512.0, clockFrames);
    recorder.stop(false);
    EXPECT_FALSE(recorder.isActive());
}

TEST_F(PortAudioRecording, ASecondStartOnARunningStreamIsRefused)
{
    CountingClient client(recordingFormat(48000, BitDepthType::Float32, ChannelFormat::Stereo));
    PortAudioRecorder recorder(&options);
    recorder.setClient(&client);
    ASSERT_TRUE(recorder.start());
    EXPECT_FALSE(recorder.start());
    EXPECT_TRUE(recorder.isActive());
    EXPECT_TRUE(client.waitForBytes(8 * 512, 5000));
    recorder.stop(false);
    EXPECT_FALSE(recorder.isActive());
    // After stop the stream is gone and a new one opens.
    ASSERT_TRUE(recorder.start());
    recorder.stop(false);
}

TEST_F(PortAudioRecording, FormatSupportFollowsTheDevice)
{
    PortAudioRecorder recorder(&options);
    EXPECT_TRUE(recorder.acceptsApi(AudioApiPortAudio));
    EXPECT_FALSE(recorder.acceptsApi(AudioApiRtAudio));
    EXPECT_TRUE(recorder.isFormatSupported(RecordingFormat{48000, ChannelFormat::Mono, BitDepthType::Int16}));
    EXPECT_TRUE(recorder.isFormatSupported(RecordingFormat{48000, ChannelFormat::AudioRightEggLeft, BitDepthType::Float32}));
    // The JACK server runs at 48 kHz only.
    EXPECT_FALSE(recorder.isFormatSupported(RecordingFormat{44100, ChannelFormat::Mono, BitDepthType::Int16}));

    options.probeInputFormats(recorder);
    EXPECT_EQ(options.supportedSamplingRates(), std::vector<int>{48000});
    ASSERT_EQ(options.supportedChannelFormats().size(), 6u);
    EXPECT_EQ(options.supportedChannelFormats().front(), ChannelFormat::Mono);

    options.setInputSamplingRate(44100);
    options.setInputChannelFormat(ChannelFormat::Mono);
    options.ensureWorkingInputFormat(recorder);
    EXPECT_EQ(options.inputSamplingRate(), 48000);
    EXPECT_EQ(options.inputChannelFormat(), ChannelFormat::Mono);

    // The tone generator is no PortAudio device: nothing is opened for it.
    options.selectInputDevice(toneGeneratorDeviceIndex(options.inputDevices()));
    EXPECT_FALSE(recorder.isFormatSupported(RecordingFormat{48000, ChannelFormat::Mono, BitDepthType::Int16}));
}

TEST(PortAudioRecorderWithoutDevices, WarnsOnceUntilTheRecordingStateClearsTheFlag)
{
    DeviceTestSupport::ensureStringTable();
    DeviceTestSupport::WarningCounter warnings;
    DeviceOptionsManager options;
    AudioRecorderBase::clearNoDevicesWarningShown();

    PortAudioRecorder quiet(&options);
    quiet.setOption(1);
    EXPECT_FALSE(quiet.start());
    EXPECT_TRUE(warnings.texts.isEmpty());

    PortAudioRecorder recorder(&options);
    EXPECT_FALSE(recorder.start());
    EXPECT_FALSE(recorder.start());
    ASSERT_EQ(warnings.texts.size(), 1);
    EXPECT_EQ(warnings.texts[0], QStringLiteral("Cannot record because there are no recording devices present."));
    EXPECT_TRUE(AudioRecorderBase::noDevicesWarningShown());

    AudioRecorderBase::clearNoDevicesWarningShown();
    EXPECT_FALSE(recorder.start());
    EXPECT_EQ(warnings.texts.size(), 2);
    AudioRecorderBase::clearNoDevicesWarningShown();
}

} // namespace PortAudioRecorderTestDetail
