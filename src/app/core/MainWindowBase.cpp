/*
 * Keeps one action per command number in a table and routes each action both ways: a trigger calls
 * the command's handler, and the update pass hands the action to its update handler. Menus never
 * touch the window directly but reach its actions and hooks through a small adapter. The actions
 * must exist before the connections are made or an update pass runs, because both look them up by
 * number and silently skip a missing one.
 */
#include "app/core/MainWindowBase.h"

#include "app/menus/MenuSet.h"
#include "options/CommandIds.h"

#include <QAction>
#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QWidgetAction>

namespace MainWindowBaseMenus {

// The menus reach the window's actions and hooks through this.
class Host : public MenuHost
{
public:
    // Holds only a reference; the window owns this adapter, so the reference stays valid for the
    // adapter's whole life.
    explicit Host(MainWindowBase& window) : window(window) {}
    QMainWindow* menuWindow() override { return &window; }
    QAction* actionById(int command) const override { return window.actionById(command); }
    void prepareMenu(QMenu* menu) override { window.prepareMenu(menu); }
    void addRecentFileActions(QMenu* menu) override { window.addRecentFileActions(menu); }
    void addWindowListActions(QMenu* menu) override { window.addWindowListActions(menu); }
    void addContextMenuTitle(QMenu* menu, QPointer<QLabel>& label) override { window.addContextMenuTitle(menu, label); }

private:
    MainWindowBase& window;
};

} // namespace MainWindowBaseMenus

// The menu set is given a reference to the host, so the host must be built first. Members are
// initialised in declaration order, which means m_menuHost has to stay declared before m_menus;
// destruction then runs in reverse.
MainWindowBase::MainWindowBase(QWidget* parent)
    : QMainWindow(parent, Qt::WindowFlags())
    , m_menuHost(std::make_unique<MainWindowBaseMenus::Host>(*this))
    , m_menus(std::make_unique<MenuSet>(*m_menuHost))
{
}

// Defined here because the header only forward-declares the types behind the two unique_ptr
// members, and deleting them needs the complete types.
MainWindowBase::~MainWindowBase() = default;

QAction* MainWindowBase::actionById(int command) const
{
    // Before createActions the table is empty, so every number gives null.
    if (command < 0 || command >= static_cast<int>(m_actions.size()))
        return nullptr;
    return m_actions[std::size_t(command)];
}

QMenu* MainWindowBase::contextMenu(int kind) const
{
    return m_menus->contextMenu(kind);
}

void MainWindowBase::createMenuBar()
{
    m_menus->createMenuBar();
}

void MainWindowBase::addContextMenuTitle(QMenu* menu, QPointer<QLabel>& label)
{
    // A bold, centred title line above the entries; its text comes with the translation.
    auto* title = new QLabel(menu);
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    title->setTextFormat(Qt::RichText);
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(title);
    menu->addAction(action);
    // The menu owns the action and the action owns the label, so this guarded pointer becomes null
    // by itself when the menu is deleted.
    label = title;
}

void MainWindowBase::createActions()
{
    if (!m_actions.empty())
        return;
    // Sized up front so that a command's number is its index; commands without an action keep
    // their null.
    m_actions.assign(std::size_t(CommandCount), nullptr);
    for (int command = 0; command < CommandCount; ++command) {
        if (!CommandHasAction[std::size_t(command)]) {
            if (command == RecentFileCommand)
                createRecentFileActions();
            continue;
        }
        auto* action = new QAction(this);
        action->setObjectName(QString::fromStdWString(commandIdName(command)));
        m_actions[std::size_t(command)] = action;
        if (command == Commands::HelpEditTranslation)
            action->setText(QStringLiteral("Edit Translation"));
        else if (command == Commands::HelpReloadTranslation)
            action->setText(QStringLiteral("Reload Translation"));
        // Runs after the action above has been stored, so the hook can already look it up.
        if (command == Commands::WindowCloseallbutactive)
            createWindowListActions();
    }
    const int firstProfile = Commands::ProfilesProfile00;
    // Thirteen consecutive commands get two-digit names: i = 3 gives "SelectProfile03", i = 12
    // gives "SelectProfile12".
    for (int i = 0; i <= 12; ++i) {
        if (QAction* action = actionById(firstProfile + i))
            action->setText(QStringLiteral("SelectProfile%1").arg(i, 2, 10, QLatin1Char('0')));
    }
}

void MainWindowBase::retranslateMenus()
{
    m_menus->retranslateMenus();
}

void MainWindowBase::connectActions()
{
    // A second round of connections would run each handler twice per trigger.
    if (m_actionsConnected)
        return;
    m_actionsConnected = true;
    // The checked argument of triggered is not passed on.
#define QD_CONNECT_COMMAND(index, Name, identifier)                                                                    \
    if (QAction* action = actionById(index))                                                                          \
        connect(action, &QAction::triggered, this, [this]() { On##Name(); });
    // The handlers named here are virtual, so a trigger reaches the derived window's override.
    QD_WINDOW_COMMANDS_WITH_UPDATE(QD_CONNECT_COMMAND)
    QD_WINDOW_COMMANDS(QD_CONNECT_COMMAND)
    QD_VIEW_COMMANDS_WITH_UPDATE(QD_CONNECT_COMMAND)
    QD_VIEW_COMMANDS(QD_CONNECT_COMMAND)
#undef QD_CONNECT_COMMAND
#define QD_CONNECT_RENAMED_COMMAND(index, Name, identifier, ViewName)                                                  \
    if (QAction* action = actionById(index))                                                                          \
        connect(action, &QAction::triggered, this, [this]() { On##Name(); });
    QD_VIEW_COMMANDS_OTHER_NAME(QD_CONNECT_RENAMED_COMMAND)
#undef QD_CONNECT_RENAMED_COMMAND
}

void MainWindowBase::updateActions()
{
#define QD_UPDATE_WINDOW_COMMAND(index, Name, identifier)                                                              \
    if (QAction* action = actionById(index))                                                                          \
        OnUpdate##Name(action);
    QD_WINDOW_COMMANDS_WITH_UPDATE(QD_UPDATE_WINDOW_COMMAND)
#undef QD_UPDATE_WINDOW_COMMAND
    if (TQViewBase* view = activeView())
        updateViewActions(view);
}
