// The formant path: segments built from resonance nodes, frequencies gliding in cents along the
// eased curve of each transition.

#include "engine/signal/formant/FormantPath.h"
#include "options/ToneGeneratorOptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace formantPathTest {

Options::FilterParam pathFilter(double frequency, bool enabled = true, double bandwidth = 60.0)
{
    Options::FilterParam p;
    p.frequency = frequency;
    p.bandwidth = bandwidth;
    p.enabled = enabled;
    return p;
}

// A duration of 0 leaves the length of the transition to the smoothness. Filters get the default
// width of 60 Hz, unlike the enabled ones of the current node, which shows where a looked-up width
// came from.
ResonanceNode node(double time, std::vector<double> frequencies, double smoothness = 20.0, double duration = 0.0)
{
    ResonanceNode n;
    n.timeFraction = time;
    n.smoothness = smoothness;
    n.duration = duration;
    for (double f : frequencies)
        n.filters().push_back(pathFilter(f));
    return n;
}

// Current filters: 500 Hz (enabled), 900 Hz (disabled), 2500 Hz (enabled).
Options::ToneGeneratorOptions twoNodeOptions()
{
    Options::ToneGeneratorOptions o;
    o.defaultNode.filters() = {pathFilter(500.0, true, 70.0), pathFilter(900.0, false), pathFilter(2500.0, true, 130.0)};
    o.defaultNode.setLipDiameter(1.5);
    // The first filter rises an octave, 1200 cents, and the third falls by about 386. The second
    // would rise an octave too, but is disabled in the current node and has to stay put.
    o.nodes = {node(0.0, {500.0, 900.0, 2500.0}), node(0.5, {1000.0, 1800.0, 2000.0})};
    return o;
}

double centsBetween(double a, double b)
{
    return 1200.0 * std::log2(b / a);
}

// The tabled shares are 0.015 times the smoothness, capped at 1: 20 gives 0.3, while 70 would give
// 1.05. In these cases the curve value stays between 0.2 and 0.8.
TEST(FormantPath, SmoothnessGivesTheTransitionShareAndCurve)
{
    struct Case
    {
        double smoothness;
        double fraction;
        double curve;
    };
    const Case cases[] = {
        {20.0, 0.3, 0.2}, {50.0, 0.75, 0.2}, {70.0, 1.0, 0.23}, {100.0, 1.0, 0.5}, {200.0, 1.0, 0.8}, {0.0, 0.0, 0.2},
    };
    for (const Case& c : cases) {
        double fraction = -1.0;
        double curve = -1.0;
        FormantPath::transitionShape(c.smoothness, fraction, curve);
        EXPECT_NEAR(fraction, c.fraction, 1e-12) << c.smoothness;
        EXPECT_NEAR(curve, c.curve, 1e-12) << c.smoothness;
    }
}

TEST(FormantPath, NodesTwoAndAHalfApartGlideInCentsAsTheDefaultSmoothnessSays)
{
    FormantPath path;
    path.build(twoNodeOptions());
    // The moves of a segment have one entry per enabled filter, not per filter: moves[1] belongs
    // to filter 2.
    ASSERT_EQ(path.enabledFilterIndices(), (std::vector<int32_t>{0, 2}));
    ASSERT_EQ(path.pathSegments().size(), 2u);
    const FormantPathSegment& transition = path.pathSegments()[1];
    EXPECT_FALSE(transition.constant);
    EXPECT_DOUBLE_EQ(transition.start, 0.5);
    // Smoothness 20 takes 0.3 of the time left after the node: 0.5 + 0.3 * (1 - 0.5) = 0.65.
    EXPECT_DOUBLE_EQ(transition.end, 0.65);
    EXPECT_DOUBLE_EQ(transition.moves[0].first, 500.0);
    EXPECT_NEAR(transition.moves[0].second, 1200.0, 1e-9);

    struct Case
    {
        double time;
        double first;
        double third;
    };
    const double halfFirst = 500.0 * std::pow(2.0, 0.5);             // halfway in cents to 1000
    const double halfThird = 2500.0 * std::pow(2000.0 / 2500.0, 0.5); // and to 2000
    const Case cases[] = {
        {0.0, 500.0, 2500.0},  {0.3, 500.0, 2500.0},   {0.5, 500.0, 2500.0}, // a segment's start belongs before it
        {0.575, halfFirst, halfThird},                                      // the symmetric curve's middle
        {0.65, 1000.0, 2000.0}, {0.9, 1000.0, 2000.0}, {1.0, 1000.0, 2000.0},
        {-0.5, 500.0, 2500.0}, {1.7, 1000.0, 2000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        // The reference is to the node the path keeps as its current one, so the next lookup
        // changes what it shows.
        const ResonanceNode& at = path.formantsAt(c.time);
        ASSERT_EQ(at.filters().size(), 3u);
        EXPECT_NEAR(at.filters()[0].frequency, c.first, 1e-3 * c.first);
        EXPECT_NEAR(at.filters()[2].frequency, c.third, 1e-3 * c.third);
        // Disabled filters, widths and gains stay those of the current filters.
        EXPECT_EQ(at.filters()[1].frequency, 900.0);
        EXPECT_EQ(at.filters()[0].bandwidth, 70.0);
        EXPECT_EQ(at.filters()[2].bandwidth, 130.0);
        EXPECT_EQ(at.lipDiameter(), 1.5);
    }
    // Before the middle the eased curve lags the straight line in cents, after it leads.
    const double early = centsBetween(500.0, path.formantsAt(0.53).filters()[0].frequency);
    // 0.53 and 0.62 are 20 and 80 percent of the way from 0.5 to 0.65, where a straight line would
    // stand at 240 and 960 cents.
    const double late = centsBetween(500.0, path.formantsAt(0.62).filters()[0].frequency);
    EXPECT_LT(early, 1200.0 * 0.2);
    EXPECT_GT(late, 1200.0 * 0.8);
}

TEST(FormantPath, DurationsAndZeroLengthTransitions)
{
    Options::ToneGeneratorOptions o = twoNodeOptions();
    // A duration above 0 replaces the share given by the smoothness: the end is 0.5 + 0.1 instead
    // of 0.65.
    o.nodes[1].duration = 0.1;
    FormantPath path;
    path.build(o);
    EXPECT_DOUBLE_EQ(path.pathSegments()[1].end, 0.6);
    EXPECT_NEAR(path.formantsAt(0.55).filters()[0].frequency, 500.0 * std::pow(2.0, 0.5), 0.5);

    // A node at the very end leaves no time to move: its transition is evaluated at its middle.
    o.nodes[1] = node(1.0, {1000.0, 1800.0, 2000.0});
    path.build(o);
    const FormantPathSegment& last = path.pathSegments()[1];
    EXPECT_EQ(last.start, last.end);
    // inverseSpan is 0 where 1 / (end - start) would divide by zero. Time 1.0 still counts as
    // before the segment and gives 500; a later time gives the middle, about 707 Hz.
    EXPECT_EQ(last.inverseSpan, 0.0);
    EXPECT_NEAR(path.formantsAt(1.3).filters()[0].frequency, 500.0 * std::pow(2.0, 0.5), 0.5);
    EXPECT_EQ(path.formantsAt(1.0).filters()[0].frequency, 500.0);
}

TEST(FormantPath, NonPositiveFrequenciesMoveByTheUnreachableInterval)
{
    Options::ToneGeneratorOptions o = twoNodeOptions();
    o.nodes[1].filters()[0].frequency = 0.0;
    o.nodes[0].filters()[2].frequency = -40.0;
    FormantPath path;
    path.build(o);
    const FormantPathSegment& s = path.pathSegments()[1];
    // Cents need the logarithm of a ratio of positive frequencies. If either end is not positive
    // the distance is fixed at 120000 cents, 100 octaves, and the start is kept as given, even at
    // -40.
    EXPECT_EQ(s.moves[0], std::make_pair(500.0, 120000.0));
    EXPECT_EQ(s.moves[1], std::make_pair(-40.0, 120000.0));
}

TEST(FormantPath, NodesWithTooFewFiltersFallBackToTheCurrentFilters)
{
    Options::ToneGeneratorOptions o = twoNodeOptions();
    // Filter 2 has no target in this node, so the current 2500 Hz takes its place; node 0 starts
    // it there too, and it doesn't move.
    o.nodes[1].filters().resize(1); // a profile node without the third filter
    FormantPath path;
    path.build(o);
    const ResonanceNode& at = path.formantsAt(0.9);
    EXPECT_NEAR(at.filters()[0].frequency, 1000.0, 1e-6);
    EXPECT_NEAR(at.filters()[2].frequency, 2500.0, 1e-6);
}

TEST(FormantPath, BuildingWithoutNodesKeepsTheLastSetAndLookupsReturnIt)
{
    Options::ToneGeneratorOptions o = twoNodeOptions();
    FormantPath path;
    EXPECT_TRUE(path.formantsAt(0.5).filters().empty());
    path.build(o);
    path.formantsAt(0.575);
    const double middle = path.currentNode().filters()[0].frequency;
    o.nodes.clear();
    // 3333 Hz would show if building without nodes took over the current filters; the lookup still
    // returns about 707 Hz from the time 0.575.
    o.defaultNode.filters()[0].frequency = 3333.0;
    path.build(o);
    EXPECT_TRUE(path.pathSegments().empty());
    EXPECT_EQ(path.formantsAt(0.9).filters()[0].frequency, middle);
}

TEST(FormantPath, TheSelectedNodesFiltersDecideWhichFiltersMove)
{
    Options::ToneGeneratorOptions o = twoNodeOptions();
    o.nodes[1].filters()[1].enabled = false;
    o.nodes[1].filters()[2].enabled = false; // the selected node: only filter 0 moves
    o.selectedNodeIndex = 1;
    FormantPath path;
    path.build(o);
    EXPECT_EQ(path.enabledFilterIndices(), (std::vector<int32_t>{0}));
    const ResonanceNode& at = path.formantsAt(0.9);
    EXPECT_NEAR(at.filters()[0].frequency, 1000.0, 1e-6);
    // Filter 2 doesn't move but reads 2000, not 2500: the set that lookups write into comes from
    // the selected node here.
    EXPECT_EQ(at.filters()[2].frequency, 2000.0);
}

} // namespace formantPathTest
