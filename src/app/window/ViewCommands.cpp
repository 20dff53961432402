#include "app/window/ViewCommands.h"

#include "app/core/MainWindow.h"
#include "app/window/WindowToolBars.h"

#include "Engine/audio/EngineListeners.h"
#include "Engine/engine/AppEngine.h"
#include "Engine/engine/AppEngineImplementation.h"
#include "options/AnalyzerDisplayMode.h"
#include "options/AnalyzerDisplayType.h"
#include "options/BrisantoGraphOptions.h"
#include "options/EggVibratoSettings.h"
#include "options/LinLogConverter.h"
#include "options/SliderData.h"
#include "options/WindowLayout.h"

#include <cwchar>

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
    c.engine.implementation()->listenerLists().notifyCustomUIChanged();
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
    c.engine.implementation()->linLogConverter().setScaleMode(mode, true);
    return true;
}

const std::vector<ViewCommands::Rule>& table()
{
    using AD = Options::AnalyzerDisplayType;
    using Egg = Options::EggDisplaySettings;
    static const std::vector<ViewCommands::Rule> rules = {
        {L"ID_VIEW_PIANO", &modeToggle<&AnalyzerDisplayMode::togglePiano>, EngineUpdateLayout},
        {L"ID_VIEW_AMBITUSVIEW", &modeToggle<&AnalyzerDisplayMode::toggleStaffView>, EngineUpdateLayout},
        {L"ID_VIEW_SPECTRUM_PIANO", &modeToggle<&AnalyzerDisplayMode::toggleSpectrumPiano>, EngineUpdateLayout},
        {L"ID_VIEW_SPECTRUM_AMBITUSVIEW", &modeToggle<&AnalyzerDisplayMode::toggleSpectrumStaffView>, EngineUpdateLayout},
        {L"ID_VIEW_VIBRATO",
         [](Context& c) {
             flipBit(c, Layout::VibratoViewBit);
             ViewCommands::ensureVibratoCurve(c.options);
             return true;
         },
         EngineUpdateAll},
        // The short-term view's companion flag always follows it.
        {L"ID_VIEW_SHORTTERMAUDIO",
         [](Context& c) {
             flipBit(c, Layout::ShortTermAudioBit);
             Layout& layout = c.options.windowLayout;
             layout.setVisibilityBit(Layout::ShortTermEggBit, layout.isVisible(Layout::ShortTermAudioBit));
             return true;
         },
         EngineUpdateLayout},
        {L"ID_VIEW_EGG_HISTORY", &toggleBit<Layout::EggHistoryBit>, EngineUpdateLayout},
        {L"ID_VIEW_SECONDARYTIMESCALES", &toggleBit<Layout::SecondaryTimeScalesBit>, EngineUpdateLayout},
        {L"ID_VIEW_COLORLEGEND", &toggleBit<Layout::ColorLegendBit>, EngineUpdateLayout},
        {L"ID_VIEW_TIMELINE_AMPLITUDESCALE", &toggleBit<Layout::TimelineAmplitudeScaleBit>, EngineUpdateLayout},
        {L"ID_TOOLBAR_ANALYZER_SPECTRUM",
         [](Context& c) {
             c.options.toggleSpectrumPane();
             return true;
         },
         EngineUpdateLayout},
        {L"ID_TOOLBAR_ANALYZER_SPECTROGRAM",
         [](Context& c) {
             c.options.toggleSpectrogramPane();
             return true;
         },
         EngineUpdateLayout},
        {L"ID_SCALEHORIZONTAL_SPECTROGRAM",
         [](Context& c) {
             c.options.windowLayout.setSpectrogramFrequencyVertical(false);
             return true;
         },
         EngineUpdateLayout},
        {L"ID_SCALEVERTICAL_SPECTROGRAM",
         [](Context& c) {
             c.options.windowLayout.setSpectrogramFrequencyVertical(true);
             return true;
         },
         EngineUpdateLayout},
        {L"ID_SCALEHORIZONTAL_SPECTRUM",
         [](Context& c) {
             c.options.windowLayout.setSpectrumFrequencyVertical(false);
             return true;
         },
         EngineUpdateLayout},
        {L"ID_SCALEVERTICAL_SPECTRUM",
         [](Context& c) {
             c.options.windowLayout.setSpectrumFrequencyVertical(true);
             return true;
         },
         EngineUpdateLayout},
        {L"ID_TOOLBAR_SCALELINEAR", [](Context& c) { return setScaleMode(c, 0); }, EngineUpdateAll},
        {L"ID_TOOLBAR_SCALELOG", [](Context& c) { return setScaleMode(c, 1); }, EngineUpdateAll},
        // The panes' hide entries act only on a pane that is shown.
        {L"ID_VIEW_HIDE_SHORTTERM_VIEW",
         [](Context& c) {
             if ((c.options.analyzerDisplayMode & 1u) == 0)
                 return false;
             c.options.toggleSpectrumPane();
             return true;
         },
         EngineUpdateLayout},
        {L"ID_VIEW_HIDE_LONGTERM_VIEW",
         [](Context& c) {
             if ((c.options.analyzerDisplayMode & 2u) == 0)
                 return false;
             c.options.toggleSpectrogramPane();
             return true;
         },
         EngineUpdateLayout},
        {L"ID_VIEW_HIDE_STAFF_VIEW", &clearBit<Layout::StaffViewBit>, EngineUpdateLayout},
        {L"ID_VIEW_HIDE_SPECTRUM_STAFF_VIEW", &clearBit<Layout::SpectrumStaffViewBit>, EngineUpdateLayout},
        {L"ID_VIEW_HIDE_PIANO", &clearBit<Layout::PianoBit>, EngineUpdateLayout},
        {L"ID_VIEW_HIDE_SPECTRUM_PIANO", &clearBit<Layout::SpectrumPianoBit>, EngineUpdateLayout},
        {L"ID_VIEW_HIDE_SPECTRUM_INTENSITY_SCALE", &clearBit<Layout::SpectrumIntensityScaleBit>, EngineUpdateLayout},
        {L"ID_VIEW_HIDE_SPECTROGRAM_TIME_SCALE", &clearBit<Layout::SpectrogramTimeScaleBit>, EngineUpdateLayout},
        {L"ID_VIEW_HIDE_TIMELINE_TIME_SCALE", &clearBit<Layout::TimelineTimeScaleBit>, EngineUpdateLayout},
        {L"ID_VIEW_HIDE_SECONDARY_TIME_SCALE", &clearBit<Layout::SecondaryTimeScalesBit>, EngineUpdateLayout},
        {L"ID_VIEW_HIDE_FREQUENCY_SCALE", &clearBit<Layout::FrequencyScaleBit>, EngineUpdateLayout},
        {L"ID_VIEW_HIDE_WAVEFORM", &clearBit<Layout::WaveformBit>, EngineUpdateAll},
        {L"ID_VIEW_HIDE_TIMELINE", &clearBit<Layout::TimelineBit>, EngineUpdateLayout},
        {L"ID_VIEW_HIDE_SHORTTERM_EGG", &clearBit<Layout::ShortTermAudioBit | Layout::ShortTermEggBit>, EngineUpdateLayout},
        {L"ID_VIEW_HIDE_EGG_HISTORY", &clearBit<Layout::EggHistoryBit>, EngineUpdateLayout},
        {L"ID_VIEW_HIDE_VIBRATO_VIEW",
         [](Context& c) {
             c.options.windowLayout.setVisibilityBit(Layout::VibratoViewBit, false);
             ViewCommands::ensureVibratoCurve(c.options);
             return true;
         },
         EngineUpdateAll},
        {L"ID_VIEW_HIDE_COLOR_LEGEND", &clearBit<Layout::ColorLegendBit>, EngineUpdateLayout},
        {L"ID_VIEW_HIDE_MARKERS_SPECTROGRAM", &clearBit<Layout::SpectrogramMarkersBit>, EngineUpdateLayout},
        {L"ID_VIEW_HIDE_MARKERS_TIMELINE", &clearBit<Layout::TimelineMarkersBit>, EngineUpdateLayout},
        {L"ID_MARKERS_SHOWMARKERSONSPECTROGRAM", &toggleBit<Layout::SpectrogramMarkersBit>, EngineUpdateLayout},
        {L"ID_MARKERS_SHOWMARKERSONTIMELINE", &toggleBit<Layout::TimelineMarkersBit>, EngineUpdateLayout},
        {L"ID_DISPLAY_MEAN_PITCH", &toggleDisplay<&AD::showMeanPitchLine>, EngineUpdateLayout},
        {L"ID_DISPLAY_SMOOTHED_SPECTRUM", &toggleDisplay<&AD::displaySmoothedCurve>, EngineUpdateLayout},
        {L"ID_DISPLAY_SMOOTHED_AVERAGE_SPECTRA", &toggleDisplay<&AD::displaySmoothedAverageSpectra>, EngineUpdateLayout},
        {L"ID_DISPLAY_UNFILTERED_SPECTRUM", &toggleDisplay<&AD::unfilteredSpectrum>, EngineUpdateLayout},
        {L"ID_DISPLAY_SPECTROGRAM_PEAKS", &toggleDisplay<&AD::displaySpectrogramPeaks>, EngineUpdateLayout},
        {L"ID_DISPLAY_SPECTROGRAM_GENERATOR_RESONANCES", &toggleDisplay<&AD::displaySpectrogramGeneratorResonances>, EngineUpdateLayout},
        // Through the engine: the resonance rulers and the windows' formant estimators follow.
        {L"ID_DISPLAY_RESONANCE_CURVE",
         [](Context& c) {
             c.engine.setAnalyzerDisplayType(!c.options.analyzerDisplayType().resonanceCurve);
             return true;
         },
         EngineUpdateLayout},
        {L"ID_VOWELCHARTCONTEXT_DISPLAY_RESONANCE_CURVE",
         [](Context& c) {
             c.engine.setAnalyzerDisplayType(!c.options.analyzerDisplayType().resonanceCurve);
             return true;
         },
         EngineUpdateLayout},
        // The engine takes the current window's rulers and hands them to every window.
        {L"ID_RULERS_SYNC_ALL_WINDOWS",
         [](Context& c) {
             c.engine.setSyncRulersAcrossWindows(!c.options.syncRulersAcrossWindows);
             return true;
         },
         EngineUpdateNone},
        {L"ID_SHOW_CURRENT_NOTE", &toggleDisplay<&AD::trackPitchNoteDispatch>, EngineUpdateAnalyzers},
        {L"ID_SPECTRUMCONTEXT_LABELHARMONICS", &toggleDisplay<&AD::harmonicsLabel>, EngineUpdateLayout},
        // Cursor information with nothing to write counts as not shown: the command then shows
        // all three read-outs of the second spectrum.
        {L"ID_SPECTRUMCONTEXT_WRITECURSORINFO",
         [](Context& c) {
             AD& d = c.options.analyzerDisplayType();
             const bool shown =
                 d.writeCursorInfo && (d.trackPitchOn2ndSpectrum || d.showFreqOn2ndSpectrum || d.showIntensityOn2ndSpectrum);
             d.setWriteCursorInfo(!shown);
             return true;
         },
         EngineUpdateLayout},
        {L"ID_VIBRATO_CYCLES", &toggleDisplay<&AD::showVibratoCycles>, EngineUpdateAll},
        {L"ID_EGG_DISPLAY_AUDIO", &toggleEgg<&Egg::displayShortTermAudio>, EngineUpdateLayout},
        {L"ID_EGG_DISPLAY_D_AUDIO", &toggleEgg<&Egg::displayShortTermDAudio>, EngineUpdateLayout},
        {L"ID_EGG_DISPLAY_EGG", &toggleEgg<&Egg::displayShortTermEgg>, EngineUpdateLayout},
        {L"ID_EGG_DISPLAY_D_EGG", &toggleEgg<&Egg::displayShortTermDEgg>, EngineUpdateLayout},
        {L"ID_EGG_CQ_USE_DEGG_PEAKS",
         [](Context& c) {
             c.options.eggOptions.useDEGGPeaks = !c.options.eggOptions.useDEGGPeaks;
             return true;
         },
         EngineUpdateAll},
        {L"ID_EGG_HISTORY_CQ", &toggleEgg<&Egg::eggHistoryShowCQ>, EngineUpdateAnalyzers},
        {L"ID_EGG_HISTORY_DEGG_MAX", &toggleEgg<&Egg::eggHistoryShowMax>, EngineUpdateAnalyzers},
        {L"ID_EGG_HISTORY_DEGG_MIN", &toggleEgg<&Egg::eggHistoryShowMin>, EngineUpdateAnalyzers},
        {L"ID_EGG_HISTORY_EGG_WAVEGRAM", &toggleEgg<&Egg::eggHistoryShowWavegram>, EngineUpdateLayout},
        {L"ID_EGG_HISTORY_DEGG_WAVEGRAM", &toggleEgg<&Egg::eggHistoryShowDEggWavegram>, EngineUpdateLayout},
        {L"ID_VOWELCHARTCONTEXT_LOGARITHMIC", &toggleVowelChartOption<&Options::BrisantoGraphOptionsFields::vowelChartIsLog>, EngineUpdateNone},
        // The resonance matrix is drawn from the overtone sliders: it brings one when there is none.
        {L"ID_VOWELCHARTCONTEXT_SHOWRESONANCEMATRIX",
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
        {L"ID_VOWELCHARTCONTEXT_SHOWHARMONICVOWELS",
         &toggleVowelChartOption<&Options::BrisantoGraphOptionsFields::vowelChartHarmonicVowels>, EngineUpdateNone},
    };
    return rules;
}

} // namespace ViewCommandsDetail

const std::vector<ViewCommands::Rule>& ViewCommands::rules()
{
    return ViewCommandsDetail::table();
}

bool ViewCommands::run(MainWindow& window, const wchar_t* identifier)
{
    AppEngine* engine = AppEngine::running();
    if (!engine || !identifier)
        return false;
    for (const Rule& rule : rules()) {
        if (std::wcscmp(rule.identifier, identifier) != 0)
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

#define QD_VIEW_WIDEN2(text) L##text
#define QD_VIEW_WIDEN(text) QD_VIEW_WIDEN2(text)
// The handlers of the commands routed to this table (route Disp or DispU in the command list).
#define QD_DEFINE_VIEW_COMMAND(index, Name, identifier)                                                                \
    void MainWindow::On##Name() { ViewCommands::run(*this, QD_VIEW_WIDEN(#identifier)); }
QD_DISPLAY_COMMANDS(QD_DEFINE_VIEW_COMMAND)
#undef QD_DEFINE_VIEW_COMMAND
#undef QD_VIEW_WIDEN
#undef QD_VIEW_WIDEN2
