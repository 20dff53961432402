#pragma once
// Writes the measured values of one recording into a spreadsheet workbook and, on request, the
// exported stretch of sound into a WAV file beside it. One processor per export: constructed,
// run once, destroyed. GUI thread.

#include "engine/control/readouts/AnalysisSources.h"
#include "export/xlsx/XlsxWriter.h"
#include "options/ExportOptions.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <array>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class AnalysisViewAdapter;
class AnalysisViewData;
class FileSession;
class PitchCurveProcessor;
struct PitchSliceMapping;

// The export's own failures (a folder that cannot be made, a sound file that cannot be written).
class HXException : public std::exception
{
public:
    explicit HXException(const QString& message) : text(message) {}
    const char* what() const noexcept override;
    QString message() const { return text; }

private:
    QString text;
    mutable QByteArray utf8;
};

class ExportDataProcessor : public AnalysisExportProcessor, public AnalysisExportWorkbook
{
    Q_DECLARE_TR_FUNCTIONS(ExportDataProcessor)
public:
    struct AnalysisRow
    {
        std::string label;
        double value = 0.0;
        int formatKind = 0;
        std::string text; // written instead of the value when not empty
    };
    struct AnalysisRowGroup
    {
        bool present = false;
        std::vector<AnalysisRow> rows;
    };
    struct ExportTimeRange
    {
        std::string description;
        double start = 0.0;
        double end = 0.0;
    };
    struct TimeFormats
    {
        std::string columnFormat;
        std::string axisFormat;
        bool xIsTime = false;
        QString unitText;
    };

    ExportDataProcessor(const Options::ExportDataOptions& options, FileSession* session);
    ~ExportDataProcessor() override;

    // The statistics panel whose read-outs add their rows and sheets; none: no "Analysis" sheet.
    void setAnalysis(AnalysisViewAdapter* adapter, const AnalysisViewData* viewData);
    // Whether the file manager is asked to show the workbook afterwards (the application option).
    void setShowInFileManager(bool show) { showInFileManager = show; }

    // The whole export. Throws xlsxwriter::LxwError or HXException when the export failed. A
    // chosen item that cannot be written (a short-term item without data, the sound of an empty
    // range) is left out: the workbook is written all the same, and the answer is a notice that
    // names each left-out item with the reason (empty when everything chosen was written).
    QString run();
    // Why the short-term item `bit` (statistics, LTAS, marker spectra, smoothed spectra) has
    // nothing to export from the session now; empty when it has data (and for every other bit).
    // analysis: the statistics panel's data, null when there is no panel. GUI thread.
    static QString missingShortTermData(int bit, FileSession* session, const AnalysisViewData* analysis);
    void openOutputFileName(const QString& path);
    // Why no sound file is written for the chosen range (the range is empty).
    QString audioRefusal() const;
    std::pair<int, int> exportFrameRange() const;
    static std::pair<int, int> exportFrameRangeFor(const Options::ExportDataOptions& options, FileSession* session);
    // The naming context the export uses (recording name with the workbook extension).
    static Options::ExportDataOptions::ExportDataContext contextFor(const Options::ExportDataOptions& options,
                                                                    FileSession* session);
    // The recording's path with "." and the extension appended when the sound is read from the
    // recording's own writable file, else the path with its extension replaced.
    static QString exportRecordingFileName(FileSession* session, const QString& extension);

    // For the sheets.
    xlsxwriter::Format boldXlsxFormat();
    xlsxwriter::Format xlsxFormatFor(const std::string& numberFormat);
    // kind 0..7; other kinds answer no format.
    xlsxwriter::Format valueXlsxFormat(int kind);
    int writeHeader(xlsxwriter::Worksheet& sheet, const QString& title, bool includeEmpty);
    static TimeFormats timeFormats(int displayType, double startSeconds, double endSeconds);
    xlsxwriter::Workbook& workbook() { return book; }
    std::vector<AnalysisRowGroup>& rowGroups() { return groups; }
    std::vector<ExportTimeRange>& timeRanges() { return ranges; }

    // The points of a pitch curve over slices [first, end): voiced stretches (a slice above 1 Hz
    // after another one, with a step below 800 cents), each later stretch preceded by a 0 point
    // that breaks the chart line. A voiced slice with no voiced neighbour after it is left out.
    struct PitchPoint
    {
        int slice = 0;
        double value = 0.0;
    };
    static std::vector<PitchPoint> pitchPoints(const std::vector<float>& values, const std::vector<float>& steps,
                                               int first, int end);

    // ---- AnalysisExportProcessor
    void useItemList(int index) override;
    void addItem(int index, const QByteArray& name, double value, int formatKind) override;

    // ---- AnalysisExportWorkbook: the read-outs' own sheets
    int addWorksheet(const QString& name) override;
    int addFormat(const AnalysisExportCellStyle& style) override;
    int boldFormat() override { return formatHandle(boldXlsxFormat()); }
    int valueFormat(int kind) override { return formatHandle(valueXlsxFormat(kind)); }
    int formatFor(const std::string& numberFormat) override { return formatHandle(xlsxFormatFor(numberFormat)); }
    int writeHeader(int sheet, const QString& title, bool includeEmpty) override;
    void writeString(int sheet, int row, int column, const std::string& text, int format) override;
    void writeNumber(int sheet, int row, int column, double value, int format) override;
    void writeRichString(int sheet, int row, int column, const std::vector<std::pair<std::string, int>>& fragments,
                         int cellFormat) override;
    void mergeRange(int sheet, int firstRow, int firstColumn, int lastRow, int lastColumn, const std::string& text,
                    int format) override;
    void setColumn(int sheet, int firstColumn, int lastColumn, double width, int format) override;

    // The vibrato rows of one walk over the result's points: (row, position in slices, value);
    // an empty row is left between stretches. Answers the first free row.
    struct VibratoRow
    {
        int row = 0;
        double position = 0.0;
        double value = 0.0;
    };
    struct VibratoPoints
    {
        std::vector<double> positions;
        std::vector<double> values;
        std::vector<double> boundaries;
    };
    static int vibratoRows(const VibratoPoints& points, int firstPoint, double endSlice, std::vector<VibratoRow>& rows);

    // The workbook's result code; 0 when none was open.
    int closeWorkbook();

private:
    void writeAnalysisSheet();
    void writeSpectrumSheet(bool current, bool average, bool markers, bool smoothed);
    void writeEggSheet();
    void writeMarkersSheet();
    void writeLongTermSheets();
    void writePitchSheet(const PitchSliceMapping& mapping, const std::vector<float>& pitch,
                         const std::vector<float>& meanPitch, const std::vector<float>& steps, bool withPitch,
                         bool withMean);
    void writeVibratoSheet(const PitchCurveProcessor& result, const PitchSliceMapping& mapping);
    int formatHandle(const xlsxwriter::Format& format);
    xlsxwriter::Format handleFormat(int handle) const;
    xlsxwriter::Worksheet handleSheet(int handle) const;
    void saveAudio(const QString& path);
    xlsxwriter::Worksheet addSheet(const QString& title);
    QString timeText(double seconds, const QString& decimalPoint) const;

    FileSession* session;
    Options::ExportDataOptions options;
    AnalysisViewAdapter* analysisAdapter = nullptr;
    const AnalysisViewData* analysisData = nullptr;
    bool showInFileManager = false;
    std::vector<AnalysisRowGroup> groups;
    std::vector<ExportTimeRange> ranges;
    QString workbookPath;
    Options::ExportDataOptions::ExportDataContext context;
    xlsxwriter::Workbook book;
    std::map<std::string, xlsxwriter::Format> formatCache;
    std::array<xlsxwriter::Format, 8> valueFormats;
    std::array<bool, 8> valueFormatMade{};
    // The handles the read-outs hold.
    std::vector<xlsxwriter::Format> handedFormats;
    std::vector<xlsxwriter::Worksheet> handedSheets;
};
