#include "app/core/MarkerFileOpener.h"

#include "engine/store/database/FileMarker.h"
#include "engine/store/database/MarkerDB.h"
#include "engine/control/facade/AppEngine.h"
#include "dialogs/markers/MissingFileDialogs.h"
#include "foundation/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <utility>

MarkerFileOpener::MarkerFileOpener(AppEngine* engine, MarkerDB* db, std::function<bool(const QString&)> openDocument,
                                   QWidget* parent)
    : engine_(engine), db_(db), openDocument_(std::move(openDocument)), parent_(parent)
{
}

bool MarkerFileOpener::open(const FileMarker& marker, bool& fileWasClosed)
{
    fileWasClosed = false;
    if (engine_ && engine_->activateFileSessionByFileId(marker.fileId))
        return true;
    fileWasClosed = true;

    std::wstring stored;
    if (!db_ || !db_->storedFilePath(marker.fileId, stored))
        return false;
    QString path = QString::fromStdWString(stored);

    if (!QFileInfo(path).isFile()) {
        MarkerListPrompter& prompter = MarkerListPrompter::current();
        const MarkerListPrompter::LocateAnswer answer = prompter.locateFile(parent_, QDir::toNativeSeparators(path));
        if (!answer.accepted)
            return false;
        if (answer.deleteMarkers) {
            const QString text =
                QCoreApplication::translate("MarkerFileOpener",
                                            "Do you really want to delete the markers for the file '%1'?\nThis "
                                            "cannot be undone.")
                    .arg(QDir::toNativeSeparators(path));
            if (prompter.question(parent_, QCoreApplication::translate("MarkerFileOpener", "Confirm deletion"), text)) {
                db_->deleteFileEntries(marker.fileId);
                if (engine_)
                    engine_->notifyMarkersChanged();
            }
            return false;
        }
        // Only an existing file is stored as the new place: a wrong path would spoil the entry.
        const QString newPath = QDir::fromNativeSeparators(answer.newPath);
        if (newPath.isEmpty() || !QFileInfo(newPath).isFile() ||
            !db_->changeFilePath(marker.fileId, newPath.toStdWString()))
            return false;
        path = newPath;
    }

    if (!openDocument_ || !openDocument_(path)) {
        logPrintf(LogError, "Failed to open file %s through FileMarkerListCtrl",
                  QDir::toNativeSeparators(path).toUtf8().constData());
        return false;
    }
    return true;
}
