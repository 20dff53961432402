#include "NetTestSupport.h"
#include "net/FFmpegProcessConverter.h"

#include "engine/store/storage/SoundFile.h"

#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using nettest::RecordingListener;

namespace {

class MediaConverterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        FFmpegProcessConverter::toolFolder = dir.path();  // holds no tools: PATH finds Debian's
    }
    void TearDown() override { FFmpegProcessConverter::toolFolder.clear(); }
    QString file(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

TEST_F(MediaConverterTest, MatroskaAudioBecomesAWavFileOfTheSameLengthWithRisingProgress)
{
    const QString source = file(QStringLiteral("tone.mka"));
    ASSERT_TRUE(nettest::makeMedia(source, 3.0, 44100));
    const QString target = file(QStringLiteral("tone.wav"));
    RecordingListener listener;

    ASSERT_TRUE(FFmpegProcessConverter::convertFile(source, target, 3.0, &listener, {}));

    SoundFile out;
    ASSERT_TRUE(out.open(target, SoundFile::ReadMode));
    EXPECT_EQ(out.sampleRate(), 44100);
    EXPECT_LE(std::llabs(out.frames() - 3 * 44100), 1);
    ASSERT_EQ(listener.texts.size(), 1u);
    EXPECT_EQ(listener.texts[0], QStringLiteral("Converting audio file"));
    ASSERT_FALSE(listener.values.empty());
    for (size_t i = 1; i < listener.values.size(); ++i)
        EXPECT_GT(std::round(listener.values[i]), std::round(listener.values[i - 1]));
    EXPECT_NEAR(listener.values.back(), 100.0, 1.0);
}

TEST_F(MediaConverterTest, ExtraArgumentsReachTheOutputSide)
{
    const QString source = file(QStringLiteral("tone.mka"));
    ASSERT_TRUE(nettest::makeMedia(source, 1.0, 44100));
    const QString target = file(QStringLiteral("tone.wav"));
    ASSERT_TRUE(FFmpegProcessConverter::convertFile(source, target, 1.0, nullptr,
                                                    {QStringLiteral("-ar"), QStringLiteral("8000")}));
    SoundFile out;
    ASSERT_TRUE(out.open(target, SoundFile::ReadMode));
    EXPECT_EQ(out.sampleRate(), 8000);
}

TEST_F(MediaConverterTest, CancelKillsTheToolAndRemovesTheTarget)
{
    const QString source = file(QStringLiteral("long.mka"));
    ASSERT_TRUE(nettest::makeMedia(source, 20.0, 8000));
    const QString target = file(QStringLiteral("long.wav"));
    RecordingListener listener;
    listener.cancelAfter = 1;

    // Decoding at the pace of playback keeps the tool running until the cancel.
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(FFmpegProcessConverter::convertFile(source, target, 20.0, &listener,
                                                     {QStringLiteral("-af"), QStringLiteral("arealtime")}));
    EXPECT_TRUE(listener.cancelled);
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(MediaConverterTest, MissingToolOrBadInputGivesFalseAndNoFile)
{
    const QString target = file(QStringLiteral("out.wav"));
    const QString source = file(QStringLiteral("tone.mka"));
    ASSERT_TRUE(nettest::makeMedia(source, 1.0, 8000));
    {
        nettest::ScopedPath noTools(QFile::encodeName(dir.path()));
        EXPECT_TRUE(FFmpegProcessConverter::executablePath(false).isEmpty());
        EXPECT_FALSE(FFmpegProcessConverter::convertFile(source, target, 1.0, nullptr, {}));
        EXPECT_FALSE(QFileInfo::exists(target));
        double seconds = -1.0;
        bool video = true;
        EXPECT_FALSE(FFmpegProcessConverter::probeFile(source, &seconds, &video, nullptr, nullptr));
        EXPECT_EQ(seconds, 0.0);
        EXPECT_FALSE(video);
        EXPECT_EQ(FFmpegProcessConverter::versionText(), QStringLiteral("ERROR: could not find ffmpeg exe"));
    }
    const QString broken = file(QStringLiteral("broken.m4a"));
    QFile text(broken);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("this is no media file\n");
    text.close();
    EXPECT_FALSE(FFmpegProcessConverter::convertFile(broken, target, 1.0, nullptr, {}));
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(MediaConverterTest, SourceNamesAreLocalFilesNotProtocols)
{
    // "concat:" would make ffmpeg read two other files; the converter takes the name as a file.
    const QString a = file(QStringLiteral("a.wav")), b = file(QStringLiteral("b.wav"));
    ASSERT_TRUE(nettest::makeMedia(a, 1.0, 8000));
    ASSERT_TRUE(nettest::makeMedia(b, 1.0, 8000));
    const QString target = file(QStringLiteral("out.wav"));
    EXPECT_FALSE(FFmpegProcessConverter::convertFile(QStringLiteral("concat:%1|%2").arg(a, b), target, 2.0, nullptr, {}));
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(MediaConverterTest, ProbeReportsDurationAndTheFirstVideoStreamSize)
{
    const QString video = file(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(nettest::makeMedia(video, 2.0, 44100, 160, 120));
    double seconds = 0.0;
    bool hasVideo = false;
    int width = -1, height = -1;
    ASSERT_TRUE(FFmpegProcessConverter::probeFile(video, &seconds, &hasVideo, &width, &height));
    EXPECT_NEAR(seconds, 2.0, 0.1);
    EXPECT_TRUE(hasVideo);
    EXPECT_EQ(width, 160);
    EXPECT_EQ(height, 120);

    const QString audio = file(QStringLiteral("tone.m4a"));
    ASSERT_TRUE(nettest::makeMedia(audio, 1.0, 44100));
    width = height = -7;
    ASSERT_TRUE(FFmpegProcessConverter::probeFile(audio, &seconds, &hasVideo, &width, &height));
    EXPECT_NEAR(seconds, 1.0, 0.1);
    EXPECT_FALSE(hasVideo);
    EXPECT_EQ(width, -7);
    EXPECT_EQ(height, -7);

    EXPECT_FALSE(FFmpegProcessConverter::probeFile(file(QStringLiteral("absent.mp4")), &seconds, &hasVideo, &width, &height));
}

TEST(MediaConverterProgress, ReportsOncePerWholePercentUnclamped)
{
    struct Case
    {
        double duration;
        const char* text;
        std::vector<double> expected;
    };
    const Case cases[] = {
        // 10 s: 0.4 % rounds to 0 and is not passed; 1.5 % rounds to 2.
        {10.0, "out_time_ms=40000\nout_time_ms=150000\nout_time_ms=160000\n", {1.5}},
        // Not a number reads as 0; a line with two "=" is skipped; the key is case-sensitive.
        {1.0, "out_time_ms=abc\nout_time_ms=1=2\nOUT_TIME_MS=500000\nout_time_ms= 20000 \n", {2.0}},
        // Past the end is passed on as it is.
        {1.0, "out_time_ms=1500000", {150.0}},
        {0.0, "out_time_ms=1500000", {}},
    };
    for (const Case& c : cases) {
        RecordingListener listener;
        FFmpegProcessConverter converter(&listener, c.duration);
        converter.handleProgressText(QString::fromLatin1(c.text));
        EXPECT_EQ(listener.values, c.expected) << c.text;
    }
}

TEST(MediaConverterExtensions, TheListHoldsEveryReadableExtensionOnce)
{
    std::set<QString> extensions{QStringLiteral("wav"), QStringLiteral("xyz")};
    FFmpegProcessConverter::addSupportedExtensions(extensions);
    EXPECT_EQ(extensions.size(), 68u);
    for (const char* e : {"m4a", "mp4", "webm", "302", "wve", "s16be"})
        EXPECT_EQ(extensions.count(QString::fromLatin1(e)), 1u) << e;
}

} // namespace
