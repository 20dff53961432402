// Players and recorders: the engine never talks to an audio library directly. Players pull
// interleaved 32-bit float samples from a PlayerSource on the back end's thread and may hand what
// they played to a PlayerListener; recorders push raw sample bytes to a RecorderClient.
#pragma once

#include "engine/store/audio/AudioFormat.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class DeviceOptionsManagerBase;
class PlayerSource;
class PlayerBase;

// Output kinds of a player.
enum PlayerOutputKind : int {
    PlayerOutputFile = 0,
    PlayerOutputTone = 1,
    PlayerOutputTestSignal = 2,
    PlayerOutputSynthesizer = 3, // the software synthesiser's output
    PlayerOutputNull = 4,
    PlayerOutputSoundGenerator = 5, // the tone generator's sound
};

// Stop reasons handed to the source when the stream finishes.
enum PlayerStopReason : int {
    PlayerStopNormal = 0,
    PlayerStopFormatChanged = 1, // playback moved to a session of another format; reopen
    PlayerStopByEngine = 2,      // the end of the stream is not reported to the source
    PlayerStopDeviceLost = 3,    // the output device went away while playing (reported always)
};

// Told what a player just played. attachSource selects the player whose output is recorded.
class PlayerListener {
public:
    virtual ~PlayerListener() = default;
    // GUI thread; stored under the listener's own mutex.
    virtual void attachSource(PlayerBase* player) = 0;
    // Back end's thread: 32-bit float samples; a stereo player passes twice the frame count.
    virtual void onPlayerData(PlayerBase* player, const float* samples, unsigned sampleCount, unsigned frameCount) = 0;
    virtual bool isListening() = 0;
};

class PlayerBase {
public:
    // playerMutex may be null; it is not owned and guards the source, the listener and the stream
    // against the back end's callback. deviceChoice 1 is the signal-output device, any other value
    // the main output device.
    PlayerBase(DeviceOptionsManagerBase* deviceOptions, std::mutex* playerMutex, int outputKind, int deviceChoice);
    virtual ~PlayerBase() = default;
    PlayerBase(const PlayerBase&) = delete;
    PlayerBase& operator=(const PlayerBase&) = delete;

    // GUI thread. start takes the player mutex when lock is set and answers whether the stream
    // runs (a stream already running counts); an output that cannot be opened is told to the
    // user unless the player is quiet. stop aborts instead of draining with abort set.
    virtual bool start(bool lock) = 0;
    virtual void stop(bool abort) = 0;
    virtual bool isActive(bool lock) = 0;

    // Stores the source without taking the mutex: only while stopped or under the mutex.
    void setSource(PlayerSource* source) { m_source = source; }
    PlayerSource* source() const { return m_source; }
    // Stores the listener under the player mutex (directly without one).
    void setListener(PlayerListener* listener);
    PlayerListener* listener() const { return m_listener; }
    // Polls isActive (with locking) every 25 ms until it answers false, or the end of the
    // program's deadline for devices has passed.
    void waitUntilStopped();

    DeviceOptionsManagerBase* deviceOptions() const { return m_deviceOptions; }
    std::mutex* playerMutex() const { return m_playerMutex; }
    int outputKind() const { return m_outputKind; }
    int deviceChoice() const { return m_deviceChoice; }

    // The block a player's callback handed to its output last, for where the sound heard now
    // stands: the callback writes it under the player mutex after its source filled the block,
    // readers take the same mutex.
    struct OutputBlock
    {
        std::int64_t steadyNs = 0;    // std::chrono::steady_clock when the callback ran
        double secondsToOutput = 0.0; // until the block's first frame leaves the output (latency)
        unsigned frames = 0;
        std::uint64_t serial = 0;     // blocks handed over so far; 0 before the first
    };
    OutputBlock lastBlock;

    int channelCount = 0;
    // The callback stores the source's answer whether more data follows (atomic exchange).
    std::atomic<uint8_t> moreData{1};
    bool quiet = false;
    // Set by the engine, read by the stream's finished callback on the audio thread.
    std::atomic<int> stopReason{PlayerStopNormal};
    bool notifyOnFinish = true;

protected:
    DeviceOptionsManagerBase* m_deviceOptions;
    std::mutex* m_playerMutex;
    int m_outputKind;
    int m_deviceChoice;
    PlayerSource* m_source = nullptr;
    PlayerListener* m_listener = nullptr;
};

// The harmless player that replaces the file player after shutdown.
class NullFilePlayer : public PlayerBase {
public:
    NullFilePlayer();
    bool start(bool lock) override;
    void stop(bool abort) override;
    bool isActive(bool lock) override;
};

// Receives what a recorder captured.
class RecorderClient {
public:
    virtual ~RecorderClient() = default;
    // Recorder's thread: raw interleaved samples in the recording format; copy and return.
    // streamTime is the back end's stream clock in seconds (0 when it has none).
    virtual void onAudioData(const uint8_t* bytes, int byteCount, double streamTime) = 0;
    // The format the recorder must deliver.
    virtual AudioFormat audioFormat() = 0;
    // The input device went away while recording: no more data follows, and everything captured
    // before has been delivered through onAudioData. Called once per stream on the recorder's
    // watchdog thread; store and signal only.
    virtual void onStreamLost() {}
};

class RecorderBase {
public:
    virtual ~RecorderBase() = default;
    virtual bool acceptsApi(int api) { (void)api; return false; }
    virtual bool isFormatSupported(const RecordingFormat& format) { (void)format; return false; }
    virtual bool isActive() { return false; }
    // GUI thread.
    virtual bool start() = 0;
    // With restart set behaves as start.
    virtual void stop(bool restart) = 0;
    virtual void setClient(RecorderClient* client) = 0;
    virtual void setOption(int option) { (void)option; }
};

// Audio API numbers of the factories.
enum AudioApi : int {
    AudioApiPortAudio = 0,
    AudioApiRtAudio = 1,
    AudioApiNone = 4, // the engine's last-API value before any recorder was made
};
