// The view and display commands, triggered through their actions on a real main window: each
// changes its setting and asks the engine for its update level; the hide entries of the panes,
// the short-term view's companion flag, the orientation pairs, the cursor read-outs, the vibrato
// curve that is always kept and the vowel-chart options that tell the custom-UI listeners.
#include "../core/AppTestSupport.h"

#include "app/window/ViewCommands.h"
#include "app/window/WindowToolBars.h"

#include "engine/control/facade/EngineListeners.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/EngineInternals.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/signal/formant/FormantEstimator.h"
#include "engine/control/session/FileSession.h"
#include "options/RulerData.h"
#include "options/AnalyzerDisplayMode.h"
#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/CommandIds.h"
#include "options/EggVibratoSettings.h"
#include "options/LinLogConverter.h"
#include "options/SliderData.h"
#include "options/WindowLayout.h"
#include "views/AnalyzerDisplayModes.h"

#include <QAction>

#include <functional>
#include <optional>
#include <set>

namespace ViewCommandsTestDetail {

using Options::BrisantoGraphOptions;
using Options::WindowLayout;

// Presses commands on a live window and compares the options they changed, and the update level
// they asked for, with a table or a fixed sequence. The fixture opens a recording and keeps the
// engine's updates deferred, so a request stays pending long enough to be read. A test sets the
// options through the references the fixture hands out, calls press and reads the same options
// again. press first flushes what the previous press left, so the level it answers belongs to its
// own command. One further test needs no window and compares the rule table with the command list.
class ViewFixture : public AppTest::WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // press works by triggering the window's actions, so they have to be connected before a
        // test body runs.
        window->connectActions();
        // A recording to update: only then does the engine commit (and so clear) a request.
        window->OnFileNew();
        // A fatal failure here skips the test body, which could not get a clean pending level
        // without a recording.
        ASSERT_NE(engine->currentFileSession(), nullptr);
        // From here on a request is held as pending instead of being carried out, which is what
        // lets press read its level.
        engine->setDeferUpdates(true);
    }
    void TearDown() override
    {
        // Ends the deferral while the window and the recording are still there, so that a request
        // left by the last press is dealt with before the base takes things down.
        engine->setDeferUpdates(false);
        WindowFixture::TearDown();
    }
    // Triggers the command's action and answers the update level it asked for.
    // The update level the command asked for; none when the window has no such action.
    std::optional<EngineUpdateLevel> press(int command)
    {
        // The pending level is read from the implementation object behind the engine's facade.
        AppEngineImplementation* impl = EngineInternals::implementationOf(*engine);
        // Off and on again: switching the deferral off commits what an earlier press or the test's
        // set-up left pending, and switching it on holds the next request.
        impl->setDeferUpdates(false);
        impl->setDeferUpdates(true);
        // Proves the flush worked. A leftover level would otherwise be taken for the answer of the
        // command about to be pressed.
        EXPECT_EQ(impl->pendingUpdateLevel(), EngineUpdateLevel::None);
        QAction* action = window->actionById(command);
        EXPECT_NE(action, nullptr) << name(command);
        // EXPECT_NE only records the failure, and an ASSERT cannot be used in a function that
        // returns a value, so the null action needs its own way out. The empty optional equals no
        // level, so a caller that compares the level fails too.
        if (!action)
            return std::nullopt;
        // QAction::trigger does nothing on a disabled action, and the window may have disabled
        // this one for its present state. The tests are about the command's effect, not about when
        // it is offered.
        action->setEnabled(true);
        action->trigger();
        return impl->pendingUpdateLevel();
    }
    static std::string name(int command) { return QString::fromStdWString(commandIdName(command)).toStdString(); }
    // The engine's own options by reference: what a test writes here is what the command finds,
    // and what the command changes can be read back without another fetch.
    BrisantoGraphOptions& options() { return engine->options(); }
    WindowLayout& layout() { return engine->options().windowLayout; }
};

// Counts the notifications. Tests compare the count before and after a press, so its absolute
// value does not matter.
class CustomUICounter : public CustomUIListener
{
public:
    void customUIChanged() override { ++count; }
    int count = 0;
};

} // namespace ViewCommandsTestDetail

using ViewCommandsTest = ViewCommandsTestDetail::ViewFixture;
using ViewCommandsTestDetail::CustomUICounter;

// Runs each toggle from both states, because a command that only sets or only clears its bit would
// pass from one of them.
TEST_F(ViewCommandsTest, ViewTogglesFlipTheirBitAndAskForTheirLevel)
{
    struct Case
    {
        int command;
        uint32_t bit;
        EngineUpdateLevel level;
    };
    // The vibrato view is the one entry here that asks for All; the other toggles get by with
    // Layout.
    const Case cases[] = {
        {Commands::ViewEggHistory, Options::WindowLayout::EggHistoryBit, EngineUpdateLevel::Layout},
        {Commands::ViewSecondarytimescales, Options::WindowLayout::SecondaryTimeScalesBit, EngineUpdateLevel::Layout},
        {Commands::ViewColorlegend, Options::WindowLayout::ColorLegendBit, EngineUpdateLevel::Layout},
        {Commands::ViewTimelineAmplitudescale, Options::WindowLayout::TimelineAmplitudeScaleBit, EngineUpdateLevel::Layout},
        {Commands::ViewVibrato, Options::WindowLayout::VibratoViewBit, EngineUpdateLevel::All},
        {Commands::MarkersShowmarkersonspectrogram, Options::WindowLayout::SpectrogramMarkersBit, EngineUpdateLevel::Layout},
        {Commands::MarkersShowmarkersontimeline, Options::WindowLayout::TimelineMarkersBit, EngineUpdateLevel::Layout},
    };
    for (const Case& c : cases) {
        for (bool start : {false, true}) {
            // Gives the other bits the same value as the bit under test. Starting from 0 shows
            // bits set by mistake, starting from all ones shows bits cleared by mistake.
            layout().windowVisibility = start ? ~0u : 0u;
            layout().setVisibilityBit(c.bit, start);
            // The word without the tested bit, kept from before the press. Afterwards it must be
            // unchanged, which catches a command that writes the whole word.
            const uint32_t others = layout().windowVisibility & ~c.bit;
            EXPECT_EQ(press(c.command), c.level) << name(c.command);
            EXPECT_EQ(layout().isVisible(c.bit), !start) << name(c.command);
            EXPECT_EQ(layout().windowVisibility & ~c.bit, others) << name(c.command) << ": other bits untouched";
        }
    }
}

// Starts with every bit set, so the expected word is simply the complement of the entry's bits.
// Hiding the piano (0x1) must leave 0xFFFFFFFE.
TEST_F(ViewCommandsTest, HideEntriesClearTheirBitsAndNeverSetThem)
{
    struct Case
    {
        int command;
        uint32_t bits;
        EngineUpdateLevel level;
    };
    // The masks are written as numbers, so a changed bit value in the layout shows up here. The
    // short-term EGG entry is the only one with two bits: 0x2000 and 0x4000 go together and leave
    // 0xFFFF9FFF.
    const Case cases[] = {
        {Commands::ViewHideStaffView, 0x2, EngineUpdateLevel::Layout},
        {Commands::ViewHideSpectrumStaffView, 0x400000, EngineUpdateLevel::Layout},
        {Commands::ViewHidePiano, 0x1, EngineUpdateLevel::Layout},
        {Commands::ViewHideSpectrumPiano, 0x200000, EngineUpdateLevel::Layout},
        {Commands::ViewHideSpectrumIntensityScale, 0x20, EngineUpdateLevel::Layout},
        {Commands::ViewHideSpectrogramTimeScale, 0x4, EngineUpdateLevel::Layout},
        {Commands::ViewHideTimelineTimeScale, 0x100000, EngineUpdateLevel::Layout},
        {Commands::ViewHideSecondaryTimeScale, 0x10, EngineUpdateLevel::Layout},
        {Commands::ViewHideFrequencyScale, 0x40, EngineUpdateLevel::Layout},
        {Commands::ViewHideWaveform, 0x80, EngineUpdateLevel::All},
        {Commands::ViewHideTimeline, 0x8, EngineUpdateLevel::Layout},
        {Commands::ViewHideShorttermEgg, 0x2000 | 0x4000, EngineUpdateLevel::Layout},
        {Commands::ViewHideEggHistory, 0x10000, EngineUpdateLevel::Layout},
        {Commands::ViewHideVibratoView, 0x8000000, EngineUpdateLevel::All},
        {Commands::ViewHideColorLegend, 0x10000000, EngineUpdateLevel::Layout},
        {Commands::ViewHideMarkersSpectrogram, 0x20000, EngineUpdateLevel::Layout},
        {Commands::ViewHideMarkersTimeline, 0x40000, EngineUpdateLevel::Layout},
    };
    for (const Case& c : cases) {
        layout().windowVisibility = ~0u;
        EXPECT_EQ(press(c.command), c.level) << name(c.command);
        EXPECT_EQ(layout().windowVisibility, ~c.bits) << name(c.command);
        // A toggle would bring the bit back on the second press. Only the word is checked this
        // time, not the level.
        press(c.command);
        EXPECT_EQ(layout().windowVisibility, ~c.bits) << name(c.command) << " pressed again";
    }
}

TEST_F(ViewCommandsTest, CurveAndReadoutTogglesFlipTheirOptionAndAskForTheirLevel)
{
    using Options::AnalyzerDisplayType;
    struct Case
    {
        int command;
        // Reaches the flag inside the given options. Returning a reference lets one function serve
        // both to set the start value and to read the result.
        std::function<bool&(Options::BrisantoGraphOptions&)> flag;
        EngineUpdateLevel level;
    };
    // Turns a member pointer into such an accessor. The inner lambda needs its written bool&
    // return type: a deduced one would be a plain bool, a copy that could not be assigned through.
    auto display = [](bool AnalyzerDisplayType::*member) {
        return [member](Options::BrisantoGraphOptions& o) -> bool& { return o.analyzerDisplayType().*member; };
    };
    // The same for the flags that sit in the EGG display settings.
    auto egg = [](bool Options::EggDisplaySettings::*member) {
        return [member](Options::BrisantoGraphOptions& o) -> bool& { return o.eggDisplay.*member; };
    };
    // The resonance curve appears twice because two commands, one of them from the vowel chart's
    // context menu, switch the same flag.
    const Case cases[] = {
        {Commands::DisplayMeanPitch, display(&AnalyzerDisplayType::showMeanPitchLine), EngineUpdateLevel::Layout},
        {Commands::DisplaySmoothedSpectrum, display(&AnalyzerDisplayType::displaySmoothedCurve), EngineUpdateLevel::Layout},
        {Commands::DisplaySmoothedAverageSpectra,
         display(&AnalyzerDisplayType::displaySmoothedAverageSpectra), EngineUpdateLevel::Layout},
        {Commands::DisplayUnfilteredSpectrum, display(&AnalyzerDisplayType::unfilteredSpectrum), EngineUpdateLevel::Layout},
        {Commands::DisplaySpectrogramPeaks, display(&AnalyzerDisplayType::displaySpectrogramPeaks), EngineUpdateLevel::Layout},
        {Commands::DisplaySpectrogramGeneratorResonances,
         display(&AnalyzerDisplayType::displaySpectrogramGeneratorResonances), EngineUpdateLevel::Layout},
        {Commands::DisplayResonanceCurve, display(&AnalyzerDisplayType::resonanceCurve), EngineUpdateLevel::Layout},
        {Commands::VowelchartcontextDisplayResonanceCurve,
         display(&AnalyzerDisplayType::resonanceCurve), EngineUpdateLevel::Layout},
        {Commands::ShowCurrentNote, display(&AnalyzerDisplayType::trackPitchNoteDispatch), EngineUpdateLevel::Analyzers},
        {Commands::SpectrumcontextLabelharmonics, display(&AnalyzerDisplayType::harmonicsLabel), EngineUpdateLevel::Layout},
        {Commands::VibratoCycles, display(&AnalyzerDisplayType::showVibratoCycles), EngineUpdateLevel::All},
        {Commands::EggDisplayAudio, egg(&Options::EggDisplaySettings::displayShortTermAudio), EngineUpdateLevel::Layout},
        {Commands::EggDisplayDAudio, egg(&Options::EggDisplaySettings::displayShortTermDAudio), EngineUpdateLevel::Layout},
        {Commands::EggDisplayEgg, egg(&Options::EggDisplaySettings::displayShortTermEgg), EngineUpdateLevel::Layout},
        {Commands::EggDisplayDEgg, egg(&Options::EggDisplaySettings::displayShortTermDEgg), EngineUpdateLevel::Layout},
        {Commands::EggCqUseDeggPeaks,
         [](Options::BrisantoGraphOptions& o) -> bool& { return o.eggOptions.useDEGGPeaks; }, EngineUpdateLevel::All},
        {Commands::EggHistoryCq, egg(&Options::EggDisplaySettings::eggHistoryShowCQ), EngineUpdateLevel::Analyzers},
        {Commands::EggHistoryDeggMax, egg(&Options::EggDisplaySettings::eggHistoryShowMax), EngineUpdateLevel::Analyzers},
        {Commands::EggHistoryDeggMin, egg(&Options::EggDisplaySettings::eggHistoryShowMin), EngineUpdateLevel::Analyzers},
        {Commands::EggHistoryEggWavegram,
         egg(&Options::EggDisplaySettings::eggHistoryShowWavegram), EngineUpdateLevel::Layout},
        {Commands::EggHistoryDeggWavegram,
         egg(&Options::EggDisplaySettings::eggHistoryShowDEggWavegram), EngineUpdateLevel::Layout},
    };
    for (const Case& c : cases) {
        // Fetched once and used across both presses, so the command has to change the flag in
        // place for the check to see it.
        bool& flag = c.flag(options());
        for (bool start : {false, true}) {
            flag = start;
            EXPECT_EQ(press(c.command), c.level) << name(c.command);
            EXPECT_EQ(flag, !start) << name(c.command);
        }
    }
}

// 0x2000 is the view's bit and 0x4000 its companion. The first press takes 0 to 0x6000, the second
// takes 0x6000 back to 0.
TEST_F(ViewCommandsTest, ShortTermViewTakesItsCompanionFlagAlongAndTwoPressesRestoreBoth)
{
    layout().windowVisibility = 0;
    EXPECT_EQ(press(Commands::ViewShorttermaudio), EngineUpdateLevel::Layout);
    EXPECT_EQ(layout().windowVisibility, 0x2000u | 0x4000u);
    press(Commands::ViewShorttermaudio);
    EXPECT_EQ(layout().windowVisibility, 0u);
    // A companion flag left on its own follows the view again.
    layout().windowVisibility = 0x4000u;
    // The companion is given the view's new state rather than being flipped. From 0x4000 the view
    // goes on and the result is 0x6000; flipping both bits would have given 0x2000.
    press(Commands::ViewShorttermaudio);
    EXPECT_EQ(layout().windowVisibility, 0x2000u | 0x4000u);
}

// In the display mode bit 1 stands for the spectrum pane and bit 2 for the spectrogram pane, so 3
// shows both. Hiding a pane that is not shown must change nothing and ask for no update.
TEST_F(ViewCommandsTest, PaneHideEntriesActOnlyOnAShownPane)
{
    options().analyzerDisplayMode = 1; // spectrum pane only
    EXPECT_EQ(press(Commands::ViewHideLongtermView), EngineUpdateLevel::None) << "no spectrogram pane to hide: no update";
    EXPECT_EQ(options().analyzerDisplayMode, 1u);

    options().analyzerDisplayMode = 3;
    EXPECT_EQ(press(Commands::ViewHideLongtermView), EngineUpdateLevel::Layout);
    EXPECT_EQ(options().analyzerDisplayMode, 1u);
    // Only the spectrum is left at this point. Taking 1 away from 1 would give 0, no pane at all,
    // so the mode falls back to 2. The mask limits the check to the two pane bits.
    EXPECT_EQ(press(Commands::ViewHideShorttermView), EngineUpdateLevel::Layout);
    EXPECT_EQ(options().analyzerDisplayMode & 3u, 2u) << "with no pane left the spectrogram comes back";

    options().analyzerDisplayMode = 2;
    EXPECT_EQ(press(Commands::ViewHideShorttermView), EngineUpdateLevel::None);
    EXPECT_EQ(options().analyzerDisplayMode, 2u);
}

// Follows one sequence: 2 gains the spectrum and becomes 3, loses the spectrogram and becomes 1,
// then loses the spectrum too, which would be 0 and so turns into 2.
TEST_F(ViewCommandsTest, PaneButtonsToggleTheirPaneAndNeverLeaveNone)
{
    options().analyzerDisplayMode = 2;
    EXPECT_EQ(press(Commands::ToolbarAnalyzerSpectrum), EngineUpdateLevel::Layout);
    EXPECT_EQ(options().analyzerDisplayMode, 3u);
    press(Commands::ToolbarAnalyzerSpectrogram);
    EXPECT_EQ(options().analyzerDisplayMode, 1u);
    press(Commands::ToolbarAnalyzerSpectrum);
    EXPECT_EQ(options().analyzerDisplayMode & 3u, 2u);
}

// The rule is that the spectrum may be vertical only while the spectrogram is. The pair
// "spectrogram horizontal, spectrum vertical" therefore appears in no row, before or after.
TEST_F(ViewCommandsTest, OrientationCommandsKeepTheSpectrumNoMoreVerticalThanTheSpectrogram)
{
    struct Case
    {
        int command;
        bool spectrogramBefore, spectrumBefore;
        bool spectrogramAfter, spectrumAfter;
    };
    // The first two rows must move both flags to keep the rule: a vertical spectrum pulls the
    // spectrogram along, a horizontal spectrogram takes the spectrum down with it. The last two
    // can leave the other flag alone.
    const Case cases[] = {
        {Commands::ScaleVerticalSpectrum, false, false, true, true},
        {Commands::ScaleHorizontalSpectrogram, true, true, false, false},
        {Commands::ScaleHorizontalSpectrum, true, true, true, false},
        {Commands::ScaleVerticalSpectrogram, false, false, true, false},
    };
    for (const Case& c : cases) {
        layout().spectrogramFrequencyVertical = c.spectrogramBefore;
        layout().spectrumFrequencyVertical = c.spectrumBefore;
        EXPECT_EQ(press(c.command), EngineUpdateLevel::Layout) << name(c.command);
        EXPECT_EQ(layout().spectrogramFrequencyVertical, c.spectrogramAfter) << name(c.command);
        EXPECT_EQ(layout().spectrumFrequencyVertical, c.spectrumAfter) << name(c.command);
    }
}

TEST_F(ViewCommandsTest, LinearAndLogarithmicSetTheEnginesScaleAndItsChecksFollow)
{
    LinLogConverter& converter = engine->linLogConverter();
    QAction* linear = window->actionById(Commands::ToolbarScalelinear);
    QAction* logarithmic = window->actionById(Commands::ToolbarScalelog);
    EXPECT_EQ(press(Commands::ToolbarScalelog), EngineUpdateLevel::All);
    // Scale mode 0 is linear; for the logarithmic scale the test only asks for something other
    // than 0.
    EXPECT_NE(converter.scaleMode(), 0);
    // The check marks are read after this refresh, which brings them in line with the converter.
    window->updateActions();
    EXPECT_TRUE(logarithmic->isChecked());
    EXPECT_FALSE(linear->isChecked());
    // Going back the other way shows that the marks really follow, and that linear was not just
    // the state found at the start.
    EXPECT_EQ(press(Commands::ToolbarScalelinear), EngineUpdateLevel::All);
    EXPECT_EQ(converter.scaleMode(), 0);
    window->updateActions();
    EXPECT_TRUE(linear->isChecked());
    EXPECT_FALSE(logarithmic->isChecked());
}

TEST_F(ViewCommandsTest, CursorInformationWithNothingToWriteIsSwitchedOnWithAllThreeReadouts)
{
    Options::AnalyzerDisplayType& d = options().analyzerDisplayType();
    d.writeCursorInfo = true;
    // The option is on but has no read-out to write, so nothing would be seen. A press then counts
    // as switching on: the option stays true and the three read-outs come with it.
    d.trackPitchOn2ndSpectrum = d.showFreqOn2ndSpectrum = d.showIntensityOn2ndSpectrum = false;
    EXPECT_EQ(press(Commands::SpectrumcontextWritecursorinfo), EngineUpdateLevel::Layout);
    EXPECT_TRUE(d.writeCursorInfo);
    EXPECT_TRUE(d.trackPitchOn2ndSpectrum && d.showFreqOn2ndSpectrum && d.showIntensityOn2ndSpectrum);

    // Leaves the frequency as the single read-out. That is enough to count as shown, so the next
    // press switches off and keeps the read-out's own flag.
    d.trackPitchOn2ndSpectrum = d.showIntensityOn2ndSpectrum = false;
    press(Commands::SpectrumcontextWritecursorinfo);
    EXPECT_FALSE(d.writeCursorInfo) << "shown with the frequency alone: switched off";
    EXPECT_TRUE(d.showFreqOn2ndSpectrum);
    press(Commands::SpectrumcontextWritecursorinfo);
    EXPECT_TRUE(d.writeCursorInfo);
    EXPECT_FALSE(d.trackPitchOn2ndSpectrum) << "a read-out already on is kept as the only one";
}

// The rate is added only when neither curve is chosen, so that the view does not open empty; the
// extent stays off.
TEST_F(ViewCommandsTest, ShowingTheVibratoViewWithoutACurveBringsTheRate)
{
    Options::VibratoDisplaySettings& vibrato = options().vibratoDisplay;
    layout().setVisibilityBit(Options::WindowLayout::VibratoViewBit, false);
    vibrato.showRate = false;
    vibrato.showExtent = false;
    press(Commands::ViewVibrato);
    EXPECT_TRUE(vibrato.showRate);
    EXPECT_FALSE(vibrato.showExtent);
    // Hiding leaves the curves as they are.
    vibrato.showRate = false;
    // The press above has shown the view, so there is something to hide. Extent alone is the
    // opposite of the default choice, which would reveal a hide command that resets the curves.
    vibrato.showExtent = true;
    press(Commands::ViewHideVibratoView);
    EXPECT_FALSE(vibrato.showRate);
    EXPECT_TRUE(vibrato.showExtent);
}

TEST_F(ViewCommandsTest, PianoAndStaffCommandsGoThroughTheDisplayMode)
{
    // Puts the earlier provider back when the test ends, also when the ASSERT below leaves it
    // early. It has to be created before the new provider is installed, because it notes the old
    // one on construction.
    struct Restore
    {
        const Options::DisplayModeProvider* before = Options::DisplayModeProvider::installed();
        ~Restore() { Options::DisplayModeProvider::install(before); }
    } restore;
    AnalyzerDisplayModes::installProvider();
    options().analyzerDisplayMode = 2;
    // Fetched after the mode has been set to 2, since the answer depends on the mode in force.
    const AnalyzerDisplayMode* mode = options().displayMode();
    ASSERT_NE(mode, nullptr);
    struct Case
    {
        int command;
        bool (AnalyzerDisplayMode::*shown)(const Options::WindowLayout&) const;
    };
    const Case cases[] = {
        {Commands::ViewPiano, &AnalyzerDisplayMode::isPianoVisible},
        {Commands::ViewAmbitusview, &AnalyzerDisplayMode::isStaffViewVisible},
    };
    for (const Case& c : cases) {
        // The state is asked of the mode object, not read from a fixed bit, because the mode
        // decides which bit stands for the piano or the staff.
        const bool before = (mode->*c.shown)(layout());
        const uint32_t bits = layout().windowVisibility;
        EXPECT_EQ(press(c.command), EngineUpdateLevel::Layout) << name(c.command);
        EXPECT_NE((mode->*c.shown)(layout()), before) << name(c.command);
        const uint32_t changed = bits ^ layout().windowVisibility;
        // changed & (changed - 1) removes the lowest set bit, so 0 is left when there was just
        // one: 0x2 & 0x1 is 0, while 0x6 & 0x5 is 0x4. No change at all would also give 0, hence
        // the separate test.
        EXPECT_TRUE(changed != 0 && (changed & (changed - 1)) == 0) << name(c.command) << ": exactly one bit";
    }
}

TEST_F(ViewCommandsTest, VowelChartOptionsToggleAndTellTheCustomUIListeners)
{
    // It is not handed to anything here; being a CustomUIListener is enough to be told.
    CustomUICounter listener;
    struct Case
    {
        int command;
        bool Options::BrisantoGraphOptions::*flag;
    };
    const Case cases[] = {
        {Commands::VowelchartcontextLogarithmic, &Options::BrisantoGraphOptions::vowelChartIsLog},
        {Commands::VowelchartcontextShowresonancematrix, &Options::BrisantoGraphOptions::vowelChartShowResonanceMatrix},
        {Commands::VowelchartcontextShowharmonicvowels, &Options::BrisantoGraphOptions::vowelChartHarmonicVowels},
    };
    for (const Case& c : cases) {
        const bool before = options().*c.flag;
        // Exactly one more call is expected per press, so both a missing and a doubled
        // notification fail.
        const int told = listener.count;
        EXPECT_EQ(press(c.command), EngineUpdateLevel::None) << name(c.command) << ": the listeners redraw, no engine update";
        EXPECT_EQ(options().*c.flag, !before) << name(c.command);
        EXPECT_EQ(listener.count, told + 1) << name(c.command);
    }
}

TEST_F(ViewCommandsTest, TheResonanceMatrixBringsOneOvertoneSliderWhenThereIsNone)
{
    // The open recording's sliders.
    ASSERT_NE(WindowToolBars::currentSliderData(), nullptr);
    SliderData& sliders = *WindowToolBars::currentSliderData();
    // Makes sure the sliders belong to the recording. Changing the engine's defaults instead would
    // prove nothing about the open window.
    ASSERT_NE(&sliders, &engine->defaultSliderData());
    sliders.setNumSliders(0, false);
    options().vowelChartShowResonanceMatrix = false;
    press(Commands::VowelchartcontextShowresonancematrix);
    EXPECT_TRUE(options().vowelChartShowResonanceMatrix);
    EXPECT_EQ(sliders.numSliders, 1);

    // The matrix is on from the press before, so two presses are needed: the first switches it
    // off, the second on again, this time with four sliders present.
    sliders.setNumSliders(4, false);
    press(Commands::VowelchartcontextShowresonancematrix);
    press(Commands::VowelchartcontextShowresonancematrix);
    EXPECT_EQ(sliders.numSliders, 4) << "sliders that exist are left alone";
}

// The static table and the command list are enough here, so no window is built.
TEST(ViewCommandRules, EveryRuleNamesACommandOnceAndEveryHandledCommandHasItsRule)
{
    std::set<int> ruled;
    for (const ViewCommands::Rule& rule : ViewCommands::rules()) {
        const std::string identifier = QString::fromStdWString(commandIdName(rule.command)).toStdString();
        EXPECT_FALSE(identifier.empty()) << rule.command;
        // insert reports false in its second value when the command is already in the set, which
        // is how a second rule for it is noticed.
        EXPECT_TRUE(ruled.insert(rule.command).second) << identifier;
    }
// The list macro calls this once per command; only the name is kept, and the trailing comma
// separates the set's entries.
#define QD_TEST_HANDLED(index, Name, identifier) Commands::Name,
    const std::set<int> handled = {QD_DISPLAY_COMMANDS(QD_TEST_HANDLED)};
#undef QD_TEST_HANDLED
    // Compares both ways: a handled command without a rule fails, and so does a rule for a command
    // that is not in the list.
    EXPECT_EQ(handled, ruled);
}

// "Sync rulers across all windows" switches the option through the engine, which takes the
// current window's rulers when sharing starts; the resonance-curve command prepares the window's
// formant estimator through the engine.
TEST_F(ViewCommandsTest, RulerSharingAndTheResonanceCurveGoThroughTheEngine)
{
    FileSession* session = engine->currentFileSession();
    // Sharing has to be off before the rulers are touched, or the session's rulers would be the
    // shared ones. The global set is emptied, so the 777 found in it later can only have come from
    // the session.
    options().syncRulersAcrossWindows = false;
    engine->globalRulerData().clear(true);
    engine->rulerData(session).clear(true);
    engine->rulerData(session).addFreeRuler(777.0f);

    EXPECT_EQ(press(Commands::RulersSyncAllWindows), EngineUpdateLevel::None);
    EXPECT_TRUE(options().syncRulersAcrossWindows);
    ASSERT_EQ(engine->globalRulerData().freeRulers.size(), 1u);
    EXPECT_EQ(engine->globalRulerData().freeRulers.front().value, 777.0f);
    // While sharing is on, the session's rulers are the global object itself, not a copy; the
    // addresses are compared for that reason. Switching off gives the session its own object
    // again.
    EXPECT_EQ(&engine->rulerData(session), &engine->globalRulerData());
    press(Commands::RulersSyncAllWindows);
    EXPECT_FALSE(options().syncRulersAcrossWindows);
    EXPECT_NE(&engine->rulerData(session), &engine->globalRulerData());

    // Starts from off, so that the press switches the curve on and the estimator has to be
    // prepared.
    options().analyzerDisplayType().setResonanceCurve(false);
    EXPECT_EQ(press(Commands::DisplayResonanceCurve), EngineUpdateLevel::Layout);
    EXPECT_TRUE(options().analyzerDisplayType().resonanceCurve);
    EXPECT_GT(session->formantEstimator()->binCount, 0) << "prepared for the window's rate";
}
