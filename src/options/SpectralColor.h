#pragma once
// The colour of a tone: the colour of the light a whole number of octaves above it. Pure; any
// thread.

#include <QColor>

// Black for 0 Hz and below; otherwise an opaque colour.
QColor frequencyColor(double frequency);
