// The device-list fingerprint: the digests (against the published SHA-1 values) and the text it
// is taken over, which the engine and the scanner program share.
#include "engine/audio-io/devices/AudioDeviceListFingerprint.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace DeviceListFingerprintTestDetail {

// Checks the fingerprint of a device list three ways: its SHA-1 helper against known digests, its
// two digests against each other for lists in different order, and its text against what snprintf
// makes of the same fields. The device helper builds the list entries, and the constant below
// stands in wherever nothing is hashed, both for an empty string and for an empty list.
const std::string kEmptySha1 = "da39a3ee5e6b4b0d3255bfef95601890afd80709";

DeviceListLine device(const std::string& api, int in, int out, const std::string& name)
{
    DeviceListLine line;
    line.apiName = api;
    line.maxInputChannels = in;
    line.maxOutputChannels = out;
    line.name = name;
    return line;
}

TEST(DeviceListFingerprint, DigestsAreSha1InLowerCaseHex)
{
    struct Case {
        std::string text;
        std::string hex;
    };
    // The third text is 56 bytes long, so SHA-1's padding and length no longer fit in the same
    // 64-byte block and a second block must be hashed.
    const Case cases[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"", kEmptySha1},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceListFingerprint::sha1Hex(c.text), c.hex) << c.text;
}

TEST(DeviceListFingerprint, TheOrderChangesOnlyTheUnsortedDigest)
{
    const DeviceListLine a = device("ALSA", 2, 0, "USB Mic");
    const DeviceListLine b = device("JACK Audio Connection Kit", 2, 2, "system");
    const AudioDeviceListFingerprint ab({a, b});
    const AudioDeviceListFingerprint ba({b, a});
    EXPECT_EQ(ab.deviceText, "api:ALSA in:2 out:0 name:USB Mic;\napi:JACK Audio Connection Kit in:2 out:2 name:system;\n");
    EXPECT_EQ(ab.unsortedDigest, DeviceListFingerprint::sha1Hex(ab.deviceText));
    EXPECT_NE(ab.unsortedDigest, ba.unsortedDigest);
    EXPECT_EQ(ab.sortedDigest, ba.sortedDigest);
    // "api:ALSA" sorts before "api:JACK", so the list {a, b} is already in order and both digests
    // cover the same text.
    EXPECT_EQ(ab.sortedDigest, ab.unsortedDigest);

    // A changed channel count is another list in both digests.
    const AudioDeviceListFingerprint changed({a, device("JACK Audio Connection Kit", 2, 8, "system")});
    EXPECT_NE(changed.sortedDigest, ab.sortedDigest);

    const AudioDeviceListFingerprint none(std::vector<DeviceListLine>{});
    EXPECT_EQ(none.deviceText, "");
    EXPECT_EQ(none.unsortedDigest, kEmptySha1);
    EXPECT_EQ(none.sortedDigest, kEmptySha1);
}

TEST(DeviceListFingerprint, ALongNameIsCutAsA256ByteBufferCutsIt)
{
    const std::string name(300, 'n');
    char reference[256];
    std::snprintf(reference, sizeof reference, "api:%s in:%i out:%i name:%s", "ALSA", 1, 2, name.c_str());
    const std::string text = DeviceListFingerprint::deviceText({device("ALSA", 1, 2, name)}, false);
    EXPECT_EQ(text, std::string(reference) + ";\n");
    // A 256-byte buffer holds 255 characters and the closing zero; the ";\n" is added after the
    // cut, so a cut line still ends like the others.
    EXPECT_EQ(text.size(), 255u + 2u);
}


} // namespace DeviceListFingerprintTestDetail
