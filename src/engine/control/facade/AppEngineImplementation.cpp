/*
 * Keeps the engine's running state in one object: the open file sessions, the current transport
 * state, and the audio and MIDI devices with their players and recorder. Starting a take or a
 * playback first completes a held-back device set-up, then stops what runs through stopAll, then
 * goes through switchState, which returns to the previous state when the new one cannot start. One
 * list owns the sessions and activation moves a session to its back; the other containers hold
 * plain pointers or numbers. Display changes collect as a pending level until nothing defers them.
 * No state is current until initialize enters the waiting one, and after shutdown stopAll does
 * nothing.
 */
#include "engine/control/facade/AppEngineImplementation.h"

#include "engine/store/database/CacheFileStore.h"
#include "engine/store/database/FileMarker.h"
#include "engine/store/database/MarkerDB.h"
#include "engine/audio-io/devices/DeviceInfo.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/audio-io/devices/PortMixerVolumeControl.h"
#include "engine/audio-io/devices/RtAudioSystem.h"
#include "engine/audio-io/devices/ToneGeneratorRecorder.h"
#include "engine/signal/dsp/ShutdownDeadline.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/AppEngineStates.h"
#include "engine/control/facade/MainApp.h"
#include "engine/control/facade/MainAppWindow.h"
#include "engine/control/facade/MainView.h"
#include "engine/control/facade/RecorderFactory.h"
#include "engine/control/facade/SleepBlocker.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/audio-io/midi/FSMidiOutDevice.h"
#include "engine/audio-io/midi/MidiInput.h"
#include "engine/audio-io/midi/MidiTonePlayers.h"
#include "engine/audio-io/midi/RtMidiOutDevice.h"
#include "engine/audio-io/midi/RtMidiPorts.h"
#include "engine/audio-io/playback/PlayerBase.h"
#include "engine/audio-io/playback/PlayerFactory.h"
#include "engine/audio-io/playback/SignalGenerator.h"
#include "engine/audio-io/playback/SoundGeneratorPlayer2.h"
#include "engine/audio-io/playback/WavePlayerAdapter.h"
#include "engine/control/readouts/AnalysisViewAdapter.h"
#include "engine/control/readouts/AnalysisViewHost.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionBusyGuard.h"
#include "engine/control/session/FileSessionOperations.h"
#include "engine/store/storage/FileManager.h"
#include "engine/control/facade/DeviceScanWorker.h"
#include "foundation/ChildProcess.h"
#include "foundation/IO.h"
#include "foundation/Log.h"
#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/FrequencyConverter.h"
#include "options/LinLogConverter.h"
#include "options/SliderData.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

namespace AppEngineImplementationDetail {

// The marker of a running instance: a lock file in the per-user runtime folder (the world-open
// system-wide name of the original would let any local user squat it).
std::unique_ptr<QLockFile> lockInstanceFile(const QString& name)
{
    // writableLocation gives an empty string when the platform has no such folder, so the
    // application data folder is the second choice. With neither, or when the folder cannot be
    // made, there is no lock and the caller gets null.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return nullptr;
    // The name becomes part of a file name, so every character other than a letter, digit,
    // underscore, dot or hyphen turns into an underscore: "my app/1" gives "my_app_1.lock", and a
    // slash cannot lead into another folder.
    QString safe = name;
    safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    auto lock = std::make_unique<QLockFile>(folder + QLatin1Char('/') + safe + QStringLiteral(".lock"));
    // With a stale time of 0 the age of a lock file does not count against it, so an instance that
    // has been running for days keeps its marker. tryLock(0) does not wait: while another holder
    // has the file, the result is null at once.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

// How long the end of the program waits for the audio devices to stop (see startShutdown).
constexpr int kShutdownWaitMs = 1500;

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace AppEngineImplementationDetail

using AppEngineImplementationDetail::sleepMs;

// Builds the parts that need no device: options, marker database, cache store, states and the two
// MIDI tone players. Recorder and audio players come later, from applyOptions or
// completeDeviceSetUp, so both pointers can be null until then and are checked before most uses.
// The state pointer stays null until initialize.
AppEngineImplementation::AppEngineImplementation(AppEngine* facade, MarkerDB* markerDB)
    : facadeObject(facade)
    , optionsRecord(std::make_unique<Options::BrisantoGraphOptions>(true))
    , defaultSliders(std::make_unique<SliderData>())
    , defaultConverter(std::make_unique<LinLogConverter>())
    , deviceOptionsRecord(std::make_unique<DeviceOptionsManager>())
{
    // Only the first engine in the process installs its lists. The destructor takes them out again
    // only if they are still its own, so a second engine does not cut off the listeners of the
    // first.
    if (!EngineListenerLists::current())
        EngineListenerLists::install(&listeners);
    // The device lists name the ports of the process's RtMidi objects.
    DeviceOptionsManager::setMidiPortListers(&RtMidiPorts::outputPortNames, &RtMidiPorts::inputPortNames);
    // A database passed in stays the caller's and must outlive this object. Only the one made here
    // for a null argument is owned, and markerDBInUse names whichever of the two is used.
    if (!markerDB) {
        ownMarkerDB = std::make_unique<MarkerDB>();
        markerDB = ownMarkerDB.get();
    }
    markerDBInUse = markerDB;
    cacheFileStore = std::make_unique<CacheFileStore>(markerDBInUse);
    // A limit left by an engine that ended before this one (tests make several in one process).
    ShutdownDeadline::end();
    logMessage("AppEngine created");
    // The order of this list must match the numeric values of EngineStateId: stateObject uses the
    // id as an index into states, and currentStateId turns an index back into an id. A state put
    // in at another place would be found under the wrong id, and the static casts below would then
    // point at the wrong type.
    for (EngineStateId id : {EngineStateId::Waiting, EngineStateId::Recording, EngineStateId::PlaybackFile})
        states.push_back(makeEngineState(id, this));
    recording = static_cast<AppEngineStates::Recording*>(stateObject(EngineStateId::Recording));
    playback = static_cast<AppEngineStates::PlaybackFile*>(stateObject(EngineStateId::PlaybackFile));
    stopClockTimer.start();
    runClockTimer.start();
    ltas.setClient(this);
    pianoPlayer = std::make_unique<PianoMidiPlayer>(nullptr);
    midiTonePlayer = std::make_unique<MidiTonePlayer2>(nullptr);
}

// Runs the full shutdown if nobody has done so yet; after an earlier call it returns at once. The
// sessions are destroyed one by one from the back of their list, while the remaining members of
// the engine still exist.
AppEngineImplementation::~AppEngineImplementation()
{
    shutdown(false);
    // The worker stops for good before the windows go: a window withdrawing its average would
    // start it again, over the sound of windows still being taken down.
    ltas.setClient(nullptr);
    ltas.stopAndWait(true);
    // Windows first: their files and caches go before the engine parts they use.
    while (!sessions.empty())
        sessions.pop_back();
    windowOrder.clear();
    sessionsByNumber.clear();
    current = nullptr;
    instanceLock.reset();
    if (EngineListenerLists::current() == &listeners)
        EngineListenerLists::install(nullptr);
    logMessage("AppEngine destroyed");
}

// ---------------------------------------------------------------------------------------------
// LTAS worker and session lookup

bool AppEngineImplementation::analysisNeedsSpectrum() const
{
    // Without a host or without an adapter in the panel the answer is false, and the view data is
    // not asked at all.
    return analysisHost && analysisHost->existingAdapter() && analysisHost->analysisViewData().needsSpectrum();
}

bool AppEngineImplementation::vibratoReadoutActive() const
{
    // The read-outs exist only while the panel holds its adapter.
    return analysisHost && analysisHost->existingAdapter()
           && (analysisHost->analysisViewData().activeTypes & AnalysisViewData::VibratoBit) != 0;
}

// The order matters: the finished averages are collected first, then every session takes them up,
// then the statistics panel if it has an adapter, and the current state redraws its views last,
// from data that is by then complete.
void AppEngineImplementation::onLTASReady()
{
    // The views and the statistics panel read the finished averages from the ready list; marker
    // averages of every file are kept (there is no engine-wide marker order to follow).
    ltas.collectReady(nullptr);
    FileSessionOperations::LTASReadyCommand op;
    forEachFileSession(op, true);
    if (AnalysisViewAdapter* adapter = analysisHost ? analysisHost->existingAdapter() : nullptr)
        adapter->onAverageSpectraReady();
    updateViews();
}

bool AppEngineImplementation::activateFileSessionByNumber(int sessionNumber)
{
    // The search runs from the back, so the most recently activated sessions are tried first. The
    // loop must end right after the activation, because activateFileSession moves the session
    // inside this same list and leaves the iterator invalid.
    for (auto it = sessions.rbegin(); it != sessions.rend(); ++it) {
        if ((*it)->windowSerialNumber() == sessionNumber) {
            activateFileSession(it->get(), false);
            return true;
        }
    }
    return false;
}

int AppEngineImplementation::fileSessionCount() const
{
    return static_cast<int>(sessions.size());
}

// Looks up the window number given at creation; a closed or unknown number gives null. The pointer
// is not owned and ends with closeFileSession, which removes the entry before the session is
// destroyed.
FileSession* AppEngineImplementation::fileSessionByNumber(int sessionNumber) const
{
    const auto it = sessionsByNumber.find(sessionNumber);
    return it == sessionsByNumber.end() ? nullptr : it->second;
}

FileSession* AppEngineImplementation::fileSessionAt(int index) const
{
    // The index counts windows in the order in which they were created, which activation does not
    // change. The owning list would be unsuitable here, since the same index would name another
    // session after each switch of window.
    if (index < 0 || index >= static_cast<int>(windowOrder.size()))
        return nullptr;
    return windowOrder[static_cast<size_t>(index)];
}

// Weaker than hasActiveFileSession, which also asks whether sessions are enabled at the moment.
bool AppEngineImplementation::hasCurrentFileSession() const
{
    return fileSessionCount() > 0 && current != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void AppEngineImplementation::applyOptions()
{
    // Takes over the options after they were loaded or changed. While the device set-up is held
    // back, the steps that would ask the audio system are left out here, and completeDeviceSetUp
    // does them later; everything else is applied at once.
    Options::BrisantoGraphOptions& o = *optionsRecord;
    DeviceOptionsManager& d = *deviceOptionsRecord;
    if (o.safeMode())
        d.setAsioEnabled(false);
    if (!deviceSetUpHeld)
        d.rescanDevices();
    Logger::instance().setLevel(static_cast<int>(o.effectiveLogLevel()));
    updateMidiTransposition();
    cacheFileStore->setBaseFolder(QString::fromStdWString(d.recordingTempFolder()));
    const QString tempPath = QString::fromStdWString(d.recordingTempPath());
    if (QDir(tempPath).exists())
        IO::removeEmptySubfolders(tempPath);
    if (o.eggDisplay.EggColorMap2.empty())
        o.eggDisplay.EggColorMap2 = L"Blue-Dark Orange";
    if (o.eggDisplay.DEggColorMap.empty())
        o.eggDisplay.DEggColorMap = L"Cherry";
    // lastApi is the backend for which the players and the recorder were last built. They are made
    // anew only when the backend differs, so applying options again with the same backend leaves
    // existing streams alone. The value is stored before the building starts, as in the other
    // places that make this comparison.
    if (!deviceSetUpHeld && d.backend() != lastApi) {
        lastApi = d.backend();
        createPlayers();
        createRecorder();
    }
    initializeAnalyzers();
    // Every formant filter gets a resonance ruler while the curve is shown.
    Options::AnalyzerDisplayType& display = o.analyzerDisplayType();
    if (display.resonanceCurve)
        display.resonanceLoadType = Options::AnalyzerDisplayType::ResonanceCurveLoadType;
    syncToneGeneratorAndRulers();
}

// Continues the instance record with the given id if the database still has it open, and opens a
// new record otherwise. An id of 0 means that there is none to continue. The result is kept in
// instanceId, which releaseAppInstance closes.
std::int64_t AppEngineImplementation::openAppInstance(std::int64_t id)
{
    std::wstring created;
    if (id != 0 && markerDBInUse->hasOpenAppInstance(id, created)) {
        logPrintf(LogMessage, L"Open app instance %lli created at %s.", static_cast<long long>(id), created.c_str());
        instanceId = id;
    } else {
        instanceId = markerDBInUse->openNewAppInstance();
        logPrintf(LogMessage, "Opened new app instance %lli", static_cast<long long>(id));
    }
    return instanceId;
}

void AppEngineImplementation::initialize()
{
    if (!deviceSetUpHeld)
        openMidi(true);
    // An earlier lock of this engine is given up before the new attempt. Otherwise a second call
    // of initialize would meet its own lock file and fail, as the attempt does not wait. A null
    // result is no error here: start-up goes on without the marker.
    instanceLock.reset();
    instanceLock = AppEngineImplementationDetail::lockInstanceFile(QStringLiteral("50F7BDDB-3547-4a15-9D7C-941E972B932B"));
    if (!deviceSetUpHeld) {
        listeners.notifyDeviceChange(true, false);
        adoptRecorderFormats();
    }
    // From here on there is a current state. The waiting state may be entered without a recorder
    // when the device set-up is held back; completeDeviceSetUp enters it once more when the
    // recorder exists.
    switchState(EngineStateId::Waiting);
    logMessage("initialized AppEngine");
}

void AppEngineImplementation::beginDeviceSetUp()
{
    // There must be a set-up to do, no scan may be under way, and the engine must not be ending. A
    // second call while the scan runs therefore changes nothing.
    if (!deviceSetUpHeld || deviceScan || shutdownStarted || shutDown)
        return;
    // The scan's own manager, with this one's settings (copied here: reading settings is for the
    // GUI thread).
    auto scanned = std::make_unique<DeviceOptionsManager>();
    // The settings travel as text: saved from the manager in use and loaded into the scan's own
    // one under the same element name. The worker then shares no manager with the GUI thread, and
    // its results come back through takeScan.
    std::wstring settings;
    deviceOptionsRecord->saveToString(settings, true, L"DeviceScan");
    scanned->loadFromString(settings.c_str(), deviceOptionsRecord->elementName().c_str());
    if (!deviceScanContext)
        deviceScanContext = std::make_unique<QObject>();
    // Its answers wait for the set-up to be due: completing it (players, recorder, the synthesiser,
    // the mixer, the level meter) on the GUI thread before the window's first picture would hold
    // that picture back.
    deviceScan = std::make_unique<DeviceScanWorker>(std::move(scanned), *optionsRecord, deviceScanContext.get(), [this] {
        if (deviceSetUpDue)
            completeDeviceSetUp();
    });
}

void AppEngineImplementation::setDeviceSetUpDue()
{
    // Two things must have happened before the set-up is completed: the scan has finished and the
    // set-up is due. Whichever comes second triggers it. If the scan ends first, its callback
    // finds the flag unset and does nothing, and this method completes the work; in the other
    // order the callback does.
    deviceSetUpDue = true;
    if (deviceSetUpHeld && deviceScan && deviceScan->finished())
        completeDeviceSetUp();
}

bool AppEngineImplementation::isDeviceScanRunning() const
{
    return deviceScan && !deviceScan->finished();
}

// Does the held-back device work on the GUI thread: takes the scan's results, builds players and
// recorder, opens MIDI and the mixer and starts the level meter. The transport and device methods
// call it as their first step, so a user who is quicker than the scan waits here. Once it has run,
// or after the engine is shut down or has abandoned the scan, it returns at once.
void AppEngineImplementation::completeDeviceSetUp()
{
    if (!deviceSetUpHeld || shutDown || deviceScanAbandoned)
        return;
    // With a scan under way its result is taken, waiting for it if necessary. If no scan was
    // begun, or it hands back nothing, the pointer stays null and the manager in use scans the
    // devices itself further down.
    std::unique_ptr<DeviceOptionsManager> scanned;
    if (deviceScan) {
        if (!deviceScan->finished())
            logMessage("waiting for the device scan");
        scanned = deviceScan->take(-1);
        deviceScan.reset();
    }
    // Cleared first: the listeners told below may ask for the devices again.
    deviceSetUpHeld = false;
    logMessage("device set-up");
    DeviceOptionsManager& d = *deviceOptionsRecord;
    if (scanned)
        d.takeScan(*scanned);
    else
        d.rescanDevices();
    // Remembers who has already chosen the input format. createRecorder ends with
    // adoptRecorderFormats, so that step is repeated further down only when the existing recorder
    // was kept.
    const bool madeRecorder = d.backend() != lastApi;
    if (madeRecorder) {
        lastApi = d.backend();
        createPlayers();
        // Finds a working input format as well.
        createRecorder();
        // The waiting state was entered without a recorder: it takes the new one as it does on entry.
        if (state && state == stateObject(EngineStateId::Waiting))
            state->enter();
    }
    openMidi(true);
    // The program's start (its device set-up held back until the window shows): from now on
    // MIDI ports that come and go are noticed.
    startMidiPortPoll();
    listeners.notifyDeviceChange(true, false);
    if (!madeRecorder)
        adoptRecorderFormats();
    // The mixer follows the main window; one not made yet opens it itself.
    if (FileSessionManager::MainAppWindow* window = FileSessionManager::MainAppWindow::instance()) {
        reopenInputMixer();
        window->notifyVolumeListeners(true);
    }
    // The level meter of the waiting state starts with the recorder.
    if (started) {
        if (!optionsRecord->enableLevelMeter)
            notifyNoLevel();
        else if (state)
            state->refreshLevelMeter();
    }
    // The scan's answers served this set-up; later questions go to the devices again.
    d.keepDeviceAnswers(false);
    logMessage("finished device set-up");
}

// Called when the program's start is complete. If the device set-up has not been completed yet,
// there may be no recorder to meter with; completeDeviceSetUp checks this flag and repeats the
// same step, so the meter starts whichever of the two comes last.
void AppEngineImplementation::markStarted()
{
    started = true;
    if (!optionsRecord->enableLevelMeter)
        notifyNoLevel();
    else if (state)
        state->refreshLevelMeter();
}

// First half of the end of the program, which cancelShutdown can take back: everything is stopped
// and the caches are saved, but files stay open and the players and recorder remain. shutdown
// calls it too, and the flag makes a second call return at once.
void AppEngineImplementation::startShutdown()
{
    if (shutdownStarted)
        return;
    logMessage("start shutdown");
    shutdownStarted = true;
    // Every stop and close from here on waits for its device within this limit: a device that has
    // gone may never answer, and the program must still end.
    ShutdownDeadline::begin(AppEngineImplementationDetail::kShutdownWaitMs);
    // A device scan still running gets what is left of the limit; one still waiting on its
    // server then is left to the process's end, and nothing here touches the devices after it.
    if (deviceScan) {
        // Nothing handed over within the remaining time means that the scan is still waiting for
        // its server. It is then cut loose, and deviceScanAbandoned keeps completeDeviceSetUp from
        // starting device work for the rest of the run.
        if (!deviceScan->take(ShutdownDeadline::boundedWait(AppEngineImplementationDetail::kShutdownWaitMs))) {
            logError("The device scan is still waiting for the audio server; it is left to the process's end");
            deviceScan->abandon();
            deviceScanAbandoned = true;
        }
        deviceScan.reset();
    }
    // A busy count above 0 holds back view updates. It is set before stopAll, which raises it to
    // 2, lowers it to 1 and then calls commitIfAllowed; as the count does not reach 0, nothing is
    // redrawn while the program ends.
    busy = 1;
    engineTimer.stop();
    midiPortPoll.reset();
    // The rulers the user saw last are the ones written with the settings.
    if (!optionsRecord->syncRulersAcrossWindows && current)
        takeRulersFromSession();
    // The listeners go before the outputs are stopped, so that the recorder no longer hears the
    // players while they are wound down.
    detachPlayerListeners();
    if (!shutDown) {
        stopAll(true);
        busy = 1;
    }
    ltas.setClient(nullptr);
    ltas.requestAbort();
    // Looks every 25 ms whether the playback has ended, and gives up when the common limit set
    // above has passed. A fade-out thus gets its time, yet a dead device cannot hold up the end of
    // the program for ever.
    while (filePlayback && filePlayback->isActive(true) && !ShutdownDeadline::passed())
        sleepMs(25);
    if (filePlayback && filePlayback->isActive(true)) {
        // It never reported its end: the stream is left to the end of the process.
        logError("The playback stream did not stop in time at the end of the program; it is left as it is");
        filePlayback->stopReason = PlayerStopByEngine;
        filePlayback->stop(true);
    }
    ltas.stopAndWait(true);
    logMessage("ltasmanager finished");
    // The threads of the sessions end first and the caches are written afterwards, so that no
    // session thread is still working on the data being saved.
    FileSessionOperations::StopAllThreads stopThreads;
    forEachFileSession(stopThreads, true);
    FileSessionOperations::SaveCacheFiles saveCaches;
    forEachFileSession(saveCaches, true);
    logMessage("finished shutdown");
}

// Asks the windows whether they may close, beginning at the back of the session list, which is the
// most recently activated end. The first refusal ends the round, so the remaining windows are not
// asked. With includeCurrent false the current session is passed over; a session without a view
// has nobody to ask and counts as agreeing.
bool AppEngineImplementation::queryCloseFileSessions(bool includeCurrent)
{
    const std::vector<FileSession*> list = sessionList();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        FileSession* s = *it;
        if (s == current && !includeCurrent)
            continue;
        // A running file operation on the session answers for it: not now.
        if (FileSessionBusyGuard::isBusy(s))
            return false;
        if (MainView* view = s->mainView()) {
            if (!view->queryClose())
                return false;
        }
    }
    return true;
}

// Takes back startShutdown when the user decides to stay: the time limit is lifted, updates are
// allowed again and the worker for averages reports here once more. It does not touch shutDown, so
// it has no effect on an engine that has been through shutdown.
void AppEngineImplementation::cancelShutdown()
{
    ShutdownDeadline::end();
    shutdownStarted = false;
    busy = 0;
    ltas.setClient(this);
}

// Second half of the end, done once. The order runs from users to what they use: playback and
// recording stop, files close, the tone dispatcher lets go of its players, then the adapters,
// outputs, recorder and MIDI ports go, and the audio library last.
void AppEngineImplementation::shutdown(bool logging)
{
    if (shutDown)
        return;
    startShutdown();
    started = false;
    if (logging)
        logMessage("AppEngine: begin shutdown");
    if (filePlayback) {
        filePlayback->stopReason = PlayerStopByEngine;
        filePlayback->stop(true);
    }
    if (recorderObject)
        recorderObject->stop(false);
    switchState(EngineStateId::Waiting);
    // The player is detached from its source before it is replaced, because the files are closed
    // next. An empty player takes its place, so that filePlayback is not null while the sessions
    // close.
    if (filePlayback) {
        filePlayback->setSource(nullptr);
        filePlayback = std::make_unique<NullFilePlayer>();
    }
    busy = 1;
    FileSessionOperations::CloseAllFiles closeFiles;
    forEachFileSession(closeFiles, true);
    if (logging)
        logMessage("AppEngine: stopped recording and playback");
    if (testSignalPlayer)
        testSignalPlayer->stop(true);
    if (logging)
        logMessage("AppEngine: stopped tone generator");
    toneGeneratorMode = 0;
    if (toneGeneratorPlayerObject) {
        toneGeneratorPlayerObject->stop(false);
        if (PlayerBase* inner = toneGeneratorPlayerObject->player())
            inner->setListener(nullptr);
    }
    if (logging)
        logMessage("AppEngine: stopped tone generator player");
    if (inputVolume)
        inputVolume->close();
    if (sleepBlocker) {
        sleepBlocker->allowSleep();
        sleepBlocker->tick();
    }
    // Each dispatcher channel drops its player before the adapters are destroyed below. An adapter
    // in turn goes before the output player it was built on, as it was given a plain pointer to
    // that player and to its lock.
    for (int channel = 0; channel < ToneDispatcher::ChannelCount; ++channel)
        tones.setPlayer(channel, nullptr);
    tones.setObserver(nullptr);
    detachPlayerListeners();
    waveAdapterB.reset();
    toneOutputB.reset();
    waveAdapterA.reset();
    toneOutputA.reset();
    toneDispatchOutputs = {};
    closeMidiOutput();
    if (recorderObject)
        recorderObject->setClient(nullptr);
    recorderObject.reset();
    releaseMidiPorts();
    // The shared RtAudio instances go with the last holder.
    RtAudioHolder none;
    acquireRtAudio(none, 0, true);
    if (logging) {
        logMessage("AppEngine: stopped midi");
        logMessage("AppEngine: finished shutdown");
    }
    // Set last, because stopAll returns at once when this flag is set, and startShutdown still
    // needed stopAll above.
    shutDown = true;
}

void AppEngineImplementation::releaseAppInstance()
{
    // An instanceId of 0 means that no record was opened. The lock file goes after the record is
    // closed, so that another instance does not find the marker free while this record is still
    // open.
    if (instanceId != 0)
        markerDBInUse->closeAppInstance(instanceId);
    instanceLock.reset();
}

void AppEngineImplementation::onSuspend()
{
    // The file player is stopped directly and not through the state's own way of ending its
    // output. The MIDI output is closed as well; onResume opens it again and therefore asks
    // openMidi not to close it first.
    stopAll(false);
    closeMidiOutput();
    logMessage("Processed suspend event");
}

void AppEngineImplementation::onResume()
{
    openMidi(false);
    logMessage("Processed resume event");
}

void AppEngineImplementation::syncOptions()
{
    if (current && !optionsRecord->syncRulersAcrossWindows)
        takeRulersFromSession();
    optionsRecord->logLevel = static_cast<uint32_t>(Logger::instance().level());
}

bool AppEngineImplementation::clearCacheFiles()
{
    return cacheFileStore->clearAll();
}

EngineStateId AppEngineImplementation::currentStateId() const
{
    // The position in the list is the id, by the order fixed in the constructor. Before the first
    // state is entered nothing matches and the answer is None.
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].get() == state)
            return static_cast<EngineStateId>(i);
    return EngineStateId::None;
}

// ---------------------------------------------------------------------------------------------
// Listeners

void AppEngineImplementation::addLevelListener(InputLevelListener* l)
{
    std::lock_guard<std::mutex> lock(levelListenerLock);
    levelListeners.add(l);
}

void AppEngineImplementation::removeLevelListener(InputLevelListener* l)
{
    std::lock_guard<std::mutex> lock(levelListenerLock);
    levelListeners.remove(l);
}

bool AppEngineImplementation::hasLevelListeners()
{
    std::lock_guard<std::mutex> lock(levelListenerLock);
    return !levelListeners.empty();
}

void AppEngineImplementation::notifyLevelListeners(std::int64_t timeNs)
{
    // The values are read before the lock is taken. The lock is then held during the calls, and a
    // std::mutex cannot be taken twice by one thread: a listener must not add or remove a
    // listener, or call back into these methods, from within onInputLevel.
    const float mean = static_cast<float>(levels.mean());
    const float peak = levels.peak.max();
    std::lock_guard<std::mutex> lock(levelListenerLock);
    for (InputLevelListener* l : levelListeners)
        l->onInputLevel(mean, peak, timeNs);
}

void AppEngineImplementation::notifyNoLevel()
{
    std::lock_guard<std::mutex> lock(levelListenerLock);
    // Three values of -1 tell the listeners that there is no level at all, which differs from
    // silence with a level of 0.
    for (InputLevelListener* l : levelListeners)
        l->onInputLevel(-1.0f, -1.0f, -1);
}

void AppEngineImplementation::notifyRecordingStatus(bool isRecording)
{
    listeners.notifyRecordingStatus(isRecording);
}

// ---------------------------------------------------------------------------------------------
// Sessions

std::vector<FileSession*> AppEngineImplementation::sessionList() const
{
    std::vector<FileSession*> list;
    list.reserve(sessions.size());
    for (const auto& s : sessions)
        list.push_back(s.get());
    return list;
}

// Makes a session, enters it in the three containers and, if asked, activates it. The session
// belongs to the engine and the returned pointer is not owned. It is entered before the activation
// because activateFileSession looks for it in the owning list to move it to the back.
FileSession* AppEngineImplementation::createFileSession(bool activate, FileSession* model, const std::wstring* path)
{
    stopAll(true);
    auto owned = std::make_unique<FileSession>(facadeObject, model);
    FileSession* session = owned.get();
    sessions.push_back(std::move(owned));
    windowOrder.push_back(session);
    sessionsByNumber[session->windowSerialNumber()] = session;
    if (activate) {
        // A further window on an open file shows that file; only a window of its own starts empty.
        if (!model)
            session->newFile();
        activateFileSession(session, false);
        if (path)
            session->setDisplayName(*path);
        session->setViewGeometry(true, 10, 10, true, 10, 10);
    }
    return session;
}

// Finds an empty session that a new recording can use instead of opening another window. The
// search begins at the back of the list. A session fits if it holds no frames and either has no
// format yet or has exactly the input's rate, channel count and bit depth; at 48000 Hz input, an
// empty 44100 Hz stereo document is passed over.
FileSession* AppEngineImplementation::findReusableSession()
{
    const DeviceOptionsManager& d = *deviceOptionsRecord;
    const int rate = d.inputSamplingRate();
    const int channels = d.inputChannelCount();
    const BitDepthType depth = d.inputBitDepthType();
    FileSession* chosen = nullptr;
    for (auto it = sessions.rbegin(); it != sessions.rend(); ++it) {
        FileManager* files = (*it)->fileManager();
        if (files->frameCount() > 0)
            continue;
        int r = 0;
        int c = 0;
        BitDepthType t = BitDepthType::Int16;
        if (!files->fileFormatTypes(r, c, t) || (r == rate && c == channels && t == depth)) {
            chosen = it->get();
            break;
        }
    }
    if (!chosen)
        return nullptr;
    // A session without a format of its own may still be analysing at another rate, so its
    // analyser is set up again.
    if (static_cast<int>(chosen->samplingRate()) != rate)
        chosen->initializeAnalyzer();
    // Several windows can show one file. The first session of that file is returned, which may not
    // be the one the search met.
    return chosen->sessionsOfFile().empty() ? chosen : chosen->sessionsOfFile().front();
}

FileSession* AppEngineImplementation::newFileSession()
{
    // Three ways lead to an empty document: a reusable session, a new window made by the main
    // program, or, without a main program, a session made here. The result is whatever is current
    // afterwards, so it can be null if the main program opened no window.
    if (FileSession* reusable = findReusableSession())
        activateFileSession(reusable, false);
    else if (mainAppInterface)
        mainAppInterface->newFileWindow();
    else
        createFileSession(true, nullptr, nullptr);
    if (current)
        current->initializeAnalyzer();
    FileSessionOperations::CommitChangesAndUpdateViews update;
    forEachFileSession(update, true);
    return current;
}

// Makes a session the current one and tells everybody who follows it. Asking for the session that
// is already current does nothing, so closeFileSession clears current before it activates another.
// With extraStep the window itself is also brought forward.
void AppEngineImplementation::activateFileSession(FileSession* session, bool extraStep)
{
    if (!session)
        return;
    if (session == current)
        return;
    activating = true;
    if (current)
        current->setInactive();
    current = session;
    // Moves the session to the back, so that the list runs from the least to the most recently
    // activated. The owner is moved out before the erase; erasing the element directly would
    // destroy the session. Iterators into the list are invalid afterwards, and loops that call
    // this method must stop or work on a copy.
    const auto it = std::find_if(sessions.begin(), sessions.end(), [session](const auto& s) { return s.get() == session; });
    if (it != sessions.end()) {
        auto owned = std::move(*it);
        sessions.erase(it);
        sessions.push_back(std::move(owned));
    }
    session->activate();
    if (!session->fileMarkers().markers.empty())
        notifyMarkersChanged();
    if (extraStep && session->mainView())
        session->mainView()->activateWindow();
    listeners.appEngineListeners.dispatch([session](AppEngineListener* l) { l->onActiveFileSessionChanged(session); });
    syncToneGeneratorAndRulers();
    notifyToneGeneratorChanged(nullptr, false);
    activating = false;
}

bool AppEngineImplementation::activateFileSessionByFileId(std::int64_t fileId)
{
    // As in the lookup by number, the loop ends at once after the activation, which rearranges the
    // list it runs over.
    for (auto it = sessions.rbegin(); it != sessions.rend(); ++it) {
        if ((*it)->fileId() == fileId) {
            activateFileSession(it->get(), false);
            return true;
        }
    }
    return false;
}

// Closes one session in a fixed order: sound and analysis that read it are stopped, the listeners
// are told while it still exists, every plain pointer and number that names it is removed, and
// only then is it destroyed. A pointer that the engine does not own is ignored.
void AppEngineImplementation::closeFileSession(FileSession* session)
{
    // This iterator is used again further down to take the session out of the list. Nothing in
    // between may add, move or remove sessions, which includes the listeners of
    // onFileSessionClosing.
    const auto it = std::find_if(sessions.begin(), sessions.end(), [session](const auto& s) { return s.get() == session; });
    if (it == sessions.end())
        return;
    // A long file operation on this session is still running (its progress display let this
    // request through); closing now would pull the sound from under it.
    if (FileSessionBusyGuard::isBusy(session)) {
        logPrintf(LogWarning, "A file session cannot be closed while a file operation on it is running.");
        return;
    }
    stopAll(true);
    // A fade-out still reads the session's sound; it must end before the sound goes.
    if (filePlayback)
        filePlayback->waitUntilStopped();
    // The worker for averages is told to break off, the file's jobs are removed, and the worker is
    // waited for. After that it no longer reads sound that is about to go.
    ltas.requestAbort();
    ltas.removeFile(session->fileId());
    ltas.stopAndWait(false);
    listeners.appEngineListeners.dispatch([session](AppEngineListener* l) { l->onFileSessionClosing(session); });
    if (copySource == session)
        copySource = nullptr;
    windowOrder.erase(std::remove(windowOrder.begin(), windowOrder.end(), session), windowOrder.end());
    sessionsByNumber.erase(session->windowSerialNumber());
    // Several keys can carry the same window number, so the whole map is searched. erase returns
    // the next valid position, which is why the loop advances by hand only when nothing was
    // removed.
    for (auto k = numbersByKey.begin(); k != numbersByKey.end();) {
        if (k->second == session->windowSerialNumber())
            k = numbersByKey.erase(k);
        else
            ++k;
    }
    if (current == session)
        current = nullptr;
    {
        // The session leaves the list first and is destroyed at the closing brace. Code that runs
        // during its destruction and walks the sessions therefore no longer meets it.
        std::unique_ptr<FileSession> dying = std::move(*it);
        sessions.erase(it);
    }
    // If the current session was closed, the one activated before it follows, as it is now at the
    // back. If another session was closed, the current one stays. When none is left, the listeners
    // get a null session so that they clear their displays.
    if (!current && !sessions.empty())
        activateFileSession(sessions.back().get(), false);
    else if (sessions.empty())
        listeners.appEngineListeners.dispatch([](AppEngineListener* l) { l->onActiveFileSessionChanged(nullptr); });
    notifyMarkersChanged();
}

void AppEngineImplementation::selectMarker(std::int64_t markerId, FileMarkerListener* originator, bool showPanel,
                                           bool selectInSession)
{
    // Listeners may answer a selection by selecting in their own lists, which leads back here. The
    // guard ends such a round at the first call, and the originator is left out because it already
    // shows the marker.
    if (markerOperationGuard)
        return;
    markerOperationGuard = true;
    if (selectInSession && current) {
        FileMarkerData& list = current->fileMarkers();
        list.selectOnly(markerId);
        list.currentId = markerId;
    }
    fileMarkerListeners.dispatch([&](FileMarkerListener* l) {
        if (l != originator)
            l->onMarkerSelected(markerId, showPanel);
    });
    markerOperationGuard = false;
}

bool AppEngineImplementation::hasActiveFileSession() const
{
    return !sessions.empty() && current && sessionsEnabled;
}

// Visits every session on a copy of the list, so that an operation may change the order while it
// runs. With currentFirst the current session comes first and the rest follow from the least
// recently activated on; otherwise the order of opening holds. If A, B and C were opened and B
// then activated, the first way visits B, A, C and the second A, B, C.
void AppEngineImplementation::forEachFileSession(FileSessionOperation& operation, bool currentFirst)
{
    const std::vector<FileSession*> list = currentFirst || windowOrder.size() != sessions.size() ? sessionList() : windowOrder;
    if (currentFirst && current)
        operation.visit(*current);
    for (FileSession* s : list)
        if (!currentFirst || s != current)
            operation.visit(*s);
}

// Stops at the first session that answers true, so the later ones are not asked; the query must
// not count on seeing them all. The current session is asked first, as it is the most likely to
// matter to the user.
bool AppEngineImplementation::anyFileSession(FileSessionQueryOperation& query)
{
    if (current && query.visit(*current))
        return true;
    const std::vector<FileSession*> list = sessionList();
    for (FileSession* s : list)
        if (s != current && query.visit(*s))
            return true;
    return false;
}

bool AppEngineImplementation::isFileOpen(const std::wstring& path) const
{
    // A session with an empty path has no file on disk yet and is not compared.
    for (const auto& s : sessions)
        if (!s->fileManager()->path().empty() && !s->fileManager()->isOtherPath(path))
            return true;
    return false;
}

// The way goes from the key to a window number and from there to the session. A number that has no
// session any more gives null, just like an unknown key.
FileSession* AppEngineImplementation::fileSessionByKey(std::int64_t key) const
{
    const auto it = numbersByKey.find(key);
    return it == numbersByKey.end() ? nullptr : fileSessionByNumber(it->second);
}

void AppEngineImplementation::setFileNumberForKey(int sessionNumber, std::int64_t key)
{
    // A key given again is moved to the new number without a warning, while one number may have
    // several keys.
    numbersByKey[key] = sessionNumber;
}

// Gives the format of the chosen session's sound if it has any, and otherwise the format the input
// is set to. The result refers to a member that the next call overwrites, so a caller that needs
// the value for longer must copy it.
const AudioFormat& AppEngineImplementation::currentAudioFormat(bool fromReusableSession)
{
    FileSession* chosen = fromReusableSession ? findReusableSession() : nullptr;
    if (!chosen && sessionsEnabled)
        chosen = current;
    if (chosen && chosen->fileManager()->frameCount() > 0) {
        audioFormatValue = chosen->fileManager()->audioFormat();
        return audioFormatValue;
    }
    const DeviceOptionsManager& d = *deviceOptionsRecord;
    audioFormatValue.set(d.inputSamplingRate(), d.inputBitDepthType(), d.inputChannelCount(), d.inputChannelFormat());
    audioFormatValue.setChannelFormat(d.inputChannelFormat());
    return audioFormatValue;
}

// ---------------------------------------------------------------------------------------------
// States and transport

AppEngineState* AppEngineImplementation::stateObject(EngineStateId id) const
{
    const auto index = static_cast<size_t>(id);
    return id != EngineStateId::None && index < states.size() ? states[index].get() : nullptr;
}

// Leaves the current state and enters another. The request is ignored while a change is under way,
// when the state is already current, or when the id has no object. Callers that need the state
// must check afterwards whether it was reached, as startRecording does.
void AppEngineImplementation::switchState(EngineStateId id)
{
    AppEngineState* target = stateObject(id);
    if (switching || !target)
        return;
    if (target == state)
        return;
    switching = true;
    AppEngineState* previous = state;
    if (previous)
        previous->leave();
    // The new state is current before its enter runs, so code called from there already sees it.
    // If enter returns false, the previous state is restored and entered again; with no previous
    // state there is none afterwards.
    state = target;
    if (!target->enter()) {
        state = previous;
        if (previous)
            previous->enter();
    }
    switching = false;
    updateSleepBlocker();
    // A state can ask for another input device while it is being left. That has to wait until the
    // change is over, since selectInputDevice stops everything and changes states itself. The
    // request is copied and cleared first, so that the nested calls do not carry it out a second
    // time.
    if (inputAfterSwitch >= 0) {
        const int index = inputAfterSwitch;
        inputAfterSwitch = -1;
        // The format set before the take from the tone generator, stored by toggleRecording. A
        // sampling rate of 0 means that nothing was stored, and it is reset here so that it serves
        // one switch only.
        const RecordingFormat before = formatBeforeToneTake;
        formatBeforeToneTake.sampleRate = 0;
        DeviceOptionsManager& d = *deviceOptionsRecord;
        if (before.sampleRate > 0) {
            // Set before the switch, so that the recorder made for that input checks them.
            d.setInputSamplingRate(before.sampleRate);
            d.setInputChannelFormat(before.channelFormat);
            d.setInputBitDepthType(before.bitDepthType);
        }
        selectInputDevice(index);
    }
}

void AppEngineImplementation::updateSleepBlocker()
{
    if (!sleepBlocker)
        sleepBlocker = std::make_unique<SleepBlocker>();
    // Only a running recording or playback keeps the computer awake, and only if the option is on.
    // The check follows every completed change of state, so a return to waiting allows sleep
    // again.
    const bool running = state && (state == recording || state == playback);
    if (running && optionsRecord->disableSleepWhileRecording)
        sleepBlocker->keepAwake();
    else
        sleepBlocker->allowSleep();
}

void AppEngineImplementation::enterState(AppEngineState* target)
{
    if (target == state)
        return;
    if (target == recording) {
        startRecording();
    } else if (target == playback) {
        startPlayback(0);
    }
}

void AppEngineImplementation::startRecording()
{
    logPrintf(LogMessage, "Start recording on thread %llx",
              static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(QThread::currentThreadId())));
    completeDeviceSetUp();
    recording->inputToRestore = -1;
    stopAll(true);
    // After a call from within a change of state, switchState would ignore the request. Going on
    // would then take that for a failed start and close a document.
    if (switching)
        return;
    switchState(EngineStateId::Recording);
    if (state == recording)
        return;
    // The input could not be started: the empty document opened for the take goes again and the
    // user is back where the attempt began.
    FileSession* discard = std::exchange(recording->failedStartSession, nullptr);
    FileSession* back = std::exchange(recording->failedStartReturnTo, nullptr);
    // A remembered pointer may name a session that has been closed since. It is compared with the
    // owned sessions and not dereferenced before it is found there. The second check below is
    // needed because closing the discarded window can have closed or changed others.
    const auto held = [this](FileSession* s) {
        return s && std::any_of(sessions.begin(), sessions.end(), [s](const auto& owned) { return owned.get() == s; });
    };
    if (!held(discard))
        return;
    if (MainView* view = discard->mainView())
        view->closeWindow();
    else
        closeFileSession(discard);
    if (held(back))
        activateFileSession(back, true);
}

void AppEngineImplementation::toggleRecording(bool stop)
{
    completeDeviceSetUp();
    if (!state)
        return;
    // Records the tone generator through its own input device, or ends such a take. Outside a tone
    // take the argument is not looked at: the take starts if the device list has that input.
    // During one, a call with stop false leaves it running.
    if (!state->isRecordingToneGenerator()) {
        const int remembered = deviceOptionsRecord->selectedInputIndex();
        const int tone = toneGeneratorDeviceIndex(deviceOptionsRecord->inputDevices());
        if (tone >= 0) {
            const DeviceOptionsManager& d = *deviceOptionsRecord;
            formatBeforeToneTake = RecordingFormat{d.inputSamplingRate(), d.inputChannelFormat(), d.inputBitDepthType()};
            selectInputDevice(tone);
            startRecording();
            // Written after startRecording, which sets the field to -1 at its beginning. The index
            // was read before the tone generator was selected, so it names the input the user had
            // chosen.
            recording->inputToRestore = remembered;
        }
    } else if (stop) {
        stopAll(true);
    }
}

void AppEngineImplementation::startPlayback(int mode)
{
    completeDeviceSetUp();
    stopAll(true);
    // The last playback may still be fading out after stopAll. Its end is awaited before the file
    // is prepared again, as both use the same player and sound.
    if (filePlayback)
        filePlayback->waitUntilStopped();
    if (!current)
        return;
    current->prepareForPlayback();
    FileManager* files = current->fileManager();
    if (files->frameCount() < 1)
        return;
    files->preparePlayback();
    const PlaybackFormat& format = files->playbackFormat();
    // A rate or channel count of 0 means that no format was found that the output can play. The
    // state is then not changed and the engine stays in the waiting state that stopAll reached.
    if (format.sampleRate > 0 && format.channels > 0) {
        switchState(EngineStateId::PlaybackFile);
        // Mode 1 blocks the caller until the sound has ended; any other mode returns while it
        // plays.
        if (mode == 1 && filePlayback)
            filePlayback->waitUntilStopped();
    } else {
        logError("Cannot start playback because your soundcard does not support the selected playback format.");
    }
}

void AppEngineImplementation::togglePlayback(bool stop)
{
    completeDeviceSetUp();
    if (state)
        state->togglePlayback(stop);
    else
        startPlayback(0);
}

// Brings everything to rest and the engine to the waiting state; nearly every change of session,
// device or transport begins with it. With viaState the current state ends its output in its own
// way, and without it the file player is stopped directly.
void AppEngineImplementation::stopAll(bool viaState)
{
    if (shutDown)
        return;
    ltas.requestAbort();
    // The reason is noted before the stop, so that whoever handles the end of playback can already
    // tell that the engine asked for it.
    if (filePlayback)
        filePlayback->stopReason = PlayerStopByEngine;
    if (viaState && state)
        state->stopOutput();
    else if (filePlayback)
        filePlayback->stop(true);
    // busy is a counter because these calls can be nested. Updates asked for by the states in the
    // meantime are only noted, and the commit at the end shows them once, provided no outer caller
    // is still busy.
    ++busy;
    if (recorderObject)
        recorderObject->stop(false);
    notifyNoLevel();
    stopToneGeneratorPlayer();
    switchState(EngineStateId::Waiting);
    // A device change that arrived at a bad moment is caught up on now. rescanDevices calls
    // stopAll in its turn, but clears rescanPending beforehand, so the two do not call each other
    // endlessly.
    if (rescanPending)
        rescanDevices();
    ltas.stopAndWait(false);
    --busy;
    // What the states asked the views for while they were left (a recording's last range) is
    // shown now instead of at the user's next touch.
    commitIfAllowed();
}

bool AppEngineImplementation::isWaiting() const
{
    return !state || state->isWaiting();
}

bool AppEngineImplementation::isRecordingToneGenerator() const
{
    return state && state->isRecordingToneGenerator();
}

void AppEngineImplementation::refreshLevelMeter()
{
    if (state)
        state->refreshLevelMeter();
}

void AppEngineImplementation::startLevelMeter()
{
    if (state)
        state->startLevelMeter();
}

void AppEngineImplementation::setLevelMeterSeen(bool seen)
{
    if (meterSeen == seen)
        return;
    meterSeen = seen;
    // Only the waiting state's recorder serves the meter alone; a take's goes on.
    if (!state || !state->isWaiting())
        return;
    if (seen)
        state->startLevelMeter();
    else if (RecorderBase* input = recorder(); input && input->isActive())
        input->stop(false);
}

void AppEngineImplementation::onPlaybackEvent(int code)
{
    if (state)
        state->onPlaybackEvent(code);
}

void AppEngineImplementation::tick()
{
    if (state && (state == recording || state == playback))
        state->tick();
}

bool AppEngineImplementation::tickCarriesSound() const
{
    // A recording always counts. Playback counts only while the sliders sound along with it, as
    // the tick then controls something audible and not just a display.
    if (state && state == recording)
        return true;
    return state && state == playback && playback->slidersPlayAlong();
}

void AppEngineImplementation::updateViews()
{
    if (state)
        state->updateViews();
}

bool AppEngineImplementation::allowsCursorMove() const
{
    return !state || state->allowsCursorMove();
}

void AppEngineImplementation::setCursorInState(int frame, bool scroll)
{
    if (state)
        state->setCursor(frame, scroll);
}

void AppEngineImplementation::setLoopSelection(bool loop)
{
    optionsRecord->loopSelection = loop;
    // The playback state exists from construction on, so the setting reaches it whether or not it
    // is the current state.
    playback->setLoop(loop);
}

// ---------------------------------------------------------------------------------------------
// Updates

void AppEngineImplementation::requestUpdate(EngineUpdateLevel level, bool defer)
{
    // The levels are ordered, and the higher one wins: after a request for Layout, a later one for
    // Views leaves Layout pending. The clamp keeps a value outside the range from becoming a level
    // that the commit does not know.
    pendingLevel = std::max(pendingLevel, std::clamp(level, EngineUpdateLevel::None, EngineUpdateLevel::All));
    if (!defer && !deferUpdates && busy == 0)
        commitRequestedUpdate();
}

void AppEngineImplementation::setDeferUpdates(bool defer)
{
    deferUpdates = defer;
    if (!defer && pendingLevel > EngineUpdateLevel::None)
        commitRequestedUpdate();
}

void AppEngineImplementation::commitIfAllowed()
{
    if (!deferUpdates && busy == 0)
        commitRequestedUpdate();
}

void AppEngineImplementation::relayout(const char* reason)
{
    if (mainAppInterface)
        mainAppInterface->refreshViews(reason, __FILE__, __LINE__);
}

// Carries out the highest level asked for since the last commit. Without a current session the
// request stays pending and is not lost. Callers check busy and deferUpdates beforehand; this
// method does not.
void AppEngineImplementation::commitRequestedUpdate()
{
    if (!current)
        return;
    const EngineUpdateLevel level = pendingLevel;
    // Cleared before the work begins. A request made by the work itself is thus kept as a new one
    // and not wiped out at the end.
    pendingLevel = EngineUpdateLevel::None;
    switch (level) {
    case EngineUpdateLevel::Views:
        updateViews();
        break;
    case EngineUpdateLevel::Analyzers:
        optionsRecord->notifyOptionsChanged(nullptr);
        reapplyAnalysisOptions(true);
        break;
    case EngineUpdateLevel::Layout:
        optionsRecord->notifyOptionsChanged(nullptr);
        // The sessions are not refreshed one by one here, because the relayout that follows goes
        // over the views anyway. The Analyzers level has no relayout and therefore passes true.
        reapplyAnalysisOptions(false);
        relayout("committing requested update in engine");
        break;
    case EngineUpdateLevel::All: {
        listeners.notifyCustomUIChanged();
        optionsRecord->notifyOptionsChanged(nullptr);
        reapplyAnalysisOptions(false);
        FileSessionOperations::CommitScaleChange op(*defaultConverter);
        forEachFileSession(op, true);
        relayout("commit scale change to all views");
        break;
    }
    default:
        break;
    }
}

void AppEngineImplementation::reapplyAnalysisOptions(bool refresh)
{
    // The worker computes with the analysers' settings, so it must have stopped before they are
    // set up again.
    ltas.stopAndWait(true);
    initializeAnalyzers();
    updateMidiTransposition();
    commitSliderChange();
    if (refresh) {
        FileSessionOperations::CommitChangesAndUpdateViews op;
        forEachFileSession(op, true);
    }
}

void AppEngineImplementation::commitScaleChange()
{
    FileSessionOperations::CommitScaleChange op(*defaultConverter);
    forEachFileSession(op, true);
    relayout("commit scale change to all views");
}

void AppEngineImplementation::commitSliderChange()
{
    FileSessionOperations::CommitSliderChange op(*defaultSliders);
    forEachFileSession(op, true);
}

void AppEngineImplementation::commitFrequencyRangeChange(const LinLogConverter& converter)
{
    // The range is copied into the engine's own converter, so the caller's object is not needed
    // after the call. The zoom listeners are told at the end in any case, also when the redraw
    // itself is deferred.
    defaultConverter->setRange(converter.requiredMin(), converter.requiredMax(), false);
    FileSessionOperations::CommitFrequencyRangeChange op(*defaultConverter);
    forEachFileSession(op, true);
    pendingLevel = std::max(pendingLevel, EngineUpdateLevel::Views);
    commitIfAllowed();
    for (Options::OutputZoomListener* l : optionsRecord->outputZoomListeners())
        l->onFrequencyRangeChanged();
}

void AppEngineImplementation::initializeAnalyzers()
{
    FileSessionOperations::InitializeAnalyzer op;
    forEachFileSession(op, true);
    listeners.appEngineListeners.dispatch([](AppEngineListener* l) { l->onAnalyzersInitialized(); });
}

void AppEngineImplementation::notifyFileSessionLoaded(FileSession* session)
{
    listeners.appEngineListeners.dispatch([session](AppEngineListener* l) { l->onFileSessionLoaded(session); });
}

void AppEngineImplementation::notifyCursorOrSelectionChanged(FileSession* session)
{
    listeners.appEngineListeners.dispatch([session](AppEngineListener* l) { l->onCursorOrSelectionChanged(session); });
}

void AppEngineImplementation::notifySelectionDragged(bool cursorMoved)
{
    (void)cursorMoved;
    // The state comes first, so that a running playback can follow the new selection before the
    // displays are told.
    if (state)
        state->onSelectionChanged();
    listeners.appEngineListeners.dispatch([](AppEngineListener* l) { l->onSelectionDragged(); });
}

void AppEngineImplementation::notifyFileSessionSaved(FileSession* session)
{
    listeners.appEngineListeners.dispatch([session](AppEngineListener* l) { l->onFileSessionSaved(session); });
}

// ---------------------------------------------------------------------------------------------
// Devices, players, MIDI

void AppEngineImplementation::handleDeviceChange(bool manual)
{
    if (manual) {
        logMessage("Manually rescanning devices.");
        rescanDevices();
        return;
    }
    QString program = scannerPath;
    if (program.isEmpty())
        program = QCoreApplication::applicationDirPath() + QStringLiteral("/ScanPADeviceList");
    // -10 stands for a scanner that was not there and -1 for one that did not end normally within
    // 30 seconds. Both lead to a full rescan, as does any code other than 1 and 2. Code 1 leaves
    // the audio devices alone and looks only at the MIDI ports; with code 2 the current state
    // decides when to rescan.
    int code = -10;
    if (QFileInfo::exists(program)) {
        // The scanner compares what a fresh process sees with the list this one holds.
        std::wstring sorted;
        const std::wstring unsorted = deviceOptionsRecord->deviceListDigests(sorted);
        QProcess scanner;
        ChildProcess::confine(scanner);
        scanner.start(program, {QString::fromStdWString(unsorted), QString::fromStdWString(sorted)});
        if (scanner.waitForFinished(30000) && scanner.exitStatus() == QProcess::NormalExit)
            code = scanner.exitCode();
        else
            code = -1;
    }
    if (code == 1) {
        logMessage("Device Change Msg: Number of audio devices remains unchanged.");
        checkMidiPorts();
        return;
    }
    if (code == 2) {
        if (state)
            state->onDeviceListChanged();
        else
            rescanDevices();
        return;
    }
    if (code == -10)
        logMessage("Manually rescanning devices.");
    else
        logPrintf(LogWarning, "Device Change: Number of audio devices has changed. ScanPaDeviceList returned %i", code);
    rescanDevices();
}

// Notices MIDI ports that have come or gone and reopens MIDI only if a chosen port is affected. It
// stays away while the set-up is held back or the engine is ending, so the timer may call it at
// any time.
bool AppEngineImplementation::checkMidiPorts()
{
    if (shutdownStarted || shutDown || deviceSetUpHeld)
        return false;
    DeviceOptionsManager& d = *deviceOptionsRecord;
    if (!d.midiPortsChanged())
        return false;
    logMessage("Device Change: the MIDI ports changed.");
    const auto chosen = [](const std::vector<std::wstring>& list, int index) {
        return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)] : std::wstring();
    };
    // The names are copied before the rescan, because the positions in the lists can shift. If the
    // chosen port moves from index 3 to 2 under the same name, the names still agree and the
    // connection stays open. An index outside the list counts as having no name.
    const std::wstring out = chosen(d.midiOutDevices(), d.selectedMidiOutIndex());
    const std::wstring in = chosen(d.midiInDevices(), d.selectedMidiInIndex());
    d.rescanMidiPorts();
    if (out != chosen(d.midiOutDevices(), d.selectedMidiOutIndex()) ||
        in != chosen(d.midiInDevices(), d.selectedMidiInIndex()))
        openMidi(true);
    listeners.notifyDeviceChange(true, false);
    return true;
}

void AppEngineImplementation::startMidiPortPoll()
{
    if (midiPortPoll)
        return;
    // The timer is also the context of the connection, so destroying it in startShutdown ends the
    // calls as well. It asks every 3 seconds.
    midiPortPoll = std::make_unique<QTimer>();
    midiPortPoll->setInterval(3000);
    QObject::connect(midiPortPoll.get(), &QTimer::timeout, midiPortPoll.get(), [this] { checkMidiPorts(); });
    midiPortPoll->start();
}

// Reads all devices anew: everything that holds a device is stopped or closed, the lists are read,
// the chosen devices are found again in them, and then players, MIDI, formats and mixer are set
// up. It can serve in place of completeDeviceSetUp, whose held flag it clears.
void AppEngineImplementation::rescanDevices()
{
    logMessage("rescannning devices");
    rescanPending = false;
    // The start's scan owns PortAudio while it runs; this rescan reads everything anew after it.
    if (deviceScan) {
        (void)deviceScan->take(-1);
        deviceScan.reset();
    }
    // A rescan does all that the held-back set-up would.
    deviceSetUpHeld = false;
    stopAll(false);
    logMessage("stopped recording and playback");
    if (testSignalPlayer)
        testSignalPlayer->stop(true);
    logMessage("close midi");
    closeMidiOutput();
    // The MIDI ports are read anew from whatever audio server now runs. Without the ALSA
    // sequencer they are JACK clients, and the JACK library serves one server per process: a
    // client of a server that has gone or been replaced must close before this process opens
    // clients of another one (PortAudio's below), or closing it later crashes.
    releaseMidiPorts();
    logMessage("closed mixer");
    // Every stream is closed: re-initialising PortAudio reads the system's device list anew.
    if (recorderObject)
        recorderObject->stop(false);
    DeviceOptionsManager& d = *deviceOptionsRecord;
    d.enumerateDevices(true);
    // The new lists may have other positions, so each chosen device is looked up again before
    // anything is opened by its index.
    d.refindInputDevice();
    d.refindOutputDevice();
    d.refindSignalOutDevice();
    d.refindMidiOutDevice();
    d.refindMidiInDevice();
    if (d.backend() != lastApi) {
        lastApi = d.backend();
        createPlayers();
        createRecorder();
    }
    openMidi(true);
    logMessage("enumerate valid settings");
    adoptRecorderFormats();
    if (inputVolume)
        inputVolume->MixerInit();
    logMessage("notify listeners");
    listeners.notifyDeviceChange(true, false);
    logMessage("finished rescanDevices");
}

void AppEngineImplementation::createPlayers()
{
    logDebug("createPlayers");
    if (filePlayback) {
        filePlayback->stop(true);
        filePlayback.reset();
    }
    // The dispatcher lets go of the players before they go.
    tones.setPlayer(0, pianoPlayer.get());
    tones.setPlayer(1, nullptr);
    toneDispatchOutputs = {};
    waveAdapterA.reset();
    toneOutputA.reset();
    createToneOutputA();
    filePlayback = createPlayer(deviceOptionsRecord.get(), &filePlaybackLock, PlayerOutputFile, 0);
    if (filePlayback)
        filePlayback->notifyOnFinish = true;
}

void AppEngineImplementation::createToneOutputA()
{
    // The adapter and its output share one lock and must be made and destroyed as a pair. The rate
    // given here is just a start value; routeToneChannels sets the real format. The cast yields
    // null both without a recorder and with one that does not listen to players.
    toneOutputA = createPlayer(deviceOptionsRecord.get(), &toneOutputLockA, PlayerOutputTone, 0);
    waveAdapterA = std::make_unique<WavePlayerAdapter>(toneOutputA.get(), &toneOutputLockA, 44100);
    if (auto* listener = dynamic_cast<PlayerListener*>(recorderObject.get()))
        toneOutputA->setListener(listener);
    tones.setPlayer(1, waveAdapterA.get());
    tones.setObserver(&toneSourceFollower);
}

void AppEngineImplementation::recordToneOutput(PlayerBase* player)
{
    // Only the recorder of the tone generator follows the sounding player. With any other
    // recorder, or none, the cast gives null and the call does nothing.
    if (auto* recorder = dynamic_cast<ToneGeneratorRecorder*>(recorderObject.get()))
        recorder->attachSource(player);
}

PlayerBase* AppEngineImplementation::toneDispatchOutput(int channel) const
{
    return channel == 0 || channel == 1 ? toneDispatchOutputs[static_cast<size_t>(channel)] : nullptr;
}

void AppEngineImplementation::ToneSourceFollower::onToneSourceChanged(int channel)
{
    // Only the two sounding channels have an output. The others carry notes that are shown, not
    // played (the current note of the analysed pitch, while the take itself is analysed): they
    // must not take the recorder away from what it records.
    if (PlayerBase* output = engine.toneDispatchOutput(channel))
        engine.recordToneOutput(output);
}

void AppEngineImplementation::ToneSourceFollower::onToneSelectionChanged(int channel, bool listEmpty)
{
    (void)channel;
    // The last tone of a channel ended: back to the tone generator's player while it sounds.
    if (listEmpty && engine.isToneGeneratorSounding())
        engine.recordToneOutput(engine.toneGeneratorPlayerObject->player());
}

void AppEngineImplementation::createRecorder()
{
    logDebug("createRecorder");
    // The outputs still name the old recorder as their listener, so they are detached before it is
    // destroyed. The new one is connected only after adoptRecorderFormats has settled its format.
    detachPlayerListeners();
    if (recorderObject) {
        recorderObject->stop(false);
        recorderObject.reset();
    }
    recorderObject = ::createRecorder(*deviceOptionsRecord, *optionsRecord, true);
    adoptRecorderFormats();
    // The tone-generator recorder hears every output that sounds tones or generated sound.
    if (auto* listener = dynamic_cast<PlayerListener*>(recorderObject.get())) {
        if (toneOutputA)
            toneOutputA->setListener(listener);
        if (toneOutputB)
            toneOutputB->setListener(listener);
        if (midiOut)
            midiOut->setOutputTap(listener);
    }
    if (PlayerBase* inner = toneGeneratorPlayerObject ? toneGeneratorPlayerObject->player() : nullptr)
        inner->setListener(dynamic_cast<PlayerListener*>(recorderObject.get()));
}

void AppEngineImplementation::adoptRecorderFormats()
{
    DeviceOptionsManager& d = *deviceOptionsRecord;
    if (!recorderObject || d.inputDevices().empty())
        return;
    // The tone generator records at the rate it plays at, which the output decides: chosen
    // first, so that the formats offered and the input rate follow it.
    if (d.isToneGeneratorInput())
        d.chooseToneGeneratorOutputRate();
    // The lists of formats are probed when first read (the recording settings): each candidate
    // opens a stream, and the start must not wait for them.
    d.deferInputFormatProbe([this] {
        if (recorderObject)
            deviceOptionsRecord->probeInputFormats(*recorderObject);
    });
    d.ensureWorkingInputFormat(*recorderObject);
}

// Takes ownership of the given recorder, which may be null. The old one is stopped and cut off
// from the players before the assignment destroys it.
void AppEngineImplementation::setRecorder(std::unique_ptr<RecorderBase> recorder)
{
    if (recorderObject)
        recorderObject->stop(false);
    detachPlayerListeners();
    recorderObject = std::move(recorder);
    if (auto* listener = dynamic_cast<PlayerListener*>(recorderObject.get()); listener && midiOut)
        midiOut->setOutputTap(listener);
    if (PlayerBase* inner = toneGeneratorPlayerObject ? toneGeneratorPlayerObject->player() : nullptr)
        inner->setListener(dynamic_cast<PlayerListener*>(recorderObject.get()));
}

void AppEngineImplementation::detachPlayerListeners()
{
    if (testSignalPlayer)
        testSignalPlayer->setListener(nullptr);
    if (toneOutputA)
        toneOutputA->setListener(nullptr);
    if (toneOutputB)
        toneOutputB->setListener(nullptr);
    if (midiOut)
        midiOut->setOutputTap(nullptr);
    if (PlayerBase* inner = toneGeneratorPlayerObject ? toneGeneratorPlayerObject->player() : nullptr)
        inner->setListener(nullptr);
}

// Opens the chosen MIDI output and input and assigns the tone channels. An exception from the MIDI
// side is logged and goes no further, so a faulty port costs the user MIDI but not the program's
// start.
void AppEngineImplementation::openMidi(bool closeOutputFirst)
{
    logDebug("openMidi");
    if (closeOutputFirst)
        closeMidiOutput();
    tones.stopSelection(true);
    toneDispatchOutputs = {};
    try {
        // The output comes first, because the routing asks it for the synthesiser's audio player.
        // Tuning, recorder tap and velocity follow, since the device may be a new object that has
        // none of them yet.
        openMidiOutput();
        routeToneChannels();
        updateMidiTransposition();
        if (auto* listener = dynamic_cast<PlayerListener*>(recorderObject.get()); listener && midiOut)
            midiOut->setOutputTap(listener);
        updateOutputVolume();

        if (midiIn)
            midiIn->close();
        const DeviceOptionsManager& d = *deviceOptionsRecord;
        const int input = d.selectedMidiInIndex();
        // An input index of 0 or less means that no input is wanted. The old port has been closed
        // before this, so choosing none also ends the earlier connection.
        if (input >= 1 && input < static_cast<int>(d.midiInDevices().size())) {
            if (!midiIn)
                midiIn = std::make_unique<MidiInputRelay>(&tones);
            midiIn->open(d.midiInDevices()[static_cast<size_t>(input)]);
        }
    } catch (const std::exception& e) {
        logPrintf(LogError, "openMidi: %s", e.what());
    }
}

// Decides for channel 0 (the keys) and channel 1 (the sliders) whether audio or MIDI sounds them:
// a negative instrument number means audio. With -1 and -1 the keys use output B and the sliders
// A; with -1 and 5 the keys use A and the sliders MIDI; with 0 and -1 the keys use MIDI and the
// sliders A.
void AppEngineImplementation::routeToneChannels()
{
    const DeviceOptionsManager& d = *deviceOptionsRecord;
    // The wave tones play at the tone generator's rate, or at the output's own rate where it
    // plays no other (a JACK server): at a rate the output refuses they would not be heard.
    const int rate = deviceOptionsRecord->chooseToneGeneratorOutputRate();
    const int latency = d.waveGeneratorLatencyMs();
    if (!waveAdapterA)
        createToneOutputA();
    waveAdapterA->setFormat(rate, latency, optionsRecord->playSlidersInStereo ? 2 : 1);
    auto* synthesizer = dynamic_cast<FSMidiOutDevice*>(midiOut.get());
    // Stays null for an external MIDI device, which has no audio player in this program.
    // toneDispatchOutput then gives null, and the recorder is left with the source it has.
    PlayerBase* synthesizerOutput = synthesizer ? synthesizer->outputPlayer() : nullptr;
    const int keys = d.midiOutInstrument();
    const int sliders = d.tonePlayerInstrument();
    if (keys < 0 && sliders < 0) {
        // Both channels through audio: the keys get an output of their own.
        if (!waveAdapterB) {
            toneOutputB.reset();
            toneOutputB = createPlayer(deviceOptionsRecord.get(), &toneOutputLockB, PlayerOutputTone, 0);
            waveAdapterB = std::make_unique<WavePlayerAdapter>(toneOutputB.get(), &toneOutputLockB, 44100);
            if (auto* listener = dynamic_cast<PlayerListener*>(recorderObject.get()))
                toneOutputB->setListener(listener);
        }
        waveAdapterB->setFormat(rate, latency, 1);
        tones.setPlayer(0, waveAdapterB.get());
        tones.setPlayer(1, waveAdapterA.get());
        toneDispatchOutputs = {toneOutputB.get(), toneOutputA.get()};
        return;
    }
    if (keys < 0) {
        // Output A was given two channels above if the sliders play in stereo. Here it serves the
        // keys, which sound in mono, so the format is set again.
        waveAdapterA->setFormat(rate, latency, 1);
        tones.setPlayer(0, waveAdapterA.get());
        toneDispatchOutputs[0] = toneOutputA.get();
    } else {
        tones.setPlayer(0, pianoPlayer.get());
        pianoPlayer->setProgram(keys);
        toneDispatchOutputs[0] = synthesizerOutput;
    }
    if (sliders < 0) {
        tones.setPlayer(1, waveAdapterA.get());
        toneDispatchOutputs[1] = toneOutputA.get();
    } else {
        tones.setPlayer(1, midiTonePlayer.get());
        midiTonePlayer->setProgram(sliders);
        toneDispatchOutputs[1] = synthesizerOutput;
    }
    // After the dispatcher has let go of it.
    waveAdapterB.reset();
    toneOutputB.reset();
}

// Makes the device object that fits the chosen output and opens its port. Index 1 is the built-in
// synthesiser, 2 and above are ports of the system, and 0 or an index past the list closes the
// output.
void AppEngineImplementation::openMidiOutput()
{
    const DeviceOptionsManager& d = *deviceOptionsRecord;
    const int index = d.selectedMidiOutIndex();
    if (index < 1 || index >= static_cast<int>(d.midiOutDevices().size())) {
        closeMidiOutput();
        return;
    }
    const bool synthesizer = index == 1;
    const bool fits = synthesizer ? dynamic_cast<FSMidiOutDevice*>(midiOut.get()) != nullptr
                                  : dynamic_cast<RtMidiOutDevice*>(midiOut.get()) != nullptr;
    // An object of the right kind is kept, so changing between two system ports does not build a
    // new one. When the kind changes, closeMidiOutput first takes the old device from both tone
    // players, and they get the new one here.
    if (!fits) {
        closeMidiOutput();
        if (synthesizer)
            midiOut = std::make_unique<FSMidiOutDevice>(deviceOptionsRecord.get());
        else
            midiOut = std::make_unique<RtMidiOutDevice>();
        pianoPlayer->setDevice(midiOut.get());
        midiTonePlayer->setDevice(midiOut.get());
    }
    if (midiOut->portCount() == 0)
        return;
    // Ports are found by name: the library's numbering changes as devices come and go.
    const int port = synthesizer ? 1 : RtMidiPorts::outputPortIndex(d.midiOutDevices()[static_cast<size_t>(index)]);
    midiOut->open(port);
    if (midiOut->isOpen() || synthesizer)
        logMessage("Opened midiOutDevice");
}

void AppEngineImplementation::closeMidiOutput()
{
    // Both tone players use the device through a plain pointer, so they must let go of it before
    // it is destroyed.
    if (pianoPlayer)
        pianoPlayer->setDevice(nullptr);
    if (midiTonePlayer)
        midiTonePlayer->setDevice(nullptr);
    midiOut.reset();
}

void AppEngineImplementation::releaseMidiPorts()
{
    // The relay uses the shared input object, so it goes before the ports are released. The output
    // device must already be closed, which the callers do through closeMidiOutput.
    midiIn.reset();
    RtMidiPorts::releaseMidiIn();
    RtMidiPorts::releaseMidiOut();
}

void AppEngineImplementation::reopenMidi()
{
    stopAll(true);
    tones.stopSelection(false);
    for (int channel = 0; channel < ToneDispatcher::ChannelCount; ++channel)
        tones.clearTones(channel, channel == ToneDispatcher::ChannelCount - 1);
    closeMidiOutput();
    listeners.notifyDeviceChange(true, false);
    openMidi(false);
}

// Changes the recording input and then restarts the state that was running. An empty list, an
// index outside it or the input already in use changes nothing, and nothing is stopped either.
void AppEngineImplementation::selectInputDevice(int index)
{
    completeDeviceSetUp();
    DeviceOptionsManager& d = *deviceOptionsRecord;
    if (d.inputDevices().empty() || index == d.selectedInputIndex())
        return;
    if (index < 0 || index >= static_cast<int>(d.inputDevices().size()))
        return;
    AppEngineState* remembered = state;
    stopAll(true);
    const bool wasToneGenerator = d.isToneGeneratorInput();
    const QString oldName = d.inputDeviceName();
    const DeviceInfo* oldDevice = d.inputDevice();
    // The old device's values are copied before the selection changes, because the comparison
    // below needs both sides.
    const int oldApi = oldDevice ? oldDevice->hostApi : -1;
    const int oldBackend = oldDevice ? oldDevice->backend : -1;
    d.selectInputDevice(index);
    logPrintf(LogMessage, L"Changing input device from '%s' to '%s'", oldName.toStdWString().c_str(),
              d.inputDeviceName().toStdWString().c_str());
    const DeviceInfo* newDevice = d.inputDevice();
    bool reopen = false;
    // The recorder is built for one kind of input. It is replaced when the tone generator comes in
    // or goes, when the host interface or backend changes, or when no device is left; within the
    // same interface it only adopts the new device's formats. The MIDI output closed here is
    // reopened at the end, where openMidi ties it to the new recorder.
    if (wasToneGenerator != d.isToneGeneratorInput() || !newDevice || newDevice->hostApi != oldApi ||
        newDevice->backend != oldBackend) {
        closeMidiOutput();
        createRecorder();
        reopen = true;
    } else {
        adoptRecorderFormats();
    }
    if (inputVolume) {
        inputVolume->close();
        inputVolume->MixerInit();
    }
    listeners.notifyDeviceChange(true, false);
    if (reopen)
        openMidi(false);
    if (remembered)
        remembered->restart();
}

void AppEngineImplementation::applyDeviceFormat(DeviceOptionsManager& other)
{
    DeviceOptionsManager& d = *deviceOptionsRecord;
    // If the rate or channel count differs, the given settings are first adjusted in place to
    // something the recorder can open. The values copied below are therefore the tested ones, and
    // the caller's object may have changed too.
    if ((other.inputSamplingRate() != d.inputSamplingRate() || other.inputChannelCount() != d.inputChannelCount()) &&
        recorderObject)
        other.ensureWorkingInputFormat(*recorderObject);
    d.setInputSamplingRate(other.inputSamplingRate());
    d.setInputChannelFormat(other.inputChannelFormat());
    d.setInputBitDepthType(other.inputBitDepthType());
}

void AppEngineImplementation::reopenInputMixer()
{
    FileSessionManager::MainAppWindow* window = FileSessionManager::MainAppWindow::instance();
    // A held-back device set-up opens the mixer of the device it finds.
    if (!window || deviceSetUpHeld)
        return;
    inputVolume = createInputVolumeControl(deviceOptionsRecord.get(), true, window);
    if (inputVolume)
        inputVolume->MixerInit();
}

void AppEngineImplementation::setPlaybackVolume(float volume)
{
    deviceOptionsRecord->setPlaybackVolume(volume);
    playback->setPlaybackVolume();
    updateOutputVolume();
    if (toneGeneratorPlayerObject)
        toneGeneratorPlayerObject->setVolume(deviceOptionsRecord->playbackGain());
}

void AppEngineImplementation::updateOutputVolume()
{
    const DeviceOptionsManager& d = *deviceOptionsRecord;
    // The product of velocity and volume is the gain of the audio tones, while the MIDI velocity
    // takes four times as much, limited to 127. Velocity 100 and volume 0.1 give a gain of about
    // 0.079 and a MIDI velocity of 40; at volume 0.5 the result would be 200 and becomes 127.
    const double v = d.midiVelocity() / 127.0 * d.playbackVolume();
    if (waveAdapterA)
        waveAdapterA->setGain(static_cast<float>(v));
    if (waveAdapterB)
        waveAdapterB->setGain(static_cast<float>(v));
    if (midiOut)
        midiOut->setDefaultVelocity(static_cast<int>(std::clamp(std::lround(v * 4.0 * 127.0), 0L, 127L)));
}

void AppEngineImplementation::updateMidiTransposition()
{
    const double a = FrequencyConverter::instance().a1Freq();
    const double b = FrequencyConverter::defaultInstance().a1Freq();
    float fine = 0.0f;
    if (a <= 0.0 || b <= 0.0 || a == b) {
        transposition = 0;
    } else {
        // The factor is 1200 divided by the natural logarithm of 2, which turns a frequency ratio
        // into cents. With A at 415 Hz against 440 Hz the result is about -101.3 cents: the cast
        // cuts towards zero to -1 semitone, and fmod keeps the sign and leaves -1.3 cents. The two
        // parts thus add up to the whole in both directions.
        const double cents = 1731.2340490667561 * std::log(a / b);
        transposition = static_cast<int>(cents / 100.0);
        fine = static_cast<float>(std::fmod(cents, 100.0));
    }
    // Whole semitones move the notes; the rest tunes the MIDI channels, so that the synthesiser
    // and an external device sound the same pitch.
    if (midiOut)
        midiOut->setFineTuning(fine);
}

void AppEngineImplementation::startTestSignal()
{
    completeDeviceSetUp();
    // Player and generator are made at the first use and kept. The generator gets its format and
    // signal before the start, and it must live as long as the player, which is given only a plain
    // pointer to it.
    if (!testSignalPlayer) {
        testSignalPlayer = createPlayer(deviceOptionsRecord.get(), &testSignalLock, PlayerOutputTestSignal, 1);
        testSignal = std::make_unique<SignalGenerator>();
    }
    if (!testSignalPlayer)
        return;
    testSignal->setFormat(deviceOptionsRecord->waveGeneratorSamplingRate(), deviceOptionsRecord->waveGeneratorLatencyMs());
    testSignal->setSignal(optionsRecord->signalFrequency, optionsRecord->signalPhaseRatio);
    testSignalPlayer->setSource(testSignal.get());
    testSignalPlayer->start(true);
}

void AppEngineImplementation::stopTestSignal()
{
    if (testSignalPlayer)
        testSignalPlayer->stop(false);
}

bool AppEngineImplementation::isTestSignalActive() const
{
    return testSignalPlayer && testSignalPlayer->isActive(true);
}
