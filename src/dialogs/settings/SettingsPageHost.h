#pragma once
// What the settings sheet and its pages ask of the main window: its update pass, its actions by
// command id, the help and the user's settings file. The main window installs its implementation
// while it exists; tests install their own. Without one these services do nothing. GUI thread only.

#include <QString>

class QAction;

class SettingsPageHost
{
public:
    virtual ~SettingsPageHost() = default;

    // Runs every command update handler of the main window.
    virtual void updateActions() = 0;
    // The main window's action of a command ("ID_TOOLS_OPTIONS", ...); null when it has none.
    virtual QAction* actionById(const QString& commandId) = 0;
    // Opens a page of the help ("main_analyzer_settings.html"); a page that is not installed is
    // reported by the host.
    virtual void openHelpPage(const QString& page) = 0;
    // Writes the user's settings file now.
    virtual void saveUserSettings() = 0;

    // The installed host (not owned) or null.
    static SettingsPageHost* installed();
    // Installs a host (not owned; null removes it).
    static void install(SettingsPageHost* host);
};
