#pragma once
// The session window's time range: which frames the views show, how wide the views are and how
// strongly this changed since the views were last brought up to date (0 geometry changed, 1 the
// range moved, 4 nothing pending; changes only ever lower it). GUI thread.

#include "Engine/dsp/FrameRange.h"
#include "Engine/viewmodel/FreqViewModelInput.h"

#include <cstdint>

class FreqViewModelInput;

class TimeRangeModel
{
public:
    // input and linked are not owned and may be null.
    explicit TimeRangeModel(FreqViewModelInput* input = nullptr, TimeRangeModel* linked = nullptr);

    void setDefaults();
    void assignRange(const TimeRangeModel& other, int width);
    void copyFrom(const TimeRangeModel& other, int width, bool keepMarker);
    void setVisibleWidth(int width, bool margins, bool wholeFrames);
    void markHandled() { changeLevel = 4; }
    void lowerChangeLevel(int level);
    bool setRange(const FrameRange& r);
    void setSelection(const FrameRange& r);
    void setCursor(std::int32_t frame);
    void setSampleRate(double rate);
    // The view margins for a screen scale factor: 12 × s on the left, 2 × s on the right.
    void setScreenScale(double s);

    FrameRange range;
    std::int32_t maximumWidth = 0;
    std::int32_t width = 0;
    bool marginsFlag = false;
    bool wholeFramesFlag = true;
    bool thirdFlag = true;
    bool displayFlag = true;
    std::int32_t changeLevel = 0;
    LinearMapping mapping;
    FrameRange previousMarkerPair;
    FrameRange markerPair;
    double secondsPerFrame = 0.1;
    bool flag = true;
    std::int32_t cursorFrame = -1;
    std::int32_t cursorCopy = -1;
    double fixedTimelineLength = 0.0;
    std::int32_t leftMargin = 12;
    std::int32_t rightMargin = 2;
    FreqViewModelInput* input = nullptr;
    TimeRangeModel* linked = nullptr;
};
