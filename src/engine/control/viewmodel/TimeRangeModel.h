#pragma once
// The session window's time range: which frames the views show, how wide the views are and how
// strongly this changed since the views were last brought up to date (0 geometry changed, 1 the
// range moved, 4 nothing pending; changes only ever lower it). GUI thread.

#include "engine/signal/dsp/FrameRange.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"

#include <cstdint>

class FreqViewModelInput;
class TimeRulerMarker;

// The leading part of a time-range record: the range, the view widths, the flags, the change
// level and the frame-to-pixel mapping. A linked record is only read and written through these.
struct ViewParameterBlock
{
    // Range and widths 0, flags 0, 1, 1, 1, change level 0, the identity mapping.
    void setDefaults();

    FrameRange range;
    std::int32_t maximumWidth = 0;
    std::int32_t width = 0;
    bool marginsFlag = false;
    bool wholeFramesFlag = true;
    bool thirdFlag = true;
    bool displayFlag = true;
    TimeChangeLevel changeLevel = TimeChangeLevel::GeometryChanged;
    LinearMapping mapping;
};

class TimeRangeModel : public ViewParameterBlock
{
public:
    // input and linked are not owned and may be null.
    explicit TimeRangeModel(FreqViewModelInput* input = nullptr, TimeRangeModel* linked = nullptr);

    void assignRange(const TimeRangeModel& other, int width);
    void copyFrom(const TimeRangeModel& other, int width, bool keepMarker);
    void setVisibleWidth(int width, bool margins, bool wholeFrames);
    void markHandled() { changeLevel = TimeChangeLevel::Committed; }
    void lowerChangeLevel(TimeChangeLevel level);
    bool setRange(const FrameRange& r);
    void setSelection(const FrameRange& r);
    void setCursor(std::int32_t frame);
    void setSampleRate(double rate);
    // Marks the pair on the time ruler and, for kinds -2, -1, 1 and 2, moves the frequency views so
    // that its left (negative kinds) or right edge stays in view with margin frames to spare.
    void setMarkerPair(const FrameRange& pair, int kind, int margin);
    // Each recording tick: the frequency views learn the new length, the visible range grows
    // ahead of the recording and (moveCursor) the cursor follows it.
    void followRecording(std::int32_t frames, bool moveCursor, std::int32_t cursorOverride);
    // Fits the visible range to the frequency views' requested columns; true when it changed.
    bool clampToRequested();
    // The view margins for a screen scale factor: 12 × s on the left, 2 × s on the right.
    void setScreenScale(double s);
    // The frequency views show the marker pair (when it is not empty) and hold still there; true
    // when they have a change to show.
    bool zoomToMarkerPair();
    // The frequency views hold their range, or follow the cursor and the play position again.
    void freezeFrequencyView();
    void synchronizeFrequencyView();

    FrameRange previousMarkerPair;
    FrameRange markerPair;
    double secondsPerFrame = 0.1;
    // Kept with the record's fields; nothing reads it.
    bool reservedFlag = true;
    std::int32_t cursorFrame = -1;
    std::int32_t cursorCopy = -1;
    double fixedTimelineLength = 0.0;
    std::int32_t leftMargin = 12;
    std::int32_t rightMargin = 2;
    FreqViewModelInput* input = nullptr;
    TimeRangeModel* linked = nullptr;
    // Set while a recording is in progress.
    bool recording = false;
    // Set while the time ruler's range box is moved or resized.
    bool rangeDragging = false;
    // The box on the time ruler that marks the frequency views' range (not owned; may be null).
    TimeRulerMarker* rangeMarker = nullptr;
};
