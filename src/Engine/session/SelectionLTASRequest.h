#pragma once
// A document window's handle on its one long-term-average-spectrum job for the current
// selection: queues the job for a new range, replaces it when the selection changes and
// withdraws it when the selection becomes empty, the user switches it off or the window goes.
// GUI thread only; the worker guards its job list itself.

#include "Engine/dsp/FrameRange.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Options
{
class BrisantoGraphOptions;
}
class LTASParamSource;  // what the worker reads a job's settings and sound through

// The operations of the LTAS worker thread that a window's request uses. The worker copies
// everything it keeps from a JobRequest during addJob.
class LTASJobQueue
{
public:
    struct JobRequest
    {
        int64_t fileId = 0;
        uint64_t markerKey = 0;  // 0: a window's selection job
        int32_t windowNumber = 0;
        uint32_t colour = 0;     // packed, red low, opaque
        LTASParamSource* source = nullptr;
        const FrameRange* range = nullptr;
        std::wstring label;
    };

    virtual ~LTASJobQueue() = default;
    // GUI thread. Queues a job, or updates the queued job with the same key (file id, marker
    // key and, for marker key 0, window number). Memory exhaustion propagates.
    virtual void addJob(const JobRequest& request) = 0;
    // GUI thread. Marks the queued job with that key cancelled; no effect when there is none.
    virtual void cancelJob(int64_t fileId, uint64_t markerKey, int32_t windowNumber) = 0;
    // GUI thread. Starts the worker thread when its client is set (no effect when it runs).
    virtual void startIfEnabled() = 0;
};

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
