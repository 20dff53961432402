#include "NetTestSupport.h"
#include "net/AppContainerProcess.h"
#include "net/YtDlp.h"
#include "net/ui/DownloaderConsentDialog.h"
#include "net/ui/OpenWebLinkDialog.h"
#include "widgets/Indicators.h"
#include "widgets/Prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QDialogButtonBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace weblinkdialogtest {

bool waitDialogUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QTest::qWait(10);
    return done();
}

// Answers the consent dialog and records the boxes.
class ConsentPrompter : public Prompter
{
public:
    ConsentPrompter() { setPrompter(this); }
    ~ConsentPrompter() override { setPrompter(nullptr); }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return QString(); }
    void information(QWidget*, const QString&, const QString& text) override { messages << text; }
    void warning(QWidget*, const QString&, const QString& text) override { messages << text; }
    void critical(QWidget*, const QString&, const QString& text) override { messages << text; }
    int runDialog(QDialog& dialog) override
    {
        dialogs << dialog.objectName();
        return consent ? int(QDialog::Accepted) : int(QDialog::Rejected);
    }
    bool consent = true;
    QStringList dialogs;
    QStringList messages;
};

// Canned answers by link; one link can be held until the test lets it go.
class FakeTool : public WebLinkTool
{
public:
    bool ensureUsable(QWidget*) override { return usable; }
    bool isIntact() override { return usable; }
    // Checks run on the dialog's pool thread; what they read of the fake is read under its lock,
    // and the fake goes only after taking that lock, so a late check is ordered before it.
    ~FakeTool() override { std::lock_guard<std::mutex> lock(mutex); }
    bool fetchInfo(const QString& url, VideoLinkInfo& info) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        asked << url;
        if (url == heldUrl) {
            lock.unlock();
            release.acquire();
            lock.lock();
        }
        const auto it = answers.find(url);
        if (it == answers.end()) {
            const auto failed = failures.find(url);
            if (failed != failures.end())
                info.failure = failed->second;
            return false;
        }
        const QString keep = info.url;
        info = it->second;
        info.url = keep;
        return true;
    }
    QStringList askedLinks()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return asked;
    }

    bool usable = true;
    std::map<QString, VideoLinkInfo> answers;
    // What the tool says about links it cannot describe.
    std::map<QString, QString> failures;
    QString heldUrl;
    QSemaphore release;
    std::mutex mutex;
    QStringList asked;
};

const char* kFormats = R"([
  {"format_id": "251", "format": "251 - audio only", "ext": "webm", "acodec": "opus", "filesize": 1536},
  {"format_id": "140", "format": "140 - audio only", "ext": "m4a", "acodec": "mp4a.40.2", "filesize": -1},
  {"format_id": "18", "format": "18 - 640x360", "ext": "mp4", "width": 640, "height": 360, "fps": 25,
   "vcodec": "avc1", "acodec": "mp4a.40.2", "filesize": 1000},
  {"format_id": "137", "format": "137 - 1920x1080", "ext": "mp4", "width": 1920, "height": 1080, "fps": 30,
   "vcodec": "avc1", "acodec": "none", "filesize": 5},
  {"format_id": "x", "format": "plain", "ext": "mp3"}
])";

VideoLinkInfo cannedInfo(const QString& preferred)
{
    VideoLinkInfo info;
    info.title = QStringLiteral("clip");
    info.fileName = QStringLiteral("clip.f251.webm");
    info.duration = 3725.0;
    info.preferredFormatId = preferred;
    info.formats = QJsonDocument::fromJson(kFormats).array();
    return info;
}

class OpenWebLinkDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        setConsent(true);
    }
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }
    static void setConsent(bool value) { QSettings().setValue(QStringLiteral("Settings/hasConfirmedYTDL"), value); }
    static bool storedConsent() { return QSettings().value(QStringLiteral("Settings/hasConfirmedYTDL")).toBool(); }
    static QStringList rowIds(const QTreeWidget* list)
    {
        QStringList ids;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            ids << list->topLevelItem(i)->data(0, Qt::UserRole).toString();
        return ids;
    }
    static QTreeWidgetItem* row(const QTreeWidget* list, const QString& id)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->data(0, Qt::UserRole).toString() == id)
                return list->topLevelItem(i);
        return nullptr;
    }

    ConsentPrompter prompter;
    FakeTool tool;
    const QString link = QStringLiteral("https://media.example/watch?v=1");
};

TEST_F(OpenWebLinkDialogTest, ThePreferredFormatThenAllFormatsWithSound)
{
    tool.answers[link] = cannedInfo(QStringLiteral("251"));
    OpenVideolinkDialog dialog(nullptr, &tool);
    dialog.outputFolderControl()->setCurrentText(QStringLiteral("/tmp/media"));
    EXPECT_FALSE(dialog.openButton()->isEnabled());
    dialog.verifyURL(link);
    ASSERT_TRUE(waitDialogUntil([&] { return dialog.infoLoaded(); }));

    QTreeWidget* list = dialog.formatList();
    EXPECT_EQ(rowIds(list), QStringList{QStringLiteral("251")});
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(dialog.statusLabel()->text(), QStringLiteral("Duration: 62:05"));
    EXPECT_EQ(list->topLevelItem(0)->text(6), QStringLiteral("1.5 KB"));
    EXPECT_EQ(dialog.fileNameEdit()->text(), QStringLiteral("clip.f251.webm"));
    EXPECT_TRUE(dialog.openButton()->isEnabled());
    EXPECT_TRUE(list->isEnabled());
    EXPECT_TRUE(dialog.busyIndicator()->isHidden());

    // Every format with sound, in the tool's order; the one without sound never.
    dialog.showAllFormatsButton()->click();
    EXPECT_EQ(rowIds(list), (QStringList{QStringLiteral("251"), QStringLiteral("140"), QStringLiteral("18"),
                                         QStringLiteral("x")}));
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().first()->data(0, Qt::UserRole).toString(), QStringLiteral("251"));
    EXPECT_EQ(row(list, QStringLiteral("140"))->text(6), QStringLiteral("Unknown"));
    EXPECT_EQ(row(list, QStringLiteral("18"))->text(6), QStringLiteral("1000.0 B"));
    EXPECT_EQ(row(list, QStringLiteral("18"))->text(2), QStringLiteral("640x360"));
    EXPECT_EQ(row(list, QStringLiteral("18"))->text(3), QStringLiteral("25.0"));
    EXPECT_EQ(row(list, QStringLiteral("x"))->text(5), QString());
    EXPECT_EQ(row(list, QStringLiteral("x"))->text(6), QString());

    // Choosing a format gives the file its extension and the caller its size when known.
    list->setCurrentItem(row(list, QStringLiteral("140")));
    EXPECT_EQ(dialog.fileNameEdit()->text(), QStringLiteral("clip.f251.m4a"));
    int64_t size = 77;
    EXPECT_EQ(dialog.selectedFormat(size), QStringLiteral("140"));
    EXPECT_EQ(size, -1);
    list->setCurrentItem(row(list, QStringLiteral("x")));
    size = 77;
    EXPECT_EQ(dialog.selectedFormat(size), QStringLiteral("x"));
    EXPECT_EQ(size, 77);
    EXPECT_EQ(dialog.fileNameEdit()->text(), QStringLiteral("clip.f251.mp3"));

    dialog.openButton()->click();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.url(), link);
    EXPECT_EQ(dialog.targetPath(), QStringLiteral("/tmp/media/clip.f251.mp3"));
    EXPECT_EQ(QSettings().value(QStringLiteral("mediaDownloadFolder")).toStringList().value(0), QStringLiteral("/tmp/media"));
}

// The tool's answer is untrusted: its names become plain names in the chosen folder, and a format
// whose extension is not plain, or a target outside the folder, is refused with the reason.
TEST_F(OpenWebLinkDialogTest, HostileNamesAndExtensionsNeverLeaveTheChosenFolder)
{
    struct Case
    {
        const char* fileName;
        const char* title;
        QString ext;
        const char* typedName;  // what the user typed over the proposal, if anything
        const char* name;       // the file name then shown; empty for a long name checked below
        const char* refusal;    // part of the message, empty when the dialog opens
    };
    const QString longName = QString(10000, QLatin1Char('a')) + QStringLiteral(".webm");
    const std::vector<Case> cases = {
        {"./../../../tmp/x/.xsessionrc", "t", QStringLiteral("m4a"), nullptr, "xsessionrc.m4a", ""},
        {"", "../../etc/passwd", QStringLiteral("webm"), nullptr, "passwd.webm", ""},
        {"-rf --no-preserve-root.m4a", "t", QStringLiteral("m4a"), nullptr, "rf --no-preserve-root.m4a", ""},
        {"line\nbreak\x1b[2J.m4a", "t", QStringLiteral("m4a"), nullptr, "linebreak[2J.m4a", ""},
        {nullptr, "t", QStringLiteral("webm"), nullptr, "", ""},
        {"clip.m4a", "t", QStringLiteral("./../../../tmp/x/.xsessionrc"), nullptr, "clip.m4a", "file type"},
        {"clip.m4a", "t", QStringLiteral("m4a/../../../x"), nullptr, "clip.m4a", "file type"},
        {"clip.m4a", "t", QStringLiteral("abcdefghijk"), nullptr, "clip.m4a", "file type"},
        {"clip.m4a", "t", QStringLiteral("m4a"), "../../escape.m4a", "../../escape.m4a", "inside the chosen folder"},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName ? c.fileName : "a name of 10 kB");
        SCOPED_TRACE(c.ext.toStdString());
        prompter.messages.clear();
        VideoLinkInfo info;
        info.title = QString::fromUtf8(c.title);
        info.fileName = c.fileName ? QString::fromUtf8(c.fileName) : longName;
        info.preferredFormatId = QStringLiteral("1");
        QJsonObject format{{QStringLiteral("format_id"), QStringLiteral("1")}, {QStringLiteral("format"), QStringLiteral("1 - audio only")},
                           {QStringLiteral("ext"), c.ext}, {QStringLiteral("acodec"), QStringLiteral("opus")}};
        info.formats = QJsonArray{format};
        tool.answers[link] = info;
        OpenVideolinkDialog dialog(nullptr, &tool);
        dialog.outputFolderControl()->setCurrentText(folder.path());
        dialog.verifyURL(link);
        ASSERT_TRUE(waitDialogUntil([&] { return dialog.infoLoaded(); }));
        if (c.typedName)
            dialog.fileNameEdit()->setText(QString::fromUtf8(c.typedName));
        const QString shown = dialog.fileNameEdit()->text();
        if (*c.name) {
            EXPECT_EQ(shown, QString::fromUtf8(c.name));
        } else {
            EXPECT_LE(shown.toUtf8().size(), YtDlp::kMaxNameBytes);
            EXPECT_TRUE(shown.endsWith(QStringLiteral("a.webm"))) << shown.right(20).toStdString();
        }
        dialog.openButton()->click();
        if (*c.refusal) {
            EXPECT_NE(dialog.result(), int(QDialog::Accepted));
            ASSERT_EQ(prompter.messages.size(), 1);
            EXPECT_TRUE(prompter.messages[0].startsWith(QStringLiteral("The download was refused:")));
            EXPECT_TRUE(prompter.messages[0].contains(QString::fromLatin1(c.refusal))) << prompter.messages[0].toStdString();
            EXPECT_FALSE(dialog.refusal().isEmpty());
        } else {
            EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
            EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join(' ').toStdString();
            EXPECT_TRUE(YtDlp::liesInside(dialog.targetPath(), folder.path())) << dialog.targetPath().toStdString();
            EXPECT_EQ(QFileInfo(dialog.targetPath()).absolutePath(), QDir(folder.path()).absolutePath());
        }
    }
    // The dialog only names the target: nothing was made anywhere.
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/x/.xsessionrc")));
}

TEST_F(OpenWebLinkDialogTest, WithoutAPreferredFormatTheFirstWithSoundIsChosen)
{
    tool.answers[link] = cannedInfo(QString());
    OpenVideolinkDialog dialog(nullptr, &tool);
    dialog.verifyURL(link);
    ASSERT_TRUE(waitDialogUntil([&] { return dialog.infoLoaded(); }));
    EXPECT_EQ(rowIds(dialog.formatList()).size(), 4);
    ASSERT_EQ(dialog.formatList()->selectedItems().size(), 1);
    EXPECT_EQ(dialog.formatList()->selectedItems().first(), dialog.formatList()->topLevelItem(0));
}

TEST_F(OpenWebLinkDialogTest, SizesAndDurationsAsShown)
{
    struct SizeCase
    {
        int64_t bytes;
        const char* text;
    };
    for (const SizeCase& c : {SizeCase{0, "0.0 B"}, SizeCase{1023, "1023.0 B"}, SizeCase{1536, "1.5 KB"},
                              SizeCase{3 * 512 * 1024, "1.5 MB"}, SizeCase{int64_t(5) << 40, "5120.0 GB"},
                              SizeCase{-1, "Unknown"}, SizeCase{-4096, "Unknown"}})
        EXPECT_EQ(OpenVideolinkDialog::formatFileSize(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
    struct DurationCase
    {
        double seconds;
        const char* text;
    };
    for (const DurationCase& c : {DurationCase{185.7, " 3:05"}, DurationCase{3725, " 62:05"}, DurationCase{0, " 0:00"},
                                  DurationCase{59.99, " 0:59"}})
        EXPECT_EQ(OpenVideolinkDialog::durationText(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST_F(OpenWebLinkDialogTest, LinksAreCheckedOnceInSimplifiedFormAndFailuresAgain)
{
    tool.answers[link] = cannedInfo(QString());
    OpenVideolinkDialog dialog(nullptr, &tool);

    // Without "://" nothing reaches the tool.
    for (const char* bad : {"media.example/watch", "", "   "}) {
        dialog.videoLinkEdit()->setText(QString::fromLatin1(bad));
        dialog.verifyURL(QString::fromLatin1(bad));
        EXPECT_TRUE(dialog.videoLinkEdit()->text().isEmpty());
        EXPECT_EQ(dialog.statusLabel()->text(), QStringLiteral("Could not open URL"));
        EXPECT_EQ(dialog.statusLabel()->styleSheet(), QStringLiteral("color: red"));
    }
    EXPECT_TRUE(tool.askedLinks().isEmpty());

    dialog.verifyURL(QStringLiteral("  https://media.example/watch?v=1 \t"));
    ASSERT_TRUE(waitDialogUntil([&] { return dialog.infoLoaded(); }));
    dialog.verifyURL(link);
    QTest::qWait(50);
    EXPECT_EQ(tool.askedLinks(), QStringList{link});
    EXPECT_EQ(dialog.url(), link);

    const QString broken = QStringLiteral("https://media.example/gone");
    dialog.verifyURL(broken);
    ASSERT_TRUE(waitDialogUntil([&] { return !dialog.isChecking(); }));
    EXPECT_EQ(dialog.statusLabel()->text(), QStringLiteral("Could not open URL"));
    EXPECT_FALSE(dialog.openButton()->isEnabled());
    EXPECT_FALSE(dialog.formatList()->isEnabled());
    dialog.verifyURL(broken);
    ASSERT_TRUE(waitDialogUntil([&] { return !dialog.isChecking(); }));
    EXPECT_EQ(tool.askedLinks().count(broken), 2);
}

// The status line keeps its words and gives the tool's reason below them; a reason that came
// with an older link is not shown for a newer one.
TEST_F(OpenWebLinkDialogTest, AFailedCheckGivesTheToolsReasonOnTheNextLine)
{
    const QString offline = QStringLiteral("https://media.example/offline");
    tool.failures[offline] = QStringLiteral("Name or service not known");
    const QString silent = QStringLiteral("https://media.example/silent");
    OpenVideolinkDialog dialog(nullptr, &tool);
    const struct
    {
        QString link;
        const char* shown;
    } cases[] = {{offline, "Could not open URL\nName or service not known"}, {silent, "Could not open URL"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        dialog.verifyURL(c.link);
        ASSERT_TRUE(waitDialogUntil([&] { return tool.askedLinks().contains(c.link) && !dialog.isChecking(); }));
        EXPECT_EQ(dialog.statusLabel()->text().toStdString(), c.shown);
        EXPECT_EQ(dialog.statusLabel()->styleSheet(), QStringLiteral("color: red"));
        EXPECT_FALSE(dialog.openButton()->isEnabled());
    }
}

TEST_F(OpenWebLinkDialogTest, ANewerLinkSupersedesARunningCheck)
{
    const QString slow = QStringLiteral("https://media.example/slow");
    VideoLinkInfo slowInfo = cannedInfo(QString());
    slowInfo.duration = 1.0;
    tool.answers[slow] = slowInfo;
    tool.answers[link] = cannedInfo(QStringLiteral("251"));
    tool.heldUrl = slow;
    OpenVideolinkDialog dialog(nullptr, &tool);
    dialog.verifyURL(slow);
    ASSERT_TRUE(waitDialogUntil([&] { return tool.askedLinks().contains(slow); }));
    dialog.verifyURL(link);
    ASSERT_TRUE(waitDialogUntil([&] { return dialog.infoLoaded(); }));
    EXPECT_EQ(dialog.statusLabel()->text(), QStringLiteral("Duration: 62:05"));

    // The older check ends late: its answer is dropped.
    tool.release.release();
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(50);
    EXPECT_EQ(dialog.url(), link);
    EXPECT_EQ(dialog.statusLabel()->text(), QStringLiteral("Duration: 62:05"));
    EXPECT_EQ(rowIds(dialog.formatList()), QStringList{QStringLiteral("251")});
}

TEST_F(OpenWebLinkDialogTest, AClosedDialogLeavesItsCheckBehindSafely)
{
    tool.answers[link] = cannedInfo(QString());
    tool.heldUrl = link;
    {
        OpenVideolinkDialog dialog(nullptr, &tool);
        dialog.verifyURL(link);
        ASSERT_TRUE(waitDialogUntil([&] { return tool.askedLinks().contains(link); }));
        dialog.reject();
    }
    tool.release.release();
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(20);
    // The late answer went into the state the task shares, not into the deleted dialog.
    EXPECT_EQ(tool.askedLinks(), QStringList{link});
}

TEST_F(OpenWebLinkDialogTest, ConsentIsAskedStoredAndWithdrawn)
{
    setConsent(false);
    tool.answers[link] = cannedInfo(QString());
    OpenVideolinkDialog dialog(nullptr, &tool);
    EXPECT_FALSE(dialog.disclaimerCheckbox()->isChecked());
    EXPECT_FALSE(dialog.disclaimerCheckbox()->isEnabled());

    // Declined: no check, no consent stored.
    prompter.consent = false;
    dialog.verifyURL(link);
    EXPECT_EQ(prompter.dialogs, QStringList{QStringLiteral("InstallYTDownloadDialog")});
    QTest::qWait(30);
    EXPECT_TRUE(tool.askedLinks().isEmpty());
    EXPECT_FALSE(storedConsent());
    EXPECT_FALSE(dialog.openButton()->isEnabled());

    // Agreed: stored, and the same link is checked now.
    prompter.consent = true;
    dialog.verifyURL(link);
    ASSERT_TRUE(waitDialogUntil([&] { return dialog.infoLoaded(); }));
    EXPECT_TRUE(storedConsent());
    EXPECT_TRUE(dialog.disclaimerCheckbox()->isChecked());
    EXPECT_TRUE(dialog.disclaimerCheckbox()->isEnabled());
    EXPECT_TRUE(dialog.openButton()->isEnabled());

    // Unticking withdraws the stored consent and disables Open; ticking again re-enables it.
    dialog.disclaimerCheckbox()->click();
    EXPECT_FALSE(storedConsent());
    EXPECT_FALSE(dialog.openButton()->isEnabled());
    dialog.disclaimerCheckbox()->click();
    EXPECT_TRUE(dialog.openButton()->isEnabled());
    EXPECT_FALSE(storedConsent());
    dialog.openButton()->click();
    EXPECT_TRUE(storedConsent());
}

TEST_F(OpenWebLinkDialogTest, TheConsentDialogsOkFollowsItsBox)
{
    InstallYTDownloadDialog consent;
    QPushButton* ok = consent.buttonBox()->button(QDialogButtonBox::Ok);
    EXPECT_FALSE(ok->isEnabled());
    consent.checkbox()->click();
    EXPECT_TRUE(ok->isEnabled());
    consent.checkbox()->click();
    EXPECT_FALSE(ok->isEnabled());
    const QString text = InstallYTDownloadDialog::disclaimerText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("<h1 align=\"center\">Disclaimer</h1>")));
    EXPECT_TRUE(text.contains(QStringLiteral("Quorindel will run **YT-DLP**")));
    EXPECT_TRUE(text.contains(QStringLiteral("[supported sites](https://")));
}

TEST_F(OpenWebLinkDialogTest, AnUnusableToolStopsTheCheck)
{
    tool.usable = false;
    tool.answers[link] = cannedInfo(QString());
    OpenVideolinkDialog dialog(nullptr, &tool);
    dialog.verifyURL(link);
    QTest::qWait(30);
    EXPECT_FALSE(dialog.isChecking());
    EXPECT_TRUE(tool.askedLinks().isEmpty());
}

TEST_F(OpenWebLinkDialogTest, RecentFoldersStartWithTheVideosFolderAndStayAtTen)
{
    {
        OpenVideolinkDialog dialog(nullptr, &tool);
        ASSERT_EQ(dialog.outputFolderControl()->count(), 1);
        dialog.reject();
    }
    for (int i = 0; i < 12; ++i) {
        OpenVideolinkDialog dialog(nullptr, &tool);
        dialog.outputFolderControl()->setCurrentText(QStringLiteral("/tmp/f%1").arg(i));
        dialog.reject();
    }
    const QStringList stored = QSettings().value(QStringLiteral("mediaDownloadFolder")).toStringList();
    EXPECT_EQ(stored.size(), 10);
    EXPECT_EQ(stored.value(0), QStringLiteral("/tmp/f11"));
    OpenVideolinkDialog dialog(nullptr, &tool);
    EXPECT_EQ(dialog.outputFolderControl()->count(), 10);
    EXPECT_EQ(dialog.outputFolderControl()->currentText(), QStringLiteral("/tmp/f11"));
}

TEST_F(OpenWebLinkDialogTest, PasteTakesOnlyALinkFromTheClipboard)
{
    OpenVideolinkDialog dialog(nullptr, &tool);
    QGuiApplication::clipboard()->setText(QStringLiteral("no link here"));
    dialog.pasteButton()->click();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].startsWith(QStringLiteral("The clipboard does not seem to contain a valid URL.<br/>")));
    EXPECT_TRUE(dialog.videoLinkEdit()->text().isEmpty());

    QGuiApplication::clipboard()->setText(link);
    dialog.pasteButton()->click();
    EXPECT_EQ(dialog.videoLinkEdit()->text(), link);
    EXPECT_EQ(prompter.messages.size(), 1);
}

TEST_F(OpenWebLinkDialogTest, TheSandboxedToolListsALocalPagesSound)
{
    QString why;
    if (!AppContainerProcess::sandboxWorks(&why))
        GTEST_SKIP() << "the sandbox cannot run here: " << why.toStdString();
    ASSERT_FALSE(YtDlp::toolPath().isEmpty()) << "yt-dlp is not installed";
    // The tool reaches this machine only as it would a web site: not on its loopback.
    const QString outward = nettest::outwardAddress();
    if (outward.isEmpty())
        GTEST_SKIP() << "this machine has no address outside the loopback to stand for a web site";
    QTemporaryDir site;
    ASSERT_TRUE(nettest::makeMedia(site.filePath(QStringLiteral("song.m4a")), 2.0, 44100));
    nettest::LocalServer server(nettest::LocalServer::Plain, site.path(), outward);
    ASSERT_TRUE(server.isRunning());

    OpenVideolinkDialog dialog;
    dialog.verifyURL(server.url(QStringLiteral("/song.m4a")));
    ASSERT_TRUE(waitDialogUntil([&] { return !dialog.isChecking(); }, 90000));
    ASSERT_TRUE(dialog.infoLoaded()) << dialog.statusLabel()->text().toStdString();
    EXPECT_GE(dialog.formatList()->topLevelItemCount(), 1);
    EXPECT_TRUE(dialog.fileNameEdit()->text().endsWith(QStringLiteral(".m4a")));
    EXPECT_TRUE(dialog.openButton()->isEnabled());
    const QStringList left = nettest::sandboxLeftovers(server.url(QString()));
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char('\n')).toStdString();
}

} // namespace weblinkdialogtest
