// The glide of one window's visible time range (and optionally its cursor) to a target over
// 0.65 s with an ease-in-out curve. The waiting state ticks it with the engine timer on the GUI
// thread; a tick only does arithmetic on values fixed at start, so it allocates nothing.
#pragma once

#include "engine/control/facade/Timer.h"

#include <QElapsedTimer>

class AppEngine;
class FileSession;

class Animation : public Tickable
{
public:
    // Seconds an animation lasts.
    static constexpr double Duration = 0.65;

    // engine and session are not owned.
    Animation(AppEngine* engine, FileSession* session);

    // Starts towards [startFrame, startFrame + length) (startFrame < 0: the current length
    // centred on cursorTarget; length <= 0: the current length from startFrame). A start while
    // running glides on from wherever the range is now.
    void start(int startFrame, int length, int cursorTarget, bool followCursor);
    // One step; false after the finishing step (and without an active session).
    bool tick() override;
    // The cursor the animation is heading for while it runs, else the window's cursor.
    int effectiveCursor() const;
    bool isRunning() const { return cursorTarget >= 0; }
    // Ends a glide where it is, without moving the cursor.
    void stop();

    // The ease-in-out curve: 0 at 0 and 1 at 1, slow at both ends.
    static double easing(double p);

    int targetStart() const { return startTarget; }
    int targetLength() const { return lengthTarget; }
    int targetCursor() const { return cursorTarget; }
    // The scroll commands' acceleration: grows while commands come in during a glide.
    double acceleration = 1.0;

private:
    AppEngine* engine;
    FileSession* session;
    int cursorTarget = -1;
    int startTarget = -1;
    int lengthTarget = 0;
    bool followCursor = false;
    int cursorDelta = 0;
    int startDelta = 0;
    int lengthDelta = 0;
    double progressDone = 1.0;
    QElapsedTimer clock;
};
