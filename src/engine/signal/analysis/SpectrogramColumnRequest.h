#pragma once
// What the spectrogram model asks of an analyser for one column: the display map, the optional
// peak finder with the array its peaks go to, the column's frame range and the edge zeroing that
// keeps the frame between two edit joins.

#include <cstdint>

class BinToRowMap;
class SpectralPeakFinder;
struct SpectralPeakItem;

struct SpectrogramColumnRequest
{
    const BinToRowMap* map = nullptr;           // reduces the power spectrum to the column's rows
    SpectralPeakFinder* peakFinder = nullptr;   // null: no peaks for this column
    std::int32_t column = 0;                    // column index
    std::int32_t start = 0;                     // frame range of the column, [start, end)
    std::int32_t end = 0;
    std::int32_t valuesPerFrame = 1;            // interleaved values per frame of the window
    std::int32_t zeroHead = -1;                 // windowed samples before it are cleared; -1 none
    std::int32_t zeroTail = -1;                 // windowed samples from it on are cleared; -1 none
    SpectralPeakItem* peaks = nullptr;          // the finder's items (map's peakCount of them)
};
