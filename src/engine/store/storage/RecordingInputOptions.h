// What the sound storage asks of the selected recording input when it prepares a recording file:
// the device options implement it. GUI thread.
#pragma once

#include "engine/store/audio/AudioFormat.h"

class RecordingInputOptions
{
public:
    virtual ~RecordingInputOptions() = default;

    // The selected input is valid and is the tone generator.
    virtual bool isToneGeneratorInput() const = 0;
    virtual ChannelFormat inputChannelFormat() const = 0;
    virtual BitDepthType inputBitDepthType() const = 0;
    virtual int inputSamplingRate() const = 0;
};
