#pragma once
// The profile dialogs' view of the application: the process-wide profile lists and shortcuts,
// the application object's apply, capture and save of settings, and the main window's shortcuts.
// Made for one dialog run. GUI thread only.

#include "dialogs/profiles/ProfileDialogHost.h"

class MainWindow;

class AppProfileDialogHost final : public ProfileDialogHost
{
public:
    // The window outlives this object. The process-wide program objects must exist.
    explicit AppProfileDialogHost(MainWindow& window);

    SettingsSchemaManager& settingsProfiles() override;
    HotkeySchemaManager& hotkeyProfiles() override;
    HotkeyTable::HotkeyTableInstance& hotkeys() override;
    void applySettingsSchema(const SettingsSchema& profile) override;
    void writeSettingsToSchema(SettingsSchema& profile) override;
    void saveUserSettings() override;
    void applyHotkeys() override;
    void notifyOptionsChanged() override;
    bool showExportedFilesInExplorer() const override;
    void showInExplorer(const QString& path) override;
    void openHelpPage(const QString& page) override;

private:
    MainWindow& m_window;
};
