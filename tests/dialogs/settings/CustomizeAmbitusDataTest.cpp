// The voice-range grid: which rows a range has by range type and colour type, reading back with
// the group relabelled, and refusing a refresh from a profile of another shape.
#include "fakes/SettingsFixture.h"

#include "dialogs/settings/CustomizeAmbitusDataCtrl.h"
#include "dialogs/settings/CustomizeAmbitusViewDialog.h"

#include <QComboBox>
#include <QPushButton>
#include <QCheckBox>
#include <QLabel>

namespace CustomizeAmbitusTestDetail {

// Counts the two notifications separately, so a test can tell a grid that was built anew from a
// row that was edited. The arguments are ignored, and the counters run on until a test resets
// them.
class Client : public CustomizeUIPropertyCtrl::Client
{
public:
    void OnPropertyChanged(QtProperty*, const QVariant&) override { ++changes; }
    void OnRebuildPropertyControl() override { ++rebuilds; }
    int changes = 0;
    int rebuilds = 0;
};

// Only the direct sub-rows are listed, in the order the grid holds them. The tests compare whole
// lists, so a row in the wrong place fails just like a missing one.
QStringList rowNames(const QtProperty* group)
{
    QStringList names;
    for (QtProperty* row : group->subProperties())
        names << row->propertyName();
    return names;
}

// The ranges are cleared first, so whatever a default AmbitusData brings along cannot add a second
// group. Fields not set here, such as the four bounds, keep their defaults.
Options::AmbitusData oneRange(uint32_t mode, int colour, int octave)
{
    Options::AmbitusData data;
    data.ranges.clear();
    Options::AmbitusRange range;
    range.name = L"Alto";
    range.color = colour;
    range.octave = octave;
    data.ranges.push_back(range);
    data.displayMode = mode;
    return data;
}

class VoiceRangeGrid : public SettingsFakes::SettingsFixture
{
protected:
    void SetUp() override
    {
        // The grid is a member and so exists before this runs. What is left to do here is to
        // attach the client, before a test hands the grid its data.
        SettingsFixture::SetUp();
        grid.setClient(&client);
    }
    CustomizeAmbitusDataCtrl grid;
    Client client;
};

} // namespace CustomizeAmbitusTestDetail

using namespace CustomizeAmbitusTestDetail;

TEST_F(VoiceRangeGrid, RowsFollowRangeTypeAndColourType)
{
    // Mode 0 has the four bound rows and a colour type row, and the colour type decides the rows
    // after it: 2 adds one colour, 3 adds two, and 0 or the unknown 9 add none. Modes 1 and 2 have
    // no colour type row. In mode 2 an octave of -1 swaps "Period plus octave" for a plain
    // frequency.
    const struct
    {
        uint32_t mode;
        int colour;
        int octave;
        QStringList rows;
    } cases[] = {
        {0, 0, 0, {"Name", "Track", "Color Type", "Outer End", "Inner End", "Inner Start", "Outer Start"}},
        {0, 2, 0, {"Name", "Track", "Color Type", "Color", "Outer End", "Inner End", "Inner Start", "Outer Start"}},
        {0, 3, 0, {"Name", "Track", "Color Type", "Start Color", "End Color", "Outer End", "Inner End", "Inner Start", "Outer Start"}},
        {0, 9, 0, {"Name", "Track", "Color Type", "Outer End", "Inner End", "Inner Start", "Outer Start"}},
        {1, 4, 0, {"Name", "Track", "Color", "Frequency (Hz)"}},
        {2, 3, 0, {"Name", "Track", "Start Color", "End Color", "Period plus octave", "Octave"}},
        {2, 0, -1, {"Name", "Track", "Color", "Frequency (Hz)", "Octave"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " colour " << c.colour << " octave " << c.octave);
        // One grid and one client serve all the cases, so the rebuild count starts again for each.
        // The change count is not reset: filling the rows must not report an edit in any case so
        // far.
        client.rebuilds = 0;
        grid.setAmbitusData(oneRange(c.mode, c.colour, c.octave), QStringLiteral("Choir"));
        ASSERT_EQ(grid.rangeGroupProperties().size(), 1);
        EXPECT_EQ(rowNames(grid.rangeGroupProperties()[0]), c.rows);
        EXPECT_EQ(client.rebuilds, 1);
        EXPECT_EQ(client.changes, 0);
        // The first top-level item holds the rows of the profile as a whole. Its "Cent Radius" row
        // is expected in modes 1 and 2 and must be gone in mode 0.
        const QStringList profileRows = rowNames(grid.topLevelItems().first()->property());
        EXPECT_EQ(profileRows.contains(QStringLiteral("Cent Radius")), c.mode != 0);
    }
    EXPECT_EQ(grid.workingData().ranges[0].color, 0) << "an unknown colour type reads as overtone";
}

TEST_F(VoiceRangeGrid, ReadingBackRelabelsTheRangeAndARefreshNeedsTheSameShape)
{
    Options::AmbitusData data = oneRange(0, 2, 0);
    // The lowest byte is red: 0x00FF8040 splits into red 0x40, green 0x80 and blue 0xFF, which is
    // the QColor expected from the row.
    data.ranges[0].customColor = 0x00FF8040;
    grid.setAmbitusData(data, QStringLiteral("Choir"));
    const QStringList rows = rowNames(grid.rangeGroupProperties()[0]);
    // The row is found by its caption, which must match as a whole, so "Color Type" is not taken
    // for it. Colour type 2 is what guarantees the row; without it indexOf would give -1.
    auto* colourRow = static_cast<QtVariantProperty*>(grid.rangeGroupProperties()[0]->subProperties()[rows.indexOf("Color")]);
    EXPECT_EQ(colourRow->value().value<QColor>(), QColor(0x40, 0x80, 0xFF));
    EXPECT_EQ(grid.propertyTag(colourRow), std::make_pair(1, 0));
    grid.rangeNameProperties()[0]->setValue(QStringLiteral("Mezzo"));
    EXPECT_EQ(client.changes, 1);
    Options::AmbitusData out;
    // This call does two things the test relies on: it copies the rows into the output, and after
    // it the group row must carry the new name as its caption.
    grid.getAmbitusData(out);
    ASSERT_EQ(out.ranges.size(), 1u);
    EXPECT_EQ(out.ranges[0].name, L"Mezzo");
    EXPECT_EQ(grid.rangeGroupProperties()[0]->propertyName(), QStringLiteral("Mezzo"));

    // One range of the same colour type in the same mode needs the same rows, so only values
    // differ and the grid can fill the rows it has.
    Options::AmbitusData same = out;
    same.ranges[0].outerEnd = 777.0;
    EXPECT_TRUE(grid.updateFromData(same));
    EXPECT_EQ(client.changes, 1) << "a refresh is no edit";
    grid.getAmbitusData(out);
    EXPECT_DOUBLE_EQ(out.ranges[0].outerEnd, 777.0);

    // Two shapes that do not fit: a second range, which would need a second group, and colour type
    // 3, which needs a start and an end colour where the grid has one colour row.
    Options::AmbitusData longer = same;
    longer.ranges.push_back(same.ranges[0]);
    EXPECT_FALSE(grid.updateFromData(longer));
    Options::AmbitusData otherColour = same;
    otherColour.ranges[0].color = 3;
    EXPECT_FALSE(grid.updateFromData(otherColour));
    // A refused refresh must leave the working data alone. The first one offered two ranges, and
    // the grid still has one.
    EXPECT_EQ(grid.workingData().ranges.size(), 1u);
}

namespace CustomizeAmbitusTestDetail {

// Runs the whole page over the fixture's profile lists. The tests look at two places: the page's
// own manager, which takes edits at once, and the shared objects, which take them on apply.
class VoiceRangePage : public SettingsFakes::SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        page = std::make_unique<CustomizeAmbitusViewDialog>(nullptr);
        // Tracking starts only after the page has been built and filled, so a test begins with
        // isModified() false.
        page->setChangeTracking(true);
    }
    void TearDown() override
    {
        // The page goes before the base fixture is torn down, just as it was made after the base
        // set-up. That is why it is held by a pointer and not as a plain member.
        page.reset();
        SettingsFixture::TearDown();
    }

    CustomizeAmbitusDataCtrl& grid() { return *page->m_propertyControl; }
    // Makes the range's group row current, which is the row the range buttons act on. The index
    // must be that of an existing range.
    void selectRange(int index)
    {
        grid().setCurrentItem(grid().items(grid().rangeGroupProperties().at(index)).first());
    }
    // Gives -1 when the current row is not a group row, for instance a name row inside a range.
    // There must be a current item.
    int currentRange() { return int(grid().rangeGroupProperties().indexOf(grid().currentItem()->property())); }

    std::unique_ptr<CustomizeAmbitusViewDialog> page;
};

} // namespace CustomizeAmbitusTestDetail

TEST_F(VoiceRangePage, AddOnAFactoryProfileMakesASelectedCopyHoldingTheNewRange)
{
    ASSERT_NE(page->manager.currentSchema, nullptr);
    // Kept as a copy, because currentName changes as soon as the profile is copied.
    const std::wstring factory = page->manager.currentName;
    // Copying depends on the profile being a factory one. With a writable profile, the click below
    // would add the range in place and the name checks would mean nothing.
    ASSERT_TRUE(page->manager.currentSchema->isDefault);
    const size_t count = page->manager.currentSchema->ranges.size();
    EXPECT_FALSE(page->isModified());

    page->addButton->click();
    EXPECT_EQ(page->manager.currentName, factory + L"1");
    EXPECT_EQ(page->manager.profiles.at(factory).ranges.size(), count) << "the factory profile stays";
    // Taken after the click, since currentSchema now points at the copy. The factory profile keeps
    // its count of ranges and the copy has one more.
    const Options::AmbitusData& copy = *page->manager.currentSchema;
    EXPECT_FALSE(copy.readOnly || copy.isDefault);
    ASSERT_EQ(copy.ranges.size(), count + 1);
    const Options::AmbitusRange& added = copy.ranges.back();
    EXPECT_TRUE(added.name.empty());
    // The bounds are compared for exact equality, in rising order from outer start to outer end,
    // so the defaults must be these very values and not merely close to them.
    EXPECT_EQ(std::vector<double>({added.outerStart, added.innerStart, added.innerEnd, added.outerEnd}),
              std::vector<double>({0.0, 0.1, 0.9, 1.0}));
    EXPECT_EQ(added.color, 2);
    EXPECT_EQ(added.track, -1);
    EXPECT_EQ(page->schemeListCombo->currentText().trimmed(), QString::fromStdWString(factory + L"1"));
    ASSERT_NE(grid().currentItem(), nullptr);
    EXPECT_EQ(grid().currentItem()->property(), grid().rangeNameProperties().last()) << "ready to type the name";
    EXPECT_TRUE(page->isModified());

    // Firing the timer by hand stands for the delayed apply. Up to here the new profile was
    // checked only in the page's manager; now the program's list and the voice ranges in force
    // must have it too.
    SettingsFakes::fire(page->applyTimer);
    EXPECT_EQ(objects.ambitusProfiles.currentName, factory + L"1");
    EXPECT_EQ(objects.voiceRanges.ranges.size(), count + 1);
}

TEST_F(VoiceRangePage, RangeButtonsFollowTheSelectedRangeAndRemoveSelectsTheOneBefore)
{
    // The first click copies the factory profile and the second adds to that copy, so n is the
    // factory count plus two. At least three ranges are needed for the first, the last and the one
    // before it to be different.
    page->addButton->click();
    page->addButton->click();
    const int n = int(page->manager.currentSchema->ranges.size());
    ASSERT_GE(n, 3);
    page->manager.currentSchema->ranges[size_t(n - 1)].name = L"last";
    page->manager.currentSchema->ranges[size_t(n - 2)].name = L"before";
    page->manager.currentSchema->ranges[0].name = L"first";
    // The names were written straight into the profile, behind the grid's back. Showing the
    // profile again brings the rows in line before the buttons are used.
    page->showSchema(*page->manager.currentSchema);

    selectRange(0);
    EXPECT_FALSE(page->moveUpButton->isEnabled());
    EXPECT_TRUE(page->moveDownButton->isEnabled());
    EXPECT_TRUE(page->removeButton->isEnabled());
    selectRange(n - 1);
    EXPECT_TRUE(page->moveUpButton->isEnabled());
    EXPECT_FALSE(page->moveDownButton->isEnabled());
    grid().setCurrentItem(grid().items(grid().rangeNameProperties().at(0)).first());
    EXPECT_FALSE(page->removeButton->isEnabled()) << "only a range's group row acts";

    selectRange(0);
    // The range and the selection move together: "first" goes from index 0 to 1 and its group row
    // stays current, so a further click would move the same range on.
    page->moveDownButton->click();
    EXPECT_EQ(page->manager.currentSchema->ranges[1].name, L"first");
    EXPECT_EQ(currentRange(), 1);

    // With n = 5, removing index 4 leaves four ranges, and index 3, the one named "before",
    // becomes both the last and the selected one.
    selectRange(n - 1);
    page->removeButton->click();
    ASSERT_EQ(int(page->manager.currentSchema->ranges.size()), n - 1);
    EXPECT_EQ(page->manager.currentSchema->ranges.back().name, L"before");
    EXPECT_EQ(currentRange(), n - 2);

    // The range is selected again on each round because the button acts on the current group row.
    // Every click has to remove one range, or the loop would not end.
    while (page->manager.currentSchema->ranges.size() > 1) {
        selectRange(0);
        page->removeButton->click();
    }
    selectRange(0);
    // A profile keeps at least one range. Clicking a disabled button does nothing in Qt, so the
    // count must still be one after the click.
    EXPECT_FALSE(page->removeButton->isEnabled());
    page->removeButton->click();
    EXPECT_EQ(page->manager.currentSchema->ranges.size(), 1u);
}

TEST_F(VoiceRangePage, EditingAFactoryRowCopiesFromTheEventLoopAndCategoryRowsHideTheGrid)
{
    const std::wstring factory = page->manager.currentName;
    const std::wstring oldName = page->manager.currentSchema->ranges[0].name;
    grid().rangeNameProperties().at(0)->setValue(QStringLiteral("Renamed"));
    // An edit in a row copies the factory profile from the event loop, unlike the add button,
    // which copies during its click. Pending events must therefore run before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(page->manager.currentName, factory + L"1");
    EXPECT_EQ(page->manager.currentSchema->ranges[0].name, L"Renamed");
    EXPECT_EQ(page->manager.profiles.at(factory).ranges[0].name, oldName);
    EXPECT_EQ(grid().rangeNameProperties().at(0)->value().toString(), QStringLiteral("Renamed"));

    // Finds the first list row flagged as a category header. The header stays -1 when there is
    // none, and the assertion then stops the test before it is used as an index.
    int header = -1;
    for (int row = 0; row < page->schemeListCombo->count() && header < 0; ++row)
        if (page->schemeListCombo->itemData(row, SchemaEditorRoles::CategoryHeader).toBool())
            header = row;
    ASSERT_GE(header, 0);
    // The stored names run parallel to the rows of the list. This name, and not the text shown, is
    // the key looked up in the hidden and unhidden sets below.
    const std::wstring category = page->rowNames[size_t(header)];
    page->schemeListCombo->setCurrentIndex(header);
    // isHidden() tells the state of the widget itself whether or not the page is on screen, which
    // isVisible() would not.
    EXPECT_TRUE(page->m_propertyControl->isHidden());
    EXPECT_FALSE(page->m_hideCategoryLabel->isHidden());
    EXPECT_FALSE(page->addButton->isEnabled());
    EXPECT_FALSE(page->renameCopyButton->isEnabled());
    EXPECT_FALSE(page->isReadOnlyCheckBox->isEnabled());
    EXPECT_EQ(page->manager.currentName, factory + L"1") << "the current profile stays";

    // With a header selected, the box acts on the category and not on the current profile. Hiding
    // enters the name in hiddenNames; showing it again removes it there and records it in
    // unhiddenNames.
    page->isVisibleCheckBox->setChecked(false);
    EXPECT_TRUE(page->manager.hiddenNames.count(category));
    page->isVisibleCheckBox->setChecked(true);
    EXPECT_FALSE(page->manager.hiddenNames.count(category));
    EXPECT_TRUE(page->manager.unhiddenNames.count(category));
}

TEST_F(VoiceRangePage, DeleteAsksAndAnotherCurrentProfileElsewhereDropsUnappliedEdits)
{
    const std::wstring factory = page->manager.currentName;
    page->addButton->click();
    const std::wstring copy = page->manager.currentName;
    // The answer has to be set before the click, because the question is put and answered while
    // the click is handled. "No" must leave the profile in place, "Yes" must remove it.
    answers.answerYes = false;
    page->Ui::CustomizeAmbitusViewDialog::deleteButton->click();
    ASSERT_EQ(answers.questions.size(), 1);
    EXPECT_EQ(answers.questions[0], QStringLiteral("Confirm Deletion|Delete '%1'?").arg(QString::fromStdWString(copy)));
    EXPECT_TRUE(page->manager.profiles.count(copy));
    answers.answerYes = true;
    page->Ui::CustomizeAmbitusViewDialog::deleteButton->click();
    EXPECT_FALSE(page->manager.profiles.count(copy));

    // This copy exists only in the page, as the apply timer is not fired. It is the edit that has
    // to be lost below.
    page->addButton->click();
    const std::wstring unapplied = page->manager.currentName;
    std::wstring other;
    // The other profile is taken from the program's list, not from the page's, because the
    // selection below is made there. The list must hold at least one profile besides the factory
    // one.
    for (const auto& [name, record] : objects.ambitusProfiles.profiles)
        if (name != factory && other.empty())
            other = name;
    ASSERT_FALSE(other.empty());
    objects.ambitusProfiles.selectSchema(other);
    // Tracking is off while the page refills itself, so the refresh does not count as the user's
    // edit, and is switched on again afterwards.
    page->setChangeTracking(false);
    page->updateFromSettings();
    page->setChangeTracking(true);
    EXPECT_EQ(page->manager.currentName, other);
    EXPECT_EQ(page->manager.profiles.count(unapplied), 0u) << "the unapplied copy is gone";
    EXPECT_EQ(grid().rangeGroupProperties().size(), int(objects.ambitusProfiles.currentSchema->ranges.size()));
}
