#pragma once
// The time ruler: the overview strip of a document bound to the session's overview records (the
// time-range model, whose mapping spans the whole recording, and the time-ruler wave model). It
// lays out the box that marks the frequency views' range, with handles that move, resize and
// zoom it, and the strip of file markers along its lower edge; presses and drags select time,
// move the cursor or move and resize the box. GUI thread only.

#include "Engine/audio/EngineListeners.h"
#include "Engine/dsp/FrameRange.h"
#include "render/GuiController.h"
#include "render/LineSink.h"
#include "views/RangedViewBase.h"
#include "views/TimeRulerEventManager.h"

#include <QFont>

#include <cstdint>

class TimeRangeModel;
class TimeRulerMarker;
class WaveViewModelOutput;

class TimeRulerView : public RangedViewBase, public TimeRulerListener, public FileMarkerListener, public CustomUIListener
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
    bool backgroundColor(uint32_t& colour) const override;
    void resized(int width, int height) override;
    void paintGL() override;
    void contextMenu(QContextMenuEvent* event) override;

    // Ranged-view operations.
    void beginSelection(const QPoint& point, int mode) override;
    LinearMapping timeMapping() const override;
    void clearSessionHover() override;
    void hideHover() override;
    int setHoverPoint(int x, bool timeFlag, int y) override;
    void setHoverFromPixel(int x) override;
    void clearHover(int flag) override;

    // Listeners.
    void timeRulerChanged() override;
    void timeRulerAdjusted() override;
    void timeRulerPositionChanged(double seconds) override;
    void onMarkersChanged() override;
    void onMarkerChanged(FileMarker* marker) override;
    void customUIChanged() override;

    // The box and cursor layout, run before drawing.
    void layoutCursor();
    // Re-reads the marker-strip height; true when it changed.
    bool checkMarkerStripHeight();
    // Hit test of the range box at a pointer position.
    int markerHitTest(const QPoint& point) const;
    // Whether the display mode lets the visible range be resized.
    bool rangeResizable() const;
    // The pointer shape for a position in the idle state (CursorManager kinds).
    int pointerShapeAt(const QPoint& point) const;
    void updatePointerShape(const QPoint& point);
    int contextMenuKind() const { return 17; }
    // The view's left inset (the overview's left margin while the model reserves it).
    int leftInset() const;
    int drawableWidth() const;

    GuiControllerQt controller{false};
    QFont markerFont;
    std::int32_t markerFontHeight = 13;
    std::int32_t previousBoxWidth = 0;
    std::int32_t boxOffset = 0;
    FrameRange previousRange;
    TimeRangeModel* rangeModel = nullptr;
    WaveViewModelOutput* waveModel = nullptr;
    TimeRulerEventManager* eventManager = nullptr;
    bool markersShown = true;
    std::int32_t leftHandleWidth = 6;
    std::int32_t rightHandleWidth = 6;
    std::int32_t rangeBoxLeft = -1;
    std::int32_t rangeBoxRight = -1;
    std::int32_t markerStripHeight = 0;

    // Hover read-out (column and row; -1 none) and the time range shown, in seconds.
    std::int32_t hoverColumn = -1;
    std::int32_t hoverRow = -1;
    double timeRange[2] = {0.0, 0.0};

    // The marker a press made active (null: none) and the id of a file marker pressed last.
    TimeRulerMarker* activeMarker = nullptr;
    std::int64_t pressedFileMarkerId = 0;
    int lastPointerShape = 0;

private:
    void readFonts();

    LineSink boxSink;
    bool sinkReady = false;
};
