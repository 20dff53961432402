// The speaker-test player on the JACK dummy server: the whole file goes out, the last block is
// padded with zeros, and the call returns when the stream has finished, or at the latest two
// seconds after the file's length.
#include "DeviceTestSupport.h"

#include "engine/audio-io/devices/DeviceInfo.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/audio-io/playback/SoundFilePlayer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <vector>

namespace SoundFilePlayerTestDetail {

using DeviceTestSupport::JackDeviceTest;

// Records what the player pulls through the source (room for it is made before playing, so the
// audio thread does not allocate).
class WatchedFilePlayer : public SoundFilePlayer
{
public:
    using SoundFilePlayer::SoundFilePlayer;

    bool process(float* buffer, unsigned sampleCount, unsigned frameCount) override
    {
        const bool more = SoundFilePlayer::process(buffer, sampleCount, frameCount);
        ++calls;
        for (unsigned i = 0; i < sampleCount && heard.size() < heard.capacity(); ++i)
            heard.push_back(buffer[i]);
        if (!more)
            endings.fetch_add(1);
        else if (endings.load() > 0)
            callsAfterEnd.fetch_add(1);
        return more;
    }

    std::atomic<int> calls{0};
    std::atomic<int> endings{0};
    std::atomic<int> callsAfterEnd{0};
    std::vector<float> heard;
};

// Frame i of the speaker test: a value of its own on each channel, never zero.
float leftOf(int i)
{
    return static_cast<float>(i + 1) / 65536.0f;
}

float rightOf(int i)
{
    return -static_cast<float>(i + 1) / 65536.0f;
}

// A stereo float WAV of frames distinct frames.
QString writeTone(const QTemporaryDir& folder, int frames, int rate)
{
    const QString path = folder.filePath(QStringLiteral("speakertest.wav"));
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* out = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    std::vector<float> samples;
    for (int i = 0; i < frames; ++i) {
        samples.push_back(leftOf(i));
        samples.push_back(rightOf(i));
    }
    sf_writef_float(out, samples.data(), frames);
    sf_close(out);
    return path;
}

class SoundFilePlayback : public JackDeviceTest
{
protected:
    void SetUp() override
    {
        JackDeviceTest::SetUp();
        options.enumerateDevices(true);
        ASSERT_GT(options.outputDeviceCount(), 0);
        ASSERT_TRUE(folder.isValid());
    }

    DeviceOptionsManager options;
    QTemporaryDir folder;
};

TEST_F(SoundFilePlayback, PlaysTheWholeFileAndReturnsWhenItEnds)
{
    // Not a multiple of the server's 512-frame period (nor of the ring's read step).
    const int frames = 48000 / 4 + 123;
    WatchedFilePlayer player(&options, writeTone(folder, frames, 48000).toStdWString());
    ASSERT_NE(player.format(), nullptr);
    EXPECT_EQ(player.format()->channels, 2);
    EXPECT_EQ(player.format()->sampleRate, 48000);
    EXPECT_EQ(player.format()->bitsPerSample, 32);
    EXPECT_EQ(player.latencyMs(), 250);

    player.heard.reserve(2 * static_cast<std::size_t>(frames) + 2 * 48000);
    const auto begin = std::chrono::steady_clock::now();
    player.playToEnd();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_GE(seconds, 0.2);
    EXPECT_LT(seconds, 10.0);
    EXPECT_EQ(player.endings.load(), 1);
    EXPECT_EQ(player.callsAfterEnd.load(), 0);
    // What the user hears: every frame of the file once, in order, then only the silence that
    // pads the last block (however many frames the server asks for at a time).
    ASSERT_GE(player.heard.size(), 2 * static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        ASSERT_EQ(player.heard[2 * static_cast<std::size_t>(i)], leftOf(i)) << "frame " << i;
        ASSERT_EQ(player.heard[2 * static_cast<std::size_t>(i) + 1], rightOf(i)) << "frame " << i;
    }
    EXPECT_TRUE(std::all_of(player.heard.begin() + 2 * frames, player.heard.end(), [](float v) { return v == 0.0f; }));
}

// A stream that never reports its end, as under a server that stopped: the wait gives up after
// the file's length plus two seconds and stops the stream.
class EndlessFilePlayer : public SoundFilePlayer
{
public:
    using SoundFilePlayer::SoundFilePlayer;
    bool read(float* buffer, unsigned sampleCount, unsigned frameCount) override
    {
        SoundFilePlayer::read(buffer, sampleCount, frameCount);
        return true;
    }
};

TEST_F(SoundFilePlayback, AStreamThatNeverEndsIsStoppedAfterTheFileLengthAndTwoSeconds)
{
    EndlessFilePlayer player(&options, writeTone(folder, 48000 / 2, 48000).toStdWString());
    ASSERT_NE(player.format(), nullptr);
    const auto begin = std::chrono::steady_clock::now();
    player.playToEnd();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_GE(seconds, 2.4);
    EXPECT_LT(seconds, 3.5);
}

TEST_F(SoundFilePlayback, WithoutAFileNothingPlays)
{
    WatchedFilePlayer player(&options);
    EXPECT_EQ(player.format(), nullptr);
    player.playToEnd();
    EXPECT_EQ(player.calls.load(), 0);
    EXPECT_FALSE(player.openFile(folder.filePath(QStringLiteral("missing.wav")).toStdWString()));
    player.playToEnd();
    EXPECT_EQ(player.calls.load(), 0);
}

} // namespace SoundFilePlayerTestDetail
