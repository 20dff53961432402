// Process-wide PortAudio initialisation. The device enumeration owns it: every PortAudio
// stream depends on it, and PortAudio reads the system's device list only when initialised.
#pragma once

#include <mutex>

namespace PortAudioSystem {

// What a stream's callbacks reach their owner (a player or recorder) through, as the stream's
// user data. A stream of a lost device can never be closed and may still call back at any time,
// after its owner has gone too: the owner then cuts the link and leaves it to the process's end.
template <class Owner>
struct StreamLink
{
    // Held by a callback while it uses the owner, and to cut the link.
    std::mutex mutex;
    Owner* owner = nullptr;

    // The owner's end; the owner's mutexes are not held. Frees the link unless a stream of the
    // owner was left open.
    static void cut(StreamLink* link, bool streamLeftOpen)
    {
        {
            std::lock_guard<std::mutex> cutting(link->mutex);
            link->owner = nullptr;
        }
        if (!streamLeftOpen)
            delete link;
    }
};

// Starts PortAudio's initialisation (which reads every ALSA device and opens a JACK client) on a
// worker, so that it overlaps the rest of the program's start; every function here waits for it
// first, and the first ensureInitialized takes its result. GUI thread; does nothing once
// PortAudio has been initialised or its initialisation started.
void beginInitialization();
// Terminates a running PortAudio (when reinitialize is set or it is not yet running) and
// initialises it again. GUI thread. Failures are logged; the holder is installed all the same.
void ensureInitialized(bool reinitialize);
// Whether Pa_Initialize succeeded for the current holder.
bool isInitialized();
// Terminates PortAudio now instead of at process exit (before the audio server goes away).
// No stream may be open. Skipped (and logged) while a stream of a lost device is parked: PortAudio
// would wait for it to stop, which it never does.
void terminate();

// At the end of the program, GUI thread, with no stream open: waits for a start-up still reading
// the devices and terminates PortAudio, each within a few seconds. An audio server that went away
// can hold either for good (its client never closes): what has not finished in time is left as it
// is, logged, and false is returned; the process should then end without its remaining clean-up.
// Without finishAtExit, the same happens (with the same time limit) when the process exits.
bool finishAtExit();

// The name audio servers show for this program's client (JACK patchbays).
inline constexpr const char* kClientName = "Quorindel";

// GUI thread. Stops (or with abort drops) a stream's buffers and closes it on a worker thread,
// waiting at most timeoutMs. A stream that does not stop in time belongs to a device that has
// gone (a JACK server that quit): PortAudio would wait ten minutes for it and then fail when
// closing it, so it is parked instead, never touched again, and false is returned. what names
// the stream in log lines ("play", "rec").
bool stopAndCloseStream(void* stream, bool abort, int timeoutMs, const char* what);
// Parks a stream whose device has gone without stopping or closing it (see above).
void abandonStream(void* stream);
// Streams parked since PortAudio was initialised.
int abandonedStreamCount();

// Steady-clock milliseconds, as stream callbacks stamp their calls (no allocation, no lock).
long long nowMs();

// Whether a stream that PortAudio still calls active, but whose callback last ran at
// lastCallbackMs, has lost its device for good. PortAudio's ALSA streams through the JACK
// plug-in ("jack") keep waiting for their server when it quits, without an error; such a
// stream is taken for lost once its callback has been silent for a while and the JACK server
// this program started with has gone. A stream that is only silent (a paused server, a machine
// too busy to run the callback) is not. Any thread; never blocks.
bool callbacksEndedForGood(long long lastCallbackMs);

// Whether the JACK server that the environment names (as the process's JACK clients were made
// on) no longer takes connections. A client of a server that went away must never be closed:
// libjack then calls through what the server's end freed, and the process crashes. Any thread;
// never blocks.
bool jackServerGone();

// Whether a stream may be opened on PortAudio's device deviceIndex. PortAudio's JACK host
// aborts the process when a stream is opened after its server went away, so a JACK device is
// refused once the server its client was made on takes no connections. Other devices are
// always allowed. Any thread.
bool mayOpenStreamOn(int deviceIndex);

} // namespace PortAudioSystem
