// Waiting for a window's update thread to end. The stop at the end of the program has the audio
// devices' shutdown deadline, like the program's other waits there: a thread still busy then is
// left running and waited for again when it is destroyed (under the exit's own limit).
#pragma once

#include "engine/signal/dsp/ShutdownDeadline.h"
#include "foundation/Log.h"

#include <QDeadlineTimer>
#include <QThread>

#include <climits>

// True once the thread has ended; false when, at the end of the program (atExit), the deadline
// came first.
inline bool waitForUpdateThread(QThread& thread, bool atExit, const char* what)
{
    const int limitMs = atExit ? ShutdownDeadline::boundedWait(INT_MAX) : INT_MAX;
    if (limitMs == INT_MAX)
        return thread.wait();
    if (thread.wait(QDeadlineTimer(limitMs)))
        return true;
    logPrintf(LogError, "The %s update thread did not stop in time at the end of the program", what);
    return false;
}
