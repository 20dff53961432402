// Fades rendered offline: the controller pulls from a ramp source whose sample values name the
// frame they came from, so every output sample shows which frame was read and with what gain.
#include "engine/store/audio/FadeCurve.h"
#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/audio-io/playback/FadeController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace FadeControllerTestDetail {

// Frame f of channel c holds f + 1 + c / 4 (exact in float), zeros past the end.
class RampSource : public PlaybackDataSource
{
public:
    RampSource(int frames, int channels)
        : frames(frames), channels(channels)
    {
    }

    // The + 1 keeps frame 0 apart from silence, and the quarter step per channel exposes swapped
    // channels: frame 0 holds 1.0 on channel 0 and 1.25 on channel 1.
    static float value(int frame, int channel) { return static_cast<float>(frame + 1) + 0.25f * channel; }

    int frameCount() override { return frames; }
    int channelCount() override { return channels; }
    // Leaves the buffer untouched; the ramp is served through readForPlayback alone.
    void readFrames(float*, int, int, bool, bool) override {}
    int sampleRate() override { return 48000; }

    // sampleCount counts interleaved samples over all channels, while position counts frames. The
    // position moves on by the full request even past the end, and the answer turns false as soon
    // as it reaches the frame count: with 2000 frames, a read of 256 from 1744 is all real data
    // and still returns false.
    bool readForPlayback(float* buffer, int sampleCount, int& position) override
    {
        const int n = sampleCount / channels;
        for (int i = 0; i < n; ++i) {
            const int f = position + i;
            for (int c = 0; c < channels; ++c)
                buffer[i * channels + c] = f >= 0 && f < frames ? value(f, c) : 0.0f;
        }
        position += n;
        return position < frames;
    }

    void applyFadeCurve(float* samples, int count, int curvePosition, const FadeCurve& curve) override
    {
        // stereoCurve holds each gain twice, once per channel, so the offset and the loop bound
        // are doubled: curve position 24 starts at entry 48. Here count is in frames, not in
        // samples.
        if (channels == 2) {
            const float* gains = curve.stereoCurve.data() + 2 * curvePosition;
            for (int i = 0; i < 2 * count; ++i)
                samples[i] *= gains[i];
        } else {
            PlaybackDataSource::applyFadeCurve(samples, count, curvePosition, curve);
        }
    }

private:
    int frames;
    int channels;
};

struct Events : PlaybackControllerListener
{
    int stopFadeRunning = 0;
    int fadeOutFinished = 0;
    int jumpedBack = 0;
    std::vector<int> finished;
    int sessionSwitches = 0;
    bool stopOnSwitch = false;

    void onStopFadeRunning() override { ++stopFadeRunning; }
    void onFadeOutFinished() override { ++fadeOutFinished; }
    void onPositionJumpedBack() override { ++jumpedBack; }
    void onPlaybackFinished(int reason) override { finished.push_back(reason); }
    // The answer decides what follows the switch: true ends playback there, false lets it go on in
    // the new session.
    bool onSessionSwitch(PlaybackFormat) override
    {
        ++sessionSwitches;
        return stopOnSwitch;
    }
};

enum class Gain { Unity, FadeOut, FadeIn, Zero };

// A run of output frames: frames first..first+count of the source with the given gain; the
// fade gains start at curve index curveStart.
struct Segment
{
    int first;
    int count;
    Gain gain;
    int curveStart = 0;
};

// Builds the wanted output independently of the controller, from the ramp formula and a freshly
// built table. Segments are simply joined, so their counts must add up to the number of frames
// pulled.
std::vector<float> expected(const std::vector<Segment>& segments, int channels, int fadeLength)
{
    FadeCurve curve;
    curve.build(fadeLength);
    std::vector<float> out;
    for (const Segment& s : segments) {
        for (int i = 0; i < s.count; ++i) {
            float g = 1.0f;
            if (s.gain == Gain::FadeOut)
                g = curve.curve[static_cast<size_t>(s.curveStart + i)];
            else if (s.gain == Gain::FadeIn)
                g = curve.curve[static_cast<size_t>(fadeLength + s.curveStart + i)];
            for (int c = 0; c < channels; ++c)
                out.push_back(s.gain == Gain::Zero ? 0.0f : RampSource::value(s.first + i, c) * g);
        }
    }
    return out;
}

// The controller holds pointers to the sibling members source and events, so a Rig must stay where
// it was built; a copy's controller would still refer to the first Rig. Declaring the controller
// last means it is built after both and destroyed before them.
struct Rig
{
    Rig(int fileFrames, int channels, int fadeLength, bool loop)
        : source(fileFrames, channels), controller(&events)
    {
        PlaybackFormat format;
        setAudioFormat(format, channels, 48000, 32);
        controller.setFormat(format, 100, 0);
        controller.setFadeLength(fadeLength);
        controller.setFileLength(fileFrames);
        controller.setLoop(loop);
        controller.source = &source;
    }

    // Pulls frames in calls of the given size; returns the concatenated output.
    std::vector<float> pull(int frames, int blockFrames, std::vector<bool>* results = nullptr)
    {
        const int channels = source.channelCount();
        // The fill value lies far from the ramp and from silence, so a sample the controller
        // leaves unwritten fails the comparison.
        std::vector<float> out(static_cast<size_t>(frames * channels), -999.0f);
        // The last call is shorter when frames is not a multiple of blockFrames. Pulling goes on
        // after process() answers false, so a test can look at what comes after the end.
        for (int done = 0; done < frames; done += blockFrames) {
            const int n = std::min(blockFrames, frames - done);
            const bool more = controller.process(out.data() + done * channels, static_cast<unsigned>(n * channels),
                                                 static_cast<unsigned>(n));
            if (results)
                results->push_back(more);
        }
        return out;
    }

    RampSource source;
    Events events;
    FadeController controller;
};

// The tolerance is relative above 1 and absolute below it: 1e-3 for a wanted 0.5, 0.2 for a wanted
// 200. A failed ASSERT leaves only this helper, so the calling test still runs its remaining
// checks.
void expectSamples(const std::vector<float>& actual, const std::vector<float>& wanted)
{
    ASSERT_EQ(actual.size(), wanted.size());
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_NEAR(actual[i], wanted[i], 1e-3f * std::max(1.0f, std::abs(wanted[i]))) << "sample " << i;
}

constexpr int kFade = 64;


TEST(FadeController, StartRisesAlongTheFadeInHalfOfTheCurve)
{
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        Rig rig(10000, channels, kFade, false);
        rig.controller.start(true);
        const std::vector<float> out = rig.pull(512, 256);
        expectSamples(out, expected({{0, kFade, Gain::FadeIn}, {kFade, 512 - kFade, Gain::Unity}}, channels, kFade));
        EXPECT_NEAR(out[0], 0.0f, 1e-3f);
        EXPECT_EQ(rig.controller.position, 512);
    }
}

TEST(FadeController, LoopFadesOutBeforeTheSelectionEndJumpsAndFadesIn)
{
    Rig rig(10000, 1, kFade, true);
    rig.controller.setSelection(FrameRange{1000, 3000});
    rig.controller.position = 1000;
    // start(false) plays from the position assigned just above.
    rig.controller.start(false);

    // Blocks start at 1000 + 256 k; the one at 2792 holds the loop point.
    const std::vector<float> out = rig.pull(256 * 8, 256);
    // The fade-out zone is the last 64 frames of the selection, 3000 - 64 = 2936. The block at
    // 2792 therefore holds 144 plain frames, 64 of fade-out and the first 48 of the fade-in from
    // 1000, which is why the position ends at 1048.
    expectSamples(out, expected({{1000, kFade, Gain::FadeIn},
                                 {1000 + kFade, 2936 - 1000 - kFade, Gain::Unity},
                                 {2936, kFade, Gain::FadeOut},
                                 {1000, 48, Gain::FadeIn}},
                                1, kFade));
    EXPECT_EQ(rig.events.fadeOutFinished, 1);
    EXPECT_EQ(rig.events.jumpedBack, 1);
    EXPECT_EQ(rig.controller.position, 1048);

    // The interrupted fade-in goes on in the next block.
    const std::vector<float> next = rig.pull(64, 64);
    // Of the 64 fade-in gains 48 are used up, so the remaining 16 start at curve index 48 and full
    // gain is reached at frame 1064. This checks that the fade progress is kept across process()
    // calls.
    expectSamples(next, expected({{1048, 16, Gain::FadeIn, 48}, {1064, 48, Gain::Unity}}, 1, kFade));
    EXPECT_TRUE(rig.controller.isActive());
    EXPECT_TRUE(rig.events.finished.empty());
}

// The shortest selection that still gets a whole fade-in: the fade-out cannot start before frame
// 1064, so it reads frames 1064 to 1127, past the selection end. One cycle is 128 frames, and the
// 1024 frames pulled hold eight of them.
TEST(FadeController, SelectionOfOneFadeLengthPlaysFadeInThenFadeOutRepeatedly)
{
    Rig rig(10000, 1, kFade, true);
    rig.controller.setSelection(FrameRange{1000, 1000 + kFade});
    rig.controller.position = 1000;
    rig.controller.start(false);
    const std::vector<float> out = rig.pull(1024, 256);
    std::vector<Segment> cycle;
    for (int k = 0; k < 1024 / (2 * kFade); ++k) {
        cycle.push_back({1000, kFade, Gain::FadeIn});
        cycle.push_back({1000 + kFade, kFade, Gain::FadeOut});
    }
    expectSamples(out, expected(cycle, 1, kFade));
}

// The fade-out starts at 2000 - 64 = 1936 so that its last gain falls on the last frame of the
// file. Eight blocks make 2048 frames, so the final one, from 1792, carries 144 plain frames, 64
// of fade-out and 48 of silence.
TEST(FadeController, EndOfFileWithoutLoopFadesOutToTheLastFrameAndFinishesOnce)
{
    Rig rig(2000, 2, kFade, false);
    rig.controller.start(true);
    std::vector<bool> results;
    const std::vector<float> out = rig.pull(256 * 8, 256, &results);
    expectSamples(out, expected({{0, kFade, Gain::FadeIn},
                                 {kFade, 1936 - kFade, Gain::Unity},
                                 {1936, kFade, Gain::FadeOut},
                                 {0, 48, Gain::Zero}},
                                2, kFade));
    // The seven blocks before the last answer true; false comes together with the block that holds
    // the end, not one call later.
    EXPECT_EQ(std::vector<bool>(results.begin(), results.end() - 1), std::vector<bool>(7, true));
    EXPECT_FALSE(results.back());
    EXPECT_EQ(rig.events.finished, std::vector<int>{0});
    // Finishing rewinds the controller to the start of the file.
    EXPECT_EQ(rig.controller.position, 0);
    EXPECT_FALSE(rig.controller.isActive());

    // An inactive controller answers false and hands out silence, never stale memory.
    std::vector<float> after(64, 5.0f);
    EXPECT_FALSE(rig.controller.process(after.data(), 64, 32));
    EXPECT_EQ(after, std::vector<float>(64, 0.0f));
    // The finish was reported by the block that ended playback; pulling from the stopped
    // controller must not report it again.
    EXPECT_EQ(rig.events.finished.size(), 1u);
}

// A stop in the middle of a loop's fade-out must go on from the gain already reached. Restarting
// the curve would jump back to full gain and be heard as a click.
TEST(FadeController, StopDuringAFadeOutTurnsItIntoTheStopFade)
{
    Rig rig(10000, 1, kFade, true);
    rig.controller.setSelection(FrameRange{0, 2000});
    rig.controller.start(true);
    rig.pull(1900, 100);
    // 36 frames lead in to the zone [1936, 2000), then 24 frames of the fade-out.
    const std::vector<float> partial = rig.pull(60, 60);
    expectSamples(partial, expected({{1900, 36, Gain::Unity}, {1936, 24, Gain::FadeOut}}, 1, kFade));

    const int tail = rig.controller.stopWithFade();
    // stopWithFade() returns the number of frames still to be rendered: 24 of the 64 gains are
    // used, so 40 remain.
    EXPECT_EQ(tail, kFade - 24);

    // The owner renders the tail at once into a fade buffer, which then feeds the player.
    WavePlaybackFadeBuffer buffer(&rig.events);
    float* samples = buffer.prepare(tail, 0);
    EXPECT_FALSE(rig.controller.process(samples, static_cast<unsigned>(tail), static_cast<unsigned>(tail)));
    std::vector<float> rendered(samples, samples + tail);
    // The tail reads on at frame 1960 with curve index 24, so both the source position and the
    // gain join up with the block before.
    expectSamples(rendered, expected({{1960, tail, Gain::FadeOut, 24}}, 1, kFade));
    EXPECT_EQ(rig.events.finished, std::vector<int>{0});
    EXPECT_EQ(rig.events.fadeOutFinished, 1);
    // The loop's jump back to the selection start was pending when the stop came; the stop
    // replaces it, so only the end of the fade-out is reported.
    EXPECT_EQ(rig.events.jumpedBack, 0);
    EXPECT_FALSE(rig.controller.isActive());

    std::vector<float> played(128, -1.0f);
    // The 40 rendered frames do not fill a block of 128, so the buffer pads the other 88 with
    // zeros and answers false in the same call.
    EXPECT_FALSE(buffer.process(played.data(), 128, 128));
    EXPECT_TRUE(std::equal(rendered.begin(), rendered.end(), played.begin()));
    EXPECT_TRUE(std::all_of(played.begin() + tail, played.end(), [](float v) { return v == 0.0f; }));
}

TEST(FadeController, StopRightAfterACompletedFadeOutEndsAtOnce)
{
    Rig rig(10000, 1, kFade, true);
    rig.controller.setSelection(FrameRange{0, 2000});
    rig.controller.start(true);
    rig.pull(1900, 100);
    // This block ends exactly where the fade-out ends; the fade-in behind it has not begun.
    rig.pull(100, 100);
    EXPECT_EQ(rig.events.fadeOutFinished, 1);

    // The output has already faded down to silence, so there is no tail to render and the stop
    // returns 0. The listener hears of the stop and of the finish during the next process() call.
    EXPECT_EQ(rig.controller.stopWithFade(), 0);
    std::vector<bool> results;
    const std::vector<float> out = rig.pull(128, 128, &results);
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(out, std::vector<float>(128, 0.0f));
    EXPECT_EQ(rig.events.stopFadeRunning, 1);
    EXPECT_EQ(rig.events.finished, std::vector<int>{0});
}

// No frame has been pulled since start(), so nothing audible needs fading: the stop has no tail,
// and the next block is silence instead of the beginning of a fade-in.
TEST(FadeController, StopRightAfterStartIsImmediate)
{
    Rig rig(10000, 1, kFade, false);
    rig.controller.start(true);
    EXPECT_EQ(rig.controller.stopWithFade(), 0);
    EXPECT_EQ(rig.pull(64, 64), std::vector<float>(64, 0.0f));
    EXPECT_EQ(rig.events.finished, std::vector<int>{0});
}

TEST(FadeController, ZeroFadeLengthCutsHard)
{
    Rig rig(10000, 1, 0, true);
    rig.controller.setSelection(FrameRange{100, 500});
    rig.controller.position = 100;
    rig.controller.start(false);
    // Blocks of 128 from 100: the one starting at 484 crosses the selection end; without a fade
    // the loop takes effect at the next block.
    const std::vector<float> out = rig.pull(128 * 5, 128);
    // Four blocks run from frame 100 to 611, so 112 frames past the selection end at 500 are still
    // played before the fifth block starts again at 100.
    expectSamples(out, expected({{100, 512, Gain::Unity}, {100, 128, Gain::Unity}}, 1, 0));
    EXPECT_EQ(rig.events.jumpedBack, 1);
    // The end of the fade-out is reported even when the fade has no length, so a listener sees the
    // same events as with a real one.
    EXPECT_EQ(rig.events.fadeOutFinished, 1);
}

TEST(FadeController, GainScalesEverySampleBelowOne)
{
    // The reference keeps the default gain and is pulled in the same block size, so the gain is
    // the only difference between the two runs. The range covers fade-in samples as well as plain
    // ones.
    Rig reference(10000, 2, kFade, false);
    reference.controller.start(true);
    const std::vector<float> unity = reference.pull(512, 128);
    for (float gain : {1.0f, 0.5f, 0.0f}) {
        SCOPED_TRACE(gain);
        Rig rig(10000, 2, kFade, false);
        rig.controller.gain = gain;
        rig.controller.start(true);
        const std::vector<float> out = rig.pull(512, 128);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_FLOAT_EQ(out[i], unity[i] * gain) << i;
    }
}

TEST(FadeController, MovingTheSelectionAwayWhileLoopingFadesToTheNewStart)
{
    Rig rig(10000, 1, kFade, true);
    rig.controller.setSelection(FrameRange{1000, 3000});
    rig.controller.position = 1000;
    rig.controller.start(false);
    rig.pull(512, 256);
    rig.controller.setSelection(FrameRange{5000, 6000});
    // Playback stands at 1512, outside the new selection, so the fade-out begins with the first
    // frame of this block rather than at a loop end. The block splits into 64 frames of fade-out,
    // 64 of fade-in and 128 at full gain.
    const std::vector<float> out = rig.pull(256, 256);
    expectSamples(out, expected({{1512, kFade, Gain::FadeOut}, {5000, kFade, Gain::FadeIn}, {5000 + kFade, 128, Gain::Unity}},
                                1, kFade));
    EXPECT_EQ(rig.controller.position, 5000 + kFade + 128);
}

TEST(FadeController, SwitchToASessionOfAnotherFormatStopsAfterTheFadeOut)
{
    Rig rig(10000, 1, kFade, false);
    rig.events.stopOnSwitch = true;
    rig.controller.sessionId = 1;
    rig.controller.start(true);
    rig.pull(256, 256);
    // The jump asks for frame 300 of session 2. It takes effect inside the next process() call,
    // once the 64 frames of fade-out have been handed out.
    rig.controller.jumpTo(300, 2, kFade);
    std::vector<bool> results;
    const std::vector<float> out = rig.pull(128, 128, &results);
    expectSamples(out, expected({{256, kFade, Gain::FadeOut}, {0, 64, Gain::Zero}}, 1, kFade));
    EXPECT_EQ(rig.events.sessionSwitches, 1);
    // The controller has already moved to the new session when the listener's answer stops it, so
    // the id is 2 although no frame of that session was played.
    EXPECT_EQ(rig.controller.sessionId, 2);
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_FALSE(rig.controller.isActive());
}

// Reconfigures the controller for the next session from inside process(), as the playback
// state does, and answers whether the format changed.
struct Reconfiguring : PlaybackControllerListener
{
    // Set after construction, because the controller takes the listener in its own constructor and
    // the two refer to each other.
    FadeController* controller = nullptr;
    RampSource* next = nullptr;
    int nextFadeLength = kFade;
    int nextRate = 48000;
    bool alwaysContinue = false;
    std::vector<int> previousChannels;

    bool onSessionSwitch(PlaybackFormat previous) override
    {
        previousChannels.push_back(previous.channels);
        PlaybackFormat format;
        setAudioFormat(format, next->channelCount(), nextRate, 32);
        controller->setFormat(format, 100, 0);
        controller->source = next;
        controller->setFadeLength(nextFadeLength);
        controller->setFileLength(next->frameCount());
        // previous was passed by value, so the setFormat() call above cannot change it before this
        // comparison. A true answer stops playback; alwaysContinue suppresses it even for a new
        // format.
        return !alwaysContinue && !(previous == format);
    }
};

// The listener changes the channel count while process() is halfway through a block. The caller
// sized that block for the old layout: going from 1 to 2 channels, 128 frames need 128 samples
// before the switch and 256 after it, so going on in the new layout would overrun the buffer.
TEST(FadeController, SwitchToAnotherChannelCountKeepsTheLayoutOfTheBlockBeingFilled)
{
    struct Case
    {
        int from;
        int to;
        bool alwaysContinue;
    };
    for (const Case& c : {Case{1, 2, false}, Case{2, 1, false}, Case{1, 2, true}, Case{2, 1, true}}) {
        // Packs the case into one readable number: 1 to 2 channels with alwaysContinue shows as
        // 121.
        SCOPED_TRACE(c.from * 100 + c.to * 10 + c.alwaysContinue);
        // This rig only lends its source; the controller under test is `switching`, which needs
        // the reconfiguring listener.
        Rig rig(10000, c.from, kFade, false);
        RampSource next(10000, c.to);
        Reconfiguring listener;
        listener.next = &next;
        listener.alwaysContinue = c.alwaysContinue;
        FadeController switching(&listener);
        listener.controller = &switching;
        PlaybackFormat format;
        setAudioFormat(format, c.from, 48000, 32);
        switching.setFormat(format, 100, 0);
        switching.setFadeLength(kFade);
        switching.setFileLength(10000);
        switching.source = &rig.source;
        switching.sessionId = 1;
        switching.start(true);

        // One block of 128 frames of the old layout, with guard samples behind it.
        constexpr int kFrames = 128;
        constexpr float kGuard = -999.0f;
        std::vector<float> warmUp(static_cast<size_t>(256 * c.from));
        switching.process(warmUp.data(), static_cast<unsigned>(warmUp.size()), 256);
        switching.jumpTo(300, 2, kFade);
        const size_t samples = static_cast<size_t>(kFrames * c.from);
        // The 512 guard samples exceed a whole block in the wider layout, so an overrun lands in
        // memory the test owns and can inspect.
        std::vector<float> block(samples + 512, kGuard);
        const bool more = switching.process(block.data(), static_cast<unsigned>(samples), kFrames);

        EXPECT_EQ(listener.previousChannels, std::vector<int>{c.from});
        EXPECT_TRUE(std::all_of(block.begin() + static_cast<long>(samples), block.end(), [](float v) { return v == kGuard; }))
            << "written past the block";
        // The fade-out in the old layout, then silence for the rest of the block.
        const std::vector<float> wanted = expected({{256, kFade, Gain::FadeOut}, {0, kFrames - kFade, Gain::Zero}}, c.from, kFade);
        expectSamples(std::vector<float>(block.begin(), block.begin() + static_cast<long>(samples)), wanted);
        // The controller reports the new layout as soon as the call returns, although the block
        // just filled was still in the old one.
        EXPECT_EQ(switching.channelCount(), c.to);
        if (!c.alwaysContinue) {
            EXPECT_FALSE(more);
            EXPECT_FALSE(switching.isActive());
            continue;
        }
        // A listener that lets playback go on gets the new layout from the next call on.
        std::vector<float> after(static_cast<size_t>(kFrames * c.to) + 64, kGuard);
        switching.process(after.data(), static_cast<unsigned>(kFrames * c.to), kFrames);
        // The fade-in starts at frame 300 with its first gain, so the silence that filled up the
        // previous block used up no frames of the new session.
        expectSamples(std::vector<float>(after.begin(), after.begin() + kFrames * c.to),
                      expected({{300, kFade, Gain::FadeIn}, {300 + kFade, kFrames - kFade, Gain::Unity}}, c.to, kFade));
        EXPECT_EQ(after[static_cast<size_t>(kFrames * c.to)], kGuard);
    }
}

// The listener sets the new fade length from inside process(), where building a table would cost
// time and memory. The test follows the table's storage address to show that prepared tables are
// exchanged rather than rebuilt.
TEST(FadeController, APreparedFadeTableIsSwappedInAtTheSwitchNotBuiltThere)
{
    Rig rig(10000, 1, kFade, false);
    RampSource next(10000, 1);
    Reconfiguring listener;
    listener.next = &next;
    FadeController controller(&listener);
    listener.controller = &controller;
    PlaybackFormat format;
    setAudioFormat(format, 1, 48000, 32);
    controller.setFormat(format, 100, 0);
    controller.setFadeLength(kFade);
    controller.setFileLength(10000);
    controller.source = &rig.source;
    controller.sessionId = 1;
    controller.start(true);
    // Remembered as an address, not as contents: a rebuilt table could hold equal gains, but the
    // same storage shows that the first one was kept.
    const float* original = controller.fadeCurve().curve.data();
    std::vector<float> block(256);
    controller.process(block.data(), 256, 256);

    // To a session at another rate: 96 frames of fade there.
    constexpr int kLonger = 96;
    listener.nextFadeLength = kLonger;
    listener.nextRate = 72000;
    listener.alwaysContinue = true;
    // Must come before the jump is processed, so that the table for 96 frames is ready when the
    // listener calls setFadeLength().
    controller.prepareFadeLength(kLonger);
    controller.jumpTo(300, 2, kLonger);
    std::vector<float> out(256);
    controller.process(out.data(), 256, 256);
    EXPECT_EQ(controller.fadeCurve().count, kLonger);
    // The fade-in runs along the new session's table.
    FadeCurve longer;
    longer.build(kLonger);
    // The old session fades out over its own 64 frames, so the new one begins at output index 64.
    // Its fade-in gains start at index 96 of the longer table. The channel count is unchanged, so
    // the same block simply goes on.
    for (int i = 0; i < kLonger; ++i)
        ASSERT_NEAR(out[static_cast<size_t>(kFade + i)], RampSource::value(300 + i, 0) * longer.curve[static_cast<size_t>(kLonger + i)], 1e-3f)
            << i;

    // And back: the first table, kept in the spare slot, is used again as it is.
    listener.nextFadeLength = kFade;
    listener.nextRate = 48000;
    controller.prepareFadeLength(kFade);
    controller.jumpTo(1000, 3, kFade);
    controller.process(out.data(), 256, 256);
    EXPECT_EQ(controller.fadeCurve().count, kFade);
    EXPECT_EQ(controller.fadeCurve().curve.data(), original);
}

TEST(WavePlaybackFadeBuffer, PlaysItsSamplesThenTheSilentTail)
{
    WavePlaybackFadeBuffer buffer(nullptr);
    // Ten samples of data followed by 300 of silence, which the buffer has to count down over
    // several calls.
    float* samples = buffer.prepare(10, 300);
    for (int i = 0; i < 10; ++i)
        samples[i] = static_cast<float>(i + 1);
    std::vector<float> block(128, -1.0f);
    int silence = 0;
    int calls = 0;
    bool more = true;
    // The limit on calls keeps the test from hanging should process() go on answering true.
    while (more && calls < 10) {
        more = buffer.process(block.data(), 128, 128);
        ++calls;
        for (size_t i = 0; i < block.size(); ++i) {
            if (calls == 1 && i < 10)
                EXPECT_EQ(block[i], static_cast<float>(i + 1));
            else
                EXPECT_EQ(block[i], 0.0f);
        }
        // The first block has room for 128 - 10 = 118 silent samples, the later ones for 128. The
        // sum runs 118, 246, 374, so the third call passes 300 and must be the last.
        silence += calls == 1 ? 118 : 128;
        // The stream goes on exactly until the tail of silence has gone out.
        EXPECT_EQ(more, silence < 300) << calls;
    }
    EXPECT_EQ(calls, 3);
}

TEST(WavePlaybackFadeBuffer, ReservedRoomIsUsedWithoutAllocatingAgain)
{
    WavePlaybackFadeBuffer buffer(nullptr);
    buffer.reserve(4096);
    float* room = buffer.prepare(10, 0);
    // The first request takes the reserved room to its limit and the later ones are smaller, so
    // neither growing nor shrinking may move the samples.
    for (int n : {4096, 1, 2000}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(buffer.prepare(n, 0), room);
    }
}

TEST(WavePlaybackFadeBuffer, WithoutTailEndsWithItsData)
{
    WavePlaybackFadeBuffer buffer(nullptr);
    buffer.prepare(200, 0);
    std::vector<float> block(128);
    EXPECT_TRUE(buffer.process(block.data(), 128, 128));
    // The second call still delivers the remaining 72 samples; false marks the block that holds
    // the last data, not an empty one after it.
    EXPECT_FALSE(buffer.process(block.data(), 128, 128));
}

} // namespace FadeControllerTestDetail
