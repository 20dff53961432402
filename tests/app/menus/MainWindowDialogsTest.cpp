#include "app/core/MainWindow.h"
#include "views/commands/DocumentDialogs.h"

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
    EXPECT_FALSE(dialogs->available(DocumentDialogs::ExportMidi));
    EXPECT_FALSE(dialogs->available(DocumentDialogs::ExportData));
    setDocumentDialogs(nullptr);
}
