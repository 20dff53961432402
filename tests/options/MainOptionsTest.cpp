#include "options-gui/BrisantoGraphOptions.h"

#include "OptionsTestSupport.h"
#include "options/AnalyzerDisplayType.h"
#include "options/AuxWindowLayout.h"
#include "options-gui/ColorGradient.h"
#include "options/ExpansionState.h"
#include "options/ResonanceNode.h"
#include "options/SearchHistoryData.h"

#include <gtest/gtest.h>

using Options::BrisantoGraphOptions;
using OptionsTest::Attributes;
using OptionsTest::OverlayScope;
using OptionsTest::ParsedElement;
using OptionsTest::Written;

namespace {

// Every attribute in the order of the XML form, none at its default.
const Attributes AllOptionAttributes = {
    {L"analyzerDisplayMode", L"1"},
    {L"drawAmbitus", L"false"},
    {L"drawTransparentSliders", L"true"},
    {L"sliderTransparencyValue", L"87"},
    {L"ambitusViewTransparency", L"87"},
    {L"snapMode", L"3"},
    {L"remoteControlSingleSlider", L"true"},
    {L"pianoSetsActiveSlider", L"false"},
    {L"drawTempered", L"false"},
    {L"drawDecibelLines", L"11.5"},
    {L"minSelectionSizePx", L"10"},
    {L"toolbarIconSize", L"9"},
    {L"toolbarsFloatable", L"true"},
    {L"showContextMenuTitles", L"false"},
    {L"enableSoundGeneratorTransparency", L"true"},
    {L"soundGeneratorTransparency", L"57"},
    {L"soundGeneratorScaleFactor", L"2.27"},
    {L"loopSelection", L"false"},
    {L"loopEntireFile", L"false"},
    {L"startPlaybackOnGenerate", L"false"},
    {L"fadeInOutTimeMs2", L"57"},
    {L"disableSleepWhileRecording", L"false"},
    {L"initialTimeRangeSeconds", L"20"},
    {L"fixedTimelineRangeSeconds", L"1.5"},
    {L"initialNumSliders", L"7"},
    {L"playSlidersInStereo", L"false"},
    {L"useCurrentPeakAsColorMapTop", L"false"},
    {L"showOscilloscopeWhileRecording", L"false"},
    {L"scrollType", L"1"},
    {L"lastOptionsPage", L"7"},
    {L"optionsPageExpansion", L"7"},
    {L"activeRecordingSettingsTab", L"7"},
    {L"activeColorSchemeTab", L"7"},
    {L"activeAnalyzerViewTab", L"7"},
    {L"activeToneGeneratorTab", L"7"},
    {L"activeAnalysisViewTab", L"7"},
    {L"analysisViewUpdatesPerSecond", L"17"},
    {L"analysisViewShowFullSpectrumRange", L"7"},
    {L"enableBalloonHelp", L"false"},
    {L"baloonHelpInMainWindow", L"false"},
    {L"logLevel", L"5"},
    {L"measurePerformance", L"true"},
    {L"hideKeysThatDontFit", L"8"},
    {L"reopenLastSession", L"false"},
    {L"numCachedConvertedFiles", L"32"},
    {L"enableLevelMeter", L"false"},
    {L"levelMeterRange", L"55"},
    {L"levelMeterUpdateFreq", L"5"},
    {L"levelPeakHistorySecs", L"9"},
    {L"maxAmplitude", L"2.5"},
    {L"normalizeToDB", L"1.0"},
    {L"normalizeStereoSeparately", L"true"},
    {L"dbFloor", L"-58.5"},
    {L"dbRange", L"56.5"},
    {L"showAdvancedAnalyzerSettings", L"true"},
    {L"showAdvancedRecordingSettings", L"true"},
    {L"lockSelection2", L"false"},
    {L"enableHoverCursor", L"true"},
    {L"enableHoverSpectrum", L"true"},
    {L"syncLTASwithSelection", L"true"},
    {L"showFrequencyCursor", L"false"},
    {L"showPlaybackCursor", L"false"},
    {L"showTimeCursor", L"false"},
    {L"showTimeRangeCrosshair", L"true"},
    {L"showIntensityCursor", L"false"},
    {L"autoCheckUpdates", L"false"},
    {L"useVideo", L"false"},
    {L"numUndoSteps", L"57"},
    {L"defaultFileFormat", L"4"},
    {L"mp3PresetMode", L"0"},
    {L"oggQuality", L"2.1"},
    {L"midiExport", L"0"},
    {L"midiExportRoundToPianoNotes", L"true"},
    {L"showExportedFilesInExplorer", L"false"},
    {L"insertSilenceLength", L"11.5"},
    {L"insertSilenceAfterTake", L"1.5"},
    {L"clearRecordingTimeS", L"7"},
    {L"autoStartRecording", L"true"},
    {L"closeFilesWithoutConfirmation", L"true"},
    {L"autoPasteWeblinks", L"true"},
    {L"defaultRecordingFolder", L"/home/user/Recordings"},
    {L"lameDllPath", L"/opt/lame.so"},
    {L"vowelChartF1Min", L"201.5"},
    {L"vowelChartF1Max", L"1201.5"},
    {L"vowelChartF2Min", L"401.5"},
    {L"vowelChartF2Max", L"3001.5"},
    {L"vowelChartIsLog", L"false"},
    {L"vowelChartControlRulers", L"false"},
    {L"vowelChartControlFilters", L"true"},
    {L"vowelChartShowResonanceMatrix", L"false"},
    {L"vowelChartHarmonicVowels", L"true"},
    {L"vowelChartShowNoteNames", L"false"},
    {L"vowelChartPlayVowels", L"false"},
    {L"vowelChartShowControlPanel", L"false"},
    {L"vowelChartPlayFundamental", L"76.5"},
    {L"vowelChartProfile", L"Steady tone"},
    {L"syncRulersAcrossWindows", L"false"},
    {L"playSignalWhileRecording", L"true"},
    {L"signalFrequency", L"16.5"},
    {L"signalPhaseRatio", L"2.0"},
};

const wchar_t* const FormantNodeText =
    L"<DefaultFormantNode timeFraction=\"0.0\" smoothness=\"20.0\" duration=\"0.0\" color=\"0\">"
    L"<Filters><Filter enabled=\"true\" frequency=\"800.0\" bandwidth=\"80.0\" gain=\"1.0\"/>"
    L"<Filter enabled=\"false\" frequency=\"5000.0\" bandwidth=\"50.0\" gain=\"1.0\"/></Filters>"
    L"</DefaultFormantNode>";

void readOptions(BrisantoGraphOptions& options, const Attributes& attributes, bool overlay, const std::wstring& inner = L"")
{
    ParsedElement element(OptionsTest::elementText(L"Options", attributes, inner));
    OverlayScope scope(overlay);
    options.readFromNode(element.get());
}

TEST(MainOptions, WriteReadRoundTripKeepsEveryFieldInOrder)
{
    BrisantoGraphOptions options;
    readOptions(options, AllOptionAttributes, false, FormantNodeText);
    Written written(options);
    EXPECT_EQ(written.attributes(), AllOptionAttributes);
    const AdvXMLParser::Element* node = written->findChildElement(L"DefaultFormantNode");
    ASSERT_FALSE(node->isNull());
    EXPECT_EQ(written->childCount(), 1u);
    EXPECT_EQ(node->findChildElement(L"Filters")->childCount(), 2u);

    BrisantoGraphOptions fresh;
    fresh.readFromNode(written.get());
    EXPECT_EQ(Written(fresh).text(), written.text());
    EXPECT_EQ(fresh.defaultRecordingFolder, QStringLiteral("/home/user/Recordings"));
    EXPECT_EQ(fresh.lameDllPath, L"/opt/lame.so");
    EXPECT_EQ(fresh.soundGeneratorScaleFactor, 2.27);
}

TEST(MainOptions, OverlayWithoutAttributesChangesNothing)
{
    BrisantoGraphOptions options;
    readOptions(options, AllOptionAttributes, false, FormantNodeText);
    const std::wstring before = Written(options).text();
    readOptions(options, {}, true);
    EXPECT_EQ(Written(options).text(), before);

    // Without the overlay the same empty element restores the defaults.
    readOptions(options, {}, false);
    BrisantoGraphOptions defaults;
    defaults.mp3PresetMode = 3; // an absent "mp3PresetMode" reads as 3, setDefaults gives 2
    defaults.vowelChartProfile = L"Steady tone"; // kept by setDefaults
    defaults.lameDllPath = L"/opt/lame.so";
    defaults.setDefaultFormantNode(options.defaultFormantNode()); // the node is not reset by an absent child
    EXPECT_EQ(Written(options).text(), Written(defaults).text());
}

struct OptionReadCase
{
    const char* what;
    Attributes attributes;
    bool overlay;
    const wchar_t* field;
    const wchar_t* expected;
};

TEST(MainOptions, FallbacksForAbsentEmptyOutOfRangeAndMalformedValues)
{
    // Each case starts from a record that read every attribute (mode 1, snap 3, log 5 ...), then
    // reads its own element and checks one attribute in the written form.
    const OptionReadCase cases[] = {
        {"display mode 7", {{L"analyzerDisplayMode", L"7"}}, true, L"analyzerDisplayMode", L"2"},
        {"display mode empty keeps", {{L"analyzerDisplayMode", L""}}, true, L"analyzerDisplayMode", L"1"},
        {"display mode absent", {}, false, L"analyzerDisplayMode", L"2"},
        {"snap mode 4", {{L"snapMode", L"4"}}, true, L"snapMode", L"2"},
        {"snap mode -1", {{L"snapMode", L"-1"}}, true, L"snapMode", L"2"},
        {"snap mode empty keeps", {{L"snapMode", L""}}, true, L"snapMode", L"3"},
        {"snap mode malformed", {{L"snapMode", L"x"}}, true, L"snapMode", L"0"},
        {"scroll type 2", {{L"scrollType", L"2"}}, true, L"scrollType", L"0"},
        {"log level 9", {{L"logLevel", L"9"}}, true, L"logLevel", L"3"},
        {"log level absent", {}, false, L"logLevel", L"3"},
        {"file format 5", {{L"defaultFileFormat", L"5"}}, true, L"defaultFileFormat", L"1"},
        {"mp3 preset absent", {}, false, L"mp3PresetMode", L"3"},
        {"mp3 preset 5", {{L"mp3PresetMode", L"5"}}, true, L"mp3PresetMode", L"3"},
        {"mp3 preset absent under the overlay", {}, true, L"mp3PresetMode", L"0"},
        {"midi export 2", {{L"midiExport", L"2"}}, true, L"midiExport", L"1"},
        {"level meter 30", {{L"levelMeterUpdateFreq", L"30"}}, true, L"levelMeterUpdateFreq", L"10"},
        {"level meter 0", {{L"levelMeterUpdateFreq", L"0"}}, true, L"levelMeterUpdateFreq", L"1"},
        {"level meter absent keeps", {}, true, L"levelMeterUpdateFreq", L"5"},
        {"initial range 0", {{L"initialTimeRangeSeconds", L"0"}}, true, L"initialTimeRangeSeconds", L"1"},
        {"initial range -5", {{L"initialTimeRangeSeconds", L"-5"}}, true, L"initialTimeRangeSeconds", L"1"},
        {"plain int empty reads 0", {{L"numUndoSteps", L""}}, true, L"numUndoSteps", L"0"},
        {"plain int malformed", {{L"numUndoSteps", L"many"}}, true, L"numUndoSteps", L"0"},
        {"plain double malformed", {{L"dbFloor", L"low"}}, true, L"dbFloor", L"0.0"},
        {"undo steps huge", {{L"numUndoSteps", L"2000000000"}}, true, L"numUndoSteps", L"10000"},
        {"undo steps negative", {{L"numUndoSteps", L"-4"}}, true, L"numUndoSteps", L"0"},
        {"undo steps in range", {{L"numUndoSteps", L"120"}}, true, L"numUndoSteps", L"120"},
        {"sliders beyond those in use", {{L"initialNumSliders", L"100000"}}, true, L"initialNumSliders", L"16"},
        {"sliders negative", {{L"initialNumSliders", L"-1"}}, true, L"initialNumSliders", L"0"},
        {"sliders in range", {{L"initialNumSliders", L"7"}}, true, L"initialNumSliders", L"7"},
        {"cached files huge", {{L"numCachedConvertedFiles", L"99999999"}}, true, L"numCachedConvertedFiles", L"1000"},
        {"cached files negative", {{L"numCachedConvertedFiles", L"-25"}}, true, L"numCachedConvertedFiles", L"0"},
        {"bool other than true", {{L"drawAmbitus", L"TRUE"}}, true, L"drawAmbitus", L"false"},
        {"profile name empty keeps", {{L"vowelChartProfile", L""}}, true, L"vowelChartProfile", L"Steady tone"},
        {"folder empty keeps", {{L"defaultRecordingFolder", L""}}, true, L"defaultRecordingFolder", L"/home/user/Recordings"},
        {"folder absent without overlay clears", {}, false, L"defaultRecordingFolder", L""},
        {"lame path absent keeps", {}, false, L"lameDllPath", L"/opt/lame.so"},
        {"unknown attributes ignored", {{L"useSharpAccidental", L"true"}, {L"mouseMode", L"3"}}, true, L"snapMode", L"3"},
    };
    for (const OptionReadCase& c : cases) {
        BrisantoGraphOptions options;
        readOptions(options, AllOptionAttributes, false);
        readOptions(options, c.attributes, c.overlay);
        EXPECT_EQ(Written(options).value(c.field), c.expected) << c.what;
    }
}

TEST(MainOptions, DisplayModeRuleAfterReading)
{
    BrisantoGraphOptions options;
    options.analyzerDisplayType().displaySpectrogram = false;
    options.analyzerDisplayType().displayPitch = 1;
    readOptions(options, {{L"analyzerDisplayMode", L"0"}}, true);
    EXPECT_EQ(options.analyzerDisplayMode, 2u);
    EXPECT_TRUE(options.analyzerDisplayType().displaySpectrogram);

    BrisantoGraphOptions withPitch;
    withPitch.analyzerDisplayType().displaySpectrogram = false;
    withPitch.analyzerDisplayType().displayPitch = 2; // pitch on the spectrogram is content enough
    readOptions(withPitch, {{L"analyzerDisplayMode", L"0"}}, true);
    EXPECT_EQ(withPitch.analyzerDisplayMode, 2u);
    EXPECT_FALSE(withPitch.analyzerDisplayType().displaySpectrogram);

    BrisantoGraphOptions outOfRange;
    outOfRange.analyzerDisplayType().displaySpectrogram = false;
    outOfRange.analyzerDisplayType().displayPitch = 0;
    readOptions(outOfRange, {{L"analyzerDisplayMode", L"7"}}, true);
    EXPECT_EQ(outOfRange.analyzerDisplayMode, 2u);
    EXPECT_FALSE(outOfRange.analyzerDisplayType().displaySpectrogram); // the rule had nothing to do
}

TEST(MainOptions, SafeModeWinsOverTheDocument)
{
    BrisantoGraphOptions options;
    options.setSafeMode(true);
    EXPECT_FALSE(options.reopenLastSession);
    readOptions(options, {{L"reopenLastSession", L"true"}, {L"enableLevelMeter", L"true"}, {L"autoCheckUpdates", L"true"}, {L"autoStartRecording", L"true"}}, false);
    EXPECT_FALSE(options.reopenLastSession);
    EXPECT_FALSE(options.enableLevelMeter);
    EXPECT_FALSE(options.autoCheckUpdates);
    EXPECT_FALSE(options.autoStartRecording);
    options.setDefaults(false);
    EXPECT_FALSE(options.reopenLastSession);
    EXPECT_TRUE(options.safeMode());
}

// Safe mode is for the run only: what is written is what was read, also after an overlay read
// that does not name the forced options.
TEST(MainOptions, SafeModeWritesTheStoredValuesNotTheForcedOnes)
{
    BrisantoGraphOptions options;
    readOptions(options, {{L"reopenLastSession", L"true"}, {L"enableLevelMeter", L"true"}, {L"autoCheckUpdates", L"false"}, {L"autoStartRecording", L"true"}}, false);
    options.setSafeMode(true);
    options.setSafeMode(true);
    readOptions(options, {{L"drawAmbitus", L"true"}}, true);
    EXPECT_FALSE(options.reopenLastSession);
    EXPECT_FALSE(options.autoStartRecording);
    const std::wstring written = OptionsTest::Written(options).text();
    for (const wchar_t* attribute : {L"reopenLastSession=\"true\"", L"enableLevelMeter=\"true\"",
                                     L"autoCheckUpdates=\"false\"", L"autoStartRecording=\"true\""})
        EXPECT_NE(written.find(attribute), std::wstring::npos) << QString::fromStdWString(attribute).toStdString();
    EXPECT_FALSE(options.reopenLastSession) << "writing leaves the run's values forced";
    EXPECT_FALSE(options.enableLevelMeter);

    BrisantoGraphOptions normal;
    readOptions(normal, {{L"reopenLastSession", L"false"}}, false);
    EXPECT_NE(OptionsTest::Written(normal).text().find(L"reopenLastSession=\"false\""), std::wstring::npos);
}

TEST(MainOptions, DefaultFormantNodeReading)
{
    BrisantoGraphOptions options;
    readOptions(options, {}, false, FormantNodeText);
    EXPECT_EQ(options.factoryFormantNode().filters().size(), 2u);
    EXPECT_EQ(options.defaultFormantNode().filters().size(), 2u);

    // The user's node goes to the default node only; the factory node keeps the defaults'.
    readOptions(options, {}, true, L"<DefaultFormantNode><Filters><Filter frequency=\"300\"/></Filters></DefaultFormantNode>");
    EXPECT_EQ(options.factoryFormantNode().filters().size(), 2u);
    ASSERT_EQ(options.defaultFormantNode().filters().size(), 1u);

    // Missing or empty: both stay.
    readOptions(options, {}, false, L"<DefaultFormantNode/>");
    readOptions(options, {}, false);
    EXPECT_EQ(options.defaultFormantNode().filters().size(), 1u);

    options.resetDefaultFormantNode();
    EXPECT_EQ(options.defaultFormantNode().filters().size(), 2u);
    ResonanceNode other;
    options.setDefaultFormantNode(other);
    EXPECT_TRUE(options.defaultFormantNode().filters().empty());
}

TEST(MainOptions, PaneToggles)
{
    struct Case
    {
        const char* what;
        uint32_t mode;
        void (BrisantoGraphOptions::*toggle)();
        uint32_t expectedMode;
    };
    const Case cases[] = {
        {"spectrum pane off from spectrum", 1, &BrisantoGraphOptions::toggleSpectrumPane, 2},
        {"spectrum pane off from both", 3, &BrisantoGraphOptions::toggleSpectrumPane, 2},
        {"spectrum pane on", 2, &BrisantoGraphOptions::toggleSpectrumPane, 3},
        {"spectrogram pane off from spectrogram", 2, &BrisantoGraphOptions::toggleSpectrogramPane, 1},
        {"spectrogram pane off from both", 3, &BrisantoGraphOptions::toggleSpectrogramPane, 1},
    };
    for (const Case& c : cases) {
        BrisantoGraphOptions options;
        options.analyzerDisplayMode = c.mode;
        Options::AnalyzerDisplayType& type = options.analyzerDisplayType();
        type.displaySpectrogram = type.displaySpectrum = type.displayAverageSpectrum = false;
        type.displayPitch = 0;
        (options.*c.toggle)();
        EXPECT_EQ(options.analyzerDisplayMode, c.expectedMode) << c.what;
        if (c.mode == 3) {
            EXPECT_FALSE(type.displaySpectrogram || type.displaySpectrum) << c.what; // a pane remained
        }
        // A pane left alone after the other was hidden gets content.
        if (c.mode != 3 && c.expectedMode == 2) {
            EXPECT_TRUE(type.displaySpectrogram) << c.what;
        }
        if (c.mode != 3 && c.expectedMode == 1) {
            EXPECT_TRUE(type.displaySpectrum) << c.what;
        }
    }
}

TEST(MainOptions, DisplayTogglesShowPanesThatGainContent)
{
    BrisantoGraphOptions options;
    options.analyzerDisplayMode = 2;
    options.analyzerDisplayType().displayPitch = 0;
    options.togglePitchOnSpectrum();
    EXPECT_EQ(options.analyzerDisplayType().displayPitch, 1u);
    EXPECT_EQ(options.analyzerDisplayMode, 3u);

    options.analyzerDisplayMode = 1;
    options.analyzerDisplayType().displaySpectrogram = true;
    options.toggleDisplaySpectrogram(); // turned off: nothing is hidden
    EXPECT_EQ(options.analyzerDisplayMode, 1u);
    options.toggleDisplaySpectrogram(); // turned on: the spectrogram pane shows
    EXPECT_EQ(options.analyzerDisplayMode, 3u);

    options.analyzerDisplayMode = 2;
    options.analyzerDisplayType().displayAverageSpectrum = false;
    options.toggleDisplayAverageSpectrum();
    EXPECT_EQ(options.analyzerDisplayMode, 3u);

    options.analyzerDisplayMode = 2;
    options.toggleUnfilteredSpectrum();
    options.toggleUnfilteredSpectrum();
    EXPECT_EQ(options.analyzerDisplayMode, 2u);

    options.analyzerDisplayMode = 1;
    options.analyzerDisplayType().displayPitch = 1;
    options.togglePitchOnSpectrogram();
    EXPECT_EQ(options.analyzerDisplayType().displayPitch, 3u);
    EXPECT_EQ(options.analyzerDisplayMode, 3u);

    options.setAnalyzerDisplayMode(0);
    EXPECT_EQ(options.analyzerDisplayMode, 2u);
}

class RecordingListener : public Options::OptionsChangeListener, public Options::OutputZoomListener,
                          public Options::AmplitudeChangeListener
{
public:
    void onOptionsChanged() override { calls += L"o"; }
    void onOutputZoomChanged() override { calls += L"z"; }
    void onFrequencyRangeChanged() override { calls += L"f"; }
    void onNormalizedSpectrumRangeChanged() override { calls += L"n"; }
    void onAmplitudeChanged() override { calls += L"a"; }
    std::wstring calls;
};

class FakeEngine : public Options::EngineOptionsAccess
{
public:
    explicit FakeEngine(BrisantoGraphOptions* record) : record(record) { install(this); }
    ~FakeEngine() override { install(nullptr); }
    BrisantoGraphOptions* engineOptions() override { return record; }
    BrisantoGraphOptions* record;
};

TEST(MainOptions, NotificationsReachEachListenerOnceInListOrder)
{
    BrisantoGraphOptions options;
    RecordingListener first;
    RecordingListener second;
    EXPECT_TRUE(options.optionsChangeListeners().empty()); // no engine: listeners register nowhere
    options.addOptionsChangeListener(&first);
    options.addOptionsChangeListener(&second);
    options.addOptionsChangeListener(&first);
    options.addOutputZoomListener(&first);
    options.addOutputZoomListener(&first);
    options.addAmplitudeChangeListener(&second);
    options.addAmplitudeChangeListener(&second);

    options.notifyOptionsChanged(&first);
    options.notifyOutputZoomChanged();
    options.notifyFrequencyRangeChanged();
    options.notifyNormalizedSpectrumRangeChanged();
    options.notifyAmplitudeChanged();
    EXPECT_EQ(first.calls, L"zfn");
    EXPECT_EQ(second.calls, L"oa");

    first.calls.clear();
    second.calls.clear();
    options.setSyncRulersAcrossWindows(options.syncRulersAcrossWindows);
    EXPECT_EQ(first.calls + second.calls, L"");
    options.setSyncRulersAcrossWindows(!options.syncRulersAcrossWindows);
    EXPECT_EQ(first.calls, L"o");
    EXPECT_EQ(second.calls, L"o");

    options.removeOptionsChangeListener(&first);
    options.removeOutputZoomListener(&first);
    options.removeAmplitudeChangeListener(&second);
    options.notifyOptionsChanged(nullptr);
    options.notifyOutputZoomChanged();
    options.notifyAmplitudeChanged();
    EXPECT_EQ(first.calls, L"o");
    EXPECT_EQ(second.calls, L"oo");
    options.removeOptionsChangeListener(&second);
}

TEST(MainOptions, OptionsChangeListenersRegisterWithTheEnginesRecord)
{
    BrisantoGraphOptions engineRecord;
    FakeEngine engine(&engineRecord);
    {
        RecordingListener listener;
        ASSERT_EQ(engineRecord.optionsChangeListeners().size(), 1u);
        EXPECT_EQ(engineRecord.optionsChangeListeners()[0], &listener);
        engineRecord.notifyOptionsChanged(nullptr);
        EXPECT_EQ(listener.calls, L"o");
    }
    EXPECT_TRUE(engineRecord.optionsChangeListeners().empty());
}

TEST(MainOptions, CurrentRecordRegistration)
{
    BrisantoGraphOptions& fallback = BrisantoGraphOptions::current();
    {
        BrisantoGraphOptions engineRecord(true);
        EXPECT_EQ(&BrisantoGraphOptions::current(), &engineRecord);
        BrisantoGraphOptions second(true); // one is registered already
        EXPECT_EQ(&BrisantoGraphOptions::current(), &engineRecord);
    }
    EXPECT_EQ(&BrisantoGraphOptions::current(), &fallback);
}

class FakeDisplayModes : public Options::DisplayModeProvider
{
public:
    const AnalyzerDisplayMode* displayModeFor(int mode) const override
    {
        return reinterpret_cast<const AnalyzerDisplayMode*>(&marks[(mode >= 1 && mode <= 3) ? mode : 0]);
    }
    int marks[4] = {};
};

TEST(MainOptions, DisplayModeComesFromTheInstalledProvider)
{
    BrisantoGraphOptions options;
    options.analyzerDisplayMode = 3;
    EXPECT_EQ(options.displayMode(), nullptr); // until the views install their strategies
    FakeDisplayModes modes;
    Options::DisplayModeProvider::install(&modes);
    EXPECT_EQ(options.displayMode(), modes.displayModeFor(3));
    options.analyzerDisplayMode = 1;
    EXPECT_EQ(options.displayMode(), modes.displayModeFor(1));
    Options::DisplayModeProvider::install(nullptr);
}

TEST(MainOptions, SnapModesAndSmallRules)
{
    const uint32_t inverted[4] = {2, 3, 0, 1};
    const uint32_t lowBit[4] = {0, 3, 0, 3};
    BrisantoGraphOptions options;
    for (uint32_t mode = 0; mode < 4; ++mode) {
        options.snapMode = mode;
        EXPECT_EQ(options.effectiveSnapMode(false), mode);
        EXPECT_EQ(options.effectiveSnapMode(true), inverted[mode]);
        options.toggleSnapBit();
        EXPECT_EQ(options.snapMode, inverted[mode]);
        options.snapMode = mode;
        options.copySnapLowBit();
        EXPECT_EQ(options.snapMode, lowBit[mode]);
    }
    options.snapMode = 9;
    EXPECT_EQ(options.effectiveSnapMode(true), 0u);

    const int counts[] = {16, 3, 4, 0, 1, 2, 8};
    const int indices[] = {5, 5, 3, 0, 1, 2, 4};
    for (std::size_t i = 0; i < std::size(counts); ++i)
        EXPECT_EQ(BrisantoGraphOptions::msaaSamplesToIndex(counts[i]), indices[i]) << counts[i];
    EXPECT_EQ(BrisantoGraphOptions::msaaSamplesFromIndex(3), 4);
    EXPECT_EQ(BrisantoGraphOptions::msaaSamplesFromIndex(0), 0);
    EXPECT_EQ(BrisantoGraphOptions::msaaSamplesFromIndex(5), 16);

    options.setLevelMeterUpdateFreq(30);
    EXPECT_EQ(options.levelMeterUpdateFreq, 10);
    options.setMidiExport(2);
    EXPECT_EQ(options.midiExport, 1u);
    options.setMidiExport(0);
    EXPECT_EQ(options.midiExport, 0u);
    options.logLevel = 9;
    EXPECT_EQ(options.effectiveLogLevel(), 3u);
    options.defaultFileFormat = 3;
    EXPECT_EQ(options.defaultFileFormatExtension(), L"ogg");
    options.fixedTimelineRangeSeconds = 90.0;
    EXPECT_EQ(options.fixedTimelineRangeMinutes(), 1.5);
}

TEST(MainOptions, VibratoViewAndCurvesStayConsistent)
{
    BrisantoGraphOptions options;
    options.vibratoDisplay.showRate = options.vibratoDisplay.showExtent = false;
    options.windowLayout.setVibratoViewVisible(true);
    options.syncVibratoFromView();
    EXPECT_TRUE(options.vibratoDisplay.showRate);
    options.vibratoDisplay.showRate = false;
    options.updateVibratoViewVisibility();
    EXPECT_FALSE(options.windowLayout.isVisible(Options::WindowLayout::VibratoViewBit));
    options.vibratoDisplay.showExtent = true;
    options.updateVibratoViewVisibility();
    EXPECT_TRUE(options.windowLayout.isVisible(Options::WindowLayout::VibratoViewBit));
    options.windowLayout.setVibratoViewVisible(false);
    options.hideVibratoCurvesIfViewHidden();
    EXPECT_FALSE(options.vibratoDisplay.showExtent);
}

TEST(MainOptions, CursorSettingsAlone)
{
    BrisantoGraphOptions options;
    options.showTimeRangeCrosshair = true;
    options.enableHoverCursor = true;
    auto document = std::make_unique<AdvXMLParser::Document>(L"CursorSettings");
    options.writeCursorSettings(document->getRootElement());
    EXPECT_EQ(OptionsTest::attributeNames(document->getRootElement()),
              (std::vector<std::wstring>{L"lockSelection2", L"enableHoverCursor", L"enableHoverSpectrum", L"syncLTASwithSelection",
                                         L"showFrequencyCursor", L"showPlaybackCursor", L"showTimeCursor",
                                         L"showTimeRangeCrosshair", L"showIntensityCursor"}));
    BrisantoGraphOptions other;
    other.drawAmbitus = false;
    other.readCursorSettings(document->getRootElement());
    EXPECT_TRUE(other.showTimeRangeCrosshair);
    EXPECT_TRUE(other.enableHoverCursor);
    EXPECT_FALSE(other.drawAmbitus); // nothing else is touched
}

TEST(MainOptions, SetDefaultsWithAndWithoutTheAnalysisPart)
{
    BrisantoGraphOptions options;
    readOptions(options, AllOptionAttributes, false);
    options.analyzerData.colorMapTop = -45.0;
    options.analyzerDisplayType().displaySpectrum = false;
    options.windowLayout.tilingMode = 2;
    options.setDefaults(false);
    EXPECT_TRUE(options.drawAmbitus);
    EXPECT_EQ(options.vowelChartProfile, L"Steady tone");
    EXPECT_EQ(options.lameDllPath, L"/opt/lame.so");
    EXPECT_TRUE(options.defaultRecordingFolder.isEmpty());
    EXPECT_EQ(options.mp3PresetMode, 2u);
    EXPECT_EQ(options.analyzerData.colorMapTop, -45.0);
    EXPECT_FALSE(options.analyzerDisplayType().displaySpectrum);
    options.setDefaults(true);
    EXPECT_EQ(options.analyzerData.colorMapTop, -20.0);
    EXPECT_TRUE(options.analyzerDisplayType().displaySpectrum);
    EXPECT_EQ(options.windowLayout.tilingMode, 2u); // the embedded layout is not reset
    EXPECT_EQ(options.colorGradient().stops.size(), 7u); // built with the built-in gradient
    EXPECT_TRUE(options.expansionState().nodes.empty());
    EXPECT_EQ(options.searchHistory().types, 7u);
    EXPECT_TRUE(options.auxWindowLayout().stateData.isEmpty());
}

} // namespace
