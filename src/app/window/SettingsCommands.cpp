#include "app/window/SettingsCommands.h"

#include "app/core/BrisantoGraphApp.h"
#include "app/core/LanguageManager.h"
#include "app/core/MainWindow.h"
#include "app/window/WindowDocks.h"

#include "dialogs/settings/OptionsSheet.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/readouts/AnalysisViewAdapter.h"
#include "engine/control/readouts/AnalysisViewHost.h"
#include "foundation/ChildProcess.h"
#include "options/CommandIds.h"

#include <QAction>
#include <QCoreApplication>
#include <QUrl>

const SettingsCommands::Command SettingsCommands::commands[10] = {
    {Commands::ToolsOptions, OptionsSheet::RememberedPage},
    {Commands::OptionsAudio, 1},
    {Commands::OptionsDevice, 2},
    {Commands::OptionsAnalyzer, 3},
    {Commands::OptionsAnalyzerview, 4},
    {Commands::OptionsColormap, 5},
    {Commands::OptionsScale, 6},
    {Commands::OptionsSliders, 7},
    {Commands::Editfundamentalrangescheme, 10},
    {Commands::VowelchartcontextEditfrequencyranges, OptionsSheet::VowelChartOptions},
};

SettingsCommands::SettingsCommands(MainWindow& window) : m_window(window)
{
    SettingsPageHost::install(this);
}

SettingsCommands::~SettingsCommands()
{
    delete m_sheet.data();
    if (SettingsPageHost::installed() == this)
        SettingsPageHost::install(nullptr);
}

void SettingsCommands::showOptionsSheet(int startPage)
{
    AppEngine* engine = AppEngine::running();
    if (!engine)
        return;
    engine->syncOptions();
    if (!m_sheet) {
        m_sheet = new OptionsSheet(QCoreApplication::translate("MainWindow", "Settings"), &m_window, startPage);
        m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_sheet->show();
    m_sheet->showNormal();
    m_sheet->activateWindow();
    m_sheet->raise();
}

OptionsSheet* SettingsCommands::sheet() const
{
    return m_sheet.data();
}

void SettingsCommands::applyAvailability()
{
    for (const Command& command : commands)
        if (QAction* action = m_window.actionById(command.command))
            action->setEnabled(OptionsSheet::hasPageFor(command.startPage));
}

void SettingsCommands::updateActions()
{
    m_window.updateActions();
}

QAction* SettingsCommands::actionById(Commands::Id command)
{
    return m_window.actionById(command);
}

void SettingsCommands::openHelpPage(const QString& page)
{
    if (CBrisantoGraphApp* app = CBrisantoGraphApp::instance())
        app->openHelpPage(page);
}

void SettingsCommands::saveUserSettings()
{
    if (CBrisantoGraphApp* app = CBrisantoGraphApp::instance())
        app->saveUserSettings();
}

void SettingsCommands::rebuildToolbars()
{
    m_window.createToolBars();
}

void SettingsCommands::rebuildMenus()
{
    // Context-menu titles are read when a menu opens; the texts are set again.
    m_window.retranslateMenus();
}

void SettingsCommands::applyAnalysisUpdateRate()
{
    if (WindowDocks* docks = m_window.docks())
        if (AnalysisViewHost* host = docks->analysisHost())
            if (AnalysisViewAdapter* adapter = host->existingAdapter())
                adapter->applyUpdateRate();
}

void SettingsCommands::showFolder(const QString& folder)
{
    ChildProcess::openUrl(QUrl::fromLocalFile(folder));
}

LanguageKind SettingsCommands::currentLanguage()
{
    LanguageManager* languages = LanguageManager::instance();
    return languages ? languages->language() : LanguageKind::System;
}

QString SettingsCommands::languageName(LanguageKind kind)
{
    LanguageManager* languages = LanguageManager::instance();
    return languages ? languages->displayName(kind) : QString::number(static_cast<int>(kind));
}

void SettingsCommands::setLanguage(LanguageKind kind)
{
    LanguageManager* languages = LanguageManager::instance();
    if (!languages)
        return;
    languages->setLanguage(kind);
    languages->saveSetting();
}

// ---- The main window's settings commands

void MainWindow::showOptionsSheet(int startPage)
{
    if (m_settingsCommands)
        m_settingsCommands->showOptionsSheet(startPage);
}

OptionsSheet* MainWindow::optionsSheet() const
{
    return m_settingsCommands ? m_settingsCommands->sheet() : nullptr;
}

void MainWindow::OnToolsOptions() { showOptionsSheet(OptionsSheet::RememberedPage); }
void MainWindow::OnOptionsAudio() { showOptionsSheet(1); }
void MainWindow::OnOptionsDevice() { showOptionsSheet(2); }
void MainWindow::OnOptionsAnalyzer() { showOptionsSheet(3); }
void MainWindow::OnOptionsAnalyzerview() { showOptionsSheet(4); }
void MainWindow::OnOptionsColormap() { showOptionsSheet(5); }
void MainWindow::OnOptionsScale() { showOptionsSheet(6); }
void MainWindow::OnOptionsSliders() { showOptionsSheet(7); }
void MainWindow::OnVowelchartcontextEditfrequencyranges() { showOptionsSheet(OptionsSheet::VowelChartOptions); }
