#include "views/EggHistoryScale.h"

#include "options-gui/BrisantoGraphOptions.h"

#include <QPainter>

#include <cmath>

EggHistoryScale::EggHistoryScale(ViewSession* s, MultiOpenGLWindow* host, int id)
    : ScaleWindow(s, nullptr, nullptr, ScaleStateId::Wait, host, id)
    , viewSession(s)
{
    painter.titleIndex = id == 58 ? 12 : 11;
    valueMin = 0.0;
    valueMax = 1.0;
    if (viewSession)
        viewSession->addCursorListener(this);
}

EggHistoryScale::~EggHistoryScale()
{
    if (viewSession)
        viewSession->removeCursorListener(this);
}

int EggHistoryScale::axisLength() const
{
    if (lengthOverride != 0)
        return lengthOverride;
    return isHorizontal ? geometry.width() - startMargin - endMargin : geometry.height();
}

void EggHistoryScale::showCursorAt(const QPoint& point)
{
    const int length = std::max(axisLength(), 1);
    // Along the axis from its 0 end: left to right, or bottom to top.
    const double p = isHorizontal ? point.x() - startMargin : length - point.y();
    hoveredValue = p / length;
    ScaleWindow::showCursorAt(point);
    if (viewSession)
        viewSession->notifyViewRangeListeners(this, 2, hoveredValue);
}

void EggHistoryScale::hideCursor()
{
    hoveredValue = -1.0;
    ScaleWindow::showCursorAt(QPoint(-1, -1));
    if (viewSession)
        viewSession->notifyViewRangeListeners(this, 2, -1.0);
}

void EggHistoryScale::eggCycleCursorChanged(double value)
{
    hoveredValue = value;
    const int length = axisLength();
    const double pixel = value * length;
    cursorPixel = value < 0.0 ? -1 : static_cast<int>(std::lround(isHorizontal ? pixel + startMargin : length - pixel));
    // The cursor is part of this scale's picture.
    invalidateOwnImage();
}

void EggHistoryScale::applyPeriodMargins(double periods)
{
    const int w = geometry.width();
    if (periods <= 1.0) {
        startMargin = endMargin = 0;
        return;
    }
    startMargin = endMargin = static_cast<int>(std::lround((w - w / periods) / 2.0));
}

void EggHistoryScale::paintScale(QPainter& p)
{
    if (isHorizontal) {
        const double periods = Options::BrisantoGraphOptions::current().eggDisplay.numPeriodsToDisplay;
        if (periods != cachedPeriods) {
            cachedPeriods = periods;
            applyPeriodMargins(cachedPeriods);
        }
        valueMin = 0.0;
        valueMax = 1.0;
    } else {
        // 1 at the top, 0 at the bottom.
        valueMin = 1.0;
        valueMax = 0.0;
    }
    ScaleWindow::paintScale(p);
}
