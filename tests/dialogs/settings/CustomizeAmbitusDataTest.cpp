// The voice-range grid: which rows a range has by range type and colour type, reading back with
// the group relabelled, and refusing a refresh from a profile of another shape.
#include "fakes/SettingsFixture.h"

#include "dialogs/settings/CustomizeAmbitusDataCtrl.h"

namespace CustomizeAmbitusTestDetail {

class Client : public CustomizeUIPropertyCtrl::Client
{
public:
    void OnPropertyChanged(QtProperty*, const QVariant&) override { ++changes; }
    void OnRebuildPropertyControl() override { ++rebuilds; }
    int changes = 0;
    int rebuilds = 0;
};

QStringList rowNames(const QtProperty* group)
{
    QStringList names;
    for (QtProperty* row : group->subProperties())
        names << row->propertyName();
    return names;
}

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
        client.rebuilds = 0;
        grid.setAmbitusData(oneRange(c.mode, c.colour, c.octave), QStringLiteral("Choir"));
        ASSERT_EQ(grid.rangeGroupProperties().size(), 1);
        EXPECT_EQ(rowNames(grid.rangeGroupProperties()[0]), c.rows);
        EXPECT_EQ(client.rebuilds, 1);
        EXPECT_EQ(client.changes, 0);
        const QStringList profileRows = rowNames(grid.topLevelItems().first()->property());
        EXPECT_EQ(profileRows.contains(QStringLiteral("Cent Radius")), c.mode != 0);
    }
    EXPECT_EQ(grid.workingData().ranges[0].color, 0) << "an unknown colour type reads as overtone";
}

TEST_F(VoiceRangeGrid, ReadingBackRelabelsTheRangeAndARefreshNeedsTheSameShape)
{
    Options::AmbitusData data = oneRange(0, 2, 0);
    data.ranges[0].customColor = 0x00FF8040;
    grid.setAmbitusData(data, QStringLiteral("Choir"));
    const QStringList rows = rowNames(grid.rangeGroupProperties()[0]);
    auto* colourRow = static_cast<QtVariantProperty*>(grid.rangeGroupProperties()[0]->subProperties()[rows.indexOf("Color")]);
    EXPECT_EQ(colourRow->value().value<QColor>(), QColor(0x40, 0x80, 0xFF));
    EXPECT_EQ(grid.propertyTag(colourRow), std::make_pair(1, 0));
    grid.rangeNameProperties()[0]->setValue(QStringLiteral("Mezzo"));
    EXPECT_EQ(client.changes, 1);
    Options::AmbitusData out;
    grid.getAmbitusData(out);
    ASSERT_EQ(out.ranges.size(), 1u);
    EXPECT_EQ(out.ranges[0].name, L"Mezzo");
    EXPECT_EQ(grid.rangeGroupProperties()[0]->propertyName(), QStringLiteral("Mezzo"));

    Options::AmbitusData same = out;
    same.ranges[0].outerEnd = 777.0;
    EXPECT_TRUE(grid.updateFromData(same));
    EXPECT_EQ(client.changes, 1) << "a refresh is no edit";
    grid.getAmbitusData(out);
    EXPECT_DOUBLE_EQ(out.ranges[0].outerEnd, 777.0);

    Options::AmbitusData longer = same;
    longer.ranges.push_back(same.ranges[0]);
    EXPECT_FALSE(grid.updateFromData(longer));
    Options::AmbitusData otherColour = same;
    otherColour.ranges[0].color = 3;
    EXPECT_FALSE(grid.updateFromData(otherColour));
    EXPECT_EQ(grid.workingData().ranges.size(), 1u);
}
