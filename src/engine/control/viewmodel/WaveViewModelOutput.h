#pragma once
// The waveform view's model: per pixel column the minimum, maximum, RMS and level of the frames
// it covers (from the waveform summary), or the raw samples when zoomed in far. A range model, so
// scrolling computes only the new columns into a ring of columns. GUI thread only.
//
// Memory: one 24-byte column per pixel column of the widest view (capped at kMaxColumns) and, in
// sample mode, at most 12 frames per column of raw samples.

#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/viewmodel/RangeModel.h"
#include "engine/control/viewmodel/WaveViewData.h"

#include <cstdint>
#include <vector>

class TimeRangeModel;

class WaveViewModelOutput : public RangeModel
{
public:
    static constexpr std::int32_t kMaxColumns = 1 << 16;

    explicit WaveViewModelOutput(WaveViewData* waveData);

    // recordedFrames: the recording's frame count while recording, else negative.
    void update(const TimeRangeModel& timeRange, std::int32_t recordedFrames);
    void clearColumns();
    void computeColumns();
    void updateFromSession(const TimeRangeModel& timeRange, double extra, bool sessionFlag,
                           std::int32_t recordedFrames);
    void markHandled();
    // The frame ranges to redraw after the time range's marker pair moved.
    static void redrawRanges(const TimeRangeModel& timeRange, FrameRange out[2]);

    WaveViewData* waveData;
    std::int32_t columnCount = 1;
    bool spareFlag = true;
    bool displayFlag = true;
    bool marginsFlag = false;
    std::vector<SummaryColumn> columns;
    bool summaryMode = true;
    std::vector<float> samples;
    double framesPerColumn = 1.0;
    FrameRange visible;
    double frameSpan = 1.0;
    double centreFrame = 0.5;
    double pixelsPerFrame = 1.0;
    double framesPerPixel = 1.0;
    double centrePixel = 0.5;
    double secondsPerFrame = 0.1;
    std::int32_t cursorFrame = -1;
    FrameRange selection;
    double extraValue = 0.0;
    TimeChangeLevel changeLevel = TimeChangeLevel::RangeMoved;
    bool sessionFlag = false;
};
