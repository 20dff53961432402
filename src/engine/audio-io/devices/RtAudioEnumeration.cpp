// The RtAudio devices in the input lists of DeviceOptionsManager and in the device report.
#include "engine/audio-io/devices/DeviceInfo.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/audio-io/devices/RtAudioSystem.h"

#include <RtAudio.h>
#include <alsa/asoundlib.h>

#include <cstdlib>
#include <string>

namespace RtAudioEnumerationDetail {

// An ALSA device as RtAudio names it ("hw:<card name>,<device>", "default") and its ALSA device
// string ("hw:<card>,<device>"), which the input-volume control needs.
struct AlsaDeviceIdentity
{
    std::string rtAudioName;
    std::string deviceString;
};

// The ALSA devices in the order in which RtAudio numbers them: every PCM device of every card,
// then "default".
std::vector<AlsaDeviceIdentity> alsaDevicesInRtAudioOrder()
{
    std::vector<AlsaDeviceIdentity> devices;
    // -1 asks ALSA for the first card; snd_card_next sets it back to -1 after the last one, which
    // ends the loop.
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) {
        const std::string cardString = "hw:" + std::to_string(card);
        snd_ctl_t* control = nullptr;
        // A card whose control cannot be opened adds no entries, and the positions run on with the
        // next card.
        if (snd_ctl_open(&control, cardString.c_str(), SND_CTL_NONBLOCK) < 0)
            continue;
        char* cardName = nullptr;
        // Falls back to the card number when the name cannot be read. Card 0 named "HDA Intel"
        // with PCM device 3 gives the name "hw:HDA Intel,3" and the device string "hw:0,3".
        const std::string namePart = snd_card_get_name(card, &cardName) >= 0 && cardName ? "hw:" + std::string(cardName) : cardString;
        // ALSA allocates the name and leaves freeing it to the caller. namePart already holds a
        // copy, and freeing null does nothing.
        std::free(cardName);
        // Starts again at -1 for each card, which asks for that card's first PCM device.
        int device = -1;
        while (snd_ctl_pcm_next_device(control, &device) == 0 && device >= 0) {
            const std::string suffix = "," + std::to_string(device);
            devices.push_back({namePart + suffix, cardString + suffix});
        }
        snd_ctl_close(control);
    }
    // Added after the cards even when there are none; it then has position 0.
    devices.push_back({"default", "default"});
    return devices;
}

// The ALSA device string of RtAudio's ALSA device id: by position when the names agree (cards
// of the same model share a name), else by name; empty when the device went away meanwhile.
std::wstring alsaDeviceString(const std::vector<AlsaDeviceIdentity>& devices, unsigned id, const std::string& rtAudioName)
{
    // With two cards called "USB Audio" at positions 1 and 2, both entries are named "hw:USB
    // Audio,0". Id 2 still gets the second card's string here, where a search by name would stop
    // at the first. The bounds check comes first because RtAudio may count more devices than this
    // list holds.
    if (id < devices.size() && devices[id].rtAudioName == rtAudioName)
        return QString::fromStdString(devices[id].deviceString).toStdWString();
    // Reached when the position does not fit, for instance because a card came or went between the
    // two listings. The first entry of that name wins.
    for (const AlsaDeviceIdentity& device : devices) {
        if (device.rtAudioName == rtAudioName)
            return QString::fromStdString(device.deviceString).toStdWString();
    }
    return {};
}

// Two cards of the same model get the same name from RtAudio; the later ones get a number so
// that every entry can be remembered by its name.
QString uniqueDeviceName(const std::vector<std::unique_ptr<DeviceInfo>>& list, const QString& name)
{
    const auto taken = [&list](const QString& candidate) {
        for (const auto& device : list) {
            if (device->name == candidate)
                return true;
        }
        return false;
    };
    // If the list already holds "Mic" and "Mic (2)", another "Mic" is tried as "Mic", then "Mic
    // (2)", and becomes "Mic (3)". Each number is built from the original name, so suffixes do not
    // pile up.
    QString candidate = name;
    for (int number = 2; taken(candidate); ++number)
        candidate = QStringLiteral("%1 (%2)").arg(name).arg(number);
    return candidate;
}

} // namespace RtAudioEnumerationDetail

// Copies RtAudio's description into the common device fields. The API prefix keeps equal names
// under two APIs apart; rtAudioInfo.name stays without it. For an ALSA device endpointId is left
// empty here, and enumerateRtAudioDevices fills it in afterwards.
DeviceInfoRtAudio::DeviceInfoRtAudio(int api, const RtAudioDeviceInformation& information)
    : rtAudioId(information.id)
    , rtAudioInfo(information)
{
    backend = AudioBackendRtAudio;
    hostApi = api;
    apiFamily = rtAudioApiFamily(api);
    name = rtAudioApiPrefix(api) + QString::fromStdString(information.name);
    defaultRate = static_cast<int>(information.preferredSampleRate);
    if (api == RtAudio::WINDOWS_WASAPI)
        endpointId = information.endpointId;
    if (api == RtAudio::WINDOWS_DS)
        directSoundGuid = information.directSoundGuid;
}

// Appends the API's devices to the input and output lists without clearing them first. An instance
// that cannot be had, or a device that cannot be read, only means fewer entries.
void DeviceOptionsManager::enumerateRtAudioDevices(int api, bool inputs, bool outputs)
{
    using namespace RtAudioEnumerationDetail;
    // 0 is what rtAudioAsioApi returns when RtAudio has no JACK support. JACK itself is listed
    // only while m_enableAsio is set.
    if (api == 0 || (api == rtAudioAsioApi() && !m_enableAsio))
        return;
    // A reference, so that the instance stays held in the member after this call and the next
    // enumeration can use it again.
    RtAudioHolder& holder = m_rtAudioHolders[api];
    acquireRtAudio(holder, api, false);
    if (!holder)
        return;

    std::vector<AlsaDeviceIdentity> alsaDevices;
    if (api == RtAudio::LINUX_ALSA)
        alsaDevices = alsaDevicesInRtAudioOrder();
    const unsigned count = rtAudioDeviceCount(*holder);
    for (unsigned id = 0; id < count; ++id) {
        RtAudioDeviceInformation information;
        // Skipping a device does not renumber the others: if id 0 cannot be read, the next one
        // still has id 1. Both alsaDeviceString and the later opening of a stream need RtAudio's
        // own number.
        if (!readRtAudioDeviceInformation(*holder, id, information))
            continue;
        // A device with channels in both directions can enter both lists; one that has none in the
        // requested directions is dropped below.
        const bool asInput = inputs && information.inputChannels > 0;
        const bool asOutput = outputs && information.outputChannels > 0;
        if (!asInput && !asOutput)
            continue;
        DeviceInfoRtAudio device(api, information);
        // Matches on information.name, since device.name already carries the "ALSA: " prefix and
        // would equal no entry of the ALSA list.
        if (api == RtAudio::LINUX_ALSA)
            device.endpointId = alsaDeviceString(alsaDevices, id, information.name);
        if (asInput) {
            // Each list gets its own copy, because the number added to a name depends on the list:
            // the same device may be "(2)" among the inputs and have no number among the outputs.
            auto entry = std::make_unique<DeviceInfoRtAudio>(device);
            entry->name = uniqueDeviceName(m_inputDevices, device.name);
            m_inputDevices.push_back(std::move(entry));
        }
        if (asOutput) {
            auto entry = std::make_unique<DeviceInfoRtAudio>(device);
            entry->name = uniqueDeviceName(m_outputDevices, device.name);
            m_outputDevices.push_back(std::move(entry));
        }
    }
}

// Asks RtAudio again instead of printing the device lists, so names appear without prefix or
// number, and devices without any channels are reported too.
void DeviceOptionsManager::appendRtAudioReport(QString& report) const
{
    for (const int api : rtAudioEnumerableApis()) {
        if (api == rtAudioAsioApi() && !(m_backend == AudioBackendRtAudio && m_enableAsio))
            continue;
        // The heading is written before the instance is acquired, so an API that fails to start
        // still shows up, with nothing below it.
        report += QStringLiteral("\n\nDevices for RtAudio ") + rtAudioApiPrefix(api) + QLatin1Char('\n');
        RtAudioHolder& holder = m_rtAudioHolders[api];
        acquireRtAudio(holder, api, false);
        if (!holder)
            continue;
        const unsigned count = rtAudioDeviceCount(*holder);
        for (unsigned id = 0; id < count; ++id) {
            RtAudioDeviceInformation info;
            if (!readRtAudioDeviceInformation(*holder, id, info))
                continue;
            report += QStringLiteral("\nDevice Name = %1\n").arg(QString::fromStdString(info.name));
            report += QStringLiteral("Device ID = %1\n").arg(info.id);
            report += QStringLiteral("Output Channels = %1\n").arg(info.outputChannels);
            report += QStringLiteral("Input Channels = %1\n").arg(info.inputChannels);
            report += QStringLiteral("Duplex Channels = %1\n").arg(info.duplexChannels);
            report += info.isDefaultOutput ? QStringLiteral("This is the default output device.\n")
                                           : QStringLiteral("This is NOT the default output device.\n");
            report += info.isDefaultInput ? QStringLiteral("This is the default input device.\n")
                                          : QStringLiteral("This is NOT the default input device.\n");
            // Handled apart because the loop below would print nothing for an empty mask.
            if (info.nativeFormats == 0) {
                report += QStringLiteral("No natively supported data formats(?)!\n");
            } else {
                report += QStringLiteral("Natively supported data formats:\n");
                static const struct
                {
                    RtAudioFormat bit;
                    const char* text;
                } formats[] = {
                    {RTAUDIO_SINT8, "  8-bit int\n"},     {RTAUDIO_SINT16, "  16-bit int\n"},
                    {RTAUDIO_SINT24, "  24-bit int\n"},   {RTAUDIO_SINT32, "  32-bit int\n"},
                    {RTAUDIO_FLOAT32, "  32-bit float\n"}, {RTAUDIO_FLOAT64, "  64-bit float\n"},
                };
                // The formats are bits of one mask, so several lines can result: SINT16 and
                // FLOAT32 together print "16-bit int" and "32-bit float".
                for (const auto& format : formats) {
                    if (info.nativeFormats & format.bit)
                        report += QLatin1String(format.text);
                }
            }
            if (info.preferredSampleRate > 0)
                report += QStringLiteral("preferred sample rate: %1\n").arg(info.preferredSampleRate);
        }
    }
}
