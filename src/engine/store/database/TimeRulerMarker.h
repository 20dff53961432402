// Base of the markers shown on the time ruler: file markers and the frequency view's range
// marker. Holds only the rectangle the time ruler view lays the marker out in.
#pragma once

#include "engine/signal/dsp/FrameRange.h"

#include <cstdint>

class TimeRulerMarker
{
public:
    struct ScreenRect
    {
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::int32_t right = 0;
        std::int32_t bottom = 0;

        friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
    };

    TimeRulerMarker() = default;
    virtual ~TimeRulerMarker() = default;

    // With notify the range is committed to what the marker stands for; answers a frame.
    virtual int setRange(const FrameRange& range, bool notify) = 0;
    // The marker's range was changed by the user.
    virtual void changed() = 0;
    virtual FrameRange getRange() const = 0;
    // A second range the marker tracks (the requested one while a change is pending).
    virtual FrameRange secondRange() const = 0;
    virtual void centerOn(std::int32_t frame, std::int32_t span) = 0;

    void setVerticalExtent(std::int32_t top, std::int32_t bottom)
    {
        screenRect.top = top;
        screenRect.bottom = bottom;
    }

    ScreenRect screenRect;

protected:
    TimeRulerMarker(const TimeRulerMarker&) = default;
    TimeRulerMarker& operator=(const TimeRulerMarker&) = default;
};
