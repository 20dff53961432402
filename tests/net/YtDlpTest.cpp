#include "NetTestSupport.h"
#include "net/AppContainerProcess.h"
#include "net/YtDlp.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using nettest::LocalServer;
using nettest::RecordingListener;

namespace {

class WebVideoTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        if (!AppContainerProcess::sandboxWorks(&why))
            GTEST_SKIP() << "the sandbox cannot run here: " << why.toStdString();
        ASSERT_FALSE(YtDlp::toolPath().isEmpty()) << "yt-dlp is not installed";
        ASSERT_TRUE(site.isValid());
        ASSERT_TRUE(target.isValid());
        ASSERT_TRUE(nettest::makeMedia(site.filePath(QStringLiteral("song.m4a")), 2.0, 44100));
        server = std::make_unique<LocalServer>(LocalServer::Plain, site.path());
        ASSERT_TRUE(server->isRunning());
    }

    QTemporaryDir site, target;
    std::unique_ptr<LocalServer> server;
};

TEST_F(WebVideoTool, FetchInfoListsTheLinksSoundAndTheDownloadLands)
{
    QString title, fileName, description, best;
    double duration = -1;
    QJsonArray formats;
    const QString link = server->url(QStringLiteral("/song.m4a"));
    ASSERT_TRUE(YtDlp::fetchInfo(link, title, fileName, description, duration, formats, best));
    EXPECT_EQ(title, QStringLiteral("song"));
    ASSERT_FALSE(formats.isEmpty());
    // The preferred format is one of the listed ones, named by its id alone.
    bool listed = false;
    for (const QJsonValue& format : formats)
        listed = listed || format.toObject().value(QStringLiteral("format_id")).toString() == best;
    EXPECT_TRUE(listed) << best.toStdString();
    EXPECT_FALSE(fileName.contains(QLatin1Char('/')));

    const QString file = target.filePath(QStringLiteral("sub/song.m4a"));
    RecordingListener listener;
    ASSERT_TRUE(YtDlp::download(link, file, QString(), &listener));
    EXPECT_GT(QFileInfo(file).size(), 1000);
}

TEST_F(WebVideoTool, FailedOrCancelledDownloadsLeaveNoFiles)
{
    const QString file = target.filePath(QStringLiteral("gone.m4a"));
    EXPECT_FALSE(YtDlp::download(server->url(QStringLiteral("/missing.m4a")), file, QString(), nullptr));
    EXPECT_FALSE(QFileInfo::exists(file));

    RecordingListener listener;
    listener.cancelled = true;  // the user cancels at once
    EXPECT_FALSE(YtDlp::download(server->url(QStringLiteral("/song.m4a")), file, QString(), &listener));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".part")));
}

TEST(WebVideoLinks, OnlyWebLinksReachTheTool)
{
    QString title, fileName, description, best;
    double duration = 0;
    QJsonArray formats;
    for (const char* link : {"--exec=touch /tmp/x", "file:///etc/passwd", "ftp://127.0.0.1/x", "https://", "notalink"}) {
        EXPECT_FALSE(YtDlp::isWebLink(QString::fromLatin1(link))) << link;
        EXPECT_FALSE(YtDlp::fetchInfo(QString::fromLatin1(link), title, fileName, description, duration, formats, best));
    }
    EXPECT_TRUE(YtDlp::isWebLink(QStringLiteral("https://example.org/watch?v=1")));
}

TEST(WebVideoLinks, ProposedNamesBecomePlainFileNames)
{
    struct Case
    {
        const char* proposed;
        const char* plain;
    };
    for (const Case& c : {Case{"../../.bashrc", "bashrc"}, Case{"/etc/x/song.webm", "song.webm"},
                          Case{"a\\b\\c.m4a", "c.m4a"}, Case{"-rf.m4a", "rf.m4a"}, Case{"..", ""}}) {
        EXPECT_EQ(YtDlp::plainFileName(QString::fromLatin1(c.proposed)), QString::fromLatin1(c.plain)) << c.proposed;
    }
}

TEST(WebVideoLinks, TheLastDownloadLineOfAChunkCounts)
{
    EXPECT_DOUBLE_EQ(YtDlp::lastProgress(QStringLiteral("[download]  10.5% of 1MiB\n[download]  42.0% of 1MiB\n")), 42.0);
    EXPECT_DOUBLE_EQ(YtDlp::lastProgress(QStringLiteral("[info] nothing")), -1.0);
}

} // namespace
