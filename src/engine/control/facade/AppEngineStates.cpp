#include "engine/control/facade/AppEngineStates.h"

#include "engine/control/commands/CommandHistory.h"
#include "engine/control/commands/SessionEditor.h"
#include "engine/audio-io/devices/DeviceInfo.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/audio-io/devices/PortAudioRecorder.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/MainApp.h"
#include "engine/control/facade/MainAppWindow.h"
#include "engine/control/facade/MainView.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/audio-io/midi/SliderTonePlayback.h"
#include "engine/control/session/Animation.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionOperations.h"
#include "engine/control/session/FileSessionViewData.h"
#include "engine/store/storage/FileManager.h"
#include "engine/audio-io/devices/DeviceStartFailure.h"
#include "foundation/CrossThreadCall.h"
#include "foundation/Log.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/SliderData.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

namespace AppEngineStatesDetail {

// Seconds of sound the playback ring holds: an edit, save or cache rebuild may hold the file
// lock about that long without the sound running dry.
constexpr int kReadAheadSeconds = 2;

unsigned long long threadNumber()
{
    return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(QThread::currentThreadId()));
}

void minMax(const float* values, int count, float& lo, float& hi)
{
    lo = 0.0f;
    hi = 0.0f;
    if (count <= 0)
        return;
    lo = hi = values[0];
    for (int i = 1; i < count; ++i) {
        lo = std::min(lo, values[i]);
        hi = std::max(hi, values[i]);
    }
}

// The output device in use: with the default output chosen, no name is remembered.
QString outputDeviceInUse(const DeviceOptionsManager& devices)
{
    const DeviceInfo* output = devices.outputDevice();
    return output ? output->name : devices.rememberedOutputName();
}

} // namespace AppEngineStatesDetail

// ---------------------------------------------------------------------------------------------

AppEngineState::AppEngineState(AppEngineImplementation* engine)
    : engine(engine)
{
}

AppEngineState::~AppEngineState() = default;

void AppEngineState::updateViews()
{
    if (engine->busyCounter() == 0)
        processViewUpdates();
}

bool AppEngineState::processViewUpdates()
{
    bool more = true;
    while (more) {
        more = false;
        for (FileSession* s : engine->sessionList()) {
            if (engine->isBusy())
                return false;
            if (ViewUpdateHub* hub = s->timeRulerEventManager())
                more = hub->updateViews() || more;
        }
    }
    return true;
}

void AppEngineState::onDeviceListChanged()
{
    engine->setRescanPending();
}

void AppEngineState::goToEnd(bool)
{
    engine->goToEnd(false);
}

int RecordingCursorEstimator::estimate(double ticks, int frames)
{
    const double f = framesPerTick;
    double elapsed = 0.0;
    if (f <= frames) {
        if (anchorTime < 0.0)
            anchorTime = ticks;
        else
            elapsed = ticks - anchorTime;
    }
    int result = static_cast<int>(f * elapsed + anchorFrame);
    if (std::abs(static_cast<double>(result) - frames) > 3.0 * f) {
        anchorTime = ticks;
        anchorFrame = frames;
        result = frames;
    }
    return result;
}

std::unique_ptr<AppEngineState> makeEngineState(EngineStateId id, AppEngineImplementation* engine)
{
    switch (id) {
    case EngineStateId::Waiting:
        return std::make_unique<AppEngineStates::Waiting>(engine);
    case EngineStateId::Recording:
        return std::make_unique<AppEngineStates::Recording>(engine);
    case EngineStateId::PlaybackFile:
        return std::make_unique<AppEngineStates::PlaybackFile>(engine);
    case EngineStateId::None:
        break;
    }
    return nullptr;
}

namespace AppEngineStates {

// ---------------------------------------------------------------------------------------------
// Waiting

Waiting::Waiting(AppEngineImplementation* engine)
    : AppEngineState(engine)
    , meterFileManager(std::make_unique<FileManager>(&engine->deviceOptions()))
{
}

Waiting::~Waiting()
{
    if (engine->recorder())
        engine->recorder()->setClient(nullptr);
}

bool Waiting::enter()
{
    if (RecorderBase* recorder = engine->recorder()) {
        recorder->stop(false);
        recorder->setClient(this);
    }
    if (engine->hasActiveFileSession()) {
        FileSessionOperations::SetUseHoverCursor op;
        engine->forEachFileSession(op, true);
    }
    engine->timer().owner = this;
    return true;
}

void Waiting::leave()
{
    engine->timer().stop();
    // Nothing ticks a glide outside this state: one left running would later put the cursor
    // back where it was before playback or recording moved it.
    for (FileSession* s : engine->sessionsInWindowOrder()) {
        if (Animation* animation = s->viewData()->animation.get())
            animation->stop();
    }
    if (engine->hasActiveFileSession()) {
        FileSessionOperations::ResetUseHoverCursor op;
        engine->forEachFileSession(op, true);
    }
    if (FileSessionManager::MainAppWindow* window = FileSessionManager::MainAppWindow::instance())
        window->stopUpdateTimer();
    if (engine->recorder())
        engine->recorder()->stop(false);
}

void Waiting::togglePlayback(bool stop)
{
    (void)stop;
    if (engine->stopClock().elapsed() < 80)
        return;
    engine->startPlayback(0);
}

void Waiting::toggleRecording()
{
    engine->startRecording();
}

void Waiting::refreshLevelMeter()
{
    if (!engine->options().enableLevelMeter || !engine->isStarted())
        return;
    const AudioFormat before = meterFileManager->audioFormat();
    const AudioFormat now = audioFormat();
    meterFileManager->adoptAudioFormat(now);
    const bool changed = !(before.sampleRate == now.sampleRate && before.channelCount == now.channelCount &&
                           before.bitDepthType == now.bitDepthType);
    // A meter not running yet starts as well: one asked for before the devices were set up found
    // no input, and the set-up may keep the format it had.
    RecorderBase* recorder = engine->recorder();
    const bool notRunning = recorder && !recorder->isActive();
    if (changed || notRunning) {
        if (FileSessionManager::MainAppWindow* window = FileSessionManager::MainAppWindow::instance())
            window->startUpdateTimer();
        else
            startLevelMeter();
    }
}

void Waiting::startLevelMeter()
{
    RecorderBase* recorder = engine->recorder();
    if (!engine->options().enableLevelMeter || !engine->hasLevelListeners() || !engine->levelMeterSeen() ||
        engine->deviceOptions().inputDevices().empty() || !recorder || recorder->isActive())
        return;
    logMessage("starting level meter");
    meterFileManager->adoptAudioFormat(audioFormat());
    // One second of sound in each buffer, so the recorder's thread does not allocate.
    const AudioFormat f = meterFileManager->audioFormat();
    const size_t frames = static_cast<size_t>(std::max(1, f.sampleRate));
    byteBuffer.reserve(frames * 16);
    floatBuffer.resize(frames * 2);
    recorder->setClient(this);
    recorder->start();
}

void Waiting::onDeviceListChanged()
{
    engine->rescanDevices();
}

void Waiting::startAnimationTimer()
{
    engine->timer().startIfIdle(5);
}

void Waiting::setCursor(int frame, bool scroll)
{
    (void)scroll;
    engine->setCursor(frame, false, false);
}

void Waiting::goToBeginning(bool)
{
    engine->goToBeginning(true, true);
}

bool Waiting::tick()
{
    // The sessions' range animations are the waiting state's only periodic work.
    if (!engine->hasActiveFileSession())
        return false;
    bool running = false;
    for (FileSession* s : engine->sessionsInWindowOrder()) {
        Animation* animation = s->viewData()->animation.get();
        if (animation && animation->isRunning())
            running = animation->tick() || running;
    }
    return running;
}

void Waiting::onAudioData(const uint8_t* bytes, int byteCount, double)
{
    if (!engine->options().enableLevelMeter || byteCount <= 0)
        return;
    byteBuffer.insert(byteBuffer.end(), bytes, bytes + byteCount);
    {
        std::lock_guard<std::recursive_mutex> lock(meterFileManager->fileLock());
        const int frames = meterFileManager->rawFrameCount(static_cast<int>(byteBuffer.size()));
        if (frames <= 0)
            return;
        const int usable = std::min(frames, static_cast<int>(floatBuffer.size()));
        meterFileManager->rawToFloat(byteBuffer.data(), static_cast<int>(byteBuffer.size()), floatBuffer.data(), usable);
        float lo = 0.0f;
        float hi = 0.0f;
        AppEngineStatesDetail::minMax(floatBuffer.data(), usable, lo, hi);
        engine->levelHistory().blockMin = lo;
        engine->levelHistory().blockMax = hi;
    }
    byteBuffer.clear();
    engine->levelHistory().push();
    engine->notifyLevelListeners(0);
}

AudioFormat Waiting::audioFormat()
{
    const DeviceOptionsManager& d = engine->deviceOptions();
    format.set(d.inputSamplingRate(), d.inputBitDepthType(), d.inputChannelCount(), d.inputChannelFormat());
    format.setChannelFormat(d.inputChannelFormat());
    return format;
}

// ---------------------------------------------------------------------------------------------
// Recording

Recording::Recording(AppEngineImplementation* engine)
    : AppEngineState(engine)
{
}

Recording::~Recording() = default;

bool Recording::enter()
{
    RecorderBase* recorder = engine->recorder();
    if (!recorder) {
        logError("Failed to start recording");
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(bufferMutex);
        incoming.clear();
    }
    streamLost = false;
    signalPlaying = false;
    stopping = false;
    headerRefreshes = 0;
    recorder->setClient(this);
    AudioRecorderBase::clearNoDevicesWarningShown();

    failedStartSession = nullptr;
    failedStartReturnTo = nullptr;
    FileSession* before = engine->currentFileSession();
    const size_t sessionsBefore = engine->sessionList().size();
    recordSession = engine->newFileSession();
    const bool madeForTheTake = engine->sessionList().size() > sessionsBefore;
    if (!recordSession) {
        logError("Failed to open recording temp file");
        return false;
    }
    FileSession* s = recordSession;
    FileManager* files = s->fileManager();
    s->viewData()->recordingMark = true;
    if (ViewUpdateHub* hub = s->timeRulerEventManager())
        hub->setRecording(true);
    FileSessionOperations::ResetUseHoverCursor noHover;
    engine->forEachFileSession(noHover, true);
    s->freqViewModelInput().setIsRecording(true);
    if (CommandHistory* history = s->commandHistory())
        history->discardRedo();
    if (MainView* view = s->mainView())
        view->onRecordingStarted();

    startFrameCount = files->frameCount();
    if (startFrameCount == 0) {
        // An empty window records in the input's present channel layout (the device settings may
        // have changed since the window opened), so an EGG channel is analysed as EGG. The
        // window's threads read that layout: they stop first.
        s->stopUpdateThreads();
        s->setChannelMode(static_cast<int>(engine->deviceOptions().inputChannelFormat()));
    }
    files->syncFiles(false, false);
    working.clear();
    {
        std::lock_guard<std::mutex> lock(bufferMutex);
        incoming.clear();
    }
    if (!s->prepareRecordingTempFile()) {
        logError("Failed to open recording temp file");
        recordSession = nullptr;
        return false;
    }
    // The limit counts frames of the file being recorded, whose rate is known only now.
    const int rate = files->sampleRate();
    limitFrameCount = engine->options().clearRecordingTimeS > 0 && rate > 0
                          ? static_cast<int>(std::lround(engine->options().clearRecordingTimeS * static_cast<double>(rate)))
                          : 0;
    FileSessionManager::MainAppWindow* window = FileSessionManager::MainAppWindow::instance();
    ticksPerSecond = window ? window->screenRefreshRate() : 60.0;
    if (ticksPerSecond <= 0.0)
        ticksPerSecond = 60.0;
    estimator.reset(files->frameCount(), rate / ticksPerSecond);
    estimate = files->frameCount();
    floatBuffer.resize(static_cast<size_t>(std::max(rate, 1)) * 2);
    // A second of frames of up to 16 bytes in each: the recorder's callback appends without allocating.
    working.reserve(static_cast<size_t>(std::max(rate, 1)) * 16);
    {
        std::lock_guard<std::mutex> lock(bufferMutex);
        incoming.reserve(static_cast<size_t>(std::max(rate, 1)) * 16);
    }

    if (!recorder->start()) {
        logError("Failed to start recording");
        // Nothing was recorded: the document is no longer marked as recording, and one made for
        // the take goes again (the engine closes it once the state is back to waiting).
        s->viewData()->recordingMark = false;
        if (ViewUpdateHub* hub = s->timeRulerEventManager())
            hub->setRecording(false);
        FileSessionOperations::SetIsRecording notRecording(false);
        engine->forEachFileSession(notRecording, true);
        if (MainView* view = s->mainView())
            view->onRecordingStopped();
        if (madeForTheTake && s->fileManager()->frameCount() == 0) {
            failedStartSession = s;
            failedStartReturnTo = before;
        }
        recordSession = nullptr;
        // Without any input device the recorder has said so itself.
        const DeviceOptionsManager& d = engine->deviceOptions();
        if (!d.inputDevices().empty())
            DeviceStartFailure::report(
                DeviceStartFailure::message(DeviceStartFailure::Use::Recording, d.inputDeviceName()));
        return false;
    }
    if (engine->options().playSignalWhileRecording)
        engine->startTestSignal();
    signalPlaying = engine->options().playSignalWhileRecording && engine->isTestSignalActive();
    engine->runClock().restart();
    lastHeaderRefresh = engine->runClock().nsecsElapsed();
    if (MainApp* app = engine->mainApp())
        app->setContinuousRedraw(true);
    engine->notifyRecordingStatus(true);
    return true;
}

void Recording::leave()
{
    if (MainApp* app = engine->mainApp())
        app->setContinuousRedraw(false);
    FileSession* s = recordSession;
    if (s) {
        // What the recorder delivered after the last tick still goes into the file.
        bool writeFailed = false;
        appendPending(engine->runClock().nsecsElapsed(), writeFailed);
        s->viewData()->recordingMark = false;
        if (ViewUpdateHub* hub = s->timeRulerEventManager())
            hub->setRecording(false);
    }
    FileSessionOperations::SetIsRecording notRecording(false);
    engine->forEachFileSession(notRecording, true);
    engine->stopTestSignal();
    logPrintf(LogMessage, "Stopping recording on thread %llx", AppEngineStatesDetail::threadNumber());
    if (s) {
        // The take becomes one undoable edit (a recording that captured nothing leaves none).
        if (AppEngine::engineRunning() && s->fileManager()->frameCount() > startFrameCount) {
            FileManagerCommands::SessionEditor editor(s->editingSession());
            editor.recordTake(startFrameCount);
        }
        // The frequency views ran ahead of the growing recording; the take is done, so they end
        // where it ends, as the timeline does, instead of showing time that holds no sound.
        s->freqViewModelInput().fitRangeToFile();
        if (MainView* view = s->mainView())
            view->onRecordingStopped();
    }
    engine->notifyNoLevel();
    if (s) {
        s->updateViews();
        // The engine is busy while it leaves this state, which holds the views' update back: it
        // runs once the engine is free again (stopAll commits it).
        engine->requestUpdate(EngineUpdateLevel::Views, false);
    }
    recordSession = nullptr;
    stopping = false;
    // A take of the tone generator gives the input back to the device chosen before it.
    if (inputToRestore >= 0 && engine->deviceOptions().isToneGeneratorInput())
        engine->selectInputAfterSwitch(inputToRestore);
    inputToRestore = -1;
    engine->notifyRecordingStatus(false);
}

void Recording::togglePlayback(bool stop)
{
    if (stop)
        engine->stopAll(true);
    else
        engine->startPlayback(0);
}

void Recording::toggleRecording()
{
    engine->stopAll(true);
}

bool Recording::isRecordingToneGenerator()
{
    return engine->deviceOptions().isToneGeneratorInput();
}

void Recording::goToBeginning(bool)
{
    engine->showRecordingPosition();
}

void Recording::goToEnd(bool)
{
    engine->followRecordingPosition();
}

void Recording::onSelectionChanged()
{
    if (!recordSession || recordSession != engine->currentFileSession())
        return;
    FileSessionViewData& view = *recordSession->viewData();
    const FrameRange shown = AppEngineImplementation::visibleRange(*recordSession);
    view.analysisInput.synchronizeReticule();
    // A cursor past the shown range brings the views along with it.
    if (shown.end < view.timeRange.cursorFrame)
        view.analysisInput.revealPosition(view.timeRange.cursorFrame);
}

void Recording::stopRecording()
{
    engine->stopAll(true);
}

void Recording::restart()
{
    engine->startRecording();
}

void Recording::onRecordingLimitReached()
{
    FileSession* s = recordSession;
    if (!s)
        return;
    engine->activateFileSession(s, false);
    // The next round records from the same input: the one to go back to waits for the end.
    const int restore = inputToRestore;
    inputToRestore = -1;
    engine->stopAll(true);
    // The whole file goes as one undoable delete; recording then starts again from nothing.
    s->setSelection(FrameRange(0, s->fileManager()->frameCount()));
    FileManagerCommands::SessionEditor editor(s->editingSession());
    editor.deleteSelection();
    engine->startRecording();
    inputToRestore = restore;
}

void Recording::abortWithMessage(const QString& logText, const QString& message)
{
    stopping = true;
    logError(logText);
    // Stopped first: the box waits for the user, and the take must be whole and stopped by then.
    engine->stopAll(true);
    showWarning(message, false);
}

int Recording::appendPending(std::int64_t ns, bool& writeFailed)
{
    FileSession* s = recordSession;
    writeFailed = false;
    {
        // The recorder's bytes change hands without a copy: the emptied working buffer (with its
        // capacity) takes the place of the filled one.
        std::lock_guard<std::mutex> lock(bufferMutex);
        if (working.empty())
            working.swap(incoming);
        else
            working.insert(working.end(), incoming.begin(), incoming.end());
        incoming.clear();
    }
    FileManager* files = s->fileManager();
    if (working.empty())
        return files->frameCount();
    bool sync = false;
    if (static_cast<double>(ns - lastHeaderRefresh) * 1e-9 > 15.0) {
        lastHeaderRefresh = ns;
        sync = true;
        ++headerRefreshes;
    }
    AppendInfo info;
    writeFailed = !files->appendRecordedBytes(working.data(), static_cast<int>(working.size()), &info, sync);
    const int written = info.framesWritten;
    const size_t needed =
        static_cast<size_t>(std::max(written, 0)) * static_cast<size_t>(std::max(files->channelCount(), 1));
    if (floatBuffer.size() < needed)
        floatBuffer.resize(needed);
    if (written > 0)
        files->rawToFloat(working.data(), files->fileBytesForFrames(written), floatBuffer.data(), written);
    working.clear();
    if (written > 0 && engine->options().enableLevelMeter) {
        float lo = 0.0f;
        float hi = 0.0f;
        AppEngineStatesDetail::minMax(floatBuffer.data(), written, lo, hi);
        engine->levelHistory().blockMin = lo;
        engine->levelHistory().blockMax = hi;
        engine->levelHistory().push();
        engine->notifyLevelListeners(ns);
    }
    const int frames = files->frameCount();
    if (written > 0) {
        s->addRecordedSamples(floatBuffer.data(), written, info.endFrame);
        s->updateTimeFormat(frames);
        s->markChanged();
    }
    return frames;
}

bool Recording::tick()
{
    FileSession* s = recordSession;
    if (!s || stopping)
        return false;
    const bool lost = streamLost.load();
    const std::int64_t ns = engine->runClock().nsecsElapsed();
    bool writeFailed = false;
    const int frames = appendPending(ns, writeFailed);
    if (writeFailed) {
        const QString take = QString::fromStdWString(s->fileManager()->recordEntry().path);
        const QString folder = QFileInfo(take).absolutePath();
        abortWithMessage(QStringLiteral("Recording stopped: the sound could not be written to the temporary file %1")
                             .arg(take),
                         QStringLiteral("Recording stopped because the disk refused the recorded sound in the folder "
                                        "\"%1\" (it may be full). Everything recorded before has been kept.")
                             .arg(folder));
        return false;
    }
    // The test signal plays on an output for as long as the take runs: a stream of it that ended
    // has lost its device, which stops the take as a lost input does.
    const bool signalLost = signalPlaying && !engine->isTestSignalActive();
    // A live take of the tone generator records its output stream: asking the player lets it
    // notice a lost device, and a generator meant to sound that no longer does has lost it.
    const bool generatorLost = !signalLost && isRecordingToneGenerator()
                               && engine->currentToneGeneratorMode() != 0 && !engine->isToneGeneratorSounding();
    if (lost || signalLost || generatorLost) {
        const DeviceOptionsManager& d = engine->deviceOptions();
        const QString input = d.inputDeviceName();
        const QString output =
            generatorLost ? AppEngineStatesDetail::outputDeviceInUse(d) : d.rememberedSignalOutName();
        QString devices;
        if (lost && signalLost && input != output)
            devices = QStringLiteral("the input device \"%1\" and the output device \"%2\" are").arg(input, output);
        else if (lost)
            devices = QStringLiteral("the input device \"%1\" is").arg(input);
        else
            devices = QStringLiteral("the output device \"%1\" is").arg(output);
        abortWithMessage(QStringLiteral("Recording stopped: %1 gone").arg(devices),
                         QStringLiteral("Recording stopped because %1 no longer available. "
                                        "Everything recorded before has been kept.")
                                 .arg(devices)
                             + QLatin1Char('\n') + DeviceStartFailure::advice());
        return false;
    }

    const double ticks = static_cast<double>(ns) * 1e-9 * ticksPerSecond;
    estimate = estimator.estimate(ticks, frames);
    s->timeRangeModel().followRecording(frames, true, estimate);
    s->freqViewModelInput().syncReticule(estimate);

    if (limitFrameCount > 0 && s->fileManager()->frameCount() > limitFrameCount) {
        onRecordingLimitReached();
        return true;
    }
    s->updateViews();
    return true;
}

void Recording::onAudioData(const uint8_t* bytes, int byteCount, double)
{
    if (byteCount <= 0)
        return;
    std::lock_guard<std::mutex> lock(bufferMutex);
    incoming.insert(incoming.end(), bytes, bytes + byteCount);
}

AudioFormat Recording::audioFormat()
{
    return engine->currentAudioFormat(false);
}

void Recording::onStreamLost()
{
    streamLost = true;
}

// ---------------------------------------------------------------------------------------------
// PlaybackFile

PlaybackFile::PlaybackFile(AppEngineImplementation* engine)
    : AppEngineState(engine)
    , controller(this)
    , fadeBuffer(this)
{
}

PlaybackFile::~PlaybackFile() = default;

bool PlaybackFile::slidersPlayAlong() const
{
    return toneFollower || (playing && playing->sliderData().playbackPlay);
}

void PlaybackFile::followSliders()
{
    SliderData* sliders = playing && playing->sliderData().playbackPlay ? &playing->sliderData() : nullptr;
    if (toneFollower && &toneFollower->sliderData() == sliders)
        return;
    stopSliderTones();
    if (sliders)
        toneFollower = std::make_unique<SliderTonePlayback>(engine->toneDispatcher(), *sliders);
}

void PlaybackFile::stopSliderTones()
{
    if (toneFollower)
        toneFollower->stop();
    toneFollower.reset();
}

int PlaybackFile::fadeLengthFrames() const
{
    const double spf = playing ? playing->timeRangeModel().secondsPerFrame : 0.0;
    if (spf <= 0.0)
        return 0;
    return toOutputFrame(static_cast<int>(std::lround(engine->options().fadeInOutTimeMs2 / 1000.0 / spf)));
}

void PlaybackFile::chooseOutputRate()
{
    const PlaybackFormat& format = playing->fileManager()->playbackFormat();
    fileRate = format.sampleRate;
    outputRate = engine->deviceOptions().playableOutputRate(fileRate, format.channels);
    if (outputRate != fileRate)
        logMessage(QStringLiteral("The output plays no %1 Hz: the file is converted to %2 Hz while it plays")
                       .arg(fileRate)
                       .arg(outputRate));
}

int PlaybackFile::toOutputFrame(int fileFrame) const
{
    if (fileRate <= 0 || outputRate <= 0 || fileRate == outputRate)
        return fileFrame;
    // Rounded to the nearest frame both ways, so that a frame converted there and back is itself.
    return static_cast<int>((static_cast<int64_t>(fileFrame) * outputRate + fileRate / 2) / fileRate);
}

int PlaybackFile::toFileFrame(int outputFrame) const
{
    if (fileRate <= 0 || outputRate <= 0 || fileRate == outputRate)
        return outputFrame;
    return static_cast<int>((static_cast<int64_t>(outputFrame) * fileRate + outputRate / 2) / outputRate);
}

void PlaybackFile::configureController(bool withJump)
{
    FileManager* files = playing->fileManager();
    controller.sessionId = playing->windowSerialNumber();
    // Only the read-ahead feeds the callback; it is made for the playing session at enter.
    controller.source = readAhead && readAhead->wraps(playing->playbackSource()) ? readAhead.get() : nullptr;
    // A session switch (audio thread) keeps the output's rate chosen at enter.
    fileRate = files->playbackFormat().sampleRate;
    PlaybackFormat format = files->playbackFormat();
    if (outputRate > 0)
        format.sampleRate = outputRate;
    controller.setFormat(format, engine->deviceOptions().outputLatencyMs(), 0);
    controller.setFadeLength(fadeLengthFrames());
    if (withJump)
        controller.position = toOutputFrame(std::clamp(playing->cursor(), 0, std::max(files->frameCount() - 1, 0)));
    controller.gain = engine->deviceOptions().playbackGain();
    const FrameRange selection = playing->selection();
    controller.setSelection(selection.isEmpty() ? selection
                                                : FrameRange{toOutputFrame(selection.start), toOutputFrame(selection.end)});
    controller.setFileLength(toOutputFrame(files->frameCount()));
    controller.setLoop(engine->options().loopSelection);
}

std::unique_ptr<ReadAheadPlaybackSource> PlaybackFile::makeReadAhead(FileSession* session, int frame) const
{
    FileManager* files = session->fileManager();
    auto ahead = std::make_unique<ReadAheadPlaybackSource>(session->playbackSource());
    const int sourceRate = std::max(static_cast<int>(files->playbackFormat().sampleRate), 1);
    const int rate = outputRate > 0 ? outputRate : sourceRate;
    const int lastFrame = std::max(toOutputFrame(files->frameCount()) - 1, 0);
    ahead->start(std::clamp(frame, 0, lastFrame), files->playbackFormat().channels,
                 AppEngineStatesDetail::kReadAheadSeconds * rate, sourceRate, rate);
    return ahead;
}

bool PlaybackFile::enter()
{
    player = engine->filePlayer();
    playing = engine->currentFileSession();
    if (!player || !playing)
        return false;
    FileSession* s = playing;
    s->freqViewModelInput().synchronizeReticule();
    s->prepareForPlayback();
    s->viewData()->recordingMark = false;
    FileSessionOperations::ResetUseHoverCursor noHover;
    engine->forEachFileSession(noHover, true);
    if (s->cursor() >= s->fileManager()->frameCount())
        s->setCursor(0);
    followSliders();
    cursorMoved = false;
    playRange = s->selection();
    endFrameValue = s->fileManager()->frameCount();
    fadeRunning = false;
    fadeOutFinished = false;
    stopping = false;
    streamEndReported = false;
    chooseOutputRate();
    // The read-ahead starts where the controller will, with its first chunk read, before the
    // player exists for it; the controller takes it under the player mutex, and the previous
    // one (its reader ended at leave) goes only after that.
    auto ahead = makeReadAhead(s, toOutputFrame(s->cursor()));
    std::unique_ptr<ReadAheadPlaybackSource> previous;
    active = true;
    {
        std::lock_guard<std::mutex> lock(engine->filePlaybackMutex());
        previous = std::move(readAhead);
        readAhead = std::move(ahead);
        player->setSource(&controller);
        player->stopReason = PlayerStopNormal;
        configureController(true);
        controller.start(false);
        heardSerial = player->lastBlock.serial;
        heardFloor = toFileFrame(controller.position);
        heardSample = -1.0;
        positionEstimator.reset();
    }
    previous.reset();
    player->moreData.store(1);
    if (!player->start(true)) {
        // The output could not be opened (the player told the user): nothing plays, and the
        // engine stays where it was instead of waiting for a stream that never runs.
        leave();
        return false;
    }
    engine->runClock().restart();
    if (MainApp* app = engine->mainApp())
        app->setContinuousRedraw(true);
    return true;
}

void PlaybackFile::leave()
{
    if (MainApp* app = engine->mainApp())
        app->setContinuousRedraw(false);
    {
        std::lock_guard<std::mutex> lock(engine->filePlaybackMutex());
        playing = nullptr;
    }
    // A fade-out still playing takes what the ring holds; nothing reads the file after this.
    if (readAhead)
        readAhead->stop();
    active = false;
    engine->stopClock().restart();
    stopSliderTones();
}

void PlaybackFile::togglePlayback(bool stop)
{
    (void)stop;
    engine->stopAll(true);
}

void PlaybackFile::toggleRecording()
{
    engine->startRecording();
}

void PlaybackFile::stopOutput()
{
    std::lock_guard<std::mutex> lock(engine->filePlaybackMutex());
    stopping = true;
    if (!player)
        return;
    controller.stopWithFade();
    int end = toFileFrame(controller.position);
    if (!playRange.isEmpty() && end >= playRange.start && end < playRange.end)
        end = std::min(end, playRange.end - 1);
    endFrameValue = end;
    if (playing)
        playing->freqViewModelInput().syncReticule(end);
}

void PlaybackFile::seek(int frame, bool clearFollow)
{
    std::lock_guard<std::mutex> lock(engine->filePlaybackMutex());
    cursorMoved = true;
    engine->runClock().restart();
    positionEstimator.reset();
    heardSample = -1.0;
    heardFloor = frame;
    if (!playing)
        return;
    if (frame != toFileFrame(controller.position)) {
        controller.jumpTo(toOutputFrame(frame), -1, 0);
        if (clearFollow) {
            playing->freqViewModelInput().freezeRange();
            fadeOutFinished = false;
        }
    }
}

void PlaybackFile::onSelectionChanged()
{
    engine->runClock().restart();
    positionEstimator.reset();
    if (player && player->isActive(true))
        return;
    engine->startPlayback(0);
}

void PlaybackFile::setCursor(int frame, bool scroll)
{
    engine->setCursor(frame, false, scroll);
}

void PlaybackFile::goToBeginning(bool)
{
    engine->goToBeginning(true, true);
}

void PlaybackFile::setPlayRange(const FileSession* session, const FrameRange& range)
{
    std::lock_guard<std::mutex> lock(engine->filePlaybackMutex());
    if (playing && playing == session)
        playRange = range;
}

void PlaybackFile::onPlaybackEvent(int code)
{
    if (code == PlayerStopFormatChanged && playing && player) {
        endFrameValue = playing->fileManager()->frameCount();
        if (!readAhead || !readAhead->wraps(playing->playbackSource())) {
            // Playback moved to another session: its own read-ahead, while the stream is down.
            std::unique_ptr<ReadAheadPlaybackSource> previous;
            {
                std::lock_guard<std::mutex> lock(engine->filePlaybackMutex());
                previous = std::move(readAhead);
            }
            if (previous)
                previous->stop();
            chooseOutputRate();
            auto ahead = makeReadAhead(playing, controller.position);
            std::lock_guard<std::mutex> lock(engine->filePlaybackMutex());
            readAhead = std::move(ahead);
            controller.source = readAhead.get();
        }
        controller.resume();
        player->moreData.store(1);
        player->start(true);
        active = true;
        onFadeOutFinished();
        return;
    }
    const bool deviceLost = code == PlayerStopDeviceLost && playing;
    if (playing) {
        int position = 0;
        {
            // The stream's last block may still be moving the position.
            std::lock_guard<std::mutex> lock(engine->filePlaybackMutex());
            position = controller.position;
        }
        playing->setCursor(std::min(toFileFrame(position), playing->fileManager()->frameCount()));
    }
    if (!deviceLost
        && (engine->isActivatingSession() || (player && player->moreData.load() != 0 && player->isActive(true))))
        return;
    engine->switchState(EngineStateId::Waiting);
    if (deviceLost) {
        // Stopped first: the box waits for the user, and Stop and Space must meanwhile show
        // that nothing plays.
        const QString device = AppEngineStatesDetail::outputDeviceInUse(engine->deviceOptions());
        logError(QStringLiteral("Playback stopped: the output device \"%1\" is gone").arg(device));
        showWarning(QStringLiteral("Playback stopped because the output device \"%1\" is no longer available.").arg(device)
                        + QLatin1Char('\n') + DeviceStartFailure::advice(),
                    false);
    }
}

void PlaybackFile::restart()
{
    engine->startPlayback(0);
}

void PlaybackFile::setPlaybackVolume()
{
    std::lock_guard<std::mutex> lock(engine->filePlaybackMutex());
    controller.gain = engine->deviceOptions().playbackGain();
}

int PlaybackFile::playPosition()
{
    std::lock_guard<std::mutex> lock(engine->filePlaybackMutex());
    return toFileFrame(controller.position);
}

void PlaybackFile::setLoop(bool loop)
{
    std::lock_guard<std::mutex> lock(engine->filePlaybackMutex());
    controller.setLoop(loop);
    if (FileSession* s = engine->currentFileSession())
        s->freqViewModelInput().invalidate(FreqViewChangeLevel::SelectionChanged);
}

bool PlaybackFile::tick()
{
    if (!playing || !active || engine->isBusy())
        return false;
    // The file manager and the session take locks of their own (the file lock is held across
    // disk work by edits and analysis); they are asked outside the player mutex, which the
    // audio callback needs for every block.
    const int fileLength = playing->fileManager()->frameCount();
    int estimateFrame = 0;
    bool finished = false;
    bool synchronize = false;
    {
        std::unique_lock<std::mutex> lock(engine->filePlaybackMutex());
        if (stopping)
            return false;
        if (player->moreData.load() == 0) {
            finished = true;
        } else {
            const int p = toFileFrame(controller.position);
            const std::int64_t nowNs = engine->runClock().nsecsElapsed();
            const double seconds = static_cast<double>(nowNs) * 1e-9;
            if (fadeRunning)
                positionEstimator.reset();
            else
                noteHeardBlock(nowNs);
            synchronize = fadeOutFinished.exchange(false);
            // The line shows what is heard: the frame leaving the output now, not the frame the
            // player reads next, which is a block and the output's latency ahead of it.
            if (positionEstimator.count >= 3)
                estimateFrame = static_cast<int>(positionEstimator.slope * seconds + positionEstimator.intercept);
            else
                estimateFrame = heardSample >= 0.0 ? static_cast<int>(heardSample) : heardFloor;
            // Until the first frames from where playback started (or jumped to) are heard, the
            // line stays there rather than going back over what still sounds.
            estimateFrame = std::max(estimateFrame, heardFloor);
            if (estimateFrame >= fileLength)
                estimateFrame = fileLength;
            else if (!playRange.isEmpty() && p < playRange.end && playRange.end - 1 < endFrameValue)
                estimateFrame = std::min(estimateFrame, playRange.end - 1);
            else
                estimateFrame = std::min(estimateFrame, endFrameValue);
            cursorMoved = false;
        }
    }
    if (!finished) {
        if (synchronize)
            playing->freqViewModelInput().synchronizeReticule();
        playing->setCursor(std::max(0, estimateFrame));
        followSliders();
        if (toneFollower)
            toneFollower->follow(std::max(0, estimateFrame) * playing->timeRangeModel().secondsPerFrame);
    }
    if (!finished) {
        playing->updateViews();
        for (FileSession* s : engine->sessionList())
            if (s != playing)
                s->updateViews();
        if (player->moreData.load() != 0) {
            // A stream whose server stopped calling it never clears the more-data flag; asking
            // the player lets it notice and report the lost device, which ends playback.
            if (player->isActive(true))
                return true;
            // No stream plays (the output could not be opened or started, or it went away):
            // nothing would ever end this playback, so it ends here, once.
            if (streamEndReported)
                return false;
            logError("Playback ended: no output stream is running");
        }
    }
    onPlaybackFinished(0);
    return false;
}

void PlaybackFile::noteHeardBlock(std::int64_t nowNs)
{
    const PlayerBase::OutputBlock& block = player->lastBlock;
    if (block.serial == heardSerial || block.frames == 0)
        return;
    heardSerial = block.serial;
    // The block's callback time on the run clock: the steady clock's distance from now.
    const std::int64_t steadyNow =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    const double at = static_cast<double>(nowNs - (steadyNow - block.steadyNs)) * 1e-9;
    // The controller's position is the end of that block (both are written under the player
    // mutex by one callback); its first frame leaves the output secondsToOutput after the call.
    double heard = static_cast<double>(controller.position) - block.frames - block.secondsToOutput * outputRate;
    if (fileRate > 0 && outputRate > 0 && fileRate != outputRate)
        heard = heard * fileRate / outputRate;
    if (heard <= 0.0)
        return;
    heardSample = heard + (static_cast<double>(nowNs) * 1e-9 - at) * fileRate;
    positionEstimator.add(at, heard);
}

void PlaybackFile::onFadeOutFinished()
{
    fadeRunning = false;
    fadeOutFinished = true;
}

void PlaybackFile::onPositionJumpedBack()
{
    cursorMoved = true;
    positionEstimator.reset();
    heardSample = -1.0;
    heardFloor = toFileFrame(controller.position);
}

void PlaybackFile::onPlaybackFinished(int reason)
{
    if (engine->isActivatingSession())
        return;
    streamEndReported = true;
    if (MainApp* app = engine->mainApp()) {
        app->notifyPlayerThreadEnded(reason);
        return;
    }
    // Without an application the end still reaches the GUI thread through its event queue.
    AppEngineImplementation* e = engine;
    if (QCoreApplication* application = QCoreApplication::instance())
        CrossThreadCall::post(application, [e, reason] { e->onPlaybackEvent(reason); });
}

bool PlaybackFile::onSessionSwitch(PlaybackFormat previous)
{
    bool mustStop = true;
    if (playing) {
        const PlaybackFormat& now = playing->fileManager()->playbackFormat();
        mustStop = !(now.sampleRate == previous.sampleRate && now.channels == previous.channels);
        // The read-ahead of another session cannot be started from the audio thread: the
        // stream ends and restarts as for another format, with the ring made on the GUI thread.
        if (!readAhead || !readAhead->wraps(playing->playbackSource()))
            mustStop = true;
        configureController(false);
    }
    if (mustStop && player) {
        player->stopReason = PlayerStopFormatChanged;
        active = false;
    }
    return mustStop;
}

} // namespace AppEngineStates
