#include "net/Downloader.h"

#include "foundation/ChildProcess.h"
#include "foundation/Log.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSslError>
#include <QStandardPaths>
#include <QUrl>

#include <atomic>
#include <memory>

namespace downloader_detail {

std::unique_ptr<QNetworkAccessManager> sharedManager;
std::atomic<int> timeoutMs{30000};

QUrl toUrl(const QString& text) { return QUrl::fromEncoded(text.toUtf8(), QUrl::TolerantMode); }

// Replaces the whole result with the reply's object (empty when it is none).
void takeJsonObject(const QByteArray& data, QJsonObject& result)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    result = document.isObject() ? document.object() : QJsonObject();
}

} // namespace downloader_detail

QNetworkAccessManager* Downloader::networkAccessManager()
{
    using downloader_detail::sharedManager;
    if (!sharedManager)
        sharedManager = std::make_unique<QNetworkAccessManager>();
    return sharedManager.get();
}

void Downloader::releaseNetworkAccessManager() { downloader_detail::sharedManager.reset(); }

int Downloader::transferTimeoutMs() { return downloader_detail::timeoutMs.load(); }

void Downloader::setTransferTimeoutMs(int msecs) { downloader_detail::timeoutMs.store(msecs); }

QString Downloader::loggableUrl(const QString& url)
{
    const QUrl parsed = downloader_detail::toUrl(url);
    if (!parsed.isValid())
        return QStringLiteral("(invalid address)");
    return parsed.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

QByteArray Downloader::formBody(const FormFields& fields, bool curlForm)
{
    QByteArray body;
    bool first = true;
    for (const auto& [name, value] : fields) {
        if (curlForm && !first)
            body += '&';
        body += name.toUtf8() + '=' + QUrl::toPercentEncoding(value);
        if (!curlForm)
            body += '&';
        first = false;
    }
    return body;
}

QString Downloader::curlPath()
{
    const QString local = QCoreApplication::applicationDirPath() + QStringLiteral("/curl");
    if (QFileInfo(local).isFile() && QFileInfo(local).isExecutable())
        return local;
    return QStandardPaths::findExecutable(QStringLiteral("curl"));
}

bool Downloader::isHttps(const QUrl& url, const QString& what)
{
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return true;
    logError(QStringLiteral("%1 refused: '%2' is not an HTTPS address").arg(what, loggableUrl(url.toString())));
    return false;
}

bool Downloader::readCapped(QNetworkReply* reply, QByteArray& body, bool& tooLong, qint64 maxBytes)
{
    if (tooLong)
        return false;
    body += reply->read(maxBytes + 1 - body.size());
    if (body.size() <= maxBytes)
        return true;
    tooLong = true;
    body = QByteArray();
    reply->abort();
    return false;
}

void Downloader::readCappedWhileRunning(QNetworkReply* reply, QByteArray& body, bool& tooLong, qint64 maxBytes)
{
    reply->setReadBufferSize(kReadBufferBytes);
    QObject::connect(
        reply, &QNetworkReply::readyRead, reply, [reply, &body, &tooLong, maxBytes] { readCapped(reply, body, tooLong, maxBytes); },
        Qt::DirectConnection);
}

bool Downloader::getSync(const QUrl& url, QByteArray& body)
{
    // What the answer says is taken as the service's word: never through plain http.
    if (!isHttps(url, QStringLiteral("Request")))
        return false;
    QNetworkRequest request(url);
    request.setTransferTimeout(transferTimeoutMs());
    QNetworkAccessManager* manager = networkAccessManager();
    manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QByteArray received;
    bool tooLong = false;
    QEventLoop loop;
    std::unique_ptr<QNetworkReply> reply(manager->get(request));
    readCappedWhileRunning(reply.get(), received, tooLong);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    if (!readCapped(reply.get(), received, tooLong)) {
        logError(QStringLiteral("Network Error: the answer of '%1' is longer than %2 bytes and was cut off")
                     .arg(loggableUrl(url.toString()))
                     .arg(kMaxReplyBytes));
        return false;
    }
    if (reply->error() != QNetworkReply::NoError) {
        logError(QStringLiteral("Network Error: %1").arg(reply->errorString()));
        return false;
    }
    body = received;
    return true;
}

bool Downloader::postForm(const QString& url, const FormFields& fields, QJsonObject& result, QByteArray* rawReply,
                          int mode)
{
    QByteArray local;
    QByteArray* raw = rawReply ? rawReply : &local;
    if (mode == QtOnly)
        return postFormQt(url, fields, result, raw);
    if (mode == CurlOnly)
        return postFormCurl(url, fields, result, raw, true, QString());
    if (postFormQt(url, fields, result, raw) && !raw->isEmpty())
        return true;
    logMessage("Request through qt failed, trying curl");
    return postFormCurl(url, fields, result, raw, true, QString());
}

bool Downloader::waitForReply(QNetworkReply* r)
{
    QEventLoop loop;
    bool received = false;
    QObject::connect(
        r, &QNetworkReply::finished, r,
        [&] {
            received = true;
            loop.quit();
            logMessage("Received finished signal");
        },
        Qt::DirectConnection);
    QObject::connect(
        r, &QNetworkReply::errorOccurred, r,
        [](QNetworkReply::NetworkError code) { logError(QStringLiteral("Network error: %1").arg(int(code))); },
        Qt::DirectConnection);
    // Certificate problems are logged and end the request: what the answers carry or decide
    // must come from the service named.
    QObject::connect(
        r, &QNetworkReply::sslErrors, r,
        [](const QList<QSslError>& errors) {
            for (const QSslError& error : errors)
                logError(QStringLiteral("SSL error: %1").arg(error.errorString()));
        },
        Qt::DirectConnection);
    if (r->isFinished())
        return true;
    loop.exec();
    return received;
}

bool Downloader::postFormQt(const QString& url, const FormFields& fields, QJsonObject& result, QByteArray* rawReply)
{
    // The form may carry what only the service named may read: never in the clear.
    const QUrl address = downloader_detail::toUrl(url);
    if (address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        result.insert(QStringLiteral("errMsg"), QStringLiteral("The address is not an HTTPS address."));
        logError(QStringLiteral("Request refused: '%1' is not an HTTPS address").arg(loggableUrl(url)));
        return false;
    }
    result.insert(QStringLiteral("errMsg"), QStringLiteral("waiting for network reply"));
    logMessage("Starting network request");
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(transferTimeoutMs());
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.post(request, formBody(fields, false)));
    QNetworkReply* r = reply.get();
    const bool received = waitForReply(r);
    if (r->error() != QNetworkReply::NoError) {
        result.insert(QStringLiteral("errMsg"), r->errorString());
        logError(QStringLiteral("Network Error: %1").arg(r->errorString()));
        return false;
    }
    const QByteArray data = r->readAll();
    if (data.isEmpty())
        logError("Network reply is empty!");
    if (rawReply)
        *rawReply = data;
    downloader_detail::takeJsonObject(data, result);
    return received;
}

bool Downloader::postFormCurl(const QString& url, const FormFields& fields, QJsonObject& result, QByteArray* rawReply,
                              bool post, const QString& header)
{
    const QByteArray body = formBody(fields, true);
    const QString program = curlPath();
    const int timeout = transferTimeoutMs();
    // "-q" first: the user's ~/.curlrc must not loosen what is set here (certificate checks).
    QStringList arguments{QStringLiteral("-q"),
                          QStringLiteral("-X"),       post ? QStringLiteral("POST") : QStringLiteral("GET"),
                          QStringLiteral("--silent"), QStringLiteral("--show-error"),
                          QStringLiteral("--fail"),   QStringLiteral("--proto"),
                          QStringLiteral("=https"),   QStringLiteral("--proto-redir"),
                          QStringLiteral("=https"),   QStringLiteral("--max-time"),
                          QString::number(std::max(1, timeout / 1000))};
    if (!body.isEmpty())
        arguments << QStringLiteral("--data-binary") << QStringLiteral("@-");
    arguments << QStringLiteral("--url") << url;
    if (!header.isEmpty())
        arguments << QStringLiteral("--header") << header;
    logMessage(QStringLiteral("Running curl:\n%1").arg(program));

    QProcess process;
    ChildProcess::confine(process);
    if (program.isEmpty()) {
        logError("curl failed to start");
        return false;
    }
    process.start(program, arguments, QIODevice::ReadWrite);
    if (!process.waitForStarted(timeout)) {
        logError("curl failed to start");
        return false;
    }
    process.write(body);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeout + 5000)) {
        logError("curl failed to finish");
        return false;
    }
    const QByteArray output = process.readAllStandardOutput();
    const QByteArray errors = process.readAllStandardError();
    if (!errors.isEmpty() || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        logError(QStringLiteral("curl error:\n%1").arg(QString::fromUtf8(errors)));
        return false;
    }
    if (output.isEmpty()) {
        logError("curl result empty");
        return false;
    }
    if (rawReply)
        *rawReply = output;
    downloader_detail::takeJsonObject(output, result);
    return true;
}
