#include "PrivateSystemBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace PrivateSystemBusDetail {
// Hands the stand-ins over to the connection's thread visibly for ThreadSanitizer (see below).
// Static, so that nothing of it is written before the first lock.
std::mutex g_handOver;

void handOverOnBusThread(QObject* probe)
{
    QMetaObject::invokeMethod(
        probe, [] { std::lock_guard<std::mutex> seen(g_handOver); }, Qt::BlockingQueuedConnection);
}
} // namespace PrivateSystemBusDetail

FakeLogin1Manager::~FakeLogin1Manager()
{
    for (int fd : m_kept)
        ::close(fd);
}

QDBusUnixFileDescriptor FakeLogin1Manager::Inhibit(const QString& what, const QString& who, const QString& why,
                                                   const QString& mode)
{
    ++inhibitCalls;
    lastInhibit = {what, who, why, mode};
    // logind keeps one end; the lock lasts while the taker holds the other.
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return QDBusUnixFileDescriptor();
    m_kept.push_back(ends[0]);
    QDBusUnixFileDescriptor lock(ends[1]); // takes a copy
    ::close(ends[1]);
    return lock;
}

int FakeLogin1Manager::locksHeld() const
{
    int held = 0;
    for (int fd : m_kept) {
        pollfd p{fd, POLLIN, 0};
        char byte = 0;
        // The taker closed its end: our end reads the end of the stream.
        const bool closed = ::poll(&p, 1, 0) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) == 0;
        held += closed ? 0 : 1;
    }
    return held;
}

PrivateSystemBus::PrivateSystemBus()
{
    static std::atomic<int> counter{0};
    m_connectionName = QStringLiteral("qd_test_system_services_%1").arg(++counter);
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    {
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(QStringLiteral(
                       "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig>\n"
                       "  <type>system</type>\n"
                       "  <listen>unix:path=%1</listen>\n"
                       "  <auth>EXTERNAL</auth>\n"
                       "  <policy context=\"default\">\n"
                       "    <allow user=\"*\"/>\n"
                       "    <allow own=\"*\"/>\n"
                       "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                       "    <allow eavesdrop=\"true\"/>\n"
                       "  </policy>\n"
                       "</busconfig>\n")
                       .arg(m_dir.filePath(QStringLiteral("system_bus_socket")))
                       .toUtf8());
    }
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(10000))
        return;
    QElapsedTimer clock;
    clock.start();
    while (!m_daemon.canReadLine() && clock.elapsed() < 10000)
        m_daemon.waitForReadyRead(100);
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty())
        return;

    QDBusConnection services = QDBusConnection::connectToBus(m_address, m_connectionName);
    m_login1 = std::make_unique<FakeLogin1Manager>();
    // Qt's D-Bus thread reads the exported object (its meta-object, for introspection and calls)
    // after taking Qt's own locks, which ThreadSanitizer cannot see; so that thread takes a lock
    // of ours, released after the object was made, before the object is registered with it.
    {
        std::lock_guard<std::mutex> made(PrivateSystemBusDetail::g_handOver);
    }
    QObject* connectionSide = services.interface();
    if (connectionSide && connectionSide->thread() != QThread::currentThread()) {
        m_busThreadProbe = new QObject;
        m_busThreadProbe->moveToThread(connectionSide->thread());
        PrivateSystemBusDetail::handOverOnBusThread(m_busThreadProbe);
    }
    m_started = services.isConnected() &&
                services.registerService(QStringLiteral("org.freedesktop.login1")) &&
                services.registerService(QStringLiteral("org.freedesktop.UPower")) &&
                services.registerObject(QStringLiteral("/org/freedesktop/login1"), m_login1.get(),
                                        QDBusConnection::ExportAllSlots);
}

PrivateSystemBus::~PrivateSystemBus()
{
    QDBusConnection::disconnectFromBus(m_connectionName);
    // The D-Bus thread reads the exported object once more as it drops the connection; the
    // object goes only after that thread took the lock again.
    if (m_busThreadProbe) {
        PrivateSystemBusDetail::handOverOnBusThread(m_busThreadProbe);
        m_busThreadProbe->deleteLater();
        std::lock_guard<std::mutex> seen(PrivateSystemBusDetail::g_handOver);
    }
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}

void PrivateSystemBus::sendPrepareForSleep(bool start)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
    signal << start;
    QDBusConnection(m_connectionName).send(signal);
}

void PrivateSystemBus::sendUPowerChange(const QString& property, const QVariant& value)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/UPower"),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << QStringLiteral("org.freedesktop.UPower") << QVariantMap{{property, value}} << QStringList();
    QDBusConnection(m_connectionName).send(signal);
}

bool waitUntil(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}
