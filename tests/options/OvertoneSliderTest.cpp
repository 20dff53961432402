/*
 * Checks a slider made of a fundamental and the harmonic series above and below it: how its lines
 * are built, coloured, labelled, limited, flipped, retuned, selected, turned into tones, and
 * carried through XML and snapshot entries. Lines have signed numbers: 0 is the fundamental, n
 * above it sounds at fundamental * (n + 1), and -n below it at fundamental / (n + 1). Setters
 * change the series, and refreshLines brings the lines up to date before tests inspect them. Two
 * pieces of shared state matter: the loaded release version, which selects the attribute names
 * that read accepts, and the slider metrics, which the last test leaves at scale 1.
 */
#include "OptionsTestSupport.h"

#include "options/ColorTable.h"
#include "options/OvertoneSlider.h"
#include "options/SliderColours.h"

#include <cmath>
#include <vector>

using namespace OptionsTest;

namespace {

// Reads under a document release version for one test.
class ReleaseScope
{
public:
    // Saves the current version before overwriting it, and the destructor puts it back even when a
    // failed ASSERT leaves the test early, so later tests don't read under the wrong version.
    explicit ReleaseScope(int version) : previous(loadedReleaseVersion.load()) { loadedReleaseVersion = version; }
    ~ReleaseScope() { loadedReleaseVersion = previous; }

private:
    int previous;
};

// One line reduced to what the series tests compare. The octave flag is inferred from the line's
// colour, so a wrong colour fails the comparison just as a wrong frequency does.
struct LineSummary
{
    int number;
    float frequency;
    bool octave;
};

// Lists the lines from highest to lowest frequency. Overtone lines are stored upwards from the
// fundamental, so they are walked backwards; undertone lines are already stored downwards.
std::vector<LineSummary> linesOf(const OvertoneSlider& s)
{
    std::vector<LineSummary> lines;
    const uint32_t octave = ColorTable::color(SliderColour::OctaveLine);
    for (auto it = s.overtoneLines.rbegin(); it != s.overtoneLines.rend(); ++it)
        lines.push_back({it->harmonic, it->frequency, it->lineColour == octave});
    for (const Line& line : s.undertoneLines)
        lines.push_back({line.harmonic, line.frequency, line.lineColour == octave});
    return lines;
}

// Refreshes after all three setters, so the lines are current when a test looks one up or takes a
// reference to it.
OvertoneSlider sliderAt(float fundamental, int overtones, int undertones)
{
    OvertoneSlider s;
    s.setFundamental(fundamental, false);
    s.setNumOvertones(overtones);
    s.setNumUndertones(undertones);
    s.refreshLines(true, false, true, false, true, false);
    return s;
}

TEST(OvertoneSliderTest, DefaultSliderHasOnlyItsFundamental)
{
    OvertoneSlider s;
    s.refreshLines(true, true, true, false, true, false);
    ASSERT_EQ(s.overtoneLines.size(), 1u);
    EXPECT_TRUE(s.undertoneLines.empty());
    EXPECT_FLOAT_EQ(s.overtoneLines[0].frequency, 220.0f);
    EXPECT_EQ(s.overtoneLines[0].labelBackground, ColorTable::color(SliderColour::FundamentalLabelBackground));
    EXPECT_EQ(s.overtoneLines[0].fundamentalMark, 0);
    // The refresh clears the flag; reading or retuning a slider sets it again.
    EXPECT_FALSE(s.dirty);
}

// An octave line is one whose multiple or divisor is a power of two: with 100 Hz, 400, 200, 100,
// 50 and 25 Hz qualify, while 300, 33.3 and 20 Hz do not.
TEST(OvertoneSliderTest, BuildsOvertonesAndUndertonesWithOctaveColours)
{
    const OvertoneSlider s = sliderAt(100.0f, 3, 4);
    const std::vector<LineSummary> lines = linesOf(s);
    const std::vector<LineSummary> expected = {
        {3, 400.0f, true}, {2, 300.0f, false}, {1, 200.0f, true}, {0, 100.0f, true},
        {-1, 50.0f, true}, {-2, 100.0f / 3.0f, false}, {-3, 25.0f, true}, {-4, 20.0f, false},
    };
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].number, expected[i].number);
        EXPECT_FLOAT_EQ(lines[i].frequency, expected[i].frequency) << lines[i].number;
        EXPECT_EQ(lines[i].octave, expected[i].octave) << lines[i].number;
    }
    EXPECT_EQ(s.overtoneLines[2].fundamentalMark, INT_MIN);
    EXPECT_EQ(s.overtoneLines[2].label, L" 3: 300Hz ");
}

TEST(OvertoneSliderTest, OctavesOnlyAndHiddenMiddleLabels)
{
    OvertoneSlider s;
    s.setFundamental(100.0f, false);
    s.setNumUndertones(6);
    // The last argument keeps only octave lines. Of the six undertones, only 100 / 2 and 100 / 4
    // remain, and they keep their numbers -1 and -3, so a position in the vector no longer gives
    // the harmonic.
    s.refreshLines(true, false, true, false, true, true);
    ASSERT_EQ(s.undertoneLines.size(), 2u);
    EXPECT_EQ(s.undertoneLines[0].harmonic, -1);
    EXPECT_EQ(s.undertoneLines[1].harmonic, -3);
    EXPECT_FLOAT_EQ(s.undertoneLines[1].frequency, 25.0f);

    OvertoneSlider many;
    many.setNumOvertones(12);
    many.refreshLines(true, true, true, true, true, false);
    for (const Line& line : many.overtoneLines) {
        const bool full = line.harmonic == 0 || line.harmonic == 12;
        EXPECT_EQ(line.labelVisible, full) << line.harmonic;
        if (!full) {
            EXPECT_EQ(line.label, std::to_wstring(line.harmonic + 1));
        }
    }
    // Per-slider overrides win over the layout's arguments: labels off here.
    many.applyLabelOverrides(false, true, true, false, true, false);
    // Each of the six options takes two bits: the lower says an override exists, the upper holds
    // its value. 0x555 sets all six lower bits, and 8, 32 and 512 are the values of the second,
    // third and fifth arguments, the ones passed as true.
    EXPECT_EQ(many.labelFlags, 0x555u | 8u | 32u | 512u);
    many.refreshLines(true, true, true, true, true, false);
    EXPECT_TRUE(many.overtoneLines[5].label.empty());
    many.clearLabelOverrides();
    EXPECT_EQ(many.labelFlags, 0u);
}

TEST(OvertoneSliderTest, TopAndBottomLimitsSetTheSeriesLength)
{
    struct Case
    {
        bool top;
        float x;
        int expected;
    };
    const Case cases[] = {{true, 650.0f, 5}, {true, 150.0f, 0}, {true, 200.0f, 1}, {false, 30.0f, 2},
                          {false, 60.0f, 0}, {false, 50.0f, 1}, {false, 0.0f, 0}, {true, 1e30f, OvertoneSlider::MaxSeriesLines}};
    for (const Case& c : cases) {
        OvertoneSlider s;
        s.setFundamental(100.0f, false);
        if (c.top) {
            s.setTopFrequency(c.x);
            EXPECT_EQ(s.numOvertones, c.expected) << c.x;
        } else {
            s.setBottomFrequency(c.x);
            EXPECT_EQ(s.numUndertones, c.expected) << c.x;
        }
    }
}

// The far end of the series becomes the new fundamental and the count changes sides. From 100 Hz
// with 3 overtones, 400 Hz gets 3 undertones at 200, 133.3 and 100 Hz, so a second flip returns to
// the start.
TEST(OvertoneSliderTest, FlipSeriesThereAndBack)
{
    OvertoneSlider s = sliderAt(100.0f, 3, 0);
    s.flipSeries();
    s.refreshLines(true, false, true, false, true, false);
    EXPECT_FLOAT_EQ(s.fundamental, 400.0f);
    EXPECT_EQ(s.numOvertones, 0);
    EXPECT_EQ(s.numUndertones, 3);
    const std::vector<LineSummary> lines = linesOf(s);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_FLOAT_EQ(lines[2].frequency, 400.0f / 3.0f);
    EXPECT_FLOAT_EQ(lines[3].frequency, 100.0f);
    s.flipSeries();
    EXPECT_FLOAT_EQ(s.fundamental, 100.0f);
    EXPECT_EQ(s.numOvertones, 3);
    EXPECT_EQ(s.numUndertones, 0);

    // A series with a single overtone is left as it was.
    OvertoneSlider single = sliderAt(100.0f, 1, 0);
    single.flipSeries();
    EXPECT_FLOAT_EQ(single.fundamental, 100.0f);
    EXPECT_EQ(single.numOvertones, 1);
}

TEST(OvertoneSliderTest, LineReferenceMovesTheWholeSeries)
{
    struct Case
    {
        int line;
        float target;
        float fundamental;
    };
    const Case cases[] = {{2, 330.0f, 110.0f}, {-1, 60.0f, 120.0f}, {0, 123.0f, 123.0f}, {3, 0.5f, 0.25f}, {-2, -5.0f, 3.0f}};
    for (const Case& c : cases) {
        OvertoneSlider s = sliderAt(100.0f, 3, 2);
        SliderLineRef ref(0, &s, c.line);
        ASSERT_NE(ref.line, nullptr);
        EXPECT_FLOAT_EQ(ref.frequency(), ref.line->frequency);
        ref.setFrequency(c.target, false);
        EXPECT_FLOAT_EQ(s.fundamental, c.fundamental) << "line " << c.line;
        EXPECT_TRUE(s.dirty);
    }
    OvertoneSlider s = sliderAt(100.0f, 4, 0);
    EXPECT_EQ(SliderLineRef(0, &s, 0).topLineRef().lineNumber, 4);
    // A default reference has no slider, yet it can still be asked for its top line and its
    // frequency.
    EXPECT_EQ(SliderLineRef().topLineRef().slider, nullptr);
    EXPECT_FLOAT_EQ(SliderLineRef().frequency(), 0.0f);
}

TEST(OvertoneSliderTest, TonesCarryIdNoteBendAndSide)
{
    OvertoneSlider s = sliderAt(100.0f, 2, 1);
    // The relative start and end decide the side: 0.1 to 0.3 gives side 1, and 0.5 to 0.9 further
    // down gives side 2.
    s.relativeStart = 0.1f;
    s.relativeEnd = 0.3f;
    s.setLineSelected(*s.findLine(2), true);
    s.setLineSelected(*s.findLine(-1), true);
    std::vector<SelectedTone> tones;
    s.collectSelectedTones(3, tones);
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_EQ(tones[0].id, 3 * 1000 - 1 + 1000);
    EXPECT_FLOAT_EQ(tones[1].frequency, 300.0f);
    EXPECT_EQ(tones[1].side, 1);
    EXPECT_EQ(tones[1].note, s.findLine(2)->noteIndex);
    // A deviation of 200 cents maps to the full bend of 8191, so 50 cents would give 2047.75,
    // rounded to 2048.
    EXPECT_EQ(tones[1].pitchBend, int16_t(std::round(s.findLine(2)->cents / 200.0 * 8191.0)));
    s.relativeStart = 0.5f;
    s.relativeEnd = 0.9f;
    EXPECT_EQ(SliderLineRef(0, &s, 2).toTone().side, 2);
    EXPECT_EQ(SliderLineRef(0, &s, 7).toTone(), SelectedTone());
}

TEST(OvertoneSliderTest, WritesShortFormWithSelectedLines)
{
    OvertoneSlider s = sliderAt(100.0f, 3, 2);
    s.start = 1.5f;
    s.end = 2.0f;
    s.setLineSelected(*s.findLine(0), true);
    s.setLineSelected(*s.findLine(-2), true);
    AdvXMLParser::Document document(L"Note");
    s.write(document.getRootElement(), false);
    EXPECT_EQ(attributesOf(document.getRootElement()),
              (Attributes{{L"f", L"100.0"}, {L"o", L"3"}, {L"u", L"2"}, {L"b", L"1.5"}, {L"e", L"2.0"}, {L"l", L"-2,0,"}}));

    AdvXMLParser::Document shorter(L"Note");
    OvertoneSlider plain;
    plain.labelFlags = 0x555;
    plain.write(shorter.getRootElement(), true);
    EXPECT_EQ(attributeNames(shorter.getRootElement()), (std::vector<std::wstring>{L"f", L"b", L"r"}));

    // Set before reading because version 7 selects the short attribute names that were just
    // written.
    ReleaseScope release(7);
    OvertoneSlider back;
    back.read(document.getRootElement());
    EXPECT_FLOAT_EQ(back.fundamental, 100.0f);
    EXPECT_EQ(back.numOvertones, 3);
    EXPECT_EQ(back.numUndertones, 2);
    EXPECT_EQ(back.selectedLines, (std::vector<int>{-2, 0}));
    EXPECT_TRUE(back.findLine(-2)->selected);
    EXPECT_FLOAT_EQ(back.end, 2.0f);
}

// The element carries both forms with conflicting values, so the result shows which one was read:
// version 2 takes the long names and ignores f and o, version 3 does the reverse.
TEST(OvertoneSliderTest, ReadsLongFormOfOldDocumentsOnly)
{
    const std::wstring text =
        L"<Slider fundamental=\"150\" numOvertones=\"2\" numUndertones=\"1\" selection=\"1,x,,9,-1\" f=\"999\" o=\"7\"/>";
    ParsedElement element(text);
    {
        ReleaseScope release(2);
        OvertoneSlider s;
        s.read(element.get());
        EXPECT_FLOAT_EQ(s.fundamental, 150.0f);
        EXPECT_EQ(s.numOvertones, 2);
        EXPECT_EQ(s.numUndertones, 1);
        // "x" reads as 0 and selects the fundamental; 9 names no line.
        EXPECT_EQ(s.selectedLines, (std::vector<int>{-1, 0, 1}));
        EXPECT_FLOAT_EQ(s.start, -1.0f);
        EXPECT_TRUE(s.dirty);
    }
    {
        ReleaseScope release(3);
        OvertoneSlider s;
        s.read(element.get());
        EXPECT_FLOAT_EQ(s.fundamental, 999.0f);
        EXPECT_EQ(s.numOvertones, 7);
        EXPECT_TRUE(s.selectedLines.empty());
    }
}

// A fundamental that is not a number, not positive or too large for a float (1e39) falls back to
// 220. Counts are bounded to 0 through MaxSeriesLines, a start of nan becomes -1, and an infinite
// end is replaced by a finite value.
TEST(OvertoneSliderTest, BadValuesReadAsFallbacksOrBoundedCounts)
{
    struct Case
    {
        const wchar_t* text;
        float fundamental;
        int overtones;
        int undertones;
        float start;
    };
    const Case cases[] = {
        {L"<Note f=\"nan\" o=\"2\" b=\"1\"/>", 220.0f, 2, 0, 1.0f},
        {L"<Note f=\"-100\" u=\"-3\"/>", 220.0f, 0, 0, -1.0f},
        {L"<Note f=\"0\" o=\"-1\"/>", 220.0f, 0, 0, -1.0f},
        {L"<Note f=\"1e39\" o=\"2147483647\" u=\"99999999\" b=\"nan\"/>", 220.0f, OvertoneSlider::MaxSeriesLines,
         OvertoneSlider::MaxSeriesLines, -1.0f},
        {L"<Note f=\"330\" o=\"5000\" b=\"2\" e=\"inf\"/>", 330.0f, OvertoneSlider::MaxSeriesLines, 0, 2.0f},
    };
    ReleaseScope release(7);
    for (const Case& c : cases) {
        ParsedElement element(c.text);
        OvertoneSlider s;
        s.read(element.get());
        EXPECT_FLOAT_EQ(s.fundamental, c.fundamental) << std::wstring(c.text).size();
        EXPECT_EQ(s.numOvertones, c.overtones);
        EXPECT_EQ(s.numUndertones, c.undertones);
        EXPECT_FLOAT_EQ(s.start, c.start);
        EXPECT_TRUE(std::isfinite(s.end));
        // Reading already builds the lines, one for each overtone plus the fundamental.
        EXPECT_EQ(int(s.overtoneLines.size()), c.overtones + 1);
    }
}

// Goes slider to entry to slider to entry and compares the two entries, so a field lost on the way
// back shows up as a difference. The entry stores line numbers as int8_t, in ascending order.
TEST(OvertoneSliderTest, SnapshotEntryRoundTripKeepsSelection)
{
    OvertoneSlider s = sliderAt(123.0f, 5, 2);
    s.start = 3.0f;
    s.end = 4.5f;
    s.labelFlags = 0x555 | 2;
    s.setLineSelected(*s.findLine(4), true);
    s.setLineSelected(*s.findLine(-2), true);
    SliderSnapshotEntry entry;
    s.toEntry(entry);
    EXPECT_EQ(entry.selectedLines, (std::vector<int8_t>{-2, 4}));
    OvertoneSlider back;
    back.fromEntry(entry);
    SliderSnapshotEntry again;
    back.toEntry(again);
    EXPECT_EQ(again, entry);
    EXPECT_TRUE(back.findLine(4)->selected);
}

TEST(SliderMetricsTest, ScaleWithThePixelScale)
{
    SliderMetrics::recompute(1.5);
    const SliderMetrics& m = SliderMetrics::get();
    EXPECT_DOUBLE_EQ(m.edgeTolerance, 5.25);
    EXPECT_EQ(m.handleOffset, 23);  // 22.5 rounds away from zero
    EXPECT_EQ(m.oddHandleSize, 23);
    EXPECT_EQ(m.bodyHandleOffset, 57);
    EXPECT_EQ(m.labelMargin, 12);
    // Returns the shared metrics to scale 1 and checks that the values follow the scale back down.
    SliderMetrics::recompute(1.0);
    EXPECT_EQ(SliderMetrics::get().oddHandleSize, 15);
    EXPECT_EQ(SliderMetrics::get().labelMargin, 8);
}

} // namespace
