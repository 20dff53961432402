// The sound generator and its stream: the spectrum of what they render, their bookkeeping, the
// gate at half the sample rate, and the faults of silent blocks, looped clicks, filter tails and
// the last real-time frame.
#include "ToneTestSupport.h"

#include "engine/signal/dsp/SpectralFilter.h"
#include "engine/signal/formant/FormantEstimator.h"
#include "options-gui/ProgramObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>
#include <vector>

namespace SoundGeneratorTesting {

using Options::ToneGeneratorOptions;
using ToneTest::amplitudeAt;
using ToneTest::decibels;
using ToneTest::flatTone;
using ToneTest::renderTone;

// Catches infinities as well as NaN. The peak checks cannot stand in for this, see peakOf().
bool allFinite(const std::vector<float>& v)
{
    return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

// Largest absolute sample in the half-open range from..to, with the end clipped to the vector; an
// empty range gives 0. A NaN sample compares false inside std::max and is passed over, so tests
// that care about NaN call allFinite() too.
float peakOf(const std::vector<float>& v, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    float peak = 0.0f;
    for (std::size_t i = from; i < std::min(to, v.size()); ++i)
        peak = std::max(peak, std::fabs(v[i]));
    return peak;
}

// The factory presets of the embedded default settings.
ToneGeneratorSchemaManager factoryPresets()
{
    ToneGeneratorSchemaManager presets;
    presets.loadFromFile(ProgramObjects::defaultSettingsPath().toStdWString().c_str(), presets.elementName().c_str());
    return presets;
}

// Deviation over the whole population, about the measured mean. The vector must not be empty,
// since its size is the divisor.
double standardDeviation(const std::vector<float>& v)
{
    const double mean = std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
    double sum = 0.0;
    for (float x : v)
        sum += (x - mean) * (x - mean);
    return std::sqrt(sum / double(v.size()));
}

TEST(SoundGeneratorSpectrum, PartialsFollowTheTiltLaw)
{
    ToneGeneratorOptions profile = flatTone(220.0, 12, 1.0);
    profile.overtoneAmplitudeType = ToneGeneratorOptions::TiltPerOctave;
    // -6.02 dB is a halving for each octave, so partial k has 1/k of the fundamental's amplitude:
    // -6.02 dB at k = 2, about -9.54 at 3 and -12.04 at 4.
    profile.harmonicAmplitudeDelta = -6.02;
    const std::vector<float> tone = renderTone(profile, 44100.0);
    ASSERT_EQ(tone.size(), 44100u);
    // Every level below is measured over these same 16384 samples, from 8000 on, and taken
    // relative to this one, so the tone's absolute level drops out.
    const double fundamental = amplitudeAt(tone, 8000, 16384, 44100.0, 220.0);
    for (int k = 2; k <= 12; ++k) {
        const double level = decibels(amplitudeAt(tone, 8000, 16384, 44100.0, 220.0 * k) / fundamental);
        EXPECT_NEAR(level, -6.02 * std::log2(double(k)), 0.05) << k;
    }
    // Nothing between the partials, nothing above the twelfth.
    for (double f : {330.0, 1650.0, 220.0 * 13, 220.0 * 20})
        EXPECT_LT(decibels(amplitudeAt(tone, 8000, 16384, 44100.0, f) / fundamental), -90.0) << f;
}

TEST(SoundGeneratorSpectrum, TheSineWavePresetIsOneSineAtFullLevel)
{
    const ToneGeneratorSchemaManager presets = factoryPresets();
    // Has to come before at(), which throws if the name is missing.
    ASSERT_TRUE(presets.profiles.count(L"01 Sine Wave"));
    const ToneGeneratorOptions& preset = presets.profiles.at(L"01 Sine Wave");
    const std::vector<float> tone = renderTone(preset, 44100.0);
    ASSERT_EQ(tone.size(), 3u * 44100u);
    EXPECT_NEAR(peakOf(tone), 1.0f, 1e-6f); // levelled after the (absent) resonance filter
    const double sine = amplitudeAt(tone, 20000, 16384, 44100.0, 220.0);
    EXPECT_NEAR(sine, 1.0, 1e-3);
    for (double f : {440.0, 660.0, 110.0, 1000.0})
        EXPECT_LT(decibels(amplitudeAt(tone, 20000, 16384, 44100.0, f) / sine), -100.0) << f;
    // Compares the waveform itself and not only its spectrum: the sine must start at phase 0 and
    // rise. Steps of 37 samples check different points of the 200-sample period.
    for (std::size_t i = 0; i < 1000; i += 37)
        EXPECT_NEAR(tone[i], std::sin(2.0 * M_PI * 220.0 * double(i) / 44100.0), 1e-5) << i;
}

// Turns on breath noise, both irregularities and a pitch sine, then renders twice with seed 42 and
// once with 43. Only the seed differs between the calls.
TEST(SoundGeneratorSpectrum, TheSameSeedGivesTheSameSound)
{
    ToneGeneratorOptions profile = flatTone(180.0, 8, 0.5);
    profile.breathiness = 20.0;
    profile.noiseParam(0).enabled = true; // pitch irregularity
    profile.noiseParam(1).enabled = true; // volume irregularity
    profile.sineWaveParam(0).enabled = true;
    const std::vector<float> a = renderTone(profile, 44100.0, false, 0, 42);
    const std::vector<float> b = renderTone(profile, 44100.0, false, 0, 42);
    const std::vector<float> c = renderTone(profile, 44100.0, false, 0, 43);
    ASSERT_EQ(a.size(), 22050u);
    // Exact equality, sample by sample: a random number drawn from anywhere but the seed would
    // show here.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_TRUE(allFinite(a));
}

// Power outside the bands where the frame's partials lie, relative to the frame's power.
double strayPower(const std::vector<float>& tone, std::size_t from, std::size_t length, double rate,
                  const std::vector<std::pair<double, double>>& bands)
{
    double inside = 0.0;
    double outside = 0.0;
    // Steps by the frequency resolution of the frame, 44100 / 1024 or about 43 Hz, up to half the
    // rate.
    for (double f = 10.0; f < rate / 2.0; f += rate / double(length)) {
        const double a = amplitudeAt(tone, from, length, rate, f);
        // The margin of 250 Hz on either side is nearly six such steps, room for the spread that a
        // short frame gives each partial. Bands above half the rate match no frequency, so
        // whatever folds back from there counts as stray.
        const bool legit = std::any_of(bands.begin(), bands.end(), [f](const auto& band) {
            return f >= band.first - 250.0 && f <= band.second + 250.0;
        });
        (legit ? inside : outside) += a * a;
    }
    // The floor keeps a frame with no power inside the bands from dividing by zero.
    return outside / std::max(inside, 1e-30);
}

TEST(SoundGeneratorGate, ASweepPastHalfTheRateLeavesNoAliases)
{
    // Up from 5 kHz to 9 kHz and back: partials 3 to 5 cross half the rate and come back.
    ToneGeneratorOptions profile = flatTone(5000.0, 5, 2.0);
    // Half the rate is 22050 Hz. The third partial reaches it when the fundamental is at 7350 Hz
    // and the fourth at 5512.5 Hz, while the fifth starts above it at 25 kHz.
    profile.fundamentalType = ToneGeneratorOptions::LinearSweep;
    profile.fundamentalTo = 9000.0;
    profile.returnToStart = true;
    const double rate = 44100.0;
    for (bool streamed : {false, true}) {
        const std::vector<float> tone = renderTone(profile, rate, streamed);
        // A streamed rendering may come out longer than the tone, so only the two seconds of 88200
        // samples are required and examined.
        ASSERT_GE(tone.size(), 88200u) << streamed;
        const std::size_t frame = 1024;
        for (std::size_t from = 0; from + frame <= 88200; from += 4 * frame) {
            // The fundamental rises over the first half and falls over the second.
            const auto f0At = [](double t) { return t < 1.0 ? 5000.0 + 4000.0 * t : 9000.0 - 4000.0 * (t - 1.0); };
            // The bands span the fundamental at the two ends of the frame, which covers it only
            // while the sweep keeps one direction. That holds here: the turn is at sample 44100,
            // and the frames next to it start at 40960 and 45056. Another frame length or step
            // could put one across the turn.
            const double a = f0At(double(from) / rate);
            const double b = f0At(double(from + frame) / rate);
            std::vector<std::pair<double, double>> bands;
            for (int k = 1; k <= 5; ++k)
                bands.emplace_back(k * std::min(a, b), k * std::max(a, b));
            EXPECT_LT(strayPower(tone, from, frame, rate, bands), 1e-5) << "frame at " << from << " streamed " << streamed;
        }
    }
}

TEST(SoundGeneratorBookkeeping, BlockSizesCapacitiesAndLengths)
{
    ToneGeneratorOptions tone = flatTone(220.0, 4, 3.0);
    SoundGenerator whole(0);
    whole.restart(tone, 44100.0, 1);
    // Slightly more than 0.05 s: 2205 samples, taken up to the next multiple of four.
    EXPECT_EQ(whole.blockSize(), 2208);
    // Sixty seconds at 44100 Hz, whatever the tone's own length; the tone itself takes 3 * 44100 =
    // 132300.
    EXPECT_EQ(whole.capacity, 2646000);
    EXPECT_EQ(whole.totalLength, 132300);

    SoundGenerator streaming(2048);
    streaming.restart(tone, 44100.0, 1);
    // With a hop given, the buffer needs only two blocks of 2208 and one hop.
    EXPECT_EQ(streaming.capacity, 4416 + 2048);
    streaming.loop = true;
    // Called again because loop was switched on after restart(), and the length depends on it.
    streaming.setDuration(3.0);
    // 67 hops of 2048: 65 are needed to cover 132300 samples, and two more follow.
    EXPECT_EQ(streaming.totalLength, 137216);

    // White noise and click tracks keep the full sixty seconds, even though a hop is given.
    for (int kind : {0, 1}) {
        ToneGeneratorOptions other = tone;
        if (kind == 0)
            other.waveformType = ToneGeneratorOptions::WhiteNoiseWaveform;
        else
            other.fundamentalType = ToneGeneratorOptions::ClickTrack;
        SoundGenerator never(2048);
        never.restart(other, 44100.0, 1);
        EXPECT_EQ(never.capacity, 2646000) << kind;
    }

    SoundGenerator rate0(0);
    tone.samplingRate = 22050.0;
    // A rate of 0 makes the generator take the profile's own rate, 22050 Hz here. The block
    // shrinks with it: 0.05 s is 1102.5 samples, and 1104 are used.
    rate0.restart(tone, 0.0, 1);
    EXPECT_EQ(rate0.sampleRate, 22050.0);
    EXPECT_EQ(rate0.blockSize(), 1104);
}

TEST(SoundGeneratorStream, RealTimeBlocksAreOneHopAtEveryRate)
{
    ToneGeneratorOptions profile = flatTone(200.0, 6, 0.5);
    profile.magnitudeType = ToneGeneratorOptions::NormaliseAfterFilters;
    struct Case
    {
        bool filter;
        double rate;
        int hop;
    };
    for (const Case& c : {Case{true, 44100.0, 2048}, Case{true, 48000.0, 2048}, Case{false, 44100.0, 2205}}) {
        // Both kinds of case get an enabled filter, so this switch alone decides the hop: 2048
        // samples at either rate with the filter, and 0.05 s, or 2205 samples, without it.
        profile.applyFormantFilter = c.filter;
        profile.defaultNode.filters().assign(1, Options::FilterParam());
        profile.defaultNode.filters()[0].enabled = true;
        profile.defaultNode.filters()[0].frequency = 800.0;
        SoundGenerator generator(0);
        SoundGeneratorStream stream(generator, true);
        stream.restart(profile, c.rate, 1);
        std::vector<float> all;
        for (int32_t n; (n = stream.renderBlock()) > 0;) {
            // While the generator still has samples left, a block must be exactly one hop. The
            // blocks after that may be shorter.
            if (generator.remaining > 0) {
                EXPECT_EQ(n, c.hop) << c.rate;
            }
            all.insert(all.end(), stream.output(), stream.output() + n);
        }
        EXPECT_GE(int64_t(all.size()), int64_t(0.5 * c.rate)) << c.rate;
        EXPECT_TRUE(allFinite(all)) << c.rate;
        if (c.filter) {
            // The first hop holds half a frame and its gain rises from 0.
            EXPECT_LT(std::fabs(all[0]), 1e-6f);
            EXPECT_LT(peakOf(all, 0, 256), peakOf(all, 4096, 8192));
            // By the third quarter of this range whole frames overlap and the levelling has
            // settled, so the peak lies between 0.8 and 1.0.
            EXPECT_NEAR(peakOf(all, 8192, 16384), 0.9f, 0.1f);
        }
    }
}

TEST(SoundGeneratorStream, ReplayStartsTheSameToneAfterAPartlyReadBlock)
{
    ToneGeneratorOptions profile = flatTone(300.0, 3, 0.3);
    profile.applyFormantFilter = true;
    profile.defaultNode.filters().assign(1, Options::FilterParam());
    profile.defaultNode.filters()[0].enabled = true;
    profile.defaultNode.filters()[0].frequency = 600.0;
    // Without levelling the two starts can be compared by their peaks directly.
    profile.magnitudeType = ToneGeneratorOptions::NoNormalisation;
    SoundGenerator generator(0);
    SoundGeneratorStream stream(generator, true);
    stream.restart(profile, 44100.0, 7);
    std::vector<float> first;
    // Three hops are 6144 of the tone's 13230 samples, so replay() comes in the middle of the
    // tone.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(stream.renderBlock(), 2048);
        first.insert(first.end(), stream.output(), stream.output() + 2048);
    }
    // Starts over without being given the profile, rate or seed again; they are those of the last
    // restart().
    stream.replay();
    std::vector<float> again;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(stream.renderBlock(), 2048);
        again.insert(again.end(), stream.output(), stream.output() + 2048);
    }
    // The phases run on, so compare the levels of the two starts, hop by hop.
    for (std::size_t hop = 1; hop < 3; ++hop)
        EXPECT_NEAR(peakOf(again, hop * 2048, (hop + 1) * 2048), peakOf(first, hop * 2048, (hop + 1) * 2048), 0.05f);
    EXPECT_LT(std::fabs(again[0]), 1e-6f); // a new first frame
}

// A live formant change is heard within the glide, each change in its turn: the stronger of the
// harmonics at 300 Hz and 1200 Hz follows F1. The change is made where the editors make it, in the
// current node: the default one, or the formant-path node selected for editing.
TEST(SoundGeneratorStream, ALiveFormantChangeReachesTheSoundWithinTheGlide)
{
    for (const int selectedNode : {-1, 1}) {
        ToneGeneratorOptions profile = flatTone(150.0, 20, 4.0);
        profile.applyFormantFilter = true;
        profile.defaultNode.filters().assign(2, Options::FilterParam());
        if (selectedNode >= 0) {
            // The nodes are copied from the default one after it got its two filters, since
            // setFormants() writes to both. The second node is moved to the end of the tone.
            profile.nodes.assign(2, profile.defaultNode);
            profile.nodes[1].setTimeFraction(1.0);
        }
        profile.selectedNodeIndex = selectedNode;
        auto setFormants = [&profile](double f1) {
            // Looked up anew at each call, so the change lands in whichever node selectedNodeIndex
            // names.
            std::vector<Options::FilterParam>& filters = profile.currentFilters().filters;
            for (std::size_t i = 0; i < 2; ++i) {
                filters[i].enabled = true;
                filters[i].frequency = i == 0 ? f1 : 2400.0;
                // Derived from the frequency, so it has to follow the assignment above.
                filters[i].bandwidth = formantBandwidthForFrequency(filters[i].frequency);
            }
        };
        setFormants(300.0);
        SoundGenerator generator(0);
        SoundGeneratorStream stream(generator, true);
        stream.restart(profile, 48000.0, 1);
        // Measured over the last two of the hops rendered.
        auto lowOverHigh = [&stream](int hops) {
            std::vector<float> heard;
            for (int i = 0; i < hops; ++i) {
                const int32_t n = stream.renderBlock();
                heard.insert(heard.end(), stream.output(), stream.output() + n);
            }
            const std::size_t last = 2 * std::size_t(stream.hopSize());
            // 300 and 1200 Hz are the second and eighth harmonics of 150 Hz. With F1 on one of
            // them that harmonic dominates, so the quotient is above 1 for 300 Hz and below 1 for
            // 1200 Hz.
            return amplitudeAt(heard, heard.size() - last, last, 48000.0, 300.0) /
                   amplitudeAt(heard, heard.size() - last, last, 48000.0, 1200.0);
        };
        EXPECT_GT(lowOverHigh(6), 1.0) << "F1 at 300 Hz, node " << selectedNode;
        // With the six hops before, the four changes take 26 hops of 2048, or 53248 samples. The
        // tone has 192000, so it cannot end during the measurement.
        for (const double f1 : {1200.0, 300.0, 1200.0, 300.0}) {
            setFormants(f1);
            stream.updateFilter(profile);
            // Two hops of glide, then two with the new formants alone (five: the frames overlap).
            const double ratio = lowOverHigh(5);
            // Compares two truth values, so one line demands a ratio above 1 at 300 Hz and one of
            // at most 1 at 1200 Hz.
            EXPECT_EQ(ratio > 1.0, f1 < 1000.0)
                << "F1 moved to " << f1 << " Hz, node " << selectedNode << ": 300/1200 Hz = " << ratio;
        }
    }
}

TEST(SoundGeneratorLevels, NoiseBreathinessAndLevelling)
{
    ToneGeneratorOptions noise = flatTone(220.0, 1, 1.0);
    noise.waveformType = ToneGeneratorOptions::WhiteNoiseWaveform;
    EXPECT_NEAR(standardDeviation(renderTone(noise, 44100.0)), 0.1, 0.003);
    noise.gradientParam(1).enabled = true; // a linear volume gradient of 50 %
    noise.gradientParam(1).from = 50.0;
    noise.gradientParam(1).to = 50.0;
    EXPECT_NEAR(standardDeviation(renderTone(noise, 44100.0)), 0.05, 0.002);
    // Switched off again, so that the next figure is compared with the plain noise level of 0.1
    // and not with the halved one.
    noise.gradientParam(1).enabled = false;
    noise.breathiness = 50.0; // breathiness is not added to white noise
    EXPECT_NEAR(standardDeviation(renderTone(noise, 44100.0)), 0.1, 0.003);

    ToneGeneratorOptions breath = flatTone(220.0, 1, 1.0);
    breath.breathiness = 100.0;
    // At 100 the noise stands alone. A full-level sine has a deviation of 0.71, and added to this
    // noise it would raise the result to about 1.22.
    EXPECT_NEAR(standardDeviation(renderTone(breath, 44100.0)), 1.0, 0.02);

    ToneGeneratorOptions before = flatTone(220.0, 3, 0.5);
    before.magnitudeType = ToneGeneratorOptions::NormaliseBeforeFilters;
    before.fromMagnitude = -6.0;
    SoundGenerator generator(0);
    SoundGeneratorStream stream(generator, true); // blocks of 0.05 s without a filter
    stream.restart(before, 44100.0, 3);
    for (int32_t n; (n = stream.renderBlock()) > 0;) {
        const std::vector<float> block(stream.output(), stream.output() + n);
        // Levelling before the filters works block by block: each one must peak at -6 dB, a factor
        // of about 0.501, and not just the loudest. The tone's 22050 samples make ten whole blocks
        // of 2205, so no short block is left over.
        EXPECT_NEAR(peakOf(block), std::pow(10.0, -6.0 / 20.0), 1e-5);
    }
}

TEST(SoundGeneratorFaults, ASilentToneStaysSilentInsteadOfNaN)
{
    ToneGeneratorOptions silent = flatTone(220.0, 4, 0.5);
    // Levelling scales by the measured peak, which is 0 for this tone, and 0 divided by 0 would be
    // NaN. The loops go through all eight combinations of compression, filter and real-time
    // rendering.
    silent.magnitudeType = ToneGeneratorOptions::NormaliseAfterFilters;
    Options::GradientParam& volume = silent.gradientParam(1);
    volume.enabled = true;
    volume.from = 0.0;
    volume.to = 0.0;
    for (bool compress : {false, true}) {
        silent.compressDynamicRange = compress;
        for (bool filtered : {false, true}) {
            silent.applyFormantFilter = filtered;
            silent.defaultNode.filters().assign(1, Options::FilterParam());
            silent.defaultNode.filters()[0].enabled = true;
            silent.defaultNode.filters()[0].frequency = 500.0;
            for (bool realTime : {false, true}) {
                const std::vector<float> tone = renderTone(silent, 44100.0, realTime);
                ASSERT_FALSE(tone.empty());
                EXPECT_TRUE(allFinite(tone)) << compress << filtered << realTime;
                // Exactly 0, not merely small: no gain or filter may add anything to silence.
                EXPECT_EQ(peakOf(tone), 0.0f) << compress << filtered << realTime;
            }
        }
    }
    // A fade to silence: the silent hops after it keep the gain the sound had, so nothing
    // becomes infinite or NaN and nothing leaps above the level.
    volume.from = 100.0;
    // The loops left both switches on; the fade keeps the filter but not the compression. The
    // volume still ends at 0, so it now falls from 100 to 0.
    silent.applyFormantFilter = true;
    silent.compressDynamicRange = false;
    const std::vector<float> fading = renderTone(silent, 44100.0, true);
    EXPECT_TRUE(allFinite(fading));
    EXPECT_LE(peakOf(fading), 1.0f);
    // This range is roughly 19 to 37 percent into the tone, where the volume is still well above
    // half, so the fade must not have been silenced too early.
    EXPECT_GT(peakOf(fading, 4096, 8192), 0.5f);
}

TEST(SoundGeneratorFaults, ALoopedClickTrackClicksOnEveryPass)
{
    ToneGeneratorOptions clicks;
    clicks.fundamentalType = ToneGeneratorOptions::ClickTrack;
    clicks.fundamentalFrom = 1000.0;
    clicks.fundamentalTo = 500.0;
    // 120 beats a minute is one click every half second, 4000 samples at 8000 Hz, so a pass of one
    // second holds two clicks.
    clicks.clickTempo = 120.0;
    clicks.duration = 1.0;
    clicks.magnitudeType = ToneGeneratorOptions::NoNormalisation;
    SoundGenerator generator(0);
    generator.loop = true;
    SoundGeneratorStream stream(generator, false);
    stream.restart(clicks, 8000.0, 1);
    std::vector<float> passes[3];
    for (auto& pass : passes) {
        // Even with loop set, renderBlock() answers 0 at the end of a pass; restartLoop() then
        // begins the next one.
        for (int32_t n; (n = stream.renderBlock()) > 0;)
            pass.insert(pass.end(), stream.output(), stream.output() + n);
        generator.restartLoop();
    }
    ASSERT_EQ(passes[0].size(), 8000u);
    EXPECT_GT(peakOf(passes[0], 4000, 4100), 0.5f); // the second beat of the pass
    // Exact equality shows that a pass carries nothing over from the one before, neither the click
    // positions nor the phase.
    EXPECT_EQ(passes[1], passes[0]);
    EXPECT_EQ(passes[2], passes[0]);
}

TEST(SoundGeneratorFaults, BlockPathTailsMatchAOnePassFilter)
{
    ToneGeneratorOptions profile = flatTone(150.0, 20, 0.7);
    profile.applyFormantFilter = true;
    profile.defaultNode.filters().assign(2, Options::FilterParam());
    profile.defaultNode.filters()[0].enabled = true;
    profile.defaultNode.filters()[0].frequency = 700.0;
    profile.defaultNode.filters()[1].enabled = true;
    profile.defaultNode.filters()[1].frequency = 1800.0;
    const double rate = 44100.0;

    // The one-pass reference: the unfiltered tone filtered at once, the end padded with silence.
    ToneGeneratorOptions plain = profile;
    // The same profile with only the filter off, so the reference and the generator start from the
    // same samples.
    plain.applyFormantFilter = false;
    std::vector<float> raw = renderTone(plain, rate);
    ASSERT_EQ(raw.size(), 30870u);
    SpectralFilter filter(int(rate), 4096);
    FormantEstimator estimator;
    estimator.setModelType(profile.formantModelType);
    // The estimator takes the FFT length from the filter it will later write to, so the filter is
    // made first. Model and formants come from the profile, as in the rendering under test.
    estimator.prepare(rate, filter.fftLength);
    estimator.setInitialFormants(profile.defaultNode.filters());
    estimator.applyToFilter(filter);
    std::vector<float> padded = raw;
    // Two frames of silence let the frames that overlap the end run out in full; the result is cut
    // back to the tone's length afterwards.
    padded.resize(raw.size() + 2 * 4096, 0.0f);
    std::vector<float> reference(padded.size(), 0.0f);
    filter.filterBuffer(padded.data(), reference.data(), int(padded.size()), true);
    reference.resize(raw.size());

    // In one generator block, and in many blocks whose frames continue across them.
    for (int32_t hop : {0, 3000}) {
        const std::vector<float> filtered = renderTone(profile, rate, false, hop);
        // An ASSERT, as the loop below indexes both vectors with the same i.
        ASSERT_EQ(filtered.size(), raw.size()) << hop;
        float worst = 0.0f;
        // Keeps the largest single deviation, so one bad sample at a block border is not averaged
        // away.
        for (std::size_t i = 0; i < raw.size(); ++i)
            worst = std::max(worst, std::fabs(filtered[i] - reference[i]));
        EXPECT_LT(worst, 1e-5f) << hop;
        EXPECT_GT(peakOf(filtered, raw.size() - 500), 0.01f) << "the tail is filtered, not cut";
    }
    // A whole tone shorter than one frame is too short to filter.
    profile.duration = 0.05;
    const std::vector<float> tiny = renderTone(profile, rate);
    // 0.05 s is 2205 samples, fewer than the frame of 4096. The length is kept, but the content is
    // silence.
    ASSERT_EQ(tiny.size(), 2205u);
    EXPECT_EQ(peakOf(tiny), 0.0f);
}

TEST(SoundGeneratorFaults, TheLastRealTimeFrameReadsSilencePastTheTone)
{
    // At 48 kHz the last generator block is no whole number of hops.
    ToneGeneratorOptions profile = flatTone(440.0, 5, 0.37);
    profile.applyFormantFilter = true;
    profile.defaultNode.filters().assign(1, Options::FilterParam());
    profile.defaultNode.filters()[0].enabled = true;
    profile.defaultNode.filters()[0].frequency = 900.0;
    profile.magnitudeType = ToneGeneratorOptions::NoNormalisation;
    SoundGenerator generator(0);
    SoundGeneratorStream stream(generator, true);
    stream.restart(profile, 48000.0, 1);
    // 0.37 s at 48000 Hz is 17760 samples: 7.4 blocks of 0.05 s, and about 8.7 hops of 2048.
    const int64_t tone = generator.durationSamples;
    int64_t delivered = 0;
    std::vector<float> last;
    for (int32_t n; (n = stream.renderBlock()) > 0;) {
        delivered += n;
        // Overwritten each time, so after the loop it holds the final block.
        last.assign(stream.output(), stream.output() + n);
        ASSERT_TRUE(allFinite(last));
    }
    // The stream's extra hop makes up for the frame the overlap holds back.
    EXPECT_GE(delivered, tone);
    // The surplus must stay below one hop. Nine hops, for example, are 18432 samples, 672 more
    // than the tone.
    EXPECT_LT(delivered, tone + 2048);
    // The final block still has to carry sound and not just the silence read past the end.
    EXPECT_GT(peakOf(last), 0.1f);
}

TEST(SoundGeneratorFaults, UnusualProfilesRenderWhatTheyCan)
{
    const ToneGeneratorOptions plain = flatTone(200.0, 3, 0.3);
    const std::vector<float> reference = renderTone(plain, 44100.0);
    const double fundamental = amplitudeAt(reference, 2000, 8192, 44100.0, 200.0);

    ToneGeneratorOptions unknownSpacing = plain;
    // A spacing type the generator does not know leaves the fundamental alone: the partial at 400
    // Hz is gone while 200 Hz sounds on.
    unknownSpacing.overtoneSpacingType = 9;
    const std::vector<float> lone = renderTone(unknownSpacing, 44100.0);
    EXPECT_LT(amplitudeAt(lone, 2000, 8192, 44100.0, 400.0), 1e-4);
    EXPECT_GT(amplitudeAt(lone, 2000, 8192, 44100.0, 200.0), 0.5);

    // A pitch sine of 0 Hz or of amplitude 0, and noise of a group that does not exist.
    for (int variant = 0; variant < 3; ++variant) {
        ToneGeneratorOptions odd = plain;
        if (variant < 2) {
            // Variant 0 sets the frequency to 0 and variant 1 the amplitude; the other one keeps
            // its default.
            Options::SineWaveParam& sine = odd.sineWaveParam(0);
            sine.enabled = true;
            (variant == 0 ? sine.frequency : sine.amplitude) = 0.0;
        } else {
            odd.noiseParams[9].enabled = true;
        }
        const std::vector<float> tone = renderTone(odd, 44100.0);
        ASSERT_TRUE(allFinite(tone)) << variant;
        // Measured against the plain profile, so the odd setting must have no effect, not merely
        // do no harm.
        EXPECT_NEAR(amplitudeAt(tone, 2000, 8192, 44100.0, 200.0), fundamental, 1e-4) << variant;
    }

    // Numbers no file can hold but a caller might pass: the generator builds no tone at all.
    for (int variant = 0; variant < 3; ++variant) {
        ToneGeneratorOptions impossible = plain;
        if (variant == 0) {
            // NaN compares false with every number, so a plain test for "not above 0" would let it
            // through.
            impossible.fundamentalFrom = std::nan("");
        } else if (variant == 1) {
            impossible.fundamentalTo = -5.0;
        } else {
            impossible.sineWaveParam(0).enabled = true;
            impossible.sineWaveParam(0).amplitude = INFINITY;
        }
        // No samples at all, which is different from a silent tone of the right length.
        EXPECT_TRUE(renderTone(impossible, 44100.0).empty()) << variant;
    }
}

TEST(SoundGeneratorPitch, ALiveFundamentalChangeGlidesToTheNewPitch)
{
    ToneGeneratorOptions profile = flatTone(220.0, 1, 1.0);
    SoundGenerator generator(0);
    SoundGeneratorStream stream(generator, true);
    stream.restart(profile, 44100.0, 1);
    ToneGeneratorOptions same = profile;
    same.fundamentalFrom = 220.05; // under a cent
    // False means the pitch is taken as unchanged and no glide begins.
    EXPECT_FALSE(generator.changeFundamental(same));
    ToneGeneratorOptions octave = profile;
    octave.fundamentalFrom = 440.0;
    ASSERT_TRUE(generator.changeFundamental(octave));
    // The glide lasts 0.25 s, and the running pass is cut to that length from the full second it
    // had.
    EXPECT_EQ(generator.durationSamples, 11025);
    std::vector<float> glide;
    for (int32_t n; (n = stream.renderBlock()) > 0;)
        glide.insert(glide.end(), stream.output(), stream.output() + n);
    ASSERT_GE(glide.size(), 11025u);
    EXPECT_GT(amplitudeAt(glide, 0, 2048, 44100.0, 220.0), 0.5);
    // The last 2048 samples of the glide, where the new pitch must have been reached; the check
    // before it finds the old pitch at the start.
    EXPECT_GT(amplitudeAt(glide, 11025 - 2048, 2048, 44100.0, 440.0), 0.5);
    // The next pass takes the new fundamental as its own.
    generator.restartLoop();
    EXPECT_EQ(generator.profile.fundamentalFrom, 440.0);
}

TEST(SoundGeneratorPresets, EveryPresetRendersWithItsResonancePath)
{
    const ToneGeneratorSchemaManager presets = factoryPresets();
    ASSERT_EQ(presets.profiles.size(), 14u);
    for (const auto& [name, preset] : presets.profiles) {
        ToneGeneratorOptions shortened = preset;
        // Renders at most two seconds of each preset; the size check below uses the shortened
        // duration as well.
        shortened.duration = std::min(preset.duration, 2.0);
        const std::vector<float> tone = renderTone(shortened, 44100.0);
        // The presets are keyed by wide strings, which are converted here for the failure
        // messages.
        const std::string label = QString::fromStdWString(name).toStdString();
        ASSERT_GE(tone.size(), std::size_t(shortened.duration * 44100.0)) << label;
        EXPECT_TRUE(allFinite(tone)) << label;
        EXPECT_GT(peakOf(tone), 0.3f) << label;
        // A preset without breathiness may exceed full scale only by rounding. Noise has no fixed
        // peak, so its share gets five times its deviation, which is 1 at full breathiness: a
        // breathiness of 20 allows about 2.0.
        EXPECT_LE(peakOf(tone), 1.0001f + float(preset.breathiness / 100.0) * 5.0f) << label;
    }
}

} // namespace SoundGeneratorTesting
