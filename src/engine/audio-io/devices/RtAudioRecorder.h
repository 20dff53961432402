// Capture through RtAudio (the ALSA, PulseAudio and JACK inputs of the RtAudio back end).
#pragma once

#include "engine/audio-io/devices/PortAudioRecorder.h"
#include "engine/audio-io/devices/RtAudioSystem.h"

#include <atomic>

class RtAudioRecorder : public AudioRecorderBase
{
public:
    // The captured buffer asked for (RtAudio may choose another).
    static constexpr unsigned kBufferFrames = 256;

    explicit RtAudioRecorder(DeviceOptionsManager* deviceOptions);
    ~RtAudioRecorder() override;

    // True for RtAudio devices.
    bool acceptsApi(int api) override;
    // From the device information copied at enumeration; no stream is opened.
    bool isFormatSupported(const RecordingFormat& format) override;
    bool isActive() override;
    // Opens and starts an input stream on the selected RtAudio input; false on failure (logged).
    bool start() override;
    void stop(bool restart) override;

    // The API of the instance held, 0 when none is held (diagnostics and tests).
    int heldApi() const;
    // Input overflows RtAudio reported since the stream was opened.
    long long inputOverflowCount() const { return overflows.load(); }

private:
    friend struct RtAudioRecorderCallbacks;
    // Closes the stream when one is open; mutex held.
    void closeStreamLocked();

    RtAudioHolder holder;
    std::atomic<long long> overflows{0};
};
