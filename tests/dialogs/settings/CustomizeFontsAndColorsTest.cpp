// The fonts-and-colours grid and its page over the program's profile lists: what the rows show and
// write back, copy-on-write of the factory profile, and what an apply puts in force.
#include "fakes/SettingsFixture.h"

#include "dialogs/settings/CustomizeFontsAndColorsCtrl.h"
#include "dialogs/settings/CustomizeFontsAndColorsDialog.h"
#include "dialogs/settings/CustomizeLinkedColorsCtrl.h"
#include "options-gui/ColorGradient.h"
#include "options-gui/QColorForms.h"
#include "widgets/ColorPanelButtons.h"
#include <QMouseEvent>

namespace CustomizeFontsAndColorsTestDetail {

// The first entry whose flags carry the bit (and no heading bit); -1 when none does.
int firstEntryWith(const ColorTable::ColorTableInstance& table, uint32_t bit)
{
    // An entry with flags 4 or 6 matches bit 4, while one with flags 5 is passed over because its
    // lowest bit marks a heading.
    for (int i = 0; i < ColorTable::EntryCount; ++i)
        if ((table.entryFlags(i) & bit) && !(table.entryFlags(i) & 1))
            return i;
    return -1;
}

class FontsAndColors : public SettingsFakes::SettingsFixture
{
};

class LinkedColors : public SettingsFakes::SettingsFixture
{
};

// Keeps the reported rows in order, repeats included, so a test can check how many reports came
// and which row each was about.
struct LinkedColorsClient : CustomizeUIPropertyCtrl::Client
{
    void OnPropertyChanged(QtProperty* property, const QVariant&) override { changed.push_back(property); }
    std::vector<QtProperty*> changed;
};

} // namespace CustomizeFontsAndColorsTestDetail

using namespace CustomizeFontsAndColorsTestDetail;

TEST_F(FontsAndColors, RowsShowTheProfileAndWriteItBack)
{
    FontAndColorSchema schema;
    // Bit 4 stands for entries shown with a switch row and bit 2 for those with a thickness row.
    // The test needs one of each, wherever the table has them.
    const int switchEntry = firstEntryWith(schema.colors, 4);
    const int widthEntry = firstEntryWith(schema.colors, 2);
    ASSERT_GE(switchEntry, 0);
    ASSERT_GE(widthEntry, 0);
    // A plain entry has none of the three lowest bits set: it is no heading and has neither a
    // thickness nor a switch, so its row is a mere colour.
    int plainEntry = -1;
    for (int i = 0; i < ColorTable::EntryCount && plainEntry < 0; ++i)
        if ((schema.colors.entryFlags(i) & 7) == 0)
            plainEntry = i;
    ASSERT_GE(plainEntry, 0);
    // 256 is 0x100, whose lowest byte is 0. The switch must therefore show as off although the
    // stored value is not zero.
    schema.colors.colors[size_t(switchEntry)] = 256; // only the lowest byte counts
    schema.colors.setLineWidth(widthEntry, 1.5f);
    schema.colors.setColor(plainEntry, 0x00FF8040);
    schema.fonts.entries[3].set(L"Serif", 13, true);

    CustomizeFontsAndColorsCtrl grid;
    grid.setSchema(schema);
    ASSERT_NE(grid.switchRow(switchEntry), nullptr);
    EXPECT_FALSE(grid.switchRow(switchEntry)->value().toBool());
    // 1.5, like 2.25 below, has an exact binary form, so going from float to double and back loses
    // nothing.
    EXPECT_DOUBLE_EQ(grid.thicknessRow(widthEntry)->value().toDouble(), 1.5);
    // Red sits in the lowest byte, so 0x00FF8040 is shown as red 0x40, green 0x80, blue 0xFF.
    EXPECT_EQ(grid.colourRow(plainEntry)->value().value<QColor>(), QColor(0x40, 0x80, 0xFF));
    EXPECT_EQ(grid.fontRow(3)->value().value<QFont>().pointSize(), 13);
    EXPECT_EQ(grid.topLevelItems().size(), 2) << "the fonts and the colours";

    grid.switchRow(switchEntry)->setValue(true);
    grid.thicknessRow(widthEntry)->setValue(2.25);
    grid.colourRow(plainEntry)->setValue(QColor(1, 2, 3, 128));
    FontAndColorSchema out;
    grid.getSchema(out);
    // Switching on stores exactly 1. The old 256 is replaced, not merged, which would have given
    // 257.
    EXPECT_EQ(out.colors.color(switchEntry), 1u);
    EXPECT_FLOAT_EQ(out.colors.lineWidth(widthEntry), 2.25f);
    // Red 1, green 2 and blue 3 pack into 0x00030201; an alpha of 128 would have appeared in the
    // top byte.
    EXPECT_EQ(out.colors.color(plainEntry), 0x00030201u) << "alpha is dropped";
    // This font was not edited, so its weight and size must survive the way into the row and back.
    EXPECT_TRUE(out.fonts.entries[3].bold);
    EXPECT_DOUBLE_EQ(out.fonts.entries[3].size, 13.0);

    // Another profile is shown in the same rows, silently.
    FontAndColorSchema other;
    grid.updateFromSchema(other);
    EXPECT_EQ(grid.colourRow(plainEntry)->value().value<QColor>(),
              ColorPropertyDataBinding::colorFromInt(int(other.colors.color(plainEntry))));
}

TEST_F(FontsAndColors, EditingTheFactoryProfileMakesACopyAndApplyPutsItInForce)
{
    // The colours and fonts in force are process-wide; later tests find them as they were.
    const ColorTable::ColorTableInstance colours = ColorTable::instance();
    const FontTable::FontTableInstance fonts = fontTableInstance();
    // Puts the tables back even when a failed assertion leaves the test early. It is declared
    // before the page, so it runs after the page is destroyed and nothing the page does can undo
    // it.
    struct Restore
    {
        const ColorTable::ColorTableInstance& colours;
        const FontTable::FontTableInstance& fonts;
        ~Restore()
        {
            ColorTable::instance() = colours;
            fontTableInstance() = fonts;
        }
    } restore{colours, fonts};
    CustomizeFontsAndColorsDialog page(nullptr);
    page.setChangeTracking(true);
    ASSERT_NE(page.manager.currentSchema, nullptr);
    EXPECT_EQ(page.manager.currentName, L"Standard");
    // Not every entry need have a colour row, so the test takes the first for which the page has
    // one.
    int entry = -1;
    for (int i = 0; i < ColorTable::EntryCount && entry < 0; ++i)
        if (page.m_propertyControl->colourRow(i))
            entry = i;
    ASSERT_GE(entry, 0);
    // Read before the edit, to show afterwards that the factory profile still has its own colour.
    const uint32_t standardColour = page.manager.currentSchema->colors.color(entry);

    page.m_propertyControl->colourRow(entry)->setValue(QColor(0x12, 0x34, 0x56));
    EXPECT_TRUE(page.isModified());
    EXPECT_EQ(page.manager.currentName, L"Standard1");
    EXPECT_EQ(page.manager.profiles.at(L"Standard").colors.color(entry), standardColour);
    // Lets work queued by the first edit finish before the next row is looked up.
    QCoreApplication::processEvents();

    // A second edit goes into the same copy. The name stays "Standard1", where a further copy
    // would have changed it.
    page.m_propertyControl->fontRow(5)->setValue(QFont(QStringLiteral("Serif"), 17));
    EXPECT_EQ(page.manager.currentName, L"Standard1") << "the copy is writable";
    EXPECT_FALSE(page.manager.currentSchema->isDefault);

    SettingsFakes::fire(page.applyTimer);
    EXPECT_EQ(objects.fontAndColorProfiles.currentName, L"Standard1");
    // A linked colour may take the place of the profile's colour, so the colour in force is
    // compared only where the entry has no linked one. rgb() leaves alpha out of the comparison.
    if (options().colorGradient().linkedColors.color(entry) == ColorTable::UnsetColor) {
        EXPECT_EQ(tableQColor(entry).rgb(), QColor(0x12, 0x34, 0x56).rgb());
    }
    EXPECT_DOUBLE_EQ(fontTableEntry(5).size, 17.0);

    // With nothing unapplied the page follows the program's profiles again.
    objects.fontAndColorProfiles.selectSchema(L"Standard");
    // The program's current profile is changed first and the page refreshed second, with tracking
    // off so that the refresh leaves the page unmodified.
    page.setChangeTracking(false);
    page.updateFromSettings();
    page.setChangeTracking(true);
    EXPECT_EQ(page.manager.currentName, L"Standard");
    EXPECT_FALSE(page.isModified());
}

TEST_F(LinkedColors, RowsShowBaseWhereUnsetAndOnlySetOrEditedRowsAreStored)
{
    ColorTable::ColorTableInstance base(false, true);
    ColorTable::ColorTableInstance linked(true, false);
    std::vector<int> rows;
    // Group entries have no colour of their own, so only the others can serve as test rows.
    for (int i = 0; i < ColorTable::EntryCount; ++i)
        if (!(base.entryFlags(i) & ColorTable::EntryIsGroup))
            rows.push_back(i);
    ASSERT_GE(rows.size(), 3u);
    // Three entries with different fates: one has a linked colour from the start, one gets it by
    // an edit in the grid, and one has only a base colour.
    const int setEntry = rows[0], editedEntry = rows[1], untouchedEntry = rows[2];
    base.setColor(untouchedEntry, 0x00112233);
    linked.setColor(setEntry, 0x00FF8040);

    CustomizeLinkedColorsCtrl grid;
    LinkedColorsClient client;
    // The client is attached before the tables are set, so a report made while the rows are built
    // would be caught.
    grid.setClient(&client);
    grid.setColorTables(base, linked);
    EXPECT_TRUE(grid.expansionStateValid);
    EXPECT_TRUE(client.changed.empty()) << "building reports nothing";
    EXPECT_EQ(grid.colourRow(setEntry)->value().value<QColor>(), QColor(0x40, 0x80, 0xFF));
    EXPECT_EQ(grid.colourRow(untouchedEntry)->value().value<QColor>(), QColor(0x33, 0x22, 0x11));
    // Checked in both directions: a group entry must have no colour row, and every other entry
    // must have one.
    for (int i = 0; i < ColorTable::EntryCount; ++i)
        EXPECT_EQ(grid.colourRow(i) == nullptr, bool(base.entryFlags(i) & ColorTable::EntryIsGroup)) << i;

    grid.colourRow(editedEntry)->setValue(QColor(1, 2, 3));
    ASSERT_EQ(client.changed.size(), 1u);
    EXPECT_EQ(client.changed[0], grid.colourRow(editedEntry));

    // What a row shows and what is stored differ on purpose. The untouched row shows the base's
    // 0x00112233 but is written as unset; storing the shown colour would cut the entry off from
    // later changes of the base.
    ColorTable::ColorTableInstance out(true, false);
    grid.getLinkedColors(out);
    EXPECT_EQ(out.color(setEntry), 0x00FF8040u);
    EXPECT_EQ(out.color(editedEntry), 0x00030201u);
    EXPECT_EQ(out.color(untouchedEntry), ColorTable::UnsetColor) << "a row showing the base colour stays unset";

    // Another colour map in the same rows: silent, and its unset rows follow the base again.
    ColorTable::ColorTableInstance other(true, false);
    other.setColor(untouchedEntry, 0x00000080);
    grid.updateColorTables(base, other);
    EXPECT_EQ(client.changed.size(), 1u) << "a refresh reports nothing";
    EXPECT_EQ(grid.colourRow(untouchedEntry)->value().value<QColor>(), QColor(0x80, 0, 0));
    // The entry has no linked colour in the new map, so its row falls back to the base. The mask
    // keeps the three colour bytes and drops the top one.
    EXPECT_EQ(grid.colourRow(setEntry)->value().value<QColor>(),
              ColorPropertyDataBinding::colorFromInt(int(base.color(setEntry) & 0xffffff)));
    // The output still holds the values of the first read. Getting unset for the two former
    // entries shows that the call overwrites old colours and does not merely add new ones, and
    // that the earlier edit is forgotten.
    grid.getLinkedColors(out);
    EXPECT_EQ(out.color(untouchedEntry), 0x00000080u);
    EXPECT_EQ(out.color(setEntry), ColorTable::UnsetColor);
    EXPECT_EQ(out.color(editedEntry), ColorTable::UnsetColor);
}

TEST_F(FontsAndColors, SwatchOfAnotherPageStoresIntoThePagesCopyAndMarksItModified)
{
    const ColorTable::ColorTableInstance colours = ColorTable::instance();
    struct Restore
    {
        const ColorTable::ColorTableInstance& colours;
        ~Restore() { ColorTable::instance() = colours; }
    } restore{colours};
    CustomizeFontsAndColorsDialog page(nullptr);
    page.setChangeTracking(true);
    ASSERT_EQ(page.manager.currentName, L"Standard");
    // The entry needs a colour row on the page, so the result can be seen there, and no line
    // width, so that the swatch is about a colour alone.
    int entry = -1;
    for (int i = 0; i < ColorTable::EntryCount && entry < 0; ++i)
        if (page.m_propertyControl->colourRow(i) && !ColorTable::hasLineWidth(i))
            entry = i;
    ASSERT_GE(entry, 0);
    const uint32_t standardColour = objects.fontAndColorProfiles.profiles.at(L"Standard").colors.color(entry);

    ColorPanelButton2 swatch;
    swatch.setColorIndex(entry);
    // This ties the swatch to the page: the chosen colour goes into the page's working profile and
    // not straight into the program's list.
    swatch.setProfileEditor(&page);
    // The colour question is answered with this value, so it must be set before the mouse event
    // arrives.
    answers.colourAnswer = QColor(0x21, 0x43, 0x65);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // The release alone sets off the choice; no press is sent. sendEvent returns only after the
    // event has been handled, so the checks can follow at once.
    QCoreApplication::sendEvent(&swatch, &release);

    EXPECT_EQ(page.manager.currentName, L"Standard1") << "the factory profile is copied";
    EXPECT_EQ(page.schemeListCombo->currentText().trimmed(), QStringLiteral("Standard1"));
    EXPECT_EQ(page.m_propertyControl->colourRow(entry)->value().value<QColor>(), QColor(0x21, 0x43, 0x65));
    EXPECT_TRUE(page.isModified());
    EXPECT_EQ(objects.fontAndColorProfiles.currentName, L"Standard") << "the program's list waits for apply";
    EXPECT_EQ(objects.fontAndColorProfiles.profiles.at(L"Standard").colors.color(entry), standardColour);

    SettingsFakes::fire(page.applyTimer);
    EXPECT_EQ(objects.fontAndColorProfiles.currentName, L"Standard1");
    // The chosen red 0x21, green 0x43 and blue 0x65 are stored with red lowest, as 0x00654321.
    EXPECT_EQ(objects.fontAndColorProfiles.currentSchema->colors.color(entry), 0x00654321u);
}
