#include "foundation/ScreenScale.h"

#include "foundation/AppUiHooks.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace ScreenScaleState
{
bool valid = false;
// Counts refreshes, so that an instance other than the shared one notices that its factors are
// older than the last refresh.
unsigned generation = 0;
double devicePixelRatio = 1.0;
double pixelScale = 1.0;
ScreenScale::MetricsSource source;
std::function<void(double)> refreshListener;

std::optional<ScreenMetrics> defaultMetrics()
{
    AppUiHooks* hooks = appUiHooks();
    return hooks ? hooks->screenMetrics() : std::nullopt;
}

int roundHalfAway(double value)
{
    const double rounded = value >= 0.0 ? value + 0.5 : value - 0.5;
    if (rounded >= double(INT_MAX))
        return INT_MAX;
    if (rounded <= double(INT_MIN))
        return INT_MIN;
    return int(rounded);
}
} // namespace ScreenScaleState

ScreenScale& ScreenScale::instance()
{
    static ScreenScale shared;
    return shared;
}

ScreenScale::ScreenScale()
{
    update();
}

void ScreenScale::refreshIfStale()
{
    if (!ScreenScaleState::valid || m_generation != ScreenScaleState::generation)
        update();
}

void ScreenScale::update()
{
    if (ScreenScaleState::valid && m_generation == ScreenScaleState::generation)
        return;
    std::optional<ScreenMetrics> metrics =
        ScreenScaleState::source ? ScreenScaleState::source() : ScreenScaleState::defaultMetrics();
    // Without any screen (tests, a headless start) the design resolution applies.
    const ScreenMetrics m = metrics.value_or(ScreenMetrics{});
    m_logicalDpiY = int(m.logicalDpiY);
    m_factorX = std::max(m.logicalDpiX / 96.0, 1.0);
    m_factorY = std::max(m.logicalDpiY / 96.0, 1.0);
    if (!ScreenScaleState::valid) {
        ++ScreenScaleState::generation;
        ScreenScaleState::devicePixelRatio = m.devicePixelRatio;
        ScreenScaleState::pixelScale = m_factorX * m.devicePixelRatio;
        ScreenScaleState::valid = true;
        m_generation = ScreenScaleState::generation;
        if (ScreenScaleState::refreshListener)
            ScreenScaleState::refreshListener(ScreenScaleState::pixelScale);
    }
    m_generation = ScreenScaleState::generation;
}

void ScreenScale::invalidate()
{
    if (!ScreenScaleState::valid)
        return;
    ScreenScaleState::valid = false;
    instance().update();
}

bool ScreenScale::isValid()
{
    return ScreenScaleState::valid;
}

double ScreenScale::devicePixelRatio()
{
    return ScreenScaleState::devicePixelRatio;
}

double ScreenScale::pixelScale()
{
    return ScreenScaleState::pixelScale;
}

void ScreenScale::setRefreshListener(std::function<void(double)> listener)
{
    ScreenScaleState::refreshListener = std::move(listener);
}

void ScreenScale::setMetricsSource(MetricsSource source)
{
    ScreenScaleState::source = std::move(source);
    if (ScreenScaleState::valid)
        invalidate();
}

int ScreenScale::mulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const int64_t product = int64_t(number) * int64_t(numerator);
    const bool negative = (product < 0) != (denominator < 0);
    const uint64_t magnitude = product < 0 ? uint64_t(-(product + 1)) + 1 : uint64_t(product);
    const uint64_t divisor = denominator < 0 ? uint64_t(-int64_t(denominator)) : uint64_t(denominator);
    const uint64_t quotient = (magnitude + divisor / 2) / divisor;
    if (quotient > uint64_t(INT_MAX) + (negative ? 1 : 0))
        return -1;
    return negative ? int(-int64_t(quotient)) : int(quotient);
}

int ScreenScale::pointsToPixels(int points)
{
    refreshIfStale();
    return mulDiv(points, m_logicalDpiY, 72);
}

int ScreenScale::scaleXRounded(double value)
{
    refreshIfStale();
    return ScreenScaleState::roundHalfAway(value * m_factorX);
}

int ScreenScale::scaleYRounded(double value)
{
    refreshIfStale();
    return ScreenScaleState::roundHalfAway(value * m_factorY);
}

double ScreenScale::scaleX(double value)
{
    refreshIfStale();
    return value * m_factorX;
}

double ScreenScale::scaleY(double value)
{
    refreshIfStale();
    return value * m_factorY;
}
