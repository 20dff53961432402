// "Open Web Link" through the main window: the checked link's sound is downloaded by the
// sandboxed web-video tool from a local page and opened; the check of the path written to.
#include "options/CommandIds.h"
#include "../core/AppTestSupport.h"
#include "../../net/NetTestSupport.h"

#include "engine/store/database/CacheFileStore.h"
#include "engine/store/storage/FileManager.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "net/AppContainerProcess.h"
#include "net/FFmpegProcessConverter.h"
#include "net/YtDlp.h"
#include "net/ui/OpenWebLinkDialog.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QThreadPool>

namespace openweblinkcommandtest {

using OpenWebLinkCommand = AppTest::WindowFixture;

// The handler in prompts.answerDialog plays the user: it fills in the folder, waits for the link
// check, presses Open and returns the dialog's result to the command. The assertions after the
// command then look at the disk, the settings and the engine instead of the dialog.
TEST_F(OpenWebLinkCommand, TheChosenSoundIsDownloadedInTheSandboxAndOpened)
{
    QAction* action = window->actionById(commandIndexOf(L"ID_FILE_OPEN_VIDEOLINK"));
    ASSERT_NE(action, nullptr);
    window->updateActions();
    EXPECT_TRUE(action->isEnabled());

    QString why;
    // Without a working sandbox the test is skipped, while a missing tool just below counts as a
    // failure.
    if (!AppContainerProcess::sandboxWorks(&why))
        GTEST_SKIP() << "the sandbox cannot run here: " << why.toStdString();
    ASSERT_FALSE(YtDlp::toolPath().isEmpty()) << "yt-dlp is not installed";
    // The tool reaches this machine only as it would a web site: not on its loopback.
    const QString outward = nettest::outwardAddress();
    if (outward.isEmpty())
        GTEST_SKIP() << "this machine has no address outside the loopback to stand for a web site";
    QTemporaryDir site;
    // Two seconds at 44100 frames a second make 88200 frames, which the frame count at the end is
    // measured against.
    ASSERT_TRUE(nettest::makeMedia(site.filePath(QStringLiteral("song.m4a")), 2.0, 44100));
    nettest::LocalServer server(nettest::LocalServer::Plain, site.path(), outward);
    ASSERT_TRUE(server.isRunning());
    // As the program does: what the sound-file library cannot read goes through ffmpeg.
    FFmpegMediaConverter converter;
    // The engine is given the address of a local object, so the pointer is set back to null near
    // the end, before the converter goes out of scope.
    engine->cacheFiles().setMediaConverter(&converter);
    // Stored beforehand, because the handler below turns down every dialog but the link dialog,
    // and a consent question put as a dialog would end the run.
    QSettings().setValue(QStringLiteral("Settings/hasConfirmedYTDL"), true);

    // Nothing in the test makes this folder, so finding the file in it also shows that the command
    // creates it.
    const QString folder = path(QStringLiteral("downloads/new"));
    // Kept outside the handler so that a failed assertion can still print what the dialog last
    // said about the link.
    QString checkStatus;
    prompts.answerDialog = [&](QDialog& dialog) {
        auto* open = qobject_cast<OpenVideolinkDialog*>(&dialog);
        if (!open)
            return int(QDialog::Rejected);
        open->outputFolderControl()->setCurrentText(folder);
        open->verifyURL(server.url(QStringLiteral("/song.m4a")));
        QElapsedTimer timer;
        timer.start();
        // QTest::qWait runs the event loop between looks, which lets the result of the check reach
        // the dialog; a plain sleep would hold it back. After 90 s the wait gives up.
        while (open->isChecking() && timer.elapsed() < 90000)
            QTest::qWait(20);
        checkStatus = open->statusLabel()->text();
        // A failed or unfinished check leaves the button disabled. Rejecting then ends the command
        // without a file, and the file count below fails with the status text.
        if (!open->openButton()->isEnabled())
            return int(QDialog::Rejected);
        // click() runs the connected slots before it returns, so result() already holds what the
        // dialog decided.
        open->openButton()->click();
        return open->result();
    };
    window->OnFileOpenVideolink();
    // Work still on the pool has to end before the folder and the settings are read.
    QThreadPool::globalInstance()->waitForDone();

    const QStringList files = QDir(folder).entryList(QDir::Files);
    std::string said;
    for (const AppTest::Shown& shown : prompts.shown)
        said += (shown.kind + QLatin1Char(' ') + shown.title + QLatin1Char(' ') + shown.text + QLatin1Char('\n')).toStdString();
    // This has to stop the test on failure, since files.first() below needs a list that is not
    // empty. A missing folder gives an empty list and so ends here too.
    ASSERT_EQ(files.size(), 1) << checkStatus.toStdString() << "\n" << said;
    EXPECT_TRUE(files.first().endsWith(QStringLiteral(".m4a")));
    const QString target = QDir(folder).filePath(files.first());
    // The newest file stands first in the list. It is stored with native separators, so the path
    // is converted before the comparison; an empty list gives an empty string.
    EXPECT_EQ(QSettings().value(QStringLiteral("recentFileList")).toStringList().value(0),
              QDir::toNativeSeparators(target));
    ASSERT_NE(engine->currentFileSession(), nullptr);
    // The source has 88200 frames; the lower bound leaves room for a length changed by encoding
    // and decoding.
    EXPECT_GT(engine->currentFileSession()->fileManager()->frameCount(), 80000);
    // Nothing of the download stays in the cache's folder.
    EXPECT_TRUE(QDir(engine->cacheFiles().downloadFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(window->progressDialog(), nullptr);
    engine->cacheFiles().setMediaConverter(nullptr);
    const QStringList left = nettest::sandboxLeftovers(server.url(QString()));
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char('\n')).toStdString();
}

TEST_F(OpenWebLinkCommand, ADownloadAnsweredWithALinkIsToldAndNothingIsMovedOrOpened)
{
    QString why;
    if (!AppContainerProcess::sandboxWorks(&why))
        GTEST_SKIP() << "the sandbox cannot run here: " << why.toStdString();
    // The link needs a real target: opening it would succeed, so it can be refused only for being
    // a link and not for leading nowhere.
    const QString secret = path(QStringLiteral("secret.m4a"));
    QFile secretFile(secret);
    ASSERT_TRUE(secretFile.open(QIODevice::WriteOnly));
    secretFile.write("the user's own file");
    secretFile.close();
    // A stand-in for the web-video tool, first on PATH: it describes one sound format, and as
    // its download leaves a link to the user's file.
    QTemporaryDir tools;
    ASSERT_TRUE(tools.isValid());
    QFile script(tools.filePath(QStringLiteral("yt-dlp")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // A call with -o counts as the download, and the word after it as the path to write: for the
    // arguments -o, /x/clip.m4a the index is 0, so the link is made at /x/clip.m4a. A call without
    // -o gets the JSON description.
    script.write("#!/usr/bin/python3\n"
                 "import json, os, sys\n"
                 "args = sys.argv[1:]\n"
                 "if '-o' in args:\n"
                 "    os.symlink('" + QFile::encodeName(secret) + "', args[args.index('-o') + 1])\n"
                 "else:\n"
                 "    print(json.dumps({'title': 'clip', '_filename': 'clip.m4a', 'duration': 2,\n"
                 "                      'formats': [{'format_id': 'a', 'ext': 'm4a', 'acodec': 'mp4a'}]}))\n");
    script.close();
    // A new file has no execute permission, and a search of PATH passes over files that lack it.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The system folders stay behind the temporary one, so other programs are still found while
    // this yt-dlp wins over an installed one.
    nettest::ScopedPath toolFirst(QFile::encodeName(tools.path()) + ":/usr/bin:/bin");
    QSettings().setValue(QStringLiteral("Settings/hasConfirmedYTDL"), true);

    const QString folder = path(QStringLiteral("linked"));
    prompts.answerDialog = [&](QDialog& dialog) {
        auto* open = qobject_cast<OpenVideolinkDialog*>(&dialog);
        if (!open)
            return int(QDialog::Rejected);
        open->outputFolderControl()->setCurrentText(folder);
        // The script never looks at the address, so no such site has to exist.
        open->verifyURL(QStringLiteral("https://media.example/watch?v=1"));
        QElapsedTimer timer;
        timer.start();
        while (open->isChecking() && timer.elapsed() < 30000)
            QTest::qWait(20);
        if (!open->openButton()->isEnabled())
            return int(QDialog::Rejected);
        open->openButton()->click();
        return open->result();
    };
    window->OnFileOpenVideolink();
    QThreadPool::globalInstance()->waitForDone();

    QString critical;
    // The last critical message wins; if there was none, the string stays empty and the check
    // below fails.
    for (const AppTest::Shown& shown : prompts.shown)
        if (shown.kind == QStringLiteral("critical"))
            critical = shown.text;
    EXPECT_TRUE(critical.contains(QStringLiteral("symbolic link"))) << critical.toStdString();
    // Hidden and System bring in dot files and broken links, which a plain listing leaves out, so
    // a leftover temporary file or link would show.
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(QDir(engine->cacheFiles().downloadFolder())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                    .isEmpty());
    // The list may hold other files, so only entries under this test's folder count as wrong.
    for (const QString& recent : QSettings().value(QStringLiteral("recentFileList")).toStringList())
        EXPECT_FALSE(recent.startsWith(QDir::toNativeSeparators(folder))) << recent.toStdString();
    // Neither moving nor clearing away the link may reach through it to its target.
    EXPECT_TRUE(QFileInfo(secret).isFile());
    EXPECT_EQ(window->progressDialog(), nullptr);
    const QStringList left = nettest::sandboxLeftovers(tools.path());
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char('\n')).toStdString();
}

TEST_F(OpenWebLinkCommand, AClosedDialogDownloadsNothing)
{
    prompts.answerDialog = [](QDialog&) { return int(QDialog::Rejected); };
    const size_t before = documents.size();
    window->OnFileOpenVideolink();
    EXPECT_EQ(documents.size(), before);
    EXPECT_EQ(window->progressDialog(), nullptr);
    // One entry means that the link dialog was shown and no message followed it. For a dialog,
    // title holds the class name.
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].title, QStringLiteral("OpenVideolinkDialog"));
}

// Records the links it is asked about and describes none.
class RecordingTool : public WebLinkTool
{
public:
    // This and isIntact() agree to everything, so the dialog gets as far as fetchInfo().
    bool ensureUsable(QWidget*) override { return true; }
    bool isIntact() override { return true; }
    bool fetchInfo(const QString& url, VideoLinkInfo&) override
    {
        // The dialog calls this from a pool thread, hence the lock. The test reads the list
        // without it, but only after the pool is done.
        QMutexLocker lock(&mutex);
        asked << url;
        return false;
    }
    QMutex mutex;
    QStringList asked;
};

TEST_F(OpenWebLinkCommand, ALinkOnTheClipboardIsCheckedAtOnceOnlyWithConsentAndTheOption)
{
    struct Case
    {
        const char* clipboard;
        bool consent;
        bool option;
        bool checked;
    };
    // The first case meets every condition; each of the others lacks just one: consent, the
    // option, or the scheme in front of the address.
    for (const Case& c : {Case{"https://media.example/a", true, true, true}, Case{"https://media.example/a", false, true, false},
                          Case{"https://media.example/a", true, false, false}, Case{"media.example/a", true, true, false}}) {
        QGuiApplication::clipboard()->setText(QString::fromLatin1(c.clipboard));
        QSettings().setValue(QStringLiteral("Settings/hasConfirmedYTDL"), c.consent);
        engine->options().autoPasteWeblinks = c.option;
        // A new tool for each case starts the count at zero. It is declared outside the dialog's
        // block because the dialog holds its address and must go first.
        RecordingTool tool;
        {
            OpenVideolinkDialog dialog(nullptr, &tool);
            // Runs the event loop for a moment, so that a check started by a queued call after
            // construction is seen as well.
            QTest::qWait(30);
            // The field is filled only when the link is taken up, so an empty field must go with a
            // case that is not checked.
            EXPECT_EQ(dialog.videoLinkEdit()->text().isEmpty(), !c.checked) << c.clipboard << c.consent << c.option;
            // Closing the dialog cancels a check the pool has not started yet, so it stays open
            // until the pool is done.
            ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000)) << "the link check did not end in 30 s";
        }
        // Exactly one request is expected, so checking the same link twice would fail too.
        EXPECT_EQ(tool.asked.size(), c.checked ? 1 : 0) << c.clipboard << c.consent << c.option;
    }
}

TEST_F(OpenWebLinkCommand, TheOutputPathIsCheckedAndAnExistingFileReplacedOnlyWhenAgreed)
{
    // A new nested folder is made.
    const QString nested = path(QStringLiteral("a/b/c/take.m4a"));
    // True means that the path can be written: its folder exists and no file is in the way.
    EXPECT_TRUE(MainWindow::prepareOutputFile(nullptr, nested));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("a/b/c"))).isDir());

    // A folder that cannot be made: its place is taken by a file.
    QFile blocker(path(QStringLiteral("plain")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(MainWindow::prepareOutputFile(nullptr, path(QStringLiteral("plain/sub/take.m4a"))));
    ASSERT_FALSE(prompts.shown.empty());
    // Only the fixed beginning is compared, as the folder's path follows it.
    EXPECT_TRUE(prompts.shown.back().text.startsWith(QStringLiteral("Failed to create folder:\n")));

    // An existing file stays unless the user agrees to replace it.
    const QString existing = path(QStringLiteral("a/b/c/old.m4a"));
    QFile old(existing);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("keep");
    old.close();
    prompts.answer = false;
    EXPECT_FALSE(MainWindow::prepareOutputFile(nullptr, existing));
    // Shows that the refusal came from the user's answer and not from an error message.
    EXPECT_EQ(prompts.shown.back().kind, QStringLiteral("question"));
    EXPECT_TRUE(QFileInfo::exists(existing));
    prompts.answer = true;
    EXPECT_TRUE(MainWindow::prepareOutputFile(nullptr, existing));
    // The old file is deleted by the check itself, before anything new is written, so a caller
    // must not call it until it is ready to write.
    EXPECT_FALSE(QFileInfo::exists(existing));
}

} // namespace openweblinkcommandtest
