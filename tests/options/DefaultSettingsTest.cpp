// The embedded default settings document and the factory profiles every manager loads from it.
#include "foundation/LoadableFromXML.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlParser.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/FrequencyConverter.h"
#include "options/LinLogConverter.h"
#include "options-gui/ProgramObjects.h"
#include "options/ResonanceNode.h"
#include "options/SliderData.h"
#include "options/WindowLayout.h"

#include <QFile>
#include <QKeySequence>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace DefaultSettingsTesting
{
std::wstring readDefaults()
{
    QFile file(ProgramObjects::defaultSettingsPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).toStdWString();
}

std::string narrow(const std::wstring& text)
{
    return QString::fromStdWString(text).toStdString();
}

std::unique_ptr<AdvXMLParser::Document> parseDefaults()
{
    const std::wstring text = readDefaults();
    AdvXMLParser::Parser parser;
    return parser.parse(text.c_str(), int(text.size()));
}

std::wstring attribute(AdvXMLParser::Element* element, const wchar_t* name)
{
    return element->findAttribute(name)->getValue();
}

// The child elements of that name, in document order.
std::vector<AdvXMLParser::Element*> childElements(AdvXMLParser::Element* parent, const wchar_t* name)
{
    std::vector<AdvXMLParser::Element*> list;
    for (int i = 0; !parent->findChildElement(name, i)->isNull(); ++i)
        list.push_back(parent->findChildElement(name, i));
    return list;
}

// The resource trees are registered while the program-wide objects exist.
class DefaultSettingsDocument : public ::testing::Test
{
protected:
    ProgramObjects objects;
};

class DefaultSettings : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(objects.loadDefaultSettings()); }
    ProgramObjects objects;
};

template <class Manager>
void expectFactoryProfiles(const Manager& manager, const std::wstring& current, const std::set<std::wstring>& names)
{
    EXPECT_EQ(manager.currentName, current);
    ASSERT_NE(manager.currentSchema, nullptr);
    std::set<std::wstring> loaded;
    for (const auto& [name, record] : manager.profiles) {
        loaded.insert(name);
        EXPECT_TRUE(record.readOnly) << narrow(name);
        EXPECT_TRUE(record.isDefault) << narrow(name);
    }
    EXPECT_EQ(loaded, names);
    EXPECT_EQ(manager.factoryProfileNames.size(), names.size());
}

TEST_F(DefaultSettingsDocument, ParsesWithTheReleaseVersionAndEveryManagersTable)
{
    const std::wstring text = readDefaults();
    ASSERT_FALSE(text.empty()) << "the embedded defaults document is missing";
    AdvXMLParser::Parser parser;
    std::unique_ptr<AdvXMLParser::Document> document = parser.parse(text.c_str(), int(text.size()));
    ASSERT_NE(document, nullptr);
    AdvXMLParser::Element* root = document->getRootElement();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), L"Harmexa");
    EXPECT_EQ(document->getReleaseVersion(), kSettingsReleaseVersion);
    for (const wchar_t* table : {L"AmbitusDataTable", L"AnalyzerDataTable", L"ColorGradientTable", L"FontAndColorTable",
                                 L"HotkeySchemaTable", L"IPAChartTable", L"SettingsSchemaTable", L"ToolbarSchemaTable",
                                 L"ToneGeneratorOptionsTable"}) {
        EXPECT_FALSE(root->findChildElement(table)->isNull()) << narrow(table);
    }
}

TEST_F(DefaultSettings, EveryManagerLoadsItsFactoryProfilesReadOnly)
{
    expectFactoryProfiles(objects.analyzerProfiles, L"Singing",
                          {L"Singing", L"Voice - Broadband", L"Speech", L"Gongs / Singing Bowls"});
    expectFactoryProfiles(objects.toolbarProfiles, L"OneLine",
                          {L"Standard", L"Minimal", L"Full", L"OneLine", L"Quickstart Toolbar"});
    expectFactoryProfiles(objects.fontAndColorProfiles, L"Standard",
                          {L"Standard", L"White Background", L"Tarmelin Video"});
    expectFactoryProfiles(
        objects.colorGradientProfiles, L"Tarmelin Video",
        {L"Black and White", L"Black on White Background", L"Black on White Background 2", L"Blue-Dark Orange",
         L"Dark Orange", L"Blue-Green", L"Blue-Orange", L"Brown-Blue", L"Cherry", L"Speech", L"Fire", L"Grey-Blue",
         L"Lumina", L"Jet", L"CMRMap", L"Inferno", L"Viridis", L"Plasma", L"Magma", L"Rainbow", L"Rainbow2",
         L"Lumina2", L"Sinebow", L"Spectral", L"Spectral2", L"Standard", L"Temperature", L"Temperature2",
         L"Temperature3", L"Temperature4", L"Tarmelin", L"Tarmelin Video"});
    expectFactoryProfiles(objects.ambitusProfiles, L"Standard",
                          {L"SATB+Overtones by Technique", L"SATB", L"SATB+Resonances", L"SATB+Resonances+Overtones",
                           L"Standard", L"Speaking Voice Ranges", L"Planetary Tones", L"Earth Tones", L"Moon Tones",
                           L"All Planetary Tones", L"Planetary Tones (extended)"});
    EXPECT_EQ(objects.ambitusProfiles.hiddenNames, std::set<std::wstring>{L"Planetary Tones"});
    EXPECT_EQ(objects.ambitusProfiles.categoryOrder,
              (std::vector<std::wstring>{L"Speaking Voice Ranges", L"Singing Voice Ranges", L"Planetary Tones"}));
    expectFactoryProfiles(objects.ipaChartProfiles, L"it - Ferrero et al.",
                          {L"de - male", L"de - female", L"us - male", L"us - female", L"us - children",
                           L"us - Peterson & Barney", L"it - Ferrero et al.", L"ja - female", L"no vowels",
                           L"experimental"});
    EXPECT_TRUE(objects.ipaChartProfiles.profiles.at(L"no vowels").vowels.empty());
    EXPECT_EQ(objects.ipaChartProfiles.categoryAtEnd, L"Special");
    EXPECT_EQ(objects.ipaChartProfiles.categoryOrder,
              (std::vector<std::wstring>{L"German vowels", L"American vowels", L"Italian vowels", L"Japanese vowels",
                                         L"Special"}));
    expectFactoryProfiles(objects.settingsProfiles, L"Standard",
                          {L"Standard", L"Factory Settings", L"Tarmelin Log Layout", L"Tarmelin Lin Layout",
                           L"Quickstart", L"Standard Frequency Range", L"Standard Time Zoom", L"1 Minimal Toolbar",
                           L"2 Single Row Toolbar", L"3 Standard Toolbar", L"4 Full Toolbar"});
}

TEST_F(DefaultSettings, AnalysisPresetsHoldTheirValues)
{
    struct Preset
    {
        const wchar_t* name;
        double updatesPerSecond;
        int points;
        int hdPoints;
        uint32_t window;
        int windowType;
        double lowest;
        double highest;
        double clarity;
        double intensity;
        bool preferHarmonic;
    };
    const Preset presets[] = {
        {L"Singing", 12.0, 8192, 16384, 8, 0, 65.0, 1400.0, 0.25, -50.0, true},
        {L"Voice - Broadband", 300.0, 8192, 16384, 8, 0, 65.0, 1400.0, 0.25, -50.0, true},
        {L"Speech", 12.0, 8192, 16384, 8, 0, 65.0, 400.0, 0.85, -25.0, true},
        {L"Gongs / Singing Bowls", 12.0, 131072, 131072, 6, 2, 50.0, 1400.0, 0.5, -50.0, false},
    };
    for (const Preset& preset : presets) {
        SCOPED_TRACE(narrow(preset.name));
        ASSERT_TRUE(objects.analyzerProfiles.profiles.count(preset.name));
        const Options::AnalyzerData& data = objects.analyzerProfiles.profiles.at(preset.name);
        EXPECT_EQ(data.category, L"Presets");
        EXPECT_DOUBLE_EQ(data.updatesPerSecond, preset.updatesPerSecond);
        EXPECT_EQ(data.numPointsPerTransform, preset.points);
        EXPECT_EQ(data.numPointsPerHDTransform, preset.hdPoints);
        EXPECT_EQ(data.windowFunction2, preset.window);
        EXPECT_EQ(data.windowSizeType, preset.windowType);
        EXPECT_DOUBLE_EQ(data.lowestFrequency, preset.lowest);
        EXPECT_DOUBLE_EQ(data.highestFrequency, preset.highest);
        EXPECT_DOUBLE_EQ(data.minimumClarity, preset.clarity);
        EXPECT_DOUBLE_EQ(data.minimumIntensity, preset.intensity);
        EXPECT_EQ(data.preferHarmonicFundamental, preset.preferHarmonic);
        EXPECT_DOUBLE_EQ(data.colorMapTop, -20.0);
        EXPECT_DOUBLE_EQ(data.colorMapRange, 60.0);
        EXPECT_DOUBLE_EQ(data.normalizedSpectrumRange, 30.0);
        EXPECT_DOUBLE_EQ(data.pitchUpdatesPerSecond, 50.0);
        EXPECT_DOUBLE_EQ(data.pitchThreshold, 0.85);
        EXPECT_DOUBLE_EQ(data.avgPitchDuration, 0.5);
        EXPECT_DOUBLE_EQ(data.ltasDuration, 0.2);
        EXPECT_FALSE(data.calculatePeaks);
        // Absent from the presets: the code defaults.
        EXPECT_DOUBLE_EQ(data.fundamentalPeriodFactor, 3.0);
        EXPECT_DOUBLE_EQ(data.ltasTimeResolution, Options::AnalyzerData().ltasTimeResolution);
    }
}

TEST_F(DefaultSettings, ToolbarLayoutsEqualTheListedFactoryLayouts)
{
    // The listed layouts are checked item by item against the test copy in ToolbarTableTest.
    const std::wstring path = QStringLiteral(QD_TEST_DATA_DIR "/options/FactoryToolbarSchemaTable.xml").toStdWString();
    ToolbarSchemaManager listed;
    ASSERT_TRUE(listed.loadFromFile(path.c_str(), L"ToolbarSchemaTable"));
    ASSERT_EQ(objects.toolbarProfiles.profiles.size(), listed.profiles.size());
    for (const auto& [name, schema] : listed.profiles) {
        ASSERT_TRUE(objects.toolbarProfiles.profiles.count(name)) << narrow(name);
        const auto& rows = objects.toolbarProfiles.profiles.at(name).toolbar.rows;
        ASSERT_EQ(rows.size(), schema.toolbar.rows.size()) << narrow(name);
        for (std::size_t r = 0; r < rows.size(); ++r)
            EXPECT_EQ(rows[r], schema.toolbar.rows[r]) << narrow(name) << " row " << r;
    }
}

TEST_F(DefaultSettings, StandardVoiceRangesHaveWholeHertzBounds)
{
    struct Range
    {
        const wchar_t* name;
        double outerStart, innerStart, innerEnd, outerEnd;
        int32_t color;
    };
    const Range expected[] = {
        {L"Bass", 73, 87, 294, 330, 1},
        {L"Tenor", 124, 131, 494, 587, 1},
        {L"Alto", 147, 165, 784, 880, 1},
        {L"Soprano", 220, 260, 1047, 1319, 1},
        {L"Singable Overtones", 330, 392, 2349, 3520, 0},
    };
    const Options::AmbitusData& standard = objects.ambitusProfiles.profiles.at(L"Standard");
    EXPECT_EQ(standard.category, L"Singing Voice Ranges");
    EXPECT_EQ(standard.displayMode, Options::AmbitusData::RangesAsStored);
    ASSERT_EQ(standard.ranges.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(narrow(expected[i].name));
        const Options::AmbitusRange& range = standard.ranges[i];
        EXPECT_EQ(range.name, expected[i].name);
        EXPECT_DOUBLE_EQ(range.outerStart, expected[i].outerStart);
        EXPECT_DOUBLE_EQ(range.innerStart, expected[i].innerStart);
        EXPECT_DOUBLE_EQ(range.innerEnd, expected[i].innerEnd);
        EXPECT_DOUBLE_EQ(range.outerEnd, expected[i].outerEnd);
        EXPECT_EQ(range.color, expected[i].color);
    }
    for (const wchar_t* planetary : {L"Planetary Tones", L"Earth Tones", L"Moon Tones"}) {
        const Options::AmbitusData& profile = objects.ambitusProfiles.profiles.at(planetary);
        EXPECT_EQ(profile.displayMode, Options::AmbitusData::TonesFromPeriods) << narrow(planetary);
        EXPECT_DOUBLE_EQ(profile.centRadius, 25.0);
        EXPECT_TRUE(profile.repeatAllOctaves);
        for (const Options::AmbitusRange& range : profile.ranges) {
            EXPECT_EQ(range.color, Options::AmbitusRange::CustomColor);
            EXPECT_GT(range.period, 0.0) << narrow(range.name);
        }
    }
}

TEST_F(DefaultSettings, GermanMaleVowelsAreListedInOrder)
{
    const struct
    {
        const char* symbol;
        float f1, f2;
    } expected[] = {{"iː", 263, 2171}, {"yː", 302, 1722}, {"uː", 310, 854}, {"ɪ", 369, 1902},
                    {"ʏ", 373, 1543},  {"ʊ", 391, 1010},  {"eː", 348, 2126}, {"øː", 371, 1501},
                    {"oː", 383, 841},  {"ə", 517, 1447},  {"ɛ", 489, 1817},  {"ɛː", 482, 1902},
                    {"œ", 474, 1477},  {"ɔ", 537, 1074},  {"a", 694, 1372},  {"aː", 737, 1275}};
    const IPAChartData& set = objects.ipaChartProfiles.profiles.at(L"de - male");
    EXPECT_EQ(set.category, L"German vowels");
    ASSERT_EQ(set.vowels.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(set.vowels[i].symbol, QString::fromUtf8(expected[i].symbol)) << i;
        EXPECT_FLOAT_EQ(set.vowels[i].f1, expected[i].f1) << i;
        EXPECT_FLOAT_EQ(set.vowels[i].f2, expected[i].f2) << i;
    }
}

TEST_F(DefaultSettings, ListedVowelSetsHoldTheirValuesInOrder)
{
    struct Entry
    {
        const char* symbol;
        float f1, f2;
    };
    const struct
    {
        const wchar_t* name;
        std::vector<Entry> vowels;
    } sets[] = {
        {L"ja - female", {{"i", 315, 2943}, {"e", 603, 2321}, {"a", 790, 1377}, {"o", 614, 976}, {"u", 360, 1448}}},
        {L"it - Ferrero et al.",
         {{"i", 290, 2310}, {"e", 350, 2050}, {"ɛ", 490, 1950}, {"a", 780, 1430}, {"ɔ", 550, 970}, {"o", 390, 870},
          {"u", 320, 800}}},
        {L"us - male",
         {{"i", 342, 2322}, {"u", 378, 997}, {"U", 469, 1122}, {"ɪ", 427, 2034}, {"e", 476, 2089}, {"o", 497, 910},
          {"ɛ", 580, 1799}, {"ɜ", 474, 1379}, {"ʌ", 623, 1200}, {"ɔ", 652, 997}, {"æ", 588, 1952}, {"ɑ", 768, 1333}}},
    };
    for (const auto& expected : sets) {
        SCOPED_TRACE(narrow(expected.name));
        ASSERT_TRUE(objects.ipaChartProfiles.profiles.count(expected.name));
        const IPAChartData& set = objects.ipaChartProfiles.profiles.at(expected.name);
        EXPECT_TRUE(set.readOnly);
        EXPECT_TRUE(set.isDefault);
        ASSERT_EQ(set.vowels.size(), expected.vowels.size());
        for (std::size_t i = 0; i < expected.vowels.size(); ++i) {
            EXPECT_EQ(set.vowels[i].symbol, QString::fromUtf8(expected.vowels[i].symbol)) << i;
            EXPECT_FLOAT_EQ(set.vowels[i].f1, expected.vowels[i].f1) << i;
            EXPECT_FLOAT_EQ(set.vowels[i].f2, expected.vowels[i].f2) << i;
        }
    }
}

TEST_F(DefaultSettings, VowelSetsHaveTheirCategoriesAndCounts)
{
    const struct
    {
        const wchar_t* name;
        const wchar_t* category;
        std::size_t vowels;
    } sets[] = {
        {L"de - male", L"German vowels", 16},         {L"de - female", L"German vowels", 16},
        {L"us - male", L"American vowels", 12},       {L"us - female", L"American vowels", 12},
        {L"us - children", L"American vowels", 12},   {L"us - Peterson & Barney", L"American vowels", 7},
        {L"ja - female", L"Japanese vowels", 5},      {L"no vowels", L"Special", 0},
        {L"experimental", L"Special", 28},            {L"it - Ferrero et al.", L"Italian vowels", 7},
    };
    for (const auto& set : sets) {
        SCOPED_TRACE(narrow(set.name));
        ASSERT_TRUE(objects.ipaChartProfiles.profiles.count(set.name));
        const IPAChartData& data = objects.ipaChartProfiles.profiles.at(set.name);
        EXPECT_EQ(data.category, set.category);
        EXPECT_EQ(data.vowels.size(), set.vowels);
        for (const Vowel& vowel : data.vowels) {
            EXPECT_FALSE(vowel.symbol.isEmpty());
            // Every measured vowel has its first formant below its second (the experimental grid
            // places symbols, not measurements).
            if (data.category == L"Special")
                continue;
            EXPECT_GT(vowel.f1, 200.0f) << vowel.symbol.toStdString();
            EXPECT_LT(vowel.f1, vowel.f2) << vowel.symbol.toStdString();
        }
    }
    EXPECT_EQ(objects.ipaChartProfiles.profiles.at(L"no vowels").description, L"Empty vowel chart");
    EXPECT_EQ(objects.ipaChartProfiles.profiles.at(L"experimental").description,
              L"evenly spaced articulatory IPA symbols");
    EXPECT_EQ(objects.ipaChartProfiles.profiles.at(L"it - Ferrero et al.").description,
              L"after Ferrero, Magno Caldognetto, Vagges and Lavagnoli (1978)");
    // The women's set keeps the men's vowels in their order, each formant scaled up.
    const IPAChartData& male = objects.ipaChartProfiles.profiles.at(L"de - male");
    const IPAChartData& female = objects.ipaChartProfiles.profiles.at(L"de - female");
    for (std::size_t i = 0; i < male.vowels.size(); ++i) {
        EXPECT_EQ(female.vowels[i].symbol, male.vowels[i].symbol) << i;
        EXPECT_NEAR(female.vowels[i].f1 / male.vowels[i].f1, 1.175f, 0.003f) << i;
        EXPECT_NEAR(female.vowels[i].f2 / male.vowels[i].f2, 1.158f, 0.003f) << i;
    }
}

TEST_F(DefaultSettings, GivenColourMapsHoldTheirStops)
{
    const struct
    {
        const wchar_t* name;
        int interpolation;
        uint32_t rgb[5];
    } maps[] = {
        {L"Standard", ColorGradientModel::Linear, {0x060606, 0x00FF00, 0xFFFF00, 0xFF8000, 0xFF0000}},
        {L"Tarmelin Video", ColorGradientModel::Cosine, {0x0000C8, 0x00C8F0, 0xFFFF67, 0xD2735F, 0xBC2E5C}},
    };
    for (const auto& map : maps) {
        SCOPED_TRACE(narrow(map.name));
        const ColorGradientModel& model = objects.colorGradientProfiles.profiles.at(map.name);
        EXPECT_EQ(model.interpolation, map.interpolation);
        ASSERT_EQ(model.stops.size(), 5u);
        int i = 0;
        for (const GradientStop& stop : model.stops) {
            EXPECT_FLOAT_EQ(stop.pos, 0.25f * float(i));
            const uint32_t rgb = map.rgb[i];
            EXPECT_EQ(packColor(stop.r, stop.g, stop.b),
                      ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16)) << "stop " << i;
            ++i;
        }
    }
    const ColorGradientModel& sinebow = objects.colorGradientProfiles.profiles.at(L"Sinebow");
    EXPECT_TRUE(sinebow.useGenerator);
    EXPECT_EQ(sinebow.generator, 0);
    EXPECT_DOUBLE_EQ(sinebow.offset, 0.92);
    EXPECT_DOUBLE_EQ(sinebow.range, 1.0);
}

TEST_F(DefaultSettings, StandardSchemeNamesTheFactoryColoursAndBecomesTheDefaults)
{
    const ColorTable::ColorTableInstance factory(false, false);
    const FontAndColorSchema& standard = objects.fontAndColorProfiles.profiles.at(L"Standard");
    for (int entry = 0; entry < ColorTable::EntryCount; ++entry) {
        EXPECT_EQ(standard.colors.color(entry), factory.color(entry)) << entry;
        EXPECT_FLOAT_EQ(standard.colors.lineWidth(entry), factory.lineWidth(entry)) << entry;
    }
    EXPECT_TRUE(ColorTable::defaults() == standard.colors);

    // The scheme names every colour and line but six, plus six names that are no entry.
    const std::wstring text = readDefaults();
    AdvXMLParser::Parser parser;
    std::unique_ptr<AdvXMLParser::Document> document = parser.parse(text.c_str(), int(text.size()));
    ASSERT_NE(document, nullptr);
    AdvXMLParser::Element* table = document->getRootElement()->findChildElement(L"FontAndColorTable");
    AdvXMLParser::Element* scheme = table->findChildElement(L"FontAndColorSchema");
    ASSERT_EQ(scheme->findAttribute(L"name")->getValue(), L"Standard");
    std::set<int> named;
    std::set<std::wstring> unknown;
    AdvXMLParser::Element* colors = scheme->findChildElement(L"Colors");
    for (int i = 0; !colors->findChildElement(L"Color", i)->isNull(); ++i) {
        const std::wstring name = colors->findChildElement(L"Color", i)->findAttribute(L"name")->getValue();
        const int entry = ColorTable::entryOfXmlName(name);
        if (entry < 0)
            unknown.insert(name);
        else
            EXPECT_TRUE(named.insert(entry).second) << entry << " named twice";
    }
    const std::set<int> leftOut = {16, 20, 22, 78, 92, 107};
    for (int entry = 0; entry < ColorTable::EntryCount; ++entry) {
        const bool group = factory.entryFlags(entry) & ColorTable::EntryIsGroup;
        EXPECT_EQ(named.count(entry) == 1, !group && !leftOut.count(entry)) << entry;
    }
    EXPECT_EQ(unknown, (std::set<std::wstring>{L"MarkerViewBackground", L"BackgroundLine", L"Aux Row Background",
                                               L"EGGandAudioLine", L"ExportAreaFrameLine", L"WindowCornerBackground"}));
}

TEST_F(DefaultSettings, TarmelinVideoSchemeChangesOnlyTheScaleText)
{
    const FontAndColorSchema& scheme = objects.fontAndColorProfiles.profiles.at(L"Tarmelin Video");
    const FontAndColorSchema& standard = objects.fontAndColorProfiles.profiles.at(L"Standard");
    const int scaleFont = ColorTable::entryOfXmlName(L"ScaleFont");
    const int scaleTicks = ColorTable::entryOfXmlName(L"ScaleTicks");
    ASSERT_GE(scaleFont, 0);
    ASSERT_GE(scaleTicks, 0);
    for (int entry = 0; entry < ColorTable::EntryCount; ++entry) {
        if (entry == scaleFont || entry == scaleTicks)
            EXPECT_EQ(scheme.colors.color(entry), 0xC8FFFFu) << entry;
        else
            EXPECT_EQ(scheme.colors.color(entry), standard.colors.color(entry)) << entry;
    }
}

TEST_F(DefaultSettings, SettingsRecordsReadTheirFirstStartValues)
{
    const std::wstring path = ProgramObjects::defaultSettingsPath().toStdWString();
    Options::BrisantoGraphOptions options;
    ASSERT_TRUE(options.loadFromFile(path.c_str(), L"Options"));
    EXPECT_EQ(options.sliderTransparencyValue, 42);
    EXPECT_EQ(options.minSelectionSizePx, 5);
    EXPECT_EQ(options.levelMeterRange, 30);
    EXPECT_EQ(options.levelMeterUpdateFreq, 10);  // 30 is above the highest rate
    EXPECT_EQ(options.mp3PresetMode, 1u);
    EXPECT_DOUBLE_EQ(options.oggQuality, 0.6);
    EXPECT_EQ(options.vowelChartProfile, L"Steady tone");
    const auto& filters = options.defaultFormantNode().filters();
    ASSERT_EQ(filters.size(), 12u);
    const double on[] = {800, 1200, 2500, 2700, 2900, 3500};
    for (std::size_t i = 0; i < filters.size(); ++i) {
        EXPECT_EQ(filters[i].enabled, i < 6) << i;
        EXPECT_DOUBLE_EQ(filters[i].frequency, i < 6 ? on[i] : 5000.0 + 1000.0 * double(i - 6)) << i;
    }
    Options::WindowLayout layout;
    ASSERT_TRUE(layout.loadFromFile(path.c_str(), L"WindowLayout"));
    EXPECT_DOUBLE_EQ(layout.waveViewHeight2, 0.17);
    EXPECT_DOUBLE_EQ(layout.timeRulerHeight2, 0.17);
    EXPECT_EQ(layout.windowVisibility, 1447295u);

    FrequencyConverter frequencies(415.0);
    ASSERT_TRUE(frequencies.loadFromFile(path.c_str(), L"Freq"));
    EXPECT_DOUBLE_EQ(frequencies.a1Freq(), 440.0);
    EXPECT_EQ(frequencies.notation(), 1);

    LinLogConverter scale;
    ASSERT_TRUE(scale.loadFromFile(path.c_str(), L"LinLog"));
    EXPECT_EQ(scale.scaleMode(), 1);
    EXPECT_DOUBLE_EQ(scale.requiredMin(), 65.0);
    EXPECT_DOUBLE_EQ(scale.requiredMax(), 4186.0);
    EXPECT_TRUE(scale.adjustPianoKeys());
    EXPECT_EQ(scale.contentDescription(), L"C2-C8 / 65-4186 Hz; log");
}

TEST_F(DefaultSettingsDocument, DefaultSliderLayoutHasTwelveStaticSlidersOneInUse)
{
    // The embedded document's slider element and the layout file beside the program.
    const std::wstring sources[] = {ProgramObjects::defaultSettingsPath().toStdWString(),
                                    QStringLiteral(QD_DEFAULT_SLIDER_LAYOUT_FILE).toStdWString()};
    for (const std::wstring& path : sources) {
        SCOPED_TRACE(narrow(path));
        SliderData layout;
        ASSERT_TRUE(layout.loadFromFile(path.c_str(), L"SliderData"));
        EXPECT_FALSE(layout.temporal);
        EXPECT_EQ(layout.numSliders, 1);
        ASSERT_EQ(layout.activeSliders.size(), 12u);
        for (std::size_t i = 0; i < layout.activeSliders.size(); ++i) {
            EXPECT_FLOAT_EQ(layout.activeSliders[i].fundamental, 220.0f) << i;
            EXPECT_EQ(layout.activeSliders[i].numOvertones, 0) << i;
        }
        EXPECT_TRUE(layout.inactiveSliders.empty());
    }
}

TEST_F(DefaultSettings, UserDocumentWrittenAfterLoadingHoldsNoFactoryProfile)
{
    AdvXMLParser::Document document(L"Harmexa");
    AdvXMLParser::Element* root = document.getRootElement();
    objects.analyzerProfiles.writeToNode(root->addElement(objects.analyzerProfiles.elementName()));
    objects.colorGradientProfiles.writeToNode(root->addElement(objects.colorGradientProfiles.elementName()));
    objects.ambitusProfiles.writeToNode(root->addElement(objects.ambitusProfiles.elementName()));
    objects.ipaChartProfiles.writeToNode(root->addElement(objects.ipaChartProfiles.elementName()));
    for (const auto& table : root->getChildren()) {
        auto* element = static_cast<AdvXMLParser::Element*>(table.get());
        for (const auto& child : element->getChildren())
            EXPECT_TRUE(child->getName() == L"Hidden" || child->getName() == L"Unhidden")
                << narrow(element->getName()) << " wrote " << narrow(child->getName());
    }
}

// The hotkey element as written: every key text reads back unchanged, and the entries the reader
// skips are there (the record's view of it is in the hotkey table's tests). The tone generator's
// record is not part of the options library yet, so its table is checked in the document itself.
TEST_F(DefaultSettingsDocument, StandardHotkeysAreReadableKeySequences)
{
    std::unique_ptr<AdvXMLParser::Document> document = parseDefaults();
    ASSERT_NE(document, nullptr);
    AdvXMLParser::Element* table = document->getRootElement()->findChildElement(L"HotkeySchemaTable");
    EXPECT_EQ(attribute(table, L"current"), L"Standard");
    const std::vector<AdvXMLParser::Element*> schemes = childElements(table, L"HotkeySchema");
    ASSERT_EQ(schemes.size(), 1u);
    EXPECT_EQ(attribute(schemes[0], L"name"), L"Standard");
    EXPECT_EQ(attribute(schemes[0], L"readOnly"), L"true");
    EXPECT_EQ(attribute(schemes[0], L"isDefault"), L"true");
    const std::vector<AdvXMLParser::Element*> hotkeys =
        childElements(schemes[0]->findChildElement(L"Hotkeys2"), L"Hotkey");
    std::map<std::wstring, std::vector<std::wstring>> keysByName;
    int otherSystem = 0;
    for (AdvXMLParser::Element* hotkey : hotkeys) {
        const std::wstring name = attribute(hotkey, L"name");
        if (!hotkey->findAttribute(L"os")->isNull()) {
            ++otherSystem;
            continue;
        }
        EXPECT_EQ(hotkey->getAttributes().front()->getName(), L"name");
        for (std::size_t i = 1; i < hotkey->getAttributes().size(); ++i) {
            const std::wstring value = hotkey->getAttributes()[i]->getValue();
            const QKeySequence key = QKeySequence::fromString(QString::fromStdWString(value), QKeySequence::PortableText);
            EXPECT_EQ(key.count(), 1) << narrow(name) << ": " << narrow(value);
            EXPECT_EQ(key.toString(QKeySequence::PortableText).toStdWString(), value) << narrow(name);
            keysByName[name].push_back(value);
        }
    }
    EXPECT_EQ(otherSystem, 1);
    // 112 rows carry keys, and three names are no rows of the table.
    EXPECT_EQ(keysByName.size(), 115u);
    for (const wchar_t* notARow : {L"Waveform Time Scale", L"Vertical Scale", L"Horizontal Scale"})
        EXPECT_TRUE(keysByName.count(notARow)) << narrow(notARow);
    const std::map<std::wstring, std::vector<std::wstring>> sample = {
        {L"New", {L"Ctrl+N"}},           {L"Save As", {L"Ctrl+Alt+S"}},   {L"Delete selection", {L"Del"}},
        {L"Record", {L"Ctrl+Space", L"R"}}, {L"Full Screen", {L"Alt+Return"}}, {L"Rewind page", {L"PgUp"}},
        {L"Forward page", {L"PgDown"}},  {L"Options", {L"F10"}},          {L"Close all but active", {L"Ctrl+0"}},
        {L"Sliders", {L"F8"}},           {L"Deselect all Tones", {L"Ctrl+Backspace"}},
    };
    for (const auto& [name, keys] : sample)
        EXPECT_EQ(keysByName[name], keys) << narrow(name);
}

TEST_F(DefaultSettingsDocument, ImageExportCapturesTheCursorAtFullHdAndNoDataExport)
{
    std::unique_ptr<AdvXMLParser::Document> document = parseDefaults();
    ASSERT_NE(document, nullptr);
    AdvXMLParser::Element* root = document->getRootElement();
    AdvXMLParser::Element* image = root->findChildElement(L"ImageExport");
    ASSERT_FALSE(image->isNull());
    EXPECT_EQ(attribute(image, L"captureCursor"), L"true");
    EXPECT_EQ(attribute(image, L"compressionLevel"), L"70");
    EXPECT_EQ(attribute(image->findChildElement(L"lastRequestedSize"), L"cx"), L"1920");
    EXPECT_EQ(attribute(image->findChildElement(L"lastRequestedSize"), L"cy"), L"1080");
    // The data export starts from its record's own defaults.
    EXPECT_TRUE(root->findChildElement(L"DataExport")->isNull());
}

TEST_F(DefaultSettingsDocument, ToneGeneratorPresetsHaveTheirNamesAndSettings)
{
    std::unique_ptr<AdvXMLParser::Document> document = parseDefaults();
    ASSERT_NE(document, nullptr);
    AdvXMLParser::Element* table = document->getRootElement()->findChildElement(L"ToneGeneratorOptionsTable");
    EXPECT_EQ(attribute(table, L"current"), L"");
    AdvXMLParser::Element* order = table->findChildElement(L"CategoryOrder");
    ASSERT_EQ(order->getAttributes().size(), 3u);
    EXPECT_EQ(order->getAttributes()[0]->getValue(), L"Presets");
    EXPECT_EQ(order->getAttributes()[1]->getValue(), L"Basic Waveforms");
    EXPECT_EQ(order->getAttributes()[2]->getValue(), L"Singing");

    const struct
    {
        const wchar_t* name;
        const wchar_t* category;
        const wchar_t* description;
        const wchar_t* fundamentalType;
        const wchar_t* from;
        std::size_t nodes;
    } presets[] = {
        {L"Default Settings", L"Presets", L"Reset everything to standard settings", L"0", L"110.0", 0},
        {L"01 Sine Wave", L"Basic Waveforms", L"Single sine wave with no harmonics", L"0", L"220.0", 0},
        {L"02a Sawtooth Wave", L"Basic Waveforms", L"Infinite harmonics with half intensity per octave", L"0", L"220.0", 0},
        {L"02b Smooth Sawtooth Wave", L"Basic Waveforms", L"Infinite harmonics with -6 dB per overtone", L"0", L"220.0", 0},
        {L"03 Impulse Train", L"Basic Waveforms", L"All harmonics have same intensity, to simulate Vocal Fry", L"0", L"15.0", 0},
        {L"04 Square Wave", L"Basic Waveforms", L"", L"0", L"220.0", 0},
        {L"05 Stepped Intensity Scale", L"Basic Waveforms", L"Scale with 6 dB of intensity increase per step", L"2", L"110.0", 0},
        {L"Major triad", L"Singing", L"singing major triad", L"4", L"110.0", 0},
        {L"Steady tone", L"Singing", L"Continuous tone with slight vibrato", L"0", L"110.0", 0},
        {L"Minor triad (male)", L"Singing", L"singing minor triad with a male voice", L"5", L"110.0", 0},
        {L"Minor triad (female)", L"Singing", L"singing minor triad with a female voice", L"5", L"440.0", 0},
        {L"You - Oui", L"Singing", L"Moving second resonance across harmonic scale", L"0", L"220.0", 4},
        {L"Vowel Sequence", L"Singing", L"singing vowels with vibrato", L"0", L"220.0", 5},
        {L"Slow ascending pitch", L"Singing", L"ascending scale with continuous pitch", L"4", L"110.0", 0},
    };
    const std::vector<AdvXMLParser::Element*> profiles = childElements(table, L"ToneGeneratorOptions");
    ASSERT_EQ(profiles.size(), std::size(presets));
    const uint32_t colours[] = {4291585638u, 4284908748u, 4288859238u, 4291585728u, 4284927163u};
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        AdvXMLParser::Element* profile = profiles[i];
        SCOPED_TRACE(narrow(presets[i].name));
        EXPECT_EQ(attribute(profile, L"name"), presets[i].name);
        EXPECT_EQ(attribute(profile, L"category"), presets[i].category);
        EXPECT_EQ(attribute(profile, L"description"), presets[i].description);
        EXPECT_EQ(attribute(profile, L"readOnly"), L"true");
        EXPECT_EQ(attribute(profile, L"isDefault"), L"true");
        EXPECT_EQ(attribute(profile, L"fundamentalType"), presets[i].fundamentalType);
        EXPECT_EQ(attribute(profile, L"fundamentalFrom"), presets[i].from);
        EXPECT_EQ(attribute(profile, L"overwriteAll") == L"true", i == 0);
        const std::vector<AdvXMLParser::Element*> nodes =
            childElements(profile->findChildElement(L"Nodes"), L"Node");
        ASSERT_EQ(nodes.size(), presets[i].nodes);
        for (std::size_t n = 0; n < nodes.size(); ++n) {
            ResonanceNode node;
            node.readFromNode(nodes[n]);
            EXPECT_EQ(node.color, colours[n]) << n;
            // The first two formants have the default bandwidth of their frequency.
            for (std::size_t f = 0; f < 2; ++f) {
                const double hz = node.filters()[f].filterFrequency();
                EXPECT_NEAR(node.filters()[f].filterBandwidth(), hz / 61 + 42 + hz * hz / 240000, 0.5) << n;
            }
        }
    }
    // The generator's profile at first start is the "Default Settings" preset as a profile of its own.
    AdvXMLParser::Element* current = document->getRootElement()->findChildElement(L"ToneGeneratorOptions");
    ASSERT_FALSE(current->isNull());
    EXPECT_EQ(attribute(current, L"readOnly"), L"false");
    EXPECT_EQ(attribute(current, L"isDefault"), L"false");
    EXPECT_TRUE(current->findAttribute(L"name")->isNull());
    EXPECT_TRUE(current->findAttribute(L"overwriteAll")->isNull());
    for (const auto& presetAttribute : profiles[0]->getAttributes()) {
        const std::wstring& name = presetAttribute->getName();
        if (name == L"name" || name == L"readOnly" || name == L"isDefault" || name == L"overwriteAll")
            continue;
        EXPECT_EQ(attribute(current, name.c_str()), presetAttribute->getValue()) << narrow(name);
    }
    ResonanceNode currentNode;
    ResonanceNode presetNode;
    currentNode.readFromNode(current->findChildElement(L"DefaultNode"));
    presetNode.readFromNode(profiles[0]->findChildElement(L"DefaultNode"));
    ASSERT_EQ(currentNode.filters().size(), presetNode.filters().size());
    for (std::size_t f = 0; f < presetNode.filters().size(); ++f) {
        EXPECT_EQ(currentNode.filters()[f].filterEnabled(), presetNode.filters()[f].filterEnabled()) << f;
        EXPECT_DOUBLE_EQ(currentNode.filters()[f].filterFrequency(), presetNode.filters()[f].filterFrequency()) << f;
        EXPECT_DOUBLE_EQ(currentNode.filters()[f].filterBandwidth(), presetNode.filters()[f].filterBandwidth()) << f;
    }

    // The resonance filters the presets list, as frequency and bandwidth, the disabled ones last.
    const struct
    {
        std::size_t preset;
        std::vector<std::pair<double, double>> on;
        std::vector<double> off;
    } resonances[] = {
        {0, {{800, 48}, {1200, 96}, {2500, 100}, {2700, 100}, {2900, 100}, {3500, 100}, {5000, 100}, {6000, 100}, {7000, 100}},
         {8000, 9000, 10000}},
        {7, {{772, 57}, {1239, 69}, {2613, 113}, {2700, 117}, {2900, 125}}, {3500}},
        {10, {{772, 57}, {1239, 69}, {3079, 132}, {4316, 190}, {5249, 243}}, {5455}},
        {8, {{341, 48}, {705, 56}, {2500, 100}, {2700, 100}, {2900, 100}, {3500, 100}}, {5000, 6000, 7000, 8000, 9000, 10000}},
        {11, {{328, 48}, {655, 55}, {2613, 113}, {2700, 117}, {2900, 125}}, {3500}},
        {12, {{785, 57}, {2347, 103}, {2613, 113}, {2700, 117}, {2900, 125}}, {3500}},
        {13, {{573, 53}, {2165, 97}, {2500, 109}, {2700, 117}, {2900, 125}}, {3500}},
    };
    for (const auto& expected : resonances) {
        SCOPED_TRACE(narrow(presets[expected.preset].name));
        EXPECT_EQ(attribute(profiles[expected.preset], L"applyFormantFilter"), L"true");
        ResonanceNode node;
        node.readFromNode(profiles[expected.preset]->findChildElement(L"DefaultNode"));
        ASSERT_EQ(node.filters().size(), expected.on.size() + expected.off.size());
        for (std::size_t f = 0; f < node.filters().size(); ++f) {
            const Options::FilterParam& filter = node.filters()[f];
            EXPECT_EQ(filter.filterEnabled(), f < expected.on.size()) << f;
            if (f < expected.on.size()) {
                EXPECT_DOUBLE_EQ(filter.filterFrequency(), expected.on[f].first) << f;
                EXPECT_DOUBLE_EQ(filter.filterBandwidth(), expected.on[f].second) << f;
            } else {
                EXPECT_DOUBLE_EQ(filter.filterFrequency(), expected.off[f - expected.on.size()]) << f;
            }
        }
    }
}

} // namespace DefaultSettingsTesting
