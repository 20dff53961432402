// The engine's navigation of the current window on a generated recording: jumps, centring,
// zooms, wheel and animated scrolls with their acceleration, the glide of the time range (its
// curve, a target length of 0, landing exactly on the target) and the selection moves.
#include "fakes/EngineFixture.h"
#include "fakes/GlideWait.h"

#include "engine/control/facade/AppEngineStates.h"
#include "engine/control/session/Animation.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionViewData.h"
#include "options-gui/BrisantoGraphOptions.h"

#include <sndfile.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace EngineNavigationTestDetail {

constexpr int kRate = 16000;
// Ranges that reach the end of the file stop at this frame, so with 40000 frames shown the last
// possible start is 120000.
constexpr int kFrames = 10 * kRate; // 160000
// Samples per column: 400 columns of them make the 40000 frames of kStartRange.
constexpr int kHop = 100;
// The views show 400 columns of 100 samples from frame 20000 when a case starts.
const FrameRange kStartRange(20000, 60000);
// A quarter into the start range and not in its middle (40000), so that a zoom around the cursor
// and one around the middle of the view give different ranges.
constexpr int kStartCursor = 30000;

// The sound is a plain sine. The cases check positions and ranges and never the samples, so only
// the length matters.
bool writeRamp(const QString& path)
{
    return EngineFakes::writeSineWav(path, kRate, kFrames, 220.0, 6000.0);
}

// Opens the generated recording as the current session of an engine in its waiting state and gives
// the cases short ways to the view data they check.
class Navigation : public EngineFakes::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        const QString path = dir.filePath(QStringLiteral("ramp.wav"));
        ASSERT_TRUE(writeRamp(path));
        engine->initialize();
        session = engine->createFileSession(true, nullptr, nullptr);
        ASSERT_TRUE(session->openFile(path.toStdWString(), nullptr));
        ASSERT_EQ(engine->currentFileSession(), session);
        ASSERT_TRUE(engine->isWaiting());
        // Comes last because it works on the view data and cursor of the opened session.
        reset();
    }

    FreqViewModelInput& input() { return session->viewData()->analysisInput; }
    Animation& animation() { return *session->viewData()->animation; }
    // Asks the engine for the range rather than the input model, so the expectations test what the
    // engine itself goes by.
    FrameRange shown() { return AppEngineImplementation::visibleRange(*session); }

    // The starting point of every case: 400 columns of 100 samples from frame 20000, the cursor
    // at 30000, nothing selected, the selection unlocked.
    void reset()
    {
        // The table cases below switch this lock on and leave it on, so it is taken off before the
        // selection is cleared.
        engine->options().lockSelection2 = false;
        impl().clearSelection(false);
        input().setWidth(400);
        input().setHopSize(kHop);
        input().setFileLength(kFrames);
        // The range is first requested and then committed; width, hop size and file length are set
        // before it, as they describe the views it is meant for.
        input().requestSampleRange(kStartRange);
        input().commitRequestedRange();
        // A zoom to the selection leaves the reticule unsynchronized, which would otherwise carry
        // over into the next case.
        input().synchronizeReticule();
        session->setCursor(kStartCursor);
        ASSERT_EQ(shown(), kStartRange);
    }

    // Lets the engine timer tick the glide until it ends (at most 3 s).
    bool finishGlide() { return EngineFakes::finishGlide(*session); }

    // Null once the last test has closed it; input(), animation(), shown() and reset() need it
    // set.
    FileSession* session = nullptr;
};

} // namespace EngineNavigationTestDetail

using namespace EngineNavigationTestDetail;

TEST_F(Navigation, MovesLeaveTheViewsAndTheCursorWhereTheyBelong)
{
    struct Case
    {
        const char* name;
        FrameRange selection; // set first (locked) unless empty
        // Gets both the facade and its implementation, because the commands of the table are
        // spread over the two.
        std::function<void(AppEngine&, AppEngineImplementation&)> move;
        // True for moves that start the animation; range, cursor and selection are then checked
        // only after it has ended.
        bool glides;
        // The width is kept where the file's edge gets in the way. Zooming out to 80000 frames
        // around 30000 would start at -10000, so the range moves to 0 to 80000 instead of being
        // cut.
        FrameRange range;
        // Scroll steps and zooms leave the cursor alone, while a wheel scroll takes it to the new
        // start of the view: one notch moves 20000 by a tenth of 40000, so both become 24000.
        int cursor;
        // A locked selection survives jumps and zooms, but the last glide, called with true,
        // clears it.
        FrameRange selectionAfter;
    };
    const FrameRange none(0, 0);
    const FrameRange locked(50000, 52000);
    // A step is a tenth of the view, 4000 frames, and a page is 38000, so a page forward goes from
    // 20000 to 58000. A page back would reach -18000 and stops at 0. The end of the locked
    // selection becomes the right edge: 52000 - 40000 = 12000.
    const Case cases[] = {
        {"rewind to start", none, [](AppEngine& e, AppEngineImplementation&) { e.goToBeginning(true); }, false,
         {0, 40000}, 0, none},
        {"to the start of a locked selection", locked,
         [](AppEngine& e, AppEngineImplementation&) { e.goToBeginning(false); }, false, {50000, 90000}, 50000, locked},
        {"the file start even with a locked selection", locked,
         [](AppEngine& e, AppEngineImplementation&) { e.goToBeginning(true); }, false, {0, 40000}, 0, locked},
        {"forward to end", none, [](AppEngine&, AppEngineImplementation& i) { i.goToEnd(false); }, false,
         {120000, 160000}, kFrames, none},
        {"to the end of a locked selection, which stays", locked,
         [](AppEngine&, AppEngineImplementation& i) { i.goToEnd(false); }, false, {12000, 52000}, 52000, locked},
        {"centre on the cursor", none, [](AppEngine&, AppEngineImplementation& i) { i.centerOnCursor(); }, false,
         {10000, 50000}, kStartCursor, none},
        {"zoom to the selection", locked, [](AppEngine&, AppEngineImplementation& i) { i.zoomToSelection(); }, false,
         {50000, 52000}, kStartCursor, locked},
        {"zoom to an empty selection does nothing", none,
         [](AppEngine&, AppEngineImplementation& i) { i.zoomToSelection(); }, false, kStartRange, kStartCursor, none},
        {"the whole file", none, [](AppEngine&, AppEngineImplementation& i) { i.showWholeFile(); }, false,
         {0, kFrames}, kStartCursor, none},
        {"zoom in around a frame", none, [](AppEngine&, AppEngineImplementation& i) { i.zoomInAtHover(30000); },
         false, {20000, 40000}, kStartCursor, none},
        {"zoom in around the cursor", none, [](AppEngine&, AppEngineImplementation& i) { i.zoomInAtHover(-1); },
         false, {20000, 40000}, kStartCursor, none},
        {"zoom out stops at the file start", none,
         [](AppEngine&, AppEngineImplementation& i) { i.zoomOutAtHover(30000); }, false, {0, 80000}, kStartCursor,
         none},
        {"one wheel notch forward moves a tenth and the cursor with it", none,
         [](AppEngine& e, AppEngineImplementation&) { e.scrollByWheel(-120); }, false, {24000, 64000}, 24000, none},
        {"two notches back", none, [](AppEngine& e, AppEngineImplementation&) { e.scrollByWheel(240); }, false,
         {12000, 52000}, 12000, none},
        {"forward a step", none, [](AppEngine&, AppEngineImplementation& i) { i.scrollForwardStep(); }, true,
         {24000, 64000}, kStartCursor, none},
        {"back a step", none, [](AppEngine&, AppEngineImplementation& i) { i.scrollBackStep(); }, true,
         {16000, 56000}, kStartCursor, none},
        {"a page back stops at the file start", none,
         [](AppEngine&, AppEngineImplementation& i) { i.scrollBackPage(); }, true, {0, 40000}, kStartCursor, none},
        {"a page forward", none, [](AppEngine&, AppEngineImplementation& i) { i.scrollStep(0); }, true,
         {58000, 98000}, kStartCursor, none},
        {"a glide centred on a frame takes the cursor there", none,
         [](AppEngine& e, AppEngineImplementation&) { e.animateTimeRange(-1, 0, 100000, false); }, true,
         {80000, 120000}, 100000, none},
        {"a glide to a range and length", locked,
         [](AppEngine& e, AppEngineImplementation&) { e.animateTimeRange(70000, 20000, 75000, true); }, true,
         {70000, 90000}, 75000, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        if (!c.selection.isEmpty()) {
            // Set before the selection, so that the move finds the selection already locked.
            engine->options().lockSelection2 = true;
            engine->setSelection(c.selection, 0, 0, false);
            ASSERT_EQ(session->selection(), c.selection);
        }
        c.move(*engine, impl());
        if (c.glides) {
            // Checked before the wait, since a move that jumped straight to its target would pass
            // all the checks after it.
            EXPECT_TRUE(animation().isRunning());
            ASSERT_TRUE(finishGlide());
        } else {
            EXPECT_FALSE(animation().isRunning());
        }
        EXPECT_EQ(shown(), c.range);
        EXPECT_EQ(session->viewData()->timeRange.cursorFrame, c.cursor);
        EXPECT_EQ(session->selection(), c.selectionAfter);
    }
}

TEST_F(Navigation, ZoomToSelectionFreezesTheRangeAndTheWholeFileSetsTheTimeline)
{
    engine->setSelection(FrameRange(40000, 48000), 0, 0, false);
    impl().zoomToSelection();
    // The view is held on the selection apart from the timeline; showing the whole file joins the
    // two again, which the time range below confirms.
    EXPECT_FALSE(input().reticuleState->isSynchronized());
    impl().showWholeFile();
    EXPECT_TRUE(input().reticuleState->isSynchronized());
    EXPECT_EQ(session->viewData()->timeRange.range, FrameRange(0, kFrames));
}

TEST_F(Navigation, ScrollCommandsDuringAGlideAccelerateUpToTwentyFiveTimes)
{
    impl().scrollForwardStep();
    EXPECT_DOUBLE_EQ(animation().acceleration, 1.0);
    EXPECT_EQ(animation().targetStart(), 24000);
    // Without a tick the range has not moved yet: the next target is 1.025 steps of 40 columns
    // (41 columns) on from the same start.
    impl().scrollForwardStep();
    EXPECT_DOUBLE_EQ(animation().acceleration, 1.025);
    EXPECT_EQ(animation().targetStart(), 20000 + 41 * kHop);
    impl().scrollForwardStep();
    // The factor grows by 2.5 % with each command given while the glide runs, here to 1.050625.
    EXPECT_DOUBLE_EQ(animation().acceleration, 1.025 * 1.025);
    // Without a limit the factor would pass 25 after about 131 accelerated commands, so 200 more
    // are well beyond it.
    for (int i = 0; i < 200; ++i)
        impl().scrollForwardStep();
    EXPECT_DOUBLE_EQ(animation().acceleration, 25.0);
    // 25 times 40 columns is 1000 columns, or 100000 frames. The target 120000 is also the last
    // start at which the view still fits in the file, so nothing is cut off.
    EXPECT_EQ(animation().targetStart(), 20000 + 1000 * kHop);
    ASSERT_TRUE(finishGlide());
    EXPECT_EQ(shown(), FrameRange(120000, 160000));
    // Once the glide is over the next command starts at the normal speed again.
    impl().scrollBackStep();
    EXPECT_DOUBLE_EQ(animation().acceleration, 1.0);
    // One normal step back from the 120000 where the glide landed.
    EXPECT_EQ(animation().targetStart(), 116000);
    ASSERT_TRUE(finishGlide());
}

TEST_F(Navigation, LeavingTheWaitingStateEndsAGlideSoThatItCannotMoveTheCursorBackLater)
{
    impl().scrollForwardStep();
    impl().scrollForwardStep();
    ASSERT_TRUE(animation().isRunning());
    // Kept because the test calls leave() and enter() on the state object directly, without a
    // player or a device.
    AppEngineState* waiting = impl().currentState();
    ASSERT_NE(waiting, nullptr);
    // Playback starts (the waiting state is left) and moves the cursor; then it ends.
    waiting->leave();
    EXPECT_FALSE(animation().isRunning());
    session->setCursor(90000);
    ASSERT_TRUE(waiting->enter());
    impl().scrollForwardStep();
    // A glide that had only been paused would accelerate further here, so 1.0 shows that it was
    // really ended.
    EXPECT_DOUBLE_EQ(animation().acceleration, 1.0);
    // The cursor the glide will end with has to be the one set in between, not the 30000 that the
    // first glide started from.
    EXPECT_EQ(animation().effectiveCursor(), 90000);
    ASSERT_TRUE(finishGlide());
    EXPECT_EQ(session->viewData()->timeRange.cursorFrame, 90000);
}

TEST_F(Navigation, TheEasingCurveRisesFromZeroToOne)
{
    struct Case
    {
        double p;
        double e;
    };
    // The curve is not symmetrical: half of the time covers 0.5375 of the way.
    const Case cases[] = {{0.0, 0.0}, {0.25, 0.1984375}, {0.5, 0.5375}, {0.75, 0.8578125}, {1.0, 1.0}};
    for (const Case& c : cases)
        EXPECT_NEAR(Animation::easing(c.p), c.e, 1e-12) << c.p;
    // Starting from 0 with a strict comparison, the loop also rules out flat stretches and steps
    // back between the five points above.
    double previous = 0.0;
    for (int i = 1; i <= 100; ++i) {
        const double e = Animation::easing(i / 100.0);
        EXPECT_GT(e, previous) << i;
        previous = e;
    }
}

TEST_F(Navigation, AGlideMovesInBetweenKeepsAZeroLengthTargetsWidthAndLandsOnTheTarget)
{
    // Ticked by hand at a slow, uneven rate: every step lies between start and target with the
    // width unchanged, and the last tick lands exactly on the target with the cursor there.
    animation().start(100000, 0, 110000, false);
    EXPECT_EQ(animation().targetStart(), 100000);
    // A requested length of 0 means that the current width stays.
    EXPECT_EQ(animation().targetLength(), 40000);
    EXPECT_EQ(animation().effectiveCursor(), 110000);
    int previousStart = kStartRange.start;
    int steps = 0;
    // One round of these pauses takes 910 ms. Being uneven, they show that the position follows
    // the time passed and not the number of ticks.
    const int pauses[] = {60, 170, 90, 250, 40, 300};
    bool more = true;
    // The limit of 40 ticks, about 6 s of pauses, ends the loop even if the glide never does; the
    // check of more after it tells the two apart.
    for (int i = 0; more && i < 40; ++i) {
        QThread::msleep(pauses[i % 6]);
        more = animation().tick();
        const FrameRange now = shown();
        EXPECT_EQ(now.length(), 40000) << i;
        // Equal is allowed, so a tick may leave the range in place, but it must never move it
        // back.
        EXPECT_GE(now.start, previousStart) << i;
        EXPECT_LE(now.start, 100000) << i;
        const int cursor = session->viewData()->timeRange.cursorFrame;
        EXPECT_GE(cursor, kStartCursor) << i;
        EXPECT_LE(cursor, 110000) << i;
        previousStart = now.start;
        // The tick that ends the glide is not counted, so steps holds only positions on the way;
        // at least one shows that the glide did not jump.
        if (more)
            ++steps;
    }
    EXPECT_FALSE(more);
    EXPECT_GE(steps, 1);
    EXPECT_EQ(shown(), FrameRange(100000, 140000));
    EXPECT_EQ(session->viewData()->timeRange.cursorFrame, 110000);
    EXPECT_FALSE(animation().isRunning());
    // With no glide running the effective cursor is simply the session's own.
    EXPECT_EQ(animation().effectiveCursor(), session->cursor());
}

TEST_F(Navigation, SelectionMovesFollowTheRules)
{
    struct Case
    {
        const char* name;
        std::function<void(AppEngine&, AppEngineImplementation&)> move;
        // Clipping at the file's end comes out at 50 frames, 159950 to 160000, and is not widened
        // to the 100 that a short drag gets.
        FrameRange expected;
    };
    const Case cases[] = {
        {"a 10-frame drag selects 100 frames",
         [](AppEngine& e, AppEngineImplementation&) { e.setSelection({1000, 1010}, 0, 0, true); }, {1000, 1100}},
        {"backwards is swapped",
         [](AppEngine& e, AppEngineImplementation&) { e.setSelection({5000, 4000}, 0, 0, true); }, {4000, 5000}},
        {"clipped at the end",
         [](AppEngine& e, AppEngineImplementation&) { e.setSelection({kFrames - 50, kFrames + 500}, 0, 0, true); },
         {kFrames - 50, kFrames}},
        {"select all", [](AppEngine&, AppEngineImplementation& i) { i.selectAll(); }, {0, kFrames}},
        {"select the visible range", [](AppEngine&, AppEngineImplementation& i) { i.selectVisibleRange(); },
         kStartRange},
        {"clear", [](AppEngine& e, AppEngineImplementation&) { e.clearSelection(true); }, {0, 0}},
        {"a cursor move that clears",
         [](AppEngine& e, AppEngineImplementation&) { e.setCursor(2000, true, false); }, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // Each move starts from a selection that none of the cases expects, so a move that did
        // nothing fails.
        engine->setSelection(FrameRange(7000, 9000), 0, 0, false);
        c.move(*engine, impl());
        EXPECT_EQ(session->selection(), c.expected);
        // The views draw from their own copy of the selection, which has to follow each change.
        EXPECT_EQ(session->viewData()->timeRange.markerPair, c.expected);
    }
    // Wholly before the file: nothing changes.
    engine->setSelection(FrameRange(7000, 9000), 0, 0, false);
    // Clipping this range to the file would leave it empty; the call has to keep the old selection
    // instead of clearing it.
    engine->setSelection(FrameRange(-500, -300), 0, 0, true);
    EXPECT_EQ(session->selection(), FrameRange(7000, 9000));
}

TEST_F(Navigation, NothingHappensWithoutASession)
{
    engine->closeFileSession(session);
    // Dropped together with the session, so that nothing in the fixture can reach it through the
    // helpers.
    session = nullptr;
    ASSERT_EQ(engine->currentFileSession(), nullptr);
    // These commands return nothing that is checked here: the test is that they come back without
    // a session to work on.
    impl().scrollForwardStep();
    impl().goToEnd(false);
    impl().showWholeFile();
    // -1 asks for a zoom around the cursor, which would have to be read from a session.
    impl().zoomInAtHover(-1);
    engine->goToBeginning(true);
    engine->animateTimeRange(-1, 0, 5, true);
    engine->scrollByWheel(120);
    EXPECT_FALSE(engine->setChannelDisplay(1));
    EXPECT_EQ(engine->currentFileSession(), nullptr);
}
