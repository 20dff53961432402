#include "dialogs/markers/MissingFileDialogs.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

TEST(RemoveMarkerFileDialog, FolderIsPlainAndTheFileNameBold)
{
    RemoveMarkerFileDialog dialog(nullptr, QStringLiteral("/rec/take1.wav"));
    EXPECT_EQ(dialog.m_fileName->text(), QStringLiteral("/rec/<b>take1.wav</b>"));
    EXPECT_TRUE(dialog.cancelButton->isDefault());
    EXPECT_FALSE(dialog.entryOnlyButton->autoDefault());
    EXPECT_FALSE(dialog.deleteFileButton->autoDefault());
}

TEST(RemoveMarkerFileDialog, ButtonsSetTheChoice)
{
    struct Case
    {
        int button; // 0 entry only, 1 delete file, 2 cancel
        int choice;
        int result;
    };
    const Case cases[] = {{0, RemoveMarkerFileDialog::RemoveListEntryOnly, QDialog::Accepted},
                          {1, RemoveMarkerFileDialog::DeleteFileOnDisk, QDialog::Accepted},
                          {2, RemoveMarkerFileDialog::Cancelled, QDialog::Rejected}};
    for (const Case& c : cases) {
        RemoveMarkerFileDialog dialog(nullptr, QStringLiteral("/rec/take1.wav"));
        QPushButton* buttons[] = {dialog.entryOnlyButton, dialog.deleteFileButton, dialog.cancelButton};
        QTimer::singleShot(0, buttons[c.button], &QPushButton::click);
        EXPECT_EQ(dialog.exec(), c.result);
        EXPECT_EQ(dialog.choice, c.choice);
    }
}

TEST(RemoveMarkerFileDialog, EnterAndEscapeCancel)
{
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        RemoveMarkerFileDialog dialog(nullptr, QStringLiteral("/rec/take1.wav"));
        QTimer::singleShot(0, &dialog, [&dialog, key] { QTest::keyClick(&dialog, key); });
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        EXPECT_EQ(dialog.choice, RemoveMarkerFileDialog::Cancelled);
    }
}

TEST(LocateFileDialog, OkOnlyForAChoiceThatCanBeCarriedOut)
{
    QTemporaryDir dir;
    const QString moved = dir.filePath(QStringLiteral("moved.wav"));
    QFile file(moved);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    LocateFileDialog dialog(QStringLiteral("/rec/take1.wav"), QStringLiteral("take1.wav"), nullptr);
    EXPECT_EQ(dialog.m_topMessage->text(), QStringLiteral("The file 'take1.wav' cannot be found."));
    EXPECT_EQ(dialog.m_originalLocation->text(), QStringLiteral("/rec/take1.wav"));
    EXPECT_FALSE(dialog.m_deleteRadio->isChecked());
    EXPECT_FALSE(dialog.m_newRadio->isChecked());
    QPushButton* ok = dialog.buttonBox->button(QDialogButtonBox::Ok);
    EXPECT_FALSE(ok->isEnabled()) << "no choice yet";
    dialog.m_newRadio->setChecked(true);
    EXPECT_FALSE(ok->isEnabled()) << "an empty new location";
    dialog.m_newLocationCtrl->setText(dir.filePath(QStringLiteral("nothing.wav")));
    EXPECT_FALSE(ok->isEnabled()) << "a path with no file";
    dialog.m_newLocationCtrl->setText(moved);
    EXPECT_TRUE(ok->isEnabled());
    dialog.m_deleteRadio->setChecked(true);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(dialog.m_fileExistsWarningCtrl->isHidden());
}
