#pragma once
// Waiting for a window's time-range glide in tests that run the engine's timer.

#include "engine/control/session/Animation.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionViewData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace EngineFakes {

// Lets the engine timer tick the session's glide until it ends (at most 3 s); false when it is
// still running then.
inline bool finishGlide(FileSession& session)
{
    Animation& animation = *session.viewData()->animation;
    QElapsedTimer clock;
    clock.start();
    while (animation.isRunning() && clock.elapsed() < 3000) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return !animation.isRunning();
}

} // namespace EngineFakes
