/*
 * Maps type bits to translated names and to new read-out objects, and gives the read-out base
 * class its empty defaults. The names cover more bits than the factory does, so a bit with a name
 * need not have a read-out.
 */
#include "engine/control/readouts/AnalysisTypes.h"

#include "engine/control/readouts/EggAnalysis.h"
#include "engine/control/readouts/PeakReadouts.h"
#include "engine/control/readouts/PitchReadouts.h"

#include <QCoreApplication>

namespace AnalysisTypes {

AnalysisType::AnalysisType(AnalysisViewData* data, Options::BrisantoGraphOptions* opts)
    : viewData(data)
    , options(opts)
{
}

AnalysisType::~AnalysisType() = default;

// These defaults do nothing, so a read-out overrides just the parts it has; clearResults alone is
// pure virtual.
void AnalysisType::writeCursorResults(AnalysisViewContext&) {}
void AnalysisType::reserveRanges(int) {}
void AnalysisType::writeRangeResults(AnalysisViewContext&, int) {}
void AnalysisType::exportResults(AnalysisViewContext&, AnalysisExportWorkbook*, AnalysisExportProcessor*) {}

QString typeName(std::uint32_t typeBit)
{
    const char* name = nullptr;
    switch (typeBit) {
    // The macro only marks the text for the translation tools and leaves the literal as it is. The
    // lookup happens at the end of the function, on each call, so the name follows the translators
    // installed at that time. The context string must be the same in both places or the
    // translation is not found.
    case 0: name = QT_TRANSLATE_NOOP("AnalysisTypes::AnalysisType", "Nothing"); break;
    case 0x01: name = QT_TRANSLATE_NOOP("AnalysisTypes::AnalysisType", "Spectral Peaks"); break;
    case 0x02: name = QT_TRANSLATE_NOOP("AnalysisTypes::AnalysisType", "Vibrato"); break;
    case 0x04: name = QT_TRANSLATE_NOOP("AnalysisTypes::AnalysisType", "Praat: Pitch"); break;
    case 0x08: name = QT_TRANSLATE_NOOP("AnalysisTypes::AnalysisType", "Praat: LPC"); break;
    case 0x10: name = QT_TRANSLATE_NOOP("AnalysisTypes::AnalysisType", "Harmonics"); break;
    case 0x20: name = QT_TRANSLATE_NOOP("AnalysisTypes::AnalysisType", "Pitch"); break;
    case 0x40: name = QT_TRANSLATE_NOOP("AnalysisTypes::AnalysisType", "EGG"); break;
    default: return QString();
    }
    return QCoreApplication::translate("AnalysisTypes::AnalysisType", name);
}

std::unique_ptr<AnalysisType> createAnalysisType(std::uint32_t typeBit, AnalysisViewData* viewData,
                                                 Options::BrisantoGraphOptions* options)
{
    // Expects exactly one bit: a combination such as 0x30 matches no case and gives null, and so
    // do 0x04 and 0x08 although typeName knows them. The five cases are the five values of
    // readoutOrder.
    switch (typeBit) {
    case 0x01: return std::make_unique<SpectralPeaks>(viewData, options);
    case 0x02: return std::make_unique<Vibrato>(viewData, options);
    case 0x10: return std::make_unique<HarmonicPeaks>(viewData, options);
    case 0x20: return std::make_unique<Pitch>(viewData, options);
    case 0x40: return std::make_unique<EggAnalysis>(viewData, options);
    default: return nullptr;
    }
}

} // namespace AnalysisTypes
