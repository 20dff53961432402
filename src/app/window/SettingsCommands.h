#pragma once
// The main window's side of the settings window: the one sheet it keeps, the settings commands
// that open it at a start page, which of those commands have a page to open, and the services the
// sheet's pages ask of the window (update pass, actions, help, settings file). While it exists it
// is the pages' host. GUI thread only.

#include "dialogs/settings/SettingsPageHost.h"
#include "options/CommandIds.h"

#include <QPointer>

class MainWindow;
class OptionsSheet;

class SettingsCommands final : public SettingsPageHost
{
public:
    // The settings commands and their start-page ids.
    struct Command
    {
        Commands::Id command;
        int startPage;
    };
    static const Command commands[10];

    // Installs itself as the pages' host; the window outlives it. Deleting it deletes the sheet.
    explicit SettingsCommands(MainWindow& window);
    ~SettingsCommands() override;

    // Makes the engine write pending values into the options, creates the sheet when there is none
    // (the start page counts only then) and brings it to the front.
    void showOptionsSheet(int startPage);
    OptionsSheet* sheet() const;
    // Settings commands whose page the sheet does not have yet are disabled.
    void applyAvailability();

    void updateActions() override;
    QAction* actionById(Commands::Id command) override;
    void openHelpPage(const QString& page) override;
    void saveUserSettings() override;
    void rebuildToolbars() override;
    void rebuildMenus() override;
    void applyAnalysisUpdateRate() override;
    void showFolder(const QString& folder) override;
    LanguageKind currentLanguage() override;
    QString languageName(LanguageKind kind) override;
    void setLanguage(LanguageKind kind) override;

private:
    MainWindow& m_window;
    QPointer<OptionsSheet> m_sheet;
};
