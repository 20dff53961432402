// The commands on the long-term average spectrum of the active document's selection: ask for it,
// withdraw it, and let it follow the selection as the user changes it.
#include "app/core/MainWindow.h"

#include "Engine/engine/AppEngine.h"
#include "Engine/session/FileSession.h"
#include "options/BrisantoGraphOptions.h"
#include "options/CommandIds.h"

#include <QAction>

namespace MainWindowAverageDetail {

FileSession* activeSession()
{
    AppEngine* engine = AppEngine::global();
    if (!engine || !engine->hasImplementation() || !engine->hasActiveFileSession())
        return nullptr;
    return engine->currentFileSession();
}

} // namespace MainWindowAverageDetail

void MainWindow::OnMarkerSetLtas()
{
    if (FileSession* session = MainWindowAverageDetail::activeSession())
        session->requestLtas(false);
    if (QAction* action = actionById(Commands::MarkerSetLtas))
        OnUpdateMarkerSetLtas(action);
}

void MainWindow::OnMarkerResetLtas()
{
    if (FileSession* session = MainWindowAverageDetail::activeSession())
        session->cancelLtasRequest();
}

void MainWindow::OnMarkerSyncLtas()
{
    AppEngine* engine = AppEngine::global();
    if (!engine || !engine->hasImplementation())
        return;
    Options::BrisantoGraphOptions& options = engine->options();
    options.syncLTASwithSelection = !options.syncLTASwithSelection;
    if (FileSession* session = MainWindowAverageDetail::activeSession()) {
        if (options.syncLTASwithSelection)
            session->requestLtas(false);
        else
            session->cancelLtasRequest();
    }
    options.notifyOptionsChanged(nullptr);
}
