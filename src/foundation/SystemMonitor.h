// The system's device and power notifications as the program hears them: a monitor of the
// platform (sound devices coming and going, the machine going to sleep and waking up) calls the
// one process-wide client. The client is set by its owner before the monitor starts and is
// called on the GUI thread.
#pragma once

#include <cstdint>

namespace SystemMonitor {

// The kinds of power notification.
enum PowerState : std::uint32_t {
    POWER_STATE = 0, // the power status changed (mains or battery)
    SUSPEND = 1,
    RESUME = 2,
};

class Client
{
public:
    virtual ~Client() = default;
    // A device came or went.
    virtual void onDevicesChanged() = 0;
    // A power notification of a kind (PowerState; other numbers are passed on as they came).
    virtual void onPowerStateChanged(std::uint32_t state) = 0;
};

inline Client*& currentClientSlot()
{
    static Client* client = nullptr;
    return client;
}

// The process-wide client, or null.
inline Client* client()
{
    return currentClientSlot();
}

inline void setClient(Client* newClient)
{
    currentClientSlot() = newClient;
}

// "POWER_STATE", "SUSPEND", "RESUME", or "unknown" for any other number.
inline const char* powerStateName(std::uint32_t state)
{
    switch (state) {
    case POWER_STATE:
        return "POWER_STATE";
    case SUSPEND:
        return "SUSPEND";
    case RESUME:
        return "RESUME";
    default:
        return "unknown";
    }
}

} // namespace SystemMonitor
