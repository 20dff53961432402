#include "engine/signal/dsp/BinToRowMap.h"

#include "engine/signal/dsp/ColumnGeometry.h"
#include "kit/KitStats.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

void BinToRowMap::initFrom(const ColumnGeometry &geometry)
{
    init(geometry.rows, geometry.binCount, static_cast<int>(geometry.sampleRate), geometry.converter,
         geometry.fixedCount, geometry.peakCount);
}

void BinToRowMap::init(int rowCount, int binCount, int sampleRate, const LinLogConverter &scale, int fixed,
                       int peaks)
{
    converter = scale;
    rows = rowCount;
    fixedCount = fixed;
    peakCount = peaks;
    // A map built with a fixed count has no points; drop those of an earlier build.
    runs = BinRuns();
    pointPosition.clear();
    firstDensePoint = -1;
    firstBin = lastBin = 0;
    if (fixedCount > 0)
        return;

    binCount = std::max(binCount, 0);
    rowOfBin.resize(static_cast<std::size_t>(binCount));
    position.resize(static_cast<std::size_t>(binCount));
    const bool logarithmic = converter.scaleMode() == 1;
    const double factor = converter.inverseReference();
    const double origin = converter.scaledCentre();
    const double pixelsPerUnit = converter.pixelsPerUnit();
    const double offset = converter.pixelCentre();
    for (int i = 0; i < binCount; ++i) {
        double f = i == 0 ? 1e-12 : static_cast<double>(i) * sampleRate / (2.0 * binCount);
        if (logarithmic)
            f = f > 0.0 ? std::log2(f * factor) : 0.0;
        const double p = (f - origin) * pixelsPerUnit + offset;
        position[static_cast<std::size_t>(i)] = static_cast<float>(p);
        // Halves away from zero; far-off bins are only compared with the pane's rows.
        const double rounded = std::clamp(std::round(p), static_cast<double>(INT_MIN / 2), static_cast<double>(INT_MAX / 2));
        const int row = static_cast<int>(rounded);
        rowOfBin[static_cast<std::size_t>(i)] = row;
        if (row <= 0)
            firstBin = i;
        if (row < rows)
            lastBin = i;
    }
    if (lastBin < binCount - 1)
        ++lastBin;
    if (binCount == 0)
        return;
    buildRuns(binCount);
    buildPointPositions();
}

void BinToRowMap::buildRuns(int binCount)
{
    // Walk down from the top to the first bin whose lower neighbour is more than a row away:
    // from there up, bins crowd (dense).
    runs.firstDenseBin = lastBin;
    runs.firstDenseRow = rowOfBin[static_cast<std::size_t>(lastBin)];
    for (int i = lastBin; i >= std::max(firstBin, 1); --i) {
        runs.firstDenseBin = i;
        runs.firstDenseRow = rowOfBin[static_cast<std::size_t>(i)];
        if (std::abs(rowOfBin[static_cast<std::size_t>(i - 1)] - rowOfBin[static_cast<std::size_t>(i)]) > 1)
            break;
    }
    runs.topReached = false;
    runs.entries.clear();
    runs.sparseCount = 0;
    if (runs.firstDenseBin < firstBin)
        return;
    if (firstBin < runs.firstDenseBin) {
        // The sparse bins and the first dense bin, which is the one above the top when there is
        // no dense part. (Clamping this at the second-last bin would drop the top bin and, with
        // the top not reached, leave firstDensePoint past the last point.)
        const int end = std::min(runs.firstDenseBin + 1, binCount);
        runs.entries.assign(rowOfBin.begin() + firstBin, rowOfBin.begin() + end);
        runs.sparseCount = static_cast<std::int32_t>(runs.entries.size());
    }
    if (runs.firstDenseBin >= lastBin) {
        // No dense part. When the last bin is still below the top, every bin is a sparse point.
        runs.topReached = rowOfBin[static_cast<std::size_t>(lastBin)] >= rows;
        if (runs.topReached && runs.sparseCount > 0)
            --runs.sparseCount;
        return;
    }
    for (int j = runs.firstDenseBin; j < lastBin;) {
        const int row = rowOfBin[static_cast<std::size_t>(j)];
        int k = j + 1;
        while (k <= lastBin && rowOfBin[static_cast<std::size_t>(k)] == row)
            ++k;
        runs.entries.push_back(k - j);
        j = k;
    }
}

int BinToRowMap::sparsePointCount() const
{
    // Without the top reached, the last sparse entry is the first dense bin, which its run covers.
    const bool dense = !runs.topReached && static_cast<int>(runs.entries.size()) > runs.sparseCount;
    return std::max(0, dense ? runs.sparseCount - 1 : runs.sparseCount);
}

void BinToRowMap::buildPointPositions()
{
    pointPosition.clear();
    firstDensePoint = -1;
    if (runs.entries.empty())
        return;
    const int s = sparsePointCount();
    for (int k = 0; k < s; ++k)
        pointPosition.push_back(position[static_cast<std::size_t>(firstBin + k)]);
    const int entryCount = static_cast<int>(runs.entries.size());
    if (!runs.topReached) {
        if (entryCount > runs.sparseCount) {
            firstDensePoint = static_cast<std::int32_t>(pointPosition.size());
            for (int r = 0; r < entryCount - runs.sparseCount; ++r)
                pointPosition.push_back(static_cast<float>(runs.firstDenseRow + r));
        }
    } else if (entryCount > s) {
        pointPosition.push_back(position[static_cast<std::size_t>(firstBin + s)]);
    }
}

int BinToRowMap::mapToRows(const float *values, float *out) const
{
    if (fixedCount > 0 || runs.entries.empty())
        return 0;
    const int s = sparsePointCount();
    int count = 0;
    for (int k = 0; k < s; ++k)
        out[count++] = values[firstBin + k];
    const int entryCount = static_cast<int>(runs.entries.size());
    if (runs.topReached) {
        if (entryCount > s)
            out[count++] = values[firstBin + s];
        return count;
    }
    int b = runs.firstDenseBin;
    for (int e = runs.sparseCount; e < entryCount; ++e) {
        const int len = runs.entries[static_cast<std::size_t>(e)];
        const float *run = values + b;
        float m = run[0];
        if (len <= 15) {
            for (int i = 1; i < len; ++i)
                m = run[i] > m ? run[i] : m;
        } else {
            qdk::max_32f(run, len, &m);
        }
        out[count++] = m;
        b += len;
    }
    return count;
}

int BinToRowMap::correctEdges(float *out) const
{
    const int n = pointCount();
    if (n <= 1)
        return n;
    const float *p = pointPosition.data();
    if (p[0] < 0.0f && p[1] != p[0])
        out[0] = out[0] + (0.0f - p[0]) * (out[1] - out[0]) / (p[1] - p[0]);
    const float top = static_cast<float>(rows);
    if (p[n - 1] > top && p[n - 1] != p[n - 2])
        out[n - 1] = out[n - 2] + (top - p[n - 2]) * (out[n - 1] - out[n - 2]) / (p[n - 1] - p[n - 2]);
    return n;
}
