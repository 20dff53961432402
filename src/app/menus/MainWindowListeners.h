// The main window's ears on the engine: option changes, recording start and stop, marker
// changes, the active document and its cursor and selection, each passed on to the window's own
// reaction. Made once the window is set up and destroyed before the window, while the engine
// still exists. GUI thread only.
#pragma once

#include "engine/control/facade/EngineListeners.h"
#include "options-gui/BrisantoGraphOptions.h"

class MainWindow;

class MainWindowListeners : public Options::OptionsChangeListener,
                            public RecordingStatusListener,
                            public FileMarkerListener,
                            public AppEngineListener
{
public:
    explicit MainWindowListeners(MainWindow& window);
    ~MainWindowListeners() override;
    MainWindowListeners(const MainWindowListeners&) = delete;
    MainWindowListeners& operator=(const MainWindowListeners&) = delete;

    void onOptionsChanged() override;
    void onRecordingStatusChanged(bool recording) override;
    void onMarkersChanged() override;
    void onMarkerSelected(int64_t markerId, bool showPanel) override;
    // A changed selection or active document changes what the editing commands can do.
    void onSelectionDragged() override;
    void onCursorOrSelectionChanged(FileSession* session) override;
    void onActiveFileSessionChanged(FileSession* session) override;

private:
    MainWindow& m_window;
    bool m_listening = false;
};
