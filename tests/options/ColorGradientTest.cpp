/*
 * Checks a colour gradient from its XML form to the finished colour table, along with the editing
 * of its stops. A model holds stops at positions from 0 to 1: reading sorts them and adds missing
 * ends, colorAt samples between them, and fillTable bakes the result into a ColorGradientTable,
 * with an optional fade region at its start and an alpha ramp. The tests call colorAt after a
 * fillTable on the same model. Packed colours are 32-bit numbers with red in the lowest byte and
 * alpha in the highest.
 */
#include "options-gui/ColorGradient.h"

#include "OptionsTestSupport.h"
#include "foundation/Log.h"
#include "foundation/SchemaManager.h"

#include <gtest/gtest.h>

#include <cmath>

using OptionsTest::OverlayScope;
using OptionsTest::ParsedElement;
using OptionsTest::Written;
using OptionsTest::rgb;

namespace {


// The type is unsigned, so the shift brings in zeros and the result is 0 to 255 without a mask.
// The tests use & 0xFFFFFF for the colour without alpha and & 0xFF for red alone.
uint32_t alphaOf(uint32_t c)
{
    return c >> 24;
}

// A model with a black stop at 0 and a white one at 1, filled once so that colorAt works.
ColorGradientModel blackToWhite(int interpolation)
{
    // The element has no Sliders, so both stops are the ones that reading adds by itself.
    ParsedElement element(L"<ColorGradient interpolateColors=\"" + std::to_wstring(interpolation) + L"\"/>");
    ColorGradientModel model;
    model.readFromNode(element.get());
    // The table is thrown away and its size does not matter; the fill is made for its effect on
    // the model.
    ColorGradientTable table(16, 0);
    model.fillTable(table, 0, 0.0);
    return model;
}

TEST(ColorGradient, SinebowIsAClosedRainbow)
{
    const QColor start = sinebowColor(0.0);
    EXPECT_EQ(start.red(), 255);
    EXPECT_EQ(start.green(), 64);
    EXPECT_EQ(start.blue(), 64);
    EXPECT_EQ(start.alphaF(), 1.0f);
    // Comparing the packed 8-bit colours absorbs the tiny rounding error of x + 1.0, which a
    // comparison of exact fractions might not.
    for (double x : {0.1, 0.37, 0.8})
        EXPECT_EQ(sinebowColor(x).rgb(), sinebowColor(x + 1.0).rgb()) << x;
    // A third of a turn moves red to green.
    const QColor third = sinebowColor(1.0 / 3.0);
    EXPECT_EQ(third.green(), 255);
}

TEST(ColorGradient, TableSizesAreCheckedAndLogged)
{
    // The logger is one shared instance, so its level is saved here and put back at the end. The
    // checks in between are EXPECT and not ASSERT: a failing ASSERT would return early and leave
    // the level changed for later tests.
    const int previousLevel = Logger::instance().level();
    Logger::instance().setLevel(LogError);
    ColorGradientTable table;
    table.setNumEntries(-5, 0);
    EXPECT_EQ(table.numTableEntries, 0);
    EXPECT_EQ(Logger::instance().lastText(), L"ColorGradientTable::setNumEntries: Invalid numTableEntries (-5), setting to 0");
    // The entry count is corrected first and the fade count is then measured against the corrected
    // 0, so 3 is too many. lastText gives the later of the two messages.
    table.setNumEntries(-5, 3);
    EXPECT_EQ(table.numTableEntries, 0);
    EXPECT_EQ(table.numFadeoutEntries, 0);
    EXPECT_EQ(Logger::instance().lastText(), L"ColorGradientTable::setNumEntries: numFadeoutEntries (3) > numTableEntries (0), clamping");
    table.setNumEntries(200000, 0);
    EXPECT_EQ(table.numTableEntries, 100000);
    EXPECT_EQ(Logger::instance().lastText(), L"ColorGradientTable::setNumEntries: numTableEntries too large (200000), clamping to 100000");
    table.setNumEntries(10, -1);
    EXPECT_EQ(table.numFadeoutEntries, 0);
    EXPECT_EQ(Logger::instance().lastText(), L"ColorGradientTable::setNumEntries: Invalid numFadeoutEntries (-1), setting to 0");
    // The fade region may fill the whole table but not exceed it.
    table.setNumEntries(10, 20);
    EXPECT_EQ(table.numTableEntries, 10);
    EXPECT_EQ(table.numFadeoutEntries, 10);
    Logger::instance().setLevel(previousLevel);
}

// Mode 1 is linear, 0 takes the nearer stop and 2 eases between the stops. colorAt returns colours
// with alpha 0, so black is plain 0.
TEST(ColorGradient, InterpolationModes)
{
    const ColorGradientModel linear = blackToWhite(1);
    // Half of 255 is 127.5, which rounds up to 128.
    EXPECT_EQ(linear.colorAt(0.5), rgb(128, 128, 128));
    EXPECT_EQ(linear.colorAt(0.0), 0u);
    EXPECT_EQ(linear.colorAt(1.0), rgb(255, 255, 255));
    EXPECT_EQ(linear.colorAt(-0.1), 0u); // before the first segment: black

    const ColorGradientModel nearest = blackToWhite(0);
    EXPECT_EQ(nearest.colorAt(0.49), 0u);
    // The exact middle belongs to the upper stop.
    EXPECT_EQ(nearest.colorAt(0.5), rgb(255, 255, 255));

    const ColorGradientModel cosine = blackToWhite(2);
    EXPECT_EQ(cosine.colorAt(0.5), rgb(128, 128, 128));
    // The eased curve meets the linear one in the middle but lies below it at a quarter, where
    // linear gives 64. One byte is enough to compare, since the colours are grey.
    EXPECT_LT(cosine.colorAt(0.25) & 0xFF, linear.colorAt(0.25) & 0xFF);
}

TEST(ColorGradient, ReadingFillsInEndStopsAndInterpolation)
{
    struct Case
    {
        const wchar_t* value; // nullptr: attribute absent
        bool overlay;
        int expected;
    };
    // The attribute may be a truth value or a number: true reads as 1 and false as 0. A negative
    // number falls back to 1.
    const Case cases[] = {
        {L"true", false, 1}, {L"false", false, 0}, {L"-3", false, 1}, {L"2", false, 2},
        {nullptr, false, 1}, {nullptr, true, 1},
    };
    // Reading clears the model first (interpolation 1); under the overlay a missing attribute keeps that.
    for (const Case& c : cases) {
        ColorGradientModel model;
        // Starts away from the default, so a leftover would show in the rows that expect 0 or 1.
        model.setInterpolation(2);
        std::wstring text = L"<ColorGradient";
        if (c.value)
            text += std::wstring(L" interpolateColors=\"") + c.value + L"\"";
        text += L"/>";
        ParsedElement element(text);
        // Declared inside the loop, so the scope covers this row's read and ends before the next
        // row.
        OverlayScope overlay(c.overlay);
        model.readFromNode(element.get());
        EXPECT_EQ(model.interpolation, c.expected) << (c.value ? c.value : L"(absent)") << " overlay " << c.overlay;
        // Has to be an ASSERT, because front and back of an empty list are undefined.
        ASSERT_EQ(model.stops.size(), 2u);
        EXPECT_EQ(model.stops.front().pos, 0.0f);
        EXPECT_EQ(model.stops.front().r, 0.0f);
        EXPECT_EQ(model.stops.back().pos, 1.0f);
        EXPECT_EQ(model.stops.back().g, 1.0f);
    }
}

TEST(ColorGradient, ReadsStopsGeneratorAndLinkedColors)
{
    // The stops are given out of order and in both colour forms: a packed number, where 255 is
    // full red, and separate fractions r, g and b.
    ParsedElement element(L"<ColorGradient readOnly=\"true\" isDefault=\"false\" useGenerator=\"true\" generator=\"-4\""
                          L" gamma=\"2.0\" offset=\"0.5\" range=\"0.25\">"
                          L"<Sliders>"
                          L"<Slider pos=\"0.5\" color=\"255\"/>"
                          L"<Slider pos=\"0.25\" r=\"0.5\" g=\"0.25\" b=\"1.0\"/>"
                          L"</Sliders>"
                          L"<LinkedColors><Color name=\"Background\" value=\"FFFFFF\"/></LinkedColors>"
                          L"</ColorGradient>");
    ColorGradientModel model;
    model.readFromNode(element.get());
    ASSERT_EQ(model.stops.size(), 4u); // sorted, with black at 0 and white at 1 added
    auto it = model.stops.begin();
    EXPECT_EQ(it->pos, 0.0f);
    ++it;
    EXPECT_EQ(it->pos, 0.25f);
    EXPECT_EQ(it->g, 0.25f);
    ++it;
    EXPECT_EQ(it->pos, 0.5f);
    EXPECT_EQ(it->r, 1.0f);
    EXPECT_EQ(it->g, 0.0f);
    EXPECT_TRUE(model.readOnly);
    // This follows isDefault and not readOnly: the model is read-only and still counts as
    // user-defined.
    EXPECT_TRUE(model.isUserDefined());
    EXPECT_TRUE(model.useGenerator);
    // Reading replaces the -4 with 0. A number put straight into the field is not corrected, as
    // GeneratorFill shows with 3.
    EXPECT_EQ(model.generator, 0);
    EXPECT_EQ(model.gamma, 2.0);
    EXPECT_EQ(model.offset, 0.5);
    EXPECT_EQ(model.range, 0.25);
    // Background is slot 7. Slot 8 was not named in the element and reports UnsetColor, which
    // keeps a missing colour apart from one that was read.
    EXPECT_EQ(model.linkedColors.color(7), rgb(255, 255, 255));
    EXPECT_EQ(model.linkedColors.color(8), ColorTable::UnsetColor);
}

TEST(ColorGradient, BuiltInDefaultGradient)
{
    ColorGradientModel model(true);
    EXPECT_TRUE(model.readOnly);
    EXPECT_TRUE(model.isDefault);
    EXPECT_FALSE(model.isUserDefined());
    EXPECT_EQ(model.interpolation, 1);
    ASSERT_EQ(model.stops.size(), 7u);
    // The first two stops are both black, so the gradient stays black from one to the other.
    // Positions are not compared here, just the colours in list order.
    const uint32_t expected[7] = {0, 0, rgb(0, 0, 255), rgb(0, 255, 0), rgb(255, 255, 0), rgb(255, 128, 0), rgb(255, 0, 0)};
    int i = 0;
    for (const GradientStop& stop : model.stops)
        EXPECT_EQ(packColor(stop.r, stop.g, stop.b), expected[i++]);
}

TEST(ColorGradient, FillTableWithFadeRegionAndAlphaRamp)
{
    const uint32_t fade = rgb(6, 6, 6);
    // The alpha checks hold for linear and nearest alike; the colours in the fade region differ,
    // so they are tested per mode below.
    for (int interpolation : {1, 0}) {
        ColorGradientModel model(true);
        model.interpolation = interpolation;
        ColorGradientTable table;
        // 96 fade entries leave 4000 for the gradient itself.
        table.setNumEntries(4096, 96);
        model.fillTable(table, fade, 0.42);
        ASSERT_EQ(table.colors.size(), 4096u);
        // nearest(4096 x 0.42) = 1720 entries go from transparent to opaque.
        EXPECT_EQ(alphaOf(table.colors[0]), 0u);
        // The ramp counts from entry 0 with the fade region included: entry 860 of 1720 is
        // halfway, and 127.5 rounds to 128.
        EXPECT_EQ(alphaOf(table.colors[860]), 128u);
        EXPECT_EQ(alphaOf(table.colors[1719]), 255u);
        EXPECT_EQ(alphaOf(table.colors[1720]), 255u);
        EXPECT_EQ(alphaOf(table.colors[4095]), 255u);
        EXPECT_EQ(table.colors[4095] & 0xFFFFFF, model.colorAt(3999.0 / 4000.0)); // colour F + i is the gradient at i / (N - F)
        // Linear mode holds the fade colour through all 96 entries. Mode 0 blends instead, so
        // entry 48 of 96 has half of the 6 in each channel.
        if (interpolation == 1) {
            for (int i = 0; i < 96; ++i)
                EXPECT_EQ(table.colors[i] & 0xFFFFFF, fade) << i;
        } else {
            EXPECT_EQ(table.colors[0] & 0xFFFFFF, fade);
            // Halfway through the fade region: halfway from the fade colour to the first stop (black).
            EXPECT_EQ(table.colors[48] & 0xFFFFFF, rgb(3, 3, 3));
        }
    }
}

// Counts written straight into the table's fields are brought into range before they size and
// index it: a fade region longer than the table, a table beyond the maximum, negative counts and
// wild alpha fractions, through the stop fill and the generator fill.
TEST(ColorGradient, FillTableClampsCountsSetDirectly)
{
    // The first three values go into the call, the last two are the counts expected afterwards. In
    // the first row the fade region is cut to the table's 16 entries and takes up all of it; in
    // the third the table ends up empty.
    struct Case
    {
        int entries;
        int fade;
        double alphaFraction;
        int size;
        int fadeAfter;
    } cases[] = {
        {16, 1000, 0.5, 16, 16},
        {200000, 5, 0.0, 100000, 5},
        {-3, 7, 2.0, 0, 0},
        {32, -8, std::nan(""), 32, 0},
        {64, 8, 1e300, 64, 8},
    };
    // The stop fill and the generator fill are separate ways through fillTable, and both have to
    // respect the corrected counts.
    for (const bool generator : {false, true}) {
        for (const Case& c : cases) {
            ColorGradientModel model(true);
            model.useGenerator = generator;
            ColorGradientTable table;
            // Written to the fields directly, which bypasses the checks in setNumEntries and
            // leaves fillTable to do them.
            table.numTableEntries = c.entries;
            table.numFadeoutEntries = c.fade;
            // Converting NaN or 1e300 to an integer is undefined in C++, so the fraction has to be
            // bounded before it becomes a number of entries.
            model.fillTable(table, rgb(1, 2, 3), c.alphaFraction);
            EXPECT_EQ(table.colors.size(), static_cast<size_t>(c.size)) << c.entries << " " << c.fade;
            // The corrected counts are also stored back, so code that indexes colors by these
            // fields afterwards stays inside the vector.
            EXPECT_EQ(table.numTableEntries, c.size);
            EXPECT_EQ(table.numFadeoutEntries, c.fadeAfter);
        }
    }
}

// The "Standard" profile made for an empty gradient table is the built-in gradient, not an
// empty (all-black) one.
TEST(ColorGradient, StandardProfileOfAnEmptyTableIsTheBuiltInGradient)
{
    ColorGradientModel reset;
    // Both fields are moved off their defaults first, so the checks below prove that setDefaults
    // resets them and does not merely replace the stops.
    reset.useGenerator = true;
    reset.gamma = 2.0;
    reset.setDefaults();
    const ColorGradientModel builtIn(true);
    ASSERT_EQ(reset.stops.size(), builtIn.stops.size());
    EXPECT_FALSE(reset.useGenerator);
    EXPECT_EQ(reset.gamma, 1.0);

    ParsedElement table(L"<ColorGradientTable/>");
    SchemaManager<ColorGradientModel, IsNotCategorized, TranslateNames> profiles;
    // With no profile in the table, the manager has to create one and make it current.
    profiles.readFromNode(table.get());
    ASSERT_NE(profiles.currentSchema, nullptr);
    EXPECT_EQ(profiles.currentName, L"Standard");
    ColorGradientModel& standard = *profiles.currentSchema;
    ASSERT_EQ(standard.stops.size(), 7u);
    ColorGradientTable colors(256, 0);
    standard.fillTable(colors, 0, 0.0);
    // The same size and the same arguments as for the profile, so a difference between the tables
    // can come from the gradients alone.
    ColorGradientTable expected(256, 0);
    ColorGradientModel(true).fillTable(expected, 0, 0.0);
    EXPECT_EQ(colors.colors, expected.colors);
    // Two tables that are both black would also be equal, hence this look at the red byte of the
    // last entry.
    EXPECT_EQ(colors.colors[255] & 0xFF, 255u); // red at the top, not black
}

TEST(ColorGradient, GammaAndOpaqueStops)
{
    ColorGradientModel model = blackToWhite(1);
    ColorGradientTable table(3, 0);
    model.fillTable(table, 0, 0.0);
    // Entry i samples the gradient at i / 3, so the last of the three entries lies at 2/3 and not
    // at the white end.
    EXPECT_EQ(table.colors[1], rgb(85, 85, 85) | 0xFF000000u); // 1/3 of the way, opaque
    model.gamma = 2.0;
    model.fillTable(table, 0, 0.0);
    // With a gamma of 2 the entries have alpha 0, while the same call with a gamma of 1 made them
    // opaque.
    for (uint32_t c : table.colors)
        EXPECT_EQ(alphaOf(c), 0u);
    EXPECT_EQ(table.colors[1] & 0xFF, 28u); // (85/255)^2 of 255
    EXPECT_EQ(table.colors[2] & 0xFF, 113u); // (170/255)^2 of 255
}

// The generator computes colours from a hue and does not use the stops. Of the 104 entries 4
// belong to the fade region, so colour i is found at entry 4 + i.
TEST(ColorGradient, GeneratorFill)
{
    ColorGradientModel model;
    model.useGenerator = true;
    model.offset = 0.92;
    model.range = 1.0;
    ColorGradientTable table(104, 4);
    model.fillTable(table, rgb(10, 20, 30), 0.0);
    const int count = 100;
    const double step = 1.0 / (count - 1);
    for (int i : {0, 1, 50, 99}) {
        // The hue is centred on offset + 0.5 = 1.42 and spans the range of 1. Colour 0 gets -0.5 +
        // 1.42 = 0.92 and colour 99 gets 1.92, which wraps to the same 0.92. The hue is positive
        // before fmod, which would keep a negative sign.
        double h = (i - (count - 1) * 0.5) * step + 1.42;
        h = std::fmod(h, 1.0);
        const QColor expected = sinebowColor(h);
        const uint32_t c = table.colors[std::size_t(4 + i)];
        EXPECT_EQ(c, rgb(expected.red(), expected.green(), expected.blue())) << i; // alpha 0
    }
    // The fade region blends from the fade colour towards colour F.
    EXPECT_EQ(table.colors[0] & 0xFFFFFF, rgb(10, 20, 30));
    // Entry 2 of the 4 fade entries is halfway, which gives half of 255, rounded up.
    EXPECT_EQ(alphaOf(table.colors[2]), 128u);

    // Only generator 0 exists; any other leaves the colours 0.
    model.generator = 3;
    model.fillTable(table, 0, 0.0);
    EXPECT_EQ(table.colors[50], 0u);
}

TEST(ColorGradient, DraggingStopsMergesIntoEndStopsAndBack)
{
    ColorGradientModel model = blackToWhite(1);
    // The point lies far from any handle, so a new stop is inserted at 0.4 and becomes the
    // selected one.
    GradientStop* inner = model.pickOrInsertStop(0.4, QPoint(-100, -100));
    ASSERT_NE(inner, nullptr);
    // Red differs from both end colours, so it can be followed through the merge and back.
    inner->setColor(rgb(255, 0, 0));
    EXPECT_EQ(model.selectedStop, inner);
    EXPECT_EQ(model.stops.size(), 3u);

    model.dragSelectedStop(0.6);
    EXPECT_EQ(model.selectedStop->pos, 0.6f);

    // One of the three stops disappears here, so from now on the test goes through selectedStop
    // and no longer uses inner.
    model.dragSelectedStop(1.2); // merges into the end stop at 1
    ASSERT_EQ(model.stops.size(), 2u);
    EXPECT_EQ(packColor(model.stops.back().r, model.stops.back().g, model.stops.back().b), rgb(255, 0, 0));
    EXPECT_EQ(model.selectedStop, &model.stops.back());

    model.dragSelectedStop(0.7); // same drag: a new stop at 0.7, the end stop gets its colour back
    ASSERT_EQ(model.stops.size(), 3u);
    EXPECT_EQ(model.selectedStop->pos, 0.7f);
    EXPECT_EQ(packColor(model.selectedStop->r, model.selectedStop->g, model.selectedStop->b), rgb(255, 0, 0));
    // The end stop is looked up by its position, so the check does not depend on where the new
    // stop was put in the list.
    const auto end = std::find_if(model.stops.begin(), model.stops.end(), [](const GradientStop& s) { return s.pos == 1.0f; });
    ASSERT_NE(end, model.stops.end());
    EXPECT_EQ(packColor(end->r, end->g, end->b), rgb(255, 255, 255));
}

TEST(ColorGradient, StopEditing)
{
    ColorGradientModel model = blackToWhite(1);
    model.selectedStop = &model.stops.front();
    model.removeSelectedStop(); // the stop at 0 stays
    EXPECT_EQ(model.stops.size(), 2u);

    GradientStop* inner = model.pickOrInsertStop(0.5, QPoint(0, 0));
    // The handle geometry is set by hand, as nothing is drawn in this test. A QRect at 10 with
    // size 5 covers 10 to 14 inclusive, so (12, 14) is inside and (9, 14) is outside.
    inner->handleRect = QRect(10, 10, 5, 5);
    inner->handleCenterY = 12;
    EXPECT_EQ(model.stopAt(QPoint(12, 14)), inner);
    EXPECT_EQ(model.stopAt(QPoint(9, 14)), nullptr);
    EXPECT_EQ(model.pickOrInsertStop(0.9, QPoint(11, 11)), inner); // hit: nothing inserted
    EXPECT_EQ(model.stops.size(), 3u);
    model.selectedStop = inner;
    model.removeSelectedStop();
    EXPECT_EQ(model.stops.size(), 2u);
    EXPECT_EQ(model.selectedStop, nullptr); // it was the last in list order

    // A generated gradient has no stops to edit, so callers must expect a null pointer from this
    // call.
    model.useGenerator = true;
    EXPECT_EQ(model.pickOrInsertStop(0.3, QPoint(0, 0)), nullptr);
}

// The packed numbers are red (255), green (255 x 256), blue (255 x 65536) and black. Stops at 0
// and 1 are already there, so reading adds none and the count stays 4.
TEST(ColorGradient, DistributeReverseAndSampleStops)
{
    ParsedElement element(L"<ColorGradient><Sliders>"
                          L"<Slider pos=\"0.0\" color=\"255\"/><Slider pos=\"0.1\" color=\"65280\"/>"
                          L"<Slider pos=\"0.2\" color=\"16711680\"/><Slider pos=\"1.0\" color=\"0\"/>"
                          L"</Sliders></ColorGradient>");
    ColorGradientModel model;
    model.readFromNode(element.get());
    model.distributeStopsEvenly();
    std::vector<float> positions;
    for (const GradientStop& s : model.stops)
        positions.push_back(s.pos);
    // Four stops have three gaps, so the inner ones move from 0.1 and 0.2 to 1/3 and 2/3.
    EXPECT_EQ(positions, (std::vector<float>{0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f}));

    model.reverseColors();
    EXPECT_EQ(packColor(model.stops.front().r, model.stops.front().g, model.stops.front().b), 0u);
    EXPECT_EQ(packColor(model.stops.back().r, model.stops.back().g, model.stops.back().b), rgb(255, 0, 0));

    ColorGradientTable table(256, 0);
    blackToWhite(1).fillTable(table, 0, 0.0);
    ColorGradientModel sampled;
    // The positions run from 0 to 1, while the samples are taken 256 / 16 = 16 entries apart. The
    // last stop therefore sits at 1 but holds the colour of an entry before the table's end.
    sampled.setStopsFromTable(table, 16);
    ASSERT_EQ(sampled.stops.size(), 16u);
    EXPECT_EQ(sampled.stops.front().pos, 0.0f);
    EXPECT_EQ(sampled.stops.back().pos, 1.0f);
    EXPECT_EQ(packColor(sampled.stops.front().r, sampled.stops.front().g, sampled.stops.front().b), 0u);
    // Stop 15 takes entry nearest((15 - 8) x 16 + 128) = 240.
    EXPECT_EQ(packColor(sampled.stops.back().r, sampled.stops.back().g, sampled.stops.back().b), table.colors[240] & 0xFFFFFF);
    // A single stop has no gap to divide the range by, so its position has to be fixed at 0.
    sampled.setStopsFromTable(table, 1);
    ASSERT_EQ(sampled.stops.size(), 1u);
    EXPECT_EQ(sampled.stops.front().pos, 0.0f);
}

TEST(ColorGradient, WritesTheXmlFormAndReadsItBack)
{
    ColorGradientModel model = blackToWhite(2);
    model.readOnly = true;
    model.gamma = 1.5;
    model.useGenerator = true;
    model.offset = 0.25;
    model.linkedColors.setColor(7, rgb(1, 2, 3));
    Written written(model);
    const OptionsTest::Attributes expected = {
        {L"readOnly", L"true"}, {L"isDefault", L"false"}, {L"interpolateColors", L"2"}, {L"gamma", L"1.5"},
        {L"useGenerator", L"true"}, {L"generator", L"0"}, {L"offset", L"0.25"}, {L"range", L"1.0"}};
    EXPECT_EQ(written.attributes(), expected);
    const AdvXMLParser::Element* slider = written->findChildElement(L"Sliders")->findChildElement(L"Slider", 1);
    // Stops are written as fractions r, g and b, although reading also accepts a packed color.
    EXPECT_EQ(OptionsTest::attributeNames(slider), (std::vector<std::wstring>{L"pos", L"r", L"g", L"b"}));
    EXPECT_FALSE(written->findChildElement(L"LinkedColors")->isNull());

    ColorGradientModel back;
    back.readFromNode(written.get());
    // The written stops already include both ends, so reading must not add any a second time.
    EXPECT_EQ(back.stops.size(), model.stops.size());
    EXPECT_EQ(back.interpolation, 2);
    EXPECT_EQ(back.gamma, 1.5);
    EXPECT_TRUE(back.useGenerator);
    EXPECT_EQ(back.offset, 0.25);
    EXPECT_EQ(back.linkedColors.color(7), rgb(1, 2, 3));
    EXPECT_EQ(Written(back).text(), written.text());

    // Without gamma and generator those attributes are left out; an empty LinkedColors is written.
    ColorGradientModel plain = blackToWhite(1);
    Written minimal(plain);
    // A reader has to take the missing attributes as their defaults, gamma 1 and no generator.
    EXPECT_EQ(OptionsTest::attributeNames(minimal.get()),
              (std::vector<std::wstring>{L"readOnly", L"isDefault", L"interpolateColors"}));
    EXPECT_TRUE(minimal->findChildElement(L"LinkedColors")->isEmpty());
}

// selectedStop points into the model's own list. Taken over by a copy, it would refer to a stop of
// the other model and dangle once that list is cleared.
TEST(ColorGradient, CopiesDropTheEditingState)
{
    ColorGradientModel model = blackToWhite(1);
    model.selectedStop = &model.stops.front();
    model.hasSavedEndColor = true;
    ColorGradientModel copy(model);
    EXPECT_EQ(copy.selectedStop, nullptr);
    EXPECT_FALSE(copy.hasSavedEndColor);
    EXPECT_EQ(copy.stops.size(), 2u);
    // Clearing destroys the stops, so the selection has to be dropped with them.
    model.clear();
    EXPECT_TRUE(model.stops.empty());
    EXPECT_EQ(model.selectedStop, nullptr);
}

} // namespace
