// The engine timer: a tick that answers false stops it; startIfIdle restarts with the old
// interval and leaves a running timer alone; a timer without owner stops at its first timeout.
#include "engine/control/facade/Timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>

namespace EngineTimerTestDetail {

class CountingTickable : public Tickable
{
public:
    bool tick() override
    {
        ++ticks;
        // The count rises before the comparison, so with stopAfter 3 the first two ticks answer
        // true and the third answers false, leaving ticks at exactly 3.
        return ticks < stopAfter;
    }
    int ticks = 0;
    int stopAfter = 1000000;
};

// Waits by running the event loop rather than sleeping, since timeouts are delivered only while
// events are processed.
void runEventsFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool runEventsUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (condition())
            return true;
    }
    // Decides alone when timeoutMs is 0, as the loop body then never runs.
    return condition();
}

TEST(EngineTimer, FalseTickStopsAndStartIfIdleRestartsWithTheOldInterval)
{
    CountingTickable owner;
    owner.stopAfter = 3;
    Timer timer(&owner, 1);
    timer.setInterval(5);
    timer.start();
    ASSERT_TRUE(runEventsUntil([&] { return !timer.isActive(); }, 2000));
    EXPECT_EQ(owner.ticks, 3);
    // Forty milliseconds span eight intervals of 5 ms, enough for a timer still running to show
    // another tick.
    runEventsFor(40);
    EXPECT_EQ(owner.ticks, 3) << "a stopped timer must not tick";

    // The count is not reset: it goes on from 3, so tick 4 answers true and tick 5 stops the timer
    // again.
    owner.stopAfter = 5;
    timer.startIfIdle(0);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 5);
    ASSERT_TRUE(runEventsUntil([&] { return !timer.isActive(); }, 2000));
    EXPECT_EQ(owner.ticks, 5);
}

TEST(EngineTimer, StartIfIdleLeavesARunningTimerAlone)
{
    CountingTickable owner;
    Timer timer(&owner, 1);
    timer.setInterval(20);
    timer.start();
    timer.startIfIdle(3);
    EXPECT_EQ(timer.interval(), 20);
    timer.stop();
    // On a stopped timer a nonzero argument replaces the interval, unlike the 0 passed in the test
    // above.
    timer.startIfIdle(7);
    EXPECT_EQ(timer.interval(), 7);
    timer.stop();
}

TEST(EngineTimer, WithoutOwnerItStopsAtTheFirstTimeout)
{
    Timer timer(nullptr, 1);
    timer.setInterval(2);
    timer.start();
    EXPECT_TRUE(runEventsUntil([&] { return !timer.isActive(); }, 2000));
}

} // namespace EngineTimerTestDetail
