#pragma once
// The main window's check marks that follow a setting: those of the window's own commands are one
// table row per command, those of the display toggles come with their DisplayCommand
// (ViewCommands.h); each is a read of an option, a window-visibility bit or the engine's state. The orientation icons of the
// spectrogram and spectrum buttons (and of the LTAS marker, which shares the spectrum's) are
// replaced only when the orientation they show differs from the setting. GUI thread only.

#include <cstdint>
#include <vector>

class AppEngine;
class MainWindowBase;
class QAction;
class QString;

namespace Options {
class BrisantoGraphOptions;
}

class WindowCheckRules
{
public:
    // What a rule reads.
    struct State
    {
        const AppEngine& engine;
        const Options::BrisantoGraphOptions& options;
        bool recording = false;
        // The marker kinds shown: 4 automatic, 2 point, 1 range markers.
        uint32_t markerTypes = 0;
    };
    struct Rule
    {
        // The command index (a name of Commands).
        int command;
        bool (*checked)(const State& state);
    };

    static const std::vector<Rule>& rules();

    // Makes the action checkable and sets its check mark by the rule of the command; the show-all-
    // markers action instead says what it will do. False, with the action untouched, for a command
    // without a rule here or while no engine runs.
    bool apply(int command, QAction* action, MainWindowBase& window);
    // The same with the check rule given: that of a display toggle.
    bool apply(int command, bool (*checked)(const State& state), QAction* action, MainWindowBase& window);

    // The text of the show-all-markers action while some (or no) marker kind is shown.
    static QString showAllMarkersText(bool anyKindShown);

    // The orientations the button icons show; the action set-up gives the vertical ones.
    bool spectrogramIconVertical() const { return m_spectrogramIconVertical; }
    bool spectrumIconVertical() const { return m_spectrumIconVertical; }

private:
    void followOrientation(int command, QAction* action, const Options::BrisantoGraphOptions& options,
                           MainWindowBase& window);

    bool m_spectrogramIconVertical = true;
    bool m_spectrumIconVertical = true;
};
