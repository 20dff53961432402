// The editing commands the main window carries out itself on the active recording.
#include "app/core/MainWindow.h"

#include "Engine/commands/SessionEditor.h"
#include "Engine/engine/AppEngine.h"
#include "Engine/session/FileSession.h"
#include "widgets/CursorManager.h"

namespace MainWindowEditDetail {

FileSession* activeSession()
{
    AppEngine* engine = AppEngine::global();
    if (!engine || !engine->hasImplementation() || !engine->hasActiveFileSession())
        return nullptr;
    return engine->currentFileSession();
}

} // namespace MainWindowEditDetail

void MainWindow::OnEditPaste()
{
    if (FileSession* session = MainWindowEditDetail::activeSession()) {
        WaitCursorGuard wait;
        // The clipboard's sound, or the session's own copy while the clipboard still holds it.
        FileManagerCommands::SessionEditor(session->editingSession()).pasteFromClipboard();
    }
    updateActions();
}

void MainWindow::OnEditClear()
{
    if (FileSession* session = MainWindowEditDetail::activeSession())
        FileManagerCommands::SessionEditor(session->editingSession()).deleteSelection();
}

void MainWindow::OnEditClearAll()
{
    if (FileSession* session = MainWindowEditDetail::activeSession())
        FileManagerCommands::SessionEditor(session->editingSession()).deleteAll();
}
