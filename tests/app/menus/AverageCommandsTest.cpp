// The commands on the long-term average spectrum of the active recording's selection.
#include "../core/AppTestSupport.h"
#include "engine/signal/ltas/LTASManager.h"
#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/CommandIds.h"

#include <QAction>

using AverageCommands = AppTest::WindowFixture;

// The two option flags are cleared first, so the values checked later can only have come from the
// commands. The test then follows one range, 1000 to 5000, as it is asked for, withdrawn, asked
// for again through sync and withdrawn again.
TEST_F(AverageCommands, SetResetAndSyncTheAverageOfTheSelection)
{
    Options::BrisantoGraphOptions& options = engine->options();
    options.syncLTASwithSelection = false;
    options.analyzerDisplayType().displayAverageSpectrum = false;
    const QString file = path(QStringLiteral("take.wav"));
    ASSERT_TRUE(AppTest::writeWav(file)); // 8000 frames
    ASSERT_TRUE(window->openFile(file, 1, 1));
    FileSession* session = engine->currentFileSession();
    ASSERT_NE(session, nullptr);
    const FrameRange selected(1000, 5000);
    session->setSelection(selected);

    // Set: the selection's average is asked for and the spectrum shows averages.
    window->OnMarkerSetLtas();
    EXPECT_EQ(session->ltasRange(), selected);
    EXPECT_TRUE(options.analyzerDisplayType().displayAverageSpectrum);
    QAction* set = window->actionById(commandIndexOf(L"ID_MARKER_SET_LTAS"));
    ASSERT_NE(set, nullptr);
    // Clearing the selection leaves the requested range in place, so Set is still enabled here.
    // After the reset, with the selection still empty and no range left, the same update disables
    // it.
    session->setSelection(FrameRange(0, 0));
    window->OnUpdateMarkerSetLtas(set);
    EXPECT_TRUE(set->isEnabled()) << "an empty selection with an average still enables Set";

    // Reset withdraws it.
    window->OnMarkerResetLtas();
    EXPECT_TRUE(session->ltasRange().isEmpty());
    window->OnUpdateMarkerSetLtas(set);
    EXPECT_FALSE(set->isEnabled());

    // Sync on asks for the current selection's average, sync off withdraws it.
    session->setSelection(selected);
    window->OnMarkerSyncLtas();
    EXPECT_TRUE(options.syncLTASwithSelection);
    EXPECT_EQ(session->ltasRange(), selected);
    window->OnMarkerSyncLtas();
    EXPECT_FALSE(options.syncLTASwithSelection);
    EXPECT_TRUE(session->ltasRange().isEmpty());
    // The requests above may have left work in the manager, so it is stopped before the fixture is
    // torn down.
    engine->ltasManager().stopAndWait(true);
}

TEST_F(AverageCommands, WithoutARecordingOnlyTheSyncOptionChanges)
{
    Options::BrisantoGraphOptions& options = engine->options();
    options.syncLTASwithSelection = false;
    ASSERT_EQ(engine->fileSessionCount(), 0);
    // With no session there is no selection to read and no range to store. Sync still flips its
    // option, because that belongs to the engine and not to a recording, but it must not queue a
    // job.
    window->OnMarkerSetLtas();
    window->OnMarkerResetLtas();
    window->OnMarkerSyncLtas();
    EXPECT_TRUE(options.syncLTASwithSelection);
    EXPECT_EQ(engine->fileSessionCount(), 0);
    EXPECT_EQ(engine->ltasManager().jobCount(), 0);
}
