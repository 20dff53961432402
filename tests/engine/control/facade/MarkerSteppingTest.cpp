// Stepping through the markers of the active window on a generated recording with three markers:
// from the cursor to the marker after or before it, one marker per step, nothing past the ends;
// with zoom the view fits the marker and selects it; while a glide runs the step counts from
// where the glide ends.
#include "fakes/EngineFixture.h"
#include "fakes/GlideWait.h"

#include "engine/store/database/FileMarker.h"
#include "engine/control/session/Animation.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionViewData.h"

#include <sndfile.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace MarkerSteppingTestDetail {

constexpr int kSteppingRate = 16000;
constexpr int kSteppingFrames = 10 * kSteppingRate; // 160000
const FrameRange kSteppingView(20000, 60000);
constexpr int kSteppingCursor = 30000;
// The three markers, in frames: 1.0-1.5 s, 3.0-3.2 s and 6.0-7.0 s.
const FrameRange kSteppingMarks[3] = {FrameRange(16000, 24000), FrameRange(48000, 51200), FrameRange(96000, 112000)};

bool writeSteppingTone(const QString& path)
{
    return EngineFakes::writeSineWav(path, kSteppingRate, kSteppingFrames, 330.0, 5000.0);
}

class MarkerStepping : public EngineFakes::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        const QString path = dir.filePath(QStringLiteral("three.wav"));
        ASSERT_TRUE(writeSteppingTone(path));
        engine->initialize();
        session = engine->createFileSession(true, nullptr, nullptr);
        ASSERT_TRUE(session->openFile(path.toStdWString(), nullptr));
        ASSERT_EQ(engine->currentFileSession(), session);

        FileMarkerData& list = session->fileMarkers();
        list.clear();
        const double spf = session->frameDuration();
        const double seconds[3][2] = {{1.0, 1.5}, {3.0, 3.2}, {6.0, 7.0}};
        for (int i = 0; i < 3; ++i) {
            ids[i] = list.addMarker(seconds[i][0], seconds[i][1], spf, L"m" + std::to_wstring(i), kMarkerCodeAuto,
                                    session->fileId());
            ASSERT_EQ(list.findMarker(ids[i])->range, kSteppingMarks[i]);
        }
        list.deselectAll();
        list.currentId = 0;

        impl().clearSelection(false);
        input().setWidth(400);
        input().setHopSize(100);
        input().setFileLength(kSteppingFrames);
        input().requestSampleRange(kSteppingView);
        input().commitRequestedRange();
        session->setCursor(kSteppingCursor);
        ASSERT_EQ(shown(), kSteppingView);
    }

    FreqViewModelInput& input() { return session->viewData()->analysisInput; }
    Animation& animation() { return *session->viewData()->animation; }
    FrameRange shown() { return AppEngineImplementation::visibleRange(*session); }
    // Index of the current marker among the three, -1 for none.
    int currentIndex()
    {
        const std::int64_t id = session->fileMarkers().currentId;
        for (int i = 0; i < 3; ++i)
            if (ids[i] == id)
                return i;
        return -1;
    }

    bool finishGlide() { return EngineFakes::finishGlide(*session); }

    FileSession* session = nullptr;
    std::int64_t ids[3] = {0, 0, 0};
};

} // namespace MarkerSteppingTestDetail

using namespace MarkerSteppingTestDetail;

TEST_F(MarkerStepping, StepsOneMarkerAtATimeAndStopsAtTheEnds)
{
    // Each step: 'n' next, 'p' previous; then the current marker and the cursor after the glide.
    struct Step
    {
        char direction;
        int marker;
        int cursor;
    };
    struct Case
    {
        const char* name;
        int startCursor;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"next from the cursor, then on, then past the last",
         kSteppingCursor,
         {{'n', 1, 48000}, {'n', 2, 96000}, {'n', 2, 96000}}},
        {"previous from the cursor, then before the first",
         kSteppingCursor,
         {{'p', 0, 16000}, {'p', 0, 16000}}},
        {"previous from the end, back through all",
         150000,
         {{'p', 2, 96000}, {'p', 1, 48000}, {'p', 0, 16000}}},
        {"back and forth", 60000, {{'n', 2, 96000}, {'p', 1, 48000}, {'p', 0, 16000}, {'n', 1, 48000}}},
        {"next from a marker's start goes to the one after it", 48000, {{'n', 2, 96000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session->fileMarkers().currentId = 0;
        session->setCursor(c.startCursor);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.direction);
            if (step.direction == 'n')
                engine->goToNextMarker(false);
            else
                engine->goToPreviousMarker(false);
            ASSERT_TRUE(finishGlide());
            EXPECT_EQ(currentIndex(), step.marker);
            EXPECT_EQ(session->cursor(), step.cursor);
            // Without zoom the view keeps its width, shows the marker and selects nothing.
            EXPECT_EQ(shown().length(), kSteppingView.length());
            EXPECT_TRUE(shown().contains(kSteppingMarks[step.marker]));
            EXPECT_TRUE(session->selection().isEmpty());
            // Exactly the current marker is selected in the list.
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(session->fileMarkers().findMarker(ids[i])->selected, i == step.marker) << i;
        }
    }
}

TEST_F(MarkerStepping, NothingHappensWithoutAMarkerInThatDirection)
{
    // Past the last marker with nothing current, and before the first with nothing current.
    struct Case
    {
        const char* name;
        int cursor;
        bool next;
    };
    const Case cases[] = {{"next after the last", 120000, true}, {"previous before the first", 1000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session->setCursor(c.cursor);
        c.next ? engine->goToNextMarker(true) : engine->goToPreviousMarker(true);
        EXPECT_FALSE(animation().isRunning());
        EXPECT_EQ(session->fileMarkers().currentId, 0);
        EXPECT_EQ(session->cursor(), c.cursor);
        EXPECT_EQ(shown(), kSteppingView);
        EXPECT_TRUE(session->selection().isEmpty());
    }

    // Past the last with the last one current: it stays current and selected.
    session->setCursor(96000);
    session->fileMarkers().selectOnly(ids[2]);
    session->fileMarkers().currentId = ids[2];
    engine->goToNextMarker(false);
    EXPECT_FALSE(animation().isRunning());
    EXPECT_EQ(currentIndex(), 2);
    EXPECT_TRUE(session->fileMarkers().findMarker(ids[2])->selected);
    EXPECT_EQ(shown(), kSteppingView);
}

TEST_F(MarkerStepping, WithZoomTheViewFitsTheMarkerAndSelectsIt)
{
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        engine->goToNextMarker(true);
        EXPECT_TRUE(animation().isRunning());
        // The selection is set at once; the views glide.
        EXPECT_EQ(session->selection(), kSteppingMarks[i + 1]);
        ASSERT_TRUE(finishGlide());
        EXPECT_EQ(currentIndex(), i + 1);
        EXPECT_EQ(session->cursor(), kSteppingMarks[i + 1].start);
        const FrameRange v = shown();
        EXPECT_TRUE(v.contains(kSteppingMarks[i + 1])) << v.start << " " << v.end;
        // A margin of an eightieth of the marker on either side, up to a column of the grid each.
        const int slack = kSteppingMarks[i + 1].length() / 80 + 100;
        EXPECT_LE(v.length(), kSteppingMarks[i + 1].length() + 2 * slack) << v.start << " " << v.end;
    }
    engine->goToPreviousMarker(true);
    ASSERT_TRUE(finishGlide());
    EXPECT_EQ(currentIndex(), 1);
    EXPECT_EQ(session->selection(), kSteppingMarks[1]);
    EXPECT_TRUE(shown().contains(kSteppingMarks[1]));
    EXPECT_LE(shown().length(), kSteppingMarks[1].length() + 2 * (kSteppingMarks[1].length() / 80 + 100));
}

TEST_F(MarkerStepping, DuringAGlideTheStepCountsFromWhereTheGlideEnds)
{
    engine->goToNextMarker(false);
    ASSERT_TRUE(animation().isRunning());
    ASSERT_EQ(animation().targetCursor(), kSteppingMarks[1].start);
    // Let part of the glide run: the cursor is on its way, not yet at the marker.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 150) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    ASSERT_TRUE(animation().isRunning());
    ASSERT_LT(session->cursor(), kSteppingMarks[1].start);

    // From the glide's end (48000) the next marker is the third, and from there the previous
    // one is the second again, while the views are still gliding.
    engine->goToNextMarker(false);
    EXPECT_EQ(currentIndex(), 2);
    EXPECT_EQ(animation().targetCursor(), kSteppingMarks[2].start);
    engine->goToPreviousMarker(false);
    EXPECT_EQ(currentIndex(), 1);
    ASSERT_TRUE(finishGlide());
    EXPECT_EQ(session->cursor(), kSteppingMarks[1].start);
}

TEST_F(MarkerStepping, WithoutAnActiveWindowNothingMoves)
{
    impl().disableFileSessions();
    ASSERT_FALSE(engine->hasActiveFileSession());
    engine->goToNextMarker(true);
    engine->goToPreviousMarker(false);
    EXPECT_FALSE(animation().isRunning());
    EXPECT_EQ(session->fileMarkers().currentId, 0);
    EXPECT_EQ(session->cursor(), kSteppingCursor);
}
