// The main window's command that opens the "Generate Sound" window (Edit menu) and what that
// window asks of the main window. (The View menu's toggle: WindowCommands.cpp.)

#include "app/core/BrisantoGraphApp.h"
#include "app/core/MainWindow.h"
#include "app/window/WindowDocks.h"
#include "app/window/WindowToolBars.h"

#include "dialogs/vowelchart/IPAChartViewFrame.h"
#include "engine/control/facade/AppEngine.h"
#include "foundation/IO.h"
#include "options/CommandIds.h"
#include "tonegen/window/ToneGeneratorDialogBase.h"
#include "tonegen/window/ToneGeneratorHost.h"

#include <QAction>
#include <QPointer>

namespace ToneGeneratorCommandsDetail {

class MainWindowToneGeneratorHost : public ToneGeneratorHost
{
public:
    QAction* commandAction(Commands::Id command) const override
    {
        return window ? window->actionById(command) : nullptr;
    }
    void showVowelChart() override
    {
        if (window)
            window->showVowelChart(true);
    }
    void openHelpPage(const QString& page) override
    {
        if (CBrisantoGraphApp* app = CBrisantoGraphApp::instance())
            app->openHelpPage(page);
    }
    void showInExplorer(const QString& path) override { IO::showInExplorer(path); }
    int toolbarIconSize() const override
    {
        return window && window->toolBarBuilder() ? window->toolBarBuilder()->toolbarIconSize() : 16;
    }

    QPointer<MainWindow> window;
};

MainWindowToneGeneratorHost& host()
{
    static MainWindowToneGeneratorHost instance;
    return instance;
}

// Makes sure a session can take the sound; false when none can be made.
bool ensureSession(AppEngine* engine)
{
    return engine->hasActiveFileSession() || engine->newFileSession() != nullptr;
}

} // namespace ToneGeneratorCommandsDetail

void MainWindow::showVowelChart(bool show)
{
    IPAChartViewFrame* panel = m_docks ? m_docks->vowelChartPanel() : nullptr;
    if (!panel || !show)
        return;
    panel->show();
    panel->raise();
}

void MainWindow::OnEditGeneratesound()
{
    AppEngine* engine = AppEngine::global();
    if (!engine || !engine->hasImplementation() || !ToneGeneratorCommandsDetail::ensureSession(engine))
        return;
    if (ToneGeneratorDialogBase* open = ToneGeneratorDialogBase::openWindow()) {
        open->show();
        open->showNormal();
        open->activateWindow();
        open->raise();
        return;
    }
    ToneGeneratorCommandsDetail::host().window = this;
    ToneGeneratorHost::install(&ToneGeneratorCommandsDetail::host());
    // A new window comes to the front like a re-opened one.
    auto* created = new ToneGeneratorDialogBase(this);
    created->raise();
    created->activateWindow();
}

