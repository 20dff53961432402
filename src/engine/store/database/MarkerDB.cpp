// MarkerDB: the database file, its schema with the migrations between versions, and opening.
#include "engine/store/database/MarkerDB.h"

#include "engine/store/database/FileMarker.h"
#include "engine/store/database/MarkerDBInternal.h"
#include "engine/store/database/Sqlite3x.h"
#include "foundation/IO.h"
#include "foundation/Log.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

using sqlite3x::database_error;
using sqlite3x::sqlite3_connection;
using sqlite3x::sqlite3_command;
using sqlite3x::sqlite3_transaction_guard;

namespace markerdb_schema {

const char* const kMeta = "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value INTEGER);";
// file_id is an alias of the rowid, and file_desc uses the same number as its rowid. fullpath is
// unique, so a path has at most one row.
const char* const kFiles =
    "CREATE TABLE IF NOT EXISTS files   (file_id   INTEGER PRIMARY KEY, fullpath TEXT UNIQUE, filename TEXT, "
    "size INTEGER, lastchange INTEGER, lastaccess DATETIME, samplingrate INTEGER, numframes INTEGER, xml TEXT);";
const char* const kFullPathIndex = "CREATE UNIQUE INDEX IF NOT EXISTS full_path_index ON files ( fullpath );";
const char* const kLastAccessIndex = "CREATE INDEX IF NOT EXISTS lastaccess_index ON files ( lastaccess );";
// Marker ids are never given out twice (AUTOINCREMENT): an instance that loaded a marker which
// another instance has deleted since must not find its id on someone else's new marker.
const char* const kMarkers =
    "CREATE TABLE IF NOT EXISTS markers (marker_id INTEGER PRIMARY KEY AUTOINCREMENT, file_id INTEGER, startFrame "
    "INTEGER, endFrame INTEGER, color INTEGER, rtfContent BLOB, xml TEXT, FOREIGN KEY(file_id) REFERENCES "
    "files(file_id) ON DELETE CASCADE);";
// Serves the search for a file's markers and also the cascade, which has to find them when a row
// of files is deleted.
const char* const kFileIdIndex = "CREATE INDEX IF NOT EXISTS fileID_index ON markers ( file_id );";
// The description of a marker is the row whose rowid equals its marker_id. A virtual table takes
// no foreign key, so the cascade from files to markers does not reach these rows.
const char* const kMarkerDesc = "CREATE VIRTUAL TABLE IF NOT EXISTS marker_desc USING fts4(description TEXT);";
const char* const kFileDesc = "CREATE VIRTUAL TABLE IF NOT EXISTS file_desc USING fts4(fullpath TEXT);";
// The instance, session and file tables form a chain: deleting an instance also deletes its
// sessions and, through them, their files. This needs foreign keys to be switched on for the
// connection.
const char* const kAppInstances =
    "CREATE TABLE IF NOT EXISTS app_instances (process_id INTEGER PRIMARY KEY AUTOINCREMENT, createtime DATETIME "
    "NOT NULL DEFAULT (julianday('now')));";
const char* const kAppSessions =
    "CREATE TABLE IF NOT EXISTS app_sessions  (session_id INTEGER PRIMARY KEY, process_id INTEGER NOT NULL, "
    "loadedfilenum INTEGER, recordedfilenum INTEGER, recordedfilesize INTEGER, is_modified INTEGER, fullpath TEXT, "
    "xml TEXT, FOREIGN KEY(process_id) REFERENCES app_instances(process_id) ON DELETE CASCADE);";
const char* const kAppSessionsIndex = "CREATE INDEX IF NOT EXISTS app_sessions_index ON app_sessions ( process_id );";
const char* const kAppFiles =
    "CREATE TABLE IF NOT EXISTS app_files     (file_id    INTEGER PRIMARY KEY, session_id INTEGER NOT NULL, "
    "filenumber INTEGER NOT NULL, writeable INTEGER NOT NULL, is_temp INTEGER NOT NULL, fullpath TEXT NOT NULL, "
    "FOREIGN KEY(session_id) REFERENCES app_sessions(session_id) ON DELETE CASCADE);";
const char* const kAppFilesIndex = "CREATE INDEX IF NOT EXISTS app_files_index    ON app_files ( session_id );";
// With file_id unique, a file has at most one cache row, and that row goes when its row in files
// is deleted.
const char* const kCacheFiles =
    "CREATE TABLE IF NOT EXISTS cache_files (cache_id INTEGER PRIMARY KEY, file_id INTEGER NOT NULL UNIQUE, "
    "uncompressed_file TEXT, uncompressed_size INTEGER NOT NULL DEFAULT 0, peak_file TEXT, peak_size INTEGER NOT "
    "NULL DEFAULT 0, pitch_file TEXT, pitch_size INTEGER NOT NULL DEFAULT 0, FOREIGN KEY(file_id) REFERENCES "
    "files(file_id) ON DELETE CASCADE);";
// Tables in the temp schema belong to one connection: other instances do not see them, they vanish
// when it closes, and openDatabase has to create them on each open.
const char* const kTmpActiveFiles =
    "CREATE TABLE IF NOT EXISTS temp.tmp_active_files (file_id INTEGER PRIMARY KEY, lastaccess DATETIME);";
const char* const kTmpMarkers =
    "CREATE TABLE IF NOT EXISTS temp.tmp_markers (marker_id INTEGER PRIMARY KEY, file_id INTEGER, startFrame "
    "INTEGER, endFrame INTEGER, FOREIGN KEY(file_id) REFERENCES tmp_active_files(file_id) ON DELETE CASCADE);";
// For an index the schema name stands before the index name and not before the table name, as
// SQLite's syntax demands.
const char* const kTmpFileIdIndex = "CREATE INDEX IF NOT EXISTS temp.tmp_fileID_index ON tmp_markers ( file_id );";
const char* const kTmpMarkerDesc = "CREATE VIRTUAL TABLE IF NOT EXISTS temp.tmp_marker_desc USING fts4(description TEXT);";
const char* const kTmpFileDesc = "CREATE VIRTUAL TABLE IF NOT EXISTS temp.tmp_file_desc USING fts4(fullpath TEXT);";

int countOf(sqlite3_connection& con, const char* sql)
{
    return con.exec_int(sql);
}

// A markers table made before ids were kept unique is rebuilt as it was declared (whatever
// columns it has) plus AUTOINCREMENT, with every row and index; the next id continues above the
// largest one stored.
void makeMarkerIdsUnique(sqlite3_connection& con)
{
    // Read inside a lambda so that the cursor and the statement are gone before the table is
    // dropped: SQLite refuses to drop a table while a SELECT is still running.
    const std::string sql = [&] {
        sqlite3_command select(con, "SELECT sql FROM sqlite_master WHERE type='table' AND name='markers'");
        auto cur = select.cursor();
        return cur.step() ? cur.getstring(0) : std::string();
    }();
    QString declaration = QString::fromStdString(sql);
    // The usual way out. It also covers a new database, whose table was just made from kMarkers,
    // and a table that was already rebuilt.
    if (declaration.contains(QStringLiteral("AUTOINCREMENT"), Qt::CaseInsensitive))
        return;
    static const QRegularExpression key(QStringLiteral(R"(\bmarker_id\s+INTEGER\s+PRIMARY\s+KEY\b)"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression head(QStringLiteral(R"(^\s*CREATE\s+TABLE\s+(IF\s+NOT\s+EXISTS\s+)?("markers"|markers)\b)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch keyMatch = key.match(declaration);
    const QRegularExpressionMatch headMatch = head.match(declaration);
    if (!keyMatch.hasMatch() || !headMatch.hasMatch()) {
        logPrintf(LogWarning, "The markers table has an unknown layout; its ids are left as they are: %s", sql.c_str());
        return;
    }
    // The later position is edited first, because replacing the head changes the length and would
    // shift the offset found for the key. "CREATE TABLE markers (marker_id INTEGER PRIMARY KEY,
    // ..." becomes "CREATE TABLE markers_rebuilt (marker_id INTEGER PRIMARY KEY AUTOINCREMENT,
    // ...".
    declaration.insert(keyMatch.capturedEnd(), QStringLiteral(" AUTOINCREMENT"));
    declaration.replace(0, headMatch.capturedLength(), QStringLiteral("CREATE TABLE markers_rebuilt"));
    // Dropping the table drops its indexes too, so their statements are saved first. Indexes that
    // SQLite made by itself have no SQL text and come back with the table.
    std::vector<std::string> indexes;
    {
        sqlite3_command select(con, "SELECT sql FROM sqlite_master WHERE type='index' AND tbl_name='markers' AND sql "
                                    "IS NOT NULL");
        auto cur = select.cursor();
        while (cur.step())
            indexes.push_back(cur.getstring(0));
    }
    con.exec(declaration.toStdString());
    // SELECT * fits because the new table has the same columns in the same order. The ids are
    // copied as they are, so the rowids in marker_desc still match, and SQLite notes the largest
    // one: after 41 the next marker gets 42.
    con.exec("INSERT INTO markers_rebuilt SELECT * FROM markers;");
    con.exec("DROP TABLE markers;");
    con.exec("ALTER TABLE markers_rebuilt RENAME TO markers;");
    // The saved statements name the table "markers", so they can run only after the rename.
    for (const std::string& index : indexes)
        con.exec(index);
    // Adds the index when the old table had none; otherwise IF NOT EXISTS makes this do nothing.
    con.exec(kFileIdIndex);
    logMessage("The marker ids of the marker database are kept unique from now on.");
}

// True when the library finds the file damaged: the one reason besides a wrong format to move
// a database aside. A check that cannot run (locked, no memory) proves nothing and answers false.
bool failsQuickCheck(sqlite3_connection& con)
{
    try {
        sqlite3_command check(con, "PRAGMA quick_check;");
        auto cur = check.cursor();
        // A sound file gives the single row "ok", a damaged one gives rows that describe the
        // problems, so the first row decides. No row at all counts as damaged.
        if (!cur.step())
            return true;
        return cur.getstring(0) != "ok";
    } catch (const database_error& e) {
        // The low byte of an extended code is its primary code: SQLITE_CORRUPT_VTAB is 267, and
        // 267 & 0xFF is 11, SQLITE_CORRUPT.
        const int primary = e.code() & 0xFF;
        return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
    }
}

} // namespace markerdb_schema

TempIdProvider& TempIdProvider::sharedDefault()
{
    // Made on the first call and shared by the whole process.
    static TempIdProvider provider;
    return provider;
}

MarkerDB::MarkerDB() = default;

MarkerDB::~MarkerDB() = default;

bool MarkerDB::isOpen() const
{
    return m_connection != nullptr;
}

// Closing the connection also discards its temporary tables. The busy timeout is kept for the next
// open.
void MarkerDB::close()
{
    m_connection.reset();
    m_path.clear();
}

void MarkerDB::setBusyTimeout(int milliseconds)
{
    // Stored even without a connection, since openDatabase applies it to each one it makes.
    m_busyTimeoutMs = milliseconds;
    if (m_connection)
        m_connection->set_busy_timeout(milliseconds);
}

// Answers a clause in which "it" is the database, to be put into a longer message. The cases go by
// the primary code; code 0 and codes without a case give the library's text unchanged.
QString MarkerDB::describeFailure(int code, const std::string& libraryText)
{
    const QString text = QString::fromStdString(libraryText);
    switch (code & 0xFF) {
    case SQLITE_FULL:
        return QStringLiteral("the disk is full");
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("it may not be written (no permission: %1)").arg(text);
    case SQLITE_CANTOPEN:
        return QStringLiteral("it cannot be opened (missing permission or folder: %1)").arg(text);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("it is locked by another program or instance of the program");
    case SQLITE_IOERR:
        // Compares the full code, as the low byte alone cannot tell a failed write from a failed
        // read: SQLITE_IOERR_WRITE is 778, and its low byte is just 10, SQLITE_IOERR.
        if (code == SQLITE_IOERR_WRITE || code == SQLITE_IOERR_FSYNC || code == SQLITE_IOERR_TRUNCATE)
            return QStringLiteral("it could not be written (the disk may be full: %1)").arg(text);
        return QStringLiteral("the disk reported an error: %1").arg(text);
    default:
        return text;
    }
}

void MarkerDB::noteStatementFailure(const std::exception& e)
{
    // An exception of another type has no library code; it counts as 0 and is described by its own
    // what() text.
    const auto* dbError = dynamic_cast<const sqlite3x::database_error*>(&e);
    const int code = dbError ? dbError->code() : 0;
    m_lastStatementProblem = describeFailure(code, code != 0 ? sqlite3_errstr(code) : e.what());
}

// Tries to open, and only for the Broken result moves the file aside and tries once more with a
// new one. When it answers false, m_lastFailure, m_lastError and m_lastOpenProblem tell the
// reason.
bool MarkerDB::openOrCreateFileMarkerDB(const std::wstring& path)
{
    if (openDatabase(path))
        return true;

    if (m_lastFailure != OpenFailure::Broken) {
        // Another instance holds the file, the disk refuses access or a statement failed: nothing
        // says the file is damaged, and it must stay where the other instances find it.
        if (m_lastFailure != OpenFailure::Locked)
            logPrintf(LogError, "MarkerDB file '%s' could not be opened; it is left in place.",
                      markerdb_detail::toUtf8(path).c_str());
        return false;
    }

    const std::wstring newPath = IO::uniqueFileName(path);
    bool renamed = false;
    // Renaming onto the same name would move nothing, so equal names count as a failed move below.
    if (newPath != path && IO::fileExists(path)) {
        if (IO::fileExists(newPath))
            IO::removeFile(newPath);
        renamed = IO::renameFile(path, newPath, true);
    }
    // Looks at the old path as well as the result of the rename: a file still there would simply
    // be opened again by the second attempt.
    if (!renamed || IO::fileExists(path)) {
        m_lastError = "it is damaged and could not be moved aside";
        m_lastOpenProblem = QString::fromStdString(m_lastError);
        logPrintf(LogError, "MarkerDB::openOrCreateFileMarkerDB could not rename db file from '%s' to '%s'",
                  markerdb_detail::toUtf8(path).c_str(), markerdb_detail::toUtf8(newPath).c_str());
        return false;
    }
    logPrintf(LogError, "MarkerDB file '%s' could not be opened, renamed into '%s'.",
              markerdb_detail::toUtf8(path).c_str(), markerdb_detail::toUtf8(newPath).c_str());
    // The markers seem gone to the user: say where the old file is kept for recovery.
    showWarning(QStringLiteral("The marker database was damaged and could not be opened. It was moved to "
                               "\"%1\", where it is kept for recovery; a new, empty marker database is used.")
                    .arg(QString::fromStdWString(newPath)),
                false);
    // The path is free now, so this makes a new file. The call also resets the failure fields,
    // which then describe this second attempt.
    const bool ok = openDatabase(path);
    if (!ok)
        logPrintf(LogError, "Second attempt to open MarkerDB file '%s' also failed. Please contact support.",
                  markerdb_detail::toUtf8(path).c_str());
    return ok;
}

// Opens the file, brings the schema up to date in one transaction and answers true only when all
// of it is committed. On failure there is no connection and m_path is empty once the old
// connection has been let go. The reason goes into m_lastFailure, which openOrCreateFileMarkerDB
// uses to decide whether the file may be moved.
bool MarkerDB::openDatabase(const std::wstring& path)
{
    namespace s = markerdb_schema;
    m_lastFailure = OpenFailure::None;
    m_lastError.clear();
    m_lastOpenProblem.clear();
    const std::wstring openPath = IO::absoluteNativePath(path);
    try {
        if (!IO::makeParentFolder(openPath)) {
            logPrintf(LogError, "Could not create directry for db file '%s'.", markerdb_detail::toUtf8(path).c_str());
            // Folder is not Broken, so openOrCreateFileMarkerDB moves nothing.
            m_lastFailure = OpenFailure::Folder;
            m_lastError = "its folder could not be created";
            m_lastOpenProblem = QString::fromStdString(m_lastError);
            return false;
        }
        // Made here, private, before the library makes it with everyone's read permission.
        const int made = ::open(QFile::encodeName(QString::fromStdWString(openPath)).constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // O_EXCL makes the open fail for a file that exists, which keeps its permissions; that is
        // no error here. Only the creation was wanted, and SQLite accepts an empty file as a new
        // database.
        if (made >= 0)
            ::close(made);

        resetTempIds();
        // The old connection goes before the new one is made, and m_path stays empty until the new
        // one is complete.
        m_connection.reset();
        m_path.clear();
        m_connection = std::make_unique<sqlite3_connection>(openPath);
        sqlite3_connection& con = *m_connection;
        // Set before the first statement, so that waiting for another instance already works while
        // the schema is made.
        con.set_busy_timeout(m_busyTimeoutMs);

        // SQLite has this off by default for each connection and ignores the change inside a
        // transaction, so it must stand before the guard. Without it the ON DELETE CASCADE clauses
        // would do nothing.
        con.exec("PRAGMA foreign_keys = ON;");
        // Instances that start together may all find a new, empty file: the schema is created
        // and migrated under the write lock, so that one creates it and the others find it done.
        sqlite3_transaction_guard schema(con);
        con.exec(s::kMeta);
        // Only a database without a version row gets kSchemaVersion; an existing one keeps its
        // number, which selects the migration steps below.
        if (s::countOf(con, "SELECT COUNT(*) FROM meta WHERE key='version';") == 0) {
            sqlite3_command insert(con, "INSERT INTO meta (key, value) VALUES ('version',?);");
            insert.bind(1, kSchemaVersion);
            insert.exec();
        }
        // The steps below test this copy, not the table. An UPDATE of meta therefore changes
        // nothing in the course of this run unless version is set too.
        int version = con.exec_int("SELECT value FROM meta WHERE key='version';");

        // Marked as Broken although nothing is damaged, so that openOrCreateFileMarkerDB keeps the
        // old file under another name and starts a new one. The rollback comes before the reset
        // because it needs the connection.
        if (version < 2) {
            schema.rollback();
            showWarning(59u);
            m_connection.reset();
            m_lastFailure = OpenFailure::Broken;
            m_lastError = "it was made by an old version of the program";
            m_lastOpenProblem = QString::fromStdString(m_lastError);
            return false;
        }

        // The CREATE statements say IF NOT EXISTS, so on an existing database they add only what
        // it lacks.
        con.exec(s::kFiles);
        con.exec(s::kFullPathIndex);
        con.exec(s::kLastAccessIndex);
        con.exec(s::kMarkers);
        con.exec(s::kFileIdIndex);
        s::makeMarkerIdsUnique(con);
        con.exec(s::kMarkerDesc);

        // Version 2 loses its file_desc table; it is created empty just below and filled from
        // files near the end. Setting version to 3 sends the database through the next step as
        // well.
        if (version == 2) {
            con.exec("UPDATE meta SET value=3 WHERE key='version';");
            con.exec("DROP TABLE file_desc;");
            version = 3;
        }
        con.exec(s::kFileDesc);

        // Also true for a database that began at version 2, as it has been raised to 3 by now.
        const bool rebuiltIndexes = version == 3;
        // Rebuilds both text indexes: the rows are copied to a temporary table, the index is
        // dropped and created anew, and the rows are put back. The rowids are copied explicitly
        // because they are the link to marker_id and file_id.
        if (version == 3) {
            con.exec("UPDATE meta SET value=4 WHERE key='version';");
            con.exec("CREATE TABLE temp.tmp_marker_desc_copy (marker_id INTEGER PRIMARY KEY, description TEXT);");
            con.exec("CREATE TABLE temp.tmp_file_desc_copy   (file_id   INTEGER PRIMARY KEY, fullpath TEXT);");
            con.exec("INSERT INTO temp.tmp_marker_desc_copy (marker_id, description) SELECT md.rowid, "
                     "md.description FROM marker_desc md");
            con.exec("DROP TABLE marker_desc");
            con.exec(s::kMarkerDesc);
            con.exec("INSERT INTO marker_desc(rowid, description) SELECT mdc.marker_id, mdc.description FROM "
                     "temp.tmp_marker_desc_copy mdc");
            con.exec("DROP TABLE temp.tmp_marker_desc_copy;");
            con.exec("INSERT INTO temp.tmp_file_desc_copy (file_id, fullpath) SELECT fd.rowid, fd.fullpath FROM "
                     "file_desc fd");
            con.exec("DROP TABLE file_desc");
            con.exec(s::kFileDesc);
            con.exec("INSERT INTO file_desc(rowid, fullpath) SELECT fdc.file_id, fdc.fullpath FROM "
                     "temp.tmp_file_desc_copy fdc");
            con.exec("DROP TABLE temp.tmp_file_desc_copy;");
        }

        // version still holds 3 after the step above, so older databases take this step and the
        // next too: one of version 3 takes both, one of version 8 only the cache step, one of
        // version 10 neither.
        if (version < 8) {
            // Goes from child to parent, so no dropped table is still referred to by one that
            // remains. The rows are not kept; the tables are made again below.
            con.exec("DROP TABLE IF EXISTS app_files;");
            con.exec("DROP TABLE IF EXISTS app_sessions;");
            con.exec("DROP TABLE IF EXISTS app_instances;");
        }

        con.exec(s::kTmpActiveFiles);
        con.exec(s::kTmpMarkers);
        con.exec(s::kTmpFileIdIndex);
        con.exec(s::kTmpMarkerDesc);
        con.exec(s::kTmpFileDesc);
        con.exec(s::kAppInstances);
        con.exec(s::kAppSessions);
        con.exec(s::kAppFiles);
        con.exec(s::kAppSessionsIndex);
        con.exec(s::kAppFilesIndex);

        // Only the rows are discarded. The files they name are not touched here.
        if (version < 10)
            con.exec("DROP TABLE IF EXISTS cache_files;");
        con.exec(s::kCacheFiles);
        // The number is written in the same transaction as the tables. An interrupted migration
        // therefore leaves the old number with the old tables, and the next open starts it again.
        if (version < 10) {
            sqlite3_command update(con, "UPDATE meta SET value=? WHERE key='version';");
            update.bind(1, kSchemaVersion);
            update.exec();
        }

        // Adds the paths that have no row yet: all of them after the version 2 step, otherwise
        // just those that were missing.
        con.exec("INSERT INTO file_desc (rowid, fullpath) SELECT f.file_id, f.fullpath FROM files f WHERE "
                 "f.file_id NOT IN ( SELECT rowid FROM file_desc )");
        ensureFileMarkers();
        // Has to come before VACUUM, which SQLite does not allow inside a transaction.
        schema.commit();
        if (rebuiltIndexes) {
            // Only gives back the space of the rebuilt indexes: the migration is done either way.
            try {
                con.exec("VACUUM;");
            } catch (const database_error& e) {
                logPrintf(LogWarning, "Could not compact the marker database: %s", e.what());
            }
        }
        m_path = openPath;
        return true;
    } catch (const std::exception& e) {
        const database_error* dbError = dynamic_cast<const database_error*>(&e);
        // 0 stands for an exception that did not come from the library, or one without a code; it
        // ends in the default case.
        const int primary = dbError ? (dbError->code() & 0xFF) : 0;
        switch (primary) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            m_lastFailure = OpenFailure::Broken;
            break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            m_lastFailure = OpenFailure::Locked;
            break;
        case SQLITE_FULL:
        case SQLITE_NOMEM:
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_CANTOPEN:
        case SQLITE_IOERR:
        case SQLITE_INTERRUPT:
            m_lastFailure = OpenFailure::Environment;
            break;
        // The check needs the connection, so it runs before the reset below. When the connection
        // could not even be made there is nothing to check, and the result is Failed.
        default:
            // Any other error (a statement of the schema that failed, a missing column) says
            // nothing about the file; only the library's own check may call it damaged.
            m_lastFailure = m_connection && markerdb_schema::failsQuickCheck(*m_connection) ? OpenFailure::Broken
                                                                                         : OpenFailure::Failed;
            break;
        }
        // A lock is the caller's to report: a lock that lasts is tried again and again, and the
        // log says when it began and ended, not every try.
        if (m_lastFailure != OpenFailure::Locked)
            logPrintf(LogError, "Error opening database file %s: %s", markerdb_detail::toUtf8(path).c_str(), e.what());
        m_lastError = dbError && dbError->code() != 0 ? sqlite3_errstr(dbError->code()) : e.what();
        // Gets the full code, not primary, so that describeFailure can tell the kinds of disk
        // error apart.
        m_lastOpenProblem = describeFailure(dbError ? dbError->code() : 0, m_lastError);
        m_connection.reset();
        return false;
    }
}

// Gives each file at least one marker and each marker a description row. It needs an open
// connection with the files, markers and marker_desc tables in place.
void MarkerDB::ensureFileMarkers()
{
    sqlite3_connection& con = *m_connection;
    // The outer join leaves marker_id NULL only for files without any marker. Such a file, say 7
    // with 48000 frames, gets a marker from 0 to 48000 with code -2; a file with any other marker
    // is passed over.
    sqlite3_command insert(con, "INSERT INTO markers (file_id, startFrame, endFrame, color) SELECT f.file_id, 0, "
                                "f.numframes, ? FROM files f LEFT OUTER JOIN markers m ON f.file_id=m.file_id "
                                "WHERE marker_id IS NULL");
    insert.bind(1, kMarkerCodeDescription);
    insert.exec();
    // Comes second so that the markers just inserted get their empty description too.
    con.exec("INSERT INTO marker_desc (rowid, description) SELECT m.marker_id, '' FROM markers m WHERE "
             "m.marker_id NOT IN ( SELECT rowid FROM marker_desc )");
}
