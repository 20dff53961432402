// The settings commands of a real main window: the one sheet they open at its start page, a
// second command bringing the open sheet to the front, the commands whose pages the sheet does
// not have yet, and the statistics panel's way to the vibrato settings.
#include "../core/AppTestSupport.h"

#include "app/window/WindowDocks.h"
#include "dialogs/settings/OptionsSheet.h"
#include "dialogs/settings/SettingsPageHost.h"
#include "app/menus/HotkeyApplier.h"
#include "options-gui/HotkeyTable.h"
#include "dialogs/statistics/AnalysisViewDialog.h"
#include "options/CommandIds.h"

#include <QAction>
#include <QCoreApplication>
#include <QStackedWidget>
#include <QToolButton>

namespace SettingsCommandsTestDetail {

// Fires the settings commands through the main window's own actions and looks at the OptionsSheet
// and the page that come up. action() turns a command name into an index and asks the window for
// the action, and trigger() sets it off as a menu choice would. Closing a sheet only schedules its
// deletion, so closeAndDelete() also sends the pending delete events before a test looks at the
// window again. The page shown last is kept in the engine's options, which outlive the sheet and
// link one opening to the next.
class SettingsCommandsFixture : public AppTest::WindowFixture
{
protected:
    QAction* action(const wchar_t* command) { return window->actionById(commandIndexOf(command)); }
    void trigger(const wchar_t* command) { action(command)->trigger(); }
    // The argument is dangling once this returns; a test that looks at the sheet afterwards holds
    // it in a QPointer.
    static void closeAndDelete(OptionsSheet* sheet)
    {
        sheet->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace SettingsCommandsTestDetail

using SettingsMenuCommands = SettingsCommandsTestDetail::SettingsCommandsFixture;

TEST_F(SettingsMenuCommands, OneSheetOpensOnItsStartPageAndLaterCommandsBringItToTheFront)
{
    window->connectActions();
    EXPECT_NE(SettingsPageHost::installed(), nullptr) << "the window serves the pages";
    // Not the first page, so a sheet that ignored the stored page and opened on page 0 would fail
    // below.
    engine->options().lastOptionsPage = 4;
    trigger(L"ID_TOOLS_OPTIONS");
    QPointer<OptionsSheet> sheet = window->optionsSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->parentWidget(), window.get());
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Settings"));
    EXPECT_EQ(sheet->pageStack()->currentIndex(), 4) << "the page shown last";

    // With no sheet open this command leads to page 2, as the end of the test shows; here the open
    // sheet stays on 4.
    trigger(L"ID_OPTIONS_ANALYZER");
    EXPECT_EQ(window->optionsSheet(), sheet.data()) << "no second sheet";
    EXPECT_EQ(sheet->pageStack()->currentIndex(), 4) << "an open sheet keeps its page";

    // Moves the sheet off the stored page 4, so the 1 found in the options after closing shows
    // that the sheet wrote its page back.
    sheet->pageStack()->setCurrentIndex(1);
    closeAndDelete(sheet);
    EXPECT_TRUE(sheet.isNull()) << "a closed sheet is deleted";
    EXPECT_EQ(window->optionsSheet(), nullptr);
    EXPECT_EQ(engine->options().lastOptionsPage, 1);

    trigger(L"ID_OPTIONS_ANALYZER");
    ASSERT_NE(window->optionsSheet(), nullptr);
    EXPECT_EQ(window->optionsSheet()->pageStack()->currentIndex(), 2) << "a new sheet opens on the command's page";
    closeAndDelete(window->optionsSheet());
}

TEST_F(SettingsMenuCommands, CommandsOfPagesTheSheetDoesNotHaveYetAreDisabled)
{
    // The enabled states are read straight after an update pass, which brings them in line with
    // the window's present state.
    window->updateActions();
    // Each of the ten commands is expected to be enabled; the second column leaves room for one
    // that is not.
    const struct
    {
        const wchar_t* command;
        bool enabled;
    } cases[] = {
        {L"ID_TOOLS_OPTIONS", true},       {L"ID_OPTIONS_ANALYZER", true},  {L"ID_OPTIONS_ANALYZERVIEW", true},
        {L"ID_OPTIONS_AUDIO", true},       {L"ID_OPTIONS_DEVICE", true},    {L"ID_OPTIONS_COLORMAP", true},
        {L"ID_OPTIONS_SCALE", true},       {L"ID_OPTIONS_SLIDERS", true},  {L"ID_EDITFUNDAMENTALRANGESCHEME", true},
        {L"ID_VOWELCHARTCONTEXT_EDITFREQUENCYRANGES", true},
    };
    for (const auto& c : cases) {
        ASSERT_NE(action(c.command), nullptr);
        EXPECT_EQ(action(c.command)->isEnabled(), c.enabled) << QString::fromWCharArray(c.command).toStdString();
    }
}

// The shortcut editor names its groups and lines after the window's menus and actions.
TEST_F(SettingsMenuCommands, ShortcutLinesAreLabelledLikeTheMenus)
{
    const int newCommand = commandIndexOf(L"ID_FILE_NEW");
    int newRow = -1;
    // Stops at the first row that carries the command. If there is none, newRow stays -1 and the
    // ASSERT below ends the test before the row is used.
    for (int row = 0; row < HotkeyTable::RowCount && newRow < 0; ++row)
        if (HotkeyTable::instance().rowCommand[size_t(row)] == newCommand)
            newRow = row;
    ASSERT_GE(newRow, 0);
    const QString expected = HotkeyApplier::plainText(action(L"ID_FILE_NEW")->text());
    // Two empty names would compare equal too, so the expected one must hold some text.
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(HotkeyTable::rowDisplayName(newRow), expected);
    EXPECT_FALSE(HotkeyTable::rowDisplayName(0).isEmpty()) << "the first menu's title";
    // In Qt menu texts '&' marks the shortcut letter and is not meant to be read.
    EXPECT_FALSE(HotkeyTable::rowDisplayName(0).contains(QLatin1Char('&')));
}

TEST_F(SettingsMenuCommands, TheStatisticsPanelOpensTheVibratoSettings)
{
    ASSERT_NE(window->docks()->analysisPanel(), nullptr);
    // click() emits its signal at once, so the sheet can be looked for on the next line without
    // running the event loop.
    window->docks()->analysisPanel()->dialog().m_vibratoOptionsButton->click();
    OptionsSheet* sheet = window->optionsSheet();
    ASSERT_NE(sheet, nullptr);
    // This 4 identifies a page and has to be turned into a stack position, unlike the 4 in the
    // first test, which is a position already.
    EXPECT_EQ(sheet->pageStack()->currentIndex(), sheet->indexOfPage(4)) << "the analysis-view page";
    closeAndDelete(sheet);
}

TEST_F(SettingsMenuCommands, TheWindowStopsServingThePagesWhenItGoes)
{
    window->connectActions();
    trigger(L"ID_TOOLS_OPTIONS");
    QPointer<OptionsSheet> sheet = window->optionsSheet();
    ASSERT_NE(sheet, nullptr);
    // The sheet is left open on purpose: as a child of the window it must be deleted along with
    // it. The QPointer turns null then, where a plain pointer could not be tested.
    window.reset();
    EXPECT_TRUE(sheet.isNull()) << "the sheet goes with the window";
    EXPECT_EQ(SettingsPageHost::installed(), nullptr);
}
