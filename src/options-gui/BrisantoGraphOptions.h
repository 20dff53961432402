#pragma once
// The application's main options record (element "Options"): about a hundred display, editing,
// recording, export and start-up settings, the analysis settings, window layout and EGG/vibrato
// settings as embedded records, further records as owned objects, and three listener lists.
// GUI thread only; the lists have no lock.

#include "foundation/ListenerList.h"
#include "foundation/LoadableFromXML.h"
#include "options/AnalyzerData.h"
#include "options/EggVibratoSettings.h"
#include "options/WindowLayout.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AnalyzerDisplayMode; // display-mode strategy of the analysis views
class ColorGradientModel;
class ResonanceNode;
class SearchHistoryData;

namespace Options {

class AnalyzerDisplayType;
class AuxWindowLayout;
class BrisantoGraphOptions;
class ExpansionState;

// File extensions indexed by "defaultFileFormat".
inline constexpr const wchar_t* audioFileExtensions[5] = {L"wav", L"flac", L"mp3", L"ogg", L"mp4"};

// Listener of general option changes. Constructing one adds it to the options-change list of the
// engine's record (when an engine exists and it is not listed yet); destroying it removes it.
class OptionsChangeListener
{
public:
    OptionsChangeListener();
    virtual ~OptionsChangeListener();
    // GUI thread.
    virtual void onOptionsChanged() = 0;
    // No notification of the options record calls this.
    virtual void onOptionsChangeReserved() {}
};

// Colour-map top or range, frequency range, normalised spectrum range changed. GUI thread.
// Not deleted through this interface.
class OutputZoomListener
{
public:
    virtual void onOutputZoomChanged() = 0;
    virtual void onFrequencyRangeChanged() = 0;
    virtual void onNormalizedSpectrumRangeChanged() = 0;

protected:
    ~OutputZoomListener() = default;
};

// Amplitude scale settings changed. GUI thread. Not deleted through this interface.
class AmplitudeChangeListener
{
public:
    virtual void onAmplitudeChanged() = 0;

protected:
    ~AmplitudeChangeListener() = default;
};

// What the options library needs of the engine: the record the engine owns, where options-change
// listeners register. The engine implements it and installs it for its lifetime; without one
// (before the engine exists, in tests) listeners register nowhere.
class EngineOptionsAccess
{
public:
    virtual ~EngineOptionsAccess();
    // GUI thread. The engine's options record, or null when no engine exists. Not owned.
    virtual BrisantoGraphOptions* engineOptions() = 0;

    // The installed access (not owned) or null. GUI thread.
    static EngineOptionsAccess* installed();
    static void install(EngineOptionsAccess* access);
};

// What the options library needs of the analysis views: the shared display-mode strategy of an
// "analyzerDisplayMode" value (AnalyzerDisplayModes::displayModeFor). The views library installs
// it at start-up; until then BrisantoGraphOptions::displayMode answers null.
class DisplayModeProvider
{
public:
    virtual ~DisplayModeProvider();
    // Any thread. Process-wide strategy objects, never deleted; not owned by the caller.
    virtual const AnalyzerDisplayMode* displayModeFor(int mode) const = 0;

    static const DisplayModeProvider* installed();
    static void install(const DisplayModeProvider* provider);
};

// The stored fields, named as their attributes; the initialisers are the defaults.
struct BrisantoGraphOptionsFields
{
    uint32_t analyzerDisplayMode = 2;
    bool drawAmbitus = true;
    bool drawTransparentSliders = false;
    int32_t sliderTransparencyValue = 80;
    int32_t ambitusViewTransparency = 80;
    uint32_t snapMode = 2;
    bool remoteControlSingleSlider = false;
    bool pianoSetsActiveSlider = true;
    bool drawTempered = true;
    double drawDecibelLines = 10.0;
    int32_t minSelectionSizePx = 3;
    int32_t toolbarIconSize = 2;
    bool toolbarsFloatable = false;
    bool showContextMenuTitles = true;
    bool enableSoundGeneratorTransparency = false;
    int32_t soundGeneratorTransparency = 50;
    double soundGeneratorScaleFactor = 0.77;
    bool lockSelection2 = true;
    bool enableHoverCursor = false;
    bool enableHoverSpectrum = false;
    bool syncLTASwithSelection = false;
    bool loopSelection = true;
    bool loopEntireFile = true;
    bool startPlaybackOnGenerate = true;
    int32_t fadeInOutTimeMs2 = 50;
    bool disableSleepWhileRecording = true;
    bool useCurrentPeakAsColorMapTop = true;
    bool showOscilloscopeWhileRecording = true;
    uint32_t scrollType = 0;
    int32_t initialTimeRangeSeconds = 10;
    double fixedTimelineRangeSeconds = 0.0;
    int32_t initialNumSliders = 0;
    bool playSlidersInStereo = true;
    int32_t lastOptionsPage = 0;
    int32_t optionsPageExpansion = 0;
    int32_t activeRecordingSettingsTab = 0;
    int32_t activeColorSchemeTab = 0;
    int32_t activeAnalyzerViewTab = 0;
    int32_t activeToneGeneratorTab = 0;
    int32_t activeAnalysisViewTab = 0;
    int32_t analysisViewUpdatesPerSecond = 10;
    int32_t analysisViewShowFullSpectrumRange = 0;
    bool enableBalloonHelp = true;
    bool baloonHelpInMainWindow = true;
    uint32_t logLevel = 3;
    bool measurePerformance = false;
    int32_t hideKeysThatDontFit = 1;
    bool reopenLastSession = true;
    int32_t numCachedConvertedFiles = 25;
    bool enableLevelMeter = true;
    int32_t levelMeterRange = 48;
    int32_t levelMeterUpdateFreq = 10;
    int32_t levelPeakHistorySecs = 2;
    bool normalizeStereoSeparately = false;
    double maxAmplitude = 1.0;
    double normalizeToDB = -0.5;
    double dbFloor = -60.0;
    double dbRange = 55.0;
    bool showAdvancedAnalyzerSettings = false;
    bool showAdvancedRecordingSettings = false;
    bool showFrequencyCursor = true;
    bool showPlaybackCursor = true;
    bool showTimeCursor = true;
    bool showTimeRangeCrosshair = false;
    bool showIntensityCursor = true;
    bool autoCheckUpdates = true;
    bool useVideo = true;
    int32_t numUndoSteps = 50;
    double vowelChartF1Min = 200.0;
    double vowelChartF1Max = 1200.0;
    double vowelChartF2Min = 400.0;
    double vowelChartF2Max = 3000.0;
    bool vowelChartIsLog = true;
    bool vowelChartControlRulers = true;
    bool vowelChartControlFilters = false;
    bool vowelChartShowResonanceMatrix = true;
    bool vowelChartHarmonicVowels = false;
    bool vowelChartShowNoteNames = true;
    bool vowelChartPlayVowels = true;
    bool vowelChartShowControlPanel = true;
    double vowelChartPlayFundamental = 75.0;
    std::wstring vowelChartProfile;     // construction only; setDefaults keeps it
    bool syncRulersAcrossWindows = true;
    uint32_t defaultFileFormat = 1;
    uint32_t mp3PresetMode = 2;
    double oggQuality = 0.6;
    uint32_t midiExport = 1;
    bool midiExportRoundToPianoNotes = false;
    bool showExportedFilesInExplorer = true;
    double insertSilenceLength = 10.0;
    double insertSilenceAfterTake = 0.0;
    int32_t clearRecordingTimeS = 0;
    bool autoStartRecording = false;
    bool closeFilesWithoutConfirmation = false;
    bool autoPasteWeblinks = false;
    QString defaultRecordingFolder;
    std::wstring lameDllPath;           // construction only; setDefaults keeps it
    bool playSignalWhileRecording = false;
    double signalFrequency = 15.0;
    double signalPhaseRatio = 0.5;
};

class BrisantoGraphOptions : public LoadableFromXML, public BrisantoGraphOptionsFields
{
public:
    explicit BrisantoGraphOptions(bool registerAsCurrent = false);
    ~BrisantoGraphOptions() override;
    BrisantoGraphOptions(const BrisantoGraphOptions&) = delete;
    BrisantoGraphOptions& operator=(const BrisantoGraphOptions&) = delete;

    // The registered record; without one a record of its own, built on first use.
    static BrisantoGraphOptions& current();

    void setDefaults(bool includingAnalysis);

    void readFromNode(AdvXMLParser::Element* node) override;
    void writeToNode(AdvXMLParser::Element* node) override;
    bool isUserDefined() const override { return true; }
    std::wstring elementName() const override { return L"Options"; }
    std::wstring contentDescription() const override { return std::wstring(); }

    // The nine cursor settings alone (element "CursorSettings" of settings profiles).
    void readCursorSettings(AdvXMLParser::Element* node);
    void writeCursorSettings(AdvXMLParser::Element* node);

    bool safeMode() const { return safeModeFlag; }
    void setSafeMode(bool on);

    // Display mode and panes.
    const AnalyzerDisplayMode* displayMode() const;
    void setAnalyzerDisplayMode(int mode);
    void toggleSpectrogramPane();
    void toggleSpectrumPane();
    void toggleDisplaySpectrogram();
    void toggleDisplaySpectrum();
    void toggleDisplayAverageSpectrum();
    void togglePitchOnSpectrogram();
    void togglePitchOnSpectrum();
    void toggleUnfilteredSpectrum();
    // Shows the pane that gained content compared with the display type as it was.
    void showPanesForDisplayChange(const AnalyzerDisplayType& before);

    void setLevelMeterUpdateFreq(int value);
    void setMidiExport(unsigned value);
    void setSyncRulersAcrossWindows(bool on);

    // Listener lists: a listener stands in a list at most once.
    void addOptionsChangeListener(OptionsChangeListener* listener);
    void removeOptionsChangeListener(OptionsChangeListener* listener);
    void addOutputZoomListener(OutputZoomListener* listener);
    void removeOutputZoomListener(OutputZoomListener* listener);
    void addAmplitudeChangeListener(AmplitudeChangeListener* listener);
    void removeAmplitudeChangeListener(AmplitudeChangeListener* listener);
    const ListenerList<OptionsChangeListener>& optionsChangeListeners() const { return optionsChangeList; }
    const ListenerList<OutputZoomListener>& outputZoomListeners() const { return outputZoomList; }
    const ListenerList<AmplitudeChangeListener>& amplitudeChangeListeners() const { return amplitudeChangeList; }

    // Every listener in list order; the options change skips the one that raised it.
    void notifyOptionsChanged(OptionsChangeListener* originator);
    void notifyOutputZoomChanged();
    void notifyFrequencyRangeChanged();
    void notifyNormalizedSpectrumRangeChanged();
    void notifyAmplitudeChanged();

    // Snap modes.
    uint32_t effectiveSnapMode(bool invert) const;
    void toggleSnapBit();
    void copySnapLowBit();

    // Vibrato view bit and curves.
    void syncVibratoFromView();
    void updateVibratoViewVisibility();
    void hideVibratoCurvesIfViewHidden();

    // Default formant node.
    void resetDefaultFormantNode();
    void setDefaultFormantNode(const ResonanceNode& node);

    std::wstring defaultFileFormatExtension() const;
    double fixedTimelineRangeMinutes() const { return fixedTimelineRangeSeconds / 60.0; }
    // The log level; a stored value above 5 answers 3.
    uint32_t effectiveLogLevel() const { return logLevel > 5 ? 3u : logLevel; }

    // MSAA sample counts of the OpenGL views <-> the index of the settings list 0, 1, 2, 4, 8, 16.
    static int msaaSamplesToIndex(int count);
    static int msaaSamplesFromIndex(int index);

    // Owned records.
    ExpansionState& expansionState() { return *expansionStateRecord; }
    ColorGradientModel& colorGradient() { return *colorGradientRecord; }
    AnalyzerDisplayType& analyzerDisplayType() { return *analyzerDisplayTypeRecord; }
    const AnalyzerDisplayType& analyzerDisplayType() const { return *analyzerDisplayTypeRecord; }
    SearchHistoryData& searchHistory() { return *searchHistoryRecord; }
    AuxWindowLayout& auxWindowLayout() { return *auxWindowLayoutRecord; }
    ResonanceNode& factoryFormantNode() { return *factoryFormantNodeRecord; }
    ResonanceNode& defaultFormantNode() { return *defaultFormantNodeRecord; }

    // Embedded records.
    AnalyzerData analyzerData;
    WindowLayout windowLayout;
    QMOptions eggOptions;
    EggDisplaySettings eggDisplay;
    VibratoDisplaySettings vibratoDisplay;

private:
    void applySafeMode();
    void applyDisplayModeRule();
    void ensureSpectrogramContent();
    void ensureSpectrumContent();

    bool safeModeFlag = false;
    // The four values safe mode forces off, as they were before it did: they are what gets
    // written, so a run in safe mode leaves the stored settings as they were.
    struct SafeModeKept
    {
        bool reopenLastSession = true;
        bool enableLevelMeter = true;
        bool autoCheckUpdates = true;
        bool autoStartRecording = false;
    };
    SafeModeKept safeModeKept;
    bool safeModeForced = false;
    ListenerList<OutputZoomListener> outputZoomList;
    ListenerList<OptionsChangeListener> optionsChangeList;
    ListenerList<AmplitudeChangeListener> amplitudeChangeList;

    std::unique_ptr<ExpansionState> expansionStateRecord;
    std::unique_ptr<ColorGradientModel> colorGradientRecord;
    std::unique_ptr<AnalyzerDisplayType> analyzerDisplayTypeRecord;
    std::unique_ptr<SearchHistoryData> searchHistoryRecord;
    std::unique_ptr<AuxWindowLayout> auxWindowLayoutRecord;
    std::unique_ptr<ResonanceNode> factoryFormantNodeRecord;
    std::unique_ptr<ResonanceNode> defaultFormantNodeRecord;
};

} // namespace Options
