// The EGG read-out: contact quotient and the angles of the steepest rise and fall of the EGG at
// the time position, from the window's short-term waveform model. Nothing for range sections.
#pragma once

#include "engine/control/readouts/AnalysisTypes.h"

namespace AnalysisTypes {

class EggAnalysis : public AnalysisType
{
    Q_OBJECT
public:
    using AnalysisType::AnalysisType;
    void clearResults() override {}
    void writeCursorResults(AnalysisViewContext& context) override;
};

} // namespace AnalysisTypes
