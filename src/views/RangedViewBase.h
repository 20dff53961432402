#pragma once
// The base of every pane that shows a stretch of a recording along a time axis (frequency view,
// waveform, time ruler, EGG history, vibrato). Its virtual operations let the interaction states
// and the time scales address any such pane: selection-edge hit tests, selection drags begun on
// a scale, frame/pixel conversion, hover read-outs and the play cursor. A pane belongs to one
// document session and never outlives it. GUI thread only.

#include "engine/control/facade/EngineListeners.h"
#include "foundation/LinearMapping.h"
#include "render/GuiController.h"
#include "render/MultiOpenGLWindow.h"
#include "views/TimeRulerEventManager.h"

#include <QBasicTimer>
#include <QPoint>

#include <cstdint>
#include <utility>

struct LineSinkPen;

namespace render {
class FileSession;
class AppEngine;
} // namespace render

namespace Options {
class BrisantoGraphOptions;
}

// Pixel tolerances shared by the time-axis panes and the time ruler, recomputed from the screen
// scale whenever a document's panes or a time ruler are built.
struct RangedViewTolerances
{
    inline static int edgeTolerance = 4;
    inline static int narrowRangeLimit = 12;
    inline static int rangeHandleWidth = 6;

    // s: the screen scale factor (horizontal DPI factor times device-pixel ratio).
    static void recompute(double s);
    // From the current screen.
    static void recompute();
};

// The application options, or defaults while none are loaded.
const Options::BrisantoGraphOptions& viewOptions();

class RangedViewBase : public OpenGLChildWindow
{
    Q_OBJECT

public:
    RangedViewBase(render::FileSession* session, MultiOpenGLWindow* host, int paneId);
    ~RangedViewBase() override;

    bool usesEarlyGLPass() const override { return true; }

    // True when the point lies within the edge tolerance of the selection start or end along the
    // time axis.
    virtual bool hitsSelectionEdge(const QPoint& point) const;
    // Starts a selection drag begun outside the view (by a time scale): 0 new selection, 1 extend
    // from the cursor, 2 modify the nearer edge.
    virtual void beginSelection(const QPoint& point, int mode) = 0;
    virtual bool isTimeAxisHorizontal() const { return true; }
    // Frames to pixels along the time axis.
    virtual LinearMapping timeMapping() const;
    // Forgets the session-wide hover position.
    virtual void clearSessionHover() {}
    // Removes every hover read-out of this view.
    virtual void hideHover();
    // Stores the hover point (y = -1: no value read-out); returns x.
    virtual int setHoverPoint(int x, bool timeFlag, int y);
    virtual void onHoverActivated() {}
    // Tells the other views of the session the value at the hover point.
    virtual void publishHoverValue() {}
    // Makes pixel x the session's hover time.
    virtual void setHoverFromPixel(int x) { (void)x; }
    // Adjusts a pointer position before use.
    virtual void snapPoint(QPoint& point) const { (void)point; }
    // The complete hover update. The drag states ask for a refresh; every pane repaints its hover
    // anyway, so none reads it.
    virtual void setHover(const QPoint& point, bool updateTime, bool updateValue, bool refresh = false);
    virtual void clearHover(int flag) { (void)flag; }
    // The 25 ms drag (edge-scroll) timer; its ticks reach the current state's timer handler.
    virtual void startDragTimer() {}
    virtual void stopDragTimer() {}
    // (first sample, end sample) shown.
    virtual std::pair<int, int> sampleRange() const { return {0, 0}; }

    // What the shared selection and cursor drags need of a pane.
    // The unrounded frame at a coordinate along the time axis.
    virtual double frameAtPixel(double pixel) const;
    // Size in pixels along the time axis.
    virtual int timeExtent() const;
    // Snaps to multiples of 256 frames where that moves the position by less than two pixels.
    virtual int snapFrame(int pixel) const;
    // Moves the cursor to coordinate t along the time axis (the idle states animate).
    virtual void placeCursorAt(int modifiers, int t, bool animate);

    // The playback position's pixel through the given mapping (or the wave view's), -1 when
    // there is none or (unless forced) while recording.
    double updatePlayCursorPixel(bool force, const LinearMapping* mapping);
    double setPlayCursorPixel(double x);

    render::FileSession* session;
    double playCursorPixel = -1.0;

protected:
    FreqViewModelInput* input() const;
    render::AppEngine* engine() const;
};

// What the EGG-history and vibrato views share: they follow the waveform view's hover position,
// keep the hover point and the cursor-overlay colours and draw the hover cross-hair.
// The states of the five-state selection family (the EGG history, the vibrato and the wave views):
// the drag states are shared, so one set of ids serves them all.
enum class SelectionStateId : int
{
    Wait = 0,
    EnterDragSelect = 1,
    DragSelect = 2,
    ModifyDragSelect = 3,
    MoveCursor = 4,
};

class RangedViewBase2 : public RangedViewBase, public WaveViewRangeListener, public CustomUIListener
{
    Q_OBJECT

public:
    RangedViewBase2(render::FileSession* session, MultiOpenGLWindow* host, int paneId);
    ~RangedViewBase2() override;

    void clearSessionHover() override;
    // The pane's visible frame range (sampleRange) across its own width: the frequency view's
    // mapping runs along that view's height once it is turned, and the waveform view's exists
    // only while a waveform pane is laid out.
    LinearMapping timeMapping() const override;
    int setHoverPoint(int x, bool timeFlag, int y) override;
    void setHoverFromPixel(int x) override;
    void startDragTimer() override;
    void stopDragTimer() override;

    // The waveform view's range changed (or kept its range while its cursor moved): each pane
    // redraws what follows that range, its play line included.
    void waveViewRangeChanged(double startSeconds, double endSeconds) override = 0;
    void waveViewRangeAdjusted() override = 0;
    void waveViewPositionChanged(double seconds, int sample) override;
    void customUIChanged() override;

    // The hover cross-hair in the time-cursor colour.
    void addHoverLines(LineSinkPen& pen) const;

    std::int32_t hoverX = -1;
    std::int32_t hoverY = -1;
    double hoverValue = -1.0;
    std::uint32_t timeCursorColour = 0xff000000u;
    float timeCursorWidth = 1.0f;
    std::uint32_t playbackLineColour = 0xff000000u;
    float playbackLineWidth = 1.0f;
    std::uint32_t selectedBackgroundColour = 0xff000000u;
    std::uint32_t selectionLineColour = 0xff000000u;
    float selectionLineWidth = 1.0f;
    QBasicTimer dragTimer;

private:
    TimeRulerEventManager* registeredManager = nullptr;

protected:
    // A selection started from the scale: mode 0 enters the select drag (state 1); mode 1, from
    // the idle state, selects from the current session's cursor to the frame under the point on
    // the waveform view's time axis; then the controller moves to the drag state 3.
    void beginSelectionWith(GuiControllerQt& controller, const QPoint& point, int mode);
    void selectFromCursorTo(int x);
};
