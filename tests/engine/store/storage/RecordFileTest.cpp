// Recording into the temporary file: appends, synced headers, copies taken while recording, a
// file system that fills up, and the file manager's bookkeeping around the record file.
#include "engine/store/storage/FileManager.h"
#include "StorageTestSupport.h"
#include "fakes/FakeDeviceOptions.h"
#include "foundation/IO.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <thread>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace SoundRecordFileTest {

using StorageTest::marker;
using StorageTest::wide;

// Interleaved stereo float frames [first, first + n) of a known ramp.
std::vector<float> stereoTick(int first, int n)
{
    std::vector<float> v(static_cast<size_t>(n) * 2);
    for (int i = 0; i < n; ++i) {
        v[2 * i] = marker(1, (first + i) % 100000);
        v[2 * i + 1] = -marker(2, (first + i) % 100000);
    }
    return v;
}

class RecordFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        fm = std::make_unique<FileManager>(&options);
        fm->createTempFolder(wide(dir.path() + "/kelmar-qmwp-Temp/"));
    }
    QTemporaryDir dir;
    FakeDeviceOptions options{48000, BitDepthType::Float32, ChannelFormat::Stereo};
    std::unique_ptr<FileManager> fm;
};

TEST_F(RecordFileTest, TheTemporaryFolderIsPrivateAndGoesWithTheFileManager)
{
    QString folder = QString::fromStdWString(fm->tempFolder());
    ASSERT_TRUE(folder.endsWith('/'));
    folder.chop(1);
    ASSERT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QFileInfo(folder).dir().dirName(), "kelmar-qmwp-Temp");
    EXPECT_EQ(QFileInfo(folder).fileName().size(), 10);
    EXPECT_EQ(QFile::permissions(folder) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    ASSERT_TRUE(fm->ensureRecordFile());
    const QString record = QString::fromStdWString(fm->recordEntry().path);
    EXPECT_TRUE(QFileInfo(record).fileName().startsWith('.'));
    EXPECT_EQ(QFileInfo(record).dir().absolutePath(), QDir(folder).absolutePath());
    // A new record file replaces the old one, which goes from the disk.
    const std::wstring next = IO::tempFileName((folder + "/").toStdWString().c_str());
    ASSERT_TRUE(fm->openRecordFile(next));
    EXPECT_FALSE(QFileInfo::exists(record));
    fm.reset();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(FileManager::recordingTempBase(L"/home/u/.cache/q"), L"/home/u/.cache/q/kelmar-qmwp-Temp/");
}

// Any moment after a synced append, a copy of the file opens as a valid WAV holding at least
// the synced frames, with their samples.
TEST_F(RecordFileTest, ACopyAfterASyncedAppendHoldsTheSyncedFrames)
{
    ASSERT_TRUE(fm->ensureRecordFile());
    const QString record = QString::fromStdWString(fm->recordEntry().path);
    int frames = 0;
    int synced = 0;
    for (int tick = 0; tick < 40; ++tick) {
        const std::vector<float> raw = stereoTick(frames, 480);
        const bool sync = tick % 7 == 3;
        AppendInfo info;
        ASSERT_TRUE(fm->appendRecordedBytes(raw.data(), static_cast<int>(raw.size() * sizeof(float)), &info, sync));
        EXPECT_EQ(info.fileFramesBefore, frames);
        frames += 480;
        EXPECT_EQ(info.framesWritten, 480);
        EXPECT_EQ(info.endFrame, frames);
        EXPECT_EQ(info.fileFramesAfter, frames);
        if (sync)
            synced = frames;
        if (synced == 0)
            continue;
        const QString copy = dir.path() + QString("/copy%1.wav").arg(tick);
        ASSERT_TRUE(QFile::copy(record, copy));
        SF_INFO info2{};
        const std::vector<float> samples = StorageTest::readSoundFile(copy, &info2);
        ASSERT_GE(info2.frames, synced) << "tick " << tick;
        EXPECT_EQ(info2.channels, 2);
        const std::vector<float> want = stereoTick(0, static_cast<int>(info2.frames));
        EXPECT_EQ(samples, want) << "tick " << tick;
    }
    // Two appends in a row are one block of the edit list.
    EXPECT_EQ(fm->dataManager().main.blocks.size(), 1u);
}

TEST_F(RecordFileTest, SilenceAndFloatFramesGrowTheListByWhatWasWritten)
{
    options.type = BitDepthType::Int16;
    options.format = ChannelFormat::Mono;
    ASSERT_TRUE(fm->ensureRecordFile());
    ASSERT_TRUE(fm->appendSilence(25000));
    const float tail[] = {0.5f, -0.5f};
    EXPECT_EQ(fm->writeFrames(tail, 2, true), 2);
    EXPECT_EQ(fm->frameCount(), 25002);
    EXPECT_EQ(fm->fileFrameCount(fm->recordFileNumber()), 25002);
    std::vector<float> v(3);
    fm->readFrames(v.data(), 24999, 3, false, false);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_NEAR(v[1], 0.5f, 1.0f / 32768);
    EXPECT_NEAR(v[2], -0.5f, 1.0f / 32768);
}

// Playback reads: silence before the first preparePlayback, the list's frames, then silence
// up to the extended end while more is reported.
TEST_F(RecordFileTest, PlaybackReadsRunOnToTheExtendedEnd)
{
    ASSERT_TRUE(fm->ensureRecordFile());
    const std::vector<float> raw = stereoTick(0, 100);
    ASSERT_TRUE(fm->appendRecordedBytes(raw.data(), static_cast<int>(raw.size() * sizeof(float)), nullptr, true));
    std::vector<float> buffer(64, 9.0f);
    int position = 0;
    EXPECT_FALSE(fm->readForPlayback(buffer.data(), 64, position));
    EXPECT_EQ(buffer, std::vector<float>(64, 0.0f));

    fm->setChannelFormat(ChannelFormat::Stereo);
    fm->preparePlayback();
    EXPECT_EQ(fm->playbackFormat().channels, 2);
    EXPECT_EQ(fm->playbackFormat().bitsPerSample, 32);
    ASSERT_TRUE(fm->syncFiles(true, true));
    fm->setExtendedEnd(150);
    EXPECT_EQ(fm->frameCount(), 150);
    position = 80;
    ASSERT_TRUE(fm->readForPlayback(buffer.data(), 64, position)); // frames 80..112
    EXPECT_EQ(position, 112);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(buffer[2 * i], raw[2 * (80 + i)]);
        EXPECT_EQ(buffer[2 * i + 1], raw[2 * (80 + i) + 1]);
    }
    for (int i = 40; i < 64; ++i)
        EXPECT_EQ(buffer[i], 0.0f);
    EXPECT_TRUE(fm->readForPlayback(buffer.data(), 64, position));
    EXPECT_EQ(position, 144);
    EXPECT_FALSE(fm->readForPlayback(buffer.data(), 64, position));
    EXPECT_EQ(position, 150);
    fm->setExtendedEnd(50);
    EXPECT_EQ(fm->extendedEnd(), 0);
    EXPECT_EQ(fm->frameCount(), 100);
}

TEST_F(RecordFileTest, ResetStartsTheNumbersAgainAndDeletesOwnedFiles)
{
    ASSERT_TRUE(fm->ensureRecordFile());
    const float one[2] = {0.1f, 0.2f};
    fm->writeFrames(one, 1, true);
    const int n = fm->createTempFile();
    EXPECT_EQ(n, 2);
    const QString record = QString::fromStdWString(fm->recordEntry().path);
    const QString temp = QString::fromStdWString(fm->findEntry(n).path);
    ASSERT_TRUE(QFileInfo::exists(temp));
    fm->reset(false);
    EXPECT_FALSE(QFileInfo::exists(record));
    EXPECT_FALSE(QFileInfo::exists(temp));
    EXPECT_EQ(fm->nextFileNumber(), 2);
    EXPECT_FALSE(fm->hasRecordFile());
    EXPECT_EQ(fm->audioFormat(), AudioFormat());
    // Without an open file there is nothing to take a format from: no file, but the number is used.
    EXPECT_EQ(fm->createTempFile(), 0);
    EXPECT_EQ(fm->nextFileNumber(), 3);
    EXPECT_EQ(fm->fileFrameCount(77), 0);
    fm->markSourceFile(77);
    EXPECT_FALSE(fm->isSourceFile(77));
}

TEST_F(RecordFileTest, IsOtherPathComparesSpellingsOfOnePath)
{
    EXPECT_FALSE(fm->isOtherPath(L""));
    EXPECT_TRUE(fm->isOtherPath(wide(dir.path() + "/a.wav")));
    const QString path = dir.path() + "/a.wav";
    ASSERT_TRUE(StorageTest::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, std::vector<float>(10, 0.0f)));
    ASSERT_TRUE(fm->openForReading(wide(path), true, nullptr, nullptr, nullptr));
    EXPECT_FALSE(fm->isOtherPath(L""));
    EXPECT_FALSE(fm->isOtherPath(wide(dir.path() + "/./a.wav")));
    EXPECT_TRUE(fm->isOtherPath(wide(dir.path() + "/b.wav")));
}

// Pasting sound from another session copies the block list's frames into a new file of this one.
TEST_F(RecordFileTest, CopyFromAnotherFileManagerTakesTheListsFrames)
{
    ASSERT_TRUE(fm->ensureRecordFile());
    const std::vector<float> raw = stereoTick(0, 1000);
    ASSERT_TRUE(fm->appendRecordedBytes(raw.data(), static_cast<int>(raw.size() * sizeof(float)), nullptr, true));
    BlockList piece;
    fm->dataManager().main.copyRange(FrameRange(100, 300), piece);

    FileManager target(&options);
    target.createTempFolder(wide(dir.path() + "/other/"));
    ASSERT_TRUE(target.ensureRecordFile());
    const int n = target.copyFromFileManager(fm.get(), piece, FrameRange(100, 300), 1);
    ASSERT_GE(n, 2);
    const std::vector<float> copied = StorageTest::readSoundFile(QString::fromStdWString(target.findEntry(n).path));
    EXPECT_EQ(copied, std::vector<float>(raw.begin() + 200, raw.begin() + 600));

    // One channel of a stereo source does not fit a stereo file: refused, nothing half-written.
    EXPECT_EQ(target.copyFromFileManager(fm.get(), piece, FrameRange(100, 300), 2), -1);
    EXPECT_EQ(target.copyFromFileManager(nullptr, piece, FrameRange(100, 300), 1), -1);
}

// Views and analysers read on their own threads while the recording tick appends: every read
// sees whole frames of the recording or zeros beyond its end, never a torn or stale frame.
TEST_F(RecordFileTest, ReadersOnOtherThreadsSeeConsistentFramesWhileRecording)
{
    ASSERT_TRUE(fm->ensureRecordFile());
    std::atomic<bool> done{false};
    std::atomic<int> mismatches{0};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&, r] {
            std::vector<float> v;
            while (!done.load()) {
                const int frames = fm->frameCount();
                const int from = std::max(0, frames - 2000 - 97 * r);
                const int count = 2500;
                v.assign(static_cast<size_t>(count) * 2, 9.0f);
                fm->readFrames(v.data(), from, count, false, false);
                const std::vector<float> want = stereoTick(from, count);
                for (int i = 0; i < count; ++i) {
                    const bool zero = v[2 * i] == 0.0f && v[2 * i + 1] == 0.0f;
                    const bool match = v[2 * i] == want[2 * i] && v[2 * i + 1] == want[2 * i + 1];
                    // Frames past the end read at the time are zeros; frames within it match.
                    if (!(from + i < frames ? match : (zero || match)))
                        ++mismatches;
                }
                ++reads;
            }
        });
    }
    int frames = 0;
    for (int tick = 0; tick < 300; ++tick) {
        const std::vector<float> raw = stereoTick(frames, 480);
        ASSERT_TRUE(fm->appendRecordedBytes(raw.data(), static_cast<int>(raw.size() * sizeof(float)), nullptr, tick % 50 == 0));
        frames += 480;
        if (tick % 20 == 0)
            std::this_thread::yield();
    }
    while (reads.load() < 30)
        std::this_thread::yield();
    done = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// A file system that fills up during a recording: the append that does not fit reports
// failure, and every frame written before it stays readable in the session and on disk.
// Runs in a child process with a file size limit, so the rest of the test run is unaffected.
TEST_F(RecordFileTest, AFullDiskIsReportedAndEarlierFramesStayReadable)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        struct Result {
            int failed = 0;
            int appendedTicks = 0;
            int endFrame = 0;
            int readBackOk = 0;
            int synced = 0;
            char path[512] = {};
        } result;
        if (fm->ensureRecordFile()) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{100000, 100000};
            setrlimit(RLIMIT_FSIZE, &limit);
            int frames = 0;
            for (int tick = 0; tick < 100; ++tick) {
                const std::vector<float> raw = stereoTick(frames, 480);
                const bool sync = tick % 5 == 4;
                if (!fm->appendRecordedBytes(raw.data(), static_cast<int>(raw.size() * sizeof(float)), nullptr, sync)) {
                    result.failed = 1;
                    break;
                }
                frames += 480;
                if (sync)
                    result.synced = frames;
                ++result.appendedTicks;
            }
            result.endFrame = fm->frameCount();
            std::vector<float> back(static_cast<size_t>(result.endFrame) * 2);
            fm->readFrames(back.data(), 0, result.endFrame, false, false);
            result.readBackOk = back == stereoTick(0, result.endFrame);
            const std::string path = QString::fromStdWString(fm->recordEntry().path).toStdString();
            std::snprintf(result.path, sizeof result.path, "%s", path.c_str());
        }
        (void)!write(pipeFds[1], &result, sizeof result);
        _exit(0); // leave the record file on disk, as a crash would
    }
    close(pipeFds[1]);
    struct {
        int failed;
        int appendedTicks;
        int endFrame;
        int readBackOk;
        int synced;
        char path[512];
    } result{};
    ASSERT_EQ(read(pipeFds[0], &result, sizeof result), static_cast<ssize_t>(sizeof result));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));

    EXPECT_EQ(result.failed, 1);
    EXPECT_GT(result.appendedTicks, 10);
    EXPECT_LT(result.appendedTicks, 100);
    // Frames of the failing tick that did fit are kept too, whole frames only.
    EXPECT_GE(result.endFrame, result.appendedTicks * 480);
    EXPECT_LT(result.endFrame, (result.appendedTicks + 1) * 480);
    EXPECT_EQ(result.readBackOk, 1);
    SF_INFO info{};
    const std::vector<float> onDisk = StorageTest::readSoundFile(QString::fromUtf8(result.path), &info);
    EXPECT_EQ(info.frames, result.endFrame);
    EXPECT_GE(info.frames, result.synced);
    EXPECT_EQ(onDisk, stereoTick(0, static_cast<int>(info.frames)));
    EXPECT_LE(QFileInfo(QString::fromUtf8(result.path)).size(), 100000);
}

// A crash (kill -9) in the middle of a recording: every appended frame is on disk and the file
// opens with all of them, though the last periodic sync was long before.
TEST_F(RecordFileTest, AfterAKillEveryAppendedFrameOpens)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        char path[512] = {};
        if (fm->ensureRecordFile()) {
            int frames = 0;
            for (int tick = 0; tick < 37; ++tick) {
                const std::vector<float> raw = stereoTick(frames, 480);
                // Only the first tick syncs, as the periodic sync would.
                fm->appendRecordedBytes(raw.data(), static_cast<int>(raw.size() * sizeof(float)), nullptr, tick == 0);
                frames += 480;
            }
            std::snprintf(path, sizeof path, "%s", QString::fromStdWString(fm->recordEntry().path).toStdString().c_str());
        }
        (void)!write(pipeFds[1], path, sizeof path);
        raise(SIGKILL);
        _exit(1);
    }
    close(pipeFds[1]);
    char path[512] = {};
    ASSERT_EQ(read(pipeFds[0], path, sizeof path), static_cast<ssize_t>(sizeof path));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_NE(path[0], 0);

    SF_INFO info{};
    const std::vector<float> onDisk = StorageTest::readSoundFile(QString::fromUtf8(path), &info);
    EXPECT_EQ(info.frames, 37 * 480);
    EXPECT_EQ(onDisk, stereoTick(0, 37 * 480));
}

// A recording whose frames ran on past its header (the header was last written before a crash)
// opens with every whole frame once mended; a file whose header covers it is left as it is.
TEST_F(RecordFileTest, ARecordingThatOutrunsItsHeaderIsReadByItsLength)
{
    for (const int format : {SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_WAV | SF_FORMAT_FLOAT}) {
        const QString path = dir.filePath(QStringLiteral("rec-%1.wav").arg(format));
        const std::vector<float> all = stereoTick(0, 1500);
        ASSERT_TRUE(StorageTest::writeSoundFile(path, format, 2, 48000,
                                                std::vector<float>(all.begin(), all.begin() + 2 * 1000)));
        const QByteArray covered = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        EXPECT_TRUE(extendRecordingToFileLength(path));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), covered) << "a file its header covers is not changed";
        }
        // 500 more frames and half a frame reach the disk without a header update.
        {
            SF_INFO info{};
            info.format = format;
            info.channels = 2;
            info.samplerate = 48000;
            SNDFILE* mem = nullptr;
            const QString tail = dir.filePath(QStringLiteral("tail.raw"));
            info.format = (format & SF_FORMAT_SUBMASK) | SF_FORMAT_RAW;
            mem = sf_open(tail.toUtf8().constData(), SFM_WRITE, &info);
            ASSERT_NE(mem, nullptr);
            ASSERT_EQ(sf_writef_float(mem, all.data() + 2 * 1000, 500), 500);
            sf_close(mem);
            QFile raw(tail);
            ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write(raw.readAll());
            f.write("\x01", 1);
        }
        SF_INFO before{};
        StorageTest::readSoundFile(path, &before);
        EXPECT_EQ(before.frames, 1000);
        EXPECT_TRUE(extendRecordingToFileLength(path));
        SF_INFO after{};
        const std::vector<float> read = StorageTest::readSoundFile(path, &after);
        EXPECT_EQ(after.frames, 1500);
        if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT) {
            EXPECT_EQ(read, all);
        }
    }
    const QString notWav = dir.filePath(QStringLiteral("text.wav"));
    {
        QFile f(notWav);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("just some text, long enough to hold a header");
    }
    EXPECT_FALSE(extendRecordingToFileLength(notWav));
}

} // namespace SoundRecordFileTest
