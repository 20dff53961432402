/*
 * Checks that toolbar layouts read from XML become the right rows of items and are written back in
 * one settled form. A layout is flattened to rows of short strings by tokens(), so a test can
 * compare it whole with a literal. Input is parsed by Xml and handed to readFromNode(); where
 * output matters, Written serialises the object again, and the test inspects the elements or reads
 * them into a second object. The factory layouts come from a data file and are held against the
 * list in factoryRows(). Each test builds its own tables, so their order does not matter.
 */
#include "options/ToolbarTable.h"

#include "TablesTestSupport.h"

#include <gtest/gtest.h>

#include <QString>

#include <map>
#include <string>
#include <vector>

namespace ToolbarTableTest {

using TablesTest::Written;
using TablesTest::Xml;
using TablesTest::childElements;

// An item as text: its identifier, "|" for a separator, "~" for a spacer, "?" for no command.
std::wstring token(const ToolbarElement& item)
{
    // Separators and spacers are singled out first. What remains is either a known command or an
    // item without one, and commandIdName() is called only for an id that isCommand() accepted.
    if (item.isSeparator())
        return L"|";
    if (item.isSpacer())
        return L"~";
    if (!item.isCommand())
        return L"?";
    return commandIdName(item.id);
}

// Each row gives one inner vector, even when it has no items, so an empty row that should have
// been dropped shows up in a comparison.
std::vector<std::vector<std::wstring>> tokens(const ToolbarTable& table)
{
    std::vector<std::vector<std::wstring>> result;
    for (const ToolbarTable::Row& row : table.rows) {
        // The reference holds only until the next emplace_back() may move the rows, so it is used
        // within this pass alone.
        std::vector<std::wstring>& out = result.emplace_back();
        for (const ToolbarElement& item : row)
            out.push_back(token(item));
    }
    return result;
}

// One row of one profile. A profile with several rows appears once for each of them.
struct FactoryRow
{
    const wchar_t* profile;
    std::vector<std::wstring> items;
};

// The factory rows, in profile and row order.
const std::vector<FactoryRow>& factoryRows()
{
    // Built on the first call and kept for the rest of the run, so handing out a reference is
    // sound. Rows of the same profile must stand from top to bottom, since they are grouped in
    // this order.
    static const std::vector<FactoryRow> rows = {
        {L"Standard",
            {L"ID_TOOLS_REWIND_TO_START", L"ID_TOOLS_PLAY", L"ID_TOOLS_STOPANALYZER",
             L"ID_TOOLS_STARTANALYZER", L"ID_TOOLS_FORWARD_TO_END", L"ID_TOOLS_USE_VIDEO",
             L"ID_TOOLS_LOOPSELECTION", L"|", L"ID_TOOLBAR_SCALELINEAR", L"ID_TOOLBAR_SCALELOG", L"|",
             L"ID_TOOLS_STARTTONEGENERATOR", L"ID_TOOLS_STOPTONEGENERATOR", L"|",
             L"ID_TOOLBAR_FIXSLIDERSONSCREEN", L"IDC_NUMSLIDERS", L"ID_TOOLBAR_SHOW_NOTENAME",
             L"ID_TOOLBAR_SHOW_FREQUENCY", L"ID_USESHARPACCIDENTAL", L"ID_TOOLBAR_DRAW_TRANSPARENT",
             L"ID_TOOLBAR_SNAPTOTEMPERED", L"|", L"ID_TOOLBAR_ANALYZER_SPECTROGRAM",
             L"ID_TOOLBAR_ANALYZER_SPECTRUM", L"ID_MARKER_SET_LTAS", L"|", L"ID_CHANNEL_DISPLAY",
             L"ID_TOOLS_OPTIONS", L"|", L"ID_TOOLS_ZOOMIN", L"ID_TOOLS_ZOOMOUT", L"ID_TOOLS_ZOOMTOSELECTION",
             L"ID_VIEW_ZOOMOUTFULLY", L"|", L"ID_WINDOW_TILEHORIZONTALLY", L"ID_WINDOW_TILEVERTICALLY",
             L"ID_WINDOW_TILING_OFF", L"ID_WINDOW_NEWWINDOWOFCURRENTFILE", L"|", L"ID_FILE_EXPORTDATA",
             L"ID_FILE_SAVESCREENSHOT", L"ID_EDIT_GENERATESOUND", L"|", L"ID_TOOLS_SELECTPROFILE"}},
        {L"Standard",
            {L"ID_FILE_NEW", L"ID_FILE_OPEN", L"ID_FILE_SAVE", L"|", L"ID_EDIT_CUT", L"ID_EDIT_COPY",
             L"ID_EDIT_PASTE", L"ID_EDIT_CLEAR", L"|", L"ID_EDIT_UNDO", L"ID_EDIT_REDO", L"~",
             L"IDC_INPUTVOLUME", L"IDC_MASTERVOLUME", L"~", L"IDC_DYNRANGETOP", L"IDC_OUTPUTZOOM", L"~"}},
        {L"Minimal",
            {L"ID_TOOLS_REWIND_TO_START", L"ID_TOOLS_PLAY", L"ID_TOOLS_STOPANALYZER",
             L"ID_TOOLS_STARTANALYZER", L"ID_TOOLS_FORWARD_TO_END", L"ID_TOOLS_USE_VIDEO",
             L"ID_TOOLS_LOOPSELECTION", L"|", L"ID_TOOLS_OPTIONS", L"ID_TOOLS_SELECTPROFILE"}},
        {L"Full",
            {L"ID_TOOLS_REWIND_TO_START", L"ID_TOOLS_PLAY", L"ID_TOOLS_STOPANALYZER",
             L"ID_TOOLS_STARTANALYZER", L"ID_TOOLS_FORWARD_TO_END", L"ID_TOOLS_USE_VIDEO",
             L"ID_TOOLS_LOOPSELECTION", L"|", L"ID_TOOLBAR_SCALELINEAR", L"ID_TOOLBAR_SCALELOG", L"|",
             L"ID_TOOLS_STARTTONEGENERATOR", L"ID_TOOLS_STOPTONEGENERATOR", L"|",
             L"ID_TOOLBAR_FIXSLIDERSONSCREEN", L"IDC_NUMSLIDERS", L"ID_TOOLBAR_SHOW_NOTENAME",
             L"ID_TOOLBAR_SHOW_FREQUENCY", L"ID_USESHARPACCIDENTAL", L"ID_TOOLBAR_DRAW_TRANSPARENT",
             L"ID_TOOLBAR_DRAWTEMPERED", L"ID_TOOLBAR_SNAPTOTEMPERED", L"|",
             L"ID_TOOLBAR_ANALYZER_SPECTROGRAM", L"ID_TOOLBAR_ANALYZER_SPECTRUM", L"ID_MARKER_SET_LTAS", L"|",
             L"ID_CHANNEL_DISPLAY", L"ID_TOOLS_OPTIONS", L"|", L"ID_TOOLS_ZOOMIN", L"ID_TOOLS_ZOOMOUT",
             L"ID_TOOLS_ZOOMTOSELECTION", L"ID_VIEW_ZOOMOUTFULLY", L"|", L"ID_WINDOW_TILEHORIZONTALLY",
             L"ID_WINDOW_TILEVERTICALLY", L"ID_WINDOW_TILING_OFF", L"ID_WINDOW_NEWWINDOWOFCURRENTFILE", L"|",
             L"ID_MARKER_ADD", L"ID_MARKER_PREVIOUS", L"ID_MARKER_NEXT", L"|", L"ID_FILE_EXPORTDATA",
             L"ID_FILE_SAVESCREENSHOT", L"ID_EDIT_GENERATESOUND", L"|", L"ID_TOOLS_SELECTPROFILE"}},
        {L"Full",
            {L"ID_FILE_NEW", L"ID_FILE_OPEN", L"ID_FILE_SAVE", L"|", L"ID_EDIT_CUT", L"ID_EDIT_COPY",
             L"ID_EDIT_PASTE", L"ID_EDIT_CLEAR", L"|", L"ID_EDIT_UNDO", L"ID_EDIT_REDO", L"|",
             L"IDC_INPUTVOLUME", L"IDC_MASTERVOLUME", L"|", L"IDC_DYNRANGETOP", L"IDC_OUTPUTZOOM", L"|",
             L"IDC_NOTE_MIN", L"IDC_NOTE_MAX", L"|", L"IDC_SCALE_MIN", L"IDC_SCALE_MAX"}},
        {L"OneLine",
            {L"ID_TOOLS_REWIND_TO_START", L"ID_TOOLS_PLAY", L"ID_TOOLS_STOPANALYZER",
             L"ID_TOOLS_STARTANALYZER", L"ID_TOOLS_FORWARD_TO_END", L"ID_TOOLS_USE_VIDEO",
             L"ID_TOOLS_LOOPSELECTION", L"~", L"IDC_INPUTVOLUME", L"IDC_MASTERVOLUME", L"~",
             L"IDC_DYNRANGETOP", L"IDC_OUTPUTZOOM", L"~", L"IDC_NUMSLIDERS", L"ID_TOOLBAR_SNAPTOTEMPERED",
             L"|", L"ID_TOOLBAR_ANALYZER_SPECTROGRAM", L"ID_TOOLBAR_ANALYZER_SPECTRUM", L"ID_MARKER_SET_LTAS",
             L"|", L"ID_CHANNEL_DISPLAY", L"ID_TOOLS_OPTIONS", L"|", L"ID_WINDOW_NEWWINDOWOFCURRENTFILE",
             L"ID_FILE_EXPORTDATA", L"ID_EDIT_GENERATESOUND", L"ID_TOOLS_SELECTPROFILE"}},
        {L"Quickstart Toolbar",
            {L"ID_TOOLS_REWIND_TO_START", L"ID_TOOLS_PLAY", L"ID_TOOLS_STOPANALYZER",
             L"ID_TOOLS_STARTANALYZER", L"ID_TOOLS_FORWARD_TO_END", L"ID_TOOLS_USE_VIDEO",
             L"ID_TOOLS_LOOPSELECTION", L"~", L"IDC_INPUTVOLUME", L"IDC_MASTERVOLUME", L"~",
             L"IDC_DYNRANGETOP", L"IDC_OUTPUTZOOM", L"~", L"ID_TOOLBAR_ANALYZER_SPECTROGRAM",
             L"ID_TOOLBAR_ANALYZER_SPECTRUM", L"ID_TOOLS_OPTIONS", L"|", L"ID_TOOLS_SELECTPROFILE"}},
    };
    return rows;
}

TEST(ToolbarTable, FactoryLayoutsReadAsListed)
{
    // The folder macro must expand to a string literal, because it is joined to the rest of the
    // path at compile time.
    const std::wstring path = QStringLiteral(QD_TEST_DATA_DIR "/options/FactoryToolbarSchemaTable.xml").toStdWString();
    ToolbarSchemaManager manager;
    ASSERT_TRUE(manager.loadFromFile(path.c_str(), L"ToolbarSchemaTable"));

    // The selection comes from the file: in name order \"Full\" would be first.
    EXPECT_EQ(manager.currentName, L"OneLine");
    // Seven rows are listed above, but Standard and Full have two each, which leaves five
    // profiles. This count also catches a profile in the file that the list does not mention, as
    // the loop at the end walks only the expected names.
    EXPECT_EQ(manager.profiles.size(), 5u);
    EXPECT_EQ(manager.factoryProfileNames.size(), 5u);
    for (const auto& [name, schema] : manager.profiles) {
        EXPECT_TRUE(schema.readOnly) << QString::fromStdWString(name).toStdString();
        EXPECT_TRUE(schema.isDefault) << QString::fromStdWString(name).toStdString();
    }

    // Grouping by profile turns the flat list into the shape tokens() returns. Appending keeps the
    // row order within a profile.
    std::map<std::wstring, std::vector<std::vector<std::wstring>>> expected;
    for (const FactoryRow& row : factoryRows())
        expected[row.profile].push_back(row.items);
    for (const auto& [name, rows] : expected) {
        // Fatal, so that a missing profile is reported by name before at() would throw.
        ASSERT_TRUE(manager.profiles.count(name)) << QString::fromStdWString(name).toStdString();
        EXPECT_EQ(tokens(manager.profiles.at(name).toolbar), rows) << QString::fromStdWString(name).toStdString();
    }
}

// The width only decides which kind of item is meant. After reading, the kind alone is kept, and
// the element's name expresses it when written.
TEST(ToolbarTable, SeparatorWithAWidthAboveZeroIsASpacer)
{
    // The 0.5 case shows that the width is not cut to a whole number, which would give 0 and a
    // separator. Zero, negative, empty and absent widths all mean a separator, while a Spacer
    // element stays a spacer even at width 0.
    const struct
    {
        const wchar_t* xml;
        const wchar_t* token;
        const wchar_t* writtenAs;
    } cases[] = {
        {L"<Separator width=\"2\"/>", L"~", L"Spacer"},
        {L"<Separator width=\"0.5\"/>", L"~", L"Spacer"},
        {L"<Separator width=\"0\"/>", L"|", L"Separator"},
        {L"<Separator width=\"-3\"/>", L"|", L"Separator"},
        {L"<Separator width=\"\"/>", L"|", L"Separator"},
        {L"<Separator/>", L"|", L"Separator"},
        {L"<Spacer width=\"0\"/>", L"~", L"Spacer"},
    };
    for (const auto& c : cases) {
        Xml xml(std::wstring(L"<Toolbars><Toolbar><Row0>") + c.xml + L"</Row0></Toolbar></Toolbars>");
        ToolbarTable table;
        table.readFromNode(xml.root());
        // Both size checks are fatal because the lines after them index the first row and item.
        ASSERT_EQ(table.rows.size(), 1u);
        ASSERT_EQ(table.rows[0].size(), 1u);
        EXPECT_EQ(token(table.rows[0][0]), c.token) << QString::fromWCharArray(c.xml).toStdString();

        Written written(table, L"Toolbars");
        // Three steps down: from the root to the toolbar, to its row, to the row's items.
        const auto items = childElements(childElements(childElements(written.root())[0])[0]);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]->getName(), c.writtenAs);
        EXPECT_TRUE(items[0]->getAttributes().empty()) << "a separator is written without width";
    }
}

TEST(ToolbarTable, RowsOfTwoToolbarsMergeAndEmptyRowsAreDropped)
{
    // The first toolbar gives one row, as its empty Row0 is dropped. Other and Column are ignored
    // although they hold tools. The second toolbar adds three rows, because an element counts as a
    // row when its name begins with Row: plain Row, Row7 and even Rowing. The digits do not place
    // a row; document order does.
    Xml xml(L"<Toolbars>"
            L"<Toolbar><Row0/><Row1><Tool id=\"ID_FILE_NEW\"/><Tool id=\"ID_FILE_OPEN\"/></Row1></Toolbar>"
            L"<Other><Row0><Tool id=\"ID_APP_EXIT\"/></Row0></Other>"
            L"<Toolbar><Row><Separator/></Row><Column><Tool id=\"ID_APP_EXIT\"/></Column>"
            L"<Row7><Tool id=\"ID_EDIT_UNDO\"/></Row7><Rowing><Spacer/></Rowing></Toolbar>"
            L"</Toolbars>");
    ToolbarTable table;
    table.rows.push_back({ToolbarElement(0)});  // replaced, not appended to
    table.readFromNode(xml.root());
    const std::vector<std::vector<std::wstring>> expected = {
        {L"ID_FILE_NEW", L"ID_FILE_OPEN"}, {L"|"}, {L"ID_EDIT_UNDO"}, {L"~"}};
    EXPECT_EQ(tokens(table), expected);

    // The split into two toolbars is not kept: the four rows are written into a single one, under
    // the plain name Row without numbers.
    Written written(table, L"Toolbars");
    const auto toolbars = childElements(written.root());
    ASSERT_EQ(toolbars.size(), 1u);
    EXPECT_EQ(toolbars[0]->getName(), L"Toolbar");
    const auto rows = childElements(toolbars[0]);
    ASSERT_EQ(rows.size(), 4u);
    for (const auto* row : rows)
        EXPECT_EQ(row->getName(), L"Row");

    // Reading the written form again gives the same rows, so it is stable although it differs from
    // the input.
    ToolbarTable reread;
    reread.readFromNode(written.root());
    EXPECT_EQ(tokens(reread), expected);
}

// An item that names no command still takes up its place in the row, so the positions of its
// neighbours are unchanged after reading and writing.
TEST(ToolbarTable, ToolsWithoutAKnownCommandAreKeptAndWrittenWithoutId)
{
    // Four ways to end up without a command: an unknown id, no id at all, a known id in the wrong
    // case, and a valid id on an element that is not a Tool.
    Xml xml(L"<Toolbars><Toolbar><Row0>"
            L"<Tool id=\"ID_NO_SUCH_COMMAND\" type=\"button\"/><Tool/><Tool id=\"id_file_new\"/><Button id=\"ID_FILE_NEW\"/>"
            L"<Tool id=\" ID_FILE_SAVE \"/>"
            L"</Row0></Toolbar></Toolbars>");
    ToolbarTable table;
    table.readFromNode(xml.root());
    ASSERT_EQ(table.rows.size(), 1u);
    // Attribute values are read trimmed, so the last tool names a command.
    const std::vector<std::wstring> expected = {L"?", L"?", L"?", L"?", L"ID_FILE_SAVE"};
    EXPECT_EQ(tokens(table)[0], expected);
    // CommandCount, one of the values that are not commands, stands for an item without a known
    // command.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(table.rows[0][i].id, CommandCount);

    Written written(table, L"Toolbars");
    const auto items = childElements(childElements(childElements(written.root())[0])[0]);
    ASSERT_EQ(items.size(), 5u);
    // The Button is written as a Tool as well, and the unknown ids are not carried over.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(items[i]->getName(), L"Tool");
        EXPECT_TRUE(items[i]->findAttribute(L"id")->isNull());
    }
    EXPECT_EQ(TablesTest::attribute(items[4], L"id"), L"ID_FILE_SAVE");
}

TEST(ToolbarTable, SchemaReadsItsLayoutFromToolbarsAndItsFlags)
{
    {
        Xml xml(L"<ToolbarSchema readOnly=\"true\" isDefault=\"false\"/>");
        ToolbarSchema schema;
        // Placed there beforehand to show that a schema element without Toolbars empties the
        // layout and does not leave the old one standing.
        schema.toolbar.rows.push_back({ToolbarElement(1)});
        schema.readFromNode(xml.root());
        EXPECT_TRUE(schema.toolbar.rows.empty());
        EXPECT_TRUE(schema.readOnly);
        EXPECT_FALSE(schema.isDefault);
    }
    {
        // Flags without attributes keep their values; only "true" is true.
        Xml xml(L"<ToolbarSchema readOnly=\"TRUE\"><Toolbars><Toolbar><Row0><Tool id=\"ID_FILE_NEW\"/></Row0></Toolbar></Toolbars></ToolbarSchema>");
        ToolbarSchema schema;
        // Both flags start as true, so the two rules can be told apart: \"TRUE\" is present but
        // not an exact match and turns readOnly off, while the absent isDefault stays on.
        schema.readOnly = true;
        schema.isDefault = true;
        schema.readFromNode(xml.root());
        EXPECT_FALSE(schema.readOnly);
        EXPECT_TRUE(schema.isDefault);
        EXPECT_EQ(tokens(schema.toolbar), (std::vector<std::vector<std::wstring>>{{L"ID_FILE_NEW"}}));
    }
}

TEST(ToolbarTable, UserLayoutSurvivesTheProfileTable)
{
    ToolbarSchema schema;
    // One item of each kind, a command, a spacer, an item without a command and a separator,
    // spread over two rows, so that the trip through the profile table covers kinds as well as row
    // breaks.
    schema.toolbar.rows = {{ToolbarElement(commandIndexOf(L"ID_TOOLS_PLAY")), ToolbarElement(CommandSpacer),
                            ToolbarElement(CommandCount)},
                           {ToolbarElement(CommandSeparator), ToolbarElement(commandIndexOf(L"IDC_MASTERVOLUME"))}};
    ToolbarSchemaManager manager;
    ASSERT_TRUE(manager.addSchema(L"Mine", schema, false));
    Written written(manager, L"ToolbarSchemaTable");
    const auto profiles = childElements(written.root());
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles[0]->getName(), L"ToolbarSchema");
    // The list is exact and ordered: the layout itself belongs in child elements, not in
    // attributes.
    EXPECT_EQ(TablesTest::attributeNames(profiles[0]), (std::vector<std::wstring>{L"name", L"readOnly", L"isDefault"}));

    ToolbarSchemaManager reread;
    reread.readFromNode(written.root());
    // Fatal, because the checks below dereference the pointer.
    ASSERT_NE(reread.currentSchema, nullptr);
    EXPECT_EQ(reread.currentName, L"Mine");
    // Compared as tokens, so the item without a command must come back as \"?\" at its old place.
    EXPECT_EQ(tokens(reread.currentSchema->toolbar), tokens(schema.toolbar));
    EXPECT_FALSE(reread.currentSchema->readOnly);
}

} // namespace ToolbarTableTest
