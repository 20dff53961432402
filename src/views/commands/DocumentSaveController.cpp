/*
 * Decides whether, where and under which name a recording is written, and whether its pane may
 * close. save() works out a path, asks the user where needed, repeats the file dialog until the
 * choice is acceptable, and writes through the document; only after a success does it mark the
 * document saved and update the options and the host. queryClose() runs the same save with the
 * question switched on and stops the update threads once the close may go ahead.
 * FileSessionDocument lets the controller work on a session through the document interface,
 * converting between wide strings and QString.
 */
#include "views/commands/DocumentSaveController.h"

#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "foundation/IO.h"
#include "foundation/Log.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "machine/SystemInfoLog.h"
#include "views/commands/DocumentDialogs.h"
#include "widgets/CursorManager.h"
#include "widgets/Prompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <iterator>

namespace DocumentSaveState {

// The context name is part of the lookup key for translations; with another one the texts would
// stay untranslated.
QString tr(const char* text)
{
    return QCoreApplication::translate("BrisantoGraphView", text);
}

QString installationFolderOverride;

// The folder a never-saved recording is proposed in when the default recording folder is gone.
QString proposedFolder()
{
    const QString documents = SystemInfo::documentsFolder();
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

// The suffix a save filter writes, by its index; empty for none.
QString suffixOfFilter(int index)
{
    // The order must match audioFileFilters(): index 1 is flac in both.
    static const char* const suffixes[] = {"wav", "flac", "mp3", "ogg"};
    return index >= 0 && index < int(std::size(suffixes)) ? QString(QLatin1String(suffixes[index])) : QString();
}

// Index of the save filter that a suffix selects; -1 for none.
int filterIndexOfSuffix(const QString& suffix)
{
    // Two suffixes share index 3, so the way back through suffixOfFilter() gives ogg for oga.
    static const std::pair<const char*, int> table[] = {
        {"wav", 0}, {"flac", 1}, {"mp3", 2}, {"ogg", 3}, {"oga", 3},
    };
    for (const auto& [text, index] : table) {
        if (suffix == QLatin1String(text))
            return index;
    }
    return -1;
}

} // namespace DocumentSaveState

// ---- FileSessionDocument ----

FileSessionDocument::FileSessionDocument(FileSession& fileSession) : session(fileSession) {}

QString FileSessionDocument::currentFilePath()
{
    // Without a file manager the path is empty, which save() takes as a recording that was never
    // saved.
    const FileManager* files = session.fileManager();
    return files ? QString::fromStdWString(files->path()) : QString();
}

QString FileSessionDocument::documentName()
{
    return QString::fromStdWString(session.displayName());
}

bool FileSessionDocument::isSaved()
{
    return session.isClean();
}

int FileSessionDocument::sessionCountOfFile()
{
    return session.sessionCountOfFile();
}

bool FileSessionDocument::saveFile(const QString& path, WaveViewLoadListener* progress)
{
    return session.saveAs(path.toStdWString(), progress, true);
}

QString FileSessionDocument::saveProblem()
{
    return session.lastSaveProblem();
}

void FileSessionDocument::markSaved()
{
    session.markClean();
}

void FileSessionDocument::stopUpdateThreads()
{
    session.stopUpdateThreads();
}

// ---- DocumentSaveController ----

DocumentSaveController::DocumentSaveController(SaveableDocument& saveable, Options::BrisantoGraphOptions& records,
                                               DocumentSaveHost& saveHost)
    : document(saveable), options(records), host(saveHost)
{
}

QStringList DocumentSaveController::audioFileFilters()
{
    using DocumentSaveState::tr;
    return {tr("Wav - uncompressed (*.wav)"), tr("Flac - lossless compression (*.flac)"),
            tr("MP3 - lossy compression (*.mp3)"), tr("Ogg - lossy compression (*.ogg *.oga)")};
}

const QStringList& DocumentSaveController::savableSuffixes()
{
    static const QStringList suffixes = {QStringLiteral("flac"), QStringLiteral("mp3"), QStringLiteral("oga"),
                                         QStringLiteral("ogg"), QStringLiteral("wav")};
    return suffixes;
}

QString DocumentSaveController::installationFolder()
{
    if (!DocumentSaveState::installationFolderOverride.isEmpty())
        return DocumentSaveState::installationFolderOverride;
    // Installed programs live in <prefix>/bin under /usr or /opt; a program run from a build
    // folder has no installation to protect.
    const QDir binary(QCoreApplication::applicationDirPath());
    if (binary.dirName() != QLatin1String("bin"))
        return QString();
    // Steps up from the bin folder: /opt/app/bin gives /opt/app, which counts as installed because
    // it lies inside /opt.
    const QString prefix = QFileInfo(binary.absolutePath()).absolutePath();
    if (IO::isInsideFolder(QStringLiteral("/usr"), prefix) || IO::isInsideFolder(QStringLiteral("/opt"), prefix))
        return prefix;
    return QString();
}

void DocumentSaveController::setInstallationFolderForTesting(const QString& folder)
{
    DocumentSaveState::installationFolderOverride = folder;
}

// True means that the caller may go on: the file was written, there was nothing to write, or the
// user declined to save. False means cancelled or failed.
bool DocumentSaveController::save(bool saveAs, bool ask)
{
    using DocumentSaveState::tr;
    QWidget* parent = host.parentWidget();

    QString path = document.currentFilePath();
    // Kept because path may get another suffix below, while the question should name the file the
    // user knows.
    const QString startPath = path;
    if (path.isEmpty()) {
        QString folder = options.defaultRecordingFolder;
        if (!folder.isEmpty() && !QFileInfo(folder).isDir())
            folder.clear();
        if (folder.isEmpty())
            folder = DocumentSaveState::proposedFolder();
        path = IO::withTrailingSeparator(folder) + document.documentName();
        saveAs = true;
    }

    // By the path's bytes: a name that is not UTF-8 is the user's file all the same.
    const bool writable = IO::isWritableFile(path);
    bool newName = writable ? saveAs : true;
    bool showDialog = false;
    if (savableSuffixes().contains(QFileInfo(path).suffix(), Qt::CaseSensitive)) {
        showDialog = writable ? saveAs : true;
    } else {
        // The writer takes only the listed suffixes, exactly as written.
        path = IO::replaceSuffix(path, QString::fromStdWString(options.defaultFileFormatExtension()));
        // A loaded take.aiff is proposed under the default format's suffix and goes through the
        // dialog, so the converted file is not written without the user seeing its name.
        newName = true;
        showDialog = true;
    }

    // A clean document is skipped only when no dialog is due; an explicit save under a new name
    // still goes on.
    if (!showDialog && document.isSaved())
        return true;

    if (ask) {
        QString name = IO::fileNameOf(startPath);
        if (name.isEmpty())
            name = document.documentName();
        switch (prompter().askYesNoCancel(parent, tr("Save Changes?"),
                                          tr("Do you want to save the changes made to %1?").arg(name))) {
        case Prompter::Answer::Yes:
            break;
        case Prompter::Answer::No:
            // Declining counts as success, so a close goes on and the changes are dropped.
            return true;
        default:
            return false;
        }
    }

    if (showDialog) {
        const QStringList filters = audioFileFilters();
        const QString installation = installationFolder();
        for (;;) {
            // Lower case is used only to preselect the type: take.WAV selects the Wav filter,
            // although the check after the dialog wants the suffix exactly as listed.
            const int index = DocumentSaveState::filterIndexOfSuffix(QFileInfo(path).suffix().toLower());
            QString selected = filters.at(index < 0 ? 0 : index);
            const QString answer =
                prompter().getSaveFileNameWithFilter(parent, tr("Save As"), path, filters.join(QStringLiteral(";;")),
                                                     &selected);
            if (answer.isEmpty())
                return false;
            path = IO::absoluteNativePath(answer);
            // A name without a type's ending gets the ending of the type chosen in the dialog, as
            // every file dialog does; a file of that name is then replaced only when confirmed.
            if (!savableSuffixes().contains(QFileInfo(path).suffix(), Qt::CaseSensitive)) {
                // The name take with the Flac filter becomes take.flac, and take.WAV with the Wav
                // filter becomes take.WAV.wav. A filter text that is not in the list gives index
                // -1 and falls back to wav.
                const QString suffix = DocumentSaveState::suffixOfFilter(int(filters.indexOf(selected)));
                path += QLatin1Char('.') + (suffix.isEmpty() ? QStringLiteral("wav") : suffix);
                // The name has changed since the dialog closed, so an existing file needs its own
                // question. Any answer but yes reopens the dialog with the extended name.
                if (QFileInfo::exists(path)
                    && !prompter().question(parent, tr("Save As"),
                                            tr("%1 already exists.\nDo you want to replace it?")
                                                .arg(IO::fileNameOf(path))))
                    continue;
            }
            const QFileInfo chosen(path);
            // A file that does not exist yet passes here; a folder that refuses it shows up only
            // when the write fails.
            const bool readOnly = chosen.exists() && !chosen.isWritable();
            const bool inInstallation = !installation.isEmpty() && IO::isInsideFolder(installation, path);
            if (!readOnly && !inInstallation)
                break;
            // Ok goes round the loop again with the refused path as the proposal; any other answer
            // gives up the save.
            if (prompter().askOkCancel(parent, QStringLiteral("Quorindel"),
                                       tr("The selected file is read-only and cannot be modified.\nPlease pick a "
                                          "different name."))
                != Prompter::Answer::Ok)
                return false;
        }
    }

    // Stays null when no dialogs are installed or when they offer no progress window, so each use
    // below checks it.
    std::unique_ptr<SaveProgress> progress;
    if (DocumentDialogs* dialogs = documentDialogs())
        progress = dialogs->beginSaveProgress(parent, newName, IO::fileNameOf(path));
    // Gives a progress window just opened the chance to appear before the save occupies the
    // thread.
    QCoreApplication::processEvents();
    bool written = false;
    // The save logs why it failed; the user is told the same.
    LogErrorCapture reasons;
    {
        // The inner block ends the wait cursor before any message box opens.
        WaitCursorGuard busy;
        written = document.saveFile(path, progress ? progress->listener() : nullptr);
    }

    if (written) {
        document.markSaved();
        // The next recording that was never saved is proposed in this folder.
        options.defaultRecordingFolder = IO::absoluteFolderPath(path);
        if (host.hasMainWindow()) {
            if (newName)
                host.setDocumentPath(path);
            else
                host.refreshTitleAndSaveActions();
        }
        return true;
    }
    // The user knows about a cancel, so no error is shown; the document keeps its unsaved state.
    if (progress && progress->cancelled())
        return false;
    // Closed first, so that it does not stand beside the warning.
    if (progress)
        progress->close();
    QString message = tr("There was an error saving the file: %1").arg(path);
    const QString problem = document.saveProblem();
    if (!problem.isEmpty())
        message += QStringLiteral("\n\n") + problem;
    for (const std::wstring& reason : reasons.errors())
        message += QLatin1Char('\n') + QString::fromStdWString(reason);
    prompter().warning(parent, tr("Save Error"), message);
    // The recording is not on disk: a close that asked for this save must not go on.
    return false;
}

bool DocumentSaveController::queryClose()
{
    if (!options.closeFilesWithoutConfirmation) {
        // Only the last session on a file asks. A cancelled or failed save returns before the
        // threads are stopped, so the pane that stays open keeps updating.
        if (document.sessionCountOfFile() <= 1 && !document.isSaved() && !save(false, true))
            return false;
    }
    // The panes go next; their update threads must not feed them any more.
    document.stopUpdateThreads();
    return true;
}
