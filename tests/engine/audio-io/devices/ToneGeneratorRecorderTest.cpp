// The tone generator's recorder: what one chosen player plays, converted to the recording's
// channel count.
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/audio-io/devices/ToneGeneratorRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace ToneGeneratorRecorderTestDetail {

// Plays the recording end: each block the recorder delivers is appended to samples. The tests read
// samples right after onPlayerData without waiting or locking, so they rely on delivery happening
// inside that call.
class CollectingClient : public RecorderClient
{
public:
    explicit CollectingClient(int channels)
    {
        format.set(44100, BitDepthType::Float32, channels, channels == 1 ? ChannelFormat::Mono : ChannelFormat::Stereo);
        format.setChannelFormat(channels == 1 ? ChannelFormat::Mono : ChannelFormat::Stereo);
    }
    void onAudioData(const uint8_t* bytes, int byteCount, double streamTime) override
    {
        // A Float32 sample takes four bytes. A failed ASSERT leaves only this function, so a
        // ragged block adds nothing and the caller's size check fails as well.
        ASSERT_EQ(byteCount % 4, 0);
        EXPECT_EQ(streamTime, 0.0);
        // The old size is where the new block starts, so successive blocks line up in order; 24
        // bytes append six floats.
        const size_t old = samples.size();
        samples.resize(old + static_cast<size_t>(byteCount / 4));
        std::memcpy(samples.data() + old, bytes, static_cast<size_t>(byteCount));
    }
    AudioFormat audioFormat() override { return format; }
    AudioFormat format;
    std::vector<float> samples;
};

// Serves only as an identity to attach and to name as the sender. It produces no sound, since the
// tests hand its samples to the recorder themselves.
class QuietPlayer : public PlayerBase
{
public:
    QuietPlayer() : PlayerBase(nullptr, nullptr, PlayerOutputTone, 0) {}
    bool start(bool) override { return false; }
    void stop(bool) override {}
    bool isActive(bool) override { return false; }
};

// Takes a fresh recorder and client per case through idle, started, stopped and restarted, sending
// the same block in each state.
TEST(ToneGeneratorRecorder, ConvertsTheAttachedPlayersChannelsToTheRecording)
{
    struct Case
    {
        int recordingChannels;
        bool stereoPlayer;
        std::vector<float> expected;
    };
    // Both inputs hold three frames; the stereo one is interleaved left, right. Its first frame,
    // 0.2 and 0.4, averages to the expected 0.3.
    const std::vector<float> mono{0.1f, -0.2f, 0.3f};
    const std::vector<float> stereo{0.2f, 0.4f, -1.0f, 0.0f, 0.5f, 0.5f};
    const Case cases[] = {
        {1, false, mono},
        {1, true, {0.3f, -0.5f, 0.5f}}, // the mean of both sides
        {2, false, {0.1f, 0.1f, -0.2f, -0.2f, 0.3f, 0.3f}}, // each sample twice
        {2, true, stereo},
    };
    DeviceOptionsManager options;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.recordingChannels << " channels, stereo player " << c.stereoPlayer);
        ToneGeneratorRecorder recorder(&options);
        CollectingClient client(c.recordingChannels);
        QuietPlayer attached, other;
        recorder.setClient(&client);
        recorder.setOption(1);
        recorder.attachSource(&attached);
        const std::vector<float>& played = c.stereoPlayer ? stereo : mono;
        const auto count = static_cast<unsigned>(played.size());
        // The last two arguments are samples and frames: 3 and 3 for mono, 6 and 3 for stereo.
        // Only their ratio tells the two layouts apart, as the player object is the same in both.
        recorder.onPlayerData(&attached, played.data(), count, 3);
        EXPECT_TRUE(client.samples.empty()) << "nothing before start";
        EXPECT_FALSE(recorder.isListening());

        ASSERT_TRUE(recorder.start());
        EXPECT_TRUE(recorder.isListening());
        EXPECT_FALSE(recorder.isActive());
        // The unattached player sends first; if its block were recorded too, the size check below
        // would see twice the expected samples.
        recorder.onPlayerData(&other, played.data(), count, 3);
        recorder.onPlayerData(&attached, played.data(), count, 3);
        ASSERT_EQ(client.samples.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_FLOAT_EQ(client.samples[i], c.expected[i]) << i;

        recorder.stop(false);
        recorder.onPlayerData(&attached, played.data(), count, 3);
        EXPECT_EQ(client.samples.size(), c.expected.size()) << "nothing after stop";
        // No start call comes between, so this call alone must resume recording. The client is
        // never cleared, hence the doubled size.
        recorder.stop(true); // a restart records again
        recorder.onPlayerData(&attached, played.data(), count, 3);
        EXPECT_EQ(client.samples.size(), 2 * c.expected.size());
    }
}

TEST(ToneGeneratorRecorder, LongBuffersArriveWholeAndOnlyTheGeneratorRateIsSupported)
{
    DeviceOptionsManager options;
    ToneGeneratorRecorder recorder(&options);
    CollectingClient client(2);
    QuietPlayer player;
    recorder.setClient(&client);
    recorder.setOption(1);
    recorder.attachSource(&player);
    recorder.start();
    // The extra five frames keep the length from being a multiple of a larger kChunkFrames, so an
    // incomplete last chunk is covered. Each sample holds its own index, which exposes lost,
    // repeated or swapped ones.
    std::vector<float> played(3 * ToneGeneratorRecorder::kChunkFrames + 5);
    for (size_t i = 0; i < played.size(); ++i)
        played[i] = static_cast<float>(i);
    // Equal sample and frame counts mean mono, so for the stereo client sample i lands at 2i and
    // 2i + 1.
    recorder.onPlayerData(&player, played.data(), static_cast<unsigned>(played.size()),
                          static_cast<unsigned>(played.size()));
    ASSERT_EQ(client.samples.size(), 2 * played.size());
    for (size_t i = 0; i < played.size(); ++i)
        ASSERT_TRUE(client.samples[2 * i] == played[i] && client.samples[2 * i + 1] == played[i]) << i;

    EXPECT_FALSE(recorder.acceptsApi(AudioApiPortAudio));
    EXPECT_FALSE(recorder.acceptsApi(AudioApiRtAudio));
    const int rate = options.waveGeneratorSamplingRate();
    EXPECT_TRUE(recorder.isFormatSupported({rate, ChannelFormat::StereoLeft, BitDepthType::Int24}));
    // The rejected rate is chosen to differ from the configured one: 48000 gives 44100, anything
    // else gives 48000.
    EXPECT_FALSE(recorder.isFormatSupported({rate == 48000 ? 44100 : 48000, ChannelFormat::Mono, BitDepthType::Int16}));
}

} // namespace ToneGeneratorRecorderTestDetail
