/*
 * Tests the font table, its single entries and the schemes that pair a colour table with a font
 * table. Reading a table starts from the defaults and writing stores only the entries that differ
 * from them, so a changed default also changes what stored tables mean. Entries turn into QFont
 * objects with optional scaling, and a scheme is applied by copying its contents into the
 * program-wide tables. Several tests change such shared state (the notation, the screen metrics,
 * the colour and font tables) and must put it back for the tests that follow.
 */
#include "options-gui/FontAndColorScheme.h"
#include "options-gui/FontTable.h"
#include "options/FrequencyConverter.h"

#include "foundation/ScreenScale.h"
#include "TablesTestSupport.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace FontTableTest {

using TablesTest::Written;
using TablesTest::Xml;
using TablesTest::attribute;
using TablesTest::attributeNames;
using TablesTest::childElements;

// Going through QString turns wide text into UTF-8, which the test messages can print.
std::string narrow(const std::wstring& text)
{
    return QString::fromStdWString(text).toStdString();
}

TEST(FontTable, DefaultEntriesAndNamesOfTheElevenKinds)
{
    // The rows are indexed by kind, so their order must follow the numbering of the kinds.
    const struct
    {
        const char* name;
        const wchar_t* face;
        double size;
        bool bold;
    } kinds[] = {
        {"Slider Labels", L"ZozizuveZozeRoriv3", 9, false}, {"Scales", L"Arial", 8, false},
        {"Piano", L"Arial", 8, false},                      {"Staff View", L"Verdana", 18, false},
        {"Markers", L"Arial", 8, false},                    {"Text Display", L"ZozizuveZozeRoriv3", 12, true},
        {"Label Harmonics", L"Arial", 9, false},            {"Vowel Chart", L"Doulos SIL", 16, false},
        {"Harmonic Vowels", L"Arial", 10, false},           {"Statistics Panel", L"Segoe UI", 9, false},
        {"EGG Display", L"Arial", 9, false},
    };
    const FontTable::FontTableInstance table;
    // This must stop the test on a mismatch, because the loop below uses the kind as an index into
    // the rows.
    ASSERT_EQ(std::size(kinds), std::size_t(FontTable::KindCount));
    for (int kind = 0; kind < FontTable::KindCount; ++kind) {
        EXPECT_TRUE(isValidFontKind(kind));
        EXPECT_EQ(fontKindName(kind), QString::fromLatin1(kinds[kind].name));
        EXPECT_EQ(table.entries[kind].face, kinds[kind].face) << kind;
        EXPECT_EQ(table.entries[kind].size, kinds[kind].size) << kind;
        EXPECT_EQ(table.entries[kind].bold, kinds[kind].bold) << kind;
    }
    // The panel's default is tied to the general interface font, so changing one without the other
    // fails here.
    EXPECT_EQ(table.entries[FontTable::StatisticsPanel], defaultUiFont());
    // Valid kinds run from 0 to 10, which makes 11 the first number past the end. Invalid kinds
    // get an empty name.
    for (int kind : {-1, 11, 1000}) {
        EXPECT_FALSE(isValidFontKind(kind));
        EXPECT_TRUE(fontKindName(kind).isEmpty());
    }
}

TEST(FontTable, SizesInPixelsAndMacPointsBecomeWindowsPoints)
{
    // Negative sizes are pixels at 96 per inch, converted with 72 / 96: 16 gives 12, 14 gives 10.5
    // and rounds to 11, 13 gives 9.75 and rounds to 10. Mac sizes use the same factor but keep
    // their sign, so -16 becomes -12.
    const struct
    {
        // This text is placed inside a Font element for Scales, whose default size of 8 shows up
        // wherever no usable size is given.
        const wchar_t* attributes;
        double size;
    } cases[] = {
        {L"size=\"-16\"", 12.0},               // pixels at 96 dpi
        {L"size=\"-12\" os=\"win\"", 9.0},
        {L"size=\"-14\"", 11.0},               // -10.5 points rounds away from zero
        {L"size=\"-13\"", 10.0},
        {L"size=\"16\" os=\"osx\"", 12.0},     // Mac points are 72 per inch
        {L"size=\"-16\" os=\"osx\"", -12.0},   // the Mac rule replaces the pixel rule
        {L"size=\"10.5\" os=\"win\"", 10.5},
        {L"size=\"10.5\" os=\"linux\"", 10.5},
        {L"face=\"Arial\"", 8.0},              // no size: the default stays
        {L"size=\"1e300\"", 500.0},            // absurd sizes are bounded
        {L"size=\"-1e300\"", 500.0},           // in pixels, and as many points
        {L"size=\"nan\"", 8.0},                // not a number: the default stays
    };
    for (const auto& c : cases) {
        Xml xml(std::wstring(L"<Fonts><Font name=\"Scales\" ") + c.attributes + L"/></Fonts>");
        FontTable::FontTableInstance table;
        table.readFromNode(xml.root());
        EXPECT_DOUBLE_EQ(table.entries[FontTable::Scales].size, c.size) << narrow(c.attributes);
    }
}

TEST(FontTable, ReadingStartsFromTheDefaultsAndTakesKindsByExactName)
{
    FontTable::FontTableInstance table;
    // The XML below has no Piano element and no valid one for Scales, so both changes must
    // disappear when the table is read.
    table.entries[FontTable::Piano].set(L"Changed", 30, true);
    table.entries[FontTable::Scales].set(L"Changed", 30, true);

    // Three of these elements must be skipped: one name differs in letter case, one is missing,
    // and one sits on an element that is not a Font.
    Xml xml(L"<Fonts>"
            L"<Font name=\"scales\" face=\"Lower\" size=\"20\"/>"
            L"<Font face=\"Nameless\" size=\"20\"/>"
            L"<Other name=\"Scales\" face=\"Other\"/>"
            L"<Font name=\"Markers\" face=\"First\" size=\"11\" bold=\"true\"/>"
            L"<Font name=\"Markers\" size=\"13\"/>"
            L"<Font name=\"EGG Display\" face=\"Mono\" bold=\"TRUE\"/>"
            L"<Font name=\"Text Display\" bold=\"\"/>"
            L"</Fonts>");
    table.readFromNode(xml.root());

    FontTable::FontTableInstance expected;
    expected.entries[FontTable::Markers].set(L"First", 13, true);  // the later element wins field by field
    // The element has no size, so the default 9 stays. "TRUE" is not taken as true, since only the
    // lower-case spelling counts.
    expected.entries[FontTable::EggDisplay].set(L"Mono", 9, false);
    expected.entries[FontTable::TextDisplay].bold = false;  // an empty value is not "true"
    EXPECT_TRUE(table == expected);

    // An element without children still resets the table; it does not mean that nothing changed.
    Xml empty(L"<Fonts/>");
    table.readFromNode(empty.root());
    EXPECT_TRUE(table == FontTable::FontTableInstance());
}

TEST(FontTable, WritesOnlyEntriesThatDifferFromTheDefaults)
{
    FontTable::FontTableInstance table;
    // A table equal to the defaults leaves the Fonts element without children.
    EXPECT_TRUE(childElements(Written(table, L"Fonts").root()).empty());

    table.entries[FontTable::Piano].size += 0.0005;  // below the comparison's tolerance
    EXPECT_TRUE(childElements(Written(table, L"Fonts").root()).empty());

    // Piano keeps its tiny difference from above, so the single element expected below also shows
    // that it is still left out.
    table.entries[FontTable::StaffView].bold = true;
    Written written(table, L"Fonts");
    const auto fonts = childElements(written.root());
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0]->getName(), L"Font");
    // One differing field is enough to write the whole entry, including the face and size that
    // match the defaults.
    EXPECT_EQ(attributeNames(fonts[0]), (std::vector<std::wstring>{L"name", L"face", L"size", L"bold", L"os"}));
    EXPECT_EQ(attribute(fonts[0], L"name"), L"Staff View");
    EXPECT_EQ(attribute(fonts[0], L"face"), L"Verdana");
    EXPECT_EQ(attribute(fonts[0], L"size"), L"18.0");
    EXPECT_EQ(attribute(fonts[0], L"bold"), L"true");
    // Sizes are written as Windows points. The mark keeps a later read from applying the Mac
    // conversion to them.
    EXPECT_EQ(attribute(fonts[0], L"os"), L"win");
}

TEST(FontTable, ChangedTableRoundTrips)
{
    FontTable::FontTableInstance table;
    // The fractional size checks that writing does not round to whole points, at least within the
    // tolerance of the table comparison.
    table.entries[FontTable::SliderLabels].set(L"DejaVu Sans", 10.25, true);
    table.entries[FontTable::VowelChart].set(L"Charis SIL", 20, false);
    table.setFontSize(FontTable::EggDisplay, 14);
    Written written(table, L"Fonts");
    EXPECT_EQ(childElements(written.root()).size(), 3u);

    FontTable::FontTableInstance reread;
    // The entries that were not written come back as defaults, so three elements are enough to
    // rebuild the whole table.
    reread.readFromNode(written.root());
    EXPECT_TRUE(reread == table);
}

TEST(FontTable, DisplayEntryUsesArialForTheAccidentalFaceUnderLetterNotation)
{
    FrequencyConverter& converter = FrequencyConverter::instance();
    // The converter is shared by the whole program, so the notation found here is put back at the
    // end of the test.
    const int previous = converter.notation();
    const FontTable::FontTableInstance table;

    // Under notation 0 only the special face is exchanged for Arial. Size and weight stay, and a
    // kind with another face, such as Staff View, is untouched.
    converter.setNotation(0);
    EXPECT_EQ(table.displayEntry(FontTable::SliderLabels).face, L"Arial");
    EXPECT_EQ(table.displayEntry(FontTable::SliderLabels).size, 9.0);
    EXPECT_EQ(table.displayEntry(FontTable::TextDisplay).face, L"Arial");
    EXPECT_TRUE(table.displayEntry(FontTable::TextDisplay).bold);
    EXPECT_EQ(table.displayEntry(FontTable::StaffView).face, L"Verdana");

    // Under the other notations the stored face is used as it is.
    for (int notation : {1, 2, 3}) {
        converter.setNotation(notation);
        EXPECT_EQ(table.displayEntry(FontTable::SliderLabels).face, L"ZozizuveZozeRoriv3") << notation;
    }
    // The checks above are EXPECTs, so this line is reached even when one fails. An ASSERT before
    // it would return early and leave the wrong notation to later tests.
    converter.setNotation(previous);
    // The exchange happens only in the returned copy. The stored entry keeps its face, so a saved
    // table does not depend on the notation.
    EXPECT_EQ(table.entries[FontTable::SliderLabels].face, L"ZozizuveZozeRoriv3");
}

TEST(FontTable, EntriesTakeTheFaceSizeAndWeightOfAQtFont)
{
    FontTable::FontTableInstance table;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(13.5);
    font.setBold(true);
    // Face, size and weight are taken together, including the half point in 13.5.
    table.setFont(FontTable::Markers, font);
    EXPECT_EQ(table.entries[FontTable::Markers].face, L"DejaVu Sans");
    EXPECT_DOUBLE_EQ(table.entries[FontTable::Markers].size, 13.5);
    EXPECT_TRUE(table.entries[FontTable::Markers].bold);

    const FontTable::FontTableInstance before = table;
    // KindCount and -1 lie just outside the entries on either side. Both calls must be ignored and
    // must not write beyond the array.
    table.setFont(FontTable::KindCount, font);
    table.setFontSize(-1, 40);
    EXPECT_TRUE(table == before);
}

// Publishes a device pixel ratio through the screen scaling for one test.
class PixelRatioScope
{
public:
    explicit PixelRatioScope(double ratio)
    {
        // The lambda holds its own copy of the ratio, as it can be called after the constructor
        // has returned. The source has to be set before the update so that the update sees it.
        ScreenScale::setMetricsSource([ratio] { return std::optional<ScreenMetrics>(ScreenMetrics{96.0, 96.0, ratio}); });
        ScreenScale::instance().update();
    }
    ~PixelRatioScope()
    {
        // An empty function removes the source, and the update then publishes the scaling without
        // it. Being in the destructor, this also happens when an ASSERT ends the test early.
        ScreenScale::setMetricsSource({});
        ScreenScale::instance().update();
    }
};

TEST(FontEntry, FillFontScalesByFactorAndOptionallyByThePixelRatio)
{
    PixelRatioScope scope(1.5);
    // The sizes below are worked out for 1.5, so there is no point in going on if the ratio did
    // not take effect.
    ASSERT_DOUBLE_EQ(ScreenScale::devicePixelRatio(), 1.5);
    FontTable::FontEntry entry{L"Arial", 9.0, true};

    QFont font;
    // The size is points times factor times ratio: 9 x 2 x 1.5 = 27. With the last argument false
    // the ratio drops out, leaving 9 x 2 = 18.
    entry.fillFont(font, 2.0, true);
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 27.0);
    entry.fillFont(font, 2.0, false);
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 18.0);
    EXPECT_EQ(font.family(), QStringLiteral("Arial"));
    EXPECT_TRUE(font.bold());

    entry.fillFontUnscaled(font);
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 9.0);
    // toFont uses the pixel ratio but no extra factor, giving 9 x 1.5 = 13.5.
    EXPECT_DOUBLE_EQ(entry.toFont().pointSizeF(), 13.5);

    FontTable::FontEntry back;
    // font was last filled without scaling, so the entry comes back unchanged. Taken from a scaled
    // font, it would store the enlarged size.
    back.setFromFont(font);
    EXPECT_EQ(back, entry);
}

TEST(FontEntry, FillFontForHeightEndsAtTheLargestWholeSizeThatFits)
{
    // The heights cover a whole number, a fraction, a large value and one so small that the search
    // may reach its lower end of 1 point.
    for (double height : {12.0, 12.7, 30.0, 3.0}) {
        const FontTable::FontEntry entry{L"DejaVu Sans", 9.0, true};
        QFont font;
        entry.fillFontForHeight(font, height);
        // The entry is bold, but a font fitted to a height is set to normal weight.
        EXPECT_FALSE(font.bold()) << height;
        EXPECT_EQ(font.family(), QStringLiteral("DejaVu Sans"));

        // The probe repeats the first attempt, which uses the height itself as the point size.
        // This tells which of the two outcomes to expect on the fonts of this machine.
        QFont probe(font);
        probe.setPointSizeF(height);
        if (fontLineHeight(probe) <= height) {
            // Fits at once: the size stays as asked.
            EXPECT_DOUBLE_EQ(font.pointSizeF(), height);
            continue;
        }
        const int points = font.pointSize();
        // Once the first attempt fails, only whole sizes below int(height) remain. For 12.7 the
        // largest candidate is therefore 11.
        EXPECT_LT(points, int(height)) << height;
        EXPECT_GE(points, 1);
        // At 1 point the search has to stop even if the line is still too high, so the fit is
        // checked only above that.
        if (points > 1) {
            EXPECT_LE(fontLineHeight(font), height) << height;
        }
        // The next size up must be too high, which proves that the search did not stop too early.
        // If it reaches int(height) it was no candidate, so there is nothing to compare.
        if (points + 1 < int(height)) {
            probe.setPointSize(points + 1);
            EXPECT_GT(fontLineHeight(probe), height) << "a larger whole size would have fitted at " << height;
        }
    }
}

TEST(FontEntry, MissingFacesFallBackToInstalledFamilies)
{
    // The order matters: the wanted face comes first and the substitutes follow, so they are used
    // only when it is missing. A face without listed substitutes gives just itself.
    EXPECT_EQ(fontFamiliesFor(L"Arial"),
              (QStringList{QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}));
    EXPECT_EQ(fontFamiliesFor(L"DejaVu Sans"), QStringList{QStringLiteral("DejaVu Sans")});

    // Whatever the system lacks, the font resolves to an installed family, and the entry still
    // remembers the face as stored.
    for (const wchar_t* face : {L"Segoe UI", L"ZozizuveZozeRoriv3", L"Arial", L"Verdana"}) {
        const FontTable::FontEntry entry{face, 10.0, false};
        QFont font;
        entry.fillFontUnscaled(font);
        EXPECT_FALSE(QFontInfo(font).family().isEmpty());
        FontTable::FontEntry back;
        // The entry takes the family that was asked for, not the one the system resolved.
        // Otherwise saving on a machine without the face would replace it for good.
        back.setFromFont(font);
        EXPECT_EQ(back.face, face);
    }
}

// ---- font-and-colour schemes

class FontAndColorSchemaTest : public ::testing::Test
{
protected:
    // Reading a standard scheme changes the default colours, and applying a scheme changes the
    // current colours and fonts. All three are copied before each test.
    void SetUp() override
    {
        savedDefaults = ColorTable::defaults();
        savedCurrent = ColorTable::instance();
        savedFonts = fontTableInstance();
    }
    void TearDown() override
    {
        // These functions return references to the shared tables, so assigning to them restores
        // the contents in place.
        ColorTable::defaults() = savedDefaults;
        ColorTable::instance() = savedCurrent;
        fontTableInstance() = savedFonts;
    }

    static int entry(const wchar_t* name)
    {
        const int index = ColorTable::entryOfXmlName(name);
        // An unknown name only records a failure here and the negative index is still returned, so
        // the name must exist in the colour table.
        EXPECT_GE(index, 0) << narrow(name);
        return index;
    }

    ColorTable::ColorTableInstance savedDefaults{false, false};
    ColorTable::ColorTableInstance savedCurrent{false, false};
    FontTable::FontTableInstance savedFonts;
};

TEST_F(FontAndColorSchemaTest, SchemeWithoutColorsOrFontsHasTheDefaults)
{
    FontAndColorSchema schema;
    // These changes must be gone after the read, which shows that absent Colors and Fonts elements
    // reset both tables.
    schema.colors.setColor(entry(L"Background"), 0x123456);
    schema.fonts.entries[FontTable::Piano].bold = true;
    Xml xml(L"<FontAndColorSchema readOnly=\"true\" isDefault=\"true\"/>");
    schema.readFromNode(xml.root());
    EXPECT_TRUE(schema.colors == ColorTable::ColorTableInstance(false, true));
    EXPECT_TRUE(schema.fonts == FontTable::FontTableInstance());
    EXPECT_TRUE(schema.readOnly);
    EXPECT_TRUE(schema.isDefault);
}

TEST_F(FontAndColorSchemaTest, StandardSchemeDefinesTheDefaultColours)
{
    const int background = entry(L"Background");
    const int pitchLine = entry(L"PitchLine");
    // The isStandard mark turns the colours of this scheme into the program's defaults, not just
    // its own.
    Xml standard(L"<FontAndColorSchema isStandard=\"true\"><Colors><Color name=\"Background\" value=\"FFFFFF\"/></Colors></FontAndColorSchema>");
    FontAndColorSchema first;
    first.readFromNode(standard.root());
    EXPECT_EQ(ColorTable::defaults().color(background), 0xFFFFFFu);

    Xml later(L"<FontAndColorSchema><Colors><Color name=\"PitchLine\" value=\"010203\" width=\"2\"/></Colors></FontAndColorSchema>");
    FontAndColorSchema second;
    // This scheme names only PitchLine. Its Background comes from the defaults, so the standard
    // scheme has to be read before the schemes that build on it.
    second.readFromNode(later.root());
    EXPECT_EQ(second.colors.color(background), 0xFFFFFFu);
    // The text is in the order red, green, blue, while the stored number has red in the lowest
    // byte: "010203" becomes 0x030201.
    EXPECT_EQ(second.colors.color(pitchLine), 0x030201u);

    // A scheme that is not marked leaves the defaults alone, and "isStandard" is never written.
    EXPECT_EQ(ColorTable::defaults().color(pitchLine), savedDefaults.color(pitchLine));
    EXPECT_TRUE(Written(first, L"FontAndColorSchema").root()->findAttribute(L"isStandard")->isNull());
}

TEST_F(FontAndColorSchemaTest, SchemeWritesOnlyItsDifferences)
{
    FontAndColorSchema schema;
    {
        Written written(schema, L"FontAndColorSchema");
        const auto children = childElements(written.root());
        // Both child elements are written, Colors before Fonts, even when they have nothing to
        // store.
        ASSERT_EQ(children.size(), 2u);
        EXPECT_EQ(children[0]->getName(), L"Colors");
        EXPECT_TRUE(childElements(children[0]).empty());
        EXPECT_EQ(children[1]->getName(), L"Fonts");
        EXPECT_TRUE(childElements(children[1]).empty());
        EXPECT_EQ(attribute(written.root(), L"readOnly"), L"false");
        EXPECT_EQ(attribute(written.root(), L"isDefault"), L"false");
    }

    const int pitchLine = entry(L"PitchLine");
    // Only the width changes, yet the element must also carry the colour, which still equals the
    // default.
    schema.colors.setLineWidth(pitchLine, 2.5f);
    schema.fonts.entries[FontTable::Scales].size = 10;
    Written written(schema, L"FontAndColorSchema");
    const auto colors = childElements(written.root()->findChildElement(L"Colors"));
    ASSERT_EQ(colors.size(), 1u);
    EXPECT_EQ(attribute(colors[0], L"name"), L"PitchLine");
    // The expected text is built from the lowest byte upwards, with two digits for each channel,
    // so 0x030201 would give "010203".
    const uint32_t colour = ColorTable::defaults().color(pitchLine);
    EXPECT_EQ(attribute(colors[0], L"value"), QStringLiteral("%1%2%3")
                                                   .arg(colour & 0xFF, 2, 16, QLatin1Char('0'))
                                                   .arg((colour >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                                                   .arg((colour >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
                                                   .toUpper()
                                                   .toStdWString());
    EXPECT_EQ(attribute(colors[0], L"width"), L"2.5");
    const auto fonts = childElements(written.root()->findChildElement(L"Fonts"));
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(attribute(fonts[0], L"name"), L"Scales");

    FontAndColorSchema reread;
    // The reread scheme fills the unwritten entries from the same defaults that the writer
    // compared against, which makes the two equal.
    reread.readFromNode(written.root());
    EXPECT_TRUE(reread.colors == schema.colors);
    EXPECT_TRUE(reread.fonts == schema.fonts);
}

TEST_F(FontAndColorSchemaTest, CurrentSchemeAppliesTheLinkedColoursAndItsFonts)
{
    const int background = entry(L"Background");
    const int pitchLine = entry(L"PitchLine");
    FontAndColorSchema schema;
    schema.colors.setColor(background, 0x111111);
    schema.colors.setColor(pitchLine, 0x222222);
    schema.fonts.entries[FontTable::Markers].set(L"Liberation Serif", 11, true);
    // Only Background is set in the linked table. PitchLine must therefore come from the scheme,
    // so applying has to tell entries that were set from those that were not.
    ColorTable::ColorTableInstance linked(true, false);
    linked.setColor(background, 0x333333);

    // The result goes into the shared tables, which are checked next. Where both tables set a
    // colour, the linked one wins.
    applyFontAndColorSchema(schema, linked);
    EXPECT_EQ(ColorTable::instance().color(background), 0x333333u);
    EXPECT_EQ(ColorTable::instance().color(pitchLine), 0x222222u);
    EXPECT_TRUE(fontTableInstance() == schema.fonts);
    EXPECT_EQ(fontTableEntry(FontTable::Markers).face, L"Liberation Serif");
    // The scheme itself is not changed by the colormap's colours.
    EXPECT_EQ(schema.colors.color(background), 0x111111u);
}

TEST_F(FontAndColorSchemaTest, ProfileTableUsesItsOwnElementNames)
{
    EXPECT_EQ(FontAndColorSchemaManager().elementName(), L"FontAndColorTable");
    // The current attribute selects the scheme by name. The Piano size is given in pixels, 16 x 72
    // / 96 = 12 points, so the font rules also apply inside a scheme.
    Xml xml(L"<FontAndColorTable current=\"Dark\">"
            L"<FontAndColorSchema name=\"Dark\"><Colors><Color name=\"Background\" value=\"000000\"/></Colors>"
            L"<Fonts><Font name=\"Piano\" size=\"-16\"/></Fonts></FontAndColorSchema>"
            L"</FontAndColorTable>");
    FontAndColorSchemaManager manager;
    manager.readFromNode(xml.root());
    // The pointer is used below, so a scheme that was not found must end the test here.
    ASSERT_NE(manager.currentSchema, nullptr);
    EXPECT_EQ(manager.currentName, L"Dark");
    EXPECT_EQ(manager.currentSchema->colors.color(entry(L"Background")), 0u);
    EXPECT_EQ(manager.currentSchema->fonts.entries[FontTable::Piano].size, 12.0);
}

} // namespace FontTableTest
