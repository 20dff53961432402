#pragma once
// The QColor forms of the options' colours, for painters and widgets: the colour table's entries,
// packed colours and the plain colour values. GUI thread for the table; the rest any thread.

#include "options/ColourValues.h"

#include <QColor>

#include <cstdint>

// Opaque colour of an entry of the current colour table (ColorTable::color as QColor).
QColor tableQColor(int entry);

// Packed colour (red in the low byte, top byte 0) <-> QColor (alpha 255).
uint32_t toColorRef(const QColor& colour);
QColor fromColorRef(uint32_t colour);

// The same components, so nothing is rounded twice on the way.
QColor toQColor(const RgbaF& colour);
