/*
 * Builds the file name and folder for an export, either from the recording's path or from what was
 * typed.
 */
#include "engine/control/session/ExportSessionNames.h"

#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "foundation/IO.h"
#include "options-gui/BrisantoGraphOptions.h"

#include <QDir>
#include <QFileInfo>

namespace ExportSessionNames {

QString recordingFileName(FileSession* session, const QString& extension)
{
    if (!session)
        return QString();
    const QString recording = QString::fromStdWString(session->fileName());
    FileManager* manager = session->fileManager();
    const QString source = manager ? QString::fromStdWString(manager->path()) : QString();
    const QFileInfo info(recording);
    // Appending keeps the export apart from the sound being read: take.wav with the extension wav
    // becomes take.wav.wav, whereas replacing the suffix would name the source itself.
    if (!source.isEmpty() && source == recording && info.exists() && info.isWritable())
        return recording + QLatin1Char('.') + extension;
    return IO::replaceSuffix(recording, extension);
}

QString sessionFileName(FileSession* session, const QString& typedName, bool useRecordingName,
                        const QString& defaultExtension)
{
    if (useRecordingName)
        return recordingFileName(session, defaultExtension);
    // Whatever follows the last dot counts as a suffix, so take.1 stays as typed and take becomes
    // take.wav.
    if (QFileInfo(typedName).suffix().isEmpty() && !defaultExtension.isEmpty())
        return typedName + QLatin1Char('.') + defaultExtension;
    return typedName;
}

QString sessionFolder(FileSession* session, const QString& typedFolder, bool useRecordingFolder)
{
    // Without a session there is no recording to ask, so the typed folder is used even when the
    // recording's was wanted.
    if (!useRecordingFolder || !session)
        return QDir::toNativeSeparators(typedFolder);
    FileManager* manager = session->fileManager();
    const QString path = manager ? QString::fromStdWString(manager->path()) : QString();
    if (path.isEmpty())
        return QDir::toNativeSeparators(session->options().defaultRecordingFolder);
    return IO::absoluteFolderPath(path);
}

} // namespace ExportSessionNames
