#pragma once
// What the drawing layer needs of the documents it shows: the session list, one session and its
// main view. The session subsystem implements these; the drawing code knows nothing more of it.
// GUI thread only.

#include "engine/control/commands/SliderChangeKind.h"
#include "engine/signal/dsp/FrameRange.h"
#include "engine/control/facade/UpdateLevels.h"
#include "options/RulerData.h"
#include "render/RulerLists.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

class MultiOpenGLWindow;
class OpenGLChildWindow;
class TimeRangeModel;
class WaveViewModelOutput;
class FreqViewModelInput;
class TimeRulerEventManager;
class LinLogConverter;
class FrameNumberFormatter;
class SearchHistoryData;
class SliderData;
class FileMarkerListener;
class FileMarker;
class FileMarkerData;
struct FileMarkerProperties;

namespace Options {
class BrisantoGraphOptions;
class ToneGeneratorOptions;
}

namespace render {

class MainView;


class FileSession
{
public:
    virtual ~FileSession() = default;
    virtual int windowNumber() const = 0;
    virtual QString filePath() const = 0;
    virtual QString displayTitle() const = 0;
    // The document rectangle in device pixels, as the pane layout last set it.
    virtual QRect paneRect() const = 0;
    virtual MainView* mainView() const = 0;
    // place: 0 alone or side by side, 1 top group, 2 bottom group of a stacked pair.
    virtual void setPaneLayout(const QRect& rect, bool visible, bool showsFrequencyPanels, int place) = 0;
    // Brings the wave view's model output up to the time ruler's range and pixel width and
    // returns the selection's pixel span there.
    virtual std::pair<double, double> selectionPixelSpan() = 0;
    // The engine's rulers for this document (null: none).
    virtual RulerLists* rulerData() = 0;
    // Unrounded position of a frequency along the session's converter number `converter`,
    // measured from the top for a vertical axis; false when there is no such converter.
    virtual bool rulerPixel(int converter, double frequency, double& pixel, bool& vertical) const = 0;

    // The session's view records, owned by the session (null only where a session has none).
    // The time-range model spans the whole recording for the time ruler; the time-ruler wave
    // model is the overview's waveform model; the wave-view range is the waveform pane's
    // frame/pixel record. GUI thread.
    virtual TimeRangeModel* timeRangeModel() const = 0;
    virtual WaveViewModelOutput* timeRulerWaveModel() const = 0;
    virtual WaveViewModelOutput* waveViewModelOutput() const = 0;
    virtual TimeRangeModel* waveViewRange() const = 0;
    virtual FreqViewModelInput* freqViewModelInput() const = 0;
    virtual TimeRulerEventManager* timeRulerEventManager() const = 0;
    // index 0 or 1.
    virtual const LinLogConverter* linLogConverter(int index) const = 0;
    virtual const FrameNumberFormatter* timeFormat() const = 0;
    virtual SliderData* sliderData() const = 0;
    // A drag that ends on the selection's start: the frame (in and out) moves past an active
    // filter preview's fade-in.
    virtual void adjustDragAnchor(int& frame) = 0;
    // The session's markers (null when it has none), its file id in the marker database and the
    // frames of its long-term-average request (empty when there is none).
    virtual FileMarkerData* fileMarkers() const = 0;
    virtual std::int64_t fileId() const = 0;
    virtual FrameRange ltasRange() const = 0;
    // Makes the marker the active one and brings it into view; with selectRange a marker of
    // non-zero length becomes the selection and is played.
    virtual void jumpToMarker(const FileMarker& marker, bool fitRange, bool selectRange, bool animate) = 0;
    // Tells every cursor listener of the session but the sender of a cursor change (flags: 1 clear
    // the frequency cursor, 2 clear the level cursor, 4 a frequency value, 8 a pixel position,
    // 16 a level value).
    virtual void notifyCursorListeners(const void* sender, int flags, double frequency, int pixel, double level) = 0;
    // Commits a marker change from `before` to the marker as it is now as one undoable command.
    virtual void changeMarker(const FileMarkerProperties& before, const FileMarker& marker) = 0;
    // Slider edits of the frequency panes: the sliders as they are when a drag begins, then the
    // drag committed as one undoable command named for the change.
    virtual void snapshotSliders() = 0;
    virtual void commitSliderChange(SliderChangeKind kind) = 0;
    // Rebuilds what is heard through the frequency filters after they changed.
    virtual void updateFilterPreview() = 0;
    // Sliders that follow the sound in time (temporal) or stay on screen.
    virtual void setFixSlidersOnScreen(bool temporal) = 0;
    // Inserts an overtone slider at the pitch of the current selection, as one undoable command.
    virtual void insertSliderAtSelection() = 0;
};

// The application object as the panes reach it for context menus.
class MainApp
{
public:
    virtual ~MainApp() = default;
    virtual void showContextMenu(int kind, const QPoint& globalPosition, OpenGLChildWindow* pane, bool showDeleteRuler) = 0;
};

// What the views ask of the engine. The engine installs itself with setInstance while it exists;
// without one the views change nothing beyond their own panes. GUI thread only.
class AppEngine
{
public:
    virtual ~AppEngine() = default;

    static AppEngine* instance() { return slot(); }
    static void setInstance(AppEngine* engine) { slot() = engine; }

    virtual FileSession* currentFileSession() const = 0;
    // The application's options; null before they are loaded.
    virtual Options::BrisantoGraphOptions* options() const = 0;
    // The marker search record (the marker types shown); null before the options are loaded.
    virtual SearchHistoryData* searchHistory() const = 0;
    virtual MainApp* mainAppWindow() const = 0;

    // Forgets the hover position of the current session's views.
    virtual void clearHoverPosition() = 0;
    // The frame under the mouse pointer; -1 for none.
    virtual void setHoverFrame(int frame) = 0;
    // Brings the views up to date at once.
    virtual void updateViews() = 0;
    // Orders the pair, widens it to at least 100 frames, clamps it to the file, moves the cursor
    // and notifies. Edge codes -2, -1, 1, 2 keep the moving edge `margin` frames inside the
    // visible range; 0 leaves the range alone.
    virtual void setSelection(const FrameRange& range, int edgeCode, int margin, bool notify) = 0;
    virtual void setCursor(int frame, bool clearSelection, bool notify) = 0;
    // Hands a cursor move to the current engine state, which may scroll the view to it.
    virtual void setCursorInState(int sample, bool scroll) = 0;
    // Offers a cursor move to the current engine state; true when it accepts it.
    virtual bool extendSelectionInState(int modifiers, int pixel, bool animate) = 0;
    virtual void animateTimeRange(int start, int end, int frame, bool clearSelection) = 0;
    // The mouse dragged the selection or the cursor: the engine's state and listeners hear it.
    // cursorMoved is true when the cursor was placed, false at the end of a selection drag.
    virtual void notifySelectionDragged(bool cursorMoved) = 0;
    // Scrolls the session's views so that the cursor stays visible; ends a range drag.
    virtual void scrollToCursor(FileSession* session) = 0;
    virtual void zoomTimeAtPosition(int delta, int pixel, double seconds, bool control) = 0;
    virtual void scrollTimeByWheel(int delta) = 0;
    virtual void addFileMarkerListener(FileMarkerListener* listener) = 0;
    virtual void removeFileMarkerListener(FileMarkerListener* listener) = 0;
    // Makes the session of a file current.
    virtual void activateFileSessionByFileId(std::int64_t fileId) = 0;
    virtual void setActiveMarker(std::int64_t markerId, bool store, bool notify) = 0;
    // Redraws every view that shows the marker.
    virtual void notifySingleMarkerChange(FileMarker* marker) = 0;

    // The overtone sliders of a session changed (the panes that show them redraw).
    virtual void notifySlidersChanged() = 0;
    // The tone generator's settings (its resonance nodes and formant filters); null without one.
    virtual Options::ToneGeneratorOptions* toneGeneratorOptions() const = 0;
    // A sounding tone generator takes the changed settings; its listeners are told.
    virtual void notifyToneGeneratorChanged() = 0;
    // The end of a ruler or resonance edit: the displays of the tone generator follow it.
    virtual void commitToneGeneratorDisplaySync(const void* originator, bool sync) = 0;
    // A zoomed or scrolled frequency scale for every open session.
    virtual void setFrequencyRange(int converterIndex, const LinLogConverter& converter) = 0;
    // The frequency a scale's context menu was opened at.
    virtual void setContextFrequency(double frequency) = 0;
    // Asks for an update of the views at a level (1: the analysis pictures); with defer the request
    // waits for the next commit.
    virtual void requestUpdate(EngineUpdateLevel level, bool defer) = 0;

private:
    static AppEngine*& slot()
    {
        static AppEngine* engine = nullptr;
        return engine;
    }
};

class MainView
{
public:
    virtual ~MainView() = default;
    virtual MultiOpenGLWindow* glWindow() const = 0;
    // Width (side by side) or height of the panels along the frequency axis, device pixels.
    virtual int frequencyAxisPanelsSize(bool sideBySide) const = 0;
    // The main window's update pass, so that the commands' enabled and checked states follow a
    // change made in a pane.
    virtual void updateCommandStates() = 0;
};

class FileSessionManagerBase
{
public:
    virtual ~FileSessionManagerBase() = default;
    virtual void activateFileSessionByNumber(int windowNumber) = 0;
    virtual int fileSessionCount() const = 0;
    virtual FileSession* fileSessionByNumber(int windowNumber) const = 0;
    virtual FileSession* fileSessionAt(int index) const = 0;
    virtual bool hasCurrentFileSession() const = 0;
    virtual FileSession* currentFileSession() const = 0;
};

// The main window's handler for files dropped on the documents: index is 1-based; returning
// false stops the remaining files.
class DocumentAreaHost
{
public:
    virtual ~DocumentAreaHost() = default;
    virtual bool openDroppedFile(const QString& path, int index, int count) = 0;
    // Shows the document context menu of the tab bars at a global position and deletes it after.
    virtual void showDocumentContextMenu(const QPoint& globalPosition) = 0;
};

} // namespace render
