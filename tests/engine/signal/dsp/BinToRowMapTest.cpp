// The bin-to-row display map on linear and logarithmic axes: which bins become points, where
// the points lie, what values they take and how the edges are corrected.
#include "engine/signal/dsp/BinToRowMap.h"
#include "engine/signal/dsp/ColumnGeometry.h"
#include "options/LinLogConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

LinLogConverter binMapAxis(int mode, double lo, double hi, int rows)
{
    LinLogConverter c;
    c.setScaleMode(mode, false);
    c.setRange(lo, hi, false);
    c.setViewExtent(rows);
    return c;
}

std::vector<float> binMapPoints(const BinToRowMap &map, const std::vector<float> &values)
{
    std::vector<float> out(values.size() + 8, -999.0f);
    const int n = map.mapToRows(values.data(), out.data());
    EXPECT_EQ(n, map.pointCount());
    EXPECT_EQ(out[static_cast<std::size_t>(n)], -999.0f) << "wrote past the points";
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::vector<float> binMapSquares(int n)
{
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[i] = static_cast<float>(i * i);
    return v;
}

} // namespace

// Linear axes where every bin lies rows apart: every visible bin is a point at its exact position.
TEST(BinToRowMap, SparseLinearAxesKeepEveryBinAtItsPosition)
{
    struct Case
    {
        const char *name;
        double lo, hi;
        int rows, bins, rate;
        std::vector<float> positions; // expected point positions
        int firstBin;
        bool topReached;
    };
    const Case cases[] = {
        // 100 Hz bins on 0..1000 Hz over 100 rows: 10 rows per bin, the top never reached.
        {"top not reached", 0, 1000, 100, 8, 1600, {0, 10, 20, 30, 40, 50, 60, 70}, 0, false},
        // 0..500 Hz: bin 5 lands on the top row and is the last point.
        {"top reached", 0, 500, 100, 8, 1600, {0, 20, 40, 60, 80, 100}, 0, true},
        // 150..650 Hz over 50 rows: bin 1 lies below the pane, bin 7 above it; bins 8 and 9 are not points.
        {"both edges outside", 150, 650, 50, 10, 2000, {-5, 5, 15, 25, 35, 45, 55}, 1, true},
        // The same with the bin above the top being the last bin.
        {"top bin is the last bin", 150, 650, 50, 8, 1600, {-5, 5, 15, 25, 35, 45, 55}, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BinToRowMap map;
        map.init(c.rows, c.bins, c.rate, binMapAxis(0, c.lo, c.hi, c.rows), 0, 2);
        ASSERT_EQ(map.pointCount(), static_cast<int>(c.positions.size()));
        for (std::size_t i = 0; i < c.positions.size(); ++i)
            EXPECT_NEAR(map.pointPosition[i], c.positions[i], 1e-4) << i;
        EXPECT_EQ(map.firstDensePoint, -1);
        EXPECT_EQ(map.firstBin, c.firstBin);
        EXPECT_EQ(map.runs.topReached, c.topReached);
        EXPECT_EQ(map.peakCount, 2);
        EXPECT_EQ(map.columnLength(), map.pointCount());

        // The points carry the values of their bins.
        const std::vector<float> values = binMapSquares(c.bins);
        const std::vector<float> out = binMapPoints(map, values);
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(out[i], values[static_cast<std::size_t>(c.firstBin) + i]) << i;
    }
}

TEST(BinToRowMap, EdgePointsOutsideThePaneTakeTheValueAtTheEdge)
{
    BinToRowMap map;
    map.init(50, 10, 2000, binMapAxis(0, 150, 650, 50), 0, 0);
    std::vector<float> out = binMapPoints(map, binMapSquares(10)); // bins 1 .. 7: 1, 4, ..., 49
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(map.correctEdges(out.data()), 7);
    EXPECT_FLOAT_EQ(out[0], 2.5f);  // between bin 1 at -5 and bin 2 at 5
    EXPECT_FLOAT_EQ(out[6], 42.5f); // between bin 6 at 45 and bin 7 at 55, at the top row 50
    EXPECT_FLOAT_EQ(out[3], 16.0f);
    EXPECT_NEAR(map.pointPosition[0], -5.0f, 1e-4); // positions are left alone

    // Points inside the pane are not touched.
    BinToRowMap inside;
    inside.init(100, 8, 1600, binMapAxis(0, 0, 1000, 100), 0, 0);
    out = binMapPoints(inside, binMapSquares(8));
    const std::vector<float> before = out;
    inside.correctEdges(out.data());
    EXPECT_EQ(out, before);
}

// Logarithmic binMapAxis 100 .. 1600 Hz over 8 rows (2 rows per octave), 100 Hz bins: row = 2 log2(i).
// Bin 1 sits on row 0 and is sparse; from bin 2 up, neighbours are at most a row apart, so each
// row takes the maximum of its bins: rows 2, 3, 4 hold bins 2, 3, 4; row 5 bins 5-6; row 6 bins
// 7-9; row 7 bins 10-13. Bin 14 rounds to the top row 8 and bin 0 lies far below.
TEST(BinToRowMap, LogarithmicAxisReducesCrowdedBinsToTheirMaximumPerRow)
{
    BinToRowMap map;
    map.init(8, 16, 3200, binMapAxis(1, 100, 1600, 8), 0, 0);
    EXPECT_EQ(map.firstBin, 1);
    EXPECT_EQ(map.lastBin, 14);
    EXPECT_EQ(map.runs.firstDenseBin, 2);
    EXPECT_EQ(map.runs.firstDenseRow, 2);
    EXPECT_EQ(map.runs.entries, (std::vector<std::int32_t>{0, 2, 1, 1, 1, 2, 3, 4}));
    ASSERT_EQ(map.pointCount(), 7);
    EXPECT_EQ(map.firstDensePoint, 1);
    EXPECT_NEAR(map.pointPosition[0], 0.0f, 1e-5);
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(map.pointPosition[1 + r], static_cast<float>(2 + r));

    // A single high peak inside a run keeps its value at that row.
    std::vector<float> values(16);
    for (int i = 0; i < 16; ++i)
        values[i] = static_cast<float>(10 * i);
    values[8] = 1000.0f;
    EXPECT_EQ(binMapPoints(map, values), (std::vector<float>{10, 20, 30, 40, 60, 1000, 130}));
}

// Many bins per row on a linear binMapAxis (long runs use the kit's maximum): each row's value is the
// maximum of exactly the bins that round to it.
TEST(BinToRowMap, DenseRowsTakeTheMaximumOfTheirBins)
{
    const int bins = 1024, rate = 8000, rows = 10;
    BinToRowMap map;
    map.init(rows, bins, rate, binMapAxis(0, 0, 1000, rows), 0, 0);
    std::vector<float> values(bins);
    for (int i = 0; i < bins; ++i)
        values[i] = std::sin(0.37f * i) * 100.0f + static_cast<float>(i % 7);
    const std::vector<float> out = binMapPoints(map, values);
    ASSERT_EQ(map.firstDensePoint, 0);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(rows)); // rows 0 .. 9; the top row's bins are excluded
    for (int r = 0; r < rows; ++r) {
        float expected = -1e30f;
        for (int i = 1; i < bins; ++i) {
            const double p = i * double(rate) / (2.0 * bins) / 100.0; // 100 Hz per row
            if (std::lround(p) == r && p > 0.0)
                expected = std::max(expected, values[i]);
        }
        // Row 0 starts at the last bin at or below 0, the first bin the map looks at.
        if (r == 0)
            expected = values[static_cast<std::size_t>(map.firstBin)];
        EXPECT_EQ(out[static_cast<std::size_t>(r)], expected) << "row " << r;
        EXPECT_EQ(map.pointPosition[static_cast<std::size_t>(r)], static_cast<float>(r));
    }
}

TEST(BinToRowMap, FixedCountBuildsNothingAndRebuildClearsOldPoints)
{
    BinToRowMap map;
    map.init(8, 16, 3200, binMapAxis(1, 100, 1600, 8), 0, 0);
    ASSERT_GT(map.pointCount(), 0);
    ColumnGeometry geometry;
    geometry.rows = 300;
    geometry.binCount = 512;
    geometry.sampleRate = 44100.9;
    geometry.converter = binMapAxis(1, 50, 5000, 300);
    geometry.fixedCount = 128;
    geometry.peakCount = 3;
    map.initFrom(geometry);
    EXPECT_EQ(map.pointCount(), 0);
    EXPECT_EQ(map.columnLength(), 128);
    EXPECT_EQ(map.peakCount, 3);
    std::vector<float> values(512, 1.0f), out(4, -1.0f);
    EXPECT_EQ(map.mapToRows(values.data(), out.data()), 0);
    EXPECT_EQ(out[0], -1.0f);
}

TEST(BinToRowMap, BinZeroOnALogAxisNeverBecomesAPointUnlessThePaneStartsThere)
{
    BinToRowMap map;
    map.init(200, 1024, 44100, binMapAxis(1, 60, 8000, 200), 0, 0);
    EXPECT_GT(map.firstBin, 0);
    EXPECT_GT(map.pointPosition.front(), -50.0f); // bin 0 sits around row -1000
    EXPECT_GT(map.firstDensePoint, 0);            // low bins sparse, high bins dense
    const std::vector<float> out = binMapPoints(map, std::vector<float>(1024, 3.0f));
    for (float v : out)
        EXPECT_EQ(v, 3.0f);
}
