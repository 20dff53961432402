// Assembles the statistics document from the read-outs' contributions: the HTML head, the
// window's title, the time-position section and one range section per long-term-average entry
// that is shown, with their header lines and the hints. Also the per-section records that the
// data export reads. GUI thread only.
#pragma once

#include "engine/control/readouts/AnalysisSources.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class AnalysisViewAdapter;
class AnalysisViewData;
namespace AnalysisTypes {
class AnalysisType;
}

struct AnalysisRangeRecord
{
    bool used = false;
    QString name;
    QString title;
    QString startText;
    QString endText;
    QString lengthText;
    double start = 0.0;
    double end = 0.0;

    // The heading the export writes above the record's values.
    QString label() const;
};

class AnalysisViewContext : public QObject
{
    Q_OBJECT
public:
    using ReadoutList = std::vector<std::unique_ptr<AnalysisTypes::AnalysisType>>;

    // None is owned; all outlive the context.
    AnalysisViewContext(AnalysisViewAdapter* adapter, AnalysisEngineSource* engine, AnalysisViewData* viewData,
                        const ReadoutList* readouts);
    ~AnalysisViewContext() override;

    // Builds the document when something changed and hands it to the adapter's view.
    void refresh();
    // Forgets the cached head (after an option change).
    void clearHead() { head.clear(); }

    // Record i; accessing one beyond the end grows the records (the new ones unused) and marks
    // the accessed one used.
    AnalysisRangeRecord& range(int i);
    const std::vector<AnalysisRangeRecord>& rangeRecords() const { return ranges; }

    AnalysisEngineSource* engine() const { return engineSource; }
    AnalysisSessionSource* currentSession() const { return session; }
    AnalysisViewData* analysisViewData() const { return viewData; }
    // The spectrum of the section being written; never null while one is written.
    const SpectrumResult* currentSpectrum() const { return spectrum; }
    // The empty buffer that stands in for a missing spectrum.
    static const SpectrumResult& emptySpectrum();
    const QString& document() const { return documentText; }

    AnalysisViewAdapter* adapter;
    QString scratch;
    QString rows;
    QString extra;
    QString head;
    bool dirty = false;
    AnalysisSessionSource* session = nullptr;
    bool hasAverage = false;
    int position = -1;
    const SpectrumResult* spectrum = nullptr;
    bool cursorSectionWritten = false;

private:
    void writeMarkerSections(bool ownSelection);
    void writeRangeSection(const AnalysisAverageEntry& entry, int index, bool separator);
    void writeTimePositionHeader();
    void writeRangeHeader(int index);
    void buildHead();

    AnalysisEngineSource* engineSource;
    AnalysisViewData* viewData;
    const ReadoutList* readouts;
    std::vector<AnalysisRangeRecord> ranges;
    QString documentText;
    std::vector<AnalysisAverageEntry> averages;
};
