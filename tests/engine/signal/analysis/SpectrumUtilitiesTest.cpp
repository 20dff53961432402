// Cursor snapping over a synthetic spectrum and the analysis array utilities.

#include "engine/signal/analysis/Analyzer.h"
#include "engine/signal/analysis/ArrayUtilities.h"
#include "engine/signal/analysis/SpectrumPeakSnapper.h"
#include "engine/signal/dsp/BinToRowMap.h"
#include "options/LinLogConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace spectrumUtilitiesTest {

// 64 bins of 10 Hz; rows: bins 0..15 one row each, then four bins per row (a crowded top), the
// rows rising with the bins (or falling, mirrored).
struct SnapFixture
{
    FFTPointsBase points;
    std::vector<float> values = std::vector<float>(64, -80.0f);
    BinToRowMap map;

    explicit SnapFixture(bool descending = false)
    {
        points.setSize(1280.0, 128);
        for (int b = 0; b < 64; ++b) {
            const int row = b < 16 ? b : 16 + (b - 16) / 4;
            map.rowOfBin.push_back(descending ? 100 - row : row);
        }
    }
};

TEST(SpectrumPeakSnapper, LoudestBinOfTheCursorsRowIsTaken)
{
    for (bool descending : {false, true}) {
        SnapFixture s(descending);
        s.values[40] = -30.0f; // row 22 holds bins 40..43
        s.values[42] = -10.0f;
        SpectrumPeakSnapper snapper(s.points, s.values.data(), nullptr);
        double row = -1.0;
        float level = 0.0f;
        int offset = 5;
        EXPECT_EQ(snapper.loudestBinAtRow(s.map, 405.0, &row, &level, &offset), 42);
        EXPECT_EQ(row, descending ? 100 - 22 : 22);
        EXPECT_EQ(level, -10.0f);
        EXPECT_EQ(offset, descending ? -1 : 0);

        // Below 0 Hz: bin 0. A flat row: its first bin.
        EXPECT_EQ(snapper.loudestBinAtRow(s.map, -300.0, &row, &level, &offset), 0);
        EXPECT_EQ(snapper.loudestBinAtRow(s.map, 500.0, &row, &level, &offset), 48);
        EXPECT_EQ(snapper.loudestBinAtRow(s.map, 1e9, &row, &level, &offset), 60);

        double frequency = 505.0;
        snapper.snap(s.map, &row, &frequency, &level, false);
        EXPECT_EQ(frequency, 480.0);
        EXPECT_EQ(row, (descending ? 100 - 24 : 24) + offset);
    }
}

TEST(SpectrumPeakSnapper, PeaksAroundABin)
{
    SnapFixture s;
    const float shape[] = {0, 1, 3, 2, 2, 4, 6, 5, 5, 5, 1, 7, 7, 2};
    for (int i = 0; i < 14; ++i)
        s.values[static_cast<size_t>(i)] = shape[i];
    for (int i = 14; i < 64; ++i)
        s.values[static_cast<size_t>(i)] = 0.0f;
    SpectrumPeakSnapper snapper(s.points, s.values.data(), nullptr);
    struct Case
    {
        int bin;
        int lower;
        int upper;
    } cases[] = {
        {2, 2, 2},   // strict maximum
        {6, 6, 6},   // strict maximum
        {4, 2, 6},   // on a flat stretch between two peaks
        {8, 6, 12},  // on a flat shoulder: the next rise to the right climbs to the end of 11..12
        {11, 11, 11}, // plateau top 11..12 bordered by lower values
        {0, 0, 2},
    };
    for (const Case& c : cases) {
        int lower = -1;
        int upper = -1;
        ASSERT_TRUE(snapper.peaksAround(c.bin, &lower, &upper)) << c.bin;
        EXPECT_EQ(lower, c.lower) << c.bin;
        EXPECT_EQ(upper, c.upper) << c.bin;
    }
    s.values[30] = std::numeric_limits<float>::quiet_NaN();
    s.values[31] = std::numeric_limits<float>::infinity();
    int lower = 0;
    int upper = 0;
    EXPECT_FALSE(snapper.peaksAround(30, &lower, &upper));
    EXPECT_FALSE(snapper.peaksAround(31, &lower, &upper));
}

// Snapping to the nearest peak: between two peaks the louder one without a scale, the one nearer
// on screen with a scale; the peak position and level are interpolated.
TEST(SpectrumPeakSnapper, SnapsToTheNearestPeakAndInterpolates)
{
    SnapFixture s;
    // Peaks at 8.25 (level 5) and 13 (level 3); a valley at 10.
    for (int b = 0; b < 64; ++b)
        s.values[static_cast<size_t>(b)] = 0.0f;
    for (int b = 6; b <= 10; ++b)
        s.values[static_cast<size_t>(b)] = static_cast<float>(5.0 - 0.5 * (b - 8.25) * (b - 8.25));
    s.values[11] = 1.5f;
    s.values[12] = 2.5f;
    s.values[13] = 3.0f;
    s.values[14] = 2.5f;
    SpectrumPeakSnapper snapper(s.points, s.values.data(), nullptr);
    double row = 0.0;
    float level = 0.0f;

    double frequency = 80.0; // bin 8, below the interpolated peak
    snapper.snap(s.map, &row, &frequency, &level, true);
    EXPECT_NEAR(frequency, 82.5, 1e-4);
    EXPECT_NEAR(level, 5.0f, 1e-5);
    EXPECT_EQ(row, 8.0);

    frequency = 110.0; // bin 11: between 8 and 13, the louder wins without a scale
    snapper.snap(s.map, &row, &frequency, &level, true);
    EXPECT_NEAR(frequency, 82.5, 1e-4);

    // A linear scale of 1 pixel per Hz: bin 11 (110 Hz) is 30 px from bin 8 and 20 px from bin 13.
    LinLogConverter linear;
    linear.setScaleMode(0, false);
    linear.setRange(0.0, 640.0, false);
    linear.setViewExtent(640);
    SpectrumPeakSnapper scaled(s.points, s.values.data(), &linear);
    frequency = 110.0;
    scaled.snap(s.map, &row, &frequency, &level, true);
    EXPECT_NEAR(frequency, 130.0, 1e-4);
    EXPECT_NEAR(level, 3.0f, 1e-6);
    EXPECT_NEAR(row, linear.toPixelExact(130.0), 1e-9);

    // A value that is not a number: no peak search, the bin's own frequency.
    s.values[40] = std::numeric_limits<float>::quiet_NaN();
    frequency = 401.0;
    snapper.snap(s.map, &row, &frequency, &level, true);
    EXPECT_EQ(frequency, 400.0);

    // A neighbour of the peak that is not a number: the peak bin itself, not interpolated into
    // a frequency and level that are no numbers either.
    s.values[9] = std::numeric_limits<float>::quiet_NaN();
    frequency = 80.0;
    snapper.snap(s.map, &row, &frequency, &level, true);
    EXPECT_EQ(frequency, 80.0);
    EXPECT_EQ(level, s.values[8]);
}

TEST(ArrayUtilities, NormalisationAndShifts)
{
    float a[] = {-2.0f, 1.0f};
    normalizePeak(a, 2, 1.0);
    EXPECT_FLOAT_EQ(a[0], -1.0f);
    EXPECT_FLOAT_EQ(a[1], 0.5f);
    double zeros[] = {0.0, 0.0};
    normalizePeak(zeros, 2, 1.0);
    EXPECT_EQ(zeros[0], 0.0);

    double curve[] = {-170.0, -160.0, -165.0};
    shiftPeakToZero(curve, 3, -150.0);
    EXPECT_EQ(curve[1], -160.0);
    float loud[] = {-30.0f, -12.0f, -40.0f};
    shiftPeakToZero(loud, 3, -150.0);
    EXPECT_EQ(loud[0], -18.0f);
    EXPECT_EQ(loud[1], 0.0f);

    float range[] = {2.0f, 4.0f, 3.0f};
    normalizeRange01(range, 3);
    EXPECT_FLOAT_EQ(range[0], 0.0f);
    EXPECT_FLOAT_EQ(range[1], 1.0f);
    EXPECT_FLOAT_EQ(range[2], 0.5f);
    float flat[] = {7.0f, 7.0f};
    normalizeRange01(flat, 2);
    EXPECT_EQ(flat[1], 0.0f);
}

TEST(ArrayUtilities, DecimalsForStep)
{
    struct Case
    {
        double a;
        double b;
        int decimals;
    } cases[] = {{0, 0.05, 2}, {3, 4, 0}, {1, 1, 0}, {0.5, 0.6, 1}, {10, 0, 0}, {0, 0.001, 3}, {0, 0.0099999999, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(decimalsForStep(c.a, c.b), c.decimals) << c.a << " " << c.b;
}

TEST(ArrayUtilities, ToneBezierAndRainbow)
{
    std::vector<float> tone(100);
    ASSERT_EQ(generateTone(8000.0, 1000.0f, tone.data(), 100, 0.5f, 0.25f), qdk::StsNoErr);
    for (int k = 0; k < 100; ++k)
        ASSERT_NEAR(tone[static_cast<size_t>(k)], 0.5 * std::cos(2.0 * M_PI * 0.125 * k + 0.25), 1e-6);
    EXPECT_LT(generateTone(8000.0, 4000.0f, tone.data(), 100, 0.5f, 0.0f), 0); // at Nyquist
    EXPECT_LT(generateTone(8000.0, 1000.0f, tone.data(), 100, 0.0f, 0.0f), 0);
    std::vector<double> toneD(10);
    ASSERT_EQ(generateTone(8000.0, 500.0, toneD.data(), 10, 2.0, 0.0), qdk::StsNoErr);
    EXPECT_NEAR(toneD[4], 2.0 * std::cos(2.0 * M_PI * 0.0625 * 4), 1e-12);

    const std::array<QPointF, 4> easing = {QPointF(0, 0), QPointF(0.25, 0.1), QPointF(0.25, 1), QPointF(1, 1)};
    EXPECT_EQ(bezierY(easing, 0.0), 0.0);
    EXPECT_EQ(bezierY(easing, 1.0), 1.0);
    EXPECT_NEAR(bezierY(easing, 0.5), 0.125 * 0 + 0.375 * 0.1 + 0.375 * 1 + 0.125 * 1, 1e-12);

    const RgbaF red = rainbowColor(0.0); // p = -0.5: red 1, green sin^2(-pi/6) = 0.25, blue 0.25
    EXPECT_NEAR(red.red, 1.0, 1e-4);
    EXPECT_NEAR(red.green, 0.25, 1e-4);
    EXPECT_NEAR(red.blue, 0.25, 1e-4);
    EXPECT_EQ(red.alpha, 1.0f);
}

// The spline reproduces what a cubic spline can (a straight line exactly, a smooth curve closely)
// and samples it at offset + i / (n - 1).
TEST(ArrayUtilities, CubicBSplineResampling)
{
    FloatVector line(20);
    for (int i = 0; i < 20; ++i)
        line[static_cast<size_t>(i)] = 3.0f + 0.5f * i;
    FloatVector out;
    // 19 samples from index 1 at spacing 1/18: abscissa 0..1 covers them; 37 points.
    resampleCubicBSpline(line, 1, 19, 1.0 / 18.0, out, 37, 0.0);
    ASSERT_EQ(out.size(), 37u);
    for (int i = 0; i < 37; ++i)
        EXPECT_NEAR(out[static_cast<size_t>(i)], 3.5 + 0.5 * (18.0 * i / 36.0), 1e-4) << i;

    FloatVector wave(64);
    for (int i = 0; i < 64; ++i)
        wave[static_cast<size_t>(i)] = static_cast<float>(std::sin(2.0 * M_PI * i / 32.0));
    resampleCubicBSpline(wave, 0, 64, 1.0 / 63.0, out, 200, 0.0);
    // Close inside; near the ends the estimated end derivatives cost some accuracy.
    for (int i = 0; i < 200; ++i) {
        const double tolerance = i > 10 && i < 189 ? 2e-3 : 2e-2;
        EXPECT_NEAR(out[static_cast<size_t>(i)], std::sin(2.0 * M_PI * (63.0 * i / 199.0) / 32.0), tolerance) << i;
    }

    resampleCubicBSpline(wave, 60, 10, 0.1, out, 1, 0.0); // past the source: zeros, n raised to 2
    EXPECT_EQ(std::vector<float>(out.begin(), out.end()), std::vector<float>(2, 0.0f));
}

TEST(ArrayUtilities, RandomDeviceSeedsDiffer)
{
    std::set<std::uint32_t> seeds;
    for (int i = 0; i < 8; ++i)
        seeds.insert(randomDeviceSeed());
    EXPECT_GT(seeds.size(), 4u);
}

} // namespace spectrumUtilitiesTest
