#pragma once
// Document dialogs that answer from fields and count what was opened. Installs itself for its
// lifetime.

#include "views/commands/DocumentDialogs.h"

#include <set>
#include <string>
#include <vector>

class FakeDocumentDialogs : public DocumentDialogs
{
public:
    FakeDocumentDialogs() { setDocumentDialogs(this); }
    ~FakeDocumentDialogs() override { setDocumentDialogs(nullptr); }

    std::set<Dialog> availableDialogs{FileFormat, InsertSilence, SetSliderFrequency, ExportMidi, ExportData};
    std::optional<double> sliderFrequency;
    std::optional<QString> midiFile;
    bool ready = true;
    std::vector<std::string> opened;

    bool available(Dialog dialog) const override { return availableDialogs.count(dialog) != 0; }
    void showFileFormatDialog(QWidget*, FileSession*) override { opened.push_back("fileFormat"); }
    void showInsertSilenceDialog(QWidget*, FileSession*) override { opened.push_back("insertSilence"); }
    std::optional<double> askSliderFrequency(QWidget*, FileSession*, int slider) override
    {
        opened.push_back("sliderFrequency " + std::to_string(slider));
        return sliderFrequency;
    }
    std::optional<QString> askMidiExportFile(QWidget*, FileSession*) override
    {
        opened.push_back("midiExport");
        return midiFile;
    }
    bool exportDataReady() override { return ready; }
    void showExportDataDialog(QWidget*) override { opened.push_back("exportData"); }
    std::unique_ptr<SaveProgress> beginSaveProgress(QWidget*, bool, const QString&) override { return nullptr; }
};
