// Keyboard shortcuts: the rows, reading and writing their keys, profile rows, and the factory set.
#include "options/CommandIds.h"
#include "options-gui/HotkeyTable.h"
#include "options-gui/ProgramObjects.h"

#include "OptionsTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace HotkeyTableTest {

using OptionsTest::Attributes;
using OptionsTest::ParsedElement;
using OptionsTest::Written;

// Reads a "Hotkeys2" element with the given children into a fresh table.
HotkeyTable::HotkeyTableInstance readTable(const std::wstring& children)
{
    ParsedElement element(L"<Hotkeys2>" + children + L"</Hotkeys2>");
    HotkeyTable::HotkeyTableInstance table;
    table.readFromNode(element.get());
    return table;
}

QKeySequence keys(const char* text)
{
    return QKeySequence::fromString(QString::fromLatin1(text), QKeySequence::PortableText);
}

std::vector<std::wstring> written(const AdvXMLParser::Element* element)
{
    std::vector<std::wstring> result;
    for (const auto& child : element->getChildren()) {
        auto* hotkey = static_cast<const AdvXMLParser::Element*>(child.get());
        std::wstring line = hotkey->getName();
        for (const auto& [name, value] : OptionsTest::attributesOf(hotkey))
            line += L" " + name + L"=" + value;
        result.push_back(line);
    }
    return result;
}

struct RestoreProfileHook
{
    ~RestoreProfileHook() { HotkeyTable::settingsProfileExists() = nullptr; }
};

TEST(HotkeyTable, RowsHaveTheirCommandsAndHeaders)
{
    const HotkeyTable::HotkeyTableInstance table;
    const std::set<int> headers = {0, 14, 39, 62, 72, 76, 92, 112, 117, 120, 129, 135, 153, 161};
    for (int row = 0; row < HotkeyTable::RowCount; ++row) {
        EXPECT_EQ(table.isGroupHeader[std::size_t(row)], headers.count(row) == 1) << row;
        // Every other row names a command the command table knows.
        EXPECT_EQ(table.rowCommand[std::size_t(row)] == CommandCount, headers.count(row) == 1) << row;
        for (int column = 0; column < HotkeyTable::ColumnCount; ++column)
            EXPECT_TRUE(table.key(row, column).isEmpty());
    }
    const struct
    {
        int row;
        const wchar_t* name;
        const wchar_t* command;
    } rows[] = {{1, L"New", L"ID_FILE_NEW"},
                {11, L"Screenshot Hotkey", L"ID_TAKE_SCREENSHOT"},
                {99, L"Record", L"ID_TOOLS_STARTANALYZER"},
                {160, L"Sliders", L"ID_OPTIONS_SLIDERS"},
                {162, L"SelectProfile00", L"ID_PROFILES_PROFILE00"},
                {174, L"SelectProfile12", L"ID_PROFILES_PROFILE12"}};
    for (const auto& row : rows) {
        EXPECT_EQ(HotkeyTable::rowName(row.row), row.name);
        EXPECT_EQ(commandIdName(table.rowCommand[std::size_t(row.row)]), row.command);
    }
    EXPECT_EQ(HotkeyTable::rowName(175), L"");
}

TEST(HotkeyTable, ReadsKeysIntoColumnsFromTheLeft)
{
    const struct
    {
        const wchar_t* children;
        int row;
        std::vector<const char*> expected;
    } cases[] = {
        {L"<Hotkey name=\"New\" value=\"Ctrl+N\"/>", 1, {"Ctrl+N"}},
        {L"<Hotkey name=\"Record\" value=\"Ctrl+Space\" value7=\"R\"/>", 99, {"Ctrl+Space", "R"}},
        // Blank values take no column; attributes of other names are no keys.
        {L"<Hotkey name=\"Save\" value=\" \" other=\"Ctrl+Q\" value2=\"Ctrl+S\"/>", 5, {"Ctrl+S"}},
        {L"<Hotkey name=\"Open\" os=\"win\" value=\"Ctrl+O\"/>", 2, {"Ctrl+O"}},
        {L"<Hotkey name=\"Open\" os=\"mac\" value=\"Ctrl+O\"/>", 2, {}},
        // The first attribute is taken for the name, whatever it is.
        {L"<Hotkey value=\"Ctrl+C\" name=\"Copy\" value1=\"Ctrl+Ins\"/>", 18, {"Ctrl+Ins"}},
        // Names are compared exactly.
        {L"<Hotkey name=\"new\" value=\"Ctrl+N\"/>", 1, {}},
        {L"<Shortcut name=\"New\" value=\"Ctrl+N\"/>", 1, {}},
        {L"<Hotkey name=\"New\" value=\"F1\" value1=\"F2\" value2=\"F3\" value3=\"F4\" value4=\"F5\" value5=\"F6\" "
         L"value6=\"F7\" value7=\"F8\" value8=\"F9\" value9=\"F10\" value10=\"F11\"/>",
         1,
         {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromWCharArray(c.children).toStdString());
        const HotkeyTable::HotkeyTableInstance table = readTable(c.children);
        for (int column = 0; column < HotkeyTable::ColumnCount; ++column) {
            const QKeySequence expected = column < int(c.expected.size()) ? keys(c.expected[std::size_t(column)]) : QKeySequence();
            EXPECT_EQ(table.key(c.row, column), expected) << column;
        }
        EXPECT_EQ(table.firstFreeColumn(c.row), c.expected.size() == 10 ? -1 : int(c.expected.size()));
    }
}

TEST(HotkeyTable, WritesNonEmptyRowsWithNumberedValues)
{
    HotkeyTable::HotkeyTableInstance table;
    table.key(1, 0) = keys("Ctrl+N");
    table.key(5, 0) = keys("Ctrl+S");
    table.key(5, 2) = keys("F2");
    table.key(18, 3) = keys("Ctrl+Ins");
    table.key(0, 0) = keys("F9"); // a group header is never written
    Written element(table, L"Hotkeys2");
    EXPECT_EQ(written(element.get()),
              (std::vector<std::wstring>{L"Hotkey name=New value=Ctrl+N", L"Hotkey name=Save value=Ctrl+S value1=F2",
                                         L"Hotkey name=Copy value1=Ctrl+Ins"}));
    // Read back, the keys stand from column 0 on.
    HotkeyTable::HotkeyTableInstance again;
    again.readFromNode(element.get());
    EXPECT_EQ(again.key(5, 0), keys("Ctrl+S"));
    EXPECT_EQ(again.key(5, 1), keys("F2"));
    EXPECT_EQ(again.key(18, 0), keys("Ctrl+Ins"));
    EXPECT_TRUE(again.key(0, 0).isEmpty());
}

TEST(HotkeyTable, ProfileNamesTakeTheThirteenProfileRowsInOrder)
{
    std::wstring children;
    for (int i = 0; i < 14; ++i)
        children += L"<Profile name=\"P" + std::to_wstring(i) + L"\" value=\"Ctrl+Alt+" + std::to_wstring(i % 10) + L"\"/>";
    HotkeyTable::HotkeyTableInstance table = readTable(children);
    for (int i = 0; i < 13; ++i) {
        const std::wstring name = L"P" + std::to_wstring(i);
        EXPECT_EQ(table.profileRow(name), 162 + i);
        EXPECT_EQ(table.profileNameOfRow(162 + i), name);
        EXPECT_TRUE(table.profileRowUsed[std::size_t(162 + i)]);
        EXPECT_FALSE(table.key(162 + i, 0).isEmpty());
    }
    EXPECT_EQ(table.profileRow(L"P13"), HotkeyTable::NoProfileRow);
    EXPECT_EQ(table.profileRow(L"unknown"), 176);

    // An unbound row loses its keys: the next name bound to it starts without a shortcut.
    table.removeProfileName(L"P3");
    EXPECT_EQ(table.profileRow(L"P3"), 176);
    EXPECT_FALSE(table.profileRowUsed[165]);
    EXPECT_TRUE(table.key(165, 0).isEmpty());
    table.assignProfileRow(L"Late");
    EXPECT_EQ(table.profileRow(L"Late"), 165);
    EXPECT_TRUE(table.key(165, 0).isEmpty());
    table.assignProfileRow(L"Later");
    EXPECT_EQ(table.profileRow(L"Later"), 176);

    // A renamed profile takes its row and keys along; a name that has a row already keeps its own.
    table.renameProfileName(L"P4", L"Renamed");
    EXPECT_EQ(table.profileRow(L"P4"), 176);
    EXPECT_EQ(table.profileRow(L"Renamed"), 166);
    EXPECT_EQ(table.profileNameOfRow(166), L"Renamed");
    EXPECT_EQ(table.key(166, 0), keys("Ctrl+Alt+4"));
    table.renameProfileName(L"P5", L"Renamed");
    EXPECT_EQ(table.profileRow(L"P5"), 167);
    EXPECT_EQ(table.profileRow(L"Renamed"), 166);
}

TEST(HotkeyTable, ProfileRowsAreWrittenOnlyForExistingProfiles)
{
    RestoreProfileHook restore;
    HotkeyTable::HotkeyTableInstance table =
        readTable(L"<Profile name=\"Kept\" value=\"Ctrl+F1\"/><Profile name=\"Deleted\" value=\"Ctrl+F2\"/>");
    // Without the settings profiles known, every bound row is written.
    EXPECT_EQ(written(Written(table, L"Hotkeys2").get()),
              (std::vector<std::wstring>{L"Profile name=Kept value=Ctrl+F1", L"Profile name=Deleted value=Ctrl+F2"}));
    HotkeyTable::settingsProfileExists() = [](const std::wstring& name) { return name == L"Kept"; };
    EXPECT_EQ(written(Written(table, L"Hotkeys2").get()), (std::vector<std::wstring>{L"Profile name=Kept value=Ctrl+F1"}));
}

TEST(HotkeyTable, RemovingAKeySequenceEmptiesItEverywhere)
{
    HotkeyTable::HotkeyTableInstance table =
        readTable(L"<Hotkey name=\"Save\" value=\"Ctrl+S\"/><Hotkey name=\"Save All\" value=\"F5\" value1=\"Ctrl+S\"/>");
    table.removeKeySequenceEverywhere(keys("Ctrl+S"));
    for (const QKeySequence& key : table.keys)
        EXPECT_NE(key, keys("Ctrl+S"));
    EXPECT_EQ(table.key(7, 0), keys("F5"));
}

TEST(HotkeyTable, RowsBeyondTheTableHaveNoKey)
{
    EXPECT_TRUE(HotkeyTable::firstKeySequence(175).isEmpty());
    EXPECT_TRUE(HotkeyTable::hotkeyText(175).empty());
    EXPECT_TRUE(HotkeyTable::firstKeySequence(-1).isEmpty());
}

TEST(HotkeyTable, FactoryStandardProfileHoldsTheListedKeys)
{
    ProgramObjects objects;
    ASSERT_TRUE(objects.loadDefaultSettings());
    EXPECT_EQ(objects.hotkeyProfiles.currentName, L"Standard");
    ASSERT_EQ(objects.hotkeyProfiles.profiles.size(), 1u);
    const HotkeySchema& standard = objects.hotkeyProfiles.profiles.at(L"Standard");
    EXPECT_TRUE(standard.readOnly);
    EXPECT_TRUE(standard.isDefault);
    int rowsWithKeys = 0;
    for (int row = 0; row < HotkeyTable::RowCount; ++row)
        rowsWithKeys += standard.table.firstFreeColumn(row) != 0;
    EXPECT_EQ(rowsWithKeys, 112);
    const struct
    {
        int row;
        std::vector<const char*> keys;
    } rows[] = {{1, {"Ctrl+N"}},          {6, {"Ctrl+Alt+S"}},    {20, {"Del"}},         {24, {"V"}},
                {28, {"Esc"}},            {40, {"1"}},            {56, {"Ctrl+Shift+F5"}}, {61, {"Alt+Return"}},
                {95, {"PgUp"}},           {99, {"Ctrl+Space", "R"}}, {101, {"PgDown"}},  {109, {"Ctrl+Backspace"}},
                {126, {"Ctrl+0"}},        {128, {"Ctrl+Shift+Tab"}}, {152, {"Ctrl+T"}}, {160, {"F8"}},
                {4, {}},                  {53, {}},               {162, {}}};
    for (const auto& expected : rows) {
        for (int column = 0; column < HotkeyTable::ColumnCount; ++column) {
            const QKeySequence key =
                column < int(expected.keys.size()) ? keys(expected.keys[std::size_t(column)]) : QKeySequence();
            EXPECT_EQ(standard.table.key(expected.row, column), key) << expected.row << " column " << column;
        }
    }
}

} // namespace HotkeyTableTest
