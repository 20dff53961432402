// The view and display commands, triggered through their actions on a real main window: each
// changes its setting and asks the engine for its update level; the hide entries of the panes,
// the short-term view's companion flag, the orientation pairs, the cursor read-outs, the vibrato
// curve that is always kept and the vowel-chart options that tell the custom-UI listeners.
#include "../core/AppTestSupport.h"

#include "app/window/ViewCommands.h"
#include "app/window/WindowToolBars.h"

#include "Engine/audio/EngineListeners.h"
#include "Engine/engine/AppEngineImplementation.h"
#include "Engine/engine/UpdateLevels.h"
#include "Engine/formant/FormantEstimator.h"
#include "Engine/session/FileSession.h"
#include "options/RulerData.h"
#include "options/AnalyzerDisplayMode.h"
#include "options/AnalyzerDisplayType.h"
#include "options/BrisantoGraphOptions.h"
#include "options/CommandIds.h"
#include "options/EggVibratoSettings.h"
#include "options/LinLogConverter.h"
#include "options/SliderData.h"
#include "options/WindowLayout.h"
#include "views/AnalyzerDisplayModes.h"

#include <QAction>

#include <functional>
#include <set>

namespace ViewCommandsTestDetail {

using Options::BrisantoGraphOptions;
using Options::WindowLayout;

class ViewFixture : public AppTest::WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        window->connectActions();
        // A recording to update: only then does the engine commit (and so clear) a request.
        window->OnFileNew();
        ASSERT_NE(engine->currentFileSession(), nullptr);
        engine->implementation()->setDeferUpdates(true);
    }
    void TearDown() override
    {
        engine->implementation()->setDeferUpdates(false);
        WindowFixture::TearDown();
    }
    // Triggers the command's action and answers the update level it asked for.
    int press(const wchar_t* identifier)
    {
        AppEngineImplementation* impl = engine->implementation();
        impl->setDeferUpdates(false);
        impl->setDeferUpdates(true);
        EXPECT_EQ(impl->pendingUpdateLevel(), EngineUpdateNone);
        QAction* action = window->actionById(commandIndexOf(identifier));
        EXPECT_NE(action, nullptr) << name(identifier);
        if (!action)
            return -1;
        action->setEnabled(true);
        action->trigger();
        return impl->pendingUpdateLevel();
    }
    static std::string name(const wchar_t* identifier) { return QString::fromWCharArray(identifier).toStdString(); }
    BrisantoGraphOptions& options() { return engine->options(); }
    WindowLayout& layout() { return engine->options().windowLayout; }
};

class CustomUICounter : public CustomUIListener
{
public:
    void customUIChanged() override { ++count; }
    int count = 0;
};

} // namespace ViewCommandsTestDetail

using ViewCommandsTest = ViewCommandsTestDetail::ViewFixture;
using ViewCommandsTestDetail::CustomUICounter;

TEST_F(ViewCommandsTest, ViewTogglesFlipTheirBitAndAskForTheirLevel)
{
    struct Case
    {
        const wchar_t* identifier;
        uint32_t bit;
        EngineUpdateLevel level;
    };
    const Case cases[] = {
        {L"ID_VIEW_EGG_HISTORY", Options::WindowLayout::EggHistoryBit, EngineUpdateLayout},
        {L"ID_VIEW_SECONDARYTIMESCALES", Options::WindowLayout::SecondaryTimeScalesBit, EngineUpdateLayout},
        {L"ID_VIEW_COLORLEGEND", Options::WindowLayout::ColorLegendBit, EngineUpdateLayout},
        {L"ID_VIEW_TIMELINE_AMPLITUDESCALE", Options::WindowLayout::TimelineAmplitudeScaleBit, EngineUpdateLayout},
        {L"ID_VIEW_VIBRATO", Options::WindowLayout::VibratoViewBit, EngineUpdateAll},
        {L"ID_MARKERS_SHOWMARKERSONSPECTROGRAM", Options::WindowLayout::SpectrogramMarkersBit, EngineUpdateLayout},
        {L"ID_MARKERS_SHOWMARKERSONTIMELINE", Options::WindowLayout::TimelineMarkersBit, EngineUpdateLayout},
    };
    for (const Case& c : cases) {
        for (bool start : {false, true}) {
            layout().windowVisibility = start ? ~0u : 0u;
            layout().setVisibilityBit(c.bit, start);
            const uint32_t others = layout().windowVisibility & ~c.bit;
            EXPECT_EQ(press(c.identifier), c.level) << name(c.identifier);
            EXPECT_EQ(layout().isVisible(c.bit), !start) << name(c.identifier);
            EXPECT_EQ(layout().windowVisibility & ~c.bit, others) << name(c.identifier) << ": other bits untouched";
        }
    }
}

TEST_F(ViewCommandsTest, HideEntriesClearTheirBitsAndNeverSetThem)
{
    struct Case
    {
        const wchar_t* identifier;
        uint32_t bits;
        EngineUpdateLevel level;
    };
    const Case cases[] = {
        {L"ID_VIEW_HIDE_STAFF_VIEW", 0x2, EngineUpdateLayout},
        {L"ID_VIEW_HIDE_SPECTRUM_STAFF_VIEW", 0x400000, EngineUpdateLayout},
        {L"ID_VIEW_HIDE_PIANO", 0x1, EngineUpdateLayout},
        {L"ID_VIEW_HIDE_SPECTRUM_PIANO", 0x200000, EngineUpdateLayout},
        {L"ID_VIEW_HIDE_SPECTRUM_INTENSITY_SCALE", 0x20, EngineUpdateLayout},
        {L"ID_VIEW_HIDE_SPECTROGRAM_TIME_SCALE", 0x4, EngineUpdateLayout},
        {L"ID_VIEW_HIDE_TIMELINE_TIME_SCALE", 0x100000, EngineUpdateLayout},
        {L"ID_VIEW_HIDE_SECONDARY_TIME_SCALE", 0x10, EngineUpdateLayout},
        {L"ID_VIEW_HIDE_FREQUENCY_SCALE", 0x40, EngineUpdateLayout},
        {L"ID_VIEW_HIDE_WAVEFORM", 0x80, EngineUpdateAll},
        {L"ID_VIEW_HIDE_TIMELINE", 0x8, EngineUpdateLayout},
        {L"ID_VIEW_HIDE_SHORTTERM_EGG", 0x2000 | 0x4000, EngineUpdateLayout},
        {L"ID_VIEW_HIDE_EGG_HISTORY", 0x10000, EngineUpdateLayout},
        {L"ID_VIEW_HIDE_VIBRATO_VIEW", 0x8000000, EngineUpdateAll},
        {L"ID_VIEW_HIDE_COLOR_LEGEND", 0x10000000, EngineUpdateLayout},
        {L"ID_VIEW_HIDE_MARKERS_SPECTROGRAM", 0x20000, EngineUpdateLayout},
        {L"ID_VIEW_HIDE_MARKERS_TIMELINE", 0x40000, EngineUpdateLayout},
    };
    for (const Case& c : cases) {
        layout().windowVisibility = ~0u;
        EXPECT_EQ(press(c.identifier), c.level) << name(c.identifier);
        EXPECT_EQ(layout().windowVisibility, ~c.bits) << name(c.identifier);
        press(c.identifier);
        EXPECT_EQ(layout().windowVisibility, ~c.bits) << name(c.identifier) << " pressed again";
    }
}

TEST_F(ViewCommandsTest, CurveAndReadoutTogglesFlipTheirOptionAndAskForTheirLevel)
{
    using Options::AnalyzerDisplayType;
    struct Case
    {
        const wchar_t* identifier;
        std::function<bool&(Options::BrisantoGraphOptions&)> flag;
        EngineUpdateLevel level;
    };
    auto display = [](bool AnalyzerDisplayType::*member) {
        return [member](Options::BrisantoGraphOptions& o) -> bool& { return o.analyzerDisplayType().*member; };
    };
    auto egg = [](bool Options::EggDisplaySettings::*member) {
        return [member](Options::BrisantoGraphOptions& o) -> bool& { return o.eggDisplay.*member; };
    };
    const Case cases[] = {
        {L"ID_DISPLAY_MEAN_PITCH", display(&AnalyzerDisplayType::showMeanPitchLine), EngineUpdateLayout},
        {L"ID_DISPLAY_SMOOTHED_SPECTRUM", display(&AnalyzerDisplayType::displaySmoothedCurve), EngineUpdateLayout},
        {L"ID_DISPLAY_SMOOTHED_AVERAGE_SPECTRA", display(&AnalyzerDisplayType::displaySmoothedAverageSpectra), EngineUpdateLayout},
        {L"ID_DISPLAY_UNFILTERED_SPECTRUM", display(&AnalyzerDisplayType::unfilteredSpectrum), EngineUpdateLayout},
        {L"ID_DISPLAY_SPECTROGRAM_PEAKS", display(&AnalyzerDisplayType::displaySpectrogramPeaks), EngineUpdateLayout},
        {L"ID_DISPLAY_SPECTROGRAM_GENERATOR_RESONANCES",
         display(&AnalyzerDisplayType::displaySpectrogramGeneratorResonances), EngineUpdateLayout},
        {L"ID_DISPLAY_RESONANCE_CURVE", display(&AnalyzerDisplayType::resonanceCurve), EngineUpdateLayout},
        {L"ID_VOWELCHARTCONTEXT_DISPLAY_RESONANCE_CURVE", display(&AnalyzerDisplayType::resonanceCurve), EngineUpdateLayout},
        {L"ID_SHOW_CURRENT_NOTE", display(&AnalyzerDisplayType::trackPitchNoteDispatch), EngineUpdateAnalyzers},
        {L"ID_SPECTRUMCONTEXT_LABELHARMONICS", display(&AnalyzerDisplayType::harmonicsLabel), EngineUpdateLayout},
        {L"ID_VIBRATO_CYCLES", display(&AnalyzerDisplayType::showVibratoCycles), EngineUpdateAll},
        {L"ID_EGG_DISPLAY_AUDIO", egg(&Options::EggDisplaySettings::displayShortTermAudio), EngineUpdateLayout},
        {L"ID_EGG_DISPLAY_D_AUDIO", egg(&Options::EggDisplaySettings::displayShortTermDAudio), EngineUpdateLayout},
        {L"ID_EGG_DISPLAY_EGG", egg(&Options::EggDisplaySettings::displayShortTermEgg), EngineUpdateLayout},
        {L"ID_EGG_DISPLAY_D_EGG", egg(&Options::EggDisplaySettings::displayShortTermDEgg), EngineUpdateLayout},
        {L"ID_EGG_CQ_USE_DEGG_PEAKS", [](Options::BrisantoGraphOptions& o) -> bool& { return o.eggOptions.useDEGGPeaks; }, EngineUpdateAll},
        {L"ID_EGG_HISTORY_CQ", egg(&Options::EggDisplaySettings::eggHistoryShowCQ), EngineUpdateAnalyzers},
        {L"ID_EGG_HISTORY_DEGG_MAX", egg(&Options::EggDisplaySettings::eggHistoryShowMax), EngineUpdateAnalyzers},
        {L"ID_EGG_HISTORY_DEGG_MIN", egg(&Options::EggDisplaySettings::eggHistoryShowMin), EngineUpdateAnalyzers},
        {L"ID_EGG_HISTORY_EGG_WAVEGRAM", egg(&Options::EggDisplaySettings::eggHistoryShowWavegram), EngineUpdateLayout},
        {L"ID_EGG_HISTORY_DEGG_WAVEGRAM", egg(&Options::EggDisplaySettings::eggHistoryShowDEggWavegram), EngineUpdateLayout},
    };
    for (const Case& c : cases) {
        bool& flag = c.flag(options());
        for (bool start : {false, true}) {
            flag = start;
            EXPECT_EQ(press(c.identifier), c.level) << name(c.identifier);
            EXPECT_EQ(flag, !start) << name(c.identifier);
        }
    }
}

TEST_F(ViewCommandsTest, ShortTermViewTakesItsCompanionFlagAlongAndTwoPressesRestoreBoth)
{
    layout().windowVisibility = 0;
    EXPECT_EQ(press(L"ID_VIEW_SHORTTERMAUDIO"), EngineUpdateLayout);
    EXPECT_EQ(layout().windowVisibility, 0x2000u | 0x4000u);
    press(L"ID_VIEW_SHORTTERMAUDIO");
    EXPECT_EQ(layout().windowVisibility, 0u);
    // A companion flag left on its own follows the view again.
    layout().windowVisibility = 0x4000u;
    press(L"ID_VIEW_SHORTTERMAUDIO");
    EXPECT_EQ(layout().windowVisibility, 0x2000u | 0x4000u);
}

TEST_F(ViewCommandsTest, PaneHideEntriesActOnlyOnAShownPane)
{
    options().analyzerDisplayMode = 1; // spectrum pane only
    EXPECT_EQ(press(L"ID_VIEW_HIDE_LONGTERM_VIEW"), EngineUpdateNone) << "no spectrogram pane to hide: no update";
    EXPECT_EQ(options().analyzerDisplayMode, 1u);

    options().analyzerDisplayMode = 3;
    EXPECT_EQ(press(L"ID_VIEW_HIDE_LONGTERM_VIEW"), EngineUpdateLayout);
    EXPECT_EQ(options().analyzerDisplayMode, 1u);
    EXPECT_EQ(press(L"ID_VIEW_HIDE_SHORTTERM_VIEW"), EngineUpdateLayout);
    EXPECT_EQ(options().analyzerDisplayMode & 3u, 2u) << "with no pane left the spectrogram comes back";

    options().analyzerDisplayMode = 2;
    EXPECT_EQ(press(L"ID_VIEW_HIDE_SHORTTERM_VIEW"), EngineUpdateNone);
    EXPECT_EQ(options().analyzerDisplayMode, 2u);
}

TEST_F(ViewCommandsTest, PaneButtonsToggleTheirPaneAndNeverLeaveNone)
{
    options().analyzerDisplayMode = 2;
    EXPECT_EQ(press(L"ID_TOOLBAR_ANALYZER_SPECTRUM"), EngineUpdateLayout);
    EXPECT_EQ(options().analyzerDisplayMode, 3u);
    press(L"ID_TOOLBAR_ANALYZER_SPECTROGRAM");
    EXPECT_EQ(options().analyzerDisplayMode, 1u);
    press(L"ID_TOOLBAR_ANALYZER_SPECTRUM");
    EXPECT_EQ(options().analyzerDisplayMode & 3u, 2u);
}

TEST_F(ViewCommandsTest, OrientationCommandsKeepTheSpectrumNoMoreVerticalThanTheSpectrogram)
{
    struct Case
    {
        const wchar_t* identifier;
        bool spectrogramBefore, spectrumBefore;
        bool spectrogramAfter, spectrumAfter;
    };
    const Case cases[] = {
        {L"ID_SCALEVERTICAL_SPECTRUM", false, false, true, true},
        {L"ID_SCALEHORIZONTAL_SPECTROGRAM", true, true, false, false},
        {L"ID_SCALEHORIZONTAL_SPECTRUM", true, true, true, false},
        {L"ID_SCALEVERTICAL_SPECTROGRAM", false, false, true, false},
    };
    for (const Case& c : cases) {
        layout().spectrogramFrequencyVertical = c.spectrogramBefore;
        layout().spectrumFrequencyVertical = c.spectrumBefore;
        EXPECT_EQ(press(c.identifier), EngineUpdateLayout) << name(c.identifier);
        EXPECT_EQ(layout().spectrogramFrequencyVertical, c.spectrogramAfter) << name(c.identifier);
        EXPECT_EQ(layout().spectrumFrequencyVertical, c.spectrumAfter) << name(c.identifier);
    }
}

TEST_F(ViewCommandsTest, LinearAndLogarithmicSetTheEnginesScaleAndItsChecksFollow)
{
    LinLogConverter& converter = engine->implementation()->linLogConverter();
    QAction* linear = window->actionById(commandIndexOf(L"ID_TOOLBAR_SCALELINEAR"));
    QAction* logarithmic = window->actionById(commandIndexOf(L"ID_TOOLBAR_SCALELOG"));
    EXPECT_EQ(press(L"ID_TOOLBAR_SCALELOG"), EngineUpdateAll);
    EXPECT_NE(converter.scaleMode(), 0);
    window->updateActions();
    EXPECT_TRUE(logarithmic->isChecked());
    EXPECT_FALSE(linear->isChecked());
    EXPECT_EQ(press(L"ID_TOOLBAR_SCALELINEAR"), EngineUpdateAll);
    EXPECT_EQ(converter.scaleMode(), 0);
    window->updateActions();
    EXPECT_TRUE(linear->isChecked());
    EXPECT_FALSE(logarithmic->isChecked());
}

TEST_F(ViewCommandsTest, CursorInformationWithNothingToWriteIsSwitchedOnWithAllThreeReadouts)
{
    Options::AnalyzerDisplayType& d = options().analyzerDisplayType();
    d.writeCursorInfo = true;
    d.trackPitchOn2ndSpectrum = d.showFreqOn2ndSpectrum = d.showIntensityOn2ndSpectrum = false;
    EXPECT_EQ(press(L"ID_SPECTRUMCONTEXT_WRITECURSORINFO"), EngineUpdateLayout);
    EXPECT_TRUE(d.writeCursorInfo);
    EXPECT_TRUE(d.trackPitchOn2ndSpectrum && d.showFreqOn2ndSpectrum && d.showIntensityOn2ndSpectrum);

    d.trackPitchOn2ndSpectrum = d.showIntensityOn2ndSpectrum = false;
    press(L"ID_SPECTRUMCONTEXT_WRITECURSORINFO");
    EXPECT_FALSE(d.writeCursorInfo) << "shown with the frequency alone: switched off";
    EXPECT_TRUE(d.showFreqOn2ndSpectrum);
    press(L"ID_SPECTRUMCONTEXT_WRITECURSORINFO");
    EXPECT_TRUE(d.writeCursorInfo);
    EXPECT_FALSE(d.trackPitchOn2ndSpectrum) << "a read-out already on is kept as the only one";
}

TEST_F(ViewCommandsTest, ShowingTheVibratoViewWithoutACurveBringsTheRate)
{
    Options::VibratoDisplaySettings& vibrato = options().vibratoDisplay;
    layout().setVisibilityBit(Options::WindowLayout::VibratoViewBit, false);
    vibrato.showRate = false;
    vibrato.showExtent = false;
    press(L"ID_VIEW_VIBRATO");
    EXPECT_TRUE(vibrato.showRate);
    EXPECT_FALSE(vibrato.showExtent);
    // Hiding leaves the curves as they are.
    vibrato.showRate = false;
    vibrato.showExtent = true;
    press(L"ID_VIEW_HIDE_VIBRATO_VIEW");
    EXPECT_FALSE(vibrato.showRate);
    EXPECT_TRUE(vibrato.showExtent);
}

TEST_F(ViewCommandsTest, PianoAndStaffCommandsGoThroughTheDisplayMode)
{
    struct Restore
    {
        const Options::DisplayModeProvider* before = Options::DisplayModeProvider::installed();
        ~Restore() { Options::DisplayModeProvider::install(before); }
    } restore;
    AnalyzerDisplayModes::installProvider();
    options().analyzerDisplayMode = 2;
    const AnalyzerDisplayMode* mode = options().displayMode();
    ASSERT_NE(mode, nullptr);
    struct Case
    {
        const wchar_t* identifier;
        bool (AnalyzerDisplayMode::*shown)(const Options::WindowLayout&) const;
    };
    const Case cases[] = {
        {L"ID_VIEW_PIANO", &AnalyzerDisplayMode::isPianoVisible},
        {L"ID_VIEW_AMBITUSVIEW", &AnalyzerDisplayMode::isStaffViewVisible},
    };
    for (const Case& c : cases) {
        const bool before = (mode->*c.shown)(layout());
        const uint32_t bits = layout().windowVisibility;
        EXPECT_EQ(press(c.identifier), EngineUpdateLayout) << name(c.identifier);
        EXPECT_NE((mode->*c.shown)(layout()), before) << name(c.identifier);
        const uint32_t changed = bits ^ layout().windowVisibility;
        EXPECT_TRUE(changed != 0 && (changed & (changed - 1)) == 0) << name(c.identifier) << ": exactly one bit";
    }
}

TEST_F(ViewCommandsTest, VowelChartOptionsToggleAndTellTheCustomUIListeners)
{
    CustomUICounter listener;
    struct Case
    {
        const wchar_t* identifier;
        bool Options::BrisantoGraphOptions::*flag;
    };
    const Case cases[] = {
        {L"ID_VOWELCHARTCONTEXT_LOGARITHMIC", &Options::BrisantoGraphOptions::vowelChartIsLog},
        {L"ID_VOWELCHARTCONTEXT_SHOWRESONANCEMATRIX", &Options::BrisantoGraphOptions::vowelChartShowResonanceMatrix},
        {L"ID_VOWELCHARTCONTEXT_SHOWHARMONICVOWELS", &Options::BrisantoGraphOptions::vowelChartHarmonicVowels},
    };
    for (const Case& c : cases) {
        const bool before = options().*c.flag;
        const int told = listener.count;
        EXPECT_EQ(press(c.identifier), EngineUpdateNone) << name(c.identifier) << ": the listeners redraw, no engine update";
        EXPECT_EQ(options().*c.flag, !before) << name(c.identifier);
        EXPECT_EQ(listener.count, told + 1) << name(c.identifier);
    }
}

TEST_F(ViewCommandsTest, TheResonanceMatrixBringsOneOvertoneSliderWhenThereIsNone)
{
    // The open recording's sliders.
    ASSERT_NE(WindowToolBars::currentSliderData(), nullptr);
    SliderData& sliders = *WindowToolBars::currentSliderData();
    ASSERT_NE(&sliders, &engine->implementation()->defaultSliderData());
    sliders.setNumSliders(0, false);
    options().vowelChartShowResonanceMatrix = false;
    press(L"ID_VOWELCHARTCONTEXT_SHOWRESONANCEMATRIX");
    EXPECT_TRUE(options().vowelChartShowResonanceMatrix);
    EXPECT_EQ(sliders.numSliders, 1);

    sliders.setNumSliders(4, false);
    press(L"ID_VOWELCHARTCONTEXT_SHOWRESONANCEMATRIX");
    press(L"ID_VOWELCHARTCONTEXT_SHOWRESONANCEMATRIX");
    EXPECT_EQ(sliders.numSliders, 4) << "sliders that exist are left alone";
}

TEST(ViewCommandRules, EveryRuleNamesACommandOnceAndEveryHandledCommandHasItsRule)
{
    std::set<QString> ruled;
    for (const ViewCommands::Rule& rule : ViewCommands::rules()) {
        const QString identifier = QString::fromWCharArray(rule.identifier);
        EXPECT_GE(commandIndexOf(rule.identifier), 0) << identifier.toStdString();
        EXPECT_TRUE(ruled.insert(identifier).second) << identifier.toStdString();
    }
#define QD_TEST_HANDLED(index, Name, identifier) QStringLiteral(#identifier),
    const std::set<QString> handled = {QD_DISPLAY_COMMANDS(QD_TEST_HANDLED)};
#undef QD_TEST_HANDLED
    EXPECT_EQ(handled, ruled);
}

// "Sync rulers across all windows" switches the option through the engine, which takes the
// current window's rulers when sharing starts; the resonance-curve command prepares the window's
// formant estimator through the engine.
TEST_F(ViewCommandsTest, RulerSharingAndTheResonanceCurveGoThroughTheEngine)
{
    FileSession* session = engine->currentFileSession();
    options().syncRulersAcrossWindows = false;
    engine->globalRulerData().clear(true);
    engine->rulerData(session).clear(true);
    engine->rulerData(session).addFreeRuler(777.0f);

    EXPECT_EQ(press(L"ID_RULERS_SYNC_ALL_WINDOWS"), EngineUpdateNone);
    EXPECT_TRUE(options().syncRulersAcrossWindows);
    ASSERT_EQ(engine->globalRulerData().freeRulers.size(), 1u);
    EXPECT_EQ(engine->globalRulerData().freeRulers.front().value, 777.0f);
    EXPECT_EQ(&engine->rulerData(session), &engine->globalRulerData());
    press(L"ID_RULERS_SYNC_ALL_WINDOWS");
    EXPECT_FALSE(options().syncRulersAcrossWindows);
    EXPECT_NE(&engine->rulerData(session), &engine->globalRulerData());

    options().analyzerDisplayType().setResonanceCurve(false);
    EXPECT_EQ(press(L"ID_DISPLAY_RESONANCE_CURVE"), EngineUpdateLayout);
    EXPECT_TRUE(options().analyzerDisplayType().resonanceCurve);
    EXPECT_GT(session->formantEstimator()->binCount, 0) << "prepared for the window's rate";
}
