// Keeps the display awake while recording or playing: an inhibit request to the desktop's screen
// saver over the session bus. Each change takes effect when the 30-second timer runs out after
// the last call, so that short pauses between takes do not toggle the screen saver. GUI thread.
#pragma once

#include "engine/control/facade/Timer.h"

#include <QDBusConnection>

#include <cstdint>

class SleepBlocker : public Tickable
{
public:
    static constexpr int kDelayMs = 30000;

    // On the session bus.
    SleepBlocker();
    // On the given bus (tests run a private one).
    explicit SleepBlocker(const QDBusConnection& bus);
    ~SleepBlocker() override;
    SleepBlocker(const SleepBlocker&) = delete;
    SleepBlocker& operator=(const SleepBlocker&) = delete;

    void keepAwake();
    void allowSleep();
    // Applies the wanted state; false (the timer stops).
    bool tick() override;

    bool keepsDisplayOn() const { return keepDisplayOn; }
    // The screen saver's cookie of the request held, 0 for none.
    uint32_t inhibitCookie() const { return cookie; }
    Timer& timer() { return delayTimer; }

private:
    void inhibit();
    void uninhibit();

    QDBusConnection bus;
    Timer delayTimer{this, kDelayMs};
    bool keepDisplayOn = false;
    uint32_t cookie = 0;
    bool noBusLogged = false;
};
