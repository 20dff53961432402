// The read side of a recording's pitch track, used by views, read-outs and the spectrum averages.
#pragma once

class PitchDataSource
{
public:
    virtual ~PitchDataSource() = default;
    // The interpolated pitch (Hz, 0 = none) at a frame. Any thread; takes the track's read lock.
    virtual double pitchAt(int frame) = 0;
    // The pitch of the slice containing the frame, without interpolation. Any thread, read lock.
    virtual double slicePitchAt(int frame) = 0;
    // Samples the pitch estimator reads per estimate.
    virtual int pitchWindowLength() = 0;
};
