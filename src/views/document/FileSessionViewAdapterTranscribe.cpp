// The slider edits the note-transcription tool of the frequency panes asks of the document: the
// panes know only their drawing-layer session, so the adapter hands them to the session's editor.
#include "views/document/FileSessionViewAdapter.h"

#include "engine/control/commands/SessionEditor.h"
#include "engine/control/session/FileSession.h"

void FileSessionViewAdapter::setFixSlidersOnScreen(bool temporal)
{
    if (!session)
        return;
    // Not a toggle: the tool asks for a definite state, whatever the sliders were before.
    FileManagerCommands::SessionEditor editor(session->editingSession());
    editor.setFixSlidersOnScreen(false, !temporal);
}

void FileSessionViewAdapter::insertSliderAtSelection()
{
    if (!session)
        return;
    FileManagerCommands::SessionEditor editor(session->editingSession());
    editor.insertSliderAtSelection();
}
