// The engine facade: the one object through which the other subsystems reach the audio machinery
// and the open file sessions. One facade exists per process and registers itself as the global
// engine; the implementation is created later by the application's start-up. Operations forward
// to the implementation. GUI thread unless stated.
#pragma once

#include "engine/control/facade/EngineStateId.h"
#include "engine/control/facade/UpdateLevels.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class AnalysisViewHost;
class AppEngineImplementation;
class AppEngineListener;
struct AudioFormat;
class CacheFileStore;
class DeviceChangeListener;
class PortMixerVolumeControl;
class DeviceOptionsManager;
class FileMarker;
class FileMarkerListener;
class FileSession;
class FileSessionManagerBase;
class FileSessionOperation;
class FileSessionQueryOperation;
class IPAChartData;
class InputLevelListener;
class LTASManager;
class LinLogConverter;
class MainApp;
class MarkerDB;
class MidiOutDevice;
class OvertoneSlider;
struct FrameRange;
class RecordingStatusListener;
class RulerData;
class SliderData;
class ToneDispatcher;
class WavePlayerAdapter;
class EngineListenerLists;
namespace Options {
class BrisantoGraphOptions;
class ExportDataOptions;
class ImageExportOptions;
class ToneGeneratorOptions;
}

class AppEngine
{
public:
    AppEngine(bool createImplementation, bool registerAsGlobal);
    ~AppEngine();
    AppEngine(const AppEngine&) = delete;
    AppEngine& operator=(const AppEngine&) = delete;

    // The registered facade, or null.
    static AppEngine* global();
    // The global engine while it has its implementation and is not shutting down; else null.
    static AppEngine* running();
    // The running engine's active session; null without one.
    static FileSession* runningActiveSession();
    // Process-wide flag set by the application at start-up; a recording that stops while it is
    // set becomes an undoable take. Any thread.
    static void setEngineRunning(bool running);
    static bool engineRunning();

    // ---- Life cycle
    // Builds the implementation without starting anything; without a database it makes its own.
    void createImplementation(bool start, MarkerDB* markerDB);
    bool hasImplementation() const { return impl != nullptr; }
    void setMainApp(MainApp* app);
    MainApp* mainApp() const;
    void applyOptions();
    std::int64_t openAppInstance(std::int64_t id);
    void initialize();
    void markStarted();
    void startShutdown();
    bool queryCloseFileSessions(bool includeCurrent);
    void cancelShutdown();
    void shutdown();
    bool isShuttingDown() const;
    void releaseAppInstance();
    void onSuspend();
    void onResume();
    void mainWindowShown();
    void disableFileSessions();
    void syncOptions();

    // ---- Owned objects
    Options::BrisantoGraphOptions& options() const;
    DeviceOptionsManager& deviceOptions() const;
    MarkerDB* markerDB() const;
    CacheFileStore& cacheFiles() const;
    bool clearCacheFiles();
    LTASManager& ltasManager() const;
    // The program's tone dispatcher; null without the implementation.
    ToneDispatcher* toneDispatcher() const;
    std::int64_t appInstanceId() const;
    FileSessionManagerBase* fileSessionManager() const;
    // Lets the LTAS worker replace a file id and map temporary marker ids in its jobs.
    void remapLtasJobs(std::int64_t oldFileId, std::int64_t newFileId);

    // ---- Listener registries
    void addAppEngineListener(AppEngineListener* l);
    void removeAppEngineListener(AppEngineListener* l);
    void addDeviceChangeListener(DeviceChangeListener* l);
    void removeDeviceChangeListener(DeviceChangeListener* l);
    void addRecordingStatusListener(RecordingStatusListener* l);
    void removeRecordingStatusListener(RecordingStatusListener* l);
    void addFileMarkerListener(FileMarkerListener* l);
    void removeFileMarkerListener(FileMarkerListener* l);
    void addLevelListener(InputLevelListener* l);
    void removeLevelListener(InputLevelListener* l);

    // ---- Sessions
    FileSession* newFileSession();
    FileSession* createFileSession(bool activate, FileSession* model, const std::wstring* path);
    void activateFileSession(FileSession* session, bool extraStep);
    bool activateFileSessionByFileId(std::int64_t fileId);
    bool activateFileSessionByNumber(int number);
    void closeFileSession(FileSession* session);
    FileSession* currentFileSession() const;
    int fileSessionCount() const;
    bool hasActiveFileSession() const;
    void forEachFileSession(FileSessionOperation& operation, bool currentFirst);
    bool anyFileSession(FileSessionQueryOperation& query);
    bool isFileOpen(const std::wstring& path) const;
    // The active recording's sliders, else the engine's default set; needs the implementation.
    SliderData& currentSliderData() const;
    FileSession* fileSessionByKey(std::int64_t key) const;
    // Copy and paste between windows through the engine's copy source (need the implementation).
    bool copySelection(bool force, bool toClipboard);
    void cutSelection();
    bool canPaste() const;
    bool pasteSelection();
    void setFileNumberForKey(int sessionNumber, std::int64_t key);

    // ---- States and transport
    void startRecording();
    void toggleRecording(bool stop);
    void startPlayback(int mode);
    void togglePlayback(bool stop);
    void stopAll(bool viaState);
    bool isWaiting() const;
    bool isRecordingToneGenerator() const;
    void refreshLevelMeter();
    void startLevelMeter();
    // Whether anyone can see the level meter (the main window is shown). While nobody can, the
    // meter's input stream is closed, unless a take records; it opens again when the meter is seen.
    void setLevelMeterSeen(bool seen);
    // The end code of the playback stream, on the GUI thread.
    void onPlaybackEvent(int code);
    // One presented frame of the main window while recording or playing.
    void tick();
    // True while the tick carries sound as well as pictures: a recording's sound on its way to
    // the store, the tones of sliders that play along with playback. Otherwise a window nobody
    // sees may tick slowly.
    bool tickCarriesSound() const;
    void updateViews();
    bool allowsCursorMove() const;
    void setLoopSelection(bool loop);
    void setCursorInState(int frame, bool scroll);
    bool extendSelectionInState(int modifiers, int pixel, bool animate);

    // ---- Cursor, selection and views of the current session (more on the implementation)
    void setCursor(int frame, bool clearSelection, bool seek);
    void setSelection(const FrameRange& range, int edgeCode, int margin, bool notify);
    void clearSelection(bool notify);
    void selectSliderRange(const OvertoneSlider& slider);
    // With toFileStart to frame 0; otherwise as the current state's jump to the beginning.
    void goToBeginning(bool toFileStart);
    void scrollToCursor(bool flagA, bool flagB);
    void zoomTimeAtPosition(int delta, int anchorColumn, double seconds, bool timeAxis);
    void scrollByWheel(int delta);
    void animateTimeRange(int start, int length, int target, bool resetSelection);
    // The current window glides to its file's active marker, zoomed to it, and selects it.
    void jumpToActiveMarker();
    void clearHoverPosition();
    void setHoverFrame(int frame);
    bool setChannelDisplay(int mode);

    // ---- Updates and notifications
    void requestUpdate(EngineUpdateLevel level, bool defer);
    void setDeferUpdates(bool defer);
    void notifyFileSessionLoaded(FileSession* session);
    void notifyFileSessionSaved(FileSession* session);
    // The selection or the cursor was dragged with the mouse: the current state and the engine
    // listeners hear it.
    void notifySelectionDragged(bool cursorMoved);
    void notifyMarkersChanged(FileMarkerListener* originator = nullptr);
    void refreshMarkerLtasJobs();
    void notifySingleMarkerChange(FileMarker* marker);
    void storeAllMarkers();
    void reanalyzeMarkers();
    void selectAllMarkers();
    void removeAllMarkerOverlays();
    void storeMarker(const FileMarker& marker, FileMarkerListener* originator, bool ltas, bool start);
    void selectMarker(std::int64_t markerId, FileMarkerListener* originator, bool showPanel, bool selectInSession);

    // ---- Devices and outputs
    void handleDeviceChange(bool manual);
    void selectInputDevice(int index);
    void reopenMidi();
    void openMidi(bool closeOutputFirst);
    void reopenInputMixer();
    // The input device's volume control; null before reopenInputMixer. GUI thread.
    PortMixerVolumeControl* inputVolumeControl() const;
    void setPlaybackVolume(float volume);

    // ---- Rulers shared across windows and the resonance display (need the implementation)
    RulerData& globalRulerData() const;
    // The global rulers while "syncRulersAcrossWindows" is on or without a window, else the
    // window's own.
    RulerData& rulerData(FileSession* session) const;
    Options::ToneGeneratorOptions& toneGeneratorOptions() const;
    // The vowel set of the vowel chart, a copy of the current vowel-chart profile; needs the
    // implementation.
    IPAChartData& ipaChartData() const;
    void setSyncRulersAcrossWindows(bool on);
    void resetRulers();
    void setAnalyzerDisplayType(bool resonanceCurve);
    void notifyToneGeneratorChanged(AppEngineListener* originator, bool rebuild);

    // ---- Data export
    // Writes the export of one session; the application installs it at start-up (the processor
    // lives above the engine). It may throw; exportData reports what it throws.
    using DataExportRunner = std::function<void(const Options::ExportDataOptions& options, FileSession& session)>;
    static void setDataExportRunner(DataExportRunner runner);
    // Exports the current session with the engine's data export options; nothing without a
    // current session or a runner. A failure is logged and shown; it never leaves this call.
    void exportData();
    // The engine's export records, loaded and saved with the settings documents.
    Options::ExportDataOptions& exportDataOptions() const;
    Options::ImageExportOptions& imageExportOptions() const;

    // ---- Tone generator, selected frequencies and sliders (need the implementation)
    // 0 off, 1 vowel chart, 2 tone generator; false when a sounding mode would change, or when
    // the output could not be opened (the player has told the user which device).
    bool setToneGeneratorMode(int mode);
    // The last setToneGeneratorMode failed because its output could not be opened.
    bool toneGeneratorOutputFailed() const;
    void stopToneGeneratorPlayer();
    // A sounding player takes over the fundamental, the formant filters, or (neither) everything.
    void updateToneGeneratorPlayer(bool fundamental, bool partials);
    void commitToneGeneratorOptions(AppEngineListener* originator);
    // With sync the current node's filters are sorted (the first two only without the curve).
    void commitToneGeneratorDisplaySync(AppEngineListener* originator, bool sync, bool rebuild = false);
    // The vowel chart's formants F1 and F2 (0 or less: that filter stays).
    void setVowelFormants(double f1, double f2, AppEngineListener* originator);
    void applyToneGeneratorProfile();
    void restoreToneGeneratorOptions(bool reset);
    void playSelectedFrequencies();
    void stopPlayingSelectedFrequencies(bool hard);
    void deselectAllTones();
    void resetSliders();
    float selectedSliderValue() const;
    // Notation 0 with true, 1 with false; notations 2 and 3 stay.
    void setNoteNotation(bool helmholtz);

    // ---- Markers: to the next or previous marker of the active window (zoomed to it with zoom)
    void goToNextMarker(bool zoom);
    void goToPreviousMarker(bool zoom);

    // ---- Start-up of the devices (see AppEngineImplementation::holdBackDeviceSetUp)
    void holdBackDeviceSetUp();
    bool isDeviceSetUpPending() const;
    void setDeviceSetUpDue();
    void completeDeviceSetUp();
    void beginDeviceSetUp();
    bool isDeviceScanRunning() const;
    bool deviceScanLeftRunning() const;

    // ---- Shared records, state and panels the windows reach (need the implementation)
    SliderData& defaultSliderData() const;
    LinLogConverter& linLogConverter() const;
    EngineListenerLists& listenerLists() const;
    // The statistics panel's owner (null: none); the panel's window registers it.
    void setAnalysisViewHost(const AnalysisViewHost* host);
    const AnalysisViewHost* analysisViewHost() const;
    bool vibratoReadoutActive() const;
    void onLTASReady();
    bool isBusy() const;
    EngineStateId currentStateId() const;
    // Goes back to a state remembered before a change that stopped the devices: a recording or a
    // playback that ran starts again; nothing happens while the engine is still in it, and
    // Waiting or None change nothing.
    void resumeState(EngineStateId remembered);
    // Record's toggle: starts a recording, or stops the one that runs.
    void startOrStopRecording();
    // True while this session's sound plays.
    bool isPlaying(const FileSession* session) const;
    void applyDeviceFormat(DeviceOptionsManager& other);
    const AudioFormat& currentAudioFormat(bool fromReusableSession) const;
    MidiOutDevice* midiOutputDevice() const;
    WavePlayerAdapter* waveTonePlayer(int output) const;

    // ---- Session order and the copy source
    const std::vector<FileSession*>& sessionsInWindowOrder() const;
    std::vector<FileSession*> sessionList() const;
    void setCopySourceSession(FileSession* session);

    // ---- View moves of the current session (nothing without one)
    void goToBeginning(bool seek, bool useLock);
    void goToEnd(bool fileEnd);
    void centerOnCursor();
    void scrollStep(int kind);
    void scrollForwardStep();
    void scrollBackStep();
    void scrollBackPage();
    void selectAll();
    void selectVisibleRange();
    void showWholeFile();
    void zoomInAtHover(int frame);
    void zoomOutAtHover(int frame);
    void zoomToSelection();
    void showSecondsAroundCursor(double seconds);
    int hoverFrame() const;
    void commitFrequencyRangeChange(const LinLogConverter& converter);
    // The range the frequency views of a window show (their requested columns in samples).
    static FrameRange visibleRange(const FileSession& session);

private:
    // The engine's own classes and its tests reach the implementation through EngineInternals
    // (engine/control/facade/EngineInternals.h); everything else goes through this facade.
    friend struct EngineInternals;
    AppEngineImplementation* implementation() const { return impl.get(); }

    std::unique_ptr<AppEngineImplementation> impl;
    std::unique_ptr<Options::ExportDataOptions> dataExport;
    std::unique_ptr<Options::ImageExportOptions> imageExport;
    bool registered = false;
};
