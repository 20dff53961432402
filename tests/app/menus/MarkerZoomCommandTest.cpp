// "Zoom to current marker" and the marker panel's jump on the main window over a real engine: the
// active recording glides to its current marker, zoomed to it and selected; without a current
// marker nothing moves; the marker panel's jump moves the recording's views and cursor.
#include "../core/AppTestSupport.h"
#include "../../engine/control/facade/fakes/GlideWait.h"

#include "engine/store/database/FileMarker.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/session/Animation.h"
#include "engine/control/session/FileSessionViewData.h"
#include "app/window/EngineMarkerPanelHost.h"
#include "options/CommandIds.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace MarkerZoomCommandTestDetail {

bool finishGlide(FileSession& session)
{
    return EngineFakes::finishGlide(session);
}

// 100 columns of 10 samples from frame 0, the cursor at 500, nothing selected.
void showStart(AppEngine& engine, FileSession& session)
{
    FreqViewModelInput& input = session.viewData()->analysisInput;
    engine.clearSelection(false);
    input.setWidth(100);
    input.setHopSize(10);
    input.setFileLength(8000);
    input.requestSampleRange(FrameRange(0, 1000));
    input.commitRequestedRange();
    session.setCursor(500);
}

} // namespace MarkerZoomCommandTestDetail

using namespace MarkerZoomCommandTestDetail;
using MarkerZoomCommand = AppTest::WindowFixture;

TEST_F(MarkerZoomCommand, GlidesToTheCurrentMarkerZoomedAndSelected)
{
    const QString file = path(QStringLiteral("take.wav"));
    ASSERT_TRUE(AppTest::writeWav(file)); // 8000 frames at 16 kHz
    ASSERT_TRUE(window->openFile(file, 1, 1));
    FileSession* session = engine->currentFileSession();
    ASSERT_NE(session, nullptr);
    window->connectActions();
    QAction* zoom = window->actionById(commandIndexOf(L"ID_MARKERS_ZOOMTOCURRENTMARKER"));
    ASSERT_NE(zoom, nullptr);
    showStart(*engine, *session);

    // No current marker: nothing moves.
    session->fileMarkers().currentId = 0;
    zoom->trigger();
    EXPECT_FALSE(session->viewData()->animation->isRunning());
    EXPECT_EQ(AppEngine::visibleRange(*session), FrameRange(0, 1000));
    EXPECT_EQ(session->viewData()->timeRange.cursorFrame, 500);

    // 0.3 s to 0.35 s: frames 4800 to 5600, with a margin of 10 frames on either side.
    const std::int64_t id =
        session->fileMarkers().addMarker(0.3, 0.35, session->frameDuration(), L"vowel", kMarkerCodeAuto, session->fileId());
    ASSERT_EQ(session->fileMarkers().currentId, id);
    const FrameRange marked = session->fileMarkers().findMarker(id)->range;
    ASSERT_EQ(marked, FrameRange(4800, 5600));
    zoom->trigger();
    EXPECT_TRUE(session->viewData()->animation->isRunning());
    EXPECT_EQ(session->selection(), marked);
    ASSERT_TRUE(finishGlide(*session));
    EXPECT_EQ(AppEngine::visibleRange(*session), FrameRange(4790, 5610));
    EXPECT_EQ(session->viewData()->timeRange.cursorFrame, 4800);
}

TEST_F(MarkerZoomCommand, TheMarkerPanelJumpMovesTheRecording)
{
    const QString file = path(QStringLiteral("take.wav"));
    ASSERT_TRUE(AppTest::writeWav(file));
    ASSERT_TRUE(window->openFile(file, 1, 1));
    FileSession* session = engine->currentFileSession();
    ASSERT_NE(session, nullptr);
    showStart(*engine, *session);
    EngineMarkerPanelHost host(window.get());
    MarkerPanelSession* panel = host.currentFileSession();
    ASSERT_NE(panel, nullptr);

    const FileMarker marker =
        FileMarker::withRawColor(FrameRange(6000, 6400), session->fileId(), 5, L"m", 0x00ff00, false);
    panel->jumpToMarker(marker, false, true, false);
    EXPECT_FALSE(session->viewData()->animation->isRunning());
    EXPECT_EQ(session->fileMarkers().currentId, 5);
    EXPECT_EQ(session->selection(), FrameRange(6000, 6400));
    EXPECT_EQ(session->viewData()->timeRange.cursorFrame, 6000);
    // The 1000-frame view is centred on the marker's centre 6200.
    EXPECT_EQ(AppEngine::visibleRange(*session), FrameRange(5700, 6700));
}
