/*
 * Finds recorded instances that are no longer running and hands their sessions to the
 * application's handler. For each dead instance, run takes a lock file as its claim, reads the
 * sessions, brings their file entries in line with what is on disk, and then picks an action from
 * what is left. A session's record is closed once it has been dealt with, so a failed one can be
 * tried again. The free function at the end rebuilds a session's sound: it loads the edit list
 * first and then lets the file manager reopen the files.
 */
#include "engine/store/database/CrashRecovery.h"

#include "engine/store/database/ProcessTable.h"
#include "engine/store/storage/FileManager.h"
#include "foundation/IO.h"
#include "foundation/LoadableFromXML.h"
#include "foundation/Log.h"
#include "foundation/NMException.h"
#include "foundation/XmlParser.h"

#include <QFileInfo>
#include <QLockFile>
#include <QString>

#include <algorithm>
#include <exception>

CrashRecovery::CrashRecovery(MarkerDB& db, ProcessTable& table) : m_db(db), m_table(table) {}

std::vector<std::int64_t> CrashRecovery::deadInstances()
{
    std::vector<std::int64_t> ids;
    if (!m_db.getOpenAppInstanceIDs(ids))
        return {};
    // Without the table nothing tells a crashed instance from a running one.
    if (!m_table.isAvailable()) {
        logWarning("The table of running instances is not available; files of other instances are not restored.");
        return {};
    }
    std::vector<std::int64_t> dead = ids;
    m_table.removeLiveInstances(dead);
    // An id that removeLiveInstances took out of the copy belongs to a running instance. The full
    // list is compared with the copy just to log those; the own id is passed over in silence.
    for (const std::int64_t id : ids) {
        if (id != m_table.instanceId() && std::find(dead.begin(), dead.end(), id) == dead.end())
            logMessage(QStringLiteral("The files of instance %1 are not restored: it is running.").arg(id));
    }
    std::sort(dead.begin(), dead.end(), std::greater<>());
    return dead;
}

std::vector<CrashedSession> CrashRecovery::sessionsOf(std::int64_t instanceId)
{
    std::vector<CrashedSession> sessions;
    std::vector<std::int64_t> ids;
    if (!m_db.getSessionsForInstance(instanceId, ids))
        return sessions;
    for (const std::int64_t id : ids) {
        CrashedSession s;
        s.instanceId = instanceId;
        s.sessionId = id;
        if (m_db.getFileSessionData(id, s.isModified, s.path, s.xml, s.files, s.loadedFileNum, s.recordedFileNum,
                                    s.recordedFileSize))
            sessions.push_back(std::move(s));
    }
    return sessions;
}

// The order of the tests matters. An unmodified file on disk is reopened even if component files
// are listed. An unmodified session whose saved file has vanished is rebuilt when it lists files,
// and skipped when it lists none.
CrashRecovery::Action CrashRecovery::actionFor(const CrashedSession& session)
{
    if (!session.path.empty() && IO::fileExists(session.path) && !session.isModified)
        return Action::Reopen;
    if (session.files.empty())
        return Action::Skip;
    return Action::Rebuild;
}

// For a database "markers.db" and instance 12 this gives "markers.restoring-12.lock" in the same
// folder, so instances sharing a database agree on the name.
QString CrashRecovery::claimPath(std::int64_t instanceId) const
{
    const QFileInfo database(QString::fromStdWString(m_db.filePath()));
    return database.absolutePath() + QStringLiteral("/") + database.completeBaseName() +
           QStringLiteral(".restoring-%1.lock").arg(instanceId);
}

CrashRecovery::Result CrashRecovery::run(CrashRecoveryHandler& handler)
{
    Result result;
    for (const std::int64_t instance : deadInstances()) {
        // Instances that start together may find the same dead one: one of them restores it.
        // The claim goes with this process (a crash while restoring frees it).
        QLockFile claim(claimPath(instance));
        // With 0 the claim does not become stale by age, so a long restore keeps it. QLockFile
        // still takes over a lock whose process is gone.
        claim.setStaleLockTime(0);
        // Without a database path there is no place for the lock file. tryLock(0) does not wait:
        // an instance claimed elsewhere is passed over at once.
        if (m_db.filePath().empty() || !claim.tryLock(0)) {
            logMessage(QStringLiteral("The files of instance %1 are not restored here: another instance is restoring "
                                      "them.")
                           .arg(instance));
            continue;
        }
        // The list of dead instances was read before the claim was taken, so the record is looked
        // up again now that nobody else can be working on it.
        std::wstring createTime;
        if (!m_db.hasOpenAppInstance(instance, createTime))
            continue;  // restored by another instance meanwhile
        bool allDone = true;
        for (CrashedSession& session : sessionsOf(instance)) {
            // Has to come before actionFor: it may remove entries from session.files, and an
            // emptied list turns a rebuild into a skip.
            settleUnfinishedSaves(session);
            const QString path = QString::fromStdWString(session.path);
            bool done = false;
            switch (actionFor(session)) {
            case Action::Reopen:
                logMessage(QStringLiteral("Reloading unmodified file '%1'").arg(path));
                done = handler.reopenFile(session);
                if (done)
                    ++result.restored;
                break;
            case Action::Skip:
                logMessage(QStringLiteral("Skipping restoring file '%1' because it doesn't exist and doesn't have any open "
                                          "component files.")
                               .arg(path));
                // Nothing can be brought back, so the record is closed below, but the session does
                // not count as restored.
                done = true;
                break;
            case Action::Rebuild:
                logMessage(QStringLiteral("Restoring crashed file '%1' with this xml: '%2'")
                               .arg(path, QString::fromStdWString(session.xml)));
                done = handler.rebuildSession(session);
                if (done)
                    ++result.restored;
                else
                    logMessage("File could not be restored, closing.");
                break;
            }
            if (done) {
                // Closed right after each session and not at the end, so a crash during a later
                // session does not bring this one back twice.
                m_db.closeFileSession(session.sessionId);
            } else {
                allDone = false;
                result.failedPaths.push_back(session.path);
                logError(QStringLiteral("The recording '%1' could not be restored; its files are kept for another attempt.")
                             .arg(path));
            }
        }
        // One failed session keeps the instance's record, so a later start finds the instance
        // again.
        if (allDone)
            m_db.closeAppInstance(instance);
    }
    return result;
}

// Works in two passes: leftovers of unfinished saves go first, then each rename entry is either
// dropped or made the file's ordinary entry, judged by the names that exist on disk.
void CrashRecovery::settleUnfinishedSaves(CrashedSession& session)
{
    using SessionFile = MarkerDB::SessionFile;
    std::vector<std::wstring> leftovers;
    for (const SessionFile& f : session.files)
        if (f.isUnfinishedSave)
            leftovers.push_back(f.path);
    // The entries are dropped below whether the file was removed, was already gone or could not be
    // removed; the last case is just logged.
    for (const std::wstring& path : leftovers) {
        if (!IO::fileExists(path))
            continue;
        if (IO::removeFile(path))
            logMessage(QStringLiteral("Removed '%1', left by a save that did not finish.").arg(QString::fromStdWString(path)));
        else
            logError(QStringLiteral("Could not remove '%1', left by a save that did not finish.")
                         .arg(QString::fromStdWString(path)));
    }
    // The session's entry of the same file goes with it: its sound never depended on it.
    std::erase_if(session.files, [&](const SessionFile& f) {
        if (std::find(leftovers.begin(), leftovers.end(), f.path) == leftovers.end())
            return false;
        // The predicate also closes the database row. erase_if applies it exactly once to each
        // element, so no row is closed twice.
        m_db.closeAppFile(f.rowId);
        return true;
    });

    // Copies, because the loop below erases from session.files and would invalidate references
    // into it.
    std::vector<SessionFile> renames;
    for (const SessionFile& f : session.files)
        if (f.isSaveRename)
            renames.push_back(f);
    for (const SessionFile& rename : renames) {
        // The file under its old name: the rename had not happened, or the save put it back.
        const bool oldNameHolds = std::any_of(session.files.begin(), session.files.end(), [&](const SessionFile& f) {
            return !f.isSaveRename && f.fileNumber == rename.fileNumber && IO::fileExists(f.path);
        });
        // The rename entry goes if the old name still exists or the new one does not. If neither
        // exists, the old entry stays and restoreFileManagerFromRecord reports the missing file.
        if (oldNameHolds || !IO::fileExists(rename.path)) {
            m_db.closeAppFile(rename.rowId);
            std::erase_if(session.files, [&](const SessionFile& f) { return f.rowId == rename.rowId; });
            continue;
        }
        logMessage(QStringLiteral("The file %1 of '%2' was saved as '%3' before the program ended.")
                       .arg(rename.fileNumber)
                       .arg(QString::fromStdWString(session.path), QString::fromStdWString(rename.path)));
        // The new name replaces the old. If file 3 is listed as a.tmp and as a rename to b.wav,
        // and only b.wav exists, the row of a.tmp is closed and b.wav becomes the entry of file 3.
        std::erase_if(session.files, [&](const SessionFile& f) {
            if (f.isSaveRename || f.fileNumber != rename.fileNumber)
                return false;
            m_db.closeAppFile(f.rowId);
            return true;
        });
        m_db.settleSaveRename(rename.rowId);
        // Mirrors the settled row in memory, as the caller goes on with this session object. The
        // file now has its target name and no longer counts as temporary.
        for (SessionFile& f : session.files) {
            if (f.rowId == rename.rowId) {
                f.isSaveRename = false;
                f.isTemp = false;
            }
        }
    }
}

namespace CrashRecoveryDetail {

// Reads only the edit list of a session document.
class EditListLoader : public LoadableFromXML {
public:
    // Keeps a reference, so the list must outlive the loader. Reading and the element name are
    // both passed on to it.
    explicit EditListLoader(DataManager& list) : m_list(list) {}
    void readFromNode(AdvXMLParser::Element* element) override { m_list.readFromNode(element); }
    std::wstring elementName() const override { return m_list.elementName(); }

private:
    DataManager& m_list;
};

} // namespace CrashRecoveryDetail

// All files are checked before the file manager is touched, so a missing one leaves its edit list
// as it was.
bool restoreFileManagerFromRecord(const CrashedSession& session, FileManager& files, bool& modified)
{
    for (const MarkerDB::SessionFile& f : session.files) {
        if (!IO::fileExists(f.path)) {
            logError(QStringLiteral("Could not restore '%1': its file '%2' is missing.")
                         .arg(QString::fromStdWString(session.path), QString::fromStdWString(f.path)));
            return false;
        }
    }
    // Held until the function returns, so others that take this lock do not see the edit list
    // without its files. The mutex is recursive, so this thread may lock it again further down.
    std::lock_guard<std::recursive_mutex> lock(files.fileLock());
    files.dataManager().clear();
    if (!session.xml.empty()) {
        try {
            CrashRecoveryDetail::EditListLoader loader(files.dataManager());
            loader.loadFromString(session.xml.c_str(), L"Data");
        } catch (const NMException& e) {
            logPrintf(LogWarning, "Could not parse xml content of session: '%s'",
                      QString::fromStdWString(e.getMessage()).toUtf8().constData());
            // Throws away whatever was read before the error, so no half-loaded edit list remains.
            files.dataManager().clear();
            return false;
        } catch (const std::exception& e) {
            logPrintf(LogWarning, "Could not parse xml content of session: '%s'", e.what());
            files.dataManager().clear();
            return false;
        }
    }
    std::vector<FileManager::RestoreFile> list;
    list.reserve(session.files.size());
    for (const MarkerDB::SessionFile& f : session.files)
        list.push_back({f.fileNumber, f.path, f.isTemp});
    modified = session.isModified;
    // An empty document passes false for the edit list flag, as the list was merely cleared.
    return files.restore(session.path, list, session.loadedFileNum, session.recordedFileNum, session.recordedFileSize,
                         !session.xml.empty(), modified);
}
