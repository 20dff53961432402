#include "Engine/devices/PortAudioPlayer.h"

#include "Engine/devices/DeviceInfo.h"
#include "Engine/devices/DeviceOptionsManager.h"
#include "Engine/playback/PlayerSource.h"

#include "foundation/Log.h"

#include <portaudio.h>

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

void logIfFailed(PaError result, const char* format)
{
    if (result != paNoError)
        logPrintf(LogError, format, Pa_GetErrorText(result));
}

} // namespace PortAudioPlayerDetail

struct PortAudioPlayerCallbacks
{
    // Audio thread: the source fills the buffer under the player mutex; nothing else happens here.
    static int play(const void*, void* output, unsigned long frameCount, const PaStreamCallbackTimeInfo*,
                    PaStreamCallbackFlags, void* userData)
    {
        auto* self = static_cast<PortAudioPlayer*>(userData);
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
        if (self->m_listener && self->m_listener->isListening()) {
            self->m_listener->onPlayerData(self, buffer, samples, static_cast<unsigned>(frameCount));
            return paContinue;
        }
        return more ? paContinue : paComplete;
    }

    // Audio thread (or the thread that stops the stream): the stream has finished.
    static void finished(void* userData)
    {
        auto* self = static_cast<PortAudioPlayer*>(userData);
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
{
}

PortAudioPlayer::~PortAudioPlayer()
{
    PortAudioPlayerDetail::OptionalLock lock(m_playerMutex, true);
    void* current = stream.load();
    lock.unlock();
    if (current) {
        PortAudioPlayerDetail::logIfFailed(Pa_AbortStream(current), "Pa_AbortStream (play) returned %s");
        PortAudioPlayerDetail::logIfFailed(Pa_CloseStream(current), "Pa_CloseStream (play) returned %s");
        void* expected = current;
        finishedStream.compare_exchange_strong(expected, nullptr);
        stream.store(nullptr);
    }
    closeFinishedStream();
}

void PortAudioPlayer::closeFinishedStream()
{
    if (void* ended = finishedStream.exchange(nullptr))
        PortAudioPlayerDetail::logIfFailed(Pa_CloseStream(ended), "Pa_CloseStream (play) returned %s");
}

void PortAudioPlayer::start(bool lockFlag)
{
    closeFinishedStream();
    PortAudioPlayerDetail::OptionalLock lock(m_playerMutex, lockFlag);

    if (!m_deviceOptions || m_deviceOptions->outputDeviceCount() == 0) {
        if (!quiet) {
            lock.unlock();
            showWarning(63);
        }
        return;
    }
    stopReason = PlayerStopNormal;

    if (void* old = stream.load()) {
        if (Pa_IsStreamActive(old) != 0)
            return;
        // The source has ended but the finished notification has not run yet: replace the stream.
        lock.unlock();
        PortAudioPlayerDetail::logIfFailed(Pa_StopStream(old), "Pa_StopStream (play) returned %s");
        while (Pa_IsStreamStopped(old) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        PortAudioPlayerDetail::logIfFailed(Pa_CloseStream(old), "Pa_CloseStream returned %s");
        void* expected = old;
        finishedStream.compare_exchange_strong(expected, nullptr);
        if (lockFlag)
            lock.relock();
        stream.store(nullptr);
    }

    int hostApi = 0;
    const int deviceIndex = m_deviceOptions->portAudioOutputDevice(&hostApi, m_deviceChoice);
    if (deviceIndex == -1) {
        logError("PaError: No default output device.");
        return;
    }
    const PlaybackFormat* format = m_source ? m_source->format() : nullptr;
    if (!format)
        return;

    PaStreamParameters parameters{};
    parameters.device = deviceIndex;
    parameters.channelCount = format->channels;
    parameters.sampleFormat = static_cast<PaSampleFormat>(format->portAudioSampleFormat());
    parameters.suggestedLatency = m_source->latencyMs() / 1000.0;
    parameters.hostApiSpecificStreamInfo = nullptr;
    channelCount = format->channels;

    const DeviceInfo* output = m_deviceOptions->outputDevice();
    const QByteArray outputName = output ? output->name.toUtf8() : QByteArray();
    // Sources fill float buffers: any other sample format would let them write past the
    // buffer PortAudio hands over.
    if (parameters.sampleFormat != paFloat32 || parameters.channelCount < 1) {
        logPrintf(LogError, "Cannot start playback on '%s' with %i bits per sample and %i channels", outputName.constData(),
                  static_cast<int>(format->bitsPerSample), parameters.channelCount);
        return;
    }

    PaStream* opened = nullptr;
    PaError result = Pa_OpenStream(&opened, nullptr, &parameters, format->sampleRate,
                                   static_cast<unsigned long>(m_source->framesPerBuffer()), paClipOff,
                                   &PortAudioPlayerCallbacks::play, this);
    if (result != paNoError) {
        logPrintf(LogError, "Pa_OpenStream returned '%s' while starting playback on '%s' with %i Hz, sampleformat %lu, %i channels, latency %.3f",
                  Pa_GetErrorText(result), outputName.constData(), format->sampleRate,
                  static_cast<unsigned long>(parameters.sampleFormat), parameters.channelCount, parameters.suggestedLatency);
        return;
    }
    if (notifyOnFinish)
        Pa_SetStreamFinishedCallback(opened, &PortAudioPlayerCallbacks::finished);
    finishReported.store(false);
    moreData.store(1);
    // Stored before the stream runs: a source that ends at once raises the finished
    // notification before Pa_StartStream returns, and the notification must find the handle.
    stream.exchange(opened);
    result = Pa_StartStream(opened);
    if (result != paNoError) {
        logPrintf(LogError, "Pa_StartStream returned %s", Pa_GetErrorText(result));
        stream.store(nullptr);
        PortAudioPlayerDetail::logIfFailed(Pa_CloseStream(opened), "Pa_CloseStream (play) returned %s");
    }
}

void PortAudioPlayer::stop(bool abort)
{
    PortAudioPlayerDetail::OptionalLock lock(m_playerMutex, true);
    void* current = stream.load();
    lock.unlock();
    if (!current) {
        closeFinishedStream();
        return;
    }
    // The callbacks take the player mutex while PortAudio stops the stream, so it is released.
    if (abort)
        PortAudioPlayerDetail::logIfFailed(Pa_AbortStream(current), "Pa_AbortStream (play) returned %s");
    else
        PortAudioPlayerDetail::logIfFailed(Pa_StopStream(current), "Pa_StopStream (play) returned %s");
    PortAudioPlayerDetail::logIfFailed(Pa_CloseStream(current), "Pa_CloseStream (play) returned %s");
    void* expected = current;
    finishedStream.compare_exchange_strong(expected, nullptr);
    // Normally the finished notification has cleared the handle; without it (or should the
    // back end not raise it) a closed stream must not stay behind.
    lock.relock();
    void* same = current;
    stream.compare_exchange_strong(same, nullptr);
    lock.unlock();
    closeFinishedStream();
}

bool PortAudioPlayer::isActive(bool lockFlag)
{
    PortAudioPlayerDetail::OptionalLock lock(m_playerMutex, lockFlag);
    void* current = stream.load();
    return current && Pa_IsStreamStopped(current) != 1;
}
