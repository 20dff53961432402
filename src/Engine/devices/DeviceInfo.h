// The audio devices the program lists, remembers by name and opens.
#pragma once

#include <QString>
#include <QUuid>

#include <string>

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
    // The back end's own API code: PortAudio's host-API type id (8 ALSA, 12 JACK here), 0 for the
    // tone generator.
    int hostApi = 0;
    int apiFamily = ApiFamilyOther;
    int defaultRate = 0;
};

class DeviceInfoPortAudio : public DeviceInfo
{
public:
    int deviceIndex = -1;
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
