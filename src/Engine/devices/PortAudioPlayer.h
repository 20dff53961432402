// Playback through a PortAudio callback stream; the samples come from the player's source.
#pragma once

#include "Engine/audio/PlayerBase.h"

#include <atomic>

class PortAudioPlayer : public PlayerBase
{
public:
    PortAudioPlayer(DeviceOptionsManagerBase* deviceOptions, std::mutex* playerMutex, int outputKind, int deviceChoice);
    ~PortAudioPlayer() override;

    // GUI thread. Opens and starts a stream on the chosen output for the source's format;
    // does nothing while a stream still plays.
    void start(bool lock) override;
    // GUI thread. Drains (or with abort, drops) and closes the stream.
    void stop(bool abort) override;
    bool isActive(bool lock) override;

private:
    friend struct PortAudioPlayerCallbacks;

    // Closes a stream that completed on its own (PortAudio forbids closing it from its
    // finished notification). GUI thread, player mutex not held.
    void closeFinishedStream();

    // PaStream handles (PortAudio's stream type is void); exchanged atomically because the
    // finished notification writes them on the audio thread.
    std::atomic<void*> stream{nullptr};
    std::atomic<void*> finishedStream{nullptr};
    // The end of one stream is reported to the source once, however PortAudio raises it.
    std::atomic<bool> finishReported{false};
};
