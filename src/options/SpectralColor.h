#pragma once
// The colour of a tone: the colour of the light a whole number of octaves above it. Pure; any
// thread.

#include "options/ColourValues.h"

// Black for 0 Hz and below; otherwise an opaque colour.
RgbaF frequencyColor(double frequency);
