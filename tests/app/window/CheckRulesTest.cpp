// The check marks that follow a setting, read through the window's update pass, the orientation
// icons of the spectrogram and spectrum buttons, and the pictures of the command actions.
#include "../core/AppTestSupport.h"

#include "app/window/ActionIcons.h"
#include "app/window/WindowCheckRules.h"

#include "options/AnalyzerDisplayMode.h"
#include "options/AnalyzerDisplayType.h"
#include "views/AnalyzerDisplayModes.h"
#include "options/BrisantoGraphOptions.h"
#include "options/CommandIds.h"
#include "options/EggVibratoSettings.h"
#include "options/SearchHistoryData.h"
#include "options/WindowLayout.h"
#include "widgets/IconTiles.h"

#include <QAction>
#include <QImage>

#include <functional>
#include <set>

namespace CheckRulesTestDetail {

using Options::BrisantoGraphOptions;
using Options::WindowLayout;

class CheckFixture : public AppTest::WindowFixture
{
protected:
    QAction* action(const wchar_t* identifier) { return window->actionById(commandIndexOf(identifier)); }
    bool checked(const wchar_t* identifier)
    {
        window->updateActions();
        QAction* a = action(identifier);
        return a && a->isCheckable() && a->isChecked();
    }
    // What an icon draws: action icons decode their strip lazily, so they are other QIcon objects
    // than the tiles they show.
    static QImage drawn(const QIcon& icon) { return icon.pixmap(QSize(64, 64)).toImage(); }
    QImage iconImage(const wchar_t* identifier) { return drawn(action(identifier)->icon()); }
};

std::function<void(BrisantoGraphOptions&, bool)> bit(uint32_t b)
{
    return [b](BrisantoGraphOptions& o, bool on) { o.windowLayout.setVisibilityBit(b, on); };
}

// One marker kind shown or hidden, the other two shown, so that a wrong bit shows up.
std::function<void(BrisantoGraphOptions&, bool)> markerKind(uint32_t b)
{
    return [b](BrisantoGraphOptions& o, bool on) { o.searchHistory().types = on ? 7u : 7u & ~b; };
}

} // namespace CheckRulesTestDetail

using CheckRules = CheckRulesTestDetail::CheckFixture;
using CheckRulesTestDetail::bit;
using CheckRulesTestDetail::markerKind;

TEST_F(CheckRules, EachCheckMarkFollowsItsSettingBothWays)
{
    using Options::BrisantoGraphOptions;
    using Options::WindowLayout;
    struct Case
    {
        const wchar_t* identifier;
        std::function<void(BrisantoGraphOptions&, bool)> set;
    };
    const Case cases[] = {
        {L"ID_MARKER_SYNC_LTAS", [](BrisantoGraphOptions& o, bool on) { o.syncLTASwithSelection = on; }},
        {L"ID_MARKERTYPE_AUTO", markerKind(4)},
        {L"ID_MARKERTYPE_POINT", markerKind(2)},
        {L"ID_MARKERTYPE_RANGE", markerKind(1)},
        {L"ID_MARKERS_SHOWMARKERSONSPECTROGRAM", bit(0x20000)},
        {L"ID_MARKERS_SHOWMARKERSONTIMELINE", bit(0x40000)},
        {L"ID_RULERS_SYNC_ALL_WINDOWS", [](BrisantoGraphOptions& o, bool on) { o.syncRulersAcrossWindows = on; }},
        {L"ID_SLIDERS_PIANO_SETS_SLIDER", [](BrisantoGraphOptions& o, bool on) { o.pianoSetsActiveSlider = on; }},
        {L"ID_VIEW_VIBRATO", bit(0x8000000)},
        {L"ID_VIEW_SHORTTERMAUDIO", bit(0x2000)},
        {L"ID_VIEW_EGG_HISTORY", bit(0x10000)},
        {L"ID_VIEW_SECONDARYTIMESCALES", bit(0x10)},
        {L"ID_VIEW_COLORLEGEND", bit(0x10000000)},
        {L"ID_VIEW_TIMELINE_AMPLITUDESCALE", bit(0x8000)},
        {L"ID_VIEW_FULLSCREEN", [](BrisantoGraphOptions& o, bool on) { o.windowLayout.fullScreen = on; }},
        {L"ID_SCALEVERTICAL_SPECTROGRAM",
         [](BrisantoGraphOptions& o, bool on) { o.windowLayout.spectrogramFrequencyVertical = on; }},
        {L"ID_SCALEHORIZONTAL_SPECTROGRAM",
         [](BrisantoGraphOptions& o, bool on) { o.windowLayout.spectrogramFrequencyVertical = !on; }},
        {L"ID_SCALEVERTICAL_SPECTRUM", [](BrisantoGraphOptions& o, bool on) { o.windowLayout.spectrumFrequencyVertical = on; }},
        {L"ID_SCALEHORIZONTAL_SPECTRUM",
         [](BrisantoGraphOptions& o, bool on) { o.windowLayout.spectrumFrequencyVertical = !on; }},
        {L"ID_TOOLBAR_ANALYZER_SPECTROGRAM", [](BrisantoGraphOptions& o, bool on) { o.analyzerDisplayMode = on ? 2u : 1u; }},
        {L"ID_TOOLBAR_ANALYZER_SPECTRUM", [](BrisantoGraphOptions& o, bool on) { o.analyzerDisplayMode = on ? 3u : 2u; }},
        {L"ID_DISPLAY_MEAN_PITCH", [](BrisantoGraphOptions& o, bool on) { o.analyzerDisplayType().showMeanPitchLine = on; }},
        {L"ID_DISPLAY_RESONANCE_CURVE", [](BrisantoGraphOptions& o, bool on) { o.analyzerDisplayType().resonanceCurve = on; }},
        {L"ID_VOWELCHARTCONTEXT_DISPLAY_RESONANCE_CURVE",
         [](BrisantoGraphOptions& o, bool on) { o.analyzerDisplayType().resonanceCurve = on; }},
        {L"ID_DISPLAY_SMOOTHED_SPECTRUM",
         [](BrisantoGraphOptions& o, bool on) { o.analyzerDisplayType().displaySmoothedCurve = on; }},
        {L"ID_DISPLAY_SMOOTHED_AVERAGE_SPECTRA",
         [](BrisantoGraphOptions& o, bool on) { o.analyzerDisplayType().displaySmoothedAverageSpectra = on; }},
        {L"ID_DISPLAY_UNFILTERED_SPECTRUM",
         [](BrisantoGraphOptions& o, bool on) { o.analyzerDisplayType().unfilteredSpectrum = on; }},
        {L"ID_DISPLAY_SPECTROGRAM_PEAKS",
         [](BrisantoGraphOptions& o, bool on) { o.analyzerDisplayType().displaySpectrogramPeaks = on; }},
        {L"ID_DISPLAY_SPECTROGRAM_GENERATOR_RESONANCES",
         [](BrisantoGraphOptions& o, bool on) { o.analyzerDisplayType().displaySpectrogramGeneratorResonances = on; }},
        {L"ID_SHOW_CURRENT_NOTE", [](BrisantoGraphOptions& o, bool on) { o.analyzerDisplayType().trackPitchNoteDispatch = on; }},
        {L"ID_SPECTRUMCONTEXT_LABELHARMONICS", [](BrisantoGraphOptions& o, bool on) { o.analyzerDisplayType().harmonicsLabel = on; }},
        {L"ID_EGG_DISPLAY_AUDIO", [](BrisantoGraphOptions& o, bool on) { o.eggDisplay.displayShortTermAudio = on; }},
        {L"ID_EGG_DISPLAY_D_AUDIO", [](BrisantoGraphOptions& o, bool on) { o.eggDisplay.displayShortTermDAudio = on; }},
        {L"ID_EGG_DISPLAY_EGG", [](BrisantoGraphOptions& o, bool on) { o.eggDisplay.displayShortTermEgg = on; }},
        {L"ID_EGG_DISPLAY_D_EGG", [](BrisantoGraphOptions& o, bool on) { o.eggDisplay.displayShortTermDEgg = on; }},
        {L"ID_EGG_CQ_USE_DEGG_PEAKS", [](BrisantoGraphOptions& o, bool on) { o.eggOptions.useDEGGPeaks = on; }},
        {L"ID_EGG_HISTORY_CQ", [](BrisantoGraphOptions& o, bool on) { o.eggDisplay.eggHistoryShowCQ = on; }},
        {L"ID_EGG_HISTORY_DEGG_MAX", [](BrisantoGraphOptions& o, bool on) { o.eggDisplay.eggHistoryShowMax = on; }},
        {L"ID_EGG_HISTORY_DEGG_MIN", [](BrisantoGraphOptions& o, bool on) { o.eggDisplay.eggHistoryShowMin = on; }},
        {L"ID_EGG_HISTORY_EGG_WAVEGRAM", [](BrisantoGraphOptions& o, bool on) { o.eggDisplay.eggHistoryShowWavegram = on; }},
        {L"ID_EGG_HISTORY_DEGG_WAVEGRAM",
         [](BrisantoGraphOptions& o, bool on) { o.eggDisplay.eggHistoryShowDEggWavegram = on; }},
        {L"ID_VOWELCHARTCONTEXT_LOGARITHMIC", [](BrisantoGraphOptions& o, bool on) { o.vowelChartIsLog = on; }},
        {L"ID_VOWELCHARTCONTEXT_SHOWRESONANCEMATRIX",
         [](BrisantoGraphOptions& o, bool on) { o.vowelChartShowResonanceMatrix = on; }},
        {L"ID_VOWELCHARTCONTEXT_SHOWHARMONICVOWELS", [](BrisantoGraphOptions& o, bool on) { o.vowelChartHarmonicVowels = on; }},
    };
    BrisantoGraphOptions& options = engine->options();
    for (const Case& c : cases) {
        const std::string name = QString::fromWCharArray(c.identifier).toStdString();
        ASSERT_NE(action(c.identifier), nullptr) << name;
        for (bool on : {true, false, true}) {
            c.set(options, on);
            EXPECT_EQ(checked(c.identifier), on) << name << (on ? " on" : " off");
        }
    }
}

TEST_F(CheckRules, CursorInformationIsCheckedOnlyWithSomethingToWrite)
{
    Options::AnalyzerDisplayType& display = engine->options().analyzerDisplayType();
    display.writeCursorInfo = true;
    display.trackPitchOn2ndSpectrum = false;
    display.showFreqOn2ndSpectrum = false;
    display.showIntensityOn2ndSpectrum = false;
    EXPECT_FALSE(checked(L"ID_SPECTRUMCONTEXT_WRITECURSORINFO"));
    display.showIntensityOn2ndSpectrum = true;
    EXPECT_TRUE(checked(L"ID_SPECTRUMCONTEXT_WRITECURSORINFO"));
    display.writeCursorInfo = false;
    EXPECT_FALSE(checked(L"ID_SPECTRUMCONTEXT_WRITECURSORINFO"));
}

TEST_F(CheckRules, TheRecordButtonOfTheSoundGeneratorIsUncheckedWhileNotRecording)
{
    QAction* record = action(L"ID_SOUNDGENERATOR_RECORD");
    ASSERT_NE(record, nullptr);
    record->setCheckable(true);
    record->setChecked(true);
    EXPECT_FALSE(checked(L"ID_SOUNDGENERATOR_RECORD"));
}

TEST_F(CheckRules, EveryRuleNamesACommandWithAnActionAndNoCommandTwice)
{
    std::set<int> seen;
    for (const WindowCheckRules::Rule& rule : WindowCheckRules::rules()) {
        const int command = commandIndexOf(rule.identifier);
        EXPECT_NE(window->actionById(command), nullptr) << QString::fromWCharArray(rule.identifier).toStdString();
        EXPECT_TRUE(seen.insert(command).second) << QString::fromWCharArray(rule.identifier).toStdString();
    }
}

TEST_F(CheckRules, OrientationIconsFollowTheSettingAndCarryTheLtasMarkerAlong)
{
    const IconStrip& strip = iconStrip(4);
    Options::WindowLayout& layout = engine->options().windowLayout;
    layout.spectrogramFrequencyVertical = true;
    layout.spectrumFrequencyVertical = true;
    window->updateActions();
    EXPECT_EQ(iconImage(L"ID_TOOLBAR_ANALYZER_SPECTROGRAM"), drawn(iconTile(strip, 0)));
    EXPECT_EQ(iconImage(L"ID_TOOLBAR_ANALYZER_SPECTRUM"), drawn(iconTile(strip, 1)));
    EXPECT_EQ(iconImage(L"ID_MARKER_SET_LTAS"), drawn(iconTile(strip, 19)));

    layout.spectrogramFrequencyVertical = false;
    layout.spectrumFrequencyVertical = false;
    window->updateActions();
    EXPECT_EQ(iconImage(L"ID_TOOLBAR_ANALYZER_SPECTROGRAM"), drawn(iconTile(strip, 14)));
    EXPECT_EQ(iconImage(L"ID_TOOLBAR_ANALYZER_SPECTRUM"), drawn(iconTile(strip, 15)));
    EXPECT_EQ(iconImage(L"ID_MARKER_SET_LTAS"), drawn(iconTile(strip, 18)));

    layout.spectrumFrequencyVertical = true;
    window->updateActions();
    EXPECT_EQ(iconImage(L"ID_TOOLBAR_ANALYZER_SPECTROGRAM"), drawn(iconTile(strip, 14)));
    EXPECT_EQ(iconImage(L"ID_TOOLBAR_ANALYZER_SPECTRUM"), drawn(iconTile(strip, 1)));
    EXPECT_EQ(iconImage(L"ID_MARKER_SET_LTAS"), drawn(iconTile(strip, 19)));
}

TEST_F(CheckRules, EveryActionOfTheIconTableShowsItsTile)
{
    for (const ActionIcons::Entry& entry : ActionIcons::table()) {
        const std::string name = QString::fromWCharArray(entry.identifier).toStdString();
        QAction* a = action(entry.identifier);
        ASSERT_NE(a, nullptr) << name;
        const QIcon tile = iconTile(iconStrip(entry.strip), entry.tile);
        ASSERT_FALSE(tile.isNull()) << name << ": strip " << entry.strip << " has no tile " << entry.tile;
        EXPECT_EQ(drawn(a->icon()), drawn(tile)) << name;
    }
}

TEST_F(CheckRules, PianoAndStaffViewMarksAskTheCurrentDisplayMode)
{
    // The program's display modes, for this test only.
    struct Restore
    {
        const Options::DisplayModeProvider* before = Options::DisplayModeProvider::installed();
        ~Restore() { Options::DisplayModeProvider::install(before); }
    } restore;
    AnalyzerDisplayModes::installProvider();
    Options::BrisantoGraphOptions& options = engine->options();
    options.analyzerDisplayMode = 2;
    const AnalyzerDisplayMode* mode = options.displayMode();
    ASSERT_NE(mode, nullptr);
    struct Case
    {
        const wchar_t* identifier;
        uint32_t bit;
        bool (AnalyzerDisplayMode::*shown)(const Options::WindowLayout&) const;
    };
    const Case cases[] = {
        {L"ID_VIEW_PIANO", Options::WindowLayout::PianoBit, &AnalyzerDisplayMode::isPianoVisible},
        {L"ID_VIEW_AMBITUSVIEW", Options::WindowLayout::StaffViewBit, &AnalyzerDisplayMode::isStaffViewVisible},
    };
    for (const Case& c : cases) {
        for (bool on : {true, false}) {
            options.windowLayout.setVisibilityBit(c.bit, on);
            const bool expected = (mode->*c.shown)(options.windowLayout);
            EXPECT_EQ(expected, on) << "the spectrogram mode shows what its bit says";
            EXPECT_EQ(checked(c.identifier), expected) << QString::fromWCharArray(c.identifier).toStdString();
        }
    }
}

TEST_F(CheckRules, ShowAllMarkersSaysWhatItWillDoAndIsNoCheckMark)
{
    SearchHistoryData& search = engine->options().searchHistory();
    QAction* showAll = action(L"ID_MARKERS_SHOWALLMARKERS");
    ASSERT_NE(showAll, nullptr);
    struct Case
    {
        uint32_t types;
        const char* text;
    };
    const Case cases[] = {{7u, "Hide all markers"}, {2u, "Hide all markers"}, {0u, "Show all markers"},
                          {4u, "Hide all markers"}, {8u, "Show all markers"}};
    for (const Case& c : cases) {
        search.types = c.types;
        window->updateActions();
        EXPECT_EQ(showAll->text(), QString::fromLatin1(c.text)) << "kinds " << c.types;
        EXPECT_FALSE(showAll->isCheckable()) << "kinds " << c.types;
        // Beside it the point kind keeps its own mark.
        EXPECT_EQ(action(L"ID_MARKERTYPE_POINT")->isChecked(), (c.types & 2u) != 0) << "kinds " << c.types;
    }
}
