// The crash report closes itself when nobody answers it: after the limit without user input it
// is rejected together with a question it asked; user input starts the limit again.
#include "app/cmdline/UnansweredDialogCloser.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

namespace UnansweredDialogCloserTests
{

// Ends every open modal dialog with code: a test whose closer fails ends instead of hanging.
void endModalDialogs(int code)
{
    while (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        modal->done(code);
        if (QApplication::activeModalWidget() == modal)
            break;
    }
}

TEST(UnansweredDialogCloser, NobodyAnsweringRejectsTheDialogAndTheQuestionItAsked)
{
    QDialog dialog;
    UnansweredDialogCloser closer(dialog, 100);
    int questionResult = -1;
    QTimer::singleShot(0, &dialog, [&dialog, &questionResult] {
        QDialog question(&dialog);
        questionResult = question.exec();
    });
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] { endModalDialogs(42); });
    safety.start(30000);

    EXPECT_EQ(dialog.exec(), int(QDialog::Rejected));
    EXPECT_EQ(questionResult, int(QDialog::Rejected));
    EXPECT_TRUE(closer.closedUnanswered());
}

TEST(UnansweredDialogCloser, UserInputStartsTheLimitAgain)
{
    constexpr int limitMs = 60000;
    QDialog dialog;
    dialog.show();
    UnansweredDialogCloser closer(dialog, limitMs);
    QTest::qWait(300);
    ASSERT_LE(closer.remainingMs(), limitMs - 300);

    QTest::keyClick(&dialog, Qt::Key_A);
    EXPECT_GT(closer.remainingMs(), limitMs - 300);
    QTest::qWait(300);
    QTest::mouseClick(&dialog, Qt::LeftButton);
    EXPECT_GT(closer.remainingMs(), limitMs - 300);
    EXPECT_FALSE(closer.closedUnanswered());
    EXPECT_TRUE(dialog.isVisible());
}

} // namespace UnansweredDialogCloserTests
