/*
 * Checks the main window without a recording: its selection dialog, the dialogs it offers to
 * document commands, its title and its Window menu. Each test builds its own window and calls
 * initAfterConstruction before using it. State is then brought up to date by a command or by
 * refreshDocumentState, and read back from the window and its actions.
 */
#include "app/core/MainWindow.h"
#include "options/CommandIds.h"
#include "views/commands/DocumentDialogs.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>

#include <gtest/gtest.h>

TEST(MainWindowDialogs, SetSelectionWindowOpensOnceAndIsReusedWhileOpen)
{
    MainWindow window;
    window.initAfterConstruction();
    window.OnEditSetselection();
    QDialog* first = window.setSelectionDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    window.OnEditSetselection();
    EXPECT_EQ(window.setSelectionDialog(), first);

    // Closed (and so deleted), the next command opens a new one.
    first->close();
    // The deletion is a deferred event that nothing delivers in a test without an event loop, so
    // it is sent by hand. After that the window must report no dialog instead of a dangling
    // pointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.setSelectionDialog(), nullptr);
    window.OnEditSetselection();
    EXPECT_NE(window.setSelectionDialog(), nullptr);
    window.setSelectionDialog()->close();
}

TEST(MainWindowDialogs, DocumentCommandsAreOfferedTheDialogsThatExist)
{
    MainWindow window;
    window.initAfterConstruction();
    DocumentDialogs* dialogs = documentDialogs();
    ASSERT_NE(dialogs, nullptr);
    EXPECT_TRUE(dialogs->available(DocumentDialogs::FileFormat));
    EXPECT_TRUE(dialogs->available(DocumentDialogs::InsertSilence));
    EXPECT_FALSE(dialogs->available(DocumentDialogs::SetSliderFrequency));
    EXPECT_TRUE(dialogs->available(DocumentDialogs::ExportMidi));
    EXPECT_TRUE(dialogs->available(DocumentDialogs::ExportData));
    // The registration is global and would outlast this test's window, so it is cleared before the
    // window goes away.
    setDocumentDialogs(nullptr);
}

TEST(MainWindowTitle, WithoutADocumentTheTitleIsTheProgramAndTheFileActionsAreHidden)
{
    MainWindow window;
    window.initAfterConstruction();
    // A wrong title is set first, so the right one can only come from the refresh.
    window.setWindowTitle(QStringLiteral("stale"));
    window.refreshDocumentState();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quorindel"));
    for (const wchar_t* id : {L"ID_FILE_SAVE", L"ID_FILE_SAVE_AS", L"ID_FILE_SAVEALL", L"ID_FILE_CLOSE"}) {
        QAction* action = window.actionById(commandIndexOf(id));
        ASSERT_NE(action, nullptr);
        EXPECT_FALSE(action->isVisible());
    }
    EXPECT_FALSE(window.actionById(commandIndexOf(L"ID_FILE_SAVE"))->isEnabled());
    EXPECT_TRUE(window.actionById(commandIndexOf(L"ID_FILE_OPEN"))->isVisible());
}

TEST(MainWindowTitle, WindowMenuEndsWithTenDocumentEntriesHiddenWhileNoneIsOpen)
{
    MainWindow window;
    window.initAfterConstruction();
    window.refreshDocumentState();
    ASSERT_EQ(window.windowListActions().size(), 10u);
    QAction* closeAllButActive = window.actionById(commandIndexOf(L"ID_WINDOW_CLOSEALLBUTACTIVE"));
    ASSERT_NE(closeAllButActive, nullptr);
    // The menu is reached through an entry known to be in it: an action lists the objects it was
    // added to, and the first is taken as the menu. If there is none, the list stays empty and the
    // assertion stops the test before first() is called on it.
    const QList<QWidget*> menus = closeAllButActive->associatedObjects().isEmpty()
                                      ? QList<QWidget*>()
                                      : QList<QWidget*>{qobject_cast<QWidget*>(closeAllButActive->associatedObjects().first())};
    ASSERT_FALSE(menus.isEmpty());
    const QList<QAction*> entries = menus.first()->actions();
    for (QAction* action : window.windowListActions()) {
        EXPECT_TRUE(entries.contains(action));
        EXPECT_FALSE(action->isVisible());
    }
}
