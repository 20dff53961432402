#include "app/window/AppProfileDialogHost.h"

#include "app/core/BrisantoGraphApp.h"
#include "app/core/MainWindow.h"

#include "engine/control/facade/AppEngine.h"
#include "foundation/IO.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options-gui/ProgramObjects.h"

namespace AppProfileDialogHostDetail
{
AppEngine* runningEngine()
{
    AppEngine* engine = AppEngine::global();
    return engine && engine->hasImplementation() ? engine : nullptr;
}
} // namespace AppProfileDialogHostDetail

AppProfileDialogHost::AppProfileDialogHost(MainWindow& window) : m_window(window)
{
}

SettingsSchemaManager& AppProfileDialogHost::settingsProfiles()
{
    return ProgramObjects::instance()->settingsProfiles;
}

HotkeySchemaManager& AppProfileDialogHost::hotkeyProfiles()
{
    return ProgramObjects::instance()->hotkeyProfiles;
}

HotkeyTable::HotkeyTableInstance& AppProfileDialogHost::hotkeys()
{
    return HotkeyTable::instance();
}

void AppProfileDialogHost::applySettingsSchema(const SettingsSchema& profile)
{
    if (m_window.applyProfile)
        m_window.applyProfile(profile);
    else if (CBrisantoGraphApp* app = CBrisantoGraphApp::instance())
        app->applySettingsSchema(profile);
}

void AppProfileDialogHost::writeSettingsToSchema(SettingsSchema& profile)
{
    if (m_window.captureProfile)
        m_window.captureProfile(profile);
    else if (CBrisantoGraphApp* app = CBrisantoGraphApp::instance())
        app->captureSettingsSchema(profile);
}

void AppProfileDialogHost::saveUserSettings()
{
    if (CBrisantoGraphApp* app = CBrisantoGraphApp::instance())
        app->saveUserSettings();
}

void AppProfileDialogHost::applyHotkeys()
{
    m_window.applyHotkeys();
}

void AppProfileDialogHost::notifyOptionsChanged()
{
    if (AppEngine* engine = AppProfileDialogHostDetail::runningEngine())
        engine->options().notifyOptionsChanged(nullptr);
}

bool AppProfileDialogHost::showExportedFilesInExplorer() const
{
    AppEngine* engine = AppProfileDialogHostDetail::runningEngine();
    return engine && engine->options().showExportedFilesInExplorer;
}

void AppProfileDialogHost::showInExplorer(const QString& path)
{
    IO::showInExplorer(path);
}

void AppProfileDialogHost::openHelpPage(const QString& page)
{
    if (CBrisantoGraphApp* app = CBrisantoGraphApp::instance())
        app->openHelpPage(page);
}
