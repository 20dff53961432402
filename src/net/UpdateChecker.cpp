#include "net/UpdateChecker.h"

#include "foundation/Log.h"
#include "foundation/StoredSettings.h"
#include "net/Downloader.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>

#include <utility>

UpdateChecker::UpdateChecker(QObject* parent) : QObject(parent) {}

UpdateChecker::~UpdateChecker()
{
    // An abort finishes the reply at once: nobody may hear of it while the window goes.
    if (QNetworkReply* pending = m_pending) {
        pending->disconnect(this);
        pending->abort();
        pending->deleteLater();
    }
}

QString UpdateChecker::serviceAddress()
{
    return StoredSettings::UpdateServiceAddress.read().trimmed();
}

void UpdateChecker::checkForUpdates(bool manual, int runningBuild, const QString& runningVersion)
{
    m_manual = manual;
    if (m_pending) {
        QNetworkReply* old = m_pending;
        m_pending = nullptr;
        old->disconnect(this);
        old->abort();
        old->deleteLater();
    }
    const QString address = serviceAddress();
    const QUrl url(address, QUrl::StrictMode);
    // What the answer offers must come from the service named: never through plain http.
    if (url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        logError(QStringLiteral("Update check: the update service address '%1' is not an HTTPS address")
                     .arg(Downloader::loggableUrl(address)));
        QTimer::singleShot(0, this, &UpdateChecker::networkError);
        return;
    }
    if (address.isEmpty() || !url.isValid()) {
        logMessage(address.isEmpty() ? QStringLiteral("Update check: no update service is configured")
                                     : QStringLiteral("Update check: the update service address is not valid"));
        QTimer::singleShot(0, this, &UpdateChecker::notConfigured);
        return;
    }
    const FormFields fields{{QStringLiteral("build"), QString::number(runningBuild)},
                            {QStringLiteral("version"), runningVersion},
                            {QStringLiteral("os"), QSysInfo::productType()},
                            {QStringLiteral("osVersion"), QSysInfo::productVersion()},
                            {QStringLiteral("arch"), QSysInfo::currentCpuArchitecture()}};
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(Downloader::transferTimeoutMs());
    logMessage(QStringLiteral("Checking for updates at ") + Downloader::loggableUrl(address));
    m_body.clear();
    m_tooLong = false;
    m_pending = Downloader::networkAccessManager()->post(request, Downloader::formBody(fields, false));
    m_pending->setReadBufferSize(Downloader::kReadBufferBytes);
    // Only this check's own reply ends it.
    connect(m_pending, &QNetworkReply::readyRead, this, &UpdateChecker::onReadyRead);
    connect(m_pending, &QNetworkReply::finished, this, &UpdateChecker::onFinished);
}

void UpdateChecker::onReadyRead()
{
    QNetworkReply* reply = m_pending;
    if (!reply || m_tooLong)
        return;
    // The service answers a small JSON object: anything longer is cut off rather than held in memory.
    Downloader::readCapped(reply, m_body, m_tooLong);
}

void UpdateChecker::onFinished()
{
    QNetworkReply* finished = m_pending;
    m_pending = nullptr;
    if (!finished)
        return;
    finished->deleteLater();
    // The rest of the answer, within the cap.
    m_pending = finished;
    onReadyRead();
    m_pending = nullptr;
    if (m_tooLong) {
        logError(QStringLiteral("Update check: the service's answer is longer than %1 bytes and was cut off")
                     .arg(Downloader::kMaxReplyBytes));
        emit networkError();
        return;
    }
    if (finished->error() != QNetworkReply::NoError) {
        logError(QStringLiteral("Update check failed: ") + finished->errorString());
        emit networkError();
        return;
    }
    QJsonParseError parseError{};
    const QByteArray body = std::exchange(m_body, QByteArray());
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        logError(QStringLiteral("Update check: the service's answer is not a JSON object"));
        emit networkError();
        return;
    }
    m_reply = document.object();
    emit updateCheckFinished();
}

bool shouldOfferUpdate(int runningBuild, int lastCheckedBuild, int latestBuild, const QDateTime& lastCheck,
                       const QDateTime& now, bool forced)
{
    if (forced)
        return true;
    if (latestBuild <= runningBuild)
        return false;
    if (lastCheckedBuild < latestBuild)
        return true;
    if (!lastCheck.isValid() || !now.isValid())
        return true;
    return lastCheck.date().daysTo(now.date()) >= 30;
}
