#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "options/SpectralColor.h"
#include "options/VoiceRanges.h"

#include "TablesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace VoiceRangesTest {

using Options::AmbitusData;
using Options::AmbitusRange;
using TablesTest::Overlay;
using TablesTest::Written;
using TablesTest::Xml;
using TablesTest::attributeNames;
using TablesTest::childElements;

constexpr double SpeedOfLight = 2.99792458e17;  // nm per second

// ---- spectral colour

TEST(SpectralColor, NoPositiveFrequencyIsBlack)
{
    for (double f : {0.0, -1.0, -440.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(toQColor(frequencyColor(f)), QColor(Qt::black)) << f;
}

TEST(SpectralColor, ColoursAcrossTheVisibleBands)
{
    const struct
    {
        double wavelength;
        double r, g, b;  // before intensity and gamma
        double intensity;
    } cases[] = {
        {400, 40.0 / 60, 0, 1, 0.3 + 0.7 * 20 / 40},
        {440, 0, 0, 1, 1},
        {450, 0, 0.2, 1, 1},
        {500, 0, 1, 0.5, 1},
        {550, 40.0 / 70, 1, 0, 1},
        {600, 1, 45.0 / 65, 0, 1},
        {700, 1, 0, 0, 1},
        {740, 1, 0, 0, 0.3 + 0.7 * 40 / 80},
        // Beyond the light range a tone is not doubled, and the formula goes on unchanged.
        {370, 70.0 / 60, 0, 1, 0.3 + 0.7 * -10 / 40},
    };
    for (const auto& c : cases) {
        const QColor colour = toQColor(frequencyColor(SpeedOfLight / c.wavelength));
        const auto shaped = [&c](double component) { return std::min(1.0, std::pow(c.intensity * component, 0.8)); };
        EXPECT_NEAR(colour.redF(), shaped(c.r), 1e-4) << c.wavelength;
        EXPECT_NEAR(colour.greenF(), shaped(c.g), 1e-4) << c.wavelength;
        EXPECT_NEAR(colour.blueF(), shaped(c.b), 1e-4) << c.wavelength;
        EXPECT_EQ(colour.alpha(), 255);
    }
}

TEST(SpectralColor, AudibleTonesTakeTheColourOfTheirOctaveInLight)
{
    // 440 Hz lies 40 octaves below about 620 nm: red, some green, no blue.
    const double light = 440.0 * std::pow(2.0, 40);
    const double w = SpeedOfLight / light;
    ASSERT_NEAR(w, 620.0, 1.0);
    const QColor a4 = toQColor(frequencyColor(440.0));
    EXPECT_NEAR(a4.redF(), 1.0, 1e-6);
    EXPECT_NEAR(a4.greenF(), std::pow((645.0 - w) / 65.0, 0.8), 1e-4);
    EXPECT_EQ(a4.blue(), 0);
    EXPECT_EQ(toQColor(frequencyColor(220.0)), a4);
    EXPECT_EQ(toQColor(frequencyColor(light)), a4);

    // The lowest light frequency itself is not doubled: 760 nm, dimmed red.
    const QColor edge = toQColor(frequencyColor(394463760526315.75));
    EXPECT_NEAR(edge.redF(), std::pow(0.475, 0.8), 1e-4);
    EXPECT_EQ(edge.green(), 0);
    EXPECT_EQ(edge.blue(), 0);
}

// ---- voice ranges

struct RangeValues
{
    const wchar_t* name;
    double outerStart, innerStart, innerEnd, outerEnd;
    int32_t customColor;
};

void expectRange(const AmbitusRange& range, const RangeValues& values, int32_t colorMode)
{
    const std::string label = QString::fromWCharArray(values.name).toStdString();
    EXPECT_EQ(range.name, values.name) << label;
    EXPECT_EQ(range.displayName, values.name) << label;
    EXPECT_EQ(range.displayText, QString::fromWCharArray(values.name)) << label;
    EXPECT_DOUBLE_EQ(range.outerStart, values.outerStart) << label;
    EXPECT_DOUBLE_EQ(range.innerStart, values.innerStart) << label;
    EXPECT_DOUBLE_EQ(range.innerEnd, values.innerEnd) << label;
    EXPECT_DOUBLE_EQ(range.outerEnd, values.outerEnd) << label;
    EXPECT_EQ(range.customColor, values.customColor) << label;
    EXPECT_EQ(range.color, colorMode) << label;
    EXPECT_EQ(range.endColor, 0) << label;
    EXPECT_EQ(range.track, -1) << label;
}

TEST(VoiceRanges, ConstructionGivesTheFiveDefaultRanges)
{
    const AmbitusData data;
    const RangeValues expected[] = {
        {L"Bass", 73.4, 87.3, 294.0, 330.0, 16750220},
        {L"Tenor", 124, 131, 494.0, 587.0, 16750220},
        {L"Alto", 147, 165, 784.0, 880.0, 16750220},
        {L"Soprano", 220, 260, 1047.0, 1319.0, 16750220},
        {L"Overtones", 330, 392, 2349.0, 3520.0, 33023},
    };
    ASSERT_EQ(data.ranges.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i)
        expectRange(data.ranges[i], expected[i], AmbitusRange::CustomColor);
    EXPECT_TRUE(data.readOnly && data.isDefault && data.isVisible && data.displayVoiceRanges && data.displayNoteLines &&
                data.showCentDistOnLabels);
    EXPECT_FALSE(data.repeatAllOctaves);
    EXPECT_EQ(data.displayMode, 0u);
    EXPECT_EQ(data.centRadius, 20.0);
    EXPECT_EQ(data.numTracks, -1);
    EXPECT_EQ(data.rangeBorder, 3u);
    EXPECT_FALSE(data.isUserDefined());
}

TEST(VoiceRanges, ReadingReplacesTheRangesAndGivesBareRangesTheirDefaults)
{
    AmbitusData data;
    Xml none(L"<AmbitusData/>");
    data.readFromNode(none.root());
    EXPECT_TRUE(data.ranges.empty()) << "the factory ranges are not kept";

    // Outside the user overlay an absent colour mode reads as 0; in it, the range's own 2 stays.
    for (bool overlay : {false, true}) {
        Overlay scope(overlay);
        Xml bare(L"<AmbitusData><Range/><Other/></AmbitusData>");
        data.readFromNode(bare.root());
        ASSERT_EQ(data.ranges.size(), 1u);
        expectRange(data.ranges[0], {L"", 0.0, 0.1, 0.9, 1.0, 0}, overlay ? 2 : 0);
        EXPECT_EQ(data.ranges[0].center, 0.0);
        EXPECT_EQ(data.ranges[0].period, 0.0);
        EXPECT_EQ(data.ranges[0].octave, 0);
    }
}

TEST(VoiceRanges, EnumeratedAttributesFallBackWhenOutOfRange)
{
    const struct
    {
        const wchar_t* color;
        int32_t expected;
    } colors[] = {{L"0", 0}, {L"3", 3}, {L"4", 4}, {L"7", 0}, {L"-1", 0}, {L"", 2}, {L"x", 0}};
    for (const auto& c : colors) {
        Xml xml(std::wstring(L"<AmbitusData><Range color=\"") + c.color + L"\"/></AmbitusData>");
        AmbitusData data;
        data.readFromNode(xml.root());
        ASSERT_EQ(data.ranges.size(), 1u);
        EXPECT_EQ(data.ranges[0].color, c.expected) << QString::fromWCharArray(c.color).toStdString();
    }

    const struct
    {
        const wchar_t* attribute;
        uint32_t expected;
    } modes[] = {{L"displayMode=\"1\"", 1}, {L"displayMode=\"2\"", 2}, {L"displayMode=\"3\"", 0},
                 {L"displayMode=\"-2\"", 0}, {L"displayMode=\"\"", 1}, {L"", 0}};
    for (const auto& m : modes) {
        Xml xml(std::wstring(L"<AmbitusData ") + m.attribute + L"/>");
        AmbitusData data;
        data.displayMode = 1;
        data.readFromNode(xml.root());
        EXPECT_EQ(data.displayMode, m.expected) << QString::fromWCharArray(m.attribute).toStdString();
    }
}

TEST(VoiceRanges, AbsentAttributesKeepTheirValues)
{
    AmbitusData data;
    data.category = L"Old";
    data.description = L"Old";
    data.rangeBorder = 7;
    data.isVisible = false;
    data.showCentDistOnLabels = false;
    data.centRadius = 33;
    data.numTracks = 4;
    data.repeatAllOctaves = true;
    Xml xml(L"<AmbitusData readOnly=\"false\" displayNoteLines=\"false\"/>");
    data.readFromNode(xml.root());
    EXPECT_EQ(data.category, L"") << "category and description are always replaced";
    EXPECT_EQ(data.description, L"");
    EXPECT_EQ(data.rangeBorder, 7u);
    EXPECT_FALSE(data.readOnly);
    EXPECT_TRUE(data.isDefault);
    EXPECT_FALSE(data.isVisible);
    EXPECT_FALSE(data.displayNoteLines);
    EXPECT_FALSE(data.showCentDistOnLabels);
    EXPECT_EQ(data.centRadius, 33.0);
    EXPECT_EQ(data.numTracks, 4);
    EXPECT_TRUE(data.repeatAllOctaves);
}

TEST(VoiceRanges, WrittenProfileReadsBackInTheSameOrder)
{
    AmbitusData data;
    data.category = L"Singing Voice Ranges";
    data.description = L"Four voices & <overtones>";
    data.rangeBorder = 2;
    data.readOnly = false;
    data.isDefault = false;
    data.displayNoteLines = false;
    data.centRadius = 12.5;
    data.numTracks = 3;
    data.ranges[1].color = AmbitusRange::GradientColor;
    data.ranges[1].endColor = 0x00FF00;
    data.ranges[1].track = 2;
    data.ranges[4].name = L"Singable Overtones";

    Written written(data, L"AmbitusData");
    EXPECT_EQ(attributeNames(written.root()),
              (std::vector<std::wstring>{L"category", L"description", L"rangeBorder", L"readOnly", L"isDefault",
                                         L"isVisible", L"displayVoiceRanges", L"displayNoteLines",
                                         L"showCentDistOnLabels", L"displayMode", L"centRadius",
                                         L"repeatAllOctaves", L"numTracks"}));
    const auto ranges = childElements(written.root());
    ASSERT_EQ(ranges.size(), 5u);
    EXPECT_EQ(attributeNames(ranges[0]),
              (std::vector<std::wstring>{L"name", L"center", L"period", L"octave", L"customColor", L"endColor",
                                         L"outerStart", L"innerStart", L"innerEnd", L"outerEnd", L"color",
                                         L"track"}));

    AmbitusData reread;
    reread.readFromNode(written.root());
    EXPECT_EQ(reread.category, data.category);
    EXPECT_EQ(reread.description, data.description);
    EXPECT_EQ(reread.rangeBorder, 2u);
    EXPECT_FALSE(reread.readOnly);
    EXPECT_FALSE(reread.isDefault);
    EXPECT_TRUE(reread.isUserDefined());
    EXPECT_FALSE(reread.displayNoteLines);
    EXPECT_EQ(reread.centRadius, 12.5);
    EXPECT_EQ(reread.numTracks, 3);
    ASSERT_EQ(reread.ranges.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(reread.ranges[i].name, data.ranges[i].name);
        EXPECT_EQ(reread.ranges[i].outerStart, data.ranges[i].outerStart);
        EXPECT_EQ(reread.ranges[i].innerEnd, data.ranges[i].innerEnd);
        EXPECT_EQ(reread.ranges[i].color, data.ranges[i].color);
        EXPECT_EQ(reread.ranges[i].customColor, data.ranges[i].customColor);
        EXPECT_EQ(reread.ranges[i].endColor, data.ranges[i].endColor);
        EXPECT_EQ(reread.ranges[i].track, data.ranges[i].track);
    }
    EXPECT_EQ(reread.ranges[4].displayText, QStringLiteral("Singable Overtones"));
    EXPECT_EQ(AmbitusDataSchemaManager().elementName(), L"AmbitusDataTable");
}

TEST(VoiceRanges, TonesFromPeriodsAreTransposedColouredAndSortedByLight)
{
    Xml xml(L"<AmbitusData displayMode=\"2\" centRadius=\"25\" repeatAllOctaves=\"true\">"
            L"<Range name=\"Planet\" period=\"374335600\" octave=\"36\"/>"
            L"<Range name=\"Rest\" period=\"0\" octave=\"3\"/>"
            L"<Range name=\"Tone\" period=\"250.56\" octave=\"0\"/>"
            L"<Range name=\"Shifted\" period=\"32312.52\" octave=\"-7\"/>"
            L"<Range name=\"Broken\" period=\"nan\" octave=\"1\"/>"
            L"</AmbitusData>");
    AmbitusData data;
    data.readFromNode(xml.root());
    ASSERT_EQ(data.ranges.size(), 5u);

    const struct
    {
        const wchar_t* name;
        double center;
    } tones[] = {{L"Planet", 68719476736.0 / 374335600.0}, {L"Tone", 250.56}, {L"Shifted", 32312.52 / 128.0}};
    for (const auto& tone : tones) {
        const auto it = std::find_if(data.ranges.begin(), data.ranges.end(),
                                     [&tone](const AmbitusRange& r) { return r.name == tone.name; });
        ASSERT_NE(it, data.ranges.end());
        EXPECT_NEAR(it->center, tone.center, 1e-9);
        EXPECT_GE(it->lightFrequency, 3.8e14);
        EXPECT_LT(it->lightFrequency, 7.6e14);
        EXPECT_NEAR(std::log2(it->lightFrequency / it->center), std::round(std::log2(it->lightFrequency / it->center)), 1e-9);
        EXPECT_EQ(uint32_t(it->customColor), toColorRef(toQColor(frequencyColor(it->lightFrequency))));
        EXPECT_NEAR(it->outerStart, it->center * std::pow(2.0, -25.0 / 1200), 1e-9);
        EXPECT_NEAR(it->outerEnd, it->center * std::pow(2.0, 25.0 / 1200), 1e-9);
        EXPECT_EQ(it->innerStart, it->center);
        EXPECT_EQ(it->innerEnd, it->center);
    }
    // Ranges without a tone come first (light 0), then by rising light frequency.
    for (std::size_t i = 1; i < data.ranges.size(); ++i)
        EXPECT_LE(data.ranges[i - 1].lightFrequency, data.ranges[i].lightFrequency);
    EXPECT_EQ(data.ranges[0].center, 0.0);
    EXPECT_EQ(data.ranges[1].center, 0.0);
}

TEST(VoiceRanges, BandOfCentsAroundATone)
{
    AmbitusRange range;
    range.center = 440.0;
    const double start = range.setBand(25.0);
    EXPECT_NEAR(range.outerStart, 433.69, 0.005);
    EXPECT_NEAR(range.outerEnd, 446.40, 0.005);
    EXPECT_EQ(start, range.outerStart);
    EXPECT_EQ(range.innerStart, 440.0);
    EXPECT_EQ(range.innerEnd, 440.0);

    AmbitusData data;
    data.displayMode = AmbitusData::TonesWithBand;
    data.centRadius = 50;
    data.ranges[0].center = 100.0;
    data.recompute(false);
    EXPECT_NEAR(data.ranges[0].outerEnd, 100.0 * std::pow(2.0, 50.0 / 1200), 1e-9);
    EXPECT_EQ(data.ranges[0].name, L"Bass") << "order and names stay in display mode 1";
}

struct NearestCase
{
    const char* label;
    bool repeatAllOctaves;
    bool showCents;
    float frequency;
    int index;
    double cents;
};

TEST(VoiceRanges, NearestToneWithinTheRadius)
{
    const double up5 = std::pow(2.0, 5.0 / 1200);
    const NearestCase cases[] = {
        {"just above A4", false, true, 441.0f, 3, 1200 * std::log2(441.0 / 440)},
        {"just below E4", false, true, float(330 / up5), 2, -5},
        {"too far", false, true, 450.0f, -1, 0},
        {"octave without repeat", false, true, 880.0f, -1, 0},
        {"octave with repeat", true, true, 880.0f, 3, 0},
        {"two octaves and a bit", true, true, float(1760 * up5), 3, 5},
        {"an octave less a bit", true, true, float(110 / up5), 3, -5},
        {"labels without cents", true, false, 441.0f, -1, 0},
    };
    for (const NearestCase& c : cases) {
        AmbitusData data;
        data.displayMode = AmbitusData::TonesWithBand;
        data.repeatAllOctaves = c.repeatAllOctaves;
        data.showCentDistOnLabels = c.showCents;
        data.ranges.clear();
        // A tone at 0 Hz never wins; of two equal tones the first does.
        for (double center : {233.0, 0.0, 330.0, 440.0, 440.0}) {
            AmbitusRange range;
            range.center = center;
            data.ranges.push_back(range);
        }
        int index = 99;
        float cents = 99.0f;
        RgbaF colour;
        const int packed = data.nearestTone(c.frequency, index, cents, colour);
        EXPECT_EQ(toQColor(colour), toQColor(frequencyColor(c.frequency))) << c.label;
        EXPECT_EQ(uint32_t(packed), toColorRef(toQColor(colour))) << c.label;
        EXPECT_EQ(index, c.index) << c.label;
        if (c.index >= 0)
            EXPECT_NEAR(cents, c.cents, 1e-3) << c.label;
        else
            EXPECT_EQ(cents, 99.0f) << c.label;
    }
}

TEST(VoiceRanges, NearestToneLeavesTheOutputsAloneForStoredRanges)
{
    AmbitusData data;
    data.ranges[0].center = 440.0;
    int index = 7;
    float cents = 3.0f;
    RgbaF colour;
    const int packed = data.nearestTone(440.0f, index, cents, colour);
    EXPECT_EQ(index, 7);
    EXPECT_EQ(cents, 3.0f);
    EXPECT_EQ(uint32_t(packed), toColorRef(toQColor(frequencyColor(440.0))));
}

TEST(VoiceRanges, RangeColourFollowsTheColourMode)
{
    const ColorTable::ColorTableInstance& table = ColorTable::instance();
    AmbitusRange range(L"R", 1, 2, 3, 4, 0x123456, -1);
    const struct
    {
        int32_t mode;
        uint32_t expected;
    } cases[] = {{0, table.color(32)}, {1, table.color(33)}, {2, 0x123456u}, {3, table.color(33)}, {4, table.color(33)}};
    for (const auto& c : cases) {
        range.color = c.mode;
        EXPECT_EQ(range.rangeColor(), c.expected) << c.mode;
    }
}

TEST(VoiceRanges, DisplayNamesAreAdoptedAndRetranslated)
{
    AmbitusData data;
    data.ranges[0].displayName = L"Basso";
    data.retranslateNames();
    EXPECT_EQ(data.ranges[0].displayName, L"Bass") << "without a translation the name is shown as stored";
    EXPECT_EQ(data.ranges[0].displayText, QStringLiteral("Bass"));

    data.ranges[0].displayName = L"Basso";
    data.recompute(false);
    EXPECT_EQ(data.ranges[0].name, L"Bass");
    data.recompute(true);
    EXPECT_EQ(data.ranges[0].name, L"Basso");
}

} // namespace VoiceRangesTest
