// MarkerDB: files, markers, descriptions and the full-text search.
#include "engine/store/database/FileMarker.h"
#include "engine/store/database/MarkerDB.h"
#include "engine/store/database/MarkerDBInternal.h"
#include "engine/store/database/Sqlite3x.h"
#include "foundation/IO.h"
#include "foundation/FileStamp.h"
#include "foundation/Log.h"

#include <QFileInfo>

#include <algorithm>
#include <map>
#include <optional>

using sqlite3x::database_error;
using sqlite3x::sqlite3_connection;
using sqlite3x::sqlite3_command;
using sqlite3x::sqlite3_transaction_guard;
using markerdb_detail::fromUtf8;
using markerdb_detail::toUtf8;

namespace markerdb_files {

// registerFileRow reads these columns by position, file_id as column 0 and xml as column 1, so
// their order must not change without changing the reader. It also runs the statement a second
// time after an insert to fetch the new id.
const char* const kSelectFileByPath = "SELECT file_id, xml FROM files WHERE fullpath = ?";

// Display type of a duration, as the time formatter chooses it (seconds allowed).
int timeFormatFor(double seconds)
{
    // A length of zero, which runMarkerQuery also produces when the sampling rate is 0, ends here
    // as 0.
    if (seconds < 60.0)
        return 0;
    // The minutes are cut to a whole number before the comparison, so the type changes at exactly
    // one hour: 3599 s gives 59 whole minutes and 1, 3600 s gives 60 and 2.
    return static_cast<long long>(seconds / 60.0) >= 60 ? 2 : 1;
}

} // namespace markerdb_files

// Wraps registerFileRow in the transaction, the logging and the error result: callers get the row
// id, or -1 for a missing connection, a refused file or a database error. No std::exception gets
// out, so a caller inside its own transaction must check the result itself, as updateFileRow does.
// path and utf8Path must be the same path in two encodings, because the row is looked up by one
// and the file on disk by the other.
std::int64_t MarkerDB::registerFile(const std::wstring& path, const std::string& utf8Path, std::int32_t samplingRate,
                                    std::int64_t numFrames, std::wstring* xmlOut, bool updateStats, bool mustExist,
                                    bool* created)
{
    // Cleared before the first return, so that a caller never reads a stale value after a failure.
    if (created)
        *created = false;
    if (!m_connection)
        return -1;
    try {
        // The look-up and the insert or update belong together: inside a save they join its
        // transaction, alone they take the write lock first so another instance cannot come
        // between them.
        std::optional<sqlite3_transaction_guard> guard;
        // A second guard is not opened inside a running transaction: updateFileInfo has begun one
        // already, and its commit must decide over the file row and the markers together.
        if (!m_connection->in_transaction())
            guard.emplace(*m_connection);
        // Collected in a local and handed out only after the commit, so that created is not true
        // for a row whose commit failed. It also lets registerFileRow write through its pointer
        // without a null check.
        bool made = false;
        const std::int64_t id =
            registerFileRow(path, utf8Path, samplingRate, numFrames, xmlOut, updateStats, mustExist, &made);
        if (guard)
            guard->commit();
        if (created)
            *created = made;
        return id;
    } catch (const std::exception& e) {
        logPrintf(LogError, "Error opening file %s: %s", utf8Path.c_str(), e.what());
        noteStatementFailure(e);
        return -1;
    }
}

// Finds the row by its full path or inserts it with its search entry and its description marker,
// then returns its id. It opens no transaction and lets database errors through; registerFile
// supplies both. created must not be null. When the row exists, xmlOut is filled before the file
// on disk is checked, so it can hold text even though -1 is returned; for a new row it is left as
// it was.
std::int64_t MarkerDB::registerFileRow(const std::wstring& path, const std::string& utf8Path,
                                       std::int32_t samplingRate, std::int64_t numFrames, std::wstring* xmlOut,
                                       bool updateStats, bool mustExist, bool* created)
{
    sqlite3_connection& con = *m_connection;
    sqlite3_command select(con, markerdb_files::kSelectFileByPath);
    select.bind(1, utf8Path);
    std::int64_t id = -1;
    {
        // The cursor lives in its own block so that the look-up has ended before the statements
        // below write, and so that the same command can be run again after the insert.
        auto cur = select.cursor();
        if (cur.step()) {
            id = cur.getint64(0);
            if (xmlOut)
                *xmlOut = fromUtf8(cur.getstring(1));
        }
    }

    std::int64_t size = 0;
    std::int64_t time = 0;
    // The stamp is taken in either case, but a failure counts only with mustExist. Without it, a
    // path that cannot be stamped can still get a row.
    if (!IO::fileStamp(QString::fromStdWString(path), size, time) && mustExist)
        return -1;
    // A path with no file name part cannot be entered, and this is decided before anything has
    // been written.
    const std::wstring name = IO::fileName(path, true);
    if (name.empty())
        return -1;

    // id is still -1 when the look-up found nothing. This branch writes the complete set of rows a
    // new file needs and returns, so the fill-in and update statements below apply to existing
    // rows.
    if (id < 0) {
        sqlite3_command insert(con, "INSERT INTO files (fullpath, filename, size, lastchange, lastaccess, "
                                    "samplingrate, numframes) VALUES(?,?,?,?, julianday('now'), ?, ?)");
        insert.bind(1, utf8Path);
        insert.bind(2, toUtf8(name));
        insert.bind(3, size);
        insert.bind(4, time);
        insert.bind(5, samplingRate);
        insert.bind(6, numFrames);
        insert.exec();
        // last_insert_rowid() is the id of the files row just written, which ties the path search
        // entry to the file: the path queries join file_desc.rowid to files.file_id. No other
        // insert may be placed between these two.
        sqlite3_command desc(con, "INSERT INTO file_desc (rowid, fullpath) VALUES ( last_insert_rowid(), ? );");
        desc.bind(1, utf8Path);
        desc.exec();
        {
            // The id is read back by path, using the command that still has the path bound, rather
            // than from last_insert_rowid(). A missing row raises an error, which keeps
            // registerFile from committing a half-made entry.
            auto cur = select.cursor();
            if (!cur.step())
                throw database_error("file row missing after insert");
            id = cur.getint64(0);
        }
        addWholeFileMarker(id);
        *created = true;
        return id;
    }

    // Entered before it was opened (the cache lookup knows neither rate nor length): the first
    // open that knows them fills them in, and the description entry then spans the file.
    if (samplingRate > 0) {
        // The condition protects a rate that is already known: a row with 44100 keeps it even if
        // this open reports 48000, while a row with NULL or 0 takes the new value.
        sqlite3_command rate(con, "UPDATE files SET samplingrate=? WHERE file_id=? AND (samplingrate IS NULL OR "
                                  "samplingrate<=0)");
        rate.bind(1, samplingRate);
        rate.bind(2, id);
        rate.exec();
    }
    if (numFrames > 0) {
        // This must run before the length is stored, because it recognises a file of unknown
        // length by numframes <= 0. With a stored length of 0 and numFrames 96000, the description
        // marker goes from 0..0 to 0..96000, and then the file row gets 96000. In the other order
        // the test would fail and the marker would stay at 0..0.
        sqlite3_command description(con, "UPDATE markers SET endFrame=? WHERE file_id=? AND color=? AND startFrame=0 "
                                         "AND endFrame=0 AND (SELECT numframes FROM files WHERE file_id=?) <= 0");
        description.bind(1, numFrames);
        description.bind(2, id);
        description.bind(3, kMarkerCodeDescription);
        description.bind(4, id);
        description.exec();
        sqlite3_command length(con, "UPDATE files SET numframes=? WHERE file_id=? AND (numframes IS NULL OR "
                                    "numframes<=0)");
        length.bind(1, numFrames);
        length.bind(2, id);
        length.exec();
    }

    // With updateStats the size, time and length replace what was stored, unlike the fill-in
    // above. Without it just the access time moves, and getRecentMarkers and the searches of files
    // that are not open sort by that time.
    if (updateStats) {
        sqlite3_command update(con, "UPDATE files SET size=?, lastchange=?, lastaccess=julianday('now'), "
                                    "numframes=? WHERE file_id=?");
        update.bind(1, size);
        update.bind(2, time);
        update.bind(3, numFrames);
        update.bind(4, id);
        update.exec();
    } else {
        sqlite3_command update(con, "UPDATE files SET lastaccess=julianday('now') WHERE file_id=?");
        update.bind(1, id);
        update.exec();
    }
    return id;
}

// Gives a file its description marker, from frame 0 to the length in its row, with an empty text.
// The files row must exist already, since the INSERT takes its values from it. The length may
// still be 0 at this point; registerFileRow widens the marker once the length is known.
void MarkerDB::addWholeFileMarker(std::int64_t fileId)
{
    sqlite3_command insert(*m_connection, "INSERT INTO markers (file_id, startFrame, endFrame, color) SELECT "
                                          "f.file_id, 0, f.numframes, ? FROM files f  WHERE f.file_id = ?");
    insert.bind(1, kMarkerCodeDescription);
    insert.bind(2, fileId);
    insert.exec();
    // The empty description row is needed: getFileMarkers, getRecentMarkers and the searches of
    // files that are not open use an inner join on marker_desc, so a marker without such a row
    // would not appear in them.
    m_connection->exec("INSERT INTO marker_desc (rowid, description) VALUES ( last_insert_rowid(), '' );");
}

// Used when a list is saved without ever having learnt which rows its file has. It pairs the
// list's markers with stored rows and gives them the stored ids, so that saveMarkers updates these
// rows instead of adding duplicates. The passes run from the surest match to the loosest, and a
// row that one pass has claimed is closed to the later ones. Afterwards storedIds names the rows
// the list may delete. It writes nothing to the database, and updateFileInfo restores the list if
// the save fails.
void MarkerDB::adoptStoredMarkers(std::int64_t fileId, FileMarkerData& markers)
{
    struct Stored
    {
        std::int64_t id;
        FrameRange range;
        std::int32_t color;
        std::wstring text;
        // True once a marker of the list stands for this row, so that no two markers can end up
        // with the same id.
        bool taken;
    };
    // claim hands out pointers into this vector and byOriginal keeps them, so it must not grow or
    // be reordered after it has been filled.
    std::vector<Stored> stored;
    {
        // The outer join also brings in markers that have no description row. The order by
        // marker_id makes claiming predictable: of two identical rows, the one with the lower id
        // is taken first.
        sqlite3_command select(*m_connection, "SELECT m.marker_id, m.startFrame, m.endFrame, m.color, md.description "
                                              "FROM markers m LEFT OUTER JOIN marker_desc md ON md.rowid=m.marker_id "
                                              "WHERE m.file_id=? ORDER BY m.marker_id");
        select.bind(1, fileId);
        auto cur = select.cursor();
        while (cur.step())
            stored.push_back({cur.getint64(0), FrameRange(cur.getint(1), cur.getint(2)), cur.getint(3),
                              fromUtf8(cur.getstring(4)), false});
    }
    const auto isStoredId = [&](std::int64_t id) {
        return std::any_of(stored.begin(), stored.end(), [id](const Stored& row) { return row.id == id; });
    };
    // Markers that already carry a stored id of the file keep it.
    for (const FileMarker& m : markers.markers)
        for (Stored& row : stored)
            if (row.id == m.id)
                row.taken = true;
    // Takes the first free row that fits and marks it at once. Two identical markers in the list
    // therefore pair with two identical rows, one each, and a third finds nothing and stays a new
    // marker.
    const auto claim = [&](const auto& matches) -> Stored* {
        for (Stored& row : stored) {
            if (!row.taken && matches(row)) {
                row.taken = true;
                return &row;
            }
        }
        return nullptr;
    };
    const auto sameAs = [](const FileMarker& m) {
        return [&m](const Stored& row) { return row.range == m.range && row.color == m.color && row.text == m.text; };
    };
    const auto isDescription = [](const Stored& row) { return row.color == kMarkerCodeDescription; };

    // The list's markers as it got them match stored ones; a marker changed since takes its
    // original's stored id. Then unchanged markers of its own match by content, and the list's
    // description entry takes the stored one's place (one description per file).
    std::map<std::int64_t, const Stored*> byOriginal;
    for (const FileMarker& copy : markers.copiesOfStored)
        if (const Stored* row = claim(sameAs(copy)))
            byOriginal[copy.id] = row;
    // A second loop, so that exact matches have first choice. A description whose text differs
    // from the stored one finds no exact match, yet it still means the file's single description
    // row.
    for (const FileMarker& copy : markers.copiesOfStored)
        if (copy.color == kMarkerCodeDescription && !byOriginal.count(copy.id))
            if (const Stored* row = claim(isDescription))
                byOriginal[copy.id] = row;
    // The order counts here: recordIdChange needs the old id, so it comes before the assignment.
    // An empty description in the list takes over the stored text, otherwise the following save
    // would overwrite that text with nothing.
    const auto adopt = [&](FileMarker& m, const Stored& row) {
        if (m.color == kMarkerCodeDescription && m.text.empty())
            m.setText(row.text);
        markers.recordIdChange(m.id, row.id);
        m.id = row.id;
        m.fileId = fileId;
    };
    // For example, a copy with id -3 matched stored row 7 and the user has since changed the
    // marker's text. The marker -3 now becomes 7, and saveMarkers updates row 7 with the new text.
    for (FileMarker& m : markers.markers) {
        const auto it = byOriginal.find(m.id);
        if (it != byOriginal.end() && !isStoredId(m.id))
            adopt(m, *it->second);
    }
    // Markers that were not among the copies can still equal a stored row in range, color and
    // text. They take over that row, so that the same marker is not added twice.
    for (FileMarker& m : markers.markers)
        if (!isStoredId(m.id))
            if (const Stored* row = claim(sameAs(m)))
                adopt(m, *row);
    for (FileMarker& m : markers.markers)
        if (m.color == kMarkerCodeDescription && !isStoredId(m.id))
            if (const Stored* row = claim(isDescription))
                adopt(m, *row);

    // Only what the list took over is its own to delete later; what it never saw stays.
    markers.storedIds.clear();
    // Rows matched through a copy count as known even if the marker has since been dropped from
    // the list. If copy -3 matched row 7 and no marker now has id 7, removeDeletedMarkers deletes
    // row 7, which carries out the user's deletion.
    for (const auto& [original, row] : byOriginal)
        markers.storedIds.push_back(row->id);
    for (const FileMarker& m : markers.markers)
        if (isStoredId(m.id))
            markers.storedIds.push_back(m.id);
    // saveMarkers and removeDeletedMarkers look ids up with a binary search, which needs them
    // sorted. An adopted marker was added by both loops above, hence the removal of duplicates.
    std::sort(markers.storedIds.begin(), markers.storedIds.end());
    markers.storedIds.erase(std::unique(markers.storedIds.begin(), markers.storedIds.end()), markers.storedIds.end());
    // From here on the list counts as informed, which lets removeDeletedMarkers do its work in the
    // same save. The copies are used up and must not be matched a second time.
    markers.storedIdsKnown = true;
    markers.copiesOfStored.clear();
}

// The path is made absolute first because rows are found by their exact path text. The file must
// exist; a missing one gives -1, as does a database error.
std::int64_t MarkerDB::openFile(const std::wstring& path, std::int32_t samplingRate, std::int64_t numFrames,
                                std::wstring* xmlOut, bool updateStats, bool* created)
{
    const std::wstring absolute = IO::absoluteNativePath(path);
    return registerFile(absolute, toUtf8(absolute), samplingRate, numFrames, xmlOut, updateStats, true, created);
}

// Turns registerFile's -1 into an exception, so that updateFileInfo leaves its transaction without
// a commit instead of writing markers for a file that has no row.
std::int64_t MarkerDB::updateFileRow(const std::wstring& path, std::int32_t samplingRate, std::int64_t numFrames)
{
    const std::wstring absolute = IO::absoluteNativePath(path);
    const std::int64_t id = registerFile(absolute, toUtf8(absolute), samplingRate, numFrames, nullptr, true, true);
    if (id <= 0)
        throw IOException(L"Error updating file info");
    return id;
}

// Saves the file's data and its markers in one transaction: either the rows and the list both
// change, or both stay as they were. fileId is an in-out value and changes when the path belongs
// to another row. On success the list's ids are the stored ids and it is marked unchanged; on
// failure false is returned and the list is put back.
bool MarkerDB::updateFileInfo(std::int64_t& fileId, const std::wstring& path, std::int32_t samplingRate,
                              std::int64_t numFrames, const std::wstring& xml, FileMarkerData& markers)
{
    if (!m_connection)
        return false;
    // The user asked for this save: it waits for another instance's lock, whatever statements
    // before it found (a save that fails loses the user's markers).
    m_connection->forget_held_elsewhere();
    // Adopting and adding markers rewrites ids inside the list while the transaction is still
    // open. These copies are what allows the list to go back together with the database.
    const std::int64_t oldFileId = fileId;
    const auto oldIdMap = markers.idMap;
    const std::vector<FileMarker> oldMarkers = markers.markers;
    const bool storedIdsKnown = markers.storedIdsKnown;
    const std::vector<FileMarker> copiesOfStored = markers.copiesOfStored;
    try {
        sqlite3_transaction_guard guard(*m_connection);
        // registerFile sees the open transaction and joins it, so a file row created here is
        // committed or dropped together with the markers.
        const std::int64_t id = updateFileRow(path, samplingRate, numFrames);
        // Saved under another file's row (a new name): the list replaces that file's markers,
        // unless the list never learnt what is stored for its file; then it replaces nothing.
        const bool otherFile = id != fileId;
        if (otherFile) {
            // The rows of the old id in the temporary tables go first, while fileId still names
            // the old file. Otherwise that file would go on counting as open in the searches.
            removeTempFileRows(fileId);
            fileId = id;
        }
        // Runs after the file has its row, because the searchable path is copied from file_desc.
        activateFileRows(fileId, nullptr, true);
        sqlite3_command update(*m_connection, "UPDATE files SET numframes=?, samplingrate=?, xml=?  WHERE file_id=?");
        update.bind(1, numFrames);
        update.bind(2, samplingRate);
        update.bind(3, toUtf8(xml));
        update.bind(4, fileId);
        update.exec();
        if (!storedIdsKnown)
            adoptStoredMarkers(fileId, markers);
        // The local storedIdsKnown is meant here, not the member, which adoptStoredMarkers has
        // just set to true. With the member, a list that never learnt what is stored would replace
        // all markers of another file.
        saveMarkers(fileId, markers, false, otherFile && storedIdsKnown);
        guard.commit();
        markers.unchanged = true;
        // Every marker in the list has its stored id by now, new ones included, so the list's ids
        // are exactly what it may update or delete in the next save. They are sorted for the
        // binary searches.
        markers.storedIds.clear();
        for (const FileMarker& m : markers.markers)
            markers.storedIds.push_back(m.id);
        std::sort(markers.storedIds.begin(), markers.storedIds.end());
        markers.storedIdsKnown = true;
        return true;
    } catch (const std::exception& e) {
        // Nothing was stored: the list keeps the ids it had, so that a later save stores it again.
        fileId = oldFileId;
        markers.idMap = oldIdMap;
        markers.markers = oldMarkers;
        markers.storedIdsKnown = storedIdsKnown;
        markers.copiesOfStored = copiesOfStored;
        logPrintf(LogError, "Error updating fileinfo: %s", e.what());
        noteStatementFailure(e);
        return false;
    }
}

// Makes the rows of the file follow the list: dropped markers are removed first, then the rest is
// written. With temporary set, it writes the search tables of the open files and leaves the list's
// ids alone; otherwise it writes the lasting tables and replaces the ids of new markers. The
// caller must have opened a transaction.
void MarkerDB::saveMarkers(std::int64_t fileId, FileMarkerData& markers, bool temporary, bool replaceAll)
{
    removeDeletedMarkers(fileId, markers, temporary, replaceAll);
    if (temporary) {
        for (const FileMarker& m : markers.markers)
            writeTempMarker(fileId, m);
        return;
    }
    // Prepared once and bound again for each marker. The cursor's block below ends before
    // addMarker or updateMarker writes to the same table.
    sqlite3_command owner(*m_connection, "SELECT file_id FROM          markers WHERE marker_id=?");
    for (FileMarker& m : markers.markers) {
        if (m.id >= 0) {
            owner.bind(1, m.id);
            bool stored = false;
            std::int64_t storedFile = 0;
            {
                auto cur = owner.cursor();
                if (cur.step()) {
                    stored = true;
                    storedFile = cur.getint64(0);
                }
            }
            // A marker copied from another file, or one whose row is gone (read from a document,
            // which carries no ids), becomes a new marker of this file instead of being lost; so
            // does one whose row this list neither loaded nor saved, which it must not overwrite.
            const bool known = !markers.storedIdsKnown ||
                               std::binary_search(markers.storedIds.begin(), markers.storedIds.end(), m.id);
            // Example: after a save under a new name, marker 12 still belongs to the old file's
            // row. Its storedFile differs from fileId, so it gets a temporary id, goes to
            // addMarker below and is stored as a copy, while row 12 stays with the old file.
            if (!stored || storedFile != fileId || !known) {
                m.id = newTempMarkerId();
                m.fileId = fileId;
            }
        }
        // Negative ids mark markers that have no row yet. The branch above depends on
        // newTempMarkerId giving such an id, since that is what sends the marker to addMarker.
        if (m.id < 0)
            addMarker(fileId, markers, m);
        else
            updateMarker(m);
    }
}

// Reads the ids stored for the file, compares them with the list and deletes the rows that are no
// longer listed. Example without replaceAll: with rows 3, 5 and 9 stored, 3 in the list and
// storedIds 3 and 5, row 3 stays as listed, 5 is deleted as dropped, and 9 stays as unknown to the
// list. With replaceAll, 9 goes as well.
void MarkerDB::removeDeletedMarkers(std::int64_t fileId, const FileMarkerData& markers, bool temporary,
                                    bool replaceAll)
{
    // A stored marker the list never held (its load failed, or another instance added it since)
    // is not the list's to delete: only markers it was loaded or saved with and has dropped go.
    const bool onlyKnown = !temporary && !replaceAll;
    // Without known ids nothing can be told apart as dropped, so nothing is deleted, not even with
    // replaceAll.
    if (!temporary && !markers.storedIdsKnown)
        return;
    sqlite3_connection& con = *m_connection;
    sqlite3_command select(con, temporary
                                    ? "SELECT marker_id FROM temp.tmp_markers m WHERE m.file_id=? ORDER BY marker_id"
                                    : "SELECT marker_id FROM          markers m WHERE m.file_id=? ORDER BY marker_id");
    select.bind(1, fileId);
    // The ids are gathered first and deleted afterwards, so that no cursor is reading the table
    // while its rows are removed.
    std::vector<std::int64_t> stored;
    {
        auto cur = select.cursor();
        while (cur.step())
            stored.push_back(cur.getint64(0));
    }
    std::vector<std::int64_t> listed;
    listed.reserve(markers.markers.size());
    for (const FileMarker& m : markers.markers)
        listed.push_back(m.id);
    std::sort(listed.begin(), listed.end());

    sqlite3_command deleteDesc(con, temporary ? "DELETE FROM temp.tmp_marker_desc WHERE rowid=?"
                                              : "DELETE FROM          marker_desc WHERE rowid=?");
    sqlite3_command deleteMarker(con, temporary ? "DELETE FROM temp.tmp_markers WHERE rowid=?"
                                                : "DELETE FROM          markers WHERE rowid=?");
    for (std::int64_t id : stored) {
        if (std::binary_search(listed.begin(), listed.end(), id))
            continue;
        if (onlyKnown && !std::binary_search(markers.storedIds.begin(), markers.storedIds.end(), id))
            continue;
        // The description goes with its marker under the same id. Left behind, it would still be
        // matched by the text search although no marker belongs to it.
        deleteDesc.bind(1, id);
        deleteDesc.exec();
        deleteMarker.bind(1, id);
        deleteMarker.exec();
    }
}

// Writes one marker into the search tables under the id it has in the list, which may be a
// negative one. The color is not stored, because searchMarkers takes from these tables just the id
// and fetches the complete marker from the open files' list.
void MarkerDB::writeTempMarker(std::int64_t fileId, const FileMarker& marker)
{
    sqlite3_connection& con = *m_connection;
    sqlite3_command replace(con, "REPLACE INTO temp.tmp_markers (file_id, marker_id, startFrame, endFrame) VALUES "
                                 "(?,?,?,?);");
    replace.bind(1, fileId);
    replace.bind(2, marker.id);
    replace.bind(3, marker.range.start);
    replace.bind(4, marker.range.end);
    replace.exec();
    // The text is replaced by a delete and an insert, which works equally for a marker that is new
    // to the table and for one whose text has changed.
    sqlite3_command deleteDesc(con, "DELETE FROM temp.tmp_marker_desc WHERE rowid=?;");
    deleteDesc.bind(1, marker.id);
    deleteDesc.exec();
    sqlite3_command insertDesc(con, "INSERT INTO temp.tmp_marker_desc (rowid, description) VALUES ( ?, ? );");
    insertDesc.bind(1, marker.id);
    insertDesc.bind(2, toUtf8(marker.text));
    insertDesc.exec();
}

// Stores a marker that has no row yet and gives it the id of the new row. The change is recorded
// in the list, so that whoever still holds the temporary id can be led to the stored one. The
// marker must be an element of the list being saved, as its id and fileId are changed in place.
void MarkerDB::addMarker(std::int64_t fileId, FileMarkerData& markers, FileMarker& marker)
{
    sqlite3_connection& con = *m_connection;
    sqlite3_command insert(con, "INSERT INTO markers (file_id, startFrame, endFrame, color) VALUES (?,?,?,?);");
    insert.bind(1, fileId);
    insert.bind(2, marker.range.start);
    insert.bind(3, marker.range.end);
    insert.bind(4, marker.color);
    insert.exec();
    sqlite3_command desc(con, "INSERT INTO marker_desc (rowid, description) VALUES ( last_insert_rowid(), ? );");
    desc.bind(1, toUtf8(marker.text));
    desc.exec();
    // The description was inserted under the marker's own rowid, so the last rowid is still the
    // marker's id. An insert into some other table before this line would give the marker a wrong
    // id.
    const std::int64_t newId = con.exec_int64("SELECT last_insert_rowid();");
    markers.recordIdChange(marker.id, newId);
    marker.id = newId;
    marker.fileId = fileId;
}

// Overwrites the row with the marker's id without checking whose it is. saveMarkers has already
// made sure that the row exists and belongs to the file being saved.
void MarkerDB::updateMarker(const FileMarker& marker)
{
    sqlite3_connection& con = *m_connection;
    sqlite3_command update(con, "UPDATE markers SET startFrame=?, endFrame=?, color=? WHERE rowid=?");
    update.bind(1, marker.range.start);
    update.bind(2, marker.range.end);
    update.bind(3, marker.color);
    update.bind(4, marker.id);
    update.exec();
    // An UPDATE of a missing row changes nothing and reports no error, so the text would be lost
    // silently. Hence the look-up, and an insert when the marker has no description row.
    sqlite3_command select(con, "SELECT rowid FROM marker_desc m WHERE m.rowid=?");
    select.bind(1, marker.id);
    bool exists = false;
    {
        auto cur = select.cursor();
        exists = cur.step();
    }
    if (exists) {
        sqlite3_command set(con, "UPDATE marker_desc SET description=? WHERE rowid=?");
        set.bind(1, toUtf8(marker.text));
        set.bind(2, marker.id);
        set.exec();
    } else {
        sqlite3_command insert(con, "INSERT INTO marker_desc (description, rowid) VALUES (?,?)");
        insert.bind(1, toUtf8(marker.text));
        insert.bind(2, marker.id);
        insert.exec();
    }
}

// Brings the search tables up to date with a session's unsaved markers, so that a search finds
// them before the file is saved. An error is logged and not reported to the caller, since just the
// search depends on these rows.
void MarkerDB::saveTempMarkers(std::int64_t fileId, FileMarkerData& markers)
{
    if (!m_connection)
        return;
    try {
        sqlite3_transaction_guard guard(*m_connection, true, sqlite3_transaction_guard::scope::temporary_tables);
        // The file must be active for its marker rows (a session that was never activated, or
        // whose rows went with a failed save).
        sqlite3_command active(*m_connection, "INSERT OR IGNORE INTO temp.tmp_active_files VALUES (?,julianday('now'));");
        active.bind(1, fileId);
        active.exec();
        saveMarkers(fileId, markers, true, true);
        guard.commit();
    } catch (const std::exception& e) {
        logPrintf(LogError, "Error saving temp markers: %s", e.what());
    }
}

// Marks a file as open and takes care of its searchable path. A given path replaces the present
// entry. Without one an existing entry is kept, so a path set earlier is not overwritten, and a
// missing entry is copied from file_desc if copyPath allows it. The caller supplies the
// transaction.
void MarkerDB::activateFileRows(std::int64_t fileId, const std::wstring* path, bool copyPath)
{
    sqlite3_connection& con = *m_connection;
    sqlite3_command replace(con, "REPLACE INTO temp.tmp_active_files VALUES (?,julianday('now'));");
    replace.bind(1, fileId);
    replace.exec();
    if (path) {
        sqlite3_command remove(con, "DELETE FROM temp.tmp_file_desc WHERE rowid=?");
        remove.bind(1, fileId);
        remove.exec();
        sqlite3_command insert(con, "INSERT INTO temp.tmp_file_desc (rowid, fullpath) VALUES ( ?, ? );");
        insert.bind(1, fileId);
        insert.bind(2, toUtf8(IO::absoluteNativePath(*path)));
        insert.exec();
        return;
    }
    sqlite3_command select(con, "SELECT rowid FROM temp.tmp_file_desc fd WHERE fd.rowid=?");
    select.bind(1, fileId);
    bool exists = false;
    {
        auto cur = select.cursor();
        exists = cur.step();
    }
    if (!exists && copyPath) {
        sqlite3_command copy(con, "INSERT INTO temp.tmp_file_desc (rowid, fullpath) SELECT fd.rowid, fd.fullpath "
                                  "FROM file_desc fd WHERE fd.rowid = ?");
        copy.bind(1, fileId);
        copy.exec();
    }
}

// Works in two steps so that opening a file does not depend on the database being free. The first
// marks the file as active using the temporary tables alone; the second, needed when no path was
// given, tries to read the stored path. If the first fails, the second is not tried.
void MarkerDB::activateFile(std::int64_t fileId, const std::wstring* path)
{
    if (!m_connection)
        return;
    try {
        sqlite3_transaction_guard guard(*m_connection, true, sqlite3_transaction_guard::scope::temporary_tables);
        activateFileRows(fileId, path, false);
        guard.commit();
    } catch (const std::exception& e) {
        logPrintf(LogError, "Error activating file: %s", e.what());
        return;
    }
    // With a path given, the first step has already entered it. An id of 0 or below has no stored
    // row whose path could be copied.
    if (path || fileId <= 0)
        return;
    // The stored path, for path searches, when nobody holds the database: it is only read, and
    // the search works without it.
    const int wait = m_busyTimeoutMs;
    // With a wait of 0 a lock held by another instance makes the attempt fail at once instead of
    // delaying the opening of the file. The usual wait is put back at the end, after success and
    // after a caught error alike, and must be, because later saves use the same connection.
    m_connection->set_busy_timeout(0);
    try {
        sqlite3_transaction_guard guard(*m_connection, true, sqlite3_transaction_guard::scope::temporary_tables);
        activateFileRows(fileId, nullptr, true);
        guard.commit();
    } catch (const std::exception& e) {
        logPrintf(LogMessage, "The path of file %lli is not searchable yet: %s", static_cast<long long>(fileId),
                  e.what());
    }
    m_connection->set_busy_timeout(wait);
}

void MarkerDB::updateTempFilePath(std::int64_t fileId, const std::wstring& path)
{
    if (!m_connection)
        return;
    try {
        sqlite3_transaction_guard guard(*m_connection, true, sqlite3_transaction_guard::scope::temporary_tables);
        sqlite3_command remove(*m_connection, "DELETE FROM temp.tmp_file_desc WHERE rowid=?; ");
        remove.bind(1, fileId);
        remove.exec();
        sqlite3_command insert(*m_connection, "INSERT INTO temp.tmp_file_desc (rowid, fullpath) VALUES ( ?, ? );");
        insert.bind(1, fileId);
        insert.bind(2, path);
        insert.exec();
        guard.commit();
    } catch (const std::exception& e) {
        logPrintf(LogError, "Error updating path for temp file: %s", e.what());
    }
}

// Takes a file out of the set of open files. It has no transaction of its own: deactivateFile
// opens one, and updateFileInfo calls it inside the save.
void MarkerDB::removeTempFileRows(std::int64_t fileId)
{
    sqlite3_connection& con = *m_connection;
    sqlite3_command fileDesc(con, "DELETE FROM temp.tmp_file_desc WHERE rowid=?");
    fileDesc.bind(1, fileId);
    fileDesc.exec();
    // The descriptions carry no file id and are found through tmp_markers, so they must go while
    // the file's marker rows can still be read.
    sqlite3_command markerDesc(con, "DELETE FROM temp.tmp_marker_desc WHERE rowid IN (SELECT marker_id FROM "
                                    "temp.tmp_markers WHERE file_id=?)");
    markerDesc.bind(1, fileId);
    markerDesc.exec();
    sqlite3_command active(con, "DELETE FROM temp.tmp_active_files WHERE rowid=?");
    active.bind(1, fileId);
    active.exec();
}

void MarkerDB::deactivateFile(std::int64_t fileId)
{
    if (!m_connection)
        return;
    try {
        sqlite3_transaction_guard guard(*m_connection, true, sqlite3_transaction_guard::scope::temporary_tables);
        removeTempFileRows(fileId);
        guard.commit();
    } catch (const std::exception& e) {
        logPrintf(LogError, "Error deactivating file: %s", e.what());
    }
}

// Returns false both for an unknown id and for an error, and leaves path untouched in either case.
bool MarkerDB::storedFilePath(std::int64_t fileId, std::wstring& path)
{
    if (!m_connection)
        return false;
    try {
        sqlite3_command select(*m_connection, "SELECT fullpath FROM files WHERE file_id=?");
        select.bind(1, fileId);
        auto cur = select.cursor();
        if (!cur.step())
            return false;
        path = fromUtf8(cur.getstring(0));
        return true;
    } catch (const std::exception& e) {
        logPrintf(LogError, "Error reading the path of a file entry: %s", e.what());
        return false;
    }
}

// Moves a file's entry to a new path, keeping its id and with it the markers. The path in files,
// which the look-ups use, and the one in file_desc, which the search uses, change in one
// transaction so that they cannot differ.
bool MarkerDB::changeFilePath(std::int64_t fileId, const std::wstring& path)
{
    if (!m_connection)
        return false;
    try {
        sqlite3_connection& con = *m_connection;
        sqlite3_transaction_guard guard(con);
        const std::wstring absolute = IO::absoluteNativePath(path);
        const std::string utf8 = toUtf8(absolute);
        const std::string name = toUtf8(IO::fileName(absolute, true));
        // A path that already has a row is refused, since two rows for one path would make the
        // look-up by path ambiguous. This holds for the file's own present path too, so a call
        // that changes nothing returns false.
        sqlite3_command select(con, "SELECT file_id FROM files WHERE fullpath = ?");
        select.bind(1, utf8);
        {
            auto cur = select.cursor();
            if (cur.step()) {
                // The cursor is closed first so that no statement is still reading when the
                // transaction is rolled back.
                cur.close();
                guard.rollback();
                return false;
            }
        }
        sqlite3_command update(con, "UPDATE files SET fullpath=?, filename=? WHERE file_id=?");
        update.bind(1, utf8);
        update.bind(2, name);
        update.bind(3, fileId);
        update.exec();
        // As in updateMarker, an UPDATE would pass over a missing search entry without an error,
        // so it is looked up and inserted if needed.
        sqlite3_command descSelect(con, "SELECT rowid FROM file_desc m WHERE m.rowid=?");
        descSelect.bind(1, fileId);
        bool exists = false;
        {
            auto cur = descSelect.cursor();
            exists = cur.step();
        }
        if (exists) {
            sqlite3_command set(con, "UPDATE file_desc SET fullpath=? WHERE rowid=?");
            set.bind(1, utf8);
            set.bind(2, fileId);
            set.exec();
        } else {
            sqlite3_command insert(con, "INSERT INTO file_desc (fullpath, rowid) VALUES (?,?)");
            insert.bind(1, utf8);
            insert.bind(2, fileId);
            insert.exec();
        }
        guard.commit();
        return true;
    } catch (const std::exception& e) {
        logPrintf(LogError, "Error in changeFilePath file %s: %s", toUtf8(path).c_str(), e.what());
        return false;
    }
}

// Removes what is stored for a file in one transaction, so that an error part way does not leave
// search entries and file row at odds. An error is logged and the caller is not told.
void MarkerDB::deleteFileEntries(std::int64_t fileId)
{
    if (!m_connection)
        return;
    try {
        sqlite3_connection& con = *m_connection;
        sqlite3_transaction_guard guard(con);
        sqlite3_command fileDesc(con, "DELETE FROM file_desc WHERE rowid=?");
        fileDesc.bind(1, fileId);
        fileDesc.exec();
        // The texts are located through the file's rows in markers, so this has to come before the
        // files row is deleted.
        sqlite3_command markerDesc(con, "DELETE FROM marker_desc WHERE rowid IN (SELECT marker_id FROM markers WHERE "
                                        "file_id=?)");
        markerDesc.bind(1, fileId);
        markerDesc.exec();
        sqlite3_command files(con, "DELETE FROM files WHERE file_id=?");
        files.bind(1, fileId);
        files.exec();
        guard.commit();
    } catch (const std::exception& e) {
        logPrintf(LogError, "Error deleting entries for file: %s", e.what());
    }
}

// Runs one of the marker queries and appends its rows to the list without clearing it. The query
// must deliver ten columns in the order read below: file id, path, name, marker id, start, end,
// text, color, rate, length. A fileId other than -1 is bound and term is then ignored; otherwise
// term is bound, twice for queries that search both text and path. Errors go to the caller.
void MarkerDB::runMarkerQuery(const std::string& sql, FileMarkerData& markers, const std::string* term,
                              bool bindTwice, std::int64_t fileId)
{
    sqlite3_command cmd(*m_connection, sql);
    if (fileId != -1) {
        cmd.bind(1, fileId);
    } else if (term) {
        cmd.bind(1, *term);
        if (bindTwice)
            cmd.bind(2, *term);
    }
    auto cur = cmd.cursor();
    while (cur.step()) {
        const std::int64_t file = cur.getint64(0);
        FileMarkerData::FileInfo info;
        info.fullPath = fromUtf8(cur.getstring(1));
        info.name = fromUtf8(cur.getstring(2));
        const std::int32_t rate = cur.getint(8);
        // Avoids a division by zero for a file whose rate is not known yet; its duration then
        // counts as 0. With rate 48000 and 5760000 frames the duration is 120 s, for which
        // timeFormatFor gives 1.
        info.secondsPerFrame = rate == 0 ? 0.0 : 1.0 / rate;
        info.frameCount = cur.getint64(9);
        info.timeFormat =
            markerdb_files::timeFormatFor(static_cast<double>(info.frameCount) * info.secondsPerFrame);
        // Written again for each marker of the same file, with the same values, so the map has one
        // entry per file however many markers it has.
        markers.fileInfoMap[file] = info;
        markers.addFromDatabase(file, cur.getint64(3), FrameRange(cur.getint(4), cur.getint(5)),
                                fromUtf8(cur.getstring(6)), cur.getint(7));
    }
}

// Loads a file's markers and records their ids as those the list may later update or delete. On
// failure the list is empty and storedIdsKnown stays false. That difference matters: an empty list
// with known ids would tell the next save that the user had deleted the markers.
int MarkerDB::getFileMarkers(std::int64_t fileId, FileMarkerData& markers)
{
    markers.clear();
    markers.storedIds.clear();
    // Until the markers are read, the list does not know what is stored.
    markers.storedIdsKnown = false;
    if (!m_connection)
        return 0;
    try {
        // No row limit: a save deletes every stored marker of the file that is not in the list.
        runMarkerQuery("SELECT f.file_id, f.fullpath, f.filename, m.marker_id, m.startFrame, m.endFrame, "
                       "md.description, m.color, f.samplingrate, f.numframes FROM files f, markers m, marker_desc md "
                       "WHERE f.file_id=? AND f.file_id=m.file_id AND m.marker_id=md.rowid ORDER BY m.startFrame, "
                       "m.endFrame DESC, m.marker_id",
                       markers, nullptr, false, fileId);
        markers.unchanged = true;
        // Filled from the rows actually read. A marker that the query leaves out, such as one
        // without a description row, is therefore not known to the list, and a save does not
        // delete it.
        for (const FileMarker& m : markers.markers)
            markers.storedIds.push_back(m.id);
        std::sort(markers.storedIds.begin(), markers.storedIds.end());
        markers.storedIdsKnown = true;
        return static_cast<int>(markers.markers.size());
    } catch (const std::exception& e) {
        markers.clear();
        markers.storedIdsKnown = false;
        logPrintf(LogError, "Error getting markers: %s", e.what());
        noteStatementFailure(e);
        return 0;
    }
}

// Lists markers of files that are not open, those of the most recently used file first and at most
// 250 in one call. With clearFirst false the rows are added to what the list holds, and the
// returned count covers the whole list.
int MarkerDB::getRecentMarkers(FileMarkerData& markers, bool clearFirst)
{
    if (clearFirst)
        markers.clear();
    if (!m_connection)
        return 0;
    try {
        runMarkerQuery("SELECT f.file_id, f.fullpath, f.filename, m.marker_id, m.startFrame, m.endFrame, "
                       "md.description, m.color, f.samplingrate, f.numframes FROM files f, markers m, marker_desc md "
                       "WHERE f.file_id NOT IN (SELECT file_id FROM temp.tmp_active_files) AND f.file_id=m.file_id "
                       "AND m.marker_id=md.rowid ORDER BY f.lastaccess DESC, m.startFrame, m.endFrame DESC, "
                       "m.marker_id LIMIT 250",
                       markers, nullptr, false, -1);
        return static_cast<int>(markers.markers.size());
    } catch (const std::exception& e) {
        logPrintf(LogError, "Error getting markers: %s", e.what());
        noteStatementFailure(e);
        return 0;
    }
}

// Searches in two parts. For open files the temporary tables yield marker ids, and the markers
// themselves are copied from openMarkers; for the other files the stored rows are read through
// runMarkerQuery. Each part has three queries, for text, path or both, and each query yields at
// most 250 rows. The result is the open files' hits followed by the others.
int MarkerDB::searchMarkers(const FileMarkerData& openMarkers, FileMarkerData& result, const std::wstring& term,
                            int flags, std::int64_t fileId)
{
    result.clear();
    // The open files' names and formats are taken over here, because the open-file queries return
    // just marker ids. The query for the other files adds its own entries.
    if (&openMarkers != &result)
        result.fileInfoMap = openMarkers.fileInfoMap;
    if (!m_connection)
        return 0;

    static const char* const kOpenDescriptions =
        "SELECT m.marker_id FROM temp.tmp_active_files f, temp.tmp_markers m, temp.tmp_marker_desc md WHERE "
        "f.file_id=m.file_id AND m.rowid=md.rowid AND md.description MATCH ? ORDER BY f.lastaccess DESC, "
        "m.startFrame, m.endFrame DESC, m.marker_id LIMIT 250";
    // The three queries for files that are not open must keep the ten columns in the order
    // runMarkerQuery reads. They leave out active files, whose stored markers may be older than
    // the unsaved ones and would appear twice.
    static const char* const kOtherDescriptions =
        "SELECT f.file_id, f.fullpath, f.filename, m.marker_id, m.startFrame, m.endFrame, md.description, m.color, "
        "f.samplingrate, f.numframes FROM files f, markers m, marker_desc md WHERE f.file_id NOT IN (SELECT file_id "
        "FROM temp.tmp_active_files) AND f.file_id=m.file_id AND m.rowid=md.rowid AND md.description MATCH ? ORDER "
        "BY f.lastaccess DESC, m.startFrame, m.endFrame DESC, m.marker_id LIMIT 250";
    static const char* const kOpenPaths =
        "SELECT m.marker_id FROM temp.tmp_active_files f, temp.tmp_markers m, temp.tmp_file_desc fd WHERE "
        "f.file_id=m.file_id AND f.file_id=fd.rowid AND fd.fullpath MATCH ? ORDER BY f.lastaccess DESC, "
        "m.startFrame, m.endFrame DESC, m.marker_id LIMIT 250";
    static const char* const kOtherPaths =
        "SELECT f.file_id, f.fullpath, f.filename, m.marker_id, m.startFrame, m.endFrame, md.description, m.color, "
        "f.samplingrate, f.numframes FROM files f, file_desc fd, markers m, marker_desc md WHERE f.file_id=fd.rowid "
        "AND f.file_id=m.file_id AND m.marker_id=md.rowid AND f.file_id NOT IN (SELECT file_id FROM "
        "temp.tmp_active_files) AND fd.fullpath MATCH ? ORDER BY f.lastaccess DESC, m.startFrame, m.endFrame DESC, "
        "m.marker_id LIMIT 250";
    // UNION removes duplicates, so a marker whose text and path both match is found once. The term
    // appears in two places, which is why it is bound twice here and in the matching query for the
    // other files.
    static const char* const kOpenBoth =
        "SELECT m.marker_id FROM temp.tmp_active_files f, temp.tmp_markers m, temp.tmp_marker_desc md WHERE "
        "f.file_id=m.file_id AND m.marker_id=md.rowid AND m.marker_id IN (  SELECT m.marker_id FROM "
        "temp.tmp_active_files f, temp.tmp_markers m, temp.tmp_marker_desc md WHERE f.file_id=m.file_id AND "
        "m.rowid=md.rowid AND md.description MATCH ?                UNION SELECT m.marker_id FROM "
        "temp.tmp_active_files f, temp.tmp_markers m, temp.tmp_file_desc fd WHERE f.file_id=m.file_id AND "
        "f.file_id=fd.rowid AND fd.fullpath MATCH ?  ) ORDER BY f.lastaccess DESC, m.startFrame, m.endFrame DESC, "
        "m.marker_id LIMIT 250";
    static const char* const kOtherBoth =
        "SELECT f.file_id, f.fullpath, f.filename, m.marker_id, m.startFrame, m.endFrame, md.description, m.color, "
        "f.samplingrate, f.numframes FROM files f, markers m, marker_desc md, file_desc fd WHERE f.file_id=fd.rowid "
        "AND f.file_id=m.file_id AND m.marker_id=md.rowid AND m.marker_id IN (  SELECT m.marker_id FROM files f, "
        "markers m, marker_desc md WHERE f.file_id NOT IN (SELECT file_id FROM temp.tmp_active_files) AND "
        "f.file_id=m.file_id AND m.rowid=md.rowid AND md.description MATCH ?              UNION  SELECT m.marker_id "
        "FROM files f, file_desc fd, markers m WHERE f.file_id=fd.rowid AND f.file_id=m.file_id AND f.file_id NOT "
        "IN (SELECT file_id FROM temp.tmp_active_files) AND fd.fullpath MATCH ?  ) ORDER BY f.lastaccess DESC, "
        "m.startFrame, m.endFrame DESC, m.marker_id LIMIT 250";

    try {
        std::vector<const FileMarker*> open;
        open.reserve(openMarkers.markers.size());
        for (const FileMarker& m : openMarkers.markers)
            open.push_back(&m);
        // Sorted by id for the lower_bound below. The pointers lead into openMarkers, which must
        // not change while they are in use.
        std::stable_sort(open.begin(), open.end(), [](const FileMarker* a, const FileMarker* b) { return a->id < b->id; });

        int a = flags;
        // With neither kind of search chosen, descriptions are searched. The default goes into the
        // copy; the scope flags are still read from flags.
        if ((a & (SearchDescriptions | SearchPaths)) == 0)
            a |= SearchDescriptions;
        const bool both = (a & SearchDescriptions) && (a & SearchPaths);
        const char* openSql = both ? kOpenBoth : ((a & SearchDescriptions) ? kOpenDescriptions : kOpenPaths);
        const char* otherSql = both ? kOtherBoth : ((a & SearchDescriptions) ? kOtherDescriptions : kOtherPaths);
        const std::string utf8Term = toUtf8(term);

        // Open files: the markers come from the sessions' lists, which hold the unsaved state.
        std::vector<FileMarker> found;
        {
            sqlite3_command cmd(*m_connection, openSql);
            cmd.bind(1, utf8Term);
            if (both)
                cmd.bind(2, utf8Term);
            auto cur = cmd.cursor();
            while (cur.step()) {
                const std::int64_t id = cur.getint64(0);
                const auto it = std::lower_bound(open.begin(), open.end(), id,
                                                 [](const FileMarker* m, std::int64_t v) { return m->id < v; });
                // A row in the temporary tables may have no counterpart in the list that was
                // passed in. lower_bound then stops at the next higher id or at the end, and the
                // hit is skipped.
                if (it == open.end() || (*it)->id != id)
                    continue;
                if ((flags & SearchCurrentFileOnly) && (*it)->fileId != fileId)
                    continue;
                found.push_back(**it);
            }
        }
        // Stored markers of other files are wanted only if the search is limited neither to the
        // current file nor to the open ones.
        if (!(flags & (SearchCurrentFileOnly | SearchOpenFilesOnly)))
            runMarkerQuery(otherSql, result, &utf8Term, both, -1);
        // The open files' markers go first, in the order of the open-file query.
        result.markers.insert(result.markers.begin(), found.begin(), found.end());
        return static_cast<int>(result.markers.size());
    } catch (const std::exception& e) {
        // Part of the rows may have been added before the error; they are dropped so that the list
        // agrees with the returned 0.
        result.markers.clear();
        logPrintf(LogError, "Error searching markers: %s", e.what());
        return 0;
    }
}
