#include "app/window/WindowDocks.h"

#include "app/core/MainWindow.h"
#include "app/core/MainWindowBase.h"
#include "app/window/EngineMarkerPanelHost.h"
#include "app/window/EngineVowelChartHost.h"
#include "app/window/WindowToolBars.h"

#include "engine/control/facade/AppEngine.h"
#include "engine/control/readouts/AnalysisViewHost.h"
#include "engine/control/readouts/EngineAnalysisSources.h"
#include "engine/control/session/FileSessionOperations.h"
#include "dialogs/export/ExportDataDialog.h"
#include "dialogs/markers/MarkerView.h"
#include "dialogs/settings/OptionsSheet.h"
#include "dialogs/statistics/AnalysisViewDialog.h"
#include "dialogs/vowelchart/IPAChartViewFrame.h"
#include "foundation/StoredSettings.h"
#include "options/CommandIds.h"
#include "options-gui/ProgramObjects.h"

#include <QAction>
#include <QMainWindow>
#include <QRegion>

namespace WindowDocksDetail {

AppEngine* runningEngine()
{
    return AppEngine::running();
}

QAction* commandAction(MainWindowBase* window, Commands::Id command)
{
    return window->actionById(command);
}

} // namespace WindowDocksDetail

PlaceholderWidget::PlaceholderWidget(QWidget* parent) : QDockWidget(parent) {}

void PlaceholderWidget::setStrip(QWidget* strip)
{
    m_strip = strip;
    applyWidth();
}

void PlaceholderWidget::resizeEvent(QResizeEvent* event)
{
    QDockWidget::resizeEvent(event);
    applyWidth();
}

void PlaceholderWidget::applyWidth()
{
    if (m_strip)
        m_strip->setFixedWidth(width());
}

WindowDocks::WindowDocks(MainWindowBase* window) : m_window(window)
{
    m_spectrumTimer.setSingleShot(true);
    m_spectrumTimer.setInterval(25);
    connect(&m_spectrumTimer, &QTimer::timeout, this, &WindowDocks::applySpectrumDecision);
}

WindowDocks::~WindowDocks()
{
    if (AppEngine* engine = AppEngine::global())
        if (engine->hasImplementation() && m_analysisHost && engine->analysisViewHost() == m_analysisHost.get())
            engine->setAnalysisViewHost(nullptr);
    delete m_markerListPanel.data();
    delete m_vowelChartPanel.data();
    delete m_analysisPanel.data();
}

AnalysisViewFrame* WindowDocks::analysisPanel() const
{
    return m_analysisPanel.data();
}

IPAChartViewFrame* WindowDocks::vowelChartPanel() const
{
    return m_vowelChartPanel.data();
}

MarkerView* WindowDocks::markerListPanel() const
{
    return m_markerListPanel.data();
}

void WindowDocks::createDocks()
{
    using WindowDocksDetail::commandAction;
    if (m_created)
        return;
    m_created = true;

    QDockWidget* first = nullptr;
    std::vector<QDockWidget*> later;
    auto note = [&first, &later](QDockWidget* dock) {
        if (!first)
            first = dock;
        else
            later.push_back(dock);
    };

    // The statistics read the running engine; a window without one has no statistics panel.
    if (AppEngine* engine = WindowDocksDetail::runningEngine()) {
        m_analysisSources = std::make_unique<EngineAnalysisSources>(engine);
        m_analysisHost = std::make_unique<AnalysisViewHost>(m_analysisSources.get());
        if (engine->hasImplementation())
            engine->setAnalysisViewHost(m_analysisHost.get());
        m_analysisPanel = new AnalysisViewFrame(m_analysisHost.get(), m_window);
        AnalysisViewDialog::MainWindowCommands commands;
        if (auto* window = qobject_cast<MainWindow*>(m_window)) {
            commands.showVibratoSettings = [window] { window->showOptionsSheet(OptionsSheet::VibratoTab); };
            commands.showExportDataDialog = [window] { ExportDataDialog::showExportDataDialog(window); };
        }
        m_analysisPanel->dialog().setMainWindowCommands(std::move(commands));
        if (QAction* action = commandAction(m_window, Commands::ViewAnalysis))
            action->setCheckable(true);
        m_window->addDockWidget(Qt::RightDockWidgetArea, m_analysisPanel);
        connect(m_analysisPanel, &QDockWidget::visibilityChanged, this, &WindowDocks::onDockWidgetVisibilityChanged);
        note(m_analysisPanel);
    }

    // The vowel chart draws the running engine's vowel set and rulers.
    if (AppEngine* engine = WindowDocksDetail::runningEngine()) {
        m_vowelHost = std::make_unique<EngineVowelChartHost>(m_window, engine);
        if (auto* main = qobject_cast<MainWindow*>(m_window))
            m_vowelHost->setIconSize(main->toolBarBuilder() ? main->toolBarBuilder()->toolbarIconSize() : 16);
        IPAChartSchemaManager* vowelSets = nullptr;
        if (ProgramObjects* objects = ProgramObjects::instance())
            vowelSets = &objects->ipaChartProfiles;
        else
            vowelSets = &m_ownVowelSets;
        m_vowelChartPanel = new IPAChartViewFrame(m_window, engine, m_vowelHost.get(), vowelSets);
        if (QAction* action = commandAction(m_window, Commands::ViewVowelchart))
            action->setCheckable(true);
        m_window->addDockWidget(Qt::RightDockWidgetArea, m_vowelChartPanel);
        note(m_vowelChartPanel);
    }

    // The other tool windows are not part of this program yet: their view commands stay disabled
    // rather than doing nothing.
    for (Commands::Id command : {Commands::ViewPractice, Commands::ViewFrequencyDecayGraph}) {
        if (QAction* action = commandAction(m_window, command))
            action->setEnabled(false);
    }

    m_markerHost = std::make_unique<EngineMarkerPanelHost>(m_window);
    m_markerListPanel = new MarkerView(m_window, *m_markerHost);
    if (QAction* action = commandAction(m_window, Commands::ViewMarkerlist))
        action->setCheckable(true);
    m_window->addDockWidget(Qt::RightDockWidgetArea, m_markerListPanel);
    note(m_markerListPanel);

    if (StoredSettings::PlaceholderWidget.read()) {
        m_placeholderDock = new PlaceholderWidget(m_window);
        m_placeholderDock->setObjectName(QStringLiteral("PlaceholderWidget"));
        m_window->addDockWidget(Qt::RightDockWidgetArea, m_placeholderDock);
    }

    const QByteArray state = StoredSettings::MainWindowState.read();
    // On a first run the panels share one tabbed area; a saved state places them on restore.
    if (state.isEmpty() && first) {
        for (QDockWidget* dock : later)
            m_window->tabifyDockWidget(first, dock);
    }
}

void WindowDocks::closeAllDocks(QObject* parent)
{
    if (!parent)
        return;
    for (QDockWidget* dock : parent->findChildren<QDockWidget*>(Qt::FindChildrenRecursively))
        dock->close();
}

void WindowDocks::toggleDock(QDockWidget* dock)
{
    if (!dock)
        return;
    if (dock->isVisible() && !dock->visibleRegion().isEmpty()) {
        dock->close();
        return;
    }
    dock->show();
    dock->raise();
}

void WindowDocks::updateDockAction(QAction* action, QDockWidget* dock)
{
    if (!action)
        return;
    action->setCheckable(true);
    action->setChecked(dock && dock->isVisible());
}

void WindowDocks::onDockWidgetVisibilityChanged()
{
    m_spectrumTimer.start();
}

void WindowDocks::applySpectrumDecision()
{
    bool enable = false;
    if (m_analysisPanel && m_analysisHost) {
        // The panel learns whether it is on the screen (a tab in front, a dock opened or closed):
        // one that just became visible asks for its read-outs.
        const bool shown = m_analysisPanel->updateVisibility();
        enable = shown && m_analysisHost->analysisViewData().needsSpectrum();
    }
    m_lastSpectrumDecision = enable ? 1 : 0;
    if (AppEngine* engine = WindowDocksDetail::runningEngine()) {
        FileSessionOperations::EnableSpectrum operation(enable);
        engine->forEachFileSession(operation, true);
    }
}
