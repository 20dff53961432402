#include "net/SupportRequestUpload.h"

#include "foundation/Log.h"
#include "foundation/StoredSettings.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QUrl>

#include <memory>

namespace support_upload_detail {

// A file name as a quoted header parameter: quotes and line breaks encoded as browsers do, so
// that no name can end the header or start another one.
QString quotedFileName(const QString& name)
{
    QString text = name;
    text.replace(QLatin1Char('"'), QStringLiteral("%22"));
    text.replace(QLatin1Char('\r'), QStringLiteral("%0D"));
    text.replace(QLatin1Char('\n'), QStringLiteral("%0A"));
    return text;
}

} // namespace support_upload_detail

SupportService SupportService::fromSettings()
{
    return {StoredSettings::SupportServiceAddress.read().trimmed(), StoredSettings::SupportServicePassword.read()};
}

QString SupportService::requestUrl() const
{
    QString base = baseAddress.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/sendsupportrequest.php");
}

QHttpMultiPart* buildSupportRequestForm(QObject* owner, const FormFields& textFields, const FormFields& fileFields)
{
    auto* body = new QHttpMultiPart(QHttpMultiPart::FormDataType, owner);
    for (const auto& [name, path] : fileFields) {
        if (path.isEmpty() || !QFile::exists(path))
            continue;
        QFile file(path);
        // A folder "exists" too, but is no attachment.
        if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
            logError(QStringLiteral("The attachment '%1' could not be opened and is left out: %2")
                         .arg(path, QFileInfo(path).isDir() ? QStringLiteral("it is a folder") : file.errorString()));
            continue;
        }
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                           .arg(name, support_upload_detail::quotedFileName(QFileInfo(path).fileName())));
        part.setBody(file.readAll());
        body->append(part);
    }
    for (const auto& [name, value] : textFields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
        part.setBody(value.toUtf8());
        body->append(part);
    }
    return body;
}

bool postMultipartAndWait(const QString& url, QHttpMultiPart* body, QJsonObject* result, QByteArray* rawReply)
{
    result->insert(QStringLiteral("errMsg"), QStringLiteral("waiting for network reply"));
    QNetworkRequest request(QUrl::fromEncoded(url.toUtf8(), QUrl::TolerantMode));
    request.setTransferTimeout(Downloader::transferTimeoutMs());
    QNetworkAccessManager manager;
    // The service answers a small JSON object: a longer answer is cut off, never held whole.
    QByteArray data;
    bool tooLong = false;
    std::unique_ptr<QNetworkReply> reply(manager.post(request, body));
    QNetworkReply* r = reply.get();
    Downloader::readCappedWhileRunning(r, data, tooLong);
    const bool received = Downloader::waitForReply(r);

    if (!Downloader::readCapped(r, data, tooLong)) {
        const QString text = QCoreApplication::translate("SupportRequestUpload",
                                                         "The support service's answer is longer than %1 bytes.")
                                 .arg(Downloader::kMaxReplyBytes);
        result->insert(QStringLiteral("errMsg"), text);
        logError(QStringLiteral("Network Error: %1").arg(text));
        return false;
    }
    if (r->error() != QNetworkReply::NoError) {
        const QString text = r->errorString();
        result->insert(QStringLiteral("errMsg"), text);
        logError(QStringLiteral("Network Error: %1").arg(text));
        return false;
    }
    if (rawReply)
        *rawReply = data;
    const QJsonDocument document = QJsonDocument::fromJson(data);
    *result = document.isObject() ? document.object() : QJsonObject();
    return received;
}

SupportRequestUpload::SupportRequestUpload(SupportService service_, QString version_)
    : service(std::move(service_)), version(std::move(version_))
{
}

FormFields SupportRequestUpload::textFields(const Request& request) const
{
    return {{QStringLiteral("message"), request.message},
            {QStringLiteral("name"), request.name.trimmed()},
            {QStringLiteral("password"), service.password},
            {QStringLiteral("product"), QString::fromLatin1(product)},
            {QStringLiteral("sender"), request.email.trimmed()},
            {QStringLiteral("type"), request.crashReport ? QStringLiteral("crash") : QStringLiteral("feedback")},
            {QStringLiteral("version"), version}};
}

FormFields SupportRequestUpload::fileFields(const Request& request)
{
    return {{QStringLiteral("crashreport"), request.crashReport ? request.crashReportFile : QString()},
            {QStringLiteral("logfile"), request.logFile},
            {QStringLiteral("usersettings"), request.settingsFile}};
}

QString SupportRequestUpload::send(const Request& request)
{
    const QString url = service.requestUrl();
    // The request carries the log, the settings and the sender's address: never in the clear.
    if (QUrl::fromEncoded(url.toUtf8(), QUrl::TolerantMode).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        logError(QStringLiteral("The support service address '%1' is not an HTTPS address.")
                     .arg(Downloader::loggableUrl(service.baseAddress)));
        return QCoreApplication::translate("SupportRequestUpload", "The support service address is not an HTTPS address.");
    }
    // The body and its copies of the files live for this request only.
    QObject owner;
    QHttpMultiPart* body = buildSupportRequestForm(&owner, textFields(request), fileFields(request));
    QJsonObject result;
    QByteArray rawReply;
    if (postMultipartAndWait(url, body, &result, &rawReply))
        return QString();
    const QString text = result.value(QStringLiteral("errMsg")).toString();
    return text.isEmpty() ? QCoreApplication::translate("SupportRequestUpload", "The support request was not sent.") : text;
}
