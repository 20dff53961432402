// Device options answering a fixed recording format, for file-manager tests without devices.
#pragma once

#include "engine/audio-io/devices/DeviceOptionsManager.h"

// Answers each query from values fixed at construction, so a FileManager can be given a rate,
// sample type and channel format with no audio hardware. The channel count is computed from the
// format, so the two cannot disagree, and both devices are null.
class FakeDeviceOptions : public DeviceOptionsManagerBase {
public:
    FakeDeviceOptions(int rate = 44100, BitDepthType type = BitDepthType::Int16, ChannelFormat format = ChannelFormat::Mono,
                      bool toneGenerator = false)
        : rate(rate), type(type), format(format), toneGenerator(toneGenerator)
    {
    }

    bool isToneGeneratorInput() const override { return toneGenerator; }
    ChannelFormat inputChannelFormat() const override { return format; }
    BitDepthType inputBitDepthType() const override { return type; }
    int inputSamplingRate() const override { return rate; }
    int inputChannelCount() const override { return channelCountForFormat(format); }
    int inputFirstChannel() const override { return 0; }
    const DeviceInfo* inputDevice() const override { return nullptr; }
    const DeviceInfo* outputDevice() const override { return nullptr; }
    int outputDeviceCount() const override { return 0; }
    // Answers -1 and leaves the int its pointer refers to as it was, so a caller must not expect
    // it to be filled in.
    int portAudioOutputDevice(int*, int) const override { return -1; }

    int rate;
    BitDepthType type;
    ChannelFormat format;
    bool toneGenerator;
};
