#include "options/AuxWindowLayout.h"
#include "options/ExpansionState.h"
#include "options/SearchHistoryData.h"
#include "options/WindowLayout.h"

#include "OptionsTestSupport.h"
#include "foundation/ScreenScale.h"

#include <gtest/gtest.h>

using Options::AuxWindowLayout;
using Options::ExpansionState;
using Options::WindowLayout;
using OptionsTest::Attributes;
using OptionsTest::ParsedElement;
using OptionsTest::Written;
using OptionsTest::readRecord;

namespace {

// ---- WindowLayout

const Attributes AllLayoutAttributes = {
    {L"maxStaffWidth", L"120"}, {L"staveDistance", L"5"}, {L"waveViewHeight2", L"0.17"},
    {L"timeRulerHeight2", L"0.15"}, {L"secondarySpectrumWidth", L"0.5"}, {L"videoViewWidth", L"0.4"},
    {L"videoViewHeight", L"0.3"}, {L"windowVisibility", L"4294967295"}, {L"useVerticalScaleText", L"true"},
    {L"hideScaleLabels", L"true"}, {L"hideTiledFrequencyScale", L"true"}, {L"timeRulerOnTop", L"true"},
    {L"horzSpectrumSideBySide", L"true"}, {L"spectrogramFrequencyVertical", L"false"},
    {L"spectrumFrequencyVertical", L"false"}, {L"markerListHeight", L"0.5"}, {L"cqHistoryHeight", L"0.2"},
    {L"fullScreen", L"true"}, {L"mainMenu", L"false"}, {L"markerScopeInfo", L"true"},
    {L"symmetricWaveform", L"false"}, {L"waveformUseDB", L"true"}, {L"tilingMode", L"2"},
    {L"useFixedTwoPaneLayout", L"false"}, {L"splitPaneIndex", L"1"}, {L"activePaneIndex", L"2"},
    {L"firstPaneActiveIndex", L"3"}, {L"secondPaneActiveIndex", L"4"},
};

TEST(WindowLayout, WriteReadRoundTripKeepsEveryFieldInOrder)
{
    OptionsTest::expectRoundTrip<WindowLayout>(L"WindowLayout", AllLayoutAttributes);
    WindowLayout layout;
    readRecord(layout, L"WindowLayout", AllLayoutAttributes, false);
    EXPECT_EQ(layout.windowVisibility, 0xFFFFFFFFu); // unknown bits are kept
}

// The sizes and pane indices are unsigned fields kept as signed numbers; the visibility bits are
// kept unsigned. Stored texts must come back as they were.
TEST(WindowLayout, SignedAndUnsignedNumbersWriteBackAsStored)
{
    struct Case
    {
        const wchar_t* name;
        const wchar_t* stored;
        const wchar_t* written;
    };
    const Case cases[] = {
        {L"activePaneIndex", L"-1", L"-1"},
        {L"maxStaffWidth", L"3000000000", L"2147483647"},
        {L"secondPaneActiveIndex", L"-2147483648", L"-2147483648"},
        {L"windowVisibility", L"-1", L"4294967295"},
        {L"windowVisibility", L"4294967295", L"4294967295"},
    };
    for (const Case& c : cases) {
        WindowLayout layout;
        readRecord(layout, L"WindowLayout", {{c.name, c.stored}}, false);
        EXPECT_EQ(Written(layout).value(c.name), c.written) << std::wstring(c.name) << L"=" << c.stored;
    }
}

TEST(WindowLayout, ReadingModesAndFallbacks)
{
    struct Case
    {
        const char* what;
        Attributes attributes;
        bool overlay;
        uint32_t tilingMode;
        double videoWidth;
        double videoHeight;
        double secondaryWidth;
    };
    // Every case starts from the full attribute set: tiling 2, video 0.4 x 0.3, secondary 0.5.
    const Case cases[] = {
        {"empty, plain: only the tiling mode resets", {}, false, 0, 0.4, 0.3, 0.5},
        {"empty under the overlay", {}, true, 2, 0.4, 0.3, 0.5},
        {"non-positive sizes", {{L"videoViewHeight", L"0"}, {L"videoViewWidth", L"-1"}, {L"secondarySpectrumWidth", L"0"}}, true, 2, 0.618, 0.5, 0.618},
        {"tiling out of range", {{L"tilingMode", L"3"}}, false, 0, 0.4, 0.3, 0.5},
        {"tiling negative", {{L"tilingMode", L"-1"}}, true, 0, 0.4, 0.3, 0.5},
        {"tiling empty keeps", {{L"tilingMode", L""}}, false, 2, 0.4, 0.3, 0.5},
        {"malformed width reads 0, then falls back", {{L"videoViewWidth", L"wide"}}, false, 0, 0.618, 0.3, 0.5},
    };
    for (const Case& c : cases) {
        WindowLayout layout;
        readRecord(layout, L"WindowLayout", AllLayoutAttributes, false);
        readRecord(layout, L"WindowLayout", c.attributes, c.overlay);
        EXPECT_EQ(layout.tilingMode, c.tilingMode) << c.what;
        EXPECT_EQ(layout.videoViewWidth, c.videoWidth) << c.what;
        EXPECT_EQ(layout.videoViewHeight, c.videoHeight) << c.what;
        EXPECT_EQ(layout.secondarySpectrumWidth, c.secondaryWidth) << c.what;
        EXPECT_EQ(layout.maxStaffWidth, 120u) << c.what; // never reset
        EXPECT_FALSE(layout.mainMenu) << c.what;
    }
}

TEST(WindowLayout, BitsOrientationsAndSizes)
{
    WindowLayout layout;
    EXPECT_EQ(layout.windowVisibility, 0x16056Fu);
    layout.setShortTermAudioEggFlags(true);
    EXPECT_TRUE(layout.isVisible(WindowLayout::ShortTermAudioBit) && layout.isVisible(WindowLayout::ShortTermEggBit));
    layout.setShortTermEggVisible(false);
    EXPECT_TRUE(layout.isVisible(WindowLayout::ShortTermAudioBit));
    EXPECT_FALSE(layout.isVisible(WindowLayout::ShortTermEggBit));
    layout.setPianoVisible(false);
    EXPECT_EQ(layout.windowVisibility & 0x1u, 0u);
    EXPECT_EQ(layout.windowVisibility & 0x100u, 0x100u); // the meaningless bit stays

    layout.setSpectrogramFrequencyVertical(false);
    EXPECT_FALSE(layout.spectrumFrequencyVertical);
    layout.setSpectrumFrequencyVertical(true);
    EXPECT_TRUE(layout.spectrogramFrequencyVertical);

    layout.waveViewHeight2 = 0.05;
    layout.timeRulerHeight2 = 0.3;
    EXPECT_EQ(layout.clampPaneHeights(), 0.3);
    EXPECT_EQ(layout.waveViewHeight2, 0.1);

    layout.windowVisibility = 0x10 | 0x80 | 0x10000;
    EXPECT_FALSE(layout.waveformShowsSecondaryTimeScale());
    layout.setAllSecondaryTimeScales(true);
    EXPECT_TRUE(layout.waveformShowsSecondaryTimeScale());
    layout.windowVisibility = 0x10 | 0x80;
    EXPECT_TRUE(layout.waveformShowsSecondaryTimeScale());
    EXPECT_FALSE(layout.vibratoShowsSecondaryTimeScale());
    layout.setVibratoViewVisible(true);
    EXPECT_FALSE(layout.waveformShowsSecondaryTimeScale());
    EXPECT_TRUE(layout.vibratoShowsSecondaryTimeScale());

    layout.fullScreen = true;
    layout.waveformUseDB = true;
    layout.setDefaults();
    EXPECT_FALSE(layout.fullScreen);
    EXPECT_TRUE(layout.waveformUseDB);                          // kept
    EXPECT_EQ(layout.windowVisibility, uint32_t(0x10 | 0x80 | 0x8000000)); // kept
    EXPECT_EQ(layout.secondarySpectrumWidth, 0.6180339887);
}

TEST(WindowLayout, StaveDistanceFromPixels)
{
    ScreenScale::setMetricsSource([] { return std::optional<ScreenMetrics>(ScreenMetrics{96.0, 96.0, 2.0}); });
    ScreenScale::instance().update();
    WindowLayout layout;
    const struct
    {
        int pixels;
        uint32_t expected;
    } cases[] = {{40, 12}, {0, 1}, {10, 5}, {11, 5}};
    for (const auto& c : cases) {
        layout.setStaveDistanceFromPixels(c.pixels);
        EXPECT_EQ(layout.staveDistance, c.expected) << c.pixels;
    }
    ScreenScale::setMetricsSource({});
    ScreenScale::instance().update();
}

// ---- AuxWindowLayout

TEST(AuxWindowLayout, ReadsAndWritesBothStrings)
{
    AuxWindowLayout layout;
    layout.geometry = QStringLiteral("old");
    readRecord(layout, L"AuxWindowLayout2", {}, false);
    EXPECT_TRUE(layout.geometry.isEmpty());
    EXPECT_TRUE(layout.stateData.isEmpty());
    EXPECT_EQ(Written(layout).attributes(), (Attributes{{L"geometry", L""}, {L"stateData", L""}}));

    OptionsTest::expectRoundTrip<AuxWindowLayout>(L"AuxWindowLayout2", {{L"geometry", L"10,20"}, {L"stateData", L"AAAA/w=="}});
    EXPECT_EQ(layout.elementName(), L"AuxWindowLayout2");
}

// ---- ExpansionState

std::vector<int32_t> readNodeValues(const std::wstring& nodesAttributes)
{
    ParsedElement element(L"<ExpansionState2><Node name=\"T\" scrollPos=\"7\"><Nodes " + nodesAttributes + L"/></Node></ExpansionState2>");
    ExpansionState state;
    state.readFromNode(element.get());
    return state.node(L"T").values;
}

TEST(ExpansionState, NodesWriteIndicesDownwardsAndReadBack)
{
    ExpansionState state;
    ExpansionState::Node& node = state.node(L"LinkedColors");
    node.values = {1, 0, 1};
    node.scrollPos = 12;
    state.node(L"Another");
    Written written(state);
    const AdvXMLParser::Element* first = written->findChildElement(L"Node", 0);
    EXPECT_EQ(first->findAttribute(L"name")->getValue(), L"Another"); // map order
    const AdvXMLParser::Element* second = written->findChildElement(L"Node", 1);
    EXPECT_EQ(OptionsTest::attributesOf(second), (Attributes{{L"name", L"LinkedColors"}, {L"scrollPos", L"12"}}));
    EXPECT_EQ(OptionsTest::attributesOf(second->findChildElement(L"Nodes")),
              (Attributes{{L"n2", L"1"}, {L"n1", L"0"}, {L"n0", L"1"}}));

    ExpansionState back;
    back.node(L"Stale").values = {0};
    back.readFromNode(written.get());
    EXPECT_EQ(back.nodes.size(), 2u); // reading empties the map first
    EXPECT_EQ(back.node(L"LinkedColors").values, (std::vector<int32_t>{1, 0, 1}));
    EXPECT_EQ(back.node(L"LinkedColors").scrollPos, 12);
    EXPECT_EQ(Written(back).text(), written.text());
}

TEST(ExpansionState, ItemIndicesAreReadAndBounded)
{
    struct Case
    {
        const wchar_t* attributes;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {L"n3=\"0\"", {1, 1, 1, 0}},
        {L"n=\"0\" n1=\"0\"", {1, 0}},              // a name without a number is ignored
        {L"n0x3=\"0\"", {1, 1, 1, 0}},              // automatic base: hexadecimal
        {L"n010=\"0\"", {1, 1, 1, 1, 1, 1, 1, 1, 0}}, // and octal
        {L"n0x7fffffff=\"0\" n1=\"0\"", {1, 0}},    // huge: ignored, nothing allocated
        {L"n4096=\"0\" n0=\"0\"", {0}},
        {L"n-1=\"0\" n0=\"0\"", {0}},
        {L"nabc=\"0\" n1=\"5\"", {1, 5}},
        {L"n2=\"\"", {}},                           // an empty value is ignored
    };
    for (const Case& c : cases)
        EXPECT_EQ(readNodeValues(c.attributes), c.expected) << c.attributes;
    EXPECT_EQ(readNodeValues(L"n4095=\"0\"").size(), 4096u);
}

TEST(ExpansionState, ValuesLaterNodesAndScrollPositions)
{
    ExpansionState::Node node;
    node.setValue(4, 0);
    EXPECT_EQ(node.values, (std::vector<int32_t>{1, 1, 1, 1, 0}));
    EXPECT_EQ(node.valueAt(5), -1);
    EXPECT_EQ(node.valueAt(-1), -1);
    EXPECT_EQ(node.valueAt(4), 0);
    node.setValue(-1, 0);
    EXPECT_EQ(node.values.size(), 5u);
    // The document bound on item indices does not limit the program's own calls.
    node.setValue(5000, 0);
    ASSERT_EQ(node.values.size(), 5001u);
    EXPECT_EQ(node.valueAt(4999), 1);
    EXPECT_EQ(node.valueAt(5000), 0);

    ParsedElement element(L"<ExpansionState2>"
                          L"<Node name=\"A\" scrollPos=\"3\"><Nodes n0=\"0\" n1=\"0\"/></Node>"
                          L"<Other name=\"A\"><Nodes n2=\"0\"/></Other>"
                          L"<Node><Nodes n0=\"0\"/></Node>"
                          L"</ExpansionState2>");
    ExpansionState state;
    state.readFromNode(element.get());
    EXPECT_EQ(state.node(L"A").values, (std::vector<int32_t>{1, 1, 0})); // the later one wins
    EXPECT_EQ(state.node(L"A").scrollPos, 3);                          // absent: unchanged
    EXPECT_EQ(state.node(L"").values, (std::vector<int32_t>{0}));      // no name: the empty key
    EXPECT_EQ(state.node(L"New").scrollPos, 0);
}

// ---- SearchHistoryData

std::vector<std::wstring> termsOf(const SearchHistoryData& history)
{
    std::vector<std::wstring> terms;
    for (const auto& entry : history.terms)
        terms.push_back(entry.term);
    return terms;
}

TEST(SearchHistory, AddingTerms)
{
    SearchHistoryData history;
    history.addTerm(L"ab", 1);
    history.addTerm(L"abc", 2);
    EXPECT_EQ(termsOf(history), (std::vector<std::wstring>{L"abc"}));
    history.addTerm(L"a", 0);
    EXPECT_EQ(termsOf(history), (std::vector<std::wstring>{L"a"}));

    SearchHistoryData moved;
    moved.addTerm(L"x", 0);
    moved.addTerm(L"y", 0);
    moved.addTerm(L"x", 3);
    EXPECT_EQ(termsOf(moved), (std::vector<std::wstring>{L"y", L"x"}));
    EXPECT_EQ(moved.terms.back().flags, 3u);

    SearchHistoryData full;
    for (int i = 0; i < 50; ++i)
        full.addTerm(L"t" + std::to_wstring(i) + L"-", 0);
    ASSERT_EQ(full.terms.size(), 50u);
    full.addTerm(L"new", 0xF);
    EXPECT_EQ(full.terms.size(), 50u);
    EXPECT_EQ(full.terms.front().term, L"t1-");
    EXPECT_EQ(full.terms.back().term, L"new");
    EXPECT_EQ(full.terms.back().flags, 3u); // the scope bits are not kept
}

TEST(SearchHistory, ScopeSearchModeAndMarkerTypes)
{
    SearchHistoryData history;
    history.flags = 7;
    history.setScope(1);
    EXPECT_EQ(history.flags, 11u);
    history.setScope(2);
    EXPECT_EQ(history.flags, 3u);
    EXPECT_EQ(SearchHistoryData::scopeOfFlags(4 | 8), 0);
    EXPECT_EQ(SearchHistoryData::scopeOfFlags(8), 1);
    EXPECT_EQ(history.scope(), 2);
    EXPECT_EQ(SearchHistoryData::scopeBits(7), 0u);

    const std::wstring text = L"abc";
    const std::wstring empty;
    EXPECT_EQ(SearchHistoryData::searchFieldMode(3, &text), 3);
    EXPECT_EQ(SearchHistoryData::searchFieldMode(1, &text), 1);
    EXPECT_EQ(SearchHistoryData::searchFieldMode(2, &text), 2);
    EXPECT_EQ(SearchHistoryData::searchFieldMode(4, &text), 0);
    EXPECT_EQ(SearchHistoryData::searchFieldMode(3, &empty), 0);
    EXPECT_EQ(SearchHistoryData::searchFieldMode(3, nullptr), 0);

    history.types = 5;
    EXPECT_FALSE(history.showsType(5));
    EXPECT_TRUE(history.showsType(3));
    EXPECT_TRUE(history.showsType(1));
    history.toggleAllMarkerTypes();
    EXPECT_FALSE(history.hasVisibleMarkerTypes());
    history.toggleAllMarkerTypes();
    EXPECT_EQ(history.types, 7u);
    history.setMarkerTypeBit(SearchHistoryData::typeBit(1), false);
    EXPECT_EQ(history.types, 3u);
}

TEST(SearchHistory, ReadingAndWriting)
{
    std::wstring terms;
    for (int i = 0; i < 60; ++i)
        terms += L"<Term term=\"w" + std::to_wstring(i) + L"\" flags=\"" + std::to_wstring(i % 4) + L"\"/>";
    ParsedElement element(L"<SearchTerms flags=\"5\" types=\"2\">" + terms + L"<Term/><Other term=\"z\"/></SearchTerms>");
    SearchHistoryData history;
    history.readFromNode(element.get());
    ASSERT_EQ(history.terms.size(), 61u); // all of them, the empty one too
    EXPECT_EQ(history.terms[59].term, L"w59");
    EXPECT_EQ(history.terms[59].flags, 3u);
    EXPECT_EQ(history.terms[60].term, L"");
    EXPECT_EQ(history.flags, 5u);
    EXPECT_EQ(history.types, 2u);

    // Never reset: absent or empty options keep their values; the list is replaced.
    readRecord(history, L"SearchTerms", {{L"flags", L""}}, false);
    EXPECT_EQ(history.flags, 5u);
    EXPECT_EQ(history.types, 2u);
    EXPECT_TRUE(history.terms.empty());

    history.addTerm(L"one", 1);
    history.addTerm(L"zwei & drei", 2);
    Written written(history);
    EXPECT_EQ(written.attributes(), (Attributes{{L"flags", L"5"}, {L"types", L"2"}}));
    EXPECT_EQ(OptionsTest::attributesOf(written->findChildElement(L"Term", 1)),
              (Attributes{{L"term", L"zwei & drei"}, {L"flags", L"2"}}));
    SearchHistoryData back;
    back.readFromNode(written.get());
    EXPECT_EQ(Written(back).text(), written.text());
}

} // namespace
