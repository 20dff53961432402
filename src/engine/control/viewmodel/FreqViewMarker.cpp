/*
 * Translates between sample positions on the ruler and the input's columns, which count hops.
 * Reading multiplies columns by the hop size; moving goes through the input, which turns samples
 * back into requested columns. Without an input, ranges are default ones and moves have no effect.
 */
#include "engine/control/viewmodel/FreqViewMarker.h"

#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"

#include <algorithm>
#include <cmath>

namespace TimeRulerMarkers {

int FreqViewMarker::setRange(const FrameRange& range, bool notify)
{
    if (!input)
        return range.start;
    if (!notify) {
        input->requestSampleRange(range);
        return range.start;
    }
    return input->setVisibleRange(FrameRange(std::min(range.start, range.end), std::max(range.start, range.end)));
}

void FreqViewMarker::changed()
{
    if (input)
        input->invalidate(FreqViewChangeLevel::RangeChanged);
}

FrameRange FreqViewMarker::getRange() const
{
    if (!input)
        return FrameRange();
    return FrameRange(input->hopSize * input->shownColumns.start, input->hopSize * input->shownColumns.end);
}

FrameRange FreqViewMarker::secondRange() const
{
    if (!input)
        return FrameRange();
    return FrameRange(input->hopSize * input->requestedColumns.start, input->hopSize * input->requestedColumns.end);
}

void FreqViewMarker::centerOn(std::int32_t frame, std::int32_t span)
{
    if (!input)
        return;
    // fitSpan() fills both with the fitted span in samples and its hop. The hop is stored and read
    // back before the start is rounded, so the start lies on the new grid: frame 10000, width 4096
    // and hop 512 give column 16, sample 8192.
    int width = 0;
    int hop = input->hopSize;
    input->fitSpan(2 * span, width, hop);
    input->setHopSize(std::max(hop, 1));
    hop = std::max(input->hopSize, 1);
    const int start = static_cast<int>(std::lround(static_cast<double>(frame - width / 2) / hop)) * hop;
    input->requestSampleRange(FrameRange(start, start + width));
}

} // namespace TimeRulerMarkers
