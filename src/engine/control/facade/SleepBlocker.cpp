/*
 * Holds at most one inhibit request with the desktop's screen saver over D-Bus. keepAwake and
 * allowSleep only record the wanted state and start the delay timer; tick later compares that
 * state with the cookie held and sends the request or its release. Without a connected bus nothing
 * is sent, and the rest works unchanged.
 */
#include "engine/control/facade/SleepBlocker.h"

#include "foundation/Log.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QFileInfo>

namespace SleepBlockerDetail {
const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
} // namespace SleepBlockerDetail

namespace SleepBlockerDetail {
// The session bus when the session has one. Asking for it without one would let the bus library
// launch a bus of its own, which would outlive the program.
QDBusConnection sessionBusIfPresent()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Either sign is enough: a non-empty bus address in the environment, or a bus entry in the
    // runtime directory.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
        (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"))))
        return QDBusConnection::sessionBus();
    // No connection was opened under this name, so the object reports itself as not connected,
    // which inhibit and uninhibit test before they call.
    return QDBusConnection(QStringLiteral("quorindel-no-session-bus"));
}
} // namespace SleepBlockerDetail

SleepBlocker::SleepBlocker() : SleepBlocker(SleepBlockerDetail::sessionBusIfPresent()) {}

SleepBlocker::SleepBlocker(const QDBusConnection& connection) : bus(connection)
{
    delayTimer.setInterval(kDelayMs);
}

SleepBlocker::~SleepBlocker()
{
    // A request must not outlive the program.
    uninhibit();
}

// Every call restarts the delay, even when the display is already to be kept on. Calls at 0 s and
// 20 s therefore lead to one tick at 50 s.
void SleepBlocker::keepAwake()
{
    keepDisplayOn = true;
    delayTimer.start();
}

void SleepBlocker::allowSleep()
{
    // A repeated call must not restart the timer, or it would push back a release that is already
    // waiting.
    if (!keepDisplayOn)
        return;
    keepDisplayOn = false;
    delayTimer.start();
}

bool SleepBlocker::tick()
{
    delayTimer.stop();
    if (keepDisplayOn)
        inhibit();
    else
        uninhibit();
    return false;
}

void SleepBlocker::inhibit()
{
    using namespace SleepBlockerDetail;
    // A second request would overwrite the cookie of the first, which could then no longer be
    // released.
    if (cookie != 0)
        return;
    if (!bus.isConnected()) {
        // Logged once per object, since each later tick would come here again.
        if (!noBusLogged)
            logMessage("No session bus: the display may sleep while recording or playing");
        noBusLogged = true;
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << QStringLiteral("quorindel") << QStringLiteral("Recording or playing sound");
    const QDBusReply<uint32_t> reply = bus.call(call, QDBus::Block, 5000);
    // On failure the cookie stays 0, so the next keepAwake leads to a new attempt.
    if (reply.isValid())
        cookie = reply.value();
    else
        logMessage(QStringLiteral("Keeping the display awake failed: %1").arg(reply.error().message()));
}

void SleepBlocker::uninhibit()
{
    using namespace SleepBlockerDetail;
    if (cookie == 0 || !bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
    call << cookie;
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ErrorMessage)
        logMessage(QStringLiteral("Letting the display sleep failed: %1").arg(reply.errorMessage()));
    // Cleared even after an error reply; a cookie left over would make inhibit return early from
    // then on.
    cookie = 0;
}
