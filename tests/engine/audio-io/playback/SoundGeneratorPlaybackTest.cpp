/*
 * Plays a fake tone stream through SoundGeneratorDataSource and SoundGeneratorPlayer2 and checks
 * the samples that come out. The factory that SetUp installs hands out a CountingStream, whose
 * sample values encode their frame number, so a misplaced loop, a second start or a missing fade
 * shows in the output. The factory remembers the newest stream, and through it the tests shorten
 * the tone and read the call counters. Nothing runs on an audio thread here: the tests call
 * process themselves, holding the output's mutex.
 */
#include "engine/control/commands/CommandSession.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/audio-io/generator/GeneratedSoundFactory.h"
#include "engine/audio-io/playback/PlayerBase.h"
#include "engine/audio-io/playback/SoundGeneratorPlayer2.h"
#include "options/ToneGeneratorOptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace SoundGeneratorPlaybackTestDetail {

// A tone whose sample k is 0.25 + (k mod 1000) / 4000, in blocks of 256, toneLength frames long;
// restart and replay begin it anew, so what is heard tells where the tone was begun.
class CountingStream : public GeneratedSoundStream
{
public:
    // The values run from 0.25 to just below 0.5, so a tone sample can't be mistaken for silence.
    // They repeat every 1000 frames: frames 700 and 1700 both give 0.425, so a shift by a whole
    // multiple of 1000 would go unnoticed.
    static float valueAt(long long k) { return 0.25f + static_cast<float>(k % 1000) / 4000.0f; }

    void restart(const Options::ToneGeneratorOptions&, double rate, uint32_t s) override
    {
        ++restarts;
        sampleRate = rate;
        seed = s;
        position = 0;
    }
    // Answers the number of frames rendered, 0 once the tone is used up. With toneLength 700 the
    // calls give 256, 256, 188 and then 0, until one of the rewinding methods sets position back.
    int renderBlock() override
    {
        const int n = static_cast<int>(std::min<long long>(256, toneLength - position));
        for (int i = 0; i < n; ++i)
            block[static_cast<size_t>(i)] = valueAt(position + i);
        position += n;
        return std::max(n, 0);
    }
    const float* output() const override { return block.data(); }
    void replay() override
    {
        ++replays;
        position = 0;
    }
    void updateFilter(const Options::ToneGeneratorOptions&) override { ++filterUpdates; }
    // The counter is raised before the comparison, so the answer is true from the first call on.
    bool changeFundamental(const Options::ToneGeneratorOptions&) override { return ++fundamentalChanges > 0; }
    void restartLoop() override
    {
        ++loopRestarts;
        position = 0;
    }
    void setLoop(bool on) override { looping = on; }
    bool isLooping() const override { return looping; }
    void setMaxPartials(int count) override { maxPartials = count; }
    int64_t totalFrames() const override { return toneLength; }
    int64_t remainingFrames() const override { return toneLength - position; }

    std::vector<float> block = std::vector<float>(256);
    long long toneLength = 1000000000;
    long long position = 0;
    bool looping = false;
    int maxPartials = 0;
    int restarts = 0, replays = 0, loopRestarts = 0, filterUpdates = 0, fundamentalChanges = 0;
    double sampleRate = 0.0;
    uint32_t seed = 0;
};

class CountingFactory : public GeneratedSoundFactory
{
public:
    std::unique_ptr<FileManagerCommands::GeneratedSound> createGeneratedSound(const Options::ToneGeneratorOptions&,
                                                                              double, int) override
    {
        return nullptr;
    }
    std::unique_ptr<GeneratedSoundStream> createStream(bool realTime) override
    {
        realTimeAsked = realTime;
        auto s = std::make_unique<CountingStream>();
        // Only an observer: the caller owns the stream, so this pointer is good just as long as
        // the source or player that asked for it, and the next createStream replaces it.
        last = s.get();
        return s;
    }
    CountingStream* last = nullptr;
    bool realTimeAsked = false;
};

class SoundGeneratorPlaybackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The factory is registered globally and has to be in place before a test builds its
        // source or player, which ask it for their stream. TearDown takes it out again because it
        // points to a member of this fixture.
        setGeneratedSoundFactory(&factory);
        profile.samplingRate = 44100.0;
        profile.rngSeedValue = 77;
    }
    void TearDown() override { setGeneratedSoundFactory(nullptr); }

    // What the output player would play next.
    std::vector<float> pull(SoundGeneratorPlayer2& p, int frames)
    {
        std::vector<float> out(static_cast<size_t>(frames));
        std::lock_guard<std::mutex> lock(p.soundOutput().mutex);
        // The stream is mono, so the sample count and the frame count are the same number. The
        // answer of process is dropped here; a test that needs to see the end calls process
        // itself.
        p.player()->source()->process(out.data(), static_cast<unsigned>(frames), static_cast<unsigned>(frames));
        return out;
    }

    CountingFactory factory;
    DeviceOptionsManager deviceOptions;
    Options::ToneGeneratorOptions profile;
};

TEST_F(SoundGeneratorPlaybackTest, DataSourcePullsBlocksAcrossBoundariesAndStartsLoopsAnew)
{
    SoundGeneratorDataSource source(profile);
    ASSERT_NE(factory.last, nullptr);
    CountingStream& stream = *factory.last;
    EXPECT_TRUE(factory.realTimeAsked);
    EXPECT_TRUE(stream.isLooping()) << "the player's generator is endless";
    EXPECT_EQ(stream.maxPartials, SoundGeneratorPlayer2::kMaxPartials);
    EXPECT_EQ(source.sampleRate(), 44100);

    source.restartStream();
    EXPECT_EQ(stream.seed, 77u);
    stream.toneLength = 700;
    std::vector<float> out(1000);
    int position = 0;
    // The read crosses the tone's end: 700 frames of the first pass, then 300 of the next. That
    // takes one restartLoop, and output frame 700 has to hold the value of frame 0 again.
    EXPECT_TRUE(source.readForPlayback(out.data(), 1000, position));
    EXPECT_EQ(position, 1000);
    EXPECT_EQ(stream.loopRestarts, 1);
    for (int k = 0; k < 1000; ++k)
        ASSERT_EQ(out[static_cast<size_t>(k)], CountingStream::valueAt(k < 700 ? k : k - 700)) << k;

    // A tone that is not endless ends the data; the rest of the buffer is silent.
    stream.setLoop(false);
    stream.position = 650;
    // Frames rendered by the previous read may still wait in the block. Dropping them makes the
    // next read render from position 650, which leaves 50 frames: out[0] to out[49] are tone,
    // out[50] to out[99] silence, and out[100] lies past the request and keeps its 9.
    source.blockRemaining = 0;
    std::fill(out.begin(), out.end(), 9.0f);
    EXPECT_FALSE(source.readForPlayback(out.data(), 100, position));
    EXPECT_EQ(out[49], CountingStream::valueAt(699));
    EXPECT_EQ(out[50], 0.0f);
    EXPECT_EQ(out[100], 9.0f);
}

TEST_F(SoundGeneratorPlaybackTest, ThreeSecondProfileLoopsAtItsLengthWithFadeAndBeginsAnew)
{
    profile.fundamentalType = Options::ToneGeneratorOptions::SingleStep;
    profile.duration = 3.0;
    SoundGeneratorPlayer2 player(&deviceOptions, profile);
    ASSERT_NE(player.player(), nullptr);
    player.player()->quiet = true; // no output device here: the stream is pulled by hand
    // The second argument is the fade in milliseconds, as the frame counts below show.
    player.start(100, 50);
    CountingStream& stream = *factory.last;
    EXPECT_EQ(stream.restarts, 1);
    EXPECT_EQ(stream.sampleRate, 44100.0);

    // 3 s at 44100 Hz are 132300 frames, and 50 ms are 2205. The stream itself is far longer than
    // that, so the loop point has to come from the player and the profile's duration.
    const int loop = 132300;
    const int fade = 2205;
    std::vector<float> sound;
    while (static_cast<int>(sound.size()) < loop + 3 * fade) {
        const std::vector<float> block = pull(player, 512);
        sound.insert(sound.end(), block.begin(), block.end());
    }
    // Faded in from silence, then the tone itself.
    EXPECT_LT(std::fabs(sound[0]), 0.01f);
    // Between the two fades the gain is 1, so the samples must match exactly. The step of 997
    // lands on a different place in the 1000-frame pattern each time.
    for (int k = fade; k < loop - fade; k += 997)
        ASSERT_FLOAT_EQ(sound[static_cast<size_t>(k)], CountingStream::valueAt(k)) << k;
    // Faded out before the loop's end, and the tone begun anew after it.
    EXPECT_LT(std::fabs(sound[static_cast<size_t>(loop - 1)]), 0.02f);
    EXPECT_LT(std::fabs(sound[static_cast<size_t>(loop)]), 0.02f);
    // The first start already counted one restart; the new pass may begin with either a restart or
    // a replay, so the sum is checked.
    EXPECT_GE(stream.restarts + stream.replays, 2);
    // Begun once: the frames after the fade-in continue the new tone without a second start.
    for (int j = fade; j < 3 * fade && loop + j < static_cast<int>(sound.size()); j += 101)
        ASSERT_FLOAT_EQ(sound[static_cast<size_t>(loop + j)], CountingStream::valueAt(j)) << j;
}

TEST_F(SoundGeneratorPlaybackTest, ConstantToneHasNoLoopAndOperationsReachTheStream)
{
    profile.fundamentalType = Options::ToneGeneratorOptions::ConstantPitch;
    SoundGeneratorPlayer2 player(&deviceOptions, profile);
    player.player()->quiet = true;
    player.start(100, 10);
    CountingStream& stream = *factory.last;
    std::vector<float> sound;
    // Stops after 74 blocks, 303104 frames, more than twice the three-second loop of the test
    // above. The comparison starts at frame 441, where the 10 ms fade-in is over.
    while (sound.size() < 300000) {
        const std::vector<float> block = pull(player, 4096);
        sound.insert(sound.end(), block.begin(), block.end());
    }
    for (size_t k = 441; k < sound.size(); k += 1009)
        ASSERT_FLOAT_EQ(sound[k], CountingStream::valueAt(static_cast<long long>(k))) << k;

    player.setVolume(0.5f);
    // The new volume applies in full to the very next frame, without a ramp. This pull also moves
    // the stream on by one frame.
    EXPECT_FLOAT_EQ(pull(player, 1)[0], 0.5f * CountingStream::valueAt(static_cast<long long>(sound.size())));
    player.applyProfile();
    player.applyFilterSettings();
    EXPECT_EQ(stream.fundamentalChanges, 1);
    EXPECT_EQ(stream.filterUpdates, 1);

    // A stop fades out and then plays ten seconds of silence before the stream completes.
    player.stop(true);
    std::vector<float> tail;
    bool more = true;
    // The limit of 12 s keeps the test from running forever if the stream does not complete.
    while (more && tail.size() < 12u * 44100u) {
        std::vector<float> block(4096);
        std::lock_guard<std::mutex> lock(player.soundOutput().mutex);
        more = player.player()->source()->process(block.data(), 4096, 4096);
        tail.insert(tail.end(), block.begin(), block.end());
    }
    EXPECT_FALSE(more);
    EXPECT_GE(tail.size(), 10u * 44100u);
    // Allows for the 441 frames of the fade and for the end being noticed in whole blocks: 108 or
    // 109 blocks of 4096 frames pass, 110 do not.
    EXPECT_LT(tail.size(), 10u * 44100u + 441u + 2 * 4096u);
    for (size_t k = 441; k < tail.size(); k += 313)
        ASSERT_EQ(tail[k], 0.0f) << k;
}

} // namespace SoundGeneratorPlaybackTestDetail
