#pragma once
// The power side of the system message window: logind's PrepareForSleep with a sleep delay lock,
// and UPower's "OnBattery", on a private connection to the system bus. GUI thread.

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace media {

class SystemBusWatcher : public QObject
{
    Q_OBJECT
public:
    // Connects to the bus at the address; logs one line and watches nothing when it cannot.
    explicit SystemBusWatcher(const QString& address);
    ~SystemBusWatcher() override;

    bool isConnected() const { return m_connected; }
    bool holdsSleepDelay() const { return m_sleepDelay.isValid(); }

private slots:
    void onPrepareForSleep(bool start);
    void onPropertiesChanged(const QString& interfaceName, const QVariantMap& changed, const QStringList& invalidated);

private:
    // Asks logind for a delay lock on sleep (answered later; a failure is logged once).
    void takeSleepDelay();

    QString m_connectionName;
    bool m_connected = false;
    bool m_delayRequested = false;
    // Between PrepareForSleep(true) and (false): a lock answered now would only hold sleep up.
    bool m_sleeping = false;
    bool m_delayFailureLogged = false;
    QDBusUnixFileDescriptor m_sleepDelay;
};

} // namespace media
