#include "Engine/devices/PortAudioSystem.h"

#include "foundation/Log.h"

#include <alsa/asoundlib.h>
#include <pa_jack.h>
#include <portaudio.h>

#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace PortAudioSystemDetail {

// ALSA reports its probing (missing plug-ins, cards) on standard error while PortAudio
// initialises; those lines belong in the debug log.
void alsaErrorToLog(const char* file, int line, const char* function, int err, const char* fmt, ...)
{
    if (Logger::instance().level() < LogDebug)
        return;
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    char entry[768];
    std::snprintf(entry, sizeof(entry), "ALSA %s:%i (%s): %s%s%s", file ? file : "", line, function ? function : "", text,
                  err ? ": " : "", err ? snd_strerror(err) : "");
    logDebug(entry);
}

// Streams being closed by workers and streams parked because their device has gone. Both keep
// PortAudio from being terminated: it would close them itself and wait.
struct StreamRegistry
{
    std::mutex mutex;
    std::condition_variable changed;
    std::set<void*> closing;
    std::set<void*> abandoned;
};

StreamRegistry& registry()
{
    static StreamRegistry instance;
    return instance;
}

// True when PortAudio may be terminated: no worker is closing a stream (waits a moment for them)
// and no stream is parked.
bool streamsSettled()
{
    StreamRegistry& r = registry();
    std::unique_lock<std::mutex> lock(r.mutex);
    r.changed.wait_for(lock, std::chrono::seconds(2), [&r] { return r.closing.empty(); });
    return r.closing.empty() && r.abandoned.empty();
}

class PortAudioHolder
{
public:
    PortAudioHolder()
    {
        static const bool routed = [] {
            snd_lib_error_set_handler(&alsaErrorToLog);
            return true;
        }();
        (void)routed;
        // Before Pa_Initialize, which opens the JACK client.
        PaJack_SetClientName(PortAudioSystem::kClientName);
        result = Pa_Initialize();
        initialized = result == paNoError;
    }

    // On the thread that installs the holder: one made on a worker at start-up reports when the
    // program takes it, with the log set up.
    void report() const
    {
        if (result != paNoError)
            logPrintf(LogError, "Pa_Initialize returned %s", Pa_GetErrorText(result));
    }

    ~PortAudioHolder()
    {
        if (!initialized)
            return;
        if (!streamsSettled()) {
            logError("PortAudio is left running: a stream of a lost audio device is still open");
            return;
        }
        const PaError result = Pa_Terminate();
        if (result != paNoError)
            logPrintf(LogError, "Pa_Terminate returned %s", Pa_GetErrorText(result));
    }

    PortAudioHolder(const PortAudioHolder&) = delete;
    PortAudioHolder& operator=(const PortAudioHolder&) = delete;

    bool initialized = false;
    PaError result = paNoError;
};

// Destroyed at process exit, which terminates PortAudio.
std::unique_ptr<PortAudioHolder>& holder()
{
    static std::unique_ptr<PortAudioHolder> instance;
    return instance;
}

// The initialisation begun on a worker at start-up, until the program takes its holder. Made after
// the holder's slot, so that at process exit it is joined before that slot goes.
struct BackgroundStart
{
    std::mutex mutex;
    std::thread worker;
    std::unique_ptr<PortAudioHolder> made;

    ~BackgroundStart()
    {
        if (worker.joinable())
            worker.join();
    }
};

BackgroundStart& backgroundStart()
{
    holder();
    static BackgroundStart instance;
    return instance;
}

// Waits for an initialisation begun on a worker and installs its holder.
void takeBackgroundStart()
{
    BackgroundStart& start = backgroundStart();
    std::lock_guard<std::mutex> lock(start.mutex);
    if (!start.worker.joinable())
        return;
    start.worker.join();
    holder() = std::move(start.made);
    if (holder())
        holder()->report();
}

} // namespace PortAudioSystemDetail

void PortAudioSystem::beginInitialization()
{
    PortAudioSystemDetail::BackgroundStart& start = PortAudioSystemDetail::backgroundStart();
    std::lock_guard<std::mutex> lock(start.mutex);
    if (PortAudioSystemDetail::holder() || start.worker.joinable())
        return;
    start.worker = std::thread([&start] { start.made = std::make_unique<PortAudioSystemDetail::PortAudioHolder>(); });
}

void PortAudioSystem::ensureInitialized(bool reinitialize)
{
    PortAudioSystemDetail::takeBackgroundStart();
    auto& holder = PortAudioSystemDetail::holder();
    if (holder && !reinitialize)
        return;
    if (holder && holder->initialized && !PortAudioSystemDetail::streamsSettled()) {
        logError("The audio devices cannot be rescanned while a stream of a lost device is open; restart the program");
        return;
    }
    holder.reset();
    holder = std::make_unique<PortAudioSystemDetail::PortAudioHolder>();
    holder->report();
}

bool PortAudioSystem::isInitialized()
{
    PortAudioSystemDetail::takeBackgroundStart();
    const auto& holder = PortAudioSystemDetail::holder();
    return holder && holder->initialized;
}

void PortAudioSystem::terminate()
{
    PortAudioSystemDetail::takeBackgroundStart();
    auto& holder = PortAudioSystemDetail::holder();
    if (holder && holder->initialized && !PortAudioSystemDetail::streamsSettled()) {
        logError("PortAudio is left running: a stream of a lost audio device is still open");
        // Forget it without Pa_Terminate, which would wait for the parked stream.
        holder->initialized = false;
    }
    holder.reset();
}

void PortAudioSystem::abandonStream(void* stream)
{
    if (!stream)
        return;
    auto& r = PortAudioSystemDetail::registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.closing.erase(stream);
    r.abandoned.insert(stream);
    r.changed.notify_all();
}

int PortAudioSystem::abandonedStreamCount()
{
    auto& r = PortAudioSystemDetail::registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return static_cast<int>(r.abandoned.size());
}

bool PortAudioSystem::stopAndCloseStream(void* stream, bool abort, int timeoutMs, const char* what)
{
    if (!stream)
        return true;
    auto& r = PortAudioSystemDetail::registry();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        r.closing.insert(stream);
    }
    struct Outcome
    {
        bool done = false;
    };
    auto outcome = std::make_shared<Outcome>();
    const std::string name = what ? what : "";
    std::thread([stream, abort, outcome, name] {
        const PaError stopped = abort ? Pa_AbortStream(stream) : Pa_StopStream(stream);
        auto& reg = PortAudioSystemDetail::registry();
        if (stopped == paTimedOut) {
            // PortAudio gave up waiting for the device; closing it now would fail hard.
            PortAudioSystem::abandonStream(stream);
            std::lock_guard<std::mutex> lock(reg.mutex);
            outcome->done = true;
            reg.changed.notify_all();
            return;
        }
        if (stopped != paNoError)
            logPrintf(LogError, abort ? "Pa_AbortStream (%s) returned %s" : "Pa_StopStream (%s) returned %s", name.c_str(),
                      Pa_GetErrorText(stopped));
        const PaError closed = Pa_CloseStream(stream);
        if (closed != paNoError)
            logPrintf(LogError, "Pa_CloseStream (%s) returned %s", name.c_str(), Pa_GetErrorText(closed));
        std::lock_guard<std::mutex> lock(reg.mutex);
        reg.closing.erase(stream);
        // A stream given up on by the caller but closed after all is no longer parked.
        reg.abandoned.erase(stream);
        outcome->done = true;
        reg.changed.notify_all();
    }).detach();

    std::unique_lock<std::mutex> lock(r.mutex);
    if (r.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return outcome->done; }))
        return r.abandoned.count(stream) == 0;
    r.closing.erase(stream);
    r.abandoned.insert(stream);
    r.changed.notify_all();
    lock.unlock();
    logPrintf(LogError, "The %s stream did not stop within %i ms; its audio device is taken for lost", name.c_str(), timeoutMs);
    return false;
}
