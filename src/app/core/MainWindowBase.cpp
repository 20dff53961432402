#include "app/core/MainWindowBase.h"

#include "options/CommandIds.h"

#include <QAction>
#include <QMenu>

MainWindowBase::MainWindowBase(QWidget* parent) : QMainWindow(parent, Qt::WindowFlags()) {}

MainWindowBase::~MainWindowBase() = default;

int MainWindowBase::actionIndex(int command)
{
    if (command < 0 || command > LastActionCommand || command == RecentFileCommand)
        return -1;
    return command < RecentFileCommand ? command : command - 1;
}

QAction* MainWindowBase::actionById(int command) const
{
    const int index = actionIndex(command);
    if (index < 0 || index >= static_cast<int>(m_actions.size()))
        return nullptr;
    return m_actions[std::size_t(index)];
}

QMenu* MainWindowBase::contextMenu(int kind) const
{
    if (kind < 1 || kind > ContextMenuKinds)
        return nullptr;
    return m_contextMenus[std::size_t(kind - 1)].data();
}

void MainWindowBase::createActions()
{
    if (!m_actions.empty())
        return;
    m_actions.reserve(LastActionCommand);
    for (int command = 0; command <= LastActionCommand; ++command) {
        if (command == RecentFileCommand) {
            createRecentFileActions();
            continue;
        }
        auto* action = new QAction(this);
        action->setObjectName(QString::fromStdWString(commandIdName(command)));
        m_actions.push_back(action);
        if (command == commandIndexOf(L"ID_HELP_EDIT_TRANSLATION"))
            action->setText(QStringLiteral("Edit Translation"));
        else if (command == commandIndexOf(L"ID_HELP_RELOAD_TRANSLATION"))
            action->setText(QStringLiteral("Reload Translation"));
        if (command == commandIndexOf(L"ID_WINDOW_CLOSEALLBUTACTIVE"))
            createWindowListActions();
    }
    const int firstProfile = commandIndexOf(L"ID_PROFILES_PROFILE00");
    for (int i = 0; i <= 12; ++i) {
        if (QAction* action = actionById(firstProfile + i))
            action->setText(QStringLiteral("SelectProfile%1").arg(i, 2, 10, QLatin1Char('0')));
    }
}

void MainWindowBase::retranslateMenus()
{
    // Until the action texts are built, an action without text shows its identifier, so that
    // every command is recognisable where it is listed.
    for (QAction* action : m_actions) {
        if (action->text().isEmpty())
            action->setText(action->objectName());
    }
}

void MainWindowBase::connectActions()
{
    if (m_actionsConnected)
        return;
    m_actionsConnected = true;
    // The checked argument of triggered is not passed on.
#define QD_CONNECT_COMMAND(index, Name, identifier)                                                                    \
    if (QAction* action = actionById(index))                                                                          \
        connect(action, &QAction::triggered, this, [this]() { On##Name(); });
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
