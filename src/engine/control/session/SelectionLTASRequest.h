#pragma once
// A document window's handle on its one long-term-average-spectrum job for the current
// selection: queues the job for a new range, replaces it when the selection changes and
// withdraws it when the selection becomes empty, the user switches it off or the window goes.
// GUI thread only; the worker guards its job list itself.

#include "engine/signal/dsp/FrameRange.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Options
{
class BrisantoGraphOptions;
}
#include "engine/signal/ltas/LTASJobQueue.h"

// What the request needs of the window's session.
class LTASRequestSession
{
public:
    virtual ~LTASRequestSession() = default;
    virtual int64_t fileId() const = 0;
    virtual int32_t windowNumber() const = 0;
    virtual const Options::BrisantoGraphOptions& options() const = 0;
    // The session as the job's parameter source; not owned.
    virtual LTASParamSource* ltasParamSource() = 0;
};

class SelectionLTASRequest
{
public:
    // Neither is owned; both outlive the request.
    SelectionLTASRequest(LTASJobQueue* worker, LTASRequestSession* session);
    ~SelectionLTASRequest();
    SelectionLTASRequest(const SelectionLTASRequest&) = delete;
    SelectionLTASRequest& operator=(const SelectionLTASRequest&) = delete;

    // Brings the selection job in line with range; true exactly when a job was queued for a new
    // range. View updates pass force false and clearIfUnchanged true; the command passes force.
    bool update(FrameRange newRange, bool force, bool clearIfUnchanged);
    // Withdraws the queued job, if any, and empties the stored range.
    void cancel();

    // The range of the queued job; {0, 0} when none is queued.
    const FrameRange& queuedRange() const { return range; }

private:
    bool isIdle() const { return range.start == 0 && range.end == 0; }
    void withdraw();

    FrameRange range;
    LTASJobQueue* worker;
    LTASRequestSession* session;
};

// The session of fileId that stands last in the list, or null. Session needs fileId().
template <class Session>
Session* findFileSessionByFileId(const std::vector<Session*>& sessions, int64_t fileId)
{
    for (auto it = sessions.rbegin(); it != sessions.rend(); ++it) {
        if (*it && (*it)->fileId() == fileId)
            return *it;
    }
    return nullptr;
}
