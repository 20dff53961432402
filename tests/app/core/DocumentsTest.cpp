// Opening files into document views, reusing an untouched new recording, closing views, and the
// names of new recordings.
#include "AppTestSupport.h"

#include "engine/control/facade/AppEngine.h"
#include "engine/store/storage/FileManager.h"
#include "dialogs/files/FileProgressDialog.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>

#include <sndfile.h>

#include <cmath>
#include <set>

namespace AppTest {

bool writeWav(const QString& path)
{
    SF_INFO info{};
    info.samplerate = 16000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<short> samples(8000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>(8000.0 * std::sin(2.0 * M_PI * 440.0 * double(i) / 16000.0));
    const sf_count_t written = sf_writef_short(file, samples.data(), sf_count_t(samples.size()));
    sf_close(file);
    return written == sf_count_t(samples.size());
}

} // namespace AppTest

namespace DocumentsTestDetail {

bool writeGarbage(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("RIFF this is no sound file at all") > 0;
}

std::wstring openPathOf(FileSession* session)
{
    return session && session->fileManager() ? session->fileManager()->path() : std::wstring();
}

} // namespace DocumentsTestDetail

using AppTest::WindowFixture;
using DocumentsTestDetail::openPathOf;

using Documents = WindowFixture;

TEST_F(Documents, MissingFileIsRefusedWithoutAMessage)
{
    EXPECT_FALSE(window->openFile(path(QStringLiteral("absent.wav")), 1, 1));
    EXPECT_FALSE(window->openFile(QString(), 1, 1));
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(engine->fileSessionCount(), 0);
}

TEST_F(Documents, UnreadableFileIsReportedAndItsHalfBuiltViewClosed)
{
    const QString broken = path(QStringLiteral("broken.wav"));
    ASSERT_TRUE(DocumentsTestDetail::writeGarbage(broken));
    EXPECT_FALSE(window->openFile(broken, 1, 1));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, QStringLiteral("warning"));
    EXPECT_EQ(prompts.shown[0].title, QStringLiteral("Open Error"));
    // The file, then why it did not open.
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Could not open the file: ") + QDir::toNativeSeparators(broken) +
                                         QStringLiteral("\n\nIt is not a sound file that can be read: Format not recognised."));
    EXPECT_EQ(engine->fileSessionCount(), 0);
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_TRUE(documents[0].isNull()) << "the view of the failed file is deleted";
}

TEST_F(Documents, OpenFileIsOnlyActivatedWhenOpenedAgain)
{
    const QString first = path(QStringLiteral("first.wav"));
    const QString second = path(QStringLiteral("second.wav"));
    ASSERT_TRUE(AppTest::writeWav(first));
    ASSERT_TRUE(AppTest::writeWav(second));
    ASSERT_TRUE(window->openFile(first, 1, 1));
    ASSERT_TRUE(window->openFile(second, 1, 1));
    ASSERT_EQ(engine->fileSessionCount(), 2);
    EXPECT_EQ(openPathOf(engine->currentFileSession()), second.toStdWString());

    EXPECT_TRUE(window->openFile(first, 1, 1));
    EXPECT_EQ(engine->fileSessionCount(), 2);
    EXPECT_EQ(documents.size(), 2u);
    EXPECT_EQ(openPathOf(engine->currentFileSession()), first.toStdWString());
    EXPECT_TRUE(prompts.shown.empty());
    QSettings settings;
    EXPECT_EQ(settings.value(QStringLiteral("recentFileList")).toStringList().value(0),
              QDir::toNativeSeparators(second));
}

TEST_F(Documents, UntouchedNewRecordingGivesItsWindowToTheFile)
{
    window->OnFileNew();
    ASSERT_EQ(engine->fileSessionCount(), 1);
    FileSession* recording = engine->currentFileSession();
    const QString file = path(QStringLiteral("take.wav"));
    ASSERT_TRUE(AppTest::writeWav(file));
    ASSERT_TRUE(window->openFile(file, 1, 1));
    EXPECT_EQ(engine->fileSessionCount(), 1);
    EXPECT_EQ(engine->currentFileSession(), recording);
    EXPECT_EQ(openPathOf(recording), file.toStdWString());
}

TEST_F(Documents, ABatchStopsAtTheFirstFileThatFailsAndKeepsTheOnesBefore)
{
    const QString a = path(QStringLiteral("a.wav"));
    const QString b = path(QStringLiteral("b.wav"));
    const QString c = path(QStringLiteral("c.wav"));
    ASSERT_TRUE(AppTest::writeWav(a));
    ASSERT_TRUE(DocumentsTestDetail::writeGarbage(b));
    ASSERT_TRUE(AppTest::writeWav(c));
    QSettings().remove(QStringLiteral("lastfile"));
    prompts.filesToOpen = {a, b, c};
    window->showOpenDialog(dir.path());
    ASSERT_EQ(engine->fileSessionCount(), 1);
    EXPECT_EQ(openPathOf(engine->sessionsInWindowOrder()[0]), a.toStdWString());
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_TRUE(prompts.shown[0].text.contains(QStringLiteral("file: ") + QDir::toNativeSeparators(b) + QStringLiteral("\n")))
        << prompts.shown[0].text.toStdString();
    EXPECT_EQ(QSettings().value(QStringLiteral("lastfile")).toString(), a);
}

TEST_F(Documents, ClosingAViewThatRefusesKeepsItAndItsSession)
{
    window->OnFileNew();
    ASSERT_EQ(documents.size(), 1u);
    documents[0]->allowClose = false;
    window->OnFileClose();
    EXPECT_EQ(engine->fileSessionCount(), 1);
    EXPECT_FALSE(documents[0].isNull());
    documents[0]->allowClose = true;
    window->OnFileClose();
    EXPECT_EQ(engine->fileSessionCount(), 0);
    EXPECT_TRUE(documents[0].isNull());
}

TEST(NewRecordingName, CountsWithinADayAndStartsAgainOnTheNext)
{
    QSettings settings;
    settings.remove(QStringLiteral("Settings"));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(MainWindow::newRecordingName(), QStringLiteral("qmw") + today + QStringLiteral("_01"));
    EXPECT_EQ(MainWindow::newRecordingName(), QStringLiteral("qmw") + today + QStringLiteral("_02"));

    settings.setValue(QStringLiteral("Settings/FileNum"), 99);
    EXPECT_EQ(MainWindow::newRecordingName(), QStringLiteral("qmw") + today + QStringLiteral("_100"));

    settings.setValue(QStringLiteral("Settings/LastDate"),
                      QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(MainWindow::newRecordingName(), QStringLiteral("qmw") + today + QStringLiteral("_01"));
    EXPECT_EQ(settings.value(QStringLiteral("Settings/LastDate")).toString(), today);
}

// Run as a child process: prints new recording names, one per line.
TEST(DISABLED_NewRecordingNameChild, PrintNames)
{
    for (int i = 0; i < 25; ++i)
        std::printf("name %s\n", MainWindow::newRecordingName().toUtf8().constData());
    std::fflush(stdout);
}

TEST(NewRecordingName, TwoProcessesStartedTogetherNeverGetTheSameName)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QD_TEST_SETTINGS_DIR"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("TMPDIR"), home.path());
    QProcess children[2];
    for (QProcess& child : children) {
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=DISABLED_NewRecordingNameChild.PrintNames")});
    }
    std::set<QString> names;
    int total = 0;
    const QRegularExpression pattern(QStringLiteral("^name (qmw\\d{4}-\\d\\d-\\d\\d_\\d{2,})$"));
    for (QProcess& child : children) {
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            const QRegularExpressionMatch match = pattern.match(line);
            if (!match.hasMatch())
                continue;
            names.insert(match.captured(1));
            ++total;
        }
    }
    EXPECT_EQ(total, 50);
    EXPECT_EQ(int(names.size()), total) << "a name was given twice";
}

TEST_F(Documents, ABatchLoadsUnderOneProgressDialogAndACancelLeavesNoDocument)
{
    const QString first = path(QStringLiteral("take-one.wav"));
    const QString second = path(QStringLiteral("take-two.wav"));
    ASSERT_TRUE(AppTest::writeWav(first));
    ASSERT_TRUE(AppTest::writeWav(second));

    ASSERT_TRUE(window->openFile(first, 1, 3));
    QPointer<FileProgressDialog> dialog = window->progressDialog();
    ASSERT_FALSE(dialog.isNull()) << "the batch's dialog waits for its next files";
    EXPECT_EQ(dialog->kind(), int(FileProgressDialog::OpenFile));
    EXPECT_TRUE(dialog->headerLine().contains(QStringLiteral("take-one.wav"))) << dialog->headerLine().toStdString();

    // The user cancels as soon as the next load starts its clock.
    dialog->setClock([d = dialog.data()] {
        emit d->canceled();
        return 0.0;
    });
    EXPECT_FALSE(window->openFile(second, 2, 3));
    EXPECT_EQ(engine->fileSessionCount(), 1) << "the cancelled file's document is closed";
    EXPECT_EQ(openPathOf(engine->currentFileSession()), first.toStdWString());
    EXPECT_TRUE(prompts.shown.empty()) << "a cancel is no error";
    ASSERT_FALSE(dialog.isNull());
    EXPECT_FALSE(dialog->isVisible());

    window->endProgress();
    EXPECT_TRUE(dialog.isNull());
}

TEST_F(Documents, TheLastFileOfABatchOrAFailureTakesTheProgressDialogAway)
{
    const QString file = path(QStringLiteral("single.wav"));
    const QString broken = path(QStringLiteral("broken.wav"));
    ASSERT_TRUE(AppTest::writeWav(file));
    ASSERT_TRUE(DocumentsTestDetail::writeGarbage(broken));
    ASSERT_TRUE(window->openFile(file, 1, 1));
    EXPECT_EQ(window->progressDialog(), nullptr);
    EXPECT_FALSE(window->openFile(broken, 0, 0));
    EXPECT_EQ(window->progressDialog(), nullptr);
    EXPECT_EQ(engine->fileSessionCount(), 1) << "the failed file leaves no document";
}
