/*
 * Serves interleaved samples from memory through the playback source interface and makes a mono
 * sine to fill it with. Each frame read is answered from the vector, padded with zeros outside it,
 * and recorded in public counters and flags that a test can check afterwards.
 */
#pragma once
// A sound held in memory behind the data-source interface, counting its reads.

#include "engine/store/audio/WaveViewModelDataSource.h"

#include <cmath>
#include <cstdint>
#include <vector>

class MemorySource : public PlaybackDataSource
{
public:
    MemorySource(std::vector<float> interleaved, int channels, int rate)
        : samples(std::move(interleaved)), channels_(channels), rate_(rate)
    {
    }

    // Integer division drops an incomplete last frame: 7 samples in 2 channels count as 3 frames.
    // The channel count must not be zero.
    int frameCount() override { return static_cast<int>(samples.size()) / channels_; }
    int channelCount() override { return channels_; }
    int secondChannelCount() override { return channels_; }
    ChannelFormat channelFormat() override { return channels_ == 2 ? ChannelFormat::Stereo : ChannelFormat::Mono; }
    int sampleRate() override { return rate_; }
    void readFrames(float* buffer, int start, int count, bool oneValuePerFrame, bool otherChannel) override
    {
        ++reads;
        lastOneValue = oneValuePerFrame;
        lastOther = otherChannel;
        framesRead += count;
        const int v = oneValuePerFrame ? 1 : channels_;
        for (int i = 0; i < count; ++i) {
            // Widened to 64 bits so that start + i cannot overflow; start may be negative.
            const std::int64_t f = static_cast<std::int64_t>(start) + i;
            for (int c = 0; c < v; ++c) {
                // With one value per frame the second channel is taken only if there is one, so a
                // mono sound falls back to channel 0.
                const int ch = oneValuePerFrame ? (otherChannel && channels_ > 1 ? 1 : 0) : c;
                buffer[static_cast<std::size_t>(i) * v + c] =
                    (f >= 0 && f < frameCount()) ? samples[static_cast<std::size_t>(f * channels_ + ch)] : 0.0f;
            }
        }
    }
    bool readForPlayback(float*, int, int&) override { return false; }

    std::vector<float> samples;
    int reads = 0;
    std::int64_t framesRead = 0;
    bool lastOneValue = false;
    bool lastOther = false;

private:
    int channels_;
    int rate_;
};

inline std::vector<float> sineWave(int frames, double hz, int rate, float amplitude = 0.5f, double phase = 0.0)
{
    std::vector<float> s(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        s[static_cast<std::size_t>(i)] =
            amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * i / rate + phase));
    return s;
}
