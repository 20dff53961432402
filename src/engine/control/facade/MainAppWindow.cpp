/*
 * Keeps the process's one main window pointer and passes volume and window events to registered
 * listeners. setInstance also makes the window a listener of its own volume changes and lets the
 * hotkey editor read its menu and command texts. Window listeners register themselves on
 * construction, so the window must be installed before them.
 */
#include "engine/control/facade/MainAppWindow.h"

#include "options-gui/HotkeyTable.h"

#include <algorithm>

namespace FileSessionManager {

namespace {
MainAppWindow* g_mainAppWindow = nullptr;
} // namespace

MainAppWindow::~MainAppWindow()
{
    // Checked because another window may have been installed since; its pointer must survive this
    // destruction.
    if (g_mainAppWindow == this)
        g_mainAppWindow = nullptr;
}

MainAppWindow* MainAppWindow::instance()
{
    return g_mainAppWindow;
}

void MainAppWindow::setInstance(MainAppWindow* window)
{
    // The outgoing window stops listening to itself, which needs it to be still alive at this
    // point.
    if (g_mainAppWindow && g_mainAppWindow != window)
        g_mainAppWindow->removeVolumeListener(g_mainAppWindow);
    g_mainAppWindow = window;
    if (window)
        window->addVolumeListener(window);
    // The hotkey editor labels its rows from the main window's menus and actions.
    HotkeyTable::RowLabelSource& labels = HotkeyTable::rowLabelSource();
    if (window) {
        // The pointer is tested at each call, because a destroyed window clears it without
        // resetting these functions; the label is then empty.
        labels.menuTitle = [](int menu) { return g_mainAppWindow ? g_mainAppWindow->menuTitle(menu) : QString(); };
        labels.commandText = [](int command) { return g_mainAppWindow ? g_mainAppWindow->actionText(command) : QString(); };
    } else {
        labels = HotkeyTable::RowLabelSource();
    }
}

void MainAppWindow::addVolumeListener(VolumeControlListener* listener)
{
    volumeListeners.add(listener);
}

void MainAppWindow::removeVolumeListener(VolumeControlListener* listener)
{
    volumeListeners.remove(listener);
}

void MainAppWindow::notifyVolumeListeners(bool input)
{
    // The loop runs over a copy, so a listener may add or remove itself while it is being called.
    const auto listeners = volumeListeners;
    for (VolumeControlListener* l : listeners) {
        if (input)
            l->inputVolumeChanged();
        else
            l->outputVolumeChanged();
    }
}

void MainAppWindow::addMainWindowListener(MainWindowListener* listener)
{
    mainWindowListeners.add(listener);
}

void MainAppWindow::removeMainWindowListener(MainWindowListener* listener)
{
    mainWindowListeners.remove(listener);
}

void MainAppWindow::notifyMainWindowMoved()
{
    const auto listeners = mainWindowListeners;
    for (MainWindowListener* l : listeners)
        l->mainWindowMoved();
}

void MainAppWindow::notifyApplicationDeactivated()
{
    const auto listeners = mainWindowListeners;
    for (MainWindowListener* l : listeners)
        l->applicationDeactivated();
}

void MainAppWindow::notifyMenuAboutToShow()
{
    const auto listeners = mainWindowListeners;
    for (MainWindowListener* l : listeners)
        l->menuAboutToShow();
}

MainWindowListener::MainWindowListener()
{
    // A listener constructed while no window is installed stays unregistered, even when one is
    // installed later.
    if (g_mainAppWindow)
        g_mainAppWindow->addMainWindowListener(this);
}

MainWindowListener::~MainWindowListener()
{
    if (g_mainAppWindow)
        g_mainAppWindow->removeMainWindowListener(this);
}

} // namespace FileSessionManager
