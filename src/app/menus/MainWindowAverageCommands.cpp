// Withdrawing the long-term average spectrum of the active document's selection. (Asking for it
// and letting it follow the selection have update rules: app/window/WindowCommands.cpp.)
#include "app/core/MainWindow.h"

#include "engine/control/facade/AppEngine.h"
#include "engine/control/session/FileSession.h"

namespace MainWindowAverageDetail {

FileSession* activeSession()
{
    AppEngine* engine = AppEngine::global();
    if (!engine || !engine->hasImplementation() || !engine->hasActiveFileSession())
        return nullptr;
    return engine->currentFileSession();
}

} // namespace MainWindowAverageDetail

void MainWindow::OnMarkerResetLtas()
{
    if (FileSession* session = MainWindowAverageDetail::activeSession())
        session->cancelLtasRequest();
}

