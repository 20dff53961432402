// Files, markers, descriptions and the full-text search of the marker database.
#include "DatabaseTestUtil.h"

#include "engine/store/database/FileMarker.h"
#include "engine/store/database/MarkerDB.h"
#include "engine/store/database/Sqlite3x.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

using sqlite3x::sqlite3_command;

namespace markerdb_files_test {

// Fixture in which each test works on a fresh database in its own temporary directory. Tests
// follow the order of a real session: open, activate and load a file, edit the FileMarkerData in
// memory, save it, then compare the tables and the captured log with what the list says.
class MarkerDBFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // directory or database that could not be created.
        ASSERT_TRUE(dir.isValid());
        // The capture is in place before the database opens, so errors logged while opening count
        // towards errorCount() too.
        log = std::make_unique<dbtest::LogCapture>(dir.filePath(QStringLiteral("test.log")));
        ASSERT_TRUE(db.openOrCreateFileMarkerDB(dir.filePath(QStringLiteral("hxMetaData.db")).toStdWString()));
    }

    // A file on disk whose size and time the database records.
    std::wstring makeFile(const QString& relative, int bytes = 1000)
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // EXPECT rather than ASSERT, because a gtest ASSERT returns void and cannot be used in a
        // function that returns a value. The QFile destructor closes the file on return, so the
        // caller sees the full size on disk.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
        return path.toStdWString();
    }

    // Runs on db's own connection, which is why the tests can also count rows in the temp tables;
    // another connection to the same file would not see those.
    int count(const std::string& sql) { return db.connection()->exec_int(sql); }

    // Opens a file the way a session does and loads its markers.
    std::int64_t openSession(const std::wstring& path, FileMarkerData& markers, std::int64_t frames = 44100)
    {
        // The null pointer leaves out the stored XML. For a file already registered with a rate
        // and length, the values passed here do not overwrite the row.
        const std::int64_t id = db.openFile(path, 44100, frames, nullptr, false);
        EXPECT_GT(id, 0);
        // Marks the file as open: searches then use its temporary rows instead of its stored ones,
        // and the recent list leaves it out until deactivateFile.
        db.activateFile(id);
        db.getFileMarkers(id, markers);
        return id;
    }

    // The id decides how a save treats the marker: an id from newTempMarkerId, or 0, becomes a new
    // row with a positive id, while the id of a row of this file updates that row.
    static FileMarker rangeMarker(std::int64_t id, std::int64_t fileId, int start, int end, const std::wstring& text)
    {
        return FileMarker(FrameRange(start, end), fileId, id, text, 0x3366CC, MarkerKindRange, false);
    }

    // Members are destroyed in reverse order, so db closes its file first, then the log capture
    // ends, and the directory holding both files is removed last.
    QTemporaryDir dir;
    std::unique_ptr<dbtest::LogCapture> log;
    MarkerDB db;
};

} // namespace markerdb_files_test

using markerdb_files_test::MarkerDBFilesTest;

TEST_F(MarkerDBFilesTest, FirstOpenRegistersFileWithPathRowAndWholeFileMarker)
{
    // 1234 bytes instead of the default 1000, so the size read back below must come from this very
    // file.
    const std::wstring path = makeFile(QStringLiteral("songs/aria.wav"), 1234);
    std::wstring xml;
    const std::int64_t id = db.openFile(path, 44100, 88200, &xml, false);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(xml.empty());
    sqlite3_command row(*db.connection(), "SELECT fullpath, filename, size, lastchange, samplingrate, numframes FROM "
                                          "files WHERE file_id=?");
    row.bind(1, id);
    auto cur = row.cursor();
    ASSERT_TRUE(cur.step());
    EXPECT_EQ(cur.getwstring(0), path);
    EXPECT_EQ(cur.getstring(1), "aria.wav");
    EXPECT_EQ(cur.getint64(2), 1234);
    // The lastchange column holds the modification time in milliseconds since the epoch.
    EXPECT_EQ(cur.getint64(3), QFileInfo(QString::fromStdWString(path)).lastModified().toMSecsSinceEpoch());
    EXPECT_EQ(cur.getint(4), 44100);
    EXPECT_EQ(cur.getint64(5), 88200);
    // Ends the read before the calls below go on to write through the same connection.
    cur.close();
    // file_desc has no file_id column to join on; its rowid is the file id.
    EXPECT_EQ(count("SELECT COUNT(*) FROM file_desc WHERE rowid=" + std::to_string(id)), 1);

    FileMarkerData markers;
    // Registration itself creates one marker, the description entry. It spans the whole file and
    // comes first in a loaded list, so markers added by the tests start at index 1.
    ASSERT_EQ(db.getFileMarkers(id, markers), 1);
    const FileMarker& whole = markers.markers[0];
    EXPECT_EQ(whole.range, FrameRange(0, 88200));
    // The raw colour -2 goes with the description kind; later tests find this entry in the table
    // with color=-2.
    EXPECT_EQ(whole.color, -2);
    EXPECT_EQ(whole.kind(), MarkerKindDescription);
    EXPECT_TRUE(whole.text.empty());
    EXPECT_EQ(markers.fileInfo(id).name, L"aria.wav");
    EXPECT_DOUBLE_EQ(markers.fileInfo(id).secondsPerFrame, 1.0 / 44100);

    // Opening again changes nothing but the access time.
    const std::string before = dbtest::queryText(*db.connection(), "SELECT size || '/' || numframes FROM files");
    // Rate 8000 and length 5 contradict the stored 44100 and 88200 on purpose. The row already has
    // both values, so they are ignored and the text stays "1234/88200".
    EXPECT_EQ(db.openFile(path, 8000, 5, nullptr, false), id);
    EXPECT_EQ(dbtest::queryText(*db.connection(), "SELECT size || '/' || numframes FROM files"), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM files"), 1);

    // A path that does not exist is not registered.
    EXPECT_EQ(db.openFile(dir.filePath(QStringLiteral("missing.wav")).toStdWString(), 44100, 1, nullptr, false), -1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM files"), 1);
    EXPECT_EQ(log->errorCount(), 0);
}

TEST_F(MarkerDBFilesTest, SaveStoresNewMarkersOnceAndRemovesDeletedOnes)
{
    const std::wstring path = makeFile(QStringLiteral("a.wav"));
    FileMarkerData markers(&db);
    std::int64_t fileId = openSession(path, markers);
    // Temporary ids let unsaved markers be told apart in the list; the save swaps them for row ids
    // and records each swap in idMap.
    const std::int64_t t1 = db.newTempMarkerId();
    const std::int64_t t2 = db.newTempMarkerId();
    markers.markers.push_back(rangeMarker(t1, fileId, 10, 20, L"first"));
    markers.markers.push_back(rangeMarker(t2, fileId, 30, 40, L"second"));

    // fileId is passed by reference and may change; here the path is the registered one, so it
    // stays the same.
    ASSERT_TRUE(db.updateFileInfo(fileId, path, 44100, 44100, L"<Harmexa/>", markers));
    EXPECT_TRUE(markers.unchanged);
    // Two entries for three markers: the description entry was loaded with its stored id and
    // needed no new one.
    ASSERT_EQ(markers.idMap.size(), 2u);
    const std::int64_t s1 = markers.idMap.at(t1);
    const std::int64_t s2 = markers.idMap.at(t2);
    EXPECT_GT(s1, 0);
    EXPECT_EQ(markers.markers[1].id, s1);
    EXPECT_EQ(markers.markers[2].id, s2);

    // Saved again: stored once.
    ASSERT_TRUE(db.updateFileInfo(fileId, path, 44100, 44100, L"<Harmexa/>", markers));
    // Three rows are the description entry plus the two markers. The second save found positive
    // ids in the list and updated those rows instead of inserting again.
    EXPECT_EQ(count("SELECT COUNT(*) FROM markers"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM marker_desc"), 3);

    // A deleted marker goes with its description; a changed one is updated.
    markers.removeMarker(s1);
    markers.findMarker(s2)->setText(L"second, revised");
    ASSERT_TRUE(db.updateFileInfo(fileId, path, 44100, 44100, L"<Harmexa/>", markers));
    EXPECT_EQ(count("SELECT COUNT(*) FROM markers WHERE marker_id=" + std::to_string(s1)), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM marker_desc WHERE rowid=" + std::to_string(s1)), 0);

    FileMarkerData reloaded;
    ASSERT_EQ(db.getFileMarkers(fileId, reloaded), 2);
    EXPECT_EQ(reloaded.markers[1].text, L"second, revised");
    std::wstring xml;
    // This open is there for its XML output, which returns the text stored by the last save.
    db.openFile(path, 44100, 44100, &xml, false);
    EXPECT_EQ(xml, L"<Harmexa/>");
    EXPECT_EQ(log->errorCount(), 0);
}

TEST_F(MarkerDBFilesTest, MarkersWithForeignOrMissingRowsAreStoredAsNewMarkersOfThisFile)
{
    const std::wstring pathA = makeFile(QStringLiteral("a.wav"));
    const std::wstring pathB = makeFile(QStringLiteral("b.wav"));
    FileMarkerData a(&db);
    std::int64_t idA = openSession(pathA, a);
    a.markers.push_back(rangeMarker(db.newTempMarkerId(), idA, 5, 9, L"from a"));
    ASSERT_TRUE(db.updateFileInfo(idA, pathA, 44100, 44100, L"", a));
    const std::int64_t storedInA = a.markers[1].id;

    FileMarkerData b(&db);
    std::int64_t idB = openSession(pathB, b);
    // Pasted from file a (carries a's stored id) and read from a document (id 0, no row).
    b.markers.push_back(FileMarker(a.markers[1], idB));
    b.markers.push_back(rangeMarker(0, idB, 50, 60, L"from a document"));
    // A second marker with id 0 shows that 0 is not taken as a key: if it were, this one would
    // collide with or overwrite the one before.
    b.markers.push_back(rangeMarker(0, idB, 70, 80, L"another from a document"));
    ASSERT_TRUE(db.updateFileInfo(idB, pathB, 44100, 44100, L"", b));

    // Saving b must not move or change the row that the pasted marker came from; it still belongs
    // to a.
    EXPECT_EQ(count("SELECT COUNT(*) FROM markers WHERE marker_id=" + std::to_string(storedInA) + " AND file_id=" +
                    std::to_string(idA)),
              1);
    FileMarkerData reloadedB;
    // Four are b's own description entry, the pasted marker and the two from the document. The
    // empty text in the list below is the description entry.
    ASSERT_EQ(db.getFileMarkers(idB, reloadedB), 4);
    std::vector<std::wstring> texts;
    for (const FileMarker& m : reloadedB.markers) {
        texts.push_back(m.text);
        EXPECT_NE(m.id, storedInA);
        EXPECT_GT(m.id, 0);
    }
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"", L"from a", L"from a document", L"another from a document"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM marker_desc WHERE rowid=0"), 0);
}

TEST_F(MarkerDBFilesTest, SavingUnderNewPathGivesNewFileAndKeepsOldRow)
{
    const std::wstring oldPath = makeFile(QStringLiteral("old.wav"));
    const std::wstring newPath = makeFile(QStringLiteral("new.wav"));
    FileMarkerData markers(&db);
    std::int64_t fileId = openSession(oldPath, markers);
    const std::int64_t oldId = fileId;
    markers.markers.push_back(rangeMarker(db.newTempMarkerId(), fileId, 1, 2, L"kept"));
    ASSERT_TRUE(db.updateFileInfo(fileId, oldPath, 44100, 44100, L"", markers));
    // Same list, other path: the save registers new.wav as a file of its own, stores copies of the
    // markers under it and writes the new id back into fileId.
    ASSERT_TRUE(db.updateFileInfo(fileId, newPath, 44100, 44100, L"", markers));
    EXPECT_NE(fileId, oldId);
    EXPECT_EQ(count("SELECT COUNT(*) FROM files"), 2);
    FileMarkerData oldMarkers;
    FileMarkerData newMarkers;
    EXPECT_EQ(db.getFileMarkers(oldId, oldMarkers), 2);
    // The saved list replaces the new row's own description entry.
    EXPECT_EQ(db.getFileMarkers(fileId, newMarkers), 2);
    EXPECT_EQ(newMarkers.markers[1].text, L"kept");
    // The save also moves the open state from the old id to the new one, without any call to
    // deactivateFile or activateFile here.
    EXPECT_EQ(count("SELECT COUNT(*) FROM temp.tmp_active_files WHERE file_id=" + std::to_string(oldId)), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM temp.tmp_active_files WHERE file_id=" + std::to_string(fileId)), 1);
}

TEST_F(MarkerDBFilesTest, FailedSaveStoresNothingAndKeepsTemporaryIds)
{
    const std::wstring path = makeFile(QStringLiteral("a.wav"));
    FileMarkerData markers(&db);
    std::int64_t fileId = openSession(path, markers);
    const std::int64_t temp = db.newTempMarkerId();
    markers.markers.push_back(rangeMarker(temp, fileId, 1, 2, L"unsaved"));
    // Set by hand so that the check after the save can tell a flag left alone from one the failed
    // save switched to true.
    markers.unchanged = false;
    QFile::remove(QString::fromStdWString(path));  // the file vanished before the save reached the database
    // A copy is passed because the save takes the id by reference; comparing it with fileId
    // afterwards shows that a failure leaves it as it was.
    std::int64_t id = fileId;
    EXPECT_FALSE(db.updateFileInfo(id, path, 44100, 44100, L"", markers));
    EXPECT_EQ(id, fileId);
    EXPECT_EQ(markers.markers[1].id, temp);
    EXPECT_TRUE(markers.idMap.empty());
    EXPECT_FALSE(markers.unchanged);
    // The one row left is the description entry from registration, so nothing of the failed save
    // stayed behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM markers"), 1);
    EXPECT_EQ(log->count(QStringLiteral("Error updating fileinfo: Error updating file info")), 1);
}

TEST_F(MarkerDBFilesTest, ThousandMarkersSaveAndReloadIntact)
{
    const std::wstring path = makeFile(QStringLiteral("long.wav"));
    FileMarkerData markers(&db);
    std::int64_t fileId = openSession(path, markers, 10000000);
    // Ranges are 50 frames long and 100 apart: marker 999 covers 99900 to 99950, well inside the
    // 10000000 frames. The accented letters check that text beyond ASCII survives the round trip.
    for (int i = 0; i < 1000; ++i)
        markers.markers.push_back(rangeMarker(db.newTempMarkerId(), fileId, i * 100,
                                                                     i * 100 + 50,
                                                                     L"marker " + std::to_wstring(i) + L" \u00e9t\u00e9"));
    ASSERT_TRUE(db.updateFileInfo(fileId, path, 44100, 10000000, L"", markers));

    FileMarkerData reloaded(&db);
    // 1001 is the description entry plus the 1000 markers.
    ASSERT_EQ(db.getFileMarkers(fileId, reloaded), 1001);
    ASSERT_TRUE(reloaded.equals(markers));
    // Saving what was loaded loses nothing.
    ASSERT_TRUE(db.updateFileInfo(fileId, path, 44100, 10000000, L"", reloaded));
    FileMarkerData again;
    EXPECT_EQ(db.getFileMarkers(fileId, again), 1001);
    EXPECT_TRUE(again.equals(markers));
}

TEST_F(MarkerDBFilesTest, SearchFindsUnsavedDescriptionsOfOpenFilesAndSavedOnesOfClosedFiles)
{
    const std::wstring openPath = makeFile(QStringLiteral("lessons/open.wav"));
    const std::wstring closedPath = makeFile(QStringLiteral("concerts/closed.wav"));
    const std::wstring otherPath = makeFile(QStringLiteral("lessons/other.wav"));

    // A closed file with a saved description.
    {
        FileMarkerData m(&db);
        std::int64_t id = openSession(closedPath, m);
        m.markers.push_back(rangeMarker(db.newTempMarkerId(), id, 1, 5, L"tremolo passage"));
        m.markers.push_back(rangeMarker(db.newTempMarkerId(), id, 6, 9, L"breath noise"));
        ASSERT_TRUE(db.updateFileInfo(id, closedPath, 44100, 44100, L"", m));
        // Deactivating makes this a closed file, so searches must find its markers in the stored
        // tables.
        db.deactivateFile(id);
    }
    // The current file: its stored description says one thing, the unsaved one another.
    FileMarkerData current(&db);
    std::int64_t currentId = openSession(openPath, current);
    current.markers.push_back(rangeMarker(db.newTempMarkerId(), currentId, 3, 4, L"saved text"));
    ASSERT_TRUE(db.updateFileInfo(currentId, openPath, 44100, 44100, L"", current));
    // Edited after the save, so the stored row says "saved text" while the list says "tremolo
    // unsaved edit". The search below has to go by the list.
    current.markers[1].setText(L"tremolo unsaved edit");
    // A second open file, unsaved, never stored.
    FileMarkerData second(&db);
    std::int64_t secondId = openSession(otherPath, second);
    second.markers.push_back(rangeMarker(db.newTempMarkerId(), secondId, 7, 8, L"tremolo too"));

    // The edits reach the search through the temporary tables, so both lists must be written there
    // before searchMarkers is called.
    db.saveTempMarkers(currentId, current);
    db.saveTempMarkers(secondId, second);
    // The search also takes the markers of the open files as one list, gathered here from both
    // sessions, file by file.
    FileMarkerData open;
    open.appendFromList(current, currentId);
    open.appendFromList(second, secondId);

    auto texts = [](const FileMarkerData& d) {
        std::vector<std::wstring> t;
        for (const FileMarker& m : d.markers)
            t.push_back(m.text);
        // Sorted so that the comparisons do not depend on the order in which the search returns
        // its hits.
        std::sort(t.begin(), t.end());
        return t;
    };

    FileMarkerData result;
    // With flags 0 the search covers descriptions, in open and closed files alike: one hit in
    // closed.wav and one in each open file.
    EXPECT_EQ(db.searchMarkers(open, result, L"tremolo", 0, currentId), 3);
    EXPECT_EQ(texts(result), (std::vector<std::wstring>{L"tremolo passage", L"tremolo too", L"tremolo unsaved edit"}));
    // Full-text search matches whole words, so "saved" does not hit "unsaved" in the open state,
    // and the stored "saved text" is hidden because its file is open.
    EXPECT_EQ(db.searchMarkers(open, result, L"saved", 0, currentId), 0);  // the stored text is not the open state

    // Only the current file, only open files.
    EXPECT_EQ(db.searchMarkers(open, result, L"tremolo", MarkerDB::SearchCurrentFileOnly, currentId), 1);
    EXPECT_EQ(result.markers[0].text, L"tremolo unsaved edit");
    EXPECT_EQ(db.searchMarkers(open, result, L"tremolo", MarkerDB::SearchOpenFilesOnly, currentId), 2);
    EXPECT_EQ(texts(result), (std::vector<std::wstring>{L"tremolo too", L"tremolo unsaved edit"}));

    // Paths: folder names match, for open files through the temporary tables.
    EXPECT_EQ(db.searchMarkers(open, result, L"concerts", MarkerDB::SearchPaths, currentId), 3);
    // Two open files lie in lessons, each with a description entry and one marker: 2 + 2 = 4.
    EXPECT_EQ(db.searchMarkers(open, result, L"lessons", MarkerDB::SearchPaths, currentId), 4);
    // Both: a description or a path.
    EXPECT_EQ(db.searchMarkers(open, result, L"breath OR other",
                               MarkerDB::SearchDescriptions | MarkerDB::SearchPaths, currentId),
              3);
    EXPECT_EQ(texts(result), (std::vector<std::wstring>{L"", L"breath noise", L"tremolo too"}));
    EXPECT_EQ(log->errorCount(), 0);
}

TEST_F(MarkerDBFilesTest, MalformedQueryGivesNoResultAndOneLogLine)
{
    const std::wstring path = makeFile(QStringLiteral("a.wav"));
    FileMarkerData markers(&db);
    std::int64_t id = openSession(path, markers);
    markers.markers.push_back(rangeMarker(db.newTempMarkerId(), id, 1, 2, L"quote"));
    db.saveTempMarkers(id, markers);
    FileMarkerData result;
    // Filled beforehand, so the empty list after the failed search proves that old results are
    // cleared even on an error.
    result.markers.push_back(markers.markers[0]);
    EXPECT_EQ(db.searchMarkers(markers, result, L"\"unbalanced", 0, id), 0);
    EXPECT_TRUE(result.markers.empty());
    // The second malformed form, an AND without a right-hand term, this time through the path
    // search. Each failed search logs its own line, hence the two counted below.
    EXPECT_EQ(db.searchMarkers(markers, result, L"tremolo AND", MarkerDB::SearchPaths, id), 0);
    EXPECT_EQ(log->count(QStringLiteral("Error searching markers:")), 2);
    EXPECT_EQ(log->errorCount(), 2);
    // A valid query still works afterwards, so the errors left neither the connection nor the
    // temporary rows unusable.
    EXPECT_EQ(db.searchMarkers(markers, result, L"quote", 0, id), 1);
}

TEST_F(MarkerDBFilesTest, ChangeFilePathRefusesKnownPathAndMovesSearchablePath)
{
    const std::wstring a = makeFile(QStringLiteral("a.wav"));
    const std::wstring b = makeFile(QStringLiteral("b.wav"));
    const std::int64_t idA = db.openFile(a, 44100, 10, nullptr, false);
    const std::int64_t idB = db.openFile(b, 44100, 10, nullptr, false);
    // b.wav already has a row, and two files may not share a path; the call returns false and a's
    // row keeps its name.
    EXPECT_FALSE(db.changeFilePath(idA, b));
    EXPECT_EQ(dbtest::queryText(*db.connection(), "SELECT filename FROM files WHERE file_id=" + std::to_string(idA)),
              "a.wav");
    // Nothing is created at this path: changeFilePath changes the database entry and does not need
    // the file to be there.
    const std::wstring moved = dir.filePath(QStringLiteral("archive/renamed.wav")).toStdWString();
    EXPECT_TRUE(db.changeFilePath(idA, moved));
    EXPECT_EQ(dbtest::queryText(*db.connection(), "SELECT filename FROM files WHERE file_id=" + std::to_string(idA)),
              "renamed.wav");
    FileMarkerData none;
    FileMarkerData result;
    // The empty list stands for no open files. The one hit is a's description entry, found by its
    // new folder name, so the searchable path moved along with the files row.
    EXPECT_EQ(db.searchMarkers(none, result, L"archive", MarkerDB::SearchPaths, 0), 1);
    EXPECT_EQ(result.markers[0].fileId, idA);
    EXPECT_NE(idB, idA);
}

TEST_F(MarkerDBFilesTest, DeleteFileEntriesLeavesNoRowOfTheFile)
{
    const std::wstring a = makeFile(QStringLiteral("a.wav"));
    FileMarkerData markers(&db);
    std::int64_t id = openSession(a, markers);
    markers.markers.push_back(rangeMarker(db.newTempMarkerId(), id, 1, 2, L"x"));
    ASSERT_TRUE(db.updateFileInfo(id, a, 44100, 44100, L"", markers));
    // Gives the file a row in cache_files as well, so the deletion has something to remove in each
    // table checked below.
    ASSERT_TRUE(db.setCacheFileName(id, QStringLiteral("a.XYZabc.1.wav"), 0));
    db.deleteFileEntries(id);
    const std::string f = std::to_string(id);
    EXPECT_EQ(count("SELECT COUNT(*) FROM files WHERE file_id=" + f), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM markers WHERE file_id=" + f), 0);
    // marker_desc is keyed by marker id and not by file. This is the sole file in the database, so
    // the whole table must be empty.
    EXPECT_EQ(count("SELECT COUNT(*) FROM marker_desc"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM file_desc WHERE rowid=" + f), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM cache_files WHERE file_id=" + f), 0);
}

TEST_F(MarkerDBFilesTest, RecentMarkersListStoredFilesThatAreNotOpen)
{
    const std::wstring a = makeFile(QStringLiteral("a.wav"));
    const std::wstring b = makeFile(QStringLiteral("b.wav"));
    FileMarkerData ma;
    const std::int64_t idA = openSession(a, ma);
    FileMarkerData mb;
    const std::int64_t idB = openSession(b, mb);
    // openSession activated both files; closing b makes it the one that the recent list may show,
    // with its description entry as the single marker.
    db.deactivateFile(idB);
    FileMarkerData recent;
    EXPECT_EQ(db.getRecentMarkers(recent, true), 1);
    EXPECT_EQ(recent.markers[0].fileId, idB);
    EXPECT_EQ(recent.fileInfo(idB).name, L"b.wav");
    EXPECT_NE(idA, idB);
}

TEST_F(MarkerDBFilesTest, TemporaryFilePathIsSearchableUntilDeactivated)
{
    FileMarkerData markers(&db);
    const std::int64_t tempId = db.newTempFileId();
    // Temporary file ids are negative and start at -1 in a new MarkerDB, so they cannot be
    // mistaken for the positive ids of stored files.
    EXPECT_EQ(tempId, -1);
    db.activateFile(tempId);
    db.updateTempFilePath(tempId, L"/recordings/Rec\u00f6rding 1.wav");
    // withRawColor is used because this is a description entry, marked by the raw colour -2. The
    // path search needs a marker to return, so the recording gets one although its range is still
    // empty.
    markers.markers.push_back(FileMarker::withRawColor(FrameRange(0, 0), tempId, db.newTempMarkerId(), L"", -2, false));
    db.saveTempMarkers(tempId, markers);
    FileMarkerData result;
    EXPECT_EQ(db.searchMarkers(markers, result, L"recordings", MarkerDB::SearchPaths, tempId), 1);
    db.deactivateFile(tempId);
    // The list passed in still holds the marker, yet nothing is found: deactivation dropped the
    // temporary rows that the search goes by.
    EXPECT_EQ(db.searchMarkers(markers, result, L"recordings", MarkerDB::SearchPaths, tempId), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM temp.tmp_markers"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM temp.tmp_marker_desc"), 0);
    EXPECT_EQ(log->errorCount(), 0);
}

// Ids of deleted markers never come back: an instance that loaded the file before another one
// deleted its newest marker and added one saves its stale list without touching the new marker.
TEST_F(MarkerDBFilesTest, DeletedMarkerIdsAreNeverReusedAndAStaleSaveLeavesOthersMarkersAlone)
{
    const std::wstring path = makeFile(QStringLiteral("duet.wav"));
    FileMarkerData a(&db);
    std::int64_t idA = openSession(path, a);
    for (int i = 0; i < 3; ++i)
        a.markers.push_back(rangeMarker(db.newTempMarkerId(), idA, 100 * i, 100 * i + 50, L"marker " + std::to_wstring(i)));
    ASSERT_TRUE(db.updateFileInfo(idA, path, 44100, 44100, L"", a));

    // A second MarkerDB on the same file plays the other instance, with its own connection and its
    // own view of the markers.
    MarkerDB other;
    ASSERT_TRUE(other.openOrCreateFileMarkerDB(dir.filePath(QStringLiteral("hxMetaData.db")).toStdWString()));
    FileMarkerData b(&other);
    std::int64_t idB = other.openFile(path, 44100, 44100, nullptr, false);
    // The description entry and three markers, loaded before a changes anything; from here on b's
    // list goes stale.
    ASSERT_EQ(other.getFileMarkers(idB, b), 4);

    // The newest marker has the highest id, the critical case: SQLite by default gives a new row
    // the highest existing rowid plus one, so deleting the top row would hand its id to the next
    // marker.
    const std::int64_t newest = a.markers.back().id;
    ASSERT_TRUE(a.removeMarker(newest));
    a.markers.push_back(rangeMarker(db.newTempMarkerId(), idA, 900, 950, L"added by A"));
    ASSERT_TRUE(db.updateFileInfo(idA, path, 44100, 44100, L"", a));
    const std::int64_t added = a.markers.back().id;
    EXPECT_GT(added, newest) << "a deleted marker's id was given out again";

    ASSERT_NE(b.findMarker(newest), nullptr);
    // b still holds the id of a row that is gone. Its save finds no such row and stores the marker
    // as new, under a fresh id, rather than changing the one a added.
    b.findMarker(newest)->setText(L"stale edit by B");
    ASSERT_TRUE(other.updateFileInfo(idB, path, 44100, 44100, L"", b));

    FileMarkerData reloaded(&db);
    ASSERT_EQ(db.getFileMarkers(idA, reloaded), 5) << "description, two old markers, A's new one, B's stale one";
    const FileMarker* kept = reloaded.findMarker(added);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->text, L"added by A");
    EXPECT_EQ(kept->range, FrameRange(900, 950));
    EXPECT_EQ(count("SELECT COUNT(*) FROM marker_desc WHERE description MATCH 'stale'"), 1);
    EXPECT_EQ(log->errorCount(), 0);
}

// A file first entered without its rate and length (the cache lookup registers a file before it
// is opened) takes both from the open; saves keep the rate; closed, its markers read in its rate.
TEST_F(MarkerDBFilesTest, RateAndLengthUnknownAtRegistrationAreFilledInByTheOpenAndSaves)
{
    const std::wstring path = makeFile(QStringLiteral("late.wav"));
    const std::int64_t id = db.registerFile(path, QString::fromStdWString(path).toStdString(), 0, 0, nullptr, false, false);
    ASSERT_GT(id, 0);
    EXPECT_EQ(db.openFile(path, 48000, 96000, nullptr, false), id);
    EXPECT_EQ(dbtest::queryText(*db.connection(), "SELECT samplingrate || '/' || numframes FROM files"), "48000/96000");
    // The description entry was created while the length was 0; the open also stretches its range
    // to the 96000 frames now known.
    EXPECT_EQ(dbtest::queryText(*db.connection(), "SELECT startFrame || '-' || endFrame FROM markers WHERE color=-2"),
              "0-96000");

    FileMarkerData recent;
    // The file was opened but not activated, so it counts as closed and appears in the recent
    // list.
    ASSERT_EQ(db.getRecentMarkers(recent, true), 1);
    EXPECT_DOUBLE_EQ(recent.fileInfo(id).secondsPerFrame, 1.0 / 48000);
    EXPECT_EQ(recent.fileInfo(id).frameCount, 96000);

    FileMarkerData markers(&db);
    std::int64_t fileId = openSession(path, markers, 96000);
    // Unlike a repeated open, a save writes the rate and length it is given, so 48000/96000
    // becomes 44100/88200.
    ASSERT_TRUE(db.updateFileInfo(fileId, path, 44100, 88200, L"", markers));
    EXPECT_EQ(dbtest::queryText(*db.connection(), "SELECT samplingrate || '/' || numframes FROM files"), "44100/88200");
}

// A list that never learnt which markers are stored (the file's registration or its load failed)
// saved under the file's row deletes none of them: markers it holds copies of (from the sound
// file) take the stored ids, the description entry takes the stored one and keeps its text.
TEST_F(MarkerDBFilesTest, AListThatNeverKnewTheStoredMarkersDeletesNoneOfThem)
{
    const std::wstring path = makeFile(QStringLiteral("many.wav"));
    std::vector<FileMarker> stored;
    {
        FileMarkerData markers(&db);
        std::int64_t fileId = openSession(path, markers);
        markers.markers.front().setText(L"the description");
        // With the description entry at index 0, marker i lands at index i + 1 of the stored list,
        // and 302 rows are stored in all.
        for (int i = 0; i < 301; ++i)
            markers.markers.push_back(rangeMarker(db.newTempMarkerId(), fileId, 10 * i, 10 * i + 5, L"stored " + std::to_wstring(i)));
        ASSERT_TRUE(db.updateFileInfo(fileId, path, 44100, 44100, L"", markers));
        db.deactivateFile(fileId);
        stored = markers.markers;
    }

    // What a session holds after its registration failed: its own description entry, copies of
    // two stored markers read from the sound file, and one new marker.
    FileMarkerData unknown(&db);
    // Tells the save that a stored marker missing from this list was not deleted by the user but
    // never seen, so its row has to stay.
    unknown.storedIdsKnown = false;
    // The list starts under a temporary file id; the save finds the existing row by its path.
    std::int64_t fileId = db.newTempFileId();
    unknown.markers.push_back(FileMarker::withRawColor(FrameRange(0, 44100), fileId, db.newTempMarkerId(), L"", -2, false));
    // Same range and text as stored marker 3 (10 * 3 = 30 to 35), which is how the save recognises
    // it as a copy despite its temporary id.
    unknown.markers.push_back(rangeMarker(db.newTempMarkerId(), fileId, 30, 35, L"stored 3"));
    unknown.markers.push_back(rangeMarker(db.newTempMarkerId(), fileId, 70, 75, L"stored 7"));
    unknown.markers.push_back(rangeMarker(db.newTempMarkerId(), fileId, 5000, 6000, L"new"));
    ASSERT_TRUE(db.updateFileInfo(fileId, path, 44100, 44100, L"", unknown));

    // 302 rows from before plus the one new marker; the description entry and the two copies added
    // none.
    EXPECT_EQ(count("SELECT COUNT(*) FROM markers"), 303);
    EXPECT_EQ(count("SELECT COUNT(*) FROM markers WHERE color=-2"), 1);
    EXPECT_EQ(unknown.markers[0].id, stored[0].id);
    // The list's own description was empty, so it takes over the stored text instead of erasing
    // it.
    EXPECT_EQ(unknown.markers[0].text, L"the description");
    // Index 4 is "stored 3" and index 8 is "stored 7", shifted by one because of the description
    // entry.
    EXPECT_EQ(unknown.markers[1].id, stored[4].id);
    EXPECT_EQ(unknown.markers[2].id, stored[8].id);
    EXPECT_TRUE(unknown.storedIdsKnown);
    EXPECT_EQ(dbtest::queryText(*db.connection(), "SELECT description FROM marker_desc WHERE rowid=" +
                                                      std::to_string(stored[0].id)),
              "the description");
    EXPECT_EQ(log->errorCount(), 0);
}

// Work on the connection's own temporary tables (an open file's search rows) goes on while
// another process holds the database locked, without waiting for it.
TEST_F(MarkerDBFilesTest, TemporaryTableWorkNeverWaitsForAnotherInstance)
{
    const std::wstring path = makeFile(QStringLiteral("busy.wav"));
    FileMarkerData markers(&db);
    // Registering and loading use the main database, so this has to happen before the lock is
    // taken.
    const std::int64_t fileId = openSession(path, markers);
    markers.markers.push_back(rangeMarker(db.newTempMarkerId(), fileId, 1, 2, L"glissando"));
    const std::int64_t tempId = db.newTempFileId();
    FileMarkerData recording(&db);
    recording.markers.push_back(rangeMarker(db.newTempMarkerId(), tempId, 3, 4, L"glissando too"));

    dbtest::LockHolder other;
    // The lock outlasts the busy timeout by a second, so a call that needed the main database
    // would run into the full timeout and fail the time check below.
    ASSERT_TRUE(other.start(dir.filePath(QStringLiteral("hxMetaData.db")), MarkerDB::kDefaultBusyTimeoutMs + 1000));
    QElapsedTimer timer;
    timer.start();
    db.activateFile(fileId);
    db.saveTempMarkers(fileId, markers);
    db.activateFile(tempId);
    db.updateTempFilePath(tempId, L"/recordings/new take.wav");
    db.saveTempMarkers(tempId, recording);
    FileMarkerData open;
    open.markers = markers.markers;
    open.markers.insert(open.markers.end(), recording.markers.begin(), recording.markers.end());
    FileMarkerData found;
    // Limited to open files, so the search can be answered from the temporary tables; it finds the
    // unsaved marker of each of the two files.
    EXPECT_EQ(db.searchMarkers(open, found, L"glissando", MarkerDB::SearchOpenFilesOnly, 0), 2);
    db.deactivateFile(tempId);
    EXPECT_LT(timer.elapsed(), MarkerDB::kDefaultBusyTimeoutMs) << "temporary-table work waited for the lock";
    EXPECT_EQ(log->errorCount(), 0);
    // Waited for after the time check, since the lock holder's own running time would otherwise
    // count as delay.
    EXPECT_TRUE(other.wait());
}
