// RtAudio as the second input back end: the APIs whose devices are listed, their name prefixes,
// the process-wide cache of shared RtAudio instances and safe reads of RtAudio's device
// information. API values are RtAudio's own (RtAudio::Api) passed as int, so that callers need
// no RtAudio header. RtAudio reports failures by throwing; nothing here lets them escape.
#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

class RtAudio;
struct RtAudioDeviceInformation;

// A shared reference to an RtAudio instance; the instance lives while a holder or the cache
// refers to it.
using RtAudioHolder = std::shared_ptr<RtAudio>;

// The APIs whose input devices are listed, in listing order, as far as RtAudio supports them
// here: the system's own sound APIs first (ALSA, PulseAudio), then the JACK server, which is the
// opt-in low-latency API behind the "enableASIO" option.
const std::vector<int>& rtAudioEnumerableApis();
// The API behind "enableASIO" (JACK); 0 when RtAudio has no JACK support here.
int rtAudioAsioApi();
// Device-name prefix of an API ("ALSA: ", "PulseAudio: ", "JACK: "; empty for APIs not listed):
// names stay unique across APIs and the same between rescans.
QString rtAudioApiPrefix(int api);
// API family of a device of that API (ApiFamily in DeviceInfo.h).
int rtAudioApiFamily(int api);

// With clear set, empties the cache (instances go when their last holder lets go) and does
// nothing else. Otherwise gives the holder the cached instance for the API, creating it first
// when needed; a holder already on that API is left alone. When no instance can be made (API not
// supported here, RtAudio failure, logged) the holder ends up empty. Any thread.
void acquireRtAudio(RtAudioHolder& holder, int api, bool clear);

// Logs an RtAudio failure at error level: "RtAudioRecorder Error <type name>: <message>".
// errorType is an RtAudioError::Type value.
void logRtAudioError(int errorType, const std::string& message);

// Number of devices of the instance's API; 0 when RtAudio fails (logged).
unsigned rtAudioDeviceCount(RtAudio& audio);
// Copies RtAudio's information on device id. False when RtAudio fails (logged) or could not
// probe the device (logged at debug level); the device is then left out.
bool readRtAudioDeviceInformation(RtAudio& audio, unsigned id, RtAudioDeviceInformation& info);
