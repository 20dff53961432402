/*
 * Drives the marker strips with synthetic mouse events and checks what they ask of the session and
 * the engine. The fake session supplies markers and mappings and records jumps and finished
 * changes; the fake engine records activations, the active marker, notifications and menus. A
 * gesture goes through the strip's state controller, which edits the marker in the session's list
 * while dragging and reports a change once at release. With 100 frames per pixel, a marker from
 * 2000 to 4000 lies at pixels 20 to 40, which most gestures below aim at.
 */
#include "engine/store/database/FileMarker.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "render/ContextMenuKinds.h"
#include "views/FreqViewMarkerView.h"
#include "render/DocumentHost.h"
#include "views/states/FreqViewMarkerViewStates.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>

#include <vector>

namespace markerStripTest {

// A session with a marker list and 100 frames per pixel on both strips' mappings, and an engine
// over it; both record what the strip asks of them.
struct FakeMarkerSession : render::FileSession
{
    // Both models describe the same 20000 frames on 200 pixels: the frequency view's input as 200
    // columns of 100 frames, the time range directly in frames. Pixel positions in the tests hold
    // only as long as these numbers agree.
    FakeMarkerSession()
    {
        // Placeholder entry that the marker list expects at its front; added markers follow it.
        markers.markers.emplace_back();
        input.hopSize = 100;
        input.shownColumns = FrameRange(0, 200);
        input.columnMapping = LinearMapping::fromRanges(0, 20000, 0, 200);
        timeRange.range = FrameRange(0, 20000);
        timeRange.mapping = LinearMapping::fromRanges(0, 20000, 0, 200);
        // Starts with no pending change, so a change level seen after a drag comes from the strip.
        timeRange.markHandled();
    }
    // Equal start and end make a point marker. The default file is the one fileId() returns;
    // another number makes the marker belong to a different recording.
    FileMarker& add(int start, int end, std::int64_t id, std::int64_t file = 1)
    {
        markers.markers.emplace_back(FrameRange(start, end), file, id, L"m", 0x0000ff,
                                     start == end ? MarkerKindPoint : MarkerKindRange, false);
        return markers.markers.back();
    }

    int windowNumber() const override { return 1; }
    QString filePath() const override { return QString(); }
    QString displayTitle() const override { return QString(); }
    QRect paneRect() const override { return QRect(); }
    render::MainView* mainView() const override { return nullptr; }
    void setPaneLayout(const QRect&, bool, bool, int) override {}
    std::pair<double, double> selectionPixelSpan() override { return {0.0, 0.0}; }

    FileMarkerData* fileMarkers() const override { return &markers; }
    std::int64_t fileId() const override { return 1; }
    FreqViewModelInput* freqViewModelInput() const override { return &input; }
    TimeRangeModel* timeRangeModel() const override { return &timeRange; }
    // Only records the request. Nothing scrolls or zooms, so markers keep their pixel positions
    // after a jump and later events can use the same coordinates.
    void jumpToMarker(const FileMarker& marker, bool fitRange, bool selectRange, bool) override
    {
        jumps.push_back({marker.id, fitRange, selectRange});
    }
    void changeMarker(const FileMarkerProperties& before, const FileMarker& marker) override
    {
        // Copies the ranges at the time of the call, because the marker itself stays in the list
        // and later gestures move it again.
        changes.push_back({before.range, marker.range});
    }

    struct Jump
    {
        std::int64_t id;
        bool fit, select;
    };
    struct Change
    {
        FrameRange before, after;
    };
    // Mutable because the const getters above hand out non-const pointers to these members, and
    // the strip edits markers through them.
    mutable FileMarkerData markers;
    mutable FreqViewModelInput input;
    mutable TimeRangeModel timeRange;
    std::vector<Jump> jumps;
    std::vector<Change> changes;
    // What the tests never ask of this document.
    render::RulerLists* rulerData() override { return nullptr; }
    bool rulerPixel(int, double, double&, bool&) const override { return false; }
    WaveViewModelOutput* timeRulerWaveModel() const override { return nullptr; }
    WaveViewModelOutput* waveViewModelOutput() const override { return nullptr; }
    TimeRangeModel* waveViewRange() const override { return nullptr; }
    TimeRulerEventManager* timeRulerEventManager() const override { return nullptr; }
    const LinLogConverter* linLogConverter(int) const override { return nullptr; }
    const FrameNumberFormatter* timeFormat() const override { return nullptr; }
    SliderData* sliderData() const override { return nullptr; }
    void adjustDragAnchor(int&) override {}
    FrameRange ltasRange() const override { return FrameRange(); }
    void notifyCursorListeners(const void*, int, double, int, double) override {}
    void snapshotSliders() override {}
    void commitSliderChange(SliderChangeKind) override {}
    void updateFilterPreview() override {}
    void setFixSlidersOnScreen(bool) override {}
    void insertSliderAtSelection() override {}
};

struct FakeMarkerEngine : render::AppEngine, render::MainApp
{
    // Registers itself as the application's engine instance, which is how the strip reaches it
    // without being given a pointer. The destructor withdraws it, so no test leaves a dangling
    // instance behind. The session is borrowed and must outlive the engine.
    explicit FakeMarkerEngine(FakeMarkerSession* s) : session(s) { setInstance(this); }
    ~FakeMarkerEngine() override { setInstance(nullptr); }
    render::FileSession* currentFileSession() const override { return session; }
    render::MainApp* mainAppWindow() const override { return const_cast<FakeMarkerEngine*>(this); }
    void activateFileSessionByFileId(std::int64_t file) override { activations.push_back(file); }
    // Keeps the last id only; 0 means that no marker has been made active yet.
    void setActiveMarker(std::int64_t id, bool, bool) override { activeMarker = id; }
    void notifySingleMarkerChange(FileMarker*) override { ++markerNotifications; }
    void showContextMenu(int kind, const QPoint&, OpenGLChildWindow*, bool) override { menus.push_back(kind); }
    // What the strip's gestures do not reach: the engine before its options are loaded.
    Options::BrisantoGraphOptions* options() const override { return nullptr; }
    SearchHistoryData* searchHistory() const override { return nullptr; }
    void clearHoverPosition() override {}
    void setHoverFrame(int) override {}
    void updateViews() override {}
    void setSelection(const FrameRange&, int, int, bool) override {}
    void setCursor(int, bool, bool) override {}
    void setCursorInState(int, bool) override {}
    bool extendSelectionInState(int, int, bool) override { return false; }
    void animateTimeRange(int, int, int, bool) override {}
    void notifySelectionDragged(bool) override {}
    void scrollToCursor(render::FileSession*) override {}
    void zoomTimeAtPosition(int, int, double, bool) override {}
    void scrollTimeByWheel(int) override {}
    void addFileMarkerListener(FileMarkerListener*) override {}
    void removeFileMarkerListener(FileMarkerListener*) override {}
    void notifySlidersChanged() override {}
    Options::ToneGeneratorOptions* toneGeneratorOptions() const override { return nullptr; }
    void notifyToneGeneratorChanged() override {}
    void commitToneGeneratorDisplaySync(const void*, bool) override {}
    void setFrequencyRange(int, const LinLogConverter&) override {}
    void setContextFrequency(double) override {}
    void requestUpdate(EngineUpdateLevel, bool) override {}

    FakeMarkerSession* session;
    std::vector<std::int64_t> activations;
    std::int64_t activeMarker = 0;
    int markerNotifications = 0;
    std::vector<int> menus;
};

// The strip shows its pointer through the application-wide override cursor, so that is read here
// instead of the widget's own cursor. With no override set Qt returns null, which counts as the
// plain arrow.
Qt::CursorShape pointerShape()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

class MarkerStripGestures : public testing::Test
{
protected:
    // Delivers the event synchronously, so the state and the records can be checked right after
    // the call. The height is fixed at 10, and local and global positions are the same. Moves
    // report the left button as held even where a test means hovering; what the strip does then
    // depends on its current state, not on the button alone.
    void mouse(QEvent::Type type, int x, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(x, 10), QPointF(x, 10), button, buttons, modifiers);
        QCoreApplication::sendEvent(&strip, &event);
    }
    void click(int x, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, x, modifiers);
        mouse(QEvent::MouseButtonRelease, x, modifiers);
    }
    // Tests compare state objects by address: the controller's current one against the one it
    // holds for an id.
    GuiState* state() const { return strip.controller->currentState(); }
    GuiState* stateAt(FreqViewMarkerView::StateId id) const { return strip.controller->stateAt(id); }

    void TearDown() override
    {
        // Override cursors form a stack shared by the whole application. Popping until it is empty
        // keeps a pointer left by one test from showing up in the next one's pointerShape().
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }

    // The order matters: the strip is built last, when the session and the registered engine
    // exist, and is destroyed first, while both are still alive.
    FakeMarkerSession session;
    FakeMarkerEngine engine{&session};
    TimeRulerMarkerView strip{&session, nullptr, 60};
};

} // namespace markerStripTest

using namespace markerStripTest;

// Calls the range calculation directly, without a strip. Each case gives the marker, the wanted
// start and the visible frames.
TEST(MovedMarkerRangeTest, KeepsLengthInsideTheViewAndNeverStartsBeforeZero)
{
    struct Case
    {
        FrameRange marker;
        int start;
        FrameRange visible;
        FrameRange expected;
    };
    // In the third case 19000 plus the length of 2000 would end at 21000, so the start falls back
    // to 18000. In the last, ending at 3000 with a length of 4000 would need a start of -1000, so
    // the marker begins at 0 and reaches beyond the view.
    const Case cases[] = {
        {{2000, 4000}, 5000, {0, 20000}, {5000, 7000}},
        {{2000, 4000}, -800, {1000, 20000}, {1000, 3000}},     // stops at the first visible frame
        {{2000, 4000}, 19000, {0, 20000}, {18000, 20000}},     // stops with its end on the last one
        {{500, 4500}, 1200, {1000, 3000}, {0, 4000}},          // longer than the view: from 0, length kept
    };
    for (const Case& c : cases) {
        const FrameRange r = FreqViewMarkerViewStates::movedMarkerRange(c.marker, c.start, c.visible);
        EXPECT_EQ(r.start, c.expected.start) << c.start;
        EXPECT_EQ(r.end, c.expected.end) << c.start;
    }
}

TEST_F(MarkerStripGestures, PlainClickSelectsAndBringsIntoViewWithoutMoving)
{
    session.add(2000, 4000, 7);
    mouse(QEvent::MouseMove, 30);
    EXPECT_EQ(pointerShape(), Qt::PointingHandCursor);
    mouse(QEvent::MouseMove, 31, Qt::AltModifier);
    EXPECT_EQ(pointerShape(), Qt::OpenHandCursor);
    mouse(QEvent::MouseMove, 41);
    EXPECT_EQ(pointerShape(), Qt::SizeHorCursor) << "over an edge";
    // The press, a move of 30 pixels and the release together must still count as a plain
    // selection, since without Alt the body cannot be dragged.
    mouse(QEvent::MouseButtonPress, 30);
    EXPECT_EQ(state(), stateAt(FreqViewMarkerView::StateId::Wait)) << "a plain press on the body starts no drag";
    mouse(QEvent::MouseMove, 60);
    mouse(QEvent::MouseButtonRelease, 60);
    EXPECT_EQ(session.markers.findMarker(7)->range, FrameRange(2000, 4000));
    ASSERT_EQ(session.jumps.size(), 1u);
    EXPECT_EQ(session.jumps[0].id, 7);
    EXPECT_FALSE(session.jumps[0].fit);
    EXPECT_FALSE(session.jumps[0].select);
    EXPECT_EQ(engine.activeMarker, 7);
    EXPECT_TRUE(session.changes.empty());
    // The marker belongs to the session's own file, so no other session needs activating.
    EXPECT_TRUE(engine.activations.empty());

    click(150);
    EXPECT_EQ(session.jumps.size(), 1u) << "empty strip space selects nothing";
}

TEST_F(MarkerStripGestures, AltDragPastTheViewEndKeepsTheLengthAndCommitsOnce)
{
    session.add(2000, 4000, 7);
    // Pixel 30 is frame 3000, which is 1000 frames into the marker. That offset is kept: at pixel
    // 100 the start becomes 10000 - 1000 = 9000.
    mouse(QEvent::MouseButtonPress, 30, Qt::AltModifier);
    EXPECT_EQ(state(), stateAt(FreqViewMarkerView::StateId::Move));
    EXPECT_EQ(pointerShape(), Qt::ClosedHandCursor);
    mouse(QEvent::MouseMove, 100, Qt::AltModifier);
    EXPECT_EQ(session.markers.findMarker(7)->range, FrameRange(9000, 11000)) << "the grab offset is kept";
    // Pixel 260 asks for a start of 25000. The marker stops with its end at 20000 instead, and its
    // length stays 2000.
    mouse(QEvent::MouseMove, 260, Qt::AltModifier);
    EXPECT_EQ(session.markers.findMarker(7)->range, FrameRange(18000, 20000));
    EXPECT_EQ(session.timeRange.changeLevel, TimeChangeLevel::DisplayChanged) << "the range model was invalidated";
    // One notification for each of the two moves, while the change itself is reported only after
    // the release.
    EXPECT_EQ(engine.markerNotifications, 2);
    mouse(QEvent::MouseButtonRelease, 260, Qt::AltModifier);
    EXPECT_EQ(state(), stateAt(FreqViewMarkerView::StateId::Wait));
    ASSERT_EQ(session.changes.size(), 1u);
    EXPECT_EQ(session.changes[0].before, FrameRange(2000, 4000));
    EXPECT_EQ(session.changes[0].after, FrameRange(18000, 20000));

    // The marker now covers pixels 180 to 200, so 190 is its body again.
    mouse(QEvent::MouseButtonPress, 190, Qt::AltModifier);
    mouse(QEvent::MouseButtonRelease, 190, Qt::AltModifier);
    EXPECT_EQ(session.changes.size(), 1u) << "a move that changed nothing leaves no command";
}

TEST_F(MarkerStripGestures, ResizeReleasePushesOneCommandAndAnUnchangedOneNone)
{
    session.add(2000, 4000, 7);
    mouse(QEvent::MouseButtonPress, 41);  // snaps to the right edge at 40
    EXPECT_EQ(state(), stateAt(FreqViewMarkerView::StateId::ResizeRight));
    // The press was one pixel beside the edge, yet the end becomes 9000 at pixel 90: a resized
    // edge follows the pointer itself and keeps no grab offset, unlike a move.
    mouse(QEvent::MouseMove, 70);
    mouse(QEvent::MouseMove, 90);
    mouse(QEvent::MouseButtonRelease, 90);
    ASSERT_EQ(session.changes.size(), 1u);
    EXPECT_EQ(session.changes[0].after, FrameRange(2000, 9000));

    // The left edge is still at 2000, as resizing on the right touched only the end. Pixel -30
    // would be frame -3000 and is held at 0.
    mouse(QEvent::MouseButtonPress, 20);
    EXPECT_EQ(state(), stateAt(FreqViewMarkerView::StateId::ResizeLeft));
    mouse(QEvent::MouseMove, -30);
    EXPECT_EQ(session.markers.findMarker(7)->range.start, 0) << "the left edge stays within the visible frames";
    mouse(QEvent::MouseButtonRelease, -30);
    EXPECT_EQ(session.changes.size(), 2u);

    // After the previous drag the left edge lies at pixel 0.
    click(0);  // press and release on the left edge without a move
    EXPECT_EQ(session.changes.size(), 2u) << "nothing changed: no command, the recording stays unmodified";
}

TEST_F(MarkerStripGestures, PointMarkerMovesWithAlt)
{
    session.add(5000, 5000, 3);
    // The press one pixel beside the point at 50 still takes hold of it. Start and end then move
    // together to 8000, so the marker stays a point.
    mouse(QEvent::MouseButtonPress, 51, Qt::AltModifier);
    EXPECT_EQ(state(), stateAt(FreqViewMarkerView::StateId::ResizePoint));
    mouse(QEvent::MouseMove, 80, Qt::AltModifier);
    mouse(QEvent::MouseButtonRelease, 80, Qt::AltModifier);
    EXPECT_EQ(session.markers.findMarker(3)->range, FrameRange(8000, 8000));
    EXPECT_EQ(session.changes.size(), 1u);
}

TEST_F(MarkerStripGestures, DoubleClickPlaysTheMarkersRange)
{
    session.add(2000, 4000, 7);
    // Qt sends a double-click as press, release, double-click, release. The click gives the first
    // jump, which only selects the marker, and the double-click gives the second.
    click(30);
    mouse(QEvent::MouseButtonDblClick, 30);
    ASSERT_EQ(session.jumps.size(), 2u);
    EXPECT_TRUE(session.jumps[1].select) << "the second jump selects and plays";

    mouse(QEvent::MouseButtonRelease, 30);
    click(150);
    mouse(QEvent::MouseButtonDblClick, 150);
    EXPECT_EQ(session.jumps.size(), 2u) << "a double-click on empty space does nothing";

    mouse(QEvent::MouseButtonRelease, 150);
    mouse(QEvent::MouseButtonPress, 30, Qt::AltModifier);
    mouse(QEvent::MouseButtonRelease, 30, Qt::AltModifier);
    // The button stays down after this press, so the double-click arrives in the Move state and
    // must end it. The Alt presses may add jumps of their own, which is why the last jump is
    // examined and not a count.
    mouse(QEvent::MouseButtonPress, 30, Qt::AltModifier);
    ASSERT_EQ(state(), stateAt(FreqViewMarkerView::StateId::Move));
    mouse(QEvent::MouseButtonDblClick, 30, Qt::AltModifier);
    EXPECT_EQ(state(), stateAt(FreqViewMarkerView::StateId::Wait));
    EXPECT_EQ(session.jumps.back().select, true) << "a double-click while moving plays too";
}

TEST_F(MarkerStripGestures, MarkerOfAnotherFileActivatesItsSessionFirst)
{
    // File 2 differs from the session's file 1, so a click has to ask for the other session as
    // well as make the marker active.
    session.add(2000, 4000, 9, 2);
    click(30);
    EXPECT_EQ(engine.activations, (std::vector<std::int64_t>{2}));
    EXPECT_EQ(engine.activeMarker, 9);
}

TEST_F(MarkerStripGestures, PaintsMarkersWithOrWithoutTheLabelBand)
{
    session.add(2000, 4000, 7);
    // These options are shared by the whole program, so the visibility bits are saved here and put
    // back after the second painting.
    Options::WindowLayout& layout = Options::BrisantoGraphOptions::current().windowLayout;
    const uint32_t saved = layout.windowVisibility;
    layout.windowVisibility = saved & ~uint32_t(Options::WindowLayout::TimelineMarkersBit);
    strip.setGeometry(QRect(0, 0, 200, 30));
    EXPECT_EQ(strip.labelBand(), 0);
    ASSERT_TRUE(strip.paintBitmap());
    // Hit positions are recorded even while the band is hidden, so edges can be found without any
    // painted marker.
    EXPECT_EQ(strip.hitLists[MarkerStripPainter::RangeEdges], (std::vector<int>{20, 40}));
    EXPECT_EQ(strip.image.pixelColor(30, 10), tableQColor(68)) << "no band: only the background";

    layout.windowVisibility = saved | Options::WindowLayout::TimelineMarkersBit;
    // The geometry has not changed, so the strip must be told that its image is out of date before
    // it is painted with the new setting.
    strip.invalidate();
    EXPECT_EQ(strip.labelBand(), strip.labelHeight() + 2);
    ASSERT_TRUE(strip.paintBitmap());
    EXPECT_EQ(strip.hitLists[MarkerStripPainter::RangeEdges], (std::vector<int>{20, 40})) << "lists emptied first";
    EXPECT_GT(strip.image.pixelColor(25, 4).red(), 200) << "the marker's red bar";
    layout.windowVisibility = saved;

    FreqViewMarkerView frequencyStrip(&session, nullptr, 61);
    EXPECT_TRUE(frequencyStrip.showsLabels());
    // Here the visible frames come from the columns: 200 columns times a hop of 100.
    EXPECT_EQ(frequencyStrip.visibleFrames(), FrameRange(0, 20000));
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    // The frequency strip gets the event first, which fixes the order of the two recorded menu
    // kinds.
    QCoreApplication::sendEvent(&frequencyStrip, &menu);
    QCoreApplication::sendEvent(&strip, &menu);
    EXPECT_EQ(engine.menus, (std::vector<int>{ContextMenuSpectrogramMarkers, ContextMenuTimelineMarkers}));
}
