#pragma once
// The single OpenGL window of the main window. It draws a frame only when asked to (something
// changed). Every frame it clears the surface, draws the separator between the pane groups, lets
// the visible document of each group paint itself, draws the image-export highlight and finally
// the panes' texts and QPainter overlays. Where the platform allows it, a frame that only some
// rectangles asked for does all this once, clipped to them, and presents the part of the window
// that holds them in one piece. It routes
// every pointer, wheel, context-menu and drop event to the document under the mouse (or to the
// document holding the mouse). GUI thread, except requestUpdateFromThread.

#include "engine/control/facade/EngineListeners.h"
#include "render/LineSink.h"
#include "render/ShaderProgramCache.h"
#include "render/SubBufferPresenter.h"

#include <QColor>
#include <QFont>
#include <QStaticText>
#include <QOpenGLWindow>
#include <QPen>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class MdiPaneManager;
class MultiOpenGLWindow;
class OpenGLChildWindow;
class QOpenGLFunctions;
class QOpenGLPaintDevice;
class QPainter;

namespace render {
class FileSession;
class DocumentAreaHost;
}

struct TextLayerEntry
{
    QPoint position;  // window device pixels, top-left origin
    QString text;
    OpenGLChildWindow* pane = nullptr;
    bool centred = false;
};

// Draws text laid out as a static text where QPainter::drawText(baseline, text) would, pixel for pixel.
void drawTextAtBaseline(QPainter& painter, const QPoint& baseline, const QStaticText& text);

class MultiOpenGLMdiParentWindow : public QOpenGLWindow, public AppEngineListener, public CustomUIListener
{
    Q_OBJECT

public:
    static constexpr int TextLayerCount = 3;
    static constexpr size_t MaxDamageRects = 16;

    MultiOpenGLMdiParentWindow(MdiPaneManager* paneLayout, QWindow* parent = nullptr);
    ~MultiOpenGLMdiParentWindow() override;

    // The whole window changed.
    void requestUpdate();
    // Only this top-left-origin device-pixel rectangle changed: where the platform allows it,
    // the next frame redraws and presents just the changed rectangles.
    void requestUpdate(const QRect& deviceRect);
    // The pixels this top-left-origin device-pixel rectangle showed move dx pixels to the right
    // (left when negative) within it, like the content of a view that scrolls along its time
    // axis. Where frames may be partial, the next one shifts what the rectangle already holds and
    // redraws only the columns it uncovers; rectangles asked for before this call (the content's
    // old places) are redrawn where they moved to as well. What stays in place inside the
    // rectangle (a cursor, a fixed label) must be asked for by the caller, before and after.
    void requestScroll(const QRect& deviceRect, int dx);
    // While one lives, the window's requests may wait for a frame drawn anyway: while the render
    // loop runs they are drawn with the next frame, but no later than the tick after next. Late
    // results of the panes' own threads (new spectrogram columns) then join the frames that move
    // the panes instead of asking for frames of their own.
    class MayWait
    {
    public:
        explicit MayWait(MultiOpenGLMdiParentWindow* window);
        ~MayWait();
        MayWait(const MayWait&) = delete;
        MayWait& operator=(const MayWait&) = delete;

    private:
        MultiOpenGLMdiParentWindow* window;
    };
    void requestUpdateFromThread();
    void setContinuousRendering(bool on);
    void setPaintingEnabled(bool on);
    // Nobody can see the window: its top-level window is minimised or unmapped. Frames asked for
    // meanwhile are not drawn and the render loop's tick stops; one whole frame and a tick follow
    // the showing.
    bool hiddenFromView() const;
    void checkDevicePixelRatio();
    void hideHighlightRect();
    QImage grabHighlightRect();
    // The part of a frame that grabHighlightRect copies, in the frame's pixels (empty for none).
    QRect highlightGrabRect() const;
    void customUIChanged() override;
    int lineSpacing(int layer) const { return textLineSpacing[static_cast<size_t>(layer)]; }
    // The main window's handler for dropped files; none by default.
    void setDocumentAreaHost(render::DocumentAreaHost* host) { documentAreaHost = host; }

    bool paintingEnabled = false;
    bool continuousRendering = false;
    ShaderProgramCache programCache;
    MdiPaneManager* paneLayout;
    LineSink frameSink;
    LineSink highlightSink;
    QRect highlightRect;
    bool highlightVisible = false;
    QImage* grabTarget = nullptr;
    QPointer<QObject> mouseGrabber;
    QPointer<MultiOpenGLWindow> hoverTarget;
    std::array<QPen, TextLayerCount> textPens;
    std::array<QFont, TextLayerCount> textFonts;
    std::array<int, TextLayerCount> textLineSpacing{};
    std::array<std::vector<TextLayerEntry>, TextLayerCount> textLayers;
    // The texts of each layer as laid out for the frames that showed them, so that a text shown
    // again (a ruler label, a read-out that holds) is only drawn. Bounded per layer; a layer's
    // texts go when its font changes.
    struct LaidOutText
    {
        QString text;
        QStaticText layout;
        long long frame = 0;
    };
    static constexpr std::size_t LaidOutTextsPerLayer = 64;
    std::array<std::vector<LaidOutText>, TextLayerCount> laidOutTexts;
    std::array<QFont, TextLayerCount> laidOutFonts;
    // The layout of text in layer's font, made where none is kept.
    const QStaticText& laidOut(std::size_t layer, const QString& text);
    std::vector<MultiOpenGLWindow*> paintedDocuments;
    QColor backgroundColor;
    double devicePixelRatio = 1.0;
    render::DocumentAreaHost* documentAreaHost = nullptr;
    // Runs at the screen's rate while continuous rendering is on (the engine state's tick).
    std::function<void()> continuousTick;
    // Frames painted since the window was made (a still window adds none).
    long long framesDrawn = 0;
    // True where frames may redraw and present only what changed (known after the first frame).
    bool presentsPartialFrames() const { return presenter.available(); }
    // While a frame is drawn: makes sure that the frame redraws all of this rectangle (device
    // pixels, top-left origin). A rectangle inside a pane picture that the frame has yet to draw
    // joins the frame; false otherwise, and when no frame is being drawn.
    bool redrawInThisFrame(const QRect& deviceRect);
    // The device pixels the frames since the window was made redrew.
    long long pixelsDrawn = 0;
    // The device pixels the frames since the window was made moved inside the back buffer
    // (scrolled panes).
    long long pixelsScrolled = 0;
    // How a scrolled rectangle's pixels move inside the back buffer: through a ring texture of
    // the rectangle's (two blits a move), or in place by blits no wider than the move, so that
    // none overlaps its source. The software renderer copies a blit within the back buffer as
    // plain memory but draws every blit between the back buffer and a texture (their formats
    // never match: the back buffer is sRGB-capable BGRX), which costs it about a redrawn pixel per
    // moved one; there the moves go in place. Elsewhere a blit is drawn anyway and two beat many.
    // A multisampled back buffer allows no blit within itself.
    // In place, a move is one copy where the renderer copies a rectangle onto itself exactly (a
    // probe on first use tells; the GL leaves such a copy undefined), else copies no wider than
    // the move, which InNarrowCopies forces.
    enum class ScrollMoves
    {
        Automatic,
        ThroughRing,
        InPlace,
        InNarrowCopies
    };
    ScrollMoves scrollMoves = ScrollMoves::Automatic;
    // Blits issued for moves in place.
    long long moveCopies = 0;
    // Whether the renderer copies a rectangle onto an overlapping one of the same buffer exactly
    // (probed once a context; needs the context current).
    bool copiesOverlapExactly();
    // Of framesDrawn, those that redrew and presented only the changed rectangles.
    long long partialFramesDrawn = 0;
    // Times the scene was drawn and frames were sent to the display since the window was made:
    // one each a frame.
    long long scenesDrawn = 0;
    long long presents = 0;
    // Rectangles of partial frames cleared before the documents drew (the others lay under the
    // panes' backgrounds, which cover them first).
    long long rectsCleared = 0;
    // The rectangles the last partial frame redrew (device pixels, top-left origin, disjoint).
    std::vector<QRect> lastDamage;
    // Makes the frame's rectangles disjoint, covering the same pixels: overlapping ones become
    // their bounding rectangle where that adds little, else the second loses what the first covers.
    static void makeDisjoint(std::vector<QRect>& rects);
    // Their bounding rectangle covers at most a tenth more than the two do together.
    static bool boundsAddLittle(const QRect& a, const QRect& b);
    // The next paint fills all of this rectangle (device pixels, top-left origin) with the
    // backgrounds of the panes of the documents painted last, before it draws anything else
    // there (one pane's or several side by side), so that what lay there before does not matter.
    bool backgroundsCover(const QRect& deviceRect) const;
    // The rectangle the last frame sent to the display.
    QRect lastPresented;
    // While the scene is drawn: the rectangles it redraws (null for all of the window), and
    // whether the pane pictures are still to be drawn (a rectangle in one may still join).
    const std::vector<QRect>* frameClips() const { return drawingWholeFrame ? nullptr : framePasses; }
    bool picturesPending = false;
    // Calls draw once for each of the frame's rectangles that meets bounds (device pixels,
    // top-left origin), with the GL scissor on their common part; once without a scissor for a
    // whole frame. Returns how often it drew.
    template <class Draw>
    int drawClipped(const QRect& bounds, Draw&& draw)
    {
        const std::vector<QRect>* clips = frameClips();
        if (!clips) {
            scissorTo(QRect());
            draw(QRect());
            return 1;
        }
        int count = 0;
        // Indexed: a rectangle that joins the frame while one is drawn is drawn as well.
        for (size_t i = 0; i < clips->size(); ++i) {
            const QRect part = (*clips)[i].intersected(bounds);
            if (part.isEmpty())
                continue;
            scissorTo(part);
            draw(part);
            ++count;
        }
        scissorTo(QRect());
        return count;
    }
    // While a pane draws again for another of the frame's rectangles, the texts it adds are
    // already there.
    bool textsMuted = false;
    // A rectangle whose pixels move sideways by dx in the next frame.
    struct PendingScroll
    {
        QRect rect;
        int dx = 0;
    };
    // The shifts the last partial frame applied to what the back buffer held.
    std::vector<PendingScroll> lastScrolls;
    std::vector<PendingScroll> pendingScrolls;
    // A frame was asked for while the render loop runs; the next tick draws it.
    bool framePending = false;
    // Only requests that may wait (MayWait) asked for a frame; waitedTicks ticks went by since.
    bool waitingFramePending = false;
    int waitedTicks = 0;
    static constexpr int MaxWaitedTicks = 1;
    // A frame without a move waited a tick for the next move (the last frame moved: lastScrolls).
    bool frameHeldForMove = false;
    // The next frame must redraw everything (otherwise only pendingDamage).
    bool fullFramePending = true;
    std::vector<QRect> pendingDamage;

signals:
    void resized();
    // The window is seen again after it was hidden while frames were asked for.
    void shownAgain();
    // A frame drawn by this window itself reached the screen (frames of the swapping path
    // announce themselves through frameSwapped).
    void framePresented();
    void requestUpdateFromThreadSignal();

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void paintOverGL() override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window's context exists and is the current one.
    bool contextCurrent() const;
    bool dispatch(QEvent* event);
    MultiOpenGLWindow* documentOf(render::FileSession* session) const;
    MultiOpenGLWindow* currentDocument() const;
    render::FileSession* sessionUnder(const QPoint& position) const;
    void onContinuousTick();
    void startTickTimer();
    void scheduleFrame();
    // The panes' prepareFrame, unless the next frame is drawn whole anyway.
    void preparePanes();
    // Watches the top-level window this one is shown in (its showing, hiding and minimising).
    void watchTopLevel();
    // The top-level window may have been shown again: the frame owed since it was hidden.
    void checkShownAgain();
    // The whole scene, only the frame's rectangles where it is partial.
    void drawScene();
    // Texts and overlays; within a partial frame each is drawn in each of its rectangles.
    void paintTexts(QPainter& painter, const std::vector<QRect>* clips);
    // Whether a partial frame shows a text of this frame or a pane's overlay (the documents'
    // painting over them goes with their overlays).
    bool frameShowsTexts(const std::vector<QRect>& clips) const;
    // The GL state a painter on the window leaves at its end, which the panes' drawing assumes.
    static void resetDrawingState(QOpenGLFunctions* f);
    // Draws the pending frame outside the window's paint path and presents it without a swap:
    // only the changed rectangles when that is all that changed. False where it cannot.
    bool drawOwnFrame();
    // The pending damage inside the window, with neighbours that nearly fill their bounding
    // rectangle merged into it.
    void mergeDamage(std::vector<QRect>& rects) const;
    std::vector<QRect> frameRects;
    // Adds a damage rectangle without the full-frame fallback checks of requestUpdate.
    void addDamage(const QRect& deviceRect);
    // Moves the pixels of each pending scroll inside the back buffer (damage: what the frame
    // redraws afterwards); false where it cannot.
    bool applyScrolls(const QSize& framebufferSize, const std::vector<QRect>& damage);
    void releaseScrollBuffer();
    // A rectangle that scrolls keeps a copy of its pixels in a texture of its own, held as a ring:
    // a move turns the ring (its start column) and draws it back once, and the parts of it a frame
    // redraws go into the ring after the frame. (Moving the pixels out to a scratch texture and
    // back copies each twice, which the software renderer does by drawing.)
    struct ScrollStore
    {
        QRect rect; // device pixels, top-left origin
        int start = 0; // the ring column that holds the rectangle's left column
        unsigned int texture = 0;
        unsigned int framebuffer = 0;
        // The ring holds what the back buffer shows in rect, but for the parts in unkept.
        bool valid = false;
        long long movedAt = 0; // framesDrawn when it last moved
        // Parts of rect that frames redrew since the ring last took them: they go into it before
        // the next move, as far as the frame that moves does not redraw them where they land.
        std::vector<QRect> unkept;
    };
    static constexpr size_t MaxUnkeptParts = 16;
    static constexpr size_t MaxScrollStores = 4;
    static constexpr long long StillScrollStoreFrames = 30;
    ScrollStore* scrollStoreFor(const QRect& rect);
    // Whether this frame's moves go in place (scrollMoves, the renderer, the back buffer).
    bool scrollsInPlace();
    // -1 until the renderer is known, then whether it copies blits within the back buffer.
    int rendererCopiesInPlace = -1;
    // -1 until probed, then whether an overlapping copy within one buffer came out exact.
    int overlappingCopiesExact = -1;
    // Moves the scroll's pixels within the back buffer: in one copy, or by copies of at most
    // |dx| columns.
    void moveInPlace(const PendingScroll& scroll, int framebufferHeight);
    // Copies part (inside store.rect) of the back buffer into the ring, or the whole ring back.
    void copyIntoRing(const ScrollStore& store, const QRect& part, int framebufferHeight);
    // Before the store moves by dx: its unkept parts go into the ring, but for the columns the
    // frame redraws (damage) where they land.
    void keepUnkept(ScrollStore& store, int dx, const std::vector<QRect>& damage, int framebufferHeight);
    void copyFromRing(const ScrollStore& store, int framebufferHeight);
    // After a frame: the frame's rectangles are noted as unkept in the rings they meet (copied
    // at once where too many are); a whole frame leaves none valid.
    void keepScrollStores(const std::vector<QRect>& rects, bool full, int framebufferHeight);

    SubBufferPresenter presenter;
    std::unique_ptr<QOpenGLPaintDevice> partialPaintDevice;
    QSize lastFullFrameSize;
    bool backBufferValid = false;
    bool ownFrameRequested = false;
    // The rings the scrolled pixels travel through: a blit within one framebuffer is undefined
    // where source and destination overlap.
    std::vector<ScrollStore> scrollStores;
    bool scrollUnsupported = false;
    // The rectangles of the frame being drawn (disjoint); a whole frame draws everything.
    std::vector<QRect>* framePasses = nullptr;
    static constexpr size_t MaxFrameRects = 32;
    QSize framePassesSize;
    bool drawingWholeFrame = false;
    // Sets the GL scissor to a top-left-origin device rectangle; a null one switches it off.
    void scissorTo(const QRect& rect);
    // A frame was asked for while the window was hidden.
    bool frameOwedWhileHidden = false;
    // Open MayWait scopes.
    int mayWaitDepth = 0;
    QPointer<QWindow> watchedTopLevel;

    QTimer tickTimer;
};

// Before the application object: on Linux the xcb platform unless one was chosen (child GL
// windows, floating tool bars and cursor polling need it), and Mesa's software renderer when it
// is forced. Must run before the first GL context.
void prepareOpenGLPlatform();
