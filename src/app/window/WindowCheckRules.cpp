#include "app/window/WindowCheckRules.h"

#include "app/core/MainWindowBase.h"

#include "Engine/engine/AppEngine.h"
#include "Engine/engine/AppEngineImplementation.h"
#include "Engine/engine/AppEngineStates.h"
#include "options/AnalyzerDisplayMode.h"
#include "options/AnalyzerDisplayType.h"
#include "options/BrisantoGraphOptions.h"
#include "options/CommandIds.h"
#include "options/EggVibratoSettings.h"
#include "options/SearchHistoryData.h"
#include "options/WindowLayout.h"
#include "widgets/IconTiles.h"

#include <QAction>
#include <QCoreApplication>

namespace WindowCheckRulesDetail {

using State = WindowCheckRules::State;
using Layout = Options::WindowLayout;

constexpr int MainframeStrip = 4;

bool visible(const State& s, uint32_t bit)
{
    return s.options.windowLayout.isVisible(bit);
}

const Options::AnalyzerDisplayType& display(const State& s)
{
    return s.options.analyzerDisplayType();
}

// Without an installed display mode nothing beside the frequency axes is shown.
template <bool (AnalyzerDisplayMode::*shown)(const Options::WindowLayout&) const>
bool modeShows(const State& s)
{
    const AnalyzerDisplayMode* mode = s.options.displayMode();
    return mode && (mode->*shown)(s.options.windowLayout);
}

const std::vector<WindowCheckRules::Rule>& table()
{
    static const std::vector<WindowCheckRules::Rule> rules = {
        {L"ID_MARKER_SYNC_LTAS", [](const State& s) { return s.options.syncLTASwithSelection; }},
        {L"ID_MARKERTYPE_AUTO", [](const State& s) { return (s.markerTypes & 4u) != 0; }},
        {L"ID_MARKERTYPE_POINT", [](const State& s) { return (s.markerTypes & 2u) != 0; }},
        {L"ID_MARKERTYPE_RANGE", [](const State& s) { return (s.markerTypes & 1u) != 0; }},
        {L"ID_MARKERS_SHOWMARKERSONSPECTROGRAM", [](const State& s) { return visible(s, Layout::SpectrogramMarkersBit); }},
        {L"ID_MARKERS_SHOWMARKERSONTIMELINE", [](const State& s) { return visible(s, Layout::TimelineMarkersBit); }},
        {L"ID_RULERS_SYNC_ALL_WINDOWS", [](const State& s) { return s.options.syncRulersAcrossWindows; }},
        {L"ID_SLIDERS_PIANO_SETS_SLIDER", [](const State& s) { return s.options.pianoSetsActiveSlider; }},
        {L"ID_VIEW_PIANO", &modeShows<&AnalyzerDisplayMode::isPianoVisible>},
        {L"ID_VIEW_AMBITUSVIEW", &modeShows<&AnalyzerDisplayMode::isStaffViewVisible>},
        {L"ID_VIEW_SPECTRUM_PIANO", &modeShows<&AnalyzerDisplayMode::isSpectrumPianoVisible>},
        {L"ID_VIEW_SPECTRUM_AMBITUSVIEW", &modeShows<&AnalyzerDisplayMode::isSpectrumStaffViewVisible>},
        {L"ID_VIEW_VIBRATO", [](const State& s) { return visible(s, Layout::VibratoViewBit); }},
        {L"ID_VIEW_SHORTTERMAUDIO", [](const State& s) { return visible(s, Layout::ShortTermAudioBit); }},
        {L"ID_VIEW_EGG_HISTORY", [](const State& s) { return visible(s, Layout::EggHistoryBit); }},
        {L"ID_VIEW_SECONDARYTIMESCALES", [](const State& s) { return visible(s, Layout::SecondaryTimeScalesBit); }},
        {L"ID_VIEW_COLORLEGEND", [](const State& s) { return visible(s, Layout::ColorLegendBit); }},
        {L"ID_VIEW_TIMELINE_AMPLITUDESCALE", [](const State& s) { return visible(s, Layout::TimelineAmplitudeScaleBit); }},
        {L"ID_VIEW_FULLSCREEN", [](const State& s) { return s.options.windowLayout.fullScreen; }},
        {L"ID_SCALEHORIZONTAL_SPECTROGRAM", [](const State& s) { return !s.options.windowLayout.spectrogramFrequencyVertical; }},
        {L"ID_SCALEVERTICAL_SPECTROGRAM", [](const State& s) { return s.options.windowLayout.spectrogramFrequencyVertical; }},
        {L"ID_SCALEHORIZONTAL_SPECTRUM", [](const State& s) { return !s.options.windowLayout.spectrumFrequencyVertical; }},
        {L"ID_SCALEVERTICAL_SPECTRUM", [](const State& s) { return s.options.windowLayout.spectrumFrequencyVertical; }},
        {L"ID_TOOLBAR_ANALYZER_SPECTROGRAM", [](const State& s) { return (s.options.analyzerDisplayMode & 2u) != 0; }},
        {L"ID_TOOLBAR_ANALYZER_SPECTRUM", [](const State& s) { return (s.options.analyzerDisplayMode & 1u) != 0; }},
        {L"ID_DISPLAY_MEAN_PITCH", [](const State& s) { return display(s).showMeanPitchLine; }},
        {L"ID_DISPLAY_RESONANCE_CURVE", [](const State& s) { return display(s).resonanceCurve; }},
        {L"ID_VOWELCHARTCONTEXT_DISPLAY_RESONANCE_CURVE", [](const State& s) { return display(s).resonanceCurve; }},
        {L"ID_DISPLAY_SMOOTHED_SPECTRUM", [](const State& s) { return display(s).displaySmoothedCurve; }},
        {L"ID_DISPLAY_SMOOTHED_AVERAGE_SPECTRA", [](const State& s) { return display(s).displaySmoothedAverageSpectra; }},
        {L"ID_DISPLAY_UNFILTERED_SPECTRUM", [](const State& s) { return display(s).unfilteredSpectrum; }},
        {L"ID_DISPLAY_SPECTROGRAM_PEAKS", [](const State& s) { return display(s).displaySpectrogramPeaks; }},
        {L"ID_DISPLAY_SPECTROGRAM_GENERATOR_RESONANCES",
         [](const State& s) { return display(s).displaySpectrogramGeneratorResonances; }},
        {L"ID_SHOW_CURRENT_NOTE", [](const State& s) { return display(s).trackPitchNoteDispatch; }},
        {L"ID_SPECTRUMCONTEXT_LABELHARMONICS", [](const State& s) { return display(s).harmonicsLabel; }},
        // Cursor information is written only when there is something to write.
        {L"ID_SPECTRUMCONTEXT_WRITECURSORINFO",
         [](const State& s) {
             const Options::AnalyzerDisplayType& d = display(s);
             return d.writeCursorInfo &&
                    (d.trackPitchOn2ndSpectrum || d.showFreqOn2ndSpectrum || d.showIntensityOn2ndSpectrum);
         }},
        {L"ID_EGG_DISPLAY_AUDIO", [](const State& s) { return s.options.eggDisplay.displayShortTermAudio; }},
        {L"ID_EGG_DISPLAY_D_AUDIO", [](const State& s) { return s.options.eggDisplay.displayShortTermDAudio; }},
        {L"ID_EGG_DISPLAY_EGG", [](const State& s) { return s.options.eggDisplay.displayShortTermEgg; }},
        {L"ID_EGG_DISPLAY_D_EGG", [](const State& s) { return s.options.eggDisplay.displayShortTermDEgg; }},
        {L"ID_EGG_CQ_USE_DEGG_PEAKS", [](const State& s) { return s.options.eggOptions.useDEGGPeaks; }},
        {L"ID_EGG_HISTORY_CQ", [](const State& s) { return s.options.eggDisplay.eggHistoryShowCQ; }},
        {L"ID_EGG_HISTORY_DEGG_MAX", [](const State& s) { return s.options.eggDisplay.eggHistoryShowMax; }},
        {L"ID_EGG_HISTORY_DEGG_MIN", [](const State& s) { return s.options.eggDisplay.eggHistoryShowMin; }},
        {L"ID_EGG_HISTORY_EGG_WAVEGRAM", [](const State& s) { return s.options.eggDisplay.eggHistoryShowWavegram; }},
        {L"ID_EGG_HISTORY_DEGG_WAVEGRAM", [](const State& s) { return s.options.eggDisplay.eggHistoryShowDEggWavegram; }},
        {L"ID_VOWELCHARTCONTEXT_LOGARITHMIC", [](const State& s) { return s.options.vowelChartIsLog; }},
        {L"ID_VOWELCHARTCONTEXT_SHOWRESONANCEMATRIX", [](const State& s) { return s.options.vowelChartShowResonanceMatrix; }},
        {L"ID_VOWELCHARTCONTEXT_SHOWHARMONICVOWELS", [](const State& s) { return s.options.vowelChartHarmonicVowels; }},
        {L"ID_SOUNDGENERATOR_RECORD", [](const State& s) { return s.recording; }},
        // The record button and Tools > Record stay pressed while the engine records.
        {L"ID_TOOLS_STARTANALYZER", [](const State& s) { return s.recording; }},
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
            const int command = commandIndexOf(rules[i].identifier);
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
    static const int showAllMarkers = commandIndexOf(L"ID_MARKERS_SHOWALLMARKERS");
    const std::vector<int>& rows = WindowCheckRulesDetail::rowOfCommand();
    const bool textRule = command == showAllMarkers && command >= 0;
    if (!action || command < 0 || command >= int(rows.size()) || (rows[std::size_t(command)] < 0 && !textRule))
        return false;
    AppEngine* engine = AppEngine::global();
    if (!engine || !engine->hasImplementation() || engine->isShuttingDown())
        return false;
    AppEngineImplementation* implementation = engine->implementation();
    const AppEngineState* current = engine->currentState();
    const State state{engine->options(), current && current == implementation->recordingState(),
                      engine->options().searchHistory().types};
    if (textRule) {
        // Not a check mark: the entry names what pressing it will do.
        action->setText(showAllMarkersText(engine->options().searchHistory().hasVisibleMarkerTypes()));
        return true;
    }
    const Rule& rule = rules()[std::size_t(rows[std::size_t(command)])];
    action->setCheckable(true);
    action->setChecked(rule.checked(state));
    followOrientation(command, action, state.options, window);
    return true;
}

void WindowCheckRules::followOrientation(int command, QAction* action, const Options::BrisantoGraphOptions& options,
                                         MainWindowBase& window)
{
    using WindowCheckRulesDetail::MainframeStrip;
    static const int spectrogram = commandIndexOf(L"ID_TOOLBAR_ANALYZER_SPECTROGRAM");
    static const int spectrum = commandIndexOf(L"ID_TOOLBAR_ANALYZER_SPECTRUM");
    if (command != spectrogram && command != spectrum)
        return;
    if (command == spectrogram) {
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
            if (QAction* ltas = window.actionById(commandIndexOf(L"ID_MARKER_SET_LTAS")))
                ltas->setIcon(lazyIconTile(MainframeStrip, vertical ? 19 : 18));
        }
    }
}
