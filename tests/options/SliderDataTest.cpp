/*
 * Exercises SliderData from loading and saving through editing and hit testing to drawing, using
 * recorded device calls in place of a real window. Most tests build a temporal layout with
 * notes(), or a static one with setNumSliders(), change it, and compare fields, written XML or
 * recorded calls. Pixel expectations rest on context(), which maps 1000 Hz to 500 pixels and the
 * time window to 1000 pixels. Tests that read label or handle rectangles draw first, because the
 * drawing passes fill them in. The fixture also puts back the global release version, which
 * outlives a single test.
 */
#include "OptionsTestSupport.h"

#include "fakes/RecordingContexts.h"
#include "options/ColorTable.h"
#include "options/SliderColours.h"
#include "options/SliderData.h"

#include <cmath>
#include <vector>

using namespace OptionsTest;

namespace {

// One note for the notes() helper: start and end in the time unit of the window, the fundamental
// in Hz, and the number of lines above the fundamental. An overtone count of 3 therefore gives
// four lines, numbered 0 to 3.
struct NoteSpec
{
    float start;
    float end;
    float fundamental;
    int overtones;
};

// Fixture with the shared builders. They are static and return by value, so a test owns its layout
// and must take pointers or references to sliders after the call has returned.
class SliderDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The metrics are shared state, so they are set anew before each test. The literal pixel
        // values below, such as the 8 pixel inset of labels, hold for this argument.
        SliderMetrics::recompute(1.0);
        // The version is global and a test can load a document carrying a different one. It is
        // saved before being overwritten, so that TearDown can hand the earlier value on to
        // whatever runs next.
        previousRelease = loadedReleaseVersion.load();
        loadedReleaseVersion = 7;
    }
    void TearDown() override { loadedReleaseVersion = previousRelease; }

    // A temporal layout of these notes with the window [t0, t1).
    static SliderData notes(const std::vector<NoteSpec>& specs, double t0, double t1)
    {
        SliderData data;
        data.setTemporal(true);
        for (const NoteSpec& n : specs) {
            OvertoneSlider s;
            s.start = n.start;
            s.end = n.end;
            s.setFundamental(n.fundamental, false);
            s.setNumOvertones(n.overtones);
            // The lines are built from the fundamental and the overtone count, so this must follow
            // both setters. Without it, tests that call findLine() before any drawing would have
            // no lines to look up.
            data.refreshSliderLines(s);
            s.dirty = true;  // as after reading: the drawing pass measures its labels
            data.activeSliders.push_back(s);
        }
        // The sliders were pushed straight into the vector, past the methods that keep the count,
        // so the count has to be brought in step by hand before the window is applied.
        data.numSliders = int(data.activeSliders.size());
        const int32_t key[2] = {1, 2};
        // Applying the window fills in the relative positions and the visible range. The key {1,
        // 2} differs from the {10, 20} used in the time range test, so the first call there counts
        // as a new window.
        data.setTimeRange(t0, t1, key, true);
        return data;
    }

    // Frequency 0..1000 Hz over 500 pixels, time over 1000 pixels.
    static RecordingDeviceContext context(bool frequencyVertical, bool reversed = false)
    {
        RecordingDeviceContext c;
        c.frequencyVertical = frequencyVertical;
        c.timeReversed = reversed;
        // Time takes the 1000 pixel side and frequency the 500 pixel side, whichever way the axes
        // lie. With vertical frequency a line sits at y = 500 - f / 2, so 100 Hz is at y 450.
        c.width = frequencyVertical ? 1000 : 500;
        c.height = frequencyVertical ? 500 : 1000;
        c.frequencyScale.setScaleMode(0, false);
        // The extent has to equal the pixel length of the frequency side set above, or the scale
        // and the device would disagree about where a frequency lies.
        c.frequencyScale.setViewExtent(500);
        c.frequencyScale.setRange(0.0, 1000.0, false);
        return c;
    }

    // Saves the chosen parts under a fresh root and returns the text. Comparing two such strings
    // covers whatever is persisted, including order and number format, without naming each field.
    static std::wstring write(SliderData& data, bool labels, bool sliders, bool rulers)
    {
        AdvXMLParser::Document document(L"SliderData");
        data.saveToElement(document.getRootElement(), labels, sliders, rulers);
        return AdvXMLParser::writeToString(*document.getRootElement());
    }

    int previousRelease = 7;
};

// Reads the whole vector, not just the first numSliders entries. In a static layout the result
// therefore includes sliders that are held but not in use.
std::vector<float> startsOf(const std::vector<OvertoneSlider>& set)
{
    std::vector<float> starts;
    for (const OvertoneSlider& s : set)
        starts.push_back(s.start);
    return starts;
}

std::vector<float> endsOf(const std::vector<OvertoneSlider>& set)
{
    std::vector<float> ends;
    for (const OvertoneSlider& s : set)
        ends.push_back(s.end);
    return ends;
}

// --- Persistence --------------------------------------------------------------------------------

TEST_F(SliderDataTest, OldDefaultDocumentGivesTwelveStaticSlidersOneInUse)
{
    // numSliders says 1 while the list holds twelve sliders. The test pins down that both facts
    // survive: the full list is kept and the count alone decides how many are in use.
    std::wstring text = L"<Harmexa releaseVersion=\"2\"><SliderData name=\"\" numSliders=\"1\" displayLabel=\"true\" "
                        L"hitTolerancePx=\"4\"><Sliders>";
    for (int i = 0; i < 12; ++i)
        text += L"<Slider fundamental=\"220.0\" numOvertones=\"0\" numUndertones=\"0\"/>";
    text += L"</Sliders></SliderData></Harmexa>";
    SliderData data;
    ASSERT_TRUE(data.loadFromString(text.c_str()));
    EXPECT_FALSE(data.temporal);
    EXPECT_EQ(data.activeSliders.size(), 12u);
    EXPECT_EQ(data.numSliders, 1);
    // The elements carry no times, so a static slider takes its index as its column: slider 11
    // spans 11 to 12.
    EXPECT_EQ(startsOf(data.activeSliders)[11], 11.0f);
    EXPECT_EQ(endsOf(data.activeSliders)[11], 12.0f);
    EXPECT_FLOAT_EQ(data.activeSliders[0].fundamental, 220.0f);
    EXPECT_NE(data.slider(0), nullptr);
    // slider() checks the index against numSliders, not against the vector size. Index 1 exists
    // among the twelve entries but is not in use, hence null.
    EXPECT_EQ(data.slider(1), nullptr);
}

// Each case lists the pairs of start and end before invalid ones are dropped; the loop below
// removes those. In the first case no end is given, so each note runs to the next start and the
// last one gets a length of 1, from 2 to 3.
TEST_F(SliderDataTest, ReadsListsWithInferredStartsAndEnds)
{
    struct Case
    {
        const wchar_t* notes;
        std::vector<float> starts;
        std::vector<float> ends;
    };
    const Case cases[] = {
        {L"<Note f=\"100\" b=\"0\"/><Note f=\"200\" b=\"1\"/><Note f=\"300\" b=\"2\"/>", {0, 1, 2}, {1, 2, 3}},
        // Positions count every child element; sorting keeps the ends following the next start.
        {L"<Note f=\"100\" b=\"5\"/><Other/><Note f=\"200\"/><Note f=\"300\" b=\"0.5\" e=\"0.75\"/>", {0.5f, 2, 5},
         {0.75f, 5, 3}},
        {L"<Note b=\"1\" e=\"1\"/><Note b=\"3\" e=\"2\"/>", {}, {}},
        {L"<Slider b=\"0\" e=\"2\"/><Note b=\"2\"/>", {0, 2}, {2, 2}},
    };
    for (const Case& c : cases) {
        const std::wstring text = L"<SliderData temporal=\"true\"><Notes>" + std::wstring(c.notes) + L"</Notes></SliderData>";
        ParsedElement element(text);
        SliderData data;
        data.readFromNode(element.get());
        EXPECT_TRUE(data.temporal);
        // A note whose inferred end does not lie after its start is dropped.
        std::vector<float> starts = c.starts;
        std::vector<float> ends = c.ends;
        // Both vectors are erased at the same index to stay parallel. The index does not advance
        // after an erase, because the following pair has moved into the freed place.
        for (size_t i = 0; i < starts.size();) {
            if (!(starts[i] < ends[i])) {
                starts.erase(starts.begin() + long(i));
                ends.erase(ends.begin() + long(i));
            } else {
                ++i;
            }
        }
        // Copying wide characters one by one into a narrow string works here because the test
        // documents are plain ASCII. The text tells which case failed.
        EXPECT_EQ(startsOf(data.activeSliders), starts) << std::string(text.begin(), text.end());
        EXPECT_EQ(endsOf(data.activeSliders), ends);
        EXPECT_EQ(data.numSliders, int(starts.size()));
        EXPECT_EQ(data.takenOverEnd, int(starts.size()));
    }
}

TEST_F(SliderDataTest, WritesLabelSettingsSlidersAndRulersInOrder)
{
    // The last note ends at 2.5 rather than 3, a value that could not be inferred from its start,
    // so it can only come back if "e" was really written.
    SliderData data = notes({{0, 1, 100, 2}, {1, 2.5f, 200, 0}}, 0, 4);
    data.name = L"Take & two";
    data.timestamp = 1700000000123ull;
    data.showFrequency = false;
    data.activeSliders[0].setLineSelected(*data.activeSliders[0].findLine(1), true);
    data.rulers.addFreeRuler(440.0f);
    data.fileFormat.setChannelType(4);
    AdvXMLParser::Document document(L"SliderData");
    data.writeToNode(document.getRootElement());
    AdvXMLParser::Element* root = document.getRootElement();
    // The names are compared as an ordered list, so moving an attribute in the writer fails this
    // test even if the reader would still cope.
    EXPECT_EQ(attributeNames(root),
              (std::vector<std::wstring>{L"timestamp", L"allLabelsSameWidth", L"showNoteName", L"showFrequency",
                                         L"hideMiddleLabels", L"highlightNoteBoundaries", L"playTopLabels",
                                         L"playBottomLabels", L"playbackPlay", L"showSliders",
                                         L"drawOnlyUndertoneOctaves", L"highlightMatchingLines",
                                         L"dataPointOutputFile", L"temporal", L"name", L"numSliders"}));
    EXPECT_EQ(root->findAttribute(L"timestamp")->getValue(), L"1700000000123");
    EXPECT_EQ(root->findAttribute(L"showFrequency")->getValue(), L"false");
    // Temporal: only the notes are written, the first without "e" (it equals the next start).
    EXPECT_TRUE(root->findChildElement(L"Sliders")->isNull());
    AdvXMLParser::Element* list = root->findChildElement(L"Notes");
    EXPECT_EQ(attributesOf(list->findChildElement(L"Note")),
              (Attributes{{L"f", L"100.0"}, {L"o", L"2"}, {L"b", L"0.0"}, {L"l", L"1,"}}));
    EXPECT_EQ(list->findChildElement(L"Note", 1)->findAttribute(L"e")->getValue(), L"2.5");
    EXPECT_FALSE(root->findChildElement(L"Rulers")->isNull());
    // Parts without content leave no element behind. FileFormat is present because its channel
    // type was set to 4 above.
    EXPECT_TRUE(root->findChildElement(L"AmplitudeRulers")->isNull());
    EXPECT_TRUE(root->findChildElement(L"FrequencyFilter")->isNull());
    EXPECT_EQ(root->findChildElement(L"FileFormat")->findAttribute(L"channelType")->getValue(), L"4");

    SliderData back;
    back.readFromNode(root);
    EXPECT_EQ(back.timestamp, data.timestamp);
    EXPECT_EQ(back.name, data.name);
    EXPECT_FALSE(back.showFrequency);
    // The first end was not in the file: 1.0 is recovered from the start of the second note. This
    // shows that the writer's omission and the reader's inference match.
    EXPECT_EQ(endsOf(back.activeSliders), (std::vector<float>{1.0f, 2.5f}));
    EXPECT_EQ(back.activeSliders[0].selectedLines, (std::vector<int>{1}));
    EXPECT_EQ(back.fileFormat.channelType, 4);
    // Writing what was read must give the same text again, so that repeated load and save cycles
    // do not drift.
    EXPECT_EQ(write(back, true, true, true), write(data, true, true, true));
}

// Covers saving and loading with some parts switched off. The three flags of write() choose label
// settings, sliders and rulers independently, and a part that is off must leave no trace in the
// text.
TEST_F(SliderDataTest, PartialFormsOfTheProfileProxies)
{
    SliderData data;
    data.setNumSliders(2, false);
    data.rulers.addFreeRuler(300.0f);
    // "SliderLayout": sliders without label settings or rulers.
    const std::wstring layout = write(data, false, true, false);
    EXPECT_EQ(layout.find(L"showNoteName"), std::wstring::npos);
    EXPECT_EQ(layout.find(L"Rulers"), std::wstring::npos);
    EXPECT_NE(layout.find(L"<Sliders>"), std::wstring::npos);
    // "RulerLayout": rulers only.
    const std::wstring rulers = write(data, false, false, true);
    EXPECT_EQ(rulers.find(L"Sliders"), std::wstring::npos);
    EXPECT_NE(rulers.find(L"<Ruler f=\"300.0\"/>"), std::wstring::npos);
    // "SliderSettings": the flags and "temporal", read back without touching the mode.
    AdvXMLParser::Document settings(L"SliderSettings");
    data.playbackPlay = true;
    data.saveLabelSettings(settings.getRootElement(), true);
    EXPECT_EQ(attributeNames(settings.getRootElement()).back(), L"temporal");
    SliderData other;
    // Set to false beforehand so that the check below proves that loading label settings turned it
    // on again.
    other.labelsShown = false;
    // The mode is handed back through this variable, not applied to the layout. It starts as true,
    // so the false expected below must have come from the element.
    bool temporal = true;
    other.loadLabelSettings(settings.getRootElement(), true, temporal);
    EXPECT_TRUE(other.playbackPlay);
    EXPECT_TRUE(other.labelsShown);
    EXPECT_FALSE(temporal);
    // The value is compared by case: "TRUE" does not count as true and reads as false, not as
    // absent.
    ParsedElement odd(L"<SliderSettings temporal=\"TRUE\"/>");
    temporal = true;
    other.loadLabelSettings(odd.get(), false, temporal);
    EXPECT_FALSE(temporal);
    // A missing attribute, unlike an unknown value, leaves the caller's variable as it was.
    ParsedElement none(L"<SliderSettings/>");
    temporal = true;
    other.loadLabelSettings(none.get(), false, temporal);
    EXPECT_TRUE(temporal);

    // Reading the rulers part from an element without children empties them.
    ParsedElement empty(L"<RulerLayout/>");
    // A filter entry is added so that the check for emptiness means something. Rulers, filters and
    // file format all belong to the rulers part and are reset together when the element has no
    // children.
    data.filters.filters.resize(1);
    data.loadFromElement(empty.get(), false, false, true);
    EXPECT_TRUE(data.rulers.isEmpty());
    EXPECT_TRUE(data.filters.isEmpty());
    EXPECT_EQ(data.fileFormat.channelType, FileFormatData::None);
}

TEST_F(SliderDataTest, PastedSettingsReadLabelsAndOnlyStaticLayouts)
{
    ParsedElement fixed(L"<SliderData showNoteName=\"false\" temporal=\"false\" numSliders=\"2\">"
                        L"<Sliders><Note f=\"300\"/><Note f=\"400\"/></Sliders><Rulers><Ruler f=\"50\"/></Rulers>"
                        L"</SliderData>");
    // With layout off, the label settings are taken and nothing else. With layout on, the two
    // sliders and the ruler come too, even though the sliders are written as Note elements.
    for (bool layout : {false, true}) {
        SliderData data;
        SliderData::LoadSettingsProxy proxy(data, layout);
        proxy.readFromNode(fixed.get());
        EXPECT_FALSE(data.showNoteName);
        EXPECT_EQ(data.numSliders, layout ? 2 : 0);
        EXPECT_EQ(data.rulers.isEmpty(), !layout);
    }
    ParsedElement notesElement(L"<SliderData temporal=\"true\"><Notes><Note f=\"300\" b=\"0\" e=\"1\"/></Notes>"
                               L"</SliderData>");
    SliderData data;
    SliderData::LoadSettingsProxy proxy(data, true);
    proxy.readFromNode(notesElement.get());
    // For a temporal source the mode is taken over but its notes are not, even with layout on. The
    // result is an empty temporal layout.
    EXPECT_TRUE(data.temporal);
    EXPECT_TRUE(data.activeSliders.empty());
}

TEST_F(SliderDataTest, StaticSliderCountIsBounded)
{
    SliderData data;
    // Asking for 20 gives 16, the limit. Lowering the count to 3 afterwards keeps all 16 sliders
    // in the vector, so raising it again can reuse them.
    data.setNumSliders(20, false);
    EXPECT_EQ(data.numSliders, 16);
    EXPECT_EQ(data.activeSliders.size(), 16u);
    data.setNumSliders(3, false);
    EXPECT_EQ(data.numSliders, 3);
    EXPECT_EQ(data.activeSliders.size(), 16u);
    // The start 15.0 belongs to slider 15, which is not among the three in use. Finding it proves
    // that unused sliders are saved as well.
    EXPECT_NE(write(data, false, true, false).find(L"b=\"15.0\""), std::wstring::npos);
    data.setNumSliders(-4, true);
    EXPECT_EQ(data.numSliders, 0);

    // A count from a document is clamped like one from a caller: -7 becomes 0 although two sliders
    // are listed, and 99999 becomes 16 although none are.
    ParsedElement element(L"<SliderData numSliders=\"-7\"><Sliders><Note/><Note/></Sliders></SliderData>");
    data.readFromNode(element.get());
    EXPECT_EQ(data.numSliders, 0);
    ParsedElement many(L"<SliderData numSliders=\"99999\"/>");
    data.readFromNode(many.get());
    EXPECT_EQ(data.numSliders, 16);

    SliderData temporal = notes({{0, 1, 100, 0}}, 0, 1);
    // In a temporal layout the count follows the notes, so the request for 5 is ignored and the
    // single note stays.
    temporal.setNumSliders(5, false);
    EXPECT_EQ(temporal.numSliders, 1);
}

TEST_F(SliderDataTest, SwitchingModesTurnsSlidersIntoNotesAndBack)
{
    SliderData data;
    data.setNumSliders(3, false);
    // The view's range of a static layout is only stored; the sliders keep their columns.
    EXPECT_FALSE(data.setTimeRange(10.0, 16.0, nullptr, false));
    data.setTemporal(true);
    EXPECT_TRUE(data.temporal);
    EXPECT_EQ(data.numSliders, 3);
    EXPECT_EQ(startsOf(data.activeSliders), (std::vector<float>{10, 12, 14}));
    EXPECT_EQ(endsOf(data.activeSliders), (std::vector<float>{12, 14, 16}));
    EXPECT_EQ(data.inactiveSliders.size(), 3u);  // the static set is kept

    // Back to static: notes starting in [12, 16) become the sliders.
    data.setTimeRange(12.0, 16.0, nullptr, false);
    data.setTemporal(false);
    EXPECT_EQ(startsOf(data.activeSliders), (std::vector<float>{12, 14}));
    // The range of notes taken over is half open: the note at 10 lies before the window, so notes
    // 1 and 2 are used and 3 - 1 gives the count of 2.
    EXPECT_EQ(data.takenOverFirst, 1);
    EXPECT_EQ(data.takenOverEnd, 3);
    EXPECT_EQ(data.numSliders, 2);
    EXPECT_EQ(data.maxSliders, 16);
}

TEST_F(SliderDataTest, SnapshotRestoresTheLayoutWithItsSelection)
{
    // Runs the same steps on a static and a temporal layout. The snapshot is checked both by
    // comparing it with a second one and by comparing the written text, which covers persisted
    // values that the comparison might not.
    for (bool temporalMode : {false, true}) {
        SliderData data;
        if (temporalMode) {
            data = notes({{0, 1, 100, 3}, {1, 2, 150, 0}, {2, 3.5f, 300, 1}}, 0, 4);
        } else {
            data.setNumSliders(3, false);
            data.activeSliders[1].setFundamental(330.0f, false);
            data.activeSliders[1].setNumUndertones(2);
        }
        data.activeSliderIndex = 1;
        data.focusLine = -1;
        data.activeSliders[0].selected = true;
        data.activeSliders[2].selected = true;
        // The lines have to be rebuilt after the change of fundamental and undertones, or begin()
        // below would not refer to a current line.
        data.refreshSliderLines(data.activeSliders[1]);
        data.activeSliders[1].setLineSelected(*data.activeSliders[1].overtoneLines.begin(), true);
        // The selected flags were set directly, so the list of selected indexes and the ratios
        // must be derived from them before the snapshot is taken.
        data.updateSelection();
        SliderSnapshot before;
        data.takeSnapshot(before);
        EXPECT_EQ(before.selectedSliders, (std::vector<int>{0, 2}));
        EXPECT_EQ(before.numSliders, 3u);
        const std::wstring written = write(data, true, true, true);

        // Change everything a command could change, then restore.
        data.deselectAll();
        // Pitch, selection, focus and number of sliders are all disturbed, since the restore has
        // to undo structural changes as well as values.
        data.activeSliders[1].setFundamental(999.0f, false);
        data.removeSlider(&data.activeSliders[0]);
        data.activeSliderIndex = -1;
        data.focusLine = 4;
        data.restoreSnapshot(before);

        SliderSnapshot after;
        data.takeSnapshot(after);
        EXPECT_EQ(after, before) << "temporal " << temporalMode;
        EXPECT_EQ(data.selectedSliders, (std::vector<int>{0, 2}));
        EXPECT_EQ(data.selectionRatios.size(), 2u);
        EXPECT_EQ(data.activeSliderIndex, 1);
        EXPECT_EQ(data.focusLine, -1);
        EXPECT_EQ(write(data, true, true, true), written);
    }
    // A snapshot claiming more sliders than it holds uses what it holds.
    SliderSnapshot odd(false);
    odd.addSlider({});
    odd.numSliders = 9;
    SliderData data;
    data.restoreSnapshot(odd);
    EXPECT_EQ(data.numSliders, 1);
}

// --- Time window, hit testing, matching lines ---------------------------------------------------

TEST_F(SliderDataTest, TimeRangeSetsVisibleNotesAndHonoursItsKey)
{
    // The visible notes form a half open index range. For the window 1.5 to 3 it is 1 to 3: note 0
    // ended at 1, and note 3 starts exactly at 3 and is left out.
    SliderData data = notes({{0, 1, 100, 0}, {1, 2, 200, 0}, {2, 3, 300, 0}, {3, 4, 400, 0}}, 0, 1);
    const int32_t key[2] = {10, 20};
    EXPECT_TRUE(data.setTimeRange(1.5, 3.0, key, false));
    EXPECT_EQ(data.firstVisible, 1);  // starts before the window, ends inside it
    EXPECT_EQ(data.endVisible, 3);
    // Positions are relative to the window and may be negative: (1 - 1.5) / 1.5 = -1/3.
    EXPECT_FLOAT_EQ(data.activeSliders[1].relativeStart, -1.0f / 3.0f);
    // The key, not the times, decides whether the window counts as changed. With the same key the
    // new start is stored but the visible range is not worked out again.
    EXPECT_FALSE(data.setTimeRange(2.0, 3.0, key, false));
    EXPECT_DOUBLE_EQ(data.timeStart, 2.0);
    EXPECT_EQ(data.firstVisible, 1);  // unchanged window
    // Without a key there is nothing to compare, so the range is recomputed.
    EXPECT_TRUE(data.setTimeRange(2.0, 3.0, nullptr, false));
    EXPECT_EQ(data.firstVisible, 2);  // the note ending exactly at 2 is not visible

    SliderData fixed;
    fixed.setNumSliders(2, false);
    EXPECT_FALSE(fixed.setTimeRange(5.0, 9.0, key, false));
    EXPECT_DOUBLE_EQ(fixed.timeEnd, 9.0);
    // In a static layout the drawing window spans the columns, so its width is the slider count,
    // 2, and not the 4 between 5 and 9.
    EXPECT_DOUBLE_EQ(fixed.timeWindow.width, 2.0);
}

TEST_F(SliderDataTest, MatchingLinesWithinATenthOfAHertz)
{
    struct Case
    {
        float a;
        float b;
        bool matching;
    };
    for (const Case c : {Case{440.0f, 440.05f, true}, Case{440.0f, 440.1f, false}, Case{100.0f, 100.0f, true}}) {
        SliderData data = notes({{0, 1, c.a, 0}, {0.5f, 2, c.b, 0}}, 0, 2);
        EXPECT_EQ(data.activeSliders[0].overtoneLines[0].highlighted, c.matching) << c.b;
        EXPECT_EQ(data.activeSliders[1].overtoneLines[0].highlighted, c.matching) << c.b;
    }
    // The second overtone of 100 Hz meets the fundamental of 300 Hz; the others stay plain.
    SliderData data = notes({{0, 1, 100, 3}, {0, 1, 300, 0}}, 0, 1);
    EXPECT_TRUE(data.activeSliders[0].findLine(2)->highlighted);
    EXPECT_FALSE(data.activeSliders[0].findLine(1)->highlighted);
}

// One way to lay out the axes. The test uses reversed time only together with horizontal
// frequency, where time runs along y.
struct Orientation
{
    bool frequencyVertical;
    bool reversed;
};

// Fixes the kinds reported by hitTest: 0 nothing, 2 label, 3 line, 4 start edge, 6 body handle.
// The same points are probed in each orientation, so offsets must go along the time axis, not
// along a fixed x or y.
TEST_F(SliderDataTest, HitTestInEveryOrientation)
{
    for (const Orientation o : {Orientation{true, false}, Orientation{false, false}, Orientation{false, true}}) {
        SliderData data = notes({{0, 1, 100, 3}, {1, 2, 150, 0}}, 0, 2);
        RecordingDeviceContext c = context(o.frequencyVertical, o.reversed);
        // Both passes must run before hit testing: they store the label and handle rectangles that
        // are read below.
        data.drawSliders(c, false);
        data.drawBoundariesAndHandles(c);
        const std::string where = o.frequencyVertical ? "vertical" : (o.reversed ? "reversed" : "horizontal");
        auto at = [&c](double r, double f) { return c.toPixel(r, f); };
        auto alongBy = [&o](PixelPoint p, int d) {
            // d pixels forward along the time axis.
            if (o.frequencyVertical)
                p.x += d;
            else
                p.y += o.reversed ? -d : d;
            return p;
        };

        // On the start edge of the second note and on its line: the edge wins.
        SliderLineRef ref = data.hitTest(alongBy(at(0.5, 150), 2), c);
        EXPECT_EQ(ref.kind, 4) << where;
        EXPECT_EQ(ref.distance, 2) << where;
        EXPECT_EQ(ref.sliderIndex, 1) << where;

        // On a line away from its label.
        ref = data.hitTest(alongBy(at(0.95, 150), 0), c);
        EXPECT_EQ(ref.kind, 3) << where;
        EXPECT_EQ(ref.lineNumber, 0) << where;

        // On a label: kind 2 at distance 0.
        const Line& line = *data.activeSliders[0].findLine(2);
        const PixelRect& box = line.labelRect[0];
        // An assertion that ends the test, since the middle of an empty rectangle would say
        // nothing about labels.
        ASSERT_FALSE(box.isEmpty()) << where;
        ref = data.hitTest({(box.left + box.right) / 2, (box.top + box.bottom) / 2}, c);
        EXPECT_EQ(ref.kind, 2) << where;
        EXPECT_EQ(ref.distance, 0) << where;
        EXPECT_EQ(ref.line, data.activeSliders[0].findLine(2)) << where;

        // The body handle of the second note, and empty space inside it.
        const PixelRect& body = data.activeSliders[1].bodyHandleRect[0];
        ref = data.hitTest({(body.left + body.right) / 2, (body.top + body.bottom) / 2}, c);
        EXPECT_EQ(ref.kind, 6) << where;
        // The second note has a single line at 150 Hz, so 800 Hz inside its span hits nothing.
        // Such a miss still yields hover bits of 3.
        ref = data.hitTest(at(0.8, 800), c);
        EXPECT_EQ(ref.kind, 0) << where;
        EXPECT_EQ(ref.slider, nullptr) << where;
        EXPECT_EQ(hoverBits(ref), 3);
    }
}

TEST_F(SliderDataTest, DetectEdgesMarksBothNotesOfASharedBoundary)
{
    SliderData data = notes({{0, 1, 100, 0}, {1, 2, 150, 0}, {2, 4, 200, 0}}, 0, 4);
    RecordingDeviceContext c = context(true);
    // The boundary at time 1 of 4 lies at pixel 250, two pixels from the pointer. The left note
    // gets 5 for its end edge and the right one 4 for its start edge; the edge at pixel 500 is too
    // far away.
    data.detectEdges({252, 100}, c);
    EXPECT_EQ(data.activeSliders[0].edgeDrag, 5);
    EXPECT_EQ(data.activeSliders[1].edgeDrag, 4);
    EXPECT_EQ(data.activeSliders[2].edgeDrag, 0);
}

// --- Editing ------------------------------------------------------------------------------------

TEST_F(SliderDataTest, RatioLockedGroupDragKeepsIntervals)
{
    SliderData data = notes({{0, 1, 100, 2}, {1, 2, 150, 0}, {2, 3, 200, 0}}, 0, 3);
    data.selectAll();
    // The ratios are taken against the 100 Hz slider when the selection is made and then held, so
    // each drag scales the whole group from them.
    EXPECT_EQ(data.selectionRatios, (std::vector<double>{1.0, 1.5, 2.0}));
    data.moveLine(SliderLineRef(0, &data.activeSliders[0], 0), 110.0f, false);
    EXPECT_FLOAT_EQ(data.activeSliders[0].fundamental, 110.0f);
    EXPECT_FLOAT_EQ(data.activeSliders[1].fundamental, 165.0f);
    EXPECT_FLOAT_EQ(data.activeSliders[2].fundamental, 220.0f);
    // Dragging an overtone of the group: the dragged line lands on the target.
    data.moveLine(SliderLineRef(1, &data.activeSliders[1], 1), 660.0f, false);
    EXPECT_FLOAT_EQ(data.activeSliders[1].fundamental * 2.0f, 660.0f);
    EXPECT_FLOAT_EQ(data.activeSliders[0].fundamental, 220.0f);

    // Alone, a line is moved by itself and never below 1 Hz.
    data.deselectAll();
    data.moveLine(SliderLineRef(2, &data.activeSliders[2], 0), -5.0f, false);
    EXPECT_FLOAT_EQ(data.activeSliders[2].fundamental, 1.0f);
    EXPECT_FLOAT_EQ(data.activeSliders[0].fundamental, 220.0f);
}

TEST_F(SliderDataTest, EdgeDraggedPastTheOtherSwapsWithoutJump)
{
    SliderData data = notes({{1, 2, 100, 0}}, 0, 4);
    RecordingDeviceContext c = context(true);
    OvertoneSlider& s = data.activeSliders[0];
    // The drag is started by setting the code directly, without detectEdges(). The note spans
    // relative 0.25 to 0.5 in a window of 4.
    s.edgeDrag = 5;  // the end edge at r 0.5
    data.resizeSliders(0.45, false, c);
    EXPECT_FLOAT_EQ(s.relativeEnd, 0.45f);
    data.resizeSliders(0.2, false, c);  // past the start at 0.25
    // The dragged end passed the start, so the edges change roles: the old start at 0.25 becomes
    // the end and the code turns from 5 to 4. In time that is 0.2 * 4 = 0.8 and 0.25 * 4 = 1.0.
    EXPECT_EQ(s.edgeDrag, 4);
    EXPECT_FLOAT_EQ(s.relativeStart, 0.2f);
    EXPECT_FLOAT_EQ(s.relativeEnd, 0.25f);
    EXPECT_FLOAT_EQ(s.start, 0.8f);
    EXPECT_FLOAT_EQ(s.end, 1.0f);
    // The drag goes on with the swapped edge: the start follows while the end rests at 0.25.
    // Without the change of code this step would move the wrong edge.
    data.resizeSliders(0.1, false, c);
    EXPECT_FLOAT_EQ(s.relativeStart, 0.1f);
    EXPECT_FLOAT_EQ(s.relativeEnd, 0.25f);
    data.endDrag();
    EXPECT_EQ(s.edgeDrag, 0);

    // A shared boundary is dragged as one.
    SliderData pair = notes({{0, 1, 100, 0}, {1, 2, 150, 0}}, 0, 2);
    // Pixel 500 is the boundary at time 1 of 2, so both notes are marked. Moving to 0.6 puts the
    // end and the start at 0.6 * 2 = 1.2 and leaves no gap.
    pair.detectEdges({500, 100}, c);
    pair.resizeSliders(0.6, false, c);
    EXPECT_FLOAT_EQ(pair.activeSliders[0].end, 1.2f);
    EXPECT_FLOAT_EQ(pair.activeSliders[1].start, 1.2f);
}

TEST_F(SliderDataTest, SnappingPullsEdgesOnlyWithinTheirPixelRadius)
{
    RecordingDeviceContext c = context(true);  // 1000 pixels of time
    SliderData data = notes({{0, 1, 100, 0}, {2, 3, 150, 0}}, 0, 4);
    // The candidate is the end of the first note, at 1 / 4 = 0.25. The radius is counted in
    // pixels, so the same difference in time could snap or not depending on the zoom.
    EXPECT_DOUBLE_EQ(data.snapToEdge(0.253, c), 0.25);  // 3 pixels
    EXPECT_DOUBLE_EQ(data.snapToEdge(0.254, c), 0.254);  // 4 pixels
    data.activeSliders[0].edgeDrag = 5;                  // the dragged edge is no candidate
    EXPECT_DOUBLE_EQ(data.snapToEdge(0.253, c), 0.253);
    data.endDrag();

    // Moving the second note so that its start comes 3 pixels from the first one's end.
    SliderLineRef ref(1, &data.activeSliders[1], 0);
    // The target is the middle of the note. Half its relative length is 0.125, so this asks for a
    // start at 0.253, which snaps to 0.25, or time 1.0. A start at 0.26 is 10 pixels away and
    // stays.
    data.moveSlider(ref, 0.253 + 0.125, true, c);
    EXPECT_FLOAT_EQ(data.activeSliders[1].relativeStart, 0.25f);
    EXPECT_FLOAT_EQ(data.activeSliders[1].start, 1.0f);
    data.moveSlider(ref, 0.26 + 0.125, true, c);
    EXPECT_FLOAT_EQ(data.activeSliders[1].relativeStart, 0.26f);

    SliderData alone = notes({{0, 1, 100, 0}}, 0, 4);
    // A note's own edges are no candidates, nor is the border of the window, at which this note
    // starts. An empty layout returns the position unchanged.
    EXPECT_FALSE(alone.snapSliderEdges(alone.activeSliders[0], c));
    EXPECT_DOUBLE_EQ(SliderData().snapToEdge(0.3, c), 0.3);
}

TEST_F(SliderDataTest, StructureOperationsKeepCountsAndIdentities)
{
    SliderData data;
    // Growing to 16 and shrinking to 3 leaves spare sliders behind. The first spare is marked with
    // 777 Hz so that its reuse by the insertion can be seen.
    data.setNumSliders(16, false);
    data.setNumSliders(3, false);
    data.activeSliders[3].setFundamental(777.0f, false);
    data.insertSlider(1.0, 2.0, 440.0f, 2);
    EXPECT_EQ(data.numSliders, 4);
    EXPECT_EQ(data.activeSliders.size(), 16u);  // the fourth slider of the vector was overwritten
    int inserted = 0;
    for (const OvertoneSlider& s : data.activeSliders) {
        EXPECT_NE(s.fundamental, 777.0f);
        if (s.fundamental == 440.0f && s.numOvertones == 2)
            ++inserted;
    }
    EXPECT_EQ(inserted, 1);

    // The hovered and the active slider keep their slider through sorting and removal.
    SliderData notesLayout = notes({{0, 1, 100, 0}, {1, 2, 200, 0}, {2, 3, 300, 0}}, 0, 3);
    notesLayout.setHoveredHandle(&notesLayout.activeSliders[2], 1);
    notesLayout.activeSliderIndex = 1;
    // Moving the last note in front of the others makes sorting change all the indexes, to the
    // order 300, 100, 200 Hz. The hovered and active indexes have to be moved along with their
    // notes.
    notesLayout.activeSliders[2].start = -1.0f;
    notesLayout.activeSliders[2].end = -0.5f;
    notesLayout.sortSliders();
    ASSERT_NE(notesLayout.hoveredSlider(), nullptr);
    EXPECT_FLOAT_EQ(notesLayout.hoveredSlider()->fundamental, 300.0f);
    EXPECT_FLOAT_EQ(notesLayout.activeSlider()->fundamental, 200.0f);
    // Index 1 is now the 100 Hz note, which is neither hovered nor active. The active note behind
    // it shifts from index 2 to 1 and must be followed again.
    notesLayout.removeSlider(&notesLayout.activeSliders[1]);
    EXPECT_FLOAT_EQ(notesLayout.hoveredSlider()->fundamental, 300.0f);
    EXPECT_FLOAT_EQ(notesLayout.activeSlider()->fundamental, 200.0f);
    notesLayout.removeSlider(notesLayout.hoveredSlider());
    EXPECT_EQ(notesLayout.hoveredSlider(), nullptr);
    EXPECT_EQ(notesLayout.numSliders, 1);

    const size_t before = notesLayout.activeSliders.size();
    // Nothing is selected at this point, so the call must leave the layout alone rather than fall
    // back on the active slider.
    notesLayout.removeSelectedSliders();
    EXPECT_EQ(notesLayout.activeSliders.size(), before);
    notesLayout.selectAll();
    notesLayout.removeSelectedSliders();
    EXPECT_TRUE(notesLayout.activeSliders.empty());
    EXPECT_EQ(notesLayout.numSliders, 0);
    EXPECT_EQ(notesLayout.activeSlider(), nullptr);
}

TEST_F(SliderDataTest, SelectionDistributionAndPitchOrder)
{
    SliderData data = notes({{0, 1, 300, 0}, {1, 2, 100, 0}, {2, 3, 200, 2}, {6, 7, 50, 0}}, 0, 8);
    data.selectRange({0.5, 3.5}, 1, 2);
    EXPECT_EQ(data.selectedSliders, (std::vector<int>{1, 2}));
    EXPECT_EQ(data.selectionTimeRange, (std::pair<double, double>{0.5, 3.5}));
    // The selected range of 3 is split evenly between two notes, 1.5 each: 0.5 to 2 and 2 to 3.5.
    data.distributeSelected();
    EXPECT_FLOAT_EQ(data.activeSliders[1].start, 0.5f);
    EXPECT_FLOAT_EQ(data.activeSliders[1].end, 2.0f);
    EXPECT_FLOAT_EQ(data.activeSliders[2].end, 3.5f);

    data.selectAll();
    // Sorting by pitch reassigns the notes to the existing start times: the pitches end up
    // ascending while the starts remain 0, 0.5, 2 and 6.
    data.sortSelectedByPitch(nullptr);
    std::vector<float> order;
    for (const OvertoneSlider& s : data.activeSliders)
        order.push_back(s.fundamental);
    EXPECT_EQ(order, (std::vector<float>{50, 100, 200, 300}));
    EXPECT_EQ(startsOf(data.activeSliders), (std::vector<float>{0, 0.5f, 2, 6}));
}

TEST_F(SliderDataTest, FocusTonesAndComparison)
{
    SliderData data = notes({{0, 1, 100, 2}, {1, 2, 200, 0}, {2, 3, 300, 1}}, 0, 3);
    data.moveFocusSlider(true);
    EXPECT_EQ(data.activeSliderIndex, 0);
    data.moveFocusLine(true);
    EXPECT_EQ(data.focusLine, 1);
    EXPECT_TRUE(data.activeSliders[0].findLine(1)->focused);
    data.moveFocusSlider(true);  // an overtone focus becomes the next slider's top line
    EXPECT_EQ(data.activeSliderIndex, 1);
    EXPECT_EQ(data.focusLine, 0);
    EXPECT_FALSE(data.activeSliders[0].findLine(1)->focused);
    data.moveFocusSlider(false);
    data.moveFocusSlider(false);  // wraps from the first to the last
    EXPECT_EQ(data.activeSliderIndex, 2);
    data.moveFocusSlider(true);
    EXPECT_EQ(data.activeSliderIndex, 0);

    // The list starts with one entry to show both outcomes: when nothing is to be played it is
    // left as it is, and when there are tones it is replaced rather than extended.
    std::vector<SelectedTone> tones{SelectedTone()};
    EXPECT_FALSE(data.collectPlayTones(0, tones));
    EXPECT_EQ(tones.size(), 1u);
    data.setPlayFocusFrequency(true);
    data.activeSliders[1].setLineSelected(*data.activeSliders[1].findLine(0), true);
    data.setPlaySelectedFrequencies(true);
    EXPECT_TRUE(data.collectPlayTones(1, tones));
    ASSERT_EQ(tones.size(), 2u);
    // A selected line's id is its slider index times 1000, plus the line number, plus 1000. The
    // focus tone is built on 3, though its slider has index 0, so the two ids differ here.
    EXPECT_EQ(tones[0].id, 1 * 1000 + 0 + 1000);
    EXPECT_EQ(tones[1].id, 3 * 1000 + data.focusLine + 1000);
    data.setPlayFocusFrequency(false);
    data.setPlaySelectedFrequencies(false);

    int index = -1;
    // With true, slider 2 is compared with the one before it, and slider 0, which has none before
    // it, with the one after it. With false, slider 2 is compared with the active slider 0. A lone
    // slider has no partner and gives null.
    EXPECT_EQ(data.comparisonSlider(&data.activeSliders[2], index, true), &data.activeSliders[1]);
    data.activeSliderIndex = 0;
    EXPECT_EQ(data.comparisonSlider(&data.activeSliders[0], index, true), &data.activeSliders[1]);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(data.comparisonSlider(&data.activeSliders[2], index, false), &data.activeSliders[0]);
    SliderData single = notes({{0, 1, 100, 0}}, 0, 1);
    EXPECT_EQ(single.comparisonSlider(&single.activeSliders[0], index, true), nullptr);
}

// --- Drawing ------------------------------------------------------------------------------------

TEST_F(SliderDataTest, LabelsStayInsideTheSliderSpan)
{
    SliderData data = notes({{0.2f, 0.4f, 440, 0}}, 0, 1);
    RecordingDeviceContext c = context(true);
    // The slider covers pixels 200 to 400. With 8 pixels kept free at each side, the label is cut
    // to 208 to 392 instead of spilling over.
    c.charWidth = 40;  // every label is far wider than the slider
    data.drawSliders(c, true);
    ASSERT_EQ(c.labels.size(), 1u);
    EXPECT_EQ(c.labels[0].box.left, 208);
    EXPECT_EQ(c.labels[0].box.right, 392);
    EXPECT_TRUE(c.labels[0].secondFont);
    EXPECT_EQ(c.lineBatches, 1);
    EXPECT_EQ(c.labelPasses, 1);
    // The line is drawn on both sides of its label.
    ASSERT_EQ(c.segments.size(), 2u);
    // The start is held as a float, so it is compared with 0.2f; the double 0.2 would differ
    // slightly. The mixed values below use a tolerance for the same reason.
    EXPECT_DOUBLE_EQ(c.segments[0].relativeStart, 0.2f);
    EXPECT_NEAR(c.segments[0].relativeLength, 0.208 - 0.2, 1e-6);
    EXPECT_NEAR(c.segments[1].relativeStart, 0.392, 1e-6);
}

TEST_F(SliderDataTest, OverlappingLabelsStepForwardAndStartAgain)
{
    // Lines 10 pixels apart (20 Hz steps at 2 Hz per pixel), labels 14 pixels high and 70 wide.
    SliderData data = notes({{0.0f, 0.3f, 20, 7}}, 0, 1);
    // Leaving out the note name shortens the text to the 70 pixels that the expected positions
    // depend on.
    data.showNoteName = false;
    data.activeSliders[0].dirty = true;
    RecordingDeviceContext c = context(true);
    data.drawSliders(c, false);
    ASSERT_EQ(c.labels.size(), 8u);
    std::vector<int> lefts;
    for (const auto& label : c.labels)
        lefts.push_back(label.box.left);
    // A step is 71 pixels, the width of 70 plus one: 8, 79, 150. The fourth line is 30 pixels
    // above the first, more than a label's height, so its label can start at 8 again without
    // touching the first.
    EXPECT_EQ(lefts, (std::vector<int>{8, 79, 150, 8, 79, 150, 8, 79}));
    EXPECT_EQ(c.labels[0].box.right - c.labels[0].box.left, 70);
}

TEST_F(SliderDataTest, LabelWithoutRoomToStepIsCutAtTheLabelBelow)
{
    // Too short a slider to step: the second label starts again at S over the first one.
    for (bool keepWhole : {false, true}) {
        // The slider covers 120 pixels. A second label beginning at 79 would end at 149, beyond
        // the slider, so stepping aside is not possible.
        SliderData data = notes({{0.0f, 0.12f, 20, 1}}, 0, 1);
        data.showNoteName = false;
        if (keepWhole)
            data.activeSliders[0].labelFlags = 64;
        RecordingDeviceContext c = context(true);
        data.drawSliders(c, false);
        ASSERT_EQ(c.labels.size(), 2u);
        EXPECT_EQ(c.labels[0].box.left, 8);
        EXPECT_EQ(c.labels[1].box.left, 8);
        EXPECT_EQ(c.labels[0].box.top, 483);  // 20 Hz at y 490, 14 pixels high
        EXPECT_EQ(c.labels[1].box.top, 473);
        // Uncut, the upper label spans 473 to 487 and covers 4 pixels of the lower one. It is cut
        // at 483, the top of the label below, unless flag 64 asks for it to be kept whole.
        EXPECT_EQ(c.labels[1].box.bottom, keepWhole ? 487 : 483);
    }
}

TEST_F(SliderDataTest, FocusLabelIsDrawnLastWithAnOutline)
{
    SliderData data = notes({{0, 1, 100, 3}}, 0, 1);
    data.setFocus(SliderLineRef(0, &data.activeSliders[0], 1));
    RecordingDeviceContext c = context(true);
    data.drawSliders(c, false);
    ASSERT_EQ(c.labels.size(), 4u);
    EXPECT_TRUE(c.labels.back().outline);
    EXPECT_EQ(c.labels.back().text, data.activeSliders[0].findLine(1)->label);
    EXPECT_FALSE(c.labels.front().outline);
    EXPECT_EQ(data.activeSliders[0].focusedLabelLine, 1);
}

TEST_F(SliderDataTest, BoundariesAndHandles)
{
    SliderData data = notes({{0, 1, 100, 1}, {1, 2, 150, 0}, {2.5f, 3, 200, 0}}, 0, 4);
    RecordingDeviceContext c = context(true);
    data.activeSliders[1].selected = true;
    // Drag code 3 marks the body handle as active, which is expected to show in the last record as
    // a different fill and a wider outline.
    data.activeSliders[2].edgeDrag = 3;
    data.drawSliders(c, false);
    data.drawBoundariesAndHandles(c);
    std::vector<double> lines;
    for (const auto& [r, colour] : c.timeLines) {
        lines.push_back(r);
        EXPECT_EQ(colour, ColorTable::color(SliderColour::NoteBoundary));
    }
    // No line at relative 0, one shared line between the adjacent notes.
    EXPECT_EQ(lines, (std::vector<double>{0.25, 0.5, 0.625, 0.75}));
    // Three handles are recorded per slider, in slider order, so index 5 is the third handle of
    // slider 1 and index 8 that of slider 2.
    ASSERT_EQ(c.handles.size(), 9u);
    EXPECT_EQ(c.handles[5].which, 2);
    EXPECT_EQ(c.handles[5].fill, ColorTable::color(SliderColour::Selected));
    EXPECT_EQ(c.handles[5].outlineWidth, 1);
    EXPECT_EQ(c.handles[8].fill, ColorTable::color(SliderColour::ActiveHandleFill));
    EXPECT_EQ(c.handles[8].outlineWidth, 2);
    // The top handle sits above the top line, the body handle below the bottom line.
    const PixelRect& top = data.activeSliders[0].topHandleRect[0];
    // Pixel y grows downwards, so above means a smaller y. The top line here is the overtone at
    // 200 Hz, not the fundamental.
    EXPECT_LT(top.bottom, c.toPixel(0.125, 200).y);
    // The span runs along the time axis. The note covers pixels 250 to 500 with its middle at 375,
    // and the handle reaches 8 pixels to either side.
    EXPECT_EQ(data.activeSliders[1].bodyHandleSpan[0], (std::pair<int, int>{367, 383}));

    data.showSliders = false;
    // The records of the first pass must be cleared, or the checks for emptiness would see them.
    c.clearRecords();
    data.drawSliders(c, false);
    data.drawBoundariesAndHandles(c);
    EXPECT_TRUE(c.labels.empty());
    EXPECT_TRUE(c.handles.empty());
}

TEST_F(SliderDataTest, TimeRulerBarsOnlyForNotes)
{
    RecordingDeviceContext c = context(true);
    RecordingBarPainter painter;
    c.painter = &painter;
    // At 100 pixels per time unit the note from 1 to 2 becomes a bar from 100 to 200. The bar
    // count of 3 is two lines of the first note plus one of the second.
    const TimeRulerMapping mapping{0.0, 100.0, 0.0};
    SliderData data = notes({{1, 2, 100, 1}, {3, 3, 200, 0}}, 0, 4);
    data.drawOnTimeRuler(c, mapping);
    ASSERT_EQ(painter.bars.size(), 3u);
    EXPECT_DOUBLE_EQ(painter.bars[0].x1, 100.0);
    EXPECT_DOUBLE_EQ(painter.bars[0].x2, 200.0);
    EXPECT_DOUBLE_EQ(painter.bars[0].y1, 448.0);  // 100 Hz at y 450, two pixels either side
    EXPECT_DOUBLE_EQ(painter.bars[1].y1, 398.0);  // the top overtone at 200 Hz
    EXPECT_DOUBLE_EQ(painter.bars[2].x2, 300.5);  // a note without length still shows
    // Shifting by 24 leaves the highest byte, so this checks that one component of each colour and
    // leaves the rest open.
    EXPECT_EQ(painter.colours.first >> 24, 250u);
    EXPECT_EQ(painter.colours.second >> 24, 160u);

    SliderData fixed;
    fixed.setNumSliders(2, false);
    // The bars of the first layout are removed so that an empty list proves the static layout drew
    // none.
    painter.bars.clear();
    fixed.drawOnTimeRuler(c, mapping);
    EXPECT_TRUE(painter.bars.empty());
}

} // namespace
