/*
 * Wraps a QTimer so that each timeout asks the owner's tick whether to go on. The timer repeats
 * until tick answers false, the owner is null or stop is called.
 */
#include "engine/control/facade/Timer.h"

#include <QTimer>

Timer::Timer(Tickable* owner, int intervalHintMs)
    : QObject(nullptr)
    , owner(owner)
    , timer(new QTimer(this))
{
    if (intervalHintMs != 0)
        setTimerTypeFor(intervalHintMs);
    QObject::connect(timer, &QTimer::timeout, this, [this] { onTimeout(); });
}

Timer::~Timer()
{
    timer->stop();
    delete timer;
    timer = nullptr;
}

void Timer::onTimeout()
{
    // The QTimer is used again after tick answers false, so a tick must not destroy its own Timer.
    if (!owner || !owner->tick())
        timer->stop();
}

void Timer::start()
{
    timer->start();
}

void Timer::setInterval(int ms)
{
    timer->setInterval(ms);
}

void Timer::setTimerTypeFor(int ms)
{
    timer->setTimerType(ms < 1000 ? Qt::PreciseTimer : Qt::CoarseTimer);
}

void Timer::startIfIdle(int ms)
{
    // Unlike start, this leaves a running countdown alone, so frequent calls cannot postpone the
    // timeout.
    if (timer->isActive())
        return;
    if (ms != 0)
        timer->setInterval(ms);
    timer->start();
}

void Timer::stop()
{
    timer->stop();
}

bool Timer::isActive() const
{
    return timer->isActive();
}

int Timer::interval() const
{
    return timer->interval();
}
