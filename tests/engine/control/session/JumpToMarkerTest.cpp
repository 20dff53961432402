// Jumping a window to a marker on a real ten-minute recording: the file description shows its
// first 30 s with the margin, markers outside the view bring it over them, markers in view leave
// it alone, the selection follows on request, the glide ends on the target with the cursor on the
// marker, and the engine's jump to the active marker does nothing without one.
#include "../facade/fakes/EngineFixture.h"
#include "../facade/fakes/GlideWait.h"

#include "engine/store/database/FileMarker.h"
#include "engine/control/facade/AppEngineImplementation.h"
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
#include <vector>

namespace JumpToMarkerTestDetail {

constexpr int kRate = 8000;
constexpr int kFrames = 600 * kRate; // ten minutes: 4 800 000 frames
constexpr int kHop = 100;
// Every case starts with 400 columns of 100 samples from frame 20000 and the cursor at 30000.
const FrameRange kStartRange(20000, 60000);
constexpr int kStartCursor = 30000;

bool writeTenMinutes(const QString& path)
{
    return EngineFakes::writeSineWav(path, kRate, kFrames, 196.0, 5000.0);
}

class JumpToMarker : public EngineFakes::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        const QString path = dir.filePath(QStringLiteral("ten-minutes.wav"));
        ASSERT_TRUE(writeTenMinutes(path));
        engine->initialize();
        session = engine->createFileSession(true, nullptr, nullptr);
        ASSERT_TRUE(session->openFile(path.toStdWString(), nullptr));
        ASSERT_EQ(engine->currentFileSession(), session);
        ASSERT_TRUE(engine->isWaiting());
        session->ensureFileDescriptionMarker();
        ASSERT_FALSE(session->fileMarkers().markers.empty());
        ASSERT_EQ(session->fileMarkers().markers.front().color, kMarkerCodeDescription);
        ASSERT_EQ(session->fileMarkers().markers.front().range, FrameRange(0, kFrames));
        reset();
    }

    FreqViewModelInput& input() { return session->viewData()->analysisInput; }
    Animation& animation() { return *session->viewData()->animation; }
    FrameRange shown() { return AppEngineImplementation::visibleRange(*session); }
    int cursor() { return session->viewData()->timeRange.cursorFrame; }
    const FileMarker& description() { return session->fileMarkers().markers.front(); }

    void reset()
    {
        animation().stop();
        impl().clearSelection(false);
        input().setWidth(400);
        input().setHopSize(kHop);
        input().setFileLength(kFrames);
        input().requestSampleRange(kStartRange);
        input().commitRequestedRange();
        input().synchronizeReticule();
        session->setCursor(kStartCursor);
        session->fileMarkers().currentId = 0;
        ASSERT_EQ(shown(), kStartRange);
    }

    // A marker of the session's file over [start, end) frames.
    FileMarker marker(int start, int end, std::int64_t id)
    {
        return FileMarker::withRawColor(FrameRange(start, end), session->fileId(), id, L"m", 0x00ff00, false);
    }

    // Lets the engine timer tick the glide until it ends (at most 3 s).
    bool finishGlide() { return EngineFakes::finishGlide(*session); }

    FileSession* session = nullptr;
};

} // namespace JumpToMarkerTestDetail

using namespace JumpToMarkerTestDetail;

TEST_F(JumpToMarker, TheFileDescriptionShowsItsFirstThirtySecondsWithTheMarginAfterThem)
{
    // 30 s are 240000 frames; the margin is 240000 / 80 = 3000 frames (0.375 s) on either side,
    // cut at 0 before the start. On a grid of 100-sample columns the range stays as it is.
    session->jumpToMarker(description(), true, false, false);
    EXPECT_EQ(shown(), FrameRange(0, 243000));
    EXPECT_DOUBLE_EQ(shown().end * session->frameDuration(), 30.375);
    EXPECT_EQ(cursor(), 0);
    EXPECT_EQ(session->fileMarkers().currentId, description().id);
    EXPECT_TRUE(session->selection().isEmpty());

    // A description of a file shorter than 30 s is shown whole, with its margin.
    reset();
    FileMarker shortDescription = description();
    shortDescription.range = FrameRange(0, 80000);
    session->jumpToMarker(shortDescription, true, false, false);
    EXPECT_EQ(shown(), FrameRange(0, 81000));
}

TEST_F(JumpToMarker, ViewMovesOnlyAsFarAsTheMarkerNeeds)
{
    struct Case
    {
        const char* name;
        FrameRange marker;
        bool zoom;
        FrameRange range;
    };
    const Case cases[] = {
        // Centre 204000 of the marker becomes the centre of the 40000-frame view.
        {"a marker right of the view is centred", {200000, 208000}, false, {184000, 224000}},
        {"a marker left of the view is centred", {10000, 12000}, false, {0, 40000}},
        {"a marker partly in view is centred", {58000, 62000}, false, {40000, 80000}},
        {"a marker inside the view leaves it alone", {30000, 34000}, false, kStartRange},
        {"a marker filling the view exactly stays", {20000, 60000}, false, kStartRange},
        {"a marker longer than the view starts it", {100000, 180000}, false, {100000, 140000}},
        {"a point is centred even in view", {50000, 50000}, false, {30000, 70000}},
        {"a point near the start stops at frame 0", {3000, 3000}, false, {0, 40000}},
        // Margin 8000 / 80 = 100 frames on either side.
        {"zoom shows the marker with its margin", {100000, 108000}, true, {99900, 108100}},
        // [29950, 34050) lands on the grid of 100-sample columns from the nearest column start.
        {"zoom to a marker in view still zooms, on the grid", {30000, 34000}, true, {30000, 34100}},
    };
    std::int64_t id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        session->jumpToMarker(marker(c.marker.start, c.marker.end, ++id), c.zoom, false, false);
        EXPECT_FALSE(animation().isRunning());
        EXPECT_EQ(shown(), c.range);
        EXPECT_EQ(cursor(), c.marker.start);
        EXPECT_EQ(session->fileMarkers().currentId, id);
        EXPECT_TRUE(session->selection().isEmpty());
    }
}

TEST_F(JumpToMarker, ZoomLandsOnTheAnalysisGrid)
{
    // A margin of 1001 / 80 = 13 frames gives [99987, 101014): the views show whole columns of
    // the grid (starts on multiples of the hop), covering the marker.
    session->jumpToMarker(marker(100000, 101001, 7), true, false, false);
    const FrameRange r = shown();
    EXPECT_EQ(r.start % input().hopSize, 0);
    EXPECT_EQ(r.length() % input().hopSize, 0);
    EXPECT_LE(r.start, 100000);
    EXPECT_GE(r.end, 100900);
    EXPECT_EQ(cursor(), 100000);
}

TEST_F(JumpToMarker, SelectRangeSelectsTheMarkerButNotAPoint)
{
    session->jumpToMarker(marker(200000, 208000, 11), false, true, false);
    EXPECT_EQ(session->selection(), FrameRange(200000, 208000));
    EXPECT_EQ(session->viewData()->timeRange.markerPair, FrameRange(200000, 208000));
    EXPECT_EQ(cursor(), 200000);

    reset();
    session->jumpToMarker(marker(90000, 90000, 12), false, true, false);
    EXPECT_TRUE(session->selection().isEmpty());
    EXPECT_EQ(cursor(), 90000);
}

TEST_F(JumpToMarker, AnimatedJumpGlidesAndEndsOnTheTargetWithTheCursorOnTheMarker)
{
    session->jumpToMarker(marker(400000, 408000, 21), true, true, true);
    ASSERT_TRUE(animation().isRunning());
    // The selection is there at once; the views have not moved yet.
    EXPECT_EQ(session->selection(), FrameRange(400000, 408000));
    EXPECT_EQ(shown(), kStartRange);
    EXPECT_EQ(animation().targetStart(), 399900);
    EXPECT_EQ(animation().targetLength(), 8200);

    // A step part of the way: the range lies between where it was and where it goes.
    QThread::msleep(200);
    ASSERT_TRUE(animation().tick());
    const FrameRange between = shown();
    EXPECT_GT(between.start, kStartRange.start);
    EXPECT_LT(between.start, 399900);
    EXPECT_NE(cursor(), 400000);

    ASSERT_TRUE(finishGlide());
    EXPECT_EQ(shown(), FrameRange(399900, 408100));
    EXPECT_EQ(cursor(), 400000);
    EXPECT_EQ(session->selection(), FrameRange(400000, 408000));
}

TEST_F(JumpToMarker, EngineJumpsToTheActiveMarkerZoomedSelectedAndGliding)
{
    // Without an active marker nothing moves.
    ASSERT_EQ(session->fileMarkers().currentId, 0);
    engine->jumpToActiveMarker();
    EXPECT_FALSE(animation().isRunning());
    EXPECT_EQ(shown(), kStartRange);
    EXPECT_EQ(cursor(), kStartCursor);
    EXPECT_TRUE(session->selection().isEmpty());

    // An active id that is no longer in the list is no active marker either.
    session->fileMarkers().currentId = 987654;
    engine->jumpToActiveMarker();
    EXPECT_FALSE(animation().isRunning());
    EXPECT_EQ(shown(), kStartRange);

    bool added = false;
    const std::int64_t id =
        session->fileMarkers().addMarker(50.0, 51.0, session->frameDuration(), L"take", kMarkerCodeAuto,
                                         session->fileId(), &added);
    ASSERT_TRUE(added);
    session->fileMarkers().currentId = id;
    engine->jumpToActiveMarker();
    ASSERT_TRUE(animation().isRunning());
    EXPECT_EQ(session->selection(), FrameRange(400000, 408000));
    ASSERT_TRUE(finishGlide());
    EXPECT_EQ(shown(), FrameRange(399900, 408100));
    EXPECT_EQ(cursor(), 400000);
    EXPECT_EQ(session->fileMarkers().currentId, id);
}

TEST_F(JumpToMarker, AWindowThatIsNotCurrentJumpsOnItsOwnModels)
{
    FileSession* other = engine->createFileSession(false, session, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(engine->currentFileSession(), session);
    FreqViewModelInput& otherInput = other->viewData()->analysisInput;
    otherInput.setWidth(400);
    otherInput.setHopSize(kHop);
    otherInput.setFileLength(kFrames);
    otherInput.requestSampleRange(kStartRange);
    otherInput.commitRequestedRange();
    other->setCursor(kStartCursor);

    other->jumpToMarker(marker(200000, 208000, 31), false, true, false);
    EXPECT_EQ(AppEngineImplementation::visibleRange(*other), FrameRange(184000, 224000));
    EXPECT_EQ(other->viewData()->timeRange.cursorFrame, 200000);
    EXPECT_EQ(other->selection(), FrameRange(200000, 208000));
    // The current window keeps its view, cursor and (empty) selection.
    EXPECT_EQ(shown(), kStartRange);
    EXPECT_EQ(cursor(), kStartCursor);
    EXPECT_TRUE(session->selection().isEmpty());

    other->jumpToMarker(marker(400000, 408000, 32), true, false, true);
    Animation& glide = *other->viewData()->animation;
    ASSERT_TRUE(glide.isRunning());
    EXPECT_FALSE(animation().isRunning());
    QElapsedTimer clock;
    clock.start();
    while (glide.isRunning() && clock.elapsed() < 3000) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    ASSERT_FALSE(glide.isRunning());
    EXPECT_EQ(AppEngineImplementation::visibleRange(*other), FrameRange(399900, 408100));
    EXPECT_EQ(other->viewData()->timeRange.cursorFrame, 400000);
    EXPECT_EQ(shown(), kStartRange);
    EXPECT_EQ(cursor(), kStartCursor);
}
