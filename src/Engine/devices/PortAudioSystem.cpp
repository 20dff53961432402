#include "Engine/devices/PortAudioSystem.h"

#include "foundation/Log.h"

#include <alsa/asoundlib.h>
#include <portaudio.h>

#include <cstdarg>
#include <cstdio>
#include <memory>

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
        const PaError result = Pa_Initialize();
        if (result != paNoError)
            logPrintf(LogError, "Pa_Initialize returned %s", Pa_GetErrorText(result));
        initialized = result == paNoError;
    }

    ~PortAudioHolder()
    {
        if (!initialized)
            return;
        const PaError result = Pa_Terminate();
        if (result != paNoError)
            logPrintf(LogError, "Pa_Terminate returned %s", Pa_GetErrorText(result));
    }

    PortAudioHolder(const PortAudioHolder&) = delete;
    PortAudioHolder& operator=(const PortAudioHolder&) = delete;

    bool initialized = false;
};

// Destroyed at process exit, which terminates PortAudio.
std::unique_ptr<PortAudioHolder>& holder()
{
    static std::unique_ptr<PortAudioHolder> instance;
    return instance;
}

} // namespace PortAudioSystemDetail

void PortAudioSystem::ensureInitialized(bool reinitialize)
{
    auto& holder = PortAudioSystemDetail::holder();
    if (holder && !reinitialize)
        return;
    holder.reset();
    holder = std::make_unique<PortAudioSystemDetail::PortAudioHolder>();
}

bool PortAudioSystem::isInitialized()
{
    const auto& holder = PortAudioSystemDetail::holder();
    return holder && holder->initialized;
}

void PortAudioSystem::terminate()
{
    PortAudioSystemDetail::holder().reset();
}
