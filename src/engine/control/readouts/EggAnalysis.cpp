/*
 * Writes the EGG values at the context's position as table rows, or a hint into extra when the
 * model has no cycle there; refresh() puts both into the document.
 */
#include "engine/control/readouts/EggAnalysis.h"

#include "engine/control/readouts/AnalysisViewContext.h"

#include <cmath>

namespace AnalysisTypes {

void EggAnalysis::writeCursorResults(AnalysisViewContext& context)
{
    AnalysisSessionSource* session = context.currentSession();
    // Without a position or a waveform model nothing is written, not even the hint.
    if (context.position < 0 || !session || !session->hasShortTermWaveViewModel())
        return;
    const EggReadoutValues v = session->eggValues(context.position);
    if (v.cycleLength > 0) {
        constexpr double degrees = 57.29577951308232;
        context.rows += QStringLiteral("\n<tr><th>%1:</th><td>%2</td></tr>\n                 ")
                            .arg(tr("Contact Quotient"), QString::number(v.contactQuotient, 'f', 2));
        // The arc tangent turns a slope into an angle: a slope of 1 is shown as 45.0 degrees, -1
        // as -45.0.
        context.rows += QStringLiteral("\n<tr><th>%1:</th><td>%2&deg;</td></tr>\n<tr><th>%3:</th><td>%4&deg;</td></tr>"
                                       "\n                 ")
                            .arg(tr("dEGG Max"), QString::number(std::atan(v.deggMaximum) * degrees, 'f', 1),
                                 tr("dEGG Min"), QString::number(std::atan(v.deggMinimum) * degrees, 'f', 1));
    } else {
        context.extra += tr("No valid EGG data for this time position.");
    }
}

} // namespace AnalysisTypes
