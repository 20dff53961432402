/*
 * Keeps one process-wide deadline, measured on the steady clock so that changes of the wall clock
 * don't move it, and shortens waits to fit it. The flag and the time are atomics, so threads can
 * ask without a lock.
 */
#include "engine/signal/dsp/ShutdownDeadline.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace ShutdownDeadlineDetail {

struct State
{
    std::atomic<bool> set{false};
    std::atomic<long long> atMs{0};
};

State& state()
{
    static State instance;
    return instance;
}

// What a wait is still given once the deadline has passed: a healthy stream stops in that.
constexpr int kPastDeadlineMs = 250;

long long steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace ShutdownDeadlineDetail

void ShutdownDeadline::begin(int limitMs)
{
    ShutdownDeadlineDetail::State& d = ShutdownDeadlineDetail::state();
    d.atMs.store(ShutdownDeadlineDetail::steadyMs() + std::max(limitMs, 0));
    // The flag is set after the time, so a thread that sees it set doesn't read a time from before
    // this call.
    d.set.store(true);
}

void ShutdownDeadline::end()
{
    ShutdownDeadlineDetail::state().set.store(false);
}

bool ShutdownDeadline::passed()
{
    const ShutdownDeadlineDetail::State& d = ShutdownDeadlineDetail::state();
    return d.set.load() && ShutdownDeadlineDetail::steadyMs() >= d.atMs.load();
}

int ShutdownDeadline::boundedWait(int timeoutMs)
{
    const ShutdownDeadlineDetail::State& d = ShutdownDeadlineDetail::state();
    if (!d.set.load())
        return timeoutMs;
    // With 1200 ms left, a 5000 ms wait becomes 1200; after the deadline it becomes 250, while a
    // 100 ms wait stays 100.
    const long long left =
        std::max<long long>(d.atMs.load() - ShutdownDeadlineDetail::steadyMs(), ShutdownDeadlineDetail::kPastDeadlineMs);
    return static_cast<int>(std::min<long long>(timeoutMs, left));
}
