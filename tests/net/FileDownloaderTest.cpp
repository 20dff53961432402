#include "NetTestSupport.h"
#include "net/Downloader.h"
#include "net/FileDownloader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using nettest::LocalServer;

namespace {

class FileDownloads : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { nettest::trustTestCa(); }
    void SetUp() override
    {
        ASSERT_TRUE(site.isValid());
        ASSERT_TRUE(target.isValid());
        QFile big(site.filePath(QStringLiteral("big.bin")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        payload = QByteArray(3 * 1024 * 1024, 'q');
        big.write(payload);
        big.close();
        server = std::make_unique<LocalServer>(LocalServer::Trusted, site.path());
        ASSERT_TRUE(server->isRunning());
    }
    // Runs the event loop until finished() or the time runs out.
    bool waitForFinished(QSignalSpy& finished, int msecs = 30000)
    {
        QElapsedTimer timer;
        timer.start();
        while (finished.isEmpty() && timer.elapsed() < msecs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return !finished.isEmpty();
    }

    QTemporaryDir site, target;
    QByteArray payload;
    std::unique_ptr<LocalServer> server;
};

TEST_F(FileDownloads, BothModesFetchTheWholeFileWithProgress)
{
    for (bool curl : {false, true}) {
        FileDownloader downloader(nullptr, curl);
        QSignalSpy finished(&downloader, &FileDownloader::finished);
        QSignalSpy progress(&downloader, &FileDownloader::updateDownloadProgress);
        const QString file = target.filePath(curl ? QStringLiteral("a/curl.bin") : QStringLiteral("a/qt.bin"));
        ASSERT_TRUE(downloader.download(QUrl(server->url(QStringLiteral("/big.bin"))), file));
        ASSERT_TRUE(waitForFinished(finished)) << curl;
        EXPECT_TRUE(downloader.succeeded()) << curl << downloader.errorText().toStdString();
        EXPECT_EQ(QFileInfo(file).size(), payload.size()) << curl;
        ASSERT_FALSE(progress.isEmpty()) << curl;
        EXPECT_EQ(progress.last().at(0).toInt(), 100) << curl;
    }
}

TEST_F(FileDownloads, AMissingFileIsAnErrorAndLeavesNothing)
{
    for (bool curl : {false, true}) {
        FileDownloader downloader(nullptr, curl);
        QSignalSpy finished(&downloader, &FileDownloader::finished);
        QSignalSpy errors(&downloader, &FileDownloader::networkError);
        const QString file = target.filePath(QStringLiteral("missing.bin"));
        ASSERT_TRUE(downloader.download(QUrl(server->url(QStringLiteral("/status/404"))), file));
        ASSERT_TRUE(waitForFinished(finished));
        EXPECT_FALSE(downloader.succeeded()) << curl;
        EXPECT_FALSE(QFileInfo::exists(file)) << curl;
        if (!curl) {
            ASSERT_EQ(errors.size(), 1);
            EXPECT_EQ(errors[0].at(1).toString(), QStringLiteral("ContentNotFoundError"));
        }
    }
}

TEST_F(FileDownloads, AFileLargerThanExpectedIsRefusedAndLeavesNothing)
{
    for (bool curl : {false, true}) {
        for (qint64 cap : {qint64(payload.size()) - 1, qint64(payload.size())}) {
            FileDownloader downloader(nullptr, curl);
            downloader.setMaxBytes(cap);
            QSignalSpy finished(&downloader, &FileDownloader::finished);
            const QString file = target.filePath(QStringLiteral("capped.bin"));
            ASSERT_TRUE(downloader.download(QUrl(server->url(QStringLiteral("/big.bin"))), file));
            ASSERT_TRUE(waitForFinished(finished)) << curl;
            const bool fits = cap >= payload.size();
            EXPECT_EQ(downloader.succeeded(), fits) << curl << " " << cap;
            EXPECT_EQ(QFileInfo::exists(file), fits) << curl << " " << cap;
            if (!fits) {
                EXPECT_TRUE(downloader.errorText().startsWith(QStringLiteral("The file is larger than the expected")))
                    << curl << " " << downloader.errorText().toStdString();
            }
            QFile::remove(file);
        }
    }
}

TEST(FileDownloadsByCurl, TheUsersCurlSettingsDoNotLoosenTheCertificateCheck)
{
    QTemporaryDir site, target;
    ASSERT_TRUE(site.isValid() && target.isValid());
    QFile page(site.filePath(QStringLiteral("page.bin")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("payload");
    page.close();
    LocalServer stranger(LocalServer::Stranger, site.path());
    ASSERT_TRUE(stranger.isRunning());
    nettest::InsecureCurlrc curlrc;
    FileDownloader downloader(nullptr, true);
    QSignalSpy finished(&downloader, &FileDownloader::finished);
    const QString file = target.filePath(QStringLiteral("page.bin"));
    ASSERT_TRUE(downloader.download(QUrl(stranger.url(QStringLiteral("/page.bin"))), file));
    QElapsedTimer timer;
    timer.start();
    while (finished.isEmpty() && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(finished.isEmpty());
    EXPECT_FALSE(downloader.succeeded());
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(FileDownloads, CancelAndStallsRemoveThePartialFile)
{
    const QUrl stall(server->url(QStringLiteral("/stall")));
    const QString file = target.filePath(QStringLiteral("stalled.bin"));
    {
        // curl: the cancel takes effect at the next figure of its meter.
        FileDownloader downloader(nullptr, true);
        QSignalSpy finished(&downloader, &FileDownloader::finished);
        QObject::connect(&downloader, &FileDownloader::updateDownloadProgress, &downloader,
                         &FileDownloader::cancelDownload);
        ASSERT_TRUE(downloader.download(stall, file));
        ASSERT_TRUE(waitForFinished(finished, 20000));
        EXPECT_FALSE(downloader.succeeded());
        EXPECT_FALSE(QFileInfo::exists(file));
    }
    {
        FileDownloader downloader(nullptr, false);
        QSignalSpy finished(&downloader, &FileDownloader::finished);
        ASSERT_TRUE(downloader.download(stall, file));
        downloader.cancelDownload();
        ASSERT_TRUE(waitForFinished(finished, 20000));
        EXPECT_FALSE(downloader.succeeded());
        EXPECT_FALSE(QFileInfo::exists(file));
    }
    Downloader::setTransferTimeoutMs(1500);
    for (bool curl : {false, true}) {
        FileDownloader downloader(nullptr, curl);
        QSignalSpy finished(&downloader, &FileDownloader::finished);
        ASSERT_TRUE(downloader.download(stall, file));
        ASSERT_TRUE(waitForFinished(finished, 15000)) << curl;
        EXPECT_FALSE(downloader.succeeded()) << curl;
        EXPECT_FALSE(QFileInfo::exists(file)) << curl;
    }
    Downloader::setTransferTimeoutMs(30000);
}

TEST(FileDownloadProgress, UnknownSizesAreIndeterminateAndBadRequestsStartNothing)
{
    EXPECT_EQ(FileDownloader::progressValue(1, 200), 1);
    EXPECT_EQ(FileDownloader::progressValue(5000, -1), -1);
    EXPECT_EQ(FileDownloader::progressValue(5000, 0), -1);
    FileDownloader downloader;
    QSignalSpy finished(&downloader, &FileDownloader::finished);
    EXPECT_FALSE(downloader.download(QUrl(QStringLiteral("https://127.0.0.1/x")), QString()));
    EXPECT_FALSE(downloader.download(QUrl(), QStringLiteral("/tmp/x")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(finished.isEmpty());
}

} // namespace
