#pragma once
// Naming of exported files and the two persistent export records: the spreadsheet export
// ("DataExport") and the screenshot export ("ImageExport"). A name is a folder (chosen, or the
// recording's own), a base name (typed, or the recording's), an optional time-range part and an
// extension. The records are plain values; the engine owns one of each. GUI thread.
//
// Paths use "/" and folders end with "/". The session-dependent helpers (a context taken from an
// open recording, the names the export dialogs show) live with the export processor.

#include "foundation/LoadableFromXML.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class ExportFileNames : public LoadableFromXML
{
public:
    // What an export needs to know of the current recording.
    class ExportContext
    {
    public:
        ExportContext() = default;
        // recordingName is the text before the first "." of the file name; the folder is the
        // path's absolute folder with a trailing "/", or fallbackFolder when the path has none.
        ExportContext(const QString& path, const QString& fallbackFolder);
        virtual ~ExportContext() = default;
        ExportContext(const ExportContext&) = default;
        ExportContext& operator=(const ExportContext&) = default;

        // Extra text of automatic names; none here.
        virtual QString extraNamePart() const { return QString(); }

        QString recordingFolder;
        QString recordingName;
    };

    ExportFileNames() = default;

    void readFromNode(AdvXMLParser::Element* element) override;
    void writeToNode(AdvXMLParser::Element* element) override;

    // Whether the names can be used without asking the user.
    virtual bool isValid() const;
    QString withDefaultExtension(const QString& name) const;
    QString typedFileName() const { return withDefaultExtension(baseName); }
    // The base name as the name field shows it: with the default extension.
    QString baseNameWithExtension() const { return typedFileName(); }
    void setBaseName(const QString& name) { baseName = withDefaultExtension(name); }
    void setExportPath(const QString& folder);

    QString baseNameFor(const ExportContext& context) const;
    QString folderFor(const ExportContext& context) const;
    QString fileNameFor(const ExportContext& context) const;
    QString filePathFor(const ExportContext& context) const;
    // Creates the folder of filePathFor; whether it exists and is writable.
    bool prepareFolderFor(const ExportContext& context) const;

    QString exportPath;
    QString baseName;
    QString defaultExtension;        // not stored
    QStringList acceptedExtensions;  // not stored
    bool makeNamesUnique = true;
    bool useRecordingFilename = true;
    bool useRecordingFolder = true;
};

namespace Options {

class ExportDataOptions : public ExportFileNames
{
public:
    // The naming context of one data export: the recording and the exported frame range.
    class ExportDataContext : public ExportFileNames::ExportContext
    {
    public:
        ExportDataContext() = default;
        ExportDataContext(const QString& path, const QString& fallbackFolder, int32_t rangeStart, int32_t rangeEnd,
                          int32_t samplingRate);

        int32_t rangeStart = 0;
        int32_t rangeEnd = 0;
        int32_t samplingRate = 0;
        double startSeconds = 0.0;
        double endSeconds = 0.0;
    };

    // Content bits.
    enum LongTermBits : int32_t
    {
        LongTermPitch = 1,
        LongTermVibrato = 2,
        LongTermMeanPitch = 32,
    };
    enum ShortTermBits : int32_t
    {
        ShortTermSpectrum = 1,
        ShortTermLtas = 2,
        ShortTermMarkerSpectra = 32,
        ShortTermEgg = 64,
        ShortTermStatistics = 512,
        ShortTermMarkerList = 1024,
        ShortTermSmoothedSpectra = 2048,
    };

    ExportDataOptions();

    std::wstring elementName() const override { return L"DataExport"; }
    void readFromNode(AdvXMLParser::Element* element) override;
    void writeToNode(AdvXMLParser::Element* element) override;

    // 0, 1 or 2; anything else leaves the format unchanged.
    void setNameFormat(int format);
    void clearContent() { longTermContent = 0; shortTermContent = 0; }
    bool hasContent() const { return useLongTermContent ? longTermContent != 0 : shortTermContent != 0; }
    bool isValid() const override;
    // "-start-end", "-middle" or "_1" by the name format; empty for the entire recording.
    QString timeRangeNamePart(int rangeStart, int rangeEnd, int samplingRate) const;
    // The workbook path (made unique; its folder created when missing) and, with saveAudio, the
    // WAV path beside it (else empty).
    void outputFileNames(const ExportDataContext& context, QString& spreadsheetPath, QString& audioPath) const;

    // Display name of a short-term bit (table indexed by bit number + 1; index 0 "Nothing").
    static QString shortTermContentName(int32_t bit);

    int32_t nameFormat = 2;
    bool useLongTermContent = true;
    int32_t longTermContent = 0;
    int32_t shortTermContent = 0;
    bool visibleFrequenciesOnly = true;
    bool addChart = true;
    bool chartsUseCurrentScaleRanges = true;
    int32_t chartSize = 0;
    bool saveAudio = false;
    bool joinAudio = false;
    int32_t longTermRange = 1;
    double longTermTimeResolution = 12.0;
};

class ImageExportOptions : public ExportFileNames
{
public:
    ImageExportOptions();

    std::wstring elementName() const override { return L"ImageExport"; }
    void readFromNode(AdvXMLParser::Element* element) override;
    void writeToNode(AdvXMLParser::Element* element) override;

    bool captureCursor = false;
    bool exportVideo = false;
    bool includeMenu = false;
    int32_t lastRequestedWidth = 0;
    int32_t lastRequestedHeight = 0;
    int32_t sourceMode = 0;
    uint32_t sourceWindows = 0;
    int32_t compressionLevel = 50;
};

} // namespace Options
