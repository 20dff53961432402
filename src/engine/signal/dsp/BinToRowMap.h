#pragma once
// Reduces a per-bin array (power, dB, ...) to the display points of a pane: bins more than one
// row apart (sparse) keep their exact position, bins crowding onto one row (dense) are replaced
// by their maximum so that peaks survive.
//
// Built once per change of pane height, frequency range, scale, rate or FFT length; applied to
// every column and curve. No lock: any number of threads may apply a map at once (applying only
// reads it); its owner keeps rebuilding and applying apart.

#include "kit/AlignedAllocator.h"
#include "options/LinLogConverter.h"

#include <cstdint>
#include <vector>

struct ColumnGeometry;

struct BinRuns
{
    bool topReached = false;         // no dense part: the last visible bin lies at or above the top row
    std::int32_t firstDenseRow = 0;  // row of the first dense bin
    std::int32_t firstDenseBin = 0;  // first bin of the dense part
    std::int32_t sparseCount = 0;    // leading entries that are rows of single bins
    std::vector<std::int32_t> entries; // sparseCount rows of single bins, then one run length per dense row
};

class BinToRowMap
{
public:
    BinToRowMap() = default;

    void init(int rows, int binCount, int sampleRate, const LinLogConverter &converter, int fixedCount,
              int peakCount);
    // Sample rate truncated toward zero.
    void initFrom(const ColumnGeometry &geometry);

    // Writes the display points' values (out holds at least pointCount() values) and returns
    // their number. values holds binCount values. Allocates nothing.
    int mapToRows(const float *values, float *out) const;

    // Moves the first and last point's values to the pane edges (0 and rows) by straight-line
    // interpolation when their positions lie outside; returns the number of points.
    int correctEdges(float *out) const;

    int pointCount() const { return static_cast<int>(pointPosition.size()); }
    // The length of a column or curve made with this map.
    int columnLength() const { return fixedCount > 0 ? fixedCount : pointCount(); }

    std::int32_t rows = 0;
    std::int32_t firstBin = 0;
    std::int32_t lastBin = 0;
    BinRuns runs;
    std::vector<std::int32_t> rowOfBin;
    FloatVector position;
    std::vector<float> pointPosition;
    std::int32_t firstDensePoint = -1;
    LinLogConverter converter;
    std::int32_t fixedCount = 0;
    std::int32_t peakCount = 0;

private:
    void buildRuns(int binCount);
    void buildPointPositions();
    int sparsePointCount() const;
};
