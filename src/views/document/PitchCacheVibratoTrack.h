#pragma once
// The pitch cache's vibrato analysis as the vibrato panes draw it. The analysis counts in pitch
// slices (one hop apart, each centred half a pitch window after its first frame); the panes count
// in frames. The copy is brought up to date on every call into vectors that keep their capacity,
// so that a displayed frame allocates nothing once the track has reached its length.
// GUI thread only (the GUI thread is the cache's only writer, so it reads without the lock).

#include "engine/signal/dsp/FrameRange.h"
#include "views/VibratoView.h"

class PitchCache;

class PitchCacheVibratoTrack
{
public:
    // The vibrato track of the cache in frames; null without a cache or before its slice grid
    // exists. The answer stays valid until the next call.
    const VibratoTrack* update(PitchCache* cache);
    // The cycle the vibrato read-out last asked for, in frames; empty when there is none.
    static FrameRange currentCycle(const PitchCache* cache);

private:
    VibratoTrack track_;
};
