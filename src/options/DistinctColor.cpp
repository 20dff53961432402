#include "options/DistinctColor.h"

#include "options/ColourValues.h"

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
    return packedColour(HslaF{static_cast<float>(hue), static_cast<float>(saturation), static_cast<float>(lightness), 1.0f});
}
