// The main window's reactions to the system's device and power notifications, to the engine's
// option, recording and marker notifications, the level meter's restart timer, the layout
// refresh, full screen and the profile hotkeys.
#include "app/core/MainWindow.h"

#include "app/core/BrisantoGraphApp.h"
#include "app/menus/DeviceChangeTimer.h"
#include "app/menus/MainWindowListeners.h"
#include "app/window/ToolbarControls.h"
#include "app/window/WindowDocks.h"
#include "app/window/WindowStatusBar.h"

#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionOperations.h"
#include "foundation/Log.h"
#include "options/AnalyzerDisplayMode.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/CommandIds.h"
#include "options-gui/HotkeyTable.h"
#include "options/SearchHistoryData.h"
#include "options/SettingsSchema.h"
#include "render/MdiPaneManager.h"
#include "render/MdiParentWidget.h"
#include "machine/TaskbarPin.h"
#include "views/commands/TQViewBase.h"
#include "widgets/UiUtilities.h"

#include <QAction>
#include <QDebug>
#include <QMenu>
#include <QMenuBar>

namespace MainWindowNotificationsDetail {

AppEngine* liveEngine()
{
    AppEngine* engine = AppEngine::global();
    return engine && engine->hasImplementation() && !engine->isShuttingDown() ? engine : nullptr;
}

} // namespace MainWindowNotificationsDetail

using MainWindowNotificationsDetail::liveEngine;

void MainWindow::initNotifications()
{
    m_listeners = std::make_unique<MainWindowListeners>(*this);
    m_deviceChangeTimer = std::make_unique<DeviceChangeTimer>([]() {
        // The engine decides from the device list whether anything it uses changed.
        if (AppEngine* engine = liveEngine())
            engine->handleDeviceChange(false);
    });
    m_levelMeterTimer.setInterval(100);
    m_levelMeterTimer.setSingleShot(true);
    connect(&m_levelMeterTimer, &QTimer::timeout, this, []() {
        if (AppEngine* engine = liveEngine())
            engine->startLevelMeter();
    });
    SystemMonitor::setClient(this);
    // From here on sound cards coming and going and the machine's sleep reach the window.
    media::createSystemMessageWindow(m_systemMessageWindow);
}

// ---------------------------------------------------------------------------------------------
// System notifications

void MainWindow::onDevicesChanged()
{
    if (m_deviceChangeTimer)
        m_deviceChangeTimer->notify();
}

bool MainWindow::deviceChangePending() const
{
    return m_deviceChangeTimer && m_deviceChangeTimer->pending();
}

void MainWindow::onPowerStateChanged(std::uint32_t state)
{
    logPrintf(LogMessage, "Received power event %i:%s", int(state), SystemMonitor::powerStateName(state));
    AppEngine* engine = liveEngine();
    if (!engine)
        return;
    if (state == SystemMonitor::SUSPEND)
        engine->onSuspend();
    else if (state == SystemMonitor::RESUME)
        engine->onResume();
}

// ---------------------------------------------------------------------------------------------
// Engine notifications

void MainWindow::handleOptionsChanged()
{
    updateActions();
    applyHotkeys();
    if (CBrisantoGraphApp* app = CBrisantoGraphApp::instance())
        app->applyLanguage(false);
    if (m_controls)
        m_controls->refreshVolumeSliders();
}

void MainWindow::handleRecordingStatusChanged()
{
    updateActions();
    updateGeneratorAndVowelChartActions();
}

void MainWindow::requestUpdatePass()
{
    // Not restarted by later requests: a steady stream of them (a drag, a glide) still gets a
    // pass every 25 ms.
    if (!m_updateActionsTimer.isActive())
        m_updateActionsTimer.start();
}

void MainWindow::handleActiveDocumentChanged(FileSession* session)
{
    // However a document became the active one (its tab, the Window menu, an open of a file that
    // is already open, a restore, a marker jump), it is the one in front: its tab is the current
    // one, and title, channel list and commands follow it.
    if (session)
        m_paneLayout->activatePane(session->windowSerialNumber());
    refreshDocumentsLater();
    requestUpdatePass();
}

void MainWindow::prepareMenu(QMenu* menu)
{
    // A menu shows the commands' states as they are now.
    if (menu)
        connect(menu, &QMenu::aboutToShow, this, [this]() { updateActions(); });
}

void MainWindow::updateGeneratorAndVowelChartActions()
{
    if (QAction* action = actionById(Commands::SoundgeneratorRecord))
        OnUpdateSoundgeneratorRecord(action);
    if (QAction* action = actionById(Commands::VowelchartAddnodes))
        OnUpdateVowelchartAddnodes(action);
    if (QAction* action = actionById(Commands::VowelchartDeletenode))
        OnUpdateVowelchartDeletenode(action);
}

void MainWindow::handleMarkerNotification()
{
    TQViewBase* view = activeView();
    QAction* action = actionById(Commands::MarkerDelete);
    if (view && action)
        view->OnUpdateMarkerDelete(action);
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    MainWindowBase::moveEvent(event);
    notifyMainWindowMoved();
}

void MainWindow::setWindowFrameRect(QWidget* widget, const QRect& rect)
{
    if (widget)
        setVisibleFrameGeometry(widget, rect);
}

void MainWindow::startUpdateTimer()
{
    m_levelMeterTimer.start();
}

void MainWindow::stopUpdateTimer()
{
    m_levelMeterTimer.stop();
}

// ---------------------------------------------------------------------------------------------
// Layout and full screen

void MainWindow::applyLayoutChange()
{
    m_paneLayout->resetPaneRect();
    if (AppEngine* engine = liveEngine()) {
        Options::BrisantoGraphOptions& options = engine->options();
        const AnalyzerDisplayMode* mode = options.displayMode();
        m_paneLayout->updateAxisFlags(options.windowLayout, !mode || mode->showsSpectrogram());
        FileSessionOperations::InvalidateViewLayout invalidate;
        engine->forEachFileSession(invalidate, true);
    }
    if (m_mdiWidget) {
        m_mdiWidget->rebuildTabs(false);
        m_mdiWidget->updateContainerGeometry();
    }
}

void MainWindow::applyFullScreen()
{
    Options::WindowLayout* layout = m_mdiWidget ? m_mdiWidget->layoutOptions : nullptr;
    if (!layout)
        return;
    if (layout->fullScreen) {
        if (m_statusBar)
            m_statusBar->hideStatusBar();
        menuBar()->hide();
        if (m_mdiWidget)
            m_mdiWidget->setTabBarsHidden(true);
        // Full screen has no toolbars; they are built again on the way back.
        createToolBars();
        showFullScreen();
        return;
    }
    // The status bar comes back only when it is switched on.
    if (m_statusBar)
        m_statusBar->createStatusBar();
    menuBar()->show();
    if (m_mdiWidget) {
        m_mdiWidget->setTabBarsHidden(false);
        m_mdiWidget->updateContainerGeometry();
    }
    createToolBars();
    showNormal();
}

bool MainWindow::postStartup()
{
    const Options::WindowLayout* layout = m_mdiWidget ? m_mdiWidget->layoutOptions : nullptr;
    if (layout && layout->fullScreen)
        applyFullScreen();
    requestTaskbarPin();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Profile hotkeys

void MainWindow::connectProfileRow(QAction* action, int row)
{
    // The action is offered by the window itself, so that its keys work wherever the focus is.
    addAction(action);
    disconnect(action, &QAction::triggered, this, nullptr);
    connect(action, &QAction::triggered, this, [this, row]() { OnToolsSelectprofileCmd(row); });
}

void MainWindow::OnToolsSelectprofileCmd(int row)
{
    qDebug() << "MainWindow::OnToolsSelectprofileCmd" << row;
    // The profile may have been deleted since the keys were given out.
    const SettingsSchema* profile = HotkeyTable::instance().profileOfRow(row);
    if (!profile)
        return;
    const SettingsSchema chosen = *profile;
    if (applyProfile)
        applyProfile(chosen);
    else if (CBrisantoGraphApp* app = CBrisantoGraphApp::instance())
        app->applySettingsSchema(chosen);
}
