#pragma once
// The main window's own commands with an update rule (route WinC, WinE or WinU in the command
// list). Each is one specialisation of WindowCommands::WindowCommand (WindowCommands.cpp):
//   static void effect(MainWindow&);                  carries the command out
//   static bool checked(const WindowCheckRules::State&);   WinC: the check mark from the options
//                                                     or the engine (left alone while no engine
//                                                     runs), or
//   static bool checked(const MainWindow&);           WinC: the check mark from the window
//   static bool enabled(const MainWindow&);           WinE: whether the command is offered
//   static void update(MainWindow&, QAction&);        WinU: an update that sets more than that
// The main window's handlers and update handlers are generated from the rows, and a row without
// these members does not build. GUI thread only.

namespace WindowCommands {
template <int Command>
struct WindowCommand
{
};
} // namespace WindowCommands
