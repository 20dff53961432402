// The interface through which views, caches, analysers and players read sampled sound, with the
// sample rates and channel layouts it answers. The analysis owns it; the sound storage and the
// generators above it implement it. Positions are signed 32-bit frame numbers of the session's
// edited sequence; a frame holds all channels of one instant.
#pragma once

#include <cstdint>

// The sample rates a sound file may have. The analysis buffers (read caches, the pitch cache's
// slices) grow with the rate and are sized for at most kMaxSoundRate; below kMinSoundRate the
// playback rate converter (at most 256 times) no longer reaches the devices' rates up to 192 kHz,
// and the analysis windows shrink to a few samples.
namespace SoundRates {
inline constexpr int kMinSoundRate = 1000;
inline constexpr int kMaxSoundRate = 768000;
inline constexpr bool isSupported(std::int64_t rate)
{
    return rate >= kMinSoundRate && rate <= kMaxSoundRate;
}
// For sizing from a rate that did not pass the check (0 stays 0: no source).
inline constexpr int bounded(int rate)
{
    return rate <= 0 ? 0 : rate < kMinSoundRate ? kMinSoundRate : rate > kMaxSoundRate ? kMaxSoundRate : rate;
}
} // namespace SoundRates

// How the channels of a recording are interpreted. NoChannels is only ever an answer of
// AudioFormat::analysisChannelSelection for a format without data.
enum class ChannelFormat : int32_t {
    Mono = 0,
    Stereo = 1,
    StereoLeft = 2,
    StereoRight = 3,
    AudioLeftEggRight = 4,
    AudioRightEggLeft = 5,
    NoChannels = 7,
};

class WaveViewModelDataSource {
public:
    virtual ~WaveViewModelDataSource() = default;

    // Frames of the sound. Any thread; implementations lock as they need.
    virtual int frameCount() = 0;
    virtual int mapFrame(int frame) { return frame; }
    virtual int channelCount() { return 1; }
    virtual int secondChannelCount() { return 1; }
    virtual ChannelFormat channelFormat() { return ChannelFormat::Mono; }
    // Reads count frames from start as floats: one value per frame (the analysed channel, or the
    // other channel with otherChannel) when oneValuePerFrame is set, else channelCount interleaved
    // values. Frames outside the sound read as zeros. Any thread; the buffer belongs to the caller.
    virtual void readFrames(float* buffer, int start, int count, bool oneValuePerFrame, bool otherChannel) = 0;
    virtual int sampleRate() = 0;
    virtual bool isValid() { return true; }
    // Validity as seen by readers (the frame cache rounds its last slice up when it is true).
    virtual bool tailFlag() { return isValid(); }
    // The format of the open sound file; false when there is none. bits and isFloat may be null.
    virtual bool soundFileFormat(int* rate, int* channels, int* bits, bool* isFloat)
    {
        (void)rate;
        (void)channels;
        (void)bits;
        (void)isFloat;
        return false;
    }
};
