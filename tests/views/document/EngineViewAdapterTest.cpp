// The panes' engine over the real engine and session: selection rules and their notification,
// cursor moves, wheel scrolling and time zoom limits, options and context menus.
#include "DocumentFixture.h"

#include "engine/control/facade/EngineListeners.h"
#include "engine/control/session/FileSessionViewData.h"
#include "engine/store/storage/FileManager.h"
#include "render/ContextMenuKinds.h"
#include "views/document/EngineViewAdapter.h"
#include "views/document/FileSessionViewAdapter.h"

#include <sndfile.h>

#include <cmath>
#include <vector>

namespace EngineViewAdapterTestDetail {

constexpr int kRate = 16000;
// 48000 frames, so the selection case at the end of the file starts at 47950, and the middle used
// by the zoom test is frame 24000.
constexpr int kFrames = 3 * kRate;

bool writeSine(const QString& path)
{
    return DocumentTest::writeSineWav(path, kRate, kFrames, 330.0, 9000.0);
}

// Counts the engine's notices, so a test can tell one notice from none or two. The selection
// checks compare the count with a value taken before the call.
class SelectionCounter : public AppEngineListener
{
public:
    void onSelectionDragged() override { ++drags; }
    int drags = 0;
    void onCursorOrSelectionChanged(FileSession* session) override
    {
        ++calls;
        last = session;
    }
    int calls = 0;
    FileSession* last = nullptr;
};

// Keeps the arguments of the last pane menu request for comparison. The remaining overrides do
// nothing or report failure, and openMarkerFile leaves its bool& untouched.
struct RecordingApp final : MainApp
{
    void refreshViews(const char*, const char*, int) override {}
    void newFileWindow() override {}
    void notifyPlayerThreadEnded(int) override {}
    bool openMarkerFile(FileMarker*, bool&) override { return false; }
    bool confirmRequest(MarkerConflictRequest&) override { return false; }
    void applyHotkeys() override {}
    void saveWindowState(void*) override {}
    void restoreWindowState(void*) override {}
    bool showPaneContextMenu(int k, const QPoint& p, void* pane, bool showDeleteRuler) override
    {
        kind = k;
        point = p;
        shownPane = pane;
        deleteRuler = showDeleteRuler;
        return true;
    }
    bool showWidgetContextMenu(int, const QPoint&, QWidget*, bool) override { return false; }
    std::wstring applicationFolder() override { return std::wstring(); }
    void setContinuousRedraw(bool) override {}
    int kind = -1;
    QPoint point;
    void* shownPane = nullptr;
    bool deleteRuler = false;
};

} // namespace EngineViewAdapterTestDetail

using namespace EngineViewAdapterTestDetail;

class EngineViewAdapterTest : public DocumentTest::DocumentFixture
{
protected:
    // The file is open, laid out and committed before the adapter is made, since the tests reach
    // that session through the adapter. The counter joins last, so notices raised while opening
    // are not counted.
    void SetUp() override
    {
        DocumentFixture::SetUp();
        const QString path = dir.filePath(QStringLiteral("sine.wav"));
        ASSERT_TRUE(writeSine(path));
        openDocument(900, 600);
        session = view->session();
        ASSERT_TRUE(session->openFile(path.toStdWString(), nullptr));
        session->setLayoutRect(QRect(0, 0, 900, 600), false, true, 0);
        ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
        ASSERT_EQ(engine->currentFileSession(), session);
        adapter = std::make_unique<EngineViewAdapter>(engine.get());
        engine->addAppEngineListener(&counter);
    }
    void TearDown() override
    {
        // The listener goes while the engine still exists, and the adapter, which was built on a
        // raw engine pointer, goes before the base fixture is torn down.
        engine->removeAppEngineListener(&counter);
        adapter.reset();
        DocumentFixture::TearDown();
    }
    FreqViewModelInput& input() { return session->viewData()->analysisInput; }

    FileSession* session = nullptr;
    std::unique_ptr<EngineViewAdapter> adapter;
    SelectionCounter counter;
};

TEST_F(EngineViewAdapterTest, SelectionIsWidenedOrderedClippedAndTold)
{
    // The adapter hands out the panes' session object, not the engine session that the rest of the
    // test inspects. The options are compared by address, so an equal copy would fail.
    EXPECT_EQ(adapter->currentFileSession(), view->viewSession());
    EXPECT_EQ(adapter->options(), &engine->options());
    struct Case
    {
        FrameRange asked;
        FrameRange expected;
    };
    // The first number asked for is the anchor and stays put while the other end is widened: 3000
    // to 2990 keeps 3000 and reaches back to 2900. Clipping is not followed by a second widening:
    // 47950 to 48500 ends at 48000, which leaves 50 frames, less than the minimum of 100.
    const Case cases[] = {
        {{1000, 1010}, {1000, 1100}},                      // a 10-frame drag selects 100 frames
        {{5000, 4000}, {4000, 5000}},                      // backwards: swapped
        {{3000, 2990}, {2900, 3000}},                      // short and backwards: widened backwards
        {{kFrames - 50, kFrames + 500}, {kFrames - 50, kFrames}}, // clipped at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.asked.start << " .. " << c.asked.end);
        const int before = counter.calls;
        adapter->setSelection(c.asked, 0, 0, true);
        EXPECT_EQ(session->selection(), c.expected);
        EXPECT_EQ(session->viewData()->timeRange.markerPair, c.expected);
        EXPECT_EQ(counter.calls, before + 1);
        EXPECT_EQ(counter.last, session);
    }
    // Entirely before 0: nothing changes and nobody is told.
    const FrameRange kept = session->selection();
    const int before = counter.calls;
    adapter->setSelection(FrameRange(-500, -300), 0, 0, true);
    EXPECT_EQ(session->selection(), kept);
    EXPECT_EQ(counter.calls, before);
    // Without notify the selection changes silently.
    adapter->setSelection(FrameRange(100, 900), 0, 0, false);
    EXPECT_EQ(session->selection(), FrameRange(100, 900));
    EXPECT_EQ(counter.calls, before);

    // A cursor move that clears the selection tells the listeners once.
    adapter->setCursor(2000, true, true);
    EXPECT_EQ(session->cursor(), 2000);
    EXPECT_TRUE(session->selection().isEmpty());
    // The rejected and the silent selection added nothing, so the old count is still the base
    // here.
    EXPECT_EQ(counter.calls, before + 1);
    adapter->setCursor(2500, false, true);
    EXPECT_EQ(session->cursor(), 2500);
}

// A drag of the selection or the cursor reaches the engine's listeners (the data export's
// dialog and the main window wait for it); the marker types the panes show are the options'.
TEST_F(EngineViewAdapterTest, DragsReachTheEngineListenersAndMarkerTypesComeFromTheOptions)
{
    EXPECT_EQ(adapter->searchHistory(), &engine->options().searchHistory());
    // Both flag values have to reach the listeners. The counts can be compared with 1 and 2
    // outright because the test framework builds a new fixture, and so a new counter, for each
    // test.
    adapter->notifySelectionDragged(true);
    EXPECT_EQ(counter.drags, 1);
    adapter->notifySelectionDragged(false);
    EXPECT_EQ(counter.drags, 2);
}

TEST_F(EngineViewAdapterTest, WheelScrollsATenthAndTimeZoomStaysWithinLimits)
{
    FreqViewModelInput& in = input();
    // Show the middle of the file so that a scroll both ways has room.
    in.jumpToSampleRange(FrameRange(kFrames / 4, kFrames / 2));
    // The commit turns the request into what is shown. The later scroll is not committed, so its
    // effect is read from requestedColumns and measured against this shown range.
    in.commitRequestedRange();
    const FrameRange shown = in.shownColumns;
    const int length = shown.end - shown.start;
    // With a length above 20 a tenth rounds to at least 2, so the lower limit of 1 in the step
    // below plays no part: 21 gives 2, 100 gives 10.
    ASSERT_GT(length, 20);
    adapter->scrollTimeByWheel(-120);
    const int step = std::max(1, int(std::lround(0.1 * length)));
    EXPECT_EQ(in.requestedColumns.start, shown.start + step);
    EXPECT_EQ(in.requestedColumns.end - in.requestedColumns.start, length);

    TimeRangeModel& range = session->viewData()->timeRange;
    // Frame 24000 expressed in seconds, because the zoom takes its anchor as a time while the
    // limits checked below are in frames.
    const double middle = kFrames / 2 * range.secondsPerFrame;
    for (int i = 0; i < 80; ++i)
        adapter->zoomTimeAtPosition(120, 10, middle, true);
    EXPECT_GE(range.range.end - range.range.start, 100);
    // The zoomed range snaps to the analysis columns, so the pointer's frame stays within one
    // column of it.
    const int hop = std::max(in.hopSize, 1);
    EXPECT_LE(range.range.start, kFrames / 2 + hop);
    EXPECT_GE(range.range.end, kFrames / 2 - hop);
    // Zooming out as often must stop at the whole file: at most 48000 frames and no start before
    // 0.
    for (int i = 0; i < 80; ++i)
        adapter->zoomTimeAtPosition(-120, 10, middle, true);
    EXPECT_LE(range.range.end - range.range.start, kFrames);
    EXPECT_GE(range.range.start, 0);
}

TEST_F(EngineViewAdapterTest, ContextMenusReachTheApplicationAndHoverIsForgotten)
{
    RecordingApp recording;
    engine->setMainApp(&recording);
    ASSERT_NE(adapter->mainAppWindow(), nullptr);
    // Only the address of marker matters. It passes for a pane pointer and comes back as void*, so
    // nothing on the way may dereference it.
    int marker = 0;
    adapter->mainAppWindow()->showContextMenu(ContextMenuAmplitudeScale, QPoint(40, 50), reinterpret_cast<OpenGLChildWindow*>(&marker), true);
    EXPECT_EQ(recording.kind, ContextMenuAmplitudeScale);
    EXPECT_EQ(recording.point, QPoint(40, 50));
    EXPECT_EQ(recording.shownPane, &marker);
    EXPECT_TRUE(recording.deleteRuler);
    engine->setMainApp(&app);

    // A hover is set first, so the -1 values below come from the clearing and not from an initial
    // state.
    input().setHoverSample(1000);
    adapter->clearHoverPosition();
    EXPECT_EQ(input().hoverSample, -1);
    EXPECT_EQ(input().hoverPixel, -1);
    adapter->setHoverFrame(1234);
    EXPECT_EQ(adapter->hoverFrame(), 1234);
}
