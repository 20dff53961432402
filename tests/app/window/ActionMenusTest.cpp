// The main window's additions to its command actions: the drop-down menus of the snap,
// spectrogram and spectrum buttons with their entries in order, opening one brings the check
// marks up to date, the two tool tips, and the actions the window carries for their shortcuts.
#include "../core/AppTestSupport.h"

#include "app/window/ActionMenus.h"

#include "options-gui/BrisantoGraphOptions.h"
#include "options/CommandIds.h"
#include "options/WindowLayout.h"

#include <QAction>
#include <QMenu>

#include <vector>

namespace ActionMenusTestDetail {

class MenusFixture : public AppTest::WindowFixture
{
protected:
    QAction* action(int command) { return window->actionById(command); }
    // The menu's entries as the commands their actions are named after, Separator for a separator.
    static constexpr int Separator = -1;
    static std::vector<int> entries(QMenu* menu)
    {
        std::vector<int> list;
        for (QAction* a : menu->actions())
            list.push_back(a->isSeparator() ? Separator : commandIndexOf(a->objectName().toStdWString()));
        return list;
    }
    static std::string name(int command) { return QString::fromStdWString(commandIdName(command)).toStdString(); }
};

} // namespace ActionMenusTestDetail

using ActionMenusTest = ActionMenusTestDetail::MenusFixture;

TEST_F(ActionMenusTest, TheThreeButtonsCarryTheirMenusWithTheEntriesInOrder)
{
    struct Case
    {
        int owner;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {Commands::ToolbarSnaptotempered,
         {Commands::SnapoptionsSnaptomusicnotes, Commands::SnapoptionsSnaptospectralpeaks, Separator,
          Commands::SlidersPianoSetsSlider}},
        {Commands::ToolbarAnalyzerSpectrogram,
         {Commands::DisplaySpectrogram, Commands::DisplayPitchOnSpectrogram, Commands::DisplayMeanPitch, Separator,
          Commands::DisplaySpectrogramPeaks, Separator, Commands::ViewPiano, Commands::ViewAmbitusview, Separator,
          Commands::ScaleVerticalSpectrogram, Commands::ScaleHorizontalSpectrogram}},
        {Commands::ToolbarAnalyzerSpectrum,
         {Commands::DisplaySpectrum, Commands::DisplaySmoothedSpectrum, Separator, Commands::DisplayAveragespectrum,
          Commands::DisplaySmoothedAverageSpectra, Separator, Commands::DisplayPitchOnSpectrum,
          Commands::DisplayUnfilteredSpectrum, Commands::DisplayResonanceCurve, Separator,
          Commands::SpectrumcontextNormalizespectrum, Separator, Commands::SpectrumcontextLabelharmonics,
          Commands::SpectrumcontextWritecursorinfo, Separator, Commands::ViewSpectrumPiano,
          Commands::ViewSpectrumAmbitusview, Separator, Commands::ScaleVerticalSpectrum,
          Commands::ScaleHorizontalSpectrum}},
    };
    for (const Case& c : cases) {
        QAction* owner = action(c.owner);
        ASSERT_NE(owner, nullptr);
        QMenu* menu = owner->menu<QMenu*>();
        ASSERT_NE(menu, nullptr) << name(c.owner);
        EXPECT_EQ(menu->parent(), window.get());
        EXPECT_EQ(entries(menu), c.expected) << name(c.owner);
        // The entries are the command actions themselves, so shortcuts and handlers are shared.
        EXPECT_EQ(menu->actions().first(), window->actionById(c.expected.front()));
    }
}

TEST_F(ActionMenusTest, OpeningADropDownBringsItsCheckMarksUpToDate)
{
    QMenu* menu = action(Commands::ToolbarAnalyzerSpectrogram)->menu<QMenu*>();
    ASSERT_NE(menu, nullptr);
    QAction* vertical = action(Commands::ScaleVerticalSpectrogram);
    for (bool on : {true, false}) {
        engine->options().windowLayout.spectrogramFrequencyVertical = on;
        emit menu->aboutToShow();
        EXPECT_EQ(vertical->isChecked(), on);
    }
}

TEST_F(ActionMenusTest, SliderButtonsGetTheirToolTipsAndTheWindowCarriesTheShortcutActions)
{
    EXPECT_EQ(action(Commands::ToolbarDrawTransparent)->toolTip(), QStringLiteral("Transparent sliders"));
    EXPECT_EQ(action(Commands::ToolbarDrawtempered)->toolTip(), QStringLiteral("Draw piano note lines"));
    const QList<QAction*> carried = window->actions();
    int found = 0;
    for (Commands::Id command : ActionMenus::windowLevelCommands()) {
        QAction* a = action(command);
        if (!a)
            continue;
        ++found;
        EXPECT_TRUE(carried.contains(a)) << name(command);
    }
    EXPECT_GE(found, 13) << "at least the thirteen profile commands have actions";
    EXPECT_TRUE(carried.contains(action(Commands::ProfilesProfile00)));
    EXPECT_TRUE(carried.contains(action(Commands::ToolbarScalelog)));
}
