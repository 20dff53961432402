/*
 * Turns a window's selection into a long-term-average job and takes it back. The stored range
 * doubles as the state, {0, 0} meaning that nothing is queued. A new range goes through update to
 * the worker, while cancel, which the destructor also calls, leads to withdraw.
 */
#include "engine/control/session/SelectionLTASRequest.h"

#include "options-gui/BrisantoGraphOptions.h"
#include "options/ColorTable.h"

namespace
{
// Colour-table entry of the average-spectrum line.
constexpr int averageSpectrumLineEntry = 13;
constexpr uint32_t opaqueAlpha = 0xFF000000u;
} // namespace

SelectionLTASRequest::SelectionLTASRequest(LTASJobQueue* worker_, LTASRequestSession* session_)
    : worker(worker_), session(session_)
{
}

SelectionLTASRequest::~SelectionLTASRequest()
{
    cancel();
}

void SelectionLTASRequest::withdraw()
{
    range = FrameRange(0, 0);
    worker->cancelJob(session->fileId(), 0, session->windowNumber());
    worker->startIfEnabled();
}

bool SelectionLTASRequest::update(FrameRange newRange, bool force, bool clearIfUnchanged)
{
    if (newRange.start == range.start && newRange.end == range.end) {
        if (!force || !clearIfUnchanged || isIdle())
            return false;
        withdraw();
        return false;
    }
    // This test precedes the empty-range one, so with syncing off an unforced update leaves an
    // earlier job queued even when the selection has become empty.
    if (!session->options().syncLTASwithSelection && !force)
        return false;
    if (!(newRange.start < newRange.end)) {
        cancel();
        return false;
    }

    range = newRange;
    LTASRequest request;
    request.colour = static_cast<std::int32_t>(ColorTable::color(averageSpectrumLineEntry) | opaqueAlpha);
    request.windowSerial = session->windowNumber();
    request.fileId = session->fileId();
    request.markerId = 0;
    request.paramSource = session->ltasParamSource();
    // The job points at the member, not at the parameter, which is gone once update returns.
    request.range = &range;
    worker->addJob(request);
    worker->startIfEnabled();
    return true;
}

void SelectionLTASRequest::cancel()
{
    if (isIdle())
        return;
    withdraw();
}
