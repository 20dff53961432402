// What the undoable commands need of the file session they change: its sound data, markers and
// sliders, the notifications that bring caches and windows up to date, and the few engine and
// main-window services some commands call. The file session implements it; tests drive the
// commands through a session of their own over a real file manager. GUI thread only.
#pragma once

#include "engine/signal/dsp/FrameRange.h"
#include "engine/audio-io/generator/GeneratedSoundFactory.h"

#include <cstdint>
#include <memory>
#include <string>

class FileManager;
class FileMarkerData;
class SliderData;
struct SliderSnapshot;

namespace FileManagerCommands {

// The insert command's sound, from the generator's factory.
using ::GeneratedSound;

// Progress of a long command, with cancel; the main window provides it.
class CommandProgress
{
public:
    virtual ~CommandProgress() = default;
    virtual void setText(const std::wstring& text) = 0;
    // Per cent done; false when the user cancelled.
    virtual bool setProgress(int percent) = 0;
    virtual void close() = 0;
};

class CommandSession
{
public:
    virtual ~CommandSession() = default;

    virtual FileManager& fileManager() = 0;
    virtual SliderData& sliderData() = 0;
    virtual FileMarkerData& fileMarkers() = 0;
    virtual std::int64_t fileId() const = 0;
    // Seconds per frame of the sound.
    virtual double frameDuration() const = 0;
    // UI string stringId filled with the range's start and end as times in seconds.
    virtual std::wstring formatCommandName(unsigned stringId, const FrameRange& range) = 0;
    // UI string stringId as it stands (marker and slider command names, marker texts).
    virtual std::wstring uiString(unsigned stringId) = 0;

    // After a command changed the sound or the markers: with a range, a non-empty one is selected
    // with the cursor at its start and an empty one clears the selection; without a range the
    // selection stays. refit re-fits every window's timeline to the new length.
    virtual void onModifyDataThroughCommand(const FrameRange* range, bool refit) = 0;
    // The file-description marker re-fitted to the whole file.
    virtual void normaliseFileDescriptionMarker() = 0;

    // Cache notifications of a change of the sound.
    virtual void notifyRangeRemoved(const FrameRange& range) = 0;
    virtual void notifyFramesInserted(const FrameRange& range) = 0;
    virtual void notifyRangeReplaced(const FrameRange& range, std::int32_t newLength) = 0;
    virtual void notifyCropped(const FrameRange& keep) = 0;
    virtual void notifyRangeRecomputed(const FrameRange& range) = 0;
    virtual void refreshAnalysisCaches() = 0;

    // The first window: selection set through its time-range model, its shown range moved to
    // start at a frame keeping its length, its shown range and the cursor.
    virtual void setFirstWindowSelection(const FrameRange& range) = 0;
    virtual void moveFirstWindowViewStart(std::int32_t frame) = 0;
    virtual FrameRange firstWindowShownRange() = 0;
    virtual void setFirstWindowShownRange(const FrameRange& range) = 0;
    virtual void setCursor(std::int32_t frame) = 0;
    // The selection of the window through which the command is made.
    virtual FrameRange selection() = 0;
    // Frames of the waveform summary (the selection an undone delete restores).
    virtual std::int32_t waveSummaryFrameCount() = 0;

    // Sliders were changed by a command: pending slider-change flags cleared, the window's view
    // told.
    virtual void onSlidersChangedByCommand() = 0;
    // Rebuilds the frequency-filter preview after the session's filters changed.
    virtual void updateFilterPreview() = 0;

    // The engine's marker selection: selects exactly that marker in the session and tells every
    // marker listener.
    virtual void selectMarker(std::int64_t markerId, bool selectAfterAdd) = 0;
    // The "types" mask of the marker filter of the application options (-1: no filter).
    virtual int markerTypesShown() = 0;
    virtual void setMarkerTypesShown(int typesMask) = 0;
    // The main window learns that the marker filter showed nothing and now shows a type.
    virtual void notifyMarkerTypesChanged(const char* reason, const char* source, int line) = 0;

    // The sound clipboard: its cookie (0 when it holds nothing of ours) and writing a range with
    // the settings document text; the new cookie (0 when the write failed).
    virtual std::uint64_t clipboardCookie() = 0;
    virtual std::uint64_t writeClipboard(const FrameRange& range, const std::wstring& contentXml) = 0;

    // The tone generator's sound at the session's rate, or null when no generator is available;
    // its duration in seconds from the tone-generator options.
    virtual std::unique_ptr<GeneratedSound> createGeneratedSound() = 0;
    // A cancellable progress display, or null without one.
    virtual std::unique_ptr<CommandProgress> openProgress() = 0;
};

} // namespace FileManagerCommands
