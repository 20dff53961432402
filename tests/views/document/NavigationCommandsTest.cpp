// The document's navigation commands through the command table on a real engine and window:
// rewind and forward by steps and pages glide the views there, rewind to start and forward to end
// jump, zoom to selection, zoom out fully, centre on the cursor and the selection commands act
// on the document's views.
#include "DocumentFixture.h"
#include "../../engine/control/facade/fakes/GlideWait.h"

#include "engine/control/facade/AppEngine.h"
#include "engine/control/session/Animation.h"
#include "engine/control/session/FileSessionViewData.h"
#include "options/CommandIds.h"
#include "views/commands/TQViewBase.h"

#include <sndfile.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <vector>

namespace NavigationCommandsTestDetail {

constexpr int kRate = 16000;
constexpr int kFrames = 8 * kRate;

bool writeTone(const QString& path)
{
    return DocumentTest::writeSineWav(path, kRate, kFrames, 262.0, 7000.0);
}

} // namespace NavigationCommandsTestDetail

using namespace NavigationCommandsTestDetail;

class NavigationCommandsTest : public DocumentTest::DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        const QString path = dir.filePath(QStringLiteral("tone.wav"));
        ASSERT_TRUE(writeTone(path));
        engine->initialize();
        openDocument(900, 600);
        session = view->session();
        ASSERT_TRUE(session->openFile(path.toStdWString(), nullptr));
        session->setLayoutRect(QRect(0, 0, 900, 600), false, true, 0);
        ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
        ASSERT_EQ(engine->currentFileSession(), session);
        ASSERT_NE(view->commandInterface(), nullptr);
    }

    FreqViewModelInput& input() { return session->viewData()->analysisInput; }
    FrameRange shown() { return AppEngine::visibleRange(*session); }
    bool run(const wchar_t* command) { return view->commandInterface()->execute(commandIndexOf(command)); }

    // Shows a quarter of the file from its first quarter on, nothing selected, cursor at 1 s.
    void showSecondQuarter()
    {
        engine->options().lockSelection2 = false;
        engine->clearSelection(false);
        const int hop = std::max(1, input().hopSize);
        const int columns = input().width > 0 ? input().width : 400;
        input().requestSampleRange(FrameRange(kFrames / 4 / hop * hop, kFrames / 4 / hop * hop + columns * hop));
        input().commitRequestedRange();
        input().synchronizeReticule();
        session->setCursor(kRate);
    }

    bool finishGlide() { return EngineFakes::finishGlide(*session); }

    FileSession* session = nullptr;
};

TEST_F(NavigationCommandsTest, RewindAndForwardCommandsMoveTheViewsByStepsAndPages)
{
    struct Case
    {
        const wchar_t* command;
        double units; // tenths of the shown range, before clamping to the file
    };
    const Case cases[] = {
        {L"ID_TOOLS_FORWARD", 1.0},
        {L"ID_TOOLS_REWIND", -1.0},
        {L"ID_TOOLS_FORWARD_PAGE", 9.5},
        {L"ID_TOOLS_REWIND_PAGE", -9.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromWCharArray(c.command).toStdString());
        showSecondQuarter();
        const FrameRange before = shown();
        const int hop = std::max(1, input().hopSize);
        const int columns = (before.end - before.start) / hop;
        ASSERT_GT(columns, 10);
        const int unit = std::max(1, int(std::lround(0.1 * columns)));
        const long wanted = before.start + std::lround(c.units * unit) * long(hop);
        const long last = std::max(0L, long(kFrames) - before.length());
        const long expected = std::clamp(wanted, 0L, last);
        ASSERT_TRUE(run(c.command));
        ASSERT_TRUE(finishGlide());
        const FrameRange after = shown();
        EXPECT_NEAR(after.start, expected, hop);
        EXPECT_EQ(after.length(), before.length());
        EXPECT_EQ(session->viewData()->timeRange.cursorFrame, kRate) << "scrolling leaves the cursor";
    }
}

TEST_F(NavigationCommandsTest, JumpsZoomsAndSelectionsActOnTheDocument)
{
    showSecondQuarter();
    const int width = shown().length();
    ASSERT_TRUE(run(L"ID_TOOLS_FORWARD_TO_END"));
    EXPECT_EQ(session->viewData()->timeRange.cursorFrame, kFrames);
    EXPECT_GE(shown().end, kFrames - input().hopSize);
    EXPECT_EQ(shown().length(), width);

    ASSERT_TRUE(run(L"ID_TOOLS_REWIND_TO_START"));
    EXPECT_EQ(session->viewData()->timeRange.cursorFrame, 0);
    EXPECT_EQ(shown().start, 0);

    // Zoom to a selection shows the selection (widened to the nearest width the display can
    // show, at most a few per cent) and freezes the views.
    engine->setSelection(FrameRange(2 * kRate, 3 * kRate), 0, 0, false);
    ASSERT_TRUE(run(L"ID_TOOLS_ZOOMTOSELECTION"));
    const int hop = std::max(1, input().hopSize);
    EXPECT_NEAR(shown().start, 2 * kRate, hop);
    EXPECT_GE(shown().end, 3 * kRate - hop);
    EXPECT_LE(shown().length(), kRate * 105 / 100);
    EXPECT_FALSE(input().reticuleState->isSynchronized());

    ASSERT_TRUE(run(L"ID_VIEW_ZOOMOUTFULLY"));
    EXPECT_EQ(shown().start, 0);
    EXPECT_GE(shown().end, kFrames - input().hopSize);
    EXPECT_EQ(session->viewData()->timeRange.range, FrameRange(0, kFrames));

    // Centre on the cursor: the cursor sits in the middle of the views.
    showSecondQuarter();
    session->setCursor(4 * kRate);
    ASSERT_TRUE(run(L"ID_TOOLS_CENTER_ON_RETICULE"));
    const FrameRange centred = shown();
    EXPECT_NEAR((centred.start + centred.end) / 2, 4 * kRate, 2 * input().hopSize);

    // The selection commands.
    ASSERT_TRUE(run(L"ID_EDIT_SELECT_ALL"));
    EXPECT_EQ(session->selection(), FrameRange(0, kFrames));
    ASSERT_TRUE(run(L"ID_TOOLS_CLEARSELECTION"));
    EXPECT_TRUE(session->selection().isEmpty());
    ASSERT_TRUE(run(L"ID_SELECTVISIBLERANGE"));
    EXPECT_EQ(session->selection(), FrameRange(std::max(0, shown().start), std::min(shown().end, kFrames)));
}

// Resetting the window layout brings the time zoom back to ten seconds around the cursor (kept
// within the file's start).
TEST_F(NavigationCommandsTest, ResettingTheLayoutShowsTenSecondsAroundTheCursor)
{
    engine->setSelection(FrameRange(3 * kRate, 4 * kRate), 0, 0, false);
    ASSERT_TRUE(run(L"ID_TOOLS_ZOOMTOSELECTION"));
    ASSERT_LT(shown().length(), 2 * kRate);
    session->setCursor(4 * kRate);
    ASSERT_TRUE(run(L"ID_VIEW_RESETWINDOWLAYOUT"));
    const FrameRange reset = shown();
    const int hop = std::max(1, input().hopSize);
    EXPECT_NEAR(reset.length(), 10 * kRate, 2 * hop);
    // Centred on the cursor at 4 s, the span would begin a second before the file: it starts at 0.
    EXPECT_NEAR(reset.start, 0, hop);
}
