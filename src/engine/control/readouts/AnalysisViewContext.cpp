/*
 * Builds the statistics text in one pass of refresh(): it empties the buffers and the read-outs'
 * kept results, takes the current session, writes the head and the sections into documentText and
 * hands the text to the view. The read-outs return nothing but add to rows and extra, so both are
 * emptied before a section's read-outs run and appended to the document afterwards, while spectrum
 * points at that section's data. Record 0 of ranges belongs to the time position and record j to
 * average entry j.
 */
#include "engine/control/readouts/AnalysisViewContext.h"

#include "engine/store/database/MarkerTimeText.h"
#include "engine/control/readouts/AnalysisTypes.h"
#include "engine/control/readouts/AnalysisViewAdapter.h"
#include "engine/control/readouts/AnalysisViewData.h"
#include "foundation/FrameNumberFormatter.h"
#include "foundation/StringTable.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options-gui/FontTable.h"

#include <cmath>

QString AnalysisRangeRecord::label() const
{
    // writeTimePositionHeader() puts the time into title and sets end equal to start, so its
    // heading gets no brackets. Range sections leave title empty and fall back to name.
    const QString base = title.isEmpty() ? name : title;
    if (end - start > 0.0)
        return base + QStringLiteral(" (") + startText + QStringLiteral(" - ") + endText + QStringLiteral(")");
    return base;
}

AnalysisViewContext::AnalysisViewContext(AnalysisViewAdapter* owner, AnalysisEngineSource* engine,
                                         AnalysisViewData* data, const ReadoutList* list)
    : adapter(owner)
    , engineSource(engine)
    , viewData(data)
    , readouts(list)
{
}

AnalysisViewContext::~AnalysisViewContext() = default;

const SpectrumResult& AnalysisViewContext::emptySpectrum()
{
    static const SpectrumResult empty;
    return empty;
}

AnalysisRangeRecord& AnalysisViewContext::range(int i)
{
    // With one record present, range(3) grows the list to four and marks only record 3 as used.
    // Growing can move the records, so a reference from an earlier call must not be used after
    // asking for an index beyond the end. The index must not be negative.
    if (i >= static_cast<int>(ranges.size()))
        ranges.resize(static_cast<std::size_t>(i) + 1);
    AnalysisRangeRecord& r = ranges[static_cast<std::size_t>(i)];
    r.used = true;
    return r;
}

void AnalysisViewContext::buildHead()
{
    // A panel font equal to the default UI font adds no rule to the style. Sizes less than 0.001
    // apart count as equal, and the written size drops its fraction: 10.5 gives 10pt.
    const FontTable::FontEntry font = fontTableInstance().displayEntry(FontTable::StatisticsPanel);
    const FontTable::FontEntry& ui = defaultUiFont();
    QString body;
    const int size = static_cast<int>(font.size);
    if (font.face == ui.face) {
        if (!(std::fabs(font.size - ui.size) < 0.001 && font.bold == ui.bold))
            body = QStringLiteral("font-size: %1pt;").arg(size);
    } else {
        body = QStringLiteral("font-family: '%1'; font-size: %2pt;").arg(QString::fromStdWString(font.face)).arg(size);
    }
    head = QStringLiteral("<html><head><style>\n    body { %1 }\n    th { text-align: right; padding-left:15px; }\n"
                          "    td { text-align: right; padding-left:5px; }\n"
                          "    td.unit { text-align:left; padding-left:0; }\n    </style></head><body>\n    ")
               .arg(body);
}

void AnalysisViewContext::refresh()
{
    if (!dirty)
        return;
    rows.clear();
    extra.clear();
    documentText.clear();
    // Cleared before the session is looked up, so that no results of an earlier document remain
    // when there is no session.
    for (const auto& r : *readouts)
        r->clearResults();
    AnalysisSessionSource* current = engineSource->currentSession();
    if (!current) {
        // extra was emptied above, so this blanks the panel. dirty stays set, which lets the next
        // call try again once a session exists.
        if (adapter->view)
            adapter->view->setAnalysisText(extra);
        return;
    }
    session = current;
    ranges.clear();
    cursorSectionWritten = false;
    if (head.isEmpty())
        buildHead();
    documentText = head;
    if (readouts->empty()) {
        documentText += QStringLiteral("<i>") + tr("Select some analysis types in the panel above.") +
                        QStringLiteral("</i>");
    } else if (viewData->showMarkersOnly) {
        writeMarkerSections(false);
    } else {
        if (engineSource->fileSessionCount() > 1)
            documentText += QStringLiteral("<b>") + session->title() + QStringLiteral(":</b>");
        // The hover position wins over the cursor when the option is on; a negative hover frame
        // means there is none.
        position = session->cursorFrame();
        if (engineSource->options().enableHoverSpectrum && session->hoverFrame() >= 0)
            position = session->hoverFrame();
        hasAverage = !session->ltasRange().isEmpty();
        // When the window has an average of its own, the time position is left out unless
        // needsPitch is set; the range sections then carry the results.
        if (!hasAverage || viewData->needsPitch) {
            writeTimePositionHeader();
            const SpectrumResult* shortTerm = session->shortTermSpectrum();
            spectrum = shortTerm ? shortTerm : &emptySpectrum();
            rows.clear();
            extra.clear();
            for (const auto& r : *readouts)
                r->writeCursorResults(*this);
            if (!rows.isEmpty())
                documentText += QStringLiteral("<table>") + rows + QStringLiteral("</table>");
            if (!extra.isEmpty())
                documentText += extra;
        }
        writeMarkerSections(hasAverage);
    }
    // Cleared before the view is called, so a change that marks the document dirty during
    // setAnalysisText() is not lost.
    dirty = false;
    documentText += QStringLiteral("</body></html>");
    if (adapter->view)
        adapter->view->setAnalysisText(documentText);
}

void AnalysisViewContext::writeMarkerSections(bool ownSelection)
{
    // The worker's mutex is held only while the list is copied: the read-outs below query the
    // pitch track, whose lock must never be taken under the worker's mutex.
    engineSource->copyAverageEntries(averages);
    bool separator = cursorSectionWritten;
    bool written = false;
    // Entry 0 is passed over, as record 0 is the time position's. Skipped entries are not closed
    // up, so record j still belongs to entry j and the records between stay unused.
    for (std::size_t j = 1; j < averages.size(); ++j) {
        const AnalysisAverageEntry& entry = averages[j];
        if (!entry.valid)
            continue;
        // An entry with a marker is shown whatever window it came from; one without needs the
        // caller's consent and must belong to this window.
        if (!entry.hasMarker && !(ownSelection && entry.windowSerialNumber == session->windowSerialNumber()))
            continue;
        writeRangeSection(entry, static_cast<int>(j), separator);
        separator = true;
        written = true;
    }
    if (written)
        return;
    if (viewData->showMarkersOnly) {
        documentText += QStringLiteral("<i>") +
                        tr("The statistics results show checked markers only. Check some markers for comparison on "
                           "the <b>File / Marker List</b> to see results here, or uncheck the box <b>Show markers "
                           "only</b> below.") +
                        QStringLiteral("</i>");
    } else if (!engineSource->options().syncLTASwithSelection && !session->selection().isEmpty() &&
               session->ltasRange().isEmpty()) {
        documentText += QStringLiteral("<hr align=\"center\" width=\"95%\">") + QStringLiteral("<i>") +
                        tr("To analyze the current selection, click on <b>Markers / Set average spectrum to "
                           "selection</b>.") +
                        QStringLiteral("</i>");
    }
}

void AnalysisViewContext::writeRangeSection(const AnalysisAverageEntry& entry, int index, bool separator)
{
    // Points into the averages member, not into a job, so it stays valid without the worker's
    // mutex until the list is copied again.
    spectrum = entry.hasResult ? &entry.result : &emptySpectrum();
    if (separator)
        documentText += QStringLiteral("<hr align=\"center\" width=\"95%\">");
    QString name;
    if (entry.hasMarker && !entry.markerName.empty())
        name = tr("Marker %1").arg(QString::fromStdWString(entry.markerName));
    else if (entry.hasMarker)
        name = tr("Marker");
    else
        name = tr("Long-Term Average");
    range(index).name = name;
    documentText += QStringLiteral("<h2>") + name + QStringLiteral("</h2>");
    writeRangeHeader(index);
    rows.clear();
    extra.clear();
    for (const auto& r : *readouts)
        r->writeRangeResults(*this, index);
    if (!rows.isEmpty())
        documentText += QStringLiteral("<br/><table>") + rows + QStringLiteral("</table>");
    if (!extra.isEmpty())
        documentText += extra;
}

void AnalysisViewContext::writeTimePositionHeader()
{
    scratch = uiString(105);
    const double t = position * session->frameDuration();
    wchar_t buffer[64];
    session->timeFormat().formatTo(buffer, 64, 3, t, true);
    const QString time = QString::fromWCharArray(buffer).trimmed();
    AnalysisRangeRecord& r = range(0);
    r.startText = time;
    r.name = scratch;
    r.start = r.end = t;
    r.title = r.name + QLatin1Char(' ') + time;
    documentText += QStringLiteral("<p><strong>") + r.name + QStringLiteral("</strong> ") + time +
                    QStringLiteral(":</p>");
    cursorSectionWritten = true;
}

void AnalysisViewContext::writeRangeHeader(int index)
{
    scratch = QStringLiteral("<b>") + tr("Range:") + QStringLiteral("</b>");
    const FrameRange frames = spectrum->sampleRange;
    const double secondsPerFrame = session->frameDuration();
    AnalysisRangeRecord& r = range(index);
    r.start = frames.start * secondsPerFrame;
    r.end = frames.end * secondsPerFrame;
    // Frames 44100 to 66150 at 1/44100 s per frame last 0.5 s and are shown with three decimals;
    // from 10 s on there are none.
    const double length = (double(frames.end) - double(frames.start)) * secondsPerFrame;
    const int decimals = length < 10.0 ? 3 : 0;
    scratch += QLatin1Char(' ') + formatTimeRange(frames, secondsPerFrame, session->timeFormat(), true, decimals,
                                                  &r.startText, &r.endText, &r.lengthText);
    if (!frames.isEmpty()) {
        QString line;
        // Up to one second the reciprocal is given as well, so 0.5 s comes with 2.0; the test
        // above zero keeps the division defined.
        if (length > 0.0 && length <= 1.0) {
            if (StringTable* table = StringTable::instance())
                table->format(108, line, length, 1.0 / length);
        } else if (StringTable* table = StringTable::instance()) {
            table->format(107, line, length);
        }
        scratch += QStringLiteral("<br/>") + line;
    }
    documentText += scratch;
}
