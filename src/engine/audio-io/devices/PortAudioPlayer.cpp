#include "engine/audio-io/devices/PortAudioPlayer.h"

#include "engine/audio-io/devices/DeviceInfo.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/audio-io/devices/PortAudioSystem.h"
#include "engine/audio-io/playback/PlayerSource.h"
#include "engine/audio-io/devices/DeviceStartFailure.h"

#include "foundation/Log.h"

#include <portaudio.h>

#include <QCoreApplication>
#include <QString>

#include <chrono>
#include <cstring>
#include <thread>

namespace PortAudioPlayerDetail {

// Locks the player mutex when there is one (and when asked).
class OptionalLock
{
public:
    OptionalLock(std::mutex* mutex, bool lock)
        : m(lock ? mutex : nullptr)
    {
        if (m)
            m->lock();
    }
    ~OptionalLock()
    {
        if (m && held)
            m->unlock();
    }
    void unlock()
    {
        if (m && held) {
            m->unlock();
            held = false;
        }
    }
    void relock()
    {
        if (m && !held) {
            m->lock();
            held = true;
        }
    }
    OptionalLock(const OptionalLock&) = delete;
    OptionalLock& operator=(const OptionalLock&) = delete;

private:
    std::mutex* m;
    bool held = true;
};

// How long stop waits for a stream to drain before its device is taken for lost.
constexpr int kStopTimeoutMs = 3000;
// How long a stream that completed may take to raise its finished notification.
constexpr long long kFinishGraceMs = 1000;

long long steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace PortAudioPlayerDetail

struct PortAudioPlayerCallbacks
{
    // Audio thread: the source fills the buffer under the player mutex; nothing else happens here.
    static int play(const void*, void* output, unsigned long frameCount, const PaStreamCallbackTimeInfo* timeInfo,
                    PaStreamCallbackFlags, void* userData)
    {
        auto* link = static_cast<PortAudioSystem::StreamLink<PortAudioPlayer>*>(userData);
        std::lock_guard<std::mutex> attached(link->mutex);
        PortAudioPlayer* self = link->owner;
        // A stream of a lost device still calling back after its player has gone: its device
        // plays nothing any more, so nothing is written.
        if (!self)
            return paContinue;
        self->lastCallbackMs.store(PortAudioSystem::nowMs(), std::memory_order_relaxed);
        PortAudioPlayerDetail::OptionalLock lock(self->m_playerMutex, true);
        auto* buffer = static_cast<float*>(output);
        const unsigned samples = static_cast<unsigned>(frameCount) * static_cast<unsigned>(self->channelCount);
        bool more = false;
        if (self->m_source) {
            more = self->m_source->process(buffer, samples, static_cast<unsigned>(frameCount));
        } else {
            std::memset(buffer, 0, sizeof(float) * samples);
        }
        self->moreData.exchange(more ? 1 : 0);
        noteBlock(*self, timeInfo, static_cast<unsigned>(frameCount));
        if (self->m_listener && self->m_listener->isListening()) {
            self->m_listener->onPlayerData(self, buffer, samples, static_cast<unsigned>(frameCount));
            return paContinue;
        }
        if (!more)
            self->completing.store(true);
        return more ? paContinue : paComplete;
    }

    // Audio thread, player mutex held: when the block just filled will be heard. The back end
    // says when its first frame leaves the output (JACK: the port's playback latency; ALSA: the
    // frames queued in the device); a back end without times has the stream's output latency.
    static void noteBlock(PortAudioPlayer& self, const PaStreamCallbackTimeInfo* timeInfo, unsigned frames)
    {
        double toOutput = self.streamOutputLatency.load(std::memory_order_relaxed);
        if (timeInfo && timeInfo->outputBufferDacTime > 0.0) {
            const double ahead = timeInfo->outputBufferDacTime - timeInfo->currentTime;
            if (ahead >= 0.0 && ahead < 10.0)
                toOutput = ahead;
        }
        PlayerBase::OutputBlock& block = self.lastBlock;
        block.steadyNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
        block.secondsToOutput = toOutput;
        block.frames = frames;
        ++block.serial;
    }

    // Audio thread (or the thread that stops the stream): the stream has finished.
    static void finished(void* userData)
    {
        auto* link = static_cast<PortAudioSystem::StreamLink<PortAudioPlayer>*>(userData);
        std::lock_guard<std::mutex> attached(link->mutex);
        PortAudioPlayer* self = link->owner;
        if (!self)
            return;
        PortAudioPlayerDetail::OptionalLock lock(self->m_playerMutex, true);
        if (void* ended = self->stream.exchange(nullptr))
            self->finishedStream.store(ended);
        if (self->finishReported.exchange(true))
            return;
        if (self->stopReason != PlayerStopByEngine && self->m_source)
            self->m_source->onFinished(self->stopReason);
    }
};

PortAudioPlayer::PortAudioPlayer(DeviceOptionsManagerBase* deviceOptionsArg, std::mutex* playerMutexArg, int outputKindArg,
                                 int deviceChoiceArg)
    : PlayerBase(deviceOptionsArg, playerMutexArg, outputKindArg, deviceChoiceArg)
    , link(new PortAudioSystem::StreamLink<PortAudioPlayer>)
{
    link->owner = this;
}

PortAudioPlayer::~PortAudioPlayer()
{
    PortAudioPlayerDetail::OptionalLock lock(m_playerMutex, true);
    void* current = stream.load();
    lock.unlock();
    if (current) {
        if (streamLost(current)) {
            PortAudioSystem::abandonStream(current);
            streamLeftOpen.store(true);
        } else {
            running.store(false);
            closeStream(current, true);
        }
        void* expected = current;
        finishedStream.compare_exchange_strong(expected, nullptr);
        stream.store(nullptr);
    }
    closeFinishedStream();
    PortAudioSystem::StreamLink<PortAudioPlayer>::cut(link, streamLeftOpen.load());
}

void PortAudioPlayer::closeFinishedStream()
{
    // A finished stream has stopped calling back but PortAudio still waits for its server once
    // more when closing it: bounded like any stop.
    if (void* ended = finishedStream.exchange(nullptr))
        closeStream(ended, true);
}

bool PortAudioPlayer::closeStream(void* s, bool abort)
{
    const bool closed = PortAudioSystem::stopAndCloseStream(s, abort, PortAudioPlayerDetail::kStopTimeoutMs, "play");
    if (!closed)
        streamLeftOpen.store(true);
    return closed;
}

bool PortAudioPlayer::streamLost(void* current)
{
    if (!running.load())
        return false;
    const PaError state = Pa_IsStreamActive(current);
    if (state == 1) {
        inactiveSinceMs.store(0);
        return PortAudioSystem::callbacksEndedForGood(lastCallbackMs.load(std::memory_order_relaxed));
    }
    if (finishReported.load())
        return false;
    if (state < 0 || !completing.load())
        return true;
    // The source ended and PortAudio drained the stream; the notification normally follows at once.
    const long long now = PortAudioPlayerDetail::steadyMs();
    long long since = inactiveSinceMs.load();
    if (since == 0) {
        inactiveSinceMs.store(now);
        return false;
    }
    return now - since > PortAudioPlayerDetail::kFinishGraceMs;
}

bool PortAudioPlayer::reportLoss(void* lost)
{
    void* expected = lost;
    if (!stream.compare_exchange_strong(expected, nullptr))
        return false;
    running.store(false);
    logError("The playback stream stopped without notice: the output device is gone");
    PortAudioSystem::abandonStream(lost);
    streamLeftOpen.store(true);
    return !finishReported.exchange(true) && m_source;
}

void PortAudioPlayer::notifyLoss()
{
    // Never under the player mutex: on the GUI thread the notice reaches the engine at once, and
    // the engine takes that mutex to read where playback stood.
    if (m_source)
        m_source->onFinished(PlayerStopDeviceLost);
}

bool PortAudioPlayer::start(bool lockFlag)
{
    closeFinishedStream();
    PortAudioPlayerDetail::OptionalLock lock(m_playerMutex, lockFlag);

    if (!m_deviceOptions || m_deviceOptions->outputDeviceCount() == 0) {
        if (!quiet) {
            lock.unlock();
            showWarning(63);
        }
        return false;
    }
    stopReason = PlayerStopNormal;

    if (void* old = stream.load()) {
        if (streamLost(old)) {
            // A new playback starts: the end of the old one is not told to the source, which would
            // take it for the end of the new one.
            reportLoss(old);
        } else if (Pa_IsStreamActive(old) != 0) {
            return true;
        } else {
            // The source has ended but the finished notification has not run yet: replace the stream.
            running.store(false);
            lock.unlock();
            closeStream(old, false);
            void* expected = old;
            finishedStream.compare_exchange_strong(expected, nullptr);
            if (lockFlag)
                lock.relock();
            void* same = old;
            stream.compare_exchange_strong(same, nullptr);
        }
    }

    int hostApi = 0;
    const int deviceIndex = m_deviceOptions->portAudioOutputDevice(&hostApi, m_deviceChoice);
    if (deviceIndex == -1) {
        logError("PaError: No default output device.");
        lock.unlock();
        reportStartFailure(-1);
        return false;
    }
    const PlaybackFormat* format = m_source ? m_source->format() : nullptr;
    if (!format)
        return false;

    PaStreamParameters parameters{};
    parameters.device = deviceIndex;
    parameters.channelCount = format->channels;
    parameters.sampleFormat = static_cast<PaSampleFormat>(format->portAudioSampleFormat());
    parameters.suggestedLatency = m_source->latencyMs() / 1000.0;
    parameters.hostApiSpecificStreamInfo = nullptr;
    const double sampleRate = format->sampleRate;
    const int bitsPerSample = format->bitsPerSample;
    const auto framesPerBuffer = static_cast<unsigned long>(m_source->framesPerBuffer());
    channelCount = format->channels;

    const DeviceInfo* output = m_deviceOptions->outputDevice();
    const QByteArray outputName = output ? output->name.toUtf8() : QByteArray();
    // Sources fill float buffers: any other sample format would let them write past the
    // buffer PortAudio hands over.
    if (parameters.sampleFormat != paFloat32 || parameters.channelCount < 1) {
        logPrintf(LogError, "Cannot start playback on '%s' with %i bits per sample and %i channels", outputName.constData(),
                  bitsPerSample, parameters.channelCount);
        return false;
    }

    // Opening and starting wait for the audio server's thread, which may be running another
    // player's callback that waits for this mutex.
    lock.unlock();
    if (!PortAudioSystem::mayOpenStreamOn(deviceIndex)) {
        reportStartFailure(deviceIndex);
        return false;
    }
    PaStream* opened = nullptr;
    PaError result = Pa_OpenStream(&opened, nullptr, &parameters, sampleRate, framesPerBuffer, paClipOff,
                                   &PortAudioPlayerCallbacks::play, link);
    if (result != paNoError) {
        logPrintf(LogError, "Pa_OpenStream returned '%s' while starting playback on '%s' with %i Hz, sampleformat %lu, %i channels, latency %.3f",
                  Pa_GetErrorText(result), outputName.constData(), static_cast<int>(sampleRate),
                  static_cast<unsigned long>(parameters.sampleFormat), parameters.channelCount, parameters.suggestedLatency);
        reportStartFailure(deviceIndex);
        return false;
    }
    if (notifyOnFinish)
        Pa_SetStreamFinishedCallback(opened, &PortAudioPlayerCallbacks::finished);
    const PaStreamInfo* info = Pa_GetStreamInfo(opened);
    streamOutputLatency.store(info && info->outputLatency > 0.0 ? info->outputLatency : 0.0, std::memory_order_relaxed);
    if (lockFlag)
        lock.relock();
    finishReported.store(false);
    completing.store(false);
    inactiveSinceMs.store(0);
    lastCallbackMs.store(PortAudioSystem::nowMs());
    moreData.store(1);
    // Stored before the stream runs: a source that ends at once raises the finished
    // notification before Pa_StartStream returns, and the notification must find the handle.
    stream.exchange(opened);
    lock.unlock();
    result = Pa_StartStream(opened);
    if (result != paNoError) {
        logPrintf(LogError, "Pa_StartStream returned %s", Pa_GetErrorText(result));
        if (lockFlag)
            lock.relock();
        void* expected = opened;
        stream.compare_exchange_strong(expected, nullptr);
        lock.unlock();
        const PaError closed = Pa_CloseStream(opened);
        if (closed != paNoError)
            logPrintf(LogError, "Pa_CloseStream (play) returned %s", Pa_GetErrorText(closed));
        reportStartFailure(deviceIndex);
        return false;
    }
    running.store(true);
    return true;
}

void PortAudioPlayer::reportStartFailure(int deviceIndex) const
{
    using DeviceStartFailure::Use;
    Use use = Use::Tone;
    switch (m_outputKind) {
    case PlayerOutputFile: use = Use::Playback; break;
    case PlayerOutputTestSignal: use = Use::TestSignal; break;
    case PlayerOutputNull: return;
    default: break;
    }
    if (quiet)
        return;
    // Named as the device lists name it: "<host API>: <device>".
    QString device;
    const PaDeviceInfo* info = deviceIndex >= 0 ? Pa_GetDeviceInfo(deviceIndex) : nullptr;
    const PaHostApiInfo* api = info ? Pa_GetHostApiInfo(info->hostApi) : nullptr;
    if (info && api)
        device = QString::fromUtf8(api->name) + QStringLiteral(": ") + QString::fromUtf8(info->name);
    else if (const DeviceInfo* chosen = m_deviceChoice == 1 ? nullptr : m_deviceOptions->outputDevice())
        device = chosen->name;
    else
        device = QCoreApplication::translate("DeviceStartFailure", "default output");
    DeviceStartFailure::report(DeviceStartFailure::message(use, device));
}

void PortAudioPlayer::stop(bool abort)
{
    PortAudioPlayerDetail::OptionalLock lock(m_playerMutex, true);
    void* current = stream.load();
    if (current && streamLost(current)) {
        const bool notify = reportLoss(current);
        lock.unlock();
        if (notify)
            notifyLoss();
        return;
    }
    lock.unlock();
    if (!current) {
        closeFinishedStream();
        return;
    }
    // The callbacks take the player mutex while PortAudio stops the stream, so it is released.
    running.store(false);
    const bool closed = closeStream(current, abort);
    void* expected = current;
    finishedStream.compare_exchange_strong(expected, nullptr);
    // Normally the finished notification has cleared the handle; without it (or should the
    // back end not raise it) a closed stream must not stay behind.
    lock.relock();
    void* same = current;
    const bool stillHeld = stream.compare_exchange_strong(same, nullptr);
    if (!closed && stillHeld && !finishReported.exchange(true) && m_source)
        m_source->onFinished(PlayerStopDeviceLost);
    lock.unlock();
    closeFinishedStream();
}

bool PortAudioPlayer::isActive(bool lockFlag)
{
    PortAudioPlayerDetail::OptionalLock lock(m_playerMutex, lockFlag);
    void* current = stream.load();
    if (!current)
        return false;
    if (streamLost(current)) {
        const bool notify = reportLoss(current);
        lock.unlock();
        if (notify)
            notifyLoss();
        return false;
    }
    return Pa_IsStreamStopped(current) != 1;
}
