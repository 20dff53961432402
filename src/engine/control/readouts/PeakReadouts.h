// The spectral-peak read-out (the loudest local maxima of a spectrum) and the harmonics read-out
// (the loudest harmonics of the spectrum's fundamental) as HTML tables, sorted by frequency or by
// level in either direction with the loudest row highlighted, and kept per section for the
// export. The table header is cached and rebuilt only when a display flag changes.
#pragma once

#include "engine/control/readouts/AnalysisTypes.h"

#include <QColor>
#include <QString>

#include <utility>
#include <vector>

struct FFTPointsBase;
struct SpectrumResult;
namespace Options {
class AmbitusData;
}

struct PeakTableRow
{
    int number = 0;
    float frequency = 0.0f;
    float level = 0.0f;
    QString noteText;
    QColor colour;
    QString planetaryText;
};

struct PeakTableResult
{
    int highlight = -1;
    std::vector<PeakTableRow> rows;
};

class PeakTableHtml
{
public:
    void configure(bool showNoteName, bool showFrequency, bool showIntensity, bool showPlanetary, bool harmonic,
                   bool scientific);
    void addRow(const PeakTableRow& row, bool highlighted);
    // Title, header, rows and footer.
    const QString& finish();

    bool showNoteName = false;
    bool showFrequency = false;
    bool showIntensity = false;
    bool showPlanetary = false;
    bool harmonic = false;
    bool scientific = false;
    QString title;
    QString header;
    QString footer = QStringLiteral("</table>");
    QString rows;
    QString output;

private:
    void buildHeader();
};

namespace AnalysisTypes {

class SpectralPeaks : public AnalysisType
{
    Q_OBJECT
public:
    using AnalysisType::AnalysisType;

    void clearResults() override { results.clear(); }
    void writeCursorResults(AnalysisViewContext& context) override;
    void reserveRanges(int count) override;
    void writeRangeResults(AnalysisViewContext& context, int rangeIndex) override;
    // One worksheet with a block per section that has rows, laid out like the panel's tables.
    void exportResults(AnalysisViewContext& context, AnalysisExportWorkbook* workbook,
                       AnalysisExportProcessor* processor) override;

    virtual void labelPeaks(PeakTableResult& result, bool showNoteName, bool planetary);
    virtual int titleTextId() const { return 103; }
    virtual QString typeName() const;
    // Fills the working list from a spectrum; false when it cannot be searched.
    virtual bool findPeaks(const SpectrumResult& buffer, const FFTPointsBase& grid);
    virtual int peakNumber(int index, const std::pair<float, float>& peak) const;
    virtual int maxPeaks() const;
    virtual bool isHarmonic() const { return false; }

    // Builds the rows of a result from a spectrum (search, keep the loudest, sort, number).
    void buildRows(PeakTableResult& result, const SpectrumResult& buffer, const FFTPointsBase& grid);
    void writeTable(AnalysisViewContext& context, int index);

    std::vector<std::pair<float, float>> peaks;
    std::vector<PeakTableResult> results;
    PeakTableHtml table;
    bool planetary = false;

protected:
    const Options::AmbitusData* voiceRanges = nullptr;
};

class HarmonicPeaks : public SpectralPeaks
{
public:
    using SpectralPeaks::SpectralPeaks;

    void labelPeaks(PeakTableResult& result, bool showNoteName, bool planetary) override;
    int titleTextId() const override { return 104; }
    QString typeName() const override;
    bool findPeaks(const SpectrumResult& buffer, const FFTPointsBase& grid) override;
    int peakNumber(int index, const std::pair<float, float>& peak) const override;
    int maxPeaks() const override;
    bool isHarmonic() const override { return true; }

    double fundamental = 0.0;
    double inverseFundamental = 0.0;
};

} // namespace AnalysisTypes
