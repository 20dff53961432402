// The document's marker commands and the panes' jump to a marker on a real engine and window:
// "Edit File Description" makes the file's first entry the active marker and tells the marker
// listeners to show it, and a jump through the panes' session interface moves the window's views,
// cursor and selection to the marker.
#include "DocumentFixture.h"

#include "engine/store/database/FileMarker.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/EngineListeners.h"
#include "engine/control/session/FileSessionViewData.h"
#include "options/CommandIds.h"
#include "render/DocumentHost.h"
#include "views/commands/TQViewBase.h"
#include "views/document/FileSessionViewAdapter.h"

#include <sndfile.h>

#include <cmath>
#include <utility>
#include <vector>

namespace MarkerJumpCommandsTestDetail {

// Both tests drive one real session holding an eight-second sine file, change it by a named
// command or a pane call, and read the outcome back from that session's markers, selection, cursor
// and shown range. State is captured before each action, because the same objects are updated in
// place. Nothing is drawn or compared as pixels.
constexpr int kVowelRate = 16000;
constexpr int kVowelFrames = 8 * kVowelRate;

bool writeVowel(const QString& path)
{
    return DocumentTest::writeSineWav(path, kVowelRate, kVowelFrames, 330.0, 6000.0);
}

class SelectionRecorder final : public FileMarkerListener
{
public:
    void onMarkerSelected(int64_t markerId, bool show) override { calls.emplace_back(markerId, show); }
    std::vector<std::pair<int64_t, bool>> calls;
};

} // namespace MarkerJumpCommandsTestDetail

using namespace MarkerJumpCommandsTestDetail;

class MarkerJumpCommandsTest : public DocumentTest::DocumentFixture
{
protected:
    // The order matters: the base fixture comes first, then the engine, the document, the file and
    // the layout rectangle, and the commit applies them to the views. A failed ASSERT here keeps
    // the test body from running, so the tests use the session and the command interface without
    // checking for null.
    void SetUp() override
    {
        DocumentFixture::SetUp();
        const QString path = dir.filePath(QStringLiteral("vowel.wav"));
        ASSERT_TRUE(writeVowel(path));
        engine->initialize();
        openDocument(900, 600);
        session = view->session();
        ASSERT_TRUE(session->openFile(path.toStdWString(), nullptr));
        session->setLayoutRect(QRect(0, 0, 900, 600), false, true, 0);
        ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
        ASSERT_EQ(engine->currentFileSession(), session);
        ASSERT_NE(view->commandInterface(), nullptr);
        session->ensureFileDescriptionMarker();
    }

    FrameRange shown() { return AppEngine::visibleRange(*session); }
    bool run(const wchar_t* command) { return view->commandInterface()->execute(commandIndexOf(command)); }

    FileSession* session = nullptr;
};

TEST_F(MarkerJumpCommandsTest, EditFileDescriptionMakesTheFirstEntryActiveAndShowsIt)
{
    // Registered before the marker is added, so the single call expected below also shows that
    // adding a marker reports no selection.
    SelectionRecorder listener;
    engine->addFileMarkerListener(&listener);
    FileMarkerData& markers = session->fileMarkers();
    markers.addMarker(2.0, 3.0, session->frameDuration(), L"vowel", kMarkerCodeAuto, session->fileId());
    ASSERT_GE(markers.markers.size(), 2u);
    const std::int64_t first = markers.markers.front().id;
    // Without this precondition the later check on currentId would pass even if the command did
    // nothing.
    ASSERT_NE(markers.currentId, first);

    ASSERT_TRUE(run(L"ID_MARKER_EDITFILEDESCRIPTION"));
    EXPECT_EQ(markers.currentId, first);
    EXPECT_TRUE(markers.markers.front().selected);
    EXPECT_FALSE(markers.markers.back().selected);
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls.front(), std::make_pair(first, true));
    // The listener lives on this stack frame while the engine belongs to the fixture, so it is
    // unregistered before it goes out of scope.
    engine->removeFileMarkerListener(&listener);
}

TEST_F(MarkerJumpCommandsTest, ThePanesJumpThroughTheirSessionInterface)
{
    render::FileSession* panes = view->viewSession();
    ASSERT_NE(panes, nullptr);
    engine->clearSelection(false);
    const FrameRange before = shown();
    ASSERT_FALSE(before.isEmpty());
    // A marker well after the shown range, shorter than it.
    const int length = std::max(200, before.length() / 4);
    // The first bound keeps the marker's end within the file's 128000 frames. A shown range of 0
    // to 40000 gives length 10000 and start min(118000, 80000) = 80000, so the marker covers 80000
    // to 90000.
    const int start = std::min(kVowelFrames - length, before.end + before.length());
    const FileMarker marker = FileMarker::withRawColor(FrameRange(start, start + length), session->fileId(), 77,
                                                       L"m", 0x00ff00, false);
    panes->jumpToMarker(marker, false, true, false);
    // The test never adds this marker to the session's list, yet its id still becomes the current
    // one.
    EXPECT_EQ(session->fileMarkers().currentId, 77);
    EXPECT_EQ(session->selection(), marker.range);
    EXPECT_EQ(session->viewData()->timeRange.cursorFrame, start);
    const FrameRange after = shown();
    EXPECT_EQ(after.length(), before.length()) << "without zoom the width stays";
    EXPECT_LE(after.start, start);
    EXPECT_GE(after.end, start + length);
}
