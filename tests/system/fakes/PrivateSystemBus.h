#pragma once
// A dbus-daemon of the test's own in the place of the system bus, with stand-ins for logind's
// manager (Inhibit hands out delay locks; PrepareForSleep) and for UPower (PropertiesChanged),
// owning the services' real names and sending the real signals.

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class FakeLogin1Manager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    ~FakeLogin1Manager() override;

    int inhibitCalls = 0;
    // what, who, why, mode of the last call.
    QStringList lastInhibit;
    // Locks handed out whose taker has not closed its descriptor yet.
    int locksHeld() const;

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode);

private:
    // Our ends of the socket pairs whose other end went out as a lock.
    std::vector<int> m_kept;
};

class PrivateSystemBus
{
public:
    // Starts the daemon and registers the stand-ins; started() tells whether that worked.
    PrivateSystemBus();
    ~PrivateSystemBus();
    PrivateSystemBus(const PrivateSystemBus&) = delete;
    PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

    bool started() const { return m_started; }
    QString address() const { return m_address; }
    FakeLogin1Manager& login1() { return *m_login1; }

    void sendPrepareForSleep(bool start);
    // UPower's PropertiesChanged for one property of its main object.
    void sendUPowerChange(const QString& property, const QVariant& value);

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_connectionName;
    std::unique_ptr<FakeLogin1Manager> m_login1;
    // An object on Qt's D-Bus thread, through which that thread takes our hand-over lock.
    QObject* m_busThreadProbe = nullptr;
    bool m_started = false;
};

// Processes events until the condition holds or the time is up; answers the condition.
bool waitUntil(const std::function<bool()>& condition, int milliseconds = 5000);
