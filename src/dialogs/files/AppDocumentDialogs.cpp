#include "dialogs/files/AppDocumentDialogs.h"

#include "dialogs/export/ExportDataDialog.h"
#include "dialogs/files/ExportMidiFileDialog.h"
#include "dialogs/files/FileFormatDialog.h"
#include "dialogs/files/InsertSilenceDialog.h"
#include "engine/control/facade/AppEngine.h"
#include "foundation/AppUiHooks.h"
#include "options/ExportOptions.h"
#include "widgets/Prompter.h"

bool AppDocumentDialogs::exportDataReady()
{
    AppEngine* engine = AppEngine::running();
    return engine && engine->exportDataOptions().isValid();
}

bool AppDocumentDialogs::available(Dialog dialog) const
{
    return dialog == FileFormat || dialog == InsertSilence || dialog == ExportData || dialog == ExportMidi;
}

void AppDocumentDialogs::showExportDataDialog(QWidget* parent)
{
    // The tool window belongs to the main window, whichever document asked for it.
    QWidget* mainWindow = appUiHooks() ? appUiHooks()->mainAppWindowWidget() : nullptr;
    ExportDataDialog::showExportDataDialog(mainWindow ? mainWindow : parent);
}

void AppDocumentDialogs::showFileFormatDialog(QWidget* parent, FileSession* session)
{
    if (!session)
        return;
    FileFormatDialog dialog(parent, session);
    prompter().runDialog(dialog);
}

void AppDocumentDialogs::showInsertSilenceDialog(QWidget* parent, FileSession* session)
{
    if (!session)
        return;
    InsertSilenceDialog dialog(session, parent);
    prompter().runDialog(dialog);
}

std::optional<double> AppDocumentDialogs::askSliderFrequency(QWidget* parent, FileSession* session, int slider)
{
    (void)parent;
    (void)session;
    (void)slider;
    return std::nullopt;
}

std::optional<QString> AppDocumentDialogs::askMidiExportFile(QWidget* parent, FileSession* session)
{
    // The dialog has no parent of its own; it stands over the active window.
    (void)parent;
    (void)session;
    ExportMidiFileDialog dialog;
    if (prompter().runDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.fileName();
}

std::unique_ptr<SaveProgress> AppDocumentDialogs::beginSaveProgress(QWidget* parent, bool newName,
                                                                    const QString& fileName)
{
    (void)parent;
    (void)newName;
    (void)fileName;
    return nullptr;
}
