#include "views/document/PitchCacheVibratoTrack.h"

#include "engine/signal/pitch/PitchCache.h"

#include <algorithm>

namespace PitchCacheVibratoTrackDetail {

// The first n slice positions to frames through the cache's grid (the inverse of its slice
// mapping).
void toFrames(const std::vector<double>& slices, size_t n, double hop, double halfWindow, std::vector<double>& frames)
{
    frames.resize(n);
    std::transform(slices.begin(), slices.begin() + std::ptrdiff_t(n), frames.begin(),
                   [hop, halfWindow](double s) { return s * hop - halfWindow; });
}

} // namespace PitchCacheVibratoTrackDetail

const VibratoTrack* PitchCacheVibratoTrack::update(PitchCache* cache)
{
    if (!cache || cache->hopFrames() < 1)
        return nullptr;
    const PitchCurveProcessor& p = cache->curveProcessor();
    const double hop = cache->hopFrames();
    // The integer half of the window, as the cache's own frame conversions use it.
    const double halfWindow = cache->frameLengthFrames() / 2;
    // The processor keeps one rate and one extent per cycle time; a list cut short by a running
    // analysis would pair values with the wrong times, so only the common length is used.
    const size_t n = std::min({p.cycleTimes.size(), p.rates.size(), p.extents.size()});
    PitchCacheVibratoTrackDetail::toFrames(p.cycleTimes, n, hop, halfWindow, track_.positions);
    track_.rates.assign(p.rates.begin(), p.rates.begin() + std::ptrdiff_t(n));
    track_.extents.assign(p.extents.begin(), p.extents.begin() + std::ptrdiff_t(n));
    PitchCacheVibratoTrackDetail::toFrames(p.crossings, p.crossings.size(), hop, halfWindow, track_.cyclePositions);
    return &track_;
}

FrameRange PitchCacheVibratoTrack::currentCycle(const PitchCache* cache)
{
    if (!cache || cache->hopFrames() < 1)
        return FrameRange();
    const PitchCurveProcessor& p = cache->curveProcessor();
    if (!(p.highlight[1] > p.highlight[0]))
        return FrameRange();
    int range[2] = {0, 0};
    cache->processedSpanFrames(range);
    return FrameRange(range[0], range[1]);
}
