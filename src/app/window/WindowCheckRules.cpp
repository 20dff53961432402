/*
 * Brings an action's check mark, and for the two analyzer panes its icon, in line with the current
 * options. apply() gathers the engine's state, asks the command's checked function and then calls
 * followOrientation, which remembers the last orientation of each pane and replaces an icon only
 * when that changes.
 */
#include "app/window/WindowCheckRules.h"

#include "app/core/MainWindowBase.h"

#include "engine/control/facade/AppEngine.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/CommandIds.h"
#include "options/SearchHistoryData.h"
#include "widgets/IconTiles.h"

#include <QAction>
#include <QCoreApplication>

namespace WindowCheckRulesDetail {

constexpr int MainframeStrip = 4;

} // namespace WindowCheckRulesDetail

QString WindowCheckRules::showAllMarkersText(bool anyKindShown)
{
    return anyKindShown ? QCoreApplication::translate("MainWindow", "Hide all markers")
                        : QCoreApplication::translate("MainWindow", "Show all markers");
}

bool WindowCheckRules::apply(int command, bool (*checked)(const State& state), QAction* action, MainWindowBase& window)
{
    AppEngine* engine = AppEngine::running();
    // With no action or no running engine, the action is left untouched.
    if (!action || !engine)
        return false;
    const State state{*engine, engine->options(), engine->currentStateId() == EngineStateId::Recording,
                      engine->options().searchHistory().types};
    // Has to precede setChecked, which has no effect on an action that is not checkable.
    action->setCheckable(true);
    action->setChecked(checked(state));
    followOrientation(command, action, state.options, window);
    return true;
}

void WindowCheckRules::followOrientation(int command, QAction* action, const Options::BrisantoGraphOptions& options,
                                         MainWindowBase& window)
{
    using WindowCheckRulesDetail::MainframeStrip;
    if (command != Commands::ToolbarAnalyzerSpectrogram && command != Commands::ToolbarAnalyzerSpectrum)
        return;
    if (command == Commands::ToolbarAnalyzerSpectrogram) {
        const bool vertical = options.windowLayout.spectrogramFrequencyVertical;
        // The remembered value is updated together with the icon; changing one without the other
        // would leave a wrong icon in place until the next change of orientation.
        if (vertical != m_spectrogramIconVertical) {
            m_spectrogramIconVertical = vertical;
            action->setIcon(lazyIconTile(MainframeStrip, vertical ? 0 : 14));
        }
    } else {
        const bool vertical = options.windowLayout.spectrumFrequencyVertical;
        if (vertical != m_spectrumIconVertical) {
            m_spectrumIconVertical = vertical;
            action->setIcon(lazyIconTile(MainframeStrip, vertical ? 1 : 15));
            // The LTAS marker action follows the spectrum's orientation too, but only if the
            // window has that action.
            if (QAction* ltas = window.actionById(Commands::MarkerSetLtas))
                ltas->setIcon(lazyIconTile(MainframeStrip, vertical ? 19 : 18));
        }
    }
}
