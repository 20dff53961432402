#include "options/ResonanceNode.h"

#include "OptionsTestSupport.h"

#include <gtest/gtest.h>

using Options::FilterParam;
using OptionsTest::Attributes;
using OptionsTest::ParsedElement;
using OptionsTest::Written;

namespace {

ResonanceNode readNode(const std::wstring& text)
{
    ParsedElement element(text);
    ResonanceNode node;
    node.readFromNode(element.get());
    return node;
}

TEST(ResonanceNode, ReadsFiltersSortedWithTheirFallbacks)
{
    const ResonanceNode node = readNode(L"<DefaultFormantNode timeFraction=\"0.25\" smoothness=\"\" color=\"4291585638\">"
                                        L"<Filters>"
                                        L"<Filter enabled=\"false\" frequency=\"500.0\" bandwidth=\"60.0\"/>"
                                        L"<Filter enabled=\"true\" frequency=\"900.0\" gain=\"0.5\" intensity=\"-20\"/>"
                                        L"<Filter enabled=\"true\" frequency=\"300.0\" intensity=\"-10000\"/>"
                                        L"<Other frequency=\"1\"/>"
                                        L"</Filters></DefaultFormantNode>");
    EXPECT_EQ(node.timeFraction, 0.25);
    EXPECT_EQ(node.smoothness, 20.0); // empty: unchanged
    EXPECT_EQ(node.color, 4291585638u);
    EXPECT_EQ(node.lipDiameter(), 0.0);
    ASSERT_EQ(node.filters().size(), 3u);
    EXPECT_EQ(node.filters()[0].frequency, 300.0);
    EXPECT_TRUE(node.filters()[0].enabled);
    EXPECT_FALSE(node.filters()[0].hasIntensity); // -10000 means none
    EXPECT_EQ(node.filters()[1].frequency, 900.0);
    EXPECT_EQ(node.filters()[1].gain, 0.5);
    EXPECT_TRUE(node.filters()[1].hasIntensity);
    EXPECT_EQ(node.filters()[1].intensity, -20.0);
    EXPECT_EQ(node.filters()[2].frequency, 500.0);
    EXPECT_EQ(node.filters()[2].gain, 1.0); // no gain: 1.0
    EXPECT_EQ(node.filters()[2].bandwidth, 60.0);
    EXPECT_EQ(node.filters()[0].bandwidth, 50.0);
}

TEST(ResonanceNode, ReadingReplacesFiltersAndLipDiameter)
{
    ResonanceNode node = readNode(L"<Node lipdiameter=\"2.5\"><Filters><Filter frequency=\"1\"/></Filters></Node>");
    EXPECT_EQ(node.lipDiameter(), 2.5);
    ParsedElement empty(L"<Node/>");
    node.readFromNode(empty.get());
    EXPECT_EQ(node.lipDiameter(), 0.0);
    EXPECT_TRUE(node.filters().empty());
}

TEST(ResonanceNode, WritesTheNodeFormAndReadsItBack)
{
    ResonanceNode node;
    Written bare(node, L"Node");
    EXPECT_EQ(bare.attributes(), (Attributes{{L"timeFraction", L"0.0"}, {L"smoothness", L"20.0"}, {L"duration", L"0.0"}, {L"color", L"0"}}));
    EXPECT_TRUE(bare->isEmpty()); // no "Filters" without filters

    node = readNode(L"<Node timeFraction=\"0.5\" smoothness=\"10.0\" duration=\"0.2\" color=\"4284908748\" lipdiameter=\"1.5\">"
                    L"<Filters><Filter enabled=\"true\" frequency=\"800.0\" bandwidth=\"80.0\" gain=\"1.0\" intensity=\"-20.0\"/>"
                    L"<Filter enabled=\"false\" frequency=\"5000.0\" bandwidth=\"200.0\" gain=\"0.5\"/></Filters></Node>");
    Written written(node, L"Node");
    EXPECT_EQ(written.attributes(), (Attributes{{L"timeFraction", L"0.5"}, {L"smoothness", L"10.0"}, {L"duration", L"0.2"},
                                                {L"color", L"4284908748"}, {L"lipdiameter", L"1.5"}}));
    const AdvXMLParser::Element* filters = written->findChildElement(L"Filters");
    EXPECT_EQ(OptionsTest::attributesOf(filters->findChildElement(L"Filter", 0)),
              (Attributes{{L"enabled", L"true"}, {L"frequency", L"800.0"}, {L"bandwidth", L"80.0"}, {L"gain", L"1.0"}, {L"intensity", L"-20.0"}}));
    EXPECT_EQ(OptionsTest::attributesOf(filters->findChildElement(L"Filter", 1)),
              (Attributes{{L"enabled", L"false"}, {L"frequency", L"5000.0"}, {L"bandwidth", L"200.0"}, {L"gain", L"0.5"}}));

    ResonanceNode back;
    back.readFromNode(written.get());
    EXPECT_EQ(Written(back, L"Node").text(), written.text());
}

TEST(ResonanceNode, Operations)
{
    ResonanceNode node = readNode(L"<Node><Filters><Filter enabled=\"true\" frequency=\"700\"/>"
                                  L"<Filter enabled=\"true\" frequency=\"1200\"/></Filters></Node>");
    double f1 = 0, f2 = 0;
    node.formantPair(f1, f2);
    EXPECT_EQ(f1, 700.0);
    EXPECT_EQ(f2, 1200.0);

    node.setTimeFraction(1.5);
    EXPECT_EQ(node.timeFraction, 1.0);
    node.setTimeFraction(-1.0);
    EXPECT_EQ(node.timeFraction, 0.0);

    ControlPoint point{900.0f, -30.0f, 1};
    EXPECT_TRUE(node.moveFilter(point, true));
    EXPECT_EQ(node.filters()[1].frequency, 900.0);
    EXPECT_TRUE(node.filters()[1].hasIntensity);
    EXPECT_EQ(&node.filterAt(point), &node.filters()[1]);
    point.filterIndex = -1;
    EXPECT_FALSE(node.moveFilter(point, false));
    EXPECT_EQ(&node.filterAt(point), &ResonanceNode::defaultFilter());
    point.filterIndex = 2;
    EXPECT_EQ(&node.filterAt(point), &ResonanceNode::defaultFilter());

    node.filters()[0].frequency = 1500.0;
    node.sortFilters(true);
    EXPECT_EQ(node.filters()[0].frequency, 900.0);

    ResonanceNode source = readNode(L"<Node><Filters><Filter frequency=\"1\"/><Filter frequency=\"2\"/>"
                                    L"<Filter frequency=\"3\"/><Filter frequency=\"4\"/></Filters></Node>");
    node.growFiltersFrom(4, source);
    ASSERT_EQ(node.filters().size(), 4u);
    EXPECT_EQ(node.filters()[1].frequency, 1500.0); // existing entries stay
    EXPECT_EQ(node.filters()[3].frequency, 4.0);

    ResonanceNode copy;
    copy.setFilters(node.filterSet);
    EXPECT_EQ(copy.filters().size(), 4u);
    ResonanceNode single;
    single.formantPair(f1, f2);
    EXPECT_EQ(f1 + f2, 0.0);
}

TEST(ResonanceNode, SetFiltersWithFormantsSizesFromTheSourceAndSetsTheFirstTwo)
{
    const ResonanceNode source = readNode(L"<Node><Filters><Filter frequency=\"1\"/><Filter frequency=\"2\"/>"
                                          L"<Filter frequency=\"3\"/></Filters></Node>");
    struct Case
    {
        const char* name;
        double f1;
        double f2;
        double expected0;
        double expected1;
        bool enabled0;
        bool enabled1;
    } cases[] = {
        {"both formants", 500.0, 1500.0, 500.0, 1500.0, true, true},
        {"only the second", 0.0, 700.0, 1.0, 700.0, false, true},
        {"neither", 0.0, -1.0, 1.0, 2.0, false, false},
    };
    for (const Case& c : cases) {
        ResonanceNode node;
        node.setFiltersWithFormants(c.f1, c.f2, source);
        ASSERT_EQ(node.filters().size(), 3u) << c.name;
        EXPECT_EQ(node.filters()[0].frequency, c.expected0) << c.name;
        EXPECT_EQ(node.filters()[1].frequency, c.expected1) << c.name;
        EXPECT_EQ(node.filters()[0].enabled, c.enabled0) << c.name;
        EXPECT_EQ(node.filters()[1].enabled, c.enabled1) << c.name;
        EXPECT_EQ(node.filters()[2].frequency, 3.0) << c.name;
    }
    ResonanceNode two = readNode(L"<Node><Filters><Filter frequency=\"10\"/><Filter frequency=\"20\"/></Filters></Node>");
    two.setFiltersWithFormants(0.0, 700.0, two);
    ASSERT_EQ(two.filters().size(), 2u) << "with itself as source the list stays";
    EXPECT_EQ(two.filters()[0].frequency, 10.0);
    EXPECT_DOUBLE_EQ(two.filters()[1].bandwidth, 700.0 / 61.0 + 42.0 + 700.0 * 700.0 / 240000.0);
    EXPECT_TRUE(two.filters()[1].enabled);
}

} // namespace
