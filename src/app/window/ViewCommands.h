#pragma once
// The view and display commands (route Disp or DispU in the command list): each shows, hides or
// restyles a part of the analysis display by changing one setting of the options and then asks
// the engine to bring the views up to date at the command's level (an EngineUpdateLevel). A
// toggle (DispU) reads its check mark back from the same setting. GUI thread only.
//
// Each such command's behaviour is one specialisation of DisplayCommands::DisplayCommand
// (ViewCommands.cpp):
//   static bool effect(ViewCommands::Context&);   changes the settings; false when nothing was to
//                                                 be done (no update is then requested)
//   static constexpr EngineUpdateLevel level;     requested afterwards; None for none
//   static bool checked(const WindowCheckRules::State&);   the check mark (DispU only)
// The main window's handlers are generated from the rows, and a row without these members does
// not build.

#include "engine/control/facade/UpdateLevels.h"

#include <vector>

class AppEngine;
class MainWindow;

namespace Options {
class BrisantoGraphOptions;
}

namespace DisplayCommands {
template <int Command>
struct DisplayCommand
{
};
} // namespace DisplayCommands

class ViewCommands
{
public:
    // What a command's effect may touch.
    struct Context
    {
        AppEngine& engine;
        Options::BrisantoGraphOptions& options;
        MainWindow& window;
    };
    struct Rule
    {
        // The command index (a name of Commands).
        int command;
        bool (*effect)(Context& context);
        EngineUpdateLevel level;
    };

    // One rule per display command, in command order.
    static const std::vector<Rule>& rules();

    // Carries out the command on the running engine. False, with nothing changed, for a command
    // without a rule or while no engine runs.
    static bool run(MainWindow& window, int command);

    // A shown vibrato view always draws at least one curve: the rate when neither is on.
    static void ensureVibratoCurve(Options::BrisantoGraphOptions& options);
};
