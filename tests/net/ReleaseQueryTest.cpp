#include "NetTestSupport.h"
#include "net/ReleaseQuery.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using nettest::LocalServer;

namespace {

class ReleaseQueries : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { nettest::trustTestCa(); }
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("repos/yt-dlp/yt-dlp/releases")));
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("tools")));
        server = std::make_unique<LocalServer>(LocalServer::Trusted, root.path());
        ASSERT_TRUE(server->isRunning());
        services.releaseApiBase = server->url(QStringLiteral("/"));
        services.toolInfoBase = server->url(QString());
        services.toolInfoToken = QStringLiteral("configured");
    }
    void write(const QString& path, const QByteArray& text)
    {
        QFile file(root.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    void release(const QByteArray& assets)
    {
        write(QStringLiteral("repos/yt-dlp/yt-dlp/releases/latest"),
              R"({"tag_name":"2024.05.27","name":"yt-dlp 2024.05.27","assets":)" + assets + "}");
    }
    void toolInfo(const QByteArray& status, const QByteArray& mac)
    {
        write(QStringLiteral("tools/github-info-api.php"),
              R"({"status":")" + status + R"(","data":{"name":"svc","version":"2025.01.01","downloads":{"windows":"https://w/x.exe","mac":")"
                  + mac + R"("}}})");
    }

    QTemporaryDir root;
    std::unique_ptr<LocalServer> server;
    ReleaseServices services;
};

TEST_F(ReleaseQueries, ThePublicServiceAnswersWhenItHasBothFiles)
{
    release(R"([{"name":"yt-dlp.exe","browser_download_url":"https://d/win"},3,
                {"name":"yt-dlp_macos","browser_download_url":"https://d/mac"},{"name":"yt-dlp"}])");
    toolInfo("success", "https://m/never");
    ReleaseInfo info;
    info.isNewer = true;
    ASSERT_TRUE(ReleaseQuery::queryLatest(ytDlpTool(), info, QString(), services));
    EXPECT_EQ(info.version, QStringLiteral("2024.05.27"));
    EXPECT_EQ(info.windowsUrl, QStringLiteral("https://d/win"));
    EXPECT_EQ(info.macUrl, QStringLiteral("https://d/mac"));
    EXPECT_TRUE(info.isNewer);  // no installed version: left as it was
}

TEST_F(ReleaseQueries, AMissingFileAsksTheToolInformationService)
{
    // "yt-dlp_macos.zip" does not match the macOS file.
    release(R"([{"name":"yt-dlp.exe","browser_download_url":"https://d/win"},
                {"name":"yt-dlp_macos.zip","browser_download_url":"https://d/zip"}])");
    toolInfo("success", "https://m/mac");
    ReleaseInfo info;
    ASSERT_TRUE(ReleaseQuery::queryLatest(ytDlpTool(), info, QStringLiteral("2024.01.01"), services));
    EXPECT_EQ(info.version, QStringLiteral("2025.01.01"));
    EXPECT_EQ(info.macUrl, QStringLiteral("https://m/mac"));
    EXPECT_TRUE(info.isNewer);

    struct Case
    {
        const char* status;
        const char* mac;
    };
    for (const Case& c : {Case{"Success", "https://m/mac"}, Case{"success", ""}}) {
        toolInfo(c.status, c.mac);
        ReleaseInfo refused;
        EXPECT_FALSE(ReleaseQuery::queryToolInfoService(ytDlpTool(), refused, QString(), services)) << c.status;
    }
    // An empty macOS address still writes what was found.
    ReleaseInfo partial;
    EXPECT_FALSE(ReleaseQuery::queryToolInfoService(ytDlpTool(), partial, QString(), services));
    EXPECT_EQ(partial.windowsUrl, QStringLiteral("https://w/x.exe"));
}

TEST_F(ReleaseQueries, UnconfiguredServicesAreNotAsked)
{
    release(R"([{"name":"yt-dlp.exe","browser_download_url":"https://d/win"},
                {"name":"yt-dlp_macos","browser_download_url":"https://d/mac"}])");
    ReleaseInfo info;
    EXPECT_FALSE(ReleaseQuery::queryLatest(ytDlpTool(), info, QStringLiteral("1"), ReleaseServices{}));
    EXPECT_TRUE(info.version.isEmpty());
}

TEST(ReleaseVersions, NewerFollowsNumbersNotText)
{
    struct Case
    {
        const char* latest;
        const char* installed;
        bool newer;
    };
    const Case cases[] = {{"v1.10", "1.9.9", true},      {"1.02.3", "1.2.3", false}, {"nightly", "1.0", false},
                          {"1.0", "nightly", false},     {"1.2.0", "1.2", true},     {"v2.0-rc1", "1.9", true},
                          {"2024.05.27", "2024.5.27", false}};
    for (const Case& c : cases) {
        ReleaseInfo info;
        info.version = QString::fromLatin1(c.latest);
        EXPECT_EQ(ReleaseQuery::isNewer(info, QString::fromLatin1(c.installed)), c.newer) << c.latest << " " << c.installed;
    }
}

} // namespace
