/*
 * Captures sound from the selected input device and hands each buffer to a client on PortAudio's
 * audio thread. Starting opens the stream if none is held, starts it and launches a watchdog
 * thread, which polls until it is told to stop or the stream is lost. The stream handle is shared
 * under one mutex, and whoever ends the stream first takes the handle out, so it is either closed
 * or parked, not both. The audio thread reaches the recorder through a separately allocated link,
 * which a stream left open can still use after the recorder is destroyed.
 */
#include "engine/audio-io/devices/PortAudioRecorder.h"

#include "engine/audio-io/devices/DeviceInfo.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/audio-io/devices/PortAudioSystem.h"

#include "foundation/Log.h"
#include "foundation/StringUtils.h"

#include <portaudio.h>

namespace PortAudioRecorderDetail {

std::atomic<bool> noDevicesWarningShown{false};

// How long stop waits for a stream to close before its device is taken for lost, and how often
// the watchdog looks at a running stream.
constexpr int kCloseTimeoutMs = 3000;
constexpr int kWatchIntervalMs = 50;

// Input stream parameters for a recording format on the selected device.
PaStreamParameters inputParameters(int deviceIndex, const AudioFormat& format, int latencyMs)
{
    PaStreamParameters parameters{};
    parameters.device = deviceIndex;
    parameters.channelCount = format.streamChannelCount();
    parameters.sampleFormat = static_cast<PaSampleFormat>(format.portAudioSampleFormat());
    // PortAudio wants seconds; dividing by 1000.0 keeps the fraction, so 50 ms becomes 0.05 where
    // integer division would give 0.
    parameters.suggestedLatency = latencyMs / 1000.0;
    parameters.hostApiSpecificStreamInfo = nullptr;
    return parameters;
}

} // namespace PortAudioRecorderDetail

struct PortAudioRecorderCallbacks
{
    // Audio thread: hand the buffer over, nothing else.
    static int record(const void* input, void*, unsigned long frameCount, const PaStreamCallbackTimeInfo* time,
                      PaStreamCallbackFlags flags, void* userData)
    {
        auto* link = static_cast<PortAudioSystem::StreamLink<PortAudioRecorder>*>(userData);
        // Held until the callback returns, onAudioData included, so anything else that takes this
        // mutex waits for the buffer in hand to be delivered.
        std::lock_guard<std::mutex> attached(link->mutex);
        PortAudioRecorder* self = link->owner;
        // A stream of a lost device still calling back after its recorder has gone.
        if (!self)
            return paContinue;
        self->lastCallbackMs.store(PortAudioSystem::nowMs(), std::memory_order_relaxed);
        // Frames dropped before this buffer; counted here, logged on the GUI thread.
        if (flags & paInputOverflow)
            self->overflows.fetch_add(1, std::memory_order_relaxed);
        RecorderClient* target = self->client.load(std::memory_order_acquire);
        if (target && input) {
            // The size is passed in bytes: 256 frames at 4 bytes per frame arrive as 1024.
            target->onAudioData(static_cast<const uint8_t*>(input), static_cast<int>(frameCount) * self->bytesPerFrame,
                                time ? time->currentTime : 0.0);
        }
        return paContinue;
    }
};

// ---- AudioRecorderBase ------------------------------------------------------------------------

AudioRecorderBase::AudioRecorderBase(DeviceOptionsManager* deviceOptionsArg)
    : deviceOptions(deviceOptionsArg)
{
}

bool AudioRecorderBase::acceptsApi(int)
{
    return false;
}

bool AudioRecorderBase::isFormatSupported(const RecordingFormat&)
{
    return false;
}

bool AudioRecorderBase::isActive()
{
    return false;
}

void AudioRecorderBase::setClient(RecorderClient* clientArg)
{
    // The client may be swapped while a stream runs. A callback that has already loaded the old
    // pointer can still be delivering to it after this returns; with null, buffers are dropped.
    client.store(clientArg);
}

void AudioRecorderBase::setOption(int option)
{
    quiet = option != 0;
}

void AudioRecorderBase::clearNoDevicesWarningShown()
{
    PortAudioRecorderDetail::noDevicesWarningShown.store(false);
}

bool AudioRecorderBase::noDevicesWarningShown()
{
    return PortAudioRecorderDetail::noDevicesWarningShown.load();
}

void AudioRecorderBase::warnNoRecordingDevices()
{
    // A quiet recorder returns without setting the flag, so a later one that is not quiet can
    // still show the warning.
    if (quiet || PortAudioRecorderDetail::noDevicesWarningShown.load())
        return;
    showWarning(64);
    PortAudioRecorderDetail::noDevicesWarningShown.store(true);
}

// ---- PortAudioRecorder ------------------------------------------------------------------------

PortAudioRecorder::PortAudioRecorder(DeviceOptionsManager* deviceOptionsArg)
    : AudioRecorderBase(deviceOptionsArg)
    , link(new PortAudioSystem::StreamLink<PortAudioRecorder>)
{
    link->owner = this;
}

PortAudioRecorder::~PortAudioRecorder()
{
    stopWatchdog();
    closeStream();
    // Comes last because closeStream may still set streamLeftOpen, and the watchdog, which also
    // sets it, has been joined by then.
    PortAudioSystem::StreamLink<PortAudioRecorder>::cut(link, streamLeftOpen.load());
}

// Takes the handle under the mutex but closes it after releasing it, since the close may last
// seconds and isActive needs the same mutex. A second call, or one after the watchdog took the
// stream, finds null and does nothing.
void PortAudioRecorder::closeStream()
{
    void* current = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        current = stream;
        stream = nullptr;
    }
    if (!current)
        return;
    // Pa_CloseStream drops what is still buffered, as it does for a running stream; on a worker,
    // so that a device that has just gone cannot hold the GUI thread.
    if (!PortAudioSystem::stopAndCloseStream(current, true, PortAudioRecorderDetail::kCloseTimeoutMs, "rec"))
        streamLeftOpen.store(true);
    logNewOverflows();
}

void PortAudioRecorder::logNewOverflows()
{
    // Only the growth since the last report is logged: with 3 already logged and a total of 5, the
    // line says 2 new and 5 in all.
    const long long total = overflows.load();
    if (total > overflowsLogged) {
        logPrintf(LogWarning, "Recording: %lld input overflows (captured sound was dropped), %lld in all", total - overflowsLogged,
                  total);
        overflowsLogged = total;
    }
}

void PortAudioRecorder::startWatchdog()
{
    // A watchdog that returned on its own is still joinable, and assigning over a joinable
    // std::thread terminates the process. Joining first also means the old thread cannot miss its
    // stop flag when it is reset below.
    stopWatchdog();
    {
        std::lock_guard<std::mutex> lock(watchdogMutex);
        watchdogStop = false;
    }
    watchdog = std::thread([this] { watch(); });
}

// Must not be called with the stream mutex held, because the thread being joined may be waiting
// for it, nor from the watchdog thread itself.
void PortAudioRecorder::stopWatchdog()
{
    {
        std::lock_guard<std::mutex> lock(watchdogMutex);
        // Set under the mutex so the wake-up cannot fall between the watchdog's check of the flag
        // and its wait.
        watchdogStop = true;
    }
    watchdogWake.notify_all();
    if (watchdog.joinable())
        watchdog.join();
}

void PortAudioRecorder::watch()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(watchdogMutex);
            // True means stop was requested; a timeout gives false and leads on to the next look
            // at the stream.
            if (watchdogWake.wait_for(lock, std::chrono::milliseconds(PortAudioRecorderDetail::kWatchIntervalMs),
                                      [this] { return watchdogStop; }))
                return;
        }
        void* lost = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!stream)
                return;
            // An input stream never ends on its own (the callback always continues): inactive
            // means the device or its server has gone, as does a callback that stopped for good.
            if (Pa_IsStreamActive(stream) == 1 && !PortAudioSystem::callbacksEndedForGood(lastCallbackMs.load()))
                continue;
            // Reached for an inactive stream and also for a negative error code from
            // Pa_IsStreamActive. Clearing the member here keeps a concurrent closeStream from
            // closing the same handle.
            lost = stream;
            stream = nullptr;
        }
        // Stopping or closing it would wait for the server that is gone: it is parked instead.
        PortAudioSystem::abandonStream(lost);
        streamLeftOpen.store(true);
        logError("The recording stream stopped without notice: the input device is gone");
        // Runs on the watchdog thread with no lock held. The client must not call start or stop
        // directly from here: both can lead to stopWatchdog, which would join the calling thread.
        if (RecorderClient* target = client.load())
            target->onStreamLost();
        return;
    }
}

bool PortAudioRecorder::acceptsApi(int api)
{
    return api == AudioApiPortAudio;
}

// Tests the format by really opening an input stream with it, without a callback and without
// starting it, then closing it again.
bool PortAudioRecorder::isFormatSupported(const RecordingFormat& format)
{
    AudioFormat audioFormat;
    audioFormat.set(format.sampleRate, format.bitDepthType, channelCountForFormat(format.channelFormat), format.channelFormat);
    const int deviceIndex = deviceOptions ? deviceOptions->inputPortAudioIndex() : -1;
    if (deviceIndex == -1)
        return false;
    const PaStreamParameters parameters =
        PortAudioRecorderDetail::inputParameters(deviceIndex, audioFormat, deviceOptions->inputLatencyMs());
    if (!PortAudioSystem::mayOpenStreamOn(deviceIndex))
        return false;
    PaStream* probe = nullptr;
    if (Pa_OpenStream(&probe, &parameters, nullptr, format.sampleRate, 0, paClipOff, nullptr, nullptr) != paNoError)
        return false;
    Pa_CloseStream(probe);
    return true;
}

bool PortAudioRecorder::isActive()
{
    logNewOverflows();
    std::lock_guard<std::mutex> lock(mutex);
    return stream && Pa_IsStreamActive(stream) == 1 && !PortAudioSystem::callbacksEndedForGood(lastCallbackMs.load());
}

bool PortAudioRecorder::start()
{
    if (!deviceOptions || deviceOptions->inputDevices().empty()) {
        warnNoRecordingDevices();
        return false;
    }

    std::unique_lock<std::mutex> lock(mutex);
    // A stream that is already open keeps the format it was opened with; a changed client format
    // takes effect only after stop has closed it.
    if (!stream) {
        const int deviceIndex = deviceOptions->inputPortAudioIndex();
        const PaDeviceInfo* deviceInfo = deviceIndex == -1 ? nullptr : Pa_GetDeviceInfo(deviceIndex);
        const PaHostApiInfo* apiInfo = deviceInfo ? Pa_GetHostApiInfo(deviceInfo->hostApi) : nullptr;
        RecorderClient* currentClient = client.load();
        // A device index of -1 or an unknown device leaves apiInfo null, so this one test covers
        // every failed lookup above.
        if (!apiInfo || !currentClient)
            return false;

        const AudioFormat format = currentClient->audioFormat();
        const PaStreamParameters parameters =
            PortAudioRecorderDetail::inputParameters(deviceIndex, format, deviceOptions->inputLatencyMs());
        // Set before the stream exists, because the callback reads it without synchronisation.
        bytesPerFrame = format.streamBytesPerFrame();
        if (!quiet) {
            logPrintf(LogMessage, "starting recording on PortAudio:'%s' with %i Hz, sampleformat %s, %i channels (%s), latency %.3f",
                      deviceOptions->inputDeviceName().toUtf8().constData(), format.sampleRate,
                      wideToUtf8(bitDepthName(format.bitDepthType)).c_str(), parameters.channelCount,
                      wideToUtf8(channelFormatName(format.streamChannelFormat)).c_str(), parameters.suggestedLatency);
        }
        if (!PortAudioSystem::mayOpenStreamOn(deviceIndex))
            return false;
        PaStream* opened = nullptr;
        const PaError result = Pa_OpenStream(&opened, &parameters, nullptr, format.sampleRate, 0, paClipOff,
                                             &PortAudioRecorderCallbacks::record, link);
        if (result != paNoError) {
            logPrintf(LogError, "Pa_OpenStream returned %s", Pa_GetErrorText(result));
            return false;
        }
        stream = opened;
        overflows.store(0);
        overflowsLogged = 0;
    }
    // On failure the opened stream is kept, so the next start only tries to start it again and
    // stop still closes it.
    const PaError result = Pa_StartStream(stream);
    if (result != paNoError) {
        logPrintf(LogError, "Pa_StartStream returned %s", Pa_GetErrorText(result));
        return false;
    }
    // Gives the first callback its full silence allowance; a time left from an earlier run could
    // look like callbacks that had ended.
    lastCallbackMs.store(PortAudioSystem::nowMs());
    // Released before startWatchdog, which joins any earlier watchdog, and that thread may need
    // this mutex to finish.
    lock.unlock();
    startWatchdog();
    return true;
}

void PortAudioRecorder::stop(bool restart)
{
    // Nothing is closed on this path, so a stream that is still running makes start return false,
    // and that result is dropped.
    if (restart) {
        start();
        return;
    }
    stopWatchdog();
    closeStream();
}
