#pragma once
// The view and display commands: each shows, hides or restyles a part of the analysis display by
// changing one setting of the options and then asks the engine to bring the views up to date at
// the command's level (an EngineUpdateLevel). Their check marks are read back from the same
// settings by the window's check rules. GUI thread only.

#include "Engine/engine/UpdateLevels.h"

#include <vector>

class AppEngine;
class MainWindow;

namespace Options {
class BrisantoGraphOptions;
}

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
        // Changes the settings; false when nothing was to be done (no update is then requested).
        bool (*effect)(Context& context);
        // The update level requested afterwards; EngineUpdateLevel::None for none.
        EngineUpdateLevel level;
    };

    static const std::vector<Rule>& rules();

    // Carries out the command on the running engine. False, with nothing changed, for a command
    // without a rule or while no engine runs.
    static bool run(MainWindow& window, int command);

    // A shown vibrato view always draws at least one curve: the rate when neither is on.
    static void ensureVibratoCurve(Options::BrisantoGraphOptions& options);
};
