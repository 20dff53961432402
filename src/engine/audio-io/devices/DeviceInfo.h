// The audio devices the program lists, remembers by name and opens.
#pragma once

#include <QString>
#include <QUuid>

#include <string>
#include <vector>

class DeviceOptionsManager;

// Back ends a device is opened through.
enum AudioBackend : int {
    AudioBackendPortAudio = 0,
    AudioBackendRtAudio = 1,
    AudioBackendQt = 2,           // a name only; no recorder exists for it
    AudioBackendToneGenerator = 5,
};

// The operating-system audio interface behind a device; the input-volume control picks its
// mixer by this. ALSA is this platform's own family; JACK devices count as "other" (no mixer).
enum ApiFamily : int {
    ApiFamilyOther = 0,
    ApiFamilyDirectSound = 1,
    ApiFamilyWasapi = 2,
    ApiFamilyCoreAudio = 3,
    ApiFamilyAlsa = 4,
};

// "PortAudio", "RtAudio", "Qt"; empty for other ids.
QString backendName(int backend);

// UI string id of the device lists, or its English text before the string table exists.
QString deviceUiString(unsigned id);

// One audio device. The device lists of DeviceOptionsManager own these records.
class DeviceInfo
{
public:
    virtual ~DeviceInfo();
    // Hz; 0 when unknown.
    virtual int defaultSamplingRate() const;

    // Null when unknown; never set on this platform (no DirectSound).
    QUuid directSoundGuid;
    // The device's identity for its mixer: for ALSA devices the ALSA device string
    // ("hw:1,0" or the plug-in name); empty otherwise.
    std::wstring endpointId;
    int backend = AudioBackendPortAudio;
    // Display name: the key by which selections are remembered.
    QString name;
    // The back end's own API code: PortAudio's host-API type id (8 ALSA, 12 JACK here) or
    // RtAudio's API value (RtAudio::Api), 0 for the tone generator.
    int hostApi = 0;
    int apiFamily = ApiFamilyOther;
    int defaultRate = 0;
};

class DeviceInfoPortAudio : public DeviceInfo
{
public:
    int deviceIndex = -1;
};

// What RtAudio reports about one device, copied when the device is listed.
struct RtAudioDeviceInformation
{
    unsigned int id = 0;
    std::string name; // UTF-8
    unsigned int outputChannels = 0;
    unsigned int inputChannels = 0;
    unsigned int duplexChannels = 0;
    bool isDefaultOutput = false;
    bool isDefaultInput = false;
    std::vector<unsigned int> sampleRates;
    // 0: this RtAudio version does not report the rate a device currently runs at.
    unsigned int currentSampleRate = 0;
    unsigned int preferredSampleRate = 0;
    // RtAudioFormat bits.
    unsigned long nativeFormats = 0;
    // The Windows device identities; RtAudio reports neither on this platform.
    QUuid directSoundGuid;
    std::wstring endpointId;
};

// A device opened through RtAudio; hostApi is its RtAudio API.
class DeviceInfoRtAudio : public DeviceInfo
{
public:
    // Named with the API's prefix; defaultRate is RtAudio's preferred rate.
    DeviceInfoRtAudio(int api, const RtAudioDeviceInformation& information);

    unsigned int rtAudioId = 0;
    RtAudioDeviceInformation rtAudioInfo;
};

// The tone generator as an input: recording from it records what the tone generator plays.
class DeviceInfoSoundGenerator : public DeviceInfo
{
public:
    explicit DeviceInfoSoundGenerator(const DeviceOptionsManager* owner);
    // The owner's wave-generator rate, not a stored value.
    int defaultSamplingRate() const override;

private:
    const DeviceOptionsManager* owner;
};
