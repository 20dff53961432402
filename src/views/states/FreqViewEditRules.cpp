#include "views/states/FreqViewEditRules.h"

#include "options/FilterOverlay.h"
#include "options/FrequencyConverter.h"
#include "render/DocumentHost.h"

#include <algorithm>
#include <iterator>
#include <cmath>

namespace FreqViewEditRules {

int snapKind(int snapMode, bool alt)
{
    switch (snapMode) {
    case 0: return alt ? SpectralPeak : Free;
    case 1: return alt ? Free : TemperedNote;
    case 2: return alt ? Free : SpectralPeak;
    case 3: return alt ? TemperedNote : Free;
    default: return Free;
    }
}

double snappedLineFrequency(int snapMode, bool alt, double d, const std::function<double(double)>& peakAt)
{
    switch (snapKind(snapMode, alt)) {
    case TemperedNote: return FrequencyConverter::instance().temperedFrequency(d);
    case SpectralPeak: {
        if (d < 1.0 || !peakAt)
            return d;
        const double peak = peakAt(d);
        return peak >= 1.0 ? peak : d;
    }
    default: return d;
    }
}

int lockAxis(int moveCount, int timeDistance, int frequencyDistance)
{
    // The first moves of a press are jitter.
    if (moveCount <= 6)
        return 0;
    const int f = timeDistance;
    const int h = frequencyDistance;
    if ((h < f && f < 3 * h) || (f < h && h < 3 * f))
        return 0;
    return f >= h ? 1 : 2;
}

double strengthAt(const FilterControlLayout& layout, int c, double tolerance)
{
    const int lo = std::min(layout.sliderStart, layout.sliderEnd);
    const int hi = std::max(layout.sliderStart, layout.sliderEnd);
    c = std::clamp(c, lo, hi);
    if (std::abs(c - layout.neutralPixel) <= tolerance)
        c = layout.neutralPixel;
    return pixelToStrength(layout, c);
}

double envelopeBandwidth(double startBandwidth, int d)
{
    return std::clamp(startBandwidth - d, 10.0, 1000.0);
}

double envelopeGain(double startGain, int d)
{
    return std::clamp(startGain * std::exp(d / 100.0), 0.01, 10.0);
}

render::Ruler* nearestRuler(render::RulerLists& rulers, int position, int slot, double tolerance)
{
    if (slot < 0 || slot >= int(std::size(render::Ruler().pixelPosition)))
        return nullptr;
    render::Ruler* best = nullptr;
    int bestDistance = 0;
    for (std::list<render::Ruler>* list : {&rulers.numberedRulers, &rulers.freeRulers}) {
        for (render::Ruler& ruler : *list) {
            const int distance = std::abs(ruler.pixelPosition[size_t(slot)] - position);
            if (!best || distance <= bestDistance) {
                best = &ruler;
                bestDistance = distance;
            }
        }
    }
    return best && bestDistance <= tolerance ? best : nullptr;
}

} // namespace FreqViewEditRules
