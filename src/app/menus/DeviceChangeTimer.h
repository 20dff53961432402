// Device notifications come in bursts (a USB interface announces several endpoints, a dock
// several devices). The window handles a burst once, a while after its last notification.
// GUI thread only.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class DeviceChangeTimer : public QObject
{
    Q_OBJECT

public:
    static constexpr int DelayMs = 1500;

    // handler runs once per burst, DelayMs after its last notification.
    explicit DeviceChangeTimer(std::function<void()> handler, QObject* parent = nullptr);

    // A device notification: (re)starts the wait.
    void notify();
    bool pending() const { return timer.isActive(); }

private:
    std::function<void()> handler;
    QTimer timer;
};
