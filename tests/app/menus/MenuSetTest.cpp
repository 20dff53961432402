#include "app/menus/MenuSet.h"
#include "app/menus/MenuTables.h"
#include "options/CommandIds.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Widens the identifier one char at a time, which is right only for plain ASCII names. The result
// serves directly as an index into the host's actions, so the constructor relies on its two
// identifiers being known commands.
int commandOf(const char* identifier)
{
    const std::string narrow(identifier);
    return commandIndexOf(std::wstring(narrow.begin(), narrow.end()));
}

// A window with one action per command, fixed texts where the command layer sets them, and a
// bold title line for every titled context menu.
class TestHost : public MenuHost
{
public:
    TestHost()
    {
        // An action's position in the vector is its command number, so exactly CommandCount of
        // them are made, in order. The window is their parent and deletes them; the vector only
        // borrows the pointers.
        for (int i = 0; i < CommandCount; ++i)
            actions.push_back(new QAction(&window));
        // These two texts are set before any menu exists. The language test later expects them
        // unchanged, without a translation mark.
        actions[static_cast<size_t>(commandOf("ID_HELP_EDIT_TRANSLATION"))]->setText(QStringLiteral("Edit Translation"));
        actions[static_cast<size_t>(commandOf("ID_PROFILES_PROFILE00"))]->setText(QStringLiteral("SelectProfile00"));
    }
    QMainWindow* menuWindow() override { return &window; }
    QAction* actionById(int command) const override
    {
        // The recent-files placeholder has no action of its own; its place in the File menu is
        // filled through addRecentFileActions. Numbers outside the table also give null instead of
        // reading past the vector.
        if (command < 0 || command >= CommandCount || command == commandOf("ID_FILE_MRU_FILE"))
            return nullptr;
        return actions[static_cast<size_t>(command)];
    }
    void addRecentFileActions(QMenu* menu) override
    {
        ++recentCalls;
        menu->addAction(QStringLiteral("recent"));
    }
    // Adds nothing on purpose of the count alone, which leaves the separator before the list as
    // the last action of the Window menu.
    void addWindowListActions(QMenu*) override { ++windowListCalls; }
    void addContextMenuTitle(QMenu* menu, QPointer<QLabel>& label) override
    {
        // The label is a child of the menu, so deleting the menu deletes it too and the QPointer
        // then reads null.
        label = new QLabel(menu);
        ++titleCalls;
    }
    QAction* action(const char* identifier) const { return actionById(commandOf(identifier)); }

    QMainWindow window;
    std::vector<QAction*> actions;
    int recentCalls = 0;
    int windowListCalls = 0;
    int titleCalls = 0;
};

// Marks every translated string, so that a test sees which texts went through translation.
class MarkingTranslator : public QTranslator
{
public:
    // A QTranslator without a loaded file reports itself empty; this one has content to offer
    // although it loads none.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        // Prefixes the context, so "Sli&ders" from MainWindowBase becomes
        // "[MainWindowBase]Sli&ders". A wrong context therefore fails a comparison just as a
        // missing translation does.
        return QStringLiteral("[%1]%2").arg(QLatin1String(context), QString::fromUtf8(sourceText));
    }
};

// Separators become "-", so one list comparison covers both order and grouping. The & shortcut
// marks stay in the texts.
QStringList entryTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

} // namespace

TEST(MenuSet, MenuBarHoldsTheTenMenusInOrderWithTheirEntries)
{
    TestHost host;
    MenuSet set(host);
    set.createMenuBar();
    set.retranslateMenus();

    QStringList titles;
    for (const QAction* a : host.window.menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "Traces", "F&ilters", "&Markers", "Sli&ders", "&Tools",
                                   "&Window", "&Help"}));
    EXPECT_EQ(entryTexts(set.menuBarMenu(0)),
              (QStringList{"&New", "&Open Local File...", "Open &Web Link...", "&Save", "Save &as...", "Save a&ll", "&Close",
                           "-", "Loaded File &Format...", "-", "Export &Data", "Export Sc&reenshot", "-", "recent", "-",
                           "E&xit"}));
    EXPECT_EQ(entryTexts(set.menuBarMenu(3)), (QStringList{"Set peak distances", "Cut traces"}));
    EXPECT_EQ(host.recentCalls, 1);
    EXPECT_EQ(host.windowListCalls, 1);
    // The window list follows a separator at the end of "Window".
    const auto window = set.menuBarMenu(8)->actions();
    // The host's window list is empty, so the separator comes last and the entry before it is the
    // last one with a text.
    EXPECT_TRUE(window.last()->isSeparator());
    EXPECT_EQ(window[window.size() - 2]->text(), QStringLiteral("Close a&ll but active"));
    // The ten menus are numbered 0 to 9; the first number past them gives null.
    EXPECT_EQ(set.menuBarMenu(10), nullptr);
}

TEST(MenuSet, ContextMenusCarryTitleLinesAndShareTheWindowsActions)
{
    TestHost host;
    MenuSet set(host);
    set.createMenuBar();
    set.retranslateMenus();

    // Kinds run from 1 to 23, and 23 less the three untitled ones makes 20 calls. Kinds 0 and 24,
    // just outside that range, have no menu.
    EXPECT_EQ(host.titleCalls, 20); // kinds 5, 10 and 11 have no title
    for (int kind : {5, 10, 11})
        EXPECT_EQ(set.contextTitle(kind), nullptr) << kind;
    EXPECT_EQ(set.contextTitle(2)->text(), QStringLiteral("Long-term view<hr>"));
    EXPECT_EQ(set.contextTitle(23)->text(), QStringLiteral("Timeline Markers<hr>"));
    EXPECT_EQ(set.contextMenu(0), nullptr);
    EXPECT_EQ(set.contextMenu(24), nullptr);

    // Cut sits in the Edit menu and in the long-term view's menu: one action, one state.
    QAction* cut = host.action("ID_EDIT_CUT");
    // The lists hold pointers, so finding the host's own pointer in both menus proves that neither
    // holds a copy.
    EXPECT_TRUE(set.menuBarMenu(1)->actions().contains(cut));
    EXPECT_TRUE(set.contextMenu(2)->actions().contains(cut));
    cut->setEnabled(false);
    EXPECT_FALSE(set.contextMenu(2)->actions()[set.contextMenu(2)->actions().indexOf(cut)]->isEnabled());

    EXPECT_EQ(entryTexts(set.contextMenu(10)),
              (QStringList{"Set Frequency", "Swap &undertone with fundamental", "&Select time range of this slider",
                           "&Delete this overtone slider", "&Lock label format"}));
    EXPECT_EQ(entryTexts(set.contextMenu(16)),
              (QStringList{"Symmetric Layout + Linear Amplitude", "Symmetric Layout + Decibel Amplitude",
                           "Skyline Layout + Linear Amplitude", "Skyline Layout + Decibel Amplitude", "-",
                           "hide Waveform"}));
}

TEST(MenuSet, DeletedContextMenuReadsAsNoneUntilTheMenusAreBuiltAgain)
{
    TestHost host;
    MenuSet set(host);
    set.createMenuBar();
    // The test deletes a menu the set still refers to; the set has to notice this and return null,
    // not a dangling pointer.
    delete set.contextMenu(12);
    EXPECT_EQ(set.contextMenu(12), nullptr);
    set.retranslateMenus(); // the label went with its menu: skipped, no crash
    set.createMenus();
    ASSERT_NE(set.contextMenu(12), nullptr);
    EXPECT_EQ(set.contextMenu(12)->actions().size(), 11); // eight entries and three separators
}

TEST(MenuSet, StatusTipsFollowTheVocabulary)
{
    TestHost host;
    MenuSet set(host);
    set.createMenuBar();
    set.retranslateMenus();
    struct Case
    {
        const char* identifier;
        const char* tip;
    };
    // The cases include an action whose tip stays empty and one whose text is fixed but whose tip
    // still comes from the table.
    for (const Case& c : {Case{"ID_APP_EXIT", "Exit the application (prompts to save unsaved files)."},
                          Case{"ID_OPTIONS_AUDIO", ""}, Case{"IDC_SPECTRUM_POINTS", "Points"},
                          Case{"ID_TOOLS_REWIND", "Rewind"}, Case{"ID_NOTESLIDERCONTEXT_DELETETHISNOTESLIDER",
                                                                  "Delete this overtone slider"},
                          Case{"ID_MARKERS_SEARCH", "Search markers"}, Case{"ID_HELP_EDIT_TRANSLATION",
                                                                             "Edit the translation of the program."}})
        EXPECT_EQ(host.action(c.identifier)->statusTip(), QString::fromUtf8(c.tip)) << c.identifier;

    // Every action with a menu text has a tip but for the 38 the vocabulary leaves without.
    int withText = 0;
    int withTip = 0;
    for (const auto& row : MenuTables::actionTexts()) {
        // A null text or tip means the row has none; each comparison adds 0 or 1.
        withText += row.text != nullptr;
        withTip += row.statusTip != nullptr;
    }
    EXPECT_EQ(withTip, 250);
    // With 250 tips this holds for 286 texts: 286 + 2 - 250 = 38. The 2 makes up for the rows that
    // count as a tip but not as a text.
    EXPECT_EQ(withText + 2 - withTip, 38); // 134 and 135 keep fixed texts but have tips
}

TEST(MenuSet, LanguageChangeRetranslatesAllButTheFixedTexts)
{
    TestHost host;
    MenuSet set(host);
    set.createMenuBar();
    set.retranslateMenus();
    // Texts must be set afresh from their source, not built on the current ones: a title that
    // appended its "<hr>" each time would fail the check of contextTitle(1) below.
    set.retranslateMenus(); // twice is the same as once
    EXPECT_EQ(host.action("ID_APP_EXIT")->text(), QStringLiteral("E&xit"));

    MarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    set.retranslateMenus();
    // Removed right after the single retranslation, so the checks read texts stored in the actions
    // and menus.
    QCoreApplication::removeTranslator(&translator);

    EXPECT_EQ(host.action("ID_APP_EXIT")->text(), QStringLiteral("[MainWindow_Actions]E&xit"));
    EXPECT_EQ(host.action("ID_APP_EXIT")->statusTip(),
              QStringLiteral("[MainWindow_StatusTips]Exit the application (prompts to save unsaved files)."));
    EXPECT_EQ(set.menuBarMenu(6)->title(), QStringLiteral("[MainWindowBase]Sli&ders"));
    EXPECT_EQ(set.contextTitle(1)->text(), QStringLiteral("[MainWindowBase]Short-term view<hr>"));
    EXPECT_EQ(host.action("ID_HELP_EDIT_TRANSLATION")->text(), QStringLiteral("Edit Translation"));
    EXPECT_EQ(host.action("ID_PROFILES_PROFILE00")->text(), QStringLiteral("SelectProfile00"));
    for (const QMenu* menu : {set.menuBarMenu(1), set.menuBarMenu(7), set.contextMenu(19)}) {
        for (const QAction* a : menu->actions()) {
            // Separators carry no text and would fail the prefix check.
            if (!a->isSeparator()) {
                EXPECT_TRUE(a->text().startsWith(QStringLiteral("[MainWindow_Actions]"))) << a->text().toStdString();
            }
        }
    }
}

TEST(MenuSet, WindowChangesDropTheEntriesTheProgramDoesNotOffer)
{
    for (bool webLinks : {true, false}) {
        // Each pass needs a new window and set, because the changes take entries out of the menus.
        TestHost host;
        MenuSet set(host);
        set.createMenuBar();
        set.applyWindowMenuChanges(webLinks);
        set.retranslateMenus();

        QStringList titles;
        for (const QAction* a : host.window.menuBar()->actions())
            titles << a->text();
        EXPECT_FALSE(titles.contains(QStringLiteral("Traces")));
        // Ten menus less "Traces".
        EXPECT_EQ(titles.size(), 9);
        EXPECT_FALSE(set.menuBarMenu(2)->actions().contains(host.action("ID_VIEW_VIDEO")));
        EXPECT_FALSE(set.menuBarMenu(4)->actions().contains(host.action("ID_FILTER_SHAPE_FORMANTS")));
        EXPECT_FALSE(set.menuBarMenu(9)->actions().contains(host.action("ID_HELP_EDIT_TRANSLATION")));
        EXPECT_FALSE(set.contextMenu(2)->actions().contains(host.action("ID_DISPLAY_SPECTROGRAM_GENERATOR_RESONANCES")));
        EXPECT_FALSE(set.contextMenu(15)->actions().contains(host.action("ID_AMPLITUDESCALE_NEWRULER")));
        // Of the entries checked here, only the web link one depends on the flag: present for
        // true, gone for false.
        EXPECT_EQ(set.menuBarMenu(0)->actions().contains(host.action("ID_FILE_OPEN_VIDEOLINK")), webLinks);

        const auto help = set.menuBarMenu(9)->actions();
        const auto update = help.indexOf(host.action("ID_HELP_CHECKFORNEWVERSION"));
        // Above 0 means that the entry was found, since indexOf gives -1 otherwise, and that
        // another precedes it, so update - 1 is a valid index.
        ASSERT_GT(update, 0);
        EXPECT_TRUE(help[update - 1]->isSeparator());
    }
}
