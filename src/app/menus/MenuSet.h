// The main window's menu bar and the context menus the panes pop up, with their texts, status
// tips and titles in the current language. The menus hold the window's own actions: an action
// that sits in several menus is one action, so its state and text are shared. GUI thread only.
#pragma once

#include "options/CommandIds.h"

#include <QPointer>

#include <array>

class QAction;
class QLabel;
class QMainWindow;
class QMenu;

// What the menus need of the window that owns the actions.
class MenuHost
{
public:
    virtual ~MenuHost() = default;
    // The window whose menu bar is filled and which parents the context menus.
    virtual QMainWindow* menuWindow() = 0;
    // The action of a command index (options/CommandIds.h), or null.
    virtual QAction* actionById(int command) const = 0;
    // Called with every menu once it exists, before entries are added.
    virtual void prepareMenu(QMenu* menu) { (void)menu; }
    // Fill the place of the recent files in "File" and of the window list in "Window".
    virtual void addRecentFileActions(QMenu* menu) { (void)menu; }
    virtual void addWindowListActions(QMenu* menu) { (void)menu; }
    // May put a title line at the top of a titled context menu and keep it in the label pointer.
    virtual void addContextMenuTitle(QMenu* menu, QPointer<QLabel>& label)
    {
        (void)menu;
        (void)label;
    }
};

class MenuSet
{
public:
    static constexpr int MenuBarMenus = 10;
    // The context-menu kinds run from 1 to this count.
    static constexpr int ContextMenuKinds = ContextMenuCount;

    explicit MenuSet(MenuHost& host);

    // Builds the ten menus of the menu bar, then the context menus.
    void createMenuBar();
    // Builds the context menus; running it again replaces them.
    void createMenus();
    // Sets every action text and status tip, every menu title and every context title line in the
    // current language. Runs any number of times.
    void retranslateMenus();
    void setActionTexts();
    void setStatusTips();

    // The changes the program's own window makes to the menus: "Traces" leaves the menu bar,
    // entries the program does not offer are taken out, and "Open Web Link" goes unless web
    // links are enabled.
    void applyWindowMenuChanges(bool enableWebLinks);

    // The context menu of a kind 1 to ContextMenuKinds while it exists; null otherwise.
    QMenu* contextMenu(int kind) const;
    // A menu of the menu bar by position 0 to 9 while it exists; null otherwise.
    QMenu* menuBarMenu(int index) const;
    // The title line of a context menu kind, while the window keeps one.
    QLabel* contextTitle(int kind) const;

private:
    void addEntries(QMenu* menu, const std::vector<const char*>& entries);
    void removeEntry(QMenu* menu, Commands::Id command);

    MenuHost& host;
    std::array<QPointer<QMenu>, MenuBarMenus> menus;
    std::array<QPointer<QMenu>, ContextMenuKinds> context;
    std::array<QPointer<QLabel>, ContextMenuKinds> titles;
};
