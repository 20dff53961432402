#pragma once
// The names the export dialogs show for the current recording: the file name an export would
// take and the folder it would go to. GUI thread.

#include <QString>

class FileSession;

namespace ExportSessionNames {

// The recording's path with "." and the extension appended when the sound is read from the
// recording's own writable file, else the path with its extension replaced.
QString recordingFileName(FileSession* session, const QString& extension);
// With useRecordingName recordingFileName with the default extension; otherwise the typed name,
// with the default extension appended when it has none.
QString sessionFileName(FileSession* session, const QString& typedName, bool useRecordingName,
                        const QString& defaultExtension);
// With useRecordingFolder the folder of the recording's file (the options' default recording
// folder when it has none); otherwise the typed folder.
QString sessionFolder(FileSession* session, const QString& typedFolder, bool useRecordingFolder);

} // namespace ExportSessionNames
