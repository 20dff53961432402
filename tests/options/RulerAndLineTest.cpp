/*
 * Checks how rulers and slider lines are kept, converted, found and labelled. The ruler tests fill
 * a RulerData by hand, from an XML element or from resonances, then compare its numbered and free
 * lists as plain values. The label tests depend on the shared FrequencyConverter, so they set it
 * through a scope object that puts the earlier pitch and notation back. The colour test also
 * changes shared play state and has to reset it itself.
 */
#include "OptionsTestSupport.h"

#include "options/ColorTable.h"
#include "options/FrequencyConverter.h"
#include "options/OvertoneSlider.h"
#include "options/RulerData.h"
#include "options-gui/RulerLabels.h"
#include "options/SliderColours.h"
#include "options/SliderLine.h"

#include <cmath>
#include <vector>

using namespace OptionsTest;

namespace {

std::vector<float> valuesOf(const std::list<Ruler>& rulers)
{
    std::vector<float> values;
    for (const Ruler& r : rulers)
        values.push_back(r.value);
    return values;
}

// The user's converter set to a reference pitch and notation for one test.
class ConverterScope
{
public:
    // The earlier pitch and notation are read in the initialiser list, before apply() overwrites
    // them in the shared converter.
    ConverterScope(double a1, int notation)
        : previousA1(FrequencyConverter::instance().a1Freq()), previousNotation(FrequencyConverter::instance().notation())
    {
        apply(a1, notation);
    }
    ~ConverterScope() { apply(previousA1, previousNotation); }

private:
    // The constructor and destructor both end here, so the tables are rebuilt on entry and again
    // on exit. The rebuild follows all three setters.
    static void apply(double a1, int notation)
    {
        FrequencyConverter& fc = FrequencyConverter::instance();
        fc.setA1Freq(a1);
        fc.setNotation(notation);
        fc.setUseSharpAccidental(true);
        fc.rebuildTables();
    }
    double previousA1;
    int previousNotation;
};

// The "i" attribute decides the list: with it a ruler is numbered, without it free. Both lists
// come out sorted by value, whatever the order in the document. Zero, negative, NaN and infinite
// values are dropped, and so is the Other element, although its 175 would be a valid value.
TEST(RulerDataTest, ReadsNumberedAndFreeRulersSortedAndDropsBadValues)
{
    ParsedElement element(LR"(<Rulers>
        <Ruler f="300" i="2" d="-3.5"/>
        <Ruler f="100" i="0"/>
        <Ruler f="200" i="1" d="-12"/>
        <Ruler f="0" i="4"/>
        <Ruler f="-5"/>
        <Ruler f="nan"/>
        <Ruler f="inf" i="3"/>
        <Ruler f="250" d="7"/>
        <Ruler f="150"/>
        <Other f="175"/>
    </Rulers>)");
    RulerData data;
    // Reading replaces what was there: 999 must be gone from the free rulers afterwards.
    data.addFreeRuler(999.0f);
    data.readFromNode(element.get());
    EXPECT_EQ(valuesOf(data.numberedRulers), (std::vector<float>{100.0f, 200.0f, 300.0f}));
    EXPECT_EQ(valuesOf(data.freeRulers), (std::vector<float>{150.0f, 250.0f}));
    EXPECT_EQ(data.numberedRulers.front().number, 0);
    EXPECT_FLOAT_EQ(data.numberedRulers.front().intensity, RulerData::NoIntensity);
    EXPECT_FLOAT_EQ(data.numberedRulers.back().intensity, -3.5f);
    for (const Ruler& r : data.freeRulers) {
        EXPECT_EQ(r.number, -1);
        EXPECT_FLOAT_EQ(r.intensity, RulerData::NoIntensity);  // a "d" on a free ruler is ignored
    }
}

// An intensity of -10000 counts as none and its "d" is left out, while -9999, just above it, is
// written. The free ruler gets neither "i" nor "d".
TEST(RulerDataTest, WritesIntensityOnlyAboveNoneAndRoundTrips)
{
    RulerData data;
    data.numberedRulers.push_back({440.0f, -10000.0f, 0, {0, 0}, -1});
    data.numberedRulers.push_back({880.5f, -9999.0f, 1, {0, 0}, -1});
    data.addFreeRuler(123.25f);
    Written written(data, L"Rulers");
    EXPECT_EQ(written.text(), L"\n<Rulers>\n  <Ruler f=\"440.0\" i=\"0\"/>\n  <Ruler f=\"880.5\" i=\"1\" d=\"-9999.0\"/>\n"
                              L"  <Ruler f=\"123.25\"/>\n</Rulers>");
    RulerData again;
    again.readFromNode(written.get());
    // Comparing the two texts covers values, numbers and intensities at once, including the
    // intensity that was not written.
    EXPECT_EQ(Written(again, L"Rulers").text(), written.text());
}

TEST(RulerDataTest, AddFreeRulerKeepsOrderAndPutsEqualValuesFirst)
{
    RulerData data;
    // The lists are std::list, so these pointers stay valid while other rulers are inserted,
    // sorted or removed. The rest of the test relies on that.
    Ruler* hundred = data.addFreeRuler(100.0f);
    Ruler* twoHundred = data.addFreeRuler(200.0f);
    data.addFreeRuler(150.0f);
    EXPECT_EQ(valuesOf(data.freeRulers), (std::vector<float>{100.0f, 150.0f, 200.0f}));
    Ruler* second = data.addFreeRuler(200.0f);
    // The new 200 is second from the end, directly before the older 200.
    EXPECT_EQ(&*std::prev(data.freeRulers.end(), 2), second);
    EXPECT_EQ(&data.freeRulers.back(), twoHundred);
    // The context ruler keeps its identity through sorting and removal of others.
    data.contextRuler = twoHundred;
    // Writing the value directly leaves the list out of order (100, 150, 200, 50) until
    // sortFreeRulers() moves 50 to the front.
    twoHundred->value = 50.0f;
    data.sortFreeRulers();
    EXPECT_EQ(&data.freeRulers.front(), twoHundred);
    data.removeRuler(hundred);
    EXPECT_EQ(data.contextRuler, twoHundred);
    // Removing the context ruler itself must clear the pointer, which would otherwise point at a
    // destroyed list node.
    data.removeRuler(twoHundred);
    EXPECT_EQ(data.contextRuler, nullptr);
    EXPECT_EQ(valuesOf(data.freeRulers), (std::vector<float>{150.0f, 200.0f}));
    RulerData copy = data;
    EXPECT_EQ(copy.contextRuler, nullptr);
    EXPECT_EQ(valuesOf(copy.freeRulers), valuesOf(data.freeRulers));
}

// Each ruler has one pixel position for each of two axes, chosen by the second argument. The
// tolerance follows from SliderMetrics, so the metrics are computed for scale 1.0 first.
TEST(RulerDataTest, FindNearestRulerPrefersLaterOnTieAndHonoursTolerance)
{
    SliderMetrics::recompute(1.0);
    RulerData data;
    data.numberedRulers.push_back({100.0f, -10000.0f, 0, {50, 0}, -1});
    Ruler* free = data.addFreeRuler(200.0f);
    free->pixelPosition[0] = 56;
    free->pixelPosition[1] = 300;
    // 53 is 3 pixels from both 50 and 56, and the free ruler wins the tie. At 51 the distances are
    // 1 and 5, so the numbered one is found.
    EXPECT_EQ(data.findNearestRuler(53, 0), free);
    EXPECT_EQ(data.findNearestRuler(51, 0), &data.numberedRulers.front());
    EXPECT_EQ(data.findNearestRuler(60, 0), nullptr);  // 4 pixels > 3.5
    EXPECT_EQ(data.findNearestRuler(303, 1), free);
    // Only axes 0 and 1 have positions, so index 2 finds nothing although 50 matches a ruler on
    // axis 0.
    EXPECT_EQ(data.findNearestRuler(50, 2), nullptr);
}

// The conversion is 20 * log10(value): 1 becomes 0 and 10 becomes 20. The logarithm of 0 is not
// finite, so that ruler keeps its 0.
TEST(RulerDataTest, DecibelConversionKeepsNonFiniteResultsAndSkipsFreeRulers)
{
    RulerData data;
    data.numberedRulers.push_back({1.0f, -10000.0f, 0, {0, 0}, -1});
    data.numberedRulers.push_back({0.0f, -10000.0f, 1, {0, 0}, -1});
    data.numberedRulers.push_back({10.0f, -10000.0f, 2, {0, 0}, -1});
    data.addFreeRuler(10.0f);
    data.setDecibel(true);
    EXPECT_EQ(valuesOf(data.numberedRulers), (std::vector<float>{0.0f, 0.0f, 20.0f}));
    EXPECT_EQ(valuesOf(data.freeRulers), (std::vector<float>{10.0f}));
    // Asking for the mode already in force must not convert again, or 20 would become about 26.
    data.setDecibel(true);
    EXPECT_EQ(valuesOf(data.numberedRulers), (std::vector<float>{0.0f, 0.0f, 20.0f}));
    data.setDecibel(false);
    // Going back computes 10^(value / 20), so both zeros become 1. The ruler that began as 0
    // therefore does not return to its first value.
    EXPECT_EQ(valuesOf(data.numberedRulers), (std::vector<float>{1.0f, 1.0f, 10.0f}));
}

// The third field switches a resonance on, so the middle one gives no ruler. Free rulers are left
// as they were, and a negative count clears the numbered list.
TEST(RulerDataTest, ResonancesBecomeNumberedRulersOfTheEnabledOnes)
{
    const RulerResonance resonances[] = {{500.0, -3.0, true}, {1500.0, -6.0, false}, {2500.0, -9.0, true}};
    RulerData data;
    data.addFreeRuler(100.0f);
    data.setFromResonances(resonances, 3);
    ASSERT_EQ(data.numberedRulers.size(), 2u);
    EXPECT_EQ(data.numberedRulers.back().number, 2);
    EXPECT_FLOAT_EQ(data.numberedRulers.back().intensity, -9.0f);
    EXPECT_EQ(data.freeRulers.size(), 1u);
    data.setFromResonances(resonances, -1);
    EXPECT_TRUE(data.numberedRulers.empty());
}

TEST(RulerLabelCacheTest, LabelsAreRichTextAndPreparedOnce)
{
    RulerLabelCache& cache = RulerLabelCache::instance();
    const QStaticText& three = cache.label(3);
    EXPECT_EQ(three.text(), QStringLiteral("<i>f</i><sub>R3</sub>"));
    EXPECT_EQ(three.textFormat(), Qt::RichText);
    // The same address on a second call shows that the text is kept and not built anew.
    EXPECT_EQ(&cache.label(3), &three);
    EXPECT_EQ(cache.labelWithColon(12).text(), QStringLiteral("<i>f</i><sub>R12</sub>: "));
}

// One row of the table below: the three display switches, the harmonic offset, the frequency and
// the exact label, spaces included.
struct LabelCase
{
    bool showNumber;
    bool showNote;
    bool showFrequency;
    int harmonic;
    float frequency;
    const wchar_t* expected;
};

// The harmonic is an offset from the fundamental: 0 or more shows as offset + 1 (3 gives "4"),
// below 0 as a fraction 1/(1 - offset) (-3 gives "1/4"). Cents are 1200 * log2(f / 440): 445 Hz
// gives 19.6, shown as +20ct. A label holding only the number has no spaces around it.
TEST(LineLabelTest, FormatsEveryCombinationOfNumberNoteAndFrequency)
{
    ConverterScope scope(440.0, 1);
    const LabelCase cases[] = {
        {false, true, false, 0, 440.0f, L" A4 "},
        {false, true, false, 0, 445.0f, L" A4+20ct "},
        {false, true, true, 0, 440.0f, L" A4 (440Hz) "},
        {false, true, true, 0, 445.0f, L" A4+20ct (445Hz) "},
        {false, false, true, 0, 440.4f, L" 440Hz "},
        {false, false, true, 0, 440.6f, L" 441Hz "},
        {false, false, false, 0, 440.0f, L""},
        {true, true, false, 0, 440.0f, L" 1: A4 "},
        {true, true, false, 3, 445.0f, L" 4: A4+20ct "},
        {true, true, true, -1, 440.0f, L" 1/2: A4 (440Hz) "},
        {true, true, true, 1, 435.0f, L" 2: A4-20ct (435Hz) "},
        {true, false, true, -3, 440.0f, L" 1/4: 440Hz "},
        {true, false, false, 2, 440.0f, L"3"},
        {true, false, false, -2, 440.0f, L"1/3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatLineLabel(c.showNumber, c.showNote, c.showFrequency, c.harmonic, c.frequency, false, -1, 0.0f),
                  c.expected)
            << c.frequency << " harmonic " << c.harmonic;
    EXPECT_EQ(formatLineLabel(true, true, false, 0, 1000.0f, true, -1, 0.0f), L" 1: G#3+99ct ");
}

// With A4 at 442 Hz the label reads plain A4, but the stored cents are 1200 * log2(442 / 440) =
// 7.85, measured from 440. Index 57 is A4 counted in semitones from C0: 4 * 12 + 9.
TEST(LineLabelTest, NoteFollowsTheUserConverterWhileStoredNoteUsesTheFixedOne)
{
    ConverterScope scope(442.0, 1);
    const Line line(0, 442.0f, true, true, false, 0, 0, 0, -1, 0.0f, false);
    EXPECT_EQ(line.label, L" A4 ");
    EXPECT_EQ(line.noteIndex, 57);
    EXPECT_NEAR(line.cents, 7.85f, 0.01f);
    const Line bare(2, 300.0f, false, true, true, 0, 0, INT_MIN, -1, 0.0f, true);
    EXPECT_TRUE(bare.label.empty());
}

TEST(LineTest, DrawColoursFollowMarksAndPlayState)
{
    Line line(1, 200.0f, false, false, false, 0x123456, 0x654321, INT_MIN, -1, 0.0f, false);
    EXPECT_EQ(line.lineDrawColour(), 0x123456u);
    EXPECT_EQ(line.labelBackgroundDrawColour(), 0x654321u);
    line.highlighted = true;
    EXPECT_EQ(line.lineDrawColour(), ColorTable::color(SliderColour::MatchingLine));
    line.selected = true;
    EXPECT_EQ(line.labelBackgroundDrawColour(), ColorTable::color(SliderColour::Selected));
    // This flag is shared by all lines, so it is switched off again below before other checks run.
    SliderPlayState::playSelectedColour = true;
    EXPECT_EQ(line.labelBackgroundDrawColour(), ColorTable::color(SliderColour::Playing));
    SliderPlayState::playSelectedColour = false;
    line.selected = false;
    // A line whose stamp equals the current play counter shows the playing colour even when it is
    // not selected.
    line.playStamp = SliderPlayState::playCounter;
    EXPECT_EQ(line.labelBackgroundDrawColour(), ColorTable::color(SliderColour::Playing));

    // Marks are copied only between matching lines. The first source differs from the target in
    // number and frequency and changes nothing; the second agrees in both and passes on its
    // highlight.
    Line other(2, 300.0f, false, false, false, 0, 0, INT_MIN, -1, 0.0f, false);
    other.selected = true;
    Line target(1, 200.0f, false, false, false, 0, 0, INT_MIN, -1, 0.0f, false);
    target.copySelectionFrom(other);
    EXPECT_FALSE(target.selected);
    target.copySelectionFrom(line);
    EXPECT_TRUE(target.highlighted);
}

} // namespace
