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
        {Commands::ViewPiano, &modeToggle<&AnalyzerDisplayMode::togglePiano>, EngineUpdateLayout},
        {Commands::ViewAmbitusview, &modeToggle<&AnalyzerDisplayMode::toggleStaffView>, EngineUpdateLayout},
        {Commands::ViewSpectrumPiano, &modeToggle<&AnalyzerDisplayMode::toggleSpectrumPiano>, EngineUpdateLayout},
        {Commands::ViewSpectrumAmbitusview,
         &modeToggle<&AnalyzerDisplayMode::toggleSpectrumStaffView>, EngineUpdateLayout},
        {Commands::ViewVibrato,
         [](Context& c) {
             flipBit(c, Layout::VibratoViewBit);
             ViewCommands::ensureVibratoCurve(c.options);
             return true;
         },
         EngineUpdateAll},
        // The short-term view's companion flag always follows it.
        {Commands::ViewShorttermaudio,
         [](Context& c) {
             flipBit(c, Layout::ShortTermAudioBit);
             Layout& layout = c.options.windowLayout;
             layout.setVisibilityBit(Layout::ShortTermEggBit, layout.isVisible(Layout::ShortTermAudioBit));
             return true;
         },
         EngineUpdateLayout},
        {Commands::ViewEggHistory, &toggleBit<Layout::EggHistoryBit>, EngineUpdateLayout},
        {Commands::ViewSecondarytimescales, &toggleBit<Layout::SecondaryTimeScalesBit>, EngineUpdateLayout},
        {Commands::ViewColorlegend, &toggleBit<Layout::ColorLegendBit>, EngineUpdateLayout},
        {Commands::ViewTimelineAmplitudescale, &toggleBit<Layout::TimelineAmplitudeScaleBit>, EngineUpdateLayout},
        {Commands::ToolbarAnalyzerSpectrum,
         [](Context& c) {
             c.options.toggleSpectrumPane();
             return true;
         },
         EngineUpdateLayout},
        {Commands::ToolbarAnalyzerSpectrogram,
         [](Context& c) {
             c.options.toggleSpectrogramPane();
             return true;
         },
         EngineUpdateLayout},
        {Commands::ScaleHorizontalSpectrogram,
         [](Context& c) {
             c.options.windowLayout.setSpectrogramFrequencyVertical(false);
             return true;
         },
         EngineUpdateLayout},
        {Commands::ScaleVerticalSpectrogram,
         [](Context& c) {
             c.options.windowLayout.setSpectrogramFrequencyVertical(true);
             return true;
         },
         EngineUpdateLayout},
        {Commands::ScaleHorizontalSpectrum,
         [](Context& c) {
             c.options.windowLayout.setSpectrumFrequencyVertical(false);
             return true;
         },
         EngineUpdateLayout},
        {Commands::ScaleVerticalSpectrum,
         [](Context& c) {
             c.options.windowLayout.setSpectrumFrequencyVertical(true);
             return true;
         },
         EngineUpdateLayout},
        {Commands::ToolbarScalelinear, [](Context& c) { return setScaleMode(c, 0); }, EngineUpdateAll},
        {Commands::ToolbarScalelog, [](Context& c) { return setScaleMode(c, 1); }, EngineUpdateAll},
        // The panes' hide entries act only on a pane that is shown.
        {Commands::ViewHideShorttermView,
         [](Context& c) {
             if ((c.options.analyzerDisplayMode & 1u) == 0)
                 return false;
             c.options.toggleSpectrumPane();
             return true;
         },
         EngineUpdateLayout},
        {Commands::ViewHideLongtermView,
         [](Context& c) {
             if ((c.options.analyzerDisplayMode & 2u) == 0)
                 return false;
             c.options.toggleSpectrogramPane();
             return true;
         },
         EngineUpdateLayout},
        {Commands::ViewHideStaffView, &clearBit<Layout::StaffViewBit>, EngineUpdateLayout},
        {Commands::ViewHideSpectrumStaffView, &clearBit<Layout::SpectrumStaffViewBit>, EngineUpdateLayout},
        {Commands::ViewHidePiano, &clearBit<Layout::PianoBit>, EngineUpdateLayout},
        {Commands::ViewHideSpectrumPiano, &clearBit<Layout::SpectrumPianoBit>, EngineUpdateLayout},
        {Commands::ViewHideSpectrumIntensityScale, &clearBit<Layout::SpectrumIntensityScaleBit>, EngineUpdateLayout},
        {Commands::ViewHideSpectrogramTimeScale, &clearBit<Layout::SpectrogramTimeScaleBit>, EngineUpdateLayout},
        {Commands::ViewHideTimelineTimeScale, &clearBit<Layout::TimelineTimeScaleBit>, EngineUpdateLayout},
        {Commands::ViewHideSecondaryTimeScale, &clearBit<Layout::SecondaryTimeScalesBit>, EngineUpdateLayout},
        {Commands::ViewHideFrequencyScale, &clearBit<Layout::FrequencyScaleBit>, EngineUpdateLayout},
        {Commands::ViewHideWaveform, &clearBit<Layout::WaveformBit>, EngineUpdateAll},
        {Commands::ViewHideTimeline, &clearBit<Layout::TimelineBit>, EngineUpdateLayout},
        {Commands::ViewHideShorttermEgg,
         &clearBit<Layout::ShortTermAudioBit | Layout::ShortTermEggBit>, EngineUpdateLayout},
        {Commands::ViewHideEggHistory, &clearBit<Layout::EggHistoryBit>, EngineUpdateLayout},
        {Commands::ViewHideVibratoView,
         [](Context& c) {
             c.options.windowLayout.setVisibilityBit(Layout::VibratoViewBit, false);
             ViewCommands::ensureVibratoCurve(c.options);
             return true;
         },
         EngineUpdateAll},
        {Commands::ViewHideColorLegend, &clearBit<Layout::ColorLegendBit>, EngineUpdateLayout},
        {Commands::ViewHideMarkersSpectrogram, &clearBit<Layout::SpectrogramMarkersBit>, EngineUpdateLayout},
        {Commands::ViewHideMarkersTimeline, &clearBit<Layout::TimelineMarkersBit>, EngineUpdateLayout},
        {Commands::MarkersShowmarkersonspectrogram, &toggleBit<Layout::SpectrogramMarkersBit>, EngineUpdateLayout},
        {Commands::MarkersShowmarkersontimeline, &toggleBit<Layout::TimelineMarkersBit>, EngineUpdateLayout},
        {Commands::DisplayMeanPitch, &toggleDisplay<&AD::showMeanPitchLine>, EngineUpdateLayout},
        {Commands::DisplaySmoothedSpectrum, &toggleDisplay<&AD::displaySmoothedCurve>, EngineUpdateLayout},
        {Commands::DisplaySmoothedAverageSpectra,
         &toggleDisplay<&AD::displaySmoothedAverageSpectra>, EngineUpdateLayout},
        {Commands::DisplayUnfilteredSpectrum, &toggleDisplay<&AD::unfilteredSpectrum>, EngineUpdateLayout},
        {Commands::DisplaySpectrogramPeaks, &toggleDisplay<&AD::displaySpectrogramPeaks>, EngineUpdateLayout},
        {Commands::DisplaySpectrogramGeneratorResonances,
         &toggleDisplay<&AD::displaySpectrogramGeneratorResonances>, EngineUpdateLayout},
        // Through the engine: the resonance rulers and the windows' formant estimators follow.
        {Commands::DisplayResonanceCurve,
         [](Context& c) {
             c.engine.setAnalyzerDisplayType(!c.options.analyzerDisplayType().resonanceCurve);
             return true;
         },
         EngineUpdateLayout},
        {Commands::VowelchartcontextDisplayResonanceCurve,
         [](Context& c) {
             c.engine.setAnalyzerDisplayType(!c.options.analyzerDisplayType().resonanceCurve);
             return true;
         },
         EngineUpdateLayout},
        // The engine takes the current window's rulers and hands them to every window.
        {Commands::RulersSyncAllWindows,
         [](Context& c) {
             c.engine.setSyncRulersAcrossWindows(!c.options.syncRulersAcrossWindows);
             return true;
         },
         EngineUpdateNone},
        {Commands::ShowCurrentNote, &toggleDisplay<&AD::trackPitchNoteDispatch>, EngineUpdateAnalyzers},
        {Commands::SpectrumcontextLabelharmonics, &toggleDisplay<&AD::harmonicsLabel>, EngineUpdateLayout},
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
         EngineUpdateLayout},
        {Commands::VibratoCycles, &toggleDisplay<&AD::showVibratoCycles>, EngineUpdateAll},
        {Commands::EggDisplayAudio, &toggleEgg<&Egg::displayShortTermAudio>, EngineUpdateLayout},
        {Commands::EggDisplayDAudio, &toggleEgg<&Egg::displayShortTermDAudio>, EngineUpdateLayout},
        {Commands::EggDisplayEgg, &toggleEgg<&Egg::displayShortTermEgg>, EngineUpdateLayout},
        {Commands::EggDisplayDEgg, &toggleEgg<&Egg::displayShortTermDEgg>, EngineUpdateLayout},
        {Commands::EggCqUseDeggPeaks,
         [](Context& c) {
             c.options.eggOptions.useDEGGPeaks = !c.options.eggOptions.useDEGGPeaks;
             return true;
         },
         EngineUpdateAll},
        {Commands::EggHistoryCq, &toggleEgg<&Egg::eggHistoryShowCQ>, EngineUpdateAnalyzers},
        {Commands::EggHistoryDeggMax, &toggleEgg<&Egg::eggHistoryShowMax>, EngineUpdateAnalyzers},
        {Commands::EggHistoryDeggMin, &toggleEgg<&Egg::eggHistoryShowMin>, EngineUpdateAnalyzers},
        {Commands::EggHistoryEggWavegram, &toggleEgg<&Egg::eggHistoryShowWavegram>, EngineUpdateLayout},
        {Commands::EggHistoryDeggWavegram, &toggleEgg<&Egg::eggHistoryShowDEggWavegram>, EngineUpdateLayout},
        {Commands::VowelchartcontextLogarithmic,
         &toggleVowelChartOption<&Options::BrisantoGraphOptionsFields::vowelChartIsLog>, EngineUpdateNone},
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
         EngineUpdateNone},
        {Commands::VowelchartcontextShowharmonicvowels,
         &toggleVowelChartOption<&Options::BrisantoGraphOptionsFields::vowelChartHarmonicVowels>, EngineUpdateNone},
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
        if (rule.effect(context) && rule.level > EngineUpdateNone)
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
