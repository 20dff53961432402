#include "app/restore/SessionRestore.h"

#include "engine/store/database/CrashRecovery.h"
#include "engine/store/database/ProcessTable.h"
#include "foundation/IO.h"
#include "foundation/Log.h"
#include "foundation/StoredSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace SessionRestoreDetail
{
// Crash recovery's handler over the main window: reopened files are numbered over the whole
// restore.
class HostRecovery : public CrashRecoveryHandler
{
public:
    explicit HostRecovery(SessionRestore::Host& host) : m_host(host) {}
    bool reopenFile(const CrashedSession& session) override
    {
        return m_host.openFile(QString::fromStdWString(session.path), ++m_reopened, 0);
    }
    bool rebuildSession(const CrashedSession& session) override { return m_host.restoreCrashedSession(session); }

private:
    SessionRestore::Host& m_host;
    int m_reopened = 0;
};
} // namespace SessionRestoreDetail

SessionRestore::SessionRestore(Host& host, MarkerDB* database, ProcessTable* instances)
    : m_host(host), m_database(database), m_instances(instances)
{
}

void SessionRestore::openAtStart(const StartInputs& inputs)
{
    if (!inputs.safeMode) {
        if (!restoreCrashedFiles()) {
            if (!inputs.files.isEmpty())
                openCommandLineFiles(inputs.files, inputs.startFolder);
            else
                reopenSessionFiles(inputs.reopenLastSession);
        }
    }
    if (!inputs.ignoredArguments.isEmpty())
        warnIgnoredArguments(inputs.ignoredArguments);
    if (!m_host.hasOpenDocument())
        m_host.newDocument();
    if (!inputs.safeMode && (inputs.autoStartRecording || inputs.recordAsked)) {
        logMessage("autostart recording");
        m_host.startRecording();
    }
}

bool SessionRestore::restoreCrashedFiles()
{
    if (!m_database || !m_instances)
        return false;
    SessionRestoreDetail::HostRecovery handler(m_host);
    const CrashRecovery::Result result = CrashRecovery(*m_database, *m_instances).run(handler);
    m_host.closeProgress();
    if (!result.failedPaths.empty()) {
        QStringList paths;
        for (const std::wstring& path : result.failedPaths)
            paths << QDir::toNativeSeparators(QString::fromStdWString(path));
        // Its records and files stay, so the next start tries again; the user should not lose
        // track of a recording that did not come back.
        m_host.warn(QStringLiteral("These recordings of an earlier run could not be restored:\n%1\n\n"
                                   "Their files are kept and restoring them is tried again at the next start.")
                        .arg(paths.join(QLatin1Char('\n'))));
    }
    return result.restored > 0;
}

void SessionRestore::openCommandLineFiles(const QStringList& files, const QString& startFolder)
{
    const int count = static_cast<int>(files.size());
    QStringList missing;
    bool stopped = false;
    for (int i = 0; i < count; ++i) {
        QString path = files[i];
        if (QFileInfo(path).isRelative())
            path = startFolder + QLatin1Char('/') + path;
        if (!IO::fileExists(path)) {
            logError(QStringLiteral("The file given on the command line was not found: %1").arg(path));
            missing << QDir::toNativeSeparators(path);
            continue;
        }
        // After a file that did not open (or a cancel) nothing more opens, but every missing
        // file is still named.
        if (!stopped && !m_host.openFile(path, i + 1, count))
            stopped = true;
    }
    m_host.closeProgress();
    if (missing.isEmpty())
        return;
    QString text = missing.size() == 1 ? QStringLiteral("This file could not be found:\n%1")
                                       : QStringLiteral("These files could not be found:\n%1");
    m_host.warn(text.arg(missing.join(QLatin1Char('\n'))));
}

int SessionRestore::reopenSessionFiles(bool reopenLastSession)
{
    if (!reopenLastSession)
        return 0;
    QSettings settings;
    const QStringList files = StoredSettings::MainWindowSessionFiles.read(settings);
    // Read before anything opens: the window writes its state again 2 s after its documents
    // change, which a slow reopening reaches, and that names the file opened last as the active one.
    const QString active = StoredSettings::MainWindowActiveSessionFile.read(settings);
    logMessage(QStringLiteral("reopenSessionFiles: %1").arg(files.join(QLatin1Char(';'))));
    // A crash while reopening must not come back at the next start.
    StoredSettings::MainWindowSessionFiles.write(settings, QStringList());
    settings.sync();

    QStringList opened;
    const int count = static_cast<int>(files.size());
    for (int i = 0; i < count; ++i) {
        // A name that is not UTF-8 is stored as it is shown ("\xHH" for its bytes): its bytes
        // are found again from the marks.
        const QString path = IO::pathOfStoredName(files[i]);
        if (path.isEmpty())
            continue;
        if (!m_host.openFile(path, i + 1, count))
            break;
        opened << path;
        StoredSettings::MainWindowSessionFiles.write(settings, opened);
        settings.sync();
    }
    m_host.closeProgress();
    logMessage(QStringLiteral("reopened %1 files").arg(opened.size()));

    m_host.applyStoredLayout();
    if (!active.isEmpty())
        m_host.activateFile(active);
    m_host.refreshDocuments();
    return static_cast<int>(opened.size());
}

void SessionRestore::warnIgnoredArguments(const QStringList& arguments)
{
    QString text = arguments.size() == 1
                       ? QStringLiteral("This command-line argument is neither an option nor a file that can be opened; "
                                        "it was ignored:\n%1")
                       : QStringLiteral("These command-line arguments are neither options nor files that can be "
                                        "opened; they were ignored:\n%1");
    text = text.arg(arguments.join(QLatin1Char('\n')));
    // "-lead.wav" reads as the option "-l" with the value "ead.wav": the way to a file of that
    // name is shown.
    for (const QString& argument : arguments) {
        if (!argument.contains(QLatin1Char(' ')) && !argument.startsWith(QStringLiteral("--"))) {
            text += QStringLiteral("\n\nA file whose name begins with \"-\" is opened as \"./%1\".").arg(argument);
            break;
        }
    }
    m_host.warn(text);
}
