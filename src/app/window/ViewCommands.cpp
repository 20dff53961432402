/*
 * Turns a display command into one change of the options plus, where its level asks for it, an
 * engine update. A generated MainWindow handler calls ViewCommands::run, which finds the command's
 * rule, runs its effect on the running engine's options and then requests the rule's level. For a
 * toggle, a generated update handler passes the matching checked function to
 * WindowCheckRules::apply. The behaviour sits in small template families that the DisplayCommand
 * specialisations inherit. The command-list macros expand those specialisations into build checks,
 * the rule table and the handlers, so the specialisations have to come first.
 */
#include "app/window/ViewCommands.h"

#include "engine/control/facade/UpdateLevels.h"
#include "app/core/MainWindow.h"
#include "app/window/WindowCheckRules.h"
#include "app/window/WindowToolBars.h"

#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/EngineListeners.h"
#include "options/AnalyzerDisplayMode.h"
#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/CommandIds.h"
#include "options/EggVibratoSettings.h"
#include "options/LinLogConverter.h"
#include "options/SliderData.h"
#include "options/WindowLayout.h"

#include <concepts>

namespace DisplayCommands {

using Context = ViewCommands::Context;
using State = WindowCheckRules::State;
using Layout = Options::WindowLayout;
using AD = Options::AnalyzerDisplayType;
using Egg = Options::EggDisplaySettings;
using Level = EngineUpdateLevel;

void flipBit(Context& c, uint32_t bit)
{
    Layout& layout = c.options.windowLayout;
    layout.setVisibilityBit(bit, !layout.isVisible(bit));
}

bool visible(const State& s, uint32_t bit)
{
    return s.options.windowLayout.isVisible(bit);
}

// The vowel chart commands have level None, so run() requests no update for them; this call is how
// their change reaches the views.
void notifyCustomUI(Context& c)
{
    c.engine.listenerLists().notifyCustomUIChanged();
}

// Returns true even when the mode was already set, so choosing the active scale again still
// requests an update.
bool setScaleMode(Context& c, int mode)
{
    c.engine.linLogConverter().setScaleMode(mode, true);
    return true;
}

// The families of display commands: a toggle brings its check rule along.
template <uint32_t Bit, Level L = Level::Layout>
struct ToggleBit
{
    static constexpr Level level = L;
    static bool effect(Context& c)
    {
        flipBit(c, Bit);
        return true;
    }
    static bool checked(const State& s) { return visible(s, Bit); }
};

// Clears instead of flipping, so repeating the command leaves the part hidden. It has no check
// rule and therefore cannot serve a row routed DispU. Bit may combine several bits, as
// ViewHideShorttermEgg does.
template <uint32_t Bit, Level L = Level::Layout>
struct ClearBit
{
    static constexpr Level level = L;
    static bool effect(Context& c)
    {
        c.options.windowLayout.setVisibilityBit(Bit, false);
        return true;
    }
};

// The display mode maps the piano and staff-view toggles onto the bits of the panes it shows;
// without one installed there is nothing to toggle, and nothing beside the frequency axes shows.
template <void (AnalyzerDisplayMode::*toggle)(Options::WindowLayout&) const,
          bool (AnalyzerDisplayMode::*shown)(const Options::WindowLayout&) const>
struct ModeToggle
{
    static constexpr Level level = Level::Layout;
    static bool effect(Context& c)
    {
        const AnalyzerDisplayMode* mode = c.options.displayMode();
        // Returning false makes run() skip the update, although run() itself still reports the
        // command as handled.
        if (!mode)
            return false;
        (mode->*toggle)(c.options.windowLayout);
        return true;
    }
    static bool checked(const State& s)
    {
        const AnalyzerDisplayMode* mode = s.options.displayMode();
        return mode && (mode->*shown)(s.options.windowLayout);
    }
};

// The flag is a template argument, so effect and checked cannot end up on different fields. The
// effect writes the field directly; a setting that needs a setter or the engine gets its own
// struct, as the cursor information and the resonance curve do.
template <bool AD::*Flag, Level L = Level::Layout>
struct DisplayFlag
{
    static constexpr Level level = L;
    static bool effect(Context& c)
    {
        AD& display = c.options.analyzerDisplayType();
        display.*Flag = !(display.*Flag);
        return true;
    }
    static bool checked(const State& s) { return s.options.analyzerDisplayType().*Flag; }
};

// Reaches only fields of eggDisplay. EggCqUseDeggPeaks changes eggOptions and so has its own
// specialisation.
template <bool Egg::*Flag, Level L = Level::Layout>
struct EggFlag
{
    static constexpr Level level = L;
    static bool effect(Context& c)
    {
        c.options.eggDisplay.*Flag = !(c.options.eggDisplay.*Flag);
        return true;
    }
    static bool checked(const State& s) { return s.options.eggDisplay.*Flag; }
};

template <bool Options::BrisantoGraphOptionsFields::*Flag>
struct VowelChartFlag
{
    // With None, run() requests nothing after the effect, so the effect has to notify the
    // listeners itself.
    static constexpr Level level = Level::None;
    static bool effect(Context& c)
    {
        c.options.*Flag = !(c.options.*Flag);
        notifyCustomUI(c);
        return true;
    }
    static bool checked(const State& s) { return s.options.*Flag; }
};

// Sets a fixed orientation instead of toggling. The true and false instantiations serve a pair of
// commands that compare the same field, so exactly one of the two is checked at a time.
template <bool vertical>
struct SpectrogramOrientation
{
    static constexpr Level level = Level::Layout;
    static bool effect(Context& c)
    {
        c.options.windowLayout.setSpectrogramFrequencyVertical(vertical);
        return true;
    }
    static bool checked(const State& s) { return s.options.windowLayout.spectrogramFrequencyVertical == vertical; }
};

// Works like SpectrogramOrientation but on a separate field, so the two panes can be oriented
// independently.
template <bool vertical>
struct SpectrumOrientation
{
    static constexpr Level level = Level::Layout;
    static bool effect(Context& c)
    {
        c.options.windowLayout.setSpectrumFrequencyVertical(vertical);
        return true;
    }
    static bool checked(const State& s) { return s.options.windowLayout.spectrumFrequencyVertical == vertical; }
};

template <int Mode>
struct ScaleMode
{
    static constexpr Level level = Level::All;
    static bool effect(Context& c) { return setScaleMode(c, Mode); }
    // Both sides are reduced to zero or non-zero before comparing. With a scale mode of 2,
    // ScaleMode<1> gives true == true and is checked, while ScaleMode<0> gives true == false and
    // is not; a direct comparison with Mode would leave both unchecked.
    static bool checked(const State& s) { return (s.engine.linLogConverter().scaleMode() != 0) == (Mode != 0); }
};

// Through the engine: the resonance rulers and the windows' formant estimators follow.
struct ResonanceCurve
{
    static constexpr Level level = Level::Layout;
    static bool effect(Context& c)
    {
        // The options are only read here; the engine receives the inverted value. Two commands
        // share this struct, DisplayResonanceCurve and the vowel chart's context entry, so they
        // act on one setting and show the same mark.
        c.engine.setAnalyzerDisplayType(!c.options.analyzerDisplayType().resonanceCurve);
        return true;
    }
    static bool checked(const State& s) { return s.options.analyzerDisplayType().resonanceCurve; }
};

// The panes' hide entries act only on a pane that is shown.
template <unsigned PaneBit, void (Options::BrisantoGraphOptions::*toggle)()>
struct HidePane
{
    static constexpr Level level = Level::Layout;
    static bool effect(Context& c)
    {
        // The member called below is a toggle, so without this test hiding a pane that is already
        // hidden would show it. With analyzerDisplayMode 3, PaneBit 2 gives 2 and the toggle runs;
        // with 1 it gives 0, nothing changes and no update is requested.
        if ((c.options.analyzerDisplayMode & PaneBit) == 0)
            return false;
        (c.options.*toggle)();
        return true;
    }
};

// PaneBit is used only by the check rule, while the effect depends only on the toggle member. The
// two arguments must name the same pane: a mismatched pair still compiles, but the mark would then
// follow the other pane.
template <unsigned PaneBit, void (Options::BrisantoGraphOptions::*toggle)()>
struct TogglePane
{
    static constexpr Level level = Level::Layout;
    static bool effect(Context& c)
    {
        (c.options.*toggle)();
        return true;
    }
    static bool checked(const State& s) { return (s.options.analyzerDisplayMode & PaneBit) != 0; }
};

// Each display command's behaviour, in command order. The command rows route them here; a row
// routed Disp needs effect and level, one routed DispU a check rule as well (checked below).
#define QD_DISPLAY_COMMAND(Name, ...)                                                                                  \
    template <>                                                                                                       \
    struct DisplayCommand<Commands::Name> : __VA_ARGS__                                                               \
    {                                                                                                                 \
    }

using VowelFields = Options::BrisantoGraphOptionsFields;

// The template arguments contain commas, which the macro can accept only because its second
// parameter is variadic. Each use defines an empty struct that inherits effect, level and, where
// the family has one, checked.
QD_DISPLAY_COMMAND(ViewPiano, ModeToggle<&AnalyzerDisplayMode::togglePiano, &AnalyzerDisplayMode::isPianoVisible>);
QD_DISPLAY_COMMAND(ViewAmbitusview,
                   ModeToggle<&AnalyzerDisplayMode::toggleStaffView, &AnalyzerDisplayMode::isStaffViewVisible>);
// Only effect is replaced: it hides the inherited one when the rule table takes its address, while
// the level and the check rule still come from ToggleBit.
template <>
struct DisplayCommand<Commands::ViewVibrato> : ToggleBit<Layout::VibratoViewBit, Level::All>
{
    static bool effect(ViewCommands::Context& c)
    {
        // The flip has to come first, because ensureVibratoCurve acts only when the view is
        // visible and would otherwise test the state from before the command.
        flipBit(c, Layout::VibratoViewBit);
        ViewCommands::ensureVibratoCurve(c.options);
        return true;
    }
};
// The short-term view's companion flag always follows it.
template <>
struct DisplayCommand<Commands::ViewShorttermaudio> : ToggleBit<Layout::ShortTermAudioBit>
{
    static bool effect(ViewCommands::Context& c)
    {
        flipBit(c, Layout::ShortTermAudioBit);
        Layout& layout = c.options.windowLayout;
        // Copies the new state instead of flipping the second bit, which also brings the two back
        // together if they differed. With audio off and EGG on, the command turns both on; two
        // flips would leave them apart again.
        layout.setVisibilityBit(Layout::ShortTermEggBit, layout.isVisible(Layout::ShortTermAudioBit));
        return true;
    }
};
QD_DISPLAY_COMMAND(ViewEggHistory, ToggleBit<Layout::EggHistoryBit>);
QD_DISPLAY_COMMAND(ViewSecondarytimescales, ToggleBit<Layout::SecondaryTimeScalesBit>);
QD_DISPLAY_COMMAND(ViewColorlegend, ToggleBit<Layout::ColorLegendBit>);
// The engine takes the current window's rulers and hands them to every window.
template <>
struct DisplayCommand<Commands::RulersSyncAllWindows>
{
    // No update is requested by run(), since the engine call in the effect does the whole job.
    static constexpr Level level = Level::None;
    static bool effect(ViewCommands::Context& c)
    {
        c.engine.setSyncRulersAcrossWindows(!c.options.syncRulersAcrossWindows);
        return true;
    }
    static bool checked(const WindowCheckRules::State& s) { return s.options.syncRulersAcrossWindows; }
};
QD_DISPLAY_COMMAND(MarkersShowmarkersonspectrogram, ToggleBit<Layout::SpectrogramMarkersBit>);
QD_DISPLAY_COMMAND(MarkersShowmarkersontimeline, ToggleBit<Layout::TimelineMarkersBit>);
QD_DISPLAY_COMMAND(ToolbarScalelinear, ScaleMode<0>);
QD_DISPLAY_COMMAND(ToolbarScalelog, ScaleMode<1>);
QD_DISPLAY_COMMAND(ScaleVerticalSpectrum, SpectrumOrientation<true>);
QD_DISPLAY_COMMAND(ScaleHorizontalSpectrum, SpectrumOrientation<false>);
QD_DISPLAY_COMMAND(ScaleVerticalSpectrogram, SpectrogramOrientation<true>);
QD_DISPLAY_COMMAND(ScaleHorizontalSpectrogram, SpectrogramOrientation<false>);
// Bit 1 goes with the spectrum pane and bit 2 with the spectrogram pane; the hide entries further
// down use the same pairs.
QD_DISPLAY_COMMAND(ToolbarAnalyzerSpectrum, TogglePane<1u, &Options::BrisantoGraphOptions::toggleSpectrumPane>);
QD_DISPLAY_COMMAND(ToolbarAnalyzerSpectrogram, TogglePane<2u, &Options::BrisantoGraphOptions::toggleSpectrogramPane>);
QD_DISPLAY_COMMAND(DisplaySmoothedSpectrum, DisplayFlag<&AD::displaySmoothedCurve>);
QD_DISPLAY_COMMAND(DisplaySmoothedAverageSpectra, DisplayFlag<&AD::displaySmoothedAverageSpectra>);
QD_DISPLAY_COMMAND(DisplayUnfilteredSpectrum, DisplayFlag<&AD::unfilteredSpectrum>);
QD_DISPLAY_COMMAND(DisplayResonanceCurve, ResonanceCurve);
QD_DISPLAY_COMMAND(SpectrumcontextLabelharmonics, DisplayFlag<&AD::harmonicsLabel>);
// Cursor information with nothing to write counts as not shown: the command then shows all three
// read-outs of the second spectrum.
template <>
struct DisplayCommand<Commands::SpectrumcontextWritecursorinfo>
{
    static constexpr Level level = Level::Layout;
    // Used by both the effect and the check mark, so the command always inverts what the mark
    // shows. With writeCursorInfo on and all three read-outs off, this is false and the effect
    // passes true to the setter; flipping the raw flag would pass false, and the first use would
    // appear to do nothing.
    static bool shown(const AD& d)
    {
        return d.writeCursorInfo &&
               (d.trackPitchOn2ndSpectrum || d.showFreqOn2ndSpectrum || d.showIntensityOn2ndSpectrum);
    }
    static bool effect(ViewCommands::Context& c)
    {
        AD& d = c.options.analyzerDisplayType();
        d.setWriteCursorInfo(!shown(d));
        return true;
    }
    static bool checked(const WindowCheckRules::State& s) { return shown(s.options.analyzerDisplayType()); }
};
QD_DISPLAY_COMMAND(ViewSpectrumPiano,
                   ModeToggle<&AnalyzerDisplayMode::toggleSpectrumPiano, &AnalyzerDisplayMode::isSpectrumPianoVisible>);
QD_DISPLAY_COMMAND(ViewSpectrumAmbitusview, ModeToggle<&AnalyzerDisplayMode::toggleSpectrumStaffView,
                                                       &AnalyzerDisplayMode::isSpectrumStaffViewVisible>);
QD_DISPLAY_COMMAND(ViewHideShorttermView, HidePane<1u, &Options::BrisantoGraphOptions::toggleSpectrumPane>);
QD_DISPLAY_COMMAND(DisplayMeanPitch, DisplayFlag<&AD::showMeanPitchLine>);
QD_DISPLAY_COMMAND(DisplaySpectrogramPeaks, DisplayFlag<&AD::displaySpectrogramPeaks>);
QD_DISPLAY_COMMAND(DisplaySpectrogramGeneratorResonances, DisplayFlag<&AD::displaySpectrogramGeneratorResonances>);
QD_DISPLAY_COMMAND(ViewHideLongtermView, HidePane<2u, &Options::BrisantoGraphOptions::toggleSpectrogramPane>);
QD_DISPLAY_COMMAND(ShowCurrentNote, DisplayFlag<&AD::trackPitchNoteDispatch, Level::Analyzers>);
// The hide entries clear their bit directly, without the display mode that the ViewAmbitusview and
// ViewPiano toggles go through, so they also work when no mode is installed.
QD_DISPLAY_COMMAND(ViewHideStaffView, ClearBit<Layout::StaffViewBit>);
QD_DISPLAY_COMMAND(ViewHideSpectrumStaffView, ClearBit<Layout::SpectrumStaffViewBit>);
QD_DISPLAY_COMMAND(ViewHidePiano, ClearBit<Layout::PianoBit>);
QD_DISPLAY_COMMAND(ViewHideSpectrumPiano, ClearBit<Layout::SpectrumPianoBit>);
QD_DISPLAY_COMMAND(ViewHideSpectrumIntensityScale, ClearBit<Layout::SpectrumIntensityScaleBit>);
QD_DISPLAY_COMMAND(ViewHideSpectrogramTimeScale, ClearBit<Layout::SpectrogramTimeScaleBit>);
QD_DISPLAY_COMMAND(ViewHideTimelineTimeScale, ClearBit<Layout::TimelineTimeScaleBit>);
QD_DISPLAY_COMMAND(ViewHideSecondaryTimeScale, ClearBit<Layout::SecondaryTimeScalesBit>);
QD_DISPLAY_COMMAND(ViewHideFrequencyScale, ClearBit<Layout::FrequencyScaleBit>);
QD_DISPLAY_COMMAND(VowelchartcontextDisplayResonanceCurve, ResonanceCurve);
// The resonance matrix is drawn from the overtone sliders: it brings one when there is none.
template <>
struct DisplayCommand<Commands::VowelchartcontextShowresonancematrix>
    : VowelChartFlag<&VowelFields::vowelChartShowResonanceMatrix>
{
    static bool effect(ViewCommands::Context& c)
    {
        c.options.vowelChartShowResonanceMatrix = !c.options.vowelChartShowResonanceMatrix;
        const SliderData* sliders = WindowToolBars::currentSliderData();
        // A slider is added only when the matrix has just been switched on and there are none, so
        // switching it off or already having sliders leaves their number alone. The pointer is
        // tested because there may be no slider data.
        if (c.options.vowelChartShowResonanceMatrix && sliders && sliders->numSliders == 0) {
            // Without a toolbar builder the slider is not added, but the matrix flag stays changed
            // and the listeners are still told.
            if (WindowToolBars* toolBars = c.window.toolBarBuilder())
                toolBars->commitChangeNumSliders(1.0);
            c.window.updateActions();
        }
        // This effect hides the one in VowelChartFlag, so it has to notify the listeners itself.
        // It does so last, when both the flag and the slider count have their new values.
        notifyCustomUI(c);
        return true;
    }
};
QD_DISPLAY_COMMAND(VowelchartcontextShowharmonicvowels, VowelChartFlag<&VowelFields::vowelChartHarmonicVowels>);
QD_DISPLAY_COMMAND(VowelchartcontextLogarithmic, VowelChartFlag<&VowelFields::vowelChartIsLog>);
// Asks for Level::All, unlike the other hide entries built on ClearBit, which keep the default
// Layout level.
QD_DISPLAY_COMMAND(ViewHideWaveform, ClearBit<Layout::WaveformBit, Level::All>);
QD_DISPLAY_COMMAND(ViewTimelineAmplitudescale, ToggleBit<Layout::TimelineAmplitudeScaleBit>);
QD_DISPLAY_COMMAND(ViewHideTimeline, ClearBit<Layout::TimelineBit>);
QD_DISPLAY_COMMAND(EggDisplayAudio, EggFlag<&Egg::displayShortTermAudio>);
QD_DISPLAY_COMMAND(EggDisplayDAudio, EggFlag<&Egg::displayShortTermDAudio>);
QD_DISPLAY_COMMAND(EggDisplayEgg, EggFlag<&Egg::displayShortTermEgg>);
QD_DISPLAY_COMMAND(EggDisplayDEgg, EggFlag<&Egg::displayShortTermDEgg>);
template <>
struct DisplayCommand<Commands::EggCqUseDeggPeaks>
{
    static constexpr Level level = Level::All;
    static bool effect(ViewCommands::Context& c)
    {
        c.options.eggOptions.useDEGGPeaks = !c.options.eggOptions.useDEGGPeaks;
        return true;
    }
    static bool checked(const WindowCheckRules::State& s) { return s.options.eggOptions.useDEGGPeaks; }
};
// Clears both bits with one command, because the EGG flag has to follow the short-term view here
// just as it does in ViewShorttermaudio.
QD_DISPLAY_COMMAND(ViewHideShorttermEgg, ClearBit<Layout::ShortTermAudioBit | Layout::ShortTermEggBit>);
QD_DISPLAY_COMMAND(EggHistoryEggWavegram, EggFlag<&Egg::eggHistoryShowWavegram>);
QD_DISPLAY_COMMAND(EggHistoryDeggWavegram, EggFlag<&Egg::eggHistoryShowDEggWavegram>);
QD_DISPLAY_COMMAND(EggHistoryCq, EggFlag<&Egg::eggHistoryShowCQ, Level::Analyzers>);
QD_DISPLAY_COMMAND(EggHistoryDeggMax, EggFlag<&Egg::eggHistoryShowMax, Level::Analyzers>);
QD_DISPLAY_COMMAND(EggHistoryDeggMin, EggFlag<&Egg::eggHistoryShowMin, Level::Analyzers>);
QD_DISPLAY_COMMAND(ViewHideEggHistory, ClearBit<Layout::EggHistoryBit>);
QD_DISPLAY_COMMAND(VibratoCycles, DisplayFlag<&AD::showVibratoCycles, Level::All>);
template <>
struct DisplayCommand<Commands::ViewHideVibratoView>
{
    // The same level as the ViewVibrato toggle, so hiding the view by either command brings the
    // same update.
    static constexpr Level level = Level::All;
    static bool effect(ViewCommands::Context& c)
    {
        c.options.windowLayout.setVisibilityBit(Layout::VibratoViewBit, false);
        ViewCommands::ensureVibratoCurve(c.options);
        return true;
    }
};
QD_DISPLAY_COMMAND(ViewHideColorLegend, ClearBit<Layout::ColorLegendBit>);
QD_DISPLAY_COMMAND(ViewHideMarkersSpectrogram, ClearBit<Layout::SpectrogramMarkersBit>);
QD_DISPLAY_COMMAND(ViewHideMarkersTimeline, ClearBit<Layout::TimelineMarkersBit>);
#undef QD_DISPLAY_COMMAND

// The call is written without an object, so effect has to be static, as the plain function pointer
// in Rule requires. Its result must be exactly bool; a type that merely converts to bool is
// rejected.
template <class T>
concept HasEffect = requires(Context& c) {
    { T::effect(c) } -> std::same_as<bool>;
    { T::level } -> std::convertible_to<EngineUpdateLevel>;
};
template <class T>
concept HasCheckRule = requires(const State& s) {
    { T::checked(s) } -> std::same_as<bool>;
};

// A row routed to this table without its behaviour stops the build here, naming the command.
#define QD_REQUIRE_EFFECT(index, Name, identifier)                                                                     \
    static_assert(HasEffect<DisplayCommand<Commands::Name>>,                                                          \
                  "display command " #Name ": DisplayCommand<Commands::" #Name "> needs effect and level");
// The primary DisplayCommand template is empty, so a row without a specialisation still names a
// valid type; this assertion is what turns the gap into a readable message.
QD_DISPLAY_COMMANDS(QD_REQUIRE_EFFECT)
#undef QD_REQUIRE_EFFECT
#define QD_REQUIRE_CHECK_RULE(index, Name, identifier)                                                                 \
    static_assert(HasCheckRule<DisplayCommand<Commands::Name>>,                                                       \
                  "display toggle " #Name ": DisplayCommand<Commands::" #Name "> needs its check rule (checked)");
QD_DISPLAY_TOGGLES(QD_REQUIRE_CHECK_RULE)
#undef QD_REQUIRE_CHECK_RULE

const std::vector<ViewCommands::Rule>& table()
{
// The rule stores the row's index, while the handlers pass Commands::Name to run(). The two must
// be equal, or the lookup fails and the command does nothing.
#define QD_DISPLAY_RULE(index, Name, identifier)                                                                       \
    ViewCommands::Rule{index, &DisplayCommand<Commands::Name>::effect, DisplayCommand<Commands::Name>::level},
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid.
    static const std::vector<ViewCommands::Rule> rules = {QD_DISPLAY_COMMANDS(QD_DISPLAY_RULE)};
#undef QD_DISPLAY_RULE
    return rules;
}

} // namespace DisplayCommands

const std::vector<ViewCommands::Rule>& ViewCommands::rules()
{
    return DisplayCommands::table();
}

// The result tells whether a rule was found, not whether anything changed: a hide command on a
// hidden pane also returns true.
bool ViewCommands::run(MainWindow& window, int command)
{
    AppEngine* engine = AppEngine::running();
    if (!engine)
        return false;
    for (const Rule& rule : rules()) {
        if (rule.command != command)
            continue;
        // The context holds references, so an effect writes straight into the engine's own options
        // and there is nothing to copy back.
        Context context{*engine, engine->options(), window};
        // The effect must stand on the left: with the operands swapped, commands of level None
        // would be skipped entirely instead of just going without an update.
        if (rule.effect(context) && rule.level > EngineUpdateLevel::None)
            engine->requestUpdate(rule.level, false);
        return true;
    }
    return false;
}

void ViewCommands::ensureVibratoCurve(Options::BrisantoGraphOptions& options)
{
    Options::VibratoDisplaySettings& vibrato = options.vibratoDisplay;
    // Leaves the settings alone when the view is hidden or either curve is on, so a choice of
    // extent only is kept.
    if (options.windowLayout.isVisible(Options::WindowLayout::VibratoViewBit) && !vibrato.showRate && !vibrato.showExtent)
        vibrato.setShowRate(true);
}

// The handlers of the commands routed to this table (route Disp or DispU in the command list).
#define QD_DEFINE_VIEW_COMMAND(index, Name, identifier)                                                                \
    void MainWindow::On##Name() { ViewCommands::run(*this, Commands::Name); }
// Each row defines a member of MainWindow, so a new row also needs its On handler declared in that
// class, or the build fails.
QD_DISPLAY_COMMANDS(QD_DEFINE_VIEW_COMMAND)
#undef QD_DEFINE_VIEW_COMMAND
#define QD_DEFINE_VIEW_TOGGLE_UPDATE(index, Name, identifier)                                                          \
    void MainWindow::OnUpdate##Name(QAction* action)                                                                  \
    {                                                                                                                 \
        if (m_checkRules)                                                                                             \
            m_checkRules->apply(index, &DisplayCommands::DisplayCommand<Commands::Name>::checked, action, *this);     \
    }
QD_DISPLAY_TOGGLES(QD_DEFINE_VIEW_TOGGLE_UPDATE)
#undef QD_DEFINE_VIEW_TOGGLE_UPDATE
