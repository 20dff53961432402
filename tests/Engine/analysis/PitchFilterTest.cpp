// Pitch of generated signals with a known fundamental through the pitch filter, the frequency-and-
// pitch analyser and the pitch analysis chain.

#include "AnalysisTestSignals.h"

#include "Engine/analysis/PitchAnalysisChain.h"
#include "Engine/analysis/PitchFilter.h"
#include "options/AnalyzerData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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
