/*
 * Forwards calls one for one to an implementation object that this facade owns, and adds its own
 * logic at a few points: process-wide lookup, late device set-up, slider fallback, state-dependent
 * jumps and data export. Static lookups start from a single global pointer, and running() narrows
 * it to an engine that can take calls. A facade can exist before its implementation, so
 * createImplementation() has to come before the plain forwarders, which dereference the pointer
 * untested. The export records and the export runner live outside the implementation and can be
 * set up earlier.
 */
#include "engine/control/facade/AppEngine.h"

#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/AppEngineStates.h"
#include "engine/control/session/FileSession.h"
#include "foundation/Log.h"
#include "options/ExportOptions.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>

#include <atomic>

namespace {
// Non-owning. The first facade that asks for registration sets it and that facade's destructor
// clears it. It is a plain pointer without synchronisation, unlike the flag below, so it must not
// be read on one thread while another sets or clears it.
AppEngine* g_globalEngine = nullptr;
// Atomic because it may be read and written from different threads. It is independent of the
// global pointer: running() does not consult it, and creating or destroying a facade does not
// change it.
std::atomic<bool> g_engineRunning{false};
// A function-local static is built on first use, so a runner can be installed at any point of
// start-up, even before a facade exists. It starts empty, and all facades share it, while the
// export options belong to each facade.
AppEngine::DataExportRunner& dataExportRunner()
{
    static AppEngine::DataExportRunner runner;
    return runner;
}
} // namespace

// The two export records are created here in every case, so exportDataOptions() and
// imageExportOptions() work on a facade that has no implementation yet.
AppEngine::AppEngine(bool create, bool registerAsGlobal)
    : dataExport(std::make_unique<Options::ExportDataOptions>()),
      imageExport(std::make_unique<Options::ImageExportOptions>())
{
    // The first registration wins. A second facade that asks for it leaves the pointer alone and
    // keeps registered false, so its destructor will not unregister the first one.
    if (registerAsGlobal && !g_globalEngine) {
        g_globalEngine = this;
        registered = true;
    }
    // Comes after the registration, so code run by the implementation's constructor already finds
    // this facade through global(). running() still returns null then, because impl is assigned
    // only after that constructor has returned.
    if (create)
        createImplementation(false, nullptr);
}

// Tears down in a fixed order: unregister, start the shutdown, then destroy the implementation.
// Code that runs during the last two steps and asks global() or running() therefore gets null
// rather than a half-destroyed engine.
AppEngine::~AppEngine()
{
    if (registered && g_globalEngine == this)
        g_globalEngine = nullptr;
    // The explicit reset matters for the member order. Members die in reverse order of
    // declaration, so without it both export records would be gone before the implementation's
    // destructor ran. reset() also nulls impl before deleting, so hasImplementation() is already
    // false inside that destructor.
    if (impl) {
        impl->startShutdown();
        impl.reset();
    }
}

AppEngine* AppEngine::running()
{
    AppEngine* engine = global();
    // The order of the tests is required: isShuttingDown() dereferences impl, so
    // hasImplementation() must have succeeded first.
    return engine && engine->hasImplementation() && !engine->isShuttingDown() ? engine : nullptr;
}

// Null covers three cases that callers cannot tell apart: no usable engine, an engine that is
// shutting down, and an engine without an active session.
FileSession* AppEngine::runningActiveSession()
{
    AppEngine* engine = running();
    return engine && engine->hasActiveFileSession() ? engine->currentFileSession() : nullptr;
}

// May return a facade without an implementation or one that is shutting down. Code that goes on to
// call forwarders should use running() or test hasImplementation() first.
AppEngine* AppEngine::global()
{
    return g_globalEngine;
}

void AppEngine::setEngineRunning(bool running)
{
    g_engineRunning = running;
}

bool AppEngine::engineRunning()
{
    return g_engineRunning.load();
}

// Repeated calls are harmless: an existing implementation stays, and a markerDB passed on a later
// call is then ignored. A caller with its own database must therefore construct the facade with
// create false, since the constructor passes null.
void AppEngine::createImplementation(bool start, MarkerDB* markerDB)
{
    (void)start;
    if (!impl)
        impl = std::make_unique<AppEngineImplementation>(this, markerDB);
}

// This and the other plain forwarders need an existing implementation. Exceptions that test for it
// themselves are toneDispatcher(), exportData() and deviceScanLeftRunning().
void AppEngine::setMainApp(MainApp* app) { impl->setMainApp(app); }
MainApp* AppEngine::mainApp() const { return impl->mainApp(); }
void AppEngine::applyOptions() { impl->applyOptions(); }
std::int64_t AppEngine::openAppInstance(std::int64_t id) { return impl->openAppInstance(id); }
void AppEngine::initialize() { impl->initialize(); }
void AppEngine::markStarted() { impl->markStarted(); }
void AppEngine::startShutdown() { impl->startShutdown(); }
bool AppEngine::queryCloseFileSessions(bool includeCurrent) { return impl->queryCloseFileSessions(includeCurrent); }
void AppEngine::cancelShutdown() { impl->cancelShutdown(); }
void AppEngine::shutdown() { impl->shutdown(true); }
bool AppEngine::isShuttingDown() const { return impl->isShuttingDown(); }
void AppEngine::releaseAppInstance() { impl->releaseAppInstance(); }
void AppEngine::onSuspend() { impl->onSuspend(); }
void AppEngine::onResume() { impl->onResume(); }
void AppEngine::mainWindowShown() { impl->mainWindowShown(); }
void AppEngine::disableFileSessions() { impl->disableFileSessions(); }
void AppEngine::syncOptions() { impl->syncOptions(); }

Options::BrisantoGraphOptions& AppEngine::options() const { return impl->options(); }
// An accessor with a side effect: if the device set-up is due and no scan is running, the first
// call on the application's thread completes it before returning. It can be const because
// constness does not extend through the owning pointer to the implementation.
DeviceOptionsManager& AppEngine::deviceOptions() const
{
    // While the start's scan runs, the settings are read as they are (the lists fill when it
    // ends): the window must not wait for the audio server.
    if (impl->isDeviceSetUpDue() && !impl->isDeviceScanRunning()) {
        // Without an application object, or on another thread, the set-up is not completed and the
        // caller gets the settings in their present state. The null test must precede
        // app->thread().
        const QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread())
            impl->completeDeviceSetUp();
    }
    return impl->deviceOptions();
}
MarkerDB* AppEngine::markerDB() const { return impl->markerDB(); }
CacheFileStore& AppEngine::cacheFiles() const { return impl->cacheFiles(); }
bool AppEngine::clearCacheFiles() { return impl->clearCacheFiles(); }
LTASManager& AppEngine::ltasManager() const { return impl->ltasManager(); }
ToneDispatcher* AppEngine::toneDispatcher() const { return impl ? &impl->toneDispatcher() : nullptr; }
std::int64_t AppEngine::appInstanceId() const { return impl->appInstanceId(); }
// Hands out the implementation itself as its base class. The facade keeps ownership, so the
// pointer must not be deleted or kept beyond the facade; it is null before createImplementation().
FileSessionManagerBase* AppEngine::fileSessionManager() const { return impl.get(); }

// The first argument is passed empty, so the old and new file ids are all that the caller
// contributes to the change.
void AppEngine::remapLtasJobs(std::int64_t oldFileId, std::int64_t newFileId)
{
    impl->ltasManager().changeFileId({}, oldFileId, newFileId);
}

void AppEngine::addAppEngineListener(AppEngineListener* l) { impl->listenerLists().appEngineListeners.add(l); }
void AppEngine::removeAppEngineListener(AppEngineListener* l) { impl->listenerLists().appEngineListeners.remove(l); }
void AppEngine::addDeviceChangeListener(DeviceChangeListener* l) { impl->listenerLists().deviceChangeListeners.add(l); }
void AppEngine::removeDeviceChangeListener(DeviceChangeListener* l) { impl->listenerLists().deviceChangeListeners.remove(l); }
void AppEngine::addRecordingStatusListener(RecordingStatusListener* l) { impl->listenerLists().recordingStatusListeners.add(l); }
void AppEngine::removeRecordingStatusListener(RecordingStatusListener* l)
{
    impl->listenerLists().recordingStatusListeners.remove(l);
}
// Marker and level listeners go through methods of the implementation, not straight into the
// listener lists as the registrations above do. Keep that route when changing them, and pair each
// add with its own remove.
void AppEngine::addFileMarkerListener(FileMarkerListener* l) { impl->addFileMarkerListener(l); }
void AppEngine::removeFileMarkerListener(FileMarkerListener* l) { impl->removeFileMarkerListener(l); }
void AppEngine::addLevelListener(InputLevelListener* l) { impl->addLevelListener(l); }
void AppEngine::removeLevelListener(InputLevelListener* l) { impl->removeLevelListener(l); }

FileSession* AppEngine::newFileSession() { return impl->newFileSession(); }
FileSession* AppEngine::createFileSession(bool activate, FileSession* model, const std::wstring* path)
{
    return impl->createFileSession(activate, model, path);
}
void AppEngine::activateFileSession(FileSession* session, bool extraStep) { impl->activateFileSession(session, extraStep); }
bool AppEngine::activateFileSessionByFileId(std::int64_t fileId) { return impl->activateFileSessionByFileId(fileId); }
bool AppEngine::activateFileSessionByNumber(int number) { return impl->activateFileSessionByNumber(number); }
void AppEngine::closeFileSession(FileSession* session) { impl->closeFileSession(session); }
FileSession* AppEngine::currentFileSession() const { return impl->currentFileSession(); }
int AppEngine::fileSessionCount() const { return impl->fileSessionCount(); }
bool AppEngine::hasActiveFileSession() const { return impl->hasActiveFileSession(); }
void AppEngine::forEachFileSession(FileSessionOperation& operation, bool currentFirst)
{
    impl->forEachFileSession(operation, currentFirst);
}
bool AppEngine::anyFileSession(FileSessionQueryOperation& query) { return impl->anyFileSession(query); }
bool AppEngine::isFileOpen(const std::wstring& path) const { return impl->isFileOpen(path); }
FileSession* AppEngine::fileSessionByKey(std::int64_t key) const { return impl->fileSessionByKey(key); }
// The reference depends on which session is active at the time of the call. Fetch it again after a
// session is activated or closed instead of storing it.
SliderData& AppEngine::currentSliderData() const
{
    FileSession* session = impl->hasActiveFileSession() ? impl->currentFileSession() : nullptr;
    return session ? session->sliderData() : impl->defaultSliderData();
}
void AppEngine::setFileNumberForKey(int sessionNumber, std::int64_t key) { impl->setFileNumberForKey(sessionNumber, key); }

void AppEngine::startRecording() { impl->startRecording(); }
void AppEngine::toggleRecording(bool stop) { impl->toggleRecording(stop); }
void AppEngine::startPlayback(int mode) { impl->startPlayback(mode); }
void AppEngine::togglePlayback(bool stop) { impl->togglePlayback(stop); }
void AppEngine::stopAll(bool viaState) { impl->stopAll(viaState); }
bool AppEngine::isWaiting() const { return impl->isWaiting(); }
bool AppEngine::isRecordingToneGenerator() const { return impl->isRecordingToneGenerator(); }
void AppEngine::refreshLevelMeter() { impl->refreshLevelMeter(); }
void AppEngine::startLevelMeter() { impl->startLevelMeter(); }
void AppEngine::onPlaybackEvent(int code) { impl->onPlaybackEvent(code); }
void AppEngine::tick() { impl->tick(); }

void AppEngine::setLevelMeterSeen(bool seen) { impl->setLevelMeterSeen(seen); }

bool AppEngine::tickCarriesSound() const { return impl->tickCarriesSound(); }
void AppEngine::updateViews() { impl->updateViews(); }
bool AppEngine::allowsCursorMove() const { return impl->allowsCursorMove(); }
void AppEngine::setLoopSelection(bool loop) { impl->setLoopSelection(loop); }
void AppEngine::setCursorInState(int frame, bool scroll) { impl->setCursorInState(frame, scroll); }
bool AppEngine::extendSelectionInState(int modifiers, int pixel, bool animate)
{
    return impl->extendSelectionInState(modifiers, pixel, animate);
}

void AppEngine::setCursor(int frame, bool clearSelection, bool seek) { impl->setCursor(frame, clearSelection, seek); }
void AppEngine::setSelection(const FrameRange& range, int edgeCode, int margin, bool notify)
{
    impl->setSelection(range, edgeCode, margin, notify);
}
void AppEngine::clearSelection(bool notify) { impl->clearSelection(notify); }
void AppEngine::selectSliderRange(const OvertoneSlider& slider) { impl->selectSliderRange(slider); }
void AppEngine::goToBeginning(bool toFileStart)
{
    // With true the jump goes straight to the implementation, whatever the state. With false the
    // current state decides how to jump, and nothing happens when there is no state.
    if (toFileStart)
        impl->goToBeginning(true, false);
    else if (AppEngineState* state = impl->currentState())
        state->goToBeginning(true);
}
void AppEngine::scrollToCursor(bool flagA, bool flagB) { impl->scrollToCursor(flagA, flagB); }
void AppEngine::zoomTimeAtPosition(int delta, int anchorColumn, double seconds, bool timeAxis)
{
    impl->zoomTimeAtPosition(delta, anchorColumn, seconds, timeAxis);
}
void AppEngine::scrollByWheel(int delta) { impl->scrollByWheel(delta); }
void AppEngine::animateTimeRange(int start, int length, int target, bool resetSelection)
{
    impl->animateTimeRange(start, length, target, resetSelection);
}
void AppEngine::jumpToActiveMarker() { impl->jumpToActiveMarker(); }
void AppEngine::clearHoverPosition() { impl->clearHoverPosition(); }
void AppEngine::setHoverFrame(int frame) { impl->setHoverFrame(frame); }
bool AppEngine::setChannelDisplay(int mode) { return impl->setChannelDisplay(mode); }

void AppEngine::requestUpdate(EngineUpdateLevel level, bool defer) { impl->requestUpdate(level, defer); }
void AppEngine::setDeferUpdates(bool defer) { impl->setDeferUpdates(defer); }
void AppEngine::notifyFileSessionLoaded(FileSession* session) { impl->notifyFileSessionLoaded(session); }
void AppEngine::notifyFileSessionSaved(FileSession* session) { impl->notifyFileSessionSaved(session); }
void AppEngine::notifySelectionDragged(bool cursorMoved) { impl->notifySelectionDragged(cursorMoved); }
void AppEngine::notifyMarkersChanged(FileMarkerListener* originator) { impl->notifyMarkersChanged(originator); }
void AppEngine::refreshMarkerLtasJobs() { impl->refreshMarkerLtasJobs(); }
void AppEngine::notifySingleMarkerChange(FileMarker* marker) { impl->notifySingleMarkerChange(marker); }
void AppEngine::storeAllMarkers() { impl->storeAllMarkers(); }
void AppEngine::reanalyzeMarkers() { impl->reanalyzeMarkers(); }
void AppEngine::selectAllMarkers() { impl->selectAllMarkers(); }
void AppEngine::removeAllMarkerOverlays() { impl->removeAllMarkerOverlays(); }
void AppEngine::storeMarker(const FileMarker& marker, FileMarkerListener* originator, bool ltas, bool start)
{
    impl->storeMarker(marker, originator, ltas, start);
}
void AppEngine::selectMarker(std::int64_t markerId, FileMarkerListener* originator, bool showPanel, bool selectInSession)
{
    impl->selectMarker(markerId, originator, showPanel, selectInSession);
}

void AppEngine::handleDeviceChange(bool manual) { impl->handleDeviceChange(manual); }
void AppEngine::selectInputDevice(int index) { impl->selectInputDevice(index); }
void AppEngine::reopenMidi() { impl->reopenMidi(); }
void AppEngine::openMidi(bool closeOutputFirst) { impl->openMidi(closeOutputFirst); }
void AppEngine::reopenInputMixer() { impl->reopenInputMixer(); }
PortMixerVolumeControl* AppEngine::inputVolumeControl() const { return impl->inputVolumeControl(); }
void AppEngine::setPlaybackVolume(float volume) { impl->setPlaybackVolume(volume); }

// ---- Data export

void AppEngine::setDataExportRunner(DataExportRunner runner)
{
    // Replaces the previous runner for the whole process. Passing an empty function switches
    // exporting off, because exportData() tests for that.
    dataExportRunner() = std::move(runner);
}

Options::ExportDataOptions& AppEngine::exportDataOptions() const
{
    return *dataExport;
}

Options::ImageExportOptions& AppEngine::imageExportOptions() const
{
    return *imageExport;
}

void AppEngine::exportData()
{
    // impl is tested first because currentFileSession() dereferences it.
    FileSession* session = impl ? currentFileSession() : nullptr;
    const DataExportRunner& runner = dataExportRunner();
    // Calling an empty std::function would throw std::bad_function_call, so a missing runner ends
    // the export quietly here.
    if (!session || !runner)
        return;
    try {
        runner(*dataExport, *session);
    } catch (const std::exception& error) {
        // The exception text is read as UTF-8, so a runner should throw messages in that encoding
        // for accented file names to display correctly.
        showWarning(QString::fromUtf8(error.what()), true);
    } catch (...) {
        // An exception of another type carries no readable text, so a fixed line goes to the log
        // instead.
        logError("error closing workbook");
    }
}

void AppEngine::holdBackDeviceSetUp() { impl->holdBackDeviceSetUp(); }
bool AppEngine::isDeviceSetUpPending() const { return impl->isDeviceSetUpPending(); }
void AppEngine::setDeviceSetUpDue() { impl->setDeviceSetUpDue(); }
void AppEngine::completeDeviceSetUp() { impl->completeDeviceSetUp(); }
void AppEngine::beginDeviceSetUp() { impl->beginDeviceSetUp(); }
bool AppEngine::isDeviceScanRunning() const { return impl->isDeviceScanRunning(); }
// Tests impl itself, so it answers false without an implementation instead of failing.
bool AppEngine::deviceScanLeftRunning() const { return impl && impl->deviceScanLeftRunning(); }

SliderData& AppEngine::defaultSliderData() const { return impl->defaultSliderData(); }
LinLogConverter& AppEngine::linLogConverter() const { return impl->linLogConverter(); }
EngineListenerLists& AppEngine::listenerLists() const { return impl->listenerLists(); }
void AppEngine::setAnalysisViewHost(const AnalysisViewHost* host) { impl->setAnalysisViewHost(host); }
const AnalysisViewHost* AppEngine::analysisViewHost() const { return impl->analysisViewHost(); }
bool AppEngine::vibratoReadoutActive() const { return impl->vibratoReadoutActive(); }
void AppEngine::onLTASReady() { impl->onLTASReady(); }
bool AppEngine::isBusy() const { return impl->isBusy(); }
EngineStateId AppEngine::currentStateId() const { return impl->currentStateId(); }
void AppEngine::resumeState(EngineStateId remembered)
{
    if (remembered == EngineStateId::Recording)
        impl->enterState(impl->recordingState());
    else if (remembered == EngineStateId::PlaybackFile)
        impl->enterState(impl->playbackState());
}

// Leaves the choice between starting and stopping to the current state's own toggleRecording(),
// unlike toggleRecording(bool), which goes to the implementation. Without a current state it does
// nothing.
void AppEngine::startOrStopRecording()
{
    if (AppEngineState* state = impl->currentState())
        state->toggleRecording();
}

bool AppEngine::isPlaying(const FileSession* session) const
{
    const AppEngineStates::PlaybackFile* playback = impl->playbackState();
    // The session test comes first so that null never matches a playback state that holds no
    // session. The state id is checked as well, because the playback state object can exist while
    // another state is current, and its session would then say nothing about sound playing now.
    return session && playback && impl->currentStateId() == EngineStateId::PlaybackFile &&
           playback->playingSession() == session;
}
void AppEngine::applyDeviceFormat(DeviceOptionsManager& other) { impl->applyDeviceFormat(other); }
const AudioFormat& AppEngine::currentAudioFormat(bool fromReusableSession) const
{
    return impl->currentAudioFormat(fromReusableSession);
}
MidiOutDevice* AppEngine::midiOutputDevice() const { return impl->midiOutputDevice(); }
WavePlayerAdapter* AppEngine::waveTonePlayer(int output) const { return impl->waveTonePlayer(output); }

// Returns a reference, so opening or closing sessions during a loop over it may change the vector
// being walked. sessionList() returns a vector of its own for such loops, though a pointer in it
// still dangles once its session is destroyed.
const std::vector<FileSession*>& AppEngine::sessionsInWindowOrder() const { return impl->sessionsInWindowOrder(); }
std::vector<FileSession*> AppEngine::sessionList() const { return impl->sessionList(); }
void AppEngine::setCopySourceSession(FileSession* session) { impl->setCopySourceSession(session); }

// The number of arguments alone selects this overload, which bypasses the current state.
// goToBeginning(true) ends in the same call as goToBeginning(true, false), but
// goToBeginning(false) asks the state and differs from goToBeginning(false, false).
void AppEngine::goToBeginning(bool seek, bool useLock) { impl->goToBeginning(seek, useLock); }
void AppEngine::goToEnd(bool fileEnd) { impl->goToEnd(fileEnd); }
void AppEngine::centerOnCursor() { impl->centerOnCursor(); }
void AppEngine::scrollStep(int kind) { impl->scrollStep(kind); }
void AppEngine::scrollForwardStep() { impl->scrollForwardStep(); }
void AppEngine::scrollBackStep() { impl->scrollBackStep(); }
void AppEngine::scrollBackPage() { impl->scrollBackPage(); }
void AppEngine::selectAll() { impl->selectAll(); }
void AppEngine::selectVisibleRange() { impl->selectVisibleRange(); }
void AppEngine::showWholeFile() { impl->showWholeFile(); }
void AppEngine::zoomInAtHover(int frame) { impl->zoomInAtHover(frame); }
void AppEngine::zoomOutAtHover(int frame) { impl->zoomOutAtHover(frame); }
void AppEngine::zoomToSelection() { impl->zoomToSelection(); }
void AppEngine::showSecondsAroundCursor(double seconds) { impl->showSecondsAroundCursor(seconds); }
int AppEngine::hoverFrame() const { return impl->hoverFrame(); }
void AppEngine::commitFrequencyRangeChange(const LinLogConverter& converter)
{
    impl->commitFrequencyRangeChange(converter);
}
// Static and computed from the given session, so it needs neither a facade nor an implementation
// object.
FrameRange AppEngine::visibleRange(const FileSession& session)
{
    return AppEngineImplementation::visibleRange(session);
}
