// Pitch of generated signals with a known fundamental through the pitch filter, the frequency-and-
// pitch analyser and the pitch analysis chain.

#include "AnalysisTestSignals.h"

#include "engine/signal/analysis/PitchAnalysisChain.h"
#include "engine/signal/analysis/PitchFilter.h"
#include "options/AnalyzerData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

namespace pitchFilterTest {

using namespace analysisTestSignals;

constexpr int kRate = 44100;

double centsBetween(double a, double b)
{
    return 1731.2340490667561 * std::log(a / b);
}

struct SignalCase
{
    std::string name;
    std::function<double(double)> f0;       // true fundamental at time t (s); 0 = no pitch
    std::function<std::vector<float>()> make;
    double toleranceCents;
};

std::vector<SignalCase> signalTable()
{
    const double seconds = 1.5;
    const int n = static_cast<int>(kRate * seconds);
    auto constant = [](double f) { return [f](double) { return f; }; };
    auto vibrato = [](double t) { return 250.0 * std::pow(2.0, 50.0 / 1200.0 * std::sin(kTwoPi * 5.5 * t)); };
    auto glide = [](double t) { return 150.0 * std::pow(2.0, 2.0 * t / 1.5); }; // two octaves up in 1.5 s
    const std::vector<std::pair<int, double>> voice = {{1, 0.4}, {2, 0.3}, {3, 0.2}, {4, 0.1}, {5, 0.05}};
    return {
        {"sine 82.4 Hz", constant(82.4), [=] { return harmonicSeries(82.4, kRate, n, {{1, 0.3}}); }, 0.5},
        {"sine 220 Hz", constant(220.0), [=] { return harmonicSeries(220.0, kRate, n, {{1, 0.3}}); }, 0.5},
        {"sine 440 Hz", constant(440.0), [=] { return harmonicSeries(440.0, kRate, n, {{1, 0.3}}); }, 0.5},
        {"sine 1046.5 Hz", constant(1046.5), [=] { return harmonicSeries(1046.5, kRate, n, {{1, 0.3}}); }, 0.5},
        {"voice-like 130.8 Hz", constant(130.8), [=] { return harmonicSeries(130.8, kRate, n, voice); }, 0.5},
        {"strong second harmonic 180 Hz", constant(180.0),
         [=] { return harmonicSeries(180.0, kRate, n, {{1, 0.15}, {2, 0.6}, {3, 0.2}, {4, 0.1}}); }, 0.5},
        {"missing fundamental 200 Hz", constant(200.0),
         [=] { return harmonicSeries(200.0, kRate, n, {{2, 0.3}, {3, 0.25}, {4, 0.2}, {5, 0.15}, {6, 0.1}}); }, 0.5},
        {"vibrato 250 Hz +-50 cents 5.5 Hz", vibrato, [=] { return sweptTone(vibrato, kRate, n, voice); }, 5.0},
        {"glide 150 to 600 Hz", glide, [=] { return sweptTone(glide, kRate, n, voice); }, 5.0},
        {"white noise", constant(0.0), [=] { return whiteNoise(n, 0.1, 77u); }, 0.0},
        {"silence", constant(0.0), [=] { return std::vector<float>(static_cast<size_t>(n), 0.0f); }, 0.0},
    };
}

// The window's pitch read-out with the default analysis settings (harmonic choice on) finds the
// fundamental of every block of each signal within the stated tolerance (0.5 cents for steady
// tones, 5 cents at the block centre of vibrato and glide), and no pitch in noise and silence.
// Blocks are taken every 10 ms away from the signal's ends.
TEST(PitchAnalysisChain, GeneratedSignalsGiveTheirFundamental)
{
    for (const SignalCase& c : signalTable()) {
        SCOPED_TRACE(c.name);
        VectorSource source(c.make(), kRate);
        PitchAnalysisChain chain;
        chain.init(&source, Options::AnalyzerData());
        ASSERT_EQ(chain.filter().length(), 1024);
        ASSERT_EQ(chain.analyzer().frameLength(), 2048);
        int blocks = 0;
        for (int frame = 2048; frame + 2048 < source.frameCount(); frame += kRate / 100) {
            PitchEstimate estimate;
            const bool found = chain.pitchAt(frame, &estimate);
            const double truth = c.f0(static_cast<double>(frame) / kRate);
            if (truth == 0.0) {
                EXPECT_FALSE(found) << "frame " << frame << ": " << estimate.frequency << " Hz";
            } else {
                ASSERT_TRUE(found) << "frame " << frame << " clarity " << estimate.clarity;
                EXPECT_NEAR(centsBetween(estimate.frequency, truth), 0.0, c.toleranceCents)
                    << "frame " << frame << ": " << estimate.frequency << " Hz, expected " << truth;
                EXPECT_GT(estimate.clarity, 0.9f);
            }
            ++blocks;
        }
        EXPECT_GT(blocks, 100);
    }
}

// Clear tones, loud and soft, read their fundamental over the whole singing range with the
// harmonic choice on: pure sines, two partials and near-sines whose overtones lie 26 and 36 dB
// below the fundamental. No block may fall to a sub-harmonic (the broad main lobe of a loud
// partial must not lend its level to the in-between harmonics of f0/2 .. f0/5).
TEST(PitchAnalysisChain, ClearTonesReadTheirFundamentalAcrossTheRange)
{
    struct Kind
    {
        const char* name;
        std::vector<std::pair<int, double>> partials; // relative amplitudes
    };
    const Kind kinds[] = {
        {"pure", {{1, 1.0}}},
        {"two partials", {{1, 1.0}, {2, 0.6}}},
        {"near-sine", {{1, 1.0}, {2, std::pow(10.0, -26.0 / 20.0)}, {3, std::pow(10.0, -36.0 / 20.0)}}},
    };
    const double levels[] = {-6.0, -26.0};
    const int n = kRate / 5;
    PitchAnalysisChain chain;
    for (const Kind& kind : kinds) {
        for (const double level : levels) {
            double sum = 0.0;
            for (const auto& partial : kind.partials)
                sum += partial.second;
            std::vector<std::pair<int, double>> partials = kind.partials;
            for (auto& partial : partials)
                partial.second *= std::pow(10.0, level / 20.0) / sum;
            int wrong = 0;
            int blocks = 0;
            for (double f0 = 70.0; f0 <= 1000.0; f0 *= std::pow(2.0, 1.0 / 96.0)) {
                VectorSource source(harmonicSeries(f0, kRate, n, partials), kRate);
                chain.init(&source, Options::AnalyzerData());
                for (int frame = 2048; frame + 2048 <= n; frame += kRate / 100) {
                    PitchEstimate estimate;
                    const bool found = chain.pitchAt(frame, &estimate);
                    ++blocks;
                    if (!found || std::fabs(centsBetween(estimate.frequency, f0)) > 50.0) {
                        if (++wrong <= 5)
                            ADD_FAILURE() << kind.name << " at " << level << " dBFS, " << f0 << " Hz, frame " << frame
                                          << ": " << (found ? estimate.frequency : 0.0) << " Hz";
                    }
                }
            }
            EXPECT_EQ(wrong, 0) << kind.name << " at " << level << " dBFS, of " << blocks << " blocks";
        }
    }
}

// Where a note stops and silence follows, the blocks before the end that find a pitch find the
// note's, not a sub-harmonic: the spectrum of a frame cut off inside has many small maxima on the
// flanks of the tone's peak. Past the end (blocks centred in the silence) no sub-harmonic either.
TEST(PitchAnalysisChain, NoteEndsReadTheNoteNotASubHarmonic)
{
    const int toneLength = kRate * 3 / 10;
    const int n = toneLength + kRate / 5;
    PitchAnalysisChain chain;
    for (const double f0 : {330.0, 392.0, 440.0, 523.3, 659.3, 784.0, 987.8}) {
        for (const double amplitude : {0.5, 0.05}) {
            for (const bool overtones : {false, true}) {
                auto samples = overtones ? harmonicSeries(f0, kRate, n, {{1, amplitude}, {2, amplitude / 2}, {3, amplitude / 4}})
                                         : harmonicSeries(f0, kRate, n, {{1, amplitude}});
                std::fill(samples.begin() + toneLength, samples.end(), 0.0f);
                VectorSource source(std::move(samples), kRate);
                chain.init(&source, Options::AnalyzerData());
                for (int frame = toneLength - kRate / 20; frame < toneLength + kRate / 20; frame += kRate / 2000) {
                    PitchEstimate estimate;
                    if (!chain.pitchAt(frame, &estimate))
                        continue;
                    const double cents = centsBetween(estimate.frequency, f0);
                    const double ms = (frame - toneLength) * 1000.0 / kRate;
                    if (frame <= toneLength)
                        EXPECT_NEAR(cents, 0.0, 50.0) << f0 << " Hz at " << amplitude << ", " << ms << " ms from the end";
                    else
                        EXPECT_GT(cents, -600.0) << f0 << " Hz at " << amplitude << ", " << ms << " ms past the end";
                }
            }
        }
    }
}

// A DC offset is no pitch, alone or under a tone.
TEST(Tartini3, DirectCurrentOffsetIsNoPitch)
{
    PitchAnalysisChain chain;
    VectorSource offset(std::vector<float>(static_cast<size_t>(kRate / 5), 0.3f), kRate);
    chain.init(&offset, Options::AnalyzerData());
    EXPECT_EQ(chain.pitchAt(kRate / 10), 0.0);

    auto tone = harmonicSeries(220.0, kRate, kRate / 5, {{1, 0.2}, {2, 0.1}});
    for (float& v : tone)
        v += 0.4f;
    VectorSource offsetTone(std::move(tone), kRate);
    chain.init(&offsetTone, Options::AnalyzerData());
    EXPECT_NEAR(centsBetween(chain.pitchAt(kRate / 10), 220.0), 0.0, 1.0);

    tartini::Tartini3 plain;
    Options::AnalyzerData settings;
    settings.preferHarmonicFundamental = false;
    plain.init(kRate, settings);
    const std::vector<float> constant(1024, -0.25f);
    PitchEstimate estimate;
    EXPECT_FALSE(plain.process(constant.data(), &estimate, 0.0f));
    EXPECT_EQ(estimate.frequency, 0.0);
}

// The same signals through the filter alone with the plain (threshold) choice, the one used when
// no harmonic spectrum is bound.
TEST(Tartini3, PlainChoiceFindsTheFundamentalOfTones)
{
    for (const SignalCase& c : signalTable()) {
        if (c.name.rfind("strong second", 0) == 0)
            continue; // needs the harmonic choice: the plain threshold may take the octave
        SCOPED_TRACE(c.name);
        const auto signal = c.make();
        tartini::Tartini3 filter;
        Options::AnalyzerData settings;
        settings.preferHarmonicFundamental = false;
        filter.init(kRate, settings);
        ASSERT_EQ(filter.length(), 1024);
        for (int start = 0; start + 1024 <= static_cast<int>(signal.size()); start += 4410) {
            PitchEstimate estimate;
            const bool found = filter.process(signal.data() + start, &estimate, 0.0f);
            const double truth = c.f0((start + 512.0) / kRate);
            if (truth == 0.0) {
                EXPECT_FALSE(found) << "block at " << start << ": " << estimate.frequency;
            } else {
                ASSERT_TRUE(found) << "block at " << start;
                EXPECT_NEAR(centsBetween(estimate.frequency, truth), 0.0, c.toleranceCents) << "block at " << start;
            }
        }
    }
}

// The choice rules of the filter on NSDF curves and spectra made to put each rule on its edge:
// a case's answer changes when its rule does. Peaks are symmetric, so each candidate's value is
// its height and its frequency 12000 Hz / lag. Spectrum levels in dB; bins not listed hold
// `flatDb` (no maxima) or nothing.
TEST(Tartini3, ChoiceRulesDecideTheirEdgeCases)
{
    struct RuleCase
    {
        const char* rule;
        std::vector<std::pair<int, float>> peaks; // (lag, height)
        bool harmonic;
        double pitchThreshold;
        double binHz;
        int bins;
        double flatDb; // NaN: bins not listed hold no power
        std::vector<std::pair<int, double>> levels;
        int expected;
    };
    const double none = std::nan("");
    const RuleCase cases[] = {
        // Plain choice: the first peak at or above T = ((1 - w)(1 - k) + k) w, w the highest peak.
        {"threshold just missed", {{100, 0.859f}, {200, 0.95f}}, false, 0.9, 10, 256, -30, {}, 200},
        {"threshold just met", {{100, 0.86f}, {200, 0.95f}}, false, 0.9, 10, 256, -30, {}, 100},
        {"value equal to the threshold", {{100, 0.5f}, {200, 1.0f}}, false, 0.5, 10, 256, -30, {}, 100},
        // Local maxima count only above 0.1: below it the one peak left stands alone; above it the
        // two tie on a flat spectrum and the equal-score rule gives no pitch.
        {"peak below the floor", {{100, 0.095f}, {200, 0.9f}}, true, 0.9, 10, 256, -30, {}, 200},
        {"peak above the floor", {{100, 0.105f}, {200, 0.9f}}, true, 0.9, 10, 256, -30, {}, 0},
        // All harmonic scores equal, the highest value not on the first candidate: no pitch.
        {"equal scores", {{100, 0.8f}, {200, 0.9f}}, true, 0.9, 10, 256, -30, {}, 0},
        // Best by value and by score (the first of equal scores): taken at once.
        {"best by value and score", {{100, 0.9f}, {200, 0.8f}}, true, 0.9, 10, 256, -30, {}, 100},
        // Lags 100 and 102 share every harmonic bin and their value: equal combined scores, and
        // the longer lag wins the tie.
        {"tie goes to the longer lag", {{30, 0.95f}, {100, 0.8f}, {102, 0.8f}}, true, 0.9, 100, 8, none,
         {{1, 0.0}, {4, -40.0}}, 102},
        // Lag 200 wins only through its neighbour lag 202, whose upper harmonics land on peaks.
        {"neighbour re-score", {{100, 0.9f}, {200, 0.8f}, {300, 0.5f}}, true, 0.9, 10, 256, none,
         {{12, -10.0}, {6, -53.83}, {4, -50.67}, {53, 0.0}, {59, 0.0}, {65, 0.0}, {71, 0.0}}, 200},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.rule);
        std::vector<float> nsdf(1024, -0.5f);
        nsdf[0] = 1.0f;
        for (const auto& [lag, height] : c.peaks) {
            nsdf[static_cast<size_t>(lag)] = height;
            nsdf[static_cast<size_t>(lag - 1)] = std::max(nsdf[static_cast<size_t>(lag - 1)], height * 0.625f);
            nsdf[static_cast<size_t>(lag + 1)] = height * 0.625f;
        }
        std::vector<float> power(static_cast<size_t>(c.bins),
                                 std::isnan(c.flatDb) ? 0.0f : static_cast<float>(std::pow(10.0, c.flatDb / 10.0)));
        for (const auto& [bin, db] : c.levels)
            power[static_cast<size_t>(bin)] = static_cast<float>(std::pow(10.0, db / 10.0));
        HarmonicSpectrum spectrum;
        spectrum.setGeometry(2 * c.bins, 2 * c.bins * c.binHz, power.data());
        spectrum.peakRangeDb = 1000.0; // every maximum counts: the filter's rules are under test

        tartini::Tartini3 filter;
        filter.configure(12000, 1024, 0.0, 0.0, c.pitchThreshold, 0.34, -135.0, c.harmonic);
        if (c.harmonic)
            filter.setHarmonicSpectrum(&spectrum);
        EXPECT_EQ(filter.choosePeriod(nsdf.data()), c.expected);
    }
}

// The harmonic choice's peak search against the rule written out lag by lag: after the fall
// from lag 0, skip what is not positive, climb (over plateaus too), take the top if above 0.1,
// fall while positive, step on. Shapes that end runs at every offset within four lags, plateaus,
// zeros, a NaN and runs into the last lag.
TEST(Tartini3, PeakSearchFollowsTheRuleLagByLag)
{
    auto reference = [](const std::vector<float>& v, int last) {
        std::vector<std::pair<int, float>> peaks;
        int p = 0;
        while (p < last && v[p] > v[p + 1])
            ++p;
        p = std::max(p, 1);
        if (p > last)
            return peaks;
        while (p < last) {
            while (p < last && v[p] <= 0.0f)
                ++p;
            while (p < last && v[p + 1] >= v[p])
                ++p;
            const int peak = p;
            while (p < last && v[p + 1] <= v[p] && v[p + 1] > 0.0f)
                ++p;
            if (peak < last && static_cast<double>(v[peak]) > 0.1)
                peaks.emplace_back(peak, v[peak]);
            ++p;
        }
        return peaks;
    };
    const int n = 256;
    std::vector<std::vector<float>> shapes;
    for (int period = 5; period <= 13; ++period) {
        std::vector<float> v(n);
        for (int i = 0; i < n; ++i)
            v[static_cast<size_t>(i)] = static_cast<float>(std::cos(2.0 * std::numbers::pi * i / period) *
                                                           (0.3 + 0.7 * std::cos(0.05 * i)));
        shapes.push_back(v);
    }
    // Plateaus: on the way up, on the way down above zero, and cosines rounded to steps.
    std::vector<float> plateaus(n, 0.0f);
    std::vector<float> stairs(n, 0.0f);
    for (int i = 0; i < n; ++i) {
        plateaus[static_cast<size_t>(i)] = static_cast<float>((i / 3) % 5) * 0.2f - 0.3f;
        stairs[static_cast<size_t>(i)] = 0.9f - static_cast<float>((i / 3) % 5) * 0.2f;
    }
    shapes.push_back(plateaus);
    shapes.push_back(stairs);
    for (int period = 7; period <= 11; period += 2) {
        std::vector<float> v = shapes[static_cast<size_t>(period - 5)];
        for (float& x : v)
            x = std::round(x * 8.0f) / 8.0f;
        shapes.push_back(v);
    }
    std::vector<float> withNaN = shapes[3];
    withNaN[40] = std::nanf("");
    withNaN[41] = std::nanf("");
    shapes.push_back(withNaN);
    std::vector<float> rising(n);
    for (int i = 0; i < n; ++i)
        rising[static_cast<size_t>(i)] = i < 20 ? 1.0f - 0.1f * i : 0.001f * i;
    shapes.push_back(rising);
    for (auto& v : shapes)
        v[0] = 1.0f;

    std::vector<float> power(64, 1e-3f);
    HarmonicSpectrum spectrum;
    spectrum.setGeometry(128, 12000.0, power.data());
    for (size_t s = 0; s < shapes.size(); ++s) {
        for (int lowest : {0, 1200, 1000, 700}) {
            tartini::Tartini3 filter;
            filter.configure(12000, n, static_cast<double>(lowest), 0.0, 0.9, 0.34, -135.0, true);
            filter.setHarmonicSpectrum(&spectrum);
            filter.choosePeriod(shapes[s].data());
            const auto expected = reference(shapes[s], filter.maxLag() - 1);
            ASSERT_EQ(filter.peaks(), expected) << "shape " << s << " lowest " << lowest;
        }
    }
}

TEST(Tartini3, SetUpFollowsTheSettings)
{
    tartini::Tartini3 filter;
    EXPECT_EQ(filter.length(), 0);
    EXPECT_EQ(filter.minimumClarity(), 0.34);
    EXPECT_EQ(filter.levelFloor(), -150.0);
    Options::AnalyzerData settings;
    filter.init(44100, settings);
    EXPECT_EQ(filter.length(), 1024);
    EXPECT_EQ(filter.maxLag(), 678);
    EXPECT_EQ(filter.minLag(), 31);
    EXPECT_EQ(filter.levelFloor(), -135.0);
    EXPECT_EQ(filter.minimumIntensity(), -50.0);

    settings.highestFrequency = 0.0;
    settings.lowestFrequency = 0.0;
    filter.init(44100, settings);
    EXPECT_EQ(filter.minLag(), 0);
    EXPECT_EQ(filter.maxLag(), 1023);

    // Update rates that give no usable frame fall back to the bounds instead of sizing nothing.
    settings.pitchUpdatesPerSecond = 1e9;
    filter.init(44100, settings);
    EXPECT_EQ(filter.length(), tartini::Tartini3::kMinLength);
    settings.pitchUpdatesPerSecond = 0.001;
    filter.init(44100, settings);
    EXPECT_EQ(filter.length(), tartini::Tartini3::kMaxLength);
}

// Level is the peak amplitude in dB, at most 0 and at least the floor of -135 dB; the minimum
// intensity rejects quiet blocks after writing level and clarity.
TEST(Tartini3, LevelIsClampedAndQuietBlocksAreRejected)
{
    tartini::Tartini3 filter;
    Options::AnalyzerData settings;
    filter.init(kRate, settings);
    struct Case
    {
        double amplitude;
        float level;
        bool accepted;
    } cases[] = {{2.0, 0.0f, true}, {0.5, -6.0206f, true}, {0.001, -60.0f, false}, {1e-9, -135.0f, false}};
    for (const Case& c : cases) {
        const auto block = harmonicSeries(300.0, kRate, 1024, {{1, c.amplitude}});
        PitchEstimate estimate;
        estimate.level = 99.0f;
        EXPECT_EQ(filter.process(block.data(), &estimate, 0.0f), c.accepted) << c.amplitude;
        EXPECT_NEAR(estimate.level, c.level, 0.05) << c.amplitude;
        EXPECT_EQ(estimate.frequency > 0.0, c.accepted);
        EXPECT_GT(estimate.clarity, 0.9f);
    }
}

// A tone just below the highest frequency is accepted, one just above it rejected; likewise the
// lowest frequency from the other side (whose lag bound leaves the last lag unused, hence the
// wider margin).
TEST(Tartini3, FrequencyLimitsBoundTheAcceptedPitch)
{
    const auto block = harmonicSeries(500.0, kRate, 1024, {{1, 0.5}});
    struct Case
    {
        double lowest;
        double highest;
        bool accepted;
    } cases[] = {{65.0, 505.0, true}, {65.0, 495.0, false}, {480.0, 1400.0, true}, {520.0, 1400.0, false}};
    for (const Case& c : cases) {
        tartini::Tartini3 filter;
        Options::AnalyzerData settings;
        settings.lowestFrequency = c.lowest;
        settings.highestFrequency = c.highest;
        filter.init(kRate, settings);
        PitchEstimate estimate;
        EXPECT_EQ(filter.process(block.data(), &estimate, 0.0f), c.accepted) << c.lowest << " " << c.highest;
    }
}

class RecordingFilter : public PitchFilterBase
{
public:
    void init(int, const Options::AnalyzerData&) override {}
    void setLowestFrequency(double) override {}
    void setHarmonicSpectrum(HarmonicSpectrum* spectrum) override
    {
        bound = spectrum;
        ++bindings;
    }
    int length() const override { return n; }
    bool process(const float* samples, PitchEstimate* result, float) override
    {
        first = samples;
        result->frequency = 123.0;
        return true;
    }
    int n = 1024;
    int bindings = 0;
    HarmonicSpectrum* bound = nullptr;
    const float* first = nullptr;
};

TEST(FrequencyAndPitchAnalyzer, FilterRunsOnTheMiddleOfTheFrame)
{
    RecordingFilter filter;
    FrequencyAndPitchAnalyzer analyzer(&filter);
    analyzer.init(44100.0, 8192, 2048, 8, 0.0);
    EXPECT_EQ(analyzer.pitchOffset(), 512);
    EXPECT_EQ(filter.bound, analyzer.harmonicSpectrum());
    std::vector<float> frame(2048, 0.0f);
    PitchEstimate estimate;
    analyzer.analyzePitch(frame.data(), &estimate, 0.0f);
    EXPECT_EQ(filter.first, frame.data() + 512);
    EXPECT_EQ(estimate.frequency, 123.0);
}

TEST(FrequencyAndPitchAnalyzer, FilterLongerThanTheFrameGetsNoSpectrum)
{
    RecordingFilter filter;
    filter.n = 4096;
    FrequencyAndPitchAnalyzer analyzer(&filter);
    analyzer.init(44100.0, 8192, 2048, 8, 0.0);
    EXPECT_EQ(analyzer.pitchOffset(), 0);
    EXPECT_EQ(filter.bindings, 0);

    FrequencyAndPitchAnalyzer bare;
    bare.init(44100.0, 4096, 4096, 2, 0.0);
    EXPECT_EQ(bare.pitchOffset(), 0);
    PitchEstimate estimate;
    estimate.frequency = 55.0;
    std::vector<float> frame(4096, 0.1f);
    bare.analyzePitch(frame.data(), &estimate, 0.0f);
    EXPECT_EQ(estimate.frequency, 55.0);
}

// A real filter whose block is longer than the analyser's frame is not run, since it would read
// past the caller's frame: the answer is no pitch. The samples after the frame hold a loud tone
// that such a read would find.
TEST(FrequencyAndPitchAnalyzer, FilterLongerThanTheFrameAnswersNoPitchWithoutReading)
{
    const Options::AnalyzerData settings;
    tartini::Tartini3 filter;
    filter.configure(kRate, 4096, settings.lowestFrequency, settings.highestFrequency, settings.pitchThreshold,
                     settings.minimumClarity, settings.minimumIntensity, true);
    FrequencyAndPitchAnalyzer analyzer(&filter);
    analyzer.init(kRate, 8192, 2048, 8, 0.0);
    ASSERT_EQ(analyzer.frameLength(), 2048);
    ASSERT_EQ(filter.length(), 4096);

    auto buffer = harmonicSeries(220.0, kRate, 2048 + 4096, {{1, 0.5}});
    std::fill(buffer.begin(), buffer.begin() + 2048, 0.0f);
    PitchEstimate estimate;
    estimate.frequency = 55.0;
    analyzer.analyzePitch(buffer.data(), &estimate, 0.0f);
    EXPECT_EQ(estimate.frequency, 0.0);

    // A frame of exactly the analyser's length (an address checker sees any read beyond it).
    std::vector<float> frame(2048, 0.25f);
    estimate.frequency = 55.0;
    analyzer.analyzePitch(frame.data(), &estimate, 0.0f);
    EXPECT_EQ(estimate.frequency, 0.0);
}

// Near the start the frame reaches before the recording; those samples read as zeros and the
// block is still analysed.
TEST(PitchAnalysisChain, PitchNearTheStartReadsZerosBeforeTheRecording)
{
    VectorSource source(harmonicSeries(220.0, kRate, kRate, {{1, 0.5}, {2, 0.2}}), kRate);
    PitchAnalysisChain chain;
    EXPECT_EQ(chain.pitchAt(1000), 0.0); // before init
    chain.init(&source, Options::AnalyzerData());
    PitchEstimate estimate;
    estimate.frequency = -1.0;
    chain.pitchAt(0, &estimate);
    EXPECT_EQ(source.lowestStart, -1024);
    EXPECT_GE(estimate.frequency, 0.0);
    // Once the whole frame lies inside the recording the tone is found.
    EXPECT_NEAR(centsBetween(chain.pitchAt(1024), 220.0), 0.0, 3.0);
}

} // namespace pitchFilterTest
