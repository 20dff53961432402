// Asks the maker's update service whether a newer build exists. One request per check, sent
// through the downloader's network manager; the answer arrives later through the event loop.
// The service is a configured address (settings key "UpdateServiceAddress"); without one there
// is nothing to ask and the check says so. Only an https address is asked, and an answer longer
// than 1 MiB is cut off and counts as a failed check.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkReply;

class UpdateChecker : public QObject
{
    Q_OBJECT

public:
    explicit UpdateChecker(QObject* parent = nullptr);
    ~UpdateChecker() override;

    // The configured address of the update service; empty when none is configured.
    static QString serviceAddress();

    // GUI thread. Sends one request and returns at once. A check still pending is dropped in
    // favour of the new one. Without a configured service, notConfigured() follows on the event
    // loop instead.
    void checkForUpdates(bool manual, int runningBuild, const QString& runningVersion);
    bool isManual() const { return m_manual; }
    // The last reply of the service.
    const QJsonObject& reply() const { return m_reply; }

signals:
    void updateCheckFinished();
    void networkError();
    void notConfigured();

private:
    void onReadyRead();
    void onFinished();

    bool m_manual = false;
    QByteArray m_body;     // the answer so far, never more than the cap
    bool m_tooLong = false;
    QJsonObject m_reply;
    QPointer<QNetworkReply> m_pending;
};

// Whether a release is offered: a forced update always; never a build not newer than the
// running one; a build newer than the last one checked at once; the same build again only when
// 30 or more calendar days lie between the previous check and now (or either time is unknown).
bool shouldOfferUpdate(int runningBuild, int lastCheckedBuild, int latestBuild, const QDateTime& lastCheck,
                       const QDateTime& now, bool forced = false);
