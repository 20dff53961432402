/*
 * Decides which columns of a moving or growing view need computing again and where its first
 * column lies in a circular buffer. computeUpdate compares the ranges before and after a change
 * through compareRanges, turns the ring by the scrolled distance and clips the result to the
 * current and limit ranges; updateRange and ringSlot then read that state. invalidateAll asks for
 * a full pass and reset ends the request. A small conversion from frames to pixels stands apart.
 */
#include "engine/control/viewmodel/RangeModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

void RangeModel::reset()
{
    // While this is set, a model that passes the flag on to computeUpdate computes everything
    // again. The ring position stays, because the columns already computed keep their slots.
    fullUpdate = false;
    wholeRange = false;
    overlapRange = FrameRange();
    scrollDelta = 0;
    updateRanges[0] = FrameRange();
    updateRanges[1] = FrameRange();
}

void RangeModel::compareRanges(const FrameRange& oldRange, const FrameRange& newRange, FrameRange& overlap,
                               std::int32_t& delta, FrameRange& first, FrameRange& second)
{
    const FrameRange o(std::max(oldRange.start, newRange.start), std::min(oldRange.end, newRange.end));
    first = FrameRange();
    second = FrameRange();
    if (o.isEmpty()) {
        overlap = FrameRange();
        delta = 0;
        first = newRange;
        return;
    }
    overlap = o;
    // Negative when the view moves right: from [0, 100) to [20, 120) the overlap is [20, 100),
    // delta is -20 and first is [100, 120). Growth on both sides, [20, 80) to [0, 100), fills
    // first with [0, 20) and second with [80, 100).
    delta = oldRange.start - newRange.start;
    if (newRange.start < o.start)
        first = FrameRange(newRange.start, o.start);
    if (o.end < newRange.end)
        second = FrameRange(o.end, newRange.end);
    if (first.isEmpty() && !second.isEmpty()) {
        first = second;
        second = FrameRange();
    }
}

void RangeModel::computeUpdate(const FrameRange& previousCurrent, const FrameRange& previousFilled, bool full)
{
    int n = 0;
    if (full) {
        overlapRange = FrameRange();
        scrollDelta = 0;
        updateRanges[0] = currentRange;
        updateRanges[1] = FrameRange();
        ringPosition = 0;
        n = 1;
    } else {
        overlapRange = FrameRange();
        scrollDelta = 0;
        updateRanges[0] = FrameRange();
        updateRanges[1] = FrameRange();
        previousStart = previousCurrent.start;
        if (!(currentRange == previousCurrent)) {
            FrameRange unusedSecond;
            compareRanges(previousCurrent, currentRange, overlapRange, scrollDelta, updateRanges[0], unusedSecond);
            if (!updateRanges[0].isEmpty())
                n = 1;
            // Nothing of the old range is shown any more: every column is new, so the ring
            // starts again at slot 0.
            if (overlapRange.isEmpty())
                ringPosition = 0;
        }
        if (!(filledRange == previousFilled)) {
            if (filledRange.end < previousFilled.end) {
                const std::int32_t a = std::min(previousFilled.end, limitRange.end);
                const std::int32_t b = std::max(previousFilled.end, limitRange.end);
                updateRanges[n] = FrameRange(a, b);
                ++n;
            } else if (n == 0) {
                compareRanges(previousFilled, filledRange, overlapRange, scrollDelta, updateRanges[0],
                              updateRanges[1]);
                n = 2;
            } else {
                // Scratch outputs protect the overlap and delta of the scroll found above, which
                // the ring step below still needs.
                FrameRange scratchOverlap, scratchSecond;
                std::int32_t scratchDelta = 0;
                compareRanges(previousFilled, filledRange, scratchOverlap, scratchDelta, updateRanges[1],
                              scratchSecond);
                n = 2;
            }
        }
        if (!overlapRange.isEmpty() && scrollDelta != 0 && ringSize > 0) {
            if (std::abs(scrollDelta) >= ringSize) {
                ringPosition = 0;
            } else {
                // Moves the first column's slot by the scrolled distance, so that kept columns
                // stay where they are. With 100 slots, position 95 and delta -10 it becomes 105 %
                // 100 = 5; scrolling back by 10 gives -5, which wraps to 95.
                std::int32_t p = (ringPosition - scrollDelta) % ringSize;
                if (p < 0)
                    p += ringSize;
                ringPosition = p;
            }
        }
    }

    for (int i = 0; i < n; ++i)
        updateRanges[i] = FrameRange::intersection(updateRanges[i], currentRange);
    n = normaliseRanges(updateRanges, n);
    for (int i = n; i < 2; ++i)
        updateRanges[i] = FrameRange();
    for (FrameRange& r : updateRanges)
        r = FrameRange::intersection(r, limitRange);
}

void RangeModel::invalidateAll()
{
    fullUpdate = true;
    overlapRange = FrameRange();
    updateRanges[0] = currentRange;
    scrollDelta = 0;
    updateRanges[1] = FrameRange();
}

FrameRange RangeModel::updateRange(int index) const
{
    if (index == 0 && wholeRange)
        return visibleRange();
    if (index < 0 || index > 1)
        return FrameRange();
    return updateRanges[index];
}

int RangeModel::ringSlot(std::int32_t column) const
{
    if (ringSize <= 0)
        return 0;
    // With 100 slots, position 5 and start 10, column 109 gives 104 % 100 = slot 4. A column far
    // enough before the start gives a negative remainder, which is wrapped below.
    std::int64_t s = (static_cast<std::int64_t>(ringPosition) + column - currentRange.start) % ringSize;
    if (s < 0)
        s += ringSize;
    return static_cast<int>(s);
}

int FrameToPixel::toPixel(double frame) const
{
    const double p = std::round((frame - origin) * scale + pixelOffset);
    return p < 1.0 ? 0 : static_cast<int>(p);
}
