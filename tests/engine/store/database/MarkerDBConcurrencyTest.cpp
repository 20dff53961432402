// The marker database shared by several instances: opening a new file together, saving while
// another instance holds the lock, and a save after a load that failed.
#include "DatabaseTestUtil.h"

#include "engine/store/database/CacheFileStore.h"
#include "engine/store/database/FileMarker.h"
#include "engine/store/database/MarkerDB.h"
#include "engine/store/database/MarkerDBRetry.h"
#include "engine/store/database/Sqlite3x.h"
#include "foundation/AppUiHooks.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

using sqlite3x::sqlite3_connection;

namespace markerdb_concurrency_test {

// Runs body in n child processes. A child's body calls ready() once it has set itself up; the
// call returns when every child is ready and the parent has run beforeStart (when given).
// Answers each child's exit code (-1 when it did not exit normally).
std::vector<int> runTogether(int n, const std::function<int(int, const std::function<void()>&)>& body,
                             const std::function<void()>& beforeStart = {})
{
    int readyPipe[2];
    int gate[2];
    if (::pipe(readyPipe) != 0)
        return {};
    if (::pipe(gate) != 0)
        return {};
    std::vector<pid_t> children;
    for (int i = 0; i < n; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(gate[1]);
            ::close(readyPipe[0]);
            const std::function<void()> ready = [&]() {
                const char r = 'r';
                if (::write(readyPipe[1], &r, 1) != 1)
                    ::_exit(90);
                // Blocks until the parent lets this child go (one byte each; a process forked
                // meanwhile may hold the pipe's other end open).
                char c;
                if (::read(gate[0], &c, 1) != 1)
                    ::_exit(91);
            };
            ::_exit(body(i, ready));
        }
        children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(readyPipe[1]);
    int readyCount = 0;
    char c;
    while (readyCount < n && ::read(readyPipe[0], &c, 1) == 1)
        ++readyCount;
    ::close(readyPipe[0]);
    if (beforeStart)
        beforeStart();
    const std::string go(static_cast<std::size_t>(n), 'g');
    if (::write(gate[1], go.data(), go.size()) != static_cast<ssize_t>(go.size()))
        return {};
    ::close(gate[1]);
    std::vector<int> codes;
    for (pid_t pid : children) {
        int status = 0;
        if (pid <= 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            codes.push_back(-1);
        else
            codes.push_back(WEXITSTATUS(status));
    }
    return codes;
}

// Children that start their body together, all at once.
std::vector<int> runTogether(int n, const std::function<int(int)>& body)
{
    return runTogether(n, [&](int i, const std::function<void()>& ready) {
        ready();
        return body(i);
    });
}

class WarningRecorder : public AppUiHooks
{
public:
    void showWarningBox(QWidget*, const QString&, const QString& text) override { warnings << text; }
    QStringList warnings;
};

class MarkerDBConcurrencyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        log = std::make_unique<dbtest::LogCapture>(dir.filePath(QStringLiteral("test.log")));
        dbPath = dir.filePath(QStringLiteral("data/hxMetaData.db"));
    }

    std::wstring makeFile(const QString& name)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100, 'x'));
        return path.toStdWString();
    }

    // Adds count range markers with new ids to the list.
    static void addMarkers(MarkerDB& db, FileMarkerData& markers, std::int64_t fileId, int count, int first)
    {
        for (int i = first; i < first + count; ++i)
            markers.markers.emplace_back(FrameRange(i * 10, i * 10 + 5), fileId, db.newTempMarkerId(),
                                         L"marker " + std::to_wstring(i), 0x102030, MarkerKindRange, false);
    }

    QTemporaryDir dir;
    std::unique_ptr<dbtest::LogCapture> log;
    QString dbPath;
};

} // namespace markerdb_concurrency_test

using markerdb_concurrency_test::MarkerDBConcurrencyTest;

// Instances started at once on a database that does not exist yet: every one opens it, and the
// file that the others already use is never moved aside.
TEST_F(MarkerDBConcurrencyTest, InstancesOpeningANewDatabaseTogetherAllSucceedAndNoneMovesItAside)
{
    for (int round = 0; round < 8; ++round) {
        QFile::remove(dbPath);
        const std::wstring path = dbPath.toStdWString();
        const std::vector<int> codes = markerdb_concurrency_test::runTogether(8, [&](int) {
            MarkerDB db;
            if (!db.openOrCreateFileMarkerDB(path))
                return 1;
            return db.openNewAppInstance() > 0 ? 0 : 2;
        });
        EXPECT_EQ(codes, std::vector<int>(8, 0)) << "round " << round << " (1: open failed, 2: no instance row)";
        const QStringList files = QDir(QFileInfo(dbPath).path()).entryList({QStringLiteral("hxMetaData_*")});
        ASSERT_TRUE(files.isEmpty()) << files.join(QLatin1Char(' ')).toStdString();
        sqlite3_connection con(path);
        EXPECT_EQ(con.exec_int("SELECT COUNT(*) FROM app_instances"), 8);
        EXPECT_EQ(con.exec_int("SELECT COUNT(*) FROM meta WHERE key='version'"), 1);
    }
}

// Instances saving markers of their own files at the same time: every save waits for the others
// instead of failing at once with busy (as a transaction that reads before it writes would).
TEST_F(MarkerDBConcurrencyTest, ConcurrentSavesWaitForEachOtherInsteadOfFailing)
{
    {
        MarkerDB db;
        ASSERT_TRUE(db.openOrCreateFileMarkerDB(dbPath.toStdWString()));
    }
    constexpr int kInstances = 6;
    constexpr int kSaves = 12;
    std::vector<std::wstring> sounds;
    for (int i = 0; i < kInstances; ++i)
        sounds.push_back(makeFile(QStringLiteral("sound%1.wav").arg(i)));
    const std::wstring path = dbPath.toStdWString();
    const std::vector<int> codes = markerdb_concurrency_test::runTogether(kInstances, [&](int i) {
        MarkerDB db;
        if (!db.openOrCreateFileMarkerDB(path))
            return 1;
        int failures = 0;
        for (int save = 0; save < kSaves; ++save) {
            FileMarkerData markers(&db);
            std::int64_t fileId = db.openFile(sounds[static_cast<size_t>(i)], 44100, 100000, nullptr, true);
            if (fileId <= 0) {
                ++failures;
                continue;
            }
            db.activateFile(fileId);
            db.getFileMarkers(fileId, markers);
            addMarkers(db, markers, fileId, 3, save * 3);
            if (!db.updateFileInfo(fileId, sounds[static_cast<size_t>(i)], 44100, 100000, L"<x/>", markers))
                ++failures;
            db.saveTempMarkers(fileId, markers);
            db.deactivateFile(fileId);
        }
        return failures == 0 ? 0 : 2;
    });
    EXPECT_EQ(codes, std::vector<int>(kInstances, 0)) << "1: open failed, 2: a save failed";
    sqlite3_connection con(path);
    // Per file its description entry and every marker of every save.
    EXPECT_EQ(con.exec_int("SELECT COUNT(*) FROM markers"), kInstances * (1 + 3 * kSaves));
}

// A load that fails (another instance holds the lock longer than the wait) must not make the
// next save delete the markers the list never saw.
TEST_F(MarkerDBConcurrencyTest, ASaveAfterAFailedLoadDeletesNoStoredMarker)
{
    const std::wstring sound = makeFile(QStringLiteral("song.wav"));
    MarkerDB db;
    ASSERT_TRUE(db.openOrCreateFileMarkerDB(dbPath.toStdWString()));
    std::int64_t fileId = db.openFile(sound, 44100, 100000, nullptr, false);
    ASSERT_GT(fileId, 0);
    {
        FileMarkerData markers(&db);
        db.getFileMarkers(fileId, markers);
        addMarkers(db, markers, fileId, 300, 0);
        ASSERT_TRUE(db.updateFileInfo(fileId, sound, 44100, 100000, L"", markers));
    }

    FileMarkerData markers(&db);
    {
        dbtest::LockHolder other;
        ASSERT_TRUE(other.start(dbPath, MarkerDB::kDefaultBusyTimeoutMs + 1000));
        EXPECT_EQ(db.getFileMarkers(fileId, markers), 0);
        EXPECT_TRUE(other.wait());
    }
    EXPECT_FALSE(markers.storedIdsKnown);
    addMarkers(db, markers, fileId, 1, 1000);
    ASSERT_TRUE(db.updateFileInfo(fileId, sound, 44100, 100000, L"", markers));

    FileMarkerData reloaded(&db);
    EXPECT_EQ(db.getFileMarkers(fileId, reloaded), 302);
}

// Another process holds the database exclusively for longer than the wait: the first statement
// waits the timeout and fails; the statements that follow (as opening a file runs them: cache
// names, file stamp, cache sizes, markers) fail at once instead of waiting again each. Once the
// database is free, a statement that gets its lock ends that state, and a later long lock is
// waited for again.
TEST_F(MarkerDBConcurrencyTest, AfterOneWaitRanOutTheStatementsThatFollowDoNotWaitUntilTheDatabaseIsFree)
{
    const std::wstring sound = makeFile(QStringLiteral("song.wav"));
    const std::wstring other = makeFile(QStringLiteral("other.wav"));
    MarkerDB db;
    ASSERT_TRUE(db.openOrCreateFileMarkerDB(dbPath.toStdWString()));
    db.setBusyTimeout(300);
    const std::int64_t fileId = db.openFile(sound, 44100, 100000, nullptr, false);
    ASSERT_GT(fileId, 0);
    sqlite3_connection* con = db.connection();
    ASSERT_NE(con, nullptr);

    {
        dbtest::LockHolder holder;
        // Long enough for every call below, however slow the machine.
        ASSERT_TRUE(holder.start(dbPath, 8000));
        EXPECT_LE(db.openFile(other, 44100, 100000, nullptr, true), 0);
        EXPECT_EQ(con->expired_waits(), 1);
        EXPECT_TRUE(con->held_elsewhere());
        CacheFileRecord record(QString::fromStdWString(sound), nullptr, &db);
        EXPECT_FALSE(db.getCacheFiles(record));
        EXPECT_FALSE(db.getCacheFiles(record));
        EXPECT_FALSE(db.refreshFileStamp(fileId));
        EXPECT_FALSE(db.updateCacheFileSize(fileId, CacheKindPeak, 10));
        FileMarkerData markers(&db);
        EXPECT_EQ(db.getFileMarkers(fileId, markers), 0);
        // Every one of them failed without a wait of its own.
        EXPECT_EQ(con->expired_waits(), 1);
        EXPECT_TRUE(holder.wait());
    }

    EXPECT_GT(db.openFile(other, 44100, 100000, nullptr, true), 0);
    EXPECT_FALSE(con->held_elsewhere());
    {
        dbtest::LockHolder holder;
        ASSERT_TRUE(holder.start(dbPath, 8000));
        EXPECT_FALSE(db.refreshFileStamp(fileId));
        EXPECT_EQ(con->expired_waits(), 2);
        EXPECT_TRUE(holder.wait());
    }
    EXPECT_GT(db.openFile(sound, 44100, 100000, nullptr, true), 0);
    EXPECT_FALSE(con->held_elsewhere());
    // A lock held for less than the wait is waited out, as before.
    {
        dbtest::LockHolder holder;
        db.setBusyTimeout(5000);
        ASSERT_TRUE(holder.start(dbPath, 200, dbtest::LockHolder::Exclusive));
        FileMarkerData markers(&db);
        EXPECT_GT(db.getFileMarkers(fileId, markers), 0);
        EXPECT_EQ(con->expired_waits(), 2);
        EXPECT_TRUE(holder.wait());
    }
}

// Instances whose registration of a file failed (another instance held the database past the
// wait) save their markers of the file together afterwards: every stored marker stays and every
// instance's new markers are added, none of them twice.
TEST_F(MarkerDBConcurrencyTest, SavesAfterAFailedRegistrationLoseNoStoredMarker)
{
    const std::wstring sound = makeFile(QStringLiteral("song.wav"));
    const std::wstring path = dbPath.toStdWString();
    {
        MarkerDB db;
        ASSERT_TRUE(db.openOrCreateFileMarkerDB(path));
        std::int64_t fileId = db.openFile(sound, 44100, 100000, nullptr, false);
        FileMarkerData markers(&db);
        db.getFileMarkers(fileId, markers);
        addMarkers(db, markers, fileId, 301, 0);
        ASSERT_TRUE(db.updateFileInfo(fileId, sound, 44100, 100000, L"", markers));
    }
    constexpr int kInstances = 6;
    constexpr int kNew = 5;
    // Each instance: the open fails while the lock is held; the session then holds its own
    // description entry and copies of the first stored markers (read from the sound file).
    dbtest::LockHolder other;
    const std::vector<int> codes = markerdb_concurrency_test::runTogether(
        kInstances,
        [&](int i, const std::function<void()>& ready) {
            MarkerDB db;
            if (!db.openOrCreateFileMarkerDB(path))
                return 1;
            ready();
            if (db.openFile(sound, 44100, 100000, nullptr, false) != -1)
                return 2;
            FileMarkerData markers(&db);
            markers.storedIdsKnown = false;
            std::int64_t fileId = db.newTempFileId();
            markers.markers.push_back(
                FileMarker::withRawColor(FrameRange(0, 100000), fileId, db.newTempMarkerId(), L"", -2, false));
            addMarkers(db, markers, fileId, 20, 0);
            addMarkers(db, markers, fileId, kNew, 1000 + 10 * i);
            if (!db.updateFileInfo(fileId, sound, 44100, 100000, L"", markers))
                return 3;
            return 0;
        },
        [&]() { ASSERT_TRUE(other.start(dbPath, MarkerDB::kDefaultBusyTimeoutMs + 1000)); });
    EXPECT_TRUE(other.wait());
    EXPECT_EQ(codes, std::vector<int>(kInstances, 0)) << "1: no database, 2: the open did not fail, 3: the save failed";
    sqlite3_connection con(path);
    EXPECT_EQ(con.exec_int("SELECT COUNT(*) FROM markers"), 302 + kInstances * kNew);
    EXPECT_EQ(con.exec_int("SELECT COUNT(*) FROM markers WHERE color=-2"), 1);
}

// A save deletes exactly the markers the user removed from the loaded list; a marker that
// another instance stored after the load stays.
TEST_F(MarkerDBConcurrencyTest, ASaveDeletesOnlyTheLoadedMarkersTheListDropped)
{
    const std::wstring sound = makeFile(QStringLiteral("song.wav"));
    MarkerDB db;
    ASSERT_TRUE(db.openOrCreateFileMarkerDB(dbPath.toStdWString()));
    std::int64_t fileId = db.openFile(sound, 44100, 100000, nullptr, false);
    {
        FileMarkerData markers(&db);
        db.getFileMarkers(fileId, markers);
        addMarkers(db, markers, fileId, 4, 0);
        ASSERT_TRUE(db.updateFileInfo(fileId, sound, 44100, 100000, L"", markers));
    }
    FileMarkerData mine(&db);
    ASSERT_EQ(db.getFileMarkers(fileId, mine), 5);
    const std::int64_t dropped = mine.markers[2].id;

    // Another instance adds a marker to the same file meanwhile.
    std::int64_t othersId = 0;
    {
        MarkerDB other;
        ASSERT_TRUE(other.openOrCreateFileMarkerDB(dbPath.toStdWString()));
        FileMarkerData theirs(&other);
        std::int64_t id = other.openFile(sound, 44100, 100000, nullptr, false);
        other.getFileMarkers(id, theirs);
        addMarkers(other, theirs, id, 1, 50);
        ASSERT_TRUE(other.updateFileInfo(id, sound, 44100, 100000, L"", theirs));
        othersId = theirs.markers.back().id;
    }

    ASSERT_TRUE(mine.removeMarker(dropped));
    ASSERT_TRUE(db.updateFileInfo(fileId, sound, 44100, 100000, L"", mine));
    auto& con = *db.connection();
    EXPECT_EQ(con.exec_int("SELECT COUNT(*) FROM markers WHERE marker_id=" + std::to_string(dropped)), 0);
    EXPECT_EQ(con.exec_int("SELECT COUNT(*) FROM marker_desc WHERE rowid=" + std::to_string(dropped)), 0);
    EXPECT_EQ(con.exec_int("SELECT COUNT(*) FROM markers WHERE marker_id=" + std::to_string(othersId)), 1);
    EXPECT_EQ(con.exec_int("SELECT COUNT(*) FROM markers"), 5);

    // Saved once more, the list now knows its own ids: dropping everything but the description
    // removes its markers and still leaves the other instance's.
    mine.markers.resize(1);
    ASSERT_TRUE(db.updateFileInfo(fileId, sound, 44100, 100000, L"", mine));
    EXPECT_EQ(con.exec_int("SELECT COUNT(*) FROM markers"), 2);
}

// Only a file the library calls no database or damaged is moved aside, and the user is told
// once where it went; a file on which a statement of the schema fails stays where it is.
TEST_F(MarkerDBConcurrencyTest, OnlyADamagedFileIsMovedAsideAndTheUserIsToldWhere)
{
    markerdb_concurrency_test::WarningRecorder hooks;
    setAppUiHooks(&hooks);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(dbPath).path()));
    {
        // "files" as a view: the schema's index on it fails, but the file itself is sound.
        sqlite3_connection con(dbPath.toStdWString());
        con.exec("CREATE TABLE meta (key TEXT PRIMARY KEY, value INTEGER);");
        con.exec("INSERT INTO meta VALUES ('version', 10);");
        con.exec("CREATE VIEW files AS SELECT 1 AS file_id, 'x' AS fullpath;");
    }
    QByteArray before;
    {
        QFile f(dbPath);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        before = f.readAll();
    }
    {
        MarkerDB db;
        EXPECT_FALSE(db.openOrCreateFileMarkerDB(dbPath.toStdWString()));
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("data/hxMetaData_1.db"))));
    {
        QFile f(dbPath);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    }
    EXPECT_TRUE(hooks.warnings.isEmpty());

    // Not a database at all: moved aside, and one warning names the moved file.
    {
        QFile f(dbPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(4096, '\x33'));
    }
    {
        MarkerDB db;
        EXPECT_TRUE(db.openOrCreateFileMarkerDB(dbPath.toStdWString()));
    }
    const QString aside = dir.filePath(QStringLiteral("data/hxMetaData_1.db"));
    EXPECT_TRUE(QFileInfo::exists(aside));
    setAppUiHooks(nullptr);
    ASSERT_EQ(hooks.warnings.size(), 1);
    EXPECT_TRUE(hooks.warnings.front().contains(QDir::toNativeSeparators(aside)) ||
                hooks.warnings.front().contains(aside))
        << hooks.warnings.front().toStdString();
}

// A lock that lasts a minute, tried every 2 s, leaves three log lines about it: when it began,
// one after a minute, and when it ended (with how long it lasted). The tries log nothing. The
// minute is counted on a stand-in clock; the lock is real.
TEST_F(MarkerDBConcurrencyTest, ALastingLockIsLoggedWhenItBeginsOnceAMinuteAndWhenItEnds)
{
    const std::wstring path = dbPath.toStdWString();
    {
        MarkerDB first;
        ASSERT_TRUE(first.openOrCreateFileMarkerDB(path));
    }
    const int linesBefore = log->count(dbPath);
    const int errorsBefore = log->errorCount();
    dbtest::LockHolder holder;
    ASSERT_TRUE(holder.start(dbPath, 1500, dbtest::LockHolder::Exclusive));
    MarkerDB db;
    db.setBusyTimeout(100);
    ASSERT_FALSE(db.openOrCreateFileMarkerDB(path));
    ASSERT_TRUE(db.lastOpenWasLocked());
    EXPECT_EQ(log->count(dbPath), linesBefore) << "the failed open leaves the report to its caller";

    std::int64_t now = 0;
    int opened = 0;
    MarkerDBRetry retry(db, path, 2000, [&] { ++opened; }, {}, [&now] { return now; });
    retry.start();
    EXPECT_EQ(log->count(dbPath), linesBefore + 1) << "the beginning of the lock";
    for (now = 2000; now <= 60000; now += 2000)
        ASSERT_FALSE(retry.tryOnce()) << "still locked at " << now << " ms";
    EXPECT_EQ(log->count(QStringLiteral("is still locked by another process (for 1 min)")), 1);
    ASSERT_TRUE(holder.wait());
    now = 62000;
    EXPECT_TRUE(retry.tryOnce());
    EXPECT_EQ(opened, 1);
    const QStringList lines = log->lines();
    QStringList aboutTheLock;
    for (const QString& line : lines)
        if (line.contains(dbPath))
            aboutTheLock << line;
    EXPECT_EQ(aboutTheLock.size(), linesBefore + 3) << aboutTheLock.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(log->count(QStringLiteral("is free now (after 1 min locked) and in use")), 1);
    EXPECT_EQ(log->errorCount(), errorsBefore + 1) << "only the beginning is an error line";
}

// A database that another process holds exclusively when the program starts is tried again in
// the background and taken once free: markers and the instance and session records work from
// then on, without a restart.
TEST_F(MarkerDBConcurrencyTest, ADatabaseLockedAtStartIsTakenOnceItIsFree)
{
    const std::wstring path = dbPath.toStdWString();
    {
        MarkerDB first;
        ASSERT_TRUE(first.openOrCreateFileMarkerDB(path));
    }
    dbtest::LockHolder holder;
    ASSERT_TRUE(holder.start(dbPath, 1500, dbtest::LockHolder::Exclusive));
    MarkerDB db;
    db.setBusyTimeout(100);
    ASSERT_FALSE(db.openOrCreateFileMarkerDB(path));
    EXPECT_TRUE(db.lastOpenWasLocked());
    EXPECT_TRUE(db.lastOpenProblem().contains(QStringLiteral("locked"))) << db.lastOpenProblem().toStdString();
    EXPECT_TRUE(QFileInfo::exists(dbPath)) << "a locked file stays where it is";

    int opened = 0;
    MarkerDBRetry retry(db, path, 50, [&] { ++opened; }, {});
    retry.start();
    QElapsedTimer waited;
    waited.start();
    while (retry.isRunning() && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(holder.wait());
    ASSERT_EQ(opened, 1);
    ASSERT_TRUE(db.isOpen());
    EXPECT_EQ(db.busyTimeout(), 100) << "the tries leave the wait as it was";
    EXPECT_GT(db.openNewAppInstance(), 0);
    const std::wstring sound = makeFile(QStringLiteral("take.wav"));
    std::int64_t fileId = db.openFile(sound, 16000, 1000, nullptr, false);
    ASSERT_GT(fileId, 0);
    FileMarkerData markers;
    addMarkers(db, markers, fileId, 2, 0);
    ASSERT_TRUE(db.updateFileInfo(fileId, sound, 16000, 1000, L"", markers));
    FileMarkerData stored;
    EXPECT_EQ(db.getFileMarkers(fileId, stored), 2 + 1) << "the two markers and the whole-file marker";
}
