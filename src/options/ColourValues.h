// Colours as the options, signal, storage and device parts hand them out, free of the GUI
// toolkit. The views make a QColor of them at the boundary (QColor::fromRgbF, QColor::fromHslF)
// with the same components, so nothing is rounded twice on the way. Where a part stores or
// compares 8-bit colours, the conversions below give exactly what QColor gives.
#pragma once

#include <cstdint>

// Red, green, blue and alpha in 0..1.
struct RgbaF
{
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 1.0f;
};

// Hue, saturation, lightness and alpha in 0..1; hue -1 for none (a grey).
struct HslaF
{
    float hue = -1.0f;
    float saturation = 0.0f;
    float lightness = 0.0f;
    float alpha = 1.0f;
};

// Packed colour (red in the low byte, top byte 0) of components within 0..1, as QColor's red(),
// green() and blue() give them; alpha is dropped.
std::uint32_t packedColour(const RgbaF& colour);
std::uint32_t packedColour(const HslaF& colour);
// Hue, saturation and lightness of a packed colour as QColor::toHsl() gives them (16-bit steps).
HslaF hslOfPacked(std::uint32_t packed);
