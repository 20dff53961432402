#include "dialogs/files/AppDocumentDialogs.h"

#include "dialogs/files/FileFormatDialog.h"
#include "dialogs/files/InsertSilenceDialog.h"
#include "widgets/Prompter.h"

bool AppDocumentDialogs::available(Dialog dialog) const
{
    return dialog == FileFormat || dialog == InsertSilence;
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
    (void)parent;
    (void)session;
    return std::nullopt;
}

std::unique_ptr<SaveProgress> AppDocumentDialogs::beginSaveProgress(QWidget* parent, bool newName,
                                                                    const QString& fileName)
{
    (void)parent;
    (void)newName;
    (void)fileName;
    return nullptr;
}
