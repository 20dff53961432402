#include "export/data/ExportDataProcessor.h"

#include "Engine/audio/AudioFormat.h"
#include "Engine/database/FileMarker.h"
#include "Engine/engine/AppEngine.h"
#include "Engine/engine/AppEngineImplementation.h"
#include "Engine/pitch/PitchCache.h"
#include "export/xlsx/ExportTable.h"
#include "options/LinLogConverter.h"
#include "Engine/readouts/AnalysisViewAdapter.h"
#include "Engine/readouts/AnalysisViewContext.h"
#include "Engine/readouts/AnalysisViewData.h"
#include "Engine/session/FileSession.h"
#include "Engine/storage/FileManager.h"
#include "foundation/FrameNumberFormatter.h"
#include "foundation/IO.h"
#include "foundation/Log.h"
#include "foundation/XmlWriter.h"
#include "options/BrisantoGraphOptions.h"

#include <sndfile.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <langinfo.h>
#include <locale.h>

namespace ExportDataProcessorDetail {

// Switches the calling thread to the user's locale for a moment (marker and range times are shown
// as the user reads them); other threads keep theirs.
class ScopedUserLocale
{
public:
    ScopedUserLocale()
    {
        userLocale = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
        if (userLocale)
            previous = uselocale(userLocale);
    }
    ~ScopedUserLocale()
    {
        if (userLocale) {
            uselocale(previous);
            freelocale(userLocale);
        }
    }
    ScopedUserLocale(const ScopedUserLocale&) = delete;
    ScopedUserLocale& operator=(const ScopedUserLocale&) = delete;

    // The user's decimal separator; the time formatter itself always writes a full stop.
    QString decimalPoint() const
    {
        const char* radix = userLocale ? nl_langinfo_l(RADIXCHAR, userLocale) : nullptr;
        return QString::fromUtf8(radix && *radix ? radix : ".");
    }

private:
    locale_t userLocale = static_cast<locale_t>(nullptr);
    locale_t previous = static_cast<locale_t>(nullptr);
};

std::string utf8(const QString& text)
{
    return text.toStdString();
}

std::string utf8(const std::wstring& text)
{
    return QString::fromStdWString(text).toStdString();
}

// Frames of sound copied per block, so a long recording never needs one huge buffer.
constexpr int kAudioBlockFrames = 65536;

} // namespace ExportDataProcessorDetail

using ExportDataProcessorDetail::utf8;

const char* HXException::what() const noexcept
{
    if (utf8.isEmpty())
        utf8 = text.toUtf8();
    return utf8.constData();
}

ExportDataProcessor::ExportDataProcessor(const Options::ExportDataOptions& exportOptions, FileSession* fileSession)
    : session(fileSession), options(exportOptions), context(contextFor(exportOptions, fileSession))
{
}

ExportDataProcessor::~ExportDataProcessor()
{
    // Only after a failure is a workbook still open: keep what was written up to then.
    closeWorkbook();
}

void ExportDataProcessor::setAnalysis(AnalysisViewAdapter* adapter, const AnalysisViewData* viewData)
{
    analysisAdapter = adapter;
    analysisData = viewData;
}

QString ExportDataProcessor::exportRecordingFileName(FileSession* session, const QString& extension)
{
    if (!session)
        return QString();
    const QString recording = QString::fromStdWString(session->fileName());
    FileManager* manager = session->fileManager();
    const QString source = manager ? QString::fromStdWString(manager->path()) : QString();
    const QFileInfo info(recording);
    if (!source.isEmpty() && source == recording && info.exists() && info.isWritable())
        return recording + QLatin1Char('.') + extension;
    return IO::replaceSuffix(recording, extension);
}

Options::ExportDataOptions::ExportDataContext ExportDataProcessor::contextFor(const Options::ExportDataOptions& options,
                                                                           FileSession* session)
{
    if (!session)
        return Options::ExportDataOptions::ExportDataContext();
    const std::pair<int, int> range = exportFrameRangeFor(options, session);
    Options::ExportDataOptions::ExportDataContext result(QString::fromStdWString(session->fileName()),
                                                         session->options().defaultRecordingFolder, range.first,
                                                         range.second, int32_t(session->samplingRate()));
    result.recordingName = exportRecordingFileName(session, QStringLiteral("xlsx"));
    return result;
}

std::pair<int, int> ExportDataProcessor::exportFrameRange() const
{
    return exportFrameRangeFor(options, session);
}

std::pair<int, int> ExportDataProcessor::exportFrameRangeFor(const Options::ExportDataOptions& options,
                                                             FileSession* session)
{
    if (!session)
        return {0, 0};
    if (!options.useLongTermContent)
        return {session->cursor(), session->cursor()};
    if (options.longTermRange == 0) {
        const FrameRange selection = session->selection();
        if (!selection.isEmpty())
            return {selection.start, selection.end};
    }
    if (options.longTermRange == 2) {
        FileManager* manager = session->fileManager();
        return {0, manager ? manager->frameCount() : 0};
    }
    const FrameRange visible = AppEngineImplementation::visibleRange(*session);
    return {visible.start, visible.end};
}

// ---- Formats

xlsxwriter::Format ExportDataProcessor::boldFormat()
{
    auto found = formatCache.find("bold");
    if (found != formatCache.end())
        return found->second;
    xlsxwriter::Format format = book.addFormat();
    if (!format.isNull())
        format.setBold();
    formatCache["bold"] = format;
    return format;
}

xlsxwriter::Format ExportDataProcessor::formatFor(const std::string& numberFormat)
{
    // Number formats are keyed by their text; "bold" is no number format, so the keys never meet.
    const std::string key = "#" + numberFormat;
    auto found = formatCache.find(key);
    if (found != formatCache.end())
        return found->second;
    xlsxwriter::Format format = book.addFormat();
    if (!format.isNull())
        format.setNumFormat(numberFormat);
    formatCache[key] = format;
    return format;
}

xlsxwriter::Format ExportDataProcessor::valueFormat(int kind)
{
    if (kind < 0 || kind > 7)
        return xlsxwriter::Format();
    const size_t k = size_t(kind);
    if (valueFormatMade[k])
        return valueFormats[k];
    xlsxwriter::Format format = book.addFormat();
    static const char* const numberFormats[8] = {
        nullptr, "#:  ", nullptr, "#.00 \"Hz\"", "#.0 \"Hz\"", "#.00 \"dB\"", "#.0 \"%\"", nullptr};
    if (!format.isNull()) {
        if (kind == 7)
            format.setNumFormat(QStringLiteral("\"%1\"# \"ct\"").arg(QChar(0x00B1)).toStdString());
        else if (numberFormats[k])
            format.setNumFormat(numberFormats[k]);
    }
    valueFormats[k] = format;
    valueFormatMade[k] = true;
    return format;
}

ExportDataProcessor::TimeFormats ExportDataProcessor::timeFormats(int displayType, double a, double b)
{
    TimeFormats result;
    switch (displayType) {
    case 0: {
        int decimals = 0;
        double span = std::fabs(a - b);
        if (span != 0.0) {
            while (span + 1e-8 < 1.0 && decimals < 20) {
                span *= 10.0;
                ++decimals;
            }
        }
        result.columnFormat = "0.000";
        result.axisFormat = "0." + std::string(size_t(std::min(decimals + 1, 3)), '0');
        result.unitText = QStringLiteral("s");
        break;
    }
    case 1:
        result.columnFormat = "[MM]:SS.000";
        result.axisFormat = "[MM]:SS";
        result.xIsTime = true;
        result.unitText = tr("m:s");
        break;
    case 2:
        result.columnFormat = "[HH]:MM:SS.000";
        result.axisFormat = "[HH]:MM:SS";
        result.xIsTime = true;
        result.unitText = tr("h:m:s");
        break;
    default:
        break;
    }
    return result;
}

// ---- Workbook

void ExportDataProcessor::openOutputFileName(const QString& path)
{
    logMessage(QStringLiteral("ExportDataProcessor::openOutputFileName '%1'").arg(path));
    if (path != workbookPath) {
        closeWorkbook();
        workbookPath = path;
    }
    if (book.isOpen())
        return;
    if (!IO::makeParentFolder(path, false))
        throw HXException(tr("The target file '%1' could not be created.").arg(path));
    if (!book.open(path.toStdString()))
        throw HXException(tr("The target file '%1' could not be created.").arg(path));
}

int ExportDataProcessor::closeWorkbook()
{
    int result = 0;
    if (book.isOpen()) {
        ScopedCLocale cLocale;
        result = book.close();
    }
    formatCache.clear();
    valueFormatMade.fill(false);
    return result;
}

xlsxwriter::Worksheet ExportDataProcessor::addSheet(const QString& title)
{
    const std::string name = xlsxwriter::sheetNameFromTitle(title);
    xlsxwriter::Worksheet sheet = book.addWorksheet(name);
    if (sheet.isNull())
        throw HXException(tr("The worksheet '%1' could not be added.").arg(QString::fromStdString(name)));
    return sheet;
}

QString ExportDataProcessor::timeText(double seconds, const QString& decimalPoint) const
{
    QString text = QString::fromStdWString(session->timeFormat().format(seconds, 3, true));
    return decimalPoint == QLatin1String(".") ? text : text.replace(QLatin1Char('.'), decimalPoint);
}

int ExportDataProcessor::writeHeader(xlsxwriter::Worksheet& sheet, const QString& title, bool includeEmpty)
{
    if (!session)
        return 0;
    const xlsxwriter::Format bold = boldFormat();
    sheet.writeString(0, 0, utf8(title), bold);
    sheet.writeString(1, 0, utf8(tr("Recording:")));
    sheet.writeString(1, 1, utf8(session->displayName()), bold);
    std::vector<const ExportTimeRange*> listed;
    for (const ExportTimeRange& range : ranges)
        if (includeEmpty || range.end > range.start)
            listed.push_back(&range);
    if (listed.empty())
        return 2;
    sheet.writeString(2, 0, utf8(listed.size() == 1 ? tr("Time range:") : tr("Time ranges:")));
    sheet.writeString(3, 0, utf8(tr("Start")));
    sheet.writeString(3, 1, utf8(tr("End")));
    sheet.writeString(3, 2, utf8(tr("Duration")));
    sheet.writeString(3, 3, utf8(tr("Description")));
    int row = 4;
    {
        ExportDataProcessorDetail::ScopedUserLocale userLocale;
        const QString point = userLocale.decimalPoint();
        for (const ExportTimeRange* range : listed) {
            sheet.writeString(row, 0, utf8(timeText(range->start, point)));
            if (range->end > range->start) {
                sheet.writeString(row, 1, utf8(timeText(range->end, point)));
                sheet.writeString(row, 2, utf8(timeText(range->end - range->start, point)));
            }
            sheet.writeString(row, 3, range->description, bold);
            ++row;
        }
    }
    return row;
}

// ---- The statistics read-outs' rows

void ExportDataProcessor::useItemList(int index)
{
    if (index < 0)
        return;
    if (size_t(index) >= groups.size())
        groups.resize(size_t(index) + 1);
    groups[size_t(index)].present = true;
}

void ExportDataProcessor::addItem(int index, const QByteArray& name, double value, int formatKind)
{
    useItemList(index);
    if (index < 0)
        return;
    groups[size_t(index)].rows.push_back(AnalysisRow{name.toStdString(), value, formatKind, std::string()});
}

// ---- run

void ExportDataProcessor::run()
{
    ScopedCLocale cLocale;
    if (!session)
        return;
    QString sheetPath;
    QString audioPath;
    options.outputFileNames(context, sheetPath, audioPath);
    openOutputFileName(sheetPath);
    if (options.useLongTermContent) {
        writeLongTermSheets();
    } else {
        const int32_t bits = options.shortTermContent;
        if (bits & Options::ExportDataOptions::ShortTermStatistics)
            writeAnalysisSheet();
        if (bits & Options::ExportDataOptions::ShortTermMarkerList)
            writeMarkersSheet();
    }
    if (options.saveAudio)
        saveAudio(audioPath);
    const int closed = closeWorkbook();
    if (closed != 0)
        throw xlsxwriter::LxwError(closed);
    if (showInFileManager)
        IO::showInExplorer(sheetPath);
}

void ExportDataProcessor::writeAnalysisSheet()
{
    ranges.clear();
    if (!analysisAdapter)
        return;
    const std::vector<AnalysisRangeRecord>& records = analysisAdapter->context().rangeRecords();
    std::vector<const AnalysisRangeRecord*> enabled;
    for (const AnalysisRangeRecord& record : records) {
        if (!record.used)
            continue;
        enabled.push_back(&record);
        ranges.push_back(ExportTimeRange{utf8(record.label()), record.start, record.end});
    }
    const uint32_t active = analysisData ? analysisData->activeTypes : 0u;
    xlsxwriter::Worksheet sheet;
    if (active & (AnalysisViewData::PitchBit | AnalysisViewData::VibratoBit))
        sheet = addSheet(tr("Analysis"));
    groups.clear();
    analysisAdapter->exportResults(nullptr, this);
    // Rows without a sheet to go to are dropped, never written to a missing worksheet.
    if (sheet.isNull() || groups.empty() || groups.size() != enabled.size())
        return;
    sheet.setColumn(0, 0, 18);
    sheet.setColumn(1, 2, 10);
    int row = writeHeader(sheet, tr("Analysis"), true) + 1;
    const xlsxwriter::Format bold = boldFormat();
    for (size_t i = 0; i < enabled.size(); ++i) {
        const AnalysisRangeRecord& record = *enabled[i];
        QString title = record.title.isEmpty() ? record.name : record.title;
        if (record.end > record.start)
            title += QStringLiteral(" (%1 - %2)").arg(record.startText, record.endText);
        sheet.writeString(row++, 0, utf8(title), bold);
        for (const AnalysisRow& item : groups[i].rows) {
            sheet.writeString(row, 0, item.label);
            if (!item.text.empty())
                sheet.writeString(row, 1, item.text);
            else if (item.value > 0.0)
                sheet.writeNumber(row, 1, item.value, valueFormat(item.formatKind));
            else
                sheet.writeString(row, 1, utf8(tr("n/a")));
            ++row;
        }
        ++row;
    }
}

void ExportDataProcessor::writeMarkersSheet()
{
    xlsxwriter::Worksheet sheet = addSheet(tr("Markers"));
    const xlsxwriter::Format bold = boldFormat();
    sheet.writeString(0, 0, utf8(tr("Start")), bold);
    sheet.writeString(0, 1, utf8(tr("End")), bold);
    sheet.writeString(0, 3, utf8(tr("Description")), bold);
    sheet.setColumn(0, 1, 13, formatFor("0.000"));
    sheet.setColumn(2, 2, 1);
    xlsxwriter::Format wrap = book.addFormat();
    if (!wrap.isNull())
        wrap.setTextWrap();
    const unsigned rate = session->samplingRate();
    const auto seconds = [rate](int frame) { return rate > 0 ? double(frame) / double(rate) : 0.0; };
    ExportDataProcessorDetail::ScopedUserLocale userLocale;
    const QString point = userLocale.decimalPoint();
    int row = 1;
    for (const FileMarker& marker : session->fileMarkers().markers) {
        sheet.writeString(row, 0, utf8(timeText(seconds(marker.range.start), point)));
        sheet.writeString(row, 1, utf8(timeText(seconds(marker.range.end), point)));
        sheet.writeString(row, 3, utf8(marker.text), wrap);
        ++row;
    }
}

void ExportDataProcessor::saveAudio(const QString& path)
{
    const std::pair<int, int> range = exportFrameRange();
    if (range.first >= range.second || path.isEmpty())
        return;
    FileManager* manager = session->fileManager();
    if (!manager)
        return;
    const int channels = std::max(manager->channelCount(), 1);
    SF_INFO info{};
    info.samplerate = int(session->samplingRate());
    info.channels = channels;
    switch (manager->audioFormat().bitDepthType) {
    case BitDepthType::Int24: info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24; break;
    case BitDepthType::Float32: info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT; break;
    default: info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16; break;
    }
    const QString failed = tr("The audio file '%1' could not be written.").arg(path);
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!file)
        throw HXException(failed);
    // Copied in bounded blocks and counted; a short write leaves no half file behind.
    std::vector<float> buffer(size_t(ExportDataProcessorDetail::kAudioBlockFrames) * size_t(channels));
    bool ok = true;
    for (int frame = range.first; ok && frame < range.second;) {
        const int count = std::min(ExportDataProcessorDetail::kAudioBlockFrames, range.second - frame);
        manager->readFrames(buffer.data(), frame, count, false, false);
        ok = sf_writef_float(file, buffer.data(), count) == count;
        frame += count;
    }
    ok = sf_close(file) == 0 && ok;
    if (!ok) {
        QFile::remove(path);
        throw HXException(failed);
    }
}

// ---- Long-term content

std::vector<ExportDataProcessor::PitchPoint> ExportDataProcessor::pitchPoints(const std::vector<float>& values,
                                                                              const std::vector<float>& steps,
                                                                              int first, int end)
{
    std::vector<PitchPoint> points;
    end = std::min(end, int(values.size()));
    int k = std::max(first, 0);
    while (k < end && values[size_t(k)] < 1.0f)
        ++k;
    if (k >= end)
        return points;
    int pending = k;
    bool firstStretch = true;
    for (++k; k < end; ++k) {
        const double s = values[size_t(k)];
        const double p = values[size_t(k - 1)];
        const double step = size_t(k) < steps.size() ? steps[size_t(k)] : 0.0;
        if (s > 1.0 && p > 1.0 && step < 800.0) {
            if (pending >= 0) {
                if (!firstStretch)
                    points.push_back(PitchPoint{pending - 1, 0.0});
                points.push_back(PitchPoint{pending, values[size_t(pending)]});
                pending = -1;
                firstStretch = false;
            }
            points.push_back(PitchPoint{k, s});
        } else {
            pending = s > 1.0 ? k : -1;
        }
    }
    return points;
}

void ExportDataProcessor::writeLongTermSheets()
{
    PitchCache* cache = session->pitchCache();
    if (!cache || !(options.longTermContent & Options::ExportDataOptions::LongTermPitch))
        return;
    const std::pair<int, int> range = exportFrameRange();
    PitchSliceMapping mapping;
    cache->sliceMapping(FrameRange(range.first, range.second), 1, &mapping, true);
    const PitchSliceTracks& tracks = cache->sliceTracks();
    // The curve needs a pitch of at least 1 Hz somewhere before the range's last slice.
    bool voiced = false;
    for (int k = mapping.firstSlice; k < mapping.endSlice - 1 && k < tracks.size(); ++k)
        voiced = voiced || tracks.pitch[size_t(k)] >= 1.0f;
    if (!voiced)
        return;

    const QString title = tr("Pitch");
    const std::string sheetName = xlsxwriter::sheetNameFromTitle(title);
    xlsxwriter::Worksheet sheet = addSheet(title);
    const int startRow = writeHeader(sheet, title, true) + 2;
    const TimeFormats formats =
        timeFormats(session->timeFormat().typeIndex(), mapping.startTime, mapping.endTime);

    ExportTable<double> table;
    table.xFormat = formats.columnFormat;
    table.xAxisFormat = formats.axisFormat;
    table.xIsTime = formats.xIsTime;
    table.headers = {utf8(tr("Time (%1)").arg(formats.unitText)), utf8(tr("Pitch") + QStringLiteral(" (Hz)"))};
    table.columns.resize(1);
    if (options.chartsUseCurrentScaleRanges) {
        table.xRange = {mapping.startTime, mapping.endTime};
        table.yMinimum = 0.0;
        AppEngineImplementation* impl = session->appEngine() ? session->appEngine()->implementation() : nullptr;
        const LinLogConverter& scale = impl ? impl->linLogConverter() : session->linLogConverter(0);
        table.yMaximum = scale.toValue(scale.pixelEnd());
        table.hasRanges = true;
    }
    const LinearMapping& toTime = mapping.toTime;
    for (const PitchPoint& point : pitchPoints(tracks.pitch, tracks.jump, mapping.firstSlice, mapping.endSlice)) {
        table.xValues.push_back((point.slice - toTime.centre) * toTime.pixelsPerValue + toTime.centrePixel);
        table.columns[0].push_back(point.value);
    }
    if (table.xValues.empty())
        return;
    const ExportChartOptions chart{options.addChart ? 1 : 0, options.chartSize, true, true};
    ExportTables::writeTablesSideBySide(book, std::vector<ExportTable<double>>{table}, chart, sheetName, &sheet,
                                        startRow);
}
