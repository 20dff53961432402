// Calibration, scaling and edge handling of the frequency analyser.

#include "AnalysisTestSignals.h"

#include "engine/signal/analysis/FrequencyAnalyzer.h"
#include "engine/signal/analysis/PaddedPowerSpectrum.h"
#include "engine/signal/analysis/SpectralPeakFinder.h"
#include "engine/signal/analysis/SpectrogramColumnRequest.h"
#include "engine/signal/dsp/BinToRowMap.h"
#include "engine/signal/dsp/FFT.h"
#include "options/LinLogConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

namespace frequencyAnalyzerTest {

using namespace analysisTestSignals;

struct Geometry
{
    int points;
    int frames;
};

// A full-scale cosine at a bin centre reads 0 dB at its peak bin, and a cosine 20 dB down reads
// -20 dB, for every window kind and for transforms with and without zero padding. The offset comes
// from the fitted model for kinds 0..10 and is measured for any other kind.
TEST(FrequencyAnalyzer, BinCentredCosineReadsItsCalibratedLevelForEveryWindowKind)
{
    const double rate = 44100.0;
    const Geometry geometries[] = {{4096, 4096}, {8192, 3680}, {1024, 1024}, {32768, 8192}};
    for (int kind = 0; kind <= 11; ++kind) {
        for (const Geometry& g : geometries) {
            FrequencyAnalyzer analyzer;
            analyzer.init(rate, g.points, g.frames, kind, 0.0);
            ASSERT_EQ(analyzer.frameLength(), std::min(g.points, g.frames));
            const int bin = static_cast<int>(std::lround(1500.0 * g.points / rate));
            const double frequency = bin * rate / g.points;
            for (double amplitude : {1.0, 0.1}) {
                const auto frame = cosine(frequency, rate, analyzer.frameLength(), amplitude);
                std::vector<float> db(static_cast<size_t>(g.points / 2));
                analyzer.spectrumDecibels(frame.data(), db.data());
                const auto peak = std::max_element(db.begin(), db.end()) - db.begin();
                SCOPED_TRACE(testing::Message() << "kind " << kind << " points " << g.points << " frames " << g.frames
                                                << " amplitude " << amplitude);
                // Zero padding widens the flat top of the flat-top window over neighbouring bins.
                EXPECT_LE(std::abs(peak - bin), g.points / analyzer.frameLength() / 2);
                EXPECT_NEAR(db[static_cast<size_t>(bin)], 20.0 * std::log10(amplitude), 0.1);
            }
        }
    }
}

// White Gaussian noise of variance s^2 has an expected power of s^2 * sum(w^2) in every bin; with
// the analyser's calibration that reads 10 log10(4 s^2 sum(w^2) / sum(w)^2) dB, flat over the band.
TEST(FrequencyAnalyzer, WhiteNoiseOfKnownPowerGivesTheExpectedFlatLevel)
{
    const double rate = 44100.0;
    const int points = 4096;
    const double sigma = 0.05;
    for (int kind : {0, 2, 6, 8, 9}) {
        FrequencyAnalyzer analyzer;
        analyzer.init(rate, points, points, kind, 0.0);
        const int bins = points / 2;
        const int frames = 64;
        const auto noise = whiteNoise(points * frames, sigma, 1234u + static_cast<unsigned>(kind));
        std::vector<double> meanPower(static_cast<size_t>(bins), 0.0);
        std::vector<float> power(static_cast<size_t>(bins));
        for (int f = 0; f < frames; ++f) {
            analyzer.powerSpectrum(noise.data() + static_cast<size_t>(f) * points, power.data());
            for (int k = 0; k < bins; ++k)
                meanPower[static_cast<size_t>(k)] += power[static_cast<size_t>(k)] / frames;
        }
        const auto& w = analyzer.window();
        const double sumW = std::accumulate(w.begin(), w.end(), 0.0);
        const double sumW2 = std::inner_product(w.begin(), w.end(), w.begin(), 0.0);
        const double expectedDb = 10.0 * std::log10(4.0 * sigma * sigma * sumW2 / (sumW * sumW));

        // Average each band of 128 bins in power, then read it in dB through the analyser.
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        for (int band = 1; band + 1 < bins / 128; ++band) {
            double sum = 0.0;
            for (int k = band * 128; k < (band + 1) * 128; ++k)
                sum += meanPower[static_cast<size_t>(k)];
            double level = sum / 128.0;
            analyzer.toDecibels(&level, 1);
            EXPECT_NEAR(level, expectedDb, 0.5) << "band " << band;
        }
    }
}

TEST(FrequencyAnalyzer, SilenceReadsTheFloorOfTheLogarithm)
{
    FrequencyAnalyzer analyzer;
    analyzer.init(48000.0, 1024, 1024, 2, 0.0);
    const std::vector<float> silence(1024, 0.0f);
    std::vector<float> db(512);
    analyzer.spectrumDecibels(silence.data(), db.data());
    for (float v : db)
        ASSERT_NEAR(v, -379.30 + analyzer.decibelOffset(), 0.02);
    std::vector<float> power(512);
    analyzer.powerSpectrum(silence.data(), power.data());
    for (float v : power)
        ASSERT_EQ(v, FLT_MIN);
}

TEST(FrequencyAnalyzer, ExplicitOffsetIsUsedUnchanged)
{
    FrequencyAnalyzer analyzer;
    analyzer.init(44100.0, 2048, 2048, 6, -12.345678901234);
    EXPECT_EQ(analyzer.decibelOffset(), -12.345678901234);
    EXPECT_EQ(analyzer.harmonicSpectrum()->dBOffset, static_cast<float>(-12.345678901234));
    EXPECT_EQ(analyzer.harmonicSpectrum()->binCount, 1024);
    EXPECT_EQ(analyzer.harmonicSpectrum()->floorDb, -60.0);
}

TEST(FrequencyAnalyzer, ModelOffsetMatchesTheHannExample)
{
    EXPECT_NEAR(FrequencyAnalyzer::modelDecibelOffset(2, 1024, 1024), -48.156, 0.001);
    EXPECT_EQ(FrequencyAnalyzer::modelDecibelOffset(11, 1024, 1024), 0.0);
    EXPECT_EQ(FrequencyAnalyzer::modelDecibelOffset(-1, 1024, 1024), 0.0);
}

// Lengths from settings documents need not be powers of two: the analyser sizes everything for
// the transform it really runs (ASan would report the overflow otherwise).
TEST(FrequencyAnalyzer, TransformLengthThatIsNoPowerOfTwoIsRoundedUpBeforeSizing)
{
    struct Case
    {
        int requested;
        int used;
    } cases[] = {{1000, 1024}, {3000, 4096}, {4096, 4096}, {0, 16}, {-5, 16}, {5000000, 1048576}};
    for (const Case& c : cases) {
        FrequencyAnalyzer analyzer;
        analyzer.init(44100.0, c.requested, 800, 2, 0.0);
        EXPECT_EQ(analyzer.points(), c.used) << c.requested;
        EXPECT_EQ(analyzer.binCount, c.used / 2);
        EXPECT_GE(analyzer.spectrum().size(), static_cast<size_t>(c.used) + 2);
        const auto frame = cosine(1000.0, 44100.0, analyzer.frameLength(), 0.5);
        std::vector<float> db(static_cast<size_t>(analyzer.binCount));
        analyzer.spectrumDecibels(frame.data(), db.data());
        const auto peak = std::max_element(db.begin(), db.end()) - db.begin();
        if (c.used >= 1024) {
            EXPECT_NEAR(peak * 44100.0 / c.used, 1000.0, 44100.0 / c.used) << c.requested;
        }
    }
}

TEST(FrequencyAnalyzer, FramesBeyondTheTransformLengthUseTheWholeTransform)
{
    FrequencyAnalyzer analyzer;
    analyzer.init(44100.0, 1024, 5000, 0, 0.0);
    EXPECT_EQ(analyzer.frameLength(), 1024);
    EXPECT_EQ(analyzer.window().size(), 1024u);
}

TEST(FrequencyAnalyzer, DisplayRangeMapsTopToOneAndBottomToZero)
{
    FrequencyAnalyzer analyzer;
    analyzer.init(44100.0, 1024, 1024, 2, 0.0);
    const auto* converter = analyzer.intensityConverter();
    analyzer.setDisplayRange(-20.0, 60.0);
    for (double db : {-20.0, -80.0, -50.0, 0.0}) {
        const double power = converter->decibelsToPower(db);
        EXPECT_NEAR(converter->powerToDecibels(power), db, 1e-9);
        EXPECT_NEAR(converter->powerToDisplay(power), (db - (-80.0)) / 60.0, 1e-9);
        float value = static_cast<float>(power);
        analyzer.toDecibels(&value, 1, true);
        EXPECT_NEAR(value, (db + 80.0) / 60.0, 1e-5);
    }
    analyzer.setDisplayRange(-20.0, 0.0);
    EXPECT_NEAR(converter->powerToDisplay(converter->decibelsToPower(-33.0)), 0.5, 1e-12);
}

// A map whose rows hold one bin each, so a column is the display value of every bin from 1 on.
BinToRowMap oneRowPerBin(int binCount, int rate)
{
    LinLogConverter converter;
    converter.setScaleMode(0, false);
    converter.setRange(0.0, rate / 2.0, false);
    converter.setViewExtent(binCount);
    BinToRowMap map;
    map.init(binCount, binCount, rate, converter, 0, 0);
    return map;
}

// Edge zeroing clears the windowed frame before the transform: the column equals that of the frame
// zeroed by hand.
TEST(FrequencyAnalyzer, ColumnEdgeZeroingClearsTheRequestedSamples)
{
    const int points = 1024;
    FrequencyAnalyzer analyzer;
    analyzer.init(44100.0, points, points, 6, 0.0);
    analyzer.setDisplayRange(-20.0, 80.0);
    const BinToRowMap map = oneRowPerBin(points / 2, 44100);
    ASSERT_GT(map.pointCount(), 100);
    const auto signal = harmonicSeries(311.0, 44100.0, points, {{1, 0.5}, {2, 0.2}, {5, 0.1}});

    struct Case
    {
        int head;
        int tail;
        int clearFrom; // samples [0, clearTo) and [clearFrom, points) zeroed by hand
        int clearTo;
    } cases[] = {{0, 0, points, 0}, {-1, 10, 10, 0}, {5, -1, points, 5}, {100, 900, 900, 100}, {-1, -1, points, 0}};
    for (const Case& c : cases) {
        SpectrogramColumnRequest request;
        request.map = &map;
        request.zeroHead = c.head;
        request.zeroTail = c.tail;
        std::vector<float> column(static_cast<size_t>(map.pointCount()));
        analyzer.analyzeFrame(signal.data(), column.data(), request);

        auto zeroed = signal;
        std::fill(zeroed.begin(), zeroed.begin() + c.clearTo, 0.0f);
        std::fill(zeroed.begin() + c.clearFrom, zeroed.end(), 0.0f);
        SpectrogramColumnRequest plain;
        plain.map = &map;
        plain.zeroHead = 0;
        plain.zeroTail = 0;
        std::vector<float> expected(column.size());
        analyzer.analyzeFrame(zeroed.data(), expected.data(), plain);
        for (size_t i = 0; i < column.size(); ++i)
            ASSERT_FLOAT_EQ(column[i], expected[i]) << "head " << c.head << " tail " << c.tail << " point " << i;
    }
}

// The column holds the display values of the bins it maps, and a peak finder attached to the
// request receives the column's power spectrum and centre.
TEST(FrequencyAnalyzer, ColumnHoldsDisplayValuesAndFillsThePeaks)
{
    const int points = 4096;
    const double rate = 44100.0;
    FrequencyAnalyzer analyzer;
    analyzer.init(rate, points, points, 2, 0.0);
    analyzer.setDisplayRange(0.0, 100.0);
    BinToRowMap map = oneRowPerBin(points / 2, 44100);
    map.peakCount = 2;
    const double f1 = 40 * rate / points;
    const double f2 = 100 * rate / points;
    auto signal = cosine(f1, rate, points, 1.0);
    const auto second = cosine(f2, rate, points, 0.1);
    for (int i = 0; i < points; ++i)
        signal[static_cast<size_t>(i)] += second[static_cast<size_t>(i)];

    SpectralPeakFinder finder(analyzer.fftPoints(), analyzer.intensityConverter(), nullptr);
    finder.configure(2, static_cast<float>(analyzer.intensityConverter()->decibelsToPower(-60.0)), 50.0f, 5000.0f,
                     false, 100.0f);
    SpectralPeakItem items[2];
    SpectrogramColumnRequest request;
    request.map = &map;
    request.peakFinder = &finder;
    request.peaks = items;
    request.start = 1000;
    request.end = 1000 + points;
    std::vector<float> column(static_cast<size_t>(map.pointCount()));
    analyzer.analyzeFrame(signal.data(), column.data(), request);

    // Point i shows bin firstBin + i; the 0 dB peak sits at display value 1, the -20 dB one at 0.8.
    EXPECT_NEAR(column[static_cast<size_t>(40 - map.firstBin)], 1.0, 0.002);
    EXPECT_NEAR(column[static_cast<size_t>(100 - map.firstBin)], 0.8, 0.002);
    EXPECT_NEAR(items[0].frequency, f1, 0.5);
    EXPECT_NEAR(items[0].level, 1.0, 0.002);
    EXPECT_NEAR(items[1].frequency, f2, 0.5);
    EXPECT_NEAR(items[1].level, 0.8, 0.002);
}

TEST(FrequencyAnalyzer, TransformGivesMagnitudesOrTheRawOutput)
{
    const int points = 256;
    FrequencyAnalyzer analyzer;
    analyzer.init(8000.0, points, points, 2, 0.0);
    const auto signal = cosine(10 * 8000.0 / points, 8000.0, points, 0.5);
    std::vector<float> magnitudes(points / 2);
    analyzer.transform(signal.data(), magnitudes.data(), true);
    EXPECT_NEAR(magnitudes[10], 0.5 * points / 2, 1e-3);
    EXPECT_NEAR(magnitudes[11], 0.0, 1e-3);
    std::vector<float> raw(points);
    analyzer.transform(signal.data(), raw.data(), false);
    EXPECT_NEAR(raw[20], 0.5 * points / 2, 1e-3);
    EXPECT_NEAR(raw[21], 0.0, 1e-3);
}

// Each of the first twelve harmonics adds (1 - (i-1)/12) * (dB + 120), with levels floored at
// -60 dB; harmonics beyond the spectrum count at that floor, like absent ones.
TEST(HarmonicSpectrum, ScoreWeighsTheLevelsAtTheHarmonics)
{
    std::vector<float> power(64, 1e-12f);
    HarmonicSpectrum spectrum;
    spectrum.setGeometry(128, 1280.0, power.data()); // 10 Hz per bin, 64 bins
    spectrum.setDecibelOffset(-10.0f);
    power[10] = 1.0f;   // 100 Hz: -10 dB
    power[20] = 0.1f;   // 200 Hz: -20 dB
    power[60] = 0.01f;  // 600 Hz: -30 dB
    double expected = 0.0;
    for (int i = 1; i <= 12; ++i) {
        const double weight = 1.0 - (i - 1) / 12.0;
        double db = -60.0;
        if (i == 1)
            db = -10.0;
        else if (i == 2)
            db = -20.0;
        else if (i == 6)
            db = -30.0;
        if (i * 10 >= 64)
            db = -60.0;
        expected += weight * (db + 120.0);
    }
    EXPECT_NEAR(spectrum.harmonicScore(100.0, 12), expected, 1e-3);
    EXPECT_EQ(spectrum.harmonicScore(100.0, 0), 0.0);
    // Every harmonic of 700 Hz lies beyond the 64 bins: each scores the floor, 60 above -120.
    EXPECT_NEAR(spectrum.harmonicScore(700.0, 12), 60.0 * 6.5, 1e-9);
    // A negative frequency has no bins at all.
    EXPECT_EQ(spectrum.harmonicScore(-50.0, 12), 0.0);
}

// The strongest peak is the strongest local maximum (rising from the left, not below the right)
// of bins 1 .. n - 2, whatever the shape: a DC lobe falling into bin 1, a spectrum that rises to
// the Nyquist bin, plateaus, one bin, none at all.
TEST(HarmonicSpectrum, StrongestPeakIsTheStrongestLocalMaximum)
{
    auto bruteForce = [](const std::vector<float>& p) {
        float strongest = 0.0f;
        for (size_t k = 1; k + 1 < p.size(); ++k)
            if (p[k] > p[k - 1] && p[k] >= p[k + 1] && p[k] > strongest)
                strongest = p[k];
        return strongest;
    };
    std::vector<std::vector<float>> cases = {
        {9, 8, 7, 6, 5, 4},               // falling everywhere: no maximum
        {9, 5, 6, 4, 3, 2},               // the DC lobe is higher than the only maximum
        {1, 2, 3, 4, 5, 6},               // rising to the Nyquist bin: no maximum
        {1, 3, 2, 4, 5, 9},               // the largest inner bin rises into the Nyquist bin
        {1, 3, 3, 2, 3, 3, 1},            // plateaus: their first bin counts
        {1, 5, 2, 5, 2, 1},               // two equal maxima
        {0.5f, 0.5f, 0.5f, 0.5f},         // flat
        {1, 2, 1},                        // one inner bin
    };
    std::uint32_t state = 12345u;
    for (int c = 0; c < 200; ++c) {
        std::vector<float> p(static_cast<size_t>(3 + c % 61));
        for (float& v : p) {
            state = state * 1664525u + 1013904223u;
            v = static_cast<float>(state >> 24) * (c % 3 == 0 ? 1.0f : 0.01f);
        }
        if (c % 4 == 1)
            p[0] = 1e6f; // a strong DC offset
        if (c % 5 == 2)
            p.back() = 1e6f; // a strong Nyquist bin
        cases.push_back(p);
    }
    for (const auto& power : cases) {
        std::vector<float> p = power;
        HarmonicSpectrum spectrum;
        spectrum.setGeometry(static_cast<int>(2 * p.size()), 1000.0, p.data());
        spectrum.measurePeaks();
        EXPECT_EQ(spectrum.strongestPeak, bruteForce(p)) << ::testing::PrintToString(p);
    }
}

// One spectrum object scores frame after frame: each frame's scores are those of the levels and
// peaks of that frame alone (worked out from onPeak and the levels bin by bin), however the
// frames and the candidates (narrow and wide peak radii, in either order) follow one another.
TEST(HarmonicSpectrum, ScoresFollowEachFrameWhateverCameBefore)
{
    constexpr int kBins = 512;
    constexpr double kRate = 10240.0; // 10 Hz per bin
    auto harmonicFrame = [](double f0, double tilt, std::uint32_t seed) {
        std::vector<float> p(kBins);
        for (float& v : p) {
            seed = seed * 1664525u + 1013904223u;
            v = 1e-9f * (1.0f + static_cast<float>(seed >> 24) / 64.0f);
        }
        for (int i = 1; i * f0 < kBins * 10.0; ++i) {
            const int bin = static_cast<int>(std::lround(i * f0 / 10.0));
            p[static_cast<size_t>(bin)] += static_cast<float>(std::pow(tilt, i));
            if (bin + 1 < kBins)
                p[static_cast<size_t>(bin + 1)] += static_cast<float>(0.3 * std::pow(tilt, i));
        }
        return p;
    };
    const std::vector<std::vector<float>> frames = {
        harmonicFrame(100.0, 0.7, 1u), harmonicFrame(150.0, 0.5, 2u), harmonicFrame(100.0, 0.9, 3u),
        harmonicFrame(230.0, 0.8, 4u), harmonicFrame(1e9, 1.0, 5u), // the last: noise alone
    };
    const double candidates[] = {200.0, 50.0, 100.0, 300.0, 33.3, 150.0, 75.0, 460.0, 115.0, 5000.0};

    auto reference = [](HarmonicSpectrum& s, double f0) {
        const double peakFloor = s.strongestPeak > 0.0f ? std::log(s.strongestPeak) * (10.0 / std::log(10.0f)) +
                                                              s.dBOffset - s.peakRangeDb
                                                        : -HUGE_VAL;
        const double spacing = f0 * s.binsPerHz;
        const int radius = spacing >= 2.0 && spacing < s.binCount ? static_cast<int>(spacing * 0.5) : 1;
        double sum = 0.0;
        for (int i = 1; i <= 12; ++i) {
            const double position = std::round(i * f0 * s.binsPerHz);
            double e = s.floorDb;
            if (position < s.binCount) {
                const int j = static_cast<int>(position);
                const double db = std::log(s.power[j]) * (10.0 / std::log(10.0f)) + s.dBOffset;
                e = static_cast<float>(db >= peakFloor && s.onPeak(j, radius) ? std::max(db, s.floorDb) : s.floorDb);
            }
            sum += (1.0 - (i - 1) / 12.0) * (e + 120.0);
        }
        return sum;
    };

    std::vector<float> buffer(kBins);
    HarmonicSpectrum reused;
    reused.setGeometry(2 * kBins, kRate, buffer.data());
    reused.setDecibelOffset(3.0f);
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t f = 0; f < frames.size(); ++f) {
            std::copy(frames[f].begin(), frames[f].end(), buffer.begin());
            reused.measurePeaks();
            for (int c = 0; c < 10; ++c) {
                // The second pass takes the candidates the other way round.
                const double f0 = candidates[pass == 0 ? c : 9 - c];
                const double expected = reference(reused, f0);
                EXPECT_NEAR(reused.harmonicScore(f0, 12), expected, 1e-9 * std::fabs(expected))
                    << "frame " << f << ", " << f0 << " Hz";
            }
        }
    }
}

// A frame padded to four times its length or more reads, through the two shorter transforms, the
// power spectrum of the full-length transform: every bin, odd and even, up to float rounding of
// the strongest bin; with the window of the analyser too, frame after frame.
TEST(FrequencyAnalyzer, PaddedFramesReadThePowerOfTheFullTransform)
{
    struct Case
    {
        int points;
        int frame;
    };
    const Case cases[] = {{64, 16}, {4096, 1024}, {8192, 2048}, {8192, 1500}, {32768, 4096}};
    std::uint32_t state = 777u;
    auto noise = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.points << " points, frame " << c.frame);
        ASSERT_TRUE(PaddedPowerSpectrum::suits(c.points, c.frame));
        FloatVector frame(static_cast<size_t>(c.points), 0.0f);
        for (int j = 0; j < c.frame; ++j)
            frame[static_cast<size_t>(j)] =
                static_cast<float>(0.6 * std::sin(0.0731 * j) + 0.2 * std::sin(0.91 * j)) + 0.05f * noise();

        std::unique_ptr<FFT_s> full(createFFT_s(c.points, 0, false));
        FloatVector ccs(static_cast<size_t>(c.points) + 2);
        full->forward(frame.data(), ccs.data());
        std::vector<float> expected(static_cast<size_t>(c.points / 2));
        for (int k = 0; k < c.points / 2; ++k)
            expected[static_cast<size_t>(k)] = std::max(
                ccs[static_cast<size_t>(2 * k)] * ccs[static_cast<size_t>(2 * k)] +
                    ccs[static_cast<size_t>(2 * k + 1)] * ccs[static_cast<size_t>(2 * k + 1)],
                FLT_MIN);
        const float strongest = *std::max_element(expected.begin(), expected.end());

        PaddedPowerSpectrum padded;
        ASSERT_TRUE(padded.init(c.points));
        std::vector<float> power(static_cast<size_t>(c.points / 2), -1.0f);
        padded.power(frame.data(), power.data(), FLT_MIN);
        for (int k = 0; k < c.points / 2; ++k)
            ASSERT_NEAR(power[static_cast<size_t>(k)], expected[static_cast<size_t>(k)], 2e-6f * strongest) << k;
    }
    EXPECT_FALSE(PaddedPowerSpectrum::suits(8192, 2049));
    EXPECT_FALSE(PaddedPowerSpectrum::suits(6000, 1000));

    // Through the analyser: window, padding and transform of each frame as a plain full-length
    // transform of the windowed frame computes them, also after spectrogram columns that clear
    // parts of the frame.
    const int points = 8192;
    const int frameLength = 2048;
    FrequencyAnalyzer analyzer;
    analyzer.init(44100.0, points, frameLength, 6, 0.0);
    std::unique_ptr<FFT_s> full(createFFT_s(points, 0, false));
    std::vector<float> sound(4 * frameLength);
    for (float& v : sound)
        v = noise();
    for (int f = 0; f < 3; ++f) {
        const float* samples = sound.data() + f * frameLength;
        if (f == 1) {
            std::vector<float> rows(64);
            SpectrogramColumnRequest request;
            request.zeroHead = 100;
            request.zeroTail = 1800;
            analyzer.analyzeFrame(samples, rows.data(), request);
        }
        FloatVector windowed(static_cast<size_t>(points), 0.0f);
        for (int j = 0; j < frameLength; ++j)
            windowed[static_cast<size_t>(j)] = samples[j] * analyzer.window()[static_cast<size_t>(j)];
        FloatVector ccs(static_cast<size_t>(points) + 2);
        full->forward(windowed.data(), ccs.data());
        std::vector<float> power(static_cast<size_t>(points / 2));
        analyzer.powerSpectrum(samples, power.data());
        float strongest = 0.0f;
        for (int k = 0; k < points / 2; ++k)
            strongest = std::max(strongest, ccs[static_cast<size_t>(2 * k)] * ccs[static_cast<size_t>(2 * k)] +
                                                ccs[static_cast<size_t>(2 * k + 1)] * ccs[static_cast<size_t>(2 * k + 1)]);
        for (int k = 0; k < points / 2; ++k) {
            const float p = ccs[static_cast<size_t>(2 * k)] * ccs[static_cast<size_t>(2 * k)] +
                            ccs[static_cast<size_t>(2 * k + 1)] * ccs[static_cast<size_t>(2 * k + 1)];
            ASSERT_NEAR(power[static_cast<size_t>(k)], std::max(p, FLT_MIN), 2e-6f * strongest) << "frame " << f << ", bin " << k;
        }
    }
}

} // namespace frequencyAnalyzerTest
