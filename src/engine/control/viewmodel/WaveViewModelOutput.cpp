/*
 * Turns a time range into a grid of pixel columns and fills it from the waveform summary or from
 * raw samples. update() derives the frames per column and the column ranges, and computeColumns()
 * then reads the data for them, so the geometry has to be updated first. Change levels are merged
 * by keeping the lower one, which stands until markHandled() resets it.
 */
#include "engine/control/viewmodel/WaveViewModelOutput.h"

#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/viewmodel/TimeRangeModel.h"

#include <algorithm>
#include <cmath>

WaveViewModelOutput::WaveViewModelOutput(WaveViewData* data) : waveData(data) {}

void WaveViewModelOutput::update(const TimeRangeModel& tr, std::int32_t recordedFrames)
{
    displayFlag = tr.displayFlag;
    const std::int32_t width = std::clamp(tr.maximumWidth, 0, kMaxColumns);
    if (static_cast<std::size_t>(width) != columns.size()) {
        columns.assign(static_cast<std::size_t>(width), SummaryColumn());
        ringSize = width;
        ringPosition = 0;
        wholeRange = true;
        invalidateAll();
    }
    if (tr.marginsFlag != marginsFlag) {
        wholeRange = true;
        invalidateAll();
        marginsFlag = tr.marginsFlag;
    }
    const FrameRange previousCurrent = currentRange;
    const FrameRange previousFilled = filledRange;
    const double previousFramesPerColumn = framesPerColumn;
    const std::int32_t previousColumns = columnCount;
    double h = tr.width >= 1 ? static_cast<double>(tr.range.end - tr.range.start) / tr.width : 0.0;
    // Above 12 frames per column the summary is used and the value is rounded up to whole frames:
    // 6250 frames over 500 pixels give 12.5, hence 13, and columnCount becomes 480.
    summaryMode = h > 12.0;
    if (tr.wholeFramesFlag || summaryMode)
        h = std::ceil(h);
    framesPerColumn = h;
    // The negated test catches NaN as well, and returning here keeps the divisions below from
    // dividing by zero.
    if (!(h > 0.0)) {
        currentRange = limitRange = filledRange = FrameRange();
        visible = FrameRange();
        return;
    }
    // Columns are counted from frame 0, not from the left edge, so scrolling keeps the same column
    // boundaries. At 256 frames per column a range starting at frame 1000 begins with column 3, at
    // frame 768.
    const std::int32_t first = static_cast<std::int32_t>(std::trunc(tr.range.start / h));
    columnCount = static_cast<std::int32_t>(std::trunc((tr.range.end - tr.range.start) / h));
    currentRange = FrameRange(first, first + columnCount);
    limitRange = FrameRange(0, static_cast<std::int32_t>(std::trunc(waveData->frameCount / h)));
    wholeRange = tr.changeLevel <= TimeChangeLevel::GeometryChanged;
    const bool full = tr.changeLevel <= TimeChangeLevel::GeometryChanged || h != std::trunc(previousFramesPerColumn) || columnCount != previousColumns;
    // While recording, only fully covered columns count as filled: 1000 frames at 256 per column
    // give 3.
    if (recordedFrames >= 0)
        filledRange = FrameRange(0, static_cast<std::int32_t>(std::trunc(recordedFrames / h)));
    else
        filledRange = limitRange;
    computeUpdate(previousCurrent, previousFilled, full);
    visible = visibleRange();

    const double m = tr.marginsFlag ? tr.leftMargin : 0.0;
    const double n = columnCount;
    // Taken from the column grid rather than tr.range, so that pixel conversions match the
    // columns.
    const double firstFrame = std::round(currentRange.start * h);
    const double lastFrame = std::round(currentRange.end * h);
    frameSpan = lastFrame - firstFrame;
    centreFrame = (firstFrame + lastFrame) / 2.0;
    centrePixel = (m + (m + n)) / 2.0;
    pixelsPerFrame = frameSpan != 0.0 ? n / frameSpan : 0.0;
    framesPerPixel = n != 0.0 ? frameSpan / n : 0.0;
}

void WaveViewModelOutput::clearColumns()
{
    std::fill(columns.begin(), columns.end(), SummaryColumn());
    wholeRange = true;
    invalidateAll();
}

void WaveViewModelOutput::computeColumns()
{
    if (!waveData || waveData->frameCount <= 0 || columnCount == 0 || !(framesPerColumn > 0.0))
        return;
    if (summaryMode) {
        for (int i = 0; i < 2; ++i) {
            const FrameRange r = updateRange(i);
            if (!r.isEmpty())
                waveData->summaryColumns(framesPerColumn, r, currentRange.start, columns.data(), ringPosition, ringSize);
        }
        return;
    }
    // Sample mode reads the whole current range each time, not just the stale columns.
    waveData->rawSamples(FrameRange(static_cast<std::int32_t>(std::round(currentRange.start * framesPerColumn)),
                                    static_cast<std::int32_t>(std::round(currentRange.end * framesPerColumn))),
                         samples);
}

void WaveViewModelOutput::updateFromSession(const TimeRangeModel& tr, double extra, bool flag,
                                            std::int32_t recordedFrames)
{
    secondsPerFrame = tr.secondsPerFrame;
    cursorFrame = tr.cursorFrame;
    selection = tr.markerPair;
    extraValue = extra;
    if (flag != sessionFlag) {
        changeLevel = std::min(changeLevel, TimeChangeLevel::GeometryChanged);
        sessionFlag = flag;
    }
    update(tr, recordedFrames);
    if (!updateRange(0).isEmpty())
        changeLevel = std::min(changeLevel, TimeChangeLevel::RangeMoved);
    changeLevel = std::min(changeLevel, tr.changeLevel);
}

void WaveViewModelOutput::markHandled()
{
    changeLevel = TimeChangeLevel::Committed;
    reset();
}

// When the old and new pairs overlap, only the strips between their edges change: 100 to 200
// becoming 120 to 250 gives 100 to 120 and 200 to 250. Disjoint pairs are both returned whole.
void WaveViewModelOutput::redrawRanges(const TimeRangeModel& tr, FrameRange out[2])
{
    const FrameRange& a = tr.previousMarkerPair;
    const FrameRange& b = tr.markerPair;
    out[0] = out[1] = FrameRange();
    if (!FrameRange::intersection(a, b).isEmpty()) {
        out[0] = FrameRange(std::min(a.start, b.start), std::max(a.start, b.start));
        out[1] = FrameRange(std::min(a.end, b.end), std::max(a.end, b.end));
    } else {
        out[0] = a;
        out[1] = b;
    }
    // A lone range is moved to out[0], so an empty out[0] means there is nothing to redraw.
    if (out[0].isEmpty()) {
        out[0] = out[1];
        out[1] = FrameRange();
    }
}
