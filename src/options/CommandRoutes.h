#pragma once
// The command rows (CommandList.h) sorted by route into X-macro lists of (command index,
// handler name without "On", identifier), each in command order. The update handler is
// "OnUpdate" + the same name.

#include "options/CommandIds.h"

#include <array>

// Whether a command has an action: every row but those routed NoAction.
#define QD_HAS_ACTION(P, Name, identifier, route, ...) QD_HAS_ACTION_##route,
#define QD_HAS_ACTION_Win true
#define QD_HAS_ACTION_WinU true
#define QD_HAS_ACTION_WinC true
#define QD_HAS_ACTION_WinE true
#define QD_HAS_ACTION_WinV true
#define QD_HAS_ACTION_Disp true
#define QD_HAS_ACTION_DispU true
#define QD_HAS_ACTION_View true
#define QD_HAS_ACTION_ViewU true
#define QD_HAS_ACTION_ViewAs true
#define QD_HAS_ACTION_Own true
#define QD_HAS_ACTION_NoAction false
inline constexpr std::array<bool, CommandCount> CommandHasAction = {QD_COMMAND_LIST(QD_HAS_ACTION, ~)};
#undef QD_HAS_ACTION

// The highest command with an action.
constexpr int lastActionCommand()
{
    for (int command = CommandCount - 1; command >= 0; --command)
        if (CommandHasAction[std::size_t(command)])
            return command;
    return -1;
}

#define QD_ROUTE_TAKE(X, index, Name, identifier) X(index, Name, identifier)
#define QD_ROUTE_SKIP(X, index, Name, identifier)

// Carried out by the main window, with an update handler of the main window: the window's commands
// with an update rule and the display toggles.
#define QD_WINDOW_COMMANDS_WITH_UPDATE(X) QD_COMMAND_LIST(QD_SELECT_WINDOW_WITH_UPDATE, X)
#define QD_SELECT_WINDOW_WITH_UPDATE(X, Name, identifier, route, ...)                                            \
    QD_WINDOW_WITH_UPDATE_##route(X, Commands::Name, Name, identifier)
#define QD_WINDOW_WITH_UPDATE_Win QD_ROUTE_SKIP
#define QD_WINDOW_WITH_UPDATE_WinU QD_ROUTE_TAKE
#define QD_WINDOW_WITH_UPDATE_WinC QD_ROUTE_TAKE
#define QD_WINDOW_WITH_UPDATE_WinE QD_ROUTE_TAKE
#define QD_WINDOW_WITH_UPDATE_WinV QD_ROUTE_SKIP
#define QD_WINDOW_WITH_UPDATE_Disp QD_ROUTE_SKIP
#define QD_WINDOW_WITH_UPDATE_DispU QD_ROUTE_TAKE
#define QD_WINDOW_WITH_UPDATE_View QD_ROUTE_SKIP
#define QD_WINDOW_WITH_UPDATE_ViewU QD_ROUTE_SKIP
#define QD_WINDOW_WITH_UPDATE_ViewAs QD_ROUTE_SKIP
#define QD_WINDOW_WITH_UPDATE_Own QD_ROUTE_SKIP
#define QD_WINDOW_WITH_UPDATE_NoAction QD_ROUTE_SKIP

// Carried out by the main window, without an update handler of the main window.
#define QD_WINDOW_COMMANDS(X) QD_COMMAND_LIST(QD_SELECT_WINDOW, X)
#define QD_SELECT_WINDOW(X, Name, identifier, route, ...) QD_WINDOW_##route(X, Commands::Name, Name, identifier)
#define QD_WINDOW_Win QD_ROUTE_TAKE
#define QD_WINDOW_WinU QD_ROUTE_SKIP
#define QD_WINDOW_WinC QD_ROUTE_SKIP
#define QD_WINDOW_WinE QD_ROUTE_SKIP
#define QD_WINDOW_WinV QD_ROUTE_TAKE
#define QD_WINDOW_Disp QD_ROUTE_TAKE
#define QD_WINDOW_DispU QD_ROUTE_SKIP
#define QD_WINDOW_View QD_ROUTE_SKIP
#define QD_WINDOW_ViewU QD_ROUTE_SKIP
#define QD_WINDOW_ViewAs QD_ROUTE_SKIP
#define QD_WINDOW_Own QD_ROUTE_SKIP
#define QD_WINDOW_NoAction QD_ROUTE_SKIP

// The window's own commands without a rule of their own (Win, and WinV, whose update is the
// active view's): MainWindow declares and defines each handler itself.
#define QD_WINDOW_HANDLED(X) QD_COMMAND_LIST(QD_SELECT_WINDOW_HANDLED, X)
#define QD_SELECT_WINDOW_HANDLED(X, Name, identifier, route, ...) QD_WINDOW_HANDLED_##route(X, Commands::Name, Name, identifier)
#define QD_WINDOW_HANDLED_Win QD_ROUTE_TAKE
#define QD_WINDOW_HANDLED_WinU QD_ROUTE_SKIP
#define QD_WINDOW_HANDLED_WinC QD_ROUTE_SKIP
#define QD_WINDOW_HANDLED_WinE QD_ROUTE_SKIP
#define QD_WINDOW_HANDLED_WinV QD_ROUTE_TAKE
#define QD_WINDOW_HANDLED_Disp QD_ROUTE_SKIP
#define QD_WINDOW_HANDLED_DispU QD_ROUTE_SKIP
#define QD_WINDOW_HANDLED_View QD_ROUTE_SKIP
#define QD_WINDOW_HANDLED_ViewU QD_ROUTE_SKIP
#define QD_WINDOW_HANDLED_ViewAs QD_ROUTE_SKIP
#define QD_WINDOW_HANDLED_Own QD_ROUTE_SKIP
#define QD_WINDOW_HANDLED_NoAction QD_ROUTE_SKIP

// The window's own commands with an update rule: their effect and rule are one WindowCommand
// specialisation each (app/window/WindowCommands.cpp), from which the window's handlers are made.
#define QD_WINDOW_RULED(X) QD_COMMAND_LIST(QD_SELECT_WINDOW_RULED, X)
#define QD_SELECT_WINDOW_RULED(X, Name, identifier, route, ...) QD_WINDOW_RULED_##route(X, Commands::Name, Name, identifier)
#define QD_WINDOW_RULED_Win QD_ROUTE_SKIP
#define QD_WINDOW_RULED_WinU QD_ROUTE_TAKE
#define QD_WINDOW_RULED_WinC QD_ROUTE_TAKE
#define QD_WINDOW_RULED_WinE QD_ROUTE_TAKE
#define QD_WINDOW_RULED_WinV QD_ROUTE_SKIP
#define QD_WINDOW_RULED_Disp QD_ROUTE_SKIP
#define QD_WINDOW_RULED_DispU QD_ROUTE_SKIP
#define QD_WINDOW_RULED_View QD_ROUTE_SKIP
#define QD_WINDOW_RULED_ViewU QD_ROUTE_SKIP
#define QD_WINDOW_RULED_ViewAs QD_ROUTE_SKIP
#define QD_WINDOW_RULED_Own QD_ROUTE_SKIP
#define QD_WINDOW_RULED_NoAction QD_ROUTE_SKIP

// Of those, the toggles: a check rule.
#define QD_WINDOW_TOGGLES(X) QD_COMMAND_LIST(QD_SELECT_WINDOW_TOGGLE, X)
#define QD_SELECT_WINDOW_TOGGLE(X, Name, identifier, route, ...) QD_WINDOW_TOGGLE_##route(X, Commands::Name, Name, identifier)
#define QD_WINDOW_TOGGLE_Win QD_ROUTE_SKIP
#define QD_WINDOW_TOGGLE_WinU QD_ROUTE_SKIP
#define QD_WINDOW_TOGGLE_WinC QD_ROUTE_TAKE
#define QD_WINDOW_TOGGLE_WinE QD_ROUTE_SKIP
#define QD_WINDOW_TOGGLE_WinV QD_ROUTE_SKIP
#define QD_WINDOW_TOGGLE_Disp QD_ROUTE_SKIP
#define QD_WINDOW_TOGGLE_DispU QD_ROUTE_SKIP
#define QD_WINDOW_TOGGLE_View QD_ROUTE_SKIP
#define QD_WINDOW_TOGGLE_ViewU QD_ROUTE_SKIP
#define QD_WINDOW_TOGGLE_ViewAs QD_ROUTE_SKIP
#define QD_WINDOW_TOGGLE_Own QD_ROUTE_SKIP
#define QD_WINDOW_TOGGLE_NoAction QD_ROUTE_SKIP

// Of those, the ones with an enable rule.
#define QD_WINDOW_ENABLED(X) QD_COMMAND_LIST(QD_SELECT_WINDOW_ENABLED, X)
#define QD_SELECT_WINDOW_ENABLED(X, Name, identifier, route, ...) QD_WINDOW_ENABLED_##route(X, Commands::Name, Name, identifier)
#define QD_WINDOW_ENABLED_Win QD_ROUTE_SKIP
#define QD_WINDOW_ENABLED_WinU QD_ROUTE_SKIP
#define QD_WINDOW_ENABLED_WinC QD_ROUTE_SKIP
#define QD_WINDOW_ENABLED_WinE QD_ROUTE_TAKE
#define QD_WINDOW_ENABLED_WinV QD_ROUTE_SKIP
#define QD_WINDOW_ENABLED_Disp QD_ROUTE_SKIP
#define QD_WINDOW_ENABLED_DispU QD_ROUTE_SKIP
#define QD_WINDOW_ENABLED_View QD_ROUTE_SKIP
#define QD_WINDOW_ENABLED_ViewU QD_ROUTE_SKIP
#define QD_WINDOW_ENABLED_ViewAs QD_ROUTE_SKIP
#define QD_WINDOW_ENABLED_Own QD_ROUTE_SKIP
#define QD_WINDOW_ENABLED_NoAction QD_ROUTE_SKIP

// Of those, the ones whose update rule sets more than a check or an enable state (a text, an icon).
#define QD_WINDOW_UPDATED(X) QD_COMMAND_LIST(QD_SELECT_WINDOW_UPDATED, X)
#define QD_SELECT_WINDOW_UPDATED(X, Name, identifier, route, ...) QD_WINDOW_UPDATED_##route(X, Commands::Name, Name, identifier)
#define QD_WINDOW_UPDATED_Win QD_ROUTE_SKIP
#define QD_WINDOW_UPDATED_WinU QD_ROUTE_TAKE
#define QD_WINDOW_UPDATED_WinC QD_ROUTE_SKIP
#define QD_WINDOW_UPDATED_WinE QD_ROUTE_SKIP
#define QD_WINDOW_UPDATED_WinV QD_ROUTE_SKIP
#define QD_WINDOW_UPDATED_Disp QD_ROUTE_SKIP
#define QD_WINDOW_UPDATED_DispU QD_ROUTE_SKIP
#define QD_WINDOW_UPDATED_View QD_ROUTE_SKIP
#define QD_WINDOW_UPDATED_ViewU QD_ROUTE_SKIP
#define QD_WINDOW_UPDATED_ViewAs QD_ROUTE_SKIP
#define QD_WINDOW_UPDATED_Own QD_ROUTE_SKIP
#define QD_WINDOW_UPDATED_NoAction QD_ROUTE_SKIP

// Carried out by the main window through its display-command table (app/window/ViewCommands).
#define QD_DISPLAY_COMMANDS(X) QD_COMMAND_LIST(QD_SELECT_DISPLAY, X)
#define QD_SELECT_DISPLAY(X, Name, identifier, route, ...) QD_DISPLAY_##route(X, Commands::Name, Name, identifier)
#define QD_DISPLAY_Win QD_ROUTE_SKIP
#define QD_DISPLAY_WinU QD_ROUTE_SKIP
#define QD_DISPLAY_WinC QD_ROUTE_SKIP
#define QD_DISPLAY_WinE QD_ROUTE_SKIP
#define QD_DISPLAY_WinV QD_ROUTE_SKIP
#define QD_DISPLAY_Disp QD_ROUTE_TAKE
#define QD_DISPLAY_DispU QD_ROUTE_TAKE
#define QD_DISPLAY_View QD_ROUTE_SKIP
#define QD_DISPLAY_ViewU QD_ROUTE_SKIP
#define QD_DISPLAY_ViewAs QD_ROUTE_SKIP
#define QD_DISPLAY_Own QD_ROUTE_SKIP
#define QD_DISPLAY_NoAction QD_ROUTE_SKIP

// The display toggles: carried out through the display-command table, with a check rule there.
#define QD_DISPLAY_TOGGLES(X) QD_COMMAND_LIST(QD_SELECT_DISPLAY_TOGGLE, X)
#define QD_SELECT_DISPLAY_TOGGLE(X, Name, identifier, route, ...)                                                       \
    QD_DISPLAY_TOGGLE_##route(X, Commands::Name, Name, identifier)
#define QD_DISPLAY_TOGGLE_Win QD_ROUTE_SKIP
#define QD_DISPLAY_TOGGLE_WinU QD_ROUTE_SKIP
#define QD_DISPLAY_TOGGLE_WinC QD_ROUTE_SKIP
#define QD_DISPLAY_TOGGLE_WinE QD_ROUTE_SKIP
#define QD_DISPLAY_TOGGLE_WinV QD_ROUTE_SKIP
#define QD_DISPLAY_TOGGLE_Disp QD_ROUTE_SKIP
#define QD_DISPLAY_TOGGLE_DispU QD_ROUTE_TAKE
#define QD_DISPLAY_TOGGLE_View QD_ROUTE_SKIP
#define QD_DISPLAY_TOGGLE_ViewU QD_ROUTE_SKIP
#define QD_DISPLAY_TOGGLE_ViewAs QD_ROUTE_SKIP
#define QD_DISPLAY_TOGGLE_Own QD_ROUTE_SKIP
#define QD_DISPLAY_TOGGLE_NoAction QD_ROUTE_SKIP

// Forwarded to the active document view, with an update operation of the view.
#define QD_VIEW_COMMANDS_WITH_UPDATE(X) QD_COMMAND_LIST(QD_SELECT_VIEW_WITH_UPDATE, X)
#define QD_SELECT_VIEW_WITH_UPDATE(X, Name, identifier, route, ...)                                              \
    QD_VIEW_WITH_UPDATE_##route(X, Commands::Name, Name, identifier)
#define QD_VIEW_WITH_UPDATE_Win QD_ROUTE_SKIP
#define QD_VIEW_WITH_UPDATE_WinU QD_ROUTE_SKIP
#define QD_VIEW_WITH_UPDATE_WinC QD_ROUTE_SKIP
#define QD_VIEW_WITH_UPDATE_WinE QD_ROUTE_SKIP
#define QD_VIEW_WITH_UPDATE_WinV QD_ROUTE_SKIP
#define QD_VIEW_WITH_UPDATE_Disp QD_ROUTE_SKIP
#define QD_VIEW_WITH_UPDATE_DispU QD_ROUTE_SKIP
#define QD_VIEW_WITH_UPDATE_View QD_ROUTE_SKIP
#define QD_VIEW_WITH_UPDATE_ViewU QD_ROUTE_TAKE
#define QD_VIEW_WITH_UPDATE_ViewAs QD_ROUTE_SKIP
#define QD_VIEW_WITH_UPDATE_Own QD_ROUTE_SKIP
#define QD_VIEW_WITH_UPDATE_NoAction QD_ROUTE_SKIP

// Forwarded to the active document view, without an update operation.
#define QD_VIEW_COMMANDS(X) QD_COMMAND_LIST(QD_SELECT_VIEW, X)
#define QD_SELECT_VIEW(X, Name, identifier, route, ...) QD_VIEW_##route(X, Commands::Name, Name, identifier)
#define QD_VIEW_Win QD_ROUTE_SKIP
#define QD_VIEW_WinU QD_ROUTE_SKIP
#define QD_VIEW_WinC QD_ROUTE_SKIP
#define QD_VIEW_WinE QD_ROUTE_SKIP
#define QD_VIEW_WinV QD_ROUTE_SKIP
#define QD_VIEW_Disp QD_ROUTE_SKIP
#define QD_VIEW_DispU QD_ROUTE_SKIP
#define QD_VIEW_View QD_ROUTE_TAKE
#define QD_VIEW_ViewU QD_ROUTE_SKIP
#define QD_VIEW_ViewAs QD_ROUTE_SKIP
#define QD_VIEW_Own QD_ROUTE_SKIP
#define QD_VIEW_NoAction QD_ROUTE_SKIP

// Update operations of the view that the update pass calls: those of the forwarded commands and
// that of a command the main window carries out.
#define QD_VIEW_UPDATES(X) QD_COMMAND_LIST(QD_SELECT_VIEW_UPDATE, X)
#define QD_SELECT_VIEW_UPDATE(X, Name, identifier, route, ...) QD_VIEW_UPDATE_##route(X, Commands::Name, Name, identifier)
#define QD_VIEW_UPDATE_Win QD_ROUTE_SKIP
#define QD_VIEW_UPDATE_WinU QD_ROUTE_SKIP
#define QD_VIEW_UPDATE_WinC QD_ROUTE_SKIP
#define QD_VIEW_UPDATE_WinE QD_ROUTE_SKIP
#define QD_VIEW_UPDATE_WinV QD_ROUTE_TAKE
#define QD_VIEW_UPDATE_Disp QD_ROUTE_SKIP
#define QD_VIEW_UPDATE_DispU QD_ROUTE_SKIP
#define QD_VIEW_UPDATE_View QD_ROUTE_SKIP
#define QD_VIEW_UPDATE_ViewU QD_ROUTE_TAKE
#define QD_VIEW_UPDATE_ViewAs QD_ROUTE_SKIP
#define QD_VIEW_UPDATE_Own QD_ROUTE_SKIP
#define QD_VIEW_UPDATE_NoAction QD_ROUTE_SKIP

// Forwarded to the active document view, without an update operation, where the view's operation
// carries a name of its own: (index, forwarder name, identifier, view operation name).
#define QD_VIEW_OPERATION_NoteslidercontextSetfrequency SetSliderFrequency
#define QD_VIEW_COMMANDS_OTHER_NAME(X) QD_COMMAND_LIST(QD_SELECT_VIEW_OTHER_NAME, X)
#define QD_SELECT_VIEW_OTHER_NAME(X, Name, identifier, route, ...)                                               \
    QD_VIEW_OTHER_NAME_##route(X, Commands::Name, Name, identifier)
#define QD_VIEW_OTHER_NAME_TAKE(X, index, Name, identifier) QD_VIEW_OTHER_NAME_CALL(X, index, Name, identifier, QD_VIEW_OPERATION_##Name)
#define QD_VIEW_OTHER_NAME_CALL(X, index, Name, identifier, ViewName) X(index, Name, identifier, ViewName)
#define QD_VIEW_OTHER_NAME_Win QD_ROUTE_SKIP
#define QD_VIEW_OTHER_NAME_WinU QD_ROUTE_SKIP
#define QD_VIEW_OTHER_NAME_WinC QD_ROUTE_SKIP
#define QD_VIEW_OTHER_NAME_WinE QD_ROUTE_SKIP
#define QD_VIEW_OTHER_NAME_WinV QD_ROUTE_SKIP
#define QD_VIEW_OTHER_NAME_Disp QD_ROUTE_SKIP
#define QD_VIEW_OTHER_NAME_DispU QD_ROUTE_SKIP
#define QD_VIEW_OTHER_NAME_View QD_ROUTE_SKIP
#define QD_VIEW_OTHER_NAME_ViewU QD_ROUTE_SKIP
#define QD_VIEW_OTHER_NAME_ViewAs QD_VIEW_OTHER_NAME_TAKE
#define QD_VIEW_OTHER_NAME_Own QD_ROUTE_SKIP
#define QD_VIEW_OTHER_NAME_NoAction QD_ROUTE_SKIP
