// The check marks that follow a setting, read through the window's update pass, the orientation
// icons of the spectrogram and spectrum buttons, and the pictures of the command actions.
#include "../core/AppTestSupport.h"

#include "app/window/ActionIcons.h"
#include "app/window/WindowCheckRules.h"

#include "options/AnalyzerDisplayMode.h"
#include "options/AnalyzerDisplayType.h"
#include "views/AnalyzerDisplayModes.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/CommandIds.h"
#include "options/CommandRoutes.h"
#include "options/EggVibratoSettings.h"
#include "options/SearchHistoryData.h"
#include "options/WindowLayout.h"
#include "widgets/IconTiles.h"

#include <QAction>
#include <QImage>

#include <functional>
#include <vector>

namespace CheckRulesTestDetail {

using Options::BrisantoGraphOptions;
using Options::WindowLayout;

class CheckFixture : public AppTest::WindowFixture
{
protected:
    QAction* action(int command) { return window->actionById(command); }
    QAction* action(const wchar_t* identifier) { return action(commandIndexOf(identifier)); }
    static std::string name(int command) { return QString::fromStdWString(commandIdName(command)).toStdString(); }
    bool checked(int command)
    {
        window->updateActions();
        QAction* a = action(command);
        return a && a->isCheckable() && a->isChecked();
    }
    // What an icon draws: action icons decode their strip lazily, so they are other QIcon objects
    // than the tiles they show.
    static QImage drawn(const QIcon& icon) { return icon.pixmap(QSize(64, 64)).toImage(); }
    QImage iconImage(int command) { return drawn(action(command)->icon()); }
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
        int command;
        std::function<void(BrisantoGraphOptions&, bool)> set;
    };
    const Case cases[] = {
        {Commands::MarkerSyncLtas, [](BrisantoGraphOptions& o, bool on) { o.syncLTASwithSelection = on; }},
        {Commands::MarkertypeAuto, markerKind(4)},
        {Commands::MarkertypePoint, markerKind(2)},
        {Commands::MarkertypeRange, markerKind(1)},
        {Commands::MarkersShowmarkersonspectrogram, bit(0x20000)},
        {Commands::MarkersShowmarkersontimeline, bit(0x40000)},
        {Commands::RulersSyncAllWindows, [](BrisantoGraphOptions& o, bool on) { o.syncRulersAcrossWindows = on; }},
        {Commands::SlidersPianoSetsSlider, [](BrisantoGraphOptions& o, bool on) { o.pianoSetsActiveSlider = on; }},
        {Commands::ViewVibrato, bit(0x8000000)},
        {Commands::ViewShorttermaudio, bit(0x2000)},
        {Commands::ViewEggHistory, bit(0x10000)},
        {Commands::ViewSecondarytimescales, bit(0x10)},
        {Commands::ViewColorlegend, bit(0x10000000)},
        {Commands::ViewTimelineAmplitudescale, bit(0x8000)},
        {Commands::ViewFullscreen, [](BrisantoGraphOptions& o, bool on) { o.windowLayout.fullScreen = on; }},
        {Commands::ScaleVerticalSpectrogram,
         [](BrisantoGraphOptions& o, bool on) { o.windowLayout.spectrogramFrequencyVertical = on; }},
        {Commands::ScaleHorizontalSpectrogram,
         [](BrisantoGraphOptions& o, bool on) { o.windowLayout.spectrogramFrequencyVertical = !on; }},
        {Commands::ScaleVerticalSpectrum,
         [](BrisantoGraphOptions& o, bool on) { o.windowLayout.spectrumFrequencyVertical = on; }},
        {Commands::ScaleHorizontalSpectrum,
         [](BrisantoGraphOptions& o, bool on) { o.windowLayout.spectrumFrequencyVertical = !on; }},
        {Commands::ToolbarAnalyzerSpectrogram,
         [](BrisantoGraphOptions& o, bool on) { o.analyzerDisplayMode = on ? 2u : 1u; }},
        {Commands::ToolbarAnalyzerSpectrum,
         [](BrisantoGraphOptions& o, bool on) { o.analyzerDisplayMode = on ? 3u : 2u; }},
        {Commands::DisplayMeanPitch,
         [](BrisantoGraphOptions& o, bool on) { o.analyzerDisplayType().showMeanPitchLine = on; }},
        {Commands::DisplayResonanceCurve,
         [](BrisantoGraphOptions& o, bool on) { o.analyzerDisplayType().resonanceCurve = on; }},
        {Commands::VowelchartcontextDisplayResonanceCurve,
         [](BrisantoGraphOptions& o, bool on) { o.analyzerDisplayType().resonanceCurve = on; }},
        {Commands::DisplaySmoothedSpectrum,
         [](BrisantoGraphOptions& o, bool on) { o.analyzerDisplayType().displaySmoothedCurve = on; }},
        {Commands::DisplaySmoothedAverageSpectra,
         [](BrisantoGraphOptions& o, bool on) { o.analyzerDisplayType().displaySmoothedAverageSpectra = on; }},
        {Commands::DisplayUnfilteredSpectrum,
         [](BrisantoGraphOptions& o, bool on) { o.analyzerDisplayType().unfilteredSpectrum = on; }},
        {Commands::DisplaySpectrogramPeaks,
         [](BrisantoGraphOptions& o, bool on) { o.analyzerDisplayType().displaySpectrogramPeaks = on; }},
        {Commands::DisplaySpectrogramGeneratorResonances,
         [](BrisantoGraphOptions& o, bool on) { o.analyzerDisplayType().displaySpectrogramGeneratorResonances = on; }},
        {Commands::ShowCurrentNote,
         [](BrisantoGraphOptions& o, bool on) { o.analyzerDisplayType().trackPitchNoteDispatch = on; }},
        {Commands::SpectrumcontextLabelharmonics,
         [](BrisantoGraphOptions& o, bool on) { o.analyzerDisplayType().harmonicsLabel = on; }},
        {Commands::EggDisplayAudio, [](BrisantoGraphOptions& o, bool on) { o.eggDisplay.displayShortTermAudio = on; }},
        {Commands::EggDisplayDAudio,
         [](BrisantoGraphOptions& o, bool on) { o.eggDisplay.displayShortTermDAudio = on; }},
        {Commands::EggDisplayEgg, [](BrisantoGraphOptions& o, bool on) { o.eggDisplay.displayShortTermEgg = on; }},
        {Commands::EggDisplayDEgg, [](BrisantoGraphOptions& o, bool on) { o.eggDisplay.displayShortTermDEgg = on; }},
        {Commands::EggCqUseDeggPeaks, [](BrisantoGraphOptions& o, bool on) { o.eggOptions.useDEGGPeaks = on; }},
        {Commands::EggHistoryCq, [](BrisantoGraphOptions& o, bool on) { o.eggDisplay.eggHistoryShowCQ = on; }},
        {Commands::EggHistoryDeggMax, [](BrisantoGraphOptions& o, bool on) { o.eggDisplay.eggHistoryShowMax = on; }},
        {Commands::EggHistoryDeggMin, [](BrisantoGraphOptions& o, bool on) { o.eggDisplay.eggHistoryShowMin = on; }},
        {Commands::EggHistoryEggWavegram,
         [](BrisantoGraphOptions& o, bool on) { o.eggDisplay.eggHistoryShowWavegram = on; }},
        {Commands::EggHistoryDeggWavegram,
         [](BrisantoGraphOptions& o, bool on) { o.eggDisplay.eggHistoryShowDEggWavegram = on; }},
        {Commands::VowelchartcontextLogarithmic, [](BrisantoGraphOptions& o, bool on) { o.vowelChartIsLog = on; }},
        {Commands::VowelchartcontextShowresonancematrix,
         [](BrisantoGraphOptions& o, bool on) { o.vowelChartShowResonanceMatrix = on; }},
        {Commands::VowelchartcontextShowharmonicvowels,
         [](BrisantoGraphOptions& o, bool on) { o.vowelChartHarmonicVowels = on; }},
    };
    BrisantoGraphOptions& options = engine->options();
    for (const Case& c : cases) {
        ASSERT_NE(action(c.command), nullptr) << name(c.command);
        for (bool on : {true, false, true}) {
            c.set(options, on);
            EXPECT_EQ(checked(c.command), on) << name(c.command) << (on ? " on" : " off");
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
    EXPECT_FALSE(checked(Commands::SpectrumcontextWritecursorinfo));
    display.showIntensityOn2ndSpectrum = true;
    EXPECT_TRUE(checked(Commands::SpectrumcontextWritecursorinfo));
    display.writeCursorInfo = false;
    EXPECT_FALSE(checked(Commands::SpectrumcontextWritecursorinfo));
}

TEST_F(CheckRules, TheRecordButtonOfTheSoundGeneratorIsUncheckedWhileNotRecording)
{
    QAction* record = action(Commands::SoundgeneratorRecord);
    ASSERT_NE(record, nullptr);
    record->setCheckable(true);
    record->setChecked(true);
    EXPECT_FALSE(checked(Commands::SoundgeneratorRecord));
}

TEST_F(CheckRules, EveryToggleOfTheRowsIsCheckableAfterAnUpdatePass)
{
    std::vector<int> toggles;
#define QD_TOGGLE(index, Name, identifier) toggles.push_back(index);
    QD_WINDOW_TOGGLES(QD_TOGGLE)
    QD_DISPLAY_TOGGLES(QD_TOGGLE)
#undef QD_TOGGLE
    ASSERT_FALSE(toggles.empty());
    window->updateActions();
    for (int command : toggles) {
        QAction* a = action(command);
        ASSERT_NE(a, nullptr) << name(command);
        EXPECT_TRUE(a->isCheckable()) << name(command);
    }
}

TEST_F(CheckRules, OrientationIconsFollowTheSettingAndCarryTheLtasMarkerAlong)
{
    const IconStrip& strip = iconStrip(4);
    Options::WindowLayout& layout = engine->options().windowLayout;
    layout.spectrogramFrequencyVertical = true;
    layout.spectrumFrequencyVertical = true;
    window->updateActions();
    EXPECT_EQ(iconImage(Commands::ToolbarAnalyzerSpectrogram), drawn(iconTile(strip, 0)));
    EXPECT_EQ(iconImage(Commands::ToolbarAnalyzerSpectrum), drawn(iconTile(strip, 1)));
    EXPECT_EQ(iconImage(Commands::MarkerSetLtas), drawn(iconTile(strip, 19)));

    layout.spectrogramFrequencyVertical = false;
    layout.spectrumFrequencyVertical = false;
    window->updateActions();
    EXPECT_EQ(iconImage(Commands::ToolbarAnalyzerSpectrogram), drawn(iconTile(strip, 14)));
    EXPECT_EQ(iconImage(Commands::ToolbarAnalyzerSpectrum), drawn(iconTile(strip, 15)));
    EXPECT_EQ(iconImage(Commands::MarkerSetLtas), drawn(iconTile(strip, 18)));

    layout.spectrumFrequencyVertical = true;
    window->updateActions();
    EXPECT_EQ(iconImage(Commands::ToolbarAnalyzerSpectrogram), drawn(iconTile(strip, 14)));
    EXPECT_EQ(iconImage(Commands::ToolbarAnalyzerSpectrum), drawn(iconTile(strip, 1)));
    EXPECT_EQ(iconImage(Commands::MarkerSetLtas), drawn(iconTile(strip, 19)));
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
        int command;
        uint32_t bit;
        bool (AnalyzerDisplayMode::*shown)(const Options::WindowLayout&) const;
    };
    const Case cases[] = {
        {Commands::ViewPiano, Options::WindowLayout::PianoBit, &AnalyzerDisplayMode::isPianoVisible},
        {Commands::ViewAmbitusview, Options::WindowLayout::StaffViewBit, &AnalyzerDisplayMode::isStaffViewVisible},
    };
    for (const Case& c : cases) {
        for (bool on : {true, false}) {
            options.windowLayout.setVisibilityBit(c.bit, on);
            const bool expected = (mode->*c.shown)(options.windowLayout);
            EXPECT_EQ(expected, on) << "the spectrogram mode shows what its bit says";
            EXPECT_EQ(checked(c.command), expected) << name(c.command);
        }
    }
}

TEST_F(CheckRules, ShowAllMarkersSaysWhatItWillDoAndIsNoCheckMark)
{
    SearchHistoryData& search = engine->options().searchHistory();
    QAction* showAll = action(Commands::MarkersShowallmarkers);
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
        EXPECT_EQ(action(Commands::MarkertypePoint)->isChecked(), (c.types & 2u) != 0) << "kinds " << c.types;
    }
}
