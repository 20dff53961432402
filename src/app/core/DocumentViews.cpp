// The main window's documents: opening files into document views, new recordings and their
// names, closing views, and the bookkeeping after an open.
#include "app/core/MainWindow.h"

#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/MainView.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "dialogs/files/FileProgressDialog.h"
#include "engine/control/facade/UpdateLevels.h"
#include "foundation/IO.h"
#include "foundation/Log.h"
#include "foundation/StoredSettings.h"
#include "net/FFmpegProcessConverter.h"
#include "render/MdiPaneManager.h"
#include "render/MdiParentWidget.h"
#include "widgets/Prompter.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QSystemSemaphore>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <new>
#include <set>
#include <utility>

namespace DocumentViewsDetail {

AppEngine* engine()
{
    AppEngine* e = AppEngine::global();
    return e && e->hasImplementation() ? e : nullptr;
}

// Counts new recordings when the settings store has a date but no number.
int inProcessCounter = 0;

// The open session of a file, when there is one.
FileSession* sessionOfFile(AppEngine& e, const QString& path)
{
    const std::wstring wanted = QFileInfo(path).absoluteFilePath().toStdWString();
    for (FileSession* session : e.sessionsInWindowOrder()) {
        FileManager* files = session->fileManager();
        if (files && !files->path().empty() && !files->isOtherPath(wanted))
            return session;
    }
    return nullptr;
}

// Releases the semaphore on every way out.
class SemaphoreHold
{
public:
    explicit SemaphoreHold(QSystemSemaphore& s) : semaphore(s), held(s.acquire()) {}
    ~SemaphoreHold()
    {
        if (held)
            semaphore.release();
    }

private:
    QSystemSemaphore& semaphore;
    bool held;
};

} // namespace DocumentViewsDetail

using DocumentViewsDetail::engine;

QString MainWindow::newRecordingName()
{
    // Per user, so that other users' programs neither block nor share the count. One object for
    // the whole run: the process that made the semaphore removes it when its object goes, which
    // would leave a waiting process on a semaphore of its own.
    static QSystemSemaphore semaphore(QStringLiteral("{38E70B3B-34CC-4CC9-9526-14A624E9320F}-%1").arg(::getuid()), 1,
                                      QSystemSemaphore::Open);
    DocumentViewsDetail::SemaphoreHold hold(semaphore);
    QSettings settings;
    // What another process wrote while it held the semaphore is read, not an older cached copy.
    settings.sync();
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    int n = 0;
    if (StoredSettings::NewRecordingDate.read(settings) == today)
        n = StoredSettings::NewRecordingNumber.readOr(settings, DocumentViewsDetail::inProcessCounter);
    DocumentViewsDetail::inProcessCounter = n + 1;
    StoredSettings::NewRecordingNumber.write(settings, n + 1);
    StoredSettings::NewRecordingDate.write(settings, today);
    // Written through before the semaphore goes, so that the next process reads this number.
    settings.sync();
    // The settings store reads its file again only when size or modification time changed, and
    // the file system's clock moves in ticks of a few milliseconds: the next process writes after
    // the clock has moved on, so that every process sees every other's number.
    QThread::msleep(12);
    return QStringLiteral("%1%2_%3").arg(QStringLiteral("qmw"), today).arg(n + 1, 2, 10, QLatin1Char('0'));
}

MainWindow::DocumentView MainWindow::activeDocumentView()
{
    AppEngine* e = engine();
    if (!e || !e->hasActiveFileSession())
        return DocumentView();
    FileSession* current = e->currentFileSession();
    for (const DocumentView& view : m_documentViews) {
        if (view && view.session == current)
            return view;
    }
    return DocumentView();
}

MainWindow::DocumentView MainWindow::openDocumentView(bool newRecording, const QString& title, FileSession* session)
{
    AppEngine* e = engine();
    if (!e || !m_viewFactory)
        return DocumentView();
    e->stopAll(true);

    DocumentView view;
    bool created = false;
    if (!newRecording) {
        // An untouched new recording gives its window to the file.
        DocumentView current = activeDocumentView();
        if (current && current.session->isClean() && current.session->fileManager() &&
            current.session->fileManager()->frameCount() == 0 && current.session->mainView())
            view = current;
    }
    if (!view) {
        view = m_viewFactory(m_documentHost.data(), session);
        if (!view)
            return DocumentView();
        created = true;
        m_documentViews.push_back(view);
    }

    QString name = title;
    if (newRecording && name.isEmpty())
        name = newRecordingName();
    if (created)
        m_paneLayout->addPane(view.session->windowSerialNumber());
    view.object->setObjectName(name);

    if (newRecording) {
        try {
            view.session->setDisplayName(name.toStdWString());
            view.session->newFile();
            refreshDocumentsLater();
            e->stopAll(true);
        } catch (const std::bad_alloc&) {
            prompter().critical(this, tr("Not enough Memory"), tr("Not enough memory"));
        }
    }
    return view;
}

bool MainWindow::closeDocumentView(DocumentView view)
{
    AppEngine* e = engine();
    if (!view || !e)
        return false;
    if (MainView* main = view.session->mainView()) {
        if (!main->queryClose())
            return false;
    }
    FileSession* session = view.session;
    m_documentViews.erase(std::remove_if(m_documentViews.begin(), m_documentViews.end(),
                                         [&](const DocumentView& v) { return v.object == view.object || !v.object; }),
                          m_documentViews.end());
    delete view.object.data();
    e->closeFileSession(session);
    m_paneLayout->removeClosedPanes();
    refreshDocumentsLater();
    return true;
}

bool MainWindow::openFile(const QString& path, int index, int count)
{
    if (m_closing)
        return false;
    struct OpeningFlag
    {
        MainWindow& window;
        explicit OpeningFlag(MainWindow& w) : window(w) { window.m_opening = true; }
        ~OpeningFlag()
        {
            window.m_opening = false;
            if (std::exchange(window.m_closeAfterOpening, false))
                QTimer::singleShot(0, &window, &QWidget::close);
        }
    } opening(*this);

    if (path.isEmpty() || !IO::isFile(path))
        return false;
    AppEngine* e = engine();
    if (!e)
        return false;
    if (FileSession* open = DocumentViewsDetail::sessionOfFile(*e, path)) {
        e->activateFileSession(open, false);
        return true;
    }

    bool loaded = false;
    bool stop = false;
    DocumentView view = openDocumentView(false, QFileInfo(path).fileName(), nullptr);
    if (view) {
        // One dialog serves the whole batch.
        if (!m_progressDialog)
            m_progressDialog = new FileProgressDialog(FileProgressDialog::OpenFile, this, true);
        QPointer<FileProgressDialog> dialog = m_progressDialog;
        loaded = openFileWithProgress(*dialog, *view.session, QDir::toNativeSeparators(path));
        // A cancel, or a close asked for while the file loaded, stops the batch without a message.
        stop = (dialog && dialog->isCancelled()) || m_closing || m_closeAfterOpening;
        if ((index == count || stop) && m_progressDialog)
            m_progressDialog->close();
        const FileManager* files = view.session->fileManager();
        if (loaded) {
            setCurrentFile(path);
            // A file cut short opens with what is there; the user is told how much that is.
            if (files && !files->openNotice().isEmpty())
                prompter().warning(this, QStringLiteral("Open"),
                                   QStringLiteral("%1\n\n%2").arg(QDir::toNativeSeparators(path), files->openNotice()));
        } else {
            if (!stop) {
                QString text = tr("Could not open the file: %1").arg(QDir::toNativeSeparators(path));
                if (files && !files->openProblem().isEmpty())
                    text += QStringLiteral("\n\n") + files->openProblem();
                prompter().warning(this, QStringLiteral("Open Error"), text);
            }
            // A cancelled load leaves a document without its sound: it goes as a failed one does.
            closeDocumentView(view);
        }
    }
    m_paneLayout->resetPaneRect();
    refreshDocumentsLater();
    e->requestUpdate(EngineUpdateLevel::Layout, false);
    e->notifyMarkersChanged();
    if (index == count)
        endProgress();
    return loaded && !stop;
}

WaveViewLoadListener* MainWindow::beginProgress(const QString& title, bool reserved)
{
    (void)reserved;
    AppEngine* e = engine();
    if (!e || !e->currentFileSession())
        return nullptr;
    endProgress();
    // An edit's dialog deletes itself when the operation finishes; the pointer then clears.
    m_progressDialog = new FileProgressDialog(FileProgressDialog::EditFile, this, true);
    m_progressDialog->setStatusText(title.isEmpty() ? tr("Edit file") : title, false);
    return m_progressDialog.data();
}

void MainWindow::endProgress()
{
    if (!m_progressDialog)
        return;
    m_progressDialog->close();
    delete m_progressDialog.data();
}

void MainWindow::setCurrentFile(const QString& path)
{
    const QString native = QDir::toNativeSeparators(path);
    setWindowFilePath(native);
    QSettings settings;
    // However the file was opened (the dialog, the command line, the recent files, a drop), the
    // next open dialog starts in its folder.
    StoredSettings::LastPath.write(settings, QFileInfo(path).absolutePath());
    QStringList recent = StoredSettings::RecentFileList.read(settings);
    recent.removeAll(native);
    recent.prepend(native);
    while (recent.size() > 10)
        recent.removeLast();
    StoredSettings::RecentFileList.write(settings, recent);
    updateRecentFileActions();
}

// What the sound-file library reads and what ffmpeg converts, as file-dialog patterns.
static QString openableFilePatterns()
{
    std::set<QString> converted;
    FFmpegProcessConverter::addSupportedExtensions(converted);
    return openFileFilter(QStringList(converted.begin(), converted.end()));
}

void MainWindow::showOpenDialog(const QString& folder)
{
    const QStringList files = prompter().getOpenFileNames(this, tr("Open Audio or Video File"), folder,
                                                          tr("Audio Files (") + openableFilePatterns() + QStringLiteral(")"));
    QSettings settings;
    for (int i = 0; i < files.size(); ++i) {
        if (!openFile(files[i], i + 1, int(files.size())))
            break;
        StoredSettings::LastPath.write(settings, QFileInfo(files[i]).absolutePath());
        StoredSettings::LastFile.write(settings, files[i]);
    }
}

void MainWindow::OnFileNew()
{
    openDocumentView(true, QString(), nullptr);
}

void MainWindow::OnFileOpen()
{
    // Playback and recording stop before the dialog, not while the user is choosing.
    if (AppEngine* engine = AppEngine::global(); engine && engine->hasImplementation())
        engine->stopAll(false);
    QString folder = StoredSettings::LastPath.read();
    // Before anything was opened, the user's documents rather than the program's own folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    showOpenDialog(folder);
}

void MainWindow::OnFileClose()
{
    closeDocumentView(activeDocumentView());
}

void MainWindow::OnWindowCloseAll()
{
    const std::vector<DocumentView> views = m_documentViews;
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        if (!closeDocumentView(*it))
            break;
    }
}

void MainWindow::OnWindowCloseallbutactive()
{
    const DocumentView active = activeDocumentView();
    const std::vector<DocumentView> views = m_documentViews;
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        if (it->object == active.object)
            continue;
        if (!closeDocumentView(*it))
            break;
    }
}
