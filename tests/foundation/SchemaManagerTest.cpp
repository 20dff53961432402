// The profile manager: merging factory and user profiles, hidden names, the current profile,
// writing back, and the editing operations.
#include "foundation/SchemaManager.h"

#include <gtest/gtest.h>

namespace
{

class ManagedVoice : public SchemaBase
{
public:
    ManagedVoice() { setDefaults(); }
    void setDefaults() { pitch = 440; }
    std::wstring elementName() const override { return L"Voice"; }
    void readFromNode(AdvXMLParser::Element* element) override
    {
        SchemaBase::readFromNode(element);
        readIntAttribute(pitch, element->findAttribute(L"pitch"));
    }
    void writeToNode(AdvXMLParser::Element* element) override
    {
        SchemaBase::writeToNode(element);
        setXmlInt(element->getOrAddAttribute(L"pitch"), pitch);
    }
    int32_t pitch = 0;
};

// A record without isVisible whose table element is not its element name plus "Table".
class ManagedScheme : public LoadableFromXML
{
public:
    static std::wstring schemaTableElement() { return L"SchemeList"; }
    std::wstring elementName() const override { return L"Scheme"; }
    void readFromNode(AdvXMLParser::Element* element) override { readIntAttribute(level, element->findAttribute(L"level")); }
    void writeToNode(AdvXMLParser::Element* element) override { setXmlInt(element->getOrAddAttribute(L"level"), level); }
    bool readOnly = false;
    bool isDefault = false;
    int32_t level = 1;
};

using ManagedVoiceManager = SchemaManager<ManagedVoice, IsCategorized, TranslateNames>;
using ManagedSchemeManager = SchemaManager<ManagedScheme, IsNotCategorized, TranslateNames>;

const wchar_t* const kVoiceDefaults =
    L"<VoiceTable current=\"Bass\" categoryAtEnd=\"Other\">"
    L"  <Voice name=\"Bass\" isDefault=\"true\" readOnly=\"true\" pitch=\"100\" category=\"Low\"/>"
    L"  <Voice name=\"Alto\" isDefault=\"true\" readOnly=\"true\" pitch=\"300\"/>"
    L"  <Voice name=\"Secret\" isDefault=\"true\" pitch=\"1\"/>"
    L"  <Voice name=\"Gone\" isDefault=\"true\" isVisible=\"false\" pitch=\"2\"/>"
    L"  <Hidden w0=\"Secret\" w1=\"Alto\"/>"
    L"  <CategoryOrder w0=\"Low\" w1=\"High\"/>"
    L"  <Unrelated name=\"x\"/>"
    L"</VoiceTable>";

// Loads the defaults, then (when given) a user table in the overlay, as the start-up does.
void loadVoiceDefaultsAndUser(ManagedVoiceManager& manager, const wchar_t* user)
{
    ASSERT_TRUE(manager.loadFromString(kVoiceDefaults, nullptr, 0));
    if (user) {
        userSettingsOverlay = true;
        const bool loaded = manager.loadFromString(user, nullptr, 0);
        userSettingsOverlay = false;
        ASSERT_TRUE(loaded);
    }
}

std::vector<std::wstring> profileNamesOf(const ManagedVoiceManager& manager)
{
    std::vector<std::wstring> names;
    for (const auto& entry : manager.profiles)
        names.push_back(entry.first);
    return names;
}

std::wstring writtenTable(ManagedVoiceManager& manager)
{
    AdvXMLParser::Document document(manager.elementName());
    manager.writeToNode(document.getRootElement());
    return AdvXMLParser::writeToString(*document.getRootElement(), nullptr, AdvXMLParser::XmlWriter::NoLineBreaks);
}

void expectCurrentConsistent(const ManagedVoiceManager& manager)
{
    auto it = manager.profiles.find(manager.currentName);
    if (it == manager.profiles.end())
        EXPECT_EQ(manager.currentSchema, nullptr);
    else
        EXPECT_EQ(manager.currentSchema, &it->second);
}

} // namespace

TEST(SchemaManager, DefaultsLoadFactoryProfilesHiddenNamesAndOrder)
{
    ManagedVoiceManager manager;
    loadVoiceDefaultsAndUser(manager, nullptr);
    EXPECT_EQ(manager.elementName(), L"VoiceTable");
    EXPECT_EQ(profileNamesOf(manager), (std::vector<std::wstring>{L"Alto", L"Bass", L"Secret"}));
    EXPECT_EQ(manager.factoryProfileNames, (std::vector<std::wstring>{L"Bass", L"Alto", L"Secret"}));
    EXPECT_EQ(manager.hiddenNames, (std::set<std::wstring>{L"Alto", L"Secret"}));
    EXPECT_EQ(manager.categoryOrder, (std::vector<std::wstring>{L"Low", L"High"}));
    EXPECT_EQ(manager.categoryAtEnd, L"Other");
    EXPECT_EQ(manager.currentName, L"Bass");
    EXPECT_EQ(manager.profiles.at(L"Bass").category, L"Low");
    EXPECT_EQ(manager.displayNames.at(L"Bass"), L"Bass");
    expectCurrentConsistent(manager);
}

TEST(SchemaManager, UserOverlayMergeTable)
{
    struct Case
    {
        const char* what;
        const wchar_t* user;
        std::vector<std::wstring> names;
        int bassPitch;
        bool bassIsFactory;
        std::wstring current;
    };
    const Case cases[] = {
        {"release 2 profile named like a factory one replaces it",
         L"<VoiceTable releaseVersion=\"2\" current=\"Bass\"><Voice name=\"Bass\" pitch=\"111\"/></VoiceTable>",
         {L"Alto", L"Bass", L"Secret"}, 111, false, L"Bass"},
        {"release 1 skips names that are known already",
         L"<VoiceTable releaseVersion=\"1\" current=\"Bass\"><Voice name=\"Bass\" pitch=\"111\"/><Voice name=\"Mine\"/></VoiceTable>",
         {L"Alto", L"Bass", L"Mine", L"Secret"}, 100, true, L"Bass"},
        {"a factory profile in the user file is ignored",
         L"<VoiceTable releaseVersion=\"7\" current=\"Bass\"><Voice name=\"Bass\" isDefault=\"true\" pitch=\"111\"/></VoiceTable>",
         {L"Alto", L"Bass", L"Secret"}, 100, true, L"Bass"},
        {"an invisible profile never enters",
         L"<VoiceTable current=\"Tenor\"><Voice name=\"Tenor\" isVisible=\"false\"/></VoiceTable>",
         {L"Alto", L"Bass", L"Secret"}, 100, true, L"Bass"},
        {"a hidden current name is not selected",
         L"<VoiceTable current=\"Secret\"><Voice name=\"Mine\"/></VoiceTable>",
         {L"Alto", L"Bass", L"Mine", L"Secret"}, 100, true, L"Bass"},
        {"an unknown current name keeps the current profile",
         L"<VoiceTable current=\"Nobody\"/>",
         {L"Alto", L"Bass", L"Secret"}, 100, true, L"Bass"},
        {"an unhidden current name is selected",
         L"<VoiceTable current=\"Secret\"><Unhidden h0=\"Secret\"/></VoiceTable>",
         {L"Alto", L"Bass", L"Secret"}, 100, true, L"Secret"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ManagedVoiceManager manager;
        loadVoiceDefaultsAndUser(manager, c.user);
        EXPECT_EQ(profileNamesOf(manager), c.names);
        EXPECT_EQ(manager.profiles.at(L"Bass").pitch, c.bassPitch);
        EXPECT_EQ(manager.profiles.at(L"Bass").isDefault, c.bassIsFactory);
        EXPECT_EQ(manager.currentName, c.current);
        // The overlay keeps what the defaults loaded.
        EXPECT_EQ(manager.categoryAtEnd, L"Other");
        EXPECT_EQ(manager.categoryOrder.size(), 2u);
        expectCurrentConsistent(manager);
    }
}

TEST(SchemaManager, CurrentNameThatIsHiddenFallsBackToTheFirstProfile)
{
    ManagedVoiceManager manager;
    ASSERT_TRUE(manager.loadFromString(
        L"<VoiceTable current=\"Zed\"><Voice name=\"Zed\"/><Voice name=\"Mid\"/><Hidden a=\"Zed\"/></VoiceTable>", nullptr, 0));
    EXPECT_EQ(manager.currentName, L"Mid");
    expectCurrentConsistent(manager);
}

TEST(SchemaManager, EmptyDefaultsGetAReadOnlyStandardButTheOverlayDoesNot)
{
    ManagedVoiceManager manager;
    ASSERT_TRUE(manager.loadFromString(L"<VoiceTable/>", nullptr, 0));
    ASSERT_EQ(profileNamesOf(manager), std::vector<std::wstring>{L"Standard"});
    EXPECT_TRUE(manager.profiles.at(L"Standard").readOnly);
    EXPECT_EQ(manager.profiles.at(L"Standard").pitch, 440);
    EXPECT_EQ(manager.currentName, L"Standard");
    expectCurrentConsistent(manager);

    ManagedVoiceManager overlaid;
    userSettingsOverlay = true;
    ASSERT_TRUE(overlaid.loadFromString(L"<VoiceTable/>", nullptr, 0));
    userSettingsOverlay = false;
    EXPECT_TRUE(overlaid.profiles.empty());
    EXPECT_EQ(overlaid.currentSchema, nullptr);
    EXPECT_EQ(overlaid.currentName, L"");
}

TEST(SchemaManager, WritingBackGivesOnlyTheUsersProfiles)
{
    ManagedVoiceManager manager;
    loadVoiceDefaultsAndUser(manager,
                        L"<VoiceTable releaseVersion=\"7\" current=\"Mine\"><Voice name=\"Mine\" pitch=\"5\" description=\"x &amp; y\"/>"
                        L"<Voice name=\"Bass\" pitch=\"111\"/><Unhidden h0=\"Alto\"/></VoiceTable>");
    EXPECT_EQ(manager.hiddenNames, std::set<std::wstring>{L"Secret"});
    EXPECT_EQ(writtenTable(manager),
              L"<VoiceTable current=\"Mine\">"
              L"<Voice name=\"Bass\" pitch=\"111\"/>"
              L"<Voice name=\"Mine\" description=\"x &amp; y\" pitch=\"5\"/>"
              L"<Hidden h0=\"Secret\"/>"
              L"<Unhidden h0=\"Alto\"/>"
              L"</VoiceTable>");

    // The unhidden names survive the next start's defaults, which hide Alto again.
    loadVoiceDefaultsAndUser(manager, nullptr);
    EXPECT_EQ(manager.hiddenNames, std::set<std::wstring>{L"Secret"});
    EXPECT_EQ(manager.unhiddenNames, std::set<std::wstring>{L"Alto"});

    ManagedVoiceManager empty;
    EXPECT_EQ(writtenTable(empty), L"<VoiceTable current=\"\"/>");
}

TEST(SchemaManager, MakeUniqueNameTable)
{
    ManagedVoiceManager manager;
    for (const wchar_t* name : {L"Name", L"Name1", L"Name 09", L"A1", L"Take5", L"7"})
        manager.profiles[name];
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"Name", L"Name2"}, {L"Name 09", L"Name 10"}, {L"A1", L"A2"}, {L"Take5", L"Take6"},
        {L"Free9", L"Free9"}, {L"7", L"8"}, {L"Name1", L"Name2"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(manager.makeUniqueName(input), expected) << testing::PrintToString(std::wstring(input));
}

TEST(SchemaManager, AddRenameAndDeleteKeepTheCurrentProfileValid)
{
    ManagedVoiceManager manager;
    loadVoiceDefaultsAndUser(manager, nullptr);
    ManagedVoice voice;
    voice.pitch = 7;
    voice.readOnly = true;
    EXPECT_FALSE(manager.addSchema(L"", voice, true));
    // A factory profile is never replaced; the copy gets a numbered name and loses the flags.
    EXPECT_TRUE(manager.addSchema(L"Bass", voice, true));
    EXPECT_EQ(manager.currentName, L"Bass1");
    EXPECT_EQ(manager.profiles.at(L"Bass").pitch, 100);
    EXPECT_FALSE(manager.currentSchema->readOnly);
    EXPECT_FALSE(manager.currentSchema->isDefault);
    // Adding the current profile to itself.
    EXPECT_TRUE(manager.addSchema(L"Bass1", *manager.currentSchema, true));
    EXPECT_EQ(manager.currentName, L"Bass1");
    EXPECT_EQ(manager.currentSchema->pitch, 7);
    // Without overwrite an existing user profile is not replaced either.
    EXPECT_TRUE(manager.addSchema(L"Bass1", voice, false));
    EXPECT_EQ(manager.currentName, L"Bass2");

    EXPECT_TRUE(manager.renameCurrentSchema(L"Bass2"));
    EXPECT_EQ(manager.currentName, L"Bass2");
    EXPECT_TRUE(manager.renameCurrentSchema(L"Bass1"));
    EXPECT_EQ(manager.currentName, L"Bass3");
    EXPECT_EQ(manager.profiles.count(L"Bass2"), 0u);
    EXPECT_EQ(manager.profiles.count(L"Bass1"), 1u);
    expectCurrentConsistent(manager);

    manager.selectSchema(L"Bass");
    EXPECT_FALSE(manager.renameCurrentSchema(L"Other"));
    EXPECT_FALSE(manager.deleteCurrentSchema(true));
    EXPECT_FALSE(manager.selectSchema(L"Unknown"));
    EXPECT_FALSE(manager.selectSchema(L"Bass"));
    EXPECT_TRUE(manager.selectSchema(L"Bass3"));
}

TEST(SchemaManager, DeletingSelectsTheNeighbour)
{
    ManagedVoiceManager manager;
    for (const wchar_t* name : {L"A", L"B", L"C"})
        manager.profiles[name];
    manager.selectSchema(L"A");
    EXPECT_TRUE(manager.deleteCurrentSchema(false));
    EXPECT_EQ(manager.currentName, L"B");
    manager.selectSchema(L"C");
    EXPECT_TRUE(manager.deleteCurrentSchema(false));
    EXPECT_EQ(manager.currentName, L"B");
    EXPECT_FALSE(manager.deleteCurrentSchema(false));
    EXPECT_TRUE(manager.deleteCurrentSchema(true));
    EXPECT_TRUE(manager.profiles.empty());
    EXPECT_EQ(manager.currentName, L"");
    EXPECT_EQ(manager.currentSchema, nullptr);
}

TEST(SchemaManager, CopiesPointIntoTheirOwnTable)
{
    ManagedVoiceManager manager;
    loadVoiceDefaultsAndUser(manager, nullptr);
    manager.uncategorizedLabel = L"Uncategorized";
    ManagedVoiceManager copy(manager);
    EXPECT_EQ(copy.currentName, L"Bass");
    EXPECT_EQ(copy.currentSchema, &copy.profiles.at(L"Bass"));
    EXPECT_EQ(copy.uncategorizedLabel, L"");
    EXPECT_EQ(copy.factoryProfileNames, manager.factoryProfileNames);

    ManagedVoiceManager assigned;
    assigned = manager;
    EXPECT_EQ(assigned.currentSchema, &assigned.profiles.at(L"Bass"));
    // Assigned to itself through a reference, as real code reaches it (a direct one is flagged).
    const ManagedVoiceManager& same = assigned;
    assigned = same;
    EXPECT_EQ(assigned.currentSchema, &assigned.profiles.at(L"Bass"));
}

TEST(SchemaManager, RecordsWithoutVisibilityAndOwnTableNames)
{
    ManagedSchemeManager manager;
    EXPECT_EQ(manager.elementName(), L"SchemeList");
    ASSERT_TRUE(manager.loadFromString(
        L"<SchemeList current=\"Dark\"><Scheme name=\"Dark\" level=\"3\"/><Scheme name=\"Light\"/></SchemeList>", nullptr, 0));
    EXPECT_EQ(manager.currentSchema->level, 3);
    EXPECT_EQ(manager.profiles.size(), 2u);
}
