#pragma once
// The "System Info:" block of every start: what Qt tells about the system, the os-release
// fields, locale and user-interface language, the sound-file library's version, the user and
// every screen; with the "dxdiag" option the diagnostics report inside it, otherwise as a later
// entry of its own once the main window is up. Also the small folder and date functions the
// rest of the program shares.

#include "machine/SystemFiles.h"

#include <QJsonObject>
#include <QString>

#include <atomic>
#include <mutex>

class QDate;
class QTextStream;
class QUuid;

// Set from the command line ("dxdiag") before the report is collected: the diagnostics go into
// the block, synchronously, instead of a later entry.
extern std::atomic<bool> includeDxDiagInReport;

class SystemInfoReport
{
public:
    // The process-wide report (created on first use, thread-safe).
    static SystemInfoReport& instance();
    SystemInfoReport() = default;

    // Logs the block as one entry. GUI thread, once per start, not in safe mode.
    void collect();
    // The block's text, from the files below the root.
    QString reportText(const SystemFiles& files = SystemFiles());
    // Once the main window is up (GUI thread): the OpenGL context block when no view has logged
    // it yet, and, unless the block held them, the diagnostics on Qt's global thread pool.
    void runLaterDiagnostics();

    // The code of the language whose translation was just installed.
    void setUiLanguage(const QString& code);

    // The os-release lines: "WMI Caption: " and the fields NAME, VERSION_ID, VERSION_CODENAME and
    // BUILD_ID padded to 23 characters.
    void writeWindowsDetails(QTextStream& stream, const SystemFiles& files = SystemFiles());
    // "Enumerating Screens:" and one section per screen.
    void writeScreens(QTextStream& stream);

private:
    std::mutex m_mutex;
    QJsonObject m_values;
};

// Ids of the standard folders the program asks for.
namespace KnownFolder {
extern const QUuid ProgramData;
extern const QUuid Documents;
extern const QUuid Pictures;
extern const QUuid Videos;
} // namespace KnownFolder

// The folder of a known-folder id ("/" separators); empty, and logged, for an id without one.
QString knownFolderPath(const QUuid& id);
// The per-user data folder: the generic data folder with the organisation and application
// names appended (each only when set); no trailing slash; empty when unavailable.
QString programDataFolder();
// Where installed programs live: the prefix the program was built to be installed to (a program
// started from elsewhere, a build folder or ~/bin, does not move it); empty without one.
QString programFilesFolder();
// The date in the system locale's short format.
QString formatShortDate(const QDate& date);
