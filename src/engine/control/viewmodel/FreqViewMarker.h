#pragma once
// The box on the time ruler that marks the stretch the frequency views show. It stands for the
// window's frequency-view input: its range is the input's shown columns in samples, and moving or
// resizing the box on the ruler asks the input for another range. GUI thread only.

#include "engine/store/database/TimeRulerMarker.h"

class FreqViewModelInput;

namespace TimeRulerMarkers {

class FreqViewMarker final : public TimeRulerMarker
{
public:
    // input is not owned and outlives the marker.
    explicit FreqViewMarker(FreqViewModelInput* input) : input(input) {}

    // With notify the (ordered) pair becomes the input's visible range and the first sample of
    // its first column is answered; without, the pair is only requested and its start answered.
    int setRange(const FrameRange& range, bool notify) override;
    void changed() override;
    // The shown columns in samples.
    FrameRange getRange() const override;
    // The requested columns in samples.
    FrameRange secondRange() const override;
    // Shows 2 × span samples around the frame on the display mode's grid.
    void centerOn(std::int32_t frame, std::int32_t span) override;

private:
    FreqViewModelInput* input;
};

} // namespace TimeRulerMarkers
