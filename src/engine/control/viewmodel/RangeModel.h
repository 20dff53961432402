#pragma once
// Which columns of a scrolling, growing view must be computed again after a change: the part of
// the old range still shown, how far the range scrolled, at most two ranges of new columns, and
// where the first shown column sits in the owner's circular column buffer.
//
// Not locked: the owning model runs its update on one thread at a time.

#include "engine/signal/dsp/FrameRange.h"

#include <cstdint>

class RangeModel
{
public:
    RangeModel() = default;
    virtual ~RangeModel() = default;
    // Clears the pending update state (flags off, overlap, delta and update ranges empty); the
    // ring position is kept.
    virtual void reset();

    // Called after the subclass stored the new current, limit and filled ranges.
    void computeUpdate(const FrameRange& previousCurrent, const FrameRange& previousFilled, bool full);
    // Everything must be recomputed.
    void invalidateAll();
    // Update range 0 or 1; with the whole-range flag, range 0 is everything visible.
    FrameRange updateRange(int index) const;
    // current ∩ limit.
    FrameRange visibleRange() const { return FrameRange::intersection(currentRange, limitRange); }
    // Slot of the circular buffer that holds column c of the current range (0 without a ring).
    int ringSlot(std::int32_t column) const;

    FrameRange currentRange;
    FrameRange limitRange;
    FrameRange filledRange;
    FrameRange overlapRange;
    std::int32_t previousStart = 0;
    std::int32_t scrollDelta = 0;
    FrameRange updateRanges[2];
    std::int32_t ringSize = 0;
    std::int32_t ringPosition = 0;
    bool fullUpdate = true;
    bool wholeRange = true;

    // The comparison of an old range with a new one: the part of the new range still covered by
    // the old one, delta = old start - new start, and the new parts (a lone right part comes
    // first).
    static void compareRanges(const FrameRange& oldRange, const FrameRange& newRange, FrameRange& overlap,
                              std::int32_t& delta, FrameRange& first, FrameRange& second);
};

// Frames to pixels of a waveform view.
struct FrameToPixel
{
    double pixelOffset = 0.5;
    double scale = 1.0;  // pixels per frame
    double origin = 0.5;

    // round((frame - origin) * scale + pixelOffset), halves away from zero; below 1 gives 0.
    int toPixel(double frame) const;
};
