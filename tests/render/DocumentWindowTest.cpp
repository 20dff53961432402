#include "common/XDisplayChild.h"
#include "FakeDocuments.h"
#include "GLTestSupport.h"
#include "foundation/ScreenScale.h"
#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "render/LineSink.h"
#include "render/MdiPaneManager.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "render/MultiOpenGLWindow.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QGuiApplication>
#include <QPalette>
#include <QMimeData>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLPaintDevice>
#include <QPainter>
#include <QPointingDevice>
#include <QRegion>
#include <QScreen>
#include <QStaticText>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace docwin {

struct RecordedEvent
{
    QEvent::Type type;
    QPoint position;
};

struct RecordingView : MultiOpenGLWindow::MultiOpenGLParentView
{
    std::vector<RecordedEvent> events;
    QRect area;
    int overPaints = 0;

    bool handleEvent(QEvent* event) override
    {
        QPoint position;
        if (event->type() == QEvent::Wheel)
            position = static_cast<QWheelEvent*>(event)->position().toPoint();
        else if (event->type() == QEvent::ContextMenu)
            position = static_cast<QContextMenuEvent*>(event)->pos();
        else if (event->type() != QEvent::Leave)
            position = static_cast<QMouseEvent*>(event)->position().toPoint();
        events.push_back({event->type(), position});
        return true;
    }
    void setMouseHandlerPane(OpenGLChildWindow*) override {}
    void paintOver(QPainter*) override { ++overPaints; }
    QRect selectionArea() const override { return area; }
    int count(QEvent::Type type) const
    {
        return static_cast<int>(std::count_if(events.begin(), events.end(),
                                              [type](const RecordedEvent& e) { return e.type == type; }));
    }
};

// A pane with a solid background and, optionally, a selection span.
class SolidPane : public OpenGLChildWindow
{
public:
    SolidPane(MultiOpenGLWindow* host, int id, QColor colour)
        : OpenGLChildWindow(host, id), colour_(toColorRef(colour) | 0xff000000u) {}
    bool backgroundColor(uint32_t& colour) const override
    {
        colour = colour_;
        return true;
    }
    bool drawsSelection() const override { return selection.first != selection.second; }
    std::pair<double, double> selectionPixelRange() const override { return selection; }
    bool usesGL() const override { return true; }
    void paintGL() override { ++glPaints; }
    int rulerConverterIndex() const override { return rulerConverter; }

    int rulerConverter = -1;

    std::pair<double, double> selection{0.0, 0.0};
    int glPaints = 0;

private:
    uint32_t colour_;
};

class FilledBitmapPane : public OpenGLBitmapChildWindow
{
public:
    FilledBitmapPane(MultiOpenGLWindow* host, int id, QColor c) : OpenGLBitmapChildWindow(host, id), colour(c) {}
    bool paintBitmap() override
    {
        if (imageValid)
            return false;
        QPainter painter(&image);
        painter.fillRect(image.rect(), colour);
        painter.fillRect(QRect(0, 0, 10, 10), Qt::white);  // marks the pane's top-left corner
        imageValid = true;
        ++paints;
        return true;
    }
    QColor colour;
    int paints = 0;
};

// A pane with a solid GL background and a play line painted over it as a QPainter overlay.
class PlayLinePane : public SolidPane
{
public:
    using SolidPane::SolidPane;
    bool paintsOverlay() const override { return true; }
    void paintOverlay(QPainter* painter) override { painter->fillRect(QRect(lineX, 0, 2, geometry.height()), Qt::white); }
    // The strip a line at pane-local x covers, in window device pixels.
    QRect strip(int x) const { return QRect(geometry.x() + x - 2, geometry.y(), 6, geometry.height()); }
    int lineX = 20;
};

// A bitmap pane showing vertical stripes of a long strip of content from `offset` on, as a view
// scrolled along its time axis shows it: every column's colour depends on its content position.
class ScrollingPane : public OpenGLBitmapChildWindow
{
public:
    using OpenGLBitmapChildWindow::OpenGLBitmapChildWindow;
    static QColor colourAt(int position, int marked)
    {
        if (position == marked)
            return Qt::white;
        return QColor((position * 37) & 0xff, (position * 11 + 60) & 0xff, (position * 5 + 120) & 0xff);
    }
    bool paintBitmap() override
    {
        if (imageValid)
            return false;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                image.setPixelColor(x, y, colourAt(x + offset, marked));
        imageValid = true;
        return true;
    }
    // The strip of window device pixels the content column at `position` now occupies.
    QRect strip(int position) const { return QRect(geometry.x() + position - offset, geometry.y(), 1, geometry.height()); }
    int offset = 0;
    int marked = -1;
};

// A pane that follows state changed without telling the window (as the spectrogram follows the
// columns its view shows): it asks for its move when the window prepares a frame.
class FollowingPane : public ScrollingPane
{
public:
    using ScrollingPane::ScrollingPane;
    bool preparesFrames() const override { return true; }
    void prepareFrame() override
    {
        if (target == offset)
            return;
        const int move = target - offset;
        offset = target;
        imageValid = false;
        scrollOwnArea(-move);
    }
    int target = 0;
};

QColor blend(QColor under, QColor over, double alpha)
{
    auto mix = [alpha](int a, int b) { return static_cast<int>(std::lround(a * (1 - alpha) + b * alpha)); };
    return QColor(mix(under.red(), over.red()), mix(under.green(), over.green()), mix(under.blue(), over.blue()));
}

::testing::AssertionResult near(QColor actual, QColor expected, int tolerance = 2)
{
    if (std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.name().toStdString() << " instead of "
                                         << expected.name().toStdString();
}

// Paints one frame synchronously and returns what the window shows.
QImage renderFrame(MultiOpenGLMdiParentWindow& window)
{
    QImage frame;
    window.grabTarget = &frame;
    window.update();
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window, &request);
    window.grabTarget = nullptr;
    return frame;
}

bool waitExposed(QWindow& window)
{
    QElapsedTimer timer;
    timer.start();
    while (!window.isExposed() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return window.isExposed();
}

} // namespace docwin

using namespace docwin;

TEST(DocumentWindowLayout, PanesSortByIdAndLeaveTheirHostCleanly)
{
    FakeSessions sessions;
    MdiPaneManager manager(&sessions);
    MultiOpenGLMdiParentWindow window(&manager);
    RecordingView view;
    auto document = std::make_unique<MultiOpenGLWindow>(&window, &view, sessions.open(1));
    auto* five = new SolidPane(document.get(), 5, Qt::red);
    auto* two = new SolidPane(document.get(), 2, Qt::blue);
    document->sortPanes();
    ASSERT_EQ(document->panes.size(), 2u);
    EXPECT_EQ(document->panes[0], two);
    EXPECT_EQ(document->findPane(5), five);
    EXPECT_EQ(document->findPane(3), nullptr);

    // Text entries are translated by the pane's corner and vanish with the document.
    five->setGeometry(QRect(30, 40, 50, 50));
    five->addText(1, QPoint(2, 3), QStringLiteral("A4"), false);
    ASSERT_EQ(window.textLayers[1].size(), 1u);
    EXPECT_EQ(window.textLayers[1][0].position, QPoint(32, 43));
    window.paintedDocuments.push_back(document.get());

    document->layoutStale = false;
    delete two;
    EXPECT_EQ(document->panes.size(), 1u);
    EXPECT_TRUE(document->layoutStale);

    // A pane that outlives its document does not touch it.
    five->setParent(nullptr);
    document.reset();
    EXPECT_TRUE(window.paintedDocuments.empty());
    EXPECT_TRUE(window.textLayers[1].empty());
    EXPECT_EQ(five->guardedHost, nullptr);
    delete five;
}

TEST(DocumentWindowLayout, GLHooksWithoutAContextDrawNothing)
{
    // Where the platform could not make or bind the window's context, it still calls the hooks.
    struct Window : MultiOpenGLMdiParentWindow
    {
        using MultiOpenGLMdiParentWindow::MultiOpenGLMdiParentWindow;
        using MultiOpenGLMdiParentWindow::initializeGL;
        using MultiOpenGLMdiParentWindow::paintGL;
        using MultiOpenGLMdiParentWindow::paintOverGL;
    };
    FakeSessions sessions;
    MdiPaneManager manager(&sessions);
    Window window(&manager);
    ASSERT_EQ(QOpenGLContext::currentContext(), nullptr);
    window.initializeGL();
    window.paintGL();
    window.paintOverGL();
    EXPECT_EQ(window.framesDrawn, 0);
}

// Each of a frame's rectangles is drawn on its own, so they must not overlap; making them
// disjoint must neither lose pixels nor grow a thin strip that reaches into a wide bar (a play
// line over a time scale) into the whole of both panes.
TEST(DocumentWindowFrames, OverlappingRectanglesBecomeDisjointWithoutCoveringMuchMore)
{
    struct Case
    {
        const char* what;
        std::vector<QRect> rects;
        long long mostArea;  // of the rectangles afterwards
    };
    const QRect strip(474, 15, 9, 564);
    const QRect bar(0, 562, 727, 17);
    const Case cases[] = {
        {"a strip reaching into a bar", {strip, bar}, 9LL * 564 + 727 * 17},
        {"the bar first", {bar, strip}, 9LL * 564 + 727 * 17},
        {"two strips into one bar", {strip, QRect(229, 15, 6, 564), bar}, 9LL * 564 + 6 * 564 + 727 * 17},
        {"a strip across a bar", {QRect(100, 0, 4, 100), QRect(0, 40, 300, 10)}, 4LL * 100 + 300 * 10},
        {"nearly the same rectangle", {QRect(0, 0, 100, 50), QRect(2, 0, 100, 50)}, 102LL * 50},
        {"one inside another", {QRect(10, 10, 5, 5), QRect(0, 0, 100, 50)}, 100LL * 50},
        {"pieces meeting a third", {QRect(50, 0, 10, 200), QRect(0, 90, 400, 20), QRect(52, 150, 300, 20)},
         10LL * 200 + 400 * 20 + 300 * 20},
        {"apart", {QRect(0, 0, 10, 10), QRect(20, 0, 10, 10)}, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QRegion wanted;
        for (const QRect& rect : c.rects)
            wanted += rect;
        std::vector<QRect> rects = c.rects;
        MultiOpenGLMdiParentWindow::makeDisjoint(rects);
        QRegion covered;
        long long area = 0;
        for (size_t i = 0; i < rects.size(); ++i) {
            for (size_t j = i + 1; j < rects.size(); ++j)
                EXPECT_FALSE(rects[i].intersects(rects[j])) << i << " and " << j << " overlap";
            covered += rects[i];
            area += static_cast<long long>(rects[i].width()) * rects[i].height();
        }
        EXPECT_TRUE(wanted.subtracted(covered).isEmpty()) << "pixels were lost";
        EXPECT_LE(area, c.mostArea);
    }
}

TEST(DocumentWindowLayout, HighlightFromDevicePixelsIsStoredInLogicalPixels)
{
    FakeSessions sessions;
    MdiPaneManager manager(&sessions);
    MultiOpenGLMdiParentWindow window(&manager);
    RecordingView view;
    MultiOpenGLWindow document(&window, &view, sessions.open(1));
    window.devicePixelRatio = 2.0;
    document.setHighlightRect(QRect(20, 40, 100, 60));
    EXPECT_EQ(window.highlightRect, QRect(10, 20, 50, 30));
    EXPECT_TRUE(window.highlightVisible);
    window.devicePixelRatio = 1.5;
    document.setHighlightRect(QRect(20, 40, 101, 61));
    EXPECT_EQ(window.highlightRect, QRect(13, 26, 67, 40));
    document.clearHighlightRect();
    EXPECT_TRUE(window.highlightRect.isEmpty());
}

TEST(DocumentWindowLayout, SelectionFillsAreClippedToTheirRectangle)
{
    struct Case
    {
        QRect corners;  // left, top, right, bottom as x1, y1, x2, y2
        QPoint origin;
        std::pair<double, double> span;
        int expectedLeft;  // -1: nothing drawn
        int expectedRight;
    };
    const Case cases[] = {
        {QRect(QPoint(0, 0), QPoint(100, 50)), {0, 0}, {10, 10}, -1, -1},
        {QRect(QPoint(0, 0), QPoint(100, 50)), {0, 0}, {100, 120}, -1, -1},
        {QRect(QPoint(0, 0), QPoint(100, 50)), {0, 0}, {-30, -10}, -1, -1},
        {QRect(QPoint(0, 0), QPoint(100, 50)), {0, 0}, {-20, 30}, 0, 30},
        {QRect(QPoint(0, 0), QPoint(100, 50)), {0, 0}, {50, 200}, 50, 100},
        {QRect(QPoint(0, 0), QPoint(100, 50)), {0, 0}, {10.5, 20.5}, 11, 21},
        {QRect(QPoint(10, 5), QPoint(110, 55)), {10, 5}, {0, 5}, 0, 5},
        {QRect(QPoint(0, 0), QPoint(0, 50)), {0, 0}, {0, 5}, -1, -1},
    };
    FakeSessions sessions;
    MdiPaneManager manager(&sessions);
    MultiOpenGLMdiParentWindow window(&manager);
    RecordingView view;
    MultiOpenGLWindow document(&window, &view, sessions.open(1));
    document.setGeometry(QRect(0, 0, 200, 100));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "span " << c.span.first << ".." << c.span.second);
        document.backgroundSink.clear();
        document.addSelectionRect(c.corners.left(), c.corners.top(), c.corners.right(), c.corners.bottom(),
                                  c.origin.x(), c.origin.y(), c.span);
        const auto& v = document.backgroundSink.vertices();
        if (c.expectedLeft < 0) {
            EXPECT_TRUE(v.empty());
            continue;
        }
        ASSERT_EQ(v.size(), 4u);
        const double scale = document.backgroundSink.xScale();
        EXPECT_NEAR((v[0].x + 1) / scale, c.expectedLeft, 1e-3);
        EXPECT_NEAR((v[1].x + 1) / scale, c.expectedRight, 1e-3);
        EXPECT_EQ(v[0].colour, ColorTable::color(9));
    }
}

class DocumentPaintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(200, 100);
        window.setPaintingEnabled(true);
        ASSERT_TRUE(waitExposed(window));
        session = sessions.open(1);
        document = std::make_unique<MultiOpenGLWindow>(&window, &view, session);
        session->view.window = document.get();
        manager.rebuildFromSessions();
    }
    void TearDown() override
    {
        document.reset();
    }

    // Whether the window drew a frame after the given count, within 3 s.
    bool drawn(long long frames)
    {
        QElapsedTimer timer;
        timer.start();
        while (window.framesDrawn == frames && timer.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        return window.framesDrawn > frames;
    }
    // Two panes, one over the other (60 and 40 pixels high; the top one at topRect), shown by a
    // whole frame the window presented itself, so that the next frame may be partial.
    void showOverEachOther(OpenGLChildWindow* top, OpenGLChildWindow* bottom, const QRect& topRect = QRect(0, 0, 200, 60))
    {
        document->sortPanes();
        top->setGeometry(topRect);
        bottom->setGeometry(QRect(0, 60, 200, 40));
        renderFrame(window);
        document->setGeometry(session->paneRect());
        window.requestUpdate();
        ASSERT_TRUE(drawn(window.framesDrawn));
        ASSERT_TRUE(window.presentsPartialFrames()) << "GLX_MESA_copy_sub_buffer is missing";
    }
    // Lets the event loop run for 300 ms, drawing whatever frames come.
    void idle()
    {
        QElapsedTimer still;
        still.start();
        while (still.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // What the screen shows of the window.
    QImage shown()
    {
        return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    FakeSessions sessions;
    MdiPaneManager manager{&sessions};
    MultiOpenGLMdiParentWindow window{&manager};
    RecordingView view;
    FakeSession* session = nullptr;
    std::unique_ptr<MultiOpenGLWindow> document;
};

TEST_F(DocumentPaintTest, TwoPanesWithSelectionAndHighlightShowTheirColours)
{
    // Pane 5 (left, red) with its own selection; pane 7 (below it, blue) under the
    // document-wide selection; pane 2 (right) a bitmap pane painted green.
    auto* left = new SolidPane(document.get(), 5, QColor(200, 0, 0));
    auto* lower = new SolidPane(document.get(), 7, QColor(0, 0, 200));
    auto* bitmap = new FilledBitmapPane(document.get(), 2, QColor(30, 160, 90));
    document->sortPanes();
    left->setGeometry(QRect(0, 0, 100, 60));
    lower->setGeometry(QRect(0, 60, 100, 40));
    bitmap->setGeometry(QRect(100, 0, 100, 100));
    left->selection = {20.0, 50.0};
    view.area = QRect(QPoint(0, 60), QPoint(99, 99));
    session->selection = {60.0, 90.0};
    // After the layout has given every document its rectangle.
    renderFrame(window);
    document->setGeometry(session->paneRect());
    ASSERT_EQ(session->paneRect(), QRect(0, 0, 200, 100));
    document->setHighlightRect(QRect(30, 10, 30, 20));  // over the left pane's selection

    const QImage frame = renderFrame(window);
    ASSERT_FALSE(frame.isNull());
    ASSERT_EQ(frame.size(), QSize(200, 100));
    ASSERT_TRUE(document->initialised);
    const QColor selected = tableQColor(9);
    const QColor highlight = tableQColor(107);
    struct Probe
    {
        QPoint at;
        QColor expected;
        const char* what;
    };
    const Probe probes[] = {
        {{10, 40}, QColor(200, 0, 0), "left pane background"},
        {{25, 40}, selected, "left pane selection"},
        {{49, 40}, selected, "last selected column"},
        {{50, 40}, QColor(200, 0, 0), "right of the selection"},
        // The highlight is translucent over the selection, not under it.
        {{35, 15}, blend(selected, highlight, 0.4), "highlight over the selection"},
        {{59, 15}, blend(QColor(200, 0, 0), highlight, 0.4), "highlight over the background"},
        {{61, 15}, QColor(200, 0, 0), "right of the highlight"},
        {{30, 80}, QColor(0, 0, 200), "lower pane background"},
        {{70, 80}, selected, "document-wide selection"},
        {{95, 80}, QColor(0, 0, 200), "right of the document-wide selection"},
        {{150, 50}, QColor(30, 160, 90), "bitmap pane"},
        {{105, 5}, QColor(255, 255, 255), "bitmap pane's top-left corner"},
        {{195, 95}, QColor(30, 160, 90), "bitmap pane's bottom-right corner"},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(near(frame.pixelColor(p.at), p.expected)) << p.what;
    // The new layout invalidated the bitmap pane: painted and uploaded once in this frame.
    EXPECT_EQ(document->lastBitmapUploads, 1);
    const int paintsSoFar = bitmap->paints;
    EXPECT_GE(left->glPaints, 1);
    EXPECT_EQ(view.overPaints, 2);

    // Unchanged bitmap panes are neither repainted nor uploaded again; the selection of last
    // frame is not left behind when it moves.
    left->selection = {0.0, 10.0};
    const QImage next = renderFrame(window);
    EXPECT_EQ(bitmap->paints, paintsSoFar);
    EXPECT_EQ(document->lastBitmapUploads, 0);
    EXPECT_TRUE(near(next.pixelColor(25, 40), QColor(200, 0, 0)));
    EXPECT_TRUE(near(next.pixelColor(5, 40), selected));
    EXPECT_TRUE(near(next.pixelColor(150, 50), QColor(30, 160, 90)));

    // The grab leaves the highlight out and cuts the highlighted area.
    const QImage grabbed = window.grabHighlightRect();
    ASSERT_EQ(grabbed.size(), QSize(30, 20));
    EXPECT_TRUE(near(grabbed.pixelColor(5, 5), QColor(200, 0, 0)));
    EXPECT_TRUE(window.highlightVisible);
    window.highlightRect = QRect();
    EXPECT_TRUE(window.grabHighlightRect().isNull());
}

// A frame where only a play line moved redraws and presents just the strips it left and entered;
// the window then shows exactly what a whole frame draws, with no trace of the old line. A change
// over more than half the window is drawn whole, and a still window draws nothing.
TEST_F(DocumentPaintTest, AMovedPlayLineRedrawsOnlyItsStripsAndMatchesAWholeFrame)
{
    // Partial presentation needs the X display's GLX; the test binary runs offscreen, so the
    // case runs again in a child on the display.
    RUN_CASE_ON_X_DISPLAY(60000);
    auto* line = new PlayLinePane(document.get(), 1, QColor(200, 0, 0));
    auto* other = new SolidPane(document.get(), 2, QColor(0, 0, 200));
    showOverEachOther(line, other);
    if (HasFatalFailure())
        return;
    const QImage before = shown();
    ASSERT_EQ(before.size(), QSize(200, 100));
    EXPECT_TRUE(near(before.pixelColor(21, 30), Qt::white));

    long long frames = window.framesDrawn;
    const long long partial = window.partialFramesDrawn;
    const int linePaints = line->glPaints;
    const int otherPaints = other->glPaints;
    const long long scenes = window.scenesDrawn;
    const long long presents = window.presents;
    line->invalidateArea(line->strip(line->lineX));
    line->lineX = 150;
    line->invalidateArea(line->strip(line->lineX));
    ASSERT_TRUE(drawn(frames));
    EXPECT_EQ(window.framesDrawn, frames + 1);
    EXPECT_EQ(window.partialFramesDrawn, partial + 1);
    EXPECT_EQ(window.lastDamage, (std::vector<QRect>{line->strip(20), line->strip(150)}));
    // One drawing of the scene covers both strips: the pane under them draws once for each, the
    // one they do not reach not at all, and the frame goes to the screen in one piece.
    EXPECT_EQ(window.scenesDrawn, scenes + 1);
    EXPECT_EQ(window.presents, presents + 1);
    EXPECT_EQ(window.lastPresented, line->strip(20).united(line->strip(150)));
    EXPECT_EQ(line->glPaints, linePaints + 2);
    EXPECT_EQ(other->glPaints, otherPaints) << "a pane outside the redrawn strips was drawn";
    const QImage moved = shown();
    EXPECT_TRUE(near(moved.pixelColor(21, 30), QColor(200, 0, 0))) << "the old line stayed";
    EXPECT_TRUE(near(moved.pixelColor(151, 30), Qt::white)) << "the new line is missing";
    EXPECT_TRUE(near(moved.pixelColor(100, 80), QColor(0, 0, 200)));

    frames = window.framesDrawn;
    window.requestUpdate();
    ASSERT_TRUE(drawn(frames));
    EXPECT_EQ(window.partialFramesDrawn, partial + 1);
    EXPECT_EQ(shown(), moved) << "the partial frame differs from a whole one";

    // Most of the window (80%) changed: one whole frame rather than a pass per rectangle.
    frames = window.framesDrawn;
    line->invalidateOwnArea();
    other->invalidateArea(QRect(0, 60, 200, 20));
    ASSERT_TRUE(drawn(frames));
    EXPECT_EQ(window.partialFramesDrawn, partial + 1);

    frames = window.framesDrawn;
    idle();
    EXPECT_EQ(window.framesDrawn, frames) << "a still window drew frames";
}

// A partial frame's rectangle that the backgrounds of panes side by side cover together (a pane's
// rectangle joined with a strip of its neighbour, as the frames of a scrolling view join them) is
// not cleared: the backgrounds are drawn over it first. One that reaches past the panes is. Either
// way the window then shows what a whole frame draws.
TEST_F(DocumentPaintTest, RectanglesThePanesBackgroundsCoverTogetherAreNotCleared)
{
    RUN_CASE_ON_X_DISPLAY(60000);
    auto* left = new SolidPane(document.get(), 1, QColor(200, 0, 0));
    auto* right = new SolidPane(document.get(), 2, QColor(0, 0, 200));
    auto* lower = new SolidPane(document.get(), 3, QColor(0, 150, 0));
    document->sortPanes();
    left->setGeometry(QRect(0, 0, 120, 60));
    right->setGeometry(QRect(120, 0, 80, 60));
    // (150, 60) to (200, 100) lies under no pane.
    lower->setGeometry(QRect(0, 60, 150, 40));
    renderFrame(window);
    document->setGeometry(session->paneRect());
    window.requestUpdate();
    ASSERT_TRUE(drawn(window.framesDrawn));
    ASSERT_TRUE(window.presentsPartialFrames()) << "GLX_MESA_copy_sub_buffer is missing";
    struct Case
    {
        const char* what;
        QRect rect;
        bool covered;
    };
    const Case cases[] = {
        {"inside one pane", QRect(10, 10, 50, 30), true},
        {"a pane with a strip of its neighbour", QRect(110, 0, 90, 60), true},
        {"across three panes", QRect(100, 40, 40, 40), true},
        {"reaching past the panes", QRect(140, 50, 30, 30), false},
        {"under no pane", QRect(160, 70, 20, 20), false},
        {"partly outside the window", QRect(180, 40, 40, 20), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(window.backgroundsCover(c.rect.intersected(QRect(0, 0, 200, 100))), c.covered);
        const long long frames = window.framesDrawn;
        const long long partial = window.partialFramesDrawn;
        const long long cleared = window.rectsCleared;
        left->invalidateArea(c.rect);
        ASSERT_TRUE(drawn(frames));
        EXPECT_EQ(window.partialFramesDrawn, partial + 1);
        EXPECT_EQ(window.rectsCleared, cleared + (c.covered ? 0 : 1));
        const QImage partialPicture = shown();
        const long long before = window.framesDrawn;
        window.requestUpdate();
        ASSERT_TRUE(drawn(before));
        EXPECT_EQ(shown(), partialPicture) << "the partial frame differs from a whole one";
    }
}

// A bitmap pane that moves the line over its picture as the frame draws the pictures (as a time
// scale places its play line after its picture).
class LineMovingPane : public FilledBitmapPane
{
public:
    using FilledBitmapPane::FilledBitmapPane;
    bool paintBitmap() override
    {
        const bool painted = FilledBitmapPane::paintBitmap();
        if (nextLine >= 0)
            moveLineOverPicture(QRect(std::exchange(nextLine, -1), 0, 2, geometry.height()), sinkColourOfRgb(qRgb(255, 255, 255)));
        return painted;
    }
    int nextLine = -1;
};

// A line over a picture that moves by its width or less as a frame is drawn joins that frame as
// one rectangle, old and new place together; one that moves further joins it as both places on
// their own. Each frame shows the line where it now is.
TEST_F(DocumentPaintTest, ALineOverAPictureMovedAPixelJoinsTheFrameAsOneRectangle)
{
    RUN_CASE_ON_X_DISPLAY(60000);
    auto* solid = new SolidPane(document.get(), 1, QColor(200, 0, 0));
    auto* scale = new LineMovingPane(document.get(), 2, QColor(30, 160, 90));
    showOverEachOther(solid, scale);
    if (HasFatalFailure())
        return;
    const QRect corner(0, 0, 10, 10);
    // A frame for the pane above, during which the line moves to x.
    const auto moveTo = [&](int x) {
        const long long frames = window.framesDrawn;
        scale->nextLine = x;
        solid->invalidateArea(corner);
        EXPECT_TRUE(drawn(frames));
        idle();
        EXPECT_TRUE(near(shown().pixelColor(x + 1, 80), Qt::white)) << "the line is not at " << x;
    };
    moveTo(40);
    moveTo(42);
    EXPECT_EQ(window.lastDamage, (std::vector<QRect>{corner, QRect(40, 60, 4, 40)}));
    EXPECT_TRUE(near(shown().pixelColor(40, 80), QColor(30, 160, 90))) << "the old line stayed";
    moveTo(43);
    EXPECT_EQ(window.lastDamage, (std::vector<QRect>{corner, QRect(42, 60, 3, 40)}));
    moveTo(120);
    EXPECT_EQ(window.lastDamage, (std::vector<QRect>{corner, QRect(43, 60, 2, 40), QRect(120, 60, 2, 40)}));
    EXPECT_TRUE(near(shown().pixelColor(44, 80), QColor(30, 160, 90))) << "the old line stayed";
}

// A bitmap pane whose picture follows what is drawn in the same frame (as the time scale follows
// the spectrogram): it changes colour while the frame is drawn.
class FollowingBitmapPane : public FilledBitmapPane
{
public:
    using FilledBitmapPane::FilledBitmapPane;
    bool paintBitmap() override
    {
        if (next.isValid()) {
            colour = next;
            next = QColor();
            invalidateOwnImageWhileDrawing();
        }
        return FilledBitmapPane::paintBitmap();
    }
    QColor next;
};

// A picture that changes while a frame is drawn is drawn by that frame, with no frame after it:
// where the frame does not redraw the pane, the pane joins it.
TEST_F(DocumentPaintTest, APictureChangedWhileAFrameIsDrawnIsShownByThatFrame)
{
    RUN_CASE_ON_X_DISPLAY(60000);
    auto* solid = new SolidPane(document.get(), 1, QColor(200, 0, 0));
    auto* follower = new FollowingBitmapPane(document.get(), 2, QColor(30, 160, 90));
    showOverEachOther(solid, follower);
    if (HasFatalFailure())
        return;
    idle();

    struct Case
    {
        const char* what;
        OpenGLChildWindow* redrawn;
        QColor next;
    };
    for (const Case& c : {Case{"the frame redraws the pane", follower, QColor(0, 0, 200)},
                          Case{"the frame redraws another pane", solid, QColor(250, 200, 0)}}) {
        SCOPED_TRACE(c.what);
        const long long frames = window.framesDrawn;
        follower->next = c.next;
        c.redrawn->invalidateOwnArea();
        ASSERT_TRUE(drawn(frames));
        idle();
        EXPECT_EQ(window.framesDrawn, frames + 1);
        EXPECT_TRUE(near(shown().pixelColor(150, 80), c.next)) << "the new picture is not shown";
    }
}

// A pane whose content scrolls by whole pixels keeps the pixels it already shows: the frame moves
// them inside the back buffer and draws only the uncovered columns, and content changed before the
// move (a column marked in its old place) is redrawn where it went. Each frame then shows exactly
// what a whole frame draws.
TEST_F(DocumentPaintTest, AScrolledPaneDrawsOnlyUncoveredColumnsAndMatchesAWholeFrame)
{
    RUN_CASE_ON_X_DISPLAY(60000);
    auto* pane = new ScrollingPane(document.get(), 1);
    auto* other = new SolidPane(document.get(), 2, QColor(0, 0, 200));
    showOverEachOther(pane, other, QRect(10, 0, 180, 60));
    if (HasFatalFailure())
        return;
    // A frame the window still owes for its showing (an expose that came late under load) is drawn
    // whole; it must not be taken for the first move's.
    idle();

    struct Step
    {
        std::vector<int> moves;  // content columns per request, in one frame (positive: to the left)
        int markBefore;          // content column changed before the move, or -1
        const char* what;
    };
    const Step steps[] = {
        {{7}, -1, "seven columns to the left"},
        {{-5}, -1, "five to the right"},
        {{1}, -1, "one column"},
        {{3, 4}, -1, "two moves in one frame"},
        {{2}, 100, "a column changed, then moved"},
        {{-6}, 95, "a column changed, then moved right"},
    };
    const QRect area = pane->geometry;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const long long frames = window.framesDrawn;
        const long long partial = window.partialFramesDrawn;
        int total = 0;
        if (step.markBefore >= 0) {
            pane->invalidateArea(pane->strip(pane->marked));
            pane->invalidateArea(pane->strip(step.markBefore));
            pane->marked = step.markBefore;
        }
        for (int move : step.moves) {
            pane->offset += move;
            total += move;
            // The picture is redrawn from its content; only the rectangles asked for reach the window.
            pane->imageValid = false;
            pane->scrollOwnArea(-move);
        }
        ASSERT_TRUE(drawn(frames));
        EXPECT_EQ(window.framesDrawn, frames + 1);
        ASSERT_EQ(window.partialFramesDrawn, partial + 1) << "the move was drawn as a whole frame";
        ASSERT_EQ(window.lastScrolls.size(), 1u);
        EXPECT_EQ(window.lastScrolls[0].rect, area);
        EXPECT_EQ(window.lastScrolls[0].dx, -total);
        const QRect uncovered = total > 0 ? QRect(area.right() + 1 - total, area.top(), total, area.height())
                                          : QRect(area.left(), area.top(), -total, area.height());
        long long redrawn = 0;
        bool uncoveredRedrawn = false;
        for (const QRect& rect : window.lastDamage) {
            redrawn += static_cast<long long>(rect.width()) * rect.height();
            uncoveredRedrawn = uncoveredRedrawn || rect.contains(uncovered);
        }
        EXPECT_TRUE(uncoveredRedrawn) << "the uncovered columns were not drawn";
        EXPECT_LE(redrawn, 4LL * (std::abs(total) + 2) * area.height()) << "more than the uncovered columns was drawn";

        const QImage moved = shown();
        for (int x = area.left(); x <= area.right(); ++x)
            ASSERT_TRUE(near(moved.pixelColor(x, 30), ScrollingPane::colourAt(x - area.left() + pane->offset, pane->marked), 0))
                << "column " << x;
        EXPECT_TRUE(near(moved.pixelColor(100, 80), QColor(0, 0, 200)));
        const long long before = window.framesDrawn;
        window.requestUpdate();
        ASSERT_TRUE(drawn(before));
        EXPECT_EQ(shown(), moved) << "the scrolled frame differs from a whole one";
    }
}

// The moved pixels are kept from frame to frame (in a ring that each move turns, or moved in place
// in the back buffer): moves that follow each other without a whole frame between them, past the
// pane's width in both directions, with columns changed between and before moves, show in every
// frame what the content holds there.
TEST_F(DocumentPaintTest, ScrollsFrameAfterFrameShowTheContentInEachFrame)
{
    RUN_CASE_ON_X_DISPLAY(60000);
    auto* pane = new ScrollingPane(document.get(), 1);
    auto* other = new SolidPane(document.get(), 2, QColor(0, 0, 200));
    showOverEachOther(pane, other, QRect(10, 0, 180, 60));
    if (HasFatalFailure())
        return;
    idle();

    struct Step
    {
        int move;       // content columns to the left (negative: to the right), 0 for none
        int markBefore; // content column changed before the move, or -1
    };
    // Ninety-five steps of one to three columns go round the 180 columns more than once.
    std::vector<Step> steps;
    for (int i = 0; i < 95; ++i)
        steps.push_back({1 + i % 3, i % 10 == 4 ? 200 + 2 * i : -1});
    const Step turns[] = {{0, 205}, {-7, -1}, {-2, 330}, {0, -1}, {-60, -1}, {5, 240}};
    steps.insert(steps.end(), std::begin(turns), std::end(turns));
    for (int i = 0; i < 30; ++i)
        steps.push_back({-1 - i % 2, -1});
    const QRect area = pane->geometry;
    using Moves = MultiOpenGLMdiParentWindow::ScrollMoves;
    for (const Moves moves : {Moves::ThroughRing, Moves::InPlace, Moves::InNarrowCopies}) {
        window.scrollMoves = moves;
        const char* way = moves == Moves::ThroughRing ? "through the ring"
                          : moves == Moves::InPlace   ? "in place"
                                                      : "in place, in narrow copies";
        const long long copiesBefore = window.moveCopies;
        int movesMade = 0;
        for (size_t index = 0; index < steps.size(); ++index) {
            const Step& step = steps[index];
            SCOPED_TRACE(::testing::Message() << way << ", step " << index << ": move " << step.move);
            movesMade += step.move != 0 ? 1 : 0;
            const long long frames = window.framesDrawn;
            const long long partial = window.partialFramesDrawn;
            if (step.markBefore >= 0) {
                pane->invalidateArea(pane->strip(pane->marked));
                pane->invalidateArea(pane->strip(step.markBefore));
                pane->marked = step.markBefore;
                pane->imageValid = false;
            }
            if (step.move != 0) {
                pane->offset += step.move;
                pane->imageValid = false;
                pane->scrollOwnArea(-step.move);
            }
            if (step.move == 0 && step.markBefore < 0) {
                // A frame that changes nothing in the pane (the other one changes).
                other->invalidateOwnArea();
            }
            ASSERT_TRUE(drawn(frames));
            ASSERT_EQ(window.partialFramesDrawn, partial + 1) << "the step was drawn as a whole frame";
            const QImage moved = shown();
            for (int x = area.left(); x <= area.right(); ++x)
                ASSERT_TRUE(near(moved.pixelColor(x, 30), ScrollingPane::colourAt(x - area.left() + pane->offset, pane->marked), 0))
                    << "column " << x;
            ASSERT_TRUE(near(moved.pixelColor(100, 80), QColor(0, 0, 200)));
        }
        // Where the renderer copies onto itself exactly, a move in place is one copy.
        if (moves == Moves::InPlace && window.copiesOverlapExactly()) {
            EXPECT_EQ(window.moveCopies - copiesBefore, movesMade) << way;
        }
        if (moves == Moves::InNarrowCopies) {
            EXPECT_GT(window.moveCopies - copiesBefore, movesMade) << way;
        }
        const QImage last = shown();
        const long long before = window.framesDrawn;
        window.requestUpdate();
        ASSERT_TRUE(drawn(before));
        EXPECT_EQ(shown(), last) << way << ": the last scrolled frame differs from a whole one";
    }
    window.scrollMoves = Moves::Automatic;
}

// While the render loop runs, a pane whose content moved without telling the window gets its
// frame at the tick that moved it and no frame more; requests that may wait join a frame drawn
// anyway, or are drawn one tick late.
TEST_F(DocumentPaintTest, TicksDrawWhatPanesFollowAndLateResultsJoinTheNextFrame)
{
    RUN_CASE_ON_X_DISPLAY(60000);
    auto* pane = new FollowingPane(document.get(), 1);
    auto* other = new SolidPane(document.get(), 2, QColor(0, 0, 200));
    showOverEachOther(pane, other, QRect(10, 0, 180, 60));
    if (HasFatalFailure())
        return;
    idle();
    const QRect area = pane->geometry;
    // The frames drawn before each tick began, and what a tick does.
    std::vector<long long> framesAtTick;
    std::function<void(int)> atTick;
    window.continuousTick = [&] {
        framesAtTick.push_back(window.framesDrawn);
        if (atTick)
            atTick(static_cast<int>(framesAtTick.size()) - 1);
    };
    auto runTicks = [&](size_t count) {
        framesAtTick.clear();
        QElapsedTimer timer;
        timer.start();
        while (framesAtTick.size() < count && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        ASSERT_EQ(framesAtTick.size(), count);
    };
    // Frames drawn in answer to each tick but the last.
    auto framesPerTick = [&] {
        std::vector<long long> frames;
        for (size_t i = 0; i + 1 < framesAtTick.size(); ++i)
            frames.push_back(framesAtTick[i + 1] - framesAtTick[i]);
        return frames;
    };
    auto showsContent = [&] {
        const QImage picture = shown();
        for (int x = area.left(); x <= area.right(); ++x)
            if (!near(picture.pixelColor(x, 30), ScrollingPane::colourAt(x - area.left() + pane->offset, pane->marked), 0))
                return ::testing::AssertionFailure() << "column " << x;
        return ::testing::AssertionSuccess();
    };
    window.setContinuousRendering(true);

    // Ticks 2 and 5 move the content a column.
    atTick = [&](int tick) {
        if (tick == 2 || tick == 5)
            ++pane->target;
    };
    runTicks(9);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(framesPerTick(), (std::vector<long long>{0, 0, 1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(pane->offset, 2);
    ASSERT_EQ(window.lastScrolls.size(), 1u) << "the move was not drawn as a move";
    EXPECT_TRUE(showsContent());

    // Tick 2 marks a column through a request that may wait; tick 5 does so too and moves.
    const auto markLate = [&](int column) {
        MultiOpenGLMdiParentWindow::MayWait late(&window);
        pane->invalidateArea(pane->strip(pane->marked));
        pane->marked = column;
        pane->imageValid = false;
        pane->invalidateArea(pane->strip(column));
    };
    atTick = [&](int tick) {
        if (tick == 2)
            markLate(pane->offset + 40);
        if (tick == 5) {
            markLate(pane->offset + 90);
            ++pane->target;
        }
    };
    runTicks(9);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(framesPerTick(), (std::vector<long long>{0, 0, 0, 1, 0, 1, 0, 0}));
    EXPECT_TRUE(showsContent());

    // While the pane scrolls, a change of the other pane waits a tick for the next move's frame
    // (ticks 2 and 3), or is drawn a tick late when no move comes (ticks 4 and 5); once a frame
    // without a move was drawn, a change is drawn at its own tick (6).
    bool otherDrawnWithMove = false;
    atTick = [&](int tick) {
        if (tick == 1 || tick == 3 || tick == 7)
            ++pane->target;
        if (tick == 2 || tick == 4 || tick == 6)
            other->invalidateOwnArea();
        if (tick == 4)
            otherDrawnWithMove = !window.lastScrolls.empty()
                                 && std::any_of(window.lastDamage.begin(), window.lastDamage.end(),
                                                [&](const QRect& rect) { return rect.intersects(other->geometry); });
    };
    runTicks(9);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(framesPerTick(), (std::vector<long long>{0, 1, 0, 1, 0, 1, 1, 1}));
    EXPECT_TRUE(otherDrawnWithMove) << "the held change was not drawn with the move";
    EXPECT_TRUE(showsContent());
    atTick = nullptr;

    // Stopping the loop draws what waits.
    markLate(pane->offset + 20);
    const long long beforeStop = window.framesDrawn;
    window.setContinuousRendering(false);
    ASSERT_TRUE(drawn(beforeStop));
    EXPECT_TRUE(showsContent());
    window.continuousTick = nullptr;
}

TEST_F(DocumentPaintTest, WithoutDocumentsTheSurfaceShowsTheWindowColour)
{
    sessions.list.clear();
    const QImage frame = renderFrame(window);
    ASSERT_FALSE(frame.isNull());
    EXPECT_TRUE(near(frame.pixelColor(100, 50), QGuiApplication::palette().color(QPalette::Window)));
    EXPECT_TRUE(window.paintedDocuments.empty());
}

// Playback and recording tick at the screen's rate, but a frame is drawn only for a tick that
// changed something: a still window costs no frames however long it plays.
TEST_F(DocumentPaintTest, ContinuousRenderingTicksButDrawsOnlyRequestedFrames)
{
    auto spin = [](int milliseconds, const std::function<bool()>& done = {}) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds && !(done && done()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    int ticks = 0;
    bool change = false;
    window.continuousTick = [&] {
        ++ticks;
        if (change) {
            change = false;
            window.requestUpdate();
        }
    };
    renderFrame(window);
    spin(300);  // the exposure's own frames

    const long long still = window.framesDrawn;
    window.setContinuousRendering(true);
    spin(2000, [&] { return ticks >= 6; });
    EXPECT_GE(ticks, 6);
    EXPECT_EQ(window.framesDrawn, still);

    change = true;
    spin(2000, [&] { return window.framesDrawn > still; });
    EXPECT_EQ(window.framesDrawn, still + 1);
    spin(200);
    EXPECT_EQ(window.framesDrawn, still + 1);

    window.setContinuousRendering(false);
    const int ticksWhenStopped = ticks;
    spin(200);
    EXPECT_EQ(ticks, ticksWhenStopped);
}

// While the render loop runs, views that ask for frames between ticks (results arriving from
// their threads, a view asking again after each frame) still get at most one frame a tick, and
// what was asked for last is drawn when the loop stops.
TEST_F(DocumentPaintTest, FramesAskedForBetweenTicksWaitForTheNextTick)
{
    auto spin = [](int milliseconds, const std::function<bool()>& done = {}) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds && !(done && done()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    };
    int ticks = 0;
    window.continuousTick = [&] { ++ticks; };
    renderFrame(window);
    spin(300);

    // Asks for a frame on every pass of the event loop.
    QTimer busy;
    busy.setInterval(0);
    QObject::connect(&busy, &QTimer::timeout, &window, [&] { window.requestUpdate(); });
    window.setContinuousRendering(true);
    spin(50);
    const long long framesBefore = window.framesDrawn;
    const int ticksBefore = ticks;
    busy.start();
    spin(1000);
    busy.stop();
    const long long frames = window.framesDrawn - framesBefore;
    const int tickCount = ticks - ticksBefore;
    EXPECT_GE(frames, 3) << "the requests drew nothing";
    EXPECT_LE(frames, tickCount + 1) << tickCount << " ticks";

    // A request in the last moment of the loop is not lost.
    spin(100);
    window.requestUpdate();
    const long long beforeStop = window.framesDrawn;
    window.setContinuousRendering(false);
    spin(1000, [&] { return window.framesDrawn > beforeStop; });
    EXPECT_EQ(window.framesDrawn, beforeStop + 1);
}

TEST_F(DocumentPaintTest, TwoGroupsPaintBothDocumentsAndTheSeparator)
{
    FakeSession* second = sessions.open(2);
    RecordingView secondView;
    MultiOpenGLWindow secondDocument(&window, &secondView, second);
    second->view.window = &secondDocument;
    new SolidPane(document.get(), 1, QColor(200, 0, 0));
    new SolidPane(&secondDocument, 1, QColor(0, 0, 200));
    manager.rebuildFromSessions();
    ASSERT_TRUE(manager.setTilingMode(2));
    int resizes = 0;
    QObject::connect(&window, &MultiOpenGLMdiParentWindow::resized, [&resizes] { ++resizes; });
    renderFrame(window);
    EXPECT_EQ(resizes, 1);
    document->setGeometry(session->paneRect());
    secondDocument.setGeometry(second->paneRect());
    for (OpenGLChildWindow* pane : document->panes)
        pane->setGeometry(session->paneRect());
    for (OpenGLChildWindow* pane : secondDocument.panes)
        pane->setGeometry(second->paneRect());

    const QImage frame = renderFrame(window);
    EXPECT_EQ(resizes, 1);  // same size: no new separator
    ASSERT_EQ(window.paintedDocuments.size(), 2u);
    EXPECT_EQ(window.paintedDocuments[0], document.get());
    const int first = manager.firstWidth;  // 97 for 200 pixels
    EXPECT_TRUE(near(frame.pixelColor(first - 1, 50), QColor(200, 0, 0)));
    EXPECT_TRUE(near(frame.pixelColor(first, 50), QColor::fromRgb(manager.edgeColor)));
    EXPECT_TRUE(near(frame.pixelColor(first + 2, 50), QColor::fromRgb(manager.fillColor)));
    EXPECT_TRUE(near(frame.pixelColor(manager.secondLeft - 1, 50), QColor::fromRgb(manager.edgeColor2)));
    EXPECT_TRUE(near(frame.pixelColor(manager.secondLeft, 50), QColor(0, 0, 200)));
    EXPECT_TRUE(near(frame.pixelColor(199, 99), QColor(0, 0, 200)));
}

// Routing tests need no painting: two documents side by side in a 400 x 200 area.
class EventRoutingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 2; ++i) {
            FakeSession* s = sessions.open(i + 1);
            documents[i] = std::make_unique<MultiOpenGLWindow>(&window, &views[i], s);
            s->view.window = documents[i].get();
        }
        manager.rebuildFromSessions();
        manager.setTilingMode(2);
        manager.setArea(QRect(0, 0, 400, 200), 1.0);
        ASSERT_EQ(sessions.current, 2);
    }
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::NoButton)
    {
        QMouseEvent event(type, at, at, button, button, Qt::NoModifier, QPointingDevice::primaryPointingDevice());
        QCoreApplication::sendEvent(&window, &event);
    }
    void wheel(QPointF at)
    {
        QWheelEvent event(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&window, &event);
    }

    FakeSessions sessions;
    MdiPaneManager manager{&sessions};
    MultiOpenGLMdiParentWindow window{&manager};
    RecordingView views[2];
    std::unique_ptr<MultiOpenGLWindow> documents[2];
};

TEST_F(EventRoutingTest, DevicePixelRatioTwoDoublesCoordinates)
{
    window.devicePixelRatio = 2.0;
    mouse(QEvent::MouseMove, QPointF(10, 20));
    ASSERT_EQ(views[0].events.size(), 1u);
    EXPECT_EQ(views[0].events[0].position, QPoint(20, 40));
    wheel(QPointF(110, 5));
    ASSERT_FALSE(views[1].events.empty());
    EXPECT_EQ(views[1].events.back().position, QPoint(220, 10));
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(7, 3), QPoint(7, 3));
    QCoreApplication::sendEvent(&window, &menu);
    EXPECT_EQ(views[1].events.back().type, QEvent::ContextMenu);
    EXPECT_EQ(views[1].events.back().position, QPoint(14, 6));
}

TEST_F(EventRoutingTest, TheGrabberKeepsButtonEventsButNotTheWheel)
{
    window.mouseGrabber = documents[0].get();
    mouse(QEvent::MouseButtonPress, QPointF(300, 50), Qt::LeftButton);
    mouse(QEvent::MouseMove, QPointF(310, 50));
    mouse(QEvent::MouseButtonRelease, QPointF(310, 50), Qt::LeftButton);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&window, &leave);
    wheel(QPointF(320, 50));
    EXPECT_EQ(views[0].count(QEvent::MouseButtonPress), 1);
    EXPECT_EQ(views[0].count(QEvent::MouseMove), 1);
    EXPECT_EQ(views[0].count(QEvent::MouseButtonRelease), 1);
    EXPECT_EQ(views[0].count(QEvent::Leave), 1);
    EXPECT_EQ(views[0].count(QEvent::Wheel), 0);
    EXPECT_EQ(views[1].count(QEvent::Wheel), 1);
    EXPECT_EQ(views[1].count(QEvent::MouseButtonPress), 0);

    // A grabber that is gone no longer receives anything; the current document does.
    documents[0].reset();
    mouse(QEvent::MouseButtonPress, QPointF(10, 50), Qt::LeftButton);
    EXPECT_EQ(views[1].count(QEvent::MouseButtonPress), 1);
}

TEST_F(EventRoutingTest, ExactlyOneLeavePerDocumentChange)
{
    const QPointF path[] = {{10, 10}, {20, 10}, {300, 10}, {310, 20}, {320, 30}, {10, 10}, {350, 10}};
    for (const QPointF& p : path)
        mouse(QEvent::MouseMove, p);
    EXPECT_EQ(views[0].count(QEvent::Leave), 2);
    EXPECT_EQ(views[1].count(QEvent::Leave), 1);
    EXPECT_EQ(views[0].count(QEvent::MouseMove), 3);
    EXPECT_EQ(views[1].count(QEvent::MouseMove), 4);
    // The leave comes before the first move in the new document.
    EXPECT_EQ(views[0].events[2].type, QEvent::Leave);
}

TEST_F(EventRoutingTest, WheelActivatesItsDocument)
{
    wheel(QPointF(10.5, 10));
    EXPECT_EQ(sessions.activations, (std::vector<int>{1}));
    ASSERT_EQ(views[0].count(QEvent::Wheel), 1);
    EXPECT_EQ(views[0].events.back().position, QPoint(11, 10));
    wheel(QPointF(300, 10));
    EXPECT_EQ(sessions.activations, (std::vector<int>{1, 2}));
}

namespace {
struct RecordingDropHandler : render::DocumentAreaHost
{
    int acceptUntil = 1000;
    std::vector<std::tuple<QString, int, int>> files;
    bool openDroppedFile(const QString& path, int index, int count) override
    {
        files.emplace_back(path, index, count);
        return index < acceptUntil;
    }
    std::vector<QPoint> contextMenus;
    void showDocumentContextMenu(const QPoint& globalPosition) override { contextMenus.push_back(globalPosition); }
};
} // namespace

TEST_F(EventRoutingTest, DroppedFilesArriveInOrder)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/b.wav")), QUrl::fromLocalFile(QStringLiteral("/tmp/a.wav")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/c.wav"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());

    struct Case
    {
        int acceptUntil;
        size_t delivered;
    };
    for (const Case c : {Case{1000, 3}, Case{2, 2}}) {
        RecordingDropHandler handler;
        handler.acceptUntil = c.acceptUntil;
        window.setDocumentAreaHost(&handler);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &drop);
        ASSERT_EQ(handler.files.size(), c.delivered);
        EXPECT_EQ(handler.files[0], std::make_tuple(QStringLiteral("/tmp/b.wav"), 1, 3));
        EXPECT_EQ(handler.files[1], std::make_tuple(QStringLiteral("/tmp/a.wav"), 2, 3));
        if (c.delivered == 3) {
            EXPECT_EQ(handler.files[2], std::make_tuple(QStringLiteral("/tmp/c.wav"), 3, 3));
        }
    }
    window.setDocumentAreaHost(nullptr);
}

TEST(MainWindowScreenChange, ANewDevicePixelRatioMarksPaintedDocumentsStale)
{
    FakeSessions sessions;
    MdiPaneManager manager(&sessions);
    MultiOpenGLMdiParentWindow window(&manager);
    RecordingView view;
    MultiOpenGLWindow document(&window, &view, sessions.open(1));
    window.paintedDocuments.push_back(&document);
    const double screenRatio = window.QWindow::devicePixelRatio();
    document.layoutStale = false;
    window.checkDevicePixelRatio();
    EXPECT_FALSE(document.layoutStale);
    // The window was on a screen of another ratio before.
    window.devicePixelRatio = screenRatio * 2;
    window.checkDevicePixelRatio();
    EXPECT_TRUE(document.layoutStale);
    EXPECT_DOUBLE_EQ(window.devicePixelRatio, screenRatio);
}

TEST_F(DocumentPaintTest, RulersOnThePaneEdgesAreDrawnAndOutsideOnesOnlyCached)
{
    auto* pane = new SolidPane(document.get(), 1, QColor(0, 0, 0));
    renderFrame(window);
    document->setGeometry(session->paneRect());
    pane->setGeometry(session->paneRect());
    pane->rulerConverter = 0;
    // At 0 and 100 pixels the bars lie on the pane's edges; 2000 Hz is outside.
    session->rulers.numberedRulers = {render::Ruler{0.0f}, render::Ruler{500.0f}, render::Ruler{2000.0f}};
    session->rulers.freeRulers = {render::Ruler{1000.0f}};
    session->rulers.numberedRulers.back().pixelPosition[0] = -7;

    const QImage frame = renderFrame(window);
    ASSERT_EQ(document->rulerSink.vertices().size(), 12u);
    EXPECT_FALSE(document->rulersStale);
    EXPECT_EQ(std::next(session->rulers.numberedRulers.begin())->pixelPosition[0], 50);
    EXPECT_EQ(session->rulers.numberedRulers.back().pixelPosition[0], 200);
    EXPECT_EQ(session->rulers.freeRulers.front().pixelPosition[0], 100);
    // Half-transparent "Resonance Line" over the black pane, across its whole width.
    const double h = ScreenScale().scaleY(0.5 * ColorTable::lineWidth(50));
    const int row = static_cast<int>(50 + h) > static_cast<int>(50 - h) ? static_cast<int>(50 - h)
                                                                        : static_cast<int>(50 - h) - 1;
    const QColor expected = blend(QColor(0, 0, 0), tableQColor(51), 128 / 255.0);
    EXPECT_TRUE(near(frame.pixelColor(10, row), expected));
    EXPECT_TRUE(near(frame.pixelColor(190, row), expected));
    EXPECT_TRUE(near(frame.pixelColor(100, 75), QColor(0, 0, 0)));

    // Horizontal axis: bars become columns; a cached overlay is not rebuilt until invalidated.
    session->rulersVertical = false;
    renderFrame(window);
    EXPECT_EQ(session->rulers.numberedRulers.back().pixelPosition[0], 200);
    const float firstX = document->rulerSink.vertices()[0].x;
    document->invalidateRulers();
    renderFrame(window);
    // 200 pixels fit the 200-pixel width now: four bars.
    EXPECT_EQ(document->rulerSink.vertices().size(), 16u);
    EXPECT_NE(document->rulerSink.vertices()[0].x, firstX);
}

TEST(DocumentWindowListeners, EngineNotificationsReachDocumentsAndTheWindow)
{
    EngineListenerLists lists;
    EngineListenerLists::install(&lists);
    {
        FakeSessions sessions;
        MdiPaneManager manager(&sessions);
        MultiOpenGLMdiParentWindow window(&manager);
        RecordingView view;
        MultiOpenGLWindow document(&window, &view, sessions.open(1));
        EXPECT_TRUE(lists.customUIListeners.contains(&window));
        document.rulersStale = false;
        lists.appEngineListeners.dispatch([](AppEngineListener* l) { l->onToneGeneratorChanged(true); });
        EXPECT_TRUE(document.rulersStale);
        // A new colour scheme reaches the text pens.
        ColorTable::ColorTableInstance scheme = ColorTable::instance();
        const ColorTable::ColorTableInstance saved = scheme;
        scheme.setColor(15, toColorRef(QColor(1, 2, 3)));
        ColorTable::setCurrent(scheme, ColorTable::ColorTableInstance(true, false));
        lists.customUIListeners.dispatch([](CustomUIListener* l) { l->customUIChanged(); });
        EXPECT_EQ(window.textPens[0].color(), QColor(1, 2, 3));
        ColorTable::setCurrent(saved, ColorTable::ColorTableInstance(true, false));
    }
    EngineListenerLists::install(nullptr);
}

namespace docwinText {

// The window draws the texts of its layers from layouts it keeps between frames: they must land
// where QPainter::drawText at the same baseline puts them, pixel for pixel, in every font the
// layers use.
TEST(DocumentWindowTexts, LaidOutTextsDrawLikeTextsDrawnAtTheirBaseline)
{
    GLTestContext gl(360, 120);
    ASSERT_TRUE(gl.valid());
    QFont bold = QGuiApplication::font();
    bold.setBold(true);
    bold.setPointSizeF(13.5);
    QFont small = QGuiApplication::font();
    small.setPixelSize(9);
    const QString texts[] = {QStringLiteral("Pitch:"), QStringLiteral("A3+7ct"), QStringLiteral("221 Hz"),
                             QStringLiteral("-7.521 dB"), QStringLiteral("H16 \u2212 \u2223"), QStringLiteral("0:25")};
    for (const QFont& font : {QGuiApplication::font(), bold, small}) {
        auto draw = [&](bool laidOut) {
            gl.clear();
            QOpenGLPaintDevice device(gl.width, gl.height);
            QPainter painter(&device);
            painter.setRenderHint(QPainter::TextAntialiasing, true);
            painter.setPen(Qt::white);
            painter.setFont(font);
            std::vector<QStaticText> layouts(std::size(texts));
            for (size_t i = 0; i < std::size(texts); ++i) {
                const QPoint baseline(7 + 57 * int(i % 6), 30 + 40 * int(i % 2));
                if (laidOut) {
                    layouts[i].setText(texts[i]);
                    drawTextAtBaseline(painter, baseline, layouts[i]);
                } else {
                    painter.drawText(baseline, texts[i]);
                }
            }
            painter.end();
            return gl.read();
        };
        const QImage direct = draw(false);
        const QImage laid = draw(true);
        int lit = 0;
        for (int y = 0; y < direct.height(); ++y)
            for (int x = 0; x < direct.width(); ++x)
                lit += qRed(direct.pixel(x, y)) > 128;
        EXPECT_GT(lit, 50) << "no text was drawn in " << font.toString().toStdString();
        EXPECT_EQ(laid, direct) << "laid-out texts moved in " << font.toString().toStdString();
    }
}

} // namespace docwinText

namespace docwinPictures {

// A scrolled picture goes to the window as a scroll only when the window took the picture before
// it: two scrolls in between (a drag that paints the scale at once and then in the frame) or a
// whole picture among them make the window take the whole. The same picture asked for again needs
// nothing from it.
TEST(BitmapPictureChanges, AScrollIsUploadedAsOneOnlyOverAPictureTheWindowTook)
{
    using Change = OpenGLBitmapChildWindow::PictureChange;
    const struct
    {
        const char* steps;  // T: the window takes the picture, W: whole, S: scrolled, U: the same
        Change expected;
    } cases[] = {
        {"", Change::Whole},    {"S", Change::Whole},    {"TS", Change::Scrolled}, {"TSS", Change::Whole},
        {"TU", Change::Same},   {"TUS", Change::Scrolled}, {"TSU", Change::Scrolled}, {"TSW", Change::Whole},
        {"TWS", Change::Whole}, {"TW", Change::Whole},   {"U", Change::Whole},     {"TSTS", Change::Scrolled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        docwin::FilledBitmapPane pane(nullptr, 1, Qt::red);
        int shift = 0;
        for (const char* step = c.steps; *step; ++step) {
            switch (*step) {
            case 'T': pane.pictureChange = Change::Taken; break;
            case 'W': pane.noteWholePicture(); break;
            case 'S':
                ++shift;
                pane.noteScrolledPicture(shift, {0, 10 + shift}, {90 - shift, 100});
                break;
            default: pane.noteSamePicture(); break;
            }
        }
        EXPECT_EQ(pane.pictureChange, c.expected);
        if (c.expected == Change::Scrolled) {
            // The last scroll's move and spans.
            EXPECT_EQ(pane.scrolledColumns, shift);
            EXPECT_EQ(pane.changedColumns[0], std::make_pair(0, 10 + shift));
            EXPECT_EQ(pane.changedColumns[1], std::make_pair(90 - shift, 100));
        }
    }
}

} // namespace docwinPictures
