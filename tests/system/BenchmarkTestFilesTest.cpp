// The CPU benchmarks' test sounds: the in-memory source and the generated test files.

#include "system/check/BenchmarkTestFiles.h"
#include "system/check/CpuBenchmark.h"
#include "system/check/SimpleAudioSource.h"

#include "engine/store/database/FileMarker.h"
#include "engine/store/storage/SoundFile.h"
#include "options/ToneGeneratorOptions.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace BenchmarkTestFilesTestDetail {

// A 16-bit stereo WAV whose left channel holds i / 2048 and right channel (i + 2) / 2048.
QString writeStereo(const QTemporaryDir& dir, int frames)
{
    const QString path = dir.filePath(QStringLiteral("stereo.wav"));
    SoundFile file;
    file.info().channels = 2;
    file.info().samplerate = 48000;
    file.info().format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // A fatal assertion cannot be used in a function that returns a value, so a failure is
    // recorded here and the helper goes on.
    EXPECT_TRUE(file.open(path, SoundFile::WriteMode));
    // Samples are interleaved: frame i has its left value at 2i and its right value at 2i + 1.
    std::vector<float> both(std::size_t(2 * frames));
    for (int i = 0; i < frames; ++i) {
        // Steps of 1 / 2048 are 16 steps of a 16-bit sample, so the values survive the file
        // without rounding, and the largest, 1001 / 2048, stays clear of clipping.
        both[std::size_t(2 * i)] = float(i % 1000) / 2048.f;
        both[std::size_t(2 * i + 1)] = float(i % 1000 + 2) / 2048.f;
    }
    file.writef_float(both.data(), frames);
    file.close();
    return path;
}

TEST(SimpleAudioSource, AStereoFileBecomesTheMeanOfItsChannelsAndReadsWithZerosOutside)
{
    QTemporaryDir dir;
    SimpleAudioSource source;
    EXPECT_FALSE(source.load(dir.filePath(QStringLiteral("missing.wav"))));
    EXPECT_EQ(source.frameCount(), 0);

    ASSERT_TRUE(source.load(writeStereo(dir, 1000)));
    ASSERT_EQ(source.frameCount(), 1000);
    EXPECT_EQ(source.sampleRate(), 48000);
    // Frame 10 holds 10 / 2048 and 12 / 2048, whose mean is 11 / 2048. In general frame i becomes
    // (i + 1) / 2048.
    EXPECT_FLOAT_EQ(source.samples()[10], 11.f / 2048.f);
    int rate = 0, channels = 0, bits = 0;
    bool isFloat = true;
    EXPECT_TRUE(source.soundFileFormat(&rate, &channels, &bits, &isFloat));
    EXPECT_EQ(channels, 2); // the file's, before the mix-down
    EXPECT_EQ(bits, 16);
    EXPECT_FALSE(isFloat);

    float buffer[20];
    // Starting at -10, the first ten values lie before the sound and are zero; buffer[10] is frame
    // 0 and buffer[19] is frame 9.
    source.readFrames(buffer, -10, 20, true, false);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(buffer[i], 0.f);
    EXPECT_FLOAT_EQ(buffer[10], 1.f / 2048.f);
    EXPECT_FLOAT_EQ(buffer[19], 10.f / 2048.f);
    // buffer[4] is frame 999, the last one, and buffer[5] is already past the end.
    source.readFrames(buffer, 995, 20, true, false);
    EXPECT_FLOAT_EQ(buffer[4], 1000.f / 2048.f);
    EXPECT_EQ(buffer[5], 0.f);
    source.readFrames(buffer, 2000, 20, true, false);
    EXPECT_EQ(buffer[0], 0.f);
    EXPECT_EQ(buffer[19], 0.f);

    // The ten frames from 990 reach the end exactly: the position is moved to 1000 through the
    // reference, and the result is false because nothing is left to play.
    int position = 990;
    EXPECT_FALSE(source.readForPlayback(buffer, 10, position));
    EXPECT_EQ(position, 1000);

    // A length beyond the loaded sound is cut to its 1000 frames; a shorter one is taken as it is.
    EXPECT_EQ(source.setLength(5000), 1000);
    EXPECT_EQ(source.setLength(300), 300);
    EXPECT_EQ(source.samples().size(), 1000u); // nothing freed
    // buffer[5] is frame 300, the first beyond the shortened length. It reads as zero although its
    // sample is still in memory.
    source.readFrames(buffer, 295, 10, true, false);
    EXPECT_EQ(buffer[5], 0.f);

    // A file the sound-file library cannot read, without a converter: refused, the sound kept.
    const QString text = dir.filePath(QStringLiteral("notes.wav"));
    QFile bad(text);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a sound file");
    bad.close();
    EXPECT_FALSE(source.load(text));
    EXPECT_EQ(source.samples().size(), 1000u);
}

// Keeps each message in order so that the tests can tell from them which path was taken, and
// reports itself as running throughout, so the benchmark is never told to stop.
class Recorder : public CpuBenchmark::Client
{
public:
    QStringList texts;
    void addText(const QString& text) override { texts << text; }
    bool isRunning() override { return true; }
};

TEST(BenchmarkTestFiles, AMissingTestFileIsGeneratedOnceWithItsStepMarkers)
{
    QTemporaryDir dir;
    Recorder client;
    CpuBenchmark benchmark;
    benchmark.client = &client;
    benchmark.pitchTestSeconds = 2.0;
    // The folder "samples" does not exist yet, so preparing the file has to create it as well.
    benchmark.pitchTestFile = dir.filePath(QStringLiteral("samples/P01_slowRisingPitch.wav"));
    // True selects the pitch file and its settings; false, used in the last test, selects the FFT
    // file.
    ASSERT_TRUE(benchmark.prepareTestFile(true));
    ASSERT_EQ(client.texts.size(), 2);
    EXPECT_EQ(client.texts[0], QStringLiteral("Generating new test file '%1' ...\n").arg(benchmark.pitchTestFile));
    EXPECT_TRUE(client.texts[1].startsWith(QStringLiteral("Generated 2 s of sound in "))) << client.texts[1].toStdString();
    ASSERT_TRUE(benchmark.source);
    EXPECT_EQ(benchmark.source->sampleRate(), 44100);
    // 2 s at 44100 frames a second make 88200, with one frame allowed for rounding.
    EXPECT_NEAR(benchmark.source->frameCount(), 88200, 1);
    int channels = 0, bits = 0;
    // Values that are not wanted may be passed as null.
    benchmark.source->soundFileFormat(nullptr, &channels, &bits, nullptr);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(bits, 16);

    // The sound is not silent, and the comment carries the step markers' settings document.
    float peak = 0.f;
    for (float x : benchmark.source->samples())
        peak = std::max(peak, std::abs(x));
    EXPECT_GT(peak, 0.01f);
    SoundFile file;
    ASSERT_TRUE(file.open(benchmark.pitchTestFile, SoundFile::ReadMode));
    const QString comment = QString::fromStdString(file.commentString());
    EXPECT_TRUE(comment.contains(QStringLiteral("releaseVersion=\"7\""))) << comment.left(300).toStdString();
    EXPECT_GE(comment.count(QStringLiteral("A2")), 1) << comment.left(600).toStdString();
    file.close();

    // The next run only loads it.
    client.texts.clear();
    ASSERT_TRUE(benchmark.prepareTestFile(true));
    // A single loading message in place of the two above shows that nothing was generated again.
    EXPECT_EQ(client.texts, QStringList{QStringLiteral("Loading existing file '%1'.\n").arg(benchmark.pitchTestFile)});
}

TEST(BenchmarkTestFiles, TheFftProfileStepsEverySemitoneOverNineOctaves)
{
    const Options::ToneGeneratorOptions& profile = fftTestProfile();
    // The two ends are a factor of 512 = 2^9 apart, which is nine octaves or 9 * 12 = 108
    // semitones.
    EXPECT_NEAR(profile.fundamentalFrom, 16.35, 0.01);
    EXPECT_NEAR(profile.fundamentalTo, 8372.02, 0.01);
    EXPECT_EQ(&profile, &fftTestProfile());
    // The profile is one shared object, so the test shortens a copy and leaves the original
    // untouched for other users.
    Options::ToneGeneratorOptions shortOne = profile;
    shortOne.duration = 1.0;
    std::vector<float> samples;
    FileMarkerData markers;
    const double ms = renderToneProfile(shortOne, samples, 1024, nullptr, 44100, 0, &markers);
    EXPECT_GT(ms, 0.0);
    // The length may miss one second by up to 1024 samples, the same figure that is handed to the
    // renderer above.
    EXPECT_NEAR(double(samples.size()), 44100.0, 1024.0);
    // One marker a step: 108 semitones make 109 notes; the first starts at 0, the last ends at 1 s.
    std::vector<const FileMarker*> steps;
    // Markers without text are not steps and are left out of the count.
    for (const FileMarker& m : markers.markers)
        if (!m.text.empty())
            steps.push_back(&m);
    ASSERT_EQ(steps.size(), 109u);
    EXPECT_NE(steps.front()->text.find(L"1"), std::wstring::npos);
}

TEST(BenchmarkTestFiles, ATestFileThatCannotBeWrittenStopsTheBenchmarkWithAnError)
{
    QTemporaryDir dir;
    // A plain file takes the folder's name, so the folder cannot be created and writing the sound
    // fails whatever rights the user has.
    QFile blocker(dir.filePath(QStringLiteral("samples")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    Recorder client;
    CpuBenchmark benchmark;
    benchmark.client = &client;
    benchmark.fftTestSeconds = 0.5;
    benchmark.fftTestFile = dir.filePath(QStringLiteral("samples/P02_ascendingSteps.wav"));
    EXPECT_FALSE(benchmark.prepareTestFile(false));
    ASSERT_EQ(client.texts.size(), 2);
    EXPECT_EQ(client.texts[1],
              QStringLiteral("Error: the test file '%1' could not be written.\n").arg(benchmark.fftTestFile));
    // After the failure no source is left behind that a benchmark could go on to use.
    EXPECT_FALSE(benchmark.source);
}

} // namespace BenchmarkTestFilesTestDetail
