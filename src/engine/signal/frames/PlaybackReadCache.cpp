/*
 * Serves reads of one value per frame from a block fetched ahead, so that many small forward reads
 * cost one large read of the source. A miss refills the block from the requested start; reads that
 * do not fit its form go straight to the source.
 */
#include "engine/signal/frames/PlaybackReadCache.h"

#include "kit/KitArith.h"

#include <algorithm>

int readCaches::capacityFor(double rate)
{
    // A rate of 48000 gives 480000 frames, and a rate of 0 or below still gives 1, so the window
    // is not sized to nothing.
    const double r = std::clamp(rate, 0.0, static_cast<double>(kMaxRate));
    return std::max(1, static_cast<int>(10.0 * r));
}

PlaybackReadCache::PlaybackReadCache(WaveViewModelDataSource* source, int size) : source_(source)
{
    windowSize_ = size > 0 ? std::min(size, 10 * readCaches::kMaxRate) : readCaches::capacityFor(source_->sampleRate());
    window_.resize(static_cast<std::size_t>(windowSize_));
}

void PlaybackReadCache::rebind(WaveViewModelDataSource* source)
{
    source_ = source;
    // The window keeps its size, but its frames came from the previous source, so the range must
    // be emptied.
    cachedRange_ = FrameRange();
}

void PlaybackReadCache::readFrames(float* buffer, int a, int count, bool oneValuePerFrame, bool otherChannel)
{
    if (oneValuePerFrame && !otherChannel && count > 0 && count <= windowSize_) {
        const FrameRange want(a, a + count);
        if (!cachedRange_.isEmpty() && cachedRange_.contains(want)) {
            qdk::copy_32f(window_.data() + (a - cachedRange_.start), buffer, count);
            return;
        }
        // Near the end the block is short: with 1000 frames, a read of 20 at 990 caches 10, fails
        // the second test and goes to the source.
        const int n = std::min(source_->frameCount() - a, windowSize_);
        if (n > 0 && a >= 0) {
            source_->readFrames(window_.data(), a, n, true, false);
            cachedRange_ = FrameRange(a, a + n);
        } else {
            cachedRange_ = FrameRange();
        }
        if (!cachedRange_.isEmpty() && cachedRange_.contains(want)) {
            qdk::copy_32f(window_.data() + (a - cachedRange_.start), buffer, count);
            return;
        }
    }
    source_->readFrames(buffer, a, count, oneValuePerFrame, otherChannel);
}
