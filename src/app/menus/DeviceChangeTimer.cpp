#include "app/menus/DeviceChangeTimer.h"

#include "foundation/Log.h"

DeviceChangeTimer::DeviceChangeTimer(std::function<void()> handler, QObject* parent)
    : QObject(parent)
    , handler(std::move(handler))
{
    timer.setSingleShot(true);
    timer.setInterval(DelayMs);
    connect(&timer, &QTimer::timeout, this, [this]() {
        logMessage(" processing device change");
        if (this->handler)
            this->handler();
    });
}

void DeviceChangeTimer::notify()
{
    logMessage(" starting device change timer");
    timer.start();
}
