#include "app/window/ViewCommands.h"

#include "app/core/MainWindow.h"
#include "app/window/WindowToolBars.h"

#include "Engine/audio/EngineListeners.h"
#include "Engine/engine/AppEngine.h"
#include "Engine/engine/AppEngineImplementation.h"
#include "options/AnalyzerDisplayMode.h"
#include "options/AnalyzerDisplayType.h"
#include "options/BrisantoGraphOptions.h"
#include "options/CommandIds.h"
#include "options/EggVibratoSettings.h"
#include "options/LinLogConverter.h"
#include "options/SliderData.h"
#include "options/WindowLayout.h"


namespace ViewCommandsDetail {

using Context = ViewCommands::Context;
using Layout = Options::WindowLayout;

void flipBit(Context& c, uint32_t bit)
{
    Layout& layout = c.options.windowLayout;
    layout.setVisibilityBit(bit, !layout.isVisible(bit));
}

template <uint32_t Bit>
bool toggleBit(Context& c)
{
    flipBit(c, Bit);
    return true;
}

template <uint32_t Bit>
bool clearBit(Context& c)
{
    c.options.windowLayout.setVisibilityBit(Bit, false);
    return true;
}

// The display mode maps the piano and staff-view toggles onto the bits of the panes it shows;
// without one installed there is nothing to toggle.
template <void (AnalyzerDisplayMode::*toggle)(Options::WindowLayout&) const>
bool modeToggle(Context& c)
{
    const AnalyzerDisplayMode* mode = c.options.displayMode();
    if (!mode)
        return false;
    (mode->*toggle)(c.options.windowLayout);
    return true;
}

template <bool Options::AnalyzerDisplayType::*Flag>
bool toggleDisplay(Context& c)
{
    Options::AnalyzerDisplayType& display = c.options.analyzerDisplayType();
    display.*Flag = !(display.*Flag);
    return true;
}

template <bool Options::EggDisplaySettings::*Flag>
bool toggleEgg(Context& c)
{
    c.options.eggDisplay.*Flag = !(c.options.eggDisplay.*Flag);
    return true;
}

void notifyCustomUI(Context& c)
{
    c.engine.listenerLists().notifyCustomUIChanged();
}

template <bool Options::BrisantoGraphOptionsFields::*Flag>
bool toggleVowelChartOption(Context& c)
{
    c.options.*Flag = !(c.options.*Flag);
    notifyCustomUI(c);
    return true;
}

bool setScaleMode(Context& c, int mode)
{
    c.engine.linLogConverter().setScaleMode(mode, true);
    return true;
}

const std::vector<ViewCommands::Rule>& table()
{
    using AD = Options::AnalyzerDisplayType;
    using Egg = Options::EggDisplaySettings;
    static const std::vector<ViewCommands::Rule> rules = {
        {Commands::ViewPiano, &modeToggle<&AnalyzerDisplayMode::togglePiano>, EngineUpdateLevel::Layout},
        {Commands::ViewAmbitusview, &modeToggle<&AnalyzerDisplayMode::toggleStaffView>, EngineUpdateLevel::Layout},
        {Commands::ViewSpectrumPiano, &modeToggle<&AnalyzerDisplayMode::toggleSpectrumPiano>, EngineUpdateLevel::Layout},
        {Commands::ViewSpectrumAmbitusview,
         &modeToggle<&AnalyzerDisplayMode::toggleSpectrumStaffView>, EngineUpdateLevel::Layout},
        {Commands::ViewVibrato,
         [](Context& c) {
             flipBit(c, Layout::VibratoViewBit);
             ViewCommands::ensureVibratoCurve(c.options);
             return true;
         },
         EngineUpdateLevel::All},
        // The short-term view's companion flag always follows it.
        {Commands::ViewShorttermaudio,
         [](Context& c) {
             flipBit(c, Layout::ShortTermAudioBit);
             Layout& layout = c.options.windowLayout;
             layout.setVisibilityBit(Layout::ShortTermEggBit, layout.isVisible(Layout::ShortTermAudioBit));
             return true;
         },
         EngineUpdateLevel::Layout},
        {Commands::ViewEggHistory, &toggleBit<Layout::EggHistoryBit>, EngineUpdateLevel::Layout},
        {Commands::ViewSecondarytimescales, &toggleBit<Layout::SecondaryTimeScalesBit>, EngineUpdateLevel::Layout},
        {Commands::ViewColorlegend, &toggleBit<Layout::ColorLegendBit>, EngineUpdateLevel::Layout},
        {Commands::ViewTimelineAmplitudescale, &toggleBit<Layout::TimelineAmplitudeScaleBit>, EngineUpdateLevel::Layout},
        {Commands::ToolbarAnalyzerSpectrum,
         [](Context& c) {
             c.options.toggleSpectrumPane();
             return true;
         },
         EngineUpdateLevel::Layout},
        {Commands::ToolbarAnalyzerSpectrogram,
         [](Context& c) {
             c.options.toggleSpectrogramPane();
             return true;
         },
         EngineUpdateLevel::Layout},
        {Commands::ScaleHorizontalSpectrogram,
         [](Context& c) {
             c.options.windowLayout.setSpectrogramFrequencyVertical(false);
             return true;
         },
         EngineUpdateLevel::Layout},
        {Commands::ScaleVerticalSpectrogram,
         [](Context& c) {
             c.options.windowLayout.setSpectrogramFrequencyVertical(true);
             return true;
         },
         EngineUpdateLevel::Layout},
        {Commands::ScaleHorizontalSpectrum,
         [](Context& c) {
             c.options.windowLayout.setSpectrumFrequencyVertical(false);
             return true;
         },
         EngineUpdateLevel::Layout},
        {Commands::ScaleVerticalSpectrum,
         [](Context& c) {
             c.options.windowLayout.setSpectrumFrequencyVertical(true);
             return true;
         },
         EngineUpdateLevel::Layout},
        {Commands::ToolbarScalelinear, [](Context& c) { return setScaleMode(c, 0); }, EngineUpdateLevel::All},
        {Commands::ToolbarScalelog, [](Context& c) { return setScaleMode(c, 1); }, EngineUpdateLevel::All},
        // The panes' hide entries act only on a pane that is shown.
        {Commands::ViewHideShorttermView,
         [](Context& c) {
             if ((c.options.analyzerDisplayMode & 1u) == 0)
                 return false;
             c.options.toggleSpectrumPane();
             return true;
         },
         EngineUpdateLevel::Layout},
        {Commands::ViewHideLongtermView,
         [](Context& c) {
             if ((c.options.analyzerDisplayMode & 2u) == 0)
                 return false;
             c.options.toggleSpectrogramPane();
             return true;
         },
         EngineUpdateLevel::Layout},
        {Commands::ViewHideStaffView, &clearBit<Layout::StaffViewBit>, EngineUpdateLevel::Layout},
        {Commands::ViewHideSpectrumStaffView, &clearBit<Layout::SpectrumStaffViewBit>, EngineUpdateLevel::Layout},
        {Commands::ViewHidePiano, &clearBit<Layout::PianoBit>, EngineUpdateLevel::Layout},
        {Commands::ViewHideSpectrumPiano, &clearBit<Layout::SpectrumPianoBit>, EngineUpdateLevel::Layout},
        {Commands::ViewHideSpectrumIntensityScale, &clearBit<Layout::SpectrumIntensityScaleBit>, EngineUpdateLevel::Layout},
        {Commands::ViewHideSpectrogramTimeScale, &clearBit<Layout::SpectrogramTimeScaleBit>, EngineUpdateLevel::Layout},
        {Commands::ViewHideTimelineTimeScale, &clearBit<Layout::TimelineTimeScaleBit>, EngineUpdateLevel::Layout},
        {Commands::ViewHideSecondaryTimeScale, &clearBit<Layout::SecondaryTimeScalesBit>, EngineUpdateLevel::Layout},
        {Commands::ViewHideFrequencyScale, &clearBit<Layout::FrequencyScaleBit>, EngineUpdateLevel::Layout},
        {Commands::ViewHideWaveform, &clearBit<Layout::WaveformBit>, EngineUpdateLevel::All},
        {Commands::ViewHideTimeline, &clearBit<Layout::TimelineBit>, EngineUpdateLevel::Layout},
        {Commands::ViewHideShorttermEgg,
         &clearBit<Layout::ShortTermAudioBit | Layout::ShortTermEggBit>, EngineUpdateLevel::Layout},
        {Commands::ViewHideEggHistory, &clearBit<Layout::EggHistoryBit>, EngineUpdateLevel::Layout},
        {Commands::ViewHideVibratoView,
         [](Context& c) {
             c.options.windowLayout.setVisibilityBit(Layout::VibratoViewBit, false);
             ViewCommands::ensureVibratoCurve(c.options);
             return true;
         },
         EngineUpdateLevel::All},
        {Commands::ViewHideColorLegend, &clearBit<Layout::ColorLegendBit>, EngineUpdateLevel::Layout},
        {Commands::ViewHideMarkersSpectrogram, &clearBit<Layout::SpectrogramMarkersBit>, EngineUpdateLevel::Layout},
        {Commands::ViewHideMarkersTimeline, &clearBit<Layout::TimelineMarkersBit>, EngineUpdateLevel::Layout},
        {Commands::MarkersShowmarkersonspectrogram, &toggleBit<Layout::SpectrogramMarkersBit>, EngineUpdateLevel::Layout},
        {Commands::MarkersShowmarkersontimeline, &toggleBit<Layout::TimelineMarkersBit>, EngineUpdateLevel::Layout},
        {Commands::DisplayMeanPitch, &toggleDisplay<&AD::showMeanPitchLine>, EngineUpdateLevel::Layout},
        {Commands::DisplaySmoothedSpectrum, &toggleDisplay<&AD::displaySmoothedCurve>, EngineUpdateLevel::Layout},
        {Commands::DisplaySmoothedAverageSpectra,
         &toggleDisplay<&AD::displaySmoothedAverageSpectra>, EngineUpdateLevel::Layout},
        {Commands::DisplayUnfilteredSpectrum, &toggleDisplay<&AD::unfilteredSpectrum>, EngineUpdateLevel::Layout},
        {Commands::DisplaySpectrogramPeaks, &toggleDisplay<&AD::displaySpectrogramPeaks>, EngineUpdateLevel::Layout},
        {Commands::DisplaySpectrogramGeneratorResonances,
         &toggleDisplay<&AD::displaySpectrogramGeneratorResonances>, EngineUpdateLevel::Layout},
        // Through the engine: the resonance rulers and the windows' formant estimators follow.
        {Commands::DisplayResonanceCurve,
         [](Context& c) {
             c.engine.setAnalyzerDisplayType(!c.options.analyzerDisplayType().resonanceCurve);
             return true;
         },
         EngineUpdateLevel::Layout},
        {Commands::VowelchartcontextDisplayResonanceCurve,
         [](Context& c) {
             c.engine.setAnalyzerDisplayType(!c.options.analyzerDisplayType().resonanceCurve);
             return true;
         },
         EngineUpdateLevel::Layout},
        // The engine takes the current window's rulers and hands them to every window.
        {Commands::RulersSyncAllWindows,
         [](Context& c) {
             c.engine.setSyncRulersAcrossWindows(!c.options.syncRulersAcrossWindows);
             return true;
         },
         EngineUpdateLevel::None},
        {Commands::ShowCurrentNote, &toggleDisplay<&AD::trackPitchNoteDispatch>, EngineUpdateLevel::Analyzers},
        {Commands::SpectrumcontextLabelharmonics, &toggleDisplay<&AD::harmonicsLabel>, EngineUpdateLevel::Layout},
        // Cursor information with nothing to write counts as not shown: the command then shows
        // all three read-outs of the second spectrum.
        {Commands::SpectrumcontextWritecursorinfo,
         [](Context& c) {
             AD& d = c.options.analyzerDisplayType();
             const bool shown =
                 d.writeCursorInfo && (d.trackPitchOn2ndSpectrum || d.showFreqOn2ndSpectrum || d.showIntensityOn2ndSpectrum);
             d.setWriteCursorInfo(!shown);
             return true;
         },
         EngineUpdateLevel::Layout},
        {Commands::VibratoCycles, &toggleDisplay<&AD::showVibratoCycles>, EngineUpdateLevel::All},
        {Commands::EggDisplayAudio, &toggleEgg<&Egg::displayShortTermAudio>, EngineUpdateLevel::Layout},
        {Commands::EggDisplayDAudio, &toggleEgg<&Egg::displayShortTermDAudio>, EngineUpdateLevel::Layout},
        {Commands::EggDisplayEgg, &toggleEgg<&Egg::displayShortTermEgg>, EngineUpdateLevel::Layout},
        {Commands::EggDisplayDEgg, &toggleEgg<&Egg::displayShortTermDEgg>, EngineUpdateLevel::Layout},
        {Commands::EggCqUseDeggPeaks,
         [](Context& c) {
             c.options.eggOptions.useDEGGPeaks = !c.options.eggOptions.useDEGGPeaks;
             return true;
         },
         EngineUpdateLevel::All},
        {Commands::EggHistoryCq, &toggleEgg<&Egg::eggHistoryShowCQ>, EngineUpdateLevel::Analyzers},
        {Commands::EggHistoryDeggMax, &toggleEgg<&Egg::eggHistoryShowMax>, EngineUpdateLevel::Analyzers},
        {Commands::EggHistoryDeggMin, &toggleEgg<&Egg::eggHistoryShowMin>, EngineUpdateLevel::Analyzers},
        {Commands::EggHistoryEggWavegram, &toggleEgg<&Egg::eggHistoryShowWavegram>, EngineUpdateLevel::Layout},
        {Commands::EggHistoryDeggWavegram, &toggleEgg<&Egg::eggHistoryShowDEggWavegram>, EngineUpdateLevel::Layout},
        {Commands::VowelchartcontextLogarithmic,
         &toggleVowelChartOption<&Options::BrisantoGraphOptionsFields::vowelChartIsLog>, EngineUpdateLevel::None},
        // The resonance matrix is drawn from the overtone sliders: it brings one when there is none.
        {Commands::VowelchartcontextShowresonancematrix,
         [](Context& c) {
             c.options.vowelChartShowResonanceMatrix = !c.options.vowelChartShowResonanceMatrix;
             const SliderData* sliders = WindowToolBars::currentSliderData();
             if (c.options.vowelChartShowResonanceMatrix && sliders && sliders->numSliders == 0) {
                 if (WindowToolBars* toolBars = c.window.toolBarBuilder())
                     toolBars->commitChangeNumSliders(1.0);
                 c.window.updateActions();
             }
             notifyCustomUI(c);
             return true;
         },
         EngineUpdateLevel::None},
        {Commands::VowelchartcontextShowharmonicvowels,
         &toggleVowelChartOption<&Options::BrisantoGraphOptionsFields::vowelChartHarmonicVowels>, EngineUpdateLevel::None},
    };
    return rules;
}

} // namespace ViewCommandsDetail

const std::vector<ViewCommands::Rule>& ViewCommands::rules()
{
    return ViewCommandsDetail::table();
}

bool ViewCommands::run(MainWindow& window, int command)
{
    AppEngine* engine = AppEngine::running();
    if (!engine)
        return false;
    for (const Rule& rule : rules()) {
        if (rule.command != command)
            continue;
        Context context{*engine, engine->options(), window};
        if (rule.effect(context) && rule.level > EngineUpdateLevel::None)
            engine->requestUpdate(rule.level, false);
        return true;
    }
    return false;
}

void ViewCommands::ensureVibratoCurve(Options::BrisantoGraphOptions& options)
{
    Options::VibratoDisplaySettings& vibrato = options.vibratoDisplay;
    if (options.windowLayout.isVisible(Options::WindowLayout::VibratoViewBit) && !vibrato.showRate && !vibrato.showExtent)
        vibrato.setShowRate(true);
}

// The handlers of the commands routed to this table (route Disp or DispU in the command list).
#define QD_DEFINE_VIEW_COMMAND(index, Name, identifier)                                                                \
    void MainWindow::On##Name() { ViewCommands::run(*this, Commands::Name); }
QD_DISPLAY_COMMANDS(QD_DEFINE_VIEW_COMMAND)
#undef QD_DEFINE_VIEW_COMMAND
