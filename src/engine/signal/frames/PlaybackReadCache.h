#pragma once
// A read-ahead window in front of a sample source for one forward-moving reader (the pitch
// cache's workers size it to their reads), and the ten-second capacity the read caches share.

#include "engine/signal/dsp/FrameRange.h"
#include "engine/signal/dsp/SampleSource.h"
#include "kit/AlignedAllocator.h"

#include <cstdint>

namespace readCaches {
inline constexpr int kMaxRate = SoundRates::kMaxSoundRate;
// 10 × rate frames, within [1, 10 × kMaxRate].
int capacityFor(double rate);
} // namespace readCaches

// One reader's read-ahead window; no lock (it belongs to that reader).
class PlaybackReadCache : public WaveViewModelDataSource
{
public:
    // size 0: 10 × the source's sample rate.
    PlaybackReadCache(WaveViewModelDataSource* source, int size = 0);
    void rebind(WaveViewModelDataSource* source);

    void readFrames(float* buffer, int start, int count, bool oneValuePerFrame, bool otherChannel) override;
    int frameCount() override { return source_->frameCount(); }
    int mapFrame(int frame) override { return source_->mapFrame(frame); }
    int channelCount() override { return source_->channelCount(); }
    int secondChannelCount() override { return source_->secondChannelCount(); }
    ChannelFormat channelFormat() override { return source_->channelFormat(); }
    int sampleRate() override { return source_->sampleRate(); }
    bool isValid() override { return true; }

    FrameRange cachedRange() const { return cachedRange_; }
    int windowSize() const { return windowSize_; }

private:
    WaveViewModelDataSource* source_;
    std::int32_t windowSize_ = 0;
    FloatVector window_;
    FrameRange cachedRange_;
};
