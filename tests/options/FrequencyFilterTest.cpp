#include "OptionsTestSupport.h"

#include "fakes/RecordingContexts.h"
#include "options/ColorTable.h"
#include "options/FilterOverlay.h"
#include "options/FrequencyFilterData.h"
#include "options/OvertoneSlider.h"
#include "options/SliderColours.h"

#include <cmath>
#include <vector>

using namespace OptionsTest;

namespace {

using Band = std::pair<float, float>;

std::vector<Band> bandsOf(const FrequencyFilterData& data)
{
    std::vector<Band> bands;
    for (const FrequencyFilter& f : data.filters)
        bands.emplace_back(f.lowerFrequency, f.upperFrequency);
    return bands;
}

FrequencyFilter* filterAt(FrequencyFilterData& data, size_t index)
{
    auto it = data.filters.begin();
    std::advance(it, index);
    return &*it;
}

FrequencyFilterData readFilters(const std::wstring& text)
{
    ParsedElement element(text);
    FrequencyFilterData data;
    data.readFromNode(element.get());
    return data;
}

TEST(FrequencyFilterDataTest, ReadsIntoFilterOrderWithDefaultsAndNormalisedEdges)
{
    FrequencyFilterData data = readFilters(LR"(<FrequencyFilter inclusive="false" useCurve="true">
        <Filter lowerFrequency="500" upperFrequency="800" enabled="false" strength="0.5"/>
        <Filter lowerFrequency="200" upperFrequency="900"/>
        <Filter lowerFrequency="400" upperFrequency="200"/>
        <Other lowerFrequency="1" upperFrequency="2"/>
    </FrequencyFilter>)");
    EXPECT_EQ(bandsOf(data), (std::vector<Band>{{200, 900}, {200, 400}, {500, 800}}));
    EXPECT_FALSE(data.inclusive);
    EXPECT_TRUE(data.active);
    EXPECT_TRUE(data.useCurve);
    EXPECT_TRUE(filterAt(data, 0)->enabled);
    EXPECT_FLOAT_EQ(filterAt(data, 0)->strength, 1.0f);
    EXPECT_FALSE(filterAt(data, 2)->enabled);
    EXPECT_FLOAT_EQ(filterAt(data, 2)->strength, 0.5f);

    // A switch that is missing keeps the current mode.
    ParsedElement bare(L"<FrequencyFilter><Filter lowerFrequency=\"900\" upperFrequency=\"300\"/></FrequencyFilter>");
    data.readFromNode(bare.get());
    EXPECT_FALSE(data.inclusive);
    EXPECT_EQ(bandsOf(data), (std::vector<Band>{{300, 900}}));
}

TEST(FrequencyFilterDataTest, BadEdgesAndStrengthsReadAsUsableValues)
{
    FrequencyFilterData data = readFilters(LR"(<FrequencyFilter>
        <Filter lowerFrequency="nan" upperFrequency="300" strength="-2"/>
        <Filter lowerFrequency="-50" upperFrequency="1e300" strength="nan"/>
        <Filter lowerFrequency="inf" upperFrequency="100"/>
    </FrequencyFilter>)");
    for (const FrequencyFilter& f : data.filters) {
        EXPECT_TRUE(std::isfinite(f.lowerFrequency));
        EXPECT_TRUE(std::isfinite(f.upperFrequency));
        EXPECT_GE(f.lowerFrequency, 0.0f);
        EXPECT_LE(f.lowerFrequency, f.upperFrequency);
        EXPECT_FLOAT_EQ(f.strength, 1.0f);
    }
    EXPECT_EQ(bandsOf(data), (std::vector<Band>{{0, 1e6f}, {0, 300}, {100, 1e6f}}));
}

TEST(FrequencyFilterDataTest, WritesFiltersThenSwitchesAndRoundTrips)
{
    FrequencyFilterData data = readFilters(
        L"<FrequencyFilter><Filter lowerFrequency=\"100.5\" upperFrequency=\"200\" enabled=\"false\" strength=\"0.25\"/>"
        L"</FrequencyFilter>");
    Written written(data, L"FrequencyFilter");
    EXPECT_EQ(written.attributes(), (Attributes{{L"inclusive", L"true"}, {L"active", L"true"}, {L"useCurve", L"false"}}));
    AdvXMLParser::Element* filter = written->findChildElement(L"Filter");
    EXPECT_EQ(attributesOf(filter), (Attributes{{L"lowerFrequency", L"100.5"}, {L"upperFrequency", L"200.0"},
                                                {L"enabled", L"false"}, {L"strength", L"0.25"}}));
    FrequencyFilterData again;
    again.readFromNode(written.get());
    EXPECT_EQ(Written(again, L"FrequencyFilter").text(), written.text());
}

TEST(FrequencyFilterDataTest, SoloAndHotKeepTheirBandThroughSortAndRemoval)
{
    FrequencyFilterData data = readFilters(LR"(<FrequencyFilter>
        <Filter lowerFrequency="500" upperFrequency="800"/>
        <Filter lowerFrequency="100" upperFrequency="300" enabled="false"/>
        <Filter lowerFrequency="1000" upperFrequency="1200"/>
    </FrequencyFilter>)");
    FrequencyFilter* solo = filterAt(data, 1);  // 500..800
    data.setHot(solo, 9, true);
    data.toggleSolo();
    EXPECT_EQ(data.soloFilter, solo);
    std::vector<std::pair<int, int>> bands;
    data.enabledBands(bands);
    EXPECT_EQ(bands, (std::vector<std::pair<int, int>>{{500, 800}}));

    // Moving the solo band below the others and sorting keeps both marks on it.
    solo->lowerFrequency = 50.0f;
    solo->upperFrequency = 60.4f;
    data.sortFilters();
    EXPECT_EQ(filterAt(data, 0), solo);
    EXPECT_EQ(data.soloFilter, solo);
    EXPECT_EQ(data.hotFilter, solo);
    data.enabledBands(bands);
    EXPECT_EQ(bands, (std::vector<std::pair<int, int>>{{50, 60}}));

    // Removing another band leaves them alone; removing the solo band clears both.
    data.setHot(filterAt(data, 1), 1, false);
    data.removeHotFilter();
    EXPECT_EQ(data.soloFilter, solo);
    EXPECT_EQ(data.count(), 2);
    data.setHot(solo, 1, false);
    data.removeHotFilter();
    EXPECT_EQ(data.soloFilter, nullptr);
    EXPECT_EQ(data.hotFilter, nullptr);
    data.enabledBands(bands);
    EXPECT_EQ(bands, (std::vector<std::pair<int, int>>{{1000, 1200}}));

    // Toggling twice on one band leaves no solo; a single band cannot be soloed.
    data.filters.push_back(FrequencyFilter());
    data.setHot(filterAt(data, 0), 1, false);
    data.toggleSolo();
    data.toggleSolo();
    EXPECT_EQ(data.soloFilter, nullptr);
    data.removeAll();
    data.filters.push_back(FrequencyFilter());
    data.setHot(&data.filters.front(), 1, false);
    data.toggleSolo();
    EXPECT_EQ(data.soloFilter, nullptr);

    FrequencyFilterData copy = data;
    EXPECT_EQ(copy.hotFilter, nullptr);
    EXPECT_EQ(copy.count(), 1);
}

TEST(FrequencyFilterDataTest, InclusiveModeSetsStrengthsAndEnableSwitchesAll)
{
    FrequencyFilterData data(false);
    data.filters.resize(2);
    data.setInclusive(false);
    for (const FrequencyFilter& f : data.filters)
        EXPECT_FLOAT_EQ(f.strength, 0.0f);
    data.disableAll();
    std::vector<std::pair<int, int>> bands;
    data.enabledBands(bands);
    EXPECT_TRUE(bands.empty());
    data.enableAll();
    data.enabledBands(bands);
    EXPECT_EQ(bands.size(), 2u);
}

TEST(FrequencyFilterDataTest, AddFilterAtPlacesBandsByPixel)
{
    LinLogConverter scale;
    scale.setScaleMode(0, false);
    scale.setViewExtent(1500);
    scale.setRange(0.0, 1500.0, false);  // one pixel per hertz
    FrequencyFilterData data;
    FrequencyFilter* first = data.addFilterAt(scale, 700.0);
    EXPECT_NEAR(first->lowerFrequency, 600.0f, 1e-3);
    EXPECT_NEAR(first->upperFrequency, 800.0f, 1e-3);
    EXPECT_FLOAT_EQ(first->strength, 1.0f);

    data.removeAll();
    data.filters.push_back(FrequencyFilter());
    data.filters.back().lowerFrequency = 900.0f;
    data.filters.back().upperFrequency = 1000.0f;
    data.setInclusive(false);
    FrequencyFilter* outside = data.addFilterAt(scale, 5000.0);
    EXPECT_NEAR(outside->lowerFrequency, 1100.0f, 1e-3);
    EXPECT_NEAR(outside->upperFrequency, 1160.0f, 1e-3);
    EXPECT_FLOAT_EQ(outside->strength, 0.0f);
    EXPECT_EQ(&data.filters.back(), outside);
}

TEST(FileFormatDataTest, ChannelTypeOutsideTheFormatsReadsAsNone)
{
    struct Case
    {
        const wchar_t* value;  // null: attribute missing
        bool overlay;
        int expected;
    };
    const Case cases[] = {{L"4", false, 4}, {L"0", false, 0}, {L"6", false, 7}, {L"9", false, 7}, {L"-1", false, 7},
                          {nullptr, false, 7}, {nullptr, true, 2}, {L"", false, 7}, {L"", true, 2}};
    for (const Case& c : cases) {
        FileFormatData data;
        data.setChannelType(2);
        Attributes attributes;
        if (c.value)
            attributes.push_back({L"channelType", c.value});
        readRecord(data, L"FileFormat", attributes, c.overlay);
        EXPECT_EQ(data.channelType, c.expected) << (c.value ? "value" : "missing") << " overlay " << c.overlay;
    }
    expectRoundTrip<FileFormatData>(L"FileFormat", {{L"channelType", L"5"}});
}

// --- Overlay geometry -------------------------------------------------------------------------

class FilterOverlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SliderMetrics::recompute(1.0);
        ASSERT_DOUBLE_EQ(FrequencyFilterMetrics::instance().scale, 1.0);
        scale.setScaleMode(0, false);
        scale.setViewExtent(400);
        scale.setRange(0.0, 4000.0, false);  // 10 Hz per pixel
    }

    FilterPane pane(bool vertical, const FilterControlLayout& layout, FilterDrawContext* context = nullptr)
    {
        FilterPane p;
        p.frequencyScale = &scale;
        p.vertical = vertical;
        p.width = 400;
        p.height = 400;
        p.layout = &layout;
        p.context = context;
        return p;
    }

    LinLogConverter scale;
};

TEST_F(FilterOverlayTest, LaysOutZonesAlongTheEdge)
{
    FilterControlLayout layout;
    layoutFilterControls(layout, 400, true, 0);
    EXPECT_DOUBLE_EQ(layout.zones[7].first, 7.5);
    EXPECT_DOUBLE_EQ(layout.zones[7].second, 22.5);
    EXPECT_DOUBLE_EQ(layout.zones[6].first, 377.5);
    EXPECT_DOUBLE_EQ(layout.zones[6].second, 392.5);
    EXPECT_DOUBLE_EQ(layout.zones[9].first, 400 - 7.5 - 3.618 * 15);
    EXPECT_DOUBLE_EQ(layout.farMargin, 396.25);
    // avail = (400 - 7.5 - 54.27) - 37.5 = 300.73; a = 37.59; start round(37.5 + 37.59) = 75;
    // room = (200 - 15) - 75 - 37.59 = 72.4; end round(75 + 72.4) = 147.
    EXPECT_EQ(layout.sliderStart, 75);
    EXPECT_EQ(layout.sliderEnd, 147);
    EXPECT_NEAR(strengthToPixel(layout, 1.0), layout.neutralPixel, 0.5);
    EXPECT_NEAR(pixelToStrength(layout, layout.sliderStart), 0.0, 1e-9);
    EXPECT_NEAR(pixelToStrength(layout, strengthToPixel(layout, 4.0)), 4.0, 1e-9);

    FilterControlLayout horizontal;
    layoutFilterControls(horizontal, 400, false, 0);
    EXPECT_DOUBLE_EQ(horizontal.zones[6].first, 7.5);
    EXPECT_DOUBLE_EQ(horizontal.zones[9].first, 7.5 + 2.618 * 15);
    EXPECT_TRUE(horizontal.sliderScale.flipped());
    EXPECT_GT(horizontal.sliderEnd, horizontal.sliderStart);
    // The flipped slider grows toward its start.
    EXPECT_GT(strengthToPixel(horizontal, 0.0), strengthToPixel(horizontal, 2.0));
    // Pixels map back to themselves within the whole pixel the mapping truncates to.
    const int probe = (horizontal.sliderStart + horizontal.sliderEnd) / 2 + 3;
    EXPECT_NEAR(strengthToPixel(horizontal, pixelToStrength(horizontal, probe)), probe, 1.0);

    FilterControlLayout narrow;
    layoutFilterControls(narrow, 100, true, 0);
    EXPECT_EQ(narrow.sliderStart, 0);
    EXPECT_EQ(narrow.sliderEnd, 0);
    EXPECT_DOUBLE_EQ(narrow.zones[10].first, 0.0);
    EXPECT_DOUBLE_EQ(narrow.zones[10].second, 0.0);
}

TEST_F(FilterOverlayTest, DrawsOutlineTrackAndTicks)
{
    FilterControlLayout layout;
    layoutFilterControls(layout, 400, true, 0);
    RecordingFilterContext context;
    FrequencyFilterData data;
    data.filters.resize(1);
    data.filters.front().lowerFrequency = 1000.0f;  // pixel 100 from the bottom: y 300
    data.filters.front().upperFrequency = 2000.0f;  // y 200
    drawFilters(data, pane(true, layout, &context), true);
    ASSERT_EQ(context.calls.size(), 11u);
    const uint32_t colour = (ColorTable::color(SliderColour::FrequencyFilter) & 0xFFFFFFu) | (200u << 24);
    EXPECT_EQ(context.calls[0].what, "packed");
    EXPECT_EQ(uint32_t(context.calls[0].a), colour);
    EXPECT_DOUBLE_EQ(context.calls[1].a, 3.5);
    EXPECT_EQ(context.calls[2].what, "rect");
    EXPECT_DOUBLE_EQ(context.calls[2].a, 3.0);
    EXPECT_DOUBLE_EQ(context.calls[2].b, 200.0);
    EXPECT_DOUBLE_EQ(context.calls[2].c, 397.0);
    EXPECT_DOUBLE_EQ(context.calls[2].d, 300.0);
    EXPECT_EQ(context.calls[3].what, "colour");
    EXPECT_EQ(context.calls[5].what, "hline");
    EXPECT_DOUBLE_EQ(context.calls[5].a, 200.0);
    EXPECT_DOUBLE_EQ(context.calls[5].b, layout.sliderStart - 1.5);
    EXPECT_DOUBLE_EQ(context.calls[7].a, 1.3);
    EXPECT_EQ(context.calls[8].what, "vline");
    EXPECT_DOUBLE_EQ(context.calls[8].a, layout.neutralPixel + 0.5);
    EXPECT_DOUBLE_EQ(context.calls[8].b, 195.0);
    EXPECT_DOUBLE_EQ(context.calls[10].a, layout.sliderEnd + 1.5);

    data.filters.front().enabled = false;
    context.calls.clear();
    drawFilters(data, pane(true, layout, &context), false);
    ASSERT_EQ(context.calls.size(), 3u);
    EXPECT_EQ(uint32_t(context.calls[0].a),
              (ColorTable::color(SliderColour::DisabledFrequencyFilter) & 0xFFFFFFu) | (200u << 24));
    drawFilters(data, pane(true, layout, nullptr), true);  // no context: nothing
}

struct HitCase
{
    bool vertical;
    int f;  // along the frequency axis
    int m;  // across it
    int expectedCode;
    int expectedFilter;  // index in list order, -1 none
};

TEST_F(FilterOverlayTest, HitCodesOfEdgesGripsAndZones)
{
    FilterControlLayout vertical;
    layoutFilterControls(vertical, 400, true, 0);
    FilterControlLayout horizontal;
    layoutFilterControls(horizontal, 400, false, 0);
    FrequencyFilterData data;
    data.filters.resize(2);
    auto first = data.filters.begin();
    first->lowerFrequency = 1000.0f;
    first->upperFrequency = 2000.0f;
    std::next(first)->lowerFrequency = 3000.0f;
    std::next(first)->upperFrequency = 3500.0f;
    // Vertical: upper edge of band 0 at y 200, lower at y 300; band 1 at y 50 and 100.
    // Horizontal: band 0 edges at x 100 and 200, band 1 at x 300 and 350.
    const HitCase cases[] = {
        {true, 200, 15, FilterHit::Inclusive, 0},
        {true, 202, 30, FilterHit::Exclusive, 0},
        {true, 198, 200, FilterHit::UpperGrip, 0},
        {true, 300, 190, FilterHit::LowerGrip, 0},
        {true, 200, 385, FilterHit::Delete, 0},
        {true, 200, 340, FilterHit::Enable, 0},
        {true, 200, 355, FilterHit::Solo, 0},
        {true, 200, 100, FilterHit::Strength, 0},
        {true, 300, 340, FilterHit::MoveAll, 0},
        {true, 300, 100, FilterHit::LowerEdge, 0},
        {true, 306, 100, FilterHit::None, -1},  // close to the edge but outside its tolerance and zones
        {true, 203, 150, FilterHit::UpperEdge, 0},
        {true, 50, 15, FilterHit::Inclusive, 1},
        {true, 250, 15, FilterHit::None, -1},
        {false, 200, 15, FilterHit::Delete, 0},
        {false, 200, 50, FilterHit::Enable, 0},
        {false, 200, 40, FilterHit::Solo, 0},
        {false, 200, 350, FilterHit::MoveAll, 0},
        {false, 200, 385, FilterHit::UpperEdge, 0},
        {false, 100, 15, FilterHit::Inclusive, 0},
        {false, 100, 30, FilterHit::Exclusive, 0},
        {false, 100, 280, FilterHit::Strength, 0},
        {false, 201, 200, FilterHit::UpperGrip, 0},
        {false, 350, 200, FilterHit::UpperGrip, 1},
    };
    // A vertical pane runs up whether its scale comes flipped (as the layout gives it) or not.
    for (const bool flipped : {false, true}) {
        scale.setFlipped(flipped);
        for (const HitCase& c : cases) {
            if (flipped && !c.vertical)
                continue;
            const FilterControlLayout& layout = c.vertical ? vertical : horizontal;
            const int x = c.vertical ? c.m : c.f;
            const int y = c.vertical ? c.f : c.m;
            const auto [code, filter] = hitTestFilters(data, pane(c.vertical, layout), x, y);
            EXPECT_EQ(code, c.expectedCode) << (c.vertical ? "vertical" : "horizontal") << (flipped ? " flipped" : "")
                                            << " f " << c.f << " m " << c.m;
            EXPECT_EQ(filter, c.expectedFilter < 0 ? nullptr : filterAt(data, size_t(c.expectedFilter)));
        }
    }
    scale.setFlipped(false);

    // With one band the solo and move-all zones are not offered.
    data.filters.pop_back();
    EXPECT_EQ(hitTestFilters(data, pane(true, vertical), 355, 200).first, FilterHit::UpperEdge);
    EXPECT_EQ(hitTestFilters(data, pane(true, vertical), 340, 300).first, FilterHit::LowerEdge);
}

TEST_F(FilterOverlayTest, TieBetweenTheEdgesOfOneBandGoesToTheLowerEdge)
{
    FilterControlLayout layout;
    layoutFilterControls(layout, 400, true, 0);
    FrequencyFilterData data;
    data.filters.resize(1);
    data.filters.front().lowerFrequency = 1000.0f;  // y 300
    data.filters.front().upperFrequency = 1060.0f;  // y 294
    EXPECT_EQ(hitTestFilters(data, pane(true, layout), 160, 297).first, FilterHit::LowerEdge);
    EXPECT_EQ(hitTestFilters(data, pane(true, layout), 160, 296).first, FilterHit::UpperEdge);
    // Without a control zone the edge codes hold only within the tolerance.
    EXPECT_EQ(hitTestFilters(data, pane(true, layout), 160, 291).first, FilterHit::UpperEdge);
    EXPECT_EQ(hitTestFilters(data, pane(true, layout), 160, 290).first, FilterHit::None);
}

} // namespace
