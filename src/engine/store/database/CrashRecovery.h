// Bringing back the sessions of instances that ended without closing them (a crash, a kill, a
// power loss). Their records stay in the marker database; the table of running instances tells
// which of them are really gone. Only the records of dead instances are read, and a session that
// cannot be brought back keeps its records (and its files) for another attempt at a later start.
// GUI thread only.
#pragma once

#include "engine/store/database/MarkerDB.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class FileManager;
class ProcessTable;

// One session record of a dead instance.
struct CrashedSession {
    std::int64_t instanceId = 0;
    std::int64_t sessionId = 0;
    bool isModified = false;
    std::wstring path;
    std::wstring xml;
    std::vector<MarkerDB::SessionFile> files;
    std::int32_t loadedFileNum = -1;
    std::int32_t recordedFileNum = -1;
    std::int32_t recordedFileSize = 0;
};

// What the application does with each session (implemented above the engine). GUI thread.
class CrashRecoveryHandler {
public:
    virtual ~CrashRecoveryHandler() = default;
    // Opens the saved, unmodified file of the session again. True when it opened.
    virtual bool reopenFile(const CrashedSession& session) = 0;
    // Rebuilds the session in a new window from its record and files (restoreFileManagerFromRecord
    // does the sound). True when it was rebuilt.
    virtual bool rebuildSession(const CrashedSession& session) = 0;
};

class CrashRecovery {
public:
    enum class Action {
        Reopen,  // the file exists and was not modified
        Skip,    // nothing to bring back
        Rebuild, // unsaved sound in the session's files
    };
    struct Result {
        int restored = 0;
        // Sessions that could not be brought back; their records are kept.
        std::vector<std::wstring> failedPaths;
    };

    // The table knows this run's instance id; its own records are never touched.
    CrashRecovery(MarkerDB& db, ProcessTable& table);

    // Recorded instances that are gone: not this one, none with a live slot. Highest id first.
    // Empty when the table of running instances cannot be read. Running instances are logged.
    std::vector<std::int64_t> deadInstances();
    std::vector<CrashedSession> sessionsOf(std::int64_t instanceId);
    static Action actionFor(const CrashedSession& session);
    // Handles every session of every dead instance, also while other instances run. An instance
    // that another one is restoring at the same time (it holds the instance's claim, a lock file
    // beside the database) is left to it. A session brought back (or with nothing to bring back)
    // loses its record; an instance whose sessions are all done loses its record.
    Result run(CrashRecoveryHandler& handler);
    // Brings the session's files in the database (which the restore reads again) and in session
    // in line with what a save that was under way when the instance died left on disk: the new
    // files of saves that had not become the session's sound are removed (they sit hidden beside
    // the targets, as large as the sound) with their entries; a file that a save was renaming to
    // its target is entered under the name it has now. Done for every session of a dead
    // instance before it is handled.
    void settleUnfinishedSaves(CrashedSession& session);
    // The lock file that claims a dead instance's records while they are restored.
    QString claimPath(std::int64_t instanceId) const;

private:
    MarkerDB& m_db;
    ProcessTable& m_table;
};

// The sound of a rebuilt session: every listed file must exist; the edit list comes from the
// session document (element "Data"); the file manager reopens the files (FileManager::restore).
// modified is set when the session holds unsaved sound. False (logged) when a file is missing,
// the document cannot be read or a file cannot be opened; the listed files are then left on disk.
bool restoreFileManagerFromRecord(const CrashedSession& session, FileManager& files, bool& modified);
