#include "NetTestSupport.h"
#include "net/Downloader.h"
#include "net/FileDownloader.h"
#include "net/SupportRequestUpload.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <functional>
#include <vector>

#include <sys/resource.h>

#include <gtest/gtest.h>

using nettest::LocalServer;

namespace {

class HttpRequests : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { nettest::trustTestCa(); }
    void SetUp() override
    {
        ASSERT_TRUE(nettest::testCertificates().valid);
        ASSERT_TRUE(server.isRunning());
    }
    void TearDown() override { Downloader::setTransferTimeoutMs(30000); }

    LocalServer server{LocalServer::Trusted};
};

const FormFields kFields{{QStringLiteral("token"), QStringLiteral("a b&c=d")},
                         {QStringLiteral("project"), QString::fromUtf8("Säng~-._")}};
const char* const kEncoded = "project=S%C3%A4ng~-._&token=a%20b%26c%3Dd";

TEST_F(HttpRequests, FormBodiesAreOrderedAndPercentEncodedOnBothPaths)
{
    EXPECT_EQ(Downloader::formBody(kFields, true), QByteArray(kEncoded));
    EXPECT_EQ(Downloader::formBody(kFields, false), QByteArray(kEncoded) + '&');
    EXPECT_TRUE(Downloader::formBody({}, false).isEmpty());

    for (int mode : {int(Downloader::QtOnly), int(Downloader::CurlOnly)}) {
        QJsonObject result{{QStringLiteral("stale"), 1}};
        QByteArray raw;
        ASSERT_TRUE(Downloader::postForm(server.url(QStringLiteral("/echo")), kFields, result, &raw, mode)) << mode;
        EXPECT_EQ(result.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
        EXPECT_EQ(result.value(QStringLiteral("type")).toString(), QStringLiteral("application/x-www-form-urlencoded"));
        const QString expected = QString::fromLatin1(kEncoded) + (mode == Downloader::QtOnly ? "&" : "");
        EXPECT_EQ(result.value(QStringLiteral("body")).toString(), expected) << mode;
        // The reply's object replaces the caller's whole object.
        EXPECT_FALSE(result.contains(QStringLiteral("stale")));
        EXPECT_FALSE(result.contains(QStringLiteral("errMsg")));
        EXPECT_FALSE(raw.isEmpty());
    }
}

TEST_F(HttpRequests, AnEmptyQtReplyFallsBackToCurlForEveryOtherMode)
{
    for (int mode : {0, 3, -1}) {
        QJsonObject result;
        // Qt gets an empty answer; curl then fails too (--fail on an empty but good answer gives
        // no output), so the object keeps what the Qt path left.
        EXPECT_FALSE(Downloader::postForm(server.url(QStringLiteral("/empty")), kFields, result, nullptr, mode));
        EXPECT_TRUE(result.isEmpty());
    }
    QJsonObject result;
    ASSERT_TRUE(Downloader::postForm(server.url(QStringLiteral("/echo")), kFields, result, nullptr, 0));
    EXPECT_EQ(result.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
}

TEST_F(HttpRequests, ServerErrorsAndMissingCurlFail)
{
    QJsonObject result;
    EXPECT_FALSE(Downloader::postFormCurl(server.url(QStringLiteral("/status/404")), kFields, result, nullptr, true, {}));
    EXPECT_FALSE(Downloader::postFormQt(server.url(QStringLiteral("/status/500")), kFields, result, nullptr));
    EXPECT_FALSE(result.value(QStringLiteral("errMsg")).toString().isEmpty());
    {
        nettest::ScopedPath noTools("/nonexistent");
        QJsonObject kept{{QStringLiteral("k"), 1}};
        EXPECT_FALSE(Downloader::postFormCurl(server.url(QStringLiteral("/echo")), kFields, kept, nullptr, true, {}));
        EXPECT_EQ(kept.value(QStringLiteral("k")).toInt(), 1);
    }
}

TEST_F(HttpRequests, GetReturnsTheBodyAndLeavesItOnFailure)
{
    QByteArray body = "unchanged";
    ASSERT_TRUE(Downloader::getSync(QUrl(server.url(QStringLiteral("/echo?x=1")).toUtf8()), body));
    EXPECT_TRUE(body.contains("\"query\": \"x=1\"")) << body.toStdString();
    body = "unchanged";
    EXPECT_FALSE(Downloader::getSync(QUrl(server.url(QStringLiteral("/status/404"))), body));
    EXPECT_EQ(body, QByteArray("unchanged"));
}

TEST_F(HttpRequests, AnUntrustedCertificateIsRefusedByBothPaths)
{
    LocalServer stranger(LocalServer::Stranger);
    ASSERT_TRUE(stranger.isRunning());
    // The user's own curl settings do not loosen the check.
    nettest::InsecureCurlrc curlrc;
    QByteArray body = "unchanged";
    EXPECT_FALSE(Downloader::getSync(QUrl(stranger.url(QStringLiteral("/echo"))), body));
    EXPECT_EQ(body, QByteArray("unchanged"));
    QJsonObject result;
    EXPECT_FALSE(Downloader::postForm(stranger.url(QStringLiteral("/echo")), kFields, result, nullptr, 0));
}

TEST_F(HttpRequests, AStalledServerIsTimedOut)
{
    Downloader::setTransferTimeoutMs(1500);
    QElapsedTimer timer;
    timer.start();
    QByteArray body;
    EXPECT_FALSE(Downloader::getSync(QUrl(server.url(QStringLiteral("/stall"))), body));
    QJsonObject result;
    EXPECT_FALSE(Downloader::postFormCurl(server.url(QStringLiteral("/stall")), {}, result, nullptr, false, {}));
    EXPECT_LT(timer.elapsed(), 15000);
}

// Answers read whole into memory stop at the cap: a service that sends 400 MB gets read no
// further than that, and memory stays small.
TEST_F(HttpRequests, LongAnswersStopAtTheCap)
{
    QTemporaryDir root, files;
    ASSERT_TRUE(root.isValid() && files.isValid());
    LocalServer flood(LocalServer::Trusted, root.path());
    ASSERT_TRUE(flood.isRunning());
    const QString floodPath = QStringLiteral("/flood/400");
    auto peakKb = [] {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    };
    struct Case
    {
        const char* caller;
        std::function<bool()> refused;
    };
    const std::vector<Case> cases = {
        {"getSync", [&] {
             QByteArray body = "unchanged";
             return !Downloader::getSync(QUrl(flood.url(floodPath)), body) && body == "unchanged";
         }},
        {"support upload", [&] {
             SupportRequestUpload upload({flood.url(floodPath), QStringLiteral("secret")}, QStringLiteral("5.10.0.8802"));
             const QString failure = upload.send({QStringLiteral("Ann"), QStringLiteral("ann@example.org"),
                                                  QStringLiteral("It hums."), files.filePath(QStringLiteral("none")),
                                                  files.filePath(QStringLiteral("none")), QString(), false});
             return failure == QStringLiteral("The support service's answer is longer than 1048576 bytes.");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caller);
        QFile::remove(root.filePath(QStringLiteral("flood.sent")));
        const long before = peakKb();
        EXPECT_TRUE(c.refused());
        EXPECT_LT(peakKb() - before, 100 * 1024);
        // The server stops once the reader has gone: far short of what it would send.
        QFile sent(root.filePath(QStringLiteral("flood.sent")));
        for (int i = 0; i < 500 && !sent.exists(); ++i)
            QThread::msleep(20);
        ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
        EXPECT_LT(sent.readAll().toLongLong(), 64LL * 1024 * 1024);
    }
}

TEST(HttpRequestsPlain, CurlRefusesPlainHttpAndUrlsLoseSecretsInTheLog)
{
    LocalServer plain(LocalServer::Plain);
    ASSERT_TRUE(plain.isRunning());
    QJsonObject result;
    EXPECT_FALSE(Downloader::postFormCurl(plain.url(QStringLiteral("/echo")), {}, result, nullptr, true, {}));
    // Qt's path refuses it too, before anything is sent.
    for (int mode : {int(Downloader::QtOnly), int(Downloader::QtThenCurl)}) {
        result = QJsonObject();
        QByteArray raw;
        EXPECT_FALSE(Downloader::postForm(plain.url(QStringLiteral("/echo")), kFields, result, &raw, mode)) << mode;
        EXPECT_TRUE(raw.isEmpty()) << mode << raw.toStdString();
    }
    EXPECT_EQ(result.value(QStringLiteral("errMsg")).toString(), QStringLiteral("The address is not an HTTPS address."));
    // So do a GET and a file download through Qt.
    QByteArray body = "unchanged";
    EXPECT_FALSE(Downloader::getSync(QUrl(plain.url(QStringLiteral("/echo"))), body));
    EXPECT_EQ(body, QByteArray("unchanged"));
    QTemporaryDir target;
    FileDownloader qtDownload(nullptr, false);
    EXPECT_FALSE(qtDownload.download(QUrl(plain.url(QStringLiteral("/echo"))), target.filePath(QStringLiteral("f"))));
    EXPECT_FALSE(QFile::exists(target.filePath(QStringLiteral("f"))));
    EXPECT_EQ(Downloader::loggableUrl(QStringLiteral("https://user:pw@example.org/watch?v=abc&token=x#t")),
              QStringLiteral("https://example.org/watch"));
}

TEST(HttpRequestsManager, TheSharedManagerIsMadeOnceAndReleasedHarmlessly)
{
    QNetworkAccessManager* first = Downloader::networkAccessManager();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Downloader::networkAccessManager(), first);
    Downloader::releaseNetworkAccessManager();
    Downloader::releaseNetworkAccessManager();
    EXPECT_NE(Downloader::networkAccessManager(), nullptr);
    Downloader::releaseNetworkAccessManager();
}

} // namespace
