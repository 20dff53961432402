/*
 * Settles where an export goes: the file name and folder come either from the recording behind the
 * session or from what was typed. The recording's name is left to ExportDataProcessor, while typed
 * text is only completed.
 */
#include "export/data/ExportSessionNames.h"

#include "Engine/session/FileSession.h"
#include "Engine/storage/FileManager.h"
#include "export/data/ExportDataProcessor.h"
#include "foundation/IO.h"
#include "options/BrisantoGraphOptions.h"

#include <QDir>
#include <QFileInfo>

namespace ExportSessionNames {

QString recordingFileName(FileSession* session, const QString& extension)
{
    return ExportDataProcessor::exportRecordingFileName(session, extension);
}

QString sessionFileName(FileSession* session, const QString& typedName, bool useRecordingName,
                        const QString& defaultExtension)
{
    if (useRecordingName)
        return recordingFileName(session, defaultExtension);
    // Whatever follows the last dot counts as an extension: "take" with default "xlsx" becomes
    // "take.xlsx", but "take.1" stays as typed.
    if (QFileInfo(typedName).suffix().isEmpty() && !defaultExtension.isEmpty())
        return typedName + QLatin1Char('.') + defaultExtension;
    return typedName;
}

QString sessionFolder(FileSession* session, const QString& typedFolder, bool useRecordingFolder)
{
    if (!useRecordingFolder || !session)
        return QDir::toNativeSeparators(typedFolder);
    FileManager* manager = session->fileManager();
    const QString path = manager ? QString::fromStdWString(manager->path()) : QString();
    // A recording without a path falls back to the session's default folder.
    if (path.isEmpty())
        return QDir::toNativeSeparators(session->options().defaultRecordingFolder);
    return IO::absoluteFolderPath(path);
}

} // namespace ExportSessionNames
