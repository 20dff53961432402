// "Open Web Link": the sound of a web page's media is downloaded by the sandboxed web-video tool
// into the cache's download folder, moved to the path the user chose and opened.
#include "app/core/MainWindow.h"

#include "engine/store/database/CacheFileStore.h"
#include "engine/control/facade/AppEngine.h"
#include "dialogs/files/FileProgressDialog.h"
#include "foundation/IO.h"
#include "net/YtDlp.h"
#include "net/ui/OpenWebLinkDialog.h"
#include "widgets/CursorManager.h"
#include "widgets/Prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

bool MainWindow::prepareOutputFile(QWidget* parent, const QString& path)
{
    const QFileInfo file(path);
    const QString folder = file.absolutePath();
    if (!QFileInfo(folder).isDir() && !IO::makePath(folder)) {
        prompter().critical(parent, QStringLiteral("Quorindel"), tr("Failed to create folder:\n%1").arg(folder));
        return false;
    }
    if (!QFileInfo(folder).isWritable()) {
        prompter().critical(parent, QStringLiteral("Quorindel"), tr("Folder is not writable:\n%1").arg(folder));
        return false;
    }
    if (QFileInfo::exists(path) || file.isSymLink()) {
        // The name may come from the web page: an existing file is replaced only when the user
        // says so.
        if (!prompter().question(parent, QStringLiteral("Quorindel"),
                                 tr("The file already exists:\n%1\nDo you want to replace it?").arg(path)))
            return false;
        if (!QFile::remove(path)) {
            prompter().critical(parent, QStringLiteral("Quorindel"),
                                tr("The file already exists and cannot be removed:\n%1").arg(path));
            return false;
        }
    }
    return true;
}

void MainWindow::OnFileOpenVideolink()
{
    if (!YtDlp::webLinksEnabled())
        return;
    OpenVideolinkDialog dialog(nullptr);
    if (prompter().runDialog(dialog) != QDialog::Accepted)
        return;
    AppEngine* engine = AppEngine::global();
    if (!engine || !engine->hasImplementation())
        return;

    // The dialog refuses such a target already; nothing is made or moved outside the chosen folder.
    const QString target = dialog.targetPath();
    const QString why = dialog.refusal();
    if (!why.isEmpty()) {
        prompter().critical(this, QStringLiteral("Quorindel"), why);
        return;
    }

    const WaitCursorGuard waitCursor;
    if (!engine->hasActiveFileSession())
        OnFileNew();

    delete m_progressDialog.data();
    m_progressDialog = new FileProgressDialog(FileProgressDialog::OpenWebLink, this, true);
    m_progressDialog->setFileName(QDir::toNativeSeparators(target));
    m_progressDialog->setStatusText(tr("Preparing download..."), true);
    m_progressDialog->show();

    int64_t expectedSize = -1;
    const QString formatId = dialog.selectedFormat(expectedSize);

    // The download lands in the cache's folder first; the tool writes there and nowhere else.
    const QString folder = engine->cacheFiles().downloadFolder();
    QString temporary;
    if (IO::makePath(folder))
        temporary = IO::tempFileName(QDir(folder).filePath(QStringLiteral(".XXXXXX")));
    // The empty file only reserved the name: the tool skips files that already exist.
    if (!temporary.isEmpty())
        QFile::remove(temporary);
    auto closeProgress = [this] {
        if (m_progressDialog) {
            m_progressDialog->close();
            delete m_progressDialog.data();
        }
    };
    if (temporary.isEmpty() || !prepareOutputFile(this, target)) {
        closeProgress();
        return;
    }

    QString failure;
    const bool downloaded = YtDlp::download(dialog.url(), temporary, formatId, m_progressDialog.data(), &failure);
    const bool cancelled = m_progressDialog && m_progressDialog->isCancelled();
    // Only a regular file is taken: a link would move a pointer to any of the user's files.
    const bool present = YtDlp::isRegularFile(temporary);
    if (downloaded || (!cancelled && present)) {
        if (IO::moveFile(temporary, target) && QFileInfo::exists(target))
            openFile(target, 0, 0);
    } else if (!cancelled) {
        closeProgress();
        QString text = tr("The selected video could not be downloaded. Please try a different format or url.");
        while (failure.endsWith(QLatin1Char('.')))
            failure.chop(1);
        if (!failure.isEmpty())
            text += QStringLiteral("\n") + tr("Nothing was kept: %1.").arg(failure);
        prompter().critical(this, QStringLiteral("Quorindel"), text);
    }
    QFile::remove(temporary);
    closeProgress();
}
