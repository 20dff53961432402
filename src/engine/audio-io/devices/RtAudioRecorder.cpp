/*
 * Records from the selected RtAudio input and hands each captured buffer to the recorder's client.
 * start takes the shared RtAudio instance of the device's API, opens an input-only stream in the
 * client's format and runs it; from then on capture is called on RtAudio's thread. The mutex
 * guards the holder and its stream against concurrent start, stop and isActive calls, while the
 * callback stays off it and relies on atomics and on values set before the stream opens.
 */
#include "engine/audio-io/devices/RtAudioRecorder.h"

#include "engine/audio-io/devices/DeviceInfo.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "foundation/Log.h"

#include <RtAudio.h>

#include <algorithm>

struct RtAudioRecorderCallbacks
{
    // RtAudio's thread: forwards the buffer without taking a lock.
    static int capture(void*, void* input, unsigned int frames, double streamTime, RtAudioStreamStatus status,
                       void* user)
    {
        auto* recorder = static_cast<RtAudioRecorder*>(user);
        // Only counted here, as logging could hold up the audio thread; stop reports the total.
        if (status & RTAUDIO_INPUT_OVERFLOW)
            recorder->overflows.fetch_add(1);
        // The client is loaded once, so the pointer checked is the one called. The size is in
        // bytes: 256 frames of 4 bytes each make 1024.
        if (RecorderClient* c = recorder->client.load(); c && input)
            c->onAudioData(static_cast<const uint8_t*>(input), static_cast<int>(frames) * recorder->bytesPerFrame,
                           streamTime);
        // Zero tells RtAudio to keep the stream running.
        return 0;
    }
};

RtAudioRecorder::RtAudioRecorder(DeviceOptionsManager* options) : AudioRecorderBase(options) {}

RtAudioRecorder::~RtAudioRecorder()
{
    // The stream has to close while the object is whole, because capture works on this pointer.
    // Resetting the holder gives up only this recorder's share of the instance.
    std::lock_guard<std::mutex> lock(mutex);
    closeStreamLocked();
    holder.reset();
}

bool RtAudioRecorder::acceptsApi(int api)
{
    return api == AudioApiRtAudio;
}

bool RtAudioRecorder::isFormatSupported(const RecordingFormat& format)
{
    const auto* device = deviceOptions ? dynamic_cast<const DeviceInfoRtAudio*>(deviceOptions->inputDevice()) : nullptr;
    if (!device)
        return false;
    const RtAudioDeviceInformation& info = device->rtAudioInfo;
    const auto& rates = info.sampleRates;
    // The sign is checked before the cast, which would turn a negative rate into a huge unsigned
    // one.
    if (format.sampleRate <= 0 ||
        std::find(rates.begin(), rates.end(), static_cast<unsigned>(format.sampleRate)) == rates.end())
        return false;
    if (format.channelFormat != ChannelFormat::Mono && info.inputChannels < 2)
        return false;
    return info.inputChannels > 0;
}

bool RtAudioRecorder::isActive()
{
    std::lock_guard<std::mutex> lock(mutex);
    try {
        return holder && holder->isStreamRunning();
    } catch (const RtAudioError& e) {
        logRtAudioError(e.getType(), e.getMessage());
        return false;
    }
}

int RtAudioRecorder::heldApi() const
{
    return holder ? static_cast<int>(holder->getCurrentApi()) : 0;
}

void RtAudioRecorder::closeStreamLocked()
{
    if (!holder)
        return;
    // Errors end here because the destructor calls this too, and an exception leaving a destructor
    // would end the process.
    try {
        if (holder->isStreamOpen())
            holder->closeStream();
    } catch (const RtAudioError& e) {
        logRtAudioError(e.getType(), e.getMessage());
    }
}

bool RtAudioRecorder::start()
{
    const auto* device = deviceOptions ? dynamic_cast<const DeviceInfoRtAudio*>(deviceOptions->inputDevice()) : nullptr;
    if (!device) {
        warnNoRecordingDevices();
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex);
    // An instance of the right API is kept. Otherwise its stream is closed first, since after the
    // holder is replaced this recorder could no longer reach it. A failed acquisition leaves the
    // holder null, which the check below catches.
    if (!holder || static_cast<int>(holder->getCurrentApi()) != device->hostApi) {
        closeStreamLocked();
        acquireRtAudio(holder, device->hostApi, false);
    }
    RecorderClient* c = client.load();
    if (!holder || !c)
        return false;
    // A stream left open by an earlier start is replaced.
    closeStreamLocked();

    const AudioFormat format = c->audioFormat();
    RtAudio::StreamParameters input;
    input.deviceId = device->rtAudioId;
    input.nChannels = static_cast<unsigned>(format.streamChannelCount());
    input.firstChannel = 0;
    // The channel offset counts only on devices with more than two inputs. With 8 inputs, an
    // offset of 2 and a stereo format, the third and fourth inputs are recorded; a negative offset
    // becomes 0.
    if (device->rtAudioInfo.inputChannels > 2)
        input.firstChannel = static_cast<unsigned>(std::max(0, deviceOptions->inputFirstChannel()));
    // Must be set before the stream opens, as capture multiplies by it on another thread.
    bytesPerFrame = format.streamBytesPerFrame();
    unsigned bufferFrames = kBufferFrames;
    if (!quiet)
        logPrintf(LogMessage, "starting recording on '%s' with %i Hz, sampleformat %lu, %i channels",
                  device->rtAudioInfo.name.c_str(), format.sampleRate, format.rtAudioSampleFormat(),
                  static_cast<int>(input.nChannels));
    overflows.store(0);
    try {
        holder->openStream(nullptr, &input, static_cast<RtAudioFormat>(format.rtAudioSampleFormat()),
                           static_cast<unsigned>(format.sampleRate), &bufferFrames, &RtAudioRecorderCallbacks::capture,
                           this, nullptr, nullptr);
        holder->startStream();
    } catch (const RtAudioError& e) {
        logRtAudioError(e.getType(), e.getMessage());
        // openStream may have succeeded before startStream failed, so an open stream can be left
        // to close.
        closeStreamLocked();
        return false;
    }
    return true;
}

void RtAudioRecorder::stop(bool restart)
{
    // Comes before the lock because start takes the same non-recursive mutex and would deadlock.
    // start also replaces the open stream itself.
    if (restart) {
        start();
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    // A stop after the stream has closed has nothing new to report.
    const bool wasOpen = holder && holder->isStreamOpen();
    // Closing first ends the callbacks, so the overflow count read next is final.
    closeStreamLocked();
    if (const long long n = overflows.load(); wasOpen && n)
        logPrintf(LogWarning, "RtAudio reported %lld input overflows while recording", n);
}
