#pragma once
// What a window hands the long-term-average-spectrum worker: one request per selection or
// marker job, and the queue operations a window's request uses. The worker (LTASManager)
// implements the queue; tests drive windows with fakes of it.

#include <cstdint>
#include <string>

struct FrameRange;
class LTASParamSource;

struct LTASRequest
{
    std::int64_t fileId = 0;
    std::int64_t markerId = 0; // 0: the selection of window windowSerial
    std::int32_t windowSerial = -1;
    std::int32_t colour = 0;   // packed, red in the low byte
    LTASParamSource* paramSource = nullptr;
    const FrameRange* range = nullptr;
    std::wstring name;
};

class LTASJobQueue
{
public:
    virtual ~LTASJobQueue() = default;
    // GUI thread. Queues a job, or updates the queued job with the same key (file id, marker id
    // and, for marker 0, window serial); everything kept is copied from the request.
    virtual void addJob(const LTASRequest& request) = 0;
    // GUI thread. Withdraws the job with that key; no effect when there is none.
    virtual void cancelJob(std::int64_t fileId, std::int64_t markerId, std::int32_t windowSerial) = 0;
    // GUI thread. Starts the worker when its client is set; a running worker picks changes up.
    virtual void startIfEnabled() = 0;
};
