#pragma once
// The command layer under the main window: one QAction per numbered command (every command up to
// the last one with an action, except the recent-file placeholder), the virtual handlers and
// update handlers of the commands the main window carries out itself, the forwarders of the
// commands the active document view carries out, the connections between them (made once, after
// start-up) and the update pass. GUI thread only.

#include "options/CommandRoutes.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class MenuHost;
class MenuSet;
class QMenu;
class TQViewBase;

class MainWindowBase : public QMainWindow
{
    Q_OBJECT

public:
    // The last command with an action (Commands::ViewHideMarkersTimeline) and the recent-file
    // placeholder, which has none (the window keeps ten recent-file actions of its own).
    static constexpr int LastActionCommand = lastActionCommand();
    static constexpr int RecentFileCommand = Commands::FileMruFile;
    static_assert(!CommandHasAction[RecentFileCommand], "the recent-file placeholder has no action");
    static constexpr int ContextMenuKinds = ContextMenuCount;

    explicit MainWindowBase(QWidget* parent = nullptr);
    ~MainWindowBase() override;

    // Handlers of the commands the main window carries out, one per command row routed to the
    // window, and an update handler for each row routed with an update rule; the program provides
    // each. Update handlers set only enabled, checkable and checked (or a text or icon that
    // names the state).
#define QD_DECLARE_WINDOW_HANDLER(index, Name, identifier) virtual void On##Name() = 0;
#define QD_DECLARE_WINDOW_HANDLER_WITH_UPDATE(index, Name, identifier)                                                 \
    virtual void On##Name() = 0;                                                                                      \
    virtual void OnUpdate##Name(QAction* action) = 0;
    QD_WINDOW_COMMANDS_WITH_UPDATE(QD_DECLARE_WINDOW_HANDLER_WITH_UPDATE)
    QD_WINDOW_COMMANDS(QD_DECLARE_WINDOW_HANDLER)
#undef QD_DECLARE_WINDOW_HANDLER
#undef QD_DECLARE_WINDOW_HANDLER_WITH_UPDATE

    // Forwarders: call the operation of the same name on the active view; nothing without one.
#define QD_DECLARE_FORWARDER(index, Name, identifier) void On##Name();
    QD_VIEW_COMMANDS_WITH_UPDATE(QD_DECLARE_FORWARDER)
    QD_VIEW_COMMANDS(QD_DECLARE_FORWARDER)
#undef QD_DECLARE_FORWARDER
#define QD_DECLARE_RENAMED_FORWARDER(index, Name, identifier, ViewName) void On##Name();
    QD_VIEW_COMMANDS_OTHER_NAME(QD_DECLARE_RENAMED_FORWARDER)
#undef QD_DECLARE_RENAMED_FORWARDER

    // The action of a command; null for the commands without an action (the recent-file
    // placeholder among them) and for every number outside them (negative ones included).
    virtual QAction* actionById(int command) const;
    // The context menu of a kind 1 to ContextMenuKinds while it exists; null otherwise.
    virtual QMenu* contextMenu(int kind) const;

    // Creates every action, in command order, with the window as parent.
    virtual void createActions();
    // Builds the menu bar's ten menus and the context menus from the actions.
    virtual void createMenuBar();
    // Sets every action text and status tip, menu title and context title in the current language.
    virtual void retranslateMenus();
    // Connects every action to its handler or forwarder; runs once, after start-up.
    virtual void connectActions();
    // The update pass: the window's update handlers in command order, then, with an active
    // view, the view's update operations in command order.
    virtual void updateActions();

    // The active document view, or null.
    virtual TQViewBase* activeView() = 0;
    virtual void prepareMenu(QMenu* menu) { (void)menu; }
    virtual void createRecentFileActions() {}
    virtual void createWindowListActions() {}
    virtual void addRecentFileActions(QMenu* menu) { (void)menu; }
    virtual void addWindowListActions(QMenu* menu) { (void)menu; }
    // May put a title line at the top of a titled context menu and keep it in the label pointer.
    virtual void addContextMenuTitle(QMenu* menu, QPointer<QLabel>& label);

    bool actionsConnected() const { return m_actionsConnected; }

protected:
    // The actions by command; null for a command without one.
    std::vector<QAction*> m_actions;
    // The menus and their texts; exist from construction, hold menus once they are built.
    std::unique_ptr<MenuHost> m_menuHost;
    std::unique_ptr<MenuSet> m_menus;

private:
    void updateViewActions(TQViewBase* view);

    bool m_actionsConnected = false;
};
