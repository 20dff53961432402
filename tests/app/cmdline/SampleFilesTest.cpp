// The sample files of "/install", read back through libsndfile: lengths, format, every click at
// its beat with its note and its end at a zero crossing, and the two crossing tones.
#include "app/cmdline/SampleFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sndfile.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace SampleFilesTests
{

constexpr double kQuantum = 1.0 / 32768.0;

struct Sound
{
    SF_INFO info{};
    std::vector<double> samples;
};

Sound readSound(const QString& path)
{
    Sound sound;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &sound.info);
    if (!file)
        return sound;
    sound.samples.resize(static_cast<size_t>(sound.info.frames * sound.info.channels));
    sf_readf_double(file, sound.samples.data(), sound.info.frames);
    sf_close(file);
    return sound;
}

double tempered(int semitonesFromA4)
{
    return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}

// Zero crossings per second of one channel over [first, first + 44100) halved: the frequency.
double frequencyAround(const Sound& sound, int channel, int first)
{
    const int channels = sound.info.channels;
    int crossings = 0;
    for (int i = first + 1; i < first + 44100; ++i) {
        const double a = sound.samples[static_cast<size_t>((i - 1) * channels + channel)];
        const double b = sound.samples[static_cast<size_t>(i * channels + channel)];
        if ((a < 0) != (b < 0))
            ++crossings;
    }
    return crossings / 2.0;
}

class SampleFilesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        installSampleFiles((folder->path() + QStringLiteral("/Sample Files/new")).toStdWString());
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }
    static QString pathOf(int index)
    {
        return folder->path() + QStringLiteral("/Sample Files/new/") + QString::fromStdWString(sampleFileNames()[index]);
    }
    static QTemporaryDir* folder;
};

QTemporaryDir* SampleFilesTest::folder = nullptr;

// Every beat starts a burst of the accent (D#6, beats 0, 4, 8, ...) or the beat note (G#5), at
// least the click length long, ending before the first sample of the other sign; silence follows.
TEST_F(SampleFilesTest, ClickTracksHaveTheirBeatsNotesAndLengths)
{
    struct Case
    {
        int index;
        int clickFrames;
    };
    for (const Case& c : {Case{0, 441}, Case{1, 882}}) {
        SCOPED_TRACE(c.index);
        const Sound sound = readSound(pathOf(c.index));
        ASSERT_EQ(sound.info.frames, 1323000);
        EXPECT_EQ(sound.info.channels, 1);
        EXPECT_EQ(sound.info.samplerate, 44100);
        EXPECT_EQ(sound.info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
        int clicks = 0;
        for (int k = 0; k < 120; ++k) {
            const double hz = k % 4 == 0 ? tempered(18) : tempered(11);
            const double step = 2 * std::numbers::pi * hz / 44100;
            const int start = k * 11025;
            int end = c.clickFrames;
            const double last = std::sin((c.clickFrames - 1) * step);
            while (std::sin(end * step) * last >= 0)
                ++end;
            bool matches = true;
            for (int i = 0; i < end && matches; ++i)
                matches = std::abs(sound.samples[start + i] - 0.9 * std::sin(i * step)) <= 2 * kQuantum;
            for (int i = start + end; i < start + 11025 && matches; ++i)
                matches = sound.samples[i] == 0.0;
            if (matches)
                ++clicks;
            else
                ADD_FAILURE() << "beat " << k;
        }
        EXPECT_EQ(clicks, 120);
    }
}

TEST_F(SampleFilesTest, CrossingTonesGlideThroughTheSteadyTone)
{
    const Sound sound = readSound(pathOf(2));
    ASSERT_EQ(sound.info.frames, 2646000);
    EXPECT_EQ(sound.info.channels, 2);
    EXPECT_EQ(sound.info.samplerate, 44100);
    EXPECT_EQ(sound.info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    EXPECT_NEAR(sound.samples[0], 0.9, 2 * kQuantum);
    EXPECT_NEAR(sound.samples[1], 0.0, 2 * kQuantum);
    for (const int i : {1, 100, 44100, 1323000, 2645999})
        EXPECT_NEAR(sound.samples[2 * i], 0.9 * std::cos(2 * std::numbers::pi * 440 * i / 44100), 2 * kQuantum) << i;
    // The right channel starts near G#4, passes A4 in the middle and ends near A#4.
    const double g = tempered(-1), b = tempered(1);
    EXPECT_NEAR(frequencyAround(sound, 1, 0), g + (b - g) / 120, 1.5);
    EXPECT_NEAR(frequencyAround(sound, 1, 1323000 - 22050), (g + b) / 2, 1.5);
    EXPECT_NEAR(frequencyAround(sound, 1, 2646000 - 44100), b - (b - g) / 120, 1.5);
    EXPECT_NEAR(frequencyAround(sound, 0, 1000000), 440.0, 1.0);
}

// Files of the same names are overwritten; a folder that cannot be made leaves nothing behind.
TEST(SampleFiles, OverwritesOldFilesAndSkipsAnUnwritableFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString old = dir.filePath(QStringLiteral("04a_clickTrack10.flac"));
    {
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    writeClickTrack(old.toStdWString(), 0.01, 1.0);
    const Sound sound = readSound(old);
    EXPECT_EQ(sound.info.frames, 44100);

    const QString blocker = dir.filePath(QStringLiteral("plain-file"));
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    writeClickTrack((blocker + QStringLiteral("/x.flac")).toStdWString(), 0.01, 1.0);
    EXPECT_FALSE(QFileInfo::exists(blocker + QStringLiteral("/x.flac")));
}

TEST(SampleFiles, AToneBurstStopsAtTheEndOfTheBuffer)
{
    std::vector<double> samples(10, -5.0);
    writeToneBurst(20, 1.0, 0.01, samples, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(samples[i], -5.0);
    for (int i = 4; i < 10; ++i)
        EXPECT_NEAR(samples[i], std::sin((i - 4) * 0.01), 1e-9);
    // A short burst goes on to the zero crossing and no further.
    std::vector<double> longer(100, -5.0);
    writeToneBurst(3, 1.0, 0.3, longer, 0);
    for (int i = 0; i <= 10; ++i)
        EXPECT_NEAR(longer[i], std::sin(i * 0.3), 1e-9) << i;
    EXPECT_EQ(longer[11], -5.0);
}

} // namespace SampleFilesTests
