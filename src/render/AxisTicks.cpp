#include "render/AxisTicks.h"

#include <algorithm>
#include <cmath>

int AxisTicks::decimalsForSpan(double span)
{
    if (!(span > 0.0) || !std::isfinite(span))
        return 0;
    if (span > 1.0)
        return 0;
    return int(std::ceil(-std::log10(span)));
}

void AxisTicks::setRange(double start, double end)
{
    rangeStart = start;
    rangeSpan = end - start;
    decimals = decimalsForSpan(rangeSpan);
}

void AxisTicks::setDecimalsForSpan(double span)
{
    decimals = decimalsForSpan(span);
}

double AxisTicks::minimumStep(double minLabelSpacingPx, double extentPx) const
{
    if (!(rangeSpan > 0.0) || !std::isfinite(rangeSpan) || !std::isfinite(rangeStart))
        return 0.0;
    // An extent narrower than one label spacing still holds one label (and never a division by 0).
    double labels = 1.0;
    if (minLabelSpacingPx > 0.0 && extentPx > 0.0 && std::isfinite(extentPx / minLabelSpacingPx))
        labels = std::max(1.0, std::floor(extentPx / minLabelSpacingPx));
    return rangeSpan / labels;
}

void AxisTicks::clearTicks()
{
    ticksPerLabel = 10;
    mediumTickEvery = 100;
    tickStep = 0.0;
    firstTick = rangeStart;
    tickCounterStart = 0;
}

bool AxisTicks::computeDecimalTicks(double minLabelSpacingPx, double extentPx)
{
    const double minStep = minimumStep(minLabelSpacingPx, extentPx);
    if (minStep <= 0.0) {
        clearTicks();
        return true;
    }
    const int needed = decimalsForSpan(minStep);
    if (decimals < needed) {
        decimals = needed;
        return false;
    }
    ticksPerLabel = 10;
    mediumTickEvery = 5;
    double labelStep = std::pow(10.0, std::ceil(std::log10(minStep)));
    tickStep = labelStep * 0.1;
    // A half step that is exactly the least spacing still fits.
    if (minStep <= labelStep * 0.5 && decimalsForSpan(labelStep * 0.5) <= decimals) {
        labelStep *= 0.5;
        ticksPerLabel = 5;
        mediumTickEvery = 100;
    }
    decimals = decimalsForSpan(labelStep);
    firstTick = std::ceil(rangeStart / tickStep) * tickStep;
    double firstLabel = std::ceil(rangeStart / labelStep) * labelStep;
    if (firstTick > firstLabel)
        firstLabel += labelStep;
    tickCounterStart = ticksPerLabel - int((firstLabel - firstTick) / tickStep + 0.5);
    return true;
}

bool AxisTicks::computeTimeTicks(double minLabelSpacingPx, double extentPx)
{
    const double minStep = minimumStep(minLabelSpacingPx, extentPx);
    if (minStep <= 0.0) {
        clearTicks();
        return true;
    }
    const int decimalsBefore = decimals;
    ticksPerLabel = 10;
    mediumTickEvery = 5;
    double labelStep = std::pow(10.0, std::ceil(std::log10(minStep)));
    double tick = labelStep >= 1.0 ? labelStep * 0.1 : labelStep / 6.0;
    if (minStep < labelStep * 0.5) {
        labelStep *= 0.5;
        ticksPerLabel = 5;
        mediumTickEvery = 100;
    }
    // Whole minutes and half minutes are divided into 10-second ticks.
    if (labelStep == 0.5 && tick == 0.1 && ticksPerLabel == 5) {
        ticksPerLabel = 3;
        tick = 1.0 / 6.0;
    }
    if (labelStep == 1.0 && tick == 0.1 && ticksPerLabel == 10) {
        mediumTickEvery = 3;
        ticksPerLabel = 6;
        tick = 1.0 / 6.0;
    }
    const double label = ticksPerLabel * tick;
    decimals = label * 60.0 > 1.0 ? 0 : int(std::ceil(-std::log10(label * 60.0)));
    firstTick = std::ceil(rangeStart / tick) * tick * 60.0;
    tickStep = tick * 60.0;
    tickCounterStart =
        ticksPerLabel - int((std::ceil(rangeStart / label) * label - std::ceil(rangeStart / tick) * tick) / tick + 0.5);
    return decimalsBefore >= decimals;
}
