// Opening the marker database: fresh schema, migrations from older and newer versions, repair,
// broken and locked files.
#include "DatabaseTestUtil.h"

#include "engine/store/database/MarkerDB.h"
#include "engine/store/database/Sqlite3x.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

using sqlite3x::sqlite3_command;
using sqlite3x::sqlite3_connection;

namespace markerdb_schema_test {

// The master table name is pasted into the SQL because SQLite cannot bind a table name as a
// parameter; the type is bound. Callers pass sqlite_master for the lasting schema, or
// sqlite_temp_master for the temporary tables of the connection. The result also holds names that
// SQLite makes itself, such as the shadow tables behind an FTS table, so tests look up the names
// they expect and don't compare whole sets.
std::set<std::string> namesOf(sqlite3_connection& con, const char* master, const char* type)
{
    std::set<std::string> names;
    sqlite3_command cmd(con, std::string("SELECT name FROM ") + master + " WHERE type=?");
    cmd.bind(1, std::string(type));
    auto cur = cmd.cursor();
    while (cur.step())
        names.insert(cur.getstring(0));
    return names;
}

// A database as an older (or newer) version of the program left it: three files (the third
// without markers), markers with descriptions, an instance with a session and a cache row.
void makeFixture(const QString& path, int version)
{
    // Callers have to make the folder first, as SQLite creates the file but not its directories.
    // The version steers the stored number and the table layouts; the files and markers are the
    // same for each.
    sqlite3_connection con(path.toStdWString());
    // The FTS module is part of the CREATE statement that SQLite stores, so a test can read from
    // sqlite_master whether a table was converted.
    const char* fts = version <= 3 ? "fts3" : "fts4";
    con.exec("CREATE TABLE meta (key TEXT PRIMARY KEY, value INTEGER);");
    sqlite3_command v(con, "INSERT INTO meta (key, value) VALUES ('version', ?)");
    v.bind(1, version);
    v.exec();
    con.exec("CREATE TABLE files   (file_id   INTEGER PRIMARY KEY, fullpath TEXT UNIQUE, filename TEXT, size "
             "INTEGER, lastchange INTEGER, lastaccess DATETIME, samplingrate INTEGER, numframes INTEGER, xml TEXT);");
    // marker_id has no AUTOINCREMENT here, whatever the version. SQLite may then reuse the highest
    // id once its row is deleted, which the migration test expects to be impossible after opening.
    con.exec("CREATE TABLE markers (marker_id INTEGER PRIMARY KEY, file_id INTEGER, startFrame INTEGER, endFrame "
             "INTEGER, color INTEGER, rtfContent BLOB, xml TEXT, FOREIGN KEY(file_id) REFERENCES files(file_id) ON "
             "DELETE CASCADE);");
    con.exec(std::string("CREATE VIRTUAL TABLE marker_desc USING ") + fts + "(description TEXT);");
    con.exec(std::string("CREATE VIRTUAL TABLE file_desc USING ") + fts + "(fullpath TEXT);");
    con.exec("INSERT INTO files VALUES (1, '/music/alpha/song.wav', 'song.wav', 10, 20, 2460000.5, 44100, 44100, "
             "'<Harmexa/>');");
    con.exec("INSERT INTO files VALUES (2, '/music/beta/take.wav', 'take.wav', 11, 21, 2460001.5, 48000, 96000, "
             "NULL);");
    // File 3 has 800 frames and gets no row in markers below. A marker from 0 to 800 found after
    // opening must therefore have been added by the opening.
    con.exec("INSERT INTO files VALUES (3, '/music/gamma/lonely.wav', 'lonely.wav', 12, 22, 2460002.5, 8000, 800, "
             "NULL);");
    // Color -2 is the entry that spans the whole file: 0 to 44100 for file 1 and 0 to 96000 for
    // file 2. Marker 2 is an ordinary range inside file 1.
    con.exec("INSERT INTO markers (marker_id, file_id, startFrame, endFrame, color) VALUES (1, 1, 0, 44100, -2), "
             "(2, 1, 100, 200, 255), (3, 2, 0, 96000, -2);");
    // The rowid of a description equals the marker_id it belongs to. This is the only link between
    // the two tables, since an FTS table cannot have a foreign key, so a migration has to carry
    // both numbers over unchanged.
    con.exec("INSERT INTO marker_desc (rowid, description) VALUES (1, ''), (2, 'vibrato exercise'), (3, 'second "
             "file description');");
    // Version 2 gets a path table that disagrees with files: one row whose rowid 7 belongs to no
    // file. The migration test expects exactly three rows, so the stale one has to go and the
    // three paths have to be entered.
    if (version == 2)
        con.exec("INSERT INTO file_desc (rowid, fullpath) VALUES (7, '/stale/entry.wav');");
    else
        con.exec("INSERT INTO file_desc (rowid, fullpath) SELECT file_id, fullpath FROM files;");
    // This app_instances lacks the createtime column, and there is no app_sessions at all. A
    // CREATE TABLE IF NOT EXISTS alone would leave the old shape in place, so opening has to deal
    // with the table itself.
    if (version < 8) {
        // An older layout of the instance tables.
        con.exec("CREATE TABLE app_instances (process_id INTEGER PRIMARY KEY, started TEXT);");
        con.exec("INSERT INTO app_instances VALUES (1, 'yesterday');");
    } else {
        con.exec("CREATE TABLE app_instances (process_id INTEGER PRIMARY KEY AUTOINCREMENT, createtime DATETIME NOT "
                 "NULL DEFAULT (julianday('now')));");
        con.exec("CREATE TABLE app_sessions  (session_id INTEGER PRIMARY KEY, process_id INTEGER NOT NULL, "
                 "loadedfilenum INTEGER, recordedfilenum INTEGER, recordedfilesize INTEGER, is_modified INTEGER, "
                 "fullpath TEXT, xml TEXT, FOREIGN KEY(process_id) REFERENCES app_instances(process_id) ON DELETE "
                 "CASCADE);");
        // The session below refers to instance 4 through process_id, so the parent row goes in
        // first.
        con.exec("INSERT INTO app_instances (process_id) VALUES (4);");
        con.exec("INSERT INTO app_sessions (session_id, process_id, fullpath) VALUES (9, 4, '/music/alpha/song.wav');");
    }
    // Of the versions tested, 9 and 12 get a cache row. One is expected to lose it and the other
    // to keep it, so both outcomes are checked against a row that really existed.
    if (version >= 9) {
        con.exec("CREATE TABLE cache_files (cache_id INTEGER PRIMARY KEY, file_id INTEGER NOT NULL UNIQUE, "
                 "uncompressed_file TEXT, uncompressed_size INTEGER NOT NULL DEFAULT 0, peak_file TEXT, peak_size "
                 "INTEGER NOT NULL DEFAULT 0, pitch_file TEXT, pitch_size INTEGER NOT NULL DEFAULT 0, FOREIGN "
                 "KEY(file_id) REFERENCES files(file_id) ON DELETE CASCADE);");
        con.exec("INSERT INTO cache_files (file_id, peak_file, peak_size) VALUES (1, 'song.AbCdEf.1.pf.bin', 99);");
    }
}

// GoogleTest builds a new fixture object for each test, so each has its own folder. The member
// order matters: members are destroyed in reverse, which releases log before dir removes the
// folder holding the log file.
class MarkerDBSchemaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        log = std::make_unique<dbtest::LogCapture>(dir.filePath(QStringLiteral("test.log")));
        // The data folder is not made here. Tests that put a file there first call mkpath; the
        // others leave it to MarkerDB.
        dbPath = dir.filePath(QStringLiteral("data/hxMetaData.db"));
    }

    QTemporaryDir dir;
    std::unique_ptr<dbtest::LogCapture> log;
    QString dbPath;
};

} // namespace markerdb_schema_test

using markerdb_schema_test::MarkerDBSchemaTest;

TEST_F(MarkerDBSchemaTest, FreshDatabaseHasCurrentVersionTablesAndTemporaryTables)
{
    MarkerDB db;
    EXPECT_FALSE(db.isOpen());
    ASSERT_TRUE(db.openOrCreateFileMarkerDB(dbPath.toStdWString()));
    ASSERT_TRUE(db.isOpen());
    ASSERT_TRUE(QFileInfo::exists(dbPath));
    // The checks have to use MarkerDB's own connection. Temporary tables and the foreign_keys
    // setting belong to one connection, so a second one to the same file would show neither.
    sqlite3_connection& con = *db.connection();
    EXPECT_EQ(con.exec_int("SELECT value FROM meta WHERE key='version'"), 10);
    const std::set<std::string> tables = markerdb_schema_test::namesOf(con, "sqlite_master", "table");
    for (const char* name : {"meta", "files", "markers", "marker_desc", "file_desc", "app_instances", "app_sessions",
                             "app_files", "cache_files"})
        EXPECT_TRUE(tables.count(name)) << name;
    const std::set<std::string> indexes = markerdb_schema_test::namesOf(con, "sqlite_master", "index");
    for (const char* name : {"full_path_index", "lastaccess_index", "fileID_index", "app_sessions_index",
                             "app_files_index"})
        EXPECT_TRUE(indexes.count(name)) << name;
    const std::set<std::string> temps = markerdb_schema_test::namesOf(con, "sqlite_temp_master", "table");
    for (const char* name : {"tmp_active_files", "tmp_markers", "tmp_marker_desc", "tmp_file_desc"})
        EXPECT_TRUE(temps.count(name)) << name;
    EXPECT_NE(dbtest::queryText(con, "SELECT sql FROM sqlite_master WHERE name='marker_desc'").find("fts4"),
              std::string::npos);
    // Foreign key enforcement is not stored in the database file but set for each connection.
    // Without it the ON DELETE CASCADE clauses have no effect.
    EXPECT_EQ(con.exec_int("PRAGMA foreign_keys"), 1);
    // Temporary ids count down from -1, separately for files and markers: the first marker id is
    // still -1 after a file id was taken. Being negative, they cannot collide with the positive
    // ids SQLite assigns to rows.
    EXPECT_EQ(db.newTempFileId(), -1);
    EXPECT_EQ(db.newTempMarkerId(), -1);
    EXPECT_EQ(db.newTempMarkerId(), -2);
    EXPECT_EQ(log->errorCount(), 0);

    // Opening again resets the temporary ids and keeps the data.
    ASSERT_TRUE(db.openOrCreateFileMarkerDB(dbPath.toStdWString()));
    // Without the reset the next ids would be -2 for the file and -3 for the marker.
    EXPECT_EQ(db.newTempFileId(), -1);
    EXPECT_EQ(db.newTempMarkerId(), -1);
}

// What opening does to a database of each stored version.
struct MigrationCase
{
    int version;
    // True when the stored file is renamed to hxMetaData_1.db and a fresh database takes its
    // place.
    bool movedAside;
    // Version found in meta at dbPath after opening. A newer stored version keeps its number, as
    // 12 does, and is not lowered to 10.
    int versionAfter;
    // Whether app_sessions has any row after opening. It can be true only from version 8 on, as
    // older fixtures store no session.
    bool keepsSessions;
    bool keepsCacheRows;
};

// GoogleTest finds this function by argument-dependent lookup and uses it in its messages instead
// of dumping the bytes of the struct. It has to stay in the namespace of MigrationCase to be
// found.
void PrintTo(const MigrationCase& c, std::ostream* os)
{
    *os << "stored version " << c.version;
}

// TEST_P needs WithParamInterface for GetParam, while the other base supplies the folder, the log
// and dbPath.
class MarkerDBMigrationTest : public MarkerDBSchemaTest, public ::testing::WithParamInterface<MigrationCase>
{
};

TEST_P(MarkerDBMigrationTest, OpeningBringsStoredVersionToCurrentSchema)
{
    const MigrationCase c = GetParam();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(dbPath).path()));
    markerdb_schema_test::makeFixture(dbPath, c.version);

    MarkerDB db;
    ASSERT_TRUE(db.openOrCreateFileMarkerDB(dbPath.toStdWString()));
    sqlite3_connection& con = *db.connection();
    EXPECT_EQ(con.exec_int("SELECT value FROM meta WHERE key='version'"), c.versionAfter);
    const QString aside = dir.filePath(QStringLiteral("data/hxMetaData_1.db"));
    // Checked in both directions: a database that is migrated must not leave a renamed file
    // behind.
    EXPECT_EQ(QFileInfo::exists(aside), c.movedAside);

    if (c.movedAside) {
        // A fresh database; the old one is kept untouched beside it.
        EXPECT_EQ(con.exec_int("SELECT COUNT(*) FROM files"), 0);
        // A plain connection reads the renamed file, because opening it through MarkerDB could
        // change or rename it again.
        sqlite3_connection old(aside.toStdWString());
        EXPECT_EQ(old.exec_int("SELECT COUNT(*) FROM files"), 3);
        EXPECT_EQ(old.exec_int("SELECT value FROM meta WHERE key='version'"), c.version);
        EXPECT_EQ(log->count(QStringLiteral("could not be opened, renamed into")), 1);
        // The checks from here on concern migrated rows, which a fresh database does not have.
        return;
    }

    EXPECT_EQ(con.exec_int("SELECT COUNT(*) FROM files"), 3);
    // Marker ids are never given out twice: the table is rebuilt for it with every stored marker.
    EXPECT_NE(dbtest::queryText(con, "SELECT sql FROM sqlite_master WHERE name='markers'").find("AUTOINCREMENT"),
              std::string::npos);
    // The inner query sorts the rows before group_concat joins them into one string. The limit of
    // 3 leaves out the marker that opening adds for file 3. Each row reads
    // id:file:start:end:color, so marker 2 gives 2:1:100:200:255.
    EXPECT_EQ(dbtest::queryText(con, "SELECT group_concat(marker_id || ':' || file_id || ':' || startFrame || ':' || "
                                     "endFrame || ':' || color, ' ') FROM (SELECT * FROM markers WHERE marker_id <= 3 "
                                     "ORDER BY marker_id)"),
              "1:1:0:44100:-2 2:1:100:200:255 3:2:0:96000:-2");
    // The fixture creates no index on markers, so this one must come from the opening. A table
    // rebuilt by dropping the old one loses its indexes, which makes the order of rebuilding and
    // indexing matter.
    EXPECT_EQ(dbtest::queryText(con, "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='markers'"),
              "fileID_index");
    // Descriptions survive with their rowids.
    EXPECT_EQ(dbtest::queryText(con, "SELECT description FROM marker_desc WHERE rowid=2"), "vibrato exercise");
    EXPECT_EQ(dbtest::queryText(con, "SELECT description FROM marker_desc WHERE rowid=3"), "second file description");
    // One path row per file, with the file's id.
    EXPECT_EQ(con.exec_int("SELECT COUNT(*) FROM file_desc"), 3);
    EXPECT_EQ(dbtest::queryText(con, "SELECT fullpath FROM file_desc WHERE rowid=2"), "/music/beta/take.wav");
    // MATCH uses the full-text index and not just the stored text, so this shows that the index
    // was filled as well. Paths are split into words at the slashes, and gamma occurs only in the
    // path of file 3.
    EXPECT_EQ(con.exec_int("SELECT COUNT(*) FROM file_desc WHERE file_desc MATCH 'gamma'"), 1);
    // The fixture made marker_desc with FTS3 for this version, so fts4 in the stored SQL means the
    // table was replaced while the texts checked above were carried over.
    if (c.version == 3) {
        EXPECT_NE(dbtest::queryText(con, "SELECT sql FROM sqlite_master WHERE name='marker_desc'").find("fts4"),
                  std::string::npos);
    }
    // The file without markers got its whole-file description marker.
    EXPECT_EQ(con.exec_int("SELECT COUNT(*) FROM markers WHERE file_id=3 AND startFrame=0 AND endFrame=800 AND "
                           "color=-2"),
              1);
    EXPECT_EQ(dbtest::queryText(con, "SELECT md.description FROM markers m, marker_desc md WHERE m.file_id=3 AND "
                                     "md.rowid=m.marker_id"),
              "");
    // Both queries need their table to exist, so they also show that opening creates it where the
    // fixture had none, as for version 2.
    EXPECT_EQ(con.exec_int("SELECT COUNT(*) FROM app_sessions") > 0, c.keepsSessions);
    EXPECT_EQ(con.exec_int("SELECT COUNT(*) FROM cache_files") > 0, c.keepsCacheRows);
    {
        // A deleted marker's id is not taken by the next one.
        const std::int64_t highest = con.exec_int64("SELECT MAX(marker_id) FROM markers");
        // The highest id is the one that a table without AUTOINCREMENT would give out again,
        // because SQLite then takes the largest existing id plus one. If 4 is deleted here, the
        // next must be 5 and not 4.
        con.exec("DELETE FROM markers WHERE marker_id=" + std::to_string(highest));
        con.exec("INSERT INTO markers (file_id, startFrame, endFrame, color) VALUES (1, 5, 6, 0)");
        EXPECT_EQ(con.exec_int64("SELECT last_insert_rowid()"), highest + 1);
    }
    // The current instance tables work whatever layout was there before.
    EXPECT_GT(db.openNewAppInstance(), 0);
    EXPECT_EQ(log->errorCount(), 0);
}

// Version 1 is set aside, 2 to 9 are brought to 10, and 12 stays as it is. Version 5 differs from
// 3 in having FTS4 tables from the start, and 9 adds stored sessions and a cache row.
INSTANTIATE_TEST_SUITE_P(StoredVersions, MarkerDBMigrationTest,
                         ::testing::Values(MigrationCase{1, true, 10, false, false},
                                           MigrationCase{2, false, 10, false, false},
                                           MigrationCase{3, false, 10, false, false},
                                           MigrationCase{5, false, 10, false, false},
                                           MigrationCase{9, false, 10, true, false},
                                           MigrationCase{12, false, 12, true, true}),
                         [](const ::testing::TestParamInfo<MigrationCase>& info) {
                             // GoogleTest needs names that are unique and free of spaces and
                             // punctuation. The version alone gives Version12, for example, so a
                             // second case for the same version would need a longer name.
                             return "Version" + std::to_string(info.param.version);
                         });

TEST_F(MarkerDBSchemaTest, BrokenFileIsMovedAsideToNextFreeNameAndFreshDatabaseCreated)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(dbPath).path()));
    // None of this matches the header that an SQLite database file begins with, so it cannot be
    // read as one.
    const QByteArray garbage(8192, '\x5a');
    {
        // The block closes the file at its end, which writes out buffered data before MarkerDB
        // opens it.
        QFile f(dbPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    {
        // The first name for a renamed file is taken, so the broken file has to become
        // hxMetaData_2.db and must not overwrite this one.
        QFile taken(dir.filePath(QStringLiteral("data/hxMetaData_1.db")));
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
        taken.write("older");
    }
    MarkerDB db;
    ASSERT_TRUE(db.openOrCreateFileMarkerDB(dbPath.toStdWString()));
    EXPECT_EQ(db.connection()->exec_int("SELECT value FROM meta WHERE key='version'"), 10);
    QFile aside(dir.filePath(QStringLiteral("data/hxMetaData_2.db")));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), garbage);
    QFile first(dir.filePath(QStringLiteral("data/hxMetaData_1.db")));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), QByteArray("older"));
    EXPECT_EQ(log->count(QStringLiteral("Error opening database file")), 1);
    EXPECT_EQ(log->count(QStringLiteral("could not be opened, renamed into")), 1);
}

TEST_F(MarkerDBSchemaTest, DatabaseLockedByAnotherInstanceIsWaitedForAndNeverMovedAside)
{
    {
        // The instance row is left in the database on purpose of the later counts: finding exactly
        // 1 shows that the same file was opened again and not a fresh one.
        MarkerDB first;
        ASSERT_TRUE(first.openOrCreateFileMarkerDB(dbPath.toStdWString()));
        ASSERT_GT(first.openNewAppInstance(), 0);
    }
    // A short lock: the opening waits and succeeds.
    {
        std::atomic<bool> locked{false};
        std::thread holder([&] {
            sqlite3_connection other(dbPath.toStdWString());
            // BEGIN EXCLUSIVE takes the lock at once instead of at the first write, and with a
            // rollback journal it keeps other connections from reading too. The flag is set after
            // it, so the main thread starts opening only when the lock is held.
            other.exec("BEGIN EXCLUSIVE");
            locked = true;
            // No timeout is set in this block, so the default wait of MarkerDB has to be longer
            // than these 300 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            other.exec("COMMIT");
        });
        while (!locked)
            std::this_thread::yield();
        MarkerDB db;
        EXPECT_TRUE(db.openOrCreateFileMarkerDB(dbPath.toStdWString()));
        // Destroying a std::thread that was not joined ends the program. An ASSERT between the
        // start of the thread and this line could return early and cause that; EXPECT carries on.
        holder.join();
        EXPECT_EQ(db.connection()->exec_int("SELECT COUNT(*) FROM app_instances"), 1);
    }
    // A lock held longer than the wait: the opening fails, the file stays where it is.
    {
        std::atomic<bool> locked{false};
        std::atomic<bool> release{false};
        std::thread holder([&] {
            sqlite3_connection other(dbPath.toStdWString());
            other.exec("BEGIN EXCLUSIVE");
            locked = true;
            // The lock is held until the main thread sets release, so it outlasts the timeout
            // however slow the machine is.
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            other.exec("COMMIT");
        });
        while (!locked)
            std::this_thread::yield();
        MarkerDB db;
        // The wait is cut to 150 ms to make the expected failure come quickly. It has to be set
        // before the opening it applies to.
        db.setBusyTimeout(150);
        EXPECT_FALSE(db.openOrCreateFileMarkerDB(dbPath.toStdWString()));
        EXPECT_FALSE(db.isOpen());
        // This must come before join, or the holder would loop forever and the test would hang.
        release = true;
        holder.join();
    }
    // A locked database is in use, not broken. Renaming it would take the file away from the
    // instance that is working with it.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("data/hxMetaData_1.db"))));
    MarkerDB after;
    ASSERT_TRUE(after.openOrCreateFileMarkerDB(dbPath.toStdWString()));
    EXPECT_EQ(after.connection()->exec_int("SELECT COUNT(*) FROM app_instances"), 1);
}

TEST_F(MarkerDBSchemaTest, WithoutDatabaseEveryOperationAnswersEmptyAndLogsNothing)
{
    MarkerDB db;
    // A folder that cannot be created (a file stands in its way).
    {
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(db.openOrCreateFileMarkerDB(dir.filePath(QStringLiteral("blocker/sub/hxMetaData.db")).toStdWString()));
    EXPECT_EQ(log->count(QStringLiteral("Could not create directry for db file")), 1);
    // The failed opening has already logged, so the end of the test compares with this count and
    // not with 0.
    const int errorsBefore = log->errorCount();

    // The output arguments start with content, so the checks show that each call empties them even
    // when it fails.
    std::wstring text = L"stale";
    std::vector<std::int64_t> ids{1, 2};
    std::set<std::int64_t> recent{5};
    // The failure value depends on the call: openNewAppInstance and openFile answer -1, while
    // openFileSession and openAppFile answer 0.
    EXPECT_EQ(db.openNewAppInstance(), -1);
    EXPECT_FALSE(db.hasOpenAppInstance(1, text));
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(db.getOpenAppInstanceIDs(ids));
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(db.openFileSession(1), 0);
    EXPECT_EQ(db.openAppFile(1, 1, true, true, L"/x.wav"), 0);
    EXPECT_EQ(db.openFile(L"/x.wav", 44100, 10, nullptr, false), -1);
    EXPECT_FALSE(db.changeFilePath(1, L"/y.wav"));
    EXPECT_FALSE(db.setCacheFileName(1, QStringLiteral("a.wav"), 0));
    EXPECT_FALSE(db.refreshFileStamp(1));
    EXPECT_FALSE(db.getMostRecentFiles(25, recent));
    EXPECT_TRUE(recent.empty());
    EXPECT_FALSE(db.updateCacheFileSize(1, 0, 10));
    EXPECT_FALSE(db.clearCacheFilesTable());
    // These calls give no result to check. They pass if they return normally and leave the error
    // count as it was.
    db.closeAppInstance(1);
    db.deactivateFile(1);
    db.deleteFileEntries(1);
    EXPECT_EQ(log->errorCount(), errorsBefore);
}
