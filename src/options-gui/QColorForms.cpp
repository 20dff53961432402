#include "options-gui/QColorForms.h"

#include "options/ColorTable.h"

QColor tableQColor(int entry)
{
    return fromColorRef(ColorTable::color(entry));
}

uint32_t toColorRef(const QColor& colour)
{
    return uint32_t(colour.red()) | (uint32_t(colour.green()) << 8) | (uint32_t(colour.blue()) << 16);
}

QColor fromColorRef(uint32_t colour)
{
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF), 255);
}

QColor toQColor(const RgbaF& colour)
{
    return QColor::fromRgbF(colour.red, colour.green, colour.blue, colour.alpha);
}
