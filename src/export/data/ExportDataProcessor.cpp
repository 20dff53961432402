/*
 * Writes the chosen analysis content of a session into one workbook and, if wanted, the sound of
 * the exported range into a WAV file. run drives it all: it resolves the paths, opens the
 * workbook, writes sheet after sheet, then the sound, and closes the workbook. Hard failures are
 * thrown, while content that is merely unavailable is collected and returned as text. The
 * statistics read-outs write through this same object, addressing sheets and formats by integer
 * handles. Formats and handles belong to the open workbook and are dropped when it closes.
 * setAnalysis has to come before run if statistics are wanted.
 */
#include "export/data/ExportDataProcessor.h"

#include "engine/store/audio/AudioFormat.h"
#include "engine/store/database/FileMarker.h"
#include "engine/signal/dsp/FrameRange.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "engine/signal/ltas/LTASManager.h"
#include "engine/signal/pitch/PitchCache.h"
#include "engine/signal/pitch/PitchCurve.h"
#include "engine/control/readouts/AnalysisViewAdapter.h"
#include "engine/control/readouts/AnalysisViewContext.h"
#include "engine/control/readouts/AnalysisViewData.h"
#include "engine/control/session/ExportSessionNames.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "engine/control/viewmodel/ShortTermWaveViewModel.h"
#include "export/xlsx/ExportTable.h"
#include "foundation/FrameNumberFormatter.h"
#include "foundation/IO.h"
#include "foundation/Log.h"
#include "foundation/XmlWriter.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/LinLogConverter.h"

#include <sndfile.h>

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStringList>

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
    // The empty name makes newlocale read the user's environment. If that fails the thread's
    // locale stays as it was, and the destructor then has nothing to undo.
    ScopedUserLocale()
    {
        userLocale = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
        if (userLocale)
            previous = uselocale(userLocale);
    }
    ~ScopedUserLocale()
    {
        // The previous locale goes back in force first, since a locale object must not be freed
        // while the thread still uses it.
        if (userLocale) {
            uselocale(previous);
            freelocale(userLocale);
        }
    }
    // A copy would restore and free the same locale a second time.
    ScopedUserLocale(const ScopedUserLocale&) = delete;
    ScopedUserLocale& operator=(const ScopedUserLocale&) = delete;

    // The user's decimal separator; the time formatter itself always writes a full stop.
    QString decimalPoint() const
    {
        // Falls back to a full stop when no locale could be made or its separator is empty; a
        // German locale gives a comma.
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

// The UTF-8 form is made on first use and kept in the exception object, so the returned pointer
// stays valid as long as that object does. A pointer into a local conversion would dangle on
// return.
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

// Both pointers are borrowed and must stay valid until run is done. Without an adapter
// writeAnalysisSheet makes no sheet; without view data no analysis type counts as active.
void ExportDataProcessor::setAnalysis(AnalysisViewAdapter* adapter, const AnalysisViewData* viewData)
{
    analysisAdapter = adapter;
    analysisData = viewData;
}

QString ExportDataProcessor::exportRecordingFileName(FileSession* session, const QString& extension)
{
    return ExportSessionNames::recordingFileName(session, extension);
}

// Gathers what the output paths are built from: the recording's path and default folder, the
// exported range and the rate. Without a session the context is a default one, and run then
// returns before using it.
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

// Gives a half-open frame range. Short-term content is taken at the cursor, so both ends are
// equal: a cursor at 5000 gives {5000, 5000}, which run and saveAudio treat as empty. For
// long-term content, range 0 is the selection, 2 the whole recording and other values the visible
// part.
std::pair<int, int> ExportDataProcessor::exportFrameRangeFor(const Options::ExportDataOptions& options,
                                                             FileSession* session)
{
    if (!session)
        return {0, 0};
    if (!options.useLongTermContent)
        return {session->cursor(), session->cursor()};
    if (options.longTermRange == 0) {
        // An empty selection does not end here: it falls through to the visible range below.
        const FrameRange selection = session->selection();
        if (!selection.isEmpty())
            return {selection.start, selection.end};
    }
    if (options.longTermRange == 2) {
        // Without a file manager the whole recording counts as zero frames, hence an empty range.
        FileManager* manager = session->fileManager();
        return {0, manager ? manager->frameCount() : 0};
    }
    const FrameRange visible = AppEngine::visibleRange(*session);
    return {visible.start, visible.end};
}

// ---- Formats

xlsxwriter::Format ExportDataProcessor::boldXlsxFormat()
{
    // A null format is cached as well, so a failed addFormat is not tried again for this workbook;
    // cells written with it just stay plain.
    auto found = formatCache.find("bold");
    if (found != formatCache.end())
        return found->second;
    xlsxwriter::Format format = book.addFormat();
    if (!format.isNull())
        format.setBold();
    formatCache["bold"] = format;
    return format;
}

xlsxwriter::Format ExportDataProcessor::xlsxFormatFor(const std::string& numberFormat)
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

xlsxwriter::Format ExportDataProcessor::valueXlsxFormat(int kind)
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
        // The plus-minus sign is built from its code point and encoded as UTF-8 at run time,
        // whatever encoding the source is compiled with; 25 shows as "±25 ct". The table entry for
        // this kind is therefore null.
        if (kind == 7)
            format.setNumFormat(QStringLiteral("\"%1\"# \"ct\"").arg(QChar(0x00B1)).toStdString());
        else if (numberFormats[k])
            format.setNumFormat(numberFormats[k]);
    }
    valueFormats[k] = format;
    valueFormatMade[k] = true;
    return format;
}

// Picks the cell format, axis format and unit for the session's time display. Types 1 and 2 are
// clock formats and set xIsTime, which tells callers to write date-time values instead of plain
// seconds. Other types beyond 0 leave the strings empty.
ExportDataProcessor::TimeFormats ExportDataProcessor::timeFormats(int displayType, double a, double b)
{
    TimeFormats result;
    switch (displayType) {
    case 0: {
        int decimals = 0;
        double span = std::fabs(a - b);
        // Counts the steps of ten that lift the span to 1, so that a short axis gets enough
        // decimals. A span of 0.5 needs one step and gives "0.00", 10 needs none and gives "0.0",
        // 0.05 needs two and gives "0.000", the most allowed. The small addend absorbs rounding
        // just below 1; the limit of 20 stops the loop for tiny spans.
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
    // May be called again with the same path, which keeps the open workbook. Another path closes
    // the current one first, since there is a single book and its cached formats cannot serve the
    // next.
    logMessage(QStringLiteral("ExportDataProcessor::openOutputFileName '%1'").arg(path));
    if (path != workbookPath) {
        closeWorkbook();
        workbookPath = path;
    }
    if (book.isOpen())
        return;
    // The folder has to exist before the workbook is opened in it; both failures reach the user as
    // the same message.
    if (!IO::makeParentFolder(path, false))
        throw HXException(tr("The target file '%1' could not be created.").arg(path));
    if (!book.open(path.toStdString()))
        throw HXException(tr("The target file '%1' could not be created.").arg(path));
}

// Returns the library's error code, 0 when all went well or no workbook was open, so a second call
// is harmless. run turns the code into an exception; the destructor ignores it, as it must not
// throw.
int ExportDataProcessor::closeWorkbook()
{
    int result = 0;
    if (book.isOpen()) {
        // Set here as well as in run, because the destructor calls this after run's own scope has
        // ended.
        ScopedCLocale cLocale;
        result = book.close();
    }
    // Formats and sheets handed out belong to the workbook just closed. Using one in the next
    // workbook would refer to objects that are gone, so caches and handles are emptied even if
    // nothing was open.
    formatCache.clear();
    valueFormatMade.fill(false);
    handedFormats.clear();
    handedSheets.clear();
    return result;
}

// For this class's own sheets, where a failure ends the export by exception. The read-outs go
// through addWorksheet instead, which answers -1.
xlsxwriter::Worksheet ExportDataProcessor::addSheet(const QString& title)
{
    const std::string name = xlsxwriter::sheetNameFromTitle(title);
    xlsxwriter::Worksheet sheet = book.addWorksheet(name);
    if (sheet.isNull())
        throw HXException(tr("The worksheet '%1' could not be added.").arg(QString::fromStdString(name)));
    return sheet;
}

// Needs a session. The formatter writes 1.250, and a user with a decimal comma gets 1,250.
QString ExportDataProcessor::timeText(double seconds, const QString& decimalPoint) const
{
    QString text = QString::fromStdWString(session->timeFormat().format(seconds, 3, true));
    return decimalPoint == QLatin1String(".") ? text : text.replace(QLatin1Char('.'), decimalPoint);
}

// Returns the first free row, from which callers place their content: 0 without a session, 2 if no
// range is listed, otherwise 4 plus the number of ranges, so 6 for two. The ranges come from
// writeAnalysisSheet, which run calls before the spectrum sheet, so that sheet's header lists them
// too. includeEmpty also admits ranges without length.
int ExportDataProcessor::writeHeader(xlsxwriter::Worksheet& sheet, const QString& title, bool includeEmpty)
{
    if (!session)
        return 0;
    const xlsxwriter::Format bold = boldXlsxFormat();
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
        // The block keeps the user's locale to the time texts alone; after it the thread is back
        // under the locale run has set.
        ExportDataProcessorDetail::ScopedUserLocale userLocale;
        const QString point = userLocale.decimalPoint();
        for (const ExportTimeRange* range : listed) {
            sheet.writeString(row, 0, utf8(timeText(range->start, point)));
            // A range without length is a single position: it shows its start, while end and
            // duration stay blank.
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
    // Makes the group at index exist. Groups are matched to the enabled ranges by position, so
    // index 2 on an empty list creates three groups, of which only the last is marked present. A
    // negative index is ignored.
    if (index < 0)
        return;
    if (size_t(index) >= groups.size())
        groups.resize(size_t(index) + 1);
    groups[size_t(index)].present = true;
}

// Relies on useItemList to have grown the list before it indexes it. The row's text stays empty,
// which makes writeAnalysisSheet show the number.
void ExportDataProcessor::addItem(int index, const QByteArray& name, double value, int formatKind)
{
    useItemList(index);
    if (index < 0)
        return;
    groups[size_t(index)].rows.push_back(AnalysisRow{name.toStdString(), value, formatKind, std::string()});
}

// ---- run

QString ExportDataProcessor::run()
{
    // Holds for the whole export; writeHeader switches away from it briefly for the time texts.
    ScopedCLocale cLocale;
    if (!session)
        return QString();
    QString sheetPath;
    QString audioPath;
    // Fills in both paths from the context taken at construction.
    options.outputFileNames(context, sheetPath, audioPath);
    openOutputFileName(sheetPath);
    // What was chosen but cannot be written; told to the user once the workbook is closed.
    QStringList refused;
    if (options.useLongTermContent) {
        writeLongTermSheets();
    } else {
        const int32_t bits = options.shortTermContent;
        using O = Options::ExportDataOptions;
        // These contents depend on what the views currently hold, so they can be missing. The
        // check only gathers messages for the user; which sheets are written is decided by the
        // bits below.
        for (const int bit : {int(O::ShortTermStatistics), int(O::ShortTermLtas), int(O::ShortTermMarkerSpectra),
                              int(O::ShortTermSmoothedSpectra)}) {
            if (!(bits & bit))
                continue;
            const QString missing = missingShortTermData(bit, session, analysisData);
            if (!missing.isEmpty()) {
                logWarning(QStringLiteral("Export Data: not exported: %1").arg(missing).toUtf8().constData());
                refused << QStringLiteral("%1: %2").arg(Options::ExportDataOptions::shortTermContentName(bit), missing);
            }
        }
        // Comes before the spectrum sheet because it fills the list of ranges that the sheet's
        // header shows.
        if (bits & O::ShortTermStatistics)
            writeAnalysisSheet();
        // The four spectrum contents share one sheet, so any of these bits leads to a single call.
        if (bits & (O::ShortTermSpectrum | O::ShortTermLtas | O::ShortTermMarkerSpectra | O::ShortTermSmoothedSpectra))
            writeSpectrumSheet(bits & O::ShortTermSpectrum, bits & O::ShortTermLtas, bits & O::ShortTermMarkerSpectra,
                               bits & O::ShortTermSmoothedSpectra);
        if (bits & O::ShortTermEgg)
            writeEggSheet();
        if (bits & O::ShortTermMarkerList)
            writeMarkersSheet();
    }
    if (options.saveAudio) {
        const std::pair<int, int> range = exportFrameRange();
        // Short-term content has equal range ends, so with it the sound always lands in the
        // refused list.
        if (range.first < range.second)
            saveAudio(audioPath);
        else
            refused << audioRefusal();
    }
    // Closed here and not left to the destructor, so that an error while writing the file reaches
    // the caller, and so that the workbook is complete before the file manager shows it.
    const int closed = closeWorkbook();
    if (closed != 0)
        throw xlsxwriter::LxwError(closed);
    if (showInFileManager)
        IO::showInExplorer(sheetPath);
    // An empty answer means that nothing was refused; otherwise the text names the file and lists
    // each refused content on its own line.
    if (refused.isEmpty())
        return QString();
    return tr("The workbook '%1' was written without:\n%2")
        .arg(QFileInfo(sheetPath).fileName(), refused.join(QLatin1Char('\n')));
}

QString ExportDataProcessor::audioRefusal() const
{
    return options.useLongTermContent
               ? tr("Audio: the exported time range is empty.")
               : tr("Audio: short-term content is taken at one time position, which holds no sound; export "
                    "long-term content to write the sound of a range.");
}

// Returns an empty text when the content is there, when there is no session, or when the bit is
// not one that can be missing. Otherwise it returns the reason to show the user.
QString ExportDataProcessor::missingShortTermData(int bit, FileSession* session, const AnalysisViewData* analysis)
{
    using O = Options::ExportDataOptions;
    if (!session)
        return QString();
    if (bit == O::ShortTermStatistics) {
        if (!analysis || analysis->activeTypes == 0)
            return tr("The Statistics panel shows no results: open it and choose what it analyses.");
        return QString();
    }
    if (bit == O::ShortTermSmoothedSpectra) {
        // The smoothed curve is the display buffer of the session's own spectrum, the same one
        // writeSpectrumSheet reads for its smoothed source.
        const SpectrumResult* front = session->spectrumModel().acquireFrontBuffer();
        if (!front || front->display.empty())
            return tr("The Short-term view shows no smoothed curve.");
        return QString();
    }
    if (bit != O::ShortTermLtas && bit != O::ShortTermMarkerSpectra)
        return QString();
    AppEngine* engine = session->appEngine();
    LTASManager* ltas = engine ? &engine->ltasManager() : nullptr;
    bool found = false;
    if (ltas) {
        // Found as the sheet finds them: the window's own selection job, or any marker job.
        QMutexLocker lock(&ltas->jobMutex());
        // Entry 0 is skipped, as in writeSpectrumSheet. The selection's job has marker id 0 and
        // must match both file and window, while a marker's job counts whatever its file. These
        // tests and those of the sheet have to change together, or the message would contradict
        // the workbook.
        for (int i = 1; i < ltas->readyJobCount() && !found; ++i) {
            const LTASJobPtr& job = ltas->readyJob(i);
            if (!job || job->removed || !job->model)
                continue;
            if (bit == O::ShortTermLtas)
                found = job->markerId == 0 && job->fileId == session->fileId() &&
                        job->windowSerial == session->windowSerialNumber();
            else
                found = job->markerId != 0;
        }
    }
    if (found)
        return QString();
    return bit == O::ShortTermLtas
               ? tr("No Long-Term Average Spectrum is shown for this window: turn it on in the Short-term view and "
                    "select a range.")
               : tr("No average spectrum of a checked marker is shown: turn on the Long-Term Average Spectrum and "
                    "check markers in the File/Marker List.");
}

void ExportDataProcessor::writeAnalysisSheet()
{
    // Cleared before the adapter is looked at, so that ranges of an earlier run do not appear in
    // later headers.
    ranges.clear();
    if (!analysisAdapter)
        return;
    const std::vector<AnalysisRangeRecord>& records = analysisAdapter->context().rangeRecords();
    // Holds pointers into the context's own records, in the same order as ranges. They are used
    // again after exportResults, so the records must stay in place until the sheet is done.
    std::vector<const AnalysisRangeRecord*> enabled;
    for (const AnalysisRangeRecord& record : records) {
        if (!record.used)
            continue;
        enabled.push_back(&record);
        ranges.push_back(ExportTimeRange{utf8(record.label()), record.start, record.end});
    }
    const uint32_t active = analysisData ? analysisData->activeTypes : 0u;
    xlsxwriter::Worksheet sheet;
    // Only pitch and vibrato deliver rows for this common sheet. With neither active the sheet
    // stays null, yet the read-outs are still called below.
    if (active & (AnalysisViewData::PitchBit | AnalysisViewData::VibratoBit))
        sheet = addSheet(tr("Analysis"));
    groups.clear();
    // The object is passed in both roles: it collects rows through useItemList and addItem, and it
    // is the workbook reached through handles. The groups must be empty before, since their number
    // is compared with that of the enabled ranges afterwards.
    analysisAdapter->exportResults(this, this);
    // Rows without a sheet to go to are dropped, never written to a missing worksheet.
    if (sheet.isNull() || groups.empty() || groups.size() != enabled.size())
        return;
    sheet.setColumn(0, 0, 18);
    sheet.setColumn(1, 2, 10);
    // The extra row leaves a blank line between the header and the first range.
    int row = writeHeader(sheet, tr("Analysis"), true) + 1;
    const xlsxwriter::Format bold = boldXlsxFormat();
    for (size_t i = 0; i < enabled.size(); ++i) {
        const AnalysisRangeRecord& record = *enabled[i];
        QString title = record.title.isEmpty() ? record.name : record.title;
        if (record.end > record.start)
            title += QStringLiteral(" (%1 - %2)").arg(record.startText, record.endText);
        sheet.writeString(row++, 0, utf8(title), bold);
        // A row's text wins over its number. A value that is not above zero, NaN included, is
        // shown as "n/a", so read-outs can pass 0 for a result they do not have.
        for (const AnalysisRow& item : groups[i].rows) {
            sheet.writeString(row, 0, item.label);
            if (!item.text.empty())
                sheet.writeString(row, 1, item.text);
            else if (item.value > 0.0)
                sheet.writeNumber(row, 1, item.value, valueXlsxFormat(item.formatKind));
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
    const xlsxwriter::Format bold = boldXlsxFormat();
    // A rate of 0 would divide by zero, so all times become 0 then. At 44100 Hz a marker from
    // frame 44100 to 88200 gives start 1, end 2 and duration 1.
    const unsigned rate = session->samplingRate();
    const auto seconds = [rate](int frame) { return rate > 0 ? double(frame) / double(rate) : 0.0; };
    // Times are numbers in the session's display style, so that they can be sorted and computed with.
    const TimeFormats formats = timeFormats(session->timeFormat().typeIndex(), 0.0, 1.0);
    // Display types for which timeFormats has no format fall back to plain seconds, with the
    // matching unit in the headings.
    const xlsxwriter::Format timeFormat = xlsxFormatFor(formats.columnFormat.empty() ? "0.000" : formats.columnFormat);
    const QString unit = formats.unitText.isEmpty() ? QStringLiteral("s") : formats.unitText;
    sheet.writeString(0, 0, utf8(tr("Start (%1)").arg(unit)), bold);
    sheet.writeString(0, 1, utf8(tr("End (%1)").arg(unit)), bold);
    sheet.writeString(0, 2, utf8(tr("Duration (%1)").arg(unit)), bold);
    sheet.writeString(0, 3, utf8(tr("Description")), bold);
    sheet.setColumn(0, 2, 13, timeFormat);
    xlsxwriter::Format wrap = book.addFormat();
    if (!wrap.isNull())
        wrap.setTextWrap();
    // Spreadsheets count time in days: 90 written as a plain number under a clock format would
    // mean 90 days. Clock formats therefore get a date-time value, and only the seconds format
    // gets the number itself.
    auto writeTime = [&](int row, int column, double value) {
        if (formats.xIsTime)
            sheet.writeDateTime(row, column, ExportTables::secondsAsTimeOfDay(value), timeFormat);
        else
            sheet.writeNumber(row, column, value, timeFormat);
    };
    int row = 1;
    for (const FileMarker& marker : session->fileMarkers().markers) {
        const double start = seconds(marker.range.start);
        const double end = seconds(marker.range.end);
        writeTime(row, 0, start);
        writeTime(row, 1, end);
        // A marker whose end lies before its start shows a duration of 0, not a negative time,
        // which a clock format cannot display.
        writeTime(row, 2, std::max(end - start, 0.0));
        sheet.writeString(row, 3, utf8(marker.text), wrap);
        ++row;
    }
}

// Writes the half-open range [first, second). An empty range, an empty path or a missing file
// manager leaves no file and raises no error; run has already reported the empty range. Failing to
// open, write or close throws.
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
    // The WAV keeps the recording's own sample format; types other than 24-bit and float are
    // written as 16-bit. Samples are passed as floats in each case and libsndfile converts them.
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
        // A range of 150000 frames is copied as 65536, 65536 and 18928.
        const int count = std::min(ExportDataProcessorDetail::kAudioBlockFrames, range.second - frame);
        manager->readFrames(buffer.data(), frame, count, false, false);
        ok = sf_writef_float(file, buffer.data(), count) == count;
        frame += count;
    }
    // sf_close stands first so that it runs even after a failed write; with the operands swapped
    // the file would still be open when it is removed below. An error on closing also counts as a
    // failed write.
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
    // Turns one value per slice into the points of a chart line. Slices without pitch are left
    // out, and a point at 0 separates the stretches. Values 0, 200, 202, 0, 210, 212 with small
    // steps give slice 1: 200, 2: 202, 3: 0, 4: 210, 5: 212.
    std::vector<PitchPoint> points;
    end = std::min(end, int(values.size()));
    int k = std::max(first, 0);
    while (k < end && values[size_t(k)] < 1.0f)
        ++k;
    if (k >= end)
        return points;
    // The slice that may begin a stretch, or -1. It is written only once its successor has joined
    // it, so a single voiced slice between two gaps never appears.
    int pending = k;
    bool firstStretch = true;
    for (++k; k < end; ++k) {
        const double s = values[size_t(k)];
        const double p = values[size_t(k - 1)];
        // A slice beyond the list of steps counts as having no jump.
        const double step = size_t(k) < steps.size() ? steps[size_t(k)] : 0.0;
        // Both neighbours must be voiced and the step between them below 800. A larger step ends
        // the stretch although the pitch goes on, and this slice becomes the candidate for the
        // next one.
        if (s > 1.0 && p > 1.0 && step < 800.0) {
            if (pending >= 0) {
                // The separating zero lies one slice before the new stretch. After a gap that is
                // an empty slice; after a jump it is the last slice of the old stretch, which then
                // has its value followed by 0.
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


// ---- The workbook as the statistics read-outs see it

int ExportDataProcessor::formatHandle(const xlsxwriter::Format& format)
{
    // A handle is the index in the list of formats, valid until closeWorkbook empties it; -1
    // stands for no format.
    if (format.isNull())
        return -1;
    handedFormats.push_back(format);
    return int(handedFormats.size()) - 1;
}

// An unknown handle or -1 gives a null format, so the read-outs can write plain cells without a
// special case.
xlsxwriter::Format ExportDataProcessor::handleFormat(int handle) const
{
    return handle >= 0 && size_t(handle) < handedFormats.size() ? handedFormats[size_t(handle)] : xlsxwriter::Format();
}

// An unknown handle gives a null sheet, which the writing methods below check for and then do
// nothing. A read-out whose addWorksheet failed can thus go on writing without effect.
xlsxwriter::Worksheet ExportDataProcessor::handleSheet(int handle) const
{
    return handle >= 0 && size_t(handle) < handedSheets.size() ? handedSheets[size_t(handle)] : xlsxwriter::Worksheet();
}

int ExportDataProcessor::addWorksheet(const QString& name)
{
    // The read-outs' names keep their blanks; only what a sheet name cannot hold is replaced.
    QString valid = name;
    // Replaces one character by one, so the length stays the same: "A/B: C?" becomes "A_B_ C_".
    for (QChar& c : valid)
        if (QStringLiteral("[]:*?/\\").contains(c))
            c = QLatin1Char('_');
    // Excel allows at most 31 characters in a sheet name.
    valid = valid.left(31);
    const xlsxwriter::Worksheet sheet = book.addWorksheet(utf8(valid));
    if (sheet.isNull())
        return -1;
    handedSheets.push_back(sheet);
    return int(handedSheets.size()) - 1;
}

// Makes a new format on each call, without the cache, so a read-out should keep the handle for
// cells of the same style.
int ExportDataProcessor::addFormat(const AnalysisExportCellStyle& style)
{
    xlsxwriter::Format format = book.addFormat();
    if (format.isNull())
        return -1;
    if (style.bold)
        format.setBold();
    if (style.italic)
        format.setItalic();
    if (style.subscript)
        format.setFontScript(2);
    if (style.alignRight)
        format.setAlign(3);
    // Colours are RGB numbers and a negative one means not set; 0 is black and has to be applied.
    if (style.background >= 0)
        format.setBgColor(uint32_t(style.background));
    if (style.fontColour >= 0)
        format.setFontColor(uint32_t(style.fontColour));
    if (!style.numberFormat.empty())
        format.setNumFormat(style.numberFormat);
    return formatHandle(format);
}

// Returns the first free row like the sheet version, or 0 for an unknown handle.
int ExportDataProcessor::writeHeader(int sheet, const QString& title, bool includeEmpty)
{
    xlsxwriter::Worksheet target = handleSheet(sheet);
    return target.isNull() ? 0 : writeHeader(target, title, includeEmpty);
}

void ExportDataProcessor::writeString(int sheet, int row, int column, const std::string& text, int format)
{
    xlsxwriter::Worksheet target = handleSheet(sheet);
    if (!target.isNull())
        target.writeString(row, column, text, handleFormat(format));
}

void ExportDataProcessor::writeNumber(int sheet, int row, int column, double value, int format)
{
    xlsxwriter::Worksheet target = handleSheet(sheet);
    if (!target.isNull())
        target.writeNumber(row, column, value, handleFormat(format));
}

// Each fragment brings a handle for its own font, while cellFormat applies to the cell as a whole.
void ExportDataProcessor::writeRichString(int sheet, int row, int column,
                                          const std::vector<std::pair<std::string, int>>& fragments, int cellFormat)
{
    xlsxwriter::Worksheet target = handleSheet(sheet);
    if (target.isNull())
        return;
    std::vector<xlsxwriter::RichStringPart> parts;
    for (const auto& [text, format] : fragments)
        parts.push_back(xlsxwriter::RichStringPart{text, handleFormat(format)});
    target.writeRichString(row, column, parts, handleFormat(cellFormat));
}

void ExportDataProcessor::mergeRange(int sheet, int firstRow, int firstColumn, int lastRow, int lastColumn,
                                     const std::string& text, int format)
{
    xlsxwriter::Worksheet target = handleSheet(sheet);
    if (!target.isNull())
        target.mergeRange(firstRow, firstColumn, lastRow, lastColumn, text, handleFormat(format));
}

void ExportDataProcessor::setColumn(int sheet, int firstColumn, int lastColumn, double width, int format)
{
    xlsxwriter::Worksheet target = handleSheet(sheet);
    if (!target.isNull())
        target.setColumn(firstColumn, lastColumn, width, handleFormat(format));
}

// ---- Spectra

void ExportDataProcessor::writeSpectrumSheet(bool current, bool average, bool markers, bool smoothed)
{
    // One curve to export. All curves are gathered first, then sorted into tables by sampling
    // rate, and finally written side by side on one sheet. The model is borrowed: one that belongs
    // to an average-spectrum job may be used only while the job mutex is held. smoothed chooses
    // the display buffer instead of the raw spectrum.
    struct Source
    {
        std::string name;
        FreqViewModelSpectrum* model = nullptr;
        bool smoothed = false;
        double rate = 0.0;
    };
    FreqViewModelSpectrum& own = session->spectrumModel();
    // The spectrum's own rate is preferred; the session's stands in while the model has none.
    const double ownRate = own.sampleRate > 0.0 ? own.sampleRate : double(session->samplingRate());
    std::vector<Source> sources;
    if (current)
        sources.push_back(Source{utf8(tr("Spectrum")), &own, false, ownRate});
    if (smoothed)
        sources.push_back(Source{utf8(tr("Smoothed") + QLatin1Char(' ') + tr("Spectrum")), &own, true, ownRate});
    QString title = tr("Spectrum");

    const Options::AnalyzerData& analysis = session->options().analyzerData;
    AppEngine* engine = session->appEngine();
    const bool logX = engine && engine->hasImplementation() && engine->linLogConverter().scaleMode() == 1;

    std::vector<ExportTable<double>> tables;
    // Leads from a rate, cut to whole hertz, to its table. Curves at 44100 Hz share one table and
    // its frequency column, while a marker's spectrum at 48000 Hz gets a table of its own beside
    // it.
    std::map<int, size_t> tableOfRate;
    {
        // The worker replaces its entries: sources and tables are taken while it is held.
        LTASManager* ltas = engine ? &engine->ltasManager() : nullptr;
        // Without an engine the locker gets a null pointer, which QMutexLocker accepts and then
        // locks nothing.
        QMutexLocker lock(ltas ? &ltas->jobMutex() : nullptr);
        if (ltas && (average || markers)) {
            for (int i = 1; i < ltas->readyJobCount(); ++i) {
                const LTASJobPtr& job = ltas->readyJob(i);
                if (!job || job->removed || !job->model)
                    continue;
                const double rate = job->model->sampleRate > 0.0 ? job->model->sampleRate : double(job->sampleRate);
                // Marker id 0 is the average over the selection, which may belong to another file
                // or window; only this window's is taken. Markers are taken from all jobs in the
                // list.
                if (job->markerId == 0) {
                    if (!average || job->fileId != session->fileId() ||
                        job->windowSerial != session->windowSerialNumber())
                        continue;
                    sources.push_back(Source{utf8(tr("Average Spectrum")), job->model.get(), false, rate});
                    title = tr("Average Spectrum");
                } else if (markers) {
                    sources.push_back(Source{utf8(job->name), job->model.get(), false, rate});
                    title = tr("Average Spectrum");
                }
            }
        }
        for (const Source& source : sources) {
            // A source without values or with an unknown rate is passed over, so fewer curves than
            // sources can reach the sheet.
            const SpectrumResult* front = source.model->acquireFrontBuffer();
            const FloatVector* values = front ? (source.smoothed ? &front->display : &front->spectrum) : nullptr;
            if (!values || values->empty() || source.rate <= 0.0)
                continue;
            const int n = int(values->size());
            const int rate = int(source.rate);
            auto found = tableOfRate.find(rate);
            const bool isNew = found == tableOfRate.end();
            if (isNew) {
                found = tableOfRate.emplace(rate, tables.size()).first;
                tables.emplace_back();
                // The first table titles the chart; the others keep the sheet name.
                if (tables.size() == 1)
                    tables.back().title = utf8(title);
            }
            // Taken only after a new table has been appended, since growing the vector would
            // invalidate the reference.
            ExportTable<double>& table = tables[found->second];
            if (options.chartsUseCurrentScaleRanges) {
                // The chart's level axis follows the colour map: a top of 0 dB and a range of 100
                // dB give -100 to 0.
                table.yMinimum = analysis.colorMapTop - analysis.colorMapRange;
                table.yMaximum = analysis.colorMapTop;
                table.logX = logX;
                table.hasRanges = true;
            }
            // Bin i lies at i * rate / (2 n) Hz, as in the views.
            const double binWidth = source.rate / (2.0 * n);
            // The exported bins are the half-open range from v to e, at first the whole spectrum.
            int v = 0;
            int e = n;
            if (options.visibleFrequenciesOnly) {
                // The bins the session's frequency views show at this rate. A window whose panes
                // were never laid out has no table yet and shows no range to cut to.
                const BinToRowMap& shown = session->drawTable(rate);
                if (shown.rows > 0 && shown.fixedCount == 0 && !shown.rowOfBin.empty()) {
                    // The upper end is always cut to what is visible, the lower end only when the
                    // chart takes over the current scale; otherwise the table starts at bin 0.
                    // Clamping against n and then e keeps the range valid if the draw table was
                    // made for another number of bins.
                    e = std::clamp(int(shown.lastBin), 0, n);
                    if (options.chartsUseCurrentScaleRanges)
                        v = std::clamp(int(shown.firstBin), 0, e);
                }
            }
            std::vector<double> column;
            column.reserve(size_t(std::max(e - v, 0)));
            for (int i = v; i < e; ++i)
                column.push_back(double((*values)[size_t(i)]));
            if (isNew) {
                table.yAxisTitle = utf8(tr("Intensity (dB)"));
                table.headers = {utf8(tr("Frequency (Hz)")), utf8(tr("Intensity (dB)"))};
                table.resize(1, e - v, true);
                // The frequency keeps the bin's true number i, while the row counts from 0, so a
                // table cut at the lower end still starts at the right frequency.
                for (int i = v; i < e; ++i)
                    table.xValues[size_t(i - v)] = i * binWidth;
                table.columns[0] = std::move(column);
                table.headers[1] = source.name + " (dB)";
            } else {
                table.headers.push_back(source.name + " (dB)");
                table.columns.push_back(std::move(column));
            }
        }
    }
    const std::string sheetName = xlsxwriter::sheetNameFromTitle(title);
    xlsxwriter::Worksheet sheet = addSheet(title);
    // The header and two blank rows come first: with no ranges listed it returns 2 and the tables
    // start at row 4. Sheet and header are written even if no curve was found; the chart is then
    // left out.
    const int startRow = writeHeader(sheet, tr("Spectrum"), true) + 2;
    const ExportChartOptions chart{options.addChart && !tables.empty() ? 1 : 0, options.chartSize, false, true};
    ExportTables::writeTablesSideBySide(book, tables, chart, sheetName, &sheet, startRow);
}

// ---- The glottal cycle

void ExportDataProcessor::writeEggSheet()
{
    // Writes the glottal cycle shown in the short-term view as three columns. Without a model
    // there is no sheet; without a detected cycle the sheet holds just its headings.
    ShortTermWaveViewModel2* model = session->shortTermWaveViewModel();
    if (!model)
        return;
    xlsxwriter::Worksheet sheet = addSheet(QStringLiteral("EGG"));
    const xlsxwriter::Format five = xlsxFormatFor("0.00000");
    sheet.writeString(0, 0, "intra-cycle time");
    sheet.writeString(0, 1, "EGG");
    sheet.writeString(0, 2, "dEGG");
    // Brings the cycle and both curves up to date; length, start and arrays must be read only
    // after it.
    model->update();
    if (model->cycleLength() <= 0)
        return;
    const FloatVector& egg = model->eggSmoothed();
    const FloatVector& degg = model->eggDerivative();
    const int first = model->displayStart();
    // Limited by what both arrays hold from the first sample on, so neither is read past its end.
    // A start beyond an array makes this negative and the loop is skipped.
    const int n = std::min({model->displayLength(), int(egg.size()) - first, int(degg.size()) - first});
    for (int i = 1; i <= n; ++i) {
        const size_t s = size_t(first + i - 1);
        // Time runs from 0 to 1 across the cycle: five samples give 0, 0.25, 0.5, 0.75 and 1. A
        // single sample gets 0, as the division would be by zero.
        sheet.writeNumber(i, 0, n > 1 ? double(i - 1) / double(n - 1) : 0.0, five);
        sheet.writeNumber(i, 1, egg[s], five);
        sheet.writeNumber(i, 2, degg[s], five);
    }
}

// ---- Long-term content

void ExportDataProcessor::writeLongTermSheets()
{
    using O = Options::ExportDataOptions;
    // Prepares what the pitch and vibrato sheets share: the range as slices, the pitch track and
    // its mean. Without a pitch cache, or with none of the three contents chosen, no sheet is
    // made.
    PitchCache* cache = session->pitchCache();
    bool withPitch = options.longTermContent & O::LongTermPitch;
    bool withMean = options.longTermContent & O::LongTermMeanPitch;
    bool withVibrato = options.longTermContent & O::LongTermVibrato;
    if (!cache || !(withPitch || withMean || withVibrato))
        return;
    const std::pair<int, int> range = exportFrameRange();
    PitchSliceMapping mapping;
    // Fills the mapping on which everything below depends: the slice range, its start and end
    // time, and the first vibrato cycle.
    cache->sliceMapping(FrameRange(range.first, range.second), 1, &mapping, true);
    const PitchSliceTracks& tracks = cache->sliceTracks();
    // The mean pitch is the vibrato analysis' centred moving mean of the pitch, slice by slice.
    std::vector<float> meanPitch = cache->curveProcessor().smoothed;
    // A mean curve shorter than the pitch is filled up with zeros, which count as unvoiced. The
    // vector is a copy, so the processor's own curve keeps its length.
    meanPitch.resize(tracks.pitch.size(), 0.0f);
    // A curve needs a value of at least 1 Hz somewhere before the range's last slice.
    auto voiced = [&](const std::vector<float>& values) {
        for (int k = std::max(mapping.firstSlice, 0); k < mapping.endSlice - 1 && k < int(values.size()); ++k)
            if (values[size_t(k)] >= 1.0f)
                return true;
        return false;
    };
    const bool pitchVoiced = voiced(tracks.pitch);
    const bool meanVoiced = voiced(meanPitch);
    // Content that was chosen but has no voiced slice in the range gets no sheet. Vibrato needs
    // both curves, since it is measured around the mean.
    withPitch = withPitch && pitchVoiced;
    withMean = withMean && meanVoiced;
    withVibrato = withVibrato && pitchVoiced && meanVoiced;
    if (withPitch || withMean)
        writePitchSheet(mapping, tracks.pitch, meanPitch, tracks.jump, withPitch, withMean);
    if (withVibrato && mapping.firstSlice < mapping.endSlice) {
        // Must run before the sheet is written: it puts the rates, extents and statistics for this
        // range into the curve processor that writeVibratoSheet reads.
        cache->analyseVibratoMapped(mapping);
        writeVibratoSheet(cache->curveProcessor(), mapping);
    }
}

namespace ExportDataProcessorDetail {

// Here the mapping's pixel side is time: pixelsPerValue is seconds per slice and centrePixel the
// time at the centre slice. With centre 100, 0.01 s per slice and 2 s at the centre, position 150
// is 2.5 s. Positions may be fractional, as cycle borders fall between slices.
double sliceSeconds(const PitchSliceMapping& mapping, double position)
{
    const LinearMapping& toTime = mapping.toTime;
    return (position - toTime.centre) * toTime.pixelsPerValue + toTime.centrePixel;
}

} // namespace ExportDataProcessorDetail

// Each curve gets a table with its own time column, because pitchPoints leaves out different
// slices for the pitch and for its mean. The tables then stand side by side under a common header
// and feed one chart.
void ExportDataProcessor::writePitchSheet(const PitchSliceMapping& mapping, const std::vector<float>& pitch,
                                          const std::vector<float>& meanPitch, const std::vector<float>& steps,
                                          bool withPitch, bool withMean)
{
    const QString title = withPitch && withMean ? tr("%1, %2").arg(tr("Pitch"), tr("Mean Pitch"))
                                                : (withPitch ? tr("Pitch") : tr("Mean Pitch"));
    const std::string sheetName = xlsxwriter::sheetNameFromTitle(title);
    xlsxwriter::Worksheet sheet = addSheet(title);
    const int startRow = writeHeader(sheet, title, true) + 2;
    const TimeFormats formats = timeFormats(session->timeFormat().typeIndex(), mapping.startTime, mapping.endTime);
    double yMaximum = 0.0;
    if (options.chartsUseCurrentScaleRanges) {
        AppEngine* engine = session->appEngine();
        const LinLogConverter& scale = engine && engine->hasImplementation() ? engine->linLogConverter()
                                                                              : session->linLogConverter(0);
        // The upper end of the frequency scale now in use becomes the top of the chart, taken from
        // the engine when it is running and otherwise from the session.
        yMaximum = scale.toValue(scale.pixelEnd());
    }
    std::vector<ExportTable<double>> tables;
    auto addCurve = [&](const QString& name, const std::vector<float>& values) {
        ExportTable<double> table;
        table.xFormat = formats.columnFormat;
        table.xAxisFormat = formats.axisFormat;
        table.xIsTime = formats.xIsTime;
        table.headers = {utf8(tr("Time (%1)").arg(formats.unitText)), utf8(name + QStringLiteral(" (Hz)"))};
        table.columns.resize(1);
        if (options.chartsUseCurrentScaleRanges) {
            table.xRange = {mapping.startTime, mapping.endTime};
            table.yMinimum = 0.0;
            table.yMaximum = yMaximum;
            table.hasRanges = true;
        }
        for (const PitchPoint& point : pitchPoints(values, steps, mapping.firstSlice, mapping.endSlice)) {
            table.xValues.push_back(ExportDataProcessorDetail::sliceSeconds(mapping, point.slice));
            table.columns[0].push_back(point.value);
        }
        // A curve left without points, for instance one with only isolated voiced slices, adds no
        // table.
        if (!table.xValues.empty())
            tables.push_back(std::move(table));
    };
    if (withPitch)
        addCurve(tr("Pitch"), pitch);
    if (withMean)
        addCurve(tr("Mean Pitch"), meanPitch);
    const ExportChartOptions chart{options.addChart && !tables.empty() ? 1 : 0, options.chartSize, true, true};
    ExportTables::writeTablesSideBySide(book, tables, chart, sheetName, &sheet, startRow);
}

// Turns cycle values into sheet rows and returns the row after the last one. Each stretch of
// positive values is widened to whole cycles at both ends, and an empty row separates stretches.
// Positions 10, 20, 30 with values 5, 6, 0 and boundaries 4, 9, 14, 19, 24 give row 1: 4, 5; row
// 2: 20, 6; row 3: 24, 6. The result is 4, and a next stretch would start at row 5.
int ExportDataProcessor::vibratoRows(const VibratoPoints& points, int firstPoint, double endSlice,
                                     std::vector<VibratoRow>& rows)
{
    const std::vector<double>& b = points.boundaries;
    // The boundary one before / after the one nearest t; the fallback at the list's ends.
    auto before = [&](double t, double fallback) {
        const int n = PitchCurveProcessor::nearestIndex(b, t);
        return n > 0 ? b[size_t(n) - 1] : fallback;
    };
    auto after = [&](double t, double fallback) {
        const int n = PitchCurveProcessor::nearestIndex(b, t);
        return size_t(n) + 1 < b.size() ? b[size_t(n) + 1] : fallback;
    };
    // Starts at 1 because row 0 holds the headings; if nothing is written it is returned as 1.
    int counter = 1;
    bool inStretch = false;
    size_t last = 0;
    // Positions and values are walked in step, so the shorter list sets the limit.
    const size_t count = std::min(points.positions.size(), points.values.size());
    for (size_t j = size_t(std::max(firstPoint, 0)); j < count; ++j) {
        const double position = points.positions[j];
        double used = position;
        if (points.values[j] > 0.0) {
            if (!inStretch) {
                // The first value is moved back to the start of its cycle, so that the line does
                // not begin in the middle of it.
                used = before(position, position);
                if (counter > 1)
                    ++counter; // an empty row between stretches
            }
            rows.push_back(VibratoRow{counter++, used, points.values[j]});
            inStretch = true;
            last = j;
        } else if (inStretch) {
            // The last value is repeated at the end of its cycle, which closes the stretch in the
            // chart with a level piece.
            used = after(points.positions[last], position);
            rows.push_back(VibratoRow{counter++, used, points.values[last]});
            inStretch = false;
        }
        // Tested after the row is written, so the first row beyond the range is still included and
        // the line reaches the chart's edge.
        if (used > endSlice)
            break;
    }
    return counter;
}

void ExportDataProcessor::writeVibratoSheet(const PitchCurveProcessor& result, const PitchSliceMapping& mapping)
{
    const QString title = tr("Vibrato");
    const std::string sheetName = xlsxwriter::sheetNameFromTitle(title);
    xlsxwriter::Worksheet sheet = addSheet(title);
    // Rates and cycle times belong together one by one; if their numbers differ they cannot be
    // paired, and the sheet stays empty.
    if (result.rates.size() != result.cycleTimes.size())
        return;
    xlsxwriter::Format percent = book.addFormat();
    if (!percent.isNull())
        percent.setNumFormatIndex(10);
    const xlsxwriter::Format twoDecimals = xlsxFormatFor("0.00");
    const xlsxwriter::Format oneDecimal = xlsxFormatFor("0.0");
    const xlsxwriter::Format whole = xlsxFormatFor("0");
    const xlsxwriter::Format bold = boldXlsxFormat();
    const TimeFormats formats = timeFormats(session->timeFormat().typeIndex(), mapping.startTime, mapping.endTime);
    const xlsxwriter::Format timeFormat = xlsxFormatFor(formats.columnFormat);

    // The heading names the unit the column is shown in, as on the pitch sheet.
    const std::string timeHeading = utf8(tr("Time (%1)").arg(formats.unitText));
    sheet.writeString(0, 0, timeHeading, bold);
    sheet.writeString(0, 1, utf8(tr("Rate (Hz)")), bold);
    sheet.writeString(0, 2, utf8(tr("Period (ms)")), bold);
    sheet.writeString(0, 3, utf8(tr("Extent (ct)")), bold);
    sheet.freezePanes(1, 0);
    sheet.setColumn(0, 0, 10, timeFormat);
    sheet.setColumn(1, 1, 10, oneDecimal);
    sheet.setColumn(2, 2, 10, whole);
    sheet.setColumn(3, 3, 12, whole);

    auto writeTime = [&](int row, double position) {
        const double seconds = ExportDataProcessorDetail::sliceSeconds(mapping, position);
        if (formats.xIsTime)
            sheet.writeDateTime(row, 0, ExportTables::secondsAsTimeOfDay(seconds), timeFormat);
        else
            sheet.writeNumber(row, 0, seconds, timeFormat);
    };
    std::vector<VibratoRow> rateRows;
    // This pass writes the time column as well as rate and period; the extents below only add
    // their value in column D of the same rows.
    const int rateEnd = vibratoRows(VibratoPoints{result.cycleTimes, result.rates, result.crossings},
                                    mapping.firstCycle, mapping.endSlice, rateRows);
    for (const VibratoRow& row : rateRows) {
        writeTime(row.row, row.position);
        sheet.writeNumber(row.row, 1, row.value, oneDecimal);
        // The period in milliseconds follows from the rate: 5 Hz gives 200 ms.
        sheet.writeNumber(row.row, 2, row.value != 0.0 ? 1000.0 / row.value : 0.0, whole);
    }
    std::vector<VibratoRow> extentRows;
    const int extentEnd = vibratoRows(VibratoPoints{result.cycleTimes, result.extents, result.crossings},
                                      mapping.firstCycle, mapping.endSlice, extentRows);
    for (const VibratoRow& row : extentRows)
        sheet.writeNumber(row.row, 3, row.value, whole);

    // Rows passed to the sheet count from 0, while cell names count from 1. The end row is the one
    // after the last written, so it is also the cell number of the last value: rows 1 to 3 give r
    // = 4 and the cells B2 to B4.
    const int r = std::max(rateEnd, extentEnd);
    const int s = r + 2;
    const int u = r + 3;
    const int v = r + 4;
    sheet.writeString(s, 0, utf8(tr("Mean:")), bold);
    sheet.writeString(u, 0, utf8(tr("Standard deviation:")), bold);
    sheet.writeString(v, 0, utf8(tr("Coefficient of variation:")), bold);
    sheet.writeString(r + 5, 2, utf8(tr("(Jitter)")));
    sheet.writeString(r + 5, 3, utf8(tr("(Shimmer)")));
    // Formulas are made of cell names and row numbers only.
    auto rangeOf = [r](char column) {
        // For column B and r = 4 this is "B2:B4"; row 1 is left out because it holds the heading.
        return std::string(1, column) + "2:" + std::string(1, column) + std::to_string(r);
    };
    auto call = [&](const char* function, char column) {
        return QStringLiteral("=%1(%2)").arg(QLatin1String(function), QString::fromStdString(rangeOf(column))).toStdString();
    };
    auto ratio = [&](char column) {
        // Deviation divided by mean. The indexes v and u serve as cell numbers here and so name
        // the row above each: with r = 4 the mean is in row index 6, cell C7, and the deviation in
        // index 7, cell C8, which gives "=C8/C7".
        return QStringLiteral("=%1%2/%1%3").arg(QLatin1Char(column)).arg(v).arg(u).toStdString();
    };
    // Each formula also carries the value already computed, for programs that show a file without
    // recalculating it. Periods are held in seconds and the column is in milliseconds, hence the
    // factor 1000.
    sheet.writeFormula(s, 1, call("AVERAGE", 'B'), twoDecimals, result.meanRate);
    sheet.writeFormula(s, 2, call("AVERAGE", 'C'), twoDecimals, result.meanPeriod * 1000.0);
    sheet.writeFormula(u, 2, call("STDEV", 'C'), twoDecimals, result.periodDeviation * 1000.0);
    // A percent format multiplies by 100 for display, so a variation of 3.5 percent is stored as
    // 0.035.
    sheet.writeFormula(v, 2, ratio('C'), percent, result.periodVariation / 100.0);
    sheet.writeFormula(s, 3, call("AVERAGE", 'D'), twoDecimals, result.meanExtent);
    sheet.writeFormula(u, 3, call("STDEV", 'D'), twoDecimals, result.extentDeviation);
    sheet.writeFormula(v, 3, ratio('D'), percent, result.extentVariation / 100.0);

    // A chart over no rows would reference a reversed range.
    if (!options.addChart || r < 2)
        return;
    // Plots one value column against the time column over the cells 2 to r. Empty rows between
    // stretches lie inside that reference. A chart that cannot be made is left out and the data
    // stay.
    auto addChart = [&](int valueColumn, const QString& chartTitle, const QString& yTitle, int row) {
        xlsxwriter::Chart chart = book.addChart(xlsxwriter::ScatterStraightChart);
        if (chart.isNull())
            return;
        chart.addSeries(xlsxwriter::columnReference(sheetName, 0, 2, r),
                        xlsxwriter::columnReference(sheetName, valueColumn, 2, r));
        chart.setTitle(utf8(chartTitle));
        chart.xAxis().setName(timeHeading);
        chart.yAxis().setName(utf8(yTitle));
        chart.setLegendPosition(0);
        ExportTables::setXAxisRange(chart, {mapping.startTime, mapping.endTime}, formats.xIsTime, formats.axisFormat);
        sheet.insertChart(row, 5, chart);
    };
    // Both charts stand in the sixth column, to the right of the data, one below the other.
    addChart(1, tr("Vibrato Rate"), tr("Rate (Hz)"), 1);
    addChart(3, tr("Vibrato Extent"), tr("Extent (cent)"), 17);
}
