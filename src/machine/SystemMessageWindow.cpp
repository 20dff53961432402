/*
 * Turns two event sources into calls on the current SystemMonitor client. For devices, a socket
 * notifier watches the source's descriptor, and its handler takes one record, tests it with
 * isDeviceChange and passes a match on. Power events are left to a SystemBusWatcher that lives as
 * long as the window. Either half may be missing, and the window still works with the other.
 */
#include "machine/SystemMessageWindow.h"

#include "foundation/Log.h"
#include "foundation/SystemMonitor.h"
#include "machine/SystemBusWatcher.h"

#include <QSocketNotifier>

#include <libudev.h>

namespace SystemMessageWindowDetail {

class UdevEventSource final : public media::DeviceEventSource
{
public:
    // Takes over the caller's one reference to each object; the destructor gives them back, the
    // monitor before the context it was made from.
    UdevEventSource(udev* context, udev_monitor* monitor) : m_udev(context), m_monitor(monitor) {}
    ~UdevEventSource() override
    {
        udev_monitor_unref(m_monitor);
        udev_unref(m_udev);
    }
    int descriptor() const override { return udev_monitor_get_fd(m_monitor); }
    bool receive(media::DeviceRecord& record) override
    {
        // The monitor's socket does not block: no waiting record gives null.
        udev_device* device = udev_monitor_receive_device(m_monitor);
        if (!device)
            return false;
        const char* action = udev_device_get_action(device);
        const char* subsystem = udev_device_get_subsystem(device);
        // The texts belong to the device, so they are copied before the unref below. A missing one
        // becomes an empty text, which isDeviceChange rejects.
        record.action = QString::fromLatin1(action ? action : "");
        record.subsystem = QString::fromLatin1(subsystem ? subsystem : "");
        udev_device_unref(device);
        return true;
    }

private:
    udev* m_udev;
    udev_monitor* m_monitor;
};

const char* const watchedSubsystems[] = {"sound", "video4linux"};

} // namespace SystemMessageWindowDetail

namespace media {

std::unique_ptr<DeviceEventSource> createUdevEventSource()
{
    udev* context = udev_new();
    udev_monitor* monitor = context ? udev_monitor_new_from_netlink(context, "udev") : nullptr;
    // Once a step has failed, the rest are skipped, so a null monitor never reaches libudev. The
    // filters go in before receiving starts, which keeps events of other subsystems out of the
    // queue.
    bool ready = monitor != nullptr;
    for (const char* subsystem : SystemMessageWindowDetail::watchedSubsystems)
        ready = ready && udev_monitor_filter_add_match_subsystem_devtype(monitor, subsystem, nullptr) >= 0;
    ready = ready && udev_monitor_enable_receiving(monitor) >= 0;
    if (!ready) {
        logMessage("Device notifications are not available: udev's device events cannot be received");
        // No UdevEventSource owns these references yet, so they are dropped by hand.
        if (monitor)
            udev_monitor_unref(monitor);
        if (context)
            udev_unref(context);
        return nullptr;
    }
    return std::make_unique<SystemMessageWindowDetail::UdevEventSource>(context, monitor);
}

QString systemBusAddress()
{
    const QString address = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    return address.isEmpty() ? QStringLiteral("unix:path=/var/run/dbus/system_bus_socket") : address;
}

struct SystemMessageWindow::Private
{
    std::unique_ptr<DeviceEventSource> devices;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<SystemBusWatcher> bus;
};

SystemMessageWindow::SystemMessageWindow() : SystemMessageWindow(createUdevEventSource(), systemBusAddress()) {}

SystemMessageWindow::SystemMessageWindow(std::unique_ptr<DeviceEventSource> devices, const QString& busAddress)
    : d(std::make_unique<Private>())
{
    d->devices = std::move(devices);
    if (d->devices) {
        d->notifier = std::make_unique<QSocketNotifier>(d->devices->descriptor(), QSocketNotifier::Read);
        // One record is taken per activation; while more wait, the descriptor stays readable and
        // the notifier fires again.
        QObject::connect(d->notifier.get(), &QSocketNotifier::activated, d->notifier.get(), [this]() {
            DeviceRecord record;
            if (!d->devices->receive(record) || !isDeviceChange(record))
                return;
            // The client is looked up for each event, so it may be set later than this window;
            // without one the event is dropped.
            if (SystemMonitor::Client* client = SystemMonitor::client())
                client->onDevicesChanged();
        });
    }
    if (!busAddress.isEmpty())
        d->bus = std::make_unique<SystemBusWatcher>(busAddress);
}

SystemMessageWindow::~SystemMessageWindow()
{
    // The notifier goes before the descriptor it watches.
    d->notifier.reset();
    d->devices.reset();
    d->bus.reset();
}

bool SystemMessageWindow::watchesDevices() const
{
    return d->notifier != nullptr;
}

bool SystemMessageWindow::watchesPower() const
{
    return d->bus && d->bus->isConnected();
}

bool SystemMessageWindow::holdsSleepDelay() const
{
    return d->bus && d->bus->holdsSleepDelay();
}

bool SystemMessageWindow::isDeviceChange(const DeviceRecord& record)
{
    bool watched = false;
    // The same table feeds the udev filter, so the two cannot drift apart. "sound" with "add"
    // passes, "sound" with "change" does not.
    for (const char* subsystem : SystemMessageWindowDetail::watchedSubsystems)
        watched = watched || record.subsystem == QLatin1String(subsystem);
    return watched && (record.action == QLatin1String("add") || record.action == QLatin1String("remove"));
}

void createSystemMessageWindow(std::unique_ptr<SystemMessageWindow>& holder)
{
    auto window = std::make_unique<SystemMessageWindow>();
    // After the swap the local holds the former window, which is destroyed on return; until then
    // both exist.
    holder.swap(window);
}

} // namespace media
