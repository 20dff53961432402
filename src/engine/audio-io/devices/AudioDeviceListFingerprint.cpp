/*
 * Turns a list of audio devices into text, one line per device, and hashes that text twice: once
 * in list order and once with the lines sorted. The default constructor takes the list from
 * PortAudio between its own initialise and terminate calls, then hands it to the list constructor,
 * so both routes treat a list alike. A mere reordering changes the unsorted digest but leaves the
 * sorted one as it was.
 */
#include "engine/audio-io/devices/AudioDeviceListFingerprint.h"

#include <QCryptographicHash>

#include <portaudio.h>

#include <algorithm>
#include <cstdio>

namespace DeviceListFingerprint {

namespace {

std::string deviceLine(const DeviceListLine& device)
{
    char buffer[kLineBytes + 1];
    const int needed = std::snprintf(buffer, sizeof buffer, "api:%s in:%i out:%i name:%s", device.apiName.c_str(),
                                     device.maxInputChannels, device.maxOutputChannels, device.name.c_str());
    if (needed < 0)
        return std::string();
    // snprintf answers the length the whole line would have had: a 300-byte line gives 300 while
    // the buffer holds 255 bytes and the terminator. The clamp keeps the string within what was
    // written.
    return std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(needed), kLineBytes));
}

} // namespace

std::string deviceText(const std::vector<DeviceListLine>& devices, bool sorted)
{
    std::vector<std::string> lines;
    lines.reserve(devices.size());
    for (const DeviceListLine& device : devices)
        lines.push_back(deviceLine(device));
    if (sorted)
        std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += ";\n";
    }
    return text;
}

void sha1Digest(const char* bytes, std::size_t length, std::uint8_t out[20])
{
    const QByteArray digest =
        QCryptographicHash::hash(QByteArrayView(bytes, static_cast<qsizetype>(length)), QCryptographicHash::Sha1);
    // A SHA-1 digest is 20 bytes long, so out must have room for that many.
    std::copy(digest.begin(), digest.begin() + 20, out);
}

std::string sha1ToHex(const std::uint8_t digest[20])
{
    static const char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(40);
    for (int i = 0; i < 20; ++i) {
        // The byte 0xA7 gives "a" from its high nibble, then "7" from its low one.
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0x0f];
    }
    return text;
}

std::string sha1Hex(const std::string& text)
{
    std::uint8_t digest[20];
    sha1Digest(text.data(), text.size(), digest);
    return sha1ToHex(digest);
}

std::vector<DeviceListLine> portAudioDevices()
{
    std::vector<DeviceListLine> devices;
    // An error comes back as a negative count, which runs the loop zero times and leaves the list
    // empty.
    const int count = Pa_GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (!info)
            continue;
        const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
        if (!api)
            continue;
        DeviceListLine line;
        line.apiName = api->name ? api->name : "";
        line.maxInputChannels = info->maxInputChannels;
        line.maxOutputChannels = info->maxOutputChannels;
        line.name = info->name ? info->name : "";
        devices.push_back(std::move(line));
    }
    return devices;
}

} // namespace DeviceListFingerprint

AudioDeviceListFingerprint::AudioDeviceListFingerprint(const std::vector<DeviceListLine>& devices)
    : deviceText(DeviceListFingerprint::deviceText(devices, false))
{
    // Inside the class the plain name is the member, already filled by the initialiser list; the
    // function of the same name needs its namespace.
    unsortedDigest = DeviceListFingerprint::sha1Hex(deviceText);
    sortedDigest = DeviceListFingerprint::sha1Hex(DeviceListFingerprint::deviceText(devices, true));
}

AudioDeviceListFingerprint::AudioDeviceListFingerprint()
{
    // Without a successful initialisation the list is empty; what was read is all there is.
    const PaError status = Pa_Initialize();
    std::vector<DeviceListLine> devices;
    if (status == paNoError)
        devices = DeviceListFingerprint::portAudioDevices();
    *this = AudioDeviceListFingerprint(devices);
    // Only a successful initialise may be paired with a terminate. The names were copied into
    // strings before this, so nothing kept here points into PortAudio's memory.
    if (status == paNoError)
        Pa_Terminate();
}
