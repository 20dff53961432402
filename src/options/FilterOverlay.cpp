#include "options/FilterOverlay.h"

#include "foundation/ScreenScale.h"
#include "options/ColorTable.h"
#include "options/DrawContexts.h"
#include "options/FrequencyFilterData.h"
#include "options/OvertoneSlider.h"
#include "options/SliderColours.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace FilterOverlayRules {

// sqrt(301) - 1: strength 1 lies in the middle of the logarithmic slider from 1 to 301.
constexpr double StrengthFactor = 16.3493515729;

// The pane pixel of a band edge along the frequency axis.
int edgePixel(const FilterPane& pane, double frequency)
{
    // As the sliders' mapper: a vertical pane always runs up whatever way its scale is flipped.
    const LinLogConverter& scale = *pane.frequencyScale;
    return int(std::lround(pane.vertical ? scale.toPixelFlipped(frequency) : scale.toPixelExact(frequency)));
}

uint32_t bandColour(const FrequencyFilter& filter)
{
    const uint32_t colour =
        ColorTable::color(filter.enabled ? SliderColour::FrequencyFilter : SliderColour::DisabledFrequencyFilter);
    return (colour & 0x00FFFFFFu) | (200u << 24);
}

bool inZone(const FilterControlLayout& layout, int zone, double m)
{
    return layout.zones[size_t(zone)].first <= m && m <= layout.zones[size_t(zone)].second;
}

} // namespace FilterOverlayRules

FrequencyFilterMetrics::FrequencyFilterMetrics(double s)
    : scale(s), outlineWidth(3.5 * s), tickWidth(1.3 * s), trackOverhang(1.5 * s), tickHalfLength(5.0 * s),
      neutralOffset(2.0 * s), minSliderUnit(10.0 * s)
{
}

FrequencyFilterMetrics::~FrequencyFilterMetrics() = default;

const FrequencyFilterMetrics& FrequencyFilterMetrics::instance()
{
    static const FrequencyFilterMetrics metrics(ScreenScale::pixelScale());
    return metrics;
}

void layoutFilterControls(FilterControlLayout& layout, int L, bool vertical, int unit)
{
    const FrequencyFilterMetrics& metrics = FrequencyFilterMetrics::instance();
    const double s = metrics.scale;
    const double u = unit > 0 ? unit : SliderMetrics::get().oddHandleSize;
    const double q = u / 4.0;
    layout.margin = q;
    layout.farMargin = L - q;
    layout.zones = {};
    layout.zones[7] = {2 * q, 2 * q + u};
    layout.zones[8] = {2 * q + u, 2 * q + 2 * u};
    layout.zones[5] = {L - 2 * q - 3.618 * u, L - 2 * q - 1.618 * u};
    if (vertical) {
        layout.zones[9] = {L - 2 * q - 3.618 * u, L - 2 * q - 2.618 * u};
        layout.zones[11] = {L - 2 * q - 2.618 * u, L - 2 * q - 1.618 * u};
        layout.zones[6] = {L - 2 * q - u, L - 2 * q};
    } else {
        layout.zones[9] = {2 * q + 2.618 * u, 2 * q + 3.618 * u};
        layout.zones[11] = {2 * q + 1.618 * u, 2 * q + 2.618 * u};
        layout.zones[6] = {2 * q, 2 * q + u};
    }

    const double avail = vertical ? (L - 2 * q - 3.618 * u) - (2 * q + 2 * u)
                                  : (L - 2 * q - 3.618 * u) - L / 2.0 - 1.6 * u;
    if (avail < 2.0 * metrics.minSliderUnit) {
        layout.sliderStart = 0;
        layout.sliderEnd = 0;
    } else {
        const double a = avail / 8.0;
        layout.sliderStart = int(std::lround(vertical ? 2 * q + 2 * u + a : L / 2.0 + 1.6 * u + a));
        const double room = vertical ? (L / 2 - u) - layout.sliderStart - a
                                     : (L - 2 * q - 3.618 * u) - layout.sliderStart - a;
        layout.sliderEnd = int(std::lround(layout.sliderStart + std::min(std::trunc(160.0 * s), room)));
    }
    layout.zones[10] = {double(layout.sliderStart), double(layout.sliderEnd)};
    layout.sliderScale.setScaleMode(1, false);
    layout.sliderScale.setViewExtent(layout.sliderEnd - layout.sliderStart);
    layout.sliderScale.setRange(1.0, 301.0, false);
    layout.sliderScale.setFlipped(!vertical);
    layout.neutralPixel = layout.sliderStart + int(std::lround(layout.sliderScale.toPixelExact(17.3493515729)));
}

double strengthToPixel(const FilterControlLayout& layout, double strength)
{
    return layout.sliderScale.toPixelExact(strength * FilterOverlayRules::StrengthFactor + 1.0) + layout.sliderStart;
}

double pixelToStrength(const FilterControlLayout& layout, double pixel)
{
    double b = pixel - layout.sliderStart;
    const LinLogConverter& scale = layout.sliderScale;
    if (scale.flipped())
        b = scale.pixelEnd() - std::trunc(b) + scale.pixelStart();
    LinLogConverter plain(scale);
    plain.setFlipped(false);
    return (plain.fromPixel(b) - 1.0) / FilterOverlayRules::StrengthFactor;
}

void drawFilter(const FrequencyFilter& filter, const FilterPane& pane, bool withControls)
{
    FilterDrawContext* context = pane.context;
    if (!context || !pane.frequencyScale)
        return;
    const FrequencyFilterMetrics& metrics = FrequencyFilterMetrics::instance();
    const int L = pane.crossExtent();
    const double d = std::trunc(metrics.outlineWidth);
    const uint32_t colour = FilterOverlayRules::bandColour(filter);
    context->setColourPacked(colour);
    context->setLineWidth(metrics.outlineWidth);
    const int lower = FilterOverlayRules::edgePixel(pane, filter.lowerFrequency);
    const int upper = FilterOverlayRules::edgePixel(pane, filter.upperFrequency);
    if (pane.vertical)
        context->drawRectangle(d, upper, L - d, lower);
    else
        context->drawRectangle(lower, d, upper, L - d);
    if (!withControls || !pane.layout)
        return;
    const FilterControlLayout& layout = *pane.layout;
    const double e = pane.vertical ? upper : lower;
    const double from = layout.sliderStart - metrics.trackOverhang;
    const double to = layout.sliderEnd + metrics.trackOverhang;
    context->setColour(0, 0, 0, 128);
    context->setLineWidth(metrics.outlineWidth);
    if (pane.vertical)
        context->drawHorizontalLine(e, from, to);
    else
        context->drawVerticalLine(e, from, to);
    context->setColourPacked(colour);
    context->setLineWidth(metrics.tickWidth);
    const double ticks[3] = {layout.neutralPixel + metrics.neutralOffset / 4.0, from, to};
    for (double t : ticks) {
        if (pane.vertical)
            context->drawVerticalLine(t, e - metrics.tickHalfLength, e + metrics.tickHalfLength);
        else
            context->drawHorizontalLine(t, e - metrics.tickHalfLength, e + metrics.tickHalfLength);
    }
}

void drawFilters(const FrequencyFilterData& list, const FilterPane& pane, bool withControls)
{
    if (!pane.context)
        return;
    for (const FrequencyFilter& filter : list.filters)
        drawFilter(filter, pane, withControls);
}

std::pair<int, FrequencyFilter*> hitTestFilters(FrequencyFilterData& list, const FilterPane& pane, int x, int y)
{
    if (!pane.frequencyScale || list.filters.empty())
        return {FilterHit::None, nullptr};
    const int f = pane.vertical ? y : x;
    const double m = pane.vertical ? x : y;
    const int L = pane.crossExtent();
    const double u = SliderMetrics::get().oddHandleSize;
    const double tolerance = SliderMetrics::get().edgeTolerance;
    const bool several = list.filters.size() >= 2;

    int best = 10000;
    int bestCode = FilterHit::None;
    FrequencyFilter* bestFilter = nullptr;
    FrequencyFilter* taken = nullptr;
    int code = FilterHit::None;
    for (FrequencyFilter& filter : list.filters) {
        const int du = std::abs(f - FilterOverlayRules::edgePixel(pane, filter.upperFrequency));
        const int dl = std::abs(f - FilterOverlayRules::edgePixel(pane, filter.lowerFrequency));
        const int e = std::min(best, du);
        if (e >= dl) {
            best = dl;
            bestCode = FilterHit::LowerEdge;
            bestFilter = &filter;
        } else if (best >= du) {
            best = du;
            bestCode = FilterHit::UpperEdge;
            bestFilter = &filter;
        } else {
            best = e;
        }
        if (!taken && (du <= u / 2 || dl <= u / 2)) {
            taken = &filter;
            // Both edges close (a narrow band): the nearer wins, a tie goes to the lower edge.
            code = (du <= u / 2 && (dl > u / 2 || du < dl)) ? FilterHit::UpperEdge : FilterHit::LowerEdge;
        }
    }
    if (!taken) {
        if (best <= tolerance)
            return {bestCode, bestFilter};
        return {FilterHit::None, nullptr};
    }

    const FilterControlLayout* layout = pane.layout;
    const bool upper = code == FilterHit::UpperEdge;
    if (std::fabs(m - L / 2) <= u)
        return {upper ? FilterHit::UpperGrip : FilterHit::LowerGrip, taken};
    if (layout) {
        static const std::vector<int> verticalUpper{7, 8, 9, 11, 6, 10};
        static const std::vector<int> verticalLower{5};
        static const std::vector<int> horizontalUpper{9, 11, 6, 5};
        static const std::vector<int> horizontalLower{7, 8, 10};
        const std::vector<int>& zones = pane.vertical ? (upper ? verticalUpper : verticalLower)
                                                      : (upper ? horizontalUpper : horizontalLower);
        for (int zone : zones) {
            if ((zone == 11 || zone == 5) && !several)
                continue;
            if (FilterOverlayRules::inZone(*layout, zone, m))
                return {zone, taken};
        }
    }
    const int edge = FilterOverlayRules::edgePixel(pane, upper ? taken->upperFrequency : taken->lowerFrequency);
    if (std::abs(f - edge) <= tolerance)
        return {code, taken};
    return {FilterHit::None, nullptr};
}
