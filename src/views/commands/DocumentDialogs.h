// The dialogs that document commands open but that belong to the dialogs library above the views:
// the application installs one implementation at start-up. Until it does, or while it answers
// that a dialog is not available, the commands that need it stay disabled. GUI thread only.
#pragma once

#include <QString>

#include <memory>
#include <optional>

class FileSession;
class QWidget;
class WaveViewLoadListener;

// The progress window of a save; the save passes listener() to the session.
class SaveProgress
{
public:
    virtual ~SaveProgress() = default;
    // The listener the session reports to; owned by this object.
    virtual WaveViewLoadListener* listener() = 0;
    // The user pressed Cancel.
    virtual bool cancelled() = 0;
    virtual void close() = 0;
};

class DocumentDialogs
{
public:
    enum Dialog
    {
        FileFormat,
        InsertSilence,
        SetSliderFrequency,
        ExportMidi,
        ExportData,
    };

    virtual ~DocumentDialogs() = default;
    virtual bool available(Dialog dialog) const = 0;

    // Modal, on the session.
    virtual void showFileFormatDialog(QWidget* parent, FileSession* session) = 0;
    virtual void showInsertSilenceDialog(QWidget* parent, FileSession* session) = 0;
    // The frequency accepted for the slider; nothing when the dialog was cancelled.
    virtual std::optional<double> askSliderFrequency(QWidget* parent, FileSession* session, int slider) = 0;
    // The file name accepted in the MIDI export dialog; nothing when it was cancelled.
    virtual std::optional<QString> askMidiExportFile(QWidget* parent, FileSession* session) = 0;
    // The data-export options are complete enough for an export without the dialog.
    virtual bool exportDataReady() = 0;
    virtual void showExportDataDialog(QWidget* parent) = 0;
    // A progress window for saving fileName (newName: saving under a new name); may answer null,
    // then the save runs without one.
    virtual std::unique_ptr<SaveProgress> beginSaveProgress(QWidget* parent, bool newName,
                                                            const QString& fileName) = 0;
};

// The installed dialogs; null while none is installed. Not owned by the caller.
DocumentDialogs* documentDialogs();
// Installs (null removes) the dialogs; not owned.
void setDocumentDialogs(DocumentDialogs* dialogs);
