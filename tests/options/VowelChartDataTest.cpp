#include "options/VowelChartData.h"

#include "TablesTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VowelChartDataTest {

using TablesTest::Written;
using TablesTest::Xml;
using TablesTest::attribute;
using TablesTest::attributeNames;
using TablesTest::childElements;

// Male German speakers: symbol, F1, F2.
const std::vector<Vowel>& germanMale()
{
    static const std::vector<Vowel> vowels = {
        {QStringLiteral("iː"), 263, 2171}, {QStringLiteral("yː"), 302, 1722}, {QStringLiteral("uː"), 310, 854},
        {QStringLiteral("ɪ"), 369, 1902},  {QStringLiteral("ʏ"), 373, 1543},  {QStringLiteral("ʊ"), 391, 1010},
        {QStringLiteral("eː"), 348, 2126}, {QStringLiteral("øː"), 371, 1501}, {QStringLiteral("oː"), 383, 841},
        {QStringLiteral("ə"), 517, 1447},  {QStringLiteral("ɛ"), 489, 1817},  {QStringLiteral("ɛː"), 482, 1902},
        {QStringLiteral("œ"), 474, 1477},  {QStringLiteral("ɔ"), 537, 1074},  {QStringLiteral("a"), 694, 1372},
        {QStringLiteral("aː"), 737, 1275},
    };
    return vowels;
}

void expectVowels(const std::vector<Vowel>& actual, const std::vector<Vowel>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].symbol, expected[i].symbol) << i;
        EXPECT_EQ(actual[i].f1, expected[i].f1) << i;
        EXPECT_EQ(actual[i].f2, expected[i].f2) << i;
    }
}

TEST(VowelChartData, SetRoundTripsWithItsFormantsInOrder)
{
    IPAChartData set;
    set.description = L"Male speakers & \"averages\"";
    set.category = L"German vowels";
    set.readOnly = true;
    set.isDefault = true;
    set.vowels = germanMale();
    set.vowels.push_back({QStringLiteral("ɑ̃"), 612.25f, 1009.5f});

    Written written(set, L"IPAChart");
    EXPECT_EQ(attributeNames(written.root()),
              (std::vector<std::wstring>{L"description", L"category", L"readOnly", L"isDefault"}));
    const auto vowels = childElements(written.root());
    ASSERT_EQ(vowels.size(), 17u);
    EXPECT_EQ(vowels[0]->getName(), L"Vowel");
    EXPECT_EQ(attributeNames(vowels[0]), (std::vector<std::wstring>{L"c", L"f1", L"f2"}));
    EXPECT_EQ(attribute(vowels[0], L"c"), L"iː");
    EXPECT_EQ(attribute(vowels[0], L"f1"), L"263.0");
    EXPECT_EQ(attribute(vowels[16], L"f1"), L"612.25");

    // Through the text form, so escaping and the symbols' characters are covered too.
    Xml xml(written.text());
    IPAChartData reread;
    reread.readFromNode(xml.root());
    EXPECT_EQ(reread.description, set.description);
    EXPECT_EQ(reread.category, set.category);
    EXPECT_TRUE(reread.readOnly);
    EXPECT_TRUE(reread.isDefault);
    expectVowels(reread.vowels, set.vowels);
}

TEST(VowelChartData, EveryChildElementIsAVowel)
{
    Xml xml(L"<IPAChart description=\"d\">"
            L"<Vowel c=\"a\" f1=\"700\" f2=\"1200\"/>"
            L"text between"
            L"<V c=\"i\" f1=\"250.5\"/>"
            L"<Anything f1=\"400\" f2=\"900\"/>"
            L"</IPAChart>");
    IPAChartData set;
    set.vowels = germanMale();
    set.readFromNode(xml.root());
    expectVowels(set.vowels, {{QStringLiteral("a"), 700, 1200}, {QStringLiteral("i"), 250.5f, 0}, {QString(), 400, 900}});
}

TEST(VowelChartData, MissingAttributesGiveEmptyTextsAndKeepTheFlags)
{
    IPAChartData set;
    set.description = L"old";
    set.category = L"old";
    set.readOnly = true;
    set.isDefault = true;
    set.vowels = germanMale();
    Xml xml(L"<IPAChart/>");
    set.readFromNode(xml.root());
    EXPECT_EQ(set.description, L"");
    EXPECT_EQ(set.category, L"");
    EXPECT_TRUE(set.readOnly);
    EXPECT_TRUE(set.isDefault);
    EXPECT_TRUE(set.vowels.empty());

    const IPAChartData fresh;
    EXPECT_FALSE(fresh.readOnly);
    EXPECT_FALSE(fresh.isDefault);
    EXPECT_TRUE(fresh.vowels.empty());
}

TEST(VowelChartData, SetsFormProfilesOfTheVowelTable)
{
    Xml xml(L"<IPAChartTable current=\"de - male\" categoryAtEnd=\"Special\">"
            L"<IPAChart name=\"no vowels\" description=\"Empty vowel chart\" category=\"Special\" readOnly=\"true\" isDefault=\"true\"/>"
            L"<IPAChart name=\"de - male\" category=\"German vowels\" readOnly=\"true\" isDefault=\"true\">"
            L"<Vowel c=\"a\" f1=\"694\" f2=\"1372\"/></IPAChart>"
            L"</IPAChartTable>");
    IPAChartSchemaManager manager;
    EXPECT_EQ(manager.elementName(), L"IPAChartTable");
    manager.readFromNode(xml.root());
    EXPECT_EQ(manager.categoryAtEnd, L"Special");
    ASSERT_NE(manager.currentSchema, nullptr);
    EXPECT_EQ(manager.currentName, L"de - male");
    EXPECT_EQ(manager.currentSchema->vowels.size(), 1u);
    EXPECT_TRUE(manager.profiles.at(L"no vowels").vowels.empty());
    EXPECT_EQ(manager.profiles.at(L"no vowels").description, L"Empty vowel chart");

    // Factory sets never reach the user's file; a user's set does.
    IPAChartData mine = *manager.currentSchema;
    mine.vowels.push_back({QStringLiteral("y"), 300, 1700});
    ASSERT_TRUE(manager.addSchema(L"Mine", mine, false));
    Written written(manager, L"IPAChartTable");
    const auto sets = childElements(written.root());
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(attribute(sets[0], L"name"), L"Mine");
    EXPECT_EQ(childElements(sets[0]).size(), 2u);
}

} // namespace VowelChartDataTest
