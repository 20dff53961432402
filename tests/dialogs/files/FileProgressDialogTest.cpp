// The file progress dialog: label updates throttled in time and by the rounded percentage, the
// time-left text, cancelling until the next step, the header's file name, the kinds' buttons,
// and the session it works on staying open while its event processing runs other requests.
#include "fakes/FilesDialogFixture.h"

#include "dialogs/files/FileProgressDialog.h"
#include "engine/control/session/FileSessionBusyGuard.h"
#include "engine/store/storage/FileManager.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace FilesDialogTests {

// A dialog whose clock the test sets.
struct SteppedDialog
{
    explicit SteppedDialog(int kind = FileProgressDialog::OpenFile) : dialog(kind, nullptr, true)
    {
        dialog.setClock([this] { return ms; });
    }
    double ms = 0.0;
    StringTableQt strings;
    FileProgressDialog dialog;
};

TEST(FileProgressDialog, NoUpdateInTheFirstSecondThenAtMostEvery250Ms)
{
    SteppedDialog s;
    s.dialog.start(QStringLiteral("Reading"), false);
    s.dialog.labelWidget()->setText(QStringLiteral("sentinel"));
    s.ms = 999.0;
    s.dialog.progress(10.0);
    EXPECT_EQ(s.dialog.labelText(), QStringLiteral("sentinel")) << "nothing in the first second";
    s.ms = 1000.0;
    s.dialog.progress(10.0);
    EXPECT_EQ(s.dialog.value(), 10);
    EXPECT_NE(s.dialog.labelText(), QStringLiteral("sentinel"));
    s.dialog.labelWidget()->setText(QStringLiteral("sentinel"));
    s.ms = 1249.0;
    s.dialog.progress(20.0);
    EXPECT_EQ(s.dialog.labelText(), QStringLiteral("sentinel")) << "less than 250 ms after the last update";
    s.ms = 1250.0;
    s.dialog.progress(20.0);
    EXPECT_EQ(s.dialog.value(), 20);
}

TEST(FileProgressDialog, AChangeThatRoundsToTheSamePercentUpdatesOnce)
{
    SteppedDialog s;
    s.dialog.start(QStringLiteral("Reading"), false);
    s.ms = 2000.0;
    s.dialog.progress(30.2);
    EXPECT_EQ(s.dialog.value(), 30);
    s.dialog.labelWidget()->setText(QStringLiteral("sentinel"));
    s.ms = 3000.0;
    s.dialog.progress(30.4);
    EXPECT_EQ(s.dialog.labelText(), QStringLiteral("sentinel"));
    s.ms = 4000.0;
    s.dialog.progress(30.5);
    EXPECT_EQ(s.dialog.value(), 31) << "30.5 rounds half away from zero";
}

TEST(FileProgressDialog, ZeroPercentNeverChangesTheLabel)
{
    SteppedDialog s;
    s.dialog.start(QStringLiteral("Reading"), false);
    s.dialog.labelWidget()->setText(QStringLiteral("sentinel"));
    for (double t : {1000.0, 2000.0, 5000.0}) {
        s.ms = t;
        EXPECT_TRUE(s.dialog.progress(0.0));
        EXPECT_EQ(s.dialog.labelText(), QStringLiteral("sentinel"));
    }
}

TEST(FileProgressDialog, TimeLeftReadsSecondsOrMinutes)
{
    struct Case
    {
        double elapsedMs;
        double percent;
        const char* expected;
    };
    // Time left = elapsed / percent x (100 - percent).
    const Case cases[] = {
        {2000.0, 50.0, "Reading (2 seconds left)"},
        {1000.0, 1.0, "Reading (1:39 minutes left)"},
        {10000.0, 10.0, "Reading (1:30 minutes left)"},
        {59000.0, 50.0, "Reading (59 seconds left)"},
    };
    for (const Case& c : cases) {
        SteppedDialog s;
        s.dialog.setFileName(QStringLiteral("/rec/take1.wav"));
        s.dialog.start(QStringLiteral("Reading"), false);
        s.ms = c.elapsedMs;
        s.dialog.progress(c.percent);
        EXPECT_EQ(s.dialog.labelText(), s.dialog.headerLine() + QString::fromUtf8(c.expected)) << c.expected;
        EXPECT_EQ(s.dialog.value(), static_cast<int>(c.percent));
    }
}

TEST(FileProgressDialog, CancelStopsTheOperationUntilTheNextStart)
{
    SteppedDialog s;
    s.dialog.start(QStringLiteral("Reading"), false);
    auto* cancel = s.dialog.findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    EXPECT_TRUE(s.dialog.isCancelled());
    EXPECT_FALSE(s.dialog.progress(10.0));
    s.ms = 1500.0;
    EXPECT_FALSE(s.dialog.progress(40.0)) << "also when the label is updated";
    s.dialog.start(QStringLiteral("Next step"), false);
    EXPECT_FALSE(s.dialog.isCancelled());
    EXPECT_TRUE(s.dialog.progress(10.0));
    cancel->click();
    s.dialog.resetCancel();
    EXPECT_TRUE(s.dialog.progress(10.0));
}

TEST(FileProgressDialog, HeaderShowsThePathOrTheElidedFileName)
{
    SteppedDialog s;
    s.dialog.setFileName(QStringLiteral("/rec/take1.wav"));
    EXPECT_EQ(s.dialog.headerLine(), QStringLiteral("Opening file <b>/rec/take1.wav</b><br/>"));

    const QString folder = QStringLiteral("/a/very/long/folder/name/that/will/certainly/not/fit/into/the/label/");
    s.dialog.setFileName(folder + QStringLiteral("take2.wav"));
    EXPECT_EQ(s.dialog.headerLine(), QStringLiteral("Opening file <b>take2.wav</b><br/>"));

    const QString longName = QString(80, QLatin1Char('x')) + QStringLiteral("_end.wav");
    s.dialog.setFileName(folder + longName);
    const QString header = s.dialog.headerLine();
    EXPECT_TRUE(header.contains(QChar(0x2026))) << header.toStdString();
    EXPECT_TRUE(header.contains(QStringLiteral("_end.wav</b>"))) << "elided in the middle";
    EXPECT_TRUE(header.startsWith(QStringLiteral("Opening file <b>xxx")));
}

TEST(FileProgressDialog, KindsDecideButtonsAndActionText)
{
    StringTableQt strings;
    FileProgressDialog save(FileProgressDialog::SaveFile, nullptr, false);
    EXPECT_EQ(save.findChild<QPushButton*>(), nullptr);
    EXPECT_FALSE(save.windowFlags() & Qt::WindowCloseButtonHint);
    save.setFileName(QStringLiteral("/rec/a.wav"));
    EXPECT_TRUE(save.headerLine().startsWith(QStringLiteral("Saving file ")));

    FileProgressDialog cancellableSave(FileProgressDialog::SaveFile, nullptr, true);
    EXPECT_NE(cancellableSave.findChild<QPushButton*>(), nullptr);

    EXPECT_EQ(save.windowTitle(), QStringLiteral("Quorindel"));
    EXPECT_EQ(save.windowModality(), Qt::WindowModal);

    QPointer<FileProgressDialog> edit = new FileProgressDialog(FileProgressDialog::EditFile, nullptr, true);
    EXPECT_FALSE(edit->windowFlags() & Qt::WindowCloseButtonHint);
    edit->show();
    edit->finish(false);
    EXPECT_EQ(edit->result(), QDialog::Rejected);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(edit.isNull()) << "an edit progress dialog is gone after finish";
}

TEST(FileProgressDialog, WebLinkKindShowsABusyBarUntilTheFirstUpdate)
{
    FileProgressDialog web(FileProgressDialog::OpenWebLink, nullptr, true);
    EXPECT_EQ(web.maximum(), 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(web.isVisible()) << "shown on the next pass of the event loop";
    web.start(QStringLiteral("Downloading"), true);
    EXPECT_EQ(web.maximum(), 100);
    EXPECT_TRUE(web.labelText().endsWith(QStringLiteral("Downloading")));
}

using FileProgressSessions = FilesDialogFixture;

TEST_F(FileProgressSessions, ARequestToCloseTheSessionBeingOpenedIsRefused)
{
    const QString path = dir.filePath(QStringLiteral("voice.wav"));
    ASSERT_TRUE(writeSineWav(path, 16000, 1, 16000, 440.0, SF_FORMAT_PCM_16));
    FileSession* session = engine->createFileSession(true, nullptr, nullptr);
    const int before = engine->fileSessionCount();
    FileProgressDialog dialog(FileProgressDialog::OpenFile, nullptr, true);
    bool requestRan = false;
    // A command that the dialog's event processing delivers while the file opens.
    QTimer::singleShot(0, &dialog, [&] {
        requestRan = true;
        EXPECT_TRUE(FileSessionBusyGuard::isBusy(session));
        engine->closeFileSession(session);
    });
    EXPECT_TRUE(openFileWithProgress(dialog, *session, path));
    EXPECT_TRUE(requestRan);
    ASSERT_EQ(engine->fileSessionCount(), before) << "the session survived";
    EXPECT_EQ(session->fileManager()->frameCount(), 16000);
    EXPECT_FALSE(FileSessionBusyGuard::isBusy(session));

    // Saving holds it the same way.
    FileProgressDialog saving(FileProgressDialog::SaveFile, nullptr, false);
    QTimer::singleShot(0, &saving, [&] { engine->closeFileSession(session); });
    EXPECT_TRUE(saveFileWithProgress(saving, *session, dir.filePath(QStringLiteral("copy.wav"))));
    EXPECT_EQ(engine->fileSessionCount(), before);

    engine->closeFileSession(session);
    EXPECT_EQ(engine->fileSessionCount(), before - 1) << "closing works again afterwards";
}

} // namespace FilesDialogTests
