#pragma once
// What the settings-profile dialogs ask of the application: its lists of settings and
// keyboard-shortcut profiles, the shortcuts in force, and the services that apply a profile,
// write the live settings into one and save the user's settings. The application implements it
// over its application object and main window; tests hand in their own. GUI thread only.

#include "options-gui/HotkeyTable.h"
#include "options/SettingsSchema.h"

#include <QString>

class ProfileDialogHost
{
public:
    virtual ~ProfileDialogHost() = default;

    // The application's settings profiles. The dialogs edit a copy and assign it back whole.
    virtual SettingsSchemaManager& settingsProfiles() = 0;
    // The keyboard-shortcut profiles; the current one is kept in step with hotkeys().
    virtual HotkeySchemaManager& hotkeyProfiles() = 0;
    // The shortcuts in force, with the rows bound to settings profiles.
    virtual HotkeyTable::HotkeyTableInstance& hotkeys() = 0;

    // Lets the profile's stored settings change the live ones (the toolbar selector's way).
    virtual void applySettingsSchema(const SettingsSchema& profile) = 0;
    // Replaces the profile's stored settings by the live values of its included types, with their
    // content texts; the tag is renewed only when the stored text changed.
    virtual void writeSettingsToSchema(SettingsSchema& profile) = 0;
    // Writes the user's settings file now.
    virtual void saveUserSettings() = 0;
    // Gives the main window's actions the shortcuts of hotkeys().
    virtual void applyHotkeys() = 0;
    // Tells the options' listeners that options changed (no listener excluded).
    virtual void notifyOptionsChanged() = 0;
    // The option "showExportedFilesInExplorer".
    virtual bool showExportedFilesInExplorer() const = 0;
    // Shows an existing file selected in the system's file manager.
    virtual void showInExplorer(const QString& path) = 0;
    // Opens a page of the help ("main_profile-manager.html").
    virtual void openHelpPage(const QString& page) = 0;
};
