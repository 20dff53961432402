/*
 * Turns engine notifications into calls on the main window. The constructor registers the object
 * as a marker listener if the engine has its implementation, and the destructor takes it out
 * again. Cursor and selection changes only ask for an update pass, so a rapid run of them is
 * gathered into few passes; a change of the active session is handed on directly.
 */
#include "app/menus/MainWindowListeners.h"

#include "app/core/MainWindow.h"

#include "engine/control/facade/AppEngine.h"

MainWindowListeners::MainWindowListeners(MainWindow& window) : m_window(window)
{
    AppEngine* engine = AppEngine::global();
    if (engine && engine->hasImplementation()) {
        engine->addFileMarkerListener(this);
        m_listening = true;
    }
}

MainWindowListeners::~MainWindowListeners()
{
    AppEngine* engine = AppEngine::global();
    // Removes only what the constructor added, and looks the engine up again instead of relying on
    // a stored pointer.
    if (m_listening && engine && engine->hasImplementation())
        engine->removeFileMarkerListener(this);
}

void MainWindowListeners::onOptionsChanged()
{
    m_window.handleOptionsChanged();
}

void MainWindowListeners::onRecordingStatusChanged(bool recording)
{
    (void)recording;
    m_window.handleRecordingStatusChanged();
}

void MainWindowListeners::onMarkersChanged()
{
    m_window.handleMarkerNotification();
}

void MainWindowListeners::onMarkerSelected(int64_t markerId, bool showPanel)
{
    (void)markerId;
    (void)showPanel;
    m_window.handleMarkerNotification();
}

void MainWindowListeners::onSelectionDragged()
{
    m_window.requestUpdatePass();
}

void MainWindowListeners::onCursorOrSelectionChanged(FileSession* session)
{
    (void)session;
    m_window.requestUpdatePass();
}

void MainWindowListeners::onActiveFileSessionChanged(FileSession* session)
{
    m_window.handleActiveDocumentChanged(session);
}
