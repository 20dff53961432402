/*
 * Writes the pitch and vibrato read-outs as HTML table rows and keeps the numbers for a later
 * export. Cursor calls ask the session's pitch source about one frame and store the answer in
 * record 0; range calls ask it about the sample range of the current spectrum and store under the
 * given index. The export methods then walk the records and hand those marked used to the
 * processor, without asking the pitch source again. Special values in a record, such as a negative
 * pitch, decide which items are sent.
 */
#include "engine/control/readouts/PitchReadouts.h"

#include "engine/control/readouts/AnalysisViewContext.h"
#include "foundation/StringTable.h"
#include "options-gui/BrisantoGraphOptions.h"

namespace AnalysisTypes {

namespace PitchReadoutsDetail {

// Record i of a vector, grown with records of initial values first.
template <class Record>
Record& recordAt(std::vector<Record>& records, int i)
{
    // Index 3 on a list of one record grows it to four. Growing can move the records, so a
    // returned reference must not be kept across another call; i must not be negative.
    if (static_cast<int>(records.size()) <= i)
        records.resize(static_cast<std::size_t>(i) + 1);
    return records[static_cast<std::size_t>(i)];
}

// A value that is not positive counts as absent: the row then shows string 216 and has no unit
// cell.
QString hertzRow(unsigned label, double value)
{
    if (value > 0.0)
        return QStringLiteral("<tr><th>%1</th><td>%2</td><td class=\"unit\">Hz</td></tr>")
            .arg(uiString(label), QString::number(value, 'f', 2));
    return QStringLiteral("<tr><th>%1</th><td>%2</td></tr>").arg(uiString(label), uiString(216));
}

QByteArray exportName(unsigned id)
{
    return uiString(id).toUtf8();
}

// Closes the value cell and opens one for the unit, so that a single placeholder inside a td
// element yields two cells.
const QString rangeUnitCell = QStringLiteral("</td><td style=\"text-align:left; padding-left:0;\">");

} // namespace PitchReadoutsDetail

using PitchReadoutsDetail::recordAt;

void Pitch::writeCursorResults(AnalysisViewContext& context)
{
    AnalysisPitchSource* source = context.currentSession() ? context.currentSession()->pitchSource() : nullptr;
    if (context.position < 0 || !source)
        return;
    // Both start at zero, which hertzRow shows as absent, because the return value of pitchAtFrame
    // is not checked. If the call leaves them untouched, the rows are still written and the record
    // holds zeros.
    double pitch = 0.0;
    double mean = 0.0;
    source->pitchAtFrame(context.position, &pitch, &mean);
    context.rows += PitchReadoutsDetail::hertzRow(219, pitch);
    context.rows += PitchReadoutsDetail::hertzRow(221, mean);
    Record& r = recordAt(records, 0);
    r.used = true;
    r.pitch = pitch;
    r.meanPitch = mean;
}

// Treats a negative count as zero and keeps the records that still fit; recordAt can grow the list
// later.
void Pitch::reserveRanges(int count)
{
    records.resize(static_cast<std::size_t>(count < 0 ? 0 : count));
}

void Pitch::writeRangeResults(AnalysisViewContext& context, int i)
{
    AnalysisPitchSource* source = context.currentSession() ? context.currentSession()->pitchSource() : nullptr;
    const SpectrumResult* spectrum = context.currentSpectrum();
    // An empty sample range has no frames to average, so neither a row nor a record is written.
    if (!source || !spectrum || spectrum->sampleRange.isEmpty())
        return;
    const double mean = source->meanPitch(spectrum->sampleRange);
    context.rows += PitchReadoutsDetail::hertzRow(220, mean);
    Record& r = recordAt(records, i);
    r.used = true;
    // A range has no single-frame pitch. The negative value makes exportResults leave that item
    // out, whereas 0.0 would be exported as a zero.
    r.pitch = -1.0;
    r.meanPitch = mean;
}

void Pitch::exportResults(AnalysisViewContext&, AnalysisExportWorkbook*, AnalysisExportProcessor* processor)
{
    if (!processor)
        return;
    using PitchReadoutsDetail::exportName;
    for (std::size_t j = 0; j < records.size(); ++j) {
        const Record& r = records[j];
        if (!r.used)
            continue;
        const int index = static_cast<int>(j);
        processor->useItemList(index);
        // Three cases: zero is sent as a plain 0.0 item, a positive pitch as its value, and a
        // negative one not at all. A range record with pitch -1 and mean 196 therefore gives one
        // item, the mean.
        if (r.pitch == 0.0)
            processor->addItem(index, exportName(219), 0.0, 2);
        else if (r.pitch > 0.0)
            processor->addItem(index, exportName(219), r.pitch, 3);
        // Record 0 is exported under the label of the cursor's mean row, later records under that
        // of the range row.
        if (r.meanPitch >= 0.0)
            processor->addItem(index, exportName(j == 0 ? 221 : 220), r.meanPitch, 3);
    }
}

void Vibrato::writeCursorResults(AnalysisViewContext& context)
{
    AnalysisSessionSource* session = context.currentSession();
    AnalysisPitchSource* source = session ? session->pitchSource() : nullptr;
    if (context.position < 0 || !source)
        return;
    double rate = 0.0;
    double extent = 0.0;
    // Unlike the pitch rows, the vibrato rows are omitted altogether when the source reports
    // nothing at this frame.
    if (!source->vibratoAt(context.position, &rate, &extent, true))
        return;
    Record& r = recordAt(records, 0);
    r.used = true;
    r.rate = rate;
    r.extent = extent;
    // The text carries its own cell boundary, because it is put inside a td element below: 5.5
    // becomes a value cell and a unit cell. Without a value, string 216 fills the one cell.
    const QString rateText = rate > 0.0
                                 ? QStringLiteral("%1</td><td class=\"unit\">Hz").arg(rate, 0, 'f', 1)
                                 : uiString(216);
    const QString extentText = extent > 0.0
                                   ? QStringLiteral("\u00b1") +
                                         QStringLiteral("%1</td><td class=\"unit\">ct").arg(extent, 0, 'f', 0)
                                   : uiString(216);
    context.rows += QStringLiteral("\n<tr><th>%1</th><td>%2</td></tr>\n<tr><th>%3</th><td>%4</td></tr>\n"
                                   "                 ")
                        .arg(uiString(224), rateText, uiString(225), extentText);
    // The repaint comes after the lookup, which was made with remember set to true, and is
    // requested only if the current cycle is to be highlighted.
    if (options && options->vibratoDisplay.highlightCurrentCycle)
        session->repaintMainView();
}

void Vibrato::writeRangeResults(AnalysisViewContext& context, int i)
{
    AnalysisPitchSource* source = context.currentSession() ? context.currentSession()->pitchSource() : nullptr;
    const SpectrumResult* spectrum = context.currentSpectrum();
    if (!source || !spectrum || spectrum->sampleRange.isEmpty())
        return;
    // One query supplies all four figures, which are stored as they come, including those shown as
    // string 216 below.
    const VibratoStatisticsValues s = source->vibratoStatistics(spectrum->sampleRange);
    Record& r = recordAt(records, i);
    r.used = true;
    r.rate = s.rate;
    r.extent = s.extent;
    r.jitter = s.jitter;
    r.shimmer = s.shimmer;
    const QString& unit = PitchReadoutsDetail::rangeUnitCell;
    const QString na = uiString(216);
    const QString rateText = s.rate > 0.0 ? QString::number(s.rate, 'f', 1) + unit + QStringLiteral("Hz") : na;
    const QString extentText =
        s.extent > 0.0 ? QStringLiteral("\u00b1") + QString::number(s.extent, 'f', 0) + unit + QStringLiteral("ct")
                       : na;
    context.rows += QStringLiteral("\n<tr><th>%1</th><td>%2</td></tr>\n<tr><th>%3</th><td>%4</td></tr>\n")
                        .arg(uiString(222), rateText, uiString(223), extentText);
    // Zero is a valid result for jitter and shimmer and prints as 0.0; only a negative value
    // counts as absent. Rate and extent above must be greater than zero to be shown.
    const QString jitterText = s.jitter >= 0.0 ? QString::number(s.jitter, 'f', 1) + unit + QStringLiteral("%") : na;
    context.rows += QStringLiteral("\n<tr><th>%1</th><td>%2</td></tr>\n").arg(uiString(226), jitterText);
    const QString shimmerText =
        s.shimmer >= 0.0 ? QString::number(s.shimmer, 'f', 1) + unit + QStringLiteral("%") : na;
    context.rows += QStringLiteral("\n<tr><th>%1</th><td>%2</td></tr>\n").arg(uiString(227), shimmerText);
}

void Vibrato::exportResults(AnalysisViewContext&, AnalysisExportWorkbook*, AnalysisExportProcessor* processor)
{
    if (!processor)
        return;
    using PitchReadoutsDetail::exportName;
    for (std::size_t j = 0; j < records.size(); ++j) {
        const Record& r = records[j];
        if (!r.used)
            continue;
        const int index = static_cast<int>(j);
        processor->useItemList(index);
        // Records after the first send four range statistics. Record 0 sends just rate and extent,
        // under the cursor labels, and only if its rate is not negative.
        if (j > 0) {
            processor->addItem(index, exportName(222), r.rate, 4);
            processor->addItem(index, exportName(223), r.extent, 7);
            processor->addItem(index, exportName(226), r.jitter, 6);
            processor->addItem(index, exportName(227), r.shimmer, 6);
        } else if (r.rate >= 0.0) {
            processor->addItem(index, exportName(224), r.rate, 4);
            processor->addItem(index, exportName(225), r.extent, 7);
        }
    }
}

} // namespace AnalysisTypes
