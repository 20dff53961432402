#include "options/DistinctColor.h"

#include <QColor>

#include <cmath>

uint32_t distinctColor(int index, int kind)
{
    double saturation = 0.5;
    double lightness = 0.6;
    if (kind == 1) {
        saturation = 0.25;
        lightness = 0.5;
    } else if (kind == 5) {
        lightness = 0.85;
    }
    const double turns = index * 0.618033988749895;
    const double hue = turns - std::floor(turns);
    const QColor color = QColor::fromHslF(static_cast<float>(hue), static_cast<float>(saturation),
                                          static_cast<float>(lightness));
    return uint32_t(color.red()) | (uint32_t(color.green()) << 8) | (uint32_t(color.blue()) << 16);
}
