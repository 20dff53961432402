// A window's selection job at the long-term-average-spectrum worker, with a fake worker that
// keeps a job list the way the worker keys it.
#include "engine/control/session/SelectionLTASRequest.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ColorTable.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace SelectionLTASRequestTesting
{
// Stores jobs in a map under file id, marker id and window serial, and logs the calls in order. A
// test can so check both what was sent and what remains queued, which differ when one job replaces
// another.
class FakeWorker : public LTASJobQueue
{
public:
    using Key = std::tuple<int64_t, int64_t, int32_t>;
    struct Job
    {
        FrameRange range;
        uint32_t colour = 0;
        LTASParamSource* source = nullptr;
    };

    // Adding under a key already present overwrites the old job, so a changed range needs no
    // cancel first. The request must carry a range, because it is dereferenced here and copied
    // into the job.
    void addJob(const LTASRequest& request) override
    {
        calls.push_back("add");
        jobs[{request.fileId, request.markerId, request.windowSerial}] = {*request.range,
                                                                          static_cast<uint32_t>(request.colour),
                                                                          request.paramSource};
    }
    // The call is logged even when no job has this key, so a needless cancel shows up in the log
    // although the erase does nothing.
    void cancelJob(int64_t fileId, int64_t markerId, int32_t windowSerial) override
    {
        calls.push_back("cancel");
        jobs.erase({fileId, markerId, windowSerial});
    }
    // Only logged; nothing runs or leaves the list, so jobs stay there to be inspected.
    void startIfEnabled() override { calls.push_back("start"); }

    std::map<Key, Job> jobs;
    std::vector<std::string> calls;
};

class FakeSession : public LTASRequestSession
{
public:
    FakeSession(int64_t file, int32_t window) : file(file), window(window) {}
    int64_t fileId() const override { return file; }
    int32_t windowNumber() const override { return window; }
    const Options::BrisantoGraphOptions& options() const override { return settings; }
    // A distinct non-null pointer for each session, good only for comparing identity. It does not
    // point to a real LTASParamSource and must not be dereferenced.
    LTASParamSource* ltasParamSource() override { return reinterpret_cast<LTASParamSource*>(this); }

    int64_t file;
    int32_t window;
    // Handed out by reference through options(), so a test can change an option between two
    // updates of the same request.
    Options::BrisantoGraphOptions settings;
};

// One update() call with its arguments and what must hold after it. expectedStored is the queued
// range afterwards, and expectedCalls holds this step's calls alone.
struct Step
{
    FrameRange range;
    bool force;
    bool clearIfUnchanged;
    bool syncOption;
    bool expectedResult;
    FrameRange expectedStored;
    std::vector<std::string> expectedCalls;
};

// The value queuedRange() has when nothing is queued. The empty range 300 to 300 below differs
// from it on purpose: it must be stored as 0 to 0, not as itself.
const FrameRange none(0, 0);
const FrameRange a(100, 200);
const FrameRange b(150, 400);
const FrameRange empty(300, 300);
const FrameRange reversed(500, 100);

// Steps of a scenario build on each other. For example, forcing 100 to 200 three times with
// clearIfUnchanged queues it, withdraws it, then queues it again.
TEST(SelectionLTASRequest, FollowsTheStateTable)
{
    const struct
    {
        const char* name;
        std::vector<Step> steps;
    } scenarios[] = {
        {"idle queues a range with the option on",
         {{a, false, true, true, true, a, {"add", "start"}}}},
        {"idle queues a range when forced with the option off",
         {{a, true, false, false, true, a, {"add", "start"}}}},
        {"view updates with the option off never touch the job",
         {{a, true, true, false, true, a, {"add", "start"}},
          {b, false, true, false, false, a, {}},
          {empty, false, true, false, false, a, {}},
          {none, false, true, false, false, a, {}}}},
        {"a new range replaces the job",
         {{a, false, true, true, true, a, {"add", "start"}}, {b, false, true, true, true, b, {"add", "start"}}}},
        {"an empty or reversed selection withdraws the job",
         {{a, false, true, true, true, a, {"add", "start"}},
          {empty, false, true, true, false, none, {"cancel", "start"}},
          {a, false, true, true, true, a, {"add", "start"}},
          {reversed, true, false, false, false, none, {"cancel", "start"}}}},
        {"forced calls with clearIfUnchanged alternate on an unchanged selection",
         {{a, true, true, true, true, a, {"add", "start"}},
          {a, true, true, true, false, none, {"cancel", "start"}},
          {a, true, true, true, true, a, {"add", "start"}}}},
        {"the same range otherwise does nothing",
         {{a, true, true, true, true, a, {"add", "start"}},
          {a, true, false, true, false, a, {}},
          {a, false, true, true, false, a, {}}}},
        {"idle sends nothing for other updates",
         {{empty, true, true, true, false, none, {}}, {none, true, true, true, false, none, {}},
          {a, false, true, false, false, none, {}}}},
    };
    for (const auto& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        FakeWorker worker;
        FakeSession session(42, 3);
        // Declared after the worker because its destructor may still call cancelJob on it, so the
        // worker has to outlive it.
        SelectionLTASRequest request(&worker, &session);
        int index = 0;
        for (const Step& step : scenario.steps) {
            SCOPED_TRACE(index++);
            session.settings.syncLTASwithSelection = step.syncOption;
            // Clears the log but not the jobs: each step is judged by its own calls, while the
            // queued job carries over.
            worker.calls.clear();
            EXPECT_EQ(request.update(step.range, step.force, step.clearIfUnchanged), step.expectedResult);
            EXPECT_EQ(request.queuedRange().start, step.expectedStored.start);
            EXPECT_EQ(request.queuedRange().end, step.expectedStored.end);
            EXPECT_EQ(worker.calls, step.expectedCalls);
            // The worker holds a job exactly while the request says one is queued.
            const bool queued = !(step.expectedStored.start == 0 && step.expectedStored.end == 0);
            // Stops the test here on a mismatch, since the lines below dereference the first job.
            // The count stays 1 when b replaces a, as both use the same key.
            ASSERT_EQ(worker.jobs.size(), queued ? 1u : 0u);
            if (queued) {
                const FakeWorker::Job& job = worker.jobs.begin()->second;
                // The selection's job uses marker id 0, next to file 42 and window 3 of the
                // session.
                EXPECT_EQ(worker.jobs.begin()->first, (FakeWorker::Key{42, 0, 3}));
                EXPECT_EQ(job.range.start, step.expectedStored.start);
                EXPECT_EQ(job.range.end, step.expectedStored.end);
            }
        }
    }
}

TEST(SelectionLTASRequest, JobCarriesTheSessionAndTheOpaqueAverageSpectrumColour)
{
    // Pins the index used for the colour below, so a reordered table fails here.
    ASSERT_EQ(ColorTable::entryOfXmlName(L"AverageSpectrumLine"), 13);
    FakeWorker worker;
    FakeSession session(-7, 1);  // a temporary file id of an unsaved file
    SelectionLTASRequest request(&worker, &session);
    ASSERT_TRUE(request.update(a, true, false));
    const FakeWorker::Job& job = worker.jobs.at({-7, 0, 1});
    EXPECT_EQ(job.source, session.ltasParamSource());
    // The OR sets the top byte to full: 0x00123456 would become 0xFF123456.
    EXPECT_EQ(job.colour, ColorTable::color(13) | 0xFF000000u);
}

TEST(SelectionLTASRequest, DestructionWithdrawsOnlyAQueuedJob)
{
    FakeWorker worker;
    FakeSession first(42, 1);
    FakeSession second(42, 2);  // a second window on the same file
    {
        // Destroyed without any update, so it must leave the log empty.
        SelectionLTASRequest idle(&worker, &first);
    }
    EXPECT_TRUE(worker.calls.empty());
    {
        SelectionLTASRequest one(&worker, &first);
        SelectionLTASRequest two(&worker, &second);
        ASSERT_TRUE(one.update(a, true, false));
        ASSERT_TRUE(two.update(b, true, false));
        EXPECT_EQ(worker.jobs.size(), 2u);
        // Withdraws window 1's job only; window 2's job on the same file has another key and
        // stays.
        one.cancel();
        ASSERT_EQ(worker.jobs.size(), 1u);
        EXPECT_TRUE(worker.jobs.count({42, 0, 2}));
        worker.calls.clear();
    }
    EXPECT_TRUE(worker.jobs.empty());
    // Just one cancel and start, from the request still queued. The one cancelled earlier adds
    // nothing when it is destroyed.
    EXPECT_EQ(worker.calls, (std::vector<std::string>{"cancel", "start"}));
}

// s1 and s3 share file id 5 and the later one wins. An id that no session has, or an empty list,
// gives nullptr.
TEST(SelectionLTASRequest, FindsTheLastSessionOfAFile)
{
    FakeSession s1(5, 1), s2(-3, 2), s3(5, 3);
    const std::vector<FakeSession*> sessions{&s1, &s2, &s3};
    EXPECT_EQ(findFileSessionByFileId(sessions, 5), &s3);
    EXPECT_EQ(findFileSessionByFileId(sessions, -3), &s2);
    EXPECT_EQ(findFileSessionByFileId(sessions, 9), nullptr);
    EXPECT_EQ(findFileSessionByFileId(std::vector<FakeSession*>{}, 5), nullptr);
}

} // namespace SelectionLTASRequestTesting
