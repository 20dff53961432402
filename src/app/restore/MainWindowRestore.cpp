#include "app/restore/MainWindowRestore.h"

#include "app/cmdline/CommandLine.h"
#include "app/core/BrisantoGraphApp.h"
#include "app/core/MainWindow.h"
#include "app/restore/WindowState.h"

#include "engine/store/database/CrashRecovery.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionOperations.h"
#include "options/AnalyzerDisplayMode.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "render/MdiPaneManager.h"
#include "render/MdiParentWidget.h"
#include "widgets/CursorManager.h"
#include "widgets/Prompter.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace MainWindowRestoreDetail
{
// The file paths of the open documents and the active one.
class CollectPaths : public FileSessionOperation
{
public:
    void apply(FileSession& session) override
    {
        const QString path = session.filePathText();
        if (!path.isEmpty() && !paths.contains(path))
            paths << path;
    }
    QStringList paths;
};
} // namespace MainWindowRestoreDetail

MainWindowRestore::MainWindowRestore(MainWindow& window, AppEngine* engine) : m_window(window), m_engine(engine) {}

bool MainWindowRestore::openFile(const QString& path, int index, int count)
{
    return m_window.openFile(path, index, count);
}

void MainWindowRestore::closeProgress()
{
    m_window.endProgress();
}

bool MainWindowRestore::restoreCrashedSession(const CrashedSession& session)
{
    const QString path = QString::fromStdWString(session.path);
    MainWindow::DocumentView view = m_window.openDocumentView(false, QFileInfo(path).fileName(), nullptr);
    if (!view)
        return false;
    if (view.session->restoreSession(session.sessionId, nullptr)) {
        // A recording that was never saved has no file to list among the recent ones.
        if (!path.isEmpty() && QFileInfo(path).isFile())
            m_window.setCurrentFile(path);
        return true;
    }
    m_window.closeDocumentView(view);
    m_window.refreshDocumentsLater();
    return false;
}

void MainWindowRestore::warn(const QString& text)
{
    // The start's documents open while the main window is being shown: a box opened now would be
    // mapped before the window and end up behind it. It opens once the window is up, in front.
    QPointer<MainWindow> window(&m_window);
    QTimer::singleShot(0, &m_window, [window, text] {
        if (!window)
            return;
        window->raise();
        window->activateWindow();
        prompter().warning(window, QStringLiteral("Quorindel"), text);
    });
}

void MainWindowRestore::applyStoredLayout()
{
    MdiParentWidget* container = m_window.documentContainer();
    if (!m_engine || !container || !container->paneManager)
        return;
    Options::BrisantoGraphOptions& options = m_engine->options();
    const AnalyzerDisplayMode* mode = options.displayMode();
    container->paneManager->restoreState(options.windowLayout, !mode || mode->showsSpectrogram());
    container->rebuildTabs(true);
}

bool MainWindowRestore::activateFile(const QString& path)
{
    if (!m_engine)
        return false;
    FileSessionOperations::MatchesFileName match(path.toStdWString());
    return m_engine->anyFileSession(match) && m_engine->activateFileSessionByNumber(match.windowSerialNumber);
}

void MainWindowRestore::refreshDocuments()
{
    m_window.refreshDocumentsLater();
}

bool MainWindowRestore::hasOpenDocument()
{
    return m_engine && m_engine->hasActiveFileSession();
}

void MainWindowRestore::newDocument()
{
    m_window.OnFileNew();
}

void MainWindowRestore::startRecording()
{
    if (!m_engine)
        return;
    m_engine->startRecording();
    if (FileSession* session = m_engine->currentFileSession())
        session->setDiscardWithoutSaving(true);
}

void MainWindowRestore::openStartDocuments(MainWindow& window)
{
    CBrisantoGraphApp* app = CBrisantoGraphApp::instance();
    AppEngine* engine = app ? app->engine() : nullptr;
    if (!engine || !engine->hasImplementation())
        return;
    const Options::BrisantoGraphOptions& options = engine->options();
    SessionRestore::StartInputs inputs;
    inputs.safeMode = options.safeMode();
    inputs.reopenLastSession = options.reopenLastSession;
    inputs.autoStartRecording = options.autoStartRecording;
    inputs.recordAsked = StartupOptions::instance().startRecording;
    inputs.files = app->filesToOpen;
    inputs.ignoredArguments = app->ignoredArguments;
    inputs.startFolder = app->startFolder;
    MainWindowRestore host(window, engine);
    WaitCursorGuard wait;
    SessionRestore(host, engine->markerDB(), app->processTable()).openAtStart(inputs);
}

void MainWindowRestore::restoreCrashedDocuments(MainWindow& window)
{
    CBrisantoGraphApp* app = CBrisantoGraphApp::instance();
    AppEngine* engine = app ? app->engine() : nullptr;
    if (!engine || !engine->hasImplementation() || engine->options().safeMode())
        return;
    MainWindowRestore host(window, engine);
    WaitCursorGuard wait;
    SessionRestore(host, engine->markerDB(), app->processTable()).restoreCrashedFiles();
}

void MainWindowRestore::saveWindowState(MainWindow& window)
{
    CBrisantoGraphApp* app = CBrisantoGraphApp::instance();
    saveWindowState(window, app ? app->engine() : nullptr);
}

void MainWindowRestore::saveWindowState(MainWindow& window, AppEngine* engine)
{
    MainWindowRestoreDetail::CollectPaths paths;
    QString active;
    if (engine && engine->hasImplementation()) {
        MdiParentWidget* container = window.documentContainer();
        if (container && container->paneManager) {
            // Tab order, so that reopening the list gives the groups back.
            paths.paths = container->paneManager->storeSessionLayout(engine->options().windowLayout);
        }
        // A document no tab shows still reopens, after the arranged ones.
        engine->forEachFileSession(paths, false);
        if (FileSession* current = engine->currentFileSession())
            active = current->filePathText();
    }
    WindowState::save(window, nullptr, paths.paths, active);
}
