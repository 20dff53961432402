/*
 * Checks the gain tables used for fades against the raised-cosine formula, computed here on its
 * own in double precision. The float and double tables and the functions that compute gains
 * directly are all held to that one reference, so they must agree with each other as well. A table
 * is one run of 2n gains, fade-out first and fade-in second, and its stereo form repeats each gain
 * for both channels. Further checks cover when a table is rebuilt and what a length of zero leaves
 * behind.
 */
#include "engine/store/audio/FadeCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace FadeCurveTestDetail {
// Dividing by 2n - 1, the last index, makes both ends exactly full gain and the halves mirror
// images. For n = 2 the four gains are 1, 0.25, 0.25 and 1; for n = 1 both are 1.
double hannComplement(int n, int i)
{
    return 0.5 + 0.5 * std::cos(2.0 * std::numbers::pi * i / (2.0 * n - 1.0));
}

TEST(FadeCurve, HoldsFadeOutThenFadeInHalvesOfTheRaisedCosine)
{
    for (int n : {1, 2, 64, 2400}) {
        SCOPED_TRACE(n);
        FadeCurve curve;
        curve.build(n);
        ASSERT_EQ(curve.count, n);
        ASSERT_EQ(curve.curve.size(), static_cast<size_t>(2 * n));
        ASSERT_EQ(curve.stereoCurve.size(), static_cast<size_t>(4 * n));
        for (int i = 0; i < 2 * n; ++i) {
            ASSERT_NEAR(curve.curve[static_cast<size_t>(i)], hannComplement(n, i), 1e-6);
            ASSERT_EQ(curve.stereoCurve[static_cast<size_t>(2 * i)], curve.curve[static_cast<size_t>(i)]);
            ASSERT_EQ(curve.stereoCurve[static_cast<size_t>(2 * i + 1)], curve.curve[static_cast<size_t>(i)]);
        }
        // The fade-out starts at full gain, the fade-in ends there, and the two halves mirror.
        EXPECT_FLOAT_EQ(curve.curve.front(), 1.0f);
        EXPECT_NEAR(curve.curve.back(), 1.0f, 1e-6);
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(curve.curve[static_cast<size_t>(i)], curve.curve[static_cast<size_t>(2 * n - 1 - i)], 1e-6);
        // Very short fades do not get near silence: the inner gain is 1 for n = 1 and 0.25 for n =
        // 2.
        if (n > 2) {
            EXPECT_LT(curve.curve[static_cast<size_t>(n - 1)], 0.01f);
            for (int i = 1; i < n; ++i)
                ASSERT_LE(curve.curve[static_cast<size_t>(i)], curve.curve[static_cast<size_t>(i - 1)]);
        }
    }
}

TEST(FadeCurve, RebuildsOnlyForANewLength)
{
    FadeCurve curve;
    curve.build(16);
    const float* before = curve.curve.data();
    // A marker no real gain can equal: it survives the second build(16) only if the table is left
    // alone, and the new length must overwrite it.
    curve.curve[3] = 42.0f;
    curve.build(16);
    EXPECT_EQ(curve.curve.data(), before);
    EXPECT_EQ(curve.curve[3], 42.0f);
    curve.build(8);
    EXPECT_EQ(curve.curve.size(), 16u);
    EXPECT_NEAR(curve.curve[3], hannComplement(8, 3), 1e-6);
    // Length zero is valid and leaves both tables empty, so there is no gain to index.
    curve.build(0);
    EXPECT_TRUE(curve.curve.empty());
    EXPECT_TRUE(curve.stereoCurve.empty());
}

TEST(FadeCurve, DoublePrecisionTableMatchesTheFormula)
{
    FadeCurve64 curve;
    curve.build(100);
    ASSERT_EQ(curve.curve.size(), 200u);
    for (int i = 0; i < 200; ++i)
        ASSERT_DOUBLE_EQ(curve.curve[static_cast<size_t>(i)], hannComplement(100, i));
}

TEST(RaisedCosineGains, MonoAndStereoGainsOfEitherHalf)
{
    const int n = 50;
    // Two starts lie in the fade-out half and two in the fade-in half; with 20 gains each, none of
    // the runs crosses the middle at 50.
    for (int start : {0, 10, n, n + 7}) {
        SCOPED_TRACE(start);
        std::vector<float> mono(20);
        raisedCosineGains(n, mono.data(), start, 20);
        for (int i = 0; i < 20; ++i)
            ASSERT_NEAR(mono[static_cast<size_t>(i)], hannComplement(n, start + i), 1e-7);
        // In place: the stereo spreading may start from the mono gains in the same buffer.
        std::vector<float> stereo(40, -1.0f);
        raisedCosineGainsStereo(n, stereo.data(), start, 20);
        for (int i = 0; i < 20; ++i) {
            ASSERT_EQ(stereo[static_cast<size_t>(2 * i)], mono[static_cast<size_t>(i)]);
            ASSERT_EQ(stereo[static_cast<size_t>(2 * i + 1)], mono[static_cast<size_t>(i)]);
        }
    }
}

} // namespace FadeCurveTestDetail
