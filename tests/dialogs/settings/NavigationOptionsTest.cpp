// The "Pointer & Selection" page: its boxes from the default options, the rules that tie the
// hover spectrum, the crosshair and the cursor lines together, the apply and a reload from outside.
#include "fakes/SettingsFixture.h"

#include "dialogs/settings/NavigationOptionsDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>

#include <array>

namespace NavigationOptionsTestDetail {

using SettingsFakes::SettingsFixture;
using Box = QCheckBox* Ui::NavigationOptionsForm::*;
using U = Ui::NavigationOptionsForm;

// The eight boxes in focus order.
constexpr std::array<Box, 8> boxes = {&U::m_lockSelection,           &U::m_showCrosshair,         &U::m_showTimeCursorLine,
                                      &U::m_showFrequencyCursorLine, &U::m_showIntensityCursorLine, &U::m_showTimeRangeOnCrosshair,
                                      &U::m_enableHover,             &U::m_syncLTASwithSelection};

class Navigation : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        page = std::make_unique<NavigationOptionsDialog>(nullptr);
        page->setChangeTracking(true);
    }
    void TearDown() override
    {
        page.reset();
        SettingsFixture::TearDown();
    }
    std::array<bool, 8> checked() const
    {
        std::array<bool, 8> states{};
        for (size_t i = 0; i < boxes.size(); ++i)
            states[i] = ((*page).*boxes[i])->isChecked();
        return states;
    }
    std::unique_ptr<NavigationOptionsDialog> page;
};

TEST_F(Navigation, OpensWithTheDefaultsAndAHeading)
{
    EXPECT_EQ(checked(), (std::array<bool, 8>{true, false, true, true, true, false, false, false}));
    EXPECT_EQ(page->windowTitle(), QStringLiteral("Pointer & Selection"));
    EXPECT_TRUE(page->m_titleLabel->text().startsWith(QStringLiteral("<html><head/><body><h2>")));
    EXPECT_FALSE(page->m_lockSelection->icon().isNull());
    EXPECT_TRUE(page->m_modifierHelpLabel->isHidden());
    EXPECT_FALSE(page->isModified());
}

// Starting state (all boxes as given), the box clicked, the states afterwards.
TEST_F(Navigation, DependentBoxesFollowTheTable)
{
    const struct
    {
        std::array<bool, 8> before;
        size_t clicked;
        std::array<bool, 8> after;
    } cases[] = {
        // The hover spectrum switches the crosshair and the time line on.
        {{1, 0, 0, 1, 1, 0, 0, 0}, 6, {1, 1, 1, 1, 1, 0, 1, 0}},
        // The time line off switches the hover spectrum off; the crosshair stays.
        {{1, 1, 1, 1, 1, 0, 1, 0}, 2, {1, 1, 0, 1, 1, 0, 0, 0}},
        // The crosshair off switches the hover spectrum off.
        {{1, 1, 1, 1, 1, 0, 1, 0}, 1, {1, 0, 1, 1, 1, 0, 0, 0}},
        // The time range switches the time and frequency lines on ...
        {{1, 0, 0, 0, 1, 0, 0, 0}, 5, {1, 0, 1, 1, 1, 1, 0, 0}},
        // ... and stays when one of them goes off.
        {{1, 0, 1, 1, 1, 1, 0, 0}, 3, {1, 0, 1, 0, 1, 1, 0, 0}},
        // The others change only themselves.
        {{1, 0, 1, 1, 1, 0, 0, 0}, 0, {0, 0, 1, 1, 1, 0, 0, 0}},
        {{1, 0, 1, 1, 1, 0, 0, 0}, 4, {1, 0, 1, 1, 0, 0, 0, 0}},
        {{1, 0, 1, 1, 1, 0, 0, 0}, 7, {1, 0, 1, 1, 1, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        for (size_t i = 0; i < boxes.size(); ++i) {
            const QSignalBlocker quiet(((*page).*boxes[i]));
            ((*page).*boxes[i])->setChecked(c.before[i]);
        }
        page->clearModified();
        ((*page).*boxes[c.clicked])->click();
        EXPECT_EQ(checked(), c.after) << "box " << c.clicked;
        EXPECT_TRUE(page->isModified());
    }
}

TEST_F(Navigation, HalfASecondAfterTheLastToggleTheOptionsFollow)
{
    page->m_enableHover->click();
    EXPECT_FALSE(options().enableHoverSpectrum) << "not before the timer";
    SettingsFakes::fire(page->applyTimer);
    EXPECT_TRUE(options().enableHoverSpectrum);
    EXPECT_TRUE(options().enableHoverCursor);
    EXPECT_TRUE(options().showTimeCursor);
    EXPECT_EQ(host.updatePasses, 1) << "the main window refreshes its commands";
}

// A settings profile activated while the sheet is open: the boxes show it, no rule runs and the
// page is not modified.
TEST_F(Navigation, AReloadShowsTheOptionsWithoutRunningTheRules)
{
    options().enableHoverSpectrum = true;
    options().enableHoverCursor = false;
    options().showTimeCursor = false;
    page->setChangeTracking(false);
    page->updateFromSettings();
    page->setChangeTracking(true);
    EXPECT_TRUE(page->m_enableHover->isChecked());
    EXPECT_FALSE(page->m_showCrosshair->isChecked()) << "the hover rule did not run";
    EXPECT_FALSE(page->m_showTimeCursorLine->isChecked());
    EXPECT_FALSE(page->isModified());
    EXPECT_FALSE(page->applyTimer.isActive());
}

} // namespace NavigationOptionsTestDetail
