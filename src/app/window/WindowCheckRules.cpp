#include "app/window/WindowCheckRules.h"

#include "app/core/MainWindowBase.h"

#include "Engine/engine/AppEngine.h"
#include "Engine/engine/AppEngineStates.h"
#include "options/BrisantoGraphOptions.h"
#include "options/CommandIds.h"
#include "options/SearchHistoryData.h"
#include "widgets/IconTiles.h"

#include <QAction>
#include <QCoreApplication>

namespace WindowCheckRulesDetail {

using State = WindowCheckRules::State;

constexpr int MainframeStrip = 4;

// The check rules of the window's own commands; the display toggles bring theirs along.
const std::vector<WindowCheckRules::Rule>& table()
{
    static const std::vector<WindowCheckRules::Rule> rules = {
        {Commands::MarkerSyncLtas, [](const State& s) { return s.options.syncLTASwithSelection; }},
        {Commands::MarkertypeAuto, [](const State& s) { return (s.markerTypes & 4u) != 0; }},
        {Commands::MarkertypePoint, [](const State& s) { return (s.markerTypes & 2u) != 0; }},
        {Commands::MarkertypeRange, [](const State& s) { return (s.markerTypes & 1u) != 0; }},
        {Commands::SlidersPianoSetsSlider, [](const State& s) { return s.options.pianoSetsActiveSlider; }},
        {Commands::ViewFullscreen, [](const State& s) { return s.options.windowLayout.fullScreen; }},
        {Commands::SoundgeneratorRecord, [](const State& s) { return s.recording; }},
        // The record button and Tools > Record stay pressed while the engine records.
        {Commands::ToolsStartanalyzer, [](const State& s) { return s.recording; }},
    };
    return rules;
}

// Row of each command in the table, -1 without one; built once.
const std::vector<int>& rowOfCommand()
{
    static const std::vector<int> rows = []() {
        std::vector<int> r(std::size_t(CommandCount), -1);
        const std::vector<WindowCheckRules::Rule>& rules = table();
        for (std::size_t i = 0; i < rules.size(); ++i) {
            const int command = rules[i].command;
            if (command >= 0 && command < CommandCount)
                r[std::size_t(command)] = int(i);
        }
        return r;
    }();
    return rows;
}

} // namespace WindowCheckRulesDetail

const std::vector<WindowCheckRules::Rule>& WindowCheckRules::rules()
{
    return WindowCheckRulesDetail::table();
}

QString WindowCheckRules::showAllMarkersText(bool anyKindShown)
{
    return anyKindShown ? QCoreApplication::translate("MainWindow", "Hide all markers")
                        : QCoreApplication::translate("MainWindow", "Show all markers");
}

bool WindowCheckRules::apply(int command, QAction* action, MainWindowBase& window)
{
    const std::vector<int>& rows = WindowCheckRulesDetail::rowOfCommand();
    const bool textRule = command == Commands::MarkersShowallmarkers;
    if (command < 0 || command >= int(rows.size()) || (rows[std::size_t(command)] < 0 && !textRule))
        return false;
    if (textRule) {
        if (!action)
            return false;
        AppEngine* engine = AppEngine::running();
        if (!engine)
            return false;
        // Not a check mark: the entry names what pressing it will do.
        action->setText(showAllMarkersText(engine->options().searchHistory().hasVisibleMarkerTypes()));
        return true;
    }
    return apply(command, rules()[std::size_t(rows[std::size_t(command)])].checked, action, window);
}

bool WindowCheckRules::apply(int command, bool (*checked)(const State& state), QAction* action, MainWindowBase& window)
{
    AppEngine* engine = AppEngine::running();
    if (!action || !engine)
        return false;
    const AppEngineState* current = engine->currentState();
    const State state{*engine, engine->options(), current && current == engine->recordingState(),
                      engine->options().searchHistory().types};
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
        if (vertical != m_spectrogramIconVertical) {
            m_spectrogramIconVertical = vertical;
            action->setIcon(lazyIconTile(MainframeStrip, vertical ? 0 : 14));
        }
    } else {
        const bool vertical = options.windowLayout.spectrumFrequencyVertical;
        if (vertical != m_spectrumIconVertical) {
            m_spectrumIconVertical = vertical;
            action->setIcon(lazyIconTile(MainframeStrip, vertical ? 1 : 15));
            if (QAction* ltas = window.actionById(Commands::MarkerSetLtas))
                ltas->setIcon(lazyIconTile(MainframeStrip, vertical ? 19 : 18));
        }
    }
}
