// Saving a session's edited sound as WAV, FLAC, Ogg and MP3: the files open in the sound-file
// library with the session's samples and settings text, and a save that fails (read-only folder,
// full disk, failed rename, cancel) leaves the user's file and the session's sound as they were.
#include "engine/store/database/CacheFileStore.h"
#include "engine/store/database/CacheMediaDecoder.h"
#include "engine/store/database/MarkerDB.h"
#include "engine/store/storage/FileManager.h"
#include "engine/store/storage/SoundFileEncoders.h"
#include "engine/store/storage/SoundFileReader.h"
#include "../database/DatabaseTestUtil.h"
#include "../database/fakes/FakeCacheGenerator.h"
#include "SmallVolume.h"
#include "StorageTestSupport.h"
#include "fakes/FakeDeviceOptions.h"
#include "foundation/IO.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace SoundSaveTest {

using StorageTest::wide;

constexpr int kRate = 44100;
constexpr int kFrames = 60000;
const FrameRange kCut{10000, 20000};

// Stereo: a 440 Hz sine of 0.5 on the left, 0.25 of 660 Hz on the right (channel order shows).
std::vector<float> original()
{
    std::vector<float> v(static_cast<size_t>(kFrames) * 2);
    for (int i = 0; i < kFrames; ++i) {
        v[2 * i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 440.0 * i / kRate));
        v[2 * i + 1] = static_cast<float>(0.25 * std::sin(2 * M_PI * 660.0 * i / kRate));
    }
    return v;
}

// The original without the cut range.
std::vector<float> edited()
{
    std::vector<float> all = original();
    all.erase(all.begin() + 2 * kCut.start, all.begin() + 2 * kCut.end);
    return all;
}

double rms(const std::vector<float>& v, int channel, size_t fromFrame, size_t toFrame)
{
    double sum = 0.0;
    for (size_t i = fromFrame; i < toFrame; ++i)
        sum += static_cast<double>(v[2 * i + channel]) * v[2 * i + channel];
    return std::sqrt(sum / static_cast<double>(toFrame - fromFrame));
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

std::string commentOf(const QString& path)
{
    SoundFile f;
    return f.open(path, SoundFile::ReadMode) ? f.commentString() : std::string("<cannot open>");
}

class SaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        log = std::make_unique<dbtest::LogCapture>(dir.filePath(QStringLiteral("test.log")));
        ASSERT_TRUE(db.openOrCreateFileMarkerDB(dir.filePath(QStringLiteral("hxMetaData.db")).toStdWString()));
        store.setBaseFolder(dir.filePath(QStringLiteral("cache")));
        QDir().mkpath(dir.filePath(QStringLiteral("sounds")));
    }

    // A session on a float WAV at path, with a range deleted and the deleted frames kept as
    // undo data.
    std::unique_ptr<FileManager> editedSession(const QString& path)
    {
        auto fm = std::make_unique<FileManager>(&options);
        fm->createTempFolder(wide(dir.filePath(QStringLiteral("tmp/kelmar-qmwp-Temp/"))));
        if (!QFileInfo::exists(path) &&
            !StorageTest::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, original()))
            return nullptr;
        if (!fm->openForReading(wide(path), true, nullptr, nullptr, nullptr))
            return nullptr;
        DataManager& list = fm->dataManager();
        undoId = list.registerCommand(nullptr, kCut.end);
        list.main.removeRange(kCut, &list.commandList(undoId), false);
        return fm;
    }

    static std::vector<float> sessionFrames(FileManager& fm)
    {
        std::vector<float> v(static_cast<size_t>(fm.frameCount()) * 2);
        fm.readFrames(v.data(), 0, fm.frameCount(), false, false);
        return v;
    }

    // The frames undo would put back, read through the command's own list.
    std::vector<float> undoFrames(FileManager& fm)
    {
        const BlockList& list = fm.dataManager().commandList(undoId);
        std::vector<float> v(static_cast<size_t>(kCut.end - kCut.start) * 2);
        float* out = v.data();
        fm.walkBlocks(list, kCut.start, kCut.end - kCut.start, false, [&](SoundFile& file, int k) {
            file.readf_float(out, k);
            out += static_cast<size_t>(k) * 2;
        });
        return v;
    }

    std::vector<float> cutFrames() const
    {
        const std::vector<float> all = original();
        return std::vector<float>(all.begin() + 2 * kCut.start, all.begin() + 2 * kCut.end);
    }

    QString sound(const QString& name) const { return dir.filePath(QStringLiteral("sounds/") + name); }

    QTemporaryDir dir;
    std::unique_ptr<dbtest::LogCapture> log;
    FakeDeviceOptions options{kRate, BitDepthType::Float32, ChannelFormat::Stereo};
    MarkerDB db;
    CacheFileStore store{&db};
    int undoId = -1;
};

// WAV over the opened file, beside it, and into a folder that does not exist yet: the target
// holds the edited sound and the settings text, the opened file is untouched unless it was the
// target, no temporary file stays behind, and undo still finds the deleted frames.
TEST_F(SaveTest, WavHoldsTheEditedSoundAndUndoKeepsItsFrames)
{
    struct Case {
        const char* target;
        bool ownFile;
    };
    const Case cases[] = {{"take.wav", true}, {"copy.wav", false}, {"new/folder/copy.wav", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        QDir(dir.filePath(QStringLiteral("sounds"))).removeRecursively();
        QDir().mkpath(dir.filePath(QStringLiteral("sounds")));
        const QString source = sound(QStringLiteral("take.wav"));
        auto fm = editedSession(source);
        ASSERT_TRUE(fm);
        const QByteArray before = fileBytes(source);
        const QString target = sound(QString::fromLatin1(c.target));

        ASSERT_TRUE(fm->save(c.ownFile ? std::wstring() : wide(target), nullptr, nullptr, "<SessionData tag=\"1\"/>"));

        SF_INFO info{};
        EXPECT_EQ(StorageTest::readSoundFile(target, &info), edited());
        EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        EXPECT_EQ(commentOf(target), "<SessionData tag=\"1\"/>");
        if (!c.ownFile) {
            EXPECT_EQ(fileBytes(source), before);
        }
        EXPECT_EQ(QString::fromStdWString(fm->path()), target);
        EXPECT_EQ(QString::fromStdWString(fm->findEntry(fm->sourceFileNumber()).path), target);
        EXPECT_EQ(sessionFrames(*fm), edited());
        EXPECT_EQ(undoFrames(*fm), cutFrames());
        QStringList expectedEntries{QFileInfo(target).fileName()};
        if (QFileInfo(target).dir() == QFileInfo(source).dir())
            expectedEntries << QStringLiteral("take.wav");
        expectedEntries.removeDuplicates();
        expectedEntries.sort();
        EXPECT_EQ(folderEntries(QFileInfo(target).absolutePath()), expectedEntries);

        // The saved file takes further edits and saves again over itself.
        fm->dataManager().main.removeRange({0, 1000}, nullptr, false);
        ASSERT_TRUE(fm->save(std::wstring(), nullptr, nullptr, std::string()));
        const std::vector<float> again = edited();
        EXPECT_EQ(StorageTest::readSoundFile(target), std::vector<float>(again.begin() + 2000, again.end()));
        fm.reset();
        EXPECT_TRUE(QFileInfo::exists(target)) << "the saved file is the user's, not a temporary one";
    }
}

// A session without sound only takes the path.
TEST_F(SaveTest, ASessionWithoutSoundOnlyTakesThePath)
{
    FileManager fm(&options);
    EXPECT_TRUE(fm.save(wide(sound(QStringLiteral("later.wav"))), nullptr, nullptr, std::string()));
    EXPECT_EQ(QString::fromStdWString(fm.path()), sound(QStringLiteral("later.wav")));
    EXPECT_FALSE(QFileInfo::exists(sound(QStringLiteral("later.wav"))));
}

// FLAC, Ogg and MP3: the target opens in the sound-file library with the session's length and
// levels per channel, FLAC and Ogg carry the settings text, the session goes on reading the same
// sound from its WAV copy in the cache, and the file opens again through the program's own path.
TEST_F(SaveTest, CompressedFormatsOpenWithTheSessionsSound)
{
    struct Case {
        const char* name;
        int majorFormat;
        int frameTolerance;
        double sampleTolerance; // < 0: compare levels only
        bool comment;
    };
    const Case cases[] = {
        {"take.flac", SF_FORMAT_FLAC, 0, 1.0 / 16000, true},
        {"take.ogg", SF_FORMAT_OGG, 0, -1, true},
        {"take.oga", SF_FORMAT_OGG, 0, -1, true},
        {"take.mp3", SF_FORMAT_MPEG, 2 * 1152, -1, false},
    };
    const std::vector<float> expected = edited();
    const int frames = static_cast<int>(expected.size() / 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = sound(QStringLiteral("take.wav"));
        QFile::remove(source);
        auto fm = editedSession(source);
        ASSERT_TRUE(fm);
        const QString target = sound(QString::fromLatin1(c.name));
        CacheFileRecord record(target, &store, &db);
        FakeLoadListener progress;
        ASSERT_TRUE(fm->save(wide(target), &record, &progress, "<SessionData tag=\"2\"/>"));
        EXPECT_EQ(progress.lastStringId, 62u);
        EXPECT_DOUBLE_EQ(progress.lastPercent, 100.0);

        SF_INFO info{};
        const std::vector<float> decoded = StorageTest::readSoundFile(target, &info);
        EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, c.majorFormat);
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.samplerate, kRate);
        EXPECT_NEAR(static_cast<double>(info.frames), frames, c.frameTolerance);
        ASSERT_GE(decoded.size(), static_cast<size_t>(2 * (frames - c.frameTolerance)));
        if (c.sampleTolerance > 0) {
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_NEAR(decoded[i], expected[i], c.sampleTolerance) << "sample " << i;
        } else {
            // Lossy: the levels of the two channels survive, in their order.
            const size_t a = 5000;
            const size_t b = static_cast<size_t>(frames) - 5000;
            EXPECT_NEAR(rms(decoded, 0, a, b), rms(expected, 0, a, b), 0.05 * rms(expected, 0, a, b));
            EXPECT_NEAR(rms(decoded, 1, a, b), rms(expected, 1, a, b), 0.05 * rms(expected, 1, a, b));
        }
        if (c.comment) {
            EXPECT_EQ(commentOf(target), "<SessionData tag=\"2\"/>");
        }

        EXPECT_EQ(QString::fromStdWString(fm->path()), target);
        const SoundFileEntry& copy = fm->findEntry(fm->sourceFileNumber());
        EXPECT_TRUE(copy.converted);
        EXPECT_EQ(QString::fromStdWString(copy.path), record.uncompressedPath());
        EXPECT_TRUE(QString::fromStdWString(copy.path).startsWith(store.cacheFolder()));
        EXPECT_EQ(sessionFrames(*fm), expected);
        EXPECT_EQ(undoFrames(*fm), cutFrames());
        QStringList entries{QStringLiteral("take.wav"), QString::fromLatin1(c.name)};
        entries.sort();
        EXPECT_EQ(folderEntries(dir.filePath(QStringLiteral("sounds"))), entries);

        // Opened again as a user would: through the decoder of the recordings' cache.
        FileManager reopened(&options);
        CacheFileRecord again(target, &store, &db);
        CacheMediaDecoder decoder(store, again);
        std::string xml;
        ASSERT_TRUE(reopened.openForReading(wide(target), true, &decoder, nullptr, &xml));
        EXPECT_NEAR(reopened.frameCount(), frames, c.frameTolerance);
        EXPECT_EQ(reopened.channelCount(), 2);
        QFile::remove(target);
    }
}

// A suffix the program cannot write fails without writing anything.
TEST_F(SaveTest, AnUnknownSuffixIsRefused)
{
    auto fm = editedSession(sound(QStringLiteral("take.wav")));
    ASSERT_TRUE(fm);
    CacheFileRecord record(sound(QStringLiteral("take.aiff")), &store, &db);
    EXPECT_FALSE(fm->save(wide(sound(QStringLiteral("take.aiff"))), &record, nullptr, std::string()));
    EXPECT_EQ(folderEntries(dir.filePath(QStringLiteral("sounds"))), QStringList{QStringLiteral("take.wav")});
    EXPECT_EQ(sessionFrames(*fm), edited());
}

// What a failing save must leave: the user's file byte for byte, nothing else in its folder, the
// session's path and sound; and the sound can still be saved elsewhere.
void expectNothingLost(SaveTest& test, FileManager& fm, const QString& folder, const QByteArray& before,
                       const QStringList& entries, const QString& rescue)
{
    EXPECT_EQ(fileBytes(folder + QStringLiteral("/take.wav")), before);
    EXPECT_EQ(folderEntries(folder), entries);
    EXPECT_EQ(QString::fromStdWString(fm.path()), folder + QStringLiteral("/take.wav"));
    std::vector<float> frames(static_cast<size_t>(fm.frameCount()) * 2);
    fm.readFrames(frames.data(), 0, fm.frameCount(), false, false);
    EXPECT_EQ(frames, edited());
    ASSERT_TRUE(fm.save(rescue.toStdWString(), nullptr, nullptr, std::string()));
    EXPECT_EQ(StorageTest::readSoundFile(rescue), edited());
    (void)test;
}

// A read-only folder and a full disk: every save into them fails with a message and loses
// nothing.
TEST_F(SaveTest, AReadOnlyFolderOrAFullDiskLosesNothing)
{
    enum class Trouble { ReadOnly, Full };
    for (const Trouble trouble : {Trouble::ReadOnly, Trouble::Full}) {
        for (const char* name : {"take.wav", "take.flac", "take.mp3"}) {
            SCOPED_TRACE(std::string(trouble == Trouble::Full ? "full disk, " : "read-only, ") + name);
            const QString folder = dir.filePath(QStringLiteral("vault"));
            StorageTest::SmallVolume volume(folder, 1024);
            if (trouble == Trouble::Full && !volume.available())
                GTEST_SKIP() << "a full disk needs a small tmpfs, which needs root or password-less sudo";
            const QString source = folder + QStringLiteral("/take.wav");
            auto fm = editedSession(source);
            ASSERT_TRUE(fm);
            if (trouble == Trouble::Full) {
                ASSERT_TRUE(volume.fill(0));
            } else if (volume.available()) {
                ASSERT_TRUE(volume.remountReadOnly());
            } else {
                ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
            }
            const QByteArray before = fileBytes(source);
            const QStringList entries = folderEntries(folder);
            const int errorsBefore = log->errorCount();

            CacheFileRecord record(folder + QLatin1Char('/') + QString::fromLatin1(name), &store, &db);
            EXPECT_FALSE(fm->save(record.path.toStdWString(), &record, nullptr, "<SessionData/>"));
            EXPECT_GT(log->errorCount(), errorsBefore) << "the failure is reported";
            expectNothingLost(*this, *fm, folder, before, entries,
                              dir.filePath(QStringLiteral("rescue-%1.wav").arg(QString::fromLatin1(name))));
            fm.reset();
            if (!volume.available())
                ::chmod(QFile::encodeName(folder).constData(), 0755);
            QDir(folder).removeRecursively();
        }
    }
}

// A save that runs out of room (a file-size limit standing in for a full disk) says why, naming
// the file it could not write.
TEST_F(SaveTest, ASaveThatRunsOutOfRoomSaysWhyAndWhere)
{
    const QString folder = dir.filePath(QStringLiteral("room"));
    ASSERT_TRUE(QDir().mkpath(folder));
    auto fm = editedSession(folder + QStringLiteral("/take.wav"));
    ASSERT_TRUE(fm);
    const QString target = folder + QStringLiteral("/saved.wav");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{8192, 8192};
        setrlimit(RLIMIT_FSIZE, &limit);
        int code = 0;
        if (fm->save(wide(target), nullptr, nullptr, std::string()))
            code |= 1;
        const QString problem = fm->lastSaveProblem();
        if (!problem.contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
            code |= 2;
        if (!problem.startsWith(QStringLiteral("\"%1\" could not be saved").arg(target)))
            code |= 4;
        if (!problem.contains(QStringLiteral("the folder \"%1\" refused the file \".saved.wav.").arg(folder)))
            code |= 8;
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: reported success, 2: no reason given, 4: the file saved not named, 8: the folder not named";
    EXPECT_TRUE(fm->lastSaveProblem().isEmpty()) << "nothing failed in this process";
}

// A rename that fails at the very end leaves the user's file as it was; the session reads its
// sound from the new file, which goes away with the session, and a later save succeeds.
TEST_F(SaveTest, AFailedRenameKeepsTheOriginal)
{
    const QString source = sound(QStringLiteral("take.wav"));
    auto fm = editedSession(source);
    ASSERT_TRUE(fm);
    const QByteArray before = fileBytes(source);
    IO::setRenameSyscallForTests([](const char*, const char*, bool) {
        errno = EIO;
        return -1;
    });
    const bool saved = fm->save(std::wstring(), nullptr, nullptr, std::string());
    IO::setRenameSyscallForTests(nullptr);
    EXPECT_FALSE(saved);
    EXPECT_EQ(fileBytes(source), before);
    EXPECT_EQ(sessionFrames(*fm), edited());
    EXPECT_EQ(undoFrames(*fm), cutFrames());

    ASSERT_TRUE(fm->save(std::wstring(), nullptr, nullptr, std::string()));
    EXPECT_EQ(StorageTest::readSoundFile(source), edited());
    fm.reset();
    EXPECT_EQ(folderEntries(dir.filePath(QStringLiteral("sounds"))), QStringList{QStringLiteral("take.wav")});
}

// A reader that ends early is reported and fails the encoding.
class ShortReader : public FileManagerReader {
public:
    explicit ShortReader(int64_t frames) : m_left(frames) {}
    int sampleRate() override { return kRate; }
    int channelCount() override { return 2; }
    int bitsPerSample() override { return 16; }
    void setFloatIntScaling(bool) override {}
    void rewind() override {}
    int64_t readFloat(float* buffer, int64_t frames) override
    {
        const int64_t n = std::min(frames, m_left);
        std::fill(buffer, buffer + n * 2, 0.1f);
        m_left -= n;
        return n;
    }
    int64_t readShort(short* buffer, int64_t frames) override
    {
        const int64_t n = std::min(frames, m_left);
        for (int64_t i = 0; i < n * 2; ++i)
            buffer[i] = static_cast<short>((i * 37) % 2000 - 1000);
        m_left -= n;
        return n;
    }

private:
    int64_t m_left;
};

TEST_F(SaveTest, EncodersStopAtAShortReadOrACancel)
{
    for (const bool ogg : {true, false}) {
        const int delivered = ogg ? 100 : 200;
        ShortReader reader(delivered);
        const QString target = dir.filePath(ogg ? QStringLiteral("short.ogg") : QStringLiteral("short.flac"));
        EXPECT_FALSE(encodeWithSoundFileLibrary(target, reader, 50000, ogg, 0.5, nullptr, std::string()));
        EXPECT_EQ(log->count(QStringLiteral("Unexpected end of input file. Expected 16384 frames but got %1").arg(delivered)), 1);
    }
    // An MP3 encoding cancelled at its first report stops after one step and leaves a finished,
    // playable file with that step.
    ShortReader reader(400000);
    FakeLoadListener progress;
    progress.cancelAt = 0;
    const QString mp3 = dir.filePath(QStringLiteral("cancelled.mp3"));
    EXPECT_FALSE(encodeMp3(mp3, reader, 400000, 3, &progress));
    EXPECT_EQ(log->count(QStringLiteral("Mp3 encoding cancelled by user.")), 1);
    SF_INFO info{};
    StorageTest::readSoundFile(mp3, &info);
    EXPECT_NEAR(static_cast<double>(info.frames), 163840, 2 * 1152);
    EXPECT_EQ(lamePresetCode(7), 0);
    EXPECT_EQ(lamePresetCode(3), 1005);
}


// A settings document of about 16 KB (far over what a WAV comment string gives back).
std::string largeSettings()
{
    std::string xml = "<Harmexa><FileMarkers tag=\"{big}\">";
    for (int i = 0; i < 200; ++i)
        xml += "<Marker color=\"3355443\" start=\"" + std::to_string(100 * i) + "\" end=\"" + std::to_string(100 * i + 50) +
               "\">vibrato passage " + std::to_string(i) + " \xc3\xa9t\xc3\xa9</Marker>";
    return xml + "</FileMarkers></Harmexa>";
}

// The chunks of a RIFF file in order; empty when the chunks do not tile the file exactly up to
// its end with the RIFF size matching the file's length.
QStringList riffChunks(const QString& path)
{
    const QByteArray bytes = fileBytes(path);
    const auto le32 = [&](qsizetype at) {
        return static_cast<quint32>(static_cast<unsigned char>(bytes[at])) |
               (static_cast<quint32>(static_cast<unsigned char>(bytes[at + 1])) << 8) |
               (static_cast<quint32>(static_cast<unsigned char>(bytes[at + 2])) << 16) |
               (static_cast<quint32>(static_cast<unsigned char>(bytes[at + 3])) << 24);
    };
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE" || le32(4) != bytes.size() - 8)
        return {};
    QStringList ids;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const quint32 size = le32(at + 4);
        ids << QString::fromLatin1(bytes.mid(at, 4));
        at += 8 + static_cast<qsizetype>(size) + (size & 1u);
    }
    return at == bytes.size() ? ids : QStringList();
}


// Settings of any size are written where they are read back whole: a WAV file gets a chunk of
// its own (a well-formed RIFF file that the sound-file library opens as before, not taken for a
// file with unknown chunks), FLAC and Ogg their comment; every file reads them back when opened
// again, also when the decoded copy of a compressed file is already there, and closing the
// session leaves the file as it was saved.
TEST_F(SaveTest, LargeSettingsAreWrittenWhereTheyReadBackWhole)
{
    const std::string xml = SoundSaveTest::largeSettings();
    ASSERT_GT(xml.size(), 10000u);
    for (const char* name : {"large.wav", "large.flac", "large.ogg"}) {
        SCOPED_TRACE(name);
        const QString target = sound(QString::fromLatin1(name));
        QByteArray saved;
        {
            const QString source = sound(QStringLiteral("take.wav"));
            QFile::remove(source);
            auto fm = editedSession(source);
            ASSERT_TRUE(fm);
            CacheFileRecord record(target, &store, &db);
            ASSERT_TRUE(fm->save(wide(target), &record, nullptr, xml));
            saved = fileBytes(target);
        }
        EXPECT_EQ(fileBytes(target), saved) << "closing the session leaves the saved file as it is";
        const bool wav = QString::fromLatin1(name).endsWith(QStringLiteral(".wav"));
        if (wav) {
            const QStringList chunks = SoundSaveTest::riffChunks(target);
            EXPECT_TRUE(chunks.contains(QStringLiteral("data"))) << chunks.join(' ').toStdString();
            EXPECT_EQ(chunks.last(), QStringLiteral("qdst")) << chunks.join(' ').toStdString();
            EXPECT_EQ(StorageTest::readSoundFile(target).size(), SoundSaveTest::edited().size());
            bool writable = false;
            EXPECT_TRUE(checkSoundFile(wide(target), nullptr, &writable));
            EXPECT_TRUE(writable);
        }
        for (int round = 0; round < 2; ++round) {
            FileManager reopened(&options);
            CacheFileRecord again(target, &store, &db);
            CacheMediaDecoder decoder(store, again);
            std::string read;
            ASSERT_TRUE(reopened.openForReading(wide(target), true, &decoder, nullptr, &read)) << round;
            EXPECT_EQ(read, xml) << "round " << round;
        }
    }
    EXPECT_EQ(log->errorCount(), 0);
}

// Files of earlier versions keep the settings in the comment string, small or large: both read
// back whole. A damaged settings chunk is logged and leaves the comment's copy.
TEST_F(SaveTest, SettingsInTheCommentOfOlderFilesStillRead)
{
    const std::string large = SoundSaveTest::largeSettings();
    for (const std::string& xml : {std::string("<Harmexa><FileMarkers tag=\"{small}\"/></Harmexa>"), large}) {
        const QString path = sound(QStringLiteral("older.wav"));
        QFile::remove(path);
        {
            SF_INFO info{};
            info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
            info.channels = 2;
            info.samplerate = kRate;
            SNDFILE* f = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
            ASSERT_NE(f, nullptr);
            const std::vector<float> samples = original();
            sf_writef_float(f, samples.data(), kFrames);
            sf_set_string(f, SF_STR_COMMENT, xml.c_str());
            sf_close(f);
        }
        FileManager fm(&options);
        std::string read;
        ASSERT_TRUE(fm.openForReading(wide(path), true, nullptr, nullptr, &read));
        EXPECT_EQ(read, xml);
    }

    // A saved file whose settings chunk was cut short (a copy that did not finish).
    const QString target = sound(QStringLiteral("cut.wav"));
    {
        auto fm = editedSession(sound(QStringLiteral("take.wav")));
        ASSERT_TRUE(fm);
        ASSERT_TRUE(fm->save(wide(target), nullptr, nullptr, large));
    }
    QFile f(target);
    ASSERT_TRUE(f.resize(f.size() - 100));
    FileManager fm(&options);
    std::string read;
    ASSERT_TRUE(fm.openForReading(wide(target), true, nullptr, nullptr, &read)) << "the sound still opens";
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(log->count(QStringLiteral("cannot be read: its settings chunk is cut short")), 1);
}

// Another program shortens the opened file: the file manager tells so once per loss, with the
// frames the file still holds, the session's sound past the cut reads as silence, and a save
// elsewhere writes what the session holds.
TEST_F(SaveTest, AFileShortenedByAnotherProgramIsToldAndSavedWithSilenceForWhatItLost)
{
    const QString source = sound(QStringLiteral("shrinking.wav"));
    ASSERT_TRUE(StorageTest::writeSoundFile(source, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, original()));
    FileManager fm(&options);
    fm.createTempFolder(wide(dir.filePath(QStringLiteral("tmp/kelmar-qmwp-Temp/"))));
    ASSERT_TRUE(fm.openForReading(wide(source), true, nullptr, nullptr, nullptr));
    FileManager::SourceLoss loss;
    EXPECT_FALSE(fm.sourceLostFrames(loss));

    const qint64 dataStart = QFileInfo(source).size() - static_cast<qint64>(kFrames) * 8;
    const auto cutTo = [&](int frames) {
        QFile f(source);
        return f.resize(dataStart + static_cast<qint64>(frames) * 8);
    };
    constexpr int kKept = 20000;
    ASSERT_TRUE(cutTo(kKept + 1000));
    ASSERT_TRUE(fm.sourceLostFrames(loss));
    EXPECT_EQ(loss.framesHeld, kKept + 1000);
    EXPECT_EQ(loss.framesRead, kFrames);
    EXPECT_FALSE(fm.sourceLostFrames(loss)) << "told once";
    ASSERT_TRUE(cutTo(kKept));
    ASSERT_TRUE(fm.sourceLostFrames(loss)) << "more was lost";
    EXPECT_EQ(loss.framesHeld, kKept);
    EXPECT_FALSE(fm.sourceLostFrames(loss));

    std::vector<float> expected = original();
    std::fill(expected.begin() + 2 * kKept, expected.end(), 0.0f);
    EXPECT_EQ(sessionFrames(fm), expected);
    const QString target = sound(QStringLiteral("kept.wav"));
    ASSERT_TRUE(fm.save(wide(target), nullptr, nullptr, std::string()));
    EXPECT_EQ(StorageTest::readSoundFile(target), expected);
    EXPECT_EQ(log->count(QStringLiteral("no longer holds")), 1);
    EXPECT_EQ(log->count(QStringLiteral("was shortened by another program")), 2);
    EXPECT_FALSE(fm.sourceLostFrames(loss)) << "the saved file is the source now, and whole";
}

// What another program does to the opened file that takes none of the frames the session reads
// from it: the handle still reads them all, nothing is told, and a save writes the session's sound.
TEST_F(SaveTest, AFileReplacedDeletedGrownOrCutOnlyPastWhatTheSessionReadsLosesNothing)
{
    struct Case {
        const char* name;
        std::function<bool(const QString& path, qint64 dataStart)> change;
        bool dropTail; // the session no longer reads frames [40000, end)
    };
    const std::vector<float> other(static_cast<size_t>(1000) * 2, 0.125f);
    const std::vector<Case> cases = {
        {"replaced by a shorter file",
         [&](const QString& path, qint64) {
             const QString fresh = path + QStringLiteral(".new");
             return StorageTest::writeSoundFile(fresh, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate, other) &&
                    ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) == 0;
         },
         false},
        {"deleted", [](const QString& path, qint64) { return QFile::remove(path); }, false},
        {"grown",
         [](const QString& path, qint64) {
             QFile f(path);
             return f.open(QIODevice::Append) && f.write(QByteArray(80000, '\x11')) == 80000;
         },
         false},
        {"cut past the frames read",
         [](const QString& path, qint64 dataStart) {
             QFile f(path);
             return f.resize(dataStart + static_cast<qint64>(50000) * 8);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = sound(QStringLiteral("changed.wav"));
        QFile::remove(source);
        ASSERT_TRUE(StorageTest::writeSoundFile(source, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, original()));
        FileManager fm(&options);
        fm.createTempFolder(wide(dir.filePath(QStringLiteral("tmp/kelmar-qmwp-Temp/"))));
        ASSERT_TRUE(fm.openForReading(wide(source), true, nullptr, nullptr, nullptr));
        std::vector<float> expected = original();
        if (c.dropTail) {
            fm.dataManager().main.removeRange(FrameRange(40000, kFrames), nullptr, false);
            expected.resize(static_cast<size_t>(40000) * 2);
        }
        ASSERT_TRUE(c.change(source, QFileInfo(source).size() - static_cast<qint64>(kFrames) * 8));

        FileManager::SourceLoss loss;
        EXPECT_FALSE(fm.sourceLostFrames(loss));
        EXPECT_EQ(sessionFrames(fm), expected);
        const QString target = sound(QStringLiteral("saved.wav"));
        QFile::remove(target);
        ASSERT_TRUE(fm.save(wide(target), nullptr, nullptr, std::string()));
        EXPECT_EQ(StorageTest::readSoundFile(target), expected);
    }
    EXPECT_EQ(log->count(QStringLiteral("no longer holds")), 0);
    EXPECT_EQ(log->count(QStringLiteral("was shortened by another program")), 0);
}

} // namespace SoundSaveTest
