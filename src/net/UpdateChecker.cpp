#include "net/UpdateChecker.h"

#include "foundation/Log.h"
#include "net/Downloader.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>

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
    return QSettings().value(QStringLiteral("UpdateServiceAddress")).toString().trimmed();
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
    m_pending = Downloader::networkAccessManager()->post(request, Downloader::formBody(fields, false));
    // Only this check's own reply ends it.
    connect(m_pending, &QNetworkReply::finished, this, &UpdateChecker::onFinished);
}

void UpdateChecker::onFinished()
{
    QNetworkReply* finished = m_pending;
    m_pending = nullptr;
    if (!finished)
        return;
    finished->deleteLater();
    if (finished->error() != QNetworkReply::NoError) {
        logError(QStringLiteral("Update check failed: ") + finished->errorString());
        emit networkError();
        return;
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(finished->readAll(), &parseError);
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
