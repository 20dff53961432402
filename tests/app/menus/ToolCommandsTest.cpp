// The main window's own marker, slider, vowel-chart and help commands over a real engine and
// marker database: removing the entries of files that are gone (listed, then only after Yes), the
// marker list's search, ticking and unticking every marker's average, selecting every slider, the
// piano's slider switch, resetting the voice and clearing the resonance path, and the commands
// without a window or page that stay disabled.
#include "../core/AppTestSupport.h"

#include "app/window/EngineMarkerPanelHost.h"
#include "app/window/WindowDocks.h"
#include "dialogs/markers/MarkerView.h"
#include "engine/store/database/FileMarker.h"
#include "engine/control/facade/EngineListeners.h"
#include "engine/signal/ltas/LTASManager.h"
#include "engine/control/session/FileSession.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/CommandIds.h"
#include "options/ResonanceNode.h"
#include "options/SliderData.h"
#include "options/ToneGeneratorOptions.h"
#include "widgets/SearchBoxEdit.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QMutexLocker>
#include <QPushButton>
#include <QTest>

namespace ToolCommandsTestDetail {

// The tests press commands through their QAction, as a menu would, and then compare the database,
// the session or the options with what was there before. The helpers return 0 or a count instead
// of asserting, so each test decides what stops it.
class ToolCommandsFixture : public AppTest::WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // Without this the actions have no handlers to reach, and trigger() would change nothing.
        window->connectActions();
    }

    QAction* action(const wchar_t* identifier) { return window->actionById(commandIndexOf(identifier)); }

    // A file entry with one marker in the database; its id.
    std::int64_t storeFileWithMarker(const QString& name)
    {
        // The file is really written to disk, because the stale-entry command tells entries apart
        // by whether their file exists. Any failure returns 0, which callers rule out by asserting
        // an id above 0.
        const QString file = path(name);
        if (!AppTest::writeWav(file))
            return 0;
        std::int64_t id = db->registerFile(file.toStdWString(), file.toStdString(), 16000, 8000, nullptr, false, false);
        FileMarkerData markers;
        // The marker exists only in memory here; updateFileInfo() below puts it into the database.
        // Its frame length of 1/16000 s matches the rate given to both database calls.
        markers.addMarker(0.1, 0.2, 1.0 / 16000, L"vowel a", kMarkerCodeAuto, id);
        if (!db->updateFileInfo(id, file.toStdWString(), 16000, 8000, std::wstring(), markers))
            return 0;
        // Closed, as a file opened in an earlier run.
        db->deactivateFile(id);
        return id;
    }

    int storedMarkers(std::int64_t fileId)
    {
        // Reads into a new object each time, so the count comes from the database and not from
        // markers that the panel or a session holds.
        FileMarkerData markers;
        return db->getFileMarkers(fileId, markers);
    }

    EngineMarkerPanelHost& host() { return *window->docks()->markerHost(); }
};

} // namespace ToolCommandsTestDetail

using ToolCommands = ToolCommandsTestDetail::ToolCommandsFixture;

TEST_F(ToolCommands, RemovingStaleEntriesListsTheMissingFilesAndDeletesOnlyAfterYes)
{
    const std::int64_t kept = storeFileWithMarker(QStringLiteral("kept.wav"));
    const std::int64_t gone = storeFileWithMarker(QStringLiteral("gone.wav"));
    ASSERT_GT(kept, 0);
    ASSERT_GT(gone, 0);

    // Nothing missing yet.
    host().saveMarkers(std::wstring(), 0);
    // With both files present the command only informs; it neither lists anything nor asks.
    action(L"ID_MARKERS_REMOVE_MISSING_FILES")->trigger();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, QStringLiteral("information"));
    EXPECT_EQ(prompts.shown[0].title, QStringLiteral("Remove Stale Entries"));
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("No missing files found."));

    // The counts are taken from the database instead of assumed, so the checks below compare
    // before with after.
    const int keptCount = storedMarkers(kept);
    const int goneCount = storedMarkers(gone);
    // Needed for the check after Yes: a count of 0 proves a deletion only if there was something
    // to delete.
    ASSERT_GT(goneCount, 0);
    // Only the file goes; its database entry stays behind and so becomes stale.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("gone.wav"))));
    host().saveMarkers(std::wstring(), 0);
    // No has to come first: after Yes the entry is gone, and a second round would have nothing to
    // list.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        // Cleared for each round, otherwise the second would also count the dialog of the first.
        prompts.shown.clear();
        QStringList listed;
        prompts.answerDialog = [&](QDialog& dialog) {
            auto* list = dialog.findChild<QListWidget*>();
            // If the dialog has no list, the loop is passed over, listed stays empty and the
            // comparison below reports it.
            for (int i = 0; list && i < list->count(); ++i)
                listed << list->item(i)->text();
            return int(yes ? QDialog::Accepted : QDialog::Rejected);
        };
        action(L"ID_MARKERS_REMOVE_MISSING_FILES")->trigger();
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].kind, QStringLiteral("dialog"));
        EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Remove Stale Entries"));
        EXPECT_EQ(listed, QStringList{path(QStringLiteral("gone.wav"))});
        // After No the count is still goneCount, after Yes it is 0; the kept file's markers stay
        // the same in both rounds.
        EXPECT_EQ(storedMarkers(gone), yes ? 0 : goneCount);
        EXPECT_EQ(storedMarkers(kept), keptCount);
    }
    std::wstring stored;
    // The entry itself is gone, not just its markers.
    EXPECT_FALSE(db->storedFilePath(gone, stored));
    EXPECT_TRUE(db->storedFilePath(kept, stored));
}

TEST_F(ToolCommands, TheListQuestionHasNoAsItsDefault)
{
    QString defaultButton;
    prompts.answerDialog = [&](QDialog& dialog) {
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->isDefault())
                defaultButton = button->text().remove(QLatin1Char('&'));
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(MainWindow::confirmWithList(window.get(), QStringLiteral("T"), QStringLiteral("Sure?"),
                                            {QStringLiteral("a")}));
    EXPECT_EQ(defaultButton, QStringLiteral("No"));
    // Takes the handler away, so no Accepted comes from the test any more; the call below, with an
    // empty list, must then not count as consent.
    prompts.answerDialog = {};
    EXPECT_FALSE(MainWindow::confirmWithList(window.get(), QStringLiteral("T"), QStringLiteral("Sure?"), {}));
}

TEST_F(ToolCommands, EditCurrentAsksTheMarkerListenersToEditTheListsCurrentMarker)
{
    struct Selections : FileMarkerListener
    {
        void onMarkerSelected(int64_t markerId, bool edit) override { seen.emplace_back(markerId, edit); }
        std::vector<std::pair<int64_t, bool>> seen;
    } listener;
    // Registered before the file is opened, so the single entry expected below also shows that
    // opening it and adding a marker report no selection. It is removed again after the command,
    // as the listener is a local object.
    engine->addFileMarkerListener(&listener);
    const QString file = path(QStringLiteral("take.wav"));
    ASSERT_TRUE(AppTest::writeWav(file));
    ASSERT_TRUE(window->openFile(file, 1, 1));
    FileSession* session = engine->currentFileSession();
    const std::int64_t id = session->fileMarkers().addMarker(0.1, 0.2, session->frameDuration(), L"m",
                                                             kMarkerCodeAuto, session->fileId());
    // The two current markers are set apart on purpose: the session has none, the list has the new
    // one. A command that took the session's choice would report the wrong id or nothing.
    session->fileMarkers().currentId = 0;
    host().markerTemplates().currentId = id;
    action(L"ID_MARKER_EDITCURRENT")->trigger();
    engine->removeFileMarkerListener(&listener);
    // Exactly one call is allowed, and its second value must be true, which asks for editing and
    // not just selecting.
    EXPECT_EQ(listener.seen, (std::vector<std::pair<int64_t, bool>>{{id, true}}));
    EXPECT_EQ(session->fileMarkers().currentId, 0) << "the document's own choice stays";
}

TEST_F(ToolCommands, SearchFocusesTheMarkerListsSearchField)
{
    window->resize(1000, 700);
    window->show();
    // QApplication::focusWidget() gives null while no window of the program is active, so the
    // window has to be on the screen and activated before the command runs.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    MarkerView* panel = window->docks()->markerListPanel();
    ASSERT_NE(panel, nullptr);
    // A hidden widget cannot hold the keyboard focus, so the panel is shown first.
    panel->show();
    window->activateWindow();
    QApplication::processEvents();
    action(L"ID_MARKER_SEARCH")->trigger();
    // Gives pending focus events the chance to arrive before the focus is read.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), panel->searchField());
}

TEST_F(ToolCommands, SelectAllSelectsEverySliderOfTheActiveDocumentAndThePianoSwitchToggles)
{
    // Without a document nothing happens.
    action(L"ID_SLIDERS_SELECTALL")->trigger();

    const QString file = path(QStringLiteral("take.wav"));
    ASSERT_TRUE(AppTest::writeWav(file));
    ASSERT_TRUE(window->openFile(file, 1, 1));
    SliderData& sliders = engine->currentFileSession()->sliderData();
    sliders.activeSliders.assign(3, OvertoneSlider());
    // Starts from no selection, so what is found below can only come from the command.
    sliders.deselectAll();
    action(L"ID_SLIDERS_SELECTALL")->trigger();
    for (const OvertoneSlider& slider : sliders.activeSliders)
        EXPECT_TRUE(slider.isSelected());
    // Selection is kept twice, as a flag in each slider and in selectedSliders; both must agree on
    // three.
    EXPECT_EQ(sliders.selectedSliders.size(), 3u);

    Options::BrisantoGraphOptions& options = engine->options();
    // The test works from the value it finds, so it holds whichever way the option starts.
    const bool before = options.pianoSetsActiveSlider;
    action(L"ID_SLIDERS_PIANO_SETS_SLIDER")->trigger();
    EXPECT_EQ(options.pianoSetsActiveSlider, !before);
    window->updateActions();
    // The check mark is read only after updateActions(), which brings the actions into line with
    // the options.
    EXPECT_EQ(action(L"ID_SLIDERS_PIANO_SETS_SLIDER")->isChecked(), !before);
    // The second trigger shows that the command switches both ways, and it leaves the option as it
    // was.
    action(L"ID_SLIDERS_PIANO_SETS_SLIDER")->trigger();
    EXPECT_EQ(options.pianoSetsActiveSlider, before);
}

TEST_F(ToolCommands, CommandsWithoutTheirWindowOrPageStayDisabled)
{
    // A document is open, so a disabled command cannot be put down to the lack of one.
    window->OnFileNew();
    window->updateActions();
    for (const wchar_t* id : {L"ID_HELP_SUPPORT_WEBSITE"}) {
        QAction* command = action(id);
        // Stops the test on an unknown identifier before the pointer is used.
        ASSERT_NE(command, nullptr) << QString::fromWCharArray(id).toStdString();
        EXPECT_FALSE(command->isEnabled()) << QString::fromWCharArray(id).toStdString();
    }
    EXPECT_TRUE(MainWindow::supportWebsiteAddress().isEmpty());
    // These commands stay enabled under the same conditions, which rules out that the update
    // simply disabled everything.
    EXPECT_TRUE(action(L"ID_HELP_SHOW_WELCOME_DIALOG")->isEnabled());
    EXPECT_TRUE(action(L"ID_APP_ABOUT")->isEnabled());
    EXPECT_TRUE(action(L"ID_HELP_CHECKFORNEWVERSION")->isEnabled());
    EXPECT_TRUE(action(L"ID_TOOLS_CUSTOMIZE_TOOLBARS")->isEnabled());
}

TEST_F(ToolCommands, SendSupportRequestOpensTheSupportDialog)
{
    window->updateActions();
    QAction* command = action(L"ID_HELP_SENDSUPPORTREQUEST");
    ASSERT_NE(command, nullptr);
    // Stops here if the command is disabled, since triggering it would then show no dialog and the
    // checks below would mislead.
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, QStringLiteral("dialog"));
    // A dialog is recorded with its class name as title and its window title as text.
    EXPECT_EQ(prompts.shown[0].title, QStringLiteral("SendSupportRequestDialog"));
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Send Support Request"));
}

TEST_F(ToolCommands, TheMarkerBoxAndCheckAllAndUncheckAllTickAndUntickMarkerAverages)
{
    // Without a document nothing happens.
    action(L"ID_MARKERS_SELECT_ALL")->trigger();

    const QString file = path(QStringLiteral("take.wav"));
    ASSERT_TRUE(AppTest::writeWav(file));
    ASSERT_TRUE(window->openFile(file, 1, 1));
    FileSession* session = engine->currentFileSession();
    FileMarkerData& markers = session->fileMarkers();
    const std::int64_t a = markers.addMarker(0.05, 0.15, session->frameDuration(), L"a", kMarkerCodeAuto, session->fileId());
    const std::int64_t b = markers.addMarker(0.2, 0.3, session->frameDuration(), L"b", kMarkerCodeAuto, session->fileId());
    LTASManager& ltas = engine->ltasManager();
    // Tells whether an average is wanted for a marker. The lock is held for the whole look because
    // the job list is shared with other threads, and a job marked as removed counts as absent even
    // while it is still found.
    auto queued = [&](std::int64_t id) {
        QMutexLocker lock(&ltas.jobMutex());
        const LTASJob* job = ltas.findJob(session->fileId(), id, -1);
        return job && !job->removed;
    };

    // The marker list's box, as the panel passes it to its host.
    host().storeMarker(*markers.findMarker(a), nullptr, true);
    EXPECT_TRUE(markers.findMarker(a)->compare);
    EXPECT_TRUE(queued(a));
    // Ticking one marker must not queue the other.
    EXPECT_FALSE(queued(b));
    // The marker is looked up again, so the host gets its present state together with the new
    // tick.
    host().storeMarker(*markers.findMarker(a), nullptr, false);
    EXPECT_FALSE(markers.findMarker(a)->compare);
    EXPECT_FALSE(queued(a));

    // Both markers are unticked at this point, so every tick and job found below comes from this
    // command.
    action(L"ID_MARKERS_SELECT_ALL")->trigger();
    for (const std::int64_t id : {a, b}) {
        EXPECT_TRUE(markers.findMarker(id)->compare);
        EXPECT_TRUE(queued(id)) << "its average is computed";
    }
    // Clearing has to undo both halves: the compare flag and the job behind it. A flag cleared
    // alone would leave the average queued.
    action(L"ID_MARKERS_REMOVE_ALL_OVERLAYS")->trigger();
    for (const std::int64_t id : {a, b}) {
        EXPECT_FALSE(markers.findMarker(id)->compare);
        EXPECT_FALSE(queued(id));
    }
}

TEST_F(ToolCommands, TheVowelChartsResetAndClearPathCommandsChangeTheGeneratorsResonances)
{
    Options::ToneGeneratorOptions& tones = engine->toneGeneratorOptions();
    const double stored = engine->options().defaultFormantNode().lipDiameter();
    // A changed copy: its lip diameter is 1.0 above the stored one, so a reset is visible whatever
    // the stored value is.
    ResonanceNode changed = engine->options().defaultFormantNode();
    changed.setLipDiameter(stored + 1.0);
    tones.nodes.assign(3, changed);
    // The middle node is chosen, so a reset that took the first node or all of them would fail.
    tones.selectedNodeIndex = 1;

    action(L"ID_VOWELCHARTCONTEXT_RESETVOICE")->trigger();
    // Exact comparison of doubles works here, as the value is carried over and not calculated
    // anew.
    EXPECT_EQ(tones.nodes[1].lipDiameter(), stored) << "the selected node takes the stored voice";
    EXPECT_EQ(tones.nodes[0].lipDiameter(), stored + 1.0);

    action(L"ID_VOWELCHARTCONTEXT_DELETE_ALL_PATHNODES")->trigger();
    EXPECT_TRUE(tones.nodes.empty());
    // The index 1 set above no longer names a node once the list is empty, so selectedNode() must
    // give null and not reach past the end.
    EXPECT_EQ(tones.selectedNode(), nullptr);
}
