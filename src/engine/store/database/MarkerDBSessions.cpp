// MarkerDB: running instances, their open file sessions and the sessions' component files.
#include "engine/store/database/MarkerDB.h"
#include "engine/store/database/MarkerDBInternal.h"
#include "engine/store/database/Sqlite3x.h"
#include "foundation/Log.h"

using sqlite3x::sqlite3_command;

namespace markerdb_sessions {
// is_temp of a save's new file and of a save's rename (0: a file of the session, 1: its
// temporary file).
constexpr int kUnfinishedSave = 2;
// Stored in the database: a changed number would make getFileSessionData misread rows already
// written.
constexpr int kSaveRename = 3;
} // namespace markerdb_sessions

// Returns the id of the new row, or -1 without a connection and on an error; the session and file
// inserts below return 0 instead.
std::int64_t MarkerDB::openNewAppInstance()
{
    if (!m_connection)
        return -1;
    try {
        // julianday('now') is UTC; hasOpenAppInstance turns it into local time when it reads it.
        m_connection->exec("INSERT INTO app_instances (createtime) VALUES (julianday('now'));");
        return m_connection->insert_id();
    } catch (const std::exception& e) {
        logPrintf(LogError, "Error in openNewAppInstance: %s", e.what());
        return -1;
    }
}

// False means no such row, no connection or a failed query, and createTime is then empty.
bool MarkerDB::hasOpenAppInstance(std::int64_t processId, std::wstring& createTime)
{
    createTime.clear();
    if (!m_connection)
        return false;
    try {
        // %f writes the seconds with three decimals, as in 07.250, so the text tells apart
        // instances started within the same second.
        sqlite3_command cmd(*m_connection, "select strftime('%Y-%m-%d %H:%M:%f', createtime, 'localtime') from "
                                           "app_instances WHERE process_id=?;");
        cmd.bind(1, processId);
        auto cur = cmd.cursor();
        if (!cur.step())
            return false;
        createTime = markerdb_detail::fromUtf8(cur.getstring(0));
        return true;
    } catch (const std::exception& e) {
        logPrintf(LogError, "Error in hasOpenAppInstance: %s", e.what());
        return false;
    }
}

// Runs a statement whose single parameter is an id. It uses the connection unchecked, so callers
// test m_connection first. An error is only logged, under the caller's name; the caller does not
// learn of it. An id that matches no row is no error.
void MarkerDB::execWithId(const char* sql, std::int64_t id, const char* caller)
{
    try {
        sqlite3_command cmd(*m_connection, sql);
        cmd.bind(1, id);
        cmd.exec();
    } catch (const std::exception& e) {
        logPrintf(LogError, "Error in %s: %s", caller, e.what());
    }
}

void MarkerDB::closeAppInstance(std::int64_t processId)
{
    if (!m_connection)
        return;
    execWithId("DELETE FROM app_instances WHERE process_id=?;", processId, "closeAppInstance");
}

// An empty table gives false just as an error does, so false alone does not tell that the query
// failed.
bool MarkerDB::getOpenAppInstanceIDs(std::vector<std::int64_t>& ids)
{
    ids.clear();
    if (!m_connection)
        return false;
    try {
        sqlite3_command cmd(*m_connection, "SELECT process_id FROM app_instances ORDER BY process_id;");
        auto cur = cmd.cursor();
        while (cur.step())
            ids.push_back(cur.getint64(0));
        return !ids.empty();
    } catch (const std::exception& e) {
        // Rows read before the error are dropped, so that a partial list is not taken for the
        // complete one.
        ids.clear();
        logPrintf(LogError, "Error in getOpenAppInstanceIDs: %s", e.what());
        return false;
    }
}

// Gives the session ids in ascending order. As with the instance ids, false covers both an
// instance without sessions and a failed query, and ids is empty in both cases.
bool MarkerDB::getSessionsForInstance(std::int64_t processId, std::vector<std::int64_t>& ids)
{
    ids.clear();
    if (!m_connection)
        return false;
    try {
        sqlite3_command cmd(*m_connection,
                            "SELECT session_id FROM app_sessions WHERE process_id=? ORDER BY session_id;");
        cmd.bind(1, processId);
        auto cur = cmd.cursor();
        while (cur.step())
            ids.push_back(cur.getint64(0));
        return !ids.empty();
    } catch (const std::exception& e) {
        ids.clear();
        logPrintf(LogError, "Error in getSessionsForInstance: %s", e.what());
        return false;
    }
}

std::int64_t MarkerDB::openFileSession(std::int64_t processId)
{
    if (!m_connection)
        return 0;
    try {
        sqlite3_command cmd(*m_connection, "INSERT INTO app_sessions (process_id) VALUES(?);");
        cmd.bind(1, processId);
        cmd.exec();
        // SQLite keeps the last insert id per connection, so it has to be read before another
        // insert runs on this one.
        return m_connection->insert_id();
    } catch (const std::exception& e) {
        logPrintf(LogError, "Error in openFileSession: %s", e.what());
        return 0;
    }
}

// One call writes either the xml with its three file figures or the path, never both: a non-empty
// xml wins and the path is then ignored. To store both, call twice. With neither, nothing is
// written, not even the modified flag.
void MarkerDB::updateFileSession(std::int64_t sessionId, bool isModified, const std::wstring* path,
                                 const std::wstring* xml, std::int32_t loadedFileNum, std::int32_t recordedFileNum,
                                 std::int32_t recordedFileSize)
{
    if (!m_connection)
        return;
    try {
        if (xml && !xml->empty()) {
            sqlite3_command cmd(*m_connection, "UPDATE app_sessions SET xml=?, loadedfilenum=?, recordedfilenum=?, "
                                               "recordedfilesize=?, is_modified=? WHERE session_id=?;");
            cmd.bind(1, *xml);
            cmd.bind(2, loadedFileNum);
            cmd.bind(3, recordedFileNum);
            cmd.bind(4, recordedFileSize);
            cmd.bind(5, isModified ? 1 : 0);
            cmd.bind(6, sessionId);
            cmd.exec();
        } else if (path && !path->empty()) {
            // Leaves the xml and the file figures of an earlier call as they were; the figures
            // passed along with a path are not used.
            sqlite3_command cmd(*m_connection, "UPDATE app_sessions SET fullpath=?, is_modified=? WHERE session_id=?;");
            cmd.bind(1, *path);
            cmd.bind(2, isModified ? 1 : 0);
            cmd.bind(3, sessionId);
            cmd.exec();
        }
    } catch (const std::exception& e) {
        logPrintf(LogError, "Error in updateFileSession: %s", e.what());
    }
}

// True means that both queries ran, not that the session exists: for an unknown id the path and
// xml stay empty and both file numbers stay -1.
bool MarkerDB::getFileSessionData(std::int64_t sessionId, bool& isModified, std::wstring& path, std::wstring& xml,
                                  std::vector<SessionFile>& files, std::int32_t& loadedFileNum,
                                  std::int32_t& recordedFileNum, std::int32_t& recordedFileSize)
{
    path.clear();
    xml.clear();
    files.clear();
    loadedFileNum = -1;
    recordedFileNum = -1;
    if (!m_connection)
        return false;
    try {
        {
            // The inner block destroys this cursor and command before the second query is
            // prepared.
            sqlite3_command cmd(*m_connection, "SELECT fullpath, xml, is_modified, loadedfilenum, recordedfilenum, "
                                               "recordedfilesize FROM app_sessions WHERE session_id = ?");
            cmd.bind(1, sessionId);
            auto cur = cmd.cursor();
            if (cur.step()) {
                path = markerdb_detail::fromUtf8(cur.getstring(0));
                xml = markerdb_detail::fromUtf8(cur.getstring(1));
                isModified = cur.getint(2) != 0;
                loadedFileNum = cur.getint(3);
                recordedFileNum = cur.getint(4);
                recordedFileSize = cur.getint(5);
            }
        }
        // No order is asked for, so callers must go by the file number and not by the position in
        // files.
        sqlite3_command cmd(*m_connection,
                            "SELECT filenumber, fullpath, is_temp, file_id FROM app_files WHERE session_id = ?");
        cmd.bind(1, sessionId);
        auto cur = cmd.cursor();
        while (cur.step()) {
            const int kind = cur.getint(2);
            // The stored kind becomes three flags, of which at most one is set: 1 sets the first,
            // 2 the second, 3 the third, and 0, a plain file of the session, none. A row with file
            // number 4 and kind 3 thus gives 4, its path, false, false, true and its file_id.
            files.push_back({cur.getint(0), markerdb_detail::fromUtf8(cur.getstring(1)), kind == 1,
                             kind == markerdb_sessions::kUnfinishedSave, kind == markerdb_sessions::kSaveRename,
                             cur.getint64(3)});
        }
        return true;
    } catch (const std::exception& e) {
        logPrintf(LogError, L"Error in getFileSessionData %lli: %s", static_cast<long long>(sessionId),
                  QString::fromUtf8(e.what()).toStdWString().c_str());
        return false;
    }
}

void MarkerDB::closeFileSession(std::int64_t sessionId)
{
    if (!m_connection)
        return;
    execWithId("DELETE FROM app_sessions WHERE session_id=?;", sessionId, "closeFileSession");
}

// The one insert behind the three open functions below. isTemp is the kind from 0 to 3, not a
// flag, and caller names the function in the log. The returned file_id is what settleSaveRename
// and closeAppFile take later.
std::int64_t MarkerDB::insertAppFile(std::int64_t sessionId, std::int32_t fileNumber, bool writeable, int isTemp,
                                     const std::wstring& path, const char* caller)
{
    if (!m_connection)
        return 0;
    try {
        sqlite3_command cmd(*m_connection, "INSERT INTO app_files (session_id, filenumber, writeable, is_temp, "
                                           "fullpath) VALUES(?,?,?,?,?);");
        cmd.bind(1, sessionId);
        cmd.bind(2, fileNumber);
        cmd.bind(3, writeable ? 1 : 0);
        cmd.bind(4, isTemp);
        cmd.bind(5, path);
        cmd.exec();
        return m_connection->insert_id();
    } catch (const std::exception& e) {
        logPrintf(LogError, "Error in %s: %s", caller, e.what());
        return 0;
    }
}

// Can only write kinds 0 and 1; the two kinds of a save have their own functions.
std::int64_t MarkerDB::openAppFile(std::int64_t sessionId, std::int32_t fileNumber, bool writeable, bool isTemp,
                                   const std::wstring& path)
{
    return insertAppFile(sessionId, fileNumber, writeable, isTemp ? 1 : 0, path, "openAppFile");
}

// The row is always writeable and has file number 0, so it is told from the session's other files
// by its kind, not by its number.
std::int64_t MarkerDB::openUnfinishedSave(std::int64_t sessionId, const std::wstring& path)
{
    return insertAppFile(sessionId, 0, true, markerdb_sessions::kUnfinishedSave, path, "openUnfinishedSave");
}

// Records the target path under the number of the file, not writeable. The row keeps this kind
// until settleSaveRename makes it a plain file or closeAppFile deletes it.
std::int64_t MarkerDB::openSaveRename(std::int64_t sessionId, std::int32_t fileNumber, const std::wstring& target)
{
    return insertAppFile(sessionId, fileNumber, false, markerdb_sessions::kSaveRename, target, "openSaveRename");
}

// Turns the row into a plain file of the session; id, number, path and writeable stay. The old
// kind is not checked, so a temporary file's id would be turned as well: pass only ids from
// openSaveRename.
void MarkerDB::settleSaveRename(std::int64_t appFileId)
{
    // A failed insert returned 0, so callers can pass its result on without a test of their own.
    if (!m_connection || appFileId <= 0)
        return;
    execWithId("UPDATE app_files SET is_temp=0 WHERE file_id=?;", appFileId, "settleSaveRename");
}

// Removes only the record; the file on disk is not touched.
void MarkerDB::closeAppFile(std::int64_t appFileId)
{
    if (!m_connection || appFileId <= 0)
        return;
    execWithId("DELETE FROM app_files WHERE file_id=?;", appFileId, "closeAppFile");
}
