/*
 * Turns signals from logind and UPower on the system bus into power events for the SystemMonitor
 * client. The constructor opens a private connection, subscribes to both services and asks logind
 * for a lock that delays sleep. When sleep is announced, the client is told first and the lock is
 * released afterwards; on resume the client is told and a new lock is requested. Without a bus
 * connection the object stays idle.
 */
#include "machine/SystemBusWatcher.h"

#include "foundation/Log.h"
#include "foundation/SystemMonitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <atomic>

namespace SystemBusWatcherDetail {

const QString login1Service = QStringLiteral("org.freedesktop.login1");
const QString login1Path = QStringLiteral("/org/freedesktop/login1");
const QString login1Manager = QStringLiteral("org.freedesktop.login1.Manager");
const QString upowerService = QStringLiteral("org.freedesktop.UPower");
const QString upowerPath = QStringLiteral("/org/freedesktop/UPower");

void notifyPower(std::uint32_t state)
{
    // With no client registered the event is dropped, not kept for later.
    if (SystemMonitor::Client* client = SystemMonitor::client())
        client->onPowerStateChanged(state);
}

QString newConnectionName()
{
    // Qt hands back the existing connection when a name is reused, so each watcher needs its own;
    // otherwise destroying one would disconnect another. The first name is qd_system_bus_1.
    static std::atomic<int> counter{0};
    return QStringLiteral("qd_system_bus_%1").arg(++counter);
}

} // namespace SystemBusWatcherDetail

namespace media {

SystemBusWatcher::SystemBusWatcher(const QString& address)
    : m_connectionName(SystemBusWatcherDetail::newConnectionName())
{
    using namespace SystemBusWatcherDetail;
    QDBusConnection bus = QDBusConnection::connectToBus(address, m_connectionName);
    if (!bus.isConnected()) {
        logPrintf(LogMessage, "Power notifications are not available: no system bus at %s (%s)",
                  address.toUtf8().constData(), bus.lastError().message().toUtf8().constData());
        // Qt keeps the name registered even after a failed connection, so it is released here;
        // m_connected is not set, and the destructor does not repeat this.
        QDBusConnection::disconnectFromBus(m_connectionName);
        return;
    }
    m_connected = true;
    bus.connect(login1Service, login1Path, login1Manager, QStringLiteral("PrepareForSleep"), this,
                SLOT(onPrepareForSleep(bool)));
    bus.connect(upowerService, upowerPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("PropertiesChanged"), this, SLOT(onPropertiesChanged(QString,QVariantMap,QStringList)));
    takeSleepDelay();
}

SystemBusWatcher::~SystemBusWatcher()
{
    // Closing the lock's descriptor gives it back to logind.
    m_sleepDelay = QDBusUnixFileDescriptor();
    if (m_connected)
        QDBusConnection::disconnectFromBus(m_connectionName);
}

void SystemBusWatcher::takeSleepDelay()
{
    using namespace SystemBusWatcherDetail;
    // Allows one request in flight and one lock held. If resume comes before an earlier request is
    // answered, no second call is made and that answer supplies the lock.
    if (m_delayRequested || m_sleepDelay.isValid())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(login1Service, login1Path, login1Manager, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QCoreApplication::applicationName()
         << QStringLiteral("Audio is stopped before the system sleeps") << QStringLiteral("delay");
    m_delayRequested = true;
    // Answered later: start-up does not wait for logind.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection(m_connectionName).asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        // Cleared on failure as well, so the next resume can ask again.
        m_delayRequested = false;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
        if (reply.isError()) {
            if (!m_delayFailureLogged)
                logPrintf(LogMessage, "No sleep delay lock from logind: %s", reply.error().message().toUtf8().constData());
            m_delayFailureLogged = true;
            return;
        }
        // An answer that arrives after sleep was announced is not kept: holding it would delay the
        // sleep that the client has already been told about. The resume branch then requests a
        // fresh lock.
        if (!m_sleeping)
            m_sleepDelay = reply.value();
    });
}

void SystemBusWatcher::onPrepareForSleep(bool start)
{
    m_sleeping = start;
    if (start) {
        // Must come before the release below, because logind may suspend the machine once the lock
        // is gone.
        SystemBusWatcherDetail::notifyPower(SystemMonitor::SUSPEND);
        // Audio has stopped: the machine may sleep now.
        m_sleepDelay = QDBusUnixFileDescriptor();
    } else {
        SystemBusWatcherDetail::notifyPower(SystemMonitor::RESUME);
        takeSleepDelay();
    }
}

void SystemBusWatcher::onPropertiesChanged(const QString& interfaceName, const QVariantMap& changed,
                                           const QStringList& invalidated)
{
    const QString onBattery = QStringLiteral("OnBattery");
    if (interfaceName != SystemBusWatcherDetail::upowerService)
        return;
    // UPower may send the new value or only mark the property as invalidated. Either counts, and a
    // signal naming it in both still gives one event; the value itself is not passed on.
    if (changed.contains(onBattery) || invalidated.contains(onBattery))
        SystemBusWatcherDetail::notifyPower(SystemMonitor::POWER_STATE);
}

} // namespace media
