#pragma once
// Caches in front of a data source that present the same interface:
// - RecordingDestCache: the newest ten seconds of a recording's analysis signal in a ring, so
//   that the summary and the pitch cache read what was just recorded from memory.
// - PlaybackReadCache (engine/signal/frames/PlaybackReadCache.h): a read-ahead window for one
//   forward-moving reader (ten seconds unless sized).
// And the running least-squares line of play position over time.
//
// Memory: a recording cache holds 10 × sample rate floats (1.92 MB at 48 kHz) from the first
// recorded block until the next reset, none before; the rate is capped at kMaxRate, so at most
// 10 × 768000 × 4 bytes = 30.7 MB per cache.

#include "engine/store/audio/AudioFormat.h"
#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/signal/dsp/FrameRange.h"
#include "engine/signal/frames/PlaybackReadCache.h"
#include "kit/AlignedAllocator.h"

#include <cstdint>
#include <shared_mutex>

class RecordingDestCache : public PlaybackDataSource
{
public:
    explicit RecordingDestCache(PlaybackDataSource* source);

    // Recording tick: stores the newest values; the cached range ends at endFrame, or (negative)
    // at the previous end + count. Takes the write lock.
    void append(const float* values, int count, std::int32_t endFrame);
    // After an edit: sized again from the source's rate, emptied and its ring let go (the next
    // append takes it again). Write lock.
    void reset();
    // Empties the cache unless it ends at frame. Write lock.
    void discardUnlessEndsAt(std::int32_t frame);

    // Any thread. Reads of the cached analysis signal come from memory; the rest (other channels,
    // the EGG channel, older frames) from the source, without holding the lock.
    void readFrames(float* buffer, int start, int count, bool oneValuePerFrame, bool otherChannel) override;
    int frameCount() override;
    int mapFrame(int frame) override { return source_->mapFrame(frame); }
    int channelCount() override { return source_->channelCount(); }
    int secondChannelCount() override { return source_->secondChannelCount(); }
    ChannelFormat channelFormat() override { return source_->channelFormat(); }
    int sampleRate() override { return source_->sampleRate(); }
    bool isValid() override { return source_->isValid(); }
    bool tailFlag() override { return source_->tailFlag(); }
    bool readForPlayback(float* buffer, int sampleCount, int& position) override
    {
        return source_->readForPlayback(buffer, sampleCount, position);
    }
    void applyFadeCurve(float* samples, int frames, int curvePosition, const FadeCurve& curve) override
    {
        source_->applyFadeCurve(samples, frames, curvePosition, curve);
    }

    // For tests and the session.
    FrameRange cachedRange();
    int capacity() const { return capacity_; }
    int writePosition() const { return writePosition_; }
    bool wrapped() const { return wrapped_; }
    const float* bufferData() const { return buffer_.data(); }

private:
    void emptyLocked();

    PlaybackDataSource* source_;
    FloatVector buffer_;
    std::int32_t writePosition_ = 0;
    std::int32_t capacity_ = 0;
    bool wrapped_ = false;
    FrameRange cachedRange_;
    // A standard lock, so that ThreadSanitizer sees the recording tick's writes ordered before the
    // analysis threads' reads.
    std::shared_mutex lock_;
};

class PlaybackPositionEstimator
{
public:
    void reset() { *this = PlaybackPositionEstimator(); }
    void add(double x, double y);

    std::int32_t count = 0;
    double sumX = 0.0, sumY = 0.0, sumXX = 0.0, sumYY = 0.0, sumXY = 0.0;
    double intercept = 0.0;
    double slope = 0.0;
};
