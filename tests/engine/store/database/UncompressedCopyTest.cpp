// Uncompressed copies of imported sound files in the cache folder.
#include "DatabaseTestUtil.h"
#include "fakes/FakeCacheGenerator.h"

#include "engine/store/database/CacheFileStore.h"
#include "engine/store/database/CacheMediaDecoder.h"
#include "engine/store/database/MarkerDB.h"
#include "engine/store/database/MediaConverter.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sndfile.h>

#include <cmath>
#include <vector>

namespace uncompressed_test {

// A sine of 440 Hz, written by the sound-file library in the given format.
bool writeSine(const QString& path, int format, int frames, int channels, const char* comment, int rate = 44100)
{
    // libsndfile expects a zeroed structure before the fields are set.
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!f)
        return false;
    // Set before any samples are written, so that it can go in front of the audio data.
    if (comment)
        sf_set_string(f, SF_STR_COMMENT, comment);
    // Samples are interleaved: frame i of channel c sits at i * channels + c, and all channels
    // carry the same wave.
    std::vector<float> buffer(static_cast<std::size_t>(frames * channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            buffer[static_cast<std::size_t>(i * channels + c)] =
                0.5f * static_cast<float>(std::sin(2 * M_PI * 440.0 * i / 44100.0));
    // Counts frames, not single samples, so a stereo file of 30000 frames returns 30000.
    const sf_count_t written = sf_writef_float(f, buffer.data(), frames);
    sf_close(f);
    return written == frames;
}

// What a test compares about a written copy. A file that cannot be opened leaves the zeros and the
// empty comment, which then fail the comparisons.
struct CopyInfo
{
    int format = 0;
    sf_count_t frames = 0;
    int channels = 0;
    std::string comment;
    // The largest absolute sample over all frames and channels.
    float firstPeak = 0;
};

CopyInfo inspect(const QString& path)
{
    CopyInfo result;
    SF_INFO info{};
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!f)
        return result;
    result.format = info.format;
    result.frames = info.frames;
    result.channels = info.channels;
    // The pointer is null without a comment and belongs to the open file, so the text is copied
    // before sf_close.
    if (const char* c = sf_get_string(f, SF_STR_COMMENT))
        result.comment = c;
    std::vector<float> buffer(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(f, buffer.data(), info.frames);
    for (float v : buffer)
        result.firstPeak = std::max(result.firstPeak, std::fabs(v));
    sf_close(f);
    return result;
}

// Stands in for the external converter: records its calls and writes a short 16-bit WAV.
class FakeConverter : public MediaConverter
{
public:
    // Reports the same values for every file without reading it, so a test can recognise them in a
    // result: a FLAC sine has no video, yet hasVideo comes back true.
    bool probeMediaFile(const QString& path, ProbeResult& result) override
    {
        probed << path;
        result.duration = 2.5;
        result.hasVideo = true;
        result.width = 640;
        result.height = 360;
        return true;
    }
    // Records the call even when it is told to fail, and then writes nothing. Otherwise the target
    // gets 1000 mono frames, a length none of the test sources has, which identifies a copy made
    // here.
    bool convertFile(const QString& source, const QString& target, double duration, WaveViewLoadListener*,
                     const QStringList&) override
    {
        converted << source;
        lastDuration = duration;
        return fail ? false : writeSine(target, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1000, 1, nullptr);
    }

    QStringList probed;
    QStringList converted;
    double lastDuration = 0;
    bool fail = false;
};

// Gives each test its own database, cache folder and sound folder, with the store wired to the
// fake converter. Tests either go through open, as a session would, or build a CacheFileRecord
// themselves when they need to look at its state afterwards.
class UncompressedCopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        log = std::make_unique<dbtest::LogCapture>(dir.filePath(QStringLiteral("test.log")));
        ASSERT_TRUE(db.openOrCreateFileMarkerDB(dir.filePath(QStringLiteral("hxMetaData.db")).toStdWString()));
        // The cache lies beside the sounds folder, so copies and sources never share a folder.
        store.setBaseFolder(dir.filePath(QStringLiteral("temp")));
        store.setMediaConverter(&converter);
        QDir().mkpath(dir.filePath(QStringLiteral("sounds")));
    }

    QString soundPath(const QString& name) { return dir.filePath(QStringLiteral("sounds/") + name); }

    // Opens the file the way the file manager does through a session's record.
    bool open(const QString& path, FakeLoadListener& progress, MediaDecoder::Result& result)
    {
        // A new record and decoder for each call, so a copy reused by a second open must have been
        // found through the store and the database, not through leftover objects.
        CacheFileRecord record(QString(), &store, &db);
        CacheMediaDecoder decoder(store, record);
        return decoder.prepareUncompressed(path, &progress, true, result);
    }

    // Declared first and so destroyed last: the log, database and store are gone before the folder
    // is removed. The store comes after the database and converter it points to for the same
    // reason.
    QTemporaryDir dir;
    std::unique_ptr<dbtest::LogCapture> log;
    MarkerDB db;
    FakeConverter converter;
    CacheFileStore store{&db};
};

} // namespace uncompressed_test

using uncompressed_test::UncompressedCopyTest;

TEST_F(UncompressedCopyTest, FlacOpenedTwiceIsDecodedOnceAndAgainAfterItChanged)
{
    const QString flac = soundPath(QStringLiteral("song.flac"));
    ASSERT_TRUE(uncompressed_test::writeSine(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 30000, 2, "settings text"));

    FakeLoadListener first;
    MediaDecoder::Result result;
    ASSERT_TRUE(open(flac, first, result));
    EXPECT_EQ(first.lastStringId, 67u);
    EXPECT_DOUBLE_EQ(first.lastPercent, 100.0);
    EXPECT_TRUE(result.uncompressedPath.startsWith(store.cacheFolder()));
    EXPECT_TRUE(result.uncompressedPath.endsWith(QStringLiteral(".wav")));
    EXPECT_EQ(result.settingsXml, "settings text");
    EXPECT_TRUE(result.hasVideo);  // what the probe said
    EXPECT_DOUBLE_EQ(result.durationSeconds, 2.5);
    EXPECT_EQ(result.bitsPerSample, 0);
    const uncompressed_test::CopyInfo copy = uncompressed_test::inspect(result.uncompressedPath);
    EXPECT_EQ(copy.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // All 30000 source frames are there; the fake converter would have left 1000.
    EXPECT_EQ(copy.frames, 30000);
    EXPECT_EQ(copy.channels, 2);
    EXPECT_EQ(copy.comment, "settings text");
    // The sine has an amplitude of 0.5, so the peak shows that the samples were neither rescaled
    // nor clipped.
    EXPECT_NEAR(copy.firstPeak, 0.5f, 0.01f);
    EXPECT_TRUE(converter.converted.isEmpty());
    const QDateTime written = QFileInfo(result.uncompressedPath).lastModified();

    FakeLoadListener second;
    MediaDecoder::Result again;
    ASSERT_TRUE(open(flac, second, again));
    EXPECT_EQ(second.starts, 0);  // nothing decoded
    EXPECT_EQ(again.uncompressedPath, result.uncompressedPath);
    // An unchanged modification time shows that the copy was not rewritten in place.
    EXPECT_EQ(QFileInfo(again.uncompressedPath).lastModified(), written);

    // A new modification time: the old copy goes and the file is decoded again.
    {
        QFile f(flac);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Only the time stamp moves, a minute ahead; the sound data stays the same. That alone
        // must make the existing copy count as outdated.
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    }
    FakeLoadListener third;
    MediaDecoder::Result fresh;
    ASSERT_TRUE(open(flac, third, fresh));
    EXPECT_EQ(third.lastStringId, 67u);
    // Exactly one deletion over all three opens, so the second open did not remove the copy
    // either.
    EXPECT_EQ(log->count(QStringLiteral("Deleted file '") + result.uncompressedPath + QStringLiteral("'.")), 1);
    EXPECT_TRUE(QFileInfo::exists(fresh.uncompressedPath));
    EXPECT_EQ(log->errorCount(), 0);
}

TEST_F(UncompressedCopyTest, OggCommentIsKeptInTheCopy)
{
    const QString ogg = soundPath(QStringLiteral("voice.ogg"));
    // Markup with quotes and braces, to show that the text passes unaltered from the source into
    // both the result and the copy.
    const char* comment = "<Harmexa><FileMarkers tag=\"{1}\"/></Harmexa>";
    ASSERT_TRUE(uncompressed_test::writeSine(ogg, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 20000, 1, comment));
    FakeLoadListener progress;
    MediaDecoder::Result result;
    ASSERT_TRUE(open(ogg, progress, result));
    EXPECT_EQ(result.settingsXml, comment);
    EXPECT_EQ(uncompressed_test::inspect(result.uncompressedPath).comment, comment);
    EXPECT_TRUE(converter.converted.isEmpty());
}

// A compressed file whose rate the program cannot analyse is not decoded by the sound-file
// library (the converter's copy is checked when it is opened); the log names the rate.
TEST_F(UncompressedCopyTest, ARateOutsideTheAnalysedRangeIsNotDecodedByTheLibrary)
{
    const QString flac = soundPath(QStringLiteral("low.flac"));
    // The library itself can write and read 500 Hz, so the refusal below comes from the store's
    // own check.
    ASSERT_TRUE(uncompressed_test::writeSine(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 3000, 1, nullptr, 500));
    const QString target = dir.filePath(QStringLiteral("copy.wav"));
    EXPECT_FALSE(store.decodeWithSoundFileLibrary(flac, target, nullptr, nullptr, nullptr));
    // The refusal must not leave a partly written target behind.
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(log->count(QStringLiteral("a sample rate of 500 Hz")), 1);

    FakeLoadListener progress;
    MediaDecoder::Result result;
    ASSERT_TRUE(open(flac, progress, result));
    // The open still succeeds, because the refused file goes to the converter, exactly once.
    EXPECT_EQ(converter.converted, QStringList{flac});
}

TEST_F(UncompressedCopyTest, UpperCaseSuffixAndOtherFormatsGoToTheConverter)
{
    // Same format as the lower-case .ogg that the library decodes in the test above; only the case
    // of the suffix sends this one to the converter.
    const QString ogg = soundPath(QStringLiteral("song.OGG"));
    ASSERT_TRUE(uncompressed_test::writeSine(ogg, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 20000, 1, nullptr));
    FakeLoadListener progress;
    MediaDecoder::Result result;
    ASSERT_TRUE(open(ogg, progress, result));
    ASSERT_EQ(converter.converted.size(), 1);
    EXPECT_EQ(converter.converted[0], ogg);
    // The duration found by the probe is handed on to the conversion.
    EXPECT_DOUBLE_EQ(converter.lastDuration, 2.5);
    EXPECT_EQ(progress.starts, 0);
    // 1000 frames instead of the source's 20000 prove that the copy is the converter's.
    EXPECT_EQ(uncompressed_test::inspect(result.uncompressedPath).frames, 1000);

    // A failing conversion leaves no copy.
    const QString video = soundPath(QStringLiteral("clip.mp4"));
    {
        QFile f(video);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not really a video");
    }
    converter.fail = true;
    // Built directly instead of through open, so that the path and the uncompressedOk flag can be
    // checked after the failure.
    CacheFileRecord record(video, &store, &db);
    record.ensureNames();
    EXPECT_FALSE(store.prepareUncompressed(record, &progress, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(QFileInfo::exists(record.uncompressedPath()));
    EXPECT_FALSE(record.uncompressedOk);
}

TEST_F(UncompressedCopyTest, CancelledDecodeReturnsFalseAndLeavesNoCopy)
{
    const QString flac = soundPath(QStringLiteral("long.flac"));
    ASSERT_TRUE(uncompressed_test::writeSine(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 100000, 1, nullptr));
    CacheFileRecord record(flac, &store, &db);
    record.ensureNames();
    FakeLoadListener progress;
    // Makes the listener cancel while the decode is under way, so a partial copy may already exist
    // and has to be removed.
    progress.cancelAt = 20;
    EXPECT_FALSE(store.prepareUncompressed(record, &progress, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(QFileInfo::exists(record.uncompressedPath()));
    EXPECT_FALSE(record.uncompressedOk);
    EXPECT_TRUE(converter.converted.isEmpty());  // a cancel is not handed to the converter
    // The database must not record a size for the abandoned copy, or a later open could take it
    // for a finished one.
    EXPECT_EQ(db.connection()->exec_int("SELECT uncompressed_size FROM cache_files WHERE file_id=" +
                                        std::to_string(record.fileId)),
              0);
}

TEST_F(UncompressedCopyTest, CopyWrittenWhileSavingIsRegisteredAndReusedAtOnce)
{
    const QString saved = soundPath(QStringLiteral("export.flac"));
    ASSERT_TRUE(uncompressed_test::writeSine(saved, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 5000, 1, nullptr));
    CacheFileRecord record(saved, &store, &db);
    const QString copy = record.newUncompressedPath();
    ASSERT_FALSE(copy.isEmpty());
    // Nothing has been decoded yet, so the cache folder may not exist, and sf_open does not create
    // folders.
    ASSERT_TRUE(CacheFileStore::makePrivateFolder(store.cacheFolder()));
    // Plays the part of a save that writes the copy along with the exported file; registering
    // comes after, once the copy is complete.
    ASSERT_TRUE(uncompressed_test::writeSine(copy, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 5000, 1, nullptr));
    ASSERT_TRUE(record.registerUncompressed(true));
    EXPECT_TRUE(record.uncompressedOk);

    FakeLoadListener progress;
    MediaDecoder::Result result;
    ASSERT_TRUE(open(saved, progress, result));
    // No decode started and the path is the registered one, so open, with its own new record,
    // found the copy through the database.
    EXPECT_EQ(progress.starts, 0);
    EXPECT_EQ(result.uncompressedPath, copy);

    // Same file and database, but without a store there is no cache to register in, so the call
    // reports failure.
    CacheFileRecord noStore(saved, nullptr, &db);
    EXPECT_FALSE(noStore.registerUncompressed(true));
}
