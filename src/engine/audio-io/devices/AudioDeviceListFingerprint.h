// A cheap check whether the system's audio devices changed. PortAudio reads the device list once,
// when it is first initialised, so a process that holds it initialised keeps seeing the old list
// while a freshly started one sees the current list. Both condense their list into two SHA-1
// digests (one in PortAudio's order, one of the sorted lines) and the device-list scanner compares
// them. The engine and the scanner build the text with the same function, so that both cut long
// names the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DeviceListLine
{
    std::string apiName;
    int maxInputChannels = 0;
    int maxOutputChannels = 0;
    std::string name; // UTF-8
};

class AudioDeviceListFingerprint
{
public:
    // Reads PortAudio's device list (initialising PortAudio for the duration: nested inside a
    // running initialisation that gives the list of the first one).
    AudioDeviceListFingerprint();
    // The fingerprint of a given list.
    explicit AudioDeviceListFingerprint(const std::vector<DeviceListLine>& devices);

    std::string unsortedDigest;
    std::string sortedDigest;
    std::string deviceText;
};

namespace DeviceListFingerprint {

// The longest line, in bytes, that the text keeps of a device; longer lines are cut at that many
// bytes, as formatting into a 256-byte buffer would cut them.
inline constexpr std::size_t kLineBytes = 255;

// One line per device, "api:%s in:%i out:%i name:%s", each followed by ";\n"; with sorted the
// lines are in ascending byte order.
std::string deviceText(const std::vector<DeviceListLine>& devices, bool sorted);
// The SHA-1 of the exact bytes of a text (20 bytes).
void sha1Digest(const char* bytes, std::size_t length, std::uint8_t out[20]);
// 40 lower-case hexadecimal characters, most significant nibble first.
std::string sha1ToHex(const std::uint8_t digest[20]);
// sha1ToHex of sha1Digest.
std::string sha1Hex(const std::string& text);
// PortAudio's device list as the fingerprint reads it.
std::vector<DeviceListLine> portAudioDevices();

} // namespace DeviceListFingerprint
