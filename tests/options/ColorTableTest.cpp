/*
 * Checks the table of colours, line widths and switches, both as separate instances and as the
 * process-wide table behind the static functions. A table constructed with true as its first
 * argument is an overlay whose entries start as UnsetColor; otherwise it starts from the defaults.
 * The XML tests parse an element, read it into a table, look at the entries and write the table
 * out again. setCurrent and ScreenScale change state shared by the whole process, so the tests
 * that use them put it back into a neutral state at the end.
 */
#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"

#include "OptionsTestSupport.h"
#include "foundation/ScreenScale.h"

#include <gtest/gtest.h>

using OptionsTest::ParsedElement;
using OptionsTest::Written;
using OptionsTest::rgb;
using Table = ColorTable::ColorTableInstance;

namespace {


// Walks the "Color" children by index until the name matches. Past the last child the lookup gives
// a null element, which ends the loop and is returned, so a missing name shows as isNull() and not
// as a null pointer.
const AdvXMLParser::Element* colorNamed(const AdvXMLParser::Element* table, const std::wstring& name)
{
    for (int i = 0;; ++i) {
        const AdvXMLParser::Element* e = table->findChildElement(L"Color", i);
        if (e->isNull() || e->findAttribute(L"name")->getValue() == name)
            return e;
    }
}

TEST(ColorTable, FactoryDefaults)
{
    const Table table(false, false);
    EXPECT_EQ(table.color(2), rgb(0xEE, 0x0C, 0x06));              // "Playing"
    // An instance keeps the alpha in the top byte, above the three colour bytes.
    EXPECT_EQ(table.color(107), rgb(0xFF, 0x50, 0xFF) | 0x80000000u); // alpha 0x80
    EXPECT_FLOAT_EQ(table.lineWidth(13), 1.65f);
    EXPECT_FLOAT_EQ(table.lineWidth(20), 3.5f);
    EXPECT_FLOAT_EQ(table.lineWidth(7), 1.0f);
    EXPECT_EQ(table.entryFlags(0), uint32_t(ColorTable::EntryIsGroup));
    EXPECT_EQ(table.entryFlags(14), uint32_t(ColorTable::EntryHasWidth));
    EXPECT_EQ(table.entryFlags(56), uint32_t(ColorTable::EntryIsSwitch));
    // A switch has no storage of its own: its state is the low byte of the entry's colour, here 1
    // for on.
    EXPECT_EQ(table.color(56) & 0xFF, 1u); // "Automatic Marker Colors" is on

    // In an overlay even groups and switches are unset, which is how an entry that overrides
    // nothing is told from one that holds a colour.
    const Table overlay(true, false);
    for (int i = 0; i < ColorTable::EntryCount; ++i)
        EXPECT_EQ(overlay.color(i), ColorTable::UnsetColor);

    EXPECT_EQ(ColorTable::entryXmlName(92), std::wstring(L"EGG and AudioLine"));
    EXPECT_EQ(ColorTable::entryOfXmlName(L"ScaleFont"), 70);
    // XML names must match exactly, spaces included; an unknown name gives -1.
    EXPECT_EQ(ColorTable::entryOfXmlName(L"EGGandAudioLine"), -1);
}

TEST(ColorTable, ProcessWideLookups)
{
    // The static lookup forces the top byte to FF, while the instance still holds the entry's own
    // alpha.
    EXPECT_EQ(ColorTable::color(107), ColorTable::instance().color(107) | 0xFF000000u);
    EXPECT_EQ(tableQColor(2), QColor(0xEE, 0x0C, 0x06, 255));
    // 108 is one past the last entry and -1 lies before the first; both give an empty name.
    EXPECT_EQ(ColorTable::entryDisplayName(108), QString());
    EXPECT_EQ(ColorTable::entryDisplayName(-1), QString());
    EXPECT_EQ(ColorTable::entryDisplayName(91), QStringLiteral("Short Term Audio EGG Background"));
    EXPECT_TRUE(ColorTable::hasLineWidth(14));
    EXPECT_FALSE(ColorTable::hasLineWidth(7));
    EXPECT_TRUE(ColorTable::isSwitchOn(56));
    EXPECT_EQ(toColorRef(QColor(1, 2, 3)), rgb(1, 2, 3));
    EXPECT_EQ(fromColorRef(rgb(1, 2, 3) | 0x7F000000u), QColor(1, 2, 3, 255));
}

TEST(ColorTable, LineWidthsScaleWithTheDevicePixelRatio)
{
    // A device pixel ratio of 2 must double the drawn width of entry 14 from 3 to 6 and leave the
    // unscaled width at 3. The new source counts only after update().
    ScreenScale::setMetricsSource([] { return std::optional<ScreenMetrics>(ScreenMetrics{96.0, 96.0, 2.0}); });
    ScreenScale::instance().update();
    EXPECT_FLOAT_EQ(ColorTable::lineWidth(14), 2.0f * ColorTable::lineWidthUnscaled(14));
    EXPECT_FLOAT_EQ(ColorTable::lineWidthUnscaled(14), 3.0f);
    // The scale is shared by the process, so the source is removed and the scale updated again;
    // otherwise later tests would get doubled widths.
    ScreenScale::setMetricsSource({});
    ScreenScale::instance().update();
}

TEST(ColorTable, ReadsColorElements)
{
    // Values are pairs of hex digits in the order red, green, blue, in either case. The last child
    // names a known entry but is not a "Color" element; if it were read, it would turn entry 2
    // black.
    ParsedElement element(L"<ColorTable>"
                          L"<Color name=\"Playing\" value=\"d04e40\"/>"
                          L"<Color name=\"Background\" value=\"102030\" width=\"5\"/>"
                          L"<Color name=\"PitchLine\" value=\"010203\" width=\"2.5\"/>"
                          L"<Color name=\"SpectrumLine\" value=\"zz4E40\"/>"
                          L"<Color name=\"EGGandAudioLine\" value=\"FFFFFF\"/>"
                          L"<Color name=\"Selected\" value=\"12\"/>"
                          L"<Other name=\"Playing\" value=\"000000\"/>"
                          L"</ColorTable>");
    Table table(false, true);
    table.readFromNode(element.get());
    const Table defaults(false, true);
    EXPECT_EQ(table.color(2), rgb(0xD0, 0x4E, 0x40));
    EXPECT_EQ(table.color(7), rgb(0x10, 0x20, 0x30));
    EXPECT_FLOAT_EQ(table.lineWidth(7), 1.0f); // no width for a colour entry
    EXPECT_EQ(table.color(14), rgb(1, 2, 3));
    EXPECT_FLOAT_EQ(table.lineWidth(14), 2.5f);
    EXPECT_EQ(table.color(10), rgb(0, 0x4E, 0x40)); // an unreadable pair counts as 0
    EXPECT_FLOAT_EQ(table.lineWidth(10), defaults.lineWidth(10)); // no "width": unchanged
    EXPECT_EQ(table.color(92), defaults.color(92));                // skipped name
    // The value ends after one pair, and the missing green and blue count as 0.
    EXPECT_EQ(table.color(1), rgb(0x12, 0, 0));

    // Writing gives upper-case digits, and "width" appears only for an entry that has a line
    // width.
    Written written(table, L"ColorTable");
    const AdvXMLParser::Element* playing = colorNamed(written.get(), L"Playing");
    EXPECT_EQ(OptionsTest::attributesOf(playing),
              (OptionsTest::Attributes{{L"name", L"Playing"}, {L"value", L"D04E40"}}));
    const AdvXMLParser::Element* pitch = colorNamed(written.get(), L"PitchLine");
    EXPECT_EQ(OptionsTest::attributesOf(pitch),
              (OptionsTest::Attributes{{L"name", L"PitchLine"}, {L"value", L"010203"}, {L"width", L"2.5"}}));
}

TEST(ColorTable, ReadingAlwaysStartsOver)
{
    // Normal tables start from the defaults, overlay tables from "unset", also for a missing element.
    Table table(false, true);
    // The entry is changed first so that the reset by reading can be seen.
    table.setColor(2, rgb(1, 1, 1));
    table.readFromNode(&AdvXMLParser::nullElement());
    EXPECT_EQ(table, Table(false, true));

    Table linked(true, false);
    linked.setColor(2, rgb(1, 1, 1));
    ParsedElement empty(L"<LinkedColors/>");
    linked.readFromNode(empty.get());
    for (int i = 0; i < ColorTable::EntryCount; ++i)
        EXPECT_EQ(linked.color(i), ColorTable::UnsetColor);
    Written written(linked, L"LinkedColors");
    EXPECT_TRUE(written->isEmpty());
}

TEST(ColorTable, SwitchesAndGroupsInTheXmlForm)
{
    Table table(false, true);
    table.setSwitch(56, false);
    Written off(table, L"ColorTable");
    // The low byte that holds the state is the red one and so the first pair of the value: off is
    // 000000 and on is 010000.
    EXPECT_EQ(colorNamed(off.get(), L"Automatic Marker Colors")->findAttribute(L"value")->getValue(), L"000000");
    // Groups are never written: 108 entries minus 17 group headings.
    std::size_t count = 0;
    for (const auto& child : off->getChildren())
        count += child->isNodeType(AdvXMLParser::ElementNode) ? 1 : 0;
    EXPECT_EQ(count, 91u);

    table.setSwitch(56, true);
    Written on(table, L"ColorTable");
    EXPECT_EQ(colorNamed(on.get(), L"Automatic Marker Colors")->findAttribute(L"value")->getValue(), L"010000");
    Table back(false, true);
    back.setSwitch(56, false);
    back.readFromNode(on.get());
    EXPECT_TRUE(back.color(56) & 0xFF);
}

TEST(ColorTable, WriteReadRoundTrip)
{
    Table table(false, true);
    for (int i = 0; i < ColorTable::EntryCount; ++i) {
        if (table.entryFlags(i) & ColorTable::EntryIsSwitch)
            continue;
        // Each entry gets its own colour, so a mix-up of entries shows: entry 10 becomes (10, 245,
        // 70). Blue wraps from entry 37 on, where 259 becomes 3. Switches are left out because
        // their colour holds the on/off state.
        table.setColor(i, rgb(i, 255 - i, (i * 7) & 0xFF));
        // Entries without a line width stay at 1.0, the width they have after reading.
        table.setLineWidth(i, (table.entryFlags(i) & ColorTable::EntryHasWidth) ? 0.5f + i : 1.0f);
    }
    Written written(table, L"ColorTable");
    Table back(false, true);
    back.readFromNode(written.get());
    for (int i = 0; i < ColorTable::EntryCount; ++i) {
        // Groups were given colours above but are not written, so they cannot come back.
        if (table.entryFlags(i) & ColorTable::EntryIsGroup)
            continue;
        EXPECT_EQ(back.color(i), table.color(i) & 0x00FFFFFFu) << i; // the alpha byte is not stored
        EXPECT_FLOAT_EQ(back.lineWidth(i), table.lineWidth(i)) << i;
    }
}

TEST(ColorTable, DifferencesAndOverlays)
{
    const Table defaults(false, true);
    Table differences(true, false);
    differences.takeDifferencesFromDefaults(defaults);
    for (int i = 0; i < ColorTable::EntryCount; ++i)
        EXPECT_EQ(differences.color(i), ColorTable::UnsetColor);
    Written nothing(differences, L"ColorTable");
    EXPECT_TRUE(nothing->isEmpty()); // a table equal to the defaults writes nothing

    Table changed = defaults;
    changed.setColor(7, rgb(9, 9, 9));
    changed.setLineWidth(14, 7.0f);
    changed.setLineWidth(8, 7.0f); // not a line: a width change alone does not count
    differences.takeDifferencesFromDefaults(changed);
    EXPECT_EQ(differences.color(7), rgb(9, 9, 9));
    // Only the width of this line differs, yet the entry is taken over as a whole, with its
    // default colour beside the new width.
    EXPECT_EQ(differences.color(14), defaults.color(14));
    EXPECT_FLOAT_EQ(differences.lineWidth(14), 7.0f);
    EXPECT_EQ(differences.color(8), ColorTable::UnsetColor);

    Table scheme(false, true);
    Table linked(true, false);
    linked.setColor(2, rgb(4, 5, 6));
    // Entries set in the second table win; its unset entries let the first table show through.
    ColorTable::setCurrent(scheme, linked);
    EXPECT_EQ(ColorTable::instance().color(2), rgb(4, 5, 6));
    EXPECT_EQ(ColorTable::instance().color(1), scheme.color(1));
    // An overlay with nothing set brings the scheme's own colour back and leaves no override in
    // the process-wide table for later tests.
    ColorTable::setCurrent(scheme, Table(true, false));
    EXPECT_EQ(ColorTable::instance().color(2), scheme.color(2));
}

} // namespace
