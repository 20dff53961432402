#include "engine/audio-io/devices/PortAudioSystem.h"

#include "engine/signal/dsp/ShutdownDeadline.h"

#include "foundation/Log.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <pa_jack.h>
#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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
    // Never destroyed: close workers that were given up on may still report at process exit.
    static StreamRegistry* const instance = new StreamRegistry;
    return *instance;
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

// PortAudio's JACK layer insists that its client closes when PortAudio terminates and aborts the
// process when it does not, which is what a client of a server that has gone does. True when
// there is no such client, or its server (named as when PortAudio was initialised) still knows it.
bool jackClientClosable(const std::string& server)
{
    const char* name = nullptr;
    if (PaJack_GetClientName(&name) != paNoError || !name)
        return true;
    // A name of this process's own: JACK keeps a client's socket under its name and the user's.
    char probeName[64];
    std::snprintf(probeName, sizeof probeName, "%s-check-%d", PortAudioSystem::kClientName, static_cast<int>(getpid()));
    jack_status_t status{};
    jack_client_t* probe = jack_client_open(probeName, static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                            &status, server.c_str());
    if (!probe)
        return false;
    char* uuid = jack_get_uuid_for_client_name(probe, name);
    const bool known = uuid != nullptr;
    jack_free(uuid);
    jack_client_close(probe);
    return known;
}

// Whether the JACK server of that name takes connections on its socket. Only connect() is tried
// (no JACK client is opened), so a server that is paused cannot hold the caller. The socket is
// named after the server and the user, in JACK's folder.
bool jackServerListens(const std::string& server)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "/dev/shm/jack_%s_%d_0", server.c_str(), static_cast<int>(geteuid()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return true;
    const int result = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int error = errno;
    close(fd);
    return result == 0 || (error != ENOENT && error != ECONNREFUSED);
}

// The JACK server that PortAudio's JACK client was made on, when it could be watched then.
struct JackWatch
{
    std::mutex mutex;
    std::string server;
    bool watched = false;
    long long lastProbeMs = 0;
    bool gone = false;
};

JackWatch& jackWatch()
{
    static JackWatch* const instance = new JackWatch;
    return *instance;
}

void watchJackServer(const std::string& server)
{
    const char* client = nullptr;
    const bool hasClient = PaJack_GetClientName(&client) == paNoError && client;
    const bool listens = hasClient && jackServerListens(server);
    JackWatch& w = jackWatch();
    std::lock_guard<std::mutex> lock(w.mutex);
    w.server = server;
    w.watched = listens;
    w.lastProbeMs = 0;
    w.gone = false;
}

// How long a callback that PortAudio calls active may stay silent before its server is asked
// after, and how often that server is asked at most.
constexpr long long kSilentCallbackMs = 400;
constexpr long long kProbeIntervalMs = 100;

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
        // Before Pa_Initialize, which opens the JACK client on the server the environment names.
        PaJack_SetClientName(PortAudioSystem::kClientName);
        const char* server = std::getenv("JACK_DEFAULT_SERVER");
        jackServer = server && *server ? server : "default";
        result = Pa_Initialize();
        initialized = result == paNoError;
        if (initialized)
            watchJackServer(jackServer);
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
        if (!jackClientClosable(jackServer)) {
            logError("PortAudio is left running: its JACK server has gone, and closing its client there would end the "
                     "program");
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
    std::string jackServer;
};

// Terminates PortAudio on a worker and waits for it until deadline. False when it has not
// finished by then (its audio server does not answer): the worker is left to the process's end.
bool terminateBefore(std::unique_ptr<PortAudioHolder> ending, std::chrono::steady_clock::time_point deadline)
{
    if (!ending)
        return true;
    struct Outcome
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
    };
    auto outcome = std::make_shared<Outcome>();
    std::thread([outcome, doomed = ending.release()] {
        delete doomed;
        std::lock_guard<std::mutex> lock(outcome->mutex);
        outcome->done = true;
        outcome->changed.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(outcome->mutex);
    if (outcome->changed.wait_until(lock, deadline, [&outcome] { return outcome->done; }))
        return true;
    lock.unlock();
    logError("PortAudio did not terminate in time: its audio server does not answer; it is left to the process's end");
    return false;
}

// How long the end of the process waits for PortAudio (its start-up, its termination) before it
// leaves it as it is.
constexpr int kExitWaitMs = 3000;

std::chrono::steady_clock::time_point exitDeadline()
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(kExitWaitMs);
}

// The installed holder. Destroyed at process exit, which terminates PortAudio (within a time limit)
// unless finishAtExit has done so.
struct HolderSlot
{
    std::unique_ptr<PortAudioHolder> holder;
    ~HolderSlot() { terminateBefore(std::move(holder), exitDeadline()); }
};

std::unique_ptr<PortAudioHolder>& holder()
{
    static HolderSlot slot;
    return slot.holder;
}

// What the start-up worker hands over. Shared with the worker, which may outlive the program's
// wait for it: a worker stuck in an audio server that does not answer is left to the process's end.
struct StartResult
{
    std::mutex mutex;
    std::condition_variable finishedChanged;
    bool finished = false;
    // The program stopped waiting at its end: what the worker makes is never terminated.
    bool abandoned = false;
    std::unique_ptr<PortAudioHolder> made;
};

// Waits until the start-up worker has finished (without limit when deadline is null). False when
// it has not by then; the worker is then abandoned.
bool waitForStart(StartResult& result, const std::chrono::steady_clock::time_point* deadline)
{
    std::unique_lock<std::mutex> lock(result.mutex);
    const auto finished = [&result] { return result.finished; };
    if (!deadline) {
        result.finishedChanged.wait(lock, finished);
        return true;
    }
    if (result.finishedChanged.wait_until(lock, *deadline, finished))
        return true;
    result.abandoned = true;
    return false;
}

// The initialisation begun on a worker at start-up, until the program takes its holder. Made after
// the holder's slot, so that at process exit it goes before that slot goes.
struct BackgroundStart
{
    std::mutex mutex;
    std::shared_ptr<StartResult> pending;

    ~BackgroundStart()
    {
        // Only when the program ends without finishAtExit: a bounded wait, then the worker is left.
        if (!pending)
            return;
        const auto deadline = exitDeadline();
        if (!waitForStart(*pending, &deadline)) {
            logError("PortAudio's start-up is still reading the audio devices; it is left to the process's end");
            return;
        }
        std::unique_ptr<PortAudioHolder> made;
        {
            std::lock_guard<std::mutex> lock(pending->mutex);
            made = std::move(pending->made);
        }
        terminateBefore(std::move(made), deadline);
    }
};

BackgroundStart& backgroundStart()
{
    holder();
    static BackgroundStart instance;
    return instance;
}

// Installs the holder that a finished start-up worker made.
void install(StartResult& result)
{
    std::unique_ptr<PortAudioHolder> made;
    {
        std::lock_guard<std::mutex> lock(result.mutex);
        made = std::move(result.made);
    }
    if (!made)
        return;
    holder() = std::move(made);
    holder()->report();
}

// Waits for an initialisation begun on a worker and installs its holder.
void takeBackgroundStart()
{
    BackgroundStart& start = backgroundStart();
    std::lock_guard<std::mutex> lock(start.mutex);
    if (!start.pending)
        return;
    const std::shared_ptr<StartResult> result = std::move(start.pending);
    waitForStart(*result, nullptr);
    install(*result);
}

} // namespace PortAudioSystemDetail

void PortAudioSystem::beginInitialization()
{
    PortAudioSystemDetail::BackgroundStart& start = PortAudioSystemDetail::backgroundStart();
    std::lock_guard<std::mutex> lock(start.mutex);
    if (PortAudioSystemDetail::holder() || start.pending)
        return;
    auto result = std::make_shared<PortAudioSystemDetail::StartResult>();
    start.pending = result;
    std::thread([result] {
        auto made = std::make_unique<PortAudioSystemDetail::PortAudioHolder>();
        std::lock_guard<std::mutex> lock(result->mutex);
        if (result->abandoned)
            (void)made.release(); // the process is ending; see BackgroundStart
        else
            result->made = std::move(made);
        result->finished = true;
        result->finishedChanged.notify_all();
    }).detach();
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

bool PortAudioSystem::finishAtExit()
{
    const auto deadline = PortAudioSystemDetail::exitDeadline();
    PortAudioSystemDetail::BackgroundStart& start = PortAudioSystemDetail::backgroundStart();
    {
        std::lock_guard<std::mutex> lock(start.mutex);
        if (const std::shared_ptr<PortAudioSystemDetail::StartResult> result = std::move(start.pending)) {
            if (!PortAudioSystemDetail::waitForStart(*result, &deadline)) {
                logError("PortAudio's start-up is still reading the audio devices; it is left to the process's end");
                return false;
            }
            PortAudioSystemDetail::install(*result);
        }
    }
    return PortAudioSystemDetail::terminateBefore(std::move(PortAudioSystemDetail::holder()), deadline);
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

long long PortAudioSystem::nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool PortAudioSystem::callbacksEndedForGood(long long lastCallbackMs)
{
    const long long now = nowMs();
    if (lastCallbackMs <= 0 || now - lastCallbackMs < PortAudioSystemDetail::kSilentCallbackMs)
        return false;
    PortAudioSystemDetail::JackWatch& w = PortAudioSystemDetail::jackWatch();
    std::lock_guard<std::mutex> lock(w.mutex);
    if (!w.watched)
        return false;
    if (!w.gone && now - w.lastProbeMs >= PortAudioSystemDetail::kProbeIntervalMs) {
        w.lastProbeMs = now;
        w.gone = !PortAudioSystemDetail::jackServerListens(w.server);
    }
    return w.gone;
}

bool PortAudioSystem::jackServerGone()
{
    const char* server = std::getenv("JACK_DEFAULT_SERVER");
    return !PortAudioSystemDetail::jackServerListens(server && *server ? server : "default");
}

bool PortAudioSystem::mayOpenStreamOn(int deviceIndex)
{
    const PaDeviceInfo* device = deviceIndex < 0 ? nullptr : Pa_GetDeviceInfo(deviceIndex);
    const PaHostApiInfo* api = device ? Pa_GetHostApiInfo(device->hostApi) : nullptr;
    if (!api || api->type != paJACK)
        return true;
    // Only a server that was seen taking connections when PortAudio's JACK client was made can
    // be known to have gone (a server of another user has its socket elsewhere).
    PortAudioSystemDetail::JackWatch& w = PortAudioSystemDetail::jackWatch();
    std::string server;
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        if (!w.watched)
            return true;
        server = w.server;
    }
    if (PortAudioSystemDetail::jackServerListens(server))
        return true;
    logPrintf(LogError, "Not opening a stream on '%s': the JACK server has stopped", device->name);
    return false;
}

bool PortAudioSystem::stopAndCloseStream(void* stream, bool abort, int timeoutMs, const char* what)
{
    if (!stream)
        return true;
    timeoutMs = ShutdownDeadline::boundedWait(timeoutMs);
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
