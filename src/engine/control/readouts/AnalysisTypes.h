// The read-outs of the statistics panel: each writes its part of a section of the statistics
// document for the time position and for every range section, and keeps its values per section
// for the data export. GUI thread only.
#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

class AnalysisEngineSource;
class AnalysisExportProcessor;
class AnalysisExportWorkbook;
class AnalysisViewContext;
class AnalysisViewData;
namespace Options {
class BrisantoGraphOptions;
}

namespace AnalysisTypes {

// The order of the read-outs in every section.
inline constexpr std::array<std::uint32_t, 5> readoutOrder = {0x20, 0x02, 0x10, 0x01, 0x40};

class AnalysisType : public QObject
{
    Q_OBJECT
public:
    // Neither is owned; both outlive the read-out.
    AnalysisType(AnalysisViewData* viewData, Options::BrisantoGraphOptions* options);
    ~AnalysisType() override;

    // Forgets the values kept for the export.
    virtual void clearResults() = 0;
    virtual void writeCursorResults(AnalysisViewContext& context);
    virtual void reserveRanges(int count);
    virtual void writeRangeResults(AnalysisViewContext& context, int rangeIndex);
    virtual void exportResults(AnalysisViewContext& context, AnalysisExportWorkbook* workbook,
                               AnalysisExportProcessor* processor);

protected:
    AnalysisViewData* viewData;
    Options::BrisantoGraphOptions* options;
};

// The translated name of a type bit; "Nothing" for 0, empty for other values.
QString typeName(std::uint32_t typeBit);
// The read-out of a type bit, or null for any other value.
std::unique_ptr<AnalysisType> createAnalysisType(std::uint32_t typeBit, AnalysisViewData* viewData,
                                                 Options::BrisantoGraphOptions* options);

} // namespace AnalysisTypes
