#pragma once
// What the settings sheet and its pages ask of the main window: its update pass, its actions by
// command id, the help and the user's settings file. The main window installs its implementation
// while it exists; tests install their own. Without one these services do nothing. GUI thread only.

#include "options/CommandIds.h"
#include "options/LanguageKind.h"

#include <QString>

class QAction;

class SettingsPageHost
{
public:
    virtual ~SettingsPageHost() = default;

    // Runs every command update handler of the main window.
    virtual void updateActions() = 0;
    // The main window's action of a command; null when it has none.
    virtual QAction* actionById(Commands::Id command) = 0;
    // Opens a page of the help ("main_analyzer_settings.html"); a page that is not installed is
    // reported by the host.
    virtual void openHelpPage(const QString& page) = 0;
    // Writes the user's settings file now.
    virtual void saveUserSettings() = 0;
    // The toolbars are built again from the options (icon size, floatability).
    virtual void rebuildToolbars() = 0;
    // The menus are built again and take their translated texts (context-menu titles changed).
    virtual void rebuildMenus() = 0;
    // The statistics panel takes its update rate from the options.
    virtual void applyAnalysisUpdateRate() = 0;
    // Opens the folder itself in the file manager.
    virtual void showFolder(const QString& folder) = 0;
    // The user-interface language: the kind in force, the display name of a kind, and a switch
    // to another kind (stored for the next start and told to the engine).
    virtual LanguageKind currentLanguage() = 0;
    virtual QString languageName(LanguageKind kind) = 0;
    virtual void setLanguage(LanguageKind kind) = 0;

    // The installed host (not owned) or null.
    static SettingsPageHost* installed();
    // Installs a host (not owned; null removes it).
    static void install(SettingsPageHost* host);
};
