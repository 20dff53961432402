#pragma once
// The system's device and power notifications, handed to the process-wide SystemMonitor::Client:
// a udev monitor of the "sound" and "video4linux" subsystems (a card plugged in or out), logind's
// PrepareForSleep on the system bus (SUSPEND and RESUME; a delay lock, given up once SUSPEND has
// been handled, lets audio stop before the machine sleeps) and UPower's "OnBattery" (POWER_STATE).
// Without a system bus or without udev's netlink events one line is logged and those
// notifications never come. Created, used and destroyed on the GUI thread; the client is called
// there too.

#include <QString>

#include <memory>

namespace media {

// One device event: its action ("add", "remove", ...) and the device's subsystem.
struct DeviceRecord
{
    QString action;
    QString subsystem;
};

// Where device records come from.
class DeviceEventSource
{
public:
    virtual ~DeviceEventSource() = default;
    // A descriptor, owned by the source, that is readable while a record waits.
    virtual int descriptor() const = 0;
    // Takes one waiting record; false when none could be read. Never blocks.
    virtual bool receive(DeviceRecord& record) = 0;
};

// udev's monitor of sound and video-capture devices; null, with one log line, when udev's events
// cannot be received.
std::unique_ptr<DeviceEventSource> createUdevEventSource();

// The system bus: DBUS_SYSTEM_BUS_ADDRESS, else the standard socket.
QString systemBusAddress();

class SystemMessageWindow
{
public:
    // Watches udev and the system bus.
    SystemMessageWindow();
    // Watches the given source (null: no device events) and the bus at the address (empty: none).
    SystemMessageWindow(std::unique_ptr<DeviceEventSource> devices, const QString& busAddress);
    virtual ~SystemMessageWindow();
    SystemMessageWindow(const SystemMessageWindow&) = delete;
    SystemMessageWindow& operator=(const SystemMessageWindow&) = delete;

    bool watchesDevices() const;
    bool watchesPower() const;
    // Whether a sleep delay lock is held now.
    bool holdsSleepDelay() const;

    // Arrivals and removals of sound and video-capture devices change the device lists.
    static bool isDeviceChange(const DeviceRecord& record);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Makes a new window and puts it in the holder; the one there before is destroyed after that.
void createSystemMessageWindow(std::unique_ptr<SystemMessageWindow>& holder);

} // namespace media
