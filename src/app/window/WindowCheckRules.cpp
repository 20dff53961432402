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
        {Commands::MarkerSyncLtas, [](const State& s) { return s.options.syncLTASwithSelection; }},
        {Commands::MarkertypeAuto, [](const State& s) { return (s.markerTypes & 4u) != 0; }},
        {Commands::MarkertypePoint, [](const State& s) { return (s.markerTypes & 2u) != 0; }},
        {Commands::MarkertypeRange, [](const State& s) { return (s.markerTypes & 1u) != 0; }},
        {Commands::MarkersShowmarkersonspectrogram,
         [](const State& s) { return visible(s, Layout::SpectrogramMarkersBit); }},
        {Commands::MarkersShowmarkersontimeline, [](const State& s) { return visible(s, Layout::TimelineMarkersBit); }},
        {Commands::RulersSyncAllWindows, [](const State& s) { return s.options.syncRulersAcrossWindows; }},
        {Commands::SlidersPianoSetsSlider, [](const State& s) { return s.options.pianoSetsActiveSlider; }},
        {Commands::ViewPiano, &modeShows<&AnalyzerDisplayMode::isPianoVisible>},
        {Commands::ViewAmbitusview, &modeShows<&AnalyzerDisplayMode::isStaffViewVisible>},
        {Commands::ViewSpectrumPiano, &modeShows<&AnalyzerDisplayMode::isSpectrumPianoVisible>},
        {Commands::ViewSpectrumAmbitusview, &modeShows<&AnalyzerDisplayMode::isSpectrumStaffViewVisible>},
        {Commands::ViewVibrato, [](const State& s) { return visible(s, Layout::VibratoViewBit); }},
        {Commands::ViewShorttermaudio, [](const State& s) { return visible(s, Layout::ShortTermAudioBit); }},
        {Commands::ViewEggHistory, [](const State& s) { return visible(s, Layout::EggHistoryBit); }},
        {Commands::ViewSecondarytimescales, [](const State& s) { return visible(s, Layout::SecondaryTimeScalesBit); }},
        {Commands::ViewColorlegend, [](const State& s) { return visible(s, Layout::ColorLegendBit); }},
        {Commands::ViewTimelineAmplitudescale,
         [](const State& s) { return visible(s, Layout::TimelineAmplitudeScaleBit); }},
        {Commands::ViewFullscreen, [](const State& s) { return s.options.windowLayout.fullScreen; }},
        {Commands::ScaleHorizontalSpectrogram,
         [](const State& s) { return !s.options.windowLayout.spectrogramFrequencyVertical; }},
        {Commands::ScaleVerticalSpectrogram,
         [](const State& s) { return s.options.windowLayout.spectrogramFrequencyVertical; }},
        {Commands::ScaleHorizontalSpectrum,
         [](const State& s) { return !s.options.windowLayout.spectrumFrequencyVertical; }},
        {Commands::ScaleVerticalSpectrum,
         [](const State& s) { return s.options.windowLayout.spectrumFrequencyVertical; }},
        {Commands::ToolbarAnalyzerSpectrogram,
         [](const State& s) { return (s.options.analyzerDisplayMode & 2u) != 0; }},
        {Commands::ToolbarAnalyzerSpectrum, [](const State& s) { return (s.options.analyzerDisplayMode & 1u) != 0; }},
        {Commands::DisplayMeanPitch, [](const State& s) { return display(s).showMeanPitchLine; }},
        {Commands::DisplayResonanceCurve, [](const State& s) { return display(s).resonanceCurve; }},
        {Commands::VowelchartcontextDisplayResonanceCurve, [](const State& s) { return display(s).resonanceCurve; }},
        {Commands::DisplaySmoothedSpectrum, [](const State& s) { return display(s).displaySmoothedCurve; }},
        {Commands::DisplaySmoothedAverageSpectra,
         [](const State& s) { return display(s).displaySmoothedAverageSpectra; }},
        {Commands::DisplayUnfilteredSpectrum, [](const State& s) { return display(s).unfilteredSpectrum; }},
        {Commands::DisplaySpectrogramPeaks, [](const State& s) { return display(s).displaySpectrogramPeaks; }},
        {Commands::DisplaySpectrogramGeneratorResonances,
         [](const State& s) { return display(s).displaySpectrogramGeneratorResonances; }},
        {Commands::ShowCurrentNote, [](const State& s) { return display(s).trackPitchNoteDispatch; }},
        {Commands::SpectrumcontextLabelharmonics, [](const State& s) { return display(s).harmonicsLabel; }},
        // Cursor information is written only when there is something to write.
        {Commands::SpectrumcontextWritecursorinfo,
         [](const State& s) {
             const Options::AnalyzerDisplayType& d = display(s);
             return d.writeCursorInfo &&
                    (d.trackPitchOn2ndSpectrum || d.showFreqOn2ndSpectrum || d.showIntensityOn2ndSpectrum);
         }},
        {Commands::EggDisplayAudio, [](const State& s) { return s.options.eggDisplay.displayShortTermAudio; }},
        {Commands::EggDisplayDAudio, [](const State& s) { return s.options.eggDisplay.displayShortTermDAudio; }},
        {Commands::EggDisplayEgg, [](const State& s) { return s.options.eggDisplay.displayShortTermEgg; }},
        {Commands::EggDisplayDEgg, [](const State& s) { return s.options.eggDisplay.displayShortTermDEgg; }},
        {Commands::EggCqUseDeggPeaks, [](const State& s) { return s.options.eggOptions.useDEGGPeaks; }},
        {Commands::EggHistoryCq, [](const State& s) { return s.options.eggDisplay.eggHistoryShowCQ; }},
        {Commands::EggHistoryDeggMax, [](const State& s) { return s.options.eggDisplay.eggHistoryShowMax; }},
        {Commands::EggHistoryDeggMin, [](const State& s) { return s.options.eggDisplay.eggHistoryShowMin; }},
        {Commands::EggHistoryEggWavegram, [](const State& s) { return s.options.eggDisplay.eggHistoryShowWavegram; }},
        {Commands::EggHistoryDeggWavegram,
         [](const State& s) { return s.options.eggDisplay.eggHistoryShowDEggWavegram; }},
        {Commands::VowelchartcontextLogarithmic, [](const State& s) { return s.options.vowelChartIsLog; }},
        {Commands::VowelchartcontextShowresonancematrix,
         [](const State& s) { return s.options.vowelChartShowResonanceMatrix; }},
        {Commands::VowelchartcontextShowharmonicvowels,
         [](const State& s) { return s.options.vowelChartHarmonicVowels; }},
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
    if (!action || command < 0 || command >= int(rows.size()) || (rows[std::size_t(command)] < 0 && !textRule))
        return false;
    AppEngine* engine = AppEngine::global();
    if (!engine || !engine->hasImplementation() || engine->isShuttingDown())
        return false;
    const AppEngineState* current = engine->currentState();
    const State state{engine->options(), current && current == engine->recordingState(),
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
