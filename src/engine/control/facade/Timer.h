// Periodic work on the GUI thread: a Timer calls one Tickable on every timeout, and the tickable
// decides by its answer whether the timer keeps running.
#pragma once

#include <QObject>

class QTimer;

class Tickable
{
public:
    virtual ~Tickable() = default;
    // GUI thread; false stops the timer that called it.
    virtual bool tick() = 0;
};

class Timer : public QObject
{
public:
    // owner is not owned and may be null. A non-zero hint picks the timer type (precise below
    // 1000 ms, coarse otherwise); the interval itself is set by setInterval or startIfIdle.
    Timer(Tickable* owner, int intervalHintMs);
    ~Timer() override;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Starts with the current interval (restarts a running timer).
    void start();
    void setInterval(int ms);
    void setTimerTypeFor(int ms);
    // Nothing while running; otherwise sets a non-zero interval and starts.
    void startIfIdle(int ms);
    void stop();
    bool isActive() const;
    int interval() const;

    // The tickable called on each timeout; states make themselves the owner when entered.
    Tickable* owner = nullptr;

private:
    void onTimeout();

    QTimer* timer = nullptr;
};
