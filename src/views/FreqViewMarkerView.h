#pragma once
// The marker strips: a narrow bitmap pane that shows the file's markers along the time axis and
// lets the user select, play, move and resize them with the mouse. The frequency view's strip
// follows the spectrogram's visible columns, the time ruler's strip the session's time range.
// Every change of a marker is committed as one undoable command of the session.
// GUI thread only.

#include "engine/store/database/FileMarker.h"
#include "engine/control/facade/EngineListeners.h"
#include "render/ContextMenuKinds.h"
#include "render/GuiController.h"
#include "render/MultiOpenGLWindow.h"
#include "views/MarkerStripPainter.h"

#include <QFont>

#include <cstdint>
#include <memory>

namespace render {
class FileSession;
}

class FreqViewMarkerViewSizeCalculator
{
public:
    virtual int labelHeight() const;
    virtual ~FreqViewMarkerViewSizeCalculator() = default;
    // The marker font at size factor 1.
    virtual QFont labelFont() const;
    int fontHeight() const { return labelHeight(); }
};

class FreqViewMarkerView : public OpenGLBitmapChildWindow,
                           public CustomUIListener,
                           public FreqViewMarkerViewSizeCalculator
{
    Q_OBJECT

public:
    // Pointer shapes (CursorManager kinds).
    enum Pointer : int
    {
        ArrowPointer = 0,
        ResizePointer = 2,
        OpenHandPointer = 6,
        ClosedHandPointer = 8,
        PointingHandPointer = 10,
    };

    enum class StateId : int
    {
        Wait = 0,
        Move = 1,
        ResizeLeft = 2,
        ResizeRight = 3,
        ResizePoint = 4,
    };

    FreqViewMarkerView(render::FileSession* session, MultiOpenGLWindow* host, int paneId);
    ~FreqViewMarkerView() override;

    virtual bool showsLabels() const { return true; }
    virtual MarkerPixelMapping frameMapping() const;
    virtual FrameRange visibleFrames() const;
    virtual void invalidateRange();
    virtual int contextMenuKind() const { return ContextMenuSpectrogramMarkers; }

    bool paintBitmap() override;
    void contextMenu(QContextMenuEvent* event) override;
    void customUIChanged() override { invalidate(); }

    // The marker under x (snapped to it in place) and the hit code.
    int hitTest(int& x, FileMarker** marker);
    // Frame under a pixel and pixel of a frame by the strip's mapping, rounded half away from zero.
    int frameAt(double pixel) const;
    int pixelOf(double frame) const;
    // The marker being dragged, looked up by id (null when none or gone).
    FileMarker* activeMarker();
    // The session's markers (an empty list when it has none).
    FileMarkerData& markers();
    // Height of the label band painted last.
    int labelBand() const;

    render::FileSession* session;
    std::int64_t activeMarkerId = 0;
    MarkerStripPainter::HitLists hitLists;
    std::unique_ptr<GuiControllerQt> controller;
};

class TimeRulerMarkerView : public FreqViewMarkerView
{
    Q_OBJECT

public:
    using FreqViewMarkerView::FreqViewMarkerView;

    bool showsLabels() const override;
    MarkerPixelMapping frameMapping() const override;
    FrameRange visibleFrames() const override;
    void invalidateRange() override;
    int contextMenuKind() const override { return ContextMenuTimelineMarkers; }
};
