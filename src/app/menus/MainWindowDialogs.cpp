// The dialogs the main window opens for its own commands and offers the document commands.
#include "app/core/MainWindow.h"
#include "dialogs/export/ExportDataDialog.h"
#include "dialogs/files/AppDocumentDialogs.h"
#include "dialogs/markers/SetSelectionDialog.h"

void MainWindow::installDocumentDialogs()
{
    static AppDocumentDialogs dialogs;
    setDocumentDialogs(&dialogs);
}

void MainWindow::OnEditSetselection()
{
    if (!m_setSelectionDialog) {
        auto* dialog = new SetSelectionDialog(this);
        m_setSelectionDialog = dialog;
        dialog->show();
    }
    m_setSelectionDialog->activateWindow();
}

void MainWindow::OnFileExportdata()
{
    ExportDataDialog::showExportDataDialog(this);
}
