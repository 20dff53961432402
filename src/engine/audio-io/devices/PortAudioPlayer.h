// Playback through a PortAudio callback stream; the samples come from the player's source.
#pragma once

#include "engine/audio-io/playback/PlayerBase.h"

#include "engine/audio-io/devices/PortAudioSystem.h"

#include <atomic>

class PortAudioPlayer : public PlayerBase
{
public:
    PortAudioPlayer(DeviceOptionsManagerBase* deviceOptions, std::mutex* playerMutex, int outputKind, int deviceChoice);
    ~PortAudioPlayer() override;

    // GUI thread. Opens and starts a stream on the chosen output for the source's format;
    // does nothing while a stream still plays. The player mutex is taken only around the
    // player's own fields, never across opening or starting the stream: under JACK one thread
    // runs every stream's callback, and another player's callback may wait for the same mutex.
    bool start(bool lock) override;
    // GUI thread. Drains (or with abort, drops) and closes the stream, waiting a few seconds
    // at most; a stream whose device has gone is given up and the loss reported.
    void stop(bool abort) override;
    // Also notices a stream that stopped without its finished notification (the audio server
    // went away): the source is told PlayerStopDeviceLost once and the answer is false.
    bool isActive(bool lock) override;

private:
    // Tells the user that the output (a PortAudio index, or -1 when none was found) could not be
    // opened, in the words of this player's use; nothing for a quiet player. No lock held.
    void reportStartFailure(int deviceIndex) const;
    friend struct PortAudioPlayerCallbacks;

    // Closes a stream that completed on its own (PortAudio forbids closing it from its
    // finished notification). GUI thread, player mutex not held.
    void closeFinishedStream();
    // Whether a started stream has stopped running without the finished notification.
    bool streamLost(void* current);
    // Forgets a lost stream without touching it; true when the source is still to be told (by
    // notifyLoss, once the player mutex is released). Player mutex held (if any).
    bool reportLoss(void* lost);
    // Stops and closes a stream of this player within the stop limit; false when it had to be
    // left open (then the link to this player outlives it).
    bool closeStream(void* s, bool abort);
    void notifyLoss();

    PortAudioSystem::StreamLink<PortAudioPlayer>* link;
    // A stream of this player was left open (its device lost, or its close not done in time).
    std::atomic<bool> streamLeftOpen{false};
    // PaStream handles (PortAudio's stream type is void); exchanged atomically because the
    // finished notification writes them on the audio thread.
    std::atomic<void*> stream{nullptr};
    std::atomic<void*> finishedStream{nullptr};
    // The end of one stream is reported to the source once, however PortAudio raises it.
    std::atomic<bool> finishReported{false};
    // Set once Pa_StartStream succeeded, cleared before the player stops the stream itself.
    std::atomic<bool> running{false};
    // The callback returned paComplete: the finished notification is on its way.
    std::atomic<bool> completing{false};
    // The open stream's output latency in seconds, as PortAudio reports it.
    std::atomic<double> streamOutputLatency{0.0};
    // When the callback last ran (steady-clock milliseconds; the start counts as a call).
    std::atomic<long long> lastCallbackMs{0};
    // When a completing stream was first seen inactive (steady-clock milliseconds, 0 for never).
    std::atomic<long long> inactiveSinceMs{0};
};
