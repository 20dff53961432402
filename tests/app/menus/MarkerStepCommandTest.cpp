// The main window's marker stepping commands over a real engine: "Jump to next/previous marker"
// brings the marker after or before the cursor into view at the view's width, "Zoom to
// next/previous marker" zooms to it and selects it; past the last marker nothing moves.
#include "../core/AppTestSupport.h"
#include "../../engine/control/facade/fakes/GlideWait.h"

#include "engine/store/database/FileMarker.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/session/Animation.h"
#include "engine/control/session/FileSessionViewData.h"
#include "options/CommandIds.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace MarkerStepCommandTestDetail {

bool stepGlideDone(FileSession& session)
{
    return EngineFakes::finishGlide(session);
}

} // namespace MarkerStepCommandTestDetail

using MarkerStepCommand = AppTest::WindowFixture;

TEST_F(MarkerStepCommand, CommandsStepThroughTheMarkersOfTheActiveDocument)
{
    const QString file = path(QStringLiteral("take.wav"));
    ASSERT_TRUE(AppTest::writeWav(file)); // 8000 frames at 16 kHz
    ASSERT_TRUE(window->openFile(file, 1, 1));
    FileSession* session = engine->currentFileSession();
    ASSERT_NE(session, nullptr);
    window->connectActions();

    // Three markers: frames 1600-1920, 4000-4800 and 6400-7200.
    FileMarkerData& list = session->fileMarkers();
    list.clear();
    const double marks[3][2] = {{0.1, 0.12}, {0.25, 0.3}, {0.4, 0.45}};
    const FrameRange ranges[3] = {FrameRange(1600, 1920), FrameRange(4000, 4800), FrameRange(6400, 7200)};
    std::int64_t ids[3] = {};
    for (int i = 0; i < 3; ++i) {
        ids[i] = list.addMarker(marks[i][0], marks[i][1], session->frameDuration(), L"m", kMarkerCodeAuto, session->fileId());
        ASSERT_EQ(list.findMarker(ids[i])->range, ranges[i]);
    }
    list.deselectAll();
    list.currentId = 0;

    // 100 columns of 10 samples from frame 0, the cursor at 500, nothing selected.
    FreqViewModelInput& input = session->viewData()->analysisInput;
    engine->clearSelection(false);
    input.setWidth(100);
    input.setHopSize(10);
    input.setFileLength(8000);
    input.requestSampleRange(FrameRange(0, 1000));
    input.commitRequestedRange();
    session->setCursor(500);

    struct Step
    {
        const wchar_t* command;
        int marker; // the current marker afterwards
        bool zoomed;
    };
    const Step steps[] = {
        {L"ID_MARKER_NEXT", 0, false},
        {L"ID_MARKER_NEXT", 1, false},
        {L"ID_MARKERS_ZOOMTONEXTMARKER", 2, true},
        {L"ID_MARKERS_ZOOMTONEXTMARKER", 2, true}, // past the last: nothing moves
        {L"ID_MARKERS_ZOOMTOPREVIOUSMARKER", 1, true},
        {L"ID_MARKER_PREVIOUS", 0, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(QString::fromWCharArray(step.command).toStdString() + " to " + std::to_string(step.marker));
        QAction* action = window->actionById(commandIndexOf(step.command));
        ASSERT_NE(action, nullptr);
        const int widthBefore = AppEngine::visibleRange(*session).length();
        action->trigger();
        ASSERT_TRUE(MarkerStepCommandTestDetail::stepGlideDone(*session));
        EXPECT_EQ(list.currentId, ids[step.marker]);
        EXPECT_EQ(session->viewData()->timeRange.cursorFrame, ranges[step.marker].start);
        const FrameRange shown = AppEngine::visibleRange(*session);
        EXPECT_TRUE(shown.contains(ranges[step.marker])) << shown.start << " " << shown.end;
        if (step.zoomed) {
            // Zoomed to the marker with its margin of an eightieth, on a grid of 10 frames.
            EXPECT_EQ(session->selection(), ranges[step.marker]);
            EXPECT_LE(shown.length(), ranges[step.marker].length() + 2 * (ranges[step.marker].length() / 80 + 10));
        } else {
            EXPECT_EQ(shown.length(), widthBefore);
        }
    }
}
