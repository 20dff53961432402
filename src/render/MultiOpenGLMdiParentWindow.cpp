#include "render/MultiOpenGLMdiParentWindow.h"

#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "options-gui/FontTable.h"
#include "render/DocumentHost.h"
#include "render/MdiPaneManager.h"
#include "render/MultiOpenGLWindow.h"

#include <QByteArray>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions>
#include <QOpenGLPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QPointingDevice>
#include <QScreen>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int ImageExportAreaEntry = 107;

// What is left of piece once taken is cut out of it: at most four rectangles (above, below, left
// and right of their common part) into out; returns how many.
int cutOut(const QRect& piece, const QRect& taken, std::array<QRect, 4>& out)
{
    const QRect cut = piece.intersected(taken);
    if (cut.isEmpty()) {
        out[0] = piece;
        return 1;
    }
    const QRect parts[4] = {QRect(piece.left(), piece.top(), piece.width(), cut.top() - piece.top()),
                            QRect(piece.left(), cut.bottom() + 1, piece.width(), piece.bottom() - cut.bottom()),
                            QRect(piece.left(), cut.top(), cut.left() - piece.left(), cut.height()),
                            QRect(cut.right() + 1, cut.top(), piece.right() - cut.right(), cut.height())};
    int count = 0;
    for (const QRect& part : parts)
        if (!part.isEmpty())
            out[static_cast<size_t>(count++)] = part;
    return count;
}

// Cuts taken out of the first count pieces, which then hold what is left of them; false when that
// is more pieces than there is room for.
template <std::size_t N>
bool cutOutOfAll(std::array<QRect, N>& pieces, std::size_t& count, const QRect& taken)
{
    std::array<QRect, N> left{};
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::array<QRect, 4> parts;
        const int n = cutOut(pieces[i], taken, parts);
        for (int k = 0; k < n; ++k) {
            if (kept == left.size())
                return false;
            left[kept++] = parts[static_cast<std::size_t>(k)];
        }
    }
    pieces = left;
    count = kept;
    return true;
}

QPointF scaled(const QPointF& point, double ratio)
{
    return QPointF(point.x() * ratio, point.y() * ratio);
}

// Copies two rows of distinct pixels onto themselves, moved by a few columns either way, within
// one framebuffer, and reads them back: true when every pixel landed where it should. The rows
// are as wide as a wide window's pane, so that the renderer takes the path of a real move.
bool probeOverlappingCopies(QOpenGLContext* gl)
{
    constexpr int width = 2048;
    constexpr int height = 2;
    QOpenGLExtraFunctions* f = gl->extraFunctions();
    // An error left by earlier drawing is not the probe's.
    for (int i = 0; i < 8 && f->glGetError() != GL_NO_ERROR; ++i) {
    }
    GLint boundTexture = 0;
    GLint unpack[2] = {};
    GLint pack[2] = {};
    f->glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    f->glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack[0]);
    f->glGetIntegerv(GL_UNPACK_ROW_LENGTH, &unpack[1]);
    f->glGetIntegerv(GL_PACK_ALIGNMENT, &pack[0]);
    f->glGetIntegerv(GL_PACK_ROW_LENGTH, &pack[1]);
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    f->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    f->glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    GLuint texture = 0;
    GLuint framebuffer = 0;
    f->glGenTextures(1, &texture);
    f->glBindTexture(GL_TEXTURE_2D, texture);
    f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    f->glGenFramebuffers(1, &framebuffer);
    f->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    bool exact = f->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    std::vector<quint32> before(static_cast<size_t>(width) * height);
    std::vector<quint32> after(before.size());
    for (size_t i = 0; i < before.size(); ++i)
        before[i] = static_cast<quint32>(i * 2654435761u) | 0xff000000u;
    for (const int dx : {1, -1, 3, -7}) {
        if (!exact)
            break;
        f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, before.data());
        const int kept = width - std::abs(dx);
        const int to = std::max(dx, 0);
        const int from = to - dx;
        f->glBlitFramebuffer(from, 0, from + kept, height, to, 0, to + kept, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        f->glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, after.data());
        for (int row = 0; row < height && exact; ++row)
            for (int x = 0; x < kept && exact; ++x)
                exact = after[static_cast<size_t>(row * width + to + x)] == before[static_cast<size_t>(row * width + from + x)];
    }
    f->glBindFramebuffer(GL_FRAMEBUFFER, gl->defaultFramebufferObject());
    f->glDeleteFramebuffers(1, &framebuffer);
    f->glDeleteTextures(1, &texture);
    f->glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, unpack[0]);
    f->glPixelStorei(GL_UNPACK_ROW_LENGTH, unpack[1]);
    f->glPixelStorei(GL_PACK_ALIGNMENT, pack[0]);
    f->glPixelStorei(GL_PACK_ROW_LENGTH, pack[1]);
    return exact && f->glGetError() == GL_NO_ERROR;
}

} // namespace

void prepareOpenGLPlatform()
{
#if defined(Q_OS_LINUX)
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "xcb", 1);
#endif
    if (isSoftwareRendererForced())
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    limitSoftwareRasterThreads();
}

MultiOpenGLMdiParentWindow::MultiOpenGLMdiParentWindow(MdiPaneManager* layout, QWindow* parent)
    : QOpenGLWindow(QOpenGLWindow::NoPartialUpdate, parent)
    , paneLayout(layout)
{
    devicePixelRatio = QWindow::devicePixelRatio();
    connect(this, &MultiOpenGLMdiParentWindow::requestUpdateFromThreadSignal, this,
            qOverload<>(&MultiOpenGLMdiParentWindow::requestUpdate), Qt::QueuedConnection);
    for (auto& layer : textLayers)
        layer.reserve(64);
    connect(&tickTimer, &QTimer::timeout, this, &MultiOpenGLMdiParentWindow::onContinuousTick);
    customUIChanged();
    watchTopLevel();
}

MultiOpenGLMdiParentWindow::~MultiOpenGLMdiParentWindow()
{
    if (context())
        makeCurrent();
    partialPaintDevice.reset();
    if (context())
        releaseScrollBuffer();
    releaseGLFunctions();
    // The sinks and the program cache free their GL objects as members, with the context current.
}

bool MultiOpenGLMdiParentWindow::contextCurrent() const
{
    // The platform calls the GL hooks even when it could not make or bind the context.
    return context() && QOpenGLContext::currentContext() == context();
}

void MultiOpenGLMdiParentWindow::initializeGL()
{
    if (!contextCurrent())
        return;
    initGLFunctions(isOpenGL33Available(false));
    confirmOpenGLRenderer();
    frameSink.initialize(programCache);
    highlightSink.initialize(programCache);
    presenter.prepare(context());
}

void MultiOpenGLMdiParentWindow::resizeGL(int, int)
{
    devicePixelRatio = QWindow::devicePixelRatio();
}

void MultiOpenGLMdiParentWindow::requestUpdate()
{
    fullFramePending = true;
    pendingDamage.clear();
    pendingScrolls.clear();
    scheduleFrame();
}

void MultiOpenGLMdiParentWindow::requestUpdate(const QRect& deviceRect)
{
    // A pane not laid out yet has no rectangle of its own: the next layout draws everything.
    if (deviceRect.isEmpty()) {
        requestUpdate();
        return;
    }
    addDamage(deviceRect);
    scheduleFrame();
}

void MultiOpenGLMdiParentWindow::addDamage(const QRect& deviceRect)
{
    if (fullFramePending
        || std::any_of(pendingDamage.begin(), pendingDamage.end(),
                       [&deviceRect](const QRect& rect) { return rect.contains(deviceRect); }))
        return;
    // Many small requests cost more in passes than they save: past a handful, one full frame.
    if (pendingDamage.size() >= MaxDamageRects) {
        fullFramePending = true;
        pendingDamage.clear();
        pendingScrolls.clear();
    } else {
        pendingDamage.push_back(deviceRect);
    }
}

void MultiOpenGLMdiParentWindow::requestScroll(const QRect& deviceRect, int dx)
{
    if (deviceRect.isEmpty()) {
        requestUpdate();
        return;
    }
    if (dx == 0)
        return;
    // A whole frame comes anyway, or the rectangle is redrawn whole.
    if (fullFramePending || scrollUnsupported || std::abs(dx) >= deviceRect.width()) {
        requestUpdate(deviceRect);
        return;
    }
    auto same = std::find_if(pendingScrolls.begin(), pendingScrolls.end(),
                             [&deviceRect](const PendingScroll& scroll) { return scroll.rect == deviceRect; });
    if (same == pendingScrolls.end()) {
        // Overlapping scrolls of different rectangles would move each other's pixels.
        const bool overlaps = std::any_of(pendingScrolls.begin(), pendingScrolls.end(), [&deviceRect](const PendingScroll& scroll) {
            return scroll.rect.intersects(deviceRect);
        });
        if (overlaps || pendingScrolls.size() >= MaxDamageRects) {
            requestUpdate(deviceRect);
            return;
        }
        pendingScrolls.push_back(PendingScroll{deviceRect, dx});
    } else {
        same->dx += dx;
        if (same->dx == 0 || std::abs(same->dx) >= deviceRect.width()) {
            // Back where it was, or moved out entirely: no pixels worth keeping.
            pendingScrolls.erase(same);
            requestUpdate(deviceRect);
            return;
        }
    }
    // Stale pixels asked for before move with the content; they are redrawn where they land too.
    const size_t earlier = pendingDamage.size();
    for (size_t i = 0; i < earlier && !fullFramePending; ++i) {
        const QRect moved = pendingDamage[i].intersected(deviceRect).translated(dx, 0).intersected(deviceRect);
        if (!moved.isEmpty())
            addDamage(moved);
    }
    // The columns the move uncovers.
    const QRect uncovered = dx > 0 ? QRect(deviceRect.left(), deviceRect.top(), dx, deviceRect.height())
                                   : QRect(deviceRect.right() + 1 + dx, deviceRect.top(), -dx, deviceRect.height());
    addDamage(uncovered);
    scheduleFrame();
}

MultiOpenGLMdiParentWindow::MayWait::MayWait(MultiOpenGLMdiParentWindow* window)
    : window(window)
{
    if (window)
        ++window->mayWaitDepth;
}

MultiOpenGLMdiParentWindow::MayWait::~MayWait()
{
    if (window)
        --window->mayWaitDepth;
}

void MultiOpenGLMdiParentWindow::watchTopLevel()
{
    QWindow* top = this;
    while (top->parent())
        top = top->parent();
    if (top == watchedTopLevel.data())
        return;
    if (watchedTopLevel)
        watchedTopLevel->removeEventFilter(this);
    watchedTopLevel = top == this ? nullptr : top;
    if (watchedTopLevel)
        watchedTopLevel->installEventFilter(this);
}

bool MultiOpenGLMdiParentWindow::hiddenFromView() const
{
    // A child window keeps its own exposure when its top-level window is unmapped or minimised.
    // A window not shown yet has nothing to catch up with: its first showing draws it whole.
    const QWindow* top = watchedTopLevel ? watchedTopLevel.data() : this;
    if (!top->handle())
        return false;
    return !top->isExposed() || (top->windowStates() & Qt::WindowMinimized) != 0;
}

bool MultiOpenGLMdiParentWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == watchedTopLevel.data()) {
        switch (event->type()) {
        case QEvent::Expose:
        case QEvent::WindowStateChange:
        case QEvent::Show:
            // The platform changes the window's state after its event filters saw the event.
            QMetaObject::invokeMethod(this, &MultiOpenGLMdiParentWindow::checkShownAgain, Qt::QueuedConnection);
            break;
        default:
            break;
        }
    }
    return QOpenGLWindow::eventFilter(watched, event);
}

void MultiOpenGLMdiParentWindow::checkShownAgain()
{
    if (hiddenFromView())
        return;
    // The frame tick stopped while nobody saw the window: it runs again, at once.
    if (continuousRendering && !tickTimer.isActive()) {
        startTickTimer();
        onContinuousTick();
    }
    if (!frameOwedWhileHidden)
        return;
    frameOwedWhileHidden = false;
    // What the window showed before it was hidden is stale: one whole frame catches up.
    requestUpdate();
    emit shownAgain();
}

void MultiOpenGLMdiParentWindow::scheduleFrame()
{
    // Nobody would see it: drawn whole when the window is shown again.
    watchTopLevel();
    if (hiddenFromView()) {
        frameOwedWhileHidden = true;
        return;
    }
    // While the render loop runs, a request between ticks waits for the next tick: views whose
    // results arrive from their own threads, or that ask again after a frame, would otherwise get
    // frames as fast as the renderer draws them, far more often than the screen shows them.
    if (continuousRendering) {
        if (mayWaitDepth > 0 && !framePending) {
            if (!waitingFramePending) {
                waitingFramePending = true;
                waitedTicks = 0;
            }
            return;
        }
        framePending = true;
        return;
    }
    // Qt folds the requests of one event-loop pass into one frame. Where frames are presented
    // without swapping, this window draws them itself when the request arrives; elsewhere they
    // take the window's own paint path, which swaps.
    if (!presenter.available()) {
        QPaintDeviceWindow::update();
    } else {
        ownFrameRequested = true;
        QWindow::requestUpdate();
    }
}

void MultiOpenGLMdiParentWindow::requestUpdateFromThread()
{
    emit requestUpdateFromThreadSignal();
}

void MultiOpenGLMdiParentWindow::setContinuousRendering(bool on)
{
    // Recording and playback tick at the screen's rate; a tick that changes a view asks for a
    // frame through requestUpdate, so a frame is drawn only when something changed and never
    // more often than the screen shows them. (Redrawing after every swapped frame made the
    // software renderer draw the whole window as fast as it could.)
    continuousRendering = on;
    if (!on && (framePending || waitingFramePending)) {
        framePending = false;
        waitingFramePending = false;
        scheduleFrame();
    }
    if (on) {
        watchTopLevel();
        if (!hiddenFromView())
            startTickTimer();
    } else {
        tickTimer.stop();
    }
}

void MultiOpenGLMdiParentWindow::startTickTimer()
{
    const QScreen* display = screen();
    const double rate = display && display->refreshRate() > 1.0 ? display->refreshRate() : 60.0;
    tickTimer.setTimerType(Qt::PreciseTimer);
    tickTimer.start(std::max(1, static_cast<int>(std::lround(1000.0 / rate))));
}

void MultiOpenGLMdiParentWindow::onContinuousTick()
{
    // Nobody sees the frames: the tick stops until the window is shown again (checkShownAgain);
    // the owner's slower tick (see continuousTick) keeps playback and recording going meanwhile.
    if (hiddenFromView()) {
        tickTimer.stop();
        frameOwedWhileHidden = true;
        return;
    }
    if (continuousTick)
        continuousTick();
    // What the tick moved without telling the panes (the spectrogram's shown columns) asks for
    // this tick's frame.
    preparePanes();
    if (!framePending && waitingFramePending && ++waitedTicks > MaxWaitedTicks)
        framePending = true;
    // While a view scrolls, most ticks move it: what changed elsewhere (a cursor, the spectrum)
    // waits one tick for the next move's frame instead of a frame of its own. A request that
    // waited for late results has waited enough.
    if (framePending && !waitingFramePending && pendingScrolls.empty() && !lastScrolls.empty() && !frameHeldForMove) {
        frameHeldForMove = true;
        return;
    }
    frameHeldForMove = false;
    // One frame for whatever this tick and the time since the last one changed.
    if (framePending) {
        framePending = false;
        waitingFramePending = false;
        const bool wasRunning = continuousRendering;
        continuousRendering = false;
        scheduleFrame();
        continuousRendering = wasRunning;
    }
}

void MultiOpenGLMdiParentWindow::setPaintingEnabled(bool on)
{
    paintingEnabled = on;
    if (on && !isVisible())
        show();
}

void MultiOpenGLMdiParentWindow::checkDevicePixelRatio()
{
    const double current = QWindow::devicePixelRatio();
    const double old = devicePixelRatio;
    if (std::abs(old - current) * 1e12 > std::min(std::abs(old), std::abs(current))) {
        devicePixelRatio = current;
        for (MultiOpenGLWindow* document : paintedDocuments)
            document->layoutStale = true;
        requestUpdate();
    }
}

void MultiOpenGLMdiParentWindow::hideHighlightRect()
{
    highlightVisible = false;
    requestUpdate();
}

QRect MultiOpenGLMdiParentWindow::highlightGrabRect() const
{
    if (highlightRect.isEmpty())
        return QRect();
    const double ratio = devicePixelRatio;
    const QRect scaledRect(static_cast<int>(highlightRect.x() * ratio), static_cast<int>(highlightRect.y() * ratio),
                           static_cast<int>(highlightRect.width() * ratio),
                           static_cast<int>(highlightRect.height() * ratio));
    // A grabbed frame has the window's size in device pixels.
    const QRect frame(0, 0, static_cast<int>(width() * QWindow::devicePixelRatio()),
                      static_cast<int>(height() * QWindow::devicePixelRatio()));
    return scaledRect.intersected(frame);
}

QImage MultiOpenGLMdiParentWindow::grabHighlightRect()
{
    if (highlightRect.isEmpty())
        return QImage();
    const bool wasVisible = highlightVisible;
    highlightVisible = false;
    QImage frame;
    grabTarget = &frame;
    fullFramePending = true;
    QPaintDeviceWindow::update();
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(this, &request);
    grabTarget = nullptr;
    highlightVisible = wasVisible;
    const QRect part = highlightGrabRect().intersected(frame.rect());
    if (part.isEmpty())
        return QImage();
    QImage copy = frame.copy(part);
    copy.setDevicePixelRatio(QWindow::devicePixelRatio());
    return copy;
}

void MultiOpenGLMdiParentWindow::customUIChanged()
{
    textPens[0] = QPen(tableQColor(15));
    textFonts[0] = fontTableEntry(5).toFont();
    textPens[1] = QPen(tableQColor(2));
    textFonts[1] = QFont();
    textPens[2] = QPen(tableQColor(96));
    textFonts[2] = fontTableEntry(10).toFont();
    for (size_t i = 0; i < textFonts.size(); ++i)
        textLineSpacing[i] = QFontMetrics(textFonts[i]).lineSpacing();
    backgroundColor = tableQColor(68);
}

MultiOpenGLWindow* MultiOpenGLMdiParentWindow::documentOf(render::FileSession* session) const
{
    if (!session)
        return nullptr;
    render::MainView* view = session->mainView();
    return view ? view->glWindow() : nullptr;
}

MultiOpenGLWindow* MultiOpenGLMdiParentWindow::currentDocument() const
{
    render::FileSessionManagerBase* sessions = paneLayout ? paneLayout->sessions : nullptr;
    if (!sessions || !sessions->hasCurrentFileSession())
        return nullptr;
    return documentOf(sessions->currentFileSession());
}

render::FileSession* MultiOpenGLMdiParentWindow::sessionUnder(const QPoint& position) const
{
    render::FileSessionManagerBase* sessions = paneLayout ? paneLayout->sessions : nullptr;
    if (!sessions || !sessions->hasCurrentFileSession())
        return nullptr;
    render::FileSession* current = sessions->currentFileSession();
    if (current && !current->paneRect().contains(position)) {
        const int id = paneLayout->paneAt(position);
        if (id >= 0)
            if (render::FileSession* other = sessions->fileSessionByNumber(id))
                return other;
    }
    return current;
}

void MultiOpenGLMdiParentWindow::paintGL()
{
    // This frame is swapped: what the back buffer holds afterwards is up to the platform.
    backBufferValid = false;
    if (!paintingEnabled || !contextCurrent())
        return;
    ++framesDrawn;
    fullFramePending = false;
    pendingDamage.clear();
    pendingScrolls.clear();
    framePending = false;
    waitingFramePending = false;
    lastFullFrameSize = QSize(static_cast<int>(width() * devicePixelRatio), static_cast<int>(height() * devicePixelRatio));
    pixelsDrawn += static_cast<long long>(lastFullFrameSize.width()) * lastFullFrameSize.height();
    drawingWholeFrame = true;
    drawScene();
    drawingWholeFrame = false;
}

bool MultiOpenGLMdiParentWindow::redrawInThisFrame(const QRect& deviceRect)
{
    if (drawingWholeFrame)
        return true;
    if (!framePasses)
        return false;
    const QRect shown = deviceRect.intersected(QRect(QPoint(0, 0), framePassesSize));
    if (shown.isEmpty())
        return true;
    for (const QRect& rect : *framePasses)
        if (rect.contains(shown))
            return true;
    // The frame has drawn everything but the pane pictures: a rectangle that one of them, yet to
    // be drawn, covers opaque may still join it. Elsewhere the next frame draws it.
    if (!picturesPending || framePasses->size() >= MaxFrameRects)
        return false;
    const bool inPicture = std::any_of(paintedDocuments.begin(), paintedDocuments.end(), [&shown](const MultiOpenGLWindow* document) {
        return std::any_of(document->bitmapPanes.begin(), document->bitmapPanes.end(), [&shown](const OpenGLBitmapChildWindow* pane) {
            return pane->imageRect == pane->geometry && pane->imageRect.contains(shown);
        });
    });
    if (!inPicture)
        return false;
    // What the frame does not yet redraw of it joins the frame (the rectangles stay disjoint).
    std::array<QRect, 8> pieces{shown};
    size_t count = 1;
    for (size_t r = 0, end = framePasses->size(); r < end && count > 0; ++r)
        if (!cutOutOfAll(pieces, count, (*framePasses)[r]))
            return false;
    if (framePasses->size() + count > MaxFrameRects)
        return false;
    framePasses->insert(framePasses->end(), pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(count));
    return true;
}

bool MultiOpenGLMdiParentWindow::boundsAddLittle(const QRect& a, const QRect& b)
{
    auto area = [](const QRect& rect) { return static_cast<long long>(rect.width()) * rect.height(); };
    return 10 * area(a.united(b)) <= 11 * (area(a) + area(b) - area(a.intersected(b)));
}

bool MultiOpenGLMdiParentWindow::backgroundsCover(const QRect& deviceRect) const
{
    // What the backgrounds leave of the rectangle, cut down one background at a time; a rectangle
    // they would leave in too many pieces counts as uncovered.
    std::array<QRect, 16> pieces{deviceRect};
    size_t count = deviceRect.isEmpty() ? 0 : 1;
    for (const MultiOpenGLWindow* document : paintedDocuments) {
        if (!document->backgroundsKnown())
            continue;
        for (const QRect& background : document->paneBackgrounds) {
            if (!cutOutOfAll(pieces, count, background))
                return false;
            if (count == 0)
                return true;
        }
    }
    return count == 0;
}

void MultiOpenGLMdiParentWindow::makeDisjoint(std::vector<QRect>& rects)
{
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < rects.size() && !changed; ++i)
            for (size_t j = i + 1; j < rects.size() && !changed; ++j) {
                const QRect a = rects[i];
                const QRect b = rects[j];
                if (!a.intersects(b))
                    continue;
                changed = true;
                // Where their bounding rectangle covers little more than they do (or the frame has
                // many rectangles already), it is one pass. Otherwise (a pane's thin strip that
                // reaches into a wide bar below it) the second keeps only what the first does not
                // cover, in at most four pieces: their bounding rectangle could be most of a pane.
                if (rects.size() + 3 > MaxFrameRects || boundsAddLittle(a, b)) {
                    rects[i] = a.united(b);
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    continue;
                }
                const QRect common = a.intersected(b);
                std::array<QRect, 4> pieces{
                    QRect(QPoint(b.left(), b.top()), QPoint(b.right(), common.top() - 1)),
                    QRect(QPoint(b.left(), common.bottom() + 1), QPoint(b.right(), b.bottom())),
                    QRect(QPoint(b.left(), common.top()), QPoint(common.left() - 1, common.bottom())),
                    QRect(QPoint(common.right() + 1, common.top()), QPoint(b.right(), common.bottom()))};
                rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                for (const QRect& piece : pieces)
                    if (!piece.isEmpty())
                        rects.push_back(piece);
            }
    }
}

void MultiOpenGLMdiParentWindow::scissorTo(const QRect& rect)
{
    QOpenGLFunctions* f = context()->functions();
    if (rect.isNull()) {
        f->glDisable(GL_SCISSOR_TEST);
        return;
    }
    f->glEnable(GL_SCISSOR_TEST);
    f->glScissor(rect.x(), framePassesSize.height() - rect.y() - rect.height(), rect.width(), rect.height());
}

void MultiOpenGLMdiParentWindow::drawScene()
{
    ++scenesDrawn;
    for (auto& layer : textLayers)
        layer.clear();
    QOpenGLFunctions* f = context()->functions();
    const std::vector<QRect>* clips = frameClips();
    render::FileSessionManagerBase* sessions = paneLayout ? paneLayout->sessions : nullptr;
    // Each of a partial frame's rectangles is cleared on its own (the scissor).
    auto clear = [this, f, clips](const QColor& colour, float alpha, bool skipCovered) {
        f->glClearColor(colour.redF(), colour.greenF(), colour.blueF(), alpha);
        if (!clips) {
            f->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        f->glEnable(GL_SCISSOR_TEST);
        for (const QRect& rect : *clips) {
            // A rectangle under the panes' backgrounds needs no clear: they cover it first, one
            // pane's alone or several side by side (a pane's rectangle joined with a strip of its
            // neighbour). (The software renderer clears part of a window by drawing, which costs
            // a small rectangle as much as its content.)
            if (skipCovered && backgroundsCover(rect))
                continue;
            f->glScissor(rect.x(), framePassesSize.height() - rect.y() - rect.height(), rect.width(), rect.height());
            f->glClear(GL_COLOR_BUFFER_BIT);
            ++rectsCleared;
        }
        f->glDisable(GL_SCISSOR_TEST);
    };
    if (!sessions || sessions->fileSessionCount() == 0) {
        clear(QGuiApplication::palette().color(QPalette::Window), 1.0f, false);
        paintedDocuments.clear();
        return;
    }
    clear(backgroundColor, 0.0f, true);

    const double ratio = devicePixelRatio;
    const QRect full(0, 0, static_cast<int>(width() * ratio), static_cast<int>(height() * ratio));
    const bool twoGroups = paneLayout->tilingMode == 1 || paneLayout->tilingMode == 2;
    if (paneLayout->setArea(full, ratio)) {
        frameSink.clear();
        if (twoGroups) {
            frameSink.setViewportSize(full.width(), full.height());
            frameSink.addRectF(QRectF(paneLayout->separatorEdgeA), sinkColourOfRgb(paneLayout->edgeColor));
            frameSink.addRectF(QRectF(paneLayout->separatorFill), sinkColourOfRgb(paneLayout->fillColor));
            frameSink.addRectF(QRectF(paneLayout->separatorEdgeB), sinkColourOfRgb(paneLayout->edgeColor2));
            frameSink.bind(false);
            frameSink.upload();
            frameSink.release();
        }
        emit resized();
    }
    if (twoGroups && !frameSink.indices().empty()) {
        f->glViewport(0, 0, full.width(), full.height());
        frameSink.bind(false);
        drawClipped(full, [this, f](const QRect&) {
            f->glDrawElements(GL_TRIANGLES, static_cast<int>(frameSink.indices().size()), GL_UNSIGNED_SHORT, nullptr);
        });
        frameSink.release();
    }

    paintedDocuments.clear();
    for (const PaneGroup& group : paneLayout->groups) {
        if (!group.hasPanes())
            continue;
        MultiOpenGLWindow* document = documentOf(sessions->fileSessionByNumber(group.visiblePane()));
        if (!document)
            continue;
        if (!document->initialised) {
            const bool lines = document->backgroundSink.initialize(programCache)
                && document->spareSink.initialize(programCache) && document->rulerSink.initialize(programCache);
            document->initialised = lines && document->bitmapSink.initialize(programCache);
        }
        paintedDocuments.push_back(document);
        document->paint(clips);
    }

    if (!highlightRect.isEmpty() && highlightVisible) {
        highlightSink.clear();
        highlightSink.setViewportSize(width(), height());
        QColor colour = tableQColor(ImageExportAreaEntry);
        colour.setAlphaF(0.4f);
        highlightSink.addRect(highlightRect.left(), highlightRect.top(), highlightRect.right() + 1,
                              highlightRect.bottom() + 1, sinkColourOfRgb(colour.rgba()));
        f->glViewport(0, 0, full.width(), full.height());
        highlightSink.bind(false);
        const int indices = highlightSink.upload();
        if (indices > 0) {
            f->glEnable(GL_BLEND);
            f->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            drawClipped(full, [f, indices](const QRect&) { f->glDrawElements(GL_TRIANGLES, indices, GL_UNSIGNED_SHORT, nullptr); });
            f->glDisable(GL_BLEND);
        }
        highlightSink.release();
    }
}

void MultiOpenGLMdiParentWindow::paintOverGL()
{
    if (!paintingEnabled || !contextCurrent())
        return;
    {
        QPainter painter(this);
        paintTexts(painter, nullptr);
    }
    context()->functions()->glEnable(GL_MULTISAMPLE);
    if (grabTarget) {
        *grabTarget = grabFramebuffer();
        grabTarget = nullptr;
    }
}

void MultiOpenGLMdiParentWindow::resetDrawingState(QOpenGLFunctions* f)
{
    f->glActiveTexture(GL_TEXTURE0);
    f->glDisable(GL_BLEND);
    f->glDisable(GL_STENCIL_TEST);
    f->glDisable(GL_DEPTH_TEST);
    f->glDisable(GL_SCISSOR_TEST);
    f->glDepthMask(GL_TRUE);
    f->glStencilMask(0xff);
}

bool MultiOpenGLMdiParentWindow::frameShowsTexts(const std::vector<QRect>& clips) const
{
    auto shown = [&clips](const QRect& area) {
        return std::any_of(clips.begin(), clips.end(), [&area](const QRect& rect) { return rect.intersects(area); });
    };
    for (const auto& layer : textLayers)
        for (const TextLayerEntry& entry : layer)
            if (!entry.pane || shown(entry.pane->clipRect))
                return true;
    for (const MultiOpenGLWindow* document : paintedDocuments)
        for (const OpenGLChildWindow* pane : document->overlayPanes)
            if (pane->overlayShown() && shown(pane->clipRect))
                return true;
    return false;
}

void MultiOpenGLMdiParentWindow::paintTexts(QPainter& painter, const std::vector<QRect>* clips)
{
    painter.setTransform(QTransform::fromScale(1.0 / devicePixelRatio, 1.0 / devicePixelRatio));
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Within a partial frame everything is drawn in each of the frame's rectangles it meets,
    // clipped to it: they do not overlap, so nothing is drawn twice over the same pixel.
    static const std::vector<QRect> everywhere(1, QRect());
    const std::vector<QRect>& parts = clips ? *clips : everywhere;
    auto clipTo = [&painter, clips](const QRect& rect, const QRect& area) {
        if (!clips && area.isNull())
            painter.setClipping(false);
        else if (!clips)
            painter.setClipRect(area, Qt::ReplaceClip);
        else
            painter.setClipRect(area.isNull() ? rect : rect.intersected(area), Qt::ReplaceClip);
    };
    auto meets = [clips](const QRect& rect, const QRect* area) { return !clips || !area || rect.intersects(*area); };
    for (size_t layerIndex = 0; layerIndex < textLayers.size(); ++layerIndex) {
        const auto& layer = textLayers[layerIndex];
        if (layer.empty())
            continue;
        painter.setPen(textPens[layerIndex]);
        painter.setFont(textFonts[layerIndex]);
        const bool opaque = layerIndex == 2;
        for (const QRect& part : parts) {
            const OpenGLChildWindow* previous = nullptr;
            bool first = true;
            for (const TextLayerEntry& entry : layer) {
                const QRect* area = entry.pane ? &entry.pane->clipRect : nullptr;
                if (!meets(part, area))
                    continue;
                if (first || entry.pane != previous) {
                    clipTo(part, area ? *area : QRect());
                    previous = entry.pane;
                    first = false;
                }
                if (opaque) {
                    painter.save();
                    painter.setBackgroundMode(Qt::OpaqueMode);
                    painter.setBackground(QBrush(Qt::black));
                }
                if (entry.centred && entry.pane)
                    painter.drawText(entry.pane->geometry, Qt::AlignCenter | Qt::TextWordWrap, entry.text);
                else if (opaque)
                    painter.drawText(entry.position, entry.text);
                else
                    drawTextAtBaseline(painter, entry.position, laidOut(layerIndex, entry.text));
                if (opaque)
                    painter.restore();
            }
        }
    }
    for (MultiOpenGLWindow* document : paintedDocuments) {
        for (OpenGLChildWindow* pane : document->overlayPanes) {
            if (!pane->overlayShown())
                continue;
            for (const QRect& part : parts) {
                if (!meets(part, &pane->clipRect))
                    continue;
                painter.save();
                clipTo(part, pane->clipRect);
                painter.translate(pane->geometry.topLeft());
                pane->paintOverlay(&painter);
                painter.restore();
            }
        }
        if (document->parentView) {
            for (const QRect& part : parts) {
                painter.save();
                clipTo(part, QRect());
                document->parentView->paintOver(&painter);
                painter.restore();
            }
        }
    }
}

const QStaticText& MultiOpenGLMdiParentWindow::laidOut(std::size_t layer, const QString& text)
{
    std::vector<LaidOutText>& texts = laidOutTexts[layer];
    if (laidOutFonts[layer] != textFonts[layer]) {
        texts.clear();
        laidOutFonts[layer] = textFonts[layer];
    }
    for (LaidOutText& laid : texts)
        if (laid.text == text) {
            laid.frame = framesDrawn;
            return laid.layout;
        }
    // A new text takes a free place or the one shown longest ago.
    LaidOutText* slot = nullptr;
    if (texts.size() < LaidOutTextsPerLayer) {
        if (texts.capacity() < LaidOutTextsPerLayer)
            texts.reserve(LaidOutTextsPerLayer);
        slot = &texts.emplace_back();
    } else {
        slot = &*std::min_element(texts.begin(), texts.end(),
                                  [](const LaidOutText& a, const LaidOutText& b) { return a.frame < b.frame; });
    }
    slot->text = text;
    slot->frame = framesDrawn;
    slot->layout.setText(text);
    slot->layout.setTextFormat(Qt::PlainText);
    slot->layout.setPerformanceHint(QStaticText::AggressiveCaching);
    return slot->layout;
}

void drawTextAtBaseline(QPainter& painter, const QPoint& baseline, const QStaticText& text)
{
    // A static text hangs from its top-left corner; its baseline lies the font's ascent (and the
    // leading it includes) below.
    const QFontMetricsF metrics(painter.font());
    const qreal above = metrics.ascent() + std::max<qreal>(0.0, metrics.leading());
    painter.drawStaticText(QPointF(baseline.x(), baseline.y() - above), text);
}

void MultiOpenGLMdiParentWindow::mergeDamage(std::vector<QRect>& rects) const
{
    const QRect window(QPoint(0, 0), lastFullFrameSize);
    rects.clear();
    for (const QRect& rect : pendingDamage) {
        const QRect part = rect.intersected(window);
        if (!part.isEmpty())
            rects.push_back(part);
    }
    // Rectangles whose bounding rectangle covers little more than they do become one pass; a
    // thin strip beside a wide bar stays apart (their bounding rectangle would be most of a pane).
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < rects.size() && !merged; ++i)
            for (size_t j = i + 1; j < rects.size() && !merged; ++j)
                if (boundsAddLittle(rects[i], rects[j])) {
                    rects[i] = rects[i].united(rects[j]);
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                }
    }
}

void MultiOpenGLMdiParentWindow::preparePanes()
{
    if (!fullFramePending)
        for (MultiOpenGLWindow* document : paintedDocuments)
            if (!document->layoutStale)
                for (OpenGLChildWindow* pane : document->framePreparingPanes)
                    pane->prepareFrame();
}

bool MultiOpenGLMdiParentWindow::drawOwnFrame()
{
    if (!paintingEnabled || !isExposed() || !context() || grabTarget)
        return false;
    makeCurrent();
    if (!presenter.prepare(context()))
        return false;
    const QSize size(static_cast<int>(width() * devicePixelRatio), static_cast<int>(height() * devicePixelRatio));
    preparePanes();
    // What was asked for so far (the panes' own preparations above too) is drawn now; what the
    // drawing below asks for is the next tick's.
    framePending = false;
    waitingFramePending = false;
    // The back buffer holds the last frame only when this path presented it (a swap leaves it
    // undefined) at the same size and layout.
    bool full = fullFramePending || !backBufferValid || size != lastFullFrameSize;
    for (const MultiOpenGLWindow* document : paintedDocuments)
        full = full || document->layoutStale;
    // Kept between frames, so that a frame's list of rectangles allocates nothing.
    std::vector<QRect>& rects = frameRects;
    if (!full) {
        mergeDamage(rects);
        if (rects.empty() && pendingScrolls.empty()) {
            pendingDamage.clear();
            return true;
        }
        long long area = 0;
        for (const QRect& rect : rects)
            area += static_cast<long long>(rect.width()) * rect.height();
        // Filling pixels is most of a frame's cost, a pass's own work little: past three quarters
        // of the window one whole frame is as cheap as the passes.
        full = 4 * area > 3 * static_cast<long long>(size.width()) * size.height();
    }
    // What scrolls is moved before the uncovered parts are drawn.
    if (!full && !pendingScrolls.empty())
        full = !applyScrolls(size, rects);
    QOpenGLFunctions* f = context()->functions();
    // Each of the frame's rectangles is drawn on its own (the scissor): they must not overlap.
    if (!full)
        makeDisjoint(rects);
    if (full) {
        rects.assign(1, QRect(QPoint(0, 0), size));
        lastFullFrameSize = size;
        lastDamage.clear();
        lastScrolls.clear();
    } else {
        ++partialFramesDrawn;
        lastScrolls = pendingScrolls;
    }
    ++framesDrawn;
    fullFramePending = false;
    pendingDamage.clear();
    pendingScrolls.clear();
    if (!partialPaintDevice || partialPaintDevice->size() != size) {
        partialPaintDevice = std::make_unique<QOpenGLPaintDevice>(size);
        partialPaintDevice->setDevicePixelRatio(devicePixelRatio);
    }
    // The panes draw from the state a painter leaves behind.
    resetDrawingState(f);
    framePassesSize = size;
    // One drawing of the scene and one painter for the whole frame; the panes that change while
    // it is drawn may add rectangles to it.
    drawingWholeFrame = full;
    framePasses = &rects;
    drawScene();
    f->glDisable(GL_SCISSOR_TEST);
    drawingWholeFrame = false;
    if (full || frameShowsTexts(rects)) {
        QPainter painter(partialPaintDevice.get());
        paintTexts(painter, full ? nullptr : &rects);
    }
    framePasses = nullptr;
    keepScrollStores(rects, full, size.height());
    QRect presented;
    for (const QRect& rect : rects) {
        pixelsDrawn += static_cast<long long>(rect.width()) * rect.height();
        presented = presented.united(rect);
    }
    for (const PendingScroll& scroll : lastScrolls)
        presented = presented.united(scroll.rect);
    if (!full)
        lastDamage = rects;
    f->glEnable(GL_MULTISAMPLE);
    f->glFlush();
    // Sent in one piece, the frame reaches the screen whole: no part of it (a play line across
    // the panes) shows before another.
    presenter.present(presented, size.height());
    ++presents;
    lastPresented = presented;
    backBufferValid = true;
    emit framePresented();
    return true;
}

bool MultiOpenGLMdiParentWindow::applyScrolls(const QSize& size, const std::vector<QRect>& damage)
{
    // The translucent export highlight is blended into what would move.
    if (highlightVisible && !highlightRect.isEmpty())
        return false;
    const QRect window(QPoint(0, 0), size);
    for (const PendingScroll& scroll : pendingScrolls)
        if (!window.contains(scroll.rect))
            return false;
    // The pixels move inside the back buffer, so that the frame goes to the screen in one piece.
    QOpenGLContext* gl = context();
    if (!scrollUnsupported && !gl->isOpenGLES() && gl->format().version() < qMakePair(3, 0)
        && !gl->hasExtension(QByteArrayLiteral("GL_ARB_framebuffer_object")))
        scrollUnsupported = true;
    if (scrollUnsupported)
        return false;
    QOpenGLExtraFunctions* f = gl->extraFunctions();
    // Blits obey the scissor; none is wanted here.
    f->glDisable(GL_SCISSOR_TEST);
    if (scrollsInPlace()) {
        // The rings are not turned, so none holds what the window shows any more.
        for (ScrollStore& store : scrollStores) {
            store.valid = false;
            store.unkept.clear();
        }
        for (const PendingScroll& scroll : pendingScrolls) {
            moveInPlace(scroll, size.height());
            pixelsScrolled += static_cast<long long>(scroll.rect.width()) * scroll.rect.height();
        }
        return true;
    }
    for (const PendingScroll& scroll : pendingScrolls) {
        ScrollStore* store = scrollStoreFor(scroll.rect);
        if (!store)
            return false;
        const int w = scroll.rect.width();
        if (!store->valid) {
            store->start = 0;
            copyIntoRing(*store, scroll.rect, size.height());
            store->valid = true;
            store->unkept.clear();
        } else {
            keepUnkept(*store, scroll.dx, damage, size.height());
        }
        // Column c of the rectangle now shows what column c - dx showed.
        store->start = ((store->start - scroll.dx) % w + w) % w;
        copyFromRing(*store, size.height());
        store->movedAt = framesDrawn;
        pixelsScrolled += static_cast<long long>(w) * scroll.rect.height();
    }
    f->glBindFramebuffer(GL_FRAMEBUFFER, gl->defaultFramebufferObject());
    return true;
}

bool MultiOpenGLMdiParentWindow::scrollsInPlace()
{
    QOpenGLContext* gl = context();
    if (gl->format().samples() > 0)
        return false;
    if (scrollMoves != ScrollMoves::Automatic)
        return scrollMoves == ScrollMoves::InPlace || scrollMoves == ScrollMoves::InNarrowCopies;
    if (rendererCopiesInPlace < 0) {
        const auto* name = reinterpret_cast<const char*>(gl->functions()->glGetString(GL_RENDERER));
        const QByteArray renderer(name ? name : "");
        rendererCopiesInPlace = renderer.contains("llvmpipe") || renderer.contains("softpipe") ? 1 : 0;
    }
    return rendererCopiesInPlace == 1;
}

void MultiOpenGLMdiParentWindow::moveInPlace(const PendingScroll& scroll, int framebufferHeight)
{
    const QRect& r = scroll.rect;
    const int step = std::abs(scroll.dx);
    // The columns that stay in the rectangle; the frame draws the others.
    const int kept = r.width() - step;
    const int y = framebufferHeight - r.y() - r.height();
    const int h = r.height();
    const bool oneCopy = scrollMoves != ScrollMoves::InNarrowCopies && copiesOverlapExactly();
    QOpenGLExtraFunctions* f = context()->extraFunctions();
    f->glBindFramebuffer(GL_FRAMEBUFFER, context()->defaultFramebufferObject());
    // Column c shows what column c - dx showed.
    if (oneCopy) {
        // The software renderer copies each row as one block; narrow copies cost it a call for
        // every few columns of every row.
        const int to = std::max(scroll.dx, 0);
        const int from = to - scroll.dx;
        f->glBlitFramebuffer(r.x() + from, y, r.x() + from + kept, y + h, r.x() + to, y, r.x() + to + kept, y + h,
                             GL_COLOR_BUFFER_BIT, GL_NEAREST);
        ++moveCopies;
        return;
    }
    // The copies start at the side the pixels move towards, so that none reads columns an
    // earlier one wrote.
    for (int done = 0; done < kept; done += step) {
        const int width = std::min(step, kept - done);
        const int to = scroll.dx > 0 ? r.width() - done - width : done;
        const int from = to - scroll.dx;
        f->glBlitFramebuffer(r.x() + from, y, r.x() + from + width, y + h, r.x() + to, y, r.x() + to + width, y + h,
                             GL_COLOR_BUFFER_BIT, GL_NEAREST);
        ++moveCopies;
    }
}

bool MultiOpenGLMdiParentWindow::copiesOverlapExactly()
{
    if (overlappingCopiesExact < 0)
        overlappingCopiesExact = probeOverlappingCopies(context()) ? 1 : 0;
    return overlappingCopiesExact == 1;
}

MultiOpenGLMdiParentWindow::ScrollStore* MultiOpenGLMdiParentWindow::scrollStoreFor(const QRect& rect)
{
    for (ScrollStore& store : scrollStores)
        if (store.rect == rect && store.texture)
            return &store;
    QOpenGLExtraFunctions* f = context()->extraFunctions();
    // A new rectangle takes a free place or that of the one moved longest ago.
    ScrollStore* store = nullptr;
    if (scrollStores.size() < MaxScrollStores) {
        store = &scrollStores.emplace_back();
    } else {
        store = &*std::min_element(scrollStores.begin(), scrollStores.end(),
                                   [](const ScrollStore& a, const ScrollStore& b) { return a.movedAt < b.movedAt; });
        if (store->framebuffer)
            f->glDeleteFramebuffers(1, &store->framebuffer);
        if (store->texture)
            f->glDeleteTextures(1, &store->texture);
        *store = ScrollStore();
    }
    store->rect = rect;
    store->movedAt = framesDrawn;
    store->unkept.reserve(MaxUnkeptParts);
    f->glGenTextures(1, &store->texture);
    f->glBindTexture(GL_TEXTURE_2D, store->texture);
    f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rect.width(), rect.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    f->glBindTexture(GL_TEXTURE_2D, 0);
    f->glGenFramebuffers(1, &store->framebuffer);
    f->glBindFramebuffer(GL_FRAMEBUFFER, store->framebuffer);
    f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, store->texture, 0);
    const bool complete = f->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    f->glBindFramebuffer(GL_FRAMEBUFFER, context()->defaultFramebufferObject());
    if (!complete) {
        releaseScrollBuffer();
        scrollUnsupported = true;
        return nullptr;
    }
    return store;
}

void MultiOpenGLMdiParentWindow::copyIntoRing(const ScrollStore& store, const QRect& part, int framebufferHeight)
{
    const QRect& r = store.rect;
    const int w = r.width();
    QOpenGLExtraFunctions* f = context()->extraFunctions();
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, context()->defaultFramebufferObject());
    f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, store.framebuffer);
    // Rows as GL counts them: from the bottom of the window and of the rectangle.
    const int y = framebufferHeight - part.y() - part.height();
    const int ringY = r.y() + r.height() - part.y() - part.height();
    const int h = part.height();
    // The part's columns in the ring, where they may wrap past its end.
    const int first = (part.x() - r.x() + store.start) % w;
    const int ahead = std::min(part.width(), w - first);
    f->glBlitFramebuffer(part.x(), y, part.x() + ahead, y + h, first, ringY, first + ahead, ringY + h,
                         GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (ahead < part.width())
        f->glBlitFramebuffer(part.x() + ahead, y, part.x() + part.width(), y + h, 0, ringY, part.width() - ahead,
                             ringY + h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

void MultiOpenGLMdiParentWindow::copyFromRing(const ScrollStore& store, int framebufferHeight)
{
    const QRect& r = store.rect;
    const int w = r.width();
    const int h = r.height();
    const int y = framebufferHeight - r.y() - h;
    QOpenGLExtraFunctions* f = context()->extraFunctions();
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, store.framebuffer);
    f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, context()->defaultFramebufferObject());
    // Ring columns start..w hold the rectangle's first columns, 0..start the rest.
    f->glBlitFramebuffer(store.start, 0, w, h, r.x(), y, r.x() + w - store.start, y + h, GL_COLOR_BUFFER_BIT,
                         GL_NEAREST);
    if (store.start > 0)
        f->glBlitFramebuffer(0, 0, store.start, h, r.x() + w - store.start, y, r.x() + w, y + h, GL_COLOR_BUFFER_BIT,
                             GL_NEAREST);
}

void MultiOpenGLMdiParentWindow::keepUnkept(ScrollStore& store, int dx, const std::vector<QRect>& damage,
                                            int framebufferHeight)
{
    // Most of what a frame redraws in a scrolling pane (the play line, the columns at its edges)
    // is redrawn by the next frame where it lands, so it need not go into the ring: each copy
    // into it waits for the frame's drawing and costs the software renderer a pass of its own.
    struct Columns
    {
        int from;
        int to;
    };
    for (const QRect& part : store.unkept) {
        const QRect landed = part.translated(dx, 0).intersected(store.rect);
        if (landed.isEmpty())
            continue;
        std::array<Columns, 8> open{};
        open[0] = Columns{landed.left(), landed.right() + 1};
        size_t count = 1;
        for (const QRect& rect : damage) {
            // Only a rectangle across all of the part's rows redraws whole columns of it.
            if (rect.top() > landed.top() || rect.bottom() < landed.bottom())
                continue;
            const int cutFrom = rect.left();
            const int cutTo = rect.right() + 1;
            std::array<Columns, 8> left{};
            size_t kept = 0;
            bool full = false;
            for (size_t i = 0; i < count && !full; ++i) {
                const Columns c = open[i];
                const Columns pieces[2] = {{c.from, std::min(c.to, cutFrom)}, {std::max(c.from, cutTo), c.to}};
                for (const Columns& piece : pieces) {
                    if (piece.from >= piece.to)
                        continue;
                    if (kept == left.size()) {
                        full = true;
                        break;
                    }
                    left[kept++] = piece;
                }
            }
            // Too many pieces: the rest is copied as it is.
            if (full)
                continue;
            open = left;
            count = kept;
        }
        for (size_t i = 0; i < count; ++i)
            copyIntoRing(store, QRect(open[i].from - dx, landed.top(), open[i].to - open[i].from, landed.height()),
                         framebufferHeight);
    }
    store.unkept.clear();
}

void MultiOpenGLMdiParentWindow::keepScrollStores(const std::vector<QRect>& rects, bool full, int framebufferHeight)
{
    bool copied = false;
    for (ScrollStore& store : scrollStores) {
        // A whole frame redrew everything; a ring that has not moved for a while would only be
        // kept for nothing (the next move fills it again).
        if (full || framesDrawn - store.movedAt > StillScrollStoreFrames) {
            store.valid = false;
            store.unkept.clear();
        }
        if (!store.valid)
            continue;
        for (const QRect& rect : rects) {
            const QRect part = rect.intersected(store.rect);
            if (part.isEmpty())
                continue;
            // The back buffer keeps the part until a frame moves the rectangle; where many wait,
            // they go into the ring now.
            if (store.unkept.size() == MaxUnkeptParts) {
                if (!copied)
                    context()->functions()->glDisable(GL_SCISSOR_TEST);
                copied = true;
                for (const QRect& waiting : store.unkept)
                    copyIntoRing(store, waiting, framebufferHeight);
                store.unkept.clear();
            }
            store.unkept.push_back(part);
        }
    }
    if (copied)
        context()->extraFunctions()->glBindFramebuffer(GL_FRAMEBUFFER, context()->defaultFramebufferObject());
}

void MultiOpenGLMdiParentWindow::releaseScrollBuffer()
{
    QOpenGLExtraFunctions* f = context()->extraFunctions();
    for (ScrollStore& store : scrollStores) {
        if (store.framebuffer)
            f->glDeleteFramebuffers(1, &store.framebuffer);
        if (store.texture)
            f->glDeleteTextures(1, &store.texture);
    }
    scrollStores.clear();
}

bool MultiOpenGLMdiParentWindow::event(QEvent* event)
{
    if (!watchedTopLevel && (event->type() == QEvent::Expose || event->type() == QEvent::WindowStateChange))
        QMetaObject::invokeMethod(this, &MultiOpenGLMdiParentWindow::checkShownAgain, Qt::QueuedConnection);
    if (event->type() == QEvent::Expose || event->type() == QEvent::Resize) {
        // Whatever the window showed before is gone or the wrong size.
        fullFramePending = true;
        pendingDamage.clear();
        pendingScrolls.clear();
    }
    // Only the requests this window scheduled draw here; others (the platform's) take the
    // window's own paint path, which draws only what it was told is dirty.
    // A grab needs the frame painted through the window's own paint path now, whatever frame
    // the render loop asked for meanwhile.
    if (event->type() == QEvent::UpdateRequest && ownFrameRequested && !grabTarget) {
        ownFrameRequested = false;
        if (drawOwnFrame())
            return true;
        // Not drawn here (hidden, or a grab): the whole frame, through the window's own paint
        // path at its next request.
        fullFramePending = true;
        pendingDamage.clear();
        pendingScrolls.clear();
        QPaintDeviceWindow::update();
        return true;
    }
    const double ratio = devicePixelRatio;
    if (ratio > 1.0) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPointF position = scaled(mouse->position(), ratio);
            QMouseEvent rebuilt(mouse->type(), position, position, mouse->button(), mouse->buttons(),
                                mouse->modifiers(), QPointingDevice::primaryPointingDevice());
            return dispatch(&rebuilt);
        }
        case QEvent::Wheel: {
            auto* wheel = static_cast<QWheelEvent*>(event);
            QWheelEvent rebuilt(scaled(wheel->position(), ratio), wheel->globalPosition(), wheel->pixelDelta(),
                                wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(),
                                wheel->inverted(), wheel->source());
            return dispatch(&rebuilt);
        }
        case QEvent::ContextMenu: {
            auto* menu = static_cast<QContextMenuEvent*>(event);
            const QPoint position(static_cast<int>(std::lround(menu->pos().x() * ratio)),
                                  static_cast<int>(std::lround(menu->pos().y() * ratio)));
            QContextMenuEvent rebuilt(menu->reason(), position, menu->globalPos(), menu->modifiers());
            return dispatch(&rebuilt);
        }
        default:
            break;
        }
    }
    return dispatch(event);
}

bool MultiOpenGLMdiParentWindow::dispatch(QEvent* event)
{
    render::FileSessionManagerBase* sessions = paneLayout ? paneLayout->sessions : nullptr;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Leave:
    case QEvent::ContextMenu: {
        if (mouseGrabber)
            return mouseGrabber->event(event);
        if (MultiOpenGLWindow* document = currentDocument())
            return document->event(event);
        return QOpenGLWindow::event(event);
    }
    case QEvent::MouseMove:
    case QEvent::Wheel: {
        const bool wheel = event->type() == QEvent::Wheel;
        if (!wheel && mouseGrabber)
            return mouseGrabber->event(event);
        QPoint position;
        if (wheel) {
            const QPointF p = static_cast<QWheelEvent*>(event)->position();
            position = QPoint(static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y())));
        } else {
            position = static_cast<QMouseEvent*>(event)->position().toPoint();
        }
        render::FileSession* session = sessionUnder(position);
        MultiOpenGLWindow* target = documentOf(session);
        if (!target)
            return QOpenGLWindow::event(event);
        if (hoverTarget && hoverTarget != target) {
            QEvent leave(QEvent::Leave);
            hoverTarget->event(&leave);
        }
        hoverTarget = target;
        if (wheel && sessions)
            sessions->activateFileSessionByNumber(session->windowNumber());
        return target->event(event);
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (drag->mimeData() && drag->mimeData()->hasUrls())
            drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        if (!documentAreaHost)
            return QOpenGLWindow::event(event);
        auto* drop = static_cast<QDropEvent*>(event);
        const QList<QUrl> urls = drop->mimeData() ? drop->mimeData()->urls() : QList<QUrl>();
        const int count = static_cast<int>(urls.size());
        for (int i = 0; i < count; ++i)
            if (!documentAreaHost->openDroppedFile(urls[i].toLocalFile(), i + 1, count))
                break;
        return true;
    }
    default:
        return QOpenGLWindow::event(event);
    }
}
