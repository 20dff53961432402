/*
 * Serves reads of freshly recorded samples from a ring in memory and passes other reads on to the
 * source. append writes under the exclusive lock and moves cachedRange_ with the data; readFrames
 * copies under the shared lock when the whole request lies in that range. A second class fits a
 * running least-squares line to points added one by one.
 */
#include "engine/control/viewmodel/ReadCaches.h"

#include "kit/KitArith.h"

#include <algorithm>
#include <cmath>
#include <mutex>

// ---- RecordingDestCache ----

// The ring is taken by the first recorded block: every open file has a cache, few are recorded.
RecordingDestCache::RecordingDestCache(PlaybackDataSource* source) : source_(source)
{
    capacity_ = readCaches::capacityFor(source_->sampleRate());
}

void RecordingDestCache::emptyLocked()
{
    writePosition_ = 0;
    wrapped_ = false;
    cachedRange_ = FrameRange();
}

void RecordingDestCache::append(const float* values, int n, std::int32_t endFrame)
{
    if (!values || n <= 0)
        return;
    std::unique_lock lock(lock_);
    const int N = capacity_;
    if (buffer_.size() != static_cast<std::size_t>(N))
        buffer_.resize(static_cast<std::size_t>(N));
    if (n < N) {
        // With 10 slots, write position 8 and 5 values, two go to slots 8 and 9 and three to slots
        // 0 to 2; the position becomes 3 and the ring counts as wrapped.
        const int head = std::min(n, N - writePosition_);
        qdk::copy_32f(values, buffer_.data() + writePosition_, head);
        if (head < n)
            qdk::copy_32f(values + head, buffer_.data(), n - head);
        writePosition_ += n;
        if (writePosition_ >= N) {
            wrapped_ = true;
            writePosition_ -= N;
        }
    } else {
        writePosition_ = 0;
        wrapped_ = true;
        qdk::copy_32f(values + (n - N), buffer_.data(), N);
    }
    // endFrame only labels the data: the values already held are taken to come directly before the
    // new ones, so a caller that jumps must empty the cache first.
    const std::int32_t end = endFrame >= 0 ? endFrame : cachedRange_.end + n;
    cachedRange_ = FrameRange(end - (wrapped_ ? N : writePosition_), end);
}

void RecordingDestCache::reset()
{
    std::unique_lock lock(lock_);
    capacity_ = readCaches::capacityFor(source_->sampleRate());
    // Emptied, so its memory goes until a recording appends again.
    FloatVector().swap(buffer_);
    emptyLocked();
}

void RecordingDestCache::discardUnlessEndsAt(std::int32_t frame)
{
    std::unique_lock lock(lock_);
    if (frame != cachedRange_.end)
        emptyLocked();
}

void RecordingDestCache::readFrames(float* buffer, int a, int count, bool oneValuePerFrame, bool otherChannel)
{
    if (oneValuePerFrame && !otherChannel && count > 0) {
        std::shared_lock lock(lock_);
        if (!cachedRange_.isEmpty() && cachedRange_.contains(FrameRange(a, a + count))) {
            const int N = capacity_;
            // Distance back from the newest frame, hence from the write position. With 10 slots,
            // position 3 and d = 8, the remainder -5 wraps to slot 5.
            const int d = cachedRange_.end - a;
            if (d <= N && wrapped_) {
                int slot = (writePosition_ - d) % N;
                if (slot < 0)
                    slot += N;
                const int head = std::min(count, N - slot);
                qdk::copy_32f(buffer_.data() + slot, buffer, head);
                if (head < count)
                    qdk::copy_32f(buffer_.data(), buffer + head, count - head);
                return;
            }
            if (d <= N && !wrapped_) {
                qdk::copy_32f(buffer_.data() + (writePosition_ - d), buffer, count);
                return;
            }
        }
    }
    source_->readFrames(buffer, a, count, oneValuePerFrame, otherChannel);
}

int RecordingDestCache::frameCount()
{
    {
        std::shared_lock lock(lock_);
        if (!cachedRange_.isEmpty())
            return cachedRange_.end;
    }
    return source_->frameCount();
}

FrameRange RecordingDestCache::cachedRange()
{
    std::shared_lock lock(lock_);
    return cachedRange_;
}

// ---- PlaybackPositionEstimator ----

void PlaybackPositionEstimator::add(double x, double y)
{
    ++count;
    sumX += x;
    sumY += y;
    sumXX += x * x;
    sumYY += y * y;
    sumXY += x * y;
    // Slope and intercept stay 0 until the third point.
    if (count < 3)
        return;
    // D is zero when all x are equal, and then no line is defined. Points (0, 1), (1, 3), (2, 5)
    // give D = 3 * 5 - 3 * 3 = 6, slope (3 * 13 - 3 * 9) / 6 = 2 and intercept (9 - 2 * 3) / 3 =
    // 1.
    const double D = count * sumXX - sumX * sumX;
    if (std::fabs(D) > 2.220446049250313e-16) {
        slope = (count * sumXY - sumX * sumY) / D;
        intercept = (sumY - slope * sumX) / count;
    } else {
        slope = 0.0;
        intercept = 0.0;
    }
}
