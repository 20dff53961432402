// Bringing back the recordings of instances that died: the file manager rebuilt from database
// records and temporary files (with frames recorded after the last record), only for instances
// that are really gone, records kept when a restore fails, and once end to end with a recording
// process killed with SIGKILL.
#include "../database/DatabaseTestUtil.h"
#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/store/database/CacheFileStore.h"
#include "engine/store/database/CrashRecovery.h"
#include "engine/store/database/MarkerDB.h"
#include "engine/store/database/ProcessTable.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/EngineInternals.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "StorageTestSupport.h"
#include "fakes/FakeDeviceOptions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace SoundRestoreTest {

using StorageTest::marker;
using StorageTest::wide;

constexpr int kRate = 48000;
constexpr int kTick = 480;

// Frames [first, first + n) of file tag, stereo.
std::vector<float> frames(int tag, int first, int n)
{
    std::vector<float> v(static_cast<size_t>(n) * 2);
    for (int i = 0; i < n; ++i) {
        v[2 * i] = marker(tag, first + i);
        v[2 * i + 1] = -marker(tag, first + i);
    }
    return v;
}

std::vector<float> join(std::initializer_list<std::vector<float>> parts)
{
    std::vector<float> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<float> sessionFrames(FileManager& fm)
{
    std::vector<float> v(static_cast<size_t>(fm.frameCount()) * 2);
    fm.readFrames(v.data(), 0, fm.frameCount(), false, false);
    return v;
}

// Enters a session's files in the database as the session does.
class SessionFileRows : public FilePairListener {
public:
    SessionFileRows(MarkerDB& db, int64_t sessionId) : m_db(db), m_sessionId(sessionId) {}
    void onFilePairOpened(SoundFileEntry& entry) override
    {
        entry.databaseId = m_db.openAppFile(m_sessionId, entry.number, !entry.isSourceFile, entry.ownsFile,
                                            QFileInfo(QString::fromStdWString(entry.path)).absoluteFilePath().toStdWString());
    }
    void onFilePairClosed(SoundFileEntry& entry) override
    {
        if (entry.databaseId > 0)
            m_db.closeAppFile(entry.databaseId);
        entry.databaseId = -1;
    }
    int64_t onSaveFileCreated(const std::wstring& path) override { return m_db.openUnfinishedSave(m_sessionId, path); }
    void onSaveSoundMoved() override {}
    int64_t onSaveRenameStarting(int number, const std::wstring& target) override
    {
        return m_db.openSaveRename(m_sessionId, number, target);
    }
    void onSaveFileDone(int64_t id) override
    {
        if (id > 0)
            m_db.closeAppFile(id);
    }

private:
    MarkerDB& m_db;
    int64_t m_sessionId;
};

// The session record as the session writes it: edit list, file numbers, record file length.
void writeSessionRecord(MarkerDB& db, int64_t sessionId, FileManager& fm, bool modified)
{
    fm.syncFiles(false, false);
    std::wstring xml;
    fm.dataManager().saveToString(xml, true, L"SessionData");
    db.updateFileSession(sessionId, modified, nullptr, &xml, fm.sourceFileNumber(), fm.recordFileNumber(),
                         fm.fileFrameCount(fm.recordFileNumber()));
}

// Rebuilds sessions into file managers of its own, each with its new session record.
class Rebuilder : public CrashRecoveryHandler {
public:
    Rebuilder(MarkerDB& db, int64_t instanceId, FakeDeviceOptions& options, QString tempBase)
        : m_db(db), m_instanceId(instanceId), m_options(options), m_tempBase(std::move(tempBase))
    {
    }
    bool reopenFile(const CrashedSession& session) override
    {
        reopened.push_back(session.path);
        return true;
    }
    bool rebuildSession(const CrashedSession& session) override
    {
        const int64_t newSession = m_db.openFileSession(m_instanceId);
        auto rows = std::make_unique<SessionFileRows>(m_db, newSession);
        auto fm = std::make_unique<FileManager>(&m_options);
        fm->createTempFolder(wide(m_tempBase));
        fm->setFileListener(rows.get());
        bool modified = false;
        if (!restoreFileManagerFromRecord(session, *fm, modified))
            return false;
        rebuilt.push_back({std::move(rows), std::move(fm), modified, newSession});
        return true;
    }

    struct Rebuilt {
        std::unique_ptr<SessionFileRows> rows;
        std::unique_ptr<FileManager> files;
        bool modified = false;
        int64_t sessionId = 0;
    };
    std::vector<Rebuilt> rebuilt;
    std::vector<std::wstring> reopened;

private:
    MarkerDB& m_db;
    int64_t m_instanceId;
    FakeDeviceOptions& m_options;
    QString m_tempBase;
};

class RestoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(db.openOrCreateFileMarkerDB(wide(dir.filePath(QStringLiteral("hxMetaData.db")))));
        key = QStringLiteral("qd-test-restore-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        crashedFolder = dir.filePath(QStringLiteral("crashed/kelmar-qmwp-Temp/Ab3dE5gH9k/"));
        QDir().mkpath(crashedFolder);
    }

    // A crashed recording session: a record file (number 1) whose last 1000 frames came after the
    // session record, 500 of them even after its header was last written, and a pasted piece
    // (number 5) in the middle of the edit list.
    int64_t crashedSession(int64_t instance)
    {
        recordPath = crashedFolder + QStringLiteral(".rec001");
        pastePath = crashedFolder + QStringLiteral(".paste5");
        const std::vector<float> recorded = frames(1, 0, 5800);
        EXPECT_TRUE(StorageTest::writeSoundFile(recordPath, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate,
                                                std::vector<float>(recorded.begin(), recorded.begin() + 2 * 5300)));
        {
            QFile f(recordPath);
            EXPECT_TRUE(f.open(QIODevice::Append));
            f.write(reinterpret_cast<const char*>(recorded.data() + 2 * 5300), 500 * 2 * sizeof(float));
        }
        EXPECT_TRUE(StorageTest::writeSoundFile(pastePath, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, frames(5, 0, 2000)));

        DataManager list(nullptr);
        list.main.blocks = {{0, 1, 0}, {3000, 5, -3000}, {5000, 1, -2000}};
        list.main.endFrame = 6800;
        std::wstring xml;
        list.saveToString(xml, true, L"SessionData");
        const int64_t session = db.openFileSession(instance);
        const std::wstring untitled = wide(dir.filePath(QStringLiteral("sounds/Recording 1.wav")));
        db.updateFileSession(session, true, &untitled, nullptr, 0, 0, 0);
        db.updateFileSession(session, true, nullptr, &xml, 0, 1, 4800);
        db.openAppFile(session, 1, true, true, wide(recordPath));
        db.openAppFile(session, 5, true, true, wide(pastePath));
        return session;
    }

    std::vector<float> crashedSound() const
    {
        return join({frames(1, 0, 3000), frames(5, 0, 2000), frames(1, 3000, 1800), frames(1, 4800, 1000)});
    }

    QTemporaryDir dir;
    MarkerDB db;
    QString key;
    QString crashedFolder;
    QString recordPath;
    QString pastePath;
    FakeDeviceOptions options{kRate, BitDepthType::Float32, ChannelFormat::Stereo};
};

// The crashed session comes back with its edit list, the frames recorded after its last record,
// marked modified, under its path, with its files entered for the new session; the crashed
// instance's records go. Numbers go on above the restored ones, a new recording goes into a new
// file, and closing without saving deletes the crashed temporary files.
TEST_F(RestoreTest, ACrashedSessionIsRebuiltWithItsLaterFrames)
{
    const int64_t dead = db.openNewAppInstance();
    const int64_t crashed = crashedSession(dead);
    const int64_t own = db.openNewAppInstance();
    ProcessTable table(own, true, key);
    Rebuilder handler(db, own, options, dir.filePath(QStringLiteral("tmp/kelmar-qmwp-Temp/")));

    const CrashRecovery::Result result = CrashRecovery(db, table).run(handler);

    EXPECT_EQ(result.restored, 1);
    EXPECT_TRUE(result.failedPaths.empty());
    ASSERT_EQ(handler.rebuilt.size(), 1u);
    FileManager& fm = *handler.rebuilt[0].files;
    EXPECT_TRUE(handler.rebuilt[0].modified);
    EXPECT_EQ(QString::fromStdWString(fm.path()), dir.filePath(QStringLiteral("sounds/Recording 1.wav")));
    EXPECT_EQ(sessionFrames(fm), crashedSound());
    std::wstring createTime;
    EXPECT_FALSE(db.hasOpenAppInstance(dead, createTime));
    std::vector<int64_t> sessions;
    EXPECT_FALSE(db.getSessionsForInstance(dead, sessions));
    bool modified = false;
    std::wstring path, xml;
    std::vector<MarkerDB::SessionFile> files;
    int32_t a = 0, b = 0, c = 0;
    ASSERT_TRUE(db.getFileSessionData(crashed, modified, path, xml, files, a, b, c));
    EXPECT_TRUE(files.empty()) << "the crashed session's rows are gone";
    ASSERT_TRUE(db.getFileSessionData(handler.rebuilt[0].sessionId, modified, path, xml, files, a, b, c));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].fileNumber, 1);
    EXPECT_EQ(files[1].fileNumber, 5);
    EXPECT_TRUE(files[0].isTemp);

    EXPECT_EQ(fm.nextFileNumber(), 6);
    ASSERT_TRUE(fm.ensureRecordFile());
    EXPECT_EQ(fm.recordFileNumber(), 6);
    const std::vector<float> more = frames(7, 0, kTick);
    ASSERT_TRUE(fm.appendRecordedBytes(more.data(), static_cast<int>(more.size() * sizeof(float)), nullptr, true));
    EXPECT_EQ(sessionFrames(fm), join({crashedSound(), more}));
    EXPECT_EQ(StorageTest::readSoundFile(recordPath).size(), 5800u * 2) << "restored files are only read";

    handler.rebuilt.clear();
    EXPECT_FALSE(QFileInfo::exists(recordPath));
    EXPECT_FALSE(QFileInfo::exists(pastePath));
}

// A session record without an edit list reads its first file whole; a file that is not a
// temporary one stays when the session closes; numbers go on above the largest restored one.
TEST_F(RestoreTest, WithoutAnEditListTheFirstFileIsTheSound)
{
    const QString kept = dir.filePath(QStringLiteral("kept.wav"));
    const QString temp = crashedFolder + QStringLiteral(".t");
    ASSERT_TRUE(StorageTest::writeSoundFile(kept, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, frames(3, 0, 700)));
    ASSERT_TRUE(StorageTest::writeSoundFile(temp, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, frames(4, 0, 300)));
    struct Case {
        std::vector<FileManager::RestoreFile> files;
        int next;
    };
    const Case cases[] = {
        {{{0, wide(kept), false}, {1, wide(temp), false}}, 2},
        {{{0, wide(kept), false}, {1, wide(temp), false}, {5, wide(temp), false}}, 6},
    };
    for (const Case& c : cases) {
        FileManager fm(&options);
        bool modified = false;
        ASSERT_TRUE(fm.restore(L"/somewhere/x.wav", c.files, 0, 1, 0, false, modified));
        EXPECT_TRUE(modified);
        EXPECT_EQ(sessionFrames(fm), frames(3, 0, 700));
        EXPECT_EQ(fm.nextFileNumber(), c.next);
    }
    EXPECT_TRUE(QFileInfo::exists(kept));
    EXPECT_TRUE(QFileInfo::exists(temp));
}

// A damaged session record: every piece of its edit list is cut to the frames its file holds,
// pieces that take none are dropped and the rest close up, so that the sound reads only real
// frames; the log says so once, and an intact list is taken as it is.
TEST_F(RestoreTest, AnEditListThatDoesNotFitItsFilesIsFittedToThem)
{
    const QString first = crashedFolder + QStringLiteral(".rec001");
    const QString second = crashedFolder + QStringLiteral(".paste5");
    ASSERT_TRUE(StorageTest::writeSoundFile(first, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, frames(1, 0, 3000)));
    ASSERT_TRUE(StorageTest::writeSoundFile(second, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, frames(5, 0, 2000)));
    struct Case {
        const char* name;
        std::vector<DataBlock> blocks;
        int32_t endFrame;
        std::vector<float> sound;
        bool fitted;
    };
    const Case cases[] = {
        {"intact", {{0, 1, 0}, {3000, 5, -3000}}, 5000, join({frames(1, 0, 3000), frames(5, 0, 2000)}), false},
        {"end frame far past the last file",
         {{0, 1, 0}, {3000, 5, -3000}},
         INT32_MAX,
         join({frames(1, 0, 3000), frames(5, 0, 2000)}),
         true},
        {"a file that is not there", {{0, 1, 0}, {1000, 9, 0}, {2000, 1, -1000}}, 3000,
         join({frames(1, 0, 1000), frames(1, 1000, 1000)}), true},
        {"before the file's start", {{0, 5, -500}, {2000, 1, -2000}}, 2500, frames(1, 0, 500), true},
        {"past the file's end", {{0, 1, 2900}, {500, 5, -500}}, 800, join({frames(1, 2900, 100), frames(5, 0, 300)}),
         true},
        {"out of order", {{0, 1, 0}, {2500, 5, -2500}, {1000, 1, 0}}, 3000,
         join({frames(1, 0, 2500), frames(1, 1000, 2000)}), true},
        {"nothing fits", {{0, 9, 0}}, 100000, frames(1, 0, 3000), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dbtest::LogCapture log(dir.filePath(QStringLiteral("fit.log")));
        FileManager fm(&options);
        fm.dataManager().main.blocks = c.blocks;
        fm.dataManager().main.endFrame = c.endFrame;
        bool modified = false;
        ASSERT_TRUE(fm.restore(L"/somewhere/x.wav", {{1, wide(first), false}, {5, wide(second), false}}, 0, 1, 3000,
                               true, modified));
        EXPECT_EQ(sessionFrames(fm), c.sound);
        EXPECT_EQ(log.count(QStringLiteral("did not fit its files")), c.fitted ? 1 : 0);
        EXPECT_EQ(log.count(QStringLiteral("seek returned")), 0);
        QFile::remove(dir.filePath(QStringLiteral("fit.log")));
    }
}

// A restore that fails (a listed file missing or not a sound file) is reported; the crashed
// instance keeps its records and its files for another attempt, which succeeds once the file is
// there again.
TEST_F(RestoreTest, AFailedRestoreKeepsItsRecordsAndFiles)
{
    for (const bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "missing file" : "damaged file");
        const int64_t dead = db.openNewAppInstance();
        crashedSession(dead);
        const QByteArray pasted = [&] {
            QFile f(pastePath);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        if (missing) {
            QFile::remove(pastePath);
        } else {
            QFile f(pastePath);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("not a sound at all");
        }
        const int64_t own = db.openNewAppInstance();
        ProcessTable table(own, true, key);
        {
            Rebuilder handler(db, own, options, dir.filePath(QStringLiteral("tmp/kelmar-qmwp-Temp/")));
            const CrashRecovery::Result result = CrashRecovery(db, table).run(handler);
            EXPECT_EQ(result.restored, 0);
            EXPECT_EQ(result.failedPaths, std::vector<std::wstring>{wide(dir.filePath(QStringLiteral("sounds/Recording 1.wav")))});
        }
        std::wstring createTime;
        EXPECT_TRUE(db.hasOpenAppInstance(dead, createTime));
        EXPECT_TRUE(QFileInfo::exists(recordPath)) << "a failed attempt deletes nothing";

        {
            QFile f(pastePath);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(pasted);
        }
        Rebuilder handler(db, own, options, dir.filePath(QStringLiteral("tmp/kelmar-qmwp-Temp/")));
        EXPECT_EQ(CrashRecovery(db, table).run(handler).restored, 1);
        ASSERT_EQ(handler.rebuilt.size(), 1u);
        EXPECT_EQ(sessionFrames(*handler.rebuilt[0].files), crashedSound());
        EXPECT_FALSE(db.hasOpenAppInstance(dead, createTime));
        db.closeAppInstance(own);
    }
}

// Records of an instance that still runs are never touched, while the dead instances are handled
// newest first (another instance running or not): an unmodified saved file is opened again, a
// session with nothing to restore is dropped.
TEST_F(RestoreTest, OnlyDeadInstancesAreHandledNewestFirst)
{
    const QString saved = dir.filePath(QStringLiteral("saved.wav"));
    ASSERT_TRUE(StorageTest::writeSoundFile(saved, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, frames(2, 0, 100)));
    const int64_t older = db.openNewAppInstance();
    const int64_t savedSession = db.openFileSession(older);
    const std::wstring savedPath = wide(saved);
    db.updateFileSession(savedSession, false, &savedPath, nullptr, 0, 0, 0);
    const int64_t newer = db.openNewAppInstance();
    const int64_t emptySession = db.openFileSession(newer);
    const std::wstring gone = wide(dir.filePath(QStringLiteral("gone.wav")));
    db.updateFileSession(emptySession, true, &gone, nullptr, 0, 0, 0);
    const int64_t live = db.openNewAppInstance();
    crashedSession(live);
    const int64_t own = db.openNewAppInstance();
    ProcessTable table(own, true, key);

    {
        auto otherInstance = std::make_unique<ProcessTable>(live, true, key);
        CrashRecovery recovery(db, table);
        EXPECT_EQ(recovery.deadInstances(), (std::vector<int64_t>{newer, older})) << "the running instance is left alone";
        EXPECT_EQ(CrashRecovery::actionFor(recovery.sessionsOf(older).at(0)), CrashRecovery::Action::Reopen);
        EXPECT_EQ(CrashRecovery::actionFor(recovery.sessionsOf(newer).at(0)), CrashRecovery::Action::Skip);
        Rebuilder handler(db, own, options, dir.filePath(QStringLiteral("tmp/kelmar-qmwp-Temp/")));
        EXPECT_EQ(recovery.run(handler).restored, 1);
        EXPECT_EQ(handler.reopened, std::vector<std::wstring>{savedPath});
        EXPECT_TRUE(handler.rebuilt.empty());
    }
    std::vector<int64_t> ids;
    EXPECT_TRUE(db.getSessionsForInstance(live, ids));
    EXPECT_TRUE(QFileInfo::exists(recordPath));
    EXPECT_TRUE(db.getOpenAppInstanceIDs(ids));
    EXPECT_EQ(ids, (std::vector<int64_t>{live, own}));

    // The live instance ended without closing its records: now it is a crashed one too.
    CrashRecovery recovery(db, table);
    EXPECT_EQ(recovery.deadInstances(), std::vector<int64_t>{live});
    EXPECT_EQ(CrashRecovery::actionFor(recovery.sessionsOf(live).at(0)), CrashRecovery::Action::Rebuild);
    Rebuilder handler(db, own, options, dir.filePath(QStringLiteral("tmp/kelmar-qmwp-Temp/")));
    EXPECT_EQ(recovery.run(handler).restored, 1);
    EXPECT_EQ(handler.rebuilt.size(), 1u);
    EXPECT_TRUE(db.getOpenAppInstanceIDs(ids));
    EXPECT_EQ(ids, std::vector<int64_t>{own});
}

// Two instances starting together find the same dead one: while the first restores it, the
// second leaves it alone, and the dead instance's records are handled once.
TEST_F(RestoreTest, ADeadInstanceIsRestoredByOneInstanceOnly)
{
    const int64_t dead = db.openNewAppInstance();
    crashedSession(dead);
    const int64_t first = db.openNewAppInstance();
    const int64_t second = db.openNewAppInstance();
    ProcessTable firstTable(first, true, key);
    ProcessTable secondTable(second, true, key);

    class RaceRebuilder : public Rebuilder {
    public:
        using Rebuilder::Rebuilder;
        bool rebuildSession(const CrashedSession& session) override
        {
            // The second instance's restore runs while this one is in the middle of its own.
            secondRun = race();
            return Rebuilder::rebuildSession(session);
        }
        std::function<CrashRecovery::Result()> race;
        CrashRecovery::Result secondRun;
    };
    Rebuilder secondHandler(db, second, options, dir.filePath(QStringLiteral("tmp2/kelmar-qmwp-Temp/")));
    RaceRebuilder firstHandler(db, first, options, dir.filePath(QStringLiteral("tmp/kelmar-qmwp-Temp/")));
    firstHandler.race = [&] { return CrashRecovery(db, secondTable).run(secondHandler); };
    CrashRecovery recovery(db, firstTable);
    EXPECT_EQ(recovery.run(firstHandler).restored, 1);
    EXPECT_EQ(firstHandler.secondRun.restored, 0);
    EXPECT_TRUE(firstHandler.secondRun.failedPaths.empty());
    EXPECT_TRUE(secondHandler.rebuilt.empty());
    EXPECT_EQ(firstHandler.rebuilt.size(), 1u);
    std::wstring createTime;
    EXPECT_FALSE(db.hasOpenAppInstance(dead, createTime));
    EXPECT_FALSE(QFileInfo::exists(recovery.claimPath(dead))) << "the claim goes with the restore";
    // Started later, the second finds nothing left to do.
    EXPECT_EQ(CrashRecovery(db, secondTable).run(secondHandler).restored, 0);
}

// The session rebuilds itself from the crashed record: its sound with the later frames, marked
// modified, its files entered under its own new record, the crashed record gone.
TEST_F(RestoreTest, ASessionRebuildsItselfFromTheCrashedRecord)
{
    const int64_t dead = db.openNewAppInstance();
    const int64_t crashed = crashedSession(dead);
    AppEngine engine(false, false);
    engine.createImplementation(false, &db);
    AppEngineImplementation& impl = *EngineInternals::implementationOf(engine);
    const int64_t own = impl.openAppInstance(0);
    FileSession* session = impl.createFileSession(false, nullptr, nullptr);
    ASSERT_NE(session, nullptr);

    ASSERT_TRUE(session->restoreSession(crashed, nullptr));
    EXPECT_FALSE(session->isClean());
    EXPECT_EQ(sessionFrames(*session->fileManager()), crashedSound());
    bool modified = false;
    std::wstring path, xml;
    std::vector<MarkerDB::SessionFile> files;
    int32_t a = 0, b = 0, c = 0;
    ASSERT_TRUE(db.getFileSessionData(crashed, modified, path, xml, files, a, b, c));
    EXPECT_TRUE(path.empty() && files.empty()) << "the crashed record is gone";
    std::vector<int64_t> sessions;
    ASSERT_TRUE(db.getSessionsForInstance(own, sessions));
    ASSERT_EQ(sessions.size(), 1u);
    ASSERT_TRUE(db.getFileSessionData(sessions[0], modified, path, xml, files, a, b, c));
    EXPECT_TRUE(modified);
    EXPECT_EQ(files.size(), 2u);
}

// End to end: a process records into its temporary file through the file manager, with its
// session in the database, and is killed with SIGKILL; another instance runs on; a third one
// starting brings back the killed one's sound with at most the last tick missing.
TEST_F(RestoreTest, ARecordingKilledWithSigkillComesBack)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const QString dbPath = dir.filePath(QStringLiteral("hxMetaData.db"));
    const QString childTemp = dir.filePath(QStringLiteral("child/kelmar-qmwp-Temp/"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        MarkerDB childDb;
        if (!childDb.openOrCreateFileMarkerDB(wide(dbPath)))
            _exit(2);
        const int64_t instance = childDb.openNewAppInstance();
        ProcessTable slot(instance, true, key);
        const int64_t session = childDb.openFileSession(instance);
        SessionFileRows rows(childDb, session);
        FakeDeviceOptions recordOptions{kRate, BitDepthType::Float32, ChannelFormat::Stereo};
        FileManager fm(&recordOptions);
        fm.setFileListener(&rows);
        fm.createTempFolder(wide(childTemp));
        if (!fm.ensureRecordFile())
            _exit(3);
        const std::wstring untitled = wide(dir.filePath(QStringLiteral("Recording 2.wav")));
        childDb.updateFileSession(session, true, &untitled, nullptr, 0, 0, 0);
        writeSessionRecord(childDb, session, fm, true);
        for (int tick = 0;; ++tick) {
            // What the recorder's callback delivers between two ticks.
            const std::vector<float> raw = frames(1, tick * kTick, kTick);
            fm.appendRecordedBytes(raw.data(), static_cast<int>(raw.size() * sizeof(float)), nullptr, tick % 900 == 0);
            if (tick == 20)
                writeSessionRecord(childDb, session, fm, true);
            const int done = tick + 1;
            (void)!write(pipeFds[1], &done, sizeof done);
            usleep(2000);
        }
    }
    close(pipeFds[1]);
    int ticks = 0;
    while (ticks < 60) {
        int done = 0;
        if (read(pipeFds[0], &done, sizeof done) != static_cast<ssize_t>(sizeof done))
            break;
        ticks = done;
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << WEXITSTATUS(status);
    int last = ticks;
    for (int done = 0; read(pipeFds[0], &done, sizeof done) == static_cast<ssize_t>(sizeof done);)
        last = done;
    close(pipeFds[0]);
    ASSERT_GE(last, 60);

    // A second instance runs on, with a recording of its own, while a third one starts.
    int liveFds[2];
    ASSERT_EQ(pipe(liveFds), 0);
    const pid_t second = fork();
    ASSERT_GE(second, 0);
    if (second == 0) {
        close(liveFds[0]);
        MarkerDB liveDb;
        if (!liveDb.openOrCreateFileMarkerDB(wide(dbPath)))
            _exit(2);
        const int64_t instance = liveDb.openNewAppInstance();
        ProcessTable slot(instance, true, key);
        const int64_t session = liveDb.openFileSession(instance);
        const std::wstring untitled = wide(dir.filePath(QStringLiteral("Recording 3.wav")));
        liveDb.updateFileSession(session, true, &untitled, nullptr, 0, 1, 0);
        liveDb.openAppFile(session, 1, true, true, wide(dir.filePath(QStringLiteral("live.rec"))));
        (void)!write(liveFds[1], &instance, sizeof instance);
        for (;;) {
            slot.heartbeat();
            usleep(100000);
        }
    }
    close(liveFds[1]);
    int64_t liveInstance = 0;
    ASSERT_EQ(read(liveFds[0], &liveInstance, sizeof liveInstance), static_cast<ssize_t>(sizeof liveInstance));
    close(liveFds[0]);

    const int64_t own = db.openNewAppInstance();
    ProcessTable table(own, true, key);
    Rebuilder handler(db, own, options, dir.filePath(QStringLiteral("tmp/kelmar-qmwp-Temp/")));
    const int restoredCount = CrashRecovery(db, table).run(handler).restored;
    std::vector<int64_t> liveSessions;
    const bool liveKept = db.getSessionsForInstance(liveInstance, liveSessions);
    kill(second, SIGKILL);
    waitpid(second, &status, 0);
    EXPECT_EQ(restoredCount, 1) << "the dead instance's recording comes back while another instance runs";
    EXPECT_TRUE(liveKept) << "the running instance's records are left alone";
    ASSERT_EQ(handler.rebuilt.size(), 1u);
    FileManager& fm = *handler.rebuilt[0].files;
    EXPECT_TRUE(handler.rebuilt[0].modified);
    const int restored = fm.frameCount();
    EXPECT_GE(restored, (last - 1) * kTick);
    EXPECT_LE(restored, (last + 1) * kTick);
    EXPECT_EQ(sessionFrames(fm), frames(1, 0, restored));
}

// Progress of a save that kills its own process once the save's new file exists beside the
// target: a kill -9 in the middle of writing it.
class KillWhileWritingBeside : public WaveViewLoadListener {
public:
    explicit KillWhileWritingBeside(QString target) : m_target(std::move(target)) {}
    void start(const QString&, bool) override {}
    void startWithStringId(unsigned) override {}
    bool progress(double) override
    {
        const QFileInfo target(m_target);
        if (!target.dir().entryList({QStringLiteral(".") + target.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden).isEmpty())
            raise(SIGKILL);
        return true;
    }
    bool isCancelled() override { return false; }
    void finish(bool) override {}

private:
    QString m_target;
};

// End to end: a process saving a session (as WAV, and encoded) is killed with SIGKILL while it
// writes the new file beside the target. The next start removes that hidden file and still
// brings the session back (an edited one rebuilt from its own files, an unedited one reopened);
// the same kind of file of an instance that is still running stays where it is.
TEST_F(RestoreTest, TheNewFileOfASaveKilledWithSigkillIsRemovedByTheNextStart)
{
    struct Case {
        const char* name;
        bool modified;
    };
    for (const Case& c : {Case{"take.wav", true}, Case{"take.flac", false}}) {
        const char* name = c.name;
        SCOPED_TRACE(name);
        const QString folder = dir.filePath(QStringLiteral("sounds-%1").arg(QFileInfo(QString::fromLatin1(name)).suffix()));
        QDir().mkpath(folder);
        const QString source = folder + QStringLiteral("/source.wav");
        const QString target = folder + QLatin1Char('/') + QString::fromLatin1(name);
        const std::vector<float> sound = frames(3, 0, 200000);
        ASSERT_TRUE(StorageTest::writeSoundFile(source, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, sound));
        const QString dbPath = dir.filePath(QStringLiteral("hxMetaData.db"));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            MarkerDB childDb;
            if (!childDb.openOrCreateFileMarkerDB(wide(dbPath)))
                _exit(2);
            const int64_t instance = childDb.openNewAppInstance();
            ProcessTable slot(instance, true, key);
            const int64_t session = childDb.openFileSession(instance);
            SessionFileRows rows(childDb, session);
            FakeDeviceOptions saveOptions{kRate, BitDepthType::Float32, ChannelFormat::Stereo};
            FileManager fm(&saveOptions);
            fm.setFileListener(&rows);
            fm.createTempFolder(wide(dir.filePath(QStringLiteral("child/kelmar-qmwp-Temp/"))));
            if (!fm.openForReading(wide(source), true, nullptr, nullptr, nullptr))
                _exit(3);
            if (c.modified)
                fm.dataManager().main.removeRange({0, 1000}, nullptr, false);
            const std::wstring path = wide(source);
            childDb.updateFileSession(session, c.modified, &path, nullptr, 0, 0, 0);
            writeSessionRecord(childDb, session, fm, c.modified);
            CacheFileStore store(&childDb);
            store.setBaseFolder(dir.filePath(QStringLiteral("child-cache")));
            CacheFileRecord record(target, &store, &childDb);
            KillWhileWritingBeside progress(target);
            fm.save(wide(target), &record, &progress, std::string());
            _exit(4);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << WEXITSTATUS(status);
        const QStringList left =
            QDir(folder).entryList({QStringLiteral(".") + QString::fromLatin1(name) + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
        ASSERT_EQ(left.size(), 1) << "the killed save left its new file";

        // Another instance, alive, is in the middle of a save of its own beside the same target.
        const int64_t live = db.openNewAppInstance();
        ProcessTable liveSlot(live, true, key);
        const QString liveFile = folder + QStringLiteral("/.") + QString::fromLatin1(name) + QStringLiteral(".live01");
        ASSERT_TRUE(StorageTest::writeSoundFile(liveFile, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, frames(4, 0, 10)));
        db.openUnfinishedSave(db.openFileSession(live), wide(liveFile));

        const int64_t own = db.openNewAppInstance();
        ProcessTable table(own, true, key);
        Rebuilder handler(db, own, options, dir.filePath(QStringLiteral("tmp/kelmar-qmwp-Temp/")));
        const CrashRecovery::Result result = CrashRecovery(db, table).run(handler);
        EXPECT_FALSE(QFileInfo::exists(folder + QLatin1Char('/') + left[0])) << "the dead instance's leftover is gone";
        EXPECT_TRUE(QFileInfo::exists(liveFile)) << "the running instance's file is left alone";
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_EQ(StorageTest::readSoundFile(source), sound);
        EXPECT_EQ(result.restored, 1);
        EXPECT_TRUE(result.failedPaths.empty());
        if (c.modified) {
            ASSERT_EQ(handler.rebuilt.size(), 1u);
            EXPECT_EQ(sessionFrames(*handler.rebuilt[0].files), std::vector<float>(sound.begin() + 2000, sound.end()));
        } else {
            EXPECT_EQ(handler.reopened, std::vector<std::wstring>{wide(source)});
        }
        handler.rebuilt.clear();
        db.closeAppInstance(live);
        db.closeAppInstance(own);
    }
}

} // namespace SoundRestoreTest
