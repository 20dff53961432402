// The input volume through the ALSA mixer of a private PulseAudio server (its "pulse" control has
// a capture volume and sends change events), and the sleep blocker on a private session bus.
#include "DeviceTestSupport.h"

#include "engine/audio-io/devices/DeviceInfo.h"
#include "engine/audio-io/devices/DeviceMixer.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/audio-io/devices/PortMixerVolumeControl.h"
#include "engine/control/facade/MainAppWindow.h"
#include "engine/control/facade/SleepBlocker.h"
#include "foundation/Log.h"
#include "engine/store/storage/fakes/FakeDeviceOptions.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <memory>
#include <mutex>

namespace InputVolumeTestDetail {

// A PulseAudio server of this test alone, with a silent source as the default source.
class PrivatePulseServer
{
public:
    bool start()
    {
        if (!folder.isValid())
            return false;
        const QString base = folder.path();
        QFile script(base + QStringLiteral("/server.pa"));
        if (!script.open(QIODevice::WriteOnly))
            return false;
        script.write(QStringLiteral("load-module module-native-protocol-unix socket=%1/native auth-anonymous=1\n"
                                    "load-module module-null-sink sink_name=quietsink\n"
                                    "load-module module-null-source source_name=quietsource\n"
                                    "set-default-source quietsource\n")
                         .arg(base)
                         .toUtf8());
        script.close();
        // The server and pactl find each other through these; the bus address keeps the server
        // from launching a session bus of its own.
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), base);
        environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), base + QStringLiteral("/run"));
        environment.insert(QStringLiteral("PULSE_STATE_PATH"), base + QStringLiteral("/state"));
        environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:%1/native").arg(base));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=%1/no-bus").arg(base));
        server.setProcessEnvironment(environment);
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(QStringLiteral("pulseaudio"),
                     {QStringLiteral("-n"), QStringLiteral("-F"), script.fileName(), QStringLiteral("--daemonize=no"),
                      QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                      QStringLiteral("--log-level=0")});
        if (!server.waitForStarted(5000))
            return false;
        // This process's ALSA "pulse" plug-in connects to it too.
        setenv("PULSE_SERVER", environment.value(QStringLiteral("PULSE_SERVER")).toUtf8().constData(), 1);
        for (int i = 0; i < 100; ++i) {
            if (pactl({QStringLiteral("info")}).has_value())
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    ~PrivatePulseServer()
    {
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            if (!server.waitForFinished(5000)) {
                server.kill();
                server.waitForFinished(2000);
            }
        }
        unsetenv("PULSE_SERVER");
    }
    std::optional<QString> pactl(const QStringList& arguments)
    {
        QProcess p;
        p.setProcessEnvironment(environment);
        p.start(QStringLiteral("pactl"), arguments);
        if (!p.waitForFinished(5000) || p.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // The default source's volume in percent (first channel), -1 when unreadable.
    int sourcePercent()
    {
        const auto text = pactl({QStringLiteral("get-source-volume"), QStringLiteral("quietsource")});
        if (!text)
            return -1;
        const auto match = QRegularExpression(QStringLiteral("(\\d+)%")).match(*text);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }

private:
    QTemporaryDir folder;
    QProcess server;
    QProcessEnvironment environment;
};

class CountingListener : public VolumeControlListener
{
public:
    void inputVolumeChanged() override
    {
        ++inputChanges;
        onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    }
    void outputVolumeChanged() override { ++outputChanges; }
    int inputChanges = 0;
    int outputChanges = 0;
    bool onGuiThread = true;
};

// Device options whose selected input is one given device.
class OneInput : public FakeDeviceOptions
{
public:
    const DeviceInfo* inputDevice() const override { return &device; }
    DeviceInfoPortAudio device;
};

void selectDevice(OneInput& options, int family, const std::wstring& endpoint)
{
    options.device.name = QStringLiteral("test input");
    options.device.apiFamily = family;
    options.device.endpointId = endpoint;
}

class InputVolume : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!server.start())
            GTEST_SKIP() << "no PulseAudio server could be started here";
    }
    PrivatePulseServer server;
    OneInput options;
    CountingListener listener;
};

TEST_F(InputVolume, ReadsSetsAndFollowsTheCaptureLevel)
{
    ASSERT_TRUE(server.pactl({QStringLiteral("set-source-volume"), QStringLiteral("quietsource"), QStringLiteral("25%")}));
    selectDevice(options, ApiFamilyAlsa, L"pulse");
    PortMixerInputVolumeControl control(&options, &listener);
    control.MixerInit();
    ASSERT_TRUE(control.isOpen());
    EXPECT_EQ(control.volumePercent(), 25);

    control.setVolumePercent(37);
    EXPECT_EQ(server.sourcePercent(), 37);
    EXPECT_EQ(control.volumePercent(), 37);
    // Our own change comes back as an event too; let it pass before counting.
    DeviceTestSupport::waitFor([] { return false; }, 300);

    // Another program moves the level: the listener hears it once, on the GUI thread.
    listener.inputChanges = 0;
    ASSERT_TRUE(server.pactl({QStringLiteral("set-source-volume"), QStringLiteral("quietsource"), QStringLiteral("60%")}));
    EXPECT_TRUE(DeviceTestSupport::waitFor([this] { return listener.inputChanges > 0; }, 5000));
    DeviceTestSupport::waitFor([] { return false; }, 300);
    EXPECT_EQ(listener.inputChanges, 1);
    EXPECT_TRUE(listener.onGuiThread);
    EXPECT_EQ(listener.outputChanges, 0);
    EXPECT_EQ(control.volumePercent(), 60);
}

TEST_F(InputVolume, ReopeningClosesTheFirstMixerAndDevicesWithoutMixerReadZero)
{
    selectDevice(options, ApiFamilyAlsa, L"pulse");
    PortMixerInputVolumeControl control(&options, &listener);
    control.MixerInit();
    ASSERT_TRUE(control.isOpen());
    control.MixerInit(); // the first mixer is closed, its notification with it
    ASSERT_TRUE(control.isOpen());
    listener.inputChanges = 0;
    ASSERT_TRUE(server.pactl({QStringLiteral("set-source-volume"), QStringLiteral("quietsource"), QStringLiteral("44%")}));
    EXPECT_TRUE(DeviceTestSupport::waitFor([this] { return listener.inputChanges > 0; }, 5000));
    DeviceTestSupport::waitFor([] { return false; }, 300);
    EXPECT_EQ(listener.inputChanges, 1) << "one notification, from the second mixer";

    // A JACK input (and the tone generator) has no mixer: 0, and setting does nothing.
    Logger::instance().setLevel(LogMessage);
    selectDevice(options, ApiFamilyOther, L"");
    control.MixerInit();
    EXPECT_FALSE(control.isOpen());
    EXPECT_TRUE(QString::fromStdWString(Logger::instance().lastText()).contains(QStringLiteral("finished init mixer")));
    EXPECT_EQ(control.volumePercent(), 0);
    control.setVolumePercent(80);
    EXPECT_EQ(server.sourcePercent(), 44);
    // An ALSA device string of a card names the card's control.
    EXPECT_EQ(mixerControlName(L"hw:3,1"), "hw:3");
    EXPECT_EQ(mixerControlName(L"plughw:2,0"), "hw:2");
    EXPECT_EQ(mixerControlName(L"default"), "default");
    EXPECT_EQ(createInputVolumeControl(&options, false, &listener), nullptr);
}

// ---- sleep blocker

// The desktop's screen saver on the test's bus, on a thread of its own (the blocker waits for its
// answers on the GUI thread): counts the requests it holds.
class ScreenSaverService : public QDBusVirtualObject
{
public:
    // Messages are handled on the service's thread and the count is read on the test's; both
    // under the lock, which the service also takes when it goes (on its own thread, after the
    // test's last look).
    ~ScreenSaverService() override { std::lock_guard<std::mutex> lock(mutex); }
    int heldNow()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return held;
    }

    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (message.interface() != QStringLiteral("org.freedesktop.ScreenSaver"))
            return false;
        ++calls;
        if (message.member() == QStringLiteral("Inhibit")) {
            ++held;
            connection.send(message.createReply(QVariant::fromValue(static_cast<uint>(40 + calls))));
            return true;
        }
        if (message.member() == QStringLiteral("UnInhibit")) {
            --held;
            connection.send(message.createReply());
            return true;
        }
        return false;
    }

private:
    std::mutex mutex;
    int held = 0;
    int calls = 0;
};

// A session bus of this test alone.
class PrivateBus
{
public:
    bool start()
    {
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!daemon.waitForStarted(5000) || !daemon.waitForReadyRead(5000))
            return false;
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        return !address.isEmpty();
    }
    ~PrivateBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("sleep-test-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("sleep-test-service"));
        daemon.terminate();
        daemon.waitForFinished(3000);
    }
    QProcess daemon;
    QString address;
};

TEST(SleepBlocker, InhibitsAfterTheDelayAndLeavesNothingHeldOnceSleepIsAllowed)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.start());
    QThread serviceThread;
    auto* service = new ScreenSaverService;
    service->moveToThread(&serviceThread);
    QObject::connect(&serviceThread, &QThread::finished, service, &QObject::deleteLater);
    serviceThread.start();
    QDBusConnection serviceConnection = QDBusConnection::connectToBus(bus.address, QStringLiteral("sleep-test-service"));
    ASSERT_TRUE(serviceConnection.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    ASSERT_TRUE(serviceConnection.registerVirtualObject(QStringLiteral("/org/freedesktop/ScreenSaver"), service));
    {
        SleepBlocker blocker(QDBusConnection::connectToBus(bus.address, QStringLiteral("sleep-test-client")));
        blocker.keepAwake();
        EXPECT_TRUE(blocker.timer().isActive());
        EXPECT_EQ(blocker.timer().interval(), SleepBlocker::kDelayMs);
        EXPECT_EQ(service->heldNow(), 0) << "nothing before the timer runs out";
        EXPECT_FALSE(blocker.tick());
        EXPECT_FALSE(blocker.timer().isActive());
        EXPECT_EQ(service->heldNow(), 1);
        EXPECT_NE(blocker.inhibitCookie(), 0u);
        blocker.keepAwake(); // a second start while held asks for nothing more
        blocker.tick();
        EXPECT_EQ(service->heldNow(), 1);

        // Allowed again within the delay: after the single tick nothing is held.
        blocker.keepAwake();
        blocker.allowSleep();
        EXPECT_TRUE(blocker.timer().isActive());
        blocker.tick();
        EXPECT_EQ(service->heldNow(), 0);
        EXPECT_EQ(blocker.inhibitCookie(), 0u);
        blocker.allowSleep(); // already allowed: the timer is not started again
        EXPECT_FALSE(blocker.timer().isActive());
        blocker.keepAwake();
        blocker.tick();
        EXPECT_EQ(service->heldNow(), 1);
    }
    EXPECT_EQ(service->heldNow(), 0) << "a request does not outlive the blocker";
    serviceThread.quit();
    serviceThread.wait();
}

TEST(SleepBlocker, WithoutABusLogsOnceAndDoesNothing)
{
    Logger::instance().setLevel(LogMessage);
    SleepBlocker blocker(QDBusConnection(QStringLiteral("quorindel-test-no-bus")));
    int lines = 0;
    for (int i = 0; i < 3; ++i) {
        const std::wstring before = Logger::instance().lastText();
        blocker.keepAwake();
        blocker.tick();
        lines += Logger::instance().lastText() != before;
        blocker.allowSleep();
        blocker.tick();
    }
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(blocker.inhibitCookie(), 0u);
}

} // namespace InputVolumeTestDetail

