/*
 * Shares one RtAudio instance per API among device enumeration, the device report and the
 * recorders, and turns RtAudio's exceptions into log lines with null, zero or false results.
 * acquireRtAudio is the way in: it serves a holder from a mutex-guarded cache and creates the
 * instance at the first request. The device functions then work on that instance, copying what
 * RtAudio reports into plain structures that can be read later without it. The remaining functions
 * map API numbers to name prefixes, families and the list of usable APIs.
 */
#include "engine/audio-io/devices/RtAudioSystem.h"

#include "engine/audio-io/devices/DeviceInfo.h"

#include "foundation/Log.h"

#include <RtAudio.h>

#include <algorithm>
#include <exception>
#include <map>
#include <mutex>

namespace RtAudioSystemDetail {

std::mutex& cacheMutex()
{
    // Created at first use, and C++ makes that initialisation thread-safe, so no start-up order
    // has to be kept.
    static std::mutex mutex;
    return mutex;
}

// API value -> the shared instance. Emptied at engine shutdown.
std::map<int, RtAudioHolder>& instanceCache()
{
    // The map itself has no protection; acquireRtAudio reaches it only with cacheMutex held.
    static std::map<int, RtAudioHolder> cache;
    return cache;
}

bool isCompiledApi(int api)
{
    std::vector<RtAudio::Api> compiled;
    RtAudio::getCompiledApi(compiled);
    return std::find(compiled.begin(), compiled.end(), static_cast<RtAudio::Api>(api)) != compiled.end();
}

const char* errorTypeName(int type)
{
    switch (type) {
    case RtAudioError::WARNING: return "WARNING";
    case RtAudioError::DEBUG_WARNING: return "DEBUG_WARNING";
    case RtAudioError::UNSPECIFIED: return "UNSPECIFIED";
    case RtAudioError::NO_DEVICES_FOUND: return "NO_DEVICES_FOUND";
    case RtAudioError::INVALID_DEVICE: return "INVALID_DEVICE";
    case RtAudioError::MEMORY_ERROR: return "MEMORY_ERROR";
    case RtAudioError::INVALID_PARAMETER: return "INVALID_PARAMETER";
    case RtAudioError::INVALID_USE: return "INVALID_USE";
    case RtAudioError::DRIVER_ERROR: return "DRIVER_ERROR";
    case RtAudioError::SYSTEM_ERROR: return "SYSTEM_ERROR";
    case RtAudioError::THREAD_ERROR: return "THREAD_ERROR";
    default: return "UNKNOWN";
    }
}

// A new instance for exactly this API. RtAudio quietly falls back to another API when the one
// asked for is not compiled in; a device list of the wrong API would be worse than none.
RtAudioHolder createInstance(int api)
{
    if (!isCompiledApi(api)) {
        logPrintf(LogError, "RtAudio has no support for API %i (%s) here", api,
                  RtAudio::getApiName(static_cast<RtAudio::Api>(api)).c_str());
        return nullptr;
    }
    try {
        auto instance = std::make_shared<RtAudio>(static_cast<RtAudio::Api>(api));
        // Checks the result as well as the request, so a fallback inside RtAudio cannot slip
        // through. On a mismatch the new instance is destroyed on return.
        if (instance->getCurrentApi() != static_cast<RtAudio::Api>(api)) {
            logPrintf(LogError, "RtAudio opened API %i instead of %i", static_cast<int>(instance->getCurrentApi()), api);
            return nullptr;
        }
        logMessage(QStringLiteral("Creating new instance of RtAudioRecorder %1").arg(rtAudioApiPrefix(api)));
        return instance;
    } catch (const RtAudioError& error) {
        // Both handlers log and fall through to the null return, which callers take as this API
        // having no devices.
        logRtAudioError(error.getType(), error.getMessage());
    } catch (const std::exception& error) {
        logRtAudioError(RtAudioError::UNSPECIFIED, error.what());
    }
    return nullptr;
}

} // namespace RtAudioSystemDetail

const std::vector<int>& rtAudioEnumerableApis()
{
    // Worked out once, as the compiled APIs cannot change while the program runs. The order here
    // is also the order of the sections in the device report.
    static const std::vector<int> apis = [] {
        std::vector<int> listed;
        for (RtAudio::Api api : {RtAudio::LINUX_ALSA, RtAudio::LINUX_PULSE, RtAudio::UNIX_JACK}) {
            if (RtAudioSystemDetail::isCompiledApi(api))
                listed.push_back(api);
        }
        return listed;
    }();
    return apis;
}

int rtAudioAsioApi()
{
    // JACK takes the place of ASIO here. 0 is RtAudio's value for an unspecified API, so it
    // matches none of the enumerable ones when callers compare against it.
    static const int api = RtAudioSystemDetail::isCompiledApi(RtAudio::UNIX_JACK) ? RtAudio::UNIX_JACK : 0;
    return api;
}

QString rtAudioApiPrefix(int api)
{
    // Fixed texts rather than RtAudio's display names: remembered device names must survive
    // library updates.
    switch (api) {
    // The separator is part of the prefix, so "default" becomes "ALSA: default". An API without a
    // case gets no prefix at all.
    case RtAudio::LINUX_ALSA: return QStringLiteral("ALSA: ");
    case RtAudio::LINUX_PULSE: return QStringLiteral("PulseAudio: ");
    case RtAudio::UNIX_JACK: return QStringLiteral("JACK: ");
    case RtAudio::WINDOWS_ASIO: return QStringLiteral("ASIO: ");
    default: return QString();
    }
}

int rtAudioApiFamily(int api)
{
    // By enum name: RtAudio's numbering differs between versions.
    switch (api) {
    // PulseAudio and JACK have no case and fall under ApiFamilyOther.
    case RtAudio::MACOSX_CORE: return ApiFamilyCoreAudio;
    case RtAudio::WINDOWS_WASAPI: return ApiFamilyWasapi;
    case RtAudio::WINDOWS_DS: return ApiFamilyDirectSound;
    case RtAudio::LINUX_ALSA: return ApiFamilyAlsa;
    default: return ApiFamilyOther;
    }
}

// Makes holder refer to the shared instance for api, or to null if none can be created. With clear
// set, it only empties the cache and ignores the other two arguments; holders that still have an
// instance keep it alive.
void acquireRtAudio(RtAudioHolder& holder, int api, bool clear)
{
    if (clear) {
        std::map<int, RtAudioHolder> released;
        {
            std::lock_guard<std::mutex> lock(RtAudioSystemDetail::cacheMutex());
            // Swapping moves the instances out under the lock, while their destructors run after
            // it is released, so closing a device does not block other threads that want the
            // cache.
            released.swap(RtAudioSystemDetail::instanceCache());
        }
        return; // the instances go here unless a holder still has them
    }
    // A fitting holder returns without touching the cache, so it may go on using an instance that
    // a clear has since removed from there.
    if (holder && holder->getCurrentApi() == static_cast<RtAudio::Api>(api))
        return;
    RtAudioHolder instance;
    {
        std::lock_guard<std::mutex> lock(RtAudioSystemDetail::cacheMutex());
        // Creation happens under the lock, so two threads asking for the same API get one
        // instance. A failure leaves a null entry, and the next request tries again.
        RtAudioHolder& entry = RtAudioSystemDetail::instanceCache()[api];
        if (!entry)
            entry = RtAudioSystemDetail::createInstance(api);
        instance = entry;
    }
    // Done outside the lock because it may drop the last reference to the holder's previous
    // instance and so run its destructor.
    holder = std::move(instance);
}

// Both values go into a single arg call, so a "%1" inside RtAudio's message is not mistaken for a
// placeholder.
void logRtAudioError(int errorType, const std::string& message)
{
    // RtAudio frames its messages with line feeds.
    logError(QStringLiteral("RtAudioRecorder Error %1: %2")
                 .arg(QLatin1String(RtAudioSystemDetail::errorTypeName(errorType)),
                      QString::fromStdString(message).trimmed()));
}

// A failure counts as 0 devices, so callers that loop over the ids simply do nothing.
unsigned rtAudioDeviceCount(RtAudio& audio)
{
    try {
        return audio.getDeviceCount();
    } catch (const RtAudioError& error) {
        logRtAudioError(error.getType(), error.getMessage());
    } catch (const std::exception& error) {
        logRtAudioError(RtAudioError::UNSPECIFIED, error.what());
    }
    return 0;
}

bool readRtAudioDeviceInformation(RtAudio& audio, unsigned id, RtAudioDeviceInformation& info)
{
    try {
        // The device may have gone since the devices were counted. An exception for its id is
        // logged and gives false, and the caller goes on with the next id.
        const RtAudio::DeviceInfo device = audio.getDeviceInfo(id);
        if (!device.probed) {
            // RtAudio has said why on standard error; such a device cannot be opened either.
            logPrintf(LogDebug, "RtAudio device %u of API %s could not be probed", id,
                      RtAudio::getApiName(audio.getCurrentApi()).c_str());
            return false;
        }
        // Clears whatever the caller's structure held, so fields not set below have their
        // defaults. On failure the structure is left as it was.
        info = RtAudioDeviceInformation{};
        // The index is kept because RtAudioRecorder::start later passes it to RtAudio as the
        // device to open.
        info.id = id;
        info.name = device.name;
        info.outputChannels = device.outputChannels;
        info.inputChannels = device.inputChannels;
        info.duplexChannels = device.duplexChannels;
        info.isDefaultOutput = device.isDefaultOutput;
        info.isDefaultInput = device.isDefaultInput;
        info.sampleRates = device.sampleRates;
        info.preferredSampleRate = device.preferredSampleRate;
        info.nativeFormats = device.nativeFormats;
        return true;
    } catch (const RtAudioError& error) {
        logRtAudioError(error.getType(), error.getMessage());
    } catch (const std::exception& error) {
        logRtAudioError(RtAudioError::UNSPECIFIED, error.what());
    }
    return false;
}
