#pragma once
// Turns a cursor frequency over a displayed spectrum or spectrogram column into the frequency,
// level and display row the cursor read-outs show: the loudest bin among those drawn on the same
// row and, on request, the nearest spectral peak. A short-lived value object over borrowed data.

#include <cstdint>

struct FFTPointsBase;
class BinToRowMap;
class LinLogConverter;

class SpectrumPeakSnapper
{
public:
    // values: one column as displayed, fftPoints.binCount values; scale may be null.
    SpectrumPeakSnapper(const FFTPointsBase& fftPoints, const float* values, const LinLogConverter* scale);

    // frequency in and out; row and level out. Nothing changes when there are no bins.
    void snap(const BinToRowMap& map, double* row, double* frequency, float* level, bool toPeak) const;
    // The loudest bin on the row of the bin nearest frequency (first on ties); writes that row,
    // the bin's value and the row offset (-1 for a map whose rows descend with the bins, else 0).
    int loudestBinAtRow(const BinToRowMap& map, double frequency, double* row, float* level, int* rowOffset) const;
    // The nearest peaks at or left of bin (lower) and at or right of it (upper); both are the bin
    // itself on a plateau top. False for a value that is infinite or not a number.
    bool peaksAround(int bin, int* lower, int* upper) const;

    const float* values;
    std::int32_t binCount;
    const FFTPointsBase* fftPoints;
    const LinLogConverter* scale;
};
