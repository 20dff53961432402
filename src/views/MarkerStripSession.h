#pragma once
// What a marker strip asks of its document's session and, through it, of the engine: the
// marker list and the models that map frames to the strip's pixels, bringing a marker into view,
// committing a marker change as one undoable command, and the engine's active marker and
// current session. The session implements it. GUI thread only.

#include "Engine/dsp/FrameRange.h"

#include <cstdint>

class FileMarker;
class FileMarkerData;
struct FileMarkerProperties;
class FreqViewModelInput;
class TimeRangeModel;

class MarkerStripSession
{
public:
    virtual ~MarkerStripSession() = default;

    virtual FileMarkerData& fileMarkers() = 0;
    // The session's file id in the marker database.
    virtual std::int64_t fileId() const = 0;
    // Frames of the long-term-average request; empty when there is none.
    virtual FrameRange ltasRange() const = 0;
    virtual FreqViewModelInput& freqViewModelInput() = 0;
    virtual TimeRangeModel& timeRangeModel() = 0;

    // Makes the marker the session's active marker and brings it into view; with selectRange a
    // marker of non-zero length becomes the selection and is played.
    virtual void jumpToMarker(const FileMarker& marker, bool fitRange, bool selectRange, bool animate) = 0;
    // One undoable marker command from `before` to the marker as it is now.
    virtual void changeMarker(const FileMarkerProperties& before, const FileMarker& marker) = 0;

    // Engine: the current session (never null while a strip exists), the session of a file made
    // current, the engine's active marker, and a redraw of every view that shows the marker.
    virtual MarkerStripSession* currentSession() = 0;
    virtual void activateFileSessionByFileId(std::int64_t fileId) = 0;
    virtual void setActiveMarker(std::int64_t markerId, bool store, bool notify) = 0;
    virtual void notifySingleMarkerChange(FileMarker* marker) = 0;
};
