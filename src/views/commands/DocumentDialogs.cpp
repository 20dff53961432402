/*
 * Keeps the one borrowed pointer to the application's dialogs; it stays null until the setter
 * runs.
 */
#include "views/commands/DocumentDialogs.h"

namespace DocumentDialogsState {
DocumentDialogs* installed = nullptr;
}

DocumentDialogs* documentDialogs()
{
    return DocumentDialogsState::installed;
}

void setDocumentDialogs(DocumentDialogs* dialogs)
{
    DocumentDialogsState::installed = dialogs;
}
