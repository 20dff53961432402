// The colour-map page: copy-on-write of factory maps, the generator switch, the dynamic range
// clamped at apply, and linked interface colours that stay unset unless the user sets them.
#include "fakes/SettingsFixture.h"

#include "dialogs/settings/ColorSchemeDialog.h"
#include "dialogs/settings/CustomizeLinkedColorsCtrl.h"
#include "widgets/NumericEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>

#include <array>
#include <vector>

namespace ColorSchemeDialogTestDetail {

// Follows a colour map through the three places that hold it: the gradient editor's model, the
// page's own profile manager and the options. Edits change the first two straight away, and the
// apply timer carries them on to the options and the colours in force. Those colours are shared by
// the whole process, so the fixture saves them before the page is built and puts them back once it
// is gone.
class ColorMapPage : public SettingsFakes::SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        colours = ColorTable::instance();
        page = std::make_unique<ColorSchemeDialog>(nullptr);
        page->setChangeTracking(true);
    }
    void TearDown() override
    {
        // Destroyed before the colours are restored, so that nothing the page still does can
        // change them afterwards.
        page.reset();
        // The colours in force are process-wide; later tests find them as they were.
        ColorTable::instance() = colours;
        SettingsFixture::TearDown();
    }

    // The assertion only returns from this helper and does not end the calling test, so the caller
    // checks the current name itself.
    void select(const QString& name)
    {
        // MatchFixedString compares the whole text but ignores case.
        const int row = page->schemeList->findText(name, Qt::MatchFixedString);
        ASSERT_GE(row, 0) << name.toStdString();
        page->schemeList->setCurrentIndex(row);
    }
    ColorGradientModel& model() { return page->m_colorGradientEditor->model(); }

    std::unique_ptr<ColorSchemeDialog> page;
    // The starting value is only a placeholder; SetUp overwrites it with the colours in force.
    ColorTable::ColorTableInstance colours{false, false};
};

} // namespace ColorSchemeDialogTestDetail

using namespace ColorSchemeDialogTestDetail;

TEST_F(ColorMapPage, EditingAFactoryMapMakesASelectedCopyAndLeavesTheFactoryMap)
{
    select(QStringLiteral("Tarmelin Video"));
    ASSERT_EQ(page->manager.currentName, L"Tarmelin Video");
    EXPECT_TRUE(page->isReadOnlyCheckBox->isChecked());
    EXPECT_FALSE(page->isReadOnlyCheckBox->isEnabled());
    EXPECT_FALSE(page->deleteSchemeButton->isEnabled());
    // Flattens the stops into plain arrays, so that whole maps can be compared by value and a copy
    // outlives later edits.
    auto colours = [](const ColorGradientModel& map) {
        std::vector<std::array<float, 4>> list;
        for (const GradientStop& stop : map.stops)
            list.push_back({stop.pos, stop.r, stop.g, stop.b});
        return list;
    };
    const auto factoryStops = colours(page->manager.profiles.at(L"Tarmelin Video"));
    // Reversing fewer than two stops would change nothing.
    ASSERT_GE(factoryStops.size(), 2u);

    // The first edit of a factory map: the page copies it under the name with a 1 appended,
    // selects the copy and reverses the colours there.
    page->page.m_reverseOrderButton->click();
    EXPECT_EQ(page->manager.currentName, L"Tarmelin Video1");
    EXPECT_EQ(page->schemeList->currentText(), QStringLiteral("Tarmelin Video1"));
    EXPECT_FALSE(page->isReadOnlyCheckBox->isChecked());
    EXPECT_TRUE(page->deleteSchemeButton->isEnabled());
    EXPECT_EQ(colours(page->manager.profiles.at(L"Tarmelin Video")), factoryStops) << "the factory map stays";
    const auto copied = colours(*page->manager.currentSchema);
    ASSERT_EQ(copied.size(), factoryStops.size());
    for (size_t i = 0; i < copied.size(); ++i) {
        // With five stops, the copy's stop 0 must have the colour of factory stop 4, and stop 1
        // that of stop 3.
        const auto& mirrored = factoryStops[factoryStops.size() - 1 - i];
        EXPECT_EQ(copied[i][0], factoryStops[i][0]) << "positions stay";
        // The first element is the position, which does not move, so only the three colour values
        // are compared.
        EXPECT_EQ(std::vector<float>(copied[i].begin() + 1, copied[i].end()),
                  std::vector<float>(mirrored.begin() + 1, mirrored.end()))
            << "colours in reverse order";
    }
    EXPECT_TRUE(page->isModified());

    SettingsFakes::fire(page->applyTimer);
    // Until now the copy was checked only in the page's own manager; the apply hands both the
    // selection and the map on.
    EXPECT_EQ(objects.colorGradientProfiles.currentName, L"Tarmelin Video1");
    EXPECT_EQ(colours(options().colorGradient()), copied);
}

TEST_F(ColorMapPage, UseFunctionOffResamplesSixteenStopsFromTheGeneratedStrip)
{
    page->page.m_useFunction->click();
    EXPECT_TRUE(model().useGenerator);
    // A generated map keeps no stops of its own, which is why its control points are disabled.
    EXPECT_TRUE(model().stops.empty());
    EXPECT_FALSE(page->page.m_controlPointsGroup->isEnabled());
    EXPECT_TRUE(page->page.m_generatorControlsWidget->isEnabled());
    // The next click samples the strip, so the editor needs a size and one paint first. grab()
    // renders it without showing the page.
    page->m_colorGradientEditor->resize(110, 300);
    page->m_colorGradientEditor->grab(); // paints the generated strip

    page->page.m_useFunction->click();
    EXPECT_FALSE(model().useGenerator);
    ASSERT_EQ(model().stops.size(), 16u);
    EXPECT_FLOAT_EQ(model().stops.front().pos, 0.0f);
    EXPECT_FLOAT_EQ(model().stops.back().pos, 1.0f);
    EXPECT_TRUE(page->page.m_controlPointsGroup->isEnabled());
    EXPECT_EQ(page->manager.currentSchema->stops.size(), 16u) << "stored in the current (or copied) map";
}

TEST_F(ColorMapPage, BrightnessBelowTheLimitIsClampedAtApply)
{
    const double before = options().analyzerData.colorMapTop;
    // The edit itself accepts -80; the limit of -50 takes effect only when the value is applied.
    page->page.m_colorMapTop->spinBox()->setValue(-80);
    EXPECT_TRUE(page->isModified());
    EXPECT_DOUBLE_EQ(options().analyzerData.colorMapTop, before) << "not before apply";
    SettingsFakes::fire(page->applyTimer);
    EXPECT_DOUBLE_EQ(options().analyzerData.colorMapTop, -50.0);
    // The corrected value also goes back into the edit, so page and options agree again.
    EXPECT_DOUBLE_EQ(page->page.m_colorMapTop->value(), -50.0);

    // A change made elsewhere is shown without marking the page.
    options().analyzerData.setColorMapRange(90);
    // The range was set directly in the options, so the page learns of it only through this
    // notice.
    options().notifyOutputZoomChanged();
    EXPECT_DOUBLE_EQ(page->page.m_colorMapRange->value(), 90.0);
    EXPECT_FALSE(page->isModified());
}

TEST_F(ColorMapPage, OnlyTheLinkedColourTheUserSetIsStored)
{
    CustomizeLinkedColorsCtrl& grid = *page->linkedColors.control;
    // Collects the entries that have a row in the grid and no colour in this map. colourRow
    // returns null for entries without a row.
    std::vector<int> unset;
    for (int i = 0; i < ColorTable::EntryCount; ++i)
        if (grid.colourRow(i) && model().linkedColors.color(i) == ColorTable::UnsetColor)
            unset.push_back(i);
    // One entry gets a colour and at least one other must be left to show that it stays unset.
    ASSERT_GE(unset.size(), 2u);
    grid.colourRow(unset[0])->setValue(QColor(0x10, 0x20, 0x30));
    const ColorGradientModel& stored = *page->manager.currentSchema;
    // Colours are stored with red in the lowest byte, so red 0x10, green 0x20, blue 0x30 becomes
    // 0x302010. The map in the manager has it before any apply.
    EXPECT_EQ(stored.linkedColors.color(unset[0]), 0x00302010u);
    for (size_t k = 1; k < unset.size(); ++k)
        EXPECT_EQ(stored.linkedColors.color(unset[k]), ColorTable::UnsetColor) << unset[k];
    SettingsFakes::fire(page->applyTimer);
    EXPECT_EQ(options().colorGradient().linkedColors.color(unset[0]), 0x00302010u);
    EXPECT_EQ(options().colorGradient().linkedColors.color(unset[1]), ColorTable::UnsetColor);
    // The mask drops the top byte, so only the three colour bytes are compared.
    EXPECT_EQ(ColorTable::instance().color(unset[0]) & 0xffffffu, 0x00302010u);
}
