// The main window as the engine and the analysis views reach it without depending on its class,
// and the listeners that want to hear about it. The main window implements MainAppWindow and
// registers itself as the one global instance while it exists.
#pragma once

#include "engine/audio-io/devices/PortMixerVolumeControl.h"
#include "foundation/ListenerList.h"

#include <QString>

#include <vector>

class QMenu;
class QWindow;
class WaveViewLoadListener;

namespace FileSessionManager {

class MainWindowListener;

class MainAppWindow : public VolumeControlListener
{
public:
    MainAppWindow() = default;
    ~MainAppWindow() override;
    MainAppWindow(const MainAppWindow&) = delete;
    MainAppWindow& operator=(const MainAppWindow&) = delete;

    // GUI thread: the main window's level-meter restart timer (100 ms).
    virtual void startUpdateTimer() = 0;
    virtual void stopUpdateTimer() = 0;
    // The window that hosts the panes, while it exists (null otherwise).
    virtual QWindow* drawingWindow() = 0;
    // Refresh rate of the main window's screen in Hz; 60 without a native window.
    virtual double screenRefreshRate() = 0;
    virtual void updateActions(bool selectionEmpty) = 0;
    virtual void ltasThreadFinished() = 0;
    // The context menu of a document tab; the caller owns it.
    virtual QMenu* createTabMenu() = 0;
    // Activates the window that shows the file, or opens it in a new one (file index of count);
    // false while another open runs or when it fails.
    virtual bool openFileInWindow(const QString& path, int index, int count) = 0;
    // Closes and deletes the progress dialog.
    virtual void endProgress() = 0;
    // A progress reporter titled with the text ("Edit file" when empty); none without a session.
    // The main window owns it; an edit's dialog goes away when its operation finishes. The
    // second argument is reserved: callers pass false and the window does not read it.
    virtual WaveViewLoadListener* beginProgress(const QString& title, bool reserved) = 0;
    // The text of a command's action; empty when there is none.
    virtual QString actionText(int commandId) = 0;
    // The title of a main menu by index; empty for an unknown one.
    virtual QString menuTitle(int menuIndex) = 0;

    // The global instance; null while no main window exists. GUI thread.
    static MainAppWindow* instance();
    // The main window's constructor registers it (and itself as volume listener); its
    // destructor clears it.
    static void setInstance(MainAppWindow* window);

    void addVolumeListener(VolumeControlListener* listener);
    void removeVolumeListener(VolumeControlListener* listener);
    // Every volume listener hears inputVolumeChanged (input set) or outputVolumeChanged.
    void notifyVolumeListeners(bool input);

    void addMainWindowListener(MainWindowListener* listener);
    void removeMainWindowListener(MainWindowListener* listener);
    void notifyMainWindowMoved();
    void notifyApplicationDeactivated();
    void notifyMenuAboutToShow();

private:
    ListenerList<VolumeControlListener> volumeListeners;
    ListenerList<MainWindowListener> mainWindowListeners;
};

// Registers with the global main window when one exists at construction; a listener made before
// the main window stays unregistered. GUI thread.
class MainWindowListener
{
public:
    MainWindowListener();
    virtual ~MainWindowListener();
    MainWindowListener(const MainWindowListener&) = delete;
    MainWindowListener& operator=(const MainWindowListener&) = delete;
    virtual void mainWindowMoved() = 0;
    virtual void applicationDeactivated() = 0;
    virtual void menuAboutToShow() = 0;
};

} // namespace FileSessionManager
