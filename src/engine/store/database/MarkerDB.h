// The per-user marker and session database "hxMetaData.db": known sound files with their
// settings documents, markers and descriptions with full-text indexes, cache files, running
// instances and their open sessions. Every operation catches the database's errors, logs them
// and answers its empty result; without an open database every operation does nothing.
// Used from the GUI thread only; holds no lock.
#pragma once

#include "engine/store/database/CacheFileDB.h"
#include "engine/store/database/TempIdProvider.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sqlite3x {
class sqlite3_connection;
}
class FileMarker;
class FileMarkerData;

class MarkerDB : public TempIdProvider, public CacheFileDB
{
public:
    static constexpr int kSchemaVersion = 10;
    // How long a statement waits for another instance's lock before it fails. After one such
    // wait has run out, later statements fail at once until the database is found free again
    // (sqlite3_connection::set_busy_timeout), so that a database held for long costs the GUI
    // one timeout, not one per statement.
    static constexpr int kDefaultBusyTimeoutMs = 5000;

    // Search flags (the marker search settings).
    enum SearchFlags
    {
        SearchDescriptions = 1,
        SearchPaths = 2,
        SearchCurrentFileOnly = 4,
        SearchOpenFilesOnly = 8,
    };

    // A component file of a stored session.
    struct SessionFile
    {
        std::int32_t fileNumber = 0;
        std::wstring path;
        bool isTemp = false;
        // The new file of a save that had not replaced its target yet (openUnfinishedSave).
        bool isUnfinishedSave = false;
        // The target a save was renaming the session's file fileNumber to (openSaveRename).
        bool isSaveRename = false;
        // The row in app_files.
        std::int64_t rowId = 0;
    };

    MarkerDB();
    ~MarkerDB() override;
    MarkerDB(const MarkerDB&) = delete;
    MarkerDB& operator=(const MarkerDB&) = delete;

    // ---- File, schema and opening

    // Opens the database, creating and migrating it; a file that is no database, damaged or of an
    // incompatible version is moved aside (hxMetaData_1.db ...), the user is told where, and a
    // fresh one is created. A new file is readable and writable by its owner alone (it holds the
    // user's marker texts and paths; the library's journal files take its permissions). Any other failure (locked by another instance, a refused statement)
    // never moves the file: the open then fails. A lock is not logged here: the caller logs when
    // a lock begins and ends.
    bool openOrCreateFileMarkerDB(const std::wstring& path);
    // One attempt to open the file and bring it to the current schema.
    bool openDatabase(const std::wstring& path);
    bool isOpen() const override;
    void close();
    // The absolute path of the open database file; empty while closed.
    const std::wstring& filePath() const { return m_path; }
    // Applies to the open connection and to later opens.
    void setBusyTimeout(int milliseconds);
    int busyTimeout() const { return m_busyTimeoutMs; }
    // Why the last open failed, in the library's words ("attempt to write a readonly database");
    // empty after an open that succeeded.
    const std::string& lastOpenError() const { return m_lastError; }
    // Why the last open failed, for the user: a full disk, a missing permission, a lock of another
    // program or instance, else the library's words. Empty after an open that succeeded.
    QString lastOpenProblem() const { return m_lastOpenProblem; }
    // True when the last open failed only because another process held the file locked.
    bool lastOpenWasLocked() const { return m_lastFailure == OpenFailure::Locked; }
    // Why the last file registration or save of file information failed, in the same words.
    QString lastStatementProblem() const { return m_lastStatementProblem; }
    // The user's words for a failure of the library with the given (extended) result code.
    static QString describeFailure(int code, const std::string& libraryText);

    // ---- Files, markers, descriptions and search

    // A known file whose rate or length was not known when it was entered (0) takes the given
    // ones. created (when given) tells whether the file's row was made now.
    std::int64_t registerFile(const std::wstring& path, const std::string& utf8Path, std::int32_t samplingRate,
                              std::int64_t numFrames, std::wstring* xmlOut, bool updateStats, bool mustExist,
                              bool* created = nullptr);
    std::int64_t openFile(const std::wstring& path, std::int32_t samplingRate, std::int64_t numFrames,
                          std::wstring* xmlOut, bool updateStats, bool* created = nullptr);
    // The save of a file: file row, settings document and markers in one transaction. fileId
    // receives the stored id. False (and nothing stored) when the save failed. Saved under another
    // row than fileId's (a new path), the list replaces that row's markers; a list that does not
    // know the stored markers of its file (markers.storedIdsKnown false: its registration or load
    // failed) deletes none of them, and its copies of stored markers take their stored ids.
    bool updateFileInfo(std::int64_t& fileId, const std::wstring& path, std::int32_t samplingRate,
                        std::int64_t numFrames, const std::wstring& xml, FileMarkerData& markers);
    bool changeFilePath(std::int64_t fileId, const std::wstring& path);
    // The stored full path of a file entry; false when there is no such entry.
    bool storedFilePath(std::int64_t fileId, std::wstring& path);
    void deleteFileEntries(std::int64_t fileId);
    // The search rows of an open file (the connection's temporary tables): they never wait for
    // another instance's lock. Without a path, an open file's path is taken from its stored row
    // when that can be read at once.
    void activateFile(std::int64_t fileId, const std::wstring* path = nullptr);
    void deactivateFile(std::int64_t fileId);
    void updateTempFilePath(std::int64_t fileId, const std::wstring& path);

    void saveTempMarkers(std::int64_t fileId, FileMarkerData& markers);
    // All stored markers of the file (no limit); the list remembers their ids, or that the read
    // failed, so that a save deletes only markers the user removed.
    int getFileMarkers(std::int64_t fileId, FileMarkerData& markers);
    int getRecentMarkers(FileMarkerData& markers, bool clearFirst);
    int searchMarkers(const FileMarkerData& openMarkers, FileMarkerData& result, const std::wstring& term,
                      int flags, std::int64_t fileId);

    // ---- Instances and sessions

    std::int64_t openNewAppInstance();
    bool hasOpenAppInstance(std::int64_t processId, std::wstring& createTime);
    void closeAppInstance(std::int64_t processId);
    bool getOpenAppInstanceIDs(std::vector<std::int64_t>& ids);
    bool getSessionsForInstance(std::int64_t processId, std::vector<std::int64_t>& ids);
    std::int64_t openFileSession(std::int64_t processId);
    void updateFileSession(std::int64_t sessionId, bool isModified, const std::wstring* path,
                           const std::wstring* xml, std::int32_t loadedFileNum, std::int32_t recordedFileNum,
                           std::int32_t recordedFileSize);
    bool getFileSessionData(std::int64_t sessionId, bool& isModified, std::wstring& path, std::wstring& xml,
                            std::vector<SessionFile>& files, std::int32_t& loadedFileNum,
                            std::int32_t& recordedFileNum, std::int32_t& recordedFileSize);
    void closeFileSession(std::int64_t sessionId);
    std::int64_t openAppFile(std::int64_t sessionId, std::int32_t fileNumber, bool writeable, bool isTemp,
                             const std::wstring& path);
    void closeAppFile(std::int64_t appFileId);
    // Enters the new file of a save, written beside its target, with the session's files until
    // closeAppFile: the session's sound does not depend on it, so the crash pass removes it when
    // the instance died meanwhile. Its row's id, or 0.
    std::int64_t openUnfinishedSave(std::int64_t sessionId, const std::wstring& path);
    // Enters, until closeAppFile, that the session's file fileNumber is being renamed to target:
    // after a crash, the file is target when its own path is gone. Its row's id, or 0.
    std::int64_t openSaveRename(std::int64_t sessionId, std::int32_t fileNumber, const std::wstring& target);
    // Makes the row of a save's rename the entry of the session's file (the rename was done).
    void settleSaveRename(std::int64_t appFileId);

    // ---- Cache files (CacheFileDB)

    bool getCacheFiles(CacheFileRecord& record) override;
    bool setCacheFileName(std::int64_t fileId, const QString& name, int kind) override;
    bool refreshFileStamp(std::int64_t fileId) override;
    bool getMostRecentFiles(unsigned count, std::set<std::int64_t>& ids) override;
    bool updateCacheFileSize(std::int64_t fileId, int kind, std::int64_t size) override;
    bool clearCacheFilesTable() override;

    // The connection, for tests and diagnostics; null while closed.
    sqlite3x::sqlite3_connection* connection() const { return m_connection.get(); }

private:
    enum class OpenFailure
    {
        None,
        Folder,       // the folder could not be created
        Locked,       // another connection holds a lock: wait, never move aside
        Environment,  // disk full, no permission, I/O: moving aside would not help
        Broken,       // not a database, damaged (quick check) or an incompatible version
        Failed,       // any other error: the file is left alone
    };

    void ensureFileMarkers();
    // replaceAll: every stored marker missing from the list goes, not only the ones it knew.
    void saveMarkers(std::int64_t fileId, FileMarkerData& markers, bool temporary, bool replaceAll);
    void addMarker(std::int64_t fileId, FileMarkerData& markers, FileMarker& marker);
    void updateMarker(const FileMarker& marker);
    void writeTempMarker(std::int64_t fileId, const FileMarker& marker);
    void removeDeletedMarkers(std::int64_t fileId, const FileMarkerData& markers, bool temporary, bool replaceAll);
    void addWholeFileMarker(std::int64_t fileId);
    // Gives the list's copies of stored markers of the file (equal range, text and colour) the
    // stored ids, and its description entry the stored one (keeping the stored text when its own
    // is empty). For a list that does not know what is stored.
    void adoptStoredMarkers(std::int64_t fileId, FileMarkerData& markers);
    std::int64_t updateFileRow(const std::wstring& path, std::int32_t samplingRate, std::int64_t numFrames);
    // One row of app_files with the is_temp value given; errors are logged under the caller's name.
    std::int64_t insertAppFile(std::int64_t sessionId, std::int32_t fileNumber, bool writeable, int isTemp,
                               const std::wstring& path, const char* caller);
    void removeTempFileRows(std::int64_t fileId);
    void runMarkerQuery(const std::string& sql, FileMarkerData& markers, const std::string* term, bool bindTwice,
                        std::int64_t fileId);
    std::int64_t registerFileRow(const std::wstring& path, const std::string& utf8Path, std::int32_t samplingRate,
                                 std::int64_t numFrames, std::wstring* xmlOut, bool updateStats, bool mustExist,
                                 bool* created);
    // Runs a statement with one id parameter; a failure is logged under the caller's name.
    void execWithId(const char* sql, std::int64_t id, const char* caller);
    // copyPath: take the path from the stored row when the temporary one is missing (only where
    // the caller already holds the database's lock, or when it can be read without waiting).
    void activateFileRows(std::int64_t fileId, const std::wstring* path, bool copyPath);

    std::unique_ptr<sqlite3x::sqlite3_connection> m_connection;
    std::wstring m_path;
    int m_busyTimeoutMs = kDefaultBusyTimeoutMs;
    OpenFailure m_lastFailure = OpenFailure::None;
    QString m_lastOpenProblem;
    QString m_lastStatementProblem;
    // Keeps the reason of a failed statement for lastStatementProblem.
    void noteStatementFailure(const std::exception& e);
    std::string m_lastError;
};
