// Help menu commands that open windows of their own: the About box.
#include "app/cmdline/CommandLine.h"
#include "app/core/MainWindow.h"
#include "dialogs/about/AboutDlg.h"
#include "widgets/Prompter.h"

void MainWindow::OnAppAbout()
{
    if (CommandLineFlags::instance().debugCrash)
        CAboutDlg::debugCrash = true;
    CAboutDlg dialog(this);
    prompter().runDialog(dialog);
}
