// Colours as the signal, storage and device parts hand them out, free of the GUI toolkit. The
// views make a QColor of them at the boundary (QColor::fromRgbF, QColor::fromHslF) with the
// same components, so nothing is rounded twice on the way.
#pragma once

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
