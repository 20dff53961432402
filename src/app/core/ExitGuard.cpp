#include "app/core/ExitGuard.h"

#include "foundation/Log.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace ExitGuardDetail {

// The limit and its watcher. Never destroyed: the watcher runs while the process takes its static
// objects down.
struct Watch
{
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    bool watcherStarted = false;
    std::chrono::steady_clock::time_point deadline;
    int limitMs = 0;
    int exitCode = 0;
};

Watch& watch()
{
    static Watch* const instance = new Watch;
    return *instance;
}

void watchDeadline()
{
    Watch& w = watch();
    std::unique_lock<std::mutex> lock(w.mutex);
    for (;;) {
        if (!w.armed) {
            w.changed.wait(lock);
            continue;
        }
        const auto deadline = w.deadline;
        w.changed.wait_until(lock, deadline);
        if (w.armed && w.deadline == deadline && std::chrono::steady_clock::now() >= deadline) {
            const int limitMs = w.limitMs;
            const int exitCode = w.exitCode;
            lock.unlock();
            logPrintf(LogError, "The clean-up at the end did not finish within %i ms; the program ends now", limitMs);
            ExitGuard::endNow(exitCode);
        }
    }
}

std::atomic<bool> watchingExit{false};

void endExitDuringRun(int status, void*)
{
    if (!watchingExit.load())
        return;
    logPrintf(LogError, "exit(%i) was called during the run (as Qt does when its display connection breaks); "
                        "the program ends without its clean-up",
              status);
    ExitGuard::endNow(status);
}

// exit() on a thread runs the destructors of that thread's thread-local objects before any exit
// handler or static destructor; the handler registered here then runs first of all, with exit()'s
// code. At the thread's normal end the flag is off and nothing happens.
struct ExitSentinel
{
    bool armed = false;
    ~ExitSentinel()
    {
        if (armed && watchingExit.load())
            on_exit(&endExitDuringRun, nullptr);
    }
};

thread_local ExitSentinel sentinel;

} // namespace ExitGuardDetail

namespace ExitGuard {

void endNow(int exitCode)
{
    Logger& log = Logger::instance();
    log.flush();
    log.releaseLock();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(exitCode);
}

void arm(int limitMs, int exitCode)
{
    ExitGuardDetail::Watch& w = ExitGuardDetail::watch();
    std::lock_guard<std::mutex> lock(w.mutex);
    w.armed = true;
    w.limitMs = limitMs;
    w.exitCode = exitCode;
    w.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    if (!w.watcherStarted) {
        w.watcherStarted = true;
        std::thread(&ExitGuardDetail::watchDeadline).detach();
    }
    w.changed.notify_all();
}

void armForEnd(int limitMs, int exitCode)
{
    ExitGuardDetail::Watch& w = ExitGuardDetail::watch();
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        if (w.armed) {
            const auto asked = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
            w.exitCode = exitCode;
            if (w.deadline <= asked)
                return;
        } else if (!ExitGuardDetail::watchingExit.load()) {
            return;
        }
    }
    arm(limitMs, exitCode);
}

void disarm()
{
    ExitGuardDetail::Watch& w = ExitGuardDetail::watch();
    std::lock_guard<std::mutex> lock(w.mutex);
    w.armed = false;
    w.changed.notify_all();
}

void watchExitDuringRun(bool on)
{
    ExitGuardDetail::sentinel.armed = true;
    ExitGuardDetail::watchingExit.store(on);
}

} // namespace ExitGuard
