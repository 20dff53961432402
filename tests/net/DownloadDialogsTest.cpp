// The download progress window (a bar that never moves back, a busy bar for unknown sizes, a
// start that fails) and the component downloads over a local HTTPS file server: a sound font is
// kept only with its exact size and digest, the web-video tool's absence names its package.
#include "NetTestSupport.h"
#include "net/Downloader.h"
#include "net/ui/ComponentDownloads.h"
#include "net/ui/DownloadProgressDialog.h"
#include "widgets/Prompter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Runs download windows for real (they close themselves) and answers every message box.
class DownloadPrompter : public Prompter
{
public:
    DownloadPrompter() { setPrompter(this); }
    ~DownloadPrompter() override { setPrompter(nullptr); }

    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return QString(); }
    void information(QWidget*, const QString&, const QString&) override {}
    void warning(QWidget*, const QString&, const QString&) override {}
    int runDialog(QDialog& dialog) override
    {
        if (qobject_cast<DownloadProgressDialog*>(&dialog)) {
            ++downloads;
            return dialog.exec();
        }
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        if (!box)
            return QDialog::Rejected;
        boxes.push_back(box->text());
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Retry));
        return answer ? answer(int(boxes.size())) : int(QMessageBox::Cancel);
    }

    int downloads = 0;
    std::vector<QString> boxes;
    // The answer to the n-th box (from 1).
    std::function<int(int)> answer;
};

void invoke(DownloadProgressDialog& dialog, int percent)
{
    ASSERT_TRUE(QMetaObject::invokeMethod(&dialog, "onProgress", Qt::DirectConnection, Q_ARG(int, percent)));
}

TEST(DownloadProgressWindow, TheBarNeverMovesBackAndAnUnknownSizeShowsABusyBar)
{
    DownloadProgressDialog dialog(nullptr, QString(), QString(), QStringLiteral("Downloading update..."));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Quorindel"));
    EXPECT_EQ(dialog.labelText(), QStringLiteral("Downloading update..."));
    EXPECT_EQ(dialog.maximum(), 100);
    std::vector<int> shown;
    for (int percent : {10, 40, 30, 60}) {
        invoke(dialog, percent);
        shown.push_back(dialog.value());
    }
    EXPECT_EQ(shown, (std::vector<int>{10, 40, 40, 60}));
    // A size the server does not tell: busy, then figures again once they come.
    invoke(dialog, -1);
    EXPECT_EQ(dialog.minimum(), 0);
    EXPECT_EQ(dialog.maximum(), 0);
    invoke(dialog, 70);
    EXPECT_EQ(dialog.maximum(), 100);
    EXPECT_EQ(dialog.value(), 70);
}

TEST(DownloadProgressWindow, ADownloadThatCannotStartClosesTheWindowAtOnce)
{
    // No address and no target: nothing can start.
    DownloadProgressDialog dialog(nullptr, QString(), QString(), QStringLiteral("Updating external component..."));
    EXPECT_EQ(dialog.exec(), int(QDialog::Rejected));
    EXPECT_EQ(dialog.value(), 0);
}

class ComponentFiles : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { nettest::trustTestCa(); }
    void SetUp() override
    {
        ASSERT_TRUE(site.isValid());
        ASSERT_TRUE(home.isValid());
        good = QByteArray(300 * 1024, 'g');
        target.path = home.filePath(QStringLiteral("SoundFont/FluidR3_GM.sf2"));
        target.size = good.size();
        target.sha256Hex = QCryptographicHash::hash(good, QCryptographicHash::Sha256).toHex();
        server = std::make_unique<nettest::LocalServer>(nettest::LocalServer::Trusted, site.path());
        ASSERT_TRUE(server->isRunning());
        serverAddress = server->url(QStringLiteral("/"));
    }
    void TearDown() override { QSettings().remove(QStringLiteral("SoundFont")); }
    bool serve(const QByteArray& content)
    {
        QFile file(site.filePath(QStringLiteral("FluidR3_GM2-2.SF2")));
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

    QTemporaryDir site, home;
    QByteArray good;
    ComponentDownloads::SoundFontTarget target;
    std::unique_ptr<nettest::LocalServer> server;
    QString serverAddress;
    DownloadPrompter prompts;
    int reopened = 0;
    std::function<void()> reopen = [this] { ++reopened; };
};

TEST_F(ComponentFiles, TheRightFileIsFetchedAndMidiReopened)
{
    ASSERT_TRUE(serve(good));
    EXPECT_TRUE(ComponentDownloads::ensureSoundFont(nullptr, target, serverAddress, reopen));
    EXPECT_EQ(prompts.downloads, 1);
    EXPECT_TRUE(prompts.boxes.empty());
    EXPECT_EQ(reopened, 1);
    EXPECT_EQ(QFileInfo(target.path).size(), good.size());
    // Present and good: nothing is fetched again.
    EXPECT_TRUE(ComponentDownloads::ensureSoundFont(nullptr, target, serverAddress, reopen));
    EXPECT_EQ(prompts.downloads, 1);
    EXPECT_EQ(reopened, 1);
}

TEST_F(ComponentFiles, AFileOfTheWrongSizeOrDigestIsRefusedAndRemoved)
{
    QByteArray sameSizeOtherBytes = good;
    sameSizeOtherBytes[1000] = 'x';
    for (const QByteArray& wrong : {good.left(good.size() - 1), sameSizeOtherBytes}) {
        ASSERT_TRUE(serve(wrong));
        prompts.downloads = 0;
        prompts.boxes.clear();
        EXPECT_FALSE(ComponentDownloads::ensureSoundFont(nullptr, target, serverAddress, reopen));
        EXPECT_EQ(prompts.downloads, 1);
        ASSERT_EQ(prompts.boxes.size(), 1u);
        EXPECT_TRUE(prompts.boxes[0].startsWith(QStringLiteral("The soundfont could not be downloaded")));
        EXPECT_FALSE(QFileInfo::exists(target.path)) << wrong.size();
        EXPECT_EQ(reopened, 0);
    }
}

TEST_F(ComponentFiles, RetryFetchesAgainAndABadFileInPlaceIsReplaced)
{
    // A truncated file left by an earlier run.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target.path).absolutePath()));
    QFile old(target.path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(good.left(100));
    old.close();
    ASSERT_TRUE(serve(QByteArray("not a sound font")));
    // The server gets the right file before the user presses Retry.
    prompts.answer = [this](int) {
        EXPECT_FALSE(QFileInfo::exists(target.path));
        EXPECT_TRUE(serve(good));
        return int(QMessageBox::Retry);
    };
    EXPECT_TRUE(ComponentDownloads::ensureSoundFont(nullptr, target, serverAddress, reopen));
    EXPECT_EQ(prompts.downloads, 2);
    EXPECT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(reopened, 1);
}

TEST_F(ComponentFiles, WithoutAServerNothingIsFetched)
{
    EXPECT_FALSE(ComponentDownloads::ensureSoundFont(nullptr, target, QString(), reopen));
    EXPECT_EQ(prompts.downloads, 0);
    EXPECT_TRUE(prompts.boxes.empty());
    EXPECT_EQ(ComponentDownloads::soundFontUrl(QStringLiteral("https://files.example.org/")),
              QStringLiteral("https://files.example.org/FluidR3_GM2-2.SF2"));
}

TEST(MissingWebVideoTool, AMissingToolNamesItsPackageUntilTheUserGivesUpOrInstallsIt)
{
    DownloadPrompter prompts;
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    nettest::ScopedPath path(QFile::encodeName(bin.path()));
    EXPECT_FALSE(ComponentDownloads::ensureWebVideoDownloader(nullptr));
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_TRUE(prompts.boxes[0].contains(QStringLiteral("yt-dlp")));
    EXPECT_TRUE(prompts.boxes[0].contains(QStringLiteral("apt install yt-dlp")));

    // The user installs it, then presses Retry.
    prompts.boxes.clear();
    prompts.answer = [&bin](int n) {
        if (n == 2) {
            QFile tool(bin.filePath(QStringLiteral("yt-dlp")));
            EXPECT_TRUE(tool.open(QIODevice::WriteOnly));
            tool.write("#!/bin/sh\n");
            tool.close();
            tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        return int(QMessageBox::Retry);
    };
    EXPECT_TRUE(ComponentDownloads::ensureWebVideoDownloader(nullptr));
    EXPECT_EQ(prompts.boxes.size(), 2u);
}

} // namespace
