/*
 * Serves a sound source's frames with a spectral filter applied inside a chosen range and
 * unchanged outside it. readFrames splits a request at the range's edges, filterRequest answers
 * the inner part from the cache or runs compute over it in chunks, and applyFade then shapes the
 * joints in the caller's buffer. Merged and stereo reading each have their own cache and saved
 * range, which readFrames loads into current_ and stores back under the mutex. Changing the filter
 * or its range empties both.
 */
#include "engine/control/viewmodel/StreamFilterCache.h"

#include "engine/signal/dsp/SpectralFilter.h"
#include "kit/KitArith.h"

#include <QMutexLocker>

#include <algorithm>

StreamFilterCache::StreamFilterCache(WaveViewModelDataSource* source, SpectralFilter* filter, int cacheSize,
                                     bool stereoBuffers)
    : source_(source), filter_(filter)
{
    // The filter is read right here, so it must exist already. Each filter step advances by h_,
    // half the transform length.
    N_ = filter_->fftLength;
    h_ = N_ / 2;
    // Room for at least two filter steps besides the pending half block.
    M_ = std::clamp(cacheSize, 3 * h_, std::max(kMaxCacheFrames, 3 * h_));
    hasStereo_ = stereoBuffers;
    input_.resize(static_cast<std::size_t>(N_));
    mergedCache_.resize(static_cast<std::size_t>(M_));
    if (hasStereo_) {
        stereoRead_.resize(static_cast<std::size_t>(N_));
        rightInput_.resize(static_cast<std::size_t>(N_));
        leftAcc_.resize(static_cast<std::size_t>(N_));
        rightAcc_.resize(static_cast<std::size_t>(N_));
        stereoCache_.resize(2 * static_cast<std::size_t>(M_));
    }
}

// Asks the source each time, since both the channel count and the format decide: two channels that
// are not marked as stereo are filtered as one merged signal.
bool StreamFilterCache::stereoApplies()
{
    return hasStereo_ && source_->channelCount() == 2 && source_->channelFormat() == ChannelFormat::Stereo;
}

// Points to the buffers and saved range of one mode, so alternating merged and stereo reads do not
// discard each other's results.
StreamFilterCache::ModeState StreamFilterCache::modeFor(bool stereo)
{
    ModeState m;
    m.stereo = stereo;
    m.valuesPerFrame = stereo ? 2 : 1;
    m.cache = stereo ? &stereoCache_ : &mergedCache_;
    m.savedRange = stereo ? &stereoRange_ : &mergedRange_;
    m.savedBase = stereo ? &stereoBase_ : &mergedBase_;
    return m;
}

// Rounds down to a whole half block and takes off one more. With h_ = 512, 2000 frames become 1536
// - 512 = 1024, and fewer than 1024 frames give 0.
int StreamFilterCache::mapFrame(int n)
{
    return std::max(0, n - n % h_ - h_);
}

int StreamFilterCache::frameCount()
{
    QMutexLocker lock(&mutex_);
    const int n = source_->frameCount();
    return rounding_ ? mapFrame(n) : n;
}

int StreamFilterCache::channelCount()
{
    return stereoApplies() ? 2 : 1;
}

// Affects only the length frameCount reports, so cached sound remains usable.
void StreamFilterCache::setRounding(bool on)
{
    QMutexLocker lock(&mutex_);
    rounding_ = on;
}

// Counts filter calls rather than steps: one stereo step adds two, one for each channel.
std::int64_t StreamFilterCache::blocksComputed()
{
    QMutexLocker lock(&mutex_);
    return blocks_;
}

// An equal range keeps the cache and returns false; any change empties both modes.
bool StreamFilterCache::setFilterRange(const FrameRange& range)
{
    QMutexLocker lock(&mutex_);
    if (range == filterRange_)
        return false;
    filterRange_ = range;
    mergedRange_ = stereoRange_ = current_ = FrameRange();
    return true;
}

// Rebuilds the mask under the mutex, so no read filters with a half-built one. The caches are
// emptied even when the range is unchanged, because they hold sound made with the old mask.
void StreamFilterCache::setFilter(const std::vector<SpectralFilterBand>& activeBands, bool inclusive, bool useCurve,
                                  const FrameRange& range)
{
    QMutexLocker lock(&mutex_);
    filter_->buildMask(activeBands, inclusive, useCurve);
    filterRange_ = range;
    mergedRange_ = stereoRange_ = current_ = FrameRange();
}

// Emptying the ranges is enough: the buffers keep their old samples, but the next request no
// longer finds them and computes anew.
void StreamFilterCache::invalidate()
{
    QMutexLocker lock(&mutex_);
    mergedRange_ = stereoRange_ = current_ = FrameRange();
}

// Needs no invalidation, since fades are applied to the caller's buffer and not to the cached
// samples.
void StreamFilterCache::setFadeLength(int frames)
{
    QMutexLocker lock(&mutex_);
    fade_.build(std::clamp(frames, 0, M_));
}

int StreamFilterCache::delay()
{
    QMutexLocker lock(&mutex_);
    return fade_.count;
}

void StreamFilterCache::readFrames(float* buffer, int start, int count, bool oneValuePerFrame, bool otherChannel)
{
    if (count <= 0)
        return;
    // The second (EGG) channel is not what the filter preview is about: read it as it is.
    if (otherChannel) {
        source_->readFrames(buffer, start, count, oneValuePerFrame, otherChannel);
        return;
    }
    const bool stereo = !oneValuePerFrame && stereoApplies();
    const int v = stereo ? 2 : 1;
    // Frames before the start of the sound are silent: a request for 300 frames from -100 yields
    // 100 zero frames, then frames 0 to 199.
    if (start < 0) {
        const int lead = std::min(count, -start);
        qdk::zero_32f(buffer, lead * v);
        buffer += static_cast<std::ptrdiff_t>(lead) * v;
        count -= lead;
        start = 0;
        if (count <= 0)
            return;
    }
    QMutexLocker lock(&mutex_);
    const ModeState m = modeFor(stereo);
    current_ = *m.savedRange;
    currentBase_ = *m.savedBase;
    const std::int32_t end = start + count;
    // An empty range means the whole sound is filtered, without fades.
    if (filterRange_.isEmpty()) {
        filterRequest(m, buffer, start, count);
    } else {
        const FrameRange req(start, end);
        std::int32_t pos = start;
        // With a range of [1000, 2000), a request for [900, 1200) takes 100 frames straight from
        // the source and 200 through the filter. A part that does not apply leaves pos unchanged.
        const std::int32_t beforeEnd = std::min(end, filterRange_.start);
        if (pos < beforeEnd) {
            source_->readFrames(buffer, pos, beforeEnd - pos, oneValuePerFrame, false);
            pos = beforeEnd;
        }
        const std::int32_t insideEnd = std::min(end, filterRange_.end);
        if (pos < insideEnd) {
            filterRequest(m, buffer + static_cast<std::ptrdiff_t>(pos - start) * v, pos, insideEnd - pos);
            pos = insideEnd;
        }
        if (pos < end)
            source_->readFrames(buffer + static_cast<std::ptrdiff_t>(pos - start) * v, pos, end - pos,
                                oneValuePerFrame, false);
        if (fade_.count > 0) {
            applyFade(m, buffer, start, count, filterRange_.start);
            applyFade(m, buffer, start, count, filterRange_.end);
        }
        (void)req;
    }
    *m.savedRange = current_;
    *m.savedBase = currentBase_;
}

// Multiplies the part of the buffer within F frames on either side of the edge. For an edge at
// 1000 and F = 100 the zone is [900, 1100), so a request starting at 950 begins at curve value 50.
// The result therefore does not depend on how reads are divided.
void StreamFilterCache::applyFade(const ModeState& m, float* buffer, std::int32_t start, int count, std::int32_t edge)
{
    const std::int32_t F = fade_.count;
    const FrameRange zone(edge - F, edge + F);
    const FrameRange ov = FrameRange::intersection(zone, FrameRange(start, start + count));
    if (ov.isEmpty())
        return;
    const int gain = ov.start - zone.start;
    float* p = buffer + static_cast<std::ptrdiff_t>(ov.start - start) * m.valuesPerFrame;
    if (m.stereo)
        qdk::mul_32f_I(fade_.stereoCurve.data() + 2 * gain, p, 2 * ov.length());
    else
        qdk::mul_32f_I(fade_.curve.data() + gain, p, ov.length());
}

// The frames asked for must lie inside current_; currentBase_ is the cache position of its first
// frame.
void StreamFilterCache::copyFromCache(const ModeState& m, float* dest, std::int32_t a, int n)
{
    const int v = m.valuesPerFrame;
    qdk::copy_32f(m.cache->data() + static_cast<std::ptrdiff_t>(currentBase_ + a - current_.start) * v, dest, n * v);
}

// The cache helps only when it holds the whole request; otherwise everything is computed again and
// just the last chunk remains cached.
void StreamFilterCache::filterRequest(const ModeState& m, float* dest, std::int32_t a, int n)
{
    const FrameRange req(a, a + n);
    if (!current_.isEmpty() && current_.contains(req)) {
        copyFromCache(m, dest, a, n);
        return;
    }
    const std::int32_t h = h_;
    // A chunk is the largest whole number of half blocks that leaves one half block of the cache
    // free for the pending overlap.
    const std::int32_t C = (M_ - h) - (M_ - h) % h;
    // Starts one half block early so that the first wanted block is fully overlapped. With h =
    // 512, a request for [1300, 2000) computes [512, 2048).
    const std::int32_t cs = std::max(a / h * h - h, 0);
    // Computed in 64 bits because the rounding up could overflow near the largest frame number.
    const std::int32_t ce = static_cast<std::int32_t>((static_cast<std::int64_t>(req.end) + h - 1) / h * h);
    bool continuing = false;
    for (std::int32_t s = cs; s < ce;) {
        const std::int32_t e = std::min(ce, s + C);
        compute(m, s, e, continuing, dest, req.start, req.end);
        continuing = true;
        s = e;
    }
}

// Filters [a, b) by overlapped half steps and copies the part lying in the request to dest. Both
// ends must be multiples of h, and the last step also reads the half block starting at b.
void StreamFilterCache::compute(const ModeState& m, std::int32_t a, std::int32_t b, bool continuing, float* dest,
                                std::int32_t reqStart, std::int32_t reqEnd)
{
    const std::int32_t h = h_;
    const int v = m.valuesPerFrame;
    float* cache = m.cache->data();
    const std::int32_t a0 = a;
    float* halves[2] = {input_.data(), input_.data() + h};
    float* rightHalves[2] = {nullptr, nullptr};
    if (m.stereo) {
        rightHalves[0] = rightInput_.data();
        rightHalves[1] = rightInput_.data() + h;
    }
    auto readHalf = [&](int which, std::int32_t at) {
        if (!m.stereo) {
            source_->readFrames(halves[which], at, h, true, false);
            return;
        }
        source_->readFrames(stereoRead_.data(), at, h, false, false);
        for (int i = 0; i < h; ++i) {
            halves[which][i] = stereoRead_[static_cast<std::size_t>(2 * i)];
            rightHalves[which][i] = stereoRead_[static_cast<std::size_t>(2 * i + 1)];
        }
    };

    // The pending second half of the last block goes in front of the new output.
    if (!m.stereo) {
        // Must be worked out before current_ is reset below. Length plus base is where the
        // previous chunk's output ended and its pending half begins. In stereo that half stays in
        // leftAcc_ and rightAcc_ between calls, so nothing is moved.
        const std::int32_t pending = current_.end - current_.start + currentBase_;
        if (continuing)
            qdk::move_32f(cache + pending, cache, h);
        else
            qdk::zero_32f(cache, h);
    } else if (!continuing) {
        qdk::zero_32f(leftAcc_.data(), h);
        qdk::zero_32f(rightAcc_.data(), h);
    }

    int prev = 0;
    readHalf(prev, a);
    current_ = FrameRange(a, a);
    currentBase_ = 0;
    std::int32_t outPos = 0;
    while (a < b) {
        a += h;
        // The two input halves swap roles at each step, so every half block is read once per call
        // and not copied.
        const int cur = 1 - prev;
        readHalf(cur, a);
        if (!m.stereo) {
            // Output positions advance by h while a block spans 2h, so the second half written
            // here is the first half of the next step.
            filter_->processBlock(halves[prev], halves[cur], cache + outPos);
        } else {
            filter_->processBlock(halves[prev], halves[cur], leftAcc_.data());
            filter_->processBlock(rightHalves[prev], rightHalves[cur], rightAcc_.data());
            float* out = cache + static_cast<std::ptrdiff_t>(outPos) * 2;
            for (int i = 0; i < h; ++i) {
                out[2 * i] = leftAcc_[static_cast<std::size_t>(i)];
                out[2 * i + 1] = rightAcc_[static_cast<std::size_t>(i)];
            }
            // Carries the pending halves to the front for the next step, as stereo output cannot
            // overlap inside the interleaved cache.
            qdk::copy_32f(leftAcc_.data() + h, leftAcc_.data(), h);
            qdk::copy_32f(rightAcc_.data() + h, rightAcc_.data(), h);
            ++blocks_;
        }
        ++blocks_;
        current_.end += h;
        outPos += h;
        prev = cur;
    }
    // A fresh start inside the sound lacks the block before it: its first half step is only
    // half overlapped, so it is not kept as filtered sound.
    if (!continuing && a0 > 0 && current_.length() > h) {
        current_.start += h;
        currentBase_ = h;
    }
    const FrameRange part = FrameRange::intersection(current_, FrameRange(reqStart, reqEnd));
    if (!part.isEmpty())
        copyFromCache(m, dest + static_cast<std::ptrdiff_t>(part.start - reqStart) * v, part.start, part.length());
    (void)v;
}

// In stereo one gain applies to both samples of a frame, so the curve advances by frames. The
// curve must hold at least curvePosition + frames values.
void StreamFilterCache::applyFadeCurve(float* samples, int frames, int curvePosition, const FadeCurve& curve)
{
    if (!stereoApplies()) {
        PlaybackDataSource::applyFadeCurve(samples, frames, curvePosition, curve);
        return;
    }
    const float* gains = curve.curve.data() + curvePosition;
    for (int i = 0; i < frames; ++i) {
        samples[2 * i] *= gains[i];
        samples[2 * i + 1] *= gains[i];
    }
}

// valueCount counts floats, so 1024 values are 512 stereo frames. The position moves on by the
// full amount even past the end, and false reports that the end was reached. frameCount takes the
// mutex itself, after readFrames has released it.
bool StreamFilterCache::readForPlayback(float* buffer, int valueCount, int& position)
{
    const bool stereo = stereoApplies();
    const int frames = stereo ? valueCount / 2 : valueCount;
    readFrames(buffer, position, frames, !stereo, false);
    position += frames;
    return position < frameCount();
}
