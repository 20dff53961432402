#pragma once
// The time ruler: the overview strip of a document bound to the session's overview records (the
// time-range model, whose mapping spans the whole recording, and the time-ruler wave model). It
// draws the whole recording as a waveform overview and lays out the box that marks the frequency
// views' range, with handles that move, resize and zoom it, above the strip of file markers along
// its lower edge; presses and drags select time, move the cursor or move and resize the box.
// GUI thread only.

#include "engine/signal/dsp/FrameRange.h"
#include "engine/control/facade/EngineListeners.h"
#include "options/DrawContexts.h"
#include "render/ContextMenuKinds.h"
#include "views/TimeRulerEventManager.h"
#include "views/WaveViewBase.h"

#include <QFont>

#include <cstdint>
#include <memory>

class DeviceContextQt;
class LineSink;
class TimeRangeModel;
class TimeRulerMarker;
class WaveViewModelOutput;

class TimeRulerView : public WaveViewBase, public TimeRulerListener, public FileMarkerListener
{
    Q_OBJECT

public:
    // Hit kinds of the range box: 0 none, 1 body, 2 left edge, 3 right edge (4 and 5 are taken
    // by the pointer shape for zoom and marker handles).
    enum MarkerHit
    {
        NoHit = 0,
        BodyHit = 1,
        LeftEdgeHit = 2,
        RightEdgeHit = 3,
    };

    TimeRulerView(render::FileSession* session, MultiOpenGLWindow* host, int paneId);
    ~TimeRulerView() override;

    // Pane operations.
    bool drawsSelection() const override { return true; }
    std::pair<double, double> selectionPixelRange() const override;
    void resized(int width, int height) override;
    void paintGL() override;

    // Ranged-view operations.
    void beginSelection(const QPoint& point, int mode) override;
    void clearHover(int flag) override;

    // Waveform-pane operations: the selection always shows, the range box is laid out before
    // the marks, and the context menu is the ruler's.
    bool isInteractive() const override { return true; }
    void updateMarks() override;
    int contextMenuKind() const override { return ContextMenuTimeline; }

    // Listeners.
    void timeRulerChanged() override;
    void timeRulerAdjusted() override;
    void timeRulerPositionChanged(double seconds) override;
    void onMarkersChanged() override;
    void onMarkerChanged(FileMarker* marker) override;
    void customUIChanged() override;

    // Draws the time spans of the session's overtone sliders over the waveform, the ruler's
    // time range laid over the pixels a to b.
    void paintOverlayBetween(double a, double b);

    // The box and cursor layout, run before drawing.
    void layoutCursor();
    // The selection's band as selectionPixelRange draws it, in whole pixels; {-1, -1} without one.
    std::array<int, 2> selectionColumns() const;
    // Re-reads the marker-strip height; true when it changed.
    bool checkMarkerStripHeight();
    // The range box, the cursor or the selection moved: the strips between their drawn and their
    // new edges, or the whole pane when more than that changed.
    void invalidateBoxAndCursor();
    // Hit test of the range box at a pointer position.
    int markerHitTest(const QPoint& point) const;
    // Whether the display mode lets the visible range be resized.
    bool rangeResizable() const;
    // The pointer shape for a position in the idle state (CursorManager kinds).
    int pointerShapeAt(const QPoint& point) const;
    void updatePointerShape(const QPoint& point);
    // The view's left inset (the overview's left margin while the model reserves it).
    int leftInset() const;
    int drawableWidth() const;

    QFont markerFont;
    std::int32_t markerFontHeight = 13;
    std::int32_t previousBoxWidth = 0;
    std::int32_t boxOffset = 0;
    FrameRange previousRange;
    TimeRangeModel* rangeModel = nullptr;
    TimeRulerEventManager* eventManager = nullptr;
    bool markersShown = true;
    std::int32_t leftHandleWidth = 6;
    std::int32_t rightHandleWidth = 6;
    std::int32_t rangeBoxLeft = -1;
    std::int32_t rangeBoxRight = -1;
    std::int32_t markerStripHeight = 0;
    // What the last frame drew: the box edges, the cursor column, the selection's band (its
    // edge pixels, -1 without one) and the ruler's time range.
    bool painted = false;
    std::array<std::int32_t, 2> paintedBox{-1, -1};
    int paintedCursor = -1;
    std::array<int, 2> paintedSelection{-1, -1};
    std::array<double, 2> paintedRange{0.0, 0.0};

    // The marker a press made active (null: none) and the id of a file marker pressed last.
    TimeRulerMarker* activeMarker = nullptr;
    std::int64_t pressedFileMarkerId = 0;
    int lastPointerShape = 0;

private:
    // The slider bars as filled, outlined rectangles in the waveform's line batch.
    class SliderBarSink final : public RulerBarPainter
    {
    public:
        void setColours(uint32_t first, uint32_t second) override;
        void addRectangle(double x1, double y1, double x2, double y2) override;

        LineSink* sink = nullptr;
        uint32_t outline = 0;
        uint32_t fill = 0;
    };

    void readFonts();
    std::unique_ptr<DeviceContextQt> overlayContext;
    SliderBarSink sliderBars;
    // Seconds of the ruler's time range to pixel columns, as the waveform is laid out.
    LinearMapping rulerSecondsMapping() const;
};
