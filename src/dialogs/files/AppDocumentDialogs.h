// The dialogs the document commands open, as the program offers them: the file format, the
// insert-silence, data-export and MIDI-export dialogs. The slider-frequency dialog and the
// save progress window are not offered yet, so their commands stay disabled. GUI thread only.
#pragma once

#include "views/commands/DocumentDialogs.h"

class AppDocumentDialogs : public DocumentDialogs
{
public:
    bool available(Dialog dialog) const override;
    void showFileFormatDialog(QWidget* parent, FileSession* session) override;
    void showInsertSilenceDialog(QWidget* parent, FileSession* session) override;
    std::optional<double> askSliderFrequency(QWidget* parent, FileSession* session, int slider) override;
    std::optional<QString> askMidiExportFile(QWidget* parent, FileSession* session) override;
    // Whether the engine's stored export settings can run without asking (the data hotkey).
    bool exportDataReady() override;
    void showExportDataDialog(QWidget* parent) override;
    std::unique_ptr<SaveProgress> beginSaveProgress(QWidget* parent, bool newName, const QString& fileName) override;
};
