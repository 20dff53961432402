/*
 * Keeps a time view's frame range, widths, cursor and marker pair, and passes changes on to the
 * frequency views' input and to a linked model. The setters for range, width, cursor and marker
 * pair return early when nothing changes and otherwise lower changeLevel, which stays low until
 * markHandled or assignRange sets it to Committed. A linked model only has its level lowered; its
 * own range and cursor stay as they are. The input counts in columns, so its positions are
 * multiplied by hopSize to get frames.
 */
#include "engine/control/viewmodel/TimeRangeModel.h"

#include "engine/control/facade/UpdateLevels.h"

#include <algorithm>
#include <climits>
#include <cmath>

TimeRangeModel::TimeRangeModel(FreqViewModelInput* in, TimeRangeModel* link) : input(in), linked(link)
{
    setDefaults();
}

// Resets the block's own fields only; cursor, marker pairs, margins and the two pointers of a
// TimeRangeModel keep their values.
void ViewParameterBlock::setDefaults()
{
    range = FrameRange();
    maximumWidth = 0;
    width = 0;
    marginsFlag = false;
    wholeFramesFlag = true;
    thirdFlag = true;
    displayFlag = true;
    changeLevel = TimeChangeLevel::GeometryChanged;
    mapping = LinearMapping();
}

// Sets the level outright instead of lowering it, so a change still pending here is dropped.
void TimeRangeModel::assignRange(const TimeRangeModel& other, int w)
{
    range = other.range;
    width = w;
    changeLevel = TimeChangeLevel::Committed;
}

void TimeRangeModel::copyFrom(const TimeRangeModel& other, int w, bool keepMarker)
{
    assignRange(other, w);
    // The copy is taken from this model's own cursor, not from the other's.
    cursorCopy = cursorFrame;
    if (keepMarker)
        previousMarkerPair = markerPair;
}

void TimeRangeModel::setVisibleWidth(int w, bool margins, bool wholeFrames)
{
    // The limit applies before the margins come off: with a maximum of 800, a request for 1000 and
    // margins of 12 and 2, the width becomes 786.
    w = std::min(maximumWidth, w);
    if (margins)
        w -= leftMargin + rightMargin;
    w = std::max(w, 0);
    if (w == width && margins == marginsFlag && wholeFrames == wholeFramesFlag)
        return;
    lowerChangeLevel(TimeChangeLevel::GeometryChanged);
    width = w;
    marginsFlag = margins;
    wholeFramesFlag = wholeFrames;
}

void TimeRangeModel::lowerChangeLevel(TimeChangeLevel level)
{
    // Smaller means stronger, so a weak change that follows a strong one cannot hide it.
    changeLevel = std::min(changeLevel, level);
}

bool TimeRangeModel::setRange(const FrameRange& r)
{
    if (r == range)
        return false;
    lowerChangeLevel(TimeChangeLevel::RangeMoved);
    range = r;
    return true;
}

void TimeRangeModel::setSelection(const FrameRange& r)
{
    FrameRange s = r;
    // A fixed timeline overrides the requested range: 10 s at 48000 frames per second always gives
    // 0 to 480000. Otherwise a negative start is moved to 0 with the length kept, so -100 to 900
    // becomes 0 to 1000.
    if (fixedTimelineLength > 0.0 && secondsPerFrame > 0.0)
        s = FrameRange(0, static_cast<std::int32_t>(std::round(fixedTimelineLength / secondsPerFrame)));
    else if (s.start < 0)
        s = FrameRange(0, s.end - s.start);
    setRange(s);
}

void TimeRangeModel::setCursor(std::int32_t frame)
{
    if (frame == cursorFrame)
        return;
    cursorFrame = frame;
    lowerChangeLevel(TimeChangeLevel::Adjusted);
    if (input)
        input->invalidate(FreqViewChangeLevel::CursorMoved);
    if (linked)
        linked->lowerChangeLevel(TimeChangeLevel::Adjusted);
}

void TimeRangeModel::setSampleRate(double rate)
{
    if (rate <= 0.0)
        return;
    secondsPerFrame = 1.0 / rate;
    if (input)
        input->secondsPerSample = secondsPerFrame;
}

void TimeRangeModel::setScreenScale(double s)
{
    leftMargin = static_cast<std::int32_t>(12.0 * s);
    rightMargin = static_cast<std::int32_t>(2.0 * s);
}

void TimeRangeModel::setMarkerPair(const FrameRange& pair, int kind, int margin)
{
    // An unchanged pair ends here whatever the kind, so repeating a call does not scroll the views
    // again.
    if (pair == markerPair)
        return;
    markerPair = pair;
    if (input) {
        input->selection = pair;
        input->invalidate(FreqViewChangeLevel::SelectionChanged);
    }
    if (linked)
        linked->lowerChangeLevel(TimeChangeLevel::RangeMoved);
    lowerChangeLevel(TimeChangeLevel::RangeMoved);
    if (kind == 0 || !input)
        return;
    const std::int32_t hop = input->hopSize;
    const std::int32_t d = input->shownColumns.start * hop;
    const std::int32_t e = input->shownColumns.end * hop;
    const std::int32_t w = e - d;
    FrameRange r;
    switch (kind) {
    // Puts the pair's left edge margin frames after the view's start, or nearer if that would
    // begin before frame 0.
    case -2: {
        const std::int32_t start = std::max(0, pair.start - margin);
        r = FrameRange(start, start + w);
        break;
    }
    // Puts the left edge margin frames before the view's end. A view of 1000 to 5000 with the edge
    // at 8000 and a margin of 200 moves to 4200 to 8200.
    case -1: {
        const std::int32_t start = std::max(0, margin + d + pair.start - e);
        r = FrameRange(start, start + w);
        break;
    }
    case 1: {
        const std::int32_t end = margin + pair.end;
        r = FrameRange(end - w, end);
        break;
    }
    // Moves the view only when the right edge lies less than margin after its start: start 5000,
    // edge 4500 and margin 200 give x = -700 and a new start of 4300.
    case 2: {
        const std::int32_t x = pair.end - d - margin;
        r = x < 0 ? FrameRange(d + x, e + x) : FrameRange(d, e);
        break;
    }
    default:
        return;
    }
    input->requestSampleRange(r);
}

bool TimeRangeModel::clampToRequested()
{
    if (!input)
        return false;
    const std::int32_t hop = input->hopSize;
    const std::int32_t b = input->requestedColumns.start * hop;
    const std::int32_t c = input->requestedColumns.end * hop;
    FrameRange r = range;
    if (fixedTimelineLength > 0.0 && secondsPerFrame > 0.0) {
        r = FrameRange(0, static_cast<std::int32_t>(std::round(fixedTimelineLength / secondsPerFrame)));
    } else {
        const std::int32_t f = range.length();
        if (c - b >= f)
            r = FrameRange(b, c);
        else if (b < range.start)
            r = FrameRange(b, b + f);
        else if (range.end > c)
            r = c - f < 0 ? FrameRange(0, f) : FrameRange(c - f, c);
    }
    const bool changed = setRange(r);
    // A change left pending by an earlier call also answers true, even if the range stayed the
    // same now.
    return changed || changeLevel < TimeChangeLevel::DisplayChanged;
}

void TimeRangeModel::followRecording(std::int32_t frames, bool moveCursor, std::int32_t cursorOverride)
{
    if (input) {
        input->setFileLength(frames);
        const std::int32_t hop = input->hopSize;
        // The products are 64-bit because columns times hop can exceed 32 bits in a long
        // recording; the result is capped at INT32_MAX below.
        const std::int64_t e = static_cast<std::int64_t>(input->fileColumns) * hop - 1;
        const std::int32_t f = range.end;
        const std::int64_t h = static_cast<std::int64_t>(hop) * input->requestedColumns.end;
        if (e + 1 >= f || f < h) {
            std::int64_t end;
            // Growing by a view width or a fifth, whichever is more, keeps the range from changing
            // at each tick. With hop 256, width 1000 and an end of 480000 the new end is at least
            // 736000.
            if (fixedTimelineLength > 0.0 && secondsPerFrame > 0.0)
                end = std::llround(fixedTimelineLength / secondsPerFrame);
            else
                end = std::max({h, static_cast<std::int64_t>(f) + static_cast<std::int64_t>(hop) * input->width,
                                static_cast<std::int64_t>(std::llround(f * 1.2))});
            setRange(FrameRange(0, static_cast<std::int32_t>(std::min<std::int64_t>(end, INT32_MAX))));
        }
    }
    if (moveCursor) {
        // An override of 0 means none, and the cursor then goes to the recorded length.
        const std::int32_t target = cursorOverride != 0 ? cursorOverride : frames;
        if (target != cursorFrame) {
            cursorFrame = target;
            lowerChangeLevel(TimeChangeLevel::Adjusted);
            if (input)
                input->invalidate(FreqViewChangeLevel::CursorMoved);
            if (linked)
                linked->lowerChangeLevel(TimeChangeLevel::Adjusted);
        }
    }
    if (linked)
        linked->lowerChangeLevel(TimeChangeLevel::RangeMoved);
    lowerChangeLevel(TimeChangeLevel::RangeMoved);
}

bool TimeRangeModel::zoomToMarkerPair()
{
    if (!input)
        return false;
    if (!markerPair.isEmpty()) {
        input->setVisibleRange(markerPair);
        input->freezeRange();
    }
    return input->changeLevel < FreqViewChangeLevel::NothingPending;
}

void TimeRangeModel::freezeFrequencyView()
{
    if (input)
        input->freezeRange();
}

void TimeRangeModel::synchronizeFrequencyView()
{
    if (input)
        input->synchronizeReticule();
}
