/*
 * Drives WavePlayerAdapter without a sound device and compares its samples with known envelope
 * levels, with other adapters or with a computed cosine. The adapter makes itself the source of
 * the player it is given, and CountingPlayer just records the starts and stops it receives. Tests
 * change the set of tones with setTones, then call render to let time pass, since envelopes,
 * glides and the silence before completion advance by the frames read. Several checks therefore
 * depend on how much was rendered before them.
 */
#include "engine/audio-io/playback/PlayerBase.h"
#include "engine/audio-io/playback/WavePlayerAdapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace WavePlayerAdapterTestDetail {

constexpr int kRate = 44100;

// Counts what the adapter asks of its output player.
class CountingPlayer : public PlayerBase
{
public:
    // The mutex is handed on by pointer and has to outlive the player, so it is declared before
    // the player wherever one is made.
    explicit CountingPlayer(std::mutex* m) : PlayerBase(nullptr, m, PlayerOutputTone, 0) {}
    bool start(bool) override
    {
        ++starts;
        return true;
    }
    void stop(bool abort) override
    {
        ++stops;
        lastAbort = abort;
    }
    // Derived from the counters alone; the argument is ignored.
    bool isActive(bool) override { return starts > stops; }
    int starts = 0;
    int stops = 0;
    bool lastAbort = false;
};

// The id is what ties a tone to its voice: the same id with a new frequency moves the existing
// voice, an unknown id adds one. In a stereo stream side 1 goes left, while 2 and 0 both go right.
SelectedTone tone(int id, float frequency, int side = 0)
{
    SelectedTone t = SelectedTone::fromFrequency(id, frequency);
    t.side = side;
    return t;
}

// Reads one block of interleaved samples. The buffer is one sample longer than the request and
// filled with a marker value, so a write just past the end changes the last element; that element
// is removed before the block is returned.
std::vector<float> render(WavePlayerAdapter& adapter, int frames, int channels = 1, bool* more = nullptr)
{
    std::vector<float> out(static_cast<size_t>(frames * channels) + 1, 12345.0f);
    const bool m = adapter.read(out.data(), static_cast<unsigned>(frames * channels), static_cast<unsigned>(frames));
    EXPECT_EQ(out.back(), 12345.0f) << "written past the block";
    out.pop_back();
    if (more)
        *more = m;
    return out;
}

// Largest absolute sample in [from, to), with to cut at the end of the vector. An empty range
// gives 0, so a window has to lie inside the block to prove anything, and has to span a full
// period of the tone to reach its crest.
float peak(const std::vector<float>& v, size_t from, size_t to)
{
    float p = 0.0f;
    for (size_t i = from; i < std::min(to, v.size()); ++i)
        p = std::max(p, std::fabs(v[i]));
    return p;
}

class WavePlayerAdapterTest : public ::testing::Test
{
protected:
    // The glide flag is global; clearing it here keeps a test that fails halfway from changing how
    // the next one behaves.
    void TearDown() override { toneGlideActive.store(false); }
    std::mutex mutex;
    CountingPlayer player{&mutex};
};

TEST_F(WavePlayerAdapterTest, BecomesTheSourceOfAMonoStreamAndStartsWithTheFirstTone)
{
    WavePlayerAdapter adapter(&player, &mutex, 48000);
    EXPECT_EQ(player.source(), &adapter);
    EXPECT_EQ(*adapter.format(), (PlaybackFormat{48000, 1, 32}));
    EXPECT_EQ(adapter.latencyMs(), 250);
    // Cleared by hand so that the 1 found after setTones is known to come from that call.
    player.moreData.store(0);
    adapter.setTones({tone(1, 440.0f)});
    EXPECT_EQ(player.starts, 1);
    EXPECT_EQ(player.moreData.load(), 1);

    const int stops = player.stops;
    // Rate, latency and channel count all differ from the present ones, so the stream is stopped
    // once. The identical call below must leave the stop counter alone.
    adapter.setFormat(kRate, 80, 2);
    EXPECT_EQ(*adapter.format(), (PlaybackFormat{kRate, 2, 32}));
    EXPECT_EQ(adapter.latencyMs(), 80);
    EXPECT_EQ(adapter.voiceCount(), 0) << "a new rate drops the voices";
    EXPECT_EQ(player.stops, stops + 1);
    adapter.setFormat(kRate, 80, 2);
    EXPECT_EQ(player.stops, stops + 1) << "nothing changed, nothing stopped";
}

TEST_F(WavePlayerAdapterTest, EnvelopeRisesToPeakDecaysToSustainAndReleasesInHalfASecond)
{
    WavePlayerAdapter adapter(&player, &mutex, kRate);
    // Attack and decay together take 0.3 s: 0.2 s up to 1.0, then 0.1 s down to the sustain level
    // 0.6. A release from full level would take 0.5 s, so one from 0.6 takes 0.3 s.
    EXPECT_EQ(adapter.attackFrames(), 13230);
    EXPECT_EQ(adapter.releaseFrames(), 22050);
    adapter.setTones({tone(1, 1000.0f)});
    const std::vector<float> sound = render(adapter, kRate / 2);
    // Integer division gives 44 frames, slightly less than a millisecond. The release lasts 13230
    // frames, and 300 * 44 = 13200 would still fall inside it, so the silence is checked from 301
    // * 44 = 13244.
    const size_t ms = kRate / 1000;
    EXPECT_NEAR(peak(sound, 0, 2 * ms), 0.0f, 0.02f);
    // Each window of a few milliseconds holds at least two periods of the 1000 Hz tone, so its
    // peak shows the envelope. The levels follow the ramps: halfway up at 100 ms gives 0.5,
    // halfway down at 250 ms gives 0.8.
    EXPECT_NEAR(peak(sound, 98 * ms, 102 * ms), 0.5f, 0.02f);
    EXPECT_NEAR(peak(sound, 198 * ms, 202 * ms), 1.0f, 0.02f);
    EXPECT_NEAR(peak(sound, 250 * ms, 252 * ms), 0.8f, 0.02f);
    EXPECT_NEAR(peak(sound, 350 * ms, 500 * ms), 0.6f, 0.001f);

    // Released from the sustain level: 0.3 s down to silence, then the voice is gone.
    adapter.setTones({});
    bool more = false;
    const std::vector<float> tail = render(adapter, kRate / 2, 1, &more);
    EXPECT_NEAR(peak(tail, 0, 2 * ms), 0.6f, 0.01f);
    EXPECT_NEAR(peak(tail, 150 * ms, 152 * ms), 0.3f, 0.01f);
    EXPECT_LT(peak(tail, 301 * ms, tail.size()), 0.001f);
    EXPECT_EQ(adapter.voiceCount(), 0);
    EXPECT_TRUE(more) << "the stream runs on in silence";
}

TEST_F(WavePlayerAdapterTest, ToneRemovedBeforeItSoundedReleasesFromSustain)
{
    WavePlayerAdapter adapter(&player, &mutex, kRate);
    adapter.setTones({tone(1, 500.0f)});
    // No frame is read between the two calls, so the envelope is still at its start. The release
    // nevertheless begins at 0.6, which keeps a very short key press audible.
    adapter.setTones({});
    const std::vector<float> tail = render(adapter, kRate / 2);
    EXPECT_NEAR(peak(tail, 0, 441), 0.6f, 0.01f);
    EXPECT_LT(peak(tail, 301 * 44, tail.size()), 0.001f);
}

TEST_F(WavePlayerAdapterTest, MixOfTwoVoicesIsTheirAverageAndASecondToneReArticulatesTheFirst)
{
    WavePlayerAdapter both(&player, &mutex, kRate);
    // Every adapter needs a player of its own here, because it installs itself as that player's
    // source.
    std::mutex m1, m2;
    CountingPlayer p1{&m1}, p2{&m2};
    WavePlayerAdapter first(&p1, &m1, kRate);
    WavePlayerAdapter second(&p2, &m2, kRate);
    both.setTones({tone(1, 300.0f), tone(2, 523.0f)});
    first.setTones({tone(1, 300.0f)});
    second.setTones({tone(2, 523.0f)});
    // Five blocks make 25000 frames, which covers attack, decay and part of the sustain. The
    // average must hold throughout, so both voices have to run through their envelopes in step.
    for (int block = 0; block < 5; ++block) {
        const std::vector<float> mix = render(both, 5000);
        const std::vector<float> a = render(first, 5000);
        const std::vector<float> b = render(second, 5000);
        for (size_t i = 0; i < mix.size(); ++i)
            ASSERT_NEAR(mix[i], 0.5f * (a[i] + b[i]), 1e-6f) << block << " " << i;
    }

    // A sustaining voice climbs again from its present level when the chord changes.
    WavePlayerAdapter chord(&player, &mutex, kRate);
    chord.setTones({tone(1, 300.0f)});
    render(chord, kRate / 2);
    chord.setTones({tone(1, 300.0f), tone(2, 400.0f)});
    ASSERT_EQ(chord.voiceCount(), 2);
    // The attack ramp reaches 1.0 after 0.2 s, or 8820 frames, and 0.6 * 8820 = 5292. Starting
    // there lets the old voice rise again without a jump in level, while the new one begins at 0.
    EXPECT_EQ(chord.voiceList()[0].envelopeIndex, 5292) << "0.6 on the attack ramp";
    EXPECT_EQ(chord.voiceList()[1].envelopeIndex, 0);
}

TEST_F(WavePlayerAdapterTest, StereoPutsSideOneLeftAndAveragesEachSide)
{
    WavePlayerAdapter adapter(&player, &mutex, kRate);
    adapter.setFormat(kRate, 80, 2);
    adapter.setTones({tone(1, 300.0f, 1), tone(2, 500.0f, 2), tone(3, 700.0f, 0)});
    std::mutex m1, m2;
    CountingPlayer p1{&m1}, p2{&m2};
    WavePlayerAdapter left(&p1, &m1, kRate);
    WavePlayerAdapter right(&p2, &m2, kRate);
    left.setTones({tone(1, 300.0f)});
    // The right side holds two voices and is divided by two, the left holds one and is not scaled
    // down. A mix divided by the total of three voices would fail on both sides.
    right.setTones({tone(2, 500.0f), tone(3, 700.0f)});
    const std::vector<float> stereo = render(adapter, 8000, 2);
    const std::vector<float> l = render(left, 8000);
    const std::vector<float> r = render(right, 8000);
    for (size_t i = 0; i < l.size(); ++i) {
        ASSERT_NEAR(stereo[2 * i], l[i], 1e-6f) << i;
        ASSERT_NEAR(stereo[2 * i + 1], r[i], 1e-6f) << i;
    }
}

TEST_F(WavePlayerAdapterTest, DraggedToneGlidesWithoutAttackOrPhaseJump)
{
    WavePlayerAdapter adapter(&player, &mutex, kRate);
    adapter.setTones({tone(1, 440.0f)});
    // Half a second is past the 13230 frames of attack and decay, so the voice sits at its sustain
    // level and the reference below needs no envelope.
    render(adapter, kRate / 2);
    // The phase of the next sample of the sustained tone.
    const double phase = adapter.voiceList()[0].phase;
    const int attack = adapter.voiceList()[0].envelopeIndex;
    // The flag is needed only during setTones, which gives the voice its glide; the glide then
    // runs on in the reads after the flag has been cleared.
    toneGlideActive.store(true);
    adapter.setTones({tone(1, 660.0f)});
    toneGlideActive.store(false);
    EXPECT_EQ(adapter.voiceList()[0].envelopeIndex, attack) << "no new attack";
    // Blocks of an odd size, so that the glide crosses block boundaries.
    std::vector<float> sound;
    // 40 * 331 = 13240 frames. The glide's 4410 frames end inside the 14th block, so both the ramp
    // and the steady 660 Hz after it are covered.
    for (int i = 0; i < 40; ++i) {
        const std::vector<float> block = render(adapter, 331);
        sound.insert(sound.end(), block.begin(), block.end());
    }
    const double s = adapter.sustainLevel();
    // Reference: the phase runs on from the 440 Hz tone, the frequency rises linearly over 0.1 s
    // (4410 frames) and then stays at 660 Hz.
    double p = phase / (2.0 * std::numbers::pi) * kRate;
    double q = 440.0;
    // 220 Hz spread over 4410 frames, about 0.05 Hz per frame.
    const double step = (660.0 - 440.0) / 4410.0;
    for (size_t i = 0; i < sound.size(); ++i) {
        const double expected = s * std::cos(2.0 * std::numbers::pi * p / kRate);
        ASSERT_NEAR(sound[i], expected, 2e-3) << "frame " << i;
        if (i < 4410) {
            p += q;
            q += step;
        } else {
            p += 660.0;
        }
    }
    EXPECT_EQ(adapter.voiceList()[0].glideRemaining, 0);
}

TEST_F(WavePlayerAdapterTest, HardStopEndsAtOnceSoftStopFadesAndCompletesTwelveSecondsLater)
{
    WavePlayerAdapter adapter(&player, &mutex, kRate);
    adapter.setTones({tone(1, 440.0f), tone(2, 550.0f)});
    render(adapter, 1000);
    const int stops = player.stops;
    adapter.stopAll(true);
    EXPECT_EQ(player.stops, stops + 1);
    EXPECT_TRUE(player.lastAbort);
    EXPECT_EQ(adapter.voiceCount(), 0);
    EXPECT_TRUE(adapter.sounding().empty());

    adapter.setTones({tone(1, 440.0f), tone(2, 550.0f)});
    render(adapter, kRate / 2);
    // The voices are released rather than dropped, so sounding still lists both tones until their
    // release has been rendered.
    adapter.stopAll(false);
    EXPECT_EQ(player.stops, stops + 1) << "a soft stop lets the stream run";
    EXPECT_EQ(adapter.sounding().size(), 2u);
    const std::vector<float> fade = render(adapter, kRate / 2);
    EXPECT_EQ(adapter.voiceCount(), 0);
    EXPECT_LT(peak(fade, kRate * 3 / 10, fade.size()), 1e-4f);
    // Silence keeps the stream going for 12 s, then it completes.
    long long silent = 0;
    bool more = true;
    // The limit of 20 s ends the loop if the stream does not complete.
    while (more && silent < 20LL * kRate) {
        render(adapter, 1024, 1, &more);
        silent += 1024;
    }
    EXPECT_FALSE(more);
    // The block in which the last voice ended counts as silent too.
    EXPECT_GT(silent + kRate / 2, 12LL * kRate);
    // 12 s are 529200 frames. With the 22050 frames of the fade block counted in, the 496th block
    // of 1024 brings the sum to 529954, and it is the one count that satisfies both bounds.
    EXPECT_LE(silent + kRate / 2, 12LL * kRate + 1024);
}

TEST_F(WavePlayerAdapterTest, GainScalesAndRetriggerStrikesAgain)
{
    WavePlayerAdapter adapter(&player, &mutex, kRate);
    adapter.setTones({tone(1, 440.0f)});
    render(adapter, kRate / 2);
    adapter.setGain(0.5f);
    // Sustain level 0.6 times the gain of 0.5.
    EXPECT_NEAR(peak(render(adapter, 2000), 0, 2000), 0.3f, 0.001f);
    // A known id restarts the attack from the voice's present level, again 5292 for 0.6. The gain
    // of 0.5 does not enter into that index. An id without a voice, 5 below, adds one.
    adapter.retrigger(tone(1, 440.0f));
    EXPECT_EQ(adapter.voiceList()[0].envelopeIndex, 5292);
    adapter.retrigger(tone(5, 880.0f));
    EXPECT_EQ(adapter.voiceCount(), 2);
}

} // namespace WavePlayerAdapterTestDetail
