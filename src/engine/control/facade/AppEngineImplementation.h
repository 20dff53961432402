// The engine's implementation: owns the options, the device options, the players and the
// recorder, the marker database handle, the list of open sessions with the current one, the
// engine-level listener lists, the engine timer and the three states. GUI thread unless stated.
#pragma once

#include "engine/store/audio/AudioFormat.h"
#include "foundation/ListenerList.h"
#include "engine/signal/dsp/FrameRange.h"
#include "engine/control/facade/EngineListeners.h"
#include "engine/control/facade/EngineStateId.h"
#include "engine/control/facade/FileSessionManagerBase.h"
#include "engine/control/facade/Timer.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/signal/ltas/LTASManager.h"
#include "engine/audio-io/midi/ToneDispatcher.h"
#include "engine/audio-io/playback/LevelHistory.h"
#include "options/RulerData.h"
#include "options/ToneGeneratorOptions.h"
#include "options/VowelChartData.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AnalysisViewHost;
class AppEngine;
class AppEngineState;
class CacheFileStore;
class DeviceOptionsManager;
class DeviceScanWorker;
class FileSession;
class FileSessionOperation;
class FileSessionQueryOperation;
class FormantPlayerBase;
class LinLogConverter;
class MainApp;
class MidiInputRelay;
class MidiOutDevice;
class FileMarker;
class MarkerDB;
class PlayerBase;
class RecorderBase;
class SignalGenerator;
class PortMixerVolumeControl;
class SleepBlocker;
class WavePlayerAdapter;
class PianoMidiPlayer;
class MidiTonePlayer2;
class SliderData;
class OvertoneSlider;
namespace Options {
class BrisantoGraphOptions;
}
namespace AppEngineStates {
class Waiting;
class Recording;
class PlaybackFile;
}

class AppEngineImplementation : public LTASManager::Client,
                                public FileSessionManagerBase
{
public:
    // Makes the tone generator's player for the device options and the profile it plays (the
    // engine's working copy, which outlives the player).
    using ToneGeneratorPlayerFactory = std::function<std::unique_ptr<FormantPlayerBase>(
        DeviceOptionsManager& deviceOptions, Options::ToneGeneratorOptions& profile)>;

    AppEngineImplementation(AppEngine* facade, MarkerDB* markerDB);
    ~AppEngineImplementation() override;
    AppEngineImplementation(const AppEngineImplementation&) = delete;
    AppEngineImplementation& operator=(const AppEngineImplementation&) = delete;

    // ---- LTASManager::Client
    void onLTASReady() override;

    // ---- FileSessionManagerBase
    bool activateFileSessionByNumber(int sessionNumber) override;
    int fileSessionCount() const override;
    FileSession* fileSessionByNumber(int sessionNumber) const override;
    FileSession* fileSessionAt(int index) const override;
    bool hasCurrentFileSession() const override;
    FileSession* currentFileSession() const override { return current; }

    // ---- Life cycle
    void setMainApp(MainApp* app) { mainAppInterface = app; }
    MainApp* mainApp() const { return mainAppInterface; }
    void applyOptions();
    std::int64_t openAppInstance(std::int64_t id);
    void initialize();
    void markStarted();
    // Start-up: applyOptions and initialize leave the devices alone (the device lists, players,
    // recorder, MIDI, the input format and the input mixer) until completeDeviceSetUp, so that
    // the main window can be shown first. Call before applyOptions. GUI thread.
    void holdBackDeviceSetUp() { deviceSetUpHeld = true; }
    bool isDeviceSetUpPending() const { return deviceSetUpHeld; }
    // From now on (the main window shows its first picture) a use of the device options through
    // the engine's facade on the GUI thread completes the held-back set-up first: the device lists
    // of a settings page or a menu are whole when first shown. A scan that finished before
    // completes the set-up here; one still running completes it when it finishes.
    void setDeviceSetUpDue();
    bool isDeviceSetUpDue() const { return deviceSetUpHeld && deviceSetUpDue; }
    // Starts the held-back set-up's questions to the devices (their lists, the MIDI ports, the
    // input format and output rate checks) on a worker (DeviceScanWorker); once they are answered
    // and the set-up is due (setDeviceSetUpDue) it completes on the GUI thread by itself, and the
    // device change listeners hear of it. Nothing when no set-up is held back or one has been
    // started. GUI thread.
    void beginDeviceSetUp();
    bool isDeviceScanRunning() const;
    // Whether the program's end left a device scan waiting on its server: PortAudio must then be
    // left alone (the scan's thread may be inside it).
    bool deviceScanLeftRunning() const { return deviceScanAbandoned; }
    // Does the held-back device set-up now; nothing when none is held back. Every operation that
    // plays, records or lists devices calls it first, so that one asked for before the set-up
    // ran waits for it (for a scan begun by beginDeviceSetUp as well). GUI thread.
    void completeDeviceSetUp();
    void startShutdown();
    bool queryCloseFileSessions(bool includeCurrent);
    void cancelShutdown();
    void shutdown(bool logging);
    bool isShuttingDown() const { return shutdownStarted; }
    bool isShutDown() const { return shutDown; }
    bool isStarted() const { return started; }
    void releaseAppInstance();
    void onSuspend();
    void onResume();
    void mainWindowShown() { mainWindowWasShown = true; }
    void disableFileSessions() { sessionsEnabled = false; }
    void syncOptions();

    // ---- Owned objects
    AppEngine* facade() const { return facadeObject; }
    Options::BrisantoGraphOptions& options() const { return *optionsRecord; }
    DeviceOptionsManager& deviceOptions() const { return *deviceOptionsRecord; }
    SliderData& defaultSliderData() const { return *defaultSliders; }
    LinLogConverter& linLogConverter() const { return *defaultConverter; }
    MarkerDB* markerDB() const { return markerDBInUse; }
    CacheFileStore& cacheFiles() const { return *cacheFileStore; }
    bool clearCacheFiles();
    LTASManager& ltasManager() { return ltas; }
    // The statistics panel's owner, registered by the window that shows the panel (null: none).
    // The frequency panes ask it whether the vibrato read-out is on.
    void setAnalysisViewHost(const AnalysisViewHost* host) { analysisHost = host; }
    const AnalysisViewHost* analysisViewHost() const { return analysisHost; }
    // True while the statistics panel is open with its vibrato read-out active.
    bool vibratoReadoutActive() const;
    // The open statistics panel analyses something that needs the short-term spectrum.
    bool analysisNeedsSpectrum() const;
    LevelHistory& levelHistory() { return levels; }
    AppEngineState* currentState() const { return state; }
    EngineStateId currentStateId() const;
    std::int64_t appInstanceId() const { return instanceId; }
    EngineListenerLists& listenerLists() { return listeners; }
    Timer& timer() { return engineTimer; }
    QElapsedTimer& runClock() { return runClockTimer; }
    QElapsedTimer& stopClock() { return stopClockTimer; }
    RecorderBase* recorder() const { return recorderObject.get(); }
    PlayerBase* filePlayer() const { return filePlayback.get(); }
    std::mutex& filePlaybackMutex() { return filePlaybackLock; }
    AppEngineStates::Recording* recordingState() const { return recording; }
    AppEngineStates::PlaybackFile* playbackState() const { return playback; }
    int busyCounter() const { return busy; }
    bool isBusy() const { return busy > 0; }
    bool isActivatingSession() const { return activating; }
    bool isRescanPending() const { return rescanPending; }
    void setRescanPending() { rescanPending = true; }
    int lastAudioApi() const { return lastApi; }

    // ---- Listener registries
    void addFileMarkerListener(FileMarkerListener* l) { fileMarkerListeners.add(l); }
    void removeFileMarkerListener(FileMarkerListener* l) { fileMarkerListeners.remove(l); }
    void addLevelListener(InputLevelListener* l);
    void removeLevelListener(InputLevelListener* l);
    bool hasLevelListeners();
    // Every level listener hears the history's mean and peak with the time (-1: no level).
    void notifyLevelListeners(std::int64_t timeNs);
    // Every level listener hears the level -1 (no level).
    void notifyNoLevel();
    void notifyRecordingStatus(bool recording);

    // ---- Sessions
    FileSession* newFileSession();
    FileSession* createFileSession(bool activate, FileSession* model, const std::wstring* path);
    FileSession* findReusableSession();
    void activateFileSession(FileSession* session, bool extraStep);
    bool activateFileSessionByFileId(std::int64_t fileId);
    void closeFileSession(FileSession* session);
    bool hasActiveFileSession() const;
    void forEachFileSession(FileSessionOperation& operation, bool currentFirst);
    bool anyFileSession(FileSessionQueryOperation& query);
    bool isFileOpen(const std::wstring& path) const;
    FileSession* fileSessionByKey(std::int64_t key) const;
    void setFileNumberForKey(int sessionNumber, std::int64_t key);
    const std::vector<FileSession*>& sessionsInWindowOrder() const { return windowOrder; }
    // The session whose copy was made or pasted last; a paste into another session takes the
    // copy from there once the clipboard no longer holds it. Cleared when that session closes.
    FileSession* copySourceSession() const { return copySource; }
    void setCopySourceSession(FileSession* session) { copySource = session; }
    // Copy and paste between windows (AppEngineCopyPaste.cpp). The current window's selection
    // (with force the whole file when nothing is selected) becomes the program's one copy, on the
    // clipboard too with toClipboard; false when there was nothing to copy.
    bool copySelection(bool force, bool toClipboard);
    // The selection becomes the copy and is removed, as one undoable step.
    void cutSelection();
    // The clipboard holds sound, or an open window holds the copy.
    bool canPaste();
    // Into the current window: another program's sound on the clipboard, else the copy of the
    // window that copied last (its own, or brought over from the other window). False when
    // nothing was pasted.
    bool pasteSelection();
    // The session list, most recently activated last.
    std::vector<FileSession*> sessionList() const;
    const AudioFormat& currentAudioFormat(bool fromReusableSession);

    // ---- States and transport
    void switchState(EngineStateId id);
    // The state kept at that id (null for None).
    AppEngineState* stateObject(EngineStateId id) const;
    void enterState(AppEngineState* target);
    void startRecording();
    void toggleRecording(bool stop);
    void startPlayback(int mode);
    void togglePlayback(bool stop);
    void stopAll(bool viaState);
    bool isWaiting() const;
    bool isRecordingToneGenerator() const;
    void refreshLevelMeter();
    void startLevelMeter();
    void setLevelMeterSeen(bool seen);
    bool levelMeterSeen() const { return meterSeen; }
    void onPlaybackEvent(int code);
    void tick();
    bool tickCarriesSound() const;
    void updateViews();
    bool allowsCursorMove() const;
    void setCursorInState(int frame, bool scroll);
    bool extendSelectionInState(int modifiers, int pixel, bool animate);

    // ---- Cursor, selection and view navigation of the current session (nothing without one)
    // The cursor; with clearSelection the selection goes and the listeners hear of it; seek
    // moves the play position too.
    void setCursor(int frame, bool clearSelection, bool seek);
    // The same on a given window (an animation of a window that is not the current one).
    void setCursorOf(FileSession& session, int frame, bool clearSelection, bool seek);
    // At least 100 frames, ordered and clipped to the file; nothing for a range wholly before 0.
    // edgeCode and margin go to the time ruler's marker pair.
    void setSelection(const FrameRange& range, int edgeCode, int margin, bool notify);
    void selectAll();
    void selectVisibleRange();
    void selectSliderRange(const OvertoneSlider& slider);
    void clearSelection(bool notify);
    // To frame 0, or to the selection start when the selection is locked and useLock is set.
    void goToBeginning(bool seek, bool useLock);
    // To the end of the file, or to the end of a locked selection unless fileEnd is set.
    void goToEnd(bool fileEnd);
    void followRecordingPosition();
    void showRecordingPosition();
    void centerOnCursor();
    void scrollToCursor(bool flagA, bool flagB);
    // kind 0: a page forward, 3: a page back, 4: a step back, anything else a step forward;
    // glides there, faster while commands keep coming during a glide.
    void scrollStep(int kind);
    void scrollForwardStep();
    void scrollBackStep();
    void scrollBackPage();
    void scrollByWheel(int delta);
    void zoomTimeAtPosition(int delta, int anchorColumn, double seconds, bool timeAxis);
    // frame < 0: around the hover frame, else the cursor when shown, else the middle.
    void zoomInAtHover(int frame);
    void zoomOutAtHover(int frame);
    void showWholeFile();
    // Shows about this many seconds of the current recording centred on its cursor, as near as
    // the analysis grid allows; 0 or less, or no recording, leaves the range. Views update always.
    void showSecondsAroundCursor(double seconds);
    void zoomToSelection();
    // Glides the visible range to [start, start + length) (start < 0: centred on the target;
    // length <= 0: the current length) and the cursor to target.
    void animateTimeRange(int start, int length, int target, bool resetSelection);
    // The current window glides to its file's active marker, zoomed to it, and selects it;
    // nothing without an active marker.
    void jumpToActiveMarker();
    void clearHoverPosition();
    void setHoverFrame(int frame) { hoverFrameValue = frame; }
    int hoverFrame() const { return hoverFrameValue; }
    bool setChannelDisplay(int mode);
    // The range the frequency views of a window show (their requested columns in samples).
    static FrameRange visibleRange(const FileSession& session);
    void setLoopSelection(bool loop);

    // ---- Updates and notifications
    void requestUpdate(EngineUpdateLevel level, bool defer);
    void setDeferUpdates(bool defer);
    EngineUpdateLevel pendingUpdateLevel() const { return pendingLevel; }
    void commitRequestedUpdate();
    void commitScaleChange();
    void commitSliderChange();
    void commitFrequencyRangeChange(const LinLogConverter& converter);
    void initializeAnalyzers();
    void notifyFileSessionLoaded(FileSession* session);
    void notifyFileSessionSaved(FileSession* session);
    // The cursor or the selection of a session moved: the engine listeners are told.
    void notifyCursorOrSelectionChanged(FileSession* session);
    // A mouse drag moved the selection or the cursor: the current state's onSelectionChanged,
    // then onSelectionDragged on every engine listener.
    void notifySelectionDragged(bool cursorMoved);
    // Markers changed somewhere: the average-spectrum jobs follow the markers, every session
    // filters its markers again and every marker listener but the originator is told. Nothing
    // before the main window was shown, during shutdown, or while a notification runs (a
    // listener answering with another notification would start a second round).
    void notifyMarkersChanged(FileMarkerListener* originator = nullptr);
    // Brings the marker jobs of the average-spectrum worker in line with the open sessions:
    // jobs of closed files, deleted markers or unticked boxes end; moved markers of the current
    // window are averaged again; ticked markers of the current window without a job get one.
    void refreshMarkerLtasJobs();
    // One marker changed (dragged, retyped): its average is recomputed and the listeners told.
    void notifySingleMarkerChange(FileMarker* marker);
    // The session of the marker's file keeps the marker as given. With ltas its average spectrum
    // is queued (and the spectrum shows averages); without, its job ends. Nothing for an entry
    // that is never stored (the file description).
    void storeMarker(const FileMarker& marker, FileMarkerListener* originator, bool ltas, bool start);
    // Every marker of the current window is stored with its average spectrum.
    void storeAllMarkers();
    // Every marker average of every window is computed again.
    void reanalyzeMarkers();
    // Ticks the average box of every marker of the active window.
    void selectAllMarkers();
    // Unticks the average box of every marker of every window.
    void removeAllMarkerOverlays();
    // With selectInSession the current session selects exactly that marker and makes it its
    // current one; every marker listener but the originator hears of it.
    void selectMarker(std::int64_t markerId, FileMarkerListener* originator, bool showPanel, bool selectInSession);

    // ---- Devices, players, MIDI
    void handleDeviceChange(bool manual);
    // The device-change check of the MIDI ports, which come and go without a sound-card event
    // (JACK clients): when the offered ports no longer match the lists, the lists are read anew,
    // a chosen port that came or went is opened or closed, and the device listeners are told.
    // Also run every few seconds once the held-back device set-up is done (startMidiPortPoll).
    // True when the ports had changed.
    bool checkMidiPorts();
    void startMidiPortPoll();
    void rescanDevices();
    void createPlayers();
    // Which player sounds each tone channel, from the instruments of the device options.
    void routeToneChannels();
    // The display stays awake while recording or playing (when the options ask for it).
    void updateSleepBlocker();
    // The input device's volume control, null before the main window opened it.
    PortMixerVolumeControl* inputVolumeControl() const { return inputVolume.get(); }
    void createToneOutputA();
    // Lets the tone-generator recorder (when it is the recorder) record this player.
    void recordToneOutput(PlayerBase* player);
    // The player of a tone-dispatch channel (0 or 1), or null.
    PlayerBase* toneDispatchOutput(int channel) const;
    WavePlayerAdapter* waveTonePlayer(int output) const { return output == 0 ? waveAdapterA.get() : waveAdapterB.get(); }
    void createRecorder();
    // Lets the device options offer the formats the recorder accepts (the settings pages list
    // them) and moves the input format to one it accepts. Call with the recorder stopped.
    void adoptRecorderFormats();
    void detachPlayerListeners();
    void openMidi(bool closeOutputFirst);
    void openMidiOutput();
    void closeMidiOutput();
    // Closes the MIDI input and lets go of the shared MIDI objects (after closeMidiOutput).
    void releaseMidiPorts();
    void reopenMidi();
    void selectInputDevice(int index);
    // Selects the input again once the running state switch is over (a state cannot change the
    // device while it is being left).
    void selectInputAfterSwitch(int index) { inputAfterSwitch = index; }
    void applyDeviceFormat(DeviceOptionsManager& other);
    void reopenInputMixer();
    void setPlaybackVolume(float volume);
    void updateOutputVolume();
    void updateMidiTransposition();
    int midiTransposition() const { return transposition; }
    // The one tone dispatcher of the program (views, MIDI input, tone players).
    ToneDispatcher& toneDispatcher() { return tones; }
    // The MIDI output device (the software synthesiser or a MIDI port), or null.
    MidiOutDevice* midiOutputDevice() const { return midiOut.get(); }
    // The MIDI input port's relay, or null while no input was chosen.
    MidiInputRelay* midiInput() const { return midiIn.get(); }
    void startTestSignal();
    void stopTestSignal();
    bool isTestSignalActive() const;

    // Replaces the recorder, for tools and benchmarks that record without a device.
    void setRecorder(std::unique_ptr<RecorderBase> recorder);

    // The program that compares the device-list fingerprints; by default next to the executable.
    void setDeviceScannerPath(const QString& path) { scannerPath = path; }

    // ---- Rulers shared across windows and the resonance display (AppEngineRulers.cpp)
    // The rulers used instead of each window's own while "syncRulersAcrossWindows" is on.
    RulerData& globalRulerData() { return globalRulers; }
    // The engine's tone-generator settings: the resonance nodes whose formant filters the
    // resonance curve and the resonance rulers show.
    Options::ToneGeneratorOptions& toneGeneratorOptions() { return toneGeneratorSettings; }
    // The vowel set the vowel chart draws: a copy of the chosen vowel-chart profile.
    IPAChartData& ipaChartData() { return vowelSet; }
    // The frequency rulers in use for a window: the global ones while rulers are shared or
    // without a window, else the window's own.
    RulerData& rulerData(FileSession* session);
    void setSyncRulersAcrossWindows(bool on);
    // The current window's rulers become the global ones.
    void takeRulersFromSession();
    // Removes every frequency ruler in use and switches the resonance curve off.
    void resetRulers();
    // Shows or hides the resonance curve (nothing when it is already so).
    void setAnalyzerDisplayType(bool resonanceCurve);
    void syncToneGeneratorAndRulers();
    // Prepares the windows' formant estimators for the resonance curve and rebuilds the
    // resonance rulers from the current formant filters.
    void syncResonanceDisplay();
    // The resonance display follows the settings; every engine listener but the originator
    // hears that the tone generator changed.
    void notifyToneGeneratorChanged(AppEngineListener* originator, bool rebuild);

    // ---- Tone generator, selected frequencies and sliders (AppEngineToneGenerator.cpp)
    // 0 off, 1 the vowel chart sounds (its fundamental from the active slider or the option
    // "vowelChartPlayFundamental"), 2 the tone generator sounds the engine's settings. Leaving a
    // sounding mode 1 or 2 for another is refused (false); mode 0 stops nothing by itself.
    bool setToneGeneratorMode(int mode);
    int currentToneGeneratorMode() const { return toneGeneratorMode; }
    bool toneGeneratorOutputFailed() const { return toneGeneratorStartFailed; }
    // Mode 0 and the player fades out, keeping its stream open.
    void stopToneGeneratorPlayer();
    // A sounding player takes over the settings: the fundamental only, the formant filters only,
    // or (neither flag) the whole profile with a fresh start.
    void updateToneGeneratorPlayer(bool fundamental, bool partials);
    void commitToneGeneratorOptions(AppEngineListener* originator);
    // With sync the current node's filters are sorted by frequency: all of them while the
    // resonance curve shows, else only the first two (the vowel formants).
    void commitToneGeneratorDisplaySync(AppEngineListener* originator, bool sync, bool rebuild);
    // The first two formant filters take F1 and F2 (a value of 0 or less leaves its filter).
    void setVowelFormants(double f1, double f2, AppEngineListener* originator);
    // The current profile of the tone-generator profile list becomes the working copy.
    void applyToneGeneratorProfile();
    // The resonance node the options keep (reset to the factory one first with reset) becomes
    // the settings' node.
    void restoreToneGeneratorOptions(bool reset);
    void playSelectedFrequencies();
    void stopPlayingSelectedFrequencies(bool hard);
    void deselectAllTones();
    void resetSliders();
    // The active (else the first) slider's fundamental of the current window; 0 without one.
    float selectedSliderValue() const;
    // Switches between notations 0 (true) and 1 (false); other notations stay.
    void setNoteNotation(bool helmholtz);
    // The working copy handed to the player.
    Options::ToneGeneratorOptions& toneGeneratorWorkingCopy() { return toneGeneratorPlaying; }
    FormantPlayerBase* toneGeneratorPlayer() const { return toneGeneratorPlayerObject.get(); }
    // True while the tone generator's output player sounds.
    bool isToneGeneratorSounding() const;
    void setToneGeneratorPlayerFactory(ToneGeneratorPlayerFactory factory) { toneGeneratorFactory = std::move(factory); }

    // The active window moves to the marker after (before) its cursor, or after (before) where
    // its running glide ends; with zoom the view fits the marker and the marker is selected.
    // Nothing happens when there is no such marker.
    void goToNextMarker(bool zoom);
    void goToPreviousMarker(bool zoom);

private:
    // The copy source while its window is open; a closed one is forgotten.
    FileSession* openCopySource();
    void commitIfAllowed();
    void reapplyAnalysisOptions(bool refresh);
    // Queues the average of one marker of an open session (the caller holds the job mutex).
    void addMarkerLtasJobLocked(FileSession& session, const FileMarker& marker);
    // The most recently activated session of a file, or null.
    FileSession* latestSessionOfFile(std::int64_t fileId) const;
    void removeSession(FileSession* session);
    void relayout(const char* reason);
    // The range moved: the views learn it at level 3 and are brought up to date.
    void finishRangeChange(FileSession& session);
    // The selection or cursor changed: listeners, views at level 4.
    void finishSelectionChange(FileSession& session);
    // Moves the frequency views of the window to start at a sample, keeping their columns.
    void showColumnsFrom(FileSession& session, int firstSample);
    int fileFrames(const FileSession& session) const;

    AppEngine* facadeObject;
    MainApp* mainAppInterface = nullptr;
    bool started = false;
    bool mainWindowWasShown = false;
    bool shutdownStarted = false;
    bool markerNotificationGuard = false;
    // Set while a marker selection or change is passed on: a listener answering with another
    // selection does not start a second round.
    bool markerOperationGuard = false;
    bool shutDown = false;
    std::int64_t instanceId = 0;
    // Marks this instance as running while held (a lock file in the per-user runtime folder).
    std::unique_ptr<class QLockFile> instanceLock;

    std::unique_ptr<Options::BrisantoGraphOptions> optionsRecord;
    std::unique_ptr<SliderData> defaultSliders;
    std::unique_ptr<LinLogConverter> defaultConverter;
    std::unique_ptr<DeviceOptionsManager> deviceOptionsRecord;
    AudioFormat audioFormatValue;

    std::mutex toneOutputLockA;
    std::mutex toneOutputLockB;
    std::mutex filePlaybackLock;
    std::mutex testSignalLock;
    std::unique_ptr<PlayerBase> filePlayback;
    std::unique_ptr<PlayerBase> testSignalPlayer;
    std::unique_ptr<SignalGenerator> testSignal;
    std::unique_ptr<RecorderBase> recorderObject;
    int toneGeneratorMode = 0;
    bool toneGeneratorStartFailed = false;
    ToneGeneratorPlayerFactory toneGeneratorFactory;
    int transposition = 0;
    // Before the sessions and the views that register with it, so it goes after them.
    ToneDispatcher tones;
    std::unique_ptr<MidiOutDevice> midiOut;
    std::unique_ptr<MidiInputRelay> midiIn;
    // Tone outputs A (slider tones, and keys when they play through audio) and B (keys, while
    // neither channel uses a MIDI instrument), each with its wave tone player; the adapters go
    // before their players.
    std::unique_ptr<PlayerBase> toneOutputA;
    std::unique_ptr<PlayerBase> toneOutputB;
    std::unique_ptr<WavePlayerAdapter> waveAdapterA;
    std::unique_ptr<WavePlayerAdapter> waveAdapterB;
    std::unique_ptr<PianoMidiPlayer> pianoPlayer;
    std::unique_ptr<MidiTonePlayer2> midiTonePlayer;
    // The players that sound tone channels 0 and 1 (not owned): what the tone-generator recorder
    // records while those channels play.
    std::array<PlayerBase*, 2> toneDispatchOutputs{};
    // The tone generator's player, made when the tone generator first plays.
    // Passes the dispatcher's changes of the sounding channel on to the tone-generator recorder.
    class ToneSourceFollower : public ToneDispatcher::Observer
    {
    public:
        explicit ToneSourceFollower(AppEngineImplementation& engine) : engine(engine) {}
        void onToneSourceChanged(int channel) override;
        void onToneSelectionChanged(int channel, bool listEmpty) override;

    private:
        AppEngineImplementation& engine;
    };
    ToneSourceFollower toneSourceFollower{*this};
    std::unique_ptr<PortMixerVolumeControl> inputVolume;
    std::unique_ptr<SleepBlocker> sleepBlocker;
    int lastApi = 4;
    bool rescanPending = false;
    bool deviceSetUpHeld = false;
    bool deviceSetUpDue = false;
    // The start's device scan while it runs (beginDeviceSetUp), and the object its end is handed
    // to the GUI thread through (gone with the engine, so that a late hand-over is dropped).
    std::unique_ptr<DeviceScanWorker> deviceScan;
    std::unique_ptr<QObject> deviceScanContext;
    bool deviceScanAbandoned = false;
    QString scannerPath;

    Timer engineTimer{nullptr, 1};
    QElapsedTimer runClockTimer;
    QElapsedTimer stopClockTimer;

    std::unique_ptr<MarkerDB> ownMarkerDB;
    MarkerDB* markerDBInUse = nullptr;
    std::unique_ptr<CacheFileStore> cacheFileStore;
    LTASManager ltas;
    LevelHistory levels;
    const AnalysisViewHost* analysisHost = nullptr;

    EngineListenerLists listeners;
    ListenerList<FileMarkerListener> fileMarkerListeners;
    std::mutex levelListenerLock;
    ListenerList<InputLevelListener> levelListeners;

    std::vector<std::unique_ptr<AppEngineState>> states;
    AppEngineState* state = nullptr;
    AppEngineStates::Recording* recording = nullptr;
    AppEngineStates::PlaybackFile* playback = nullptr;
    bool switching = false;
    bool meterSeen = true;
    int inputAfterSwitch = -1;
    std::unique_ptr<QTimer> midiPortPoll;
    // The input format in force before a take of the tone generator moved it to the generator's
    // rate; given back with the input chosen before (rate 0: nothing to give back).
    RecordingFormat formatBeforeToneTake{0, ChannelFormat::Mono, BitDepthType::Int16};
    int busy = 0;

    bool deferUpdates = false;
    EngineUpdateLevel pendingLevel = EngineUpdateLevel::None;

    std::vector<std::unique_ptr<FileSession>> sessions;
    FileSession* current = nullptr;
    FileSession* copySource = nullptr;
    bool sessionsEnabled = true;
    std::vector<FileSession*> windowOrder;
    std::map<int, FileSession*> sessionsByNumber;
    std::map<std::int64_t, int> numbersByKey;
    // Read by the playback state on the audio thread while a session is switched in.
    std::atomic<bool> activating{false};
    int hoverFrameValue = -1;

    RulerData globalRulers;
    Options::ToneGeneratorOptions toneGeneratorSettings;
    IPAChartData vowelSet;
    // The working copy the player reads; the player goes first.
    Options::ToneGeneratorOptions toneGeneratorPlaying;
    std::unique_ptr<FormantPlayerBase> toneGeneratorPlayerObject;
};
