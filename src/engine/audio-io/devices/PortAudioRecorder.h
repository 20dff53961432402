// Capture through a PortAudio callback stream on the selected input device.
#pragma once

#include "engine/audio-io/devices/PortAudioSystem.h"

#include "engine/audio-io/playback/PlayerBase.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class DeviceOptionsManager;

// What a device recorder needs besides its stream: the device options, the client, the quiet
// option and the bytes per captured frame.
class AudioRecorderBase : public RecorderBase
{
public:
    explicit AudioRecorderBase(DeviceOptionsManager* deviceOptions);

    bool acceptsApi(int api) override;
    bool isFormatSupported(const RecordingFormat& format) override;
    bool isActive() override;
    void setClient(RecorderClient* client) override;
    // A non-zero option makes the recorder quiet: no start line, no missing-device warning.
    void setOption(int option) override;

    // The warning that no recording devices are present is shown once until the recording
    // state clears this process-wide flag at the start of a recording. GUI thread.
    static void clearNoDevicesWarningShown();
    static bool noDevicesWarningShown();

protected:
    // Shows warning 64 unless quiet or already shown.
    void warnNoRecordingDevices();

    DeviceOptionsManager* deviceOptions;
    // Guards the stream handle (start, stop, destruction); the callback takes no lock.
    std::mutex mutex;
    std::atomic<RecorderClient*> client{nullptr};
    bool quiet = false;
    int bytesPerFrame = 0;
};

class PortAudioRecorder : public AudioRecorderBase
{
public:
    explicit PortAudioRecorder(DeviceOptionsManager* deviceOptions);
    ~PortAudioRecorder() override;

    bool acceptsApi(int api) override;
    bool isFormatSupported(const RecordingFormat& format) override;
    bool isActive() override;
    // Opens (once) and starts the input stream; false on failure. A stream that is already
    // open is only started again, which PortAudio refuses while it runs.
    bool start() override;
    // With restart set, the same as start; otherwise closes the stream (waiting a few seconds at
    // most: a stream whose device has gone is given up).
    void stop(bool restart) override;

    // Input overflows (captured frames the system dropped) since the stream was opened. They are
    // counted on the audio thread and logged here, on the GUI thread, by stop and isActive.
    long long inputOverflowCount() const { return overflows.load(); }

private:
    friend struct PortAudioRecorderCallbacks;
    // Closes the stream with a bound; the mutex must not be held.
    void closeStream();
    void logNewOverflows();
    // Watches a running stream for the loss of its device (a stream that stops on its own).
    void startWatchdog();
    void stopWatchdog();
    void watch();

    // PaStream (PortAudio's stream type is void).
    void* stream = nullptr;
    PortAudioSystem::StreamLink<PortAudioRecorder>* link;
    // A stream of this recorder was left open (its device lost, or its close not done in time).
    std::atomic<bool> streamLeftOpen{false};
    std::atomic<long long> overflows{0};
    // When the callback last ran (steady-clock milliseconds; the start counts as a call).
    std::atomic<long long> lastCallbackMs{0};
    long long overflowsLogged = 0;
    std::thread watchdog;
    std::mutex watchdogMutex;
    std::condition_variable watchdogWake;
    bool watchdogStop = false;
};
