// Bounds the waits of a test process that can block inside a library (a JACK call, a stream's
// stop, a thread's join) and names the one that ran out. Each wait is a stage with a name and a
// limit; stages nest. When the innermost stage outlasts its limit, the process writes the stages
// it is in to standard error and aborts (the crash handler adds the stack). For death-test
// children, whose parent shows what they wrote: a hang then says where it hung.
#pragma once

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <sys/time.h>
#include <unistd.h>

namespace StageWatchdog {

namespace StageWatchdogDetail {

constexpr int kMaxDepth = 8;
constexpr int kTextSize = 160;

struct Level
{
    char text[kTextSize];
    long long deadlineMs;
};

inline Level levels[kMaxDepth];
inline std::atomic<int> depth{0};

inline long long nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

inline void writeText(const char* text)
{
    const ssize_t written = write(STDERR_FILENO, text, std::strlen(text));
    (void)written;
}

inline void ranOut(int)
{
    const int n = depth.load();
    writeText("\n*** a wait ran out: ");
    for (int i = 0; i < n && i < kMaxDepth; ++i) {
        if (i > 0)
            writeText(" > ");
        writeText(levels[i].text);
    }
    writeText("\n");
    std::abort();
}

inline void arm(long long ms)
{
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(ms / 1000);
    timer.it_value.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    setitimer(ITIMER_REAL, &timer, nullptr);
}

} // namespace StageWatchdogDetail

// One wait: from its making to its end it may last at most seconds, and no longer than the
// enclosing stage allows. The enclosing stage's limit applies again once it ends. Made and ended on one thread, innermost last.
class Stage
{
public:
    Stage(const char* name, int seconds)
    {
        using namespace StageWatchdogDetail;
        const int at = depth.load();
        if (at >= kMaxDepth) {
            writeText("*** stages nested too deeply\n");
            std::abort();
        }
        std::snprintf(levels[at].text, kTextSize, "%s (limit %d s)", name, seconds);
        levels[at].deadlineMs = nowMs() + static_cast<long long>(seconds) * 1000;
        if (at == 0) {
            struct sigaction action = {};
            action.sa_handler = ranOut;
            sigemptyset(&action.sa_mask);
            sigaction(SIGALRM, &action, nullptr);
        }
        // Within the enclosing stage's limit as well.
        if (at > 0 && levels[at - 1].deadlineMs < levels[at].deadlineMs)
            levels[at].deadlineMs = levels[at - 1].deadlineMs;
        depth.store(at + 1);
        const long long left = levels[at].deadlineMs - nowMs();
        arm(left > 0 ? left : 1);
    }

    ~Stage()
    {
        using namespace StageWatchdogDetail;
        const int at = depth.load() - 1;
        depth.store(at);
        if (at == 0) {
            arm(0);
            return;
        }
        // Past the enclosing limit already: it runs out at once.
        const long long left = levels[at - 1].deadlineMs - nowMs();
        arm(left > 0 ? left : 1);
    }

    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;
};

} // namespace StageWatchdog
