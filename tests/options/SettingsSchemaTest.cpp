// Settings documents that keep what they read, and the settings profiles stored in them.
#include "foundation/XmlDocument.h"
#include "foundation/XmlParser.h"
#include "foundation/XmlWriter.h"
#include "options-gui/HotkeyTable.h"
#include "options/LinLogConverter.h"
#include "options/Profile.h"
#include "options-gui/ProgramObjects.h"
#include "options/SettingsSchema.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <map>
#include <set>
#include <string>

namespace SettingsSchemaTesting
{
// A part with one number; it notes the release version in force when it was last read.
class NumberPart : public LoadableFromXML
{
public:
    // The name given here is the element under which a profile looks for the part in its document,
    // so each test picks it to match its XML.
    NumberPart(std::wstring name, int initial) : element(std::move(name)), value(initial) {}
    void readFromNode(AdvXMLParser::Element* node) override
    {
        readIntAttribute(value, node->findAttribute(L"value"));
        // The version is a global set by whoever loads the document. Noting it at this moment
        // shows which format rules the part would have been read by.
        versionWhenRead = loadedReleaseVersion.load();
        ++reads;
    }
    // An attribute already present is overwritten, so storing a part twice does not add a second
    // one.
    void writeToNode(AdvXMLParser::Element* node) override { setXmlInt(node->getOrAddAttribute(L"value"), value); }
    std::wstring elementName() const override { return element; }
    std::wstring contentDescription() const override { return L"n=" + std::to_wstring(value); }

    std::wstring element;
    int32_t value;
    // -1 means the part was never read, which no version used in these tests can be mistaken for.
    int versionWhenRead = -1;
    int reads = 0;
};

// A plain substring search, so the tests pass fragments with their delimiters: "<C " with the
// space matches an element C with attributes, but not one whose name merely begins with C.
bool contains(const std::wstring& text, const std::wstring& part)
{
    return text.find(part) != std::wstring::npos;
}

std::string narrow(const std::wstring& text)
{
    return QString::fromStdWString(text).toStdString();
}

// Reads a record from the root of a document text.
template <class Record>
void readFrom(Record& record, const std::wstring& text)
{
    // The parsed document is destroyed on return, so a record that needs its elements later has to
    // keep its own copy. A failed assertion leaves only this helper, and the calling test goes on.
    AdvXMLParser::Parser parser;
    std::unique_ptr<AdvXMLParser::Document> document = parser.parse(text.c_str(), int(text.size()));
    ASSERT_NE(document, nullptr);
    record.readFromNode(document->getRootElement());
}

// The user-overlay flag for the length of a scope.
struct OverlayScope
{
    // The flag is global and the destructor sets it to false whatever it was before, so these
    // scopes are not meant to be nested.
    OverlayScope() { userSettingsOverlay.store(true); }
    ~OverlayScope() { userSettingsOverlay.store(false); }
};
} // namespace SettingsSchemaTesting

using SettingsSchemaTesting::contains;
using SettingsSchemaTesting::NumberPart;
using SettingsSchemaTesting::readFrom;

// A is never registered, yet it must survive loading and storing. B is registered and present, C
// registered but absent, which gives the three cases the test follows through one profile.
TEST(ProfileDocument, KeepsUnreadElementsAndAppliesOnlyWhatItHolds)
{
    NumberPart b(L"B", 1);
    NumberPart c(L"C", 2);
    Profile profile(false);
    profile.registerPart(&b);
    profile.registerPart(&c);
    ASSERT_TRUE(profile.loadFromString(L"<Harmexa><A keep=\"yes\"/><B value=\"5\"/></Harmexa>"));
    EXPECT_EQ(b.reads, 0) << "a profile that does not apply while reading only keeps the document";
    EXPECT_TRUE(profile.isPartPresent(L"A"));
    EXPECT_TRUE(profile.isPartPresent(L"B"));
    EXPECT_FALSE(profile.isPartPresent(L"C"));

    // Only B is read: C has no element in the document, so its read count stays 0 and it keeps its
    // own value.
    profile.loadParts(false);
    EXPECT_EQ(b.value, 5);
    EXPECT_EQ(c.reads, 0);

    // Both live values change, but with false as the first argument storeParts() updates only
    // elements the document already has. The later call with true adds C as well.
    b.value = 8;
    c.value = 9;
    profile.storeParts(false, false);
    std::wstring text;
    profile.toXmlText(text, true);
    EXPECT_TRUE(contains(text, L"<A keep=\"yes\"")) << SettingsSchemaTesting::narrow(text);
    EXPECT_TRUE(contains(text, L"<B value=\"8\""));
    EXPECT_FALSE(contains(text, L"<C ")) << "only the parts the document held are stored";
    // The loaded text stated no version; the written one carries the current one.
    EXPECT_TRUE(contains(text, L"releaseVersion=\"7\""));

    profile.storeParts(true, false);
    profile.toXmlText(text, false);
    EXPECT_TRUE(contains(text, L"<C value=\"9\""));
}

// The first half starts from a root with no attributes at all and expects each of them to be
// written empty. The second half sets some of them and reads them back into a fresh profile.
TEST(ProfileDocument, RootFieldsRoundTripAndAreAddedWhenMissing)
{
    Profile profile(false);
    ASSERT_TRUE(profile.loadFromString(L"<Harmexa><X/></Harmexa>"));
    std::wstring text;
    profile.toXmlText(text, false);
    for (const wchar_t* attribute : {L"name=\"\"", L"tag=\"\"", L"category=\"\"", L"description=\"\"", L"included=\"\""})
        EXPECT_TRUE(contains(text, attribute)) << SettingsSchemaTesting::narrow(attribute);
    EXPECT_FALSE(contains(text, L"ContentDescription"));

    profile.name = L"Mine";
    profile.included = 3;
    profile.contentDescriptions[1] = L"10.0s";
    profile.toXmlText(text, false);
    Profile again(false);
    ASSERT_TRUE(again.loadFromString(text.c_str()));
    EXPECT_EQ(again.name, L"Mine");
    EXPECT_EQ(again.included, 3);
    // One text was set, but the list comes back with all 18 places, one for each category, so it
    // can be indexed by category number.
    ASSERT_EQ(again.contentDescriptions.size(), 18u);
    EXPECT_EQ(again.contentDescriptions[1], L"10.0s");
    EXPECT_TRUE(again.contentDescriptions[0].empty());

    // An empty "included" keeps the mask read before.
    ASSERT_TRUE(again.loadFromString(L"<Harmexa included=\"\"/>"));
    // The mask is still 3 from the document before, since an empty attribute does not count as 0.
    EXPECT_EQ(again.included, 3);
}

// Documents made from parts carry no version of their own; their parts must not be read by the
// rules of the oldest format.
TEST(ProfileDocument, StoredDocumentsAreReadBackAsTheCurrentVersion)
{
    NumberPart part(L"P", 4);
    Profile profile(false);
    profile.registerPart(&part);
    profile.storeParts(true, true);
    // The global is set to 0 so that a value left over from earlier work cannot satisfy the check.
    // loadParts() has to put the right version in force itself.
    loadedReleaseVersion.store(0);
    profile.loadParts(true);
    EXPECT_EQ(part.versionWhenRead, kSettingsReleaseVersion);

    ASSERT_TRUE(profile.loadFromString(L"<Harmexa releaseVersion=\"2\"><P value=\"1\"/></Harmexa>"));
    profile.loadParts(false);
    EXPECT_EQ(part.versionWhenRead, 2) << "a stated version is honoured";
}

TEST(ProfileDocument, OnlySettingsDocumentsAndProfilesAreRead)
{
    NumberPart part(L"P", 1);
    // Built without an argument, this profile applies its parts while it loads, so part.value
    // changes with no call to loadParts().
    Profile profile;
    profile.registerPart(&part);
    EXPECT_TRUE(profile.loadFromString(L"<Profile><P value=\"2\"/></Profile>"));
    EXPECT_EQ(part.value, 2);
    // The exception is caught by hand because its message is examined: it must name the root
    // element that was refused. Reaching the line after the load is itself a failure.
    try {
        profile.loadFromString(L"<Other><P value=\"3\"/></Other>");
        ADD_FAILURE() << "a document of another kind was read";
    } catch (const InvalidXMLException& error) {
        EXPECT_NE(error.getMessage().find(L"Other"), std::wstring::npos) << SettingsSchemaTesting::narrow(error.getMessage());
    }
    EXPECT_EQ(part.value, 2) << "no part is touched";
    // Version 8 is one above the 7 that documents are written with. The refusal has to come before
    // any part is read, so the value stays 2.
    EXPECT_THROW(profile.loadFromString(L"<Harmexa releaseVersion=\"8\"><P value=\"4\"/></Harmexa>"),
                 InvalidXMLException);
    EXPECT_EQ(part.value, 2);
}

// Writing fills only an element without children. The first target already holds Old and gets no
// A; the second is empty and gets it. A missing child is returned as a null element, not as a null
// pointer, hence the isNull() calls.
TEST(ProfileDocument, WritingIntoAnElementWithChildrenLeavesItAlone)
{
    Profile profile(false);
    ASSERT_TRUE(profile.loadFromString(L"<Harmexa><A/></Harmexa>"));
    AdvXMLParser::Document target(L"T");
    target.getRootElement()->addElement(L"Old");
    profile.writeToNode(target.getRootElement());
    EXPECT_TRUE(target.getRootElement()->findChildElement(L"A")->isNull());
    AdvXMLParser::Document empty(L"T");
    profile.writeToNode(empty.getRootElement());
    EXPECT_FALSE(empty.getRootElement()->findChildElement(L"A")->isNull());
}

// Fills a schema, saves it and reads the text into a second one. The included value is a bit mask:
// 1 has only bit 0 set, so recording the part as category 0 succeeds and as category 1 is refused.
TEST(SettingsSchemaRecord, WritesAndReadsEveryField)
{
    NumberPart part(L"LinLog", 12);
    SettingsSchema schema;
    schema.readOnly = true;
    schema.isVisible = true;
    schema.type = SettingsSchema::LayoutType;
    schema.included = 1;
    schema.category = L"Window Layouts";
    schema.description = L"first line\nsecond line";
    schema.tag = L"{0000}";
    ASSERT_TRUE(schema.recordPart(0, &part));
    EXPECT_FALSE(schema.recordPart(1, &part)) << "category 1 is not included";
    // With no earlier text to compare against, the refresh counts as a change and replaces the
    // placeholder tag. The new tag is what must survive the round trip.
    schema.refreshFromParts(nullptr);
    const std::wstring tag = schema.tag;
    EXPECT_NE(tag, L"{0000}");

    std::wstring text;
    schema.saveToString(text, false);
    SettingsSchema back;
    readFrom(back, text);
    EXPECT_TRUE(back.readOnly);
    EXPECT_FALSE(back.isDefault);
    EXPECT_EQ(back.type, 1);
    EXPECT_EQ(back.included, 1);
    EXPECT_EQ(back.category, L"Window Layouts");
    // The line break must survive inside an XML attribute, where a parser would normally turn a
    // bare one into a space. The short description is the part before it.
    EXPECT_EQ(back.description, L"first line\nsecond line");
    EXPECT_EQ(back.shortDescription(), L"first line");
    EXPECT_EQ(back.tag, tag);
    // This text comes from NumberPart::contentDescription() and was taken while the part still
    // existed as a live object.
    EXPECT_EQ(back.contentDescriptionOf(0), L"n=12");

    // The stored settings come back into a live part only when it is registered and applied.
    NumberPart live(L"LinLog", 0);
    // The live part is registered in a copy, so the profile inside the schema gains no pointer to
    // it. The value stays 0 until loadParts() reads the copied document.
    Profile copy(back.profile, true);
    EXPECT_TRUE(back.registerPartIn(0, &live, &copy));
    copy.loadParts(false);
    EXPECT_EQ(live.value, 12);
}

// Attributes are written even when empty or at their defaults, and the Profile element too. Only
// the ContentDescription element depends on there being some text.
TEST(SettingsSchemaRecord, EmptyTextsWriteNoContentDescriptionButEveryAttribute)
{
    SettingsSchema schema;
    std::wstring text;
    schema.saveToString(text, false);
    for (const wchar_t* item : {L"readOnly=\"false\"", L"isDefault=\"false\"", L"isVisible=\"true\"", L"type=\"0\"",
                                L"included=\"0\"", L"category=\"\"", L"description=\"\"", L"tag=\"\"", L"<Profile"})
        EXPECT_TRUE(contains(text, item)) << SettingsSchemaTesting::narrow(item);
    EXPECT_FALSE(contains(text, L"ContentDescription"));
}

// A negative type is raised to 0. A missing attribute normally resets the type to 0, but while the
// user overlay flag is set it leaves the 2 in place.
TEST(SettingsSchemaRecord, TypeIsNeverNegativeAndKeptOnlyUnderTheUserOverlay)
{
    SettingsSchema schema;
    readFrom(schema, L"<SettingsSchema type=\"-3\"/>");
    EXPECT_EQ(schema.type, 0);
    schema.type = 2;
    readFrom(schema, L"<SettingsSchema/>");
    EXPECT_EQ(schema.type, 0);
    schema.type = 2;
    {
        SettingsSchemaTesting::OverlayScope overlay;
        readFrom(schema, L"<SettingsSchema/>");
    }
    EXPECT_EQ(schema.type, 2);
}

TEST(SettingsSchemaRecord, SummariesAndContentTexts)
{
    struct Case
    {
        int64_t mask;
        const wchar_t* summary;
    };
    // Each set bit names a category, joined in ascending order: 3 is bits 0 and 1, and bit 17 with
    // 16 (bit 4) lists the colormap first. Four bits (15) already give the short phrase, and bit
    // 40 names nothing. The int64_t cast is needed because shifting a plain int by 40 is
    // undefined.
    for (const Case& c : {Case{3, L"Frequency Scale+Time Zoom"}, Case{15, L"many components"}, Case{0, L""},
                          Case{int64_t(1) << 40, L""}, Case{(int64_t(1) << 17) | 16, L"Spectrum Colormap+Pointer & Selection"}})
        EXPECT_EQ(SettingsSchema::includedSummary(c.mask), c.summary) << c.mask;
    EXPECT_FALSE(SettingsSchema::includedSummary(int64_t(1) << 16).empty()) << "the EGG category has a text too";

    SettingsSchema schema;
    schema.included = 3;
    // The summary of the mask stands in only while no category is set; a text of its own takes
    // precedence.
    EXPECT_EQ(schema.categoryText(), L"Frequency Scale+Time Zoom");
    schema.category = L"Mine";
    EXPECT_EQ(schema.categoryText(), L"Mine");
    schema.contentDescriptions[4] = L"Jet";
    // The text is stored, but mask 3 lacks bit 4, so it is not handed out.
    EXPECT_EQ(schema.contentDescriptionOf(4), L"") << "category 4 is not included";
    EXPECT_EQ(SettingsSchema::categoryKey(17), L"cursorSettings");
    // Categories run from 0 to 17, so 18 is the first number past the end and gives an empty key.
    EXPECT_EQ(SettingsSchema::categoryKey(18), L"");
}

// The tag identifies a state of the content. refreshFromParts() stores the registered parts and
// compares the result with the text passed in: the same content keeps the tag, anything else gets
// a new one.
TEST(SettingsSchemaRecord, RefreshKeepsTheTagOnlyWhenNothingChanged)
{
    NumberPart part(L"P", 1);
    SettingsSchema schema;
    schema.included = 1;
    schema.tag = L"{first}";
    schema.profile.registerPart(&part);
    schema.refreshFromParts(nullptr);
    std::wstring before;
    schema.saveToString(before, false);
    const std::wstring tag = schema.tag;

    schema.refreshFromParts(&before);
    EXPECT_EQ(schema.tag, tag);
    part.value = 2;
    // The part already holds 2, but the saved text is still the stored document with 1. The
    // refresh brings the 2 in, finds a difference and changes the tag. Refreshing before this save
    // would hide the change.
    schema.saveToString(before, false);
    schema.refreshFromParts(&before);
    EXPECT_NE(schema.tag, tag);
}

// The hidden profile is dropped on reading, while unreadable numbers fall back to 0 without losing
// the profile. The current name must also resolve to a schema. The second manager then shows that
// the description and the stored TimeZoom element survive writing.
TEST(SettingsSchemaTable, RoundTripKeepsUserProfilesAndDropsHiddenOnes)
{
    SettingsSchemaManager manager;
    readFrom(manager, L"<SettingsSchemaTable current=\"Mine\">"
                      L"<SettingsSchema name=\"Mine\" included=\"2\"><Profile><TimeZoom desiredTimeRange=\"4.0\"/></Profile>"
                      L"<ContentDescription timeZoom=\"4.0s\"/></SettingsSchema>"
                      L"<SettingsSchema name=\"Gone\" isVisible=\"false\"/>"
                      L"<SettingsSchema name=\"Odd\" type=\"x\" included=\"y\"/>"
                      L"</SettingsSchemaTable>");
    EXPECT_EQ(manager.profiles.count(L"Gone"), 0u);
    ASSERT_EQ(manager.profiles.count(L"Odd"), 1u) << "odd values read as 0 and keep the profile";
    EXPECT_EQ(manager.profiles.at(L"Odd").type, 0);
    EXPECT_EQ(manager.profiles.at(L"Odd").included, 0);
    ASSERT_NE(manager.currentSchema, nullptr);
    EXPECT_EQ(manager.currentName, L"Mine");

    AdvXMLParser::Document written(L"SettingsSchemaTable");
    manager.writeToNode(written.getRootElement());
    const std::wstring text = AdvXMLParser::writeToString(written);
    SettingsSchemaManager back;
    readFrom(back, text);
    ASSERT_EQ(back.profiles.count(L"Mine"), 1u) << SettingsSchemaTesting::narrow(text);
    EXPECT_EQ(back.profiles.at(L"Mine").contentDescriptionOf(1), L"4.0s");
    EXPECT_TRUE(back.profiles.at(L"Mine").profile.isPartPresent(L"TimeZoom"));
}

class FactorySettingsProfiles : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(objects.loadDefaultSettings()); }
    // Tests may point this global at the manager inside objects. It is cleared here because
    // TearDown() runs before the fixture's members are destroyed.
    void TearDown() override { settingsProfileManager = nullptr; }
    ProgramObjects objects;
};

TEST_F(FactorySettingsProfiles, LayoutProfilesCarryTheirTypeCategoryAndScales)
{
    const SettingsSchemaManager& manager = objects.settingsProfiles;
    EXPECT_EQ(manager.currentName, L"Standard");
    ASSERT_TRUE(manager.profiles.count(L"Tarmelin Log Layout"));
    ASSERT_TRUE(manager.profiles.count(L"Tarmelin Lin Layout"));
    ASSERT_TRUE(manager.profiles.count(L"Factory Settings"));
    EXPECT_EQ(manager.profiles.at(L"Factory Settings").type, SettingsSchema::ResetType);

    for (const auto& [name, scale] : {std::pair{L"Tarmelin Log Layout", 1}, std::pair{L"Tarmelin Lin Layout", 0}}) {
        const SettingsSchema& layout = manager.profiles.at(name);
        EXPECT_EQ(layout.type, SettingsSchema::LayoutType);
        EXPECT_EQ(layout.category, L"Window Layouts");
        EXPECT_TRUE(layout.includes(0) && layout.includes(3));
        LinLogConverter converter;
        // The converter goes into a copy of the profile, as the schema belongs to a const manager
        // and must not keep a pointer to a local object. After loading, scale mode 1 is expected
        // for the log layout and 0 for the linear one.
        Profile copy(layout.profile, true);
        layout.registerPartIn(0, &converter, &copy);
        copy.loadParts(false);
        EXPECT_EQ(converter.scaleMode(), scale) << SettingsSchemaTesting::narrow(name);
    }
    for (const auto& [name, schema] : manager.profiles) {
        // Every stored category has its element in the stored document.
        for (int n = 0; n < Profile::CategoryCount; ++n) {
            // Category 5 is handled after this loop: its content description is the name of a
            // toolbar profile, which has to exist among the toolbar profiles.
            if (!schema.includes(n) || n == 5)
                continue;
            // Only categories that the factory profiles use are listed. A factory profile that
            // includes another one stops the test at the assertion below until its element name is
            // added here.
            static const std::map<int, std::wstring> elements = {
                {0, L"LinLog"}, {1, L"TimeZoom"}, {2, L"AnalyzerDisplayType"}, {3, L"InnerWindowLayout"}, {12, L"AnalyzerData"}};
            ASSERT_TRUE(elements.count(n)) << SettingsSchemaTesting::narrow(name) << " category " << n;
            EXPECT_TRUE(schema.profile.isPartPresent(elements.at(n))) << SettingsSchemaTesting::narrow(name) << " " << n;
        }
        if (schema.includes(5)) {
            EXPECT_TRUE(objects.toolbarProfiles.profiles.count(schema.contentDescriptionOf(5)))
                << SettingsSchemaTesting::narrow(name);
        }
    }
}

TEST_F(FactorySettingsProfiles, EachCarriesAFixedTagOfItsOwn)
{
    // The tag is what an imported file is recognised by, so it must be there and unique.
    const QRegularExpression braced(QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"));
    std::set<std::wstring> tags;
    for (const auto& [name, schema] : objects.settingsProfiles.profiles) {
        EXPECT_TRUE(braced.match(QString::fromStdWString(schema.tag)).hasMatch()) << SettingsSchemaTesting::narrow(name);
        // insert() reports false in second when the tag was already in the set, so a repeated tag
        // fails here with the name of the later profile.
        EXPECT_TRUE(tags.insert(schema.tag).second) << SettingsSchemaTesting::narrow(name);
    }
    // The count is exact, so adding or removing a factory profile means changing it.
    EXPECT_EQ(tags.size(), 11u);
}

// Assigned names fill the rows from 162 on, just below the heading in row 161. A row keeps the
// name and looks the profile up when asked, so the same table finds Quickstart once the manager is
// set. Row 163 has a name without a profile, and row 164 has no name.
TEST_F(FactorySettingsProfiles, HotkeyRowsFindTheirProfilesThroughTheManager)
{
    HotkeyTable::HotkeyTableInstance table;
    table.assignProfileRow(L"Quickstart");
    table.assignProfileRow(L"No Such Profile");
    EXPECT_EQ(table.profileOfRow(162), nullptr) << "no manager is set yet";
    settingsProfileManager = &objects.settingsProfiles;
    EXPECT_EQ(table.profileOfRow(162), &objects.settingsProfiles.profiles.at(L"Quickstart"));
    EXPECT_EQ(table.profileOfRow(163), nullptr);
    EXPECT_EQ(table.profileOfRow(164), nullptr);
}

TEST(HotkeyRowLabels, ComeFromTheMainWindowWithFallbacks)
{
    // The source is shared and held by reference: the two functions set below act at once on every
    // later rowDisplayName() call.
    HotkeyTable::RowLabelSource& source = HotkeyTable::rowLabelSource();
    EXPECT_TRUE(HotkeyTable::rowDisplayName(1).isEmpty()) << "no main window, no labels";
    source.menuTitle = [](int menu) { return QStringLiteral("Menu %1").arg(menu); };
    // Only the command of row 1 gets a text. The others receive an empty string, which brings out
    // the fallbacks: a fixed name for rows 11 and 161, and the marked row name for row 2.
    source.commandText = [](int command) { return command == HotkeyTable::instance().rowCommand[1] ? QStringLiteral("New") : QString(); };
    EXPECT_EQ(HotkeyTable::rowDisplayName(0), QStringLiteral("Menu 0"));
    EXPECT_EQ(HotkeyTable::rowDisplayName(92), QStringLiteral("Menu 6"));
    EXPECT_EQ(HotkeyTable::rowDisplayName(153), QStringLiteral("Menu 10"));
    EXPECT_EQ(HotkeyTable::rowDisplayName(1), QStringLiteral("New"));
    EXPECT_EQ(HotkeyTable::rowDisplayName(11), QStringLiteral("Screenshot Hotkey"));
    EXPECT_EQ(HotkeyTable::rowDisplayName(161), QStringLiteral("Profiles"));
    EXPECT_EQ(HotkeyTable::rowDisplayName(2), QStringLiteral("*** unnamed action: ") + QString::fromStdWString(HotkeyTable::rowName(2)));
    // Clearing the shared source removes both functions, so later tests again see no main window.
    source = HotkeyTable::RowLabelSource();
}
