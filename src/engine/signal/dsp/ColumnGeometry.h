#pragma once
// The geometry of a spectrogram column or spectrum curve that a bin-to-row map is built for.

#include "options/LinLogConverter.h"

struct ColumnGeometry
{
    int rows = 0;             // pixel rows of the pane
    int binCount = 0;         // bins of the per-bin array
    double sampleRate = 0.0;  // Hz
    LinLogConverter converter;
    int fixedCount = 0;       // > 0: columns are filled otherwise, with this length
    int peakCount = 0;        // spectral peaks wanted per column
};
