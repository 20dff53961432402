// The pitch read-out (pitch and mean pitch) and the vibrato read-out (rate and extent, over a
// range also jitter and shimmer) of the statistics panel, from the window's pitch track.
#pragma once

#include "engine/control/readouts/AnalysisTypes.h"

#include <vector>

namespace AnalysisTypes {

class Pitch : public AnalysisType
{
public:
    struct Record
    {
        bool used = false;
        double pitch = -1.0;
        double meanPitch = -1.0;
    };

    using AnalysisType::AnalysisType;
    void clearResults() override { records.clear(); }
    void writeCursorResults(AnalysisViewContext& context) override;
    void reserveRanges(int count) override;
    void writeRangeResults(AnalysisViewContext& context, int rangeIndex) override;
    void exportResults(AnalysisViewContext& context, AnalysisExportWorkbook* workbook,
                       AnalysisExportProcessor* processor) override;

    std::vector<Record> records;
};

class Vibrato : public AnalysisType
{
public:
    struct Record
    {
        bool used = false;
        double rate = -1.0;
        double extent = -1.0;
        double jitter = -1.0;
        double shimmer = -1.0;
    };

    using AnalysisType::AnalysisType;
    void clearResults() override { records.clear(); }
    void writeCursorResults(AnalysisViewContext& context) override;
    void writeRangeResults(AnalysisViewContext& context, int rangeIndex) override;
    void exportResults(AnalysisViewContext& context, AnalysisExportWorkbook* workbook,
                       AnalysisExportProcessor* processor) override;

    std::vector<Record> records;
};

} // namespace AnalysisTypes
