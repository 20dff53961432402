// Capture on the JACK dummy server: byte counts, refused restarts and the format probe.
#include "DeviceTestSupport.h"

#include "Engine/devices/DeviceInfo.h"
#include "Engine/devices/DeviceOptionsManager.h"
#include "Engine/devices/PortAudioRecorder.h"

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

    bool waitForBytes(long long bytes, int timeoutMs) const
    {
        for (int waited = 0; waited < timeoutMs; waited += 10) {
            if (total.load() >= bytes)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return total.load() >= bytes;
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
        ASSERT_TRUE(client.waitForBytes(perSecond + 8 * 512 * c.bytesPerFrame, 10000));
        recorder.stop(false);
        EXPECT_FALSE(recorder.isActive());

        // Every block is the server's period (512 frames) of whole frames.
        const int n = client.count.load();
        ASSERT_GT(n, 94);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(client.blocks[static_cast<size_t>(i)].first, 512 * c.bytesPerFrame) << i;
        // So the blocks that complete the first second of frames hold the rate times the bytes
        // per frame, to within one block. (The dummy driver paces itself by sleeping, so its
        // wall-clock second is no reference on a busy machine.)
        long long bytes = 0;
        int blocks = 0;
        while (bytes < perSecond)
            bytes += client.blocks[static_cast<size_t>(blocks++)].first;
        EXPECT_EQ(blocks, 94);
        EXPECT_GE(bytes - perSecond, 0);
        EXPECT_LT(bytes - perSecond, 512LL * c.bytesPerFrame);
    }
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
