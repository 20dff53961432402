// The Window commands that arrange the document windows: tiling and moving a tab to the other
// group. (A second window on the active recording: app/window/WindowCommands.cpp.)
#include "app/core/MainWindow.h"

#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "foundation/Log.h"
#include "render/MdiPaneManager.h"
#include "render/MdiParentWidget.h"

#include <algorithm>

namespace MainWindowWindowDetail {

AppEngine* runningEngine()
{
    AppEngine* engine = AppEngine::global();
    return engine && engine->hasImplementation() ? engine : nullptr;
}

} // namespace MainWindowWindowDetail

bool MainWindow::openDocumentsUntil(int count)
{
    AppEngine* engine = MainWindowWindowDetail::runningEngine();
    while (engine && engine->fileSessionCount() < count) {
        if (!openDocumentView(true, QString(), nullptr))
            return false;
    }
    return engine != nullptr;
}

void MainWindow::tileDocuments(int mode)
{
    // Two groups need two documents: new empty ones fill the gap.
    if (mode != 0 && !openDocumentsUntil(2))
        return;
    if (m_mdiWidget)
        m_mdiWidget->setTilingModeCommand(mode);
    refreshDocumentsLater();
}

void MainWindow::OnWindowTilehorizontally()
{
    tileDocuments(1);
}

void MainWindow::OnWindowTilevertically()
{
    tileDocuments(2);
}

void MainWindow::OnWindowTilingOff()
{
    tileDocuments(0);
}

void MainWindow::OnWindowMovetabtootherpane()
{
    AppEngine* engine = MainWindowWindowDetail::runningEngine();
    if (!engine || !m_mdiWidget)
        return;
    if (m_paneLayout->tilingMode != 0) {
        m_mdiWidget->moveActiveTabToOtherGroup();
        refreshDocumentsLater();
        return;
    }
    if (engine->fileSessionCount() > 1) {
        OnWindowTilevertically();
        return;
    }
    FileSession* remembered = engine->hasActiveFileSession() ? engine->currentFileSession() : nullptr;
    if (!openDocumentsUntil(2))
        return;
    if (remembered) {
        FileSession* added = engine->currentFileSession();
        if (added && added != remembered)
            m_paneLayout->showPair(remembered->windowSerialNumber(), added->windowSerialNumber(), false);
        engine->activateFileSession(remembered, false);
    }
    refreshDocuments();
    engine->requestUpdate(EngineUpdateLevel::Layout, false);
}

