// Instance and session records of the marker database, and a marker save cut off by kill -9.
#include "DatabaseTestUtil.h"

#include "engine/store/database/FileMarker.h"
#include "engine/store/database/MarkerDB.h"
#include "engine/store/database/Sqlite3x.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QTemporaryDir>

#include <csignal>
#include <map>

namespace markerdb_sessions_test {

// The log is set up before the database is opened, so messages from the opening are counted too.
// Members are destroyed in reverse order: first db, then log, then the folder that holds the files
// of both.
class MarkerDBSessionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        log = std::make_unique<dbtest::LogCapture>(dir.filePath(QStringLiteral("test.log")));
        // If this ASSERT fails, GoogleTest skips the test body, so tests can use db without
        // checking that it is open.
        ASSERT_TRUE(db.openOrCreateFileMarkerDB(dir.filePath(QStringLiteral("hxMetaData.db")).toStdWString()));
    }

    int count(const std::string& sql) { return db.connection()->exec_int(sql); }

    QTemporaryDir dir;
    std::unique_ptr<dbtest::LogCapture> log;
    MarkerDB db;
};

} // namespace markerdb_sessions_test

using markerdb_sessions_test::MarkerDBSessionsTest;

TEST_F(MarkerDBSessionsTest, InstanceSessionAndFileRowsLiveAndDieTogether)
{
    const std::int64_t instance = db.openNewAppInstance();
    ASSERT_GT(instance, 0);
    std::wstring created;
    ASSERT_TRUE(db.hasOpenAppInstance(instance, created));
    // The length is 10 for the date, 1 for the space and 12 for the time with milliseconds, 23 in
    // all.
    EXPECT_EQ(created.size(), 23u) << QString::fromStdWString(created).toStdString();  // YYYY-MM-DD HH:MM:SS.SSS
    const std::int64_t s1 = db.openFileSession(instance);
    const std::int64_t s2 = db.openFileSession(instance);
    ASSERT_GT(s1, 0);
    ASSERT_GT(s2, s1);
    const std::wstring doc = L"<SessionData><Data/></SessionData>";
    // The path and the document are passed as pointers so that either can be left out: null stands
    // for the path here and for the document in the call for s2. The numbers 0, 2 and 12345 are
    // read back below as loaded, recorded and size.
    db.updateFileSession(s1, true, nullptr, &doc, 0, 2, 12345);
    const std::wstring path = L"/home/user/Gesang \u00fcben.wav";
    db.updateFileSession(s2, false, &path, nullptr, 0, 0, 0);
    const std::int64_t f1 = db.openAppFile(s1, 0, false, false, L"/home/user/source.wav");
    const std::int64_t f2 = db.openAppFile(s1, 2, true, true, L"/home/user/.cache/rec.wav");
    ASSERT_GT(f1, 0);
    ASSERT_GT(f2, f1);

    std::vector<std::int64_t> ids;
    ASSERT_TRUE(db.getSessionsForInstance(instance, ids));
    EXPECT_EQ(ids, (std::vector<std::int64_t>{s1, s2}));

    bool modified = false;
    std::wstring p;
    std::wstring x;
    std::vector<MarkerDB::SessionFile> files;
    // Starting at 9, which is none of the expected values, makes a number that was never written
    // show up.
    std::int32_t loaded = 9, recorded = 9, size = 9;
    ASSERT_TRUE(db.getFileSessionData(s1, modified, p, x, files, loaded, recorded, size));
    EXPECT_TRUE(modified);
    EXPECT_EQ(x, doc);
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(recorded, 2);
    EXPECT_EQ(size, 12345);
    ASSERT_EQ(files.size(), 2u);
    // Position and file number differ: the list has no gaps, so file number 2 sits at index 1.
    EXPECT_EQ(files[1].fileNumber, 2);
    EXPECT_EQ(files[1].path, L"/home/user/.cache/rec.wav");
    EXPECT_TRUE(files[1].isTemp);
    EXPECT_FALSE(files[0].isTemp);

    // A session that only ever received its path: numbers read as 0, no document.
    ASSERT_TRUE(db.getFileSessionData(s2, modified, p, x, files, loaded, recorded, size));
    EXPECT_EQ(p, path);
    EXPECT_FALSE(modified);
    // x still held the document of s1 before this call, so it must have been cleared. The same
    // goes for files below.
    EXPECT_TRUE(x.empty());
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(recorded, 0);
    EXPECT_TRUE(files.empty());

    // No such session: true, empty, both numbers -1.
    ASSERT_TRUE(db.getFileSessionData(999, modified, p, x, files, loaded, recorded, size));
    EXPECT_TRUE(p.empty());
    EXPECT_EQ(loaded, -1);
    EXPECT_EQ(recorded, -1);

    db.closeAppFile(f1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM app_files"), 1);
    db.closeAppFile(0);  // a failed registration is never deleted
    // Both sessions and the file row f2 are still there at this point. The counts below show that
    // they go with the instance, without being closed one by one.
    db.closeAppInstance(instance);
    EXPECT_EQ(count("SELECT COUNT(*) FROM app_instances"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM app_sessions"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM app_files"), 0);
    EXPECT_FALSE(db.hasOpenAppInstance(instance, created));
    EXPECT_TRUE(created.empty());

    // Ids of deleted instances are never handed out again.
    const std::int64_t next = db.openNewAppInstance();
    // No instance row is left here, so ids taken from the existing rows alone would start again at
    // 1.
    EXPECT_GT(next, instance);
    ASSERT_TRUE(db.getOpenAppInstanceIDs(ids));
    EXPECT_EQ(ids, std::vector<std::int64_t>{next});
    EXPECT_EQ(log->errorCount(), 0);
}

TEST_F(MarkerDBSessionsTest, ClosingOneSessionKeepsTheOthers)
{
    const std::int64_t a = db.openNewAppInstance();
    const std::int64_t b = db.openNewAppInstance();
    const std::int64_t sa = db.openFileSession(a);
    const std::int64_t sb = db.openFileSession(b);
    db.openAppFile(sa, 1, true, true, L"/t/a.wav");
    db.openAppFile(sb, 1, true, true, L"/t/b.wav");
    db.closeFileSession(sa);
    EXPECT_EQ(count("SELECT COUNT(*) FROM app_files"), 1);
    std::vector<std::int64_t> ids;
    // The answer is false when an instance has no sessions, even though instance a itself was
    // never closed.
    EXPECT_FALSE(db.getSessionsForInstance(a, ids));
    EXPECT_TRUE(db.getSessionsForInstance(b, ids));
    EXPECT_EQ(ids, std::vector<std::int64_t>{sb});
}

// Run as a child process by the test below: saves the markers of one file in a loop, each
// generation replacing every marker of the one before, until it is killed.
TEST(DISABLED_MarkerDBChildProcess, SaveMarkersUntilKilled)
{
    // The parent passes both paths in the environment. If the disabled test is run by hand without
    // them, the check below stops it before it opens a database.
    const QString dbPath = qEnvironmentVariable("QD_DB_CHILD_DB");
    const QString soundPath = qEnvironmentVariable("QD_DB_CHILD_FILE");
    ASSERT_FALSE(dbPath.isEmpty());
    MarkerDB db;
    ASSERT_TRUE(db.openOrCreateFileMarkerDB(dbPath.toStdWString()));
    const std::wstring path = soundPath.toStdWString();
    for (int generation = 0; generation < 100000; ++generation) {
        FileMarkerData markers(&db);
        std::int64_t fileId = db.openFile(path, 44100, 1000000, nullptr, false);
        ASSERT_GT(fileId, 0);
        db.getFileMarkers(fileId, markers);
        // Only the first entry, the description of the whole file, is kept; the 200 markers of the
        // previous save are dropped. With the 200 new ones this makes the 201 rows that the parent
        // counts.
        markers.markers.resize(1);
        // Marker i covers frames i * 10 to i * 10 + 5, so the last one ends at 1995, within the
        // 1000000 frames. All 200 share one text with the generation number, which makes a mix of
        // two saves visible.
        for (int i = 0; i < 200; ++i)
            markers.markers.emplace_back(FrameRange(i * 10, i * 10 + 5), fileId, db.newTempMarkerId(),
                                         L"generation " + std::to_wstring(generation), 0x102030, MarkerKindRange,
                                         false);
        ASSERT_TRUE(db.updateFileInfo(fileId, path, 44100, 1000000, L"", markers));
        // The word is sent after the third save, when a full set is stored and each further save
        // replaces one. Output to a pipe is buffered, so without the flush the parent could wait
        // for it in vain.
        if (generation == 2) {
            std::fputs("saving\n", stdout);
            std::fflush(stdout);
        }
    }
}

TEST_F(MarkerDBSessionsTest, KillDuringMarkerSaveLeavesDatabaseConsistent)
{
    const QString soundPath = dir.filePath(QStringLiteral("sound.wav"));
    {
        QFile f(soundPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100, 'x'));
    }
    const QString dbPath = dir.filePath(QStringLiteral("hxMetaData.db"));
    // The fixture's own connection must not stand in the way of the child, which writes to the
    // same file.
    db.close();

    bool cutMidSave = false;
    // At least three rounds are planned and at most ten; after the third, the loop ends once a
    // kill has hit a save. The delay before the kill varies with the round, 37, 66, 95 and 124 ms,
    // then 37 again, to hit different moments.
    for (int round = 0; round < 10 && (round < 3 || !cutMidSave); ++round) {
        QProcess child;
        // setProcessEnvironment replaces the whole environment, so the two variables are added to
        // a copy of the parent's.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QD_DB_CHILD_DB"), dbPath);
        env.insert(QStringLiteral("QD_DB_CHILD_FILE"), soundPath);
        child.setProcessEnvironment(env);
        // The child is this same test program. The filter picks the one test, but a disabled test
        // is skipped even when named, so the other flag is needed too.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=DISABLED_MarkerDBChildProcess.SaveMarkersUntilKilled")});
        ASSERT_TRUE(child.waitForStarted(10000));
        QByteArray out;
        // The loop also ends when the child stops, so an early failure there does not hang the
        // parent. Output is collected because one read may bring only part of the word.
        while (!out.contains("saving") && child.state() == QProcess::Running) {
            child.waitForReadyRead(200);
            out += child.readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains("saving")) << out.toStdString() << child.readAllStandardError().toStdString();
        // Let it get well into a later save, then cut it off.
        QThread::msleep(static_cast<unsigned long>(37 + 29 * (round % 4)));
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        // SIGKILL cannot be caught, so the child has no chance to roll back or tidy up. Its file
        // locks are gone once it has ended, which the opening below relies on.
        ASSERT_TRUE(child.waitForFinished(10000));
        // A rollback journal left behind means the kill hit a save in the middle.
        cutMidSave = cutMidSave || QFile::exists(dbPath + QStringLiteral("-journal"));

        // The journal has to be looked for before this opening, because SQLite uses a leftover
        // journal to undo the unfinished save and then removes it.
        MarkerDB after;
        ASSERT_TRUE(after.openOrCreateFileMarkerDB(dbPath.toStdWString()));
        ASSERT_FALSE(QFile::exists(dir.filePath(QStringLiteral("hxMetaData_1.db"))));
        auto& con = *after.connection();
        EXPECT_EQ(dbtest::queryText(con, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(con.exec_int("SELECT COUNT(*) FROM files"), 1);
        // Exactly one complete generation: the description entry and 200 markers of one text.
        EXPECT_EQ(con.exec_int("SELECT COUNT(*) FROM markers"), 201);
        EXPECT_EQ(con.exec_int("SELECT COUNT(*) FROM marker_desc"), 201);
        // Equal row counts would not reveal descriptions stored under the wrong ids; this query
        // does.
        EXPECT_EQ(con.exec_int("SELECT COUNT(*) FROM markers m WHERE m.marker_id NOT IN (SELECT rowid FROM "
                               "marker_desc)"),
                  0);
        // The whole-file entry is left out because its text is not a generation. Rows from two
        // saves would give two texts, such as "generation 7" and "generation 8".
        EXPECT_EQ(con.exec_int("SELECT COUNT(DISTINCT md.description) FROM markers m, marker_desc md WHERE "
                               "md.rowid=m.marker_id AND m.color <> -2"),
                  1);
        EXPECT_EQ(con.exec_int("SELECT COUNT(*) FROM markers WHERE color=-2"), 1);
    }
    // If every kill fell between two saves, the checks above would pass without having tested an
    // interrupted one.
    EXPECT_TRUE(cutMidSave);
}
