#pragma once
// Device records the way the udev monitor hands them on: one datagram per record on a socket
// whose readability wakes the monitor's notifier. The test plays the kernel's part with send().

#include "machine/SystemMessageWindow.h"

#include <QString>

class FakeDeviceSource final : public media::DeviceEventSource
{
public:
    FakeDeviceSource();
    ~FakeDeviceSource() override;

    int descriptor() const override { return m_read; }
    bool receive(media::DeviceRecord& record) override;

    // One record, e.g. send("add", "sound").
    void send(const QString& action, const QString& subsystem);

private:
    int m_read = -1;
    int m_write = -1;
};
