#include "engine/audio-io/playback/SignalGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace SignalGeneratorTestDetail {
// Distance of two sawtooth values, where -1 and +1 are the same point of the ramp.
double rampDistance(double a, double b)
{
    const double d = std::fabs(a - b);
    return std::min(d, std::fabs(2.0 - d));
}

TEST(SignalGenerator, SawtoothRunsAtItsFrequencyFromMinusToPlusAmplitude)
{
    SignalGenerator generator;
    generator.setFormat(48000, 80);
    generator.setSignal(15.0, 0.5);
    ASSERT_NE(generator.format(), nullptr);
    EXPECT_EQ(generator.format()->sampleRate, 48000);
    EXPECT_EQ(generator.format()->channels, 1);
    EXPECT_EQ(generator.format()->bitsPerSample, 32);
    EXPECT_EQ(generator.latencyMs(), 80);
    EXPECT_EQ(generator.framesPerBuffer(), 0);

    std::vector<float> samples(48000);
    EXPECT_TRUE(generator.read(samples.data(), 48000, 48000));
    for (size_t i = 0; i < samples.size(); ++i) {
        const double d = 15.0 * static_cast<double>(i) / 48000.0;
        ASSERT_LT(rampDistance(samples[i], 2.0 * (d - std::floor(d + 0.5))), 1e-5) << i;
        ASSERT_GE(samples[i], -1.0f);
        ASSERT_LE(samples[i], 1.0f);
    }
    // 15 rising ramps per second: a drop from near +1 to near -1 at every half-period crossing.
    int drops = 0;
    for (size_t i = 1; i < samples.size(); ++i)
        drops += samples[i] < samples[i - 1] - 1.0f;
    EXPECT_EQ(drops, 15);
}

TEST(SignalGenerator, KeepsItsPeriodOverHoursAndRestartsWithANewSignal)
{
    SignalGenerator generator;
    generator.setFormat(44100, 100);
    generator.setSignal(15.0, 0.5);
    // An hour in blocks; the phase is never reduced, so the ramp stays where it belongs (an
    // error of 1e-3 here is 30 microseconds of drift).
    std::vector<float> block(44100);
    for (int second = 0; second < 3600; ++second)
        generator.read(block.data(), 44100, 44100);
    const double firstD = 15.0 * 3599;
    EXPECT_LT(rampDistance(block.front(), 2.0 * (firstD - std::floor(firstD + 0.5))), 1e-3);
    const double lastD = 15.0 * (3599.0 + 44099.0 / 44100.0);
    EXPECT_LT(rampDistance(block.back(), 2.0 * (lastD - std::floor(lastD + 0.5))), 1e-3);

    generator.setSignal(100.0, 0.5);
    generator.read(block.data(), 4, 4);
    EXPECT_EQ(block[0], 0.0f);
    EXPECT_NEAR(block[1], 2.0 * 100.0 / 44100.0, 1e-6);
}

TEST(SignalGenerator, NonPositivePhaseRatioStaysFinite)
{
    SignalGenerator generator;
    generator.setFormat(48000, 80);
    generator.setSignal(15.0, 0.0);
    std::vector<float> samples(256);
    generator.read(samples.data(), 256, 256);
    for (float v : samples)
        ASSERT_TRUE(std::isfinite(v));
}

} // namespace SignalGeneratorTestDetail
