// The colour-map profiles as the settings documents hold them: the factory maps of the embedded
// defaults, what the user's settings file gets of them, a round trip of a user's map through that
// file, and the built-in "Standard" of a document without maps.
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"
#include "options-gui/ProgramObjects.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ColorMapProfilesTestDetail {

using ColorMaps = SchemaManager<ColorGradientModel, IsNotCategorized, TranslateNames>;

// Builds an empty document whose root carries the maps' own element name, lets the maps fill that
// root and returns it as text. Line breaks are switched off so that the tests can compare the
// result with one literal string.
std::wstring written(ColorMaps& maps)
{
    AdvXMLParser::Document document(maps.elementName());
    maps.writeToNode(document.getRootElement());
    return AdvXMLParser::writeToString(*document.getRootElement(), nullptr, AdvXMLParser::XmlWriter::NoLineBreaks);
}

// Reads a user's table over the maps, as the start-up overlays the user's settings.
void overlay(ColorMaps& maps, const std::wstring& table)
{
    // The flag is global and has to be on while the table is read. It is cleared before the result
    // is checked, because a failing ASSERT_TRUE returns at once and would leave it on for the
    // tests that follow.
    userSettingsOverlay = true;
    const bool loaded = maps.loadFromString(table.c_str(), nullptr, 0);
    userSettingsOverlay = false;
    ASSERT_TRUE(loaded);
}

// Packs the stop colours in stop order. Positions, gamma and interpolation are not part of the
// result, so tests that care about them compare them separately.
std::vector<uint32_t> stopColours(const ColorGradientModel& map)
{
    std::vector<uint32_t> colours;
    for (const GradientStop& stop : map.stops)
        colours.push_back(packColor(stop.r, stop.g, stop.b));
    return colours;
}

class ColorMapProfiles : public ::testing::Test
{
protected:
    // A fresh set of objects for each test, so edits in one test do not reach another. If the
    // defaults do not load, the test body is not run.
    void SetUp() override { ASSERT_TRUE(objects.loadDefaultSettings()); }
    ProgramObjects objects;
};

TEST_F(ColorMapProfiles, UnchangedFactoryMapsWriteOnlyTheCurrentName)
{
    EXPECT_EQ(written(objects.colorGradientProfiles), L"<ColorGradientTable current=\"Tarmelin Video\"/>");
}

TEST_F(ColorMapProfiles, AUsersMapGoesThroughTheSettingsFileAndBack)
{
    ColorMaps& maps = objects.colorGradientProfiles;
    // A copy: the edits below leave the factory map in the table as it was, which the comparison
    // near the end of the test relies on.
    ColorGradientModel edited = maps.profiles.at(L"Standard");
    edited.stops.front().setColor(0x123456);
    edited.gamma = 0.8;
    edited.interpolation = ColorGradientModel::Cosine;
    // The name is already taken, so the map is stored under "Standard1" and becomes the current
    // one.
    ASSERT_TRUE(maps.addSchema(L"Standard", edited, false));
    ASSERT_EQ(maps.currentName, L"Standard1");
    const std::wstring table = written(maps);
    EXPECT_EQ(table.find(L"name=\"Standard\""), std::wstring::npos) << "the factory map is not written";
    EXPECT_NE(table.find(L"<ColorGradient name=\"Standard1\""), std::wstring::npos);

    // A second set of objects plays the next program start: first the defaults, then the user's
    // table over them.
    ProgramObjects next;
    ASSERT_TRUE(next.loadDefaultSettings());
    overlay(next.colorGradientProfiles, table);
    const ColorMaps& read = next.colorGradientProfiles;
    EXPECT_EQ(read.currentName, L"Standard1");
    ASSERT_TRUE(read.profiles.count(L"Standard1"));
    const ColorGradientModel& back = read.profiles.at(L"Standard1");
    EXPECT_EQ(stopColours(back), stopColours(edited));
    EXPECT_DOUBLE_EQ(back.gamma, 0.8);
    EXPECT_EQ(back.interpolation, ColorGradientModel::Cosine);
    EXPECT_FALSE(back.readOnly);
    EXPECT_FALSE(back.isDefault);
    EXPECT_EQ(stopColours(read.profiles.at(L"Standard")), stopColours(maps.profiles.at(L"Standard")))
        << "the factory map is as it was";
    // Writing what was read must give the same text again, so nothing that the file holds is lost
    // or added on the way.
    EXPECT_EQ(written(next.colorGradientProfiles), table);
}

TEST_F(ColorMapProfiles, AUserFileCannotReplaceAFactoryMapOrSelectAHiddenOne)
{
    ColorMaps& maps = objects.colorGradientProfiles;
    const std::vector<uint32_t> factory = stopColours(maps.profiles.at(L"Fire"));
    // The table tries three things with one factory map: to replace it by a map with a single stop
    // that calls itself a default, to hide it, and to make it current. Its stops must stay, and
    // the current name must remain that of the defaults.
    overlay(maps, L"<ColorGradientTable releaseVersion=\"7\" current=\"Fire\">"
                  L"<ColorGradient name=\"Fire\" isDefault=\"true\"><Sliders><Slider pos=\"0\" color=\"255\"/></Sliders></ColorGradient>"
                  L"<Hidden h0=\"Fire\"/></ColorGradientTable>");
    EXPECT_EQ(stopColours(maps.profiles.at(L"Fire")), factory);
    EXPECT_EQ(maps.currentName, L"Tarmelin Video") << "a hidden map is not made current";
}

TEST_F(ColorMapProfiles, ADocumentWithoutMapsGivesTheBuiltInStandard)
{
    // A table on its own, without the defaults the fixture loads, so the one profile found
    // afterwards can only come from reading the empty element.
    ColorMaps maps;
    ASSERT_TRUE(maps.loadFromString(L"<ColorGradientTable/>", nullptr, 0));
    ASSERT_EQ(maps.profiles.size(), 1u);
    EXPECT_EQ(maps.currentName, L"Standard");
    ASSERT_NE(maps.currentSchema, nullptr);
    EXPECT_TRUE(maps.currentSchema->readOnly);
    EXPECT_EQ(stopColours(*maps.currentSchema),
              (std::vector<uint32_t>{0, 0, 16711680, 65280, 65535, 33023, 255}));
    std::vector<float> positions;
    for (const GradientStop& stop : maps.currentSchema->stops)
        positions.push_back(stop.pos);
    // Going down from 1.0 each position is half the one before, as far as 1/32, and then comes 0.
    // These values are exact in a float, so they can be compared without a tolerance.
    EXPECT_EQ(positions, (std::vector<float>{0.0f, 0.03125f, 0.0625f, 0.125f, 0.25f, 0.5f, 1.0f}));
}

} // namespace ColorMapProfilesTestDetail
