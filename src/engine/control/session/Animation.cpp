/*
 * Glides a window's visible range, and with it the cursor, from where they are to a target. A
 * start stores the end values and the differences from them; each tick then sets the end value
 * plus the difference times the part of the curve still to go, so rounding errors do not add up. A
 * non-negative cursor target doubles as the running flag, which stop and the finishing tick set
 * back to -1. The finishing tick hands the cursor to the engine, while earlier ticks write it
 * straight to the window's time range.
 */
#include "engine/control/session/Animation.h"

#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/AppEngineStates.h"
#include "engine/control/facade/EngineInternals.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionViewData.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"

#include <cmath>

namespace AnimationDetail {

int roundAway(double value)
{
    return static_cast<int>(std::lround(value));
}

// Column numbers times the hop give samples: at a hop of 256, columns 10 to 110 stand for samples
// 2560 to 28160.
FrameRange visibleSamples(const FreqViewModelInput& input)
{
    return FrameRange(input.hopSize * input.requestedColumns.start, input.hopSize * input.requestedColumns.end);
}

} // namespace AnimationDetail

Animation::Animation(AppEngine* engine, FileSession* session)
    : engine(engine)
    , session(session)
{
}

// The time fraction is used as the curve's parameter itself. At p = 0.5 the terms are 0.0375,
// 0.375 and 0.125, so about 54 % of the way is done at half time.
double Animation::easing(double p)
{
    // The y-values 0, 0.1, 1, 1 of the curve's control points at the parameter p.
    const double q = 1.0 - p;
    return 0.3 * p * q * q + 3.0 * p * p * q + p * p * p;
}

int Animation::effectiveCursor() const
{
    return cursorTarget >= 0 ? cursorTarget : session->cursor();
}

void Animation::start(int startFrame, int length, int cursor, bool follow)
{
    cursorDelta = session->cursor() - cursor;
    cursorTarget = cursor;
    followCursor = follow;

    // The target is fitted to the analysis grid on a copy, so the glide ends exactly where the
    // views would put the range themselves.
    FreqViewModelInput copy = session->freqViewModelInput();
    const FrameRange v = AnimationDetail::visibleSamples(copy);
    // Centring shifts the present range by cursor minus centre: 1000 to 3000 has its centre at
    // 2000, so a cursor of 5000 gives 4000 to 6000.
    const int centre = AnimationDetail::roundAway(v.start + (v.end - v.start) / 2.0);
    FrameRange target;
    if (startFrame < 0)
        target = FrameRange(cursor + v.start - centre, cursor + v.end - centre);
    else if (length <= 0)
        target = FrameRange(startFrame, startFrame + (v.end - v.start));
    else
        target = FrameRange(startFrame, startFrame + length);
    const int first = copy.setVisibleRange(target);
    startTarget = first;
    startDelta = v.start - first;
    lengthTarget = (copy.requestedColumns.end - copy.requestedColumns.start) * copy.hopSize;
    lengthDelta = (v.end - v.start) - lengthTarget;
    progressDone = 0.0;
    clock.restart();
}

void Animation::stop()
{
    cursorTarget = -1;
    progressDone = 1.0;
    acceleration = 1.0;
}

bool Animation::tick()
{
    AppEngineImplementation* impl = engine ? EngineInternals::implementationOf(*engine) : nullptr;
    if (!impl || !impl->hasActiveFileSession() || cursorTarget < 0)
        return false;
    FileSessionViewData& view = *session->viewData();
    FreqViewModelInput& input = view.analysisInput;
    AppEngineState* state = impl->currentState();
    const bool cursorMoves = !state || state->allowsCursorMove();
    // A clock that was never started counts as run out, so the tick goes straight to the end.
    const double p = clock.isValid() ? clock.nsecsElapsed() * 1e-9 / Duration : 1.0;
    bool inView = false;
    bool more = true;
    int cursor = cursorTarget;
    if (p >= 1.0) {
        if (lengthTarget != 0) {
            input.setVisibleRange(FrameRange(startTarget, startTarget + lengthTarget));
            if (cursorMoves && followCursor) {
                input.synchronizeReticule();
                input.setCursorSample(cursorTarget);
            }
        }
        // Cleared before the engine is called, so that effectiveCursor and isRunning already
        // answer as after the glide; the local copy keeps the position.
        cursorTarget = -1;
        impl->setCursorOf(*session, cursor, false, true);
        impl->notifyCursorOrSelectionChanged(session);
        progressDone = 1.0;
        inView = cursorMoves;
        more = false;
    } else {
        progressDone = p;
        // The factor falls from 1 to 0: at 0.25 a startDelta of -400 puts the start 100 samples
        // before its target.
        const double rest = 1.0 - easing(p);
        int length = lengthTarget + AnimationDetail::roundAway(lengthDelta * rest);
        if (length == 0)
            length = AnimationDetail::visibleSamples(input).length();
        cursor = cursorTarget + AnimationDetail::roundAway(cursorDelta * rest);
        const int start = startTarget + AnimationDetail::roundAway(startDelta * rest);
        input.setVisibleRange(FrameRange(start, start + length));
        if (cursorMoves) {
            view.timeRange.setCursor(cursor);
            inView = start <= cursor && cursor < start + length;
        } else {
            input.followState = 0;
        }
        if (!followCursor)
            input.followState = 0;
    }
    // The views follow the cursor only while it is on screen and the glide asks for it.
    if (followCursor && inView)
        input.revealPosition(cursor);
    if (ViewUpdateHub* hub = session->timeRulerEventManager())
        hub->updateViews();
    return more;
}
