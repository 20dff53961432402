// The application's services as a benchmark needs them: nothing to show, ask or store.
#pragma once

#include "engine/control/facade/MainApp.h"

#include <string>

// Implements MainApp with inert overrides, so code that calls these services can run without a
// user interface behind it. Notifications do nothing, and calls that return a value answer false
// or an empty string.
class QuietMainApp final : public MainApp
{
public:
    void refreshViews(const char*, const char*, int) override {}
    void newFileWindow() override {}
    void notifyPlayerThreadEnded(int) override {}
    // The bool reference is not written, so the caller keeps the value it passed in.
    bool openMarkerFile(FileMarker*, bool&) override { return false; }
    bool confirmRequest(MarkerConflictRequest&) override { return false; }
    void applyHotkeys() override {}
    void saveWindowState(void*) override {}
    void restoreWindowState(void*) override {}
    bool showPaneContextMenu(int, const QPoint&, void*, bool) override { return false; }
    bool showWidgetContextMenu(int, const QPoint&, QWidget*, bool) override { return false; }
    std::wstring applicationFolder() override { return std::wstring(); }
    void setContinuousRedraw(bool) override {}
};
