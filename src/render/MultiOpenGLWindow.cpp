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
#include <cstring>
#include <cmath>
#include <iterator>

namespace {

constexpr int SelectedBackgroundEntry = 9;

QOpenGLFunctions* currentFunctions()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? context->functions() : nullptr;
}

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
        auto& painted = parentWindow->paintedDocuments;
        painted.clear();
        for (auto& layer : parentWindow->textLayers)
            layer.clear();
    }
    const std::vector<OpenGLChildWindow*> owned = panes;
    for (OpenGLChildWindow* pane : owned)
        if (pane->parent() == this)
            delete pane;
}

int MultiOpenGLWindow::framebufferHeight() const
{
    if (!parentWindow)
        return geometry.height();
    return static_cast<int>(parentWindow->height() * parentWindow->devicePixelRatio);
}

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

void MultiOpenGLWindow::applyDeviceViewport(const QRect& rect)
{
    const int bottomUpY = framebufferHeight() - rect.y() - rect.height();
    viewportRect = QRect(rect.x(), bottomUpY, rect.width(), rect.height());
    viewportOrigin = viewportRect.topLeft();
    if (QOpenGLFunctions* f = currentFunctions())
        f->glViewport(viewportRect.x(), viewportRect.y(), viewportRect.width(), viewportRect.height());
}

bool MultiOpenGLWindow::selectionChanged()
{
    const QRect area = parentView ? parentView->selectionArea() : QRect();
    const auto sessionSpan = session ? session->selectionPixelSpan() : std::pair<double, double>{};
    bool changed = area != lastSelectionArea || sessionSpan != lastSessionSpan
        || lastSelectionSpans.size() != selectionPanes.size();
    lastSelectionArea = area;
    lastSessionSpan = sessionSpan;
    lastSelectionSpans.resize(selectionPanes.size());
    for (size_t i = 0; i < selectionPanes.size(); ++i) {
        const auto span = selectionPanes[i]->selectionPixelRange();
        changed = changed || span != lastSelectionSpans[i];
        lastSelectionSpans[i] = span;
    }
    return changed;
}

void MultiOpenGLWindow::forgetTexts(OpenGLChildWindow* pane)
{
    ++pane->renderCount;
    pane->renderPending = false;
    // The pane's texts are laid out again while it draws.
    if (parentWindow)
        for (auto& layer : parentWindow->textLayers)
            std::erase_if(layer, [pane](const TextLayerEntry& entry) { return entry.pane == pane; });
}

void MultiOpenGLWindow::uploadBitmap(OpenGLBitmapChildWindow* pane, QOpenGLFunctions* f, const QRect& d)
{
    forgetTexts(pane);
    if (!pane->paintBitmap())
        return;
    const QRect texture(0, 0, bitmapSink.textureWidth(), bitmapSink.textureHeight());
    const QRect target = pane->imageRect.translated(-d.x(), -d.y());
    // A pane outside the document texture or with a stale image size would be rejected by GL or
    // read past the image; it waits for the next layout.
    if (!texture.contains(target) || pane->image.size() != target.size()
        || pane->image.format() != QImage::Format_RGB32)
        return;
    bitmapSink.bind(false, true);
    // RGB32 lies in memory as B, G, R, A; the document texture's shader swaps red and blue back.
    f->glTexSubImage2D(GL_TEXTURE_2D, 0, target.x(), target.y(), target.width(), target.height(), GL_RGBA,
                       GL_UNSIGNED_BYTE, pane->image.constBits());
    bitmapSink.release();
    ++lastBitmapUploads;
}

void MultiOpenGLWindow::drawPane(OpenGLChildWindow* pane)
{
    forgetTexts(pane);
    applyDeviceViewport(pane->geometry);
    if (pane->usesEarlyGLPass())
        pane->preparePaintGL();
    pane->paintGL();
}

bool MultiOpenGLWindow::paint(bool everything, bool requested)
{
    QOpenGLFunctions* f = currentFunctions();
    if (!initialised || !session || !f)
        return false;
    const QRect d = session->paneRect();
    const int fullHeight = framebufferHeight();
    const QPoint documentOrigin(d.x(), fullHeight - d.y() - d.height());
    viewportOrigin = documentOrigin;

    if (!geometry.isEmpty()
        && (bitmapSink.textureWidth() != geometry.width() || bitmapSink.textureHeight() != geometry.height())) {
        QImage blank(geometry.size(), QImage::Format_RGB32);
        blank.setDevicePixelRatio(1.0);
        blank.fill(Qt::transparent);
        bitmapSink.setImage(blank, true, false);
        layoutStale = true;
    }

    if (layoutStale) {
        rebuildLayout(d.x(), d.y());
        everything = true;
    } else {
        backgroundSink.truncate(staticVertexCount);
    }
    // Rulers lie across several panes: bars that moved repaint them all.
    render::RulerLists* rulers = session->rulerData();
    const bool drawRulers = rulers && !rulers->isEmpty();
    if (drawRulers && rulersStale) {
        previousRulerBars = rulerSink.vertices();
        rulerSink.bind(false);
        buildRulerOverlay(d.x(), d.y(), *rulers);
        rulerSink.release();
        const std::vector<LineVertex>& bars = rulerSink.vertices();
        if (bars.size() != previousRulerBars.size()
            || (!bars.empty() && std::memcmp(bars.data(), previousRulerBars.data(), bars.size() * sizeof(LineVertex)) != 0))
            everything = true;
    }
    if (selectionChanged())
        everything = true;

    lastBitmapUploads = 0;
    // The panes to draw, in the order the full pass draws them: early GL, bitmaps, late GL.
    std::vector<OpenGLChildWindow*>& due = dueScratch;
    due.clear();
    // Bitmap panes keep their picture until their image changes. Panes that draw with GL read
    // the play position, the hover point and their models while they draw, without always saying
    // so: every frame asked for draws them again; only a frame nobody asked for (an expose) shows
    // their cached picture.
    for (OpenGLChildWindow* pane : earlyGLPanes)
        if (everything || requested || pane->renderPending)
            due.push_back(pane);
    for (OpenGLBitmapChildWindow* pane : bitmapPanes)
        if (everything || pane->renderPending || !pane->imageValid)
            due.push_back(pane);
    for (OpenGLChildWindow* pane : lateGLPanes)
        if (everything || requested || pane->renderPending)
            due.push_back(pane);
    // Panes that draw nothing of their own (a background only) are settled by the pass anyway.
    for (OpenGLChildWindow* pane : panes)
        if (!pane->usesGL() && !pane->usesBitmap())
            pane->renderPending = false;
    if (!everything && due.empty())
        return false;
    spareSink.clear();

    const QRect area = lastSelectionArea;
    if (area.right() - area.left() > 0 && area.bottom() - area.top() > 0)
        addSelectionRect(area.left(), area.top(), area.right(), area.bottom(), d.x(), d.y(),
                         session->selectionPixelSpan());
    for (OpenGLChildWindow* pane : selectionPanes) {
        const auto span = pane->selectionPixelRange();
        if (span.first < span.second) {
            const QRect g = pane->geometry.normalized();
            addSelectionRect(g.left(), g.top(), g.right() + 1, g.bottom() + 1, d.x(), d.y(), span);
        }
    }
    backgroundSink.bind(false);
    const int backgroundIndices = backgroundSink.upload();
    backgroundSink.release();
    auto drawBackground = [&] {
        if (backgroundIndices <= 0)
            return;
        f->glViewport(documentOrigin.x(), documentOrigin.y(), d.width(), d.height());
        backgroundSink.bind(false);
        f->glDrawElements(GL_TRIANGLES, backgroundIndices, GL_UNSIGNED_SHORT, nullptr);
        backgroundSink.release();
    };
    auto drawRulerBars = [&] {
        const int rulerIndices = static_cast<int>(rulerSink.indices().size());
        if (!drawRulers || rulerIndices <= 0)
            return;
        f->glViewport(documentOrigin.x(), documentOrigin.y(), d.width(), d.height());
        rulerSink.bind(false);
        f->glEnable(GL_BLEND);
        f->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        f->glDrawElements(GL_TRIANGLES, rulerIndices, GL_UNSIGNED_SHORT, nullptr);
        f->glDisable(GL_BLEND);
        rulerSink.release();
    };

    if (everything) {
        drawBackground();
        for (OpenGLChildWindow* pane : earlyGLPanes)
            drawPane(pane);
        // One quad per bitmap pane over the document texture: upload the changed images, draw once.
        if (!bitmapSink.indices().empty()) {
            for (OpenGLBitmapChildWindow* pane : bitmapPanes)
                uploadBitmap(pane, f, d);
            f->glViewport(documentOrigin.x(), documentOrigin.y(), d.width(), d.height());
            bitmapSink.bind(false, true);
            f->glDrawElements(GL_TRIANGLES, static_cast<int>(bitmapSink.indices().size()), GL_UNSIGNED_SHORT,
                              nullptr);
            bitmapSink.release();
        }
        for (OpenGLChildWindow* pane : lateGLPanes)
            drawPane(pane);
        drawRulerBars();
        return true;
    }

    // Only where panes changed: each changed pane's rectangle is cleared and every pane that
    // reaches into it is drawn again inside it (panes may overlap: frames, strips over views), so
    // the renderer fills no pixel outside the changed rectangles.
    std::vector<QRect>& damage = damageScratch;
    damage.clear();
    for (OpenGLChildWindow* pane : due) {
        QRect r = pane->geometry.normalized();
        if (r.isEmpty())
            continue;
        // Overlapping rectangles are drawn once, as their bounding rectangle.
        for (bool merged = true; merged;) {
            merged = false;
            for (auto it = damage.begin(); it != damage.end(); ++it)
                if (it->intersects(r)) {
                    r = r.united(*it);
                    damage.erase(it);
                    merged = true;
                    break;
                }
        }
        damage.push_back(r);
    }
    f->glEnable(GL_SCISSOR_TEST);
    for (const QRect& r : damage) {
        f->glScissor(r.x(), fullHeight - r.y() - r.height(), r.width(), r.height());
        if (parentWindow) {
            const QColor& clear = parentWindow->backgroundColor;
            f->glClearColor(clear.redF(), clear.greenF(), clear.blueF(), 0.0f);
            f->glClear(GL_COLOR_BUFFER_BIT);
        }
        drawBackground();
        for (OpenGLChildWindow* pane : earlyGLPanes)
            if (pane->geometry.intersects(r))
                drawPane(pane);
        bool bitmaps = false;
        for (OpenGLBitmapChildWindow* pane : bitmapPanes)
            if (pane->geometry.intersects(r)) {
                uploadBitmap(pane, f, d);
                bitmaps = true;
            }
        if (bitmaps && !bitmapSink.indices().empty()) {
            // Every pane's quad, clipped to the changed rectangle.
            f->glViewport(documentOrigin.x(), documentOrigin.y(), d.width(), d.height());
            bitmapSink.bind(false, true);
            f->glDrawElements(GL_TRIANGLES, static_cast<int>(bitmapSink.indices().size()), GL_UNSIGNED_SHORT, nullptr);
            bitmapSink.release();
        }
        for (OpenGLChildWindow* pane : lateGLPanes)
            if (pane->geometry.intersects(r))
                drawPane(pane);
        drawRulerBars();
    }
    f->glDisable(GL_SCISSOR_TEST);
    return true;
}

void MultiOpenGLWindow::buildRulerOverlay(int originX, int originY, render::RulerLists& rulers)
{
    rulerSink.clear();
    constexpr uint32_t halfAlpha = 128u << 24;
    const uint32_t colourA = (ColorTable::color(51) & 0x00ffffffu) | halfAlpha;  // "Resonance Line"
    const uint32_t colourB = (ColorTable::color(50) & 0x00ffffffu) | halfAlpha;  // "Ruler Line"
    static ScreenScale rulerScale;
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

void MultiOpenGLWindow::rebuildLayout(int originX, int originY)
{
    backgroundSink.clear();
    staticVertexCount = 0;
    bitmapSink.clear();
    selectionPanes.clear();
    earlyGLPanes.clear();
    lateGLPanes.clear();
    rulerPanes.clear();
    overlayPanes.clear();
    bitmapPanes.clear();

    for (OpenGLChildWindow* pane : panes) {
        uint32_t colour = 0;
        if (pane->backgroundColor(colour))
            backgroundSink.addRectF(QRectF(pane->geometry.translated(-originX, -originY)), colour);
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
        auto* bitmapPane = qobject_cast<OpenGLBitmapChildWindow*>(pane);
        if (bitmapPane && bitmapPane->usesBitmap()) {
            bitmapPanes.push_back(bitmapPane);
            bitmapSink.addRect(bitmapPane->imageRect.translated(-originX, -originY));
            bitmapPane->imageValid = false;
        }
    }

    backgroundSink.bind(false);
    backgroundSink.upload();
    backgroundSink.release();
    staticVertexCount = static_cast<int>(backgroundSink.vertices().size());

    if (!bitmapPanes.empty()) {
        bitmapSink.bind(false, false);
        bitmapSink.buildIndices(static_cast<int>(bitmapPanes.size()));
        bitmapSink.uploadVertices();
        bitmapSink.uploadIndices();
        bitmapSink.release();
    }
    layoutStale = false;
    rulersStale = true;
}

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

void MultiOpenGLWindow::setTextFont(int layer, const QFont& font)
{
    if (parentWindow && layer >= 0 && layer < MultiOpenGLMdiParentWindow::TextLayerCount)
        parentWindow->textFonts[static_cast<size_t>(layer)] = font;
}

void MultiOpenGLWindow::invalidateRulers()
{
    onToneGeneratorChanged(false);
}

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
    const double ratio = parentWindow->devicePixelRatio;
    const QPointF logical(roundHalfAway(point.x() / ratio), roundHalfAway(point.y() / ratio));
    const QPointF global = parentWindow->mapToGlobal(logical);
    return QPoint(roundHalfAway(global.x()), roundHalfAway(global.y()));
}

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
    auto& bitmaps = guardedHost->bitmapPanes;
    bitmaps.erase(std::remove(bitmaps.begin(), bitmaps.end(), static_cast<OpenGLChildWindow*>(this)), bitmaps.end());
    guardedHost->layoutStale = true;
    if (MultiOpenGLMdiParentWindow* window = guardedHost->parentWindow)
        for (auto& layer : window->textLayers)
            std::erase_if(layer, [this](const TextLayerEntry& entry) { return entry.pane == this; });
}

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
    requestRender();
}

void OpenGLChildWindow::requestRender()
{
    renderPending = true;
    if (guardedHost && guardedHost->parentWindow)
        guardedHost->parentWindow->requestFrame();
}

bool OpenGLChildWindow::event(QEvent* event)
{
    if (event->type() == QEvent::ContextMenu) {
        contextMenu(static_cast<QContextMenuEvent*>(event));
        return true;
    }
    return QObject::event(event);
}

void OpenGLChildWindow::addText(int layer, const QPoint& position, const QString& text, bool centred)
{
    if (!guardedHost || !guardedHost->parentWindow || layer < 0 || layer >= MultiOpenGLMdiParentWindow::TextLayerCount)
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
