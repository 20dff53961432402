/*
 * Turns a spectrum into a short table of its loudest peaks or harmonics, shown as HTML and later
 * exported as a worksheet. A cursor or section call leads to writeTable, which has buildRows
 * search, trim, sort and number the peaks, labelPeaks add the texts, and PeakTableHtml assemble
 * the markup that is appended to context.extra. The rows stay in results under the section's
 * index, so the export works from what was last written and does not search again. HarmonicPeaks
 * keeps this path and replaces the search, the numbering and the limit through virtual methods.
 */
#include "engine/control/readouts/PeakReadouts.h"

#include "engine/signal/analysis/Analyzer.h"
#include "engine/signal/analysis/SpectralPeakFinder.h"
#include "engine/control/readouts/AnalysisSources.h"
#include "engine/control/readouts/AnalysisViewContext.h"
#include "engine/control/readouts/AnalysisViewData.h"
#include "foundation/StringTable.h"
#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options-gui/QColorForms.h"
#include "options/FrequencyConverter.h"
#include "options/VoiceRanges.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

// ---- PeakTableHtml

void PeakTableHtml::configure(bool note, bool frequency, bool intensity, bool planetaryColumn, bool harmonicTable,
                              bool scientificNotation)
{
    // The comparison has to come before the assignments below, which overwrite the old flags. An
    // empty header counts as a change, so the first call builds one even when the flags equal
    // their defaults.
    const bool changed = header.isEmpty() || note != showNoteName || frequency != showFrequency ||
                         intensity != showIntensity || planetaryColumn != showPlanetary ||
                         scientificNotation != scientific || harmonicTable != harmonic;
    showNoteName = note;
    showFrequency = frequency;
    showIntensity = intensity;
    showPlanetary = planetaryColumn;
    harmonic = harmonicTable;
    scientific = scientificNotation;
    if (changed)
        buildHeader();
    // Rows gather across addRow calls, so a new table starts here by dropping those of the
    // previous one. The title is left alone; writeTable sets it after this call.
    rows.clear();
    output.clear();
}

// Writes two heading lines, column names above and units below. The order of columns must match
// addRow, which tests the same flags for its cells.
void PeakTableHtml::buildHeader()
{
    // Symbol columns need both flags, because only harmonics have a number that can be written as
    // a multiple of the fundamental. A plain peak table ignores the scientific setting.
    const bool sci = scientific && harmonic;
    header = QStringLiteral("<style type=\"text/css\"> .al { text-align: left; font-family:ZozizuveZozeRoriv3; } "
                            ".ar { text-align: right; } .hl { background: #EFEFEF; }  </style>");
    header += QStringLiteral("<table cellpadding=4 cellspacing=0 border=0.1>\n");
    header += QStringLiteral("<tr>\n<th style=\"padding-bottom:0;\" align=right >#</th>\n");
    if (showNoteName)
        header += QStringLiteral("<th style=\"padding-bottom:0\" align=right >%1 </th>\n").arg(uiString(92));
    const QString spanned = QStringLiteral("<th style=\"padding-bottom:0;\" align=right colspan=2>%1</th>\n");
    const QString single = QStringLiteral("<th style=\"padding-bottom:0;\" align=right >%1</th>\n");
    if (showFrequency)
        header += (sci ? spanned : single).arg(uiString(90));
    if (showIntensity)
        header += (sci ? spanned : single).arg(uiString(91));
    if (showPlanetary)
        header += QStringLiteral("<th style=\"padding-bottom:0\" align=left >%1</th>\n").arg(uiString(111));
    header += QStringLiteral("</tr>\n");
    const QString empty = QStringLiteral("<th style=\"padding-top:0\" align=right></th>\n");
    header += QStringLiteral("<tr>\n<th style=\"padding-top:0;\" align=right></th>\n");
    if (showNoteName)
        header += empty;
    if (showFrequency) {
        // The name above spans two columns in this notation, so the unit line needs an extra empty
        // cell to put the unit over the values and not over the symbols.
        if (sci)
            header += empty;
        header += QStringLiteral("<th style=\"padding-top:0\" align=right>Hz</th>\n");
    }
    if (showIntensity) {
        if (sci)
            header += empty;
        header += QStringLiteral("<th style=\"padding-top:0\" align=right>dB</th>\n");
    }
    if (showPlanetary)
        header += QStringLiteral("<th style=\"padding-top:0\" align=center></th>\n");
    header += QStringLiteral("</tr>\n");
}

// Appends one line in the layout chosen by the last configure call, which must come first.
// Changing a flag between that call and this one would shift the cells against the cached header.
void PeakTableHtml::addRow(const PeakTableRow& row, bool highlighted)
{
    const bool sci = scientific && harmonic;
    rows += highlighted ? QStringLiteral("<tr class=hl>\n") : QStringLiteral("<tr>\n");
    rows += (harmonic ? QStringLiteral("<td class=ar>H%1:</td>\n") : QStringLiteral("<td class=ar>%1:</td>\n"))
                .arg(row.number);
    if (showNoteName)
        rows += QStringLiteral("<td class=al>") + row.noteText + QStringLiteral("</td>\n");
    if (showFrequency) {
        // The first harmonic is written without a factor, so number 1 gives fo and number 3 gives
        // 3fo.
        if (sci)
            rows += QStringLiteral("<td class=ar>") + (row.number > 1 ? QString::number(row.number) : QString()) +
                    QStringLiteral("<i>f</i><sub>o</sub></td>\n");
        rows += QString::asprintf("<td class=ar>%.1f</td>\n", static_cast<double>(row.frequency));
    }
    if (showIntensity) {
        if (sci)
            rows += QStringLiteral("<td class=ar><i>L</i><sub>%1</sub></td>\n").arg(row.number);
        rows += QString::asprintf("<td class=ar>%.2f</td>\n", static_cast<double>(row.level));
    }
    // QString::arg fills the lowest-numbered marker it finds, so the lone %2 takes the colour
    // name. It is applied to the literal before the tone text is joined on, so a percent sign in
    // that text is not read as a marker.
    if (showPlanetary)
        rows += QStringLiteral("<td class=al><font color=%2>&#x2587;&#x2587;</font>").arg(row.colour.name()) +
                row.planetaryText + QStringLiteral("\n</td>\n");
    rows += QStringLiteral("</tr>\n");
}

// The returned reference points at a member that the next configure or finish call overwrites, so
// the caller must use or copy it before then.
const QString& PeakTableHtml::finish()
{
    output = title + header + rows + footer;
    return output;
}

namespace AnalysisTypes {

namespace PeakReadoutsDetail {

// std::lround rounds halves away from zero whatever the current rounding mode: 2.5 gives 3 and
// -2.5 gives -3.
int roundHalfAway(double v)
{
    return static_cast<int>(std::lround(v));
}

} // namespace PeakReadoutsDetail

QString SpectralPeaks::typeName() const
{
    return AnalysisTypes::typeName(0x01);
}

// The index is the position in the sorted working list. The number is therefore the rank by
// frequency when buildRows sorts by frequency, and the rank by loudness otherwise, with 1 the
// loudest.
int SpectralPeaks::peakNumber(int index, const std::pair<float, float>&) const
{
    return index + 1;
}

int SpectralPeaks::maxPeaks() const
{
    return viewData->maxNumPeaks;
}

// Uses slot 0 of results, and writes nothing while the context has an average.
void SpectralPeaks::writeCursorResults(AnalysisViewContext& context)
{
    if (!context.hasAverage)
        writeTable(context, 0);
}

// A negative count is treated as zero. Resizing keeps the entries that still fit, and writeTable
// grows the list itself if an index lies beyond it.
void SpectralPeaks::reserveRanges(int count)
{
    results.resize(static_cast<std::size_t>(count < 0 ? 0 : count));
}

void SpectralPeaks::writeRangeResults(AnalysisViewContext& context, int i)
{
    writeTable(context, i);
}

// Searches the curve the user sees: the display values when smoothed curves are shown, the raw
// spectrum otherwise or when there are no options. Levels in the table then come from that same
// curve.
bool SpectralPeaks::findPeaks(const SpectrumResult& buffer, const FFTPointsBase& grid)
{
    const bool smoothed = options && options->analyzerDisplayType().showsSmoothedCurves();
    const FloatVector& values = smoothed ? buffer.display : buffer.spectrum;
    // The grid translates bins into frequencies, so a curve of another length would be read with
    // the wrong scale or past its end. It is refused instead.
    const int count = static_cast<int>(values.size());
    if (count != grid.binCount)
        return false;
    findSpectralPeaks(values.data(), grid, 1, count - 1, static_cast<float>(viewData->minIntensity), peaks, 5.0f,
                      20000.0f, 0);
    return true;
}

// Leaves the result with no rows and highlight -1 when there is nothing to show; writeTable and
// exportResults both take empty rows as the sign to skip it. The working list is cleared here
// because the findPeaks of HarmonicPeaks only appends.
void SpectralPeaks::buildRows(PeakTableResult& result, const SpectrumResult& buffer, const FFTPointsBase& grid)
{
    peaks.clear();
    result.highlight = -1;
    result.rows.clear();
    // A spectrum whose minimum equals its maximum is flat and has no peak to find.
    if (buffer.spectrum.empty() || buffer.minimum == buffer.maximum || buffer.sampleRange.isEmpty())
        return;
    if (!findPeaks(buffer, grid))
        return;
    const int c = std::max(maxPeaks(), 0);
    // Sorting by level comes first whatever the display order, so that the cut below drops the
    // quietest entries. With a limit of 2, levels -30, -10 and -20 leave -10 and -20.
    std::stable_sort(peaks.begin(), peaks.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (static_cast<int>(peaks.size()) > c)
        peaks.resize(static_cast<std::size_t>(c));
    if (c == 0 || peaks.empty())
        return;
    const int n = static_cast<int>(peaks.size());
    result.rows.resize(static_cast<std::size_t>(n));
    auto fill = [&](int row, int entry, int number) {
        PeakTableRow& r = result.rows[static_cast<std::size_t>(row)];
        r = PeakTableRow();
        r.frequency = peaks[static_cast<std::size_t>(entry)].first;
        r.level = peaks[static_cast<std::size_t>(entry)].second;
        r.number = number;
    };
    if (viewData->sortByFrequency) {
        std::stable_sort(peaks.begin(), peaks.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // Finds the loudest entry again, since sorting by frequency has moved it. The strict
        // comparison lets the lower frequency win a tie.
        int h = 0;
        for (int k = 1; k < n; ++k)
            if (peaks[static_cast<std::size_t>(k)].second > peaks[static_cast<std::size_t>(h)].second)
                h = k;
        // Rows are filled from the back of the list, so the highest frequency is on top, and the
        // highlight index is mirrored to match. For 200 Hz at -10, 400 Hz at -20 and 600 Hz at
        // -30, h is 0, row 0 shows 600 Hz and the highlight is row 3 - 1 - 0 = 2. The number still
        // comes from the list position, so plain peaks count 3, 2, 1 downwards.
        if (viewData->sortFrequencyAscending) {
            for (int row = 0; row < n; ++row)
                fill(row, n - 1 - row, peakNumber(n - 1 - row, peaks[static_cast<std::size_t>(n - 1 - row)]));
            result.highlight = n - 1 - h;
        } else {
            for (int row = 0; row < n; ++row)
                fill(row, row, peakNumber(row, peaks[static_cast<std::size_t>(row)]));
            result.highlight = h;
        }
    } else if (viewData->sortIntensityAscending) {
        // The list is still sorted loudest first from the cut above. Reading it backwards puts the
        // quietest on top and the loudest, which is highlighted, in the last row.
        for (int row = 0; row < n; ++row)
            fill(row, n - 1 - row, peakNumber(n - 1 - row, peaks[static_cast<std::size_t>(n - 1 - row)]));
        result.highlight = n - 1;
    } else {
        for (int row = 0; row < n; ++row)
            fill(row, row, peakNumber(row, peaks[static_cast<std::size_t>(row)]));
        result.highlight = 0;
    }
}

// Adds the note name and tone text to finished rows; frequency and level must already be set.
// Skipped parts keep the empty defaults that fill gave the row.
void SpectralPeaks::labelPeaks(PeakTableResult& result, bool showNoteName, bool planetaryColumn)
{
    for (PeakTableRow& row : result.rows) {
        if (showNoteName)
            row.noteText = QString::fromStdWString(FrequencyConverter::instance().formatNoteWithCents(row.frequency));
        if (planetaryColumn && voiceRanges) {
            // The index starts out of range, so the tone text stays empty unless nearestTone
            // supplies a usable one. The colour is stored either way.
            int index = -1;
            float cents = 0.0f;
            RgbaF colour;
            voiceRanges->nearestTone(row.frequency, index, cents, colour);
            row.colour = toQColor(colour);
            if (index >= 0 && index < static_cast<int>(voiceRanges->ranges.size()))
                row.planetaryText =
                    QStringLiteral(" %1%2%3 ")
                        .arg(QString::fromStdWString(voiceRanges->ranges[static_cast<std::size_t>(index)].name))
                        .arg(PeakReadoutsDetail::roundHalfAway(cents) < 0 ? QString() : QStringLiteral("+"))
                        .arg(PeakReadoutsDetail::roundHalfAway(cents));
        }
    }
}

// Stores the rows for slot i and appends the table to context.extra. Without a session or spectrum
// it returns before touching either, so the slot keeps its earlier content.
void SpectralPeaks::writeTable(AnalysisViewContext& context, int i)
{
    AnalysisSessionSource* session = context.currentSession();
    const SpectrumResult* spectrum = context.currentSpectrum();
    if (!session || !spectrum)
        return;
    // Both members outlast this call: labelPeaks reads voiceRanges, and exportResults uses
    // planetary to decide whether the tone columns are written.
    voiceRanges = context.engine()->voiceRanges();
    planetary = voiceRanges && voiceRanges->displayMode != 0 && viewData->showPlanetaryTones;
    if (static_cast<int>(results.size()) < i + 1)
        results.resize(static_cast<std::size_t>(i) + 1);
    PeakTableResult& result = results[static_cast<std::size_t>(i)];
    buildRows(result, *spectrum, session->frequencyGrid());
    if (result.rows.empty())
        return;
    // Labels are stored in the result as well as shown, because the export takes its note and tone
    // texts from there.
    labelPeaks(result, viewData->showNoteName, planetary);
    table.configure(viewData->showNoteName, viewData->showFrequency, viewData->showIntensity, planetary, isHarmonic(),
                    viewData->scientificHarmonicNotation);
    table.title = QStringLiteral("<h3>") + uiString(static_cast<unsigned>(titleTextId())) + QStringLiteral("</h3>");
    for (std::size_t k = 0; k < result.rows.size(); ++k)
        table.addRow(result.rows[k], static_cast<int>(k) == result.highlight);
    context.extra += table.finish();
}

// Relies on the results and the planetary flag left by earlier writeTable calls, while the choice
// of the other columns comes from viewData at the time of export. Only the workbook is used here;
// the processor is ignored.
void SpectralPeaks::exportResults(AnalysisViewContext& context, AnalysisExportWorkbook* workbook,
                                  AnalysisExportProcessor*)
{
    if (!workbook)
        return;
    const QString name = typeName();
    const int sheet = workbook->addWorksheet(name);
    if (sheet < 0)
        return;
    // The translation context is fixed by name, so the harmonics export looks its headings up
    // among those of SpectralPeaks too.
    auto tr = [](const char* text) {
        return QCoreApplication::translate("AnalysisTypes::SpectralPeaks", text).toStdString();
    };
    // The panel's highlight colour, in every cell of the highlighted row.
    constexpr std::int32_t kHighlight = 0xEFEFEF;
    auto style = [](bool highlighted) {
        AnalysisExportCellStyle s;
        if (highlighted)
            s.background = kHighlight;
        return s;
    };
    const int bold = workbook->boldFormat();
    const int number = workbook->valueFormat(1);
    const int value = workbook->formatFor("0.0");
    // One style object is reused for the formats below. Each addFormat call takes the state at
    // that moment, so fields must be set before it, and the highlighted twin follows its plain
    // format by adding just the background.
    AnalysisExportCellStyle s = style(true);
    s.numberFormat = "0.0";
    const int highlightValue = workbook->addFormat(s);
    s.numberFormat = "#:  ";
    const int highlightNumber = workbook->addFormat(s);
    s = style(false);
    s.alignRight = true;
    const int right = workbook->addFormat(s);
    s.background = kHighlight;
    const int highlightRight = workbook->addFormat(s);
    s = style(false);
    s.italic = true;
    const int italic = workbook->addFormat(s);
    s.background = kHighlight;
    const int highlightItalic = workbook->addFormat(s);
    s = style(false);
    s.subscript = true;
    const int subscript = workbook->addFormat(s);
    s.background = kHighlight;
    const int highlightSubscript = workbook->addFormat(s);
    s = style(false);
    s.bold = true;
    s.alignRight = true;
    const int headerRight = workbook->addFormat(s);

    const int top = workbook->writeHeader(sheet, name, false);
    const bool harmonic = isHarmonic();
    const bool sci = harmonic && viewData->scientificHarmonicNotation;
    const std::vector<AnalysisRangeRecord>& records = context.rangeRecords();
    // Slot i of results belongs to record i. The two lists are sized separately, so only the
    // indexes present in both are visited.
    const std::size_t count = std::min(records.size(), results.size());
    int row = top + 1;
    for (std::size_t i = 0; i < count; ++i) {
        const PeakTableResult& result = results[i];
        if (result.rows.empty())
            continue;
        // Blocks after index 0 leave a blank row before their label. If the first label is in row
        // 3, headings go in row 4 and three peaks in rows 5 to 7; row then becomes 8 and the next
        // label goes in row 9.
        const int labelRow = i > 0 ? row + 1 : row;
        const AnalysisRangeRecord& record = records[i];
        workbook->writeString(sheet, labelRow, 0, (record.title.isEmpty() ? record.name : record.title).toStdString(),
                              bold);
        const int k = labelRow + 1;
        workbook->writeString(sheet, k, 0, tr(harmonic ? "Harmonic #" : "Peak #"), bold);
        // The next free column. It moves on as value headings are placed, so hidden columns leave
        // no gap. With note names and the scientific notation, frequency takes columns 2 and 3,
        // intensity 4 and 5, and the tone starts at 6.
        int c = 1;
        int noteColumn = 0;
        int frequencySymbolColumn = 0;
        int frequencyColumn = 0;
        int levelSymbolColumn = 0;
        int levelColumn = 0;
        int planetaryColumn = 0;
        if (viewData->showNoteName) {
            workbook->writeString(sheet, k, 1, tr("Note"), bold);
            noteColumn = 1;
            c = 2;
        }
        // With the scientific notation a symbol column (f0, L3) stands before each value column.
        auto valueHeader = [&](const char* text, int& symbolColumn, int& valueColumn) {
            if (sci) {
                workbook->mergeRange(sheet, k, c, k, c + 1, tr(text), headerRight);
                symbolColumn = c;
                valueColumn = c + 1;
                c += 2;
            } else {
                workbook->writeString(sheet, k, c, tr(text), bold);
                valueColumn = c;
                c += 1;
            }
        };
        if (viewData->showFrequency)
            valueHeader("Frequency (Hz)", frequencySymbolColumn, frequencyColumn);
        if (viewData->showIntensity)
            valueHeader("Intensity (dB)", levelSymbolColumn, levelColumn);
        if (planetary) {
            workbook->mergeRange(sheet, k, c, k, c + 1, tr("Planetary Tone"), bold);
            planetaryColumn = c;
        }
        workbook->setColumn(sheet, 0, 3, 12, -1);
        if (sci && viewData->showFrequency)
            workbook->setColumn(sheet, frequencySymbolColumn, frequencySymbolColumn, 8, -1);
        workbook->setColumn(sheet, frequencyColumn, levelColumn, 15, value);
        // With both value columns shown, this symbol column lies inside the range set just above,
        // so its own narrower width has to be set afterwards.
        if (sci && viewData->showIntensity)
            workbook->setColumn(sheet, levelSymbolColumn, levelSymbolColumn, 6, -1);

        for (std::size_t j = 0; j < result.rows.size(); ++j) {
            const PeakTableRow& peak = result.rows[j];
            const int r = k + 1 + static_cast<int>(j);
            const bool hl = static_cast<int>(j) == result.highlight;
            const int plain = hl ? highlightValue : -1;
            // A harmonic number is written as text because of its H prefix, while a peak number
            // stays numeric.
            if (harmonic)
                workbook->writeString(sheet, r, 0, QStringLiteral("H%1").arg(peak.number).toStdString(),
                                      hl ? highlightNumber : number);
            else
                workbook->writeNumber(sheet, r, 0, peak.number, hl ? highlightNumber : number);
            if (viewData->showNoteName)
                workbook->writeString(sheet, r, noteColumn, peak.noteText.toStdString(), plain);
            const std::string numberText = std::to_string(peak.number);
            const int cellRight = hl ? highlightRight : right;
            const int fragmentRight = hl ? highlightRight : right;
            const int fragmentItalic = hl ? highlightItalic : italic;
            const int fragmentSubscript = hl ? highlightSubscript : subscript;
            if (viewData->showFrequency) {
                if (sci) {
                    std::vector<std::pair<std::string, int>> fragments;
                    if (peak.number >= 2)
                        fragments.emplace_back(numberText, fragmentRight);
                    fragments.emplace_back("f", fragmentItalic);
                    fragments.emplace_back("o", fragmentSubscript);
                    workbook->writeRichString(sheet, r, frequencySymbolColumn, fragments, cellRight);
                }
                workbook->writeNumber(sheet, r, frequencyColumn, peak.frequency, plain);
            }
            if (viewData->showIntensity) {
                if (sci)
                    workbook->writeRichString(sheet, r, levelSymbolColumn,
                                              {{"L", fragmentItalic}, {numberText, fragmentSubscript}}, cellRight);
                workbook->writeNumber(sheet, r, levelColumn, peak.level, plain);
            }
            if (planetary) {
                // The swatch colour differs from row to row, so its format cannot be prepared with
                // the others above.
                AnalysisExportCellStyle swatch = style(hl);
                swatch.alignRight = true;
                // QColor::rgb returns alpha in the top byte. The mask removes it, turning
                // 0xFFFF8000 into 0xFF8000.
                swatch.fontColour = static_cast<std::int32_t>(peak.colour.rgb() & 0xFFFFFFu);
                const QString block = QString(2, QChar(0x2587)) + QLatin1Char(' ');
                workbook->writeString(sheet, r, planetaryColumn, block.toStdString(), workbook->addFormat(swatch));
                workbook->writeString(sheet, r, planetaryColumn + 1, peak.planetaryText.toStdString(), plain);
            }
        }
        row = k + 1 + static_cast<int>(result.rows.size());
    }
}

// ---- HarmonicPeaks

QString HarmonicPeaks::typeName() const
{
    return AnalysisTypes::typeName(0x10);
}

int HarmonicPeaks::maxPeaks() const
{
    return viewData->maxNumHarmonics;
}

// Derives the number from the frequency, not the position, so it survives sorting and the loudness
// cut, and gaps such as 1, 3, 4 are possible. With a fundamental of 220 Hz, 660 Hz gives 3;
// rounding absorbs the float error of the product.
int HarmonicPeaks::peakNumber(int, const std::pair<float, float>& peak) const
{
    return PeakReadoutsDetail::roundHalfAway(peak.first * inverseFundamental);
}

// Does not look for local maxima. It steps through the multiples of the spectrum's pitch and reads
// the level at the bin nearest to each, while the stored frequency remains the exact multiple.
bool HarmonicPeaks::findPeaks(const SpectrumResult& buffer, const FFTPointsBase& grid)
{
    const int count = static_cast<int>(buffer.spectrum.size());
    if (count != grid.binCount)
        return false;
    fundamental = buffer.pitch;
    // Without a positive pitch there are no harmonics. The inverse is zeroed as well, so no value
    // from an earlier spectrum remains for peakNumber.
    if (fundamental <= 0.0) {
        inverseFundamental = 0.0;
        return false;
    }
    inverseFundamental = 1.0 / fundamental;
    for (int k = 1;; ++k) {
        const double f = k * fundamental;
        // At 0.5 bins per Hz, the third harmonic of 220 Hz lies at 660 Hz and reads bin 330. The
        // loop ends once the nearest bin is the last one, which is itself not read.
        int index = PeakReadoutsDetail::roundHalfAway(std::max(0.0, f * grid.binsPerHz));
        index = std::min(index, grid.binCount - 1);
        if (index >= count - 1)
            break;
        const float value = buffer.spectrum[static_cast<std::size_t>(index)];
        // A harmonic below this level is left out but does not end the search, so louder ones
        // above it are still found.
        if (value >= -90.0f)
            peaks.emplace_back(static_cast<float>(f), value);
    }
    return true;
}

void HarmonicPeaks::labelPeaks(PeakTableResult& result, bool showNoteName, bool planetaryColumn)
{
    SpectralPeaks::labelPeaks(result, showNoteName, planetaryColumn);
    // Uses the same formula as peakNumber and the inverse set by the latest findPeaks, so
    // labelling must happen before another spectrum is searched.
    for (PeakTableRow& row : result.rows)
        row.number = PeakReadoutsDetail::roundHalfAway(row.frequency * inverseFundamental);
}

} // namespace AnalysisTypes
