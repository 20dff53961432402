#include "options/DrawContexts.h"

#include <cmath>

DeviceContext::~DeviceContext() = default;
FilterDrawContext::~FilterDrawContext() = default;

void DeviceContext::drawTimeLine(double, uint32_t) {}

int DeviceContext::drawSliderSegment(double, double, double frequency, uint32_t)
{
    return frequencyToPixel(frequency);
}

int DeviceContext::frequencyToPixel(double frequency)
{
    return acrossTime(toPixel(0.0, frequency));
}

void DeviceContext::beginLines() {}

PixelRect DeviceContext::bodyHandleRect(double r, double frequency, int, int, uint32_t, uint32_t)
{
    const PixelPoint p = toPixel(r, frequency);
    return {p.x - 1, p.y - 1, p.x + 1, p.y + 1};
}

PixelRect DeviceContext::handleRect(double, double, int, int, uint32_t, uint32_t, int)
{
    return {};
}

PixelSize DeviceContext::textSize(const std::wstring&, int)
{
    return {};
}

PixelSize DeviceContext::labelTextSize(const std::wstring&, int)
{
    return {40, 10};
}

void DeviceContext::beginLabels(bool) {}

PixelPoint DeviceContext::drawLabel(const PixelRect&, const std::wstring&, uint32_t, bool, bool, bool)
{
    return {};
}

void DeviceContext::endLabels() {}

PixelPoint DeviceContext::toPixel(double r, double frequency) const
{
    if (frequencyVertical)
        return {int(std::lround(width * r)), int(std::lround(frequencyScale.toPixelFlipped(frequency)))};
    const int x = int(std::lround(frequencyScale.toPixelExact(frequency)));
    return {x, int(std::lround(height * (timeReversed ? 1.0 - r : r)))};
}

int DeviceContext::timeToPixel(double r) const
{
    if (frequencyVertical)
        return int(std::lround(width * r));
    return int(std::lround(height * (timeReversed ? 1.0 - r : r)));
}

SliderPoint DeviceContext::fromPixel(int x, int y) const
{
    if (frequencyVertical) {
        const double w = width > 0 ? width : 1;
        return {x / w, frequencyScale.fromFlippedPixel(y)};
    }
    const double h = height > 0 ? height : 1;
    const double r = y / h;
    return {timeReversed ? 1.0 - r : r, frequencyScale.fromPixel(x)};
}
