// Gaussian smoothing and the spectral peak finder on synthetic spectra with known peaks.

#include "AnalysisTestSignals.h"

#include "engine/signal/analysis/FrequencyAnalyzer.h"
#include "engine/signal/analysis/GaussFilter.h"
#include "engine/signal/analysis/SpectralPeakFinder.h"
#include "options/AnalyzerData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace spectralPeaksTest {

using namespace analysisTestSignals;

TEST(GaussFilter, WidthFollowsSigma)
{
    struct Case
    {
        double sigma;
        int width;
        int expected;
    } cases[] = {{2.0, 0, 13}, {2.0, 12, 13}, {2.0, 13, 13}, {0.5, 0, 5}, {0.3, 0, 3}, {1.0, 4, 5}};
    for (const Case& c : cases) {
        GaussFilter filter;
        filter.setSigma(c.sigma, c.width);
        EXPECT_EQ(filter.width(), c.expected) << c.sigma << " " << c.width;
        EXPECT_EQ(filter.kernelF().size(), static_cast<size_t>(c.expected));
    }
    GaussFilter off;
    off.setSigma(0.0, 5);
    EXPECT_TRUE(off.kernel().empty());
}

TEST(GaussFilter, KernelIsTheNormalisedGaussian)
{
    GaussFilter filter;
    filter.setSigma(1.0, 3);
    const double e = std::exp(-0.5);
    const double sum = 1.0 + 2.0 * e;
    ASSERT_EQ(filter.kernel().size(), 3u);
    EXPECT_NEAR(filter.kernel()[0], e / sum, 1e-15);
    EXPECT_NEAR(filter.kernel()[1], 1.0 / sum, 1e-15);
    EXPECT_NEAR(filter.kernel()[2], e / sum, 1e-15);
}

// Against a direct convolution of the input reflected at both ends (without the edge element).
TEST(GaussFilter, SmoothsWithReflectionAtTheEnds)
{
    GaussFilter filter;
    filter.setSigma(2.0, 0);
    const int k = filter.width();
    const int h = k / 2;
    for (int n : {12, 13, 50, 200}) {
        const auto input = whiteNoise(n, 1.0, static_cast<std::uint32_t>(n));
        FloatVector work;
        FloatVector output;
        filter.apply(input.data(), n, work, output);
        ASSERT_EQ(output.size(), static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            double expected = 0.0;
            for (int t = 0; t < k; ++t) {
                int j = i - h + t;
                if (j < 0)
                    j = -j;
                if (j >= n)
                    j = 2 * (n - 1) - j;
                expected += filter.kernel()[t] * input[static_cast<size_t>(j)];
            }
            ASSERT_NEAR(output[static_cast<size_t>(i)], expected, 1e-5) << "n " << n << " i " << i;
        }
    }
    std::vector<float> constant(40, 3.25f);
    FloatVector work;
    FloatVector output;
    filter.apply(constant.data(), 40, work, output);
    for (float v : output)
        EXPECT_NEAR(v, 3.25f, 1e-5f);
    // Too short for the kernel: a copy.
    filter.apply(constant.data(), 5, work, output);
    EXPECT_EQ(std::vector<float>(output.begin(), output.end()), std::vector<float>(5, 3.25f));
}

// A spectrum of 1024 bins at 10 Hz per bin with parabolic peaks at known fractional bins.
struct SyntheticSpectrum
{
    FFTPointsBase points;
    FloatVector values;

    SyntheticSpectrum()
    {
        points.setSize(20480.0, 2048);
        values.assign(1024 + 4, 1e-6f);
    }
    // A peak of height a at bin position c: a - s (k - c)^2 on the three bins around it.
    void addPeak(double c, double a, double s = 0.2)
    {
        const int k0 = static_cast<int>(std::lround(c));
        for (int k = k0 - 1; k <= k0 + 1; ++k)
            values[static_cast<size_t>(k)] = static_cast<float>(a - s * (k - c) * (k - c));
    }
};

TEST(SpectralPeakFinder, ScanInterpolatesPeaksBetweenBins)
{
    SyntheticSpectrum s;
    s.addPeak(20.3, 1.0);
    s.addPeak(100.0, 4.0);
    s.addPeak(300.75, 2.0);
    s.addPeak(700.4, 0.5);
    std::vector<std::pair<float, float>> peaks;
    findSpectralPeaks(s.values.data(), s.points, 1, 1023, 0.01f, peaks, 50.0f, 5000.0f, 0);
    ASSERT_EQ(peaks.size(), 3u); // 7004 Hz is beyond the maximum frequency
    EXPECT_NEAR(peaks[0].first, 203.0, 1e-3);
    EXPECT_NEAR(peaks[0].second, 1.0, 1e-5);
    EXPECT_NEAR(peaks[1].first, 1000.0, 1e-3);
    EXPECT_NEAR(peaks[2].first, 3007.5, 1e-3);
    EXPECT_NEAR(peaks[2].second, 2.0, 1e-5);

    std::vector<std::pair<float, float>> limited;
    findSpectralPeaks(s.values.data(), s.points, 1, 1023, 0.01f, limited, 50.0f, 5000.0f, 2);
    EXPECT_EQ(limited.size(), 2u);

    findStrongestPeaks(s.values.data(), s.points, 1, 1023, 0.01f, 0.0f, 10000.0f, 3, peaks);
    ASSERT_EQ(peaks.size(), 3u);
    EXPECT_NEAR(peaks[0].first, 1000.0, 1e-3);
    EXPECT_NEAR(peaks[1].first, 3007.5, 1e-3);
    EXPECT_NEAR(peaks[2].first, 203.0, 1e-3);
}

TEST(SpectralPeakFinder, EdgesOfTheScan)
{
    SyntheticSpectrum s;
    // Exactly on the frequency limits (bins 5 and 500 at 10 Hz): both reported.
    s.addPeak(5.0, 1.0);
    s.addPeak(500.0, 1.0);
    std::vector<std::pair<float, float>> peaks;
    findSpectralPeaks(s.values.data(), s.points, 1, 1023, 0.01f, peaks, 50.0f, 5000.0f, 0);
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_EQ(peaks[0].first, 50.0f);
    EXPECT_EQ(peaks[1].first, 5000.0f);

    // Rising to the last searched bin: a peak there, not interpolated.
    SyntheticSpectrum rising;
    for (int k = 0; k < 1024; ++k)
        rising.values[static_cast<size_t>(k)] = 0.1f + k * 0.001f;
    findSpectralPeaks(rising.values.data(), rising.points, 1, 1023, 0.01f, peaks = {}, 0.0f, 20000.0f, 0);
    ASSERT_EQ(peaks.size(), 1u);
    EXPECT_EQ(peaks[0].first, 10230.0f);
    EXPECT_EQ(peaks[0].second, rising.values[1023]);
}

// The finder on an analyser's spectrum: it searches only the power values, reports display levels,
// zeroes the items it has no peak for and leaves them alone for spectra shorter than 64 values.
TEST(SpectralPeakFinder, FindsTheStrongestPeaksOfAnAnalysedFrame)
{
    const double rate = 44100.0;
    const int points = 4096;
    FrequencyAnalyzer analyzer;
    analyzer.init(rate, points, points, 2, 0.0);
    analyzer.setDisplayRange(0.0, 100.0);
    const double f = 93 * rate / points;
    const auto tone = cosine(f, rate, points, 0.1); // -20 dB
    analyzer.analyzePower(tone.data());

    SpectralPeakFinder finder(analyzer.fftPoints(), analyzer.intensityConverter(), nullptr);
    Options::AnalyzerData settings;
    settings.numSpectrogramPeaks = 3;
    finder.applySettings(settings);
    EXPECT_EQ(finder.numPeaks(), 3);
    EXPECT_FLOAT_EQ(finder.threshold(), static_cast<float>(analyzer.intensityConverter()->decibelsToPower(-60.0)));
    EXPECT_FLOAT_EQ(finder.radius(), 100.0f);
    EXPECT_EQ(finder.smoother().width(), 2 * static_cast<int>(std::ceil(3 * 100.0 * points / rate)) + 1);

    SpectralPeakItem items[3];
    items[1].frequency = 5.0f;
    items[2].level = 7.0f;
    finder.findPeaks(analyzer.spectrum(), 0, items);
    EXPECT_NEAR(items[0].frequency, f, 0.5);
    EXPECT_NEAR(items[0].level, 0.8, 0.002);
    EXPECT_EQ(items[1].frequency, 0.0f);
    EXPECT_EQ(items[2].level, 0.0f);

    // With smoothing the peak stays at the tone (the smoothed curve is symmetric around it).
    settings.useSmoothedCurvesForPeaks = true;
    settings.smoothedCurveRadiusHz = 30.0;
    finder.applySettings(settings);
    finder.findPeaks(analyzer.spectrum(), 0, items);
    EXPECT_NEAR(items[0].frequency, f, 1.0);
    EXPECT_LT(items[0].level, 0.8);

    FloatVector tooShort(63, 1.0f);
    items[0].frequency = 42.0f;
    finder.findPeaks(tooShort, 0, items);
    EXPECT_EQ(items[0].frequency, 42.0f);

    // A smoothing radius far beyond the spectrum gives a kernel no wider than the spectrum.
    settings.smoothedCurveRadiusHz = 1e7;
    finder.applySettings(settings);
    EXPECT_LE(finder.smoother().width(), points / 2);
    EXPECT_EQ(finder.smoother().width() % 2, 1);
}

} // namespace spectralPeaksTest
