// The main window's handlers of its docks, status bar, volume steps and toolbar controls; the
// pieces themselves live in the classes of this folder.

#include "app/core/MainWindow.h"
#include "app/window/ToolbarControls.h"
#include "app/window/WindowDocks.h"
#include "app/window/WindowStatusBar.h"
#include "app/window/WindowToolBars.h"

#include "dialogs/markers/MarkerView.h"
#include "dialogs/statistics/AnalysisViewDialog.h"
#include "dialogs/vowelchart/IPAChartView.h"
#include "dialogs/vowelchart/IPAChartViewFrame.h"
#include "Engine/engine/AppEngine.h"
#include "widgets/IconTiles.h"

#include <QAction>

#include <algorithm>

void MainWindow::OnViewMarkerlist()
{
    if (m_docks)
        WindowDocks::toggleDock(m_docks->markerListPanel());
}

void MainWindow::OnUpdateViewMarkerlist(QAction* action)
{
    WindowDocks::updateDockAction(action, m_docks ? m_docks->markerListPanel() : nullptr);
}

void MainWindow::OnViewAnalysis()
{
    if (m_docks)
        WindowDocks::toggleDock(m_docks->analysisPanel());
}

void MainWindow::OnUpdateViewAnalysis(QAction* action)
{
    WindowDocks::updateDockAction(action, m_docks ? m_docks->analysisPanel() : nullptr);
}

void MainWindow::OnUpdateViewVowelchart(QAction* action)
{
    WindowDocks::updateDockAction(action, m_docks ? m_docks->vowelChartPanel() : nullptr);
}

void MainWindow::OnViewVowelchart()
{
    if (m_docks)
        WindowDocks::toggleDock(m_docks->vowelChartPanel());
}

void MainWindow::OnViewHideVowelChart()
{
    if (m_docks && m_docks->vowelChartPanel())
        m_docks->vowelChartPanel()->hide();
}

void MainWindow::OnVowelchartAddnodes()
{
    if (IPAChartViewFrame* frame = m_docks ? m_docks->vowelChartPanel() : nullptr)
        frame->view()->onActivateTool();
    updateGeneratorAndVowelChartActions();
}

void MainWindow::OnUpdateVowelchartAddnodes(QAction* action)
{
    IPAChartViewFrame* frame = m_docks ? m_docks->vowelChartPanel() : nullptr;
    action->setCheckable(true);
    action->setChecked(frame && frame->view()->insertMode());
}

void MainWindow::OnVowelchartDeletenode()
{
    if (IPAChartViewFrame* frame = m_docks ? m_docks->vowelChartPanel() : nullptr) {
        IPAChartView* view = frame->view();
        view->onDeleteItem();
        view->updateGraphicsScene();
        if (AppEngine* engine = AppEngine::running())
            engine->notifyToneGeneratorChanged(view, false);
    }
    updateGeneratorAndVowelChartActions();
}

void MainWindow::OnUpdateVowelchartDeletenode(QAction* action)
{
    IPAChartViewFrame* frame = m_docks ? m_docks->vowelChartPanel() : nullptr;
    const bool hasNodes = frame && !frame->view()->pathNodes().empty();
    if (hasNodes == m_vowelNodeIconSelected)
        return;
    m_vowelNodeIconSelected = hasNodes;
    // Tiles of the vowel chart's transport strip.
    constexpr int vowelChartStrip = 13;
    action->setIcon(iconTile(iconStrip(vowelChartStrip), hasNodes ? 5 : 4));
}

void MainWindow::OnVowelchartcontextEditvowelpositions()
{
    if (IPAChartViewFrame* frame = m_docks ? m_docks->vowelChartPanel() : nullptr)
        frame->toggleEditMode();
}

void MainWindow::OnUpdateVowelchartcontextEditvowelpositions(QAction* action)
{
    IPAChartViewFrame* frame = m_docks ? m_docks->vowelChartPanel() : nullptr;
    action->setCheckable(true);
    action->setChecked(frame && frame->view()->isEditingVowelPositions());
}

void MainWindow::OnViewHideMarkerlist()
{
    if (m_docks && m_docks->markerListPanel())
        m_docks->markerListPanel()->hide();
}

void MainWindow::OnVolumeIncreaseinput()
{
    if (m_controls)
        m_controls->changeInputVolumeBy(5);
}

void MainWindow::OnVolumeDecreaseinput()
{
    if (m_controls)
        m_controls->changeInputVolumeBy(-5);
}

void MainWindow::OnVolumeIncreaseoutput()
{
    if (m_controls)
        m_controls->changeOutputVolumeBy(5);
}

void MainWindow::OnVolumeDecreaseoutput()
{
    if (m_controls)
        m_controls->changeOutputVolumeBy(-5);
}

void MainWindow::pitchCacheUpdateStarted()
{
    ++m_pitchCacheUpdates;
    if (m_statusBar)
        m_statusBar->beginBusyIndicator();
}

void MainWindow::pitchCacheUpdateFinished()
{
    m_pitchCacheUpdates = std::max(0, m_pitchCacheUpdates - 1);
    if (m_statusBar)
        m_statusBar->endBusyIndicator();
}

void MainWindow::createToolBars()
{
    if (m_toolBarBuilder)
        m_toolBarBuilder->createToolBars();
}

void MainWindow::OnViewStatusbar()
{
    if (m_statusBar)
        m_statusBar->toggleStatusBar();
}

void MainWindow::OnUpdateViewStatusbar(QAction* action)
{
    if (!action)
        return;
    action->setCheckable(true);
    action->setChecked(m_statusBar && m_statusBar->statusBarWanted());
}
