// The main window's docks: the statistics, vowel-chart and files/markers panels on the right,
// tabbed on a first run and left alone when a window state was saved, the optional placeholder
// dock, the toggling commands, closing every dock, and the short-term spectrum following the
// statistics panel.
#include "../core/AppTestSupport.h"

#include "app/window/EngineMarkerPanelHost.h"
#include "app/window/WindowDocks.h"

#include "engine/store/database/MarkerDB.h"
#include "engine/control/readouts/AnalysisViewHost.h"
#include "engine/control/session/FileSession.h"
#include "dialogs/markers/FileMarkerListCtrl.h"
#include "dialogs/markers/MarkerView.h"
#include "dialogs/statistics/AnalysisViewDialog.h"
#include "dialogs/vowelchart/IPAChartView.h"
#include "dialogs/vowelchart/IPAChartViewFrame.h"
#include "options/CommandIds.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QStatusBar>
#include <QTest>

#include <algorithm>

namespace DocksTestDetail {

// Settings the docks read are written before the window is built.
class DocksFixture : public AppTest::WindowFixture
{
protected:
    // Both keys are removed before prepareSettings() runs, so a value left by an earlier test
    // cannot decide the layout. The base class set-up comes last because it builds the window; a
    // setting written after it would come too late for the docks.
    void SetUp() override
    {
        QSettings settings;
        // QSettings::remove() on a group name also drops the keys below it, so this clears
        // "mainwindow/savestate" as well.
        settings.remove(QStringLiteral("mainwindow"));
        settings.remove(QStringLiteral("PlaceholderWidget"));
        prepareSettings(settings);
        settings.sync();
        WindowFixture::SetUp();
    }
    // The keys are removed after the base class has finished, so anything written under them while
    // the window goes away is cleared too.
    void TearDown() override
    {
        WindowFixture::TearDown();
        QSettings settings;
        settings.remove(QStringLiteral("mainwindow"));
        settings.remove(QStringLiteral("PlaceholderWidget"));
    }
    // Runs between the clearing of the keys and the building of the window. The default adds
    // nothing, which is exactly the first-run case; each derived fixture adds the one key it is
    // about.
    virtual void prepareSettings(QSettings& settings) { (void)settings; }

    WindowDocks& docks() { return *window->docks(); }
    // Goes through the command index, as the window does not look actions up by text. The result
    // is a plain pointer, so a test about an action's existence compares it with nullptr before
    // using it.
    QAction* action(const wchar_t* identifier) { return window->actionById(commandIndexOf(identifier)); }
    // Needed by tests that ask about visibility, visible regions or dock widths, which mean little
    // before the window is exposed. The fixed size gives the docks the same room in each run. It
    // returns void because the ASSERT macros require that.
    void showWindow()
    {
        window->resize(1000, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
};

using FirstRun = DocksFixture;

// The bytes are plain text and not a layout made by QMainWindow::saveState(), so what the test
// sees comes from the key being present and not from a restored arrangement.
class SavedState : public DocksFixture
{
    void prepareSettings(QSettings& settings) override
    {
        settings.setValue(QStringLiteral("mainwindow/savestate"), QByteArray("a saved state"));
    }
};

// Only the placeholder key is set here. "mainwindow" stays absent, so apart from the extra dock
// this is still a first run.
class Placeholder : public DocksFixture
{
    void prepareSettings(QSettings& settings) override
    {
        settings.setValue(QStringLiteral("PlaceholderWidget"), true);
    }
};

} // namespace DocksTestDetail

using DocksTestDetail::FirstRun;
using DocksTestDetail::Placeholder;
using DocksTestDetail::SavedState;

TEST_F(FirstRun, PanelsSitOnTheRightTabbedOntoTheStatisticsPanel)
{
    AnalysisViewFrame* statistics = docks().analysisPanel();
    IPAChartViewFrame* vowels = docks().vowelChartPanel();
    MarkerView* markers = docks().markerListPanel();
    ASSERT_NE(statistics, nullptr);
    ASSERT_NE(vowels, nullptr);
    ASSERT_NE(markers, nullptr);
    EXPECT_EQ(statistics->objectName(), QStringLiteral("AnalysisViewFrame"));
    EXPECT_EQ(vowels->objectName(), QStringLiteral("IPAChartViewFrame"));
    EXPECT_EQ(vowels->windowTitle(), QStringLiteral("Vowel Chart"));
    EXPECT_EQ(markers->objectName(), QStringLiteral("FileMarkerList"));
    EXPECT_EQ(markers->windowTitle(), QStringLiteral("Files / Markers"));
    // The list type is spelled out because the three pointers have different classes and a bare
    // braced list would not deduce a common one.
    for (QDockWidget* dock : std::initializer_list<QDockWidget*>{statistics, vowels, markers}) {
        EXPECT_EQ(dock->parentWidget(), window.get()) << dock->objectName().toStdString();
        EXPECT_EQ(window->dockWidgetArea(dock), Qt::RightDockWidgetArea) << dock->objectName().toStdString();
    }
    // Tabbed in creation order onto the statistics panel.
    EXPECT_EQ(window->tabifiedDockWidgets(statistics), (QList<QDockWidget*>{vowels, markers}));
    // The fixture removed the "PlaceholderWidget" key, and without it no fourth dock is made.
    EXPECT_EQ(docks().placeholderDock(), nullptr);
}

TEST_F(FirstRun, ViewCommandsOfPanelsThisProgramLacksAreDisabled)
{
    // Existence is asserted separately, so a missing action ends the test here instead of being
    // dereferenced on the next line.
    ASSERT_NE(action(L"ID_VIEW_PRACTICE"), nullptr);
    EXPECT_FALSE(action(L"ID_VIEW_PRACTICE")->isEnabled());
    // The sound generator is a window of its own, not a panel, and opens from here.
    ASSERT_NE(action(L"ID_VIEW_SOUNDGENERATOR"), nullptr);
    EXPECT_TRUE(action(L"ID_VIEW_SOUNDGENERATOR")->isEnabled());
    for (const wchar_t* identifier : {L"ID_VIEW_MARKERLIST", L"ID_VIEW_ANALYSIS", L"ID_VIEW_VOWELCHART"}) {
        EXPECT_TRUE(action(identifier)->isEnabled()) << QString::fromWCharArray(identifier).toStdString();
        // An action that is not checkable ignores setChecked(), so without this the update checks
        // could never show whether a panel is open.
        EXPECT_TRUE(action(identifier)->isCheckable()) << QString::fromWCharArray(identifier).toStdString();
    }
}

TEST_F(SavedState, DocksAreNeitherTabbedNorMoved)
{
    ASSERT_NE(docks().analysisPanel(), nullptr);
    // Asking two of the three panels is enough: any tab group among them has at least two members,
    // so it would include the statistics or the marker panel and show up in one of these lists.
    EXPECT_TRUE(window->tabifiedDockWidgets(docks().analysisPanel()).isEmpty());
    EXPECT_TRUE(window->tabifiedDockWidgets(docks().markerListPanel()).isEmpty());
}

TEST_F(Placeholder, AnUntitledFourthDockStandsApartAndItsStripFollowsItsWidth)
{
    PlaceholderWidget* placeholder = docks().placeholderDock();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->objectName(), QStringLiteral("PlaceholderWidget"));
    EXPECT_TRUE(placeholder->windowTitle().isEmpty());
    EXPECT_EQ(window->dockWidgetArea(placeholder), Qt::RightDockWidgetArea);
    // Separation is checked from both sides: the placeholder has no tab partners, and the
    // statistics panel's group does not list it.
    EXPECT_TRUE(window->tabifiedDockWidgets(placeholder).isEmpty());
    EXPECT_FALSE(window->tabifiedDockWidgets(docks().analysisPanel()).contains(placeholder));

    showWindow();
    QWidget* strip = placeholder->strip();
    ASSERT_NE(strip, nullptr) << "the status bar keeps a strip for the placeholder";
    EXPECT_EQ(strip->parentWidget(), window->statusBar());
    // Equal minimum and maximum widths pin the strip to the dock's width, so the status bar layout
    // can neither stretch nor shrink it.
    EXPECT_EQ(strip->minimumWidth(), placeholder->width());
    EXPECT_EQ(strip->maximumWidth(), placeholder->width());
    // The 60 extra pixels are a request that the layout may grant only in part. The check
    // therefore compares with the width the dock really has afterwards, once the pending resize
    // events have been delivered.
    window->resizeDocks({placeholder}, {placeholder->width() + 60}, Qt::Horizontal);
    QApplication::processEvents();
    EXPECT_EQ(strip->maximumWidth(), placeholder->width());
}

TEST_F(FirstRun, ToggleCommandsShowAndHideThePanelsAndTheUpdateChecksFollow)
{
    showWindow();
    MarkerView* markers = docks().markerListPanel();
    QAction* toggle = action(L"ID_VIEW_MARKERLIST");
    // Closing first gives a known hidden state, whatever the first-run layout showed, so the next
    // toggle has to open the panel.
    markers->close();
    // The check marks are read only after updateActions(), here and below, because this test is
    // about the update step bringing them in line with the panel.
    window->updateActions();
    EXPECT_FALSE(toggle->isChecked());

    window->OnViewMarkerlist();
    EXPECT_TRUE(markers->isVisible());
    window->updateActions();
    EXPECT_TRUE(toggle->isChecked());
    // A second command stands for the same panel, and its check mark has to agree with the first.
    EXPECT_TRUE(action(L"ID_VIEW_MARKERLIST_TWO")->isChecked());

    window->OnViewMarkerlist();
    EXPECT_FALSE(markers->isVisible());
}

TEST_F(FirstRun, TheVowelChartDockTogglesAndItsHideEntryOnlyHides)
{
    showWindow();
    IPAChartViewFrame* vowels = docks().vowelChartPanel();
    QAction* toggle = action(L"ID_VIEW_VOWELCHART");
    window->OnViewVowelchart();
    ASSERT_TRUE(vowels->isVisible());
    // A dock tabbed behind another can still report isVisible(). A visible region that is not
    // empty shows that the toggle also brought it to the front.
    EXPECT_FALSE(vowels->visibleRegion().isEmpty()) << "raised in front of its tab group";
    window->updateActions();
    EXPECT_TRUE(toggle->isChecked());

    window->OnViewHideVowelChart();
    EXPECT_FALSE(vowels->isVisible());
    window->updateActions();
    EXPECT_FALSE(toggle->isChecked());
    // Tells hiding from toggling: a toggle would open the dock again on this second call.
    window->OnViewHideVowelChart();
    EXPECT_FALSE(vowels->isVisible()) << "hiding a hidden dock does not show it";

    window->OnViewVowelchart();
    EXPECT_TRUE(vowels->isVisible());
    window->OnViewVowelchart();
    EXPECT_FALSE(vowels->isVisible());

    // The panel is shown directly so that the hide command certainly has something to hide.
    docks().markerListPanel()->show();
    window->OnViewHideMarkerlist();
    EXPECT_FALSE(docks().markerListPanel()->isVisible());
}

TEST_F(FirstRun, CloseAllDocksHidesEveryDockAndIgnoresAWindowWithout)
{
    showWindow();
    docks().markerListPanel()->show();
    docks().vowelChartPanel()->show();
    WindowDocks::closeAllDocks(window.get());
    EXPECT_FALSE(docks().analysisPanel()->isVisible());
    EXPECT_FALSE(docks().markerListPanel()->isVisible());
    EXPECT_FALSE(docks().vowelChartPanel()->isVisible());

    QWidget plain;
    // Created before the parent is shown, since show() makes existing children visible but not
    // ones added later. Declared after the parent, it is also destroyed first, so the parent does
    // not delete a stack object.
    QWidget child(&plain);
    plain.show();
    // A window with no docks and a null window must both be accepted, and an ordinary child widget
    // must stay as it was.
    WindowDocks::closeAllDocks(&plain);
    WindowDocks::closeAllDocks(nullptr);
    EXPECT_TRUE(child.isVisible());
}

TEST_F(FirstRun, ShortTermSpectrumFollowsTheStatisticsPanelAfterOneDelayedDecision)
{
    // The decision is taken when the 25 ms timer fires; a loaded machine may take longer.
    auto waitForDecision = [this] {
        QTest::qWait(30);
        for (int i = 0; i < 500 && docks().spectrumTimer().isActive(); ++i)
            QTest::qWait(10);
    };
    showWindow();
    // Held by reference, so the assignments to activeTypes change the data of the host itself and
    // must come before the decision that is to see them.
    AnalysisViewData& data = docks().analysisHost()->analysisViewData();
    data.activeTypes = AnalysisViewData::PitchBit;
    AnalysisViewFrame* statistics = docks().analysisPanel();
    statistics->show();
    // The panel shares a tab group with two others, so it is raised as well as shown.
    statistics->raise();
    waitForDecision();
    EXPECT_EQ(docks().lastSpectrumDecision(), 1);

    // Several changes inside 25 ms make one decision, taken on the last state.
    statistics->close();
    statistics->show();
    statistics->close();
    EXPECT_TRUE(docks().spectrumTimer().isActive());
    waitForDecision();
    EXPECT_EQ(docks().lastSpectrumDecision(), 0);

    // Shown again, but no active read-out needs the spectrum.
    data.activeTypes = AnalysisViewData::EggBit;
    statistics->show();
    waitForDecision();
    EXPECT_EQ(docks().lastSpectrumDecision(), 0);
}

TEST_F(FirstRun, TheMarkerPanelSeesTheOpenRecordingsAndTheirMarkers)
{
    EngineMarkerPanelHost* host = docks().markerHost();
    ASSERT_NE(host, nullptr);
    // Before a file is opened the host has to answer with null, not with an empty session.
    EXPECT_EQ(host->currentFileSession(), nullptr);
    EXPECT_FALSE(host->startupCompleted());
    const QString file = path(QStringLiteral("take.wav"));
    ASSERT_TRUE(AppTest::writeWav(file));
    ASSERT_TRUE(window->openFile(file, 0, 0));
    FileSession* session = engine->currentFileSession();
    ASSERT_NE(session, nullptr);

    MarkerPanelSession* current = host->currentFileSession();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->fileId(), session->fileId());
    // The addresses are compared, not the contents: the panel must work on the recording's own
    // marker list, because edits to a copy would never reach the recording.
    EXPECT_EQ(&current->fileMarkers(), &session->fileMarkers());
    EXPECT_TRUE(host->isFileOpen(session->fileId()));
    // Looking the recording up by its id has to give the same object as asking for the current
    // one, so the panel may compare sessions by pointer.
    EXPECT_EQ(host->fileSessionByFileId(session->fileId()), current);
    EXPECT_EQ(host->fileSessions().size(), 1u);

    // The returned id is kept because it identifies this marker in the list below, whatever its
    // position there.
    const std::int64_t id = session->fileMarkers().addMarker(0.1, 0.2, session->frameDuration(), L"vowel a",
                                                             0x0000FF00, session->fileId());
    host->saveMarkers(std::wstring(), MarkerDB::SearchCurrentFileOnly);
    const auto& listed = host->markerTemplates().markers;
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [id](const FileMarker& m) { return m.id == id; }));
    // all_of() is true for an empty list, so this check means something only together with the one
    // before it, which proves that at least the new marker is listed.
    EXPECT_TRUE(std::all_of(listed.begin(), listed.end(),
                            [session](const FileMarker& m) { return m.fileId == session->fileId(); }));
    // The host takes a command constant and the fixture a text identifier; both must lead to the
    // same QAction object.
    EXPECT_EQ(host->actionById(Commands::ViewMarkerlist), action(L"ID_VIEW_MARKERLIST"));
}

TEST_F(FirstRun, VowelChartCommandsSwitchVowelEditingAndThePathInsertTool)
{
    showWindow();
    IPAChartViewFrame* vowels = docks().vowelChartPanel();
    QAction* edit = action(L"ID_VOWELCHARTCONTEXT_EDITVOWELPOSITIONS");
    QAction* add = action(L"ID_VOWELCHART_ADDNODES");
    // Enabled state is asserted first, since the handlers below are called directly and would run
    // even if the actions were disabled.
    ASSERT_TRUE(edit->isEnabled());
    ASSERT_TRUE(add->isEnabled());
    window->OnVowelchartcontextEditvowelpositions();
    EXPECT_TRUE(vowels->view()->isEditingVowelPositions());
    window->updateActions();
    EXPECT_TRUE(edit->isChecked());
    window->OnVowelchartcontextEditvowelpositions();
    EXPECT_FALSE(vowels->view()->isEditingVowelPositions());
    window->updateActions();
    EXPECT_FALSE(edit->isChecked());

    window->OnVowelchartAddnodes();
    EXPECT_TRUE(vowels->view()->insertMode());
    // Unlike the vowel editing check above, this one is read without updateActions() in between,
    // so the command itself has to set and clear the mark.
    EXPECT_TRUE(add->isChecked());
    window->OnVowelchartAddnodes();
    EXPECT_FALSE(vowels->view()->insertMode());
    EXPECT_FALSE(add->isChecked());
}

TEST_F(FirstRun, TheMarkerListExpandsTheGroupOfAnOpenRecording)
{
    showWindow();
    MarkerView* panel = docks().markerListPanel();
    ASSERT_NE(panel, nullptr);
    const QString file = path(QStringLiteral("take.wav"));
    ASSERT_TRUE(AppTest::writeWav(file));
    ASSERT_TRUE(window->openFile(file, 0, 0));
    FileSession* session = engine->currentFileSession();
    ASSERT_NE(session, nullptr);
    session->fileMarkers().addMarker(0.1, 0.2, session->frameDuration(), L"vowel a", 0x0000FF00, session->fileId());
    panel->show();
    panel->raise();
    QCoreApplication::processEvents();
    // Each scope the panel offers: current, open and all recordings.
    for (int scope = 0; scope < 3; ++scope) {
        // Adds the scope number to any failure message of this pass, as the same checks run three
        // times.
        SCOPED_TRACE(scope);
        panel->onChangeFilter(scope);
        // The filter is changed first, then the engine announces the markers, and the events are
        // processed so that queued work on the tree is done before the rows are read.
        engine->notifyMarkersChanged();
        QCoreApplication::processEvents();
        QTreeView* tree = panel->tree();
        const QAbstractItemModel* rows = tree->model();
        ASSERT_GE(rows->rowCount(), 1);
        const QModelIndex group = rows->index(0, 0);
        // Only the end of the text is compared, which leaves room for a folder or other text
        // before the file name.
        EXPECT_TRUE(group.data().toString().endsWith(QStringLiteral("take.wav"))) << group.data().toString().toStdString();
        // The group's own child count is checked before its expansion, so that an expanded group
        // without markers does not pass.
        EXPECT_GE(rows->rowCount(group), 1);
        EXPECT_TRUE(tree->isExpanded(group));
    }
}
