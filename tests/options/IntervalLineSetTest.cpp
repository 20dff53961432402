#include "options/IntervalLineSet.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The chart's default ranges over a plot 500 wide (50 of them left of the plot) and 400 high.
IntervalLineSet chart(bool logarithmic, bool english, double tolerance = 4.0)
{
    IntervalLineSet set(tolerance);
    set.setUp(500, 400, 50, 400, {200.0, 1000.0}, {300.0, 3000.0}, logarithmic, english);
    return set;
}

double horizontalPixel(double hz)
{
    return 50.0 + std::log2(hz / 200.0) / std::log2(5.0) * 450.0;
}

double verticalPixel(double hz)
{
    return 400.0 - std::log2(hz / 300.0) / std::log2(10.0) * 400.0;
}

double distanceTo(const IntervalLineSet& set, int line, double x, double y)
{
    const auto& h = set.hitLines()[size_t(line)];
    return std::fabs(h.a * x - h.b * y + h.c) * h.inverseLength;
}

TEST(IntervalLineSetTest, NamesFollowTheLanguageAndRatiosAreExact)
{
    const IntervalLineSet english = chart(true, true);
    const IntervalLineSet other = chart(true, false);
    ASSERT_EQ(english.names().size(), size_t(IntervalLineSet::LineCount));
    EXPECT_EQ(english.names()[1], L"octave 2:1");
    EXPECT_EQ(other.names()[1], L"Oktave 2:1");
    EXPECT_EQ(english.names()[17], L"1 oct. + major third 5:2");
    EXPECT_EQ(other.names()[17], L"1 Okt. + gr. Terz 5:2");
    EXPECT_EQ(english.names()[29], L"Tritone 10:7");
    EXPECT_EQ(english.names()[22], L"7:4");
    EXPECT_EQ(other.names()[22], L"7:4");
    EXPECT_EQ(english.ratios()[13], float(4.0 / 3.0));
    EXPECT_EQ(english.ratios()[30], float(9.0 / 8.0));
    EXPECT_EQ(english.hitLines().size(), english.projectionLines().size());
}

TEST(IntervalLineSetTest, LinesStartOnTheBottomOrLeftEdgeAndRunToTheRightEdge)
{
    const IntervalLineSet set = chart(true, true);
    // Unison enters through the bottom edge at 300 Hz, the octave through the left edge at 400 Hz.
    EXPECT_NEAR(distanceTo(set, 0, horizontalPixel(300.0), 400.0), 0.0, 1e-9);
    EXPECT_NEAR(distanceTo(set, 1, 50.0, verticalPixel(400.0)), 0.0, 1e-9);
    EXPECT_EQ(set.nearestLine(horizontalPixel(300.0), 400.0), 0);
    // 12:1 ends far above the chart at 12000 Hz and is kept up to the right edge.
    const double top = verticalPixel(12000.0);
    EXPECT_LT(top, 0.0);
    EXPECT_NEAR(distanceTo(set, 11, 500.0, top), 0.0, 1e-9);
    const auto& line = set.projectionLines()[11];
    EXPECT_NEAR(line.slope * 500.0 + line.intercept, 400.0 - top, 1e-9);

    const IntervalLineSet linear = chart(false, true);
    EXPECT_NEAR(distanceTo(linear, 0, 50.0 + (300.0 - 200.0) / 800.0 * 450.0, 400.0), 0.0, 1e-9);
}

TEST(IntervalLineSetTest, HitToleranceAndProjection)
{
    const IntervalLineSet set = chart(true, true);
    const auto& unison = set.hitLines()[0];
    const double x = 300.0;
    const double y = (unison.a * x + unison.c) / unison.b;
    // Below the unison line no other line is near.
    const double nx = -unison.a * unison.inverseLength;
    const double ny = unison.b * unison.inverseLength;
    const double side = ny > 0 ? 1.0 : -1.0;
    EXPECT_EQ(set.nearestLine(x, y), 0);
    EXPECT_EQ(set.nearestLine(x + side * 3.5 * nx, y + side * 3.5 * ny), 0);
    EXPECT_EQ(set.nearestLine(x + side * 4.5 * nx, y + side * 4.5 * ny), -1);

    int px = int(x + side * 30 * nx);
    int py = int(y + side * 30 * ny);
    EXPECT_TRUE(set.projectOntoLine(0, px, py));
    EXPECT_LT(distanceTo(set, 0, px, py), 1.0);
    int qx = 10;
    int qy = 20;
    EXPECT_FALSE(set.projectOntoLine(31, qx, qy));
    EXPECT_FALSE(set.projectOntoLine(-1, qx, qy));
    EXPECT_EQ(qx, 10);
    EXPECT_EQ(qy, 20);

    const IntervalLineSet empty(4.0);
    EXPECT_EQ(empty.nearestLine(0, 0), -1);
}

} // namespace
