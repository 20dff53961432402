#pragma once
// What the analysis panes of one document need of its session, its engine and the application:
// the frequency axes, the tone playback, the short-term model's picture, the shared cursor and
// hover values, update requests and the main window's context menus. The file session
// implements it. GUI thread.

#include "engine/control/facade/UpdateLevels.h"
#include "render/DocumentHost.h"

#include <QPoint>

#include <vector>

class FreqViewModelInput;
class LinLogConverter;
class SpectrogramColumnStore;
class TimeRulerEventManager;
struct VibratoTrack;
class OpenGLChildWindow;
class ToneDispatcher;
class ToneSelectionOwner;

// The prepared short stretch of the short-term panes: values normalised to 0 .. 1, positions in
// device coordinates of the pane (-1 .. 1). The vectors are the model's and stay valid until the
// model prepares again.
struct ShortTermPicture
{
    int shownSamples = 0;         // 0 when there is nothing to show
    double samplesPerWidth = 0;   // samples across the pane at period zoom 1
    double displayOffset = 0;
    int startIndex = 0;
    double deggMaximumPosition = 0;
    double deggMinimumPosition = 0;
    double deggBaseline = 0;
    double contactQuotient = 0;
    double secondsPerFrame = 0;
    int channelDisplayMode = 0;   // 1: both channels shown as sound, no EGG
    const std::vector<float>* audio = nullptr;
    const std::vector<float>* audioDerivative = nullptr;
    const std::vector<float>* egg = nullptr;
    const std::vector<float>* degg = nullptr;
};

// A pane that follows the cycle marker and the vibrato hover values of other panes.
class ViewCursorListener
{
public:
    virtual ~ViewCursorListener() = default;
    virtual void eggCycleCursorChanged(double value) { (void)value; }
    virtual void vibratoRateCursorChanged(double value) { (void)value; }
    virtual void vibratoExtentCursorChanged(double value) { (void)value; }
};

class ViewSession : public render::FileSession
{
public:

    // The session's frequency axis number `index` (0 spectrogram, 1 spectrum); null when the
    // session has no such axis. Owned by the session.
    virtual LinLogConverter* frequencyAxis(int index) = 0;
    // The engine's tone dispatcher; null without one. Not owned.
    virtual ToneDispatcher* toneDispatcher() = 0;
    // The session's tone selection (its file's shared data); null without one. Not owned.
    virtual ToneSelectionOwner* toneSelectionOwner() = 0;
    // Pops up the main window's context menu of `kind` at a position of the pane (relative to the
    // pane's own origin; a context event the host passes on carries the host's coordinates).
    virtual void showContextMenu(int kind, const QPoint& position, OpenGLChildWindow* pane) = 0;

    // The short-term model prepared for the pane's width; false without a short-term model.
    virtual bool prepareShortTerm(int paneWidth, ShortTermPicture& picture) = 0;
    // Hands a new EGG/audio delay or period zoom to the short-term model, which recomputes.
    virtual void setShortTermDelayMs(double ms) = 0;
    virtual void setShortTermPeriodZoom(double zoom) = 0;
    // Neither recording nor playing.
    virtual bool engineWaiting() const = 0;
    // Tells the panes' cursor listeners of a value (kind 0 vibrato rate, 1 vibrato extent, 2 EGG
    // cycle); the sender is not told, a null sender reaches every listener.
    virtual void notifyViewRangeListeners(const void* sender, int kind, double value) = 0;
    virtual void addCursorListener(ViewCursorListener* listener) = 0;
    virtual void removeCursorListener(ViewCursorListener* listener) = 0;
    // Marks the time-range model changed at a level; asks the engine for an update; redraws.
    virtual void invalidateTimeRange(TimeChangeLevel level) = 0;
    virtual void requestEngineUpdate(EngineUpdateLevel level) = 0;
    virtual void updateViews() = 0;
    // The session's update hub; null without one. Owned by the session.
    virtual TimeRulerEventManager* timeRulerEvents() { return timeRulerEventManager(); }

    // The EGG history: the column store of its spectrogram model and its model input (null
    // without an EGG history), whether the recording lacks an EGG channel (its channels are
    // shown as mono or stereo sound), whether it has one channel only (no channel display can
    // give it an EGG channel), and the recording's length in frames.
    virtual SpectrogramColumnStore* eggHistoryStore() = 0;
    virtual FreqViewModelInput* eggHistoryInput() = 0;
    virtual bool lacksEggChannel() const = 0;
    virtual bool isMonoRecording() const = 0;
    virtual int soundFrames() const = 0;

    // The pitch cache's vibrato track (null without one), the vibrato cycle under the hover
    // position (empty for none), and whether the analysis panel shows its vibrato read-out.
    virtual const VibratoTrack* vibratoTrack() = 0;
    virtual FrameRange currentVibratoCycle() const = 0;
    virtual bool vibratoReadoutActive() const = 0;
};
