#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/control/facade/UpdateLevels.h"
#include "fakes/FakeViewSession.h"
#include "fakes/PointerEvents.h"
#include "render/ContextMenuKinds.h"
#include "render/GLTestSupport.h"
#include "render/ShaderProgramCache.h"
#include "views/AnalyzerDisplayModes.h"
#include "views/WaveView.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

#include <cmath>

namespace waveViewTest {

// Cursor listeners of the session, as the fake records them.
struct CursorNote
{
    const void* sender;
    int flags;
    int pixel;
    double level;
};

class Session final : public ViewFakes::Session
{
public:
    void notifyCursorListeners(const void* sender, int flags, double, int pixel, double level) override
    {
        notes.push_back({sender, flags, pixel, level});
    }
    std::vector<CursorNote> notes;
};

} // namespace waveViewTest

using namespace waveViewTest;

class WaveViewGestures : public testing::Test
{
protected:
    WaveViewGestures()
    {
        // Ten frames per pixel: multiples of 256 frames lie 25.6 pixels apart, so only positions
        // within two pixels of one snap to it.
        session.setOverview(ViewFakes::FileFrames / 10);
        view.setGeometry(QRect(0, 0, 3000, 100));
    }
    void TearDown() override
    {
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
    GuiState* state() const { return view.controller.currentState(); }
    GuiState* stateAt(SelectionStateId id) const { return view.controller.stateAt(id); }

    Session session;
    ViewFakes::Engine engine{&session};
    WaveView view{&session, nullptr, 2};
};

TEST_F(WaveViewGestures, ShiftPressSelectsFromTheCursorAndDragsTheEnd)
{
    session.timeRange.cursorFrame = 1000;
    ViewFakes::press(&view, QPoint(500, 40), Qt::ShiftModifier);
    ASSERT_FALSE(engine.selections.empty());
    EXPECT_EQ(engine.selections.front().range, FrameRange(1000, 5000));
    EXPECT_EQ(state(), stateAt(SelectionStateId::ModifyDragSelect));
    ViewFakes::move(&view, QPoint(700, 40));
    EXPECT_EQ(session.timeRange.markerPair, FrameRange(1000, 7000)) << "the end edge follows the pointer";
    ViewFakes::release(&view, QPoint(700, 40));
    EXPECT_EQ(state(), stateAt(SelectionStateId::Wait));
}

TEST_F(WaveViewGestures, PressOnASelectionEdgeShowsTheSplitCursorAndDragsThatEdge)
{
    session.timeRange.markerPair = FrameRange(10000, 20000);
    ViewFakes::move(&view, QPoint(2002, 40));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SplitHCursor);
    ViewFakes::press(&view, QPoint(2002, 40));
    EXPECT_EQ(state(), stateAt(SelectionStateId::ModifyDragSelect));
    ViewFakes::move(&view, QPoint(2800, 40));
    EXPECT_EQ(session.timeRange.markerPair, FrameRange(10000, 28000));
    ViewFakes::release(&view, QPoint(2800, 40));
}

TEST_F(WaveViewGestures, PlainPressMovesTheCursorAndCtrlSelects)
{
    ViewFakes::press(&view, QPoint(1200, 40));
    EXPECT_EQ(state(), stateAt(SelectionStateId::MoveCursor)) << "the selection is locked by default";
    ViewFakes::release(&view, QPoint(1200, 40));
    ASSERT_FALSE(engine.cursors.empty());
    EXPECT_EQ(engine.cursors.back().frame, 12000);
    EXPECT_TRUE(engine.selections.empty());

    ViewFakes::press(&view, QPoint(1200, 40), Qt::ControlModifier);
    EXPECT_EQ(state(), stateAt(SelectionStateId::EnterDragSelect));
    ViewFakes::move(&view, QPoint(1590, 40), Qt::ControlModifier);
    EXPECT_EQ(state(), stateAt(SelectionStateId::DragSelect));
    ViewFakes::move(&view, QPoint(1600, 40), Qt::ControlModifier);
    ViewFakes::release(&view, QPoint(1600, 40), Qt::ControlModifier);
    ASSERT_FALSE(engine.selections.empty());
    EXPECT_EQ(session.timeRange.markerPair, FrameRange(12000, 16000));
}

TEST_F(WaveViewGestures, NonInteractiveDisplayIgnoresPressesAndReleases)
{
    session.input.displayMode = AnalyzerDisplayModes::spectrum();
    ASSERT_FALSE(session.input.displayMode->allowsTimeSelection());
    EXPECT_FALSE(view.isInteractive());
    ViewFakes::press(&view, QPoint(120, 40), Qt::ShiftModifier);
    ViewFakes::release(&view, QPoint(120, 40));
    EXPECT_EQ(state(), stateAt(SelectionStateId::Wait));
    EXPECT_TRUE(engine.selections.empty());
    EXPECT_TRUE(engine.cursors.empty());
}

TEST_F(WaveViewGestures, HoverCrossHairOnlyWithTheHoverOption)
{
    ViewFakes::move(&view, QPoint(300, 30));
    EXPECT_EQ(view.hoverColumn, -1) << "off by default: no cross-hair";
    engine.appOptions.enableHoverCursor = true;
    ViewFakes::move(&view, QPoint(310, 30));
    EXPECT_EQ(view.hoverColumn, 310);
    EXPECT_EQ(view.hoverRow, 30);
    EXPECT_EQ(engine.hoverFrames.front(), -1);
    ASSERT_FALSE(session.notes.empty());
    EXPECT_EQ(session.notes.back().flags, 48) << "the hover level goes to the other panes";
    EXPECT_EQ(session.notes.back().pixel, 30);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&view, &leave);
    EXPECT_EQ(view.hoverColumn, -1);
}

TEST_F(WaveViewGestures, DecibelHoverSnapsToTheLoudestNearbyColumn)
{
    engine.appOptions.windowLayout.waveformUseDB = true;
    engine.appOptions.windowLayout.symmetricWaveform = false;
    engine.appOptions.dbFloor = -60.0;
    engine.appOptions.dbRange = 60.0;
    engine.appOptions.notifyAmplitudeChanged();
    EXPECT_TRUE(view.peakHover);
    WaveViewModelOutput& out = session.waveModel;
    out.columns.assign(1000, SummaryColumn{});
    out.columnCount = 1000;
    out.ringSize = 1000;
    out.ringPosition = 0;
    out.currentRange = FrameRange(0, 1000);
    for (int c = 0; c < 1000; ++c)
        out.columns[static_cast<size_t>(c)].levelDb = -40.0f;
    out.columns[103].levelDb = -12.0f;
    out.columns[104].levelDb = -12.0f;  // a tie: the first wins
    out.columns[110].levelDb = -3.0f;    // six pixels away: out of reach
    const int column = view.setHoverAt(100, true, 50, true);
    EXPECT_EQ(column, 103);
    EXPECT_DOUBLE_EQ(view.hoverValue, -12.0);
    EXPECT_EQ(view.hoverRow, 20) << "-12 dB on a 60 dB axis over 100 rows";
    StatusRecord record;
    view.fillStatus(record);
    EXPECT_EQ(record.levelText, QStringLiteral("-12.0 dB"));

    view.hoverValue = 0.0;
    view.fillStatus(record);
    EXPECT_TRUE(record.levelText.isEmpty()) << "a value of 0 or more gives no level text";
}

TEST_F(WaveViewGestures, SelectionEdgesAndCursorColumnFromTheSession)
{
    WaveViewModelOutput& out = session.waveModel;
    session.timeRange.cursorFrame = 25000;
    session.timeRange.markerPair = FrameRange(10000, 20000);
    view.updateMarks();
    EXPECT_EQ(view.cursorColumn, 2500);
    EXPECT_DOUBLE_EQ(view.selectionEdges[0], 1000.0);
    EXPECT_DOUBLE_EQ(view.selectionEdges[1], 2000.0);
    session.timeRange.markerPair = FrameRange(10000, 10000);
    view.updateMarks();
    EXPECT_EQ(view.selectionEdges[0], -1.0) << "an empty selection draws no edges";
    session.timeRange.recording = true;
    view.updateMarks();
    EXPECT_EQ(view.cursorColumn, -1);
    (void)out;
}

TEST(WaveViewVisibility, FollowsTheWindowLayoutBits)
{
    struct Case
    {
        uint32_t mask;
        bool visible;
    };
    const Case cases[] = {
        {0x10 | 0x80, true},           {0x10, false},          {0x80, false},
        {0x10 | 0x80 | 0x10000, false}, {0x10 | 0x80 | 0x8000000, false},
        {0x800000 | 0x10, true},        {0x800000 | 0x80, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WaveView::visibleFor(c.mask), c.visible) << std::hex << c.mask;
}

TEST_F(WaveViewGestures, TimeScaleTakesItsRangeFromTheModelOutput)
{
    WaveViewModelOutput& out = session.waveModel;
    out.framesPerColumn = 100.0;
    out.secondsPerFrame = 1.0 / ViewFakes::SampleRate;
    out.currentRange = FrameRange(48, 528);
    out.columnCount = 480;
    WaveViewTimeScale scale(&session, nullptr, &view, 3);
    EXPECT_DOUBLE_EQ(scale.valueMin, 0.1);
    EXPECT_DOUBLE_EQ(scale.valueMax, 1.1);
    EXPECT_EQ(scale.extentOverride, 480);
    EXPECT_EQ(scale.contextMenuKind(), ContextMenuSecondaryTimeScale);
    scale.waveViewRangeChanged(2.0, 3.0);
    EXPECT_DOUBLE_EQ(scale.valueMin, 2.0);
    EXPECT_DOUBLE_EQ(scale.valueMax, 3.0);
    EXPECT_EQ(view.contextMenuKind(), ContextMenuWaveform);
}

namespace waveViewTest {

// A mono sine of amplitude 0.5.
class HalfSine : public WaveViewModelDataSource
{
public:
    int frameCount() override { return ViewFakes::FileFrames; }
    int sampleRate() override { return ViewFakes::SampleRate; }
    void readFrames(float* buffer, int start, int count, bool, bool) override
    {
        for (int i = 0; i < count; ++i)
            buffer[i] = 0.5f * static_cast<float>(std::sin(0.05 * (start + i)));
    }
};

} // namespace waveViewTest

TEST(WaveViewPainting, DrawsTheSessionsSoundSelectionAndCursor)
{
    GLTestContext gl(200, 100);
    ASSERT_TRUE(gl.valid());
    isOpenGL33Available();
    ASSERT_TRUE(gl.context.makeCurrent(&gl.surface));
    gl.fbo->bind();
    initGLFunctions(true);
    ShaderProgramCache cache;
    {
        Session session;
        ViewFakes::Engine engine(&session);
        HalfSine sine;
        session.waveData.setDataSource(&sine);
        session.waveData.generate(nullptr, nullptr);
        TimeRangeModel& range = session.waveRange;
        range.range = FrameRange(0, 200 * 1000);
        range.maximumWidth = 200;
        range.width = 200;
        range.changeLevel = TimeChangeLevel::GeometryChanged;
        WaveView view(&session, nullptr, 2);
        ASSERT_TRUE(view.painter.initialize(cache));
        view.setGeometry(QRect(0, 0, 200, 100));
        view.painter.minMaxColour = 0xff0000ffu;
        view.painter.rmsColour = 0xff00ff00u;
        view.painter.cursorLineColour = 0xff000000u;
        view.painter.selectionColour = 0xffffff00u;  // cyan
        view.painter.playbackColour = 0xff00ffffu;   // yellow
        view.waveViewRangeChanged(0.0, 200000.0 / ViewFakes::SampleRate);
        session.timeRange.markerPair = FrameRange(50000, 100000);
        session.timeRange.cursorFrame = 150000;
        gl.clear();
        view.paintGL();
        const QImage image = gl.read();
        EXPECT_EQ(QColor(image.pixel(50, 10)), QColor(0, 255, 255)) << "selection start";
        EXPECT_EQ(QColor(image.pixel(100, 90)), QColor(0, 255, 255)) << "selection end";
        EXPECT_EQ(QColor(image.pixel(150, 10)), QColor(255, 255, 0)) << "play cursor";
        EXPECT_EQ(QColor(image.pixel(20, 40)), QColor(0, 255, 0)) << "the sine's RMS band";
        EXPECT_EQ(QColor(image.pixel(20, 10)), QColor(0, 0, 0)) << "nothing above the envelope";
        EXPECT_EQ(QColor(image.pixel(75, 10)), QColor(0, 0, 0)) << "no fill between the edges";
    }
    releaseGLFunctions();
}
