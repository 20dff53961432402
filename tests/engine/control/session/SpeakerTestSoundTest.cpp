// The generated speaker-test sound: a tone on the left channel, then on the right.
#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(SpeakerTestSound, IsAToneOnTheLeftThenOnTheRight)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(QD_SPEAKER_TEST_FILE, SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_OGG);
    EXPECT_EQ(info.channels, 2);
    std::vector<float> frames(std::size_t(info.frames) * 2);
    EXPECT_EQ(sf_readf_float(file, frames.data(), info.frames), info.frames);
    sf_close(file);
    ASSERT_NEAR(double(info.frames) / info.samplerate, 2.0, 0.01);

    // RMS of each channel in each half: the tone at -12 dBFS (sine RMS -15 dBFS) in one channel only.
    const sf_count_t half = info.frames / 2;
    double energy[2][2] = {{0, 0}, {0, 0}};
    for (sf_count_t i = 0; i < info.frames; ++i) {
        for (int channel = 0; channel < 2; ++channel) {
            const double v = frames[std::size_t(i) * 2 + std::size_t(channel)];
            energy[i < half ? 0 : 1][channel] += v * v;
        }
    }
    const double expectedRms = std::pow(10.0, -12.0 / 20.0) / std::sqrt(2.0);
    EXPECT_NEAR(std::sqrt(energy[0][0] / double(half)), expectedRms, 0.02);
    EXPECT_NEAR(std::sqrt(energy[1][1] / double(half)), expectedRms, 0.02);
    EXPECT_LT(std::sqrt(energy[0][1] / double(half)), 0.005);
    EXPECT_LT(std::sqrt(energy[1][0] / double(half)), 0.005);
    // Faded in: the first frames are nearly silent.
    EXPECT_LT(std::fabs(frames[2 * 10]), 0.01f);
}
