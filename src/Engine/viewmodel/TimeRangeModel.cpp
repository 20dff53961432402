#include "Engine/viewmodel/TimeRangeModel.h"

#include <algorithm>
#include <cmath>

TimeRangeModel::TimeRangeModel(FreqViewModelInput* in, TimeRangeModel* link) : input(in), linked(link)
{
    setDefaults();
}

void TimeRangeModel::setDefaults()
{
    range = FrameRange();
    maximumWidth = 0;
    width = 0;
    marginsFlag = false;
    wholeFramesFlag = true;
    thirdFlag = true;
    displayFlag = true;
    changeLevel = 0;
    mapping = LinearMapping();
}

void TimeRangeModel::assignRange(const TimeRangeModel& other, int w)
{
    range = other.range;
    width = w;
    changeLevel = 4;
}

void TimeRangeModel::copyFrom(const TimeRangeModel& other, int w, bool keepMarker)
{
    assignRange(other, w);
    cursorCopy = cursorFrame;
    if (keepMarker)
        previousMarkerPair = markerPair;
}

void TimeRangeModel::setVisibleWidth(int w, bool margins, bool wholeFrames)
{
    w = std::min(maximumWidth, w);
    if (margins)
        w -= leftMargin + rightMargin;
    w = std::max(w, 0);
    if (w == width && margins == marginsFlag && wholeFrames == wholeFramesFlag)
        return;
    lowerChangeLevel(0);
    width = w;
    marginsFlag = margins;
    wholeFramesFlag = wholeFrames;
}

void TimeRangeModel::lowerChangeLevel(int level)
{
    changeLevel = std::min(changeLevel, level);
}

bool TimeRangeModel::setRange(const FrameRange& r)
{
    if (r == range)
        return false;
    lowerChangeLevel(1);
    range = r;
    return true;
}

void TimeRangeModel::setSelection(const FrameRange& r)
{
    FrameRange s = r;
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
    lowerChangeLevel(3);
    if (input)
        input->invalidate(5);
    if (linked)
        linked->lowerChangeLevel(3);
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
