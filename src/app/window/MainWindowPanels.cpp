// The main window's handlers of its dock-hiding entries, volume steps and toolbar controls; the
// pieces themselves live in the classes of this folder. (The dock, status bar and vowel chart
// toggles are window commands with a rule: WindowCommands.cpp.)

#include "app/core/MainWindow.h"
#include "app/window/ToolbarControls.h"
#include "app/window/WindowDocks.h"
#include "app/window/WindowStatusBar.h"
#include "app/window/WindowToolBars.h"

#include "dialogs/markers/MarkerView.h"
#include "dialogs/statistics/AnalysisViewDialog.h"
#include "dialogs/vowelchart/IPAChartView.h"
#include "dialogs/vowelchart/IPAChartViewFrame.h"
#include "engine/control/facade/AppEngine.h"
#include "widgets/IconTiles.h"

#include <QAction>

#include <algorithm>

void MainWindow::OnViewHideVowelChart()
{
    if (m_docks && m_docks->vowelChartPanel())
        m_docks->vowelChartPanel()->hide();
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

