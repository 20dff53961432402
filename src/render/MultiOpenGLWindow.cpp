/*
 * Draws one document into the GL window it shares with others, and holds the common behaviour of
 * the panes that make up the document. Panes register with their document, mark what is stale and
 * ask the window for frames; the drawing happens later in paint, with the GL context current.
 * paint first brings the picture texture and the layout lists up to date, then draws backgrounds
 * and selections, early GL panes, pictures with their lines, late GL panes and last the rulers.
 * The pictures share one texture the size of the document, each held as a ring of columns, so that
 * a scrolled picture sends only its changed columns. Pane rectangles are window device pixels from
 * the top left, while the sinks take them relative to the document's corner.
 */
#include "render/MultiOpenGLWindow.h"

#include "foundation/ScreenScale.h"
#include "options/ColorTable.h"
#include "render/DocumentHost.h"
#include "render/MultiOpenGLMdiParentWindow.h"

#include <QContextMenuEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLTexture>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

namespace {

constexpr int SelectedBackgroundEntry = 9;

// Null when no context is current; callers take that as a reason to skip their GL calls, so
// geometry can still be computed outside a frame.
QOpenGLFunctions* currentFunctions()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? context->functions() : nullptr;
}

// std::lround takes halves away from zero (2.5 gives 3, -2.5 gives -3), where a plain cast would
// cut both to 2 and -2.
int roundHalfAway(double value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

MultiOpenGLWindow::MultiOpenGLWindow(MultiOpenGLMdiParentWindow* window, MultiOpenGLParentView* view,
                                     render::FileSession* fileSession)
    : parentWindow(window)
    , parentView(view)
    , session(fileSession)
{
}

MultiOpenGLWindow::~MultiOpenGLWindow()
{
    // Sinks and panes free GL objects: they go with the window's context current.
    if (parentWindow && parentWindow->context())
        parentWindow->makeCurrent();
    if (parentWindow) {
        // Both lists hold raw pointers that may lead to this document or its panes. They are
        // emptied for all documents, not just this one.
        auto& painted = parentWindow->paintedDocuments;
        painted.clear();
        for (auto& layer : parentWindow->textLayers)
            layer.clear();
    }
    // Each pane's destructor removes the pane from panes, so the loop runs over a copy. Deleting
    // here, and not leaving it to QObject, lets the panes find the document's lists still alive:
    // QObject deletes children only after the members are gone. Panes with another parent are left
    // to it.
    const std::vector<OpenGLChildWindow*> owned = panes;
    for (OpenGLChildWindow* pane : owned)
        if (pane->parent() == this)
            delete pane;
}

// Height in device pixels, cut to a whole number: 601 logical pixels at a ratio of 1.25 give 751.
// It is the base for every flip between top-left and GL's bottom-left coordinates here.
int MultiOpenGLWindow::framebufferHeight() const
{
    if (!parentWindow)
        return geometry.height();
    return static_cast<int>(parentWindow->height() * parentWindow->devicePixelRatio);
}

// Records the new size and marks the layout stale, but asks for no frame and moves no pane. An
// unchanged rectangle returns early, which spares a full layout and the upload of every picture.
void MultiOpenGLWindow::setGeometry(const QRect& rect)
{
    if (rect == geometry)
        return;
    geometry = rect;
    layoutStale = true;
    backgroundSink.setViewportSize(rect.width(), rect.height());
    spareSink.setViewportSize(rect.width(), rect.height());
    rulerSink.setViewportSize(rect.width(), rect.height());
    bitmapSink.setViewportSize(rect.width(), rect.height());
    // The document texture is replaced at the next paint, where the context is current.
}

// rebuildLayout fills the paint lists in this order, so ids decide which pane of a list draws
// first. The lists take a new order only at the next layout.
void MultiOpenGLWindow::sortPanes()
{
    std::sort(panes.begin(), panes.end(),
              [](const OpenGLChildWindow* a, const OpenGLChildWindow* b) { return a->paneId < b->paneId; });
}

OpenGLChildWindow* MultiOpenGLWindow::findPane(int paneId) const
{
    for (OpenGLChildWindow* pane : panes)
        if (pane->paneId == paneId)
            return pane;
    return nullptr;
}

// Takes a top-left-origin rectangle and flips it for GL: in a framebuffer 800 high, a pane at y
// 100 with height 200 gets its viewport at y 500. The stored viewport is updated even when no
// context is current.
void MultiOpenGLWindow::applyDeviceViewport(const QRect& rect)
{
    const int bottomUpY = framebufferHeight() - rect.y() - rect.height();
    viewportRect = QRect(rect.x(), bottomUpY, rect.width(), rect.height());
    viewportOrigin = viewportRect.topLeft();
    if (QOpenGLFunctions* f = currentFunctions())
        f->glViewport(viewportRect.x(), viewportRect.y(), viewportRect.width(), viewportRect.height());
}

// clips is null for a whole frame and otherwise lists the rectangles being redrawn. The context
// must be current; without one, a session or initialisation nothing is drawn and the stale flags
// stay set for a later frame.
void MultiOpenGLWindow::paint(const std::vector<QRect>* clips)
{
    QOpenGLFunctions* f = currentFunctions();
    if (!initialised || !session || !f)
        return;
    const QRect d = session->paneRect();
    const int fullHeight = framebufferHeight();
    // The document's lower left corner in GL coordinates: with a framebuffer 800 high, a document
    // at y 50 with height 300 starts at y 450.
    const QPoint documentOrigin(d.x(), fullHeight - d.y() - d.height());
    viewportOrigin = documentOrigin;

    // The document texture follows the geometry here, where GL calls are possible. A new texture
    // has lost all pictures, so the layout is made stale as well: rebuildLayout then drops the
    // panes' claims that the texture holds theirs. This has to come before the layout test below.
    if (!geometry.isEmpty()
        && (bitmapSink.textureWidth() != geometry.width() || bitmapSink.textureHeight() != geometry.height())) {
        QImage blank(geometry.size(), QImage::Format_RGB32);
        blank.setDevicePixelRatio(1.0);
        blank.fill(Qt::transparent);
        bitmapSink.setImage(blank, true, false);
        layoutStale = true;
    }

    // With the layout still good, only the selection rectangles of the previous paint are cut off;
    // the backgrounds before them stay as they are.
    if (layoutStale)
        rebuildLayout(d.x(), d.y());
    else
        backgroundSink.truncate(staticVertexCount);
    spareSink.clear();

    // Without a parent view this is a null QRect, whose right() is -1, so the test below fails and
    // no selection is added.
    const QRect area = parentView ? parentView->selectionArea() : QRect();
    if (area.right() - area.left() > 0 && area.bottom() - area.top() > 0)
        addSelectionRect(area.left(), area.top(), area.right(), area.bottom(), d.x(), d.y(),
                         session->selectionPixelSpan());
    for (OpenGLChildWindow* pane : selectionPanes) {
        const auto span = pane->selectionPixelRange();
        if (span.first < span.second) {
            const QRect g = pane->geometry.normalized();
            // QRect::right() is the last column inside, while the selection takes an exclusive
            // edge: a pane at 10 with width 100 has right() 109 and passes 110.
            addSelectionRect(g.left(), g.top(), g.right() + 1, g.bottom() + 1, d.x(), d.y(), span);
        }
    }

    // Within a partial frame every drawing is made once for each of the frame's rectangles it
    // meets, with the scissor on it.
    const QRect documentRect(d.x(), d.y(), d.width(), d.height());
    auto drawClipped = [this, f](const QRect& bounds, auto&& draw) {
        if (parentWindow)
            return parentWindow->drawClipped(bounds, draw);
        f->glDisable(GL_SCISSOR_TEST);
        draw(QRect());
        return 1;
    };
    // Panes set viewports of their own while they draw, so the document's viewport is set again
    // before each drawing from a shared sink.
    f->glViewport(documentOrigin.x(), documentOrigin.y(), d.width(), d.height());
    backgroundSink.bind(false);
    // Selections were appended after the backgrounds, so one draw call paints both, the selections
    // over the backgrounds.
    const int backgroundIndices = backgroundSink.upload();
    if (backgroundIndices > 0)
        drawClipped(documentRect, [f, backgroundIndices](const QRect&) {
            f->glDrawElements(GL_TRIANGLES, backgroundIndices, GL_UNSIGNED_SHORT, nullptr);
        });
    backgroundSink.release();

    // A pane draws within its own rectangle, so one outside the frame's rectangles would draw
    // nothing that shows. It is left out whole, its preparation too: that takes the pane's newest
    // content for display, which only a frame that shows it may do. One inside them draws once for
    // each it meets (its pass clip), its texts added the first time.
    auto drawPane = [&](OpenGLChildWindow* pane, bool prepare) {
        bool first = true;
        drawClipped(pane->geometry, [&](const QRect& part) {
            // An empty pass clip tells the pane that the frame is whole. The viewport below stays
            // the full pane in either case; only the scissor narrows the drawing, so a partial
            // pass lands on the same pixels as a full one.
            pane->passClip = clips ? part : QRect();
            applyDeviceViewport(pane->geometry);
            // The first drawing takes the pane's new content, the others draw what it took.
            if (prepare)
                pane->preparePaintGL();
            if (parentWindow)
                parentWindow->textsMuted = !first;
            pane->paintGL();
            first = false;
        });
        // addText drops the texts of any pane while this is set, so it must not outlast the pane's
        // last pass.
        if (parentWindow)
            parentWindow->textsMuted = false;
    };
    for (OpenGLChildWindow* pane : earlyGLPanes)
        drawPane(pane, true);

    lastBitmapUploads = 0;
    lastBitmapColumns = 0;
    if (!bitmapSink.indices().empty()) {
        f->glViewport(documentOrigin.x(), documentOrigin.y(), d.width(), d.height());
        // The texture has to be bound before the loop below, because uploadPicture writes into
        // whichever texture is bound.
        bitmapSink.bind(false, true);
        const QRect texture(0, 0, bitmapSink.textureWidth(), bitmapSink.textureHeight());
        // A picture that changes as the frame is drawn (a time scale following its view) may add
        // its rectangle to the frame until the pictures are drawn.
        if (parentWindow)
            parentWindow->picturesPending = true;
        for (OpenGLBitmapChildWindow* pane : bitmapPanes) {
            // On false the upload is skipped and the texture keeps what it had; the pane's quad is
            // still drawn from it.
            if (!pane->paintBitmap())
                continue;
            const QRect target = pane->imageRect.translated(-d.x(), -d.y());
            // A pane outside the document texture or with a stale image size would be rejected
            // by GL or read past the image; it waits for the next layout.
            if (!texture.contains(target) || pane->image.size() != target.size()
                || pane->image.format() != QImage::Format_RGB32) {
                // The texture no longer matches what the pane will describe as its changes, so the
                // next accepted upload must send the whole picture.
                pane->textureHoldsPicture = false;
                continue;
            }
            uploadPicture(pane, target);
        }
        if (parentWindow)
            parentWindow->picturesPending = false;
        // Uploads may have turned a ring, which changes where a picture's columns lie in the
        // texture. The quads are therefore rebuilt after all uploads and before the draw.
        if (bitmapQuadsStale)
            buildBitmapQuads(d.x(), d.y());
        // A rectangle of the frame that meets no picture (a strip of a pane drawn by GL) needs
        // no drawing of them; each drawing costs the software renderer alike, however little shows.
        const auto meetsPicture = [this](const QRect& part) {
            // An empty part stands for a whole frame, which shows every picture.
            return part.isEmpty()
                || std::any_of(bitmapPanes.begin(), bitmapPanes.end(),
                               [&part](const OpenGLBitmapChildWindow* pane) {
                                   return pane->geometry.united(pane->imageRect).intersects(part);
                               });
        };
        const int bitmapIndices = static_cast<int>(bitmapSink.indices().size());
        drawClipped(documentRect, [f, bitmapIndices, &meetsPicture](const QRect& part) {
            if (meetsPicture(part))
                f->glDrawElements(GL_TRIANGLES, bitmapIndices, GL_UNSIGNED_SHORT, nullptr);
        });
        bitmapSink.release();
        // The lines over the pictures.
        for (const OpenGLBitmapChildWindow* pane : bitmapPanes) {
            // The line is kept relative to its pane: moved to window coordinates, cut to the pane,
            // then made relative to the document. With the pane at x 200 and the document at 150,
            // a line at 30 that is 2 wide becomes 80 with the exclusive right edge 82.
            const QRect line = pane->lineOverPicture.translated(pane->geometry.topLeft())
                                   .intersected(pane->geometry)
                                   .translated(-d.x(), -d.y());
            if (!line.isEmpty())
                spareSink.addRect(line.left(), line.top(), line.right() + 1, line.bottom() + 1,
                                  pane->lineOverPictureColour);
        }
        if (!spareSink.indices().empty()) {
            spareSink.bind(false);
            const int lineIndices = spareSink.upload();
            drawClipped(documentRect, [f, lineIndices, &meetsPicture](const QRect& part) {
                if (meetsPicture(part))
                    f->glDrawElements(GL_TRIANGLES, lineIndices, GL_UNSIGNED_SHORT, nullptr);
            });
            spareSink.release();
        }
    }

    // These draw over the pictures and, unlike the early panes, get no preparePaintGL call.
    for (OpenGLChildWindow* pane : lateGLPanes)
        drawPane(pane, false);

    render::RulerLists* rulers = session->rulerData();
    if (!rulers || rulers->isEmpty())
        return;
    f->glViewport(documentOrigin.x(), documentOrigin.y(), d.width(), d.height());
    rulerSink.bind(false);
    // The rectangles stay in the sink from frame to frame and are rebuilt only when rulers or
    // layout changed. This needs the sink bound, since the rebuild also uploads.
    if (rulersStale)
        buildRulerOverlay(d.x(), d.y(), *rulers);
    const int rulerIndices = static_cast<int>(rulerSink.indices().size());
    if (rulerIndices > 0) {
        // Blending is on only for the half-transparent rulers and goes off again below, so that
        // what draws next is not mixed with what lies under it.
        f->glEnable(GL_BLEND);
        f->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        drawClipped(documentRect, [f, rulerIndices](const QRect&) {
            f->glDrawElements(GL_TRIANGLES, rulerIndices, GL_UNSIGNED_SHORT, nullptr);
        });
        f->glDisable(GL_BLEND);
    }
    rulerSink.release();
}

// Turns each ruler value into a bar in every pane that has a converter index. The session does the
// conversion and also decides whether the bar lies across the pane or stands upright. Call it with
// rulerSink bound.
void MultiOpenGLWindow::buildRulerOverlay(int originX, int originY, render::RulerLists& rulers)
{
    rulerSink.clear();
    constexpr uint32_t halfAlpha = 128u << 24;
    // The mask removes the table colour's own top byte and 128 of 255 takes its place, about half
    // opacity for the blend function in paint.
    const uint32_t colourA = (ColorTable::color(51) & 0x00ffffffu) | halfAlpha;  // "Resonance Line"
    const uint32_t colourB = (ColorTable::color(50) & 0x00ffffffu) | halfAlpha;  // "Ruler Line"
    static ScreenScale rulerScale;
    // Half the line width, taken off and added on either side of the position. With h 1, a
    // position of 50 in a pane whose top is 10 gives a bar with edges 59 and 61.
    const double h = rulerScale.scaleY(0.5 * ColorTable::lineWidth(50));
    for (OpenGLChildWindow* pane : rulerPanes) {
        const QRect r = pane->geometry.translated(-originX, -originY);
        const int k = pane->rulerConverterIndex();
        const std::pair<std::list<render::Ruler>*, uint32_t> lists[] = {{&rulers.numberedRulers, colourA},
                                                                      {&rulers.freeRulers, colourB}};
        for (const auto& [list, colour] : lists) {
            for (render::Ruler& ruler : *list) {
                double p = 0.0;
                bool vertical = false;
                if (!session->rulerPixel(k, ruler.value, p, vertical))
                    continue;
                // The pixel is written back into the ruler before the range test, so a position
                // outside the pane is recorded although no bar is drawn. The index is checked
                // against the array because the converter index comes from the pane.
                if (k >= 0 && k < static_cast<int>(std::size(ruler.pixelPosition)))
                    ruler.pixelPosition[static_cast<size_t>(k)] = static_cast<int>(p);
                if (vertical && p >= 0 && p <= r.height())
                    rulerSink.addRect(r.left(), static_cast<int>(r.top() + p - h), r.right(),
                                      static_cast<int>(r.top() + p + h), colour);
                else if (!vertical && p >= 0 && p <= r.width())
                    rulerSink.addRect(static_cast<int>(r.left() + p - h), r.top(), static_cast<int>(r.left() + p + h),
                                      r.bottom(), colour);
            }
        }
    }
    rulerSink.upload();
    rulersStale = false;
}

// Asks every pane once what it draws and sorts it into the paint lists; a pane may be in several,
// but never in both GL lists, as the early pass is asked first. A pane whose answers change is
// treated by its old ones until layoutStale is set again.
void MultiOpenGLWindow::rebuildLayout(int originX, int originY)
{
    backgroundSink.clear();
    paneBackgrounds.clear();
    staticVertexCount = 0;
    bitmapSink.clear();
    selectionPanes.clear();
    earlyGLPanes.clear();
    lateGLPanes.clear();
    rulerPanes.clear();
    overlayPanes.clear();
    framePreparingPanes.clear();
    bitmapPanes.clear();

    for (OpenGLChildWindow* pane : panes) {
        uint32_t colour = 0;
        if (pane->backgroundColor(colour)) {
            backgroundSink.addRectF(QRectF(pane->geometry.translated(-originX, -originY)), colour);
            // Kept in window coordinates, unlike the rectangle just given to the sink.
            paneBackgrounds.push_back(pane->geometry);
        }
        if (pane->drawsSelection())
            selectionPanes.push_back(pane);
        if (pane->usesEarlyGLPass())
            earlyGLPanes.push_back(pane);
        else if (pane->usesGL())
            lateGLPanes.push_back(pane);
        if (pane->rulerConverterIndex() >= 0)
            rulerPanes.push_back(pane);
        if (pane->paintsOverlay())
            overlayPanes.push_back(pane);
        if (pane->preparesFrames())
            framePreparingPanes.push_back(pane);
        auto* bitmapPane = qobject_cast<OpenGLBitmapChildWindow*>(pane);
        if (bitmapPane && bitmapPane->usesBitmap()) {
            bitmapPanes.push_back(bitmapPane);
            // Its picture is drawn opaque over all of it.
            paneBackgrounds.push_back(bitmapPane->imageRect);
            // Forces a fresh picture and a whole upload: the texture may have been replaced and
            // the pane's place in it may have moved, so no earlier content or ring offset can be
            // relied on.
            bitmapPane->imageValid = false;
            bitmapPane->textureHoldsPicture = false;
            bitmapPane->textureRingOffset = 0;
        }
    }

    backgroundSink.bind(false);
    backgroundSink.upload();
    backgroundSink.release();
    // Marks the end of the lasting backgrounds. paint truncates to this count before it adds the
    // current selections, so it must be taken before any selection goes in.
    staticVertexCount = static_cast<int>(backgroundSink.vertices().size());

    if (!bitmapPanes.empty()) {
        bitmapSink.bind(false, false);
        buildBitmapQuads(originX, originY);
        bitmapSink.release();
    }
    layoutStale = false;
    // Ruler bars are placed from the pane rectangles and rulerPanes, both of which may just have
    // changed.
    rulersStale = true;
}

// Makes one quad for a picture that lies straight in the texture and two for one whose ring is
// turned. bitmapSink must be bound, as vertices and indices are uploaded here.
void MultiOpenGLWindow::buildBitmapQuads(int originX, int originY)
{
    bitmapSink.clear();
    for (const OpenGLBitmapChildWindow* pane : bitmapPanes) {
        const QRect rect = pane->imageRect.translated(-originX, -originY);
        const int offset = pane->textureHoldsPicture ? pane->textureRingOffset : 0;
        if (offset <= 0 || offset >= rect.width()) {
            bitmapSink.addRect(rect);
            continue;
        }
        // The picture's columns [0, w - offset) lie from the offset on, the rest from the start.
        const int w = rect.width();
        const int h = rect.height();
        // Screen rectangle first, texture rectangle second. With width 100 and offset 30, picture
        // columns 0 to 69 are read from texture columns 30 to 99, and columns 70 to 99 from 0 to
        // 29.
        bitmapSink.addTexturedRect(QRect(rect.x(), rect.y(), w - offset, h), QRect(rect.x() + offset, rect.y(), w - offset, h));
        bitmapSink.addTexturedRect(QRect(rect.x() + w - offset, rect.y(), offset, h), QRect(rect.x(), rect.y(), offset, h));
    }
    bitmapSink.buildIndicesForAll();
    bitmapSink.uploadVertices();
    bitmapSink.uploadIndices();
    bitmapQuadsStale = false;
}

// Sends as little of the picture as its noted change allows: nothing, the changed columns of a
// scroll, or all of it. target is the picture's place in the document texture; paint has checked
// that it fits and matches the image size.
void MultiOpenGLWindow::uploadPicture(OpenGLBitmapChildWindow* pane, const QRect& target)
{
    QOpenGLFunctions* f = currentFunctions();
    if (!f)
        return;
    using Change = OpenGLBitmapChildWindow::PictureChange;
    const Change change = pane->pictureChange;
    // Taken means the texture is level with the picture, so the pane's next note describes a
    // change from this state. A pane that notes nothing before the next upload comes with Taken
    // and is sent whole.
    pane->pictureChange = Change::Taken;
    const int w = target.width();
    // RGB32 lies in memory as B, G, R, A; the document texture's shader swaps red and blue back.
    const auto upload = [&](int from, int to, int textureColumn) {
        f->glTexSubImage2D(GL_TEXTURE_2D, 0, target.x() + textureColumn, target.y(), to - from, target.height(), GL_RGBA,
                           GL_UNSIGNED_BYTE, pane->image.constScanLine(0) + static_cast<std::ptrdiff_t>(from) * 4);
        ++lastBitmapUploads;
        lastBitmapColumns += to - from;
        bitmapColumnsUploaded += to - from;
    };
    if (pane->textureHoldsPicture && change == Change::Same)
        return;
    if (pane->textureHoldsPicture && change == Change::Scrolled && w > 0) {
        // The remainder of a negative number is negative in C++, hence the added w. With width 100
        // and offset 90, a scroll of 25 gives 15 and one of -95 gives 95.
        const int offset = ((pane->textureRingOffset + pane->scrolledColumns) % w + w) % w;
        if (offset != pane->textureRingOffset)
            bitmapQuadsStale = true;
        pane->textureRingOffset = offset;
        // Rows of the picture are longer than the spans sent.
        f->glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pane->image.bytesPerLine() / 4));
        for (const auto& [first, last] : pane->changedColumns) {
            // Spans are half open in picture columns. Clamping the end to at least the start turns
            // a reversed or outlying span into an empty one, which is skipped.
            const int from = std::clamp(first, 0, w);
            const int to = std::clamp(last, from, w);
            if (from == to)
                continue;
            // A span that crosses the ring's end goes in two pieces.
            const int at = (from + offset) % w;
            // With width 100, offset 15 and span 80 to 90, the span starts at texture column 95:
            // five columns go to 95 to 99 and the other five to 0 to 4.
            const int before = std::min(to - from, w - at);
            upload(from, from + before, at);
            if (from + before < to)
                upload(from + before, to, 0);
        }
        // Back to the default, where GL takes the row length from the upload's width; the
        // whole-picture upload below relies on that.
        f->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        return;
    }
    // A whole picture is written with its first column at the start of the ring, so quads built
    // for a turned ring no longer fit.
    if (pane->textureRingOffset != 0)
        bitmapQuadsStale = true;
    pane->textureRingOffset = 0;
    pane->textureHoldsPicture = true;
    upload(0, w, 0);
}

// Adds the part of the selection that lies between x1 and x2; span is measured in pixels from x1.
// With x1 100, x2 200 and a span of 10.5 to 150, the edges round to 111 and 250 and the bar covers
// 111 to 200. A span wholly to one side adds nothing.
void MultiOpenGLWindow::addSelectionRect(int x1, int y1, int x2, int y2, int originX, int originY,
                                         std::pair<double, double> span)
{
    if (x2 - x1 < 1 || y2 - y1 < 1)
        return;
    const int xs = roundHalfAway(x1 + span.first);
    if (xs >= x2)
        return;
    const int xe = roundHalfAway(x1 + span.second);
    if (xe <= x1)
        return;
    const int left = std::max(xs, x1);
    const int right = std::min(xe, x2);
    // An empty span would otherwise grow into a one-pixel bar.
    if (right <= left)
        return;
    backgroundSink.addRect(left - originX, y1 - originY, right - originX, y2 - originY,
                           ColorTable::color(SelectedBackgroundEntry));
}

void MultiOpenGLWindow::setHighlightRect(const QRect& deviceRect)
{
    if (!parentWindow)
        return;
    // The window keeps the highlight in logical pixels, so each device value is divided by the
    // ratio and cut to a whole number.
    const double ratio = parentWindow->devicePixelRatio;
    parentWindow->highlightRect = QRect(static_cast<int>(deviceRect.x() / ratio), static_cast<int>(deviceRect.y() / ratio),
                                        static_cast<int>(deviceRect.width() / ratio),
                                        static_cast<int>(deviceRect.height() / ratio));
    parentWindow->highlightVisible = true;
    parentWindow->requestUpdate();
}

void MultiOpenGLWindow::clearHighlightRect()
{
    if (!parentWindow)
        return;
    parentWindow->highlightRect = QRect();
    parentWindow->requestUpdate();
}

// The fonts belong to the window, so this changes the layer for every document in it. A layer out
// of range is ignored, and no frame is asked for.
void MultiOpenGLWindow::setTextFont(int layer, const QFont& font)
{
    if (parentWindow && layer >= 0 && layer < MultiOpenGLMdiParentWindow::TextLayerCount)
        parentWindow->textFonts[static_cast<size_t>(layer)] = font;
}

void MultiOpenGLWindow::invalidateRulers()
{
    onToneGeneratorChanged(false);
}

// The flag's value is not used: either way the bars are rebuilt at the next paint. The whole
// window is asked for, as rulers can run through several panes.
void MultiOpenGLWindow::onToneGeneratorChanged(bool)
{
    rulersStale = true;
    if (parentWindow)
        parentWindow->requestUpdate();
}

QPoint MultiOpenGLWindow::mapFromGlobal(const QPoint& point) const
{
    return parentWindow ? parentWindow->mapFromGlobal(point) : point;
}

QPoint MultiOpenGLWindow::mapToGlobal(const QPoint& point, bool devicePixels) const
{
    if (!parentWindow)
        return point;
    if (!devicePixels)
        return parentWindow->mapToGlobal(point);
    // Qt maps logical pixels, so a device position is divided by the ratio and rounded first: 301
    // at a ratio of 1.5 becomes 201.
    const double ratio = parentWindow->devicePixelRatio;
    const QPointF logical(roundHalfAway(point.x() / ratio), roundHalfAway(point.y() / ratio));
    const QPointF global = parentWindow->mapToGlobal(logical);
    return QPoint(roundHalfAway(global.x()), roundHalfAway(global.y()));
}

// Pointer, wheel and context-menu events belong to the view; without one they are reported as not
// handled.
bool MultiOpenGLWindow::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Leave:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return parentView ? parentView->handleEvent(event) : false;
    default:
        return QObject::event(event);
    }
}

// Registers the pane with its document, which as QObject parent also deletes it. The pane is asked
// what it draws only at the next layout, when the derived class is fully constructed.
OpenGLChildWindow::OpenGLChildWindow(MultiOpenGLWindow* owner, int id)
    : QObject(owner)
    , paneId(id)
    , host(owner)
    , guardedHost(owner)
{
    if (host) {
        if (std::find(host->panes.begin(), host->panes.end(), this) == host->panes.end())
            host->panes.push_back(this);
        host->layoutStale = true;
    }
}

// Takes the pane out of every place that holds a raw pointer to it. With the document already gone
// there is nothing left to clean.
OpenGLChildWindow::~OpenGLChildWindow()
{
    if (!guardedHost)
        return;
    auto& list = guardedHost->panes;
    const auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end())
        list.erase(it);
    // The paint lists may still name this pane until the next layout: drop it there too.
    auto drop = [this](auto& paneList) {
        paneList.erase(std::remove(paneList.begin(), paneList.end(), this), paneList.end());
    };
    drop(guardedHost->selectionPanes);
    drop(guardedHost->earlyGLPanes);
    drop(guardedHost->lateGLPanes);
    drop(guardedHost->rulerPanes);
    drop(guardedHost->overlayPanes);
    drop(guardedHost->framePreparingPanes);
    auto& bitmaps = guardedHost->bitmapPanes;
    // The bitmap part of the object is already destroyed here, so the entries are compared as base
    // pointers instead of casting this to the derived class.
    bitmaps.erase(std::remove(bitmaps.begin(), bitmaps.end(), static_cast<OpenGLChildWindow*>(this)), bitmaps.end());
    guardedHost->layoutStale = true;
    if (MultiOpenGLMdiParentWindow* window = guardedHost->parentWindow)
        for (auto& layer : window->textLayers)
            std::erase_if(layer, [this](const TextLayerEntry& entry) { return entry.pane == this; });
}

// Resets the clip and image rectangles to the full pane and calls resized last, so that it sees
// all of them up to date. No layout is marked stale and no frame is asked for here.
void OpenGLChildWindow::setGeometry(const QRect& rect)
{
    geometry = rect;
    clipRect = rect;
    localRect = QRect(0, 0, rect.width(), rect.height());
    imageRect = rect;
    resized(rect.width(), rect.height());
}

void OpenGLChildWindow::invalidate()
{
    if (guardedHost && guardedHost->parentWindow)
        guardedHost->parentWindow->requestUpdate();
}

void OpenGLChildWindow::invalidateOwnArea()
{
    // The picture and clip rectangles may differ from the pane's own, so the damage covers all
    // three.
    if (guardedHost && guardedHost->parentWindow)
        guardedHost->parentWindow->requestUpdate(geometry.united(imageRect).united(clipRect));
}

void OpenGLChildWindow::invalidateArea(const QRect& deviceRect)
{
    if (guardedHost && guardedHost->parentWindow)
        guardedHost->parentWindow->requestUpdate(deviceRect);
}

// Moves the pixels already shown only when the area holds nothing but the scrolling content. A
// text of this pane would be carried along with the pixels, and a picture or clip rectangle that
// differs from the pane would not match the moved area; in those cases the area is redrawn.
void OpenGLChildWindow::scrollOwnArea(int dx)
{
    if (!guardedHost || !guardedHost->parentWindow)
        return;
    MultiOpenGLMdiParentWindow* window = guardedHost->parentWindow;
    const bool texts = std::any_of(window->textLayers.begin(), window->textLayers.end(), [this](const auto& layer) {
        return std::any_of(layer.begin(), layer.end(), [this](const TextLayerEntry& entry) { return entry.pane == this; });
    });
    if (texts || clipRect != geometry || imageRect != geometry) {
        invalidateOwnArea();
        return;
    }
    window->requestScroll(geometry, dx);
}

bool OpenGLChildWindow::event(QEvent* event)
{
    if (event->type() == QEvent::ContextMenu) {
        contextMenu(static_cast<QContextMenuEvent*>(event));
        return true;
    }
    return QObject::event(event);
}

// position is relative to the pane and stored relative to the window. The entry names its pane so
// that scrollOwnArea can find it and the pane's destructor can remove it.
void OpenGLChildWindow::addText(int layer, const QPoint& position, const QString& text, bool centred)
{
    if (!guardedHost || !guardedHost->parentWindow || layer < 0 || layer >= MultiOpenGLMdiParentWindow::TextLayerCount
        || guardedHost->parentWindow->textsMuted)
        return;
    guardedHost->parentWindow->textLayers[static_cast<size_t>(layer)].push_back(
        TextLayerEntry{position + geometry.topLeft(), text, this, centred});
}

void OpenGLChildWindow::applyViewport()
{
    if (guardedHost)
        guardedHost->applyDeviceViewport(geometry);
}

QPoint OpenGLChildWindow::mapFromGlobal(const QPoint& point) const
{
    if (!guardedHost)
        return point - geometry.topLeft();
    return guardedHost->mapFromGlobal(point) - geometry.topLeft();
}

QPoint OpenGLChildWindow::mapToGlobal(const QPoint& position, bool devicePixels) const
{
    if (!guardedHost)
        return position + geometry.topLeft();
    return guardedHost->mapToGlobal(position + geometry.topLeft(), devicePixels);
}

// The image is replaced before the base call because that ends in resized, which then finds an
// image of the new size. paint uploads only RGB32 images that are exactly as large as imageRect,
// so code that changes one of the two must change the other.
void OpenGLBitmapChildWindow::setGeometry(const QRect& rect)
{
    image = QImage(rect.size(), QImage::Format_RGB32);
    image.setDevicePixelRatio(1.0);
    image.fill(Qt::transparent);
    imageValid = false;
    OpenGLChildWindow::setGeometry(rect);
}

void OpenGLBitmapChildWindow::invalidate()
{
    imageValid = false;
    OpenGLChildWindow::invalidate();
}

void OpenGLBitmapChildWindow::invalidateOwnImage()
{
    imageValid = false;
    invalidateOwnArea();
}

// The line is drawn by paint over the uploaded picture, so moving it needs neither a new picture
// nor an upload. Both the place it leaves and the one it takes must be redrawn. rect is relative
// to the pane, and an empty one removes the line.
void OpenGLBitmapChildWindow::moveLineOverPicture(const QRect& rect, uint32_t colour)
{
    if (rect == lineOverPicture && colour == lineOverPictureColour)
        return;
    QRect strips[2] = {lineOverPicture, rect};
    // A line moved by its width or less (a play line a pixel on) asks for one rectangle, not two
    // side by side, each of which the frame would draw on its own.
    if (!strips[0].isEmpty() && !strips[1].isEmpty()
        && MultiOpenGLMdiParentWindow::boundsAddLittle(strips[0], strips[1])) {
        strips[0] = strips[0].united(strips[1]);
        strips[1] = QRect();
    }
    lineOverPicture = rect;
    lineOverPictureColour = colour;
    MultiOpenGLMdiParentWindow* window = guardedHost ? guardedHost->parentWindow : nullptr;
    for (const QRect& strip : strips) {
        const QRect shown = strip.translated(geometry.topLeft()).intersected(geometry);
        // While a frame is being drawn the strip joins it if it still can; otherwise it waits for
        // the next one.
        if (!shown.isEmpty() && (!window || !window->redrawInThisFrame(shown)))
            invalidateArea(shown);
    }
}

// Tells uploadPicture that the picture moved left by columns and that only the two half-open spans
// are new. With width 100 and a straight ring, 10 columns turn the offset to 10: picture column 0
// reads texture column 10, the old column 10, and the new span 90 to 100 is written to texture
// columns 0 to 9.
void OpenGLBitmapChildWindow::noteScrolledPicture(int columns, const std::pair<int, int>& span1,
                                                  const std::pair<int, int>& span2)
{
    // Two scrolls the window has not taken in between make a new picture for it.
    if (pictureChange != PictureChange::Taken && pictureChange != PictureChange::Same) {
        pictureChange = PictureChange::Whole;
        return;
    }
    pictureChange = PictureChange::Scrolled;
    scrolledColumns = columns;
    changedColumns[0] = span1;
    changedColumns[1] = span2;
}

// Only a picture already taken can be noted as the same; a scroll or whole change still waiting
// must keep its note, or its columns would never be sent.
void OpenGLBitmapChildWindow::noteSamePicture()
{
    if (pictureChange == PictureChange::Taken)
        pictureChange = PictureChange::Same;
}

// For a picture found out of date during a frame: it tries to get its area into that frame and
// asks for another only when that fails.
void OpenGLBitmapChildWindow::invalidateOwnImageWhileDrawing()
{
    imageValid = false;
    MultiOpenGLMdiParentWindow* window = guardedHost ? guardedHost->parentWindow : nullptr;
    if (!window || !window->redrawInThisFrame(geometry.united(imageRect).united(clipRect)))
        invalidateOwnArea();
}
