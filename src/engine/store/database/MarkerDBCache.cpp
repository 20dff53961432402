// MarkerDB: the cache_files table and the file stamps the cache files are checked against.
#include "engine/store/database/CacheFileStore.h"
#include "engine/store/database/MarkerDB.h"
#include "engine/store/database/MarkerDBInternal.h"
#include "engine/store/database/Sqlite3x.h"
#include "foundation/IO.h"
#include "foundation/FileStamp.h"
#include "foundation/Log.h"

#include <QFileInfo>

using sqlite3x::sqlite3_command;

namespace markerdb_cache {

// Column names come from this fixed table only; nothing from outside reaches the SQL text.
const char* nameColumn(int kind)
{
    switch (kind) {
    case CacheKindUncompressed:
        return "uncompressed_file";
    case CacheKindPeak:
        return "peak_file";
    case CacheKindPitch:
        return "pitch_file";
    default:
        return nullptr;
    }
}

// The kinds match those of nameColumn, so a new kind needs a case in both. An unlisted kind gives
// null, which the callers turn into a false result before any SQL is built.
const char* sizeColumn(int kind)
{
    switch (kind) {
    case CacheKindUncompressed:
        return "uncompressed_size";
    case CacheKindPeak:
        return "peak_size";
    case CacheKindPitch:
        return "pitch_size";
    default:
        return nullptr;
    }
}

} // namespace markerdb_cache

// True means the file already had a row in files, whether or not its stamp still matches or any
// cache names are stored. False covers a closed database, an error and a file entered by this very
// call; enteredNow tells the last case apart when a row was made.
bool MarkerDB::getCacheFiles(CacheFileRecord& record)
{
    if (!m_connection)
        return false;
    try {
        record.path = IO::absoluteNativePath(record.path);
        std::int64_t size = 0;
        std::int64_t time = 0;
        // A size of -1 marks a file whose stamp cannot be read, so it does not match a row that
        // holds a real size.
        if (!IO::fileStamp(record.path, size, time))
            size = -1;
        const std::string utf8 = markerdb_detail::toUtf8(record.path);

        sqlite3_command select(*m_connection, "SELECT file_id, size, lastchange FROM files WHERE fullpath=?");
        select.bind(1, utf8);
        std::int64_t id = -1;
        std::int64_t rowSize = 0;
        std::int64_t rowTime = 0;
        bool found = false;
        {
            // The cursor lives only in this block, so it is gone before registerFile works on the
            // same table.
            auto cur = select.cursor();
            if (cur.step()) {
                found = true;
                id = cur.getint64(0);
                rowSize = cur.getint64(1);
                rowTime = cur.getint64(2);
            }
        }
        if (!found) {
            bool created = false;
            // Rate and length are passed as 0, meaning not known yet; a later registration can
            // fill them in.
            const std::int64_t newId =
                registerFile(record.path.toStdWString(), utf8, 0, 0, nullptr, false, false, &created);
            record.setFileId(newId, true);
            record.enteredNow = created;
            return false;
        }
        // Both values must agree: a row with size 1000 and time 50 does not match a file of size
        // 1000 and time 51. The names are still read after a mismatch, so the caller has to look
        // at the flag.
        record.setFileId(id, size == rowSize && time == rowTime);
        sqlite3_command names(*m_connection, "SELECT uncompressed_file, peak_file, pitch_file, uncompressed_size, "
                                             "peak_size, pitch_size FROM cache_files WHERE file_id=?");
        names.bind(1, id);
        auto cur = names.cursor();
        if (cur.step()) {
            const QString uncompressed = QString::fromStdString(cur.getstring(0));
            const QString peak = QString::fromStdString(cur.getstring(1));
            const QString pitch = QString::fromStdString(cur.getstring(2));
            const std::int64_t uncompressedSize = cur.getint64(3);
            const std::int64_t peakSize = cur.getint64(4);
            const std::int64_t pitchSize = cur.getint64(5);
            // All six columns are read out before the cursor closes, since they belong to its
            // current row.
            cur.close();
            record.setUncompressedFile(uncompressed, uncompressedSize);
            record.setPeakFile(peak, peakSize);
            record.setPitchFile(pitch, pitchSize);
        } else {
            // A known file without a cache_files row loses any names the record held before, and
            // the result is still true.
            record.clearNames();
        }
        return true;
    } catch (const std::exception& e) {
        logPrintf(LogError, "Error getting cache files for %s: %s", markerdb_detail::toUtf8(record.path).c_str(),
                  e.what());
        return false;
    }
}

bool MarkerDB::setCacheFileName(std::int64_t fileId, const QString& name, int kind)
{
    const char* column = markerdb_cache::nameColumn(kind);
    if (!m_connection || fileId < 0 || !column)
        return false;
    try {
        const std::string c(column);
        // The upsert keeps one row per file. Storing a peak name first inserts the row; a pitch
        // name stored later changes only pitch_file and leaves the peak name alone. The matching
        // size column is not touched here, so it has to be set through updateCacheFileSize. Column
        // names cannot be bound as parameters, hence the concatenation.
        sqlite3_command cmd(*m_connection, "INSERT INTO cache_files (file_id, " + c + ") VALUES (?,?) ON "
                                           "CONFLICT(file_id) DO UPDATE SET " + c + "=excluded." + c);
        cmd.bind(1, fileId);
        cmd.bind(2, markerdb_detail::toUtf8(name));
        cmd.exec();
        return true;
    } catch (const std::exception& e) {
        logPrintf(LogError, "Error in setCacheFileName: %s", e.what());
        return false;
    }
}

// True means the row now agrees with the file on disk, including when nothing had to be written.
// With no such row or an unreadable file the result is false and the stored stamp stays as it was.
bool MarkerDB::refreshFileStamp(std::int64_t fileId)
{
    if (!m_connection)
        return false;
    try {
        sqlite3_command select(*m_connection, "SELECT fullpath, size, lastchange FROM files WHERE file_id=?");
        select.bind(1, fileId);
        QString path;
        std::int64_t rowSize = 0;
        std::int64_t rowTime = 0;
        {
            auto cur = select.cursor();
            if (!cur.step())
                return false;
            path = QString::fromStdString(cur.getstring(0));
            rowSize = cur.getint64(1);
            rowTime = cur.getint64(2);
        }
        std::int64_t size = 0;
        std::int64_t time = 0;
        if (!IO::fileStamp(path, size, time))
            return false;
        // An unchanged stamp skips the update and with it the database's write lock.
        if (size != rowSize || time != rowTime) {
            sqlite3_command update(*m_connection, "UPDATE files SET size=?, lastchange=? WHERE file_id=?");
            update.bind(1, size);
            update.bind(2, time);
            update.bind(3, fileId);
            update.exec();
        }
        return true;
    } catch (const std::exception& e) {
        logPrintf(LogError, "Error updating file %s", e.what());
        return false;
    }
}

bool MarkerDB::getMostRecentFiles(unsigned count, std::set<std::int64_t>& ids)
{
    ids.clear();
    if (!m_connection)
        return false;
    try {
        // The join leaves out files without a cache_files row. The ids land in a set, so the order
        // by last access decides only which ones pass the limit and is not visible to the caller.
        sqlite3_command cmd(*m_connection, "SELECT f.file_id FROM files f, cache_files cf WHERE f.file_id = "
                                           "cf.file_id ORDER BY f.lastaccess DESC LIMIT ?;");
        // Widening keeps large unsigned counts positive; SQLite reads a negative limit as no
        // limit.
        cmd.bind(1, static_cast<std::int64_t>(count));
        auto cur = cmd.cursor();
        while (cur.step())
            ids.insert(cur.getint64(0));
        // An empty result is false too, as with a count of 0, so the caller cannot tell it from an
        // error.
        return !ids.empty();
    } catch (const std::exception& e) {
        // Drops ids gathered before a step failed, so no partial set is returned.
        ids.clear();
        logPrintf(LogError, "Error in getMostRecentFiles: %s", e.what());
        return false;
    }
}

bool MarkerDB::updateCacheFileSize(std::int64_t fileId, int kind, std::int64_t size)
{
    const char* column = markerdb_cache::sizeColumn(kind);
    if (!m_connection || !column)
        return false;
    try {
        // An update without a matching row changes nothing and still returns true, so
        // setCacheFileName must have made the row first.
        sqlite3_command cmd(*m_connection, std::string("UPDATE cache_files SET ") + column + "=? WHERE file_id=?");
        cmd.bind(1, size);
        cmd.bind(2, fileId);
        cmd.exec();
        return true;
    } catch (const std::exception& e) {
        logPrintf(LogError, "Error in updateCacheFileSize: %s", e.what());
        return false;
    }
}

bool MarkerDB::clearCacheFilesTable()
{
    if (!m_connection)
        return false;
    try {
        // Only the table's rows go: the entries in files remain, and no cache file on disk is
        // deleted here. Later lookups of those files take the clearNames branch of getCacheFiles.
        m_connection->exec("DELETE FROM cache_files;");
        return true;
    } catch (const std::exception& e) {
        logPrintf(LogError, "Error in clearCacheFilesTable: %s", e.what());
        return false;
    }
}
