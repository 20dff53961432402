// The device-list scanner: started by the running program with the two digests of the device
// list it sees, it reads the list with a freshly initialised PortAudio and answers through its
// exit code: 1 the list is unchanged, 2 it changed, 3 the arguments are wrong.
#include "engine/audio-io/devices/AudioDeviceListFingerprint.h"
#include "foundation/AddressSanitizerSettings.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s UNSORTED-DIGEST SORTED-DIGEST\n", argc > 0 ? argv[0] : "ScanPADeviceList");
        return 3;
    }
    const AudioDeviceListFingerprint now;
    // The unsorted digest also changes when the same devices come back in another order: the
    // program's device indices would then name other devices.
    const bool unchanged = now.unsortedDigest == argv[1] && now.sortedDigest == argv[2];
    return unchanged ? 1 : 2;
}
