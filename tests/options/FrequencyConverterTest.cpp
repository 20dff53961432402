#include "options/FrequencyConverter.h"

#include "OptionsTestSupport.h"
#include "options/LinLogConverter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <set>
#include <thread>

using OptionsTest::OverlayScope;
using OptionsTest::ParsedElement;
using OptionsTest::Written;

namespace {

TEST(FrequencyConverter, NoteIndexOfFrequencies)
{
    FrequencyConverter fc(440.0);
    struct Case
    {
        double frequency;
        bool naturalOnly;
        int expected;
    };
    const Case cases[] = {
        {440.0, false, 57},
        {0.0, false, 0},
        {-3.0, false, 0},
        {10.0, false, 0},                // below C0: clamped to the first note
        {16.3516, false, 0},             // C0
        {1000000.0, false, 156},         // above the top: the last note
        {std::numeric_limits<double>::quiet_NaN(), false, 0},
        {std::numeric_limits<double>::infinity(), false, 156},
        {466.16, false, 58},             // A#4
        {466.16, true, 57},              // A4 is nearer than B4
        {452.0, false, 57},              // below the quarter tone
        {453.5, false, 58},              // above it
        {4186.01, false, 96},            // C8
        {8372.0, true, 108},             // C9 is natural
    };
    for (const Case& c : cases)
        EXPECT_EQ(fc.noteIndexOf(c.frequency, c.naturalOnly), c.expected) << c.frequency << " natural " << c.naturalOnly;
}

TEST(FrequencyConverter, NaturalOnlyPrefersUpperNeighbourOnTies)
{
    FrequencyConverter fc(440.0);
    const double a = fc.noteFrequency(57);
    const double b = fc.noteFrequency(59);
    const double middle = (a + b) / 2.0;
    ASSERT_EQ(fc.noteIndexOf(middle, false), 58);
    ASSERT_EQ(std::fabs(middle - a), std::fabs(b - middle)); // the midpoint is exact here
    EXPECT_EQ(fc.noteIndexOf(middle, true), 59);
    EXPECT_EQ(fc.noteIndexOf(std::nextafter(middle, 0.0), true), 57);
}

TEST(FrequencyConverter, TemperedFrequenciesFollowTheReferencePitch)
{
    FrequencyConverter fc(440.0);
    EXPECT_NEAR(fc.temperedFrequency(-1.0), 16.3516, 1e-4);
    EXPECT_DOUBLE_EQ(fc.temperedFrequency(-1.0), fc.noteFrequency(0));
    EXPECT_DOUBLE_EQ(fc.noteFrequency(57), 440.0);
    EXPECT_NEAR(fc.temperedFrequency(445.0), 440.0, 1e-9);
    EXPECT_NEAR(fc.noteFrequency(169), 440.0 * std::pow(2.0, 112.0 / 12.0), 1e-3); // beyond the table

    FrequencyConverter tuned(442.0);
    for (int n = 0; n < FrequencyConverter::NoteCount; ++n) {
        EXPECT_NEAR(tuned.noteFrequency(n), fc.noteFrequency(n) * 442.0 / 440.0, 1e-9 * fc.noteFrequency(n));
        EXPECT_EQ(tuned.keyGridPosition(n), fc.keyGridPosition(n));
    }
}

TEST(FrequencyConverter, KeyboardGridMatchesTheLogarithmicDefinition)
{
    FrequencyConverter fc(440.0);
    const int offset[12] = {6, 9, 10, 13, 14, 18, 21, 22, 25, -2, 1, 2};
    const double lowest = fc.lowestNoteFrequency();
    for (int n = 0; n < FrequencyConverter::NoteCount; ++n) {
        const int p = n % 12;
        const int octave = p < 9 ? n / 12 - 1 : n / 12;
        const double aRef = 440.0 * std::pow(2.0, octave - 4);
        EXPECT_EQ(fc.keyGridPosition(n), std::lround(28.0 * std::log2(aRef / lowest) + offset[p])) << n;
    }
    // Zone widths: C 3, C# 1, D 3, D# 1, E 4, F 3, F# 1, G 3, G# 1, A 3, A# 1, B 4.
    const int widths[12] = {3, 1, 3, 1, 4, 3, 1, 3, 1, 3, 1, 4};
    for (int n = 0; n + 1 < FrequencyConverter::NoteCount; ++n)
        EXPECT_EQ(fc.keyGridPosition(n + 1) - fc.keyGridPosition(n), widths[n % 12]) << n;

    EXPECT_DOUBLE_EQ(fc.keyBoundaryFrequency(0), lowest / std::pow(2.0, 1.0 / 28.0));
    EXPECT_NEAR(fc.keyBoundaryFrequency(28 + 1), 2.0 * lowest, 1e-9);
    EXPECT_EQ(fc.keyBoundaryFrequency(FrequencyConverter::KeyBoundaryCount - 1), 0.0);
}

TEST(FrequencyConverter, NaturalNumberingAndNoteLists)
{
    FrequencyConverter fc(440.0);
    EXPECT_EQ(fc.naturalIndex(0), 0);
    EXPECT_EQ(fc.naturalIndex(1), -1);
    EXPECT_EQ(fc.naturalIndex(2), 1);
    EXPECT_EQ(fc.naturalIndex(156), 91);
    EXPECT_EQ(fc.whiteKeyCentre(0), fc.keyGridPosition(0) + 2);
    EXPECT_EQ(fc.whiteKeyCentre(91), fc.keyGridPosition(156) + 2);
    EXPECT_EQ(fc.whiteKeyCentre(92), 0);

    const std::vector<int> notes = fc.noteList();
    ASSERT_EQ(notes.size(), 121u);
    EXPECT_EQ(notes.front(), 120);
    EXPECT_EQ(notes.back(), 0);
    const std::vector<int> naturals = fc.naturalNoteList();
    ASSERT_EQ(naturals.size(), 71u);
    EXPECT_EQ(naturals.front(), 120);
    EXPECT_EQ(naturals[1], 119);
    EXPECT_EQ(naturals.back(), 0);

    EXPECT_EQ(fc.noteListPosition(440.0), 120 - 57);
    EXPECT_EQ(fc.noteListPosition(100000.0), -1);
    const int position = fc.naturalNoteListPosition(440.0);
    ASSERT_GE(position, 0);
    EXPECT_EQ(naturals[std::size_t(position)], 57);
    EXPECT_EQ(fc.naturalNoteListPosition(466.16), position); // A#4 snaps to A4
}

struct NameCase
{
    int note;
    const wchar_t* sharp[4];
    const wchar_t* flat[4];
};

TEST(FrequencyConverter, NoteNamesInAllNotations)
{
    const NameCase cases[] = {
        {57, {L"a1", L"A4", L"A49", L"la3"}, {L"a1", L"A4", L"A49", L"la3"}},
        {0, {L"C2", L"C0", L"C", L"do-1"}, {L"C2", L"C0", L"C", L"do-1"}},
        {58, {L"ais1", L"A\u266F4", L"A#50", L"la\u266F3"}, {L"b1", L"B\u266D4", L"Bb50", L"si\u266D3"}},
        {1, {L"Cis2", L"C\u266F0", L"C#", L"do\u266F-1"}, {L"Des2", L"D\u266D0", L"Db", L"re\u266D-1"}},
        {8, {L"Gis2", L"G\u266F0", L"G#", L"sol\u266F-1"}, {L"As2", L"A\u266D0", L"Ab", L"la\u266D-1"}},
        {9, {L"A2", L"A0", L"A1", L"la-1"}, {L"A2", L"A0", L"A1", L"la-1"}},
        {12, {L"C1", L"C1", L"C4", L"do0"}, {L"C1", L"C1", L"C4", L"do0"}},
        {35, {L"H", L"B2", L"B27", L"si1"}, {L"H", L"B2", L"B27", L"si1"}},
        {36, {L"c", L"C3", L"C28", L"do2"}, {L"c", L"C3", L"C28", L"do2"}},
        {46, {L"ais", L"A\u266F3", L"A#38", L"la\u266F2"}, {L"b", L"B\u266D3", L"Bb38", L"si\u266D2"}},
        {48, {L"c1", L"C4", L"C40", L"do3"}, {L"c1", L"C4", L"C40", L"do3"}},
        {156, {L"c10", L"C13", L"C148", L"do12"}, {L"c10", L"C13", L"C148", L"do12"}},
    };
    FrequencyConverter fc(440.0);
    for (int notation = 0; notation < 4; ++notation) {
        for (bool sharp : {true, false}) {
            fc.setNotation(notation);
            fc.setUseSharpAccidental(sharp);
            fc.rebuildTables();
            for (const NameCase& c : cases) {
                const std::wstring expected = sharp ? c.sharp[notation] : c.flat[notation];
                EXPECT_EQ(fc.noteNameWide(c.note), expected) << "note " << c.note << " notation " << notation;
                EXPECT_EQ(fc.noteName(c.note), QString::fromStdWString(expected));
            }
        }
    }
    fc.setNotation(3);
    EXPECT_EQ(fc.sampleNoteText(), QStringLiteral("mi0"));
    fc.setNotation(2);
    EXPECT_EQ(fc.sampleNoteText(), QStringLiteral("C0"));
}

TEST(FrequencyConverter, ChangesWaitForRebuild)
{
    FrequencyConverter fc(440.0);
    fc.setNotation(0);
    EXPECT_EQ(fc.noteNameWide(57), L"A4");
    fc.setNotation(9); // ignored
    EXPECT_EQ(fc.notation(), 0);
    fc.rebuildTables();
    EXPECT_EQ(fc.noteNameWide(57), L"a1");
}

TEST(FrequencyConverter, FormatsNotesWithCents)
{
    FrequencyConverter fc(440.0);
    EXPECT_EQ(fc.formatNoteWithCents(441.0), L"A4+ 4ct ");
    EXPECT_EQ(fc.formatNoteWithCents(440.0), L"A4+ 0ct ");
    EXPECT_EQ(fc.formatNoteWithCents(435.0), L"A4-20ct ");     // -19.8 cents
    EXPECT_EQ(fc.formatNoteWithCents(453.0), L"A\u266F4-50ct "); // nearest is A#4, -49.6 cents
    EXPECT_EQ(fc.formatNoteWithCents(0.0), L"C0+ 0ct ");        // no deviation for non-positive input
    fc.setNotation(0);
    fc.rebuildTables();
    EXPECT_EQ(fc.formatNoteWithCents(440.0), L"a1+ 0ct ");

    wchar_t buffer[16];
    fc.formatNoteWithCents(441.0, buffer, 16);
    EXPECT_EQ(std::wstring(buffer), L"a1+ 4ct ");
    wchar_t small[4] = {L'x', L'x', L'x', L'x'};
    fc.formatNoteWithCents(441.0, small, 4);
    EXPECT_EQ(std::wstring(small), L"a1+");
}

TEST(FrequencyConverter, KeyBoundariesOnAScale)
{
    FrequencyConverter fc(440.0);
    LinLogConverter scale;
    scale.setRange(100.0, 400.0, false);
    scale.setViewExtent(200);
    const int g = fc.keyGridPosition(57); // lower edge of A4's zone
    const double edge = fc.keyBoundaryFrequency(g + 1);
    EXPECT_EQ(fc.noteBoundaryPixelUnflipped(g, scale), scale.toPixel(edge));
    EXPECT_EQ(fc.noteBoundaryPixel(g, scale), 200 - scale.toPixel(edge));
    EXPECT_NEAR(fc.noteBoundaryPosition(g, scale), 100.0 * std::log2(edge / 100.0), 1e-9);
    EXPECT_NEAR(fc.noteBoundaryPositionFlipped(g, scale), 200.0 - 100.0 * std::log2(edge / 100.0), 1e-9);
}

struct FreqReadCase
{
    const char* what;
    OptionsTest::Attributes attributes;
    bool overlay;
    double a1;
    int notation;
    bool sharp;
};

TEST(FrequencyConverter, ReadsTheFreqElement)
{
    // Every case starts from 441 Hz, notation 2, flat spelling.
    const FreqReadCase cases[] = {
        {"all given", {{L"a1Freq", L"442.5"}, {L"notation", L"0"}, {L"useSharpAccidental", L"true"}}, false, 442.5, 0, true},
        {"absent", {}, false, 441.0, 1, false},
        {"absent under overlay", {}, true, 441.0, 2, false},
        {"notation out of range", {{L"notation", L"7"}}, false, 441.0, 1, false},
        {"notation negative", {{L"notation", L"-1"}}, false, 441.0, 1, false},
        {"notation empty", {{L"notation", L""}}, false, 441.0, 2, false},
        {"notation malformed", {{L"notation", L"abc"}}, false, 441.0, 0, false},
        {"a1Freq zero", {{L"a1Freq", L"0"}}, false, 441.0, 1, false},
        {"a1Freq negative", {{L"a1Freq", L"-440"}}, false, 441.0, 1, false},
        {"a1Freq malformed", {{L"a1Freq", L"abc"}}, false, 441.0, 1, false},
        {"a1Freq empty", {{L"a1Freq", L""}}, false, 441.0, 1, false},
        {"a1Freq with blanks", {{L"a1Freq", L" 415.0 "}}, false, 415.0, 1, false},
        {"a1Freq tiny", {{L"a1Freq", L"1e-300"}}, false, 100.0, 1, false},
        {"a1Freq huge", {{L"a1Freq", L"1e308"}}, false, 1000.0, 1, false},
        {"sharp empty", {{L"useSharpAccidental", L""}}, false, 441.0, 1, false},
        {"sharp capitalised", {{L"useSharpAccidental", L"True"}}, false, 441.0, 1, false},
        {"autoSelectNotation ignored", {{L"autoSelectNotation", L"true"}}, true, 441.0, 2, false},
    };
    for (const FreqReadCase& c : cases) {
        FrequencyConverter fc(441.0);
        fc.setNotation(2);
        fc.setUseSharpAccidental(false);
        fc.rebuildTables();
        ParsedElement element(OptionsTest::elementText(L"Freq", c.attributes));
        {
            OverlayScope overlay(c.overlay);
            fc.readFromNode(element.get());
        }
        EXPECT_EQ(fc.a1Freq(), c.a1) << c.what;
        EXPECT_EQ(fc.notation(), c.notation) << c.what;
        EXPECT_EQ(fc.useSharpAccidental(), c.sharp) << c.what;
        // The tables were rebuilt from what was read.
        EXPECT_NEAR(fc.noteFrequency(57), c.a1, 1e-9) << c.what;
        EXPECT_EQ(fc.tables()->notation, c.notation) << c.what;
    }
}

TEST(FrequencyConverter, WritesAndReadsBack)
{
    FrequencyConverter fc(442.0);
    fc.setNotation(3);
    fc.setUseSharpAccidental(false);
    Written written(fc);
    const OptionsTest::Attributes expected = {{L"a1Freq", L"442.0"}, {L"notation", L"3"}, {L"useSharpAccidental", L"false"}};
    EXPECT_EQ(written.attributes(), expected);

    FrequencyConverter fresh(440.0);
    fresh.readFromNode(written.get());
    EXPECT_EQ(fresh.a1Freq(), 442.0);
    EXPECT_EQ(fresh.notation(), 3);
    EXPECT_FALSE(fresh.useSharpAccidental());
    EXPECT_EQ(fresh.noteNameWide(58), L"si\u266D3");
}

TEST(FrequencyConverter, ProcessWideConvertersAreDistinct)
{
    EXPECT_NE(&FrequencyConverter::instance(), &FrequencyConverter::defaultInstance());
    EXPECT_EQ(FrequencyConverter::defaultInstance().a1Freq(), 440.0);
    EXPECT_EQ(FrequencyConverter::defaultInstance().notation(), 1);
}

// A reader formatting note names while the GUI thread switches notation and spelling must see
// each published table whole: every name of one snapshot from the same notation and spelling.
TEST(FrequencyConverter, ReadersNeverSeeAHalfBuiltTable)
{
    FrequencyConverter fc(440.0);
    std::set<std::wstring> names57;
    std::set<std::wstring> formatted;
    std::vector<std::shared_ptr<const FrequencyConverter::Tables>> references;
    for (int notation = 0; notation < 4; ++notation) {
        for (bool sharp : {true, false}) {
            references.push_back(FrequencyConverter::buildTables(440.0, notation, sharp));
            names57.insert(references.back()->nameWide(57));
            formatted.insert(references.back()->nameWide(58) + L"+ 4ct ");
        }
    }

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!done.load()) {
            const auto t = fc.tables();
            const auto& reference = *references[std::size_t(t->notation * 2 + (t->useSharpAccidental ? 0 : 1))];
            if (t->sharpNames != reference.sharpNames || t->flatNames != reference.flatNames
                || t->sharpDisplayNames != reference.sharpDisplayNames)
                ++torn;
            if (!names57.count(fc.noteNameWide(57)))
                ++torn;
            if (!formatted.count(fc.formatNoteWithCents(466.16 * std::pow(2.0, 4.0 / 1200.0))))
                ++torn;
            ++reads;
        }
    });
    for (int i = 0; i < 1000; ++i) {
        fc.setNotation(i % 4);
        fc.setUseSharpAccidental((i / 4) % 2 == 0);
        fc.rebuildTables();
    }
    while (reads.load() < 10)
        std::this_thread::yield();
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

} // namespace
