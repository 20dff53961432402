// Device and power notifications: udev records through the monitor's event source, and logind's
// and UPower's signals on a private bus standing in for the system bus.
#include "fakes/FakeDeviceSource.h"
#include "fakes/PrivateSystemBus.h"

#include "foundation/Log.h"
#include "foundation/SystemMonitor.h"
#include "machine/SystemMessageWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace SystemMessageWindowTestDetail {

// Constructing it installs it as the process-wide client, and destroying it puts the former one
// back. The tests declare it before the window, so the window is destroyed first and cannot call a
// client that is gone.
class RecordingClient : public SystemMonitor::Client
{
public:
    RecordingClient() : saved(SystemMonitor::client()) { SystemMonitor::setClient(this); }
    ~RecordingClient() override { SystemMonitor::setClient(saved); }
    void onDevicesChanged() override { ++deviceChanges; }
    void onPowerStateChanged(std::uint32_t state) override
    {
        // The state is recorded before the locks are counted. The count is taken inside the
        // callback because the lock is released soon after it returns, and a test looking later
        // would find zero.
        power.push_back(state);
        // What the client may look at while it handles SUSPEND: the machine still waits for it.
        if (state == SystemMonitor::SUSPEND && bus)
            locksHeldDuringSuspend = bus->login1().locksHeld();
    }

    int deviceChanges = 0;
    std::vector<std::uint32_t> power;
    // Not owned, and null in tests that have no bus; the lock count is then skipped.
    PrivateSystemBus* bus = nullptr;
    // Stays at -1 until a SUSPEND arrives with a bus set, so "never counted" differs from "no lock
    // held".
    int locksHeldDuringSuspend = -1;

private:
    SystemMonitor::Client* saved;
};

} // namespace SystemMessageWindowTestDetail

namespace SmwDetail = SystemMessageWindowTestDetail;

TEST(SystemMessageWindow, SoundAndVideoArrivalsAndRemovalsReachTheClient)
{
    SmwDetail::RecordingClient client;
    auto source = std::make_unique<FakeDeviceSource>();
    // The raw pointer is taken before the source moves into the window, since source is empty
    // afterwards. The test needs it to send records. The empty bus address leaves the window
    // without power notifications.
    FakeDeviceSource* kernel = source.get();
    media::SystemMessageWindow window(std::move(source), QString());
    ASSERT_TRUE(window.watchesDevices());
    EXPECT_FALSE(window.watchesPower());

    struct Record
    {
        const char* action;
        const char* subsystem;
        bool counts;
    };
    // A record counts only when it is an add or a remove and its subsystem is sound or
    // video4linux. Three of the six do: the first, the fifth and the last.
    const Record records[] = {
        {"add", "sound", true},   {"change", "sound", false}, {"add", "usb", false},
        {"remove", "input", false}, {"add", "video4linux", true}, {"remove", "sound", true},
    };
    int expected = 0;
    for (const Record& r : records) {
        kernel->send(QString::fromLatin1(r.action), QString::fromLatin1(r.subsystem));
        expected += r.counts ? 1 : 0;
        // An ignored record gives nothing to wait for, so the loop goes straight on to the next
        // one.
        if (r.counts) {
            EXPECT_TRUE(waitUntil([&] { return client.deviceChanges == expected; })) << r.action << " " << r.subsystem;
        }
    }
    // The ignored records are read as well: nothing is left to arrive later.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(client.deviceChanges, 3);

    // Without a client the records are read and dropped.
    SystemMonitor::setClient(nullptr);
    // This record would count if a client were set. The client is put back only after the wait, so
    // a record kept for later delivery would raise the count above 3.
    kernel->send(QStringLiteral("add"), QStringLiteral("sound"));
    waitUntil([] { return false; }, 100);
    SystemMonitor::setClient(&client);
    EXPECT_EQ(client.deviceChanges, 3);
}

// The null device source leaves only the power side. The test follows one full cycle: take the
// lock, deliver SUSPEND, release the lock, deliver RESUME, take a new lock.
TEST(SystemMessageWindow, SleepAndResumeOnTheSystemBusGiveSuspendAndResumeWithADelayLock)
{
    PrivateSystemBus bus;
    ASSERT_TRUE(bus.started()) << "dbus-daemon could not be started";
    SmwDetail::RecordingClient client;
    client.bus = &bus;
    media::SystemMessageWindow window(nullptr, bus.address());
    ASSERT_TRUE(window.watchesPower());

    // The lock is asked for at once and held until the machine goes to sleep.
    ASSERT_TRUE(waitUntil([&] { return window.holdsSleepDelay(); }));
    EXPECT_EQ(bus.login1().inhibitCalls, 1);
    // logind's Inhibit takes what, who, why and mode, so index 0 is the operation held back and
    // index 3 the kind of lock. A "delay" lock only postpones sleep, while "block" would prevent
    // it.
    EXPECT_EQ(bus.login1().lastInhibit.value(0), QStringLiteral("sleep"));
    EXPECT_EQ(bus.login1().lastInhibit.value(3), QStringLiteral("delay"));
    EXPECT_EQ(bus.login1().locksHeld(), 1);

    bus.sendPrepareForSleep(true);
    ASSERT_TRUE(waitUntil([&] { return client.power.size() == 1; }));
    EXPECT_EQ(client.power[0], std::uint32_t(SystemMonitor::SUSPEND));
    EXPECT_EQ(client.locksHeldDuringSuspend, 1) << "sleep waits until SUSPEND is handled";
    // The release reaches the fake login service through the bus side, not within the callback, so
    // the test has to wait for it.
    EXPECT_TRUE(waitUntil([&] { return bus.login1().locksHeld() == 0; })) << "then the lock is given back";
    EXPECT_FALSE(window.holdsSleepDelay());

    bus.sendPrepareForSleep(false);
    ASSERT_TRUE(waitUntil([&] { return client.power.size() == 2; }));
    EXPECT_EQ(client.power[1], std::uint32_t(SystemMonitor::RESUME));
    // A new lock for the next sleep.
    EXPECT_TRUE(waitUntil([&] { return window.holdsSleepDelay() && bus.login1().locksHeld() == 1; }));
    EXPECT_EQ(bus.login1().inhibitCalls, 2);

    // Mains or battery: only "OnBattery" counts.
    bus.sendUPowerChange(QStringLiteral("LidIsClosed"), true);
    // The lid change goes first. If it counted as well, a fourth entry would turn up by the end of
    // the last wait and break the final size check.
    bus.sendUPowerChange(QStringLiteral("OnBattery"), true);
    ASSERT_TRUE(waitUntil([&] { return client.power.size() == 3; }));
    EXPECT_EQ(client.power[2], std::uint32_t(SystemMonitor::POWER_STATE));
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(client.power.size(), 3u);
}

// No sleep signal is sent here, so the lock can only be released by the window's destructor. The
// bus outlives the inner block so that the count can be read afterwards.
TEST(SystemMessageWindow, ClosingTheWindowGivesTheLockBack)
{
    PrivateSystemBus bus;
    ASSERT_TRUE(bus.started());
    {
        media::SystemMessageWindow window(nullptr, bus.address());
        ASSERT_TRUE(waitUntil([&] { return window.holdsSleepDelay(); }));
    }
    EXPECT_TRUE(waitUntil([&] { return bus.login1().locksHeld() == 0; }));
}

TEST(SystemMessageWindow, WithoutASystemBusOneLineIsLoggedAndNothingArrives)
{
    Logger& log = Logger::instance();
    const int savedLevel = log.level();
    log.setLevel(LogMessage);
    SmwDetail::RecordingClient client;
    // No socket exists at this path, so connecting fails at once. The window must still be
    // constructed and usable.
    const QString nowhere = QStringLiteral("unix:path=/nonexistent/qd-system-bus-socket");
    {
        media::SystemMessageWindow window(nullptr, nowhere);
        EXPECT_FALSE(window.watchesPower());
        EXPECT_FALSE(window.holdsSleepDelay());
        // Read before anything else can log, because lastText keeps just the latest message.
        const QString line = QString::fromStdWString(log.lastText());
        EXPECT_TRUE(line.startsWith(QStringLiteral("Power notifications are not available: no system bus at ") + nowhere))
            << line.toStdString();
        waitUntil([] { return false; }, 100);
    }
    EXPECT_TRUE(client.power.empty());
    log.setLevel(savedLevel);
}

TEST(SystemMessageWindow, ANewWindowReplacesTheOldOneInItsHolder)
{
    std::unique_ptr<media::SystemMessageWindow> holder;
    media::createSystemMessageWindow(holder);
    ASSERT_TRUE(holder);
    // This pointer is only compared and never dereferenced, since the second call may already have
    // destroyed the object it points to.
    const media::SystemMessageWindow* first = holder.get();
    media::createSystemMessageWindow(holder);
    EXPECT_NE(holder.get(), first);
}
