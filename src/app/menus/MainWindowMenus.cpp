// The main window's own part of its menus and shortcuts.
#include "app/core/MainWindow.h"
#include "app/menus/HotkeyApplier.h"
#include "app/menus/MenuSet.h"
#include "app/window/WindowToolBars.h"
#include "options/CommandIds.h"
#include "options-gui/HotkeyTable.h"
#include "options-gui/ProgramObjects.h"
#include "options/SettingsSchema.h"
#include "net/YtDlp.h"

#include <QAction>
#include <QMenu>

void MainWindow::createMenuBar()
{
    // The base class builds first, then the window's changes go on top. m_menus is used without a
    // null test, so it must be set by the time this call returns.
    MainWindowBase::createMenuBar();
    const bool webLinks = YtDlp::webLinksEnabled();
    m_menus->applyWindowMenuChanges(webLinks);
}

void MainWindow::retranslateMenus()
{
    if (m_toolBarBuilder) {
        if (QAction* undo = m_toolBarBuilder->undoToolAction.data())
            undo->setToolTip(tr("Undo"));
        if (QAction* redo = m_toolBarBuilder->redoToolAction.data())
            redo->setToolTip(tr("Redo"));
    }
    MainWindowBase::retranslateMenus();
    // Must follow the base class's pass, so that the text with the program name is the one that
    // stays.
    if (QAction* about = actionById(Commands::AppAbout))
        about->setText(tr("&About %1").arg(QStringLiteral("Quorindel")));
    // The show-all-markers entry names what it will do, which the translation has just reset.
    if (QAction* showAll = actionById(Commands::MarkersShowallmarkers))
        OnUpdateMarkersShowallmarkers(showAll);
}

// Gives the command's text as HotkeyApplier::plainText returns it, or an empty string when the
// command has no action.
QString MainWindow::actionText(int commandId)
{
    QAction* action = actionById(commandId);
    return action ? HotkeyApplier::plainText(action->text()) : QString();
}

QString MainWindow::menuTitle(int menuIndex)
{
    QMenu* menu = m_menus ? m_menus->menuBarMenu(menuIndex) : nullptr;
    return menu ? HotkeyApplier::plainText(menu->title()) : QString();
}

void MainWindow::applyHotkeys()
{
    HotkeyApplier::Hooks hooks;
    hooks.actionById = [this](int command) { return actionById(command); };
    // A check installed in the hotkey table takes precedence; the profile manager is asked only
    // when there is none. With neither, profileKnown is left as Hooks set it up.
    if (const auto& exists = HotkeyTable::settingsProfileExists())
        hooks.profileKnown = exists;
    else if (settingsProfileManager)
        hooks.profileKnown = [](const std::wstring& name) { return settingsProfileManager->profiles.count(name) > 0; };
    // connectProfileRow drops the action's earlier connection first, so applying the hotkeys again
    // after each option change does not make one key press select a profile twice.
    hooks.connectProfileRow = [this](QAction* action, int row) { connectProfileRow(action, row); };
    m_screenshotKey = HotkeyApplier::apply(HotkeyTable::instance(), hooks);
}
