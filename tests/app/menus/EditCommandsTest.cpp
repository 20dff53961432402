// The editing commands the main window carries out on the active recording.
#include "../core/AppTestSupport.h"
#include "engine/control/commands/CommandHistory.h"
#include "engine/store/storage/FileManager.h"

using EditCommands = AppTest::WindowFixture;

TEST_F(EditCommands, ClearDeletesTheSelectionAndClearAllTheWholeRecordingEachOneUndoableStep)
{
    const QString file = path(QStringLiteral("take.wav"));
    ASSERT_TRUE(AppTest::writeWav(file)); // 8000 frames
    ASSERT_TRUE(window->openFile(file, 1, 1));
    FileSession* session = engine->currentFileSession();
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(session->fileManager()->frameCount(), 8000);

    // The end frame is not part of the range, so 1000 to 3000 removes 2000 frames and leaves 8000
    // - 2000 = 6000.
    session->setSelection(FrameRange(1000, 3000));
    window->OnEditClear();
    EXPECT_EQ(session->fileManager()->frameCount(), 6000);

    window->OnEditClearAll();
    EXPECT_EQ(session->fileManager()->frameCount(), 0);
    window->OnEditClearAll(); // nothing left: no command
    ASSERT_NE(session->commandHistory(), nullptr);
    // The undos run backwards through the two real edits: 0 to 6000, then 6000 to 8000. Had the
    // repeated clear on the empty recording added a step of its own, the first undo would take
    // back that step and the count would stay at 0.
    session->commandHistory()->undo();
    EXPECT_EQ(session->fileManager()->frameCount(), 6000);
    session->commandHistory()->undo();
    EXPECT_EQ(session->fileManager()->frameCount(), 8000);
}

TEST_F(EditCommands, WithoutARecordingTheEditingCommandsDoNothing)
{
    ASSERT_EQ(engine->fileSessionCount(), 0);
    // The calls go straight to the handlers, past any disabled menu entry, so each handler has to
    // cope with a missing session by itself.
    window->OnEditClear();
    window->OnEditClearAll();
    window->OnEditPaste();
    EXPECT_EQ(engine->fileSessionCount(), 0);
}
