#pragma once
// One open document as drawn on the main GL window: it hosts the document's panes, sorts them
// into paint lists and paints them in a few batched draw calls (pane backgrounds and selection
// fills, one textured quad per bitmap pane over a document-sized texture, the panes' own GL
// drawing). Panes are QObject children without native windows; all rectangles are device pixels
// with a top-left origin and are flipped against the framebuffer height for glViewport.
// GUI thread with the main GL window's context current while painting.

#include "engine/control/facade/EngineListeners.h"
#include "render/LineSink.h"
#include "render/TexturedRectSink.h"
#include "render/RulerLists.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <utility>
#include <vector>

class MultiOpenGLMdiParentWindow;
class OpenGLChildWindow;
class OpenGLBitmapChildWindow;
class QContextMenuEvent;
class QFont;
class QPainter;

namespace render {
class FileSession;
}

class MultiOpenGLWindow : public QObject, public AppEngineListener
{
    Q_OBJECT

public:
    // Implemented by the document view controller.
    class MultiOpenGLParentView
    {
    public:
        virtual ~MultiOpenGLParentView() = default;
        virtual bool handleEvent(QEvent* event) = 0;
        virtual void setMouseHandlerPane(OpenGLChildWindow* pane) = 0;
        virtual void paintOver(QPainter* painter) = 0;
        // Device-pixel rectangle of the document-wide selection fill; empty for none.
        virtual QRect selectionArea() const = 0;
    };

    MultiOpenGLWindow(MultiOpenGLMdiParentWindow* parentWindow, MultiOpenGLParentView* parentView,
                      render::FileSession* session);
    ~MultiOpenGLWindow() override;

    void setGeometry(const QRect& rect);
    void sortPanes();
    OpenGLChildWindow* findPane(int paneId) const;
    // Draws the document; within a partial frame (its rectangles in clips, top-left-origin device
    // pixels) only there, leaving out the panes wholly outside them.
    void paint(const std::vector<QRect>* clips = nullptr);
    void rebuildLayout(int originX, int originY);
    void addSelectionRect(int x1, int y1, int x2, int y2, int originX, int originY, std::pair<double, double> span);
    // Fills rulerSink with the ruler bars of every ruler pane and uploads it.
    void buildRulerOverlay(int originX, int originY, render::RulerLists& rulers);

    void setHighlightRect(const QRect& deviceRect);
    void clearHighlightRect();
    void setTextFont(int layer, const QFont& font);
    void invalidateRulers();
    // Rulers belong to the tone-generator settings.
    void onToneGeneratorChanged(bool rebuild) override;
    QPoint mapFromGlobal(const QPoint& point) const;
    QPoint mapToGlobal(const QPoint& point, bool devicePixels) const;
    bool event(QEvent* event) override;

    // Sets the GL viewport to a top-left-origin device rectangle and records it.
    void applyDeviceViewport(const QRect& rect);

    std::vector<OpenGLChildWindow*> panes;
    std::vector<OpenGLChildWindow*> selectionPanes;
    std::vector<OpenGLChildWindow*> earlyGLPanes;
    std::vector<OpenGLChildWindow*> lateGLPanes;
    std::vector<OpenGLChildWindow*> rulerPanes;
    std::vector<OpenGLChildWindow*> overlayPanes;
    // Those that prepare frames (prepareFrame), as of the last layout.
    std::vector<OpenGLChildWindow*> framePreparingPanes;
    std::vector<OpenGLBitmapChildWindow*> bitmapPanes;
    // The rectangles (device pixels, top-left origin) of the panes whose background colour or
    // picture the document draws opaque before their content, as of the last layout.
    std::vector<QRect> paneBackgrounds;
    // Whether paneBackgrounds holds what the next paint fills first, before drawing anything
    // else there (the layout is current).
    bool backgroundsKnown() const { return initialised && session && !layoutStale; }
    MultiOpenGLMdiParentWindow* parentWindow;
    MultiOpenGLParentView* parentView;
    bool initialised = false;
    bool layoutStale = true;
    bool rulersStale = true;
    LineSink backgroundSink;
    int staticVertexCount = 0;
    LineSink spareSink;
    LineSink rulerSink;
    TexturedRectSink bitmapSink{true, false, false};
    render::FileSession* session;
    QPoint viewportOrigin;
    QRect viewportRect;
    QRect geometry;

    // Sub-images uploaded by the last paint (for callers that check uploads are skipped), and the
    // picture columns they held.
    int lastBitmapUploads = 0;
    long long lastBitmapColumns = 0;
    // Picture columns uploaded by all paints.
    long long bitmapColumnsUploaded = 0;

private:
    int framebufferHeight() const;
    // The bitmap panes' quads over the document texture; a picture kept as a ring takes two.
    void buildBitmapQuads(int originX, int originY);
    // Takes a bitmap pane's new picture into its rectangle of the document texture (`target`).
    void uploadPicture(OpenGLBitmapChildWindow* pane, const QRect& target);
    bool bitmapQuadsStale = false;
};

class OpenGLChildWindow : public QObject
{
    Q_OBJECT

public:
    OpenGLChildWindow(MultiOpenGLWindow* host, int paneId);
    ~OpenGLChildWindow() override;

    virtual bool usesEarlyGLPass() const { return false; }
    virtual bool drawsSelection() const { return false; }
    virtual std::pair<double, double> selectionPixelRange() const { return {0.0, 0.0}; }
    virtual bool usesGL() const { return true; }
    virtual bool backgroundColor(uint32_t& colour) const
    {
        (void)colour;
        return false;
    }
    virtual bool usesBitmap() const { return false; }
    virtual bool paintsOverlay() const { return false; }
    // Whether paintOverlay draws anything now (a pane that paints an overlay only at times).
    virtual bool overlayShown() const { return paintsOverlay(); }
    virtual bool paintBitmap() { return false; }
    virtual int rulerConverterIndex() const { return -1; }
    virtual void setGeometry(const QRect& rect);
    // Right before the window draws a frame (GUI thread): a pane whose picture follows state that
    // changed without telling it asks here for the areas that changed. Most panes need nothing;
    // one that does says so (preparesFrames), so that a frame calls only those.
    virtual void prepareFrame() {}
    virtual bool preparesFrames() const { return false; }
    virtual void preparePaintGL() {}
    virtual void paintGL() = 0;
    virtual void paintOverlay(QPainter* painter) { (void)painter; }
    virtual void invalidate();
    // This pane alone changed (its own rectangles): the next frame may redraw just those.
    void invalidateOwnArea();
    // Only this top-left-origin device-pixel rectangle of the window changed.
    void invalidateArea(const QRect& deviceRect);
    // This pane's picture moved dx device pixels to the right (left when negative), as when its
    // time axis scrolls: the next frame may shift the pixels it shows and draw only what the move
    // uncovers. What stays in place inside the pane the caller asks for with invalidateArea
    // (before this call for where it was, after it for where it is now). A pane with texts in
    // the text layers is redrawn whole.
    void scrollOwnArea(int dx);
    virtual void resized(int width, int height)
    {
        (void)width;
        (void)height;
    }
    virtual void contextMenu(QContextMenuEvent* event) { (void)event; }

    bool event(QEvent* event) override;

    void addText(int layer, const QPoint& position, const QString& text, bool centred);
    void applyViewport();
    QPoint mapFromGlobal(const QPoint& point) const;
    QPoint mapToGlobal(const QPoint& position, bool devicePixels) const;

    int paneId;
    QRect geometry;
    QRect imageRect;
    QRect localRect;
    QRect clipRect;
    // While the pane draws: the window rectangle (device pixels, top-left origin) the pass being
    // drawn shows, empty when the pass draws the whole window.
    QRect passClip;
    MultiOpenGLWindow* host;
    QPointer<MultiOpenGLWindow> guardedHost;
};

class OpenGLBitmapChildWindow : public OpenGLChildWindow
{
    Q_OBJECT

public:
    using OpenGLChildWindow::OpenGLChildWindow;

    bool usesGL() const override { return false; }
    bool usesBitmap() const override { return true; }
    bool paintBitmap() override = 0;
    void setGeometry(const QRect& rect) override;
    void paintGL() override {}
    void invalidate() override;
    // The picture changed and nothing else: repaints it and asks for this pane's area only.
    void invalidateOwnImage();
    // The same while the window draws a frame: that frame shows the new picture, with a pass of
    // its own for the pane where none of the frame's passes still to come draws it.
    void invalidateOwnImageWhileDrawing();
    // Puts the line drawn over the picture (pane pixels; empty for none) in its new place. The
    // picture stays: only the strips the line leaves and enters are drawn again, in the frame
    // being drawn or else in the next.
    void moveLineOverPicture(const QRect& rect, uint32_t colour);

    QImage image;
    bool imageValid = false;

    // How the picture changed since the window last took it into its texture, so that only that
    // is uploaded: painted anew (the default, for a pane that keeps no account), scrolled with
    // only some column spans painted anew, or the same again. The window marks it taken.
    enum class PictureChange
    {
        Whole,
        Scrolled,
        Same,
        Taken,
    };
    // The picture was painted anew.
    void noteWholePicture() { pictureChange = PictureChange::Whole; }
    // The picture's columns moved `columns` to the left (right when negative) and the spans
    // [first, second) of the new picture were painted anew; all else is the old picture moved.
    void noteScrolledPicture(int columns, const std::pair<int, int>& span1, const std::pair<int, int>& span2);
    // Asked for again, the picture is the one the window took.
    void noteSamePicture();
    PictureChange pictureChange = PictureChange::Whole;
    int scrolledColumns = 0;
    std::pair<int, int> changedColumns[2] = {};
    // Kept by the window: its texture holds the picture as a ring, the picture's column 0 at this
    // column of the pane's rectangle there, so that a scroll uploads only what was painted anew.
    bool textureHoldsPicture = false;
    int textureRingOffset = 0;
    // A line over the picture rather than in it (a time scale's play line), so that moving it
    // repaints no picture. Opaque, red in the low byte.
    QRect lineOverPicture;
    uint32_t lineOverPictureColour = 0;
};
