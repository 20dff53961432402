#pragma once
// Applies the main window's check marks that follow a setting: a check rule (that of a display
// toggle, ViewCommands.h, or of a window toggle, WindowCommands.h) reads an option, a
// window-visibility bit or the engine's state. The orientation icons of the spectrogram and
// spectrum buttons (and of the LTAS marker, which shares the spectrum's) are replaced only when
// the orientation they show differs from the setting. GUI thread only.

#include <cstdint>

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
    // Makes the action of the command checkable and sets its check mark by the rule. False, with
    // the action untouched, while no engine runs.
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
