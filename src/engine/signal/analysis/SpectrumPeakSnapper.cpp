/*
 * Moves a given frequency onto the loudest bin of the display row it falls in and, on request, on
 * to a local maximum of the spectrum, refined between bins. snap drives this: loudestBinAtRow
 * finds the starting bin, peaksAround supplies the maxima to choose from, and snap writes back
 * frequency, level and row. The spectrum, geometry and scale are held by pointer, so they must
 * outlive the snapper.
 */
#include "engine/signal/analysis/SpectrumPeakSnapper.h"

#include "engine/signal/analysis/Analyzer.h"
#include "engine/signal/analysis/ParabolicPeak.h"
#include "engine/signal/dsp/BinToRowMap.h"
#include "options/LinLogConverter.h"

#include <algorithm>
#include <cmath>
#include <functional>

SpectrumPeakSnapper::SpectrumPeakSnapper(const FFTPointsBase& points, const float* v, const LinLogConverter* s)
    : values(v), binCount(points.binCount), fftPoints(&points), scale(s)
{
}

int SpectrumPeakSnapper::loudestBinAtRow(const BinToRowMap& map, double frequency, double* row, float* level,
                                         int* rowOffset) const
{
    // A map built for another transform length covers fewer bins: stay within both.
    const int bins = std::min<int>(binCount, static_cast<int>(map.rowOfBin.size()));
    if (bins <= 0 || !values)
        return 0;
    double nearest = std::round(frequency * fftPoints->binsPerHz);
    if (!(nearest > 0.0)) // below 0 Hz, or not a number
        nearest = 0.0;
    // Clamping while still a double keeps a huge frequency from overflowing the conversion to int.
    const int b = static_cast<int>(std::min(nearest, static_cast<double>(bins - 1)));
    const std::int32_t r = map.rowOfBin[static_cast<size_t>(b)];
    *row = r;

    const std::int32_t* begin = map.rowOfBin.data();
    const std::int32_t* end = begin + bins;
    // The binary search needs rows sorted by bin, and the two ends tell in which direction. For
    // rows 3 3 2 2 2 1 and row 2 the run is bins 2 to 4.
    const bool descending = map.rowOfBin[0] > map.rowOfBin[static_cast<size_t>(bins - 1)];
    const auto run = descending ? std::equal_range(begin, end, r, std::greater<std::int32_t>())
                                : std::equal_range(begin, end, r);
    *rowOffset = descending ? -1 : 0;

    int best = static_cast<int>(run.first - begin);
    const int last = static_cast<int>(run.second - begin);
    // The strict comparison keeps the lowest bin among equals.
    for (int i = best + 1; i < last; ++i) {
        if (values[i] > values[best])
            best = i;
    }
    *level = values[best];
    return best;
}

bool SpectrumPeakSnapper::peaksAround(int bin, int* lower, int* upper) const
{
    const float* v = values;
    const float value = v[bin];
    if (!std::isfinite(value))
        return false;

    int left = bin;
    while (left > 0 && v[left - 1] == value)
        --left;
    int right = bin;
    while (right < binCount - 1 && v[right + 1] == value)
        ++right;
    // A plateau lower on both sides is itself a peak, and bin stays where it is within it. One
    // that touches either end of the spectrum does not count.
    if (left > 0 && right < binCount - 1 && v[left - 1] < value && v[right + 1] < value) {
        *lower = bin;
        *upper = bin;
        return true;
    }

    // Goes down to the valley first, then up the next slope; on a slope that already rises this
    // way the first loop does not move. For values 1 5 3 2 4 1 and bin 2, lower becomes 1 and
    // upper, across the valley at bin 3, becomes 4.
    int i = bin;
    while (i > 0 && v[i - 1] <= v[i])
        --i;
    while (i > 0 && v[i - 1] >= v[i])
        --i;
    *lower = i;

    i = bin;
    while (i < binCount - 1 && v[i + 1] <= v[i])
        ++i;
    while (i < binCount - 1 && v[i + 1] >= v[i])
        ++i;
    *upper = i;
    return true;
}

void SpectrumPeakSnapper::snap(const BinToRowMap& map, double* row, double* frequency, float* level, bool toPeak) const
{
    // loudestBinAtRow returns 0 for an empty search as well as for bin 0, so the empty case is
    // caught here and leaves the outputs untouched.
    if (std::min<int>(binCount, static_cast<int>(map.rowOfBin.size())) <= 0 || !values)
        return;
    int rowOffset = 0;
    const int b = loudestBinAtRow(map, *frequency, row, level, &rowOffset);
    const double binWidth = fftPoints->binWidth;
    int lower = 0;
    int upper = 0;
    if (toPeak && peaksAround(b, &lower, &upper)) {
        int d = lower;
        if (lower != upper) {
            if (scale) {
                // Distance is measured in pixels, so the peak that looks nearer on the display
                // wins, whatever the gap in Hz; a tie goes to the upper one.
                const double pixel = scale->toPixelExact(b * binWidth);
                const double toLower = std::fabs(scale->toPixelExact(lower * binWidth) - pixel);
                const double toUpper = std::fabs(scale->toPixelExact(upper * binWidth) - pixel);
                d = toLower < toUpper ? lower : upper;
            } else {
                // Without a scale there is no display distance, so the stronger peak is taken.
                d = values[lower] > values[upper] ? lower : upper;
            }
        }
        // A neighbour that is not a number (a broken spectrum) would spread into the result.
        if (d > 0 && d < binCount - 2 && std::isfinite(values[d - 1]) && std::isfinite(values[d]) &&
            std::isfinite(values[d + 1])) {
            const ParabolicPeak peak = parabolicPeak(values[d - 1], values[d], values[d + 1]);
            *frequency = static_cast<float>((d + peak.offset) * binWidth);
            *level = static_cast<float>(peak.value);
        } else {
            *frequency = static_cast<float>(d * binWidth);
            *level = values[d];
        }
    } else {
        *frequency = b * binWidth;
    }
    *row = std::max(*row, 0.0) + rowOffset;
    // The row from the map is only whole; with a scale it is replaced by the exact position of the
    // final frequency, so this has to come last.
    if (scale)
        *row = scale->toPixelExact(*frequency);
}
