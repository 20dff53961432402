// How markers and time-bound overtone sliders follow a change of the file's length: a removed
// range moves, shrinks and removes them; an inserted range moves them and splits those it falls
// into. Commands apply these to the session's live data once, at construction, and keep the
// before and after states.
#pragma once

#include "engine/signal/dsp/FrameRange.h"

#include <cstdint>

class FileMarkerData;
class SliderData;

namespace LengthAdjustment {

enum class Outcome
{
    Kept,    // unchanged or moved/shrunk in place
    Removed, // lies inside the removed range
    Split,   // the part before the insertion point went to the head
};

// [a, b] (bounds included) against the removed range [s, e).
Outcome applyRemoval(FrameRange& r, const FrameRange& removed);
// [a, b] against the inserted range [p, p + L): a range that the insertion point falls strictly
// inside keeps [a, p] in head and becomes [p + L, b + L].
Outcome applyInsertion(FrameRange& r, const FrameRange& inserted, FrameRange& head);

// Every marker, the file-description entry included; when none is left the description entry as
// it was is put back.
void removeFromMarkers(FileMarkerData& markers, const FrameRange& removed);
// Every marker but the first (the file-description entry); a split marker's head is a copy with a
// new temporary id placed before it. The list is sorted afterwards.
void insertIntoMarkers(FileMarkerData& markers, const FrameRange& inserted);

// The active (temporal) sliders; nothing unless the temporal set is active. Times are turned into
// frames with secondsPerFrame (rounded half away from zero) and back after the change.
void removeFromSliders(SliderData& sliders, const FrameRange& removed, double secondsPerFrame);
void insertIntoSliders(SliderData& sliders, const FrameRange& inserted, double secondsPerFrame);

// Seconds to frames, rounded half away from zero and held to the 32-bit frame range.
std::int32_t secondsToFrames(double seconds, double secondsPerFrame);

} // namespace LengthAdjustment
