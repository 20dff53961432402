// The long-term average worker over a generated sound: job identity and updates, passes,
// cancelling, ranges changed while a job is computed, file-id remapping, the ready list, aborts
// inside a long average, and GUI reads while passes run.

#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "engine/signal/ltas/LTASManager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMutexLocker>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numbers>
#include <semaphore>
#include <thread>
#include <vector>

namespace ltasManagerTest {

// With a 2048-frame transform at 16 kHz, bins lie 7.8125 Hz apart, so the default 1000 Hz tone
// falls exactly on bin 128.
constexpr int kRate = 16000;
constexpr int kFrame = 2048;

// Waits for the worker's end. Its last step takes the job lock: taking it here orders all it did
// before the checks, also for thread checkers, which do not see QThread::wait.
void waitForEnd(LTASManager& manager)
{
    manager.wait();
    QMutexLocker ended(&manager.jobMutex());
}

// A sine of a known frequency; reads can be held at a gate so that a test acts while the worker
// is inside a computation.
class ToneSource : public WaveViewModelDataSource
{
public:
    explicit ToneSource(int frames, double frequency = 1000.0) : count(frames), hz(frequency) {}

    int frameCount() override { return count; }
    int sampleRate() override { return kRate; }
    void readFrames(float* buffer, int start, int n, bool, bool) override
    {
        // Counted before the gate, so a read that is being held is already in the total. It counts
        // calls, not frames.
        reads.fetch_add(1);
        {
            std::unique_lock lock(gateMutex);
            // The flag is set and announced under the mutex before sleeping. The wait then
            // releases the mutex, which is what lets openGate get in.
            if (gateClosed) {
                waiting = true;
                gateChanged.notify_all();
                gateChanged.wait(lock, [this] { return !gateClosed; });
            }
        }
        for (int i = 0; i < n; ++i) {
            // Positions before the start or past the end read as silence, so frames that overlap
            // the edges of the sound are valid requests.
            const int k = start + i;
            buffer[i] = k >= 0 && k < count
                            ? static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * hz * k / kRate))
                            : 0.0f;
        }
    }

    // Clearing the waiting flag makes the next waitUntilHeld wait for a new read instead of
    // returning on one held earlier. Close the gate before starting the worker, because a read
    // that has already passed it is not stopped.
    void closeGate()
    {
        std::lock_guard lock(gateMutex);
        gateClosed = true;
        waiting = false;
    }
    void waitUntilHeld()
    {
        std::unique_lock lock(gateMutex);
        // The predicate covers both orders: if the worker reached the gate first, this returns at
        // once and no wake-up is lost.
        gateChanged.wait(lock, [this] { return waiting; });
    }
    void openGate()
    {
        std::lock_guard lock(gateMutex);
        gateClosed = false;
        gateChanged.notify_all();
    }

    // Atomic because the worker counts while the test thread may look at the total.
    std::atomic<int> reads{0};

private:
    int count;
    double hz;
    std::mutex gateMutex;
    std::condition_variable gateChanged;
    bool gateClosed = false;
    bool waiting = false;
};

// Stands in for the session that supplies a job's settings. The fields are public so that a test
// can alter them in place between two requests.
class FakeSession : public LTASParamSource
{
public:
    explicit FakeSession(ToneSource* s) : source(s)
    {
        settings.numPointsPerHDTransform = kFrame;
        settings.ltasTimeResolution = 10.0;
    }
    const Options::AnalyzerData& analyzerData() override { return settings; }
    const Options::AnalyzerDisplayType& displayType() override { return display; }
    WaveViewModelDataSource* dataSource() override { return source; }
    const SegmentBoundaries& segmentBoundaries() override { return boundaries; }
    SpectrumSmoothingKernel* smoothingKernel() override { return nullptr; }
    // The window's frame length follows the settings, as the session's does.
    int frameLength() override { return settings.transformSize(kRate); }

    // Not owned, and replaceable: the abort test points it at a much longer tone before adding its
    // job.
    ToneSource* source;
    Options::AnalyzerData settings;
    Options::AnalyzerDisplayType display;
    SegmentBoundaries boundaries;
};

class ReadyCounter : public LTASManager::Client
{
public:
    void onLTASReady() override { ++ready; }
    int ready = 0;
};

// Wires a manager to a 20-second tone. The manager is declared last and so destroyed first, while
// the source, session and client it was given still exist. The type is a parameter so that a test
// can put in a manager with its own run().
template <class Manager>
struct FixtureWith
{
    ToneSource source{kRate * 20};
    FakeSession session{&source};
    ReadyCounter client;
    Manager manager;

    FixtureWith() { manager.setClient(&client); }
    // The worker is stopped here and not left to the manager's destructor: at this point a derived
    // manager is still whole, so a run() override can still use its own members.
    ~FixtureWith() { manager.stopAndWait(true); }

    // Marker id 0 stands for a selection, which is identified by file and window together. Other
    // ids are markers, for which the window does not count.
    void add(std::int64_t fileId, std::int64_t markerId, int window, FrameRange range, int colour = 7,
             const wchar_t* name = L"")
    {
        LTASRequest r;
        r.fileId = fileId;
        r.markerId = markerId;
        r.windowSerial = window;
        r.colour = colour;
        r.paramSource = &session;
        // This is the address of a by-value parameter, so the request has to be used up before add
        // returns.
        r.range = &range;
        r.name = name;
        manager.addJob(r);
    }
    // Starts the worker, waits for its end and delivers the queued end notice.
    void runToEnd()
    {
        // The end notice is queued for this thread, so without processEvents the client would not
        // have counted it when the checks run.
        manager.startIfEnabled();
        waitForEnd(manager);
        QCoreApplication::processEvents();
    }
    // The returned job is shared with the worker. The tests read it without a lock before a start
    // or after the end, and take jobMutex first while a run may be going on.
    LTASJob* job(std::int64_t fileId, std::int64_t markerId, int window)
    {
        return manager.findJob(fileId, markerId, window);
    }
    std::vector<LTASJob*> done()
    {
        std::vector<LTASJob*> out;
        for (int i = 0; i < manager.doneJobCount(); ++i)
            out.push_back(manager.doneJob(i).get());
        return out;
    }
};

using Fixture = FixtureWith<LTASManager>;

TEST(LTASManager, APointMarkerAveragesOneFrameAroundItsPosition)
{
    Fixture f;
    f.add(1, 5, -1, FrameRange(30000, 30000));
    ASSERT_NE(f.job(1, 5, -1), nullptr);
    // The range grows by half a frame length on each side. The check that half exceeds 100 keeps
    // the comparison below from passing with a frame length near zero. A marker that already spans
    // a range keeps it unchanged.
    const int half = f.session.frameLength() / 2;
    ASSERT_GT(half, 100);
    EXPECT_EQ(f.job(1, 5, -1)->range, FrameRange(30000 - half, 30000 + half));
    f.add(1, 6, -1, FrameRange(30000, 40000));
    EXPECT_EQ(f.job(1, 6, -1)->range, FrameRange(30000, 40000));
}

TEST(LTASManager, RequestsWithAKnownIdentityUpdateInsteadOfAdding)
{
    Fixture f;
    f.add(1, 0, 3, FrameRange(0, 16000));
    f.add(1, 5, -1, FrameRange(0, 8000));
    struct Case
    {
        const char* what;
        std::int64_t fileId;
        std::int64_t markerId;
        int window;
        int jobsAfter;
    };
    // The counts are cumulative, starting from the two jobs above, so the order of the rows
    // matters: the first updates (2), the next two add (3, 4), the fourth updates the marker (4)
    // and the last adds (5).
    const Case cases[] = {
        {"same selection", 1, 0, 3, 2},
        {"selection of another window", 1, 0, 4, 3},
        {"selection of another file", 2, 0, 3, 4},
        {"same marker asked from another window", 1, 5, 9, 4},
        {"same marker id in another file", 2, 5, -1, 5},
    };
    for (const Case& c : cases) {
        f.add(c.fileId, c.markerId, c.window, FrameRange(4000, 12000), 99);
        EXPECT_EQ(f.manager.jobCount(), c.jobsAfter) << c.what;
    }
    LTASJob* selection = f.job(1, 0, 3);
    EXPECT_EQ(selection->range, FrameRange(4000, 12000));
    EXPECT_EQ(selection->colour, 99);
    // The marker job took the update and keeps its own window serial.
    EXPECT_EQ(f.job(1, 5, -1)->range, FrameRange(4000, 12000));
    // The serial is now that of window 9, which asked last. Looking the job up with -1 still finds
    // it, because the window is not part of a marker's identity.
    EXPECT_EQ(f.job(1, 5, -1)->windowSerial, 9);
}

TEST(LTASManager, OnlyComparedSettingsReinitialiseAnUpdatedJob)
{
    Fixture f;
    f.add(1, 0, 3, FrameRange(0, 16000));
    f.runToEnd();
    // The pointer is used through all the updates and runs below, which relies on an update
    // changing the job in place and not replacing it.
    LTASJob* job = f.job(1, 0, 3);
    ASSERT_FALSE(job->needsInit);
    ASSERT_FALSE(job->needsCompute);

    // Range, colour and name differ here. The new range needs another computation, but the
    // prepared transform can stay.
    f.add(1, 0, 3, FrameRange(0, 20000), 3, L"renamed");
    EXPECT_FALSE(job->needsInit);
    EXPECT_TRUE(job->needsCompute);
    EXPECT_EQ(job->name, L"renamed");
    f.runToEnd();

    // The session's settings change in place, and the job learns of it with the next request, when
    // they are compared with its own copy. After the run that copy holds the new value.
    f.session.settings.windowFunction2 = 2;
    f.add(1, 0, 3, FrameRange(0, 20000));
    EXPECT_TRUE(job->needsInit);
    f.runToEnd();
    EXPECT_FALSE(job->needsInit);
    EXPECT_EQ(job->settings.windowFunction2, 2u);
}

TEST(LTASManager, TheAverageOfAToneIsHighestAtItsFrequency)
{
    Fixture f;
    f.add(1, 0, 1, FrameRange(kRate, 3 * kRate));
    f.add(1, 4, -1, FrameRange(5 * kRate, 5 * kRate)); // a point marker
    f.runToEnd();
    // One notice for the whole run, although two jobs were computed.
    EXPECT_EQ(f.client.ready, 1);
    f.manager.collectReady(nullptr);
    // Two averages plus the empty entry at index 0, which is why the loop starts at 1.
    ASSERT_EQ(f.manager.readyJobCount(), 3);
    for (int i = 1; i < 3; ++i) {
        SpectrumResult* front = f.manager.readyJob(i)->model->frontBuffer();
        ASSERT_EQ(front->spectrum.size(), static_cast<std::size_t>(kFrame / 2));
        // 1000 * 2048 / 16000 = 128, and one bin either way is accepted. The next check wants the
        // lowest value at least 40 below the peak, so a flat spectrum cannot pass.
        EXPECT_NEAR(front->maximumIndex, std::lround(1000.0 * kFrame / kRate), 1) << i;
        EXPECT_LT(front->minimum, front->maximum - 40.0f);
    }
    // The selection's average covers its two seconds.
    const FrameRange covered = f.manager.readyJob(1)->model->frontBuffer()->sampleRange;
    // Asked for were frames 16000 to 48000. Each end may be off by up to one frame length of 2048.
    EXPECT_NEAR(covered.start, kRate, kFrame);
    EXPECT_NEAR(covered.end, 3 * kRate, kFrame);
}

TEST(LTASManager, ACancelledJobIsGoneAfterTheNextPass)
{
    Fixture f;
    f.add(1, 0, 1, FrameRange(0, 16000));
    f.add(1, 0, 2, FrameRange(0, 16000));
    f.add(2, 7, -1, FrameRange(0, 16000));
    f.runToEnd();
    ASSERT_EQ(f.done().size(), 3u);

    // Cancelling takes effect with the pass that follows, so the job counts are checked after
    // another run.
    f.manager.cancelJob(1, 0, 2);
    f.runToEnd();
    EXPECT_EQ(f.manager.jobCount(), 2);
    EXPECT_EQ(f.job(1, 0, 2), nullptr);
    for (LTASJob* job : f.done())
        EXPECT_FALSE(job->fileId == 1 && job->windowSerial == 2);
    f.manager.collectReady(nullptr);
    // Index 0 is empty, and the two remaining jobs follow it.
    EXPECT_EQ(f.manager.readyJobCount(), 3);

    // Takes the one job file 1 still has, the selection of window 1. The marker of file 2 must
    // survive.
    f.manager.removeFile(1);
    f.runToEnd();
    EXPECT_EQ(f.manager.jobCount(), 1);
    EXPECT_NE(f.job(2, 7, -1), nullptr);
}

TEST(LTASManager, ARangeChangedDuringTheComputationIsComputedAgain)
{
    Fixture f;
    f.add(1, 0, 1, FrameRange(0, 2 * kRate));
    // Closed before the start, so the very first read is held and the worker is certain to be
    // inside the computation of the old range.
    f.source.closeGate();
    f.manager.startIfEnabled();
    f.source.waitUntilHeld();
    const FrameRange moved(8 * kRate, 10 * kRate);
    {
        // Getting this lock while the worker is held in a read shows that the worker does not keep
        // it while reading sound. If it did, both threads would wait forever.
        QMutexLocker lock(&f.manager.jobMutex());
        f.manager.findJob(1, 0, 1)->setRange(moved);
    }
    f.source.openGate();
    waitForEnd(f.manager);
    QCoreApplication::processEvents();

    LTASJob* job = f.job(1, 0, 1);
    // The result of the old range must not clear the flag for the new one. The covered range below
    // has to be near 128000 to 160000, not 0 to 32000.
    EXPECT_FALSE(job->needsCompute);
    f.manager.collectReady(nullptr);
    ASSERT_EQ(f.manager.readyJobCount(), 2);
    const FrameRange covered = f.manager.readyJob(1)->model->frontBuffer()->sampleRange;
    EXPECT_NEAR(covered.start, moved.start, kFrame);
    EXPECT_NEAR(covered.end, moved.end, kFrame);
}

// A worker held after its last look at the jobs, while the thread still runs (a start does
// nothing then), until the test lets it go.
class HeldAtItsEnd : public LTASManager
{
public:
    std::binary_semaphore ended{0};
    std::binary_semaphore resume{0};
    // Exchanged for false by the first run, so later runs pass straight through and need no second
    // release.
    std::atomic<bool> hold{true};

protected:
    void run() override
    {
        LTASManager::run();
        if (hold.exchange(false)) {
            ended.release();
            resume.acquire();
        }
    }
};

// A job asked for as the worker ends is computed by a run that the end notice starts.
TEST(LTASManager, AJobAskedForAsTheWorkerEndsIsComputedByTheNextRun)
{
    FixtureWith<HeldAtItsEnd> f;
    f.add(1, 0, 1, FrameRange(0, kRate));
    f.manager.startIfEnabled();
    // Returns once the base run() is over, so the worker can no longer notice a job added from
    // here on.
    f.manager.ended.acquire();
    ASSERT_TRUE(f.manager.isRunning());
    f.add(1, 1, 1, FrameRange(kRate, 2 * kRate));
    // Has no effect, since the thread still counts as running. The request must therefore be
    // picked up when the end notice is handled.
    f.manager.startIfEnabled();
    f.manager.resume.release();

    const auto computed = [&] {
        QMutexLocker lock(&f.manager.jobMutex());
        return !f.job(1, 1, 1)->needsCompute;
    };
    // Up to 1000 rounds of 10 ms, about ten seconds. Events have to be processed here, since the
    // end notice that starts the next run arrives through this thread's queue.
    for (int i = 0; i < 1000 && !computed(); ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(computed()) << "the job asked for at the worker's end was never computed";
}

TEST(LTASManager, SavingARecordingMovesItsJobsToTheSavedIds)
{
    Fixture f;
    f.add(-3, -7, -1, FrameRange(0, 8000));
    f.add(-3, 0, 1, FrameRange(0, 8000));
    f.add(-3, -8, -1, FrameRange(0, 8000)); // a marker without a saved id yet
    f.add(12, -9, -1, FrameRange(0, 8000)); // already under the new id
    f.add(9, 4, -1, FrameRange(0, 8000));
    // Jobs of file -3 move to file 12, and marker ids found in the map are replaced. Id -8 is not
    // in the map and stays, the selection keeps id 0, and -9 becomes 90 although its file id was
    // already 12. File 9 is untouched.
    f.manager.changeFileId({{-7, 70}, {-9, 90}}, -3, 12);
    EXPECT_NE(f.job(12, 70, -1), nullptr);
    EXPECT_NE(f.job(12, 0, 1), nullptr);
    EXPECT_NE(f.job(12, -8, -1), nullptr);
    EXPECT_NE(f.job(12, 90, -1), nullptr);
    EXPECT_NE(f.job(9, 4, -1), nullptr);
    EXPECT_EQ(f.job(-3, -7, -1), nullptr);
    EXPECT_EQ(f.job(-3, 0, 1), nullptr);
}

TEST(LTASManager, TheReadyListHoldsSelectionsThenMarkersInTheMarkerListsOrder)
{
    Fixture f;
    f.add(2, 0, 5, FrameRange(0, 8000));
    f.add(1, 30, -1, FrameRange(0, 8000));
    f.add(1, 10, -1, FrameRange(0, 8000));
    f.add(1, 0, 4, FrameRange(0, 8000));
    f.add(1, 20, -1, FrameRange(0, 8000));
    f.runToEnd();

    // The marker list's order; the description marker (1, 30) has no average and is left out.
    const std::vector<LTASMarkerKey> markers{{1, 20}, {1, 0}, {1, 10}, {1, 99}};
    f.manager.collectReady(&markers);
    std::vector<std::pair<std::int64_t, std::int64_t>> order;
    ASSERT_EQ(f.manager.readyJob(0), nullptr);
    for (int i = 1; i < f.manager.readyJobCount(); ++i)
        order.emplace_back(f.manager.readyJob(i)->fileId, f.manager.readyJob(i)->markerId);
    const std::vector<std::pair<std::int64_t, std::int64_t>> expected{{1, 0}, {2, 0}, {1, 20}, {1, 10}};
    EXPECT_EQ(order, expected);

    // Without a marker list no marker is left out, and they appear by ascending id although they
    // were added as 30, 10, 20.
    f.manager.collectReady(nullptr);
    order.clear();
    for (int i = 1; i < f.manager.readyJobCount(); ++i)
        order.emplace_back(f.manager.readyJob(i)->fileId, f.manager.readyJob(i)->markerId);
    const std::vector<std::pair<std::int64_t, std::int64_t>> all{{1, 0}, {2, 0}, {1, 10}, {1, 20}, {1, 30}};
    EXPECT_EQ(order, all);
}

TEST(LTASManager, WithoutAClientNothingRuns)
{
    ToneSource source(kRate);
    FakeSession session(&source);
    // No client is set. The start is then without effect, the wait returns at once, and the job
    // stays marked for computation.
    LTASManager manager;
    FrameRange range(0, 8000);
    LTASRequest r;
    r.fileId = 1;
    r.windowSerial = 1;
    r.paramSource = &session;
    r.range = &range;
    manager.addJob(r);
    manager.startIfEnabled();
    waitForEnd(manager);
    EXPECT_EQ(source.reads.load(), 0);
    EXPECT_TRUE(manager.findJob(1, 0, 1)->needsCompute);
}

TEST(LTASManager, AnAbortStopsALongAverageBetweenItsSlicesAndTheNextRunFinishesIt)
{
    // Declared before the fixture, so it outlives the worker that reads it.
    ToneSource longSource(kRate * 600); // ten minutes
    Fixture f;
    f.session.source = &longSource;
    f.add(1, 0, 1, FrameRange(0, kRate * 600));
    longSource.closeGate();
    f.manager.startIfEnabled();
    longSource.waitUntilHeld();
    // False, because the worker is still held inside a read and cannot have ended yet.
    EXPECT_FALSE(f.manager.requestAbort());
    // The gate has to open before stopAndWait: a worker held in a read never reaches the point
    // where it sees the abort, and the wait would not return.
    longSource.openGate();
    f.manager.stopAndWait(false);
    // The number of frame positions in the whole sound, 9,600,000 divided by the job's hop. An
    // abort that is noticed early leaves the reads below a quarter of it.
    const int slices = kRate * 600 / f.job(1, 0, 1)->model->frameCache.hop;
    EXPECT_LT(longSource.reads.load(), slices / 4);
    EXPECT_TRUE(f.job(1, 0, 1)->needsCompute);
    EXPECT_TRUE(f.done().empty());

    f.runToEnd();
    EXPECT_FALSE(f.job(1, 0, 1)->needsCompute);
    // The second run went on from what the first had averaged.
    EXPECT_LT(longSource.reads.load(), slices + slices / 4);
}

TEST(LTASManager, OptionChangesReinitialiseTheJobsTheyConcern)
{
    Fixture f;
    f.add(1, 0, 1, FrameRange(0, 16000));
    f.runToEnd();
    const int readyBefore = f.client.ready;

    f.manager.applyOptions(f.session.settings, f.session.display); // nothing differs
    // No start is called in this test after the first run: applyOptions itself sets the worker
    // going when a job is concerned. With equal options no further notice arrives.
    waitForEnd(f.manager);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.client.ready, readyBefore);
    EXPECT_FALSE(f.job(1, 0, 1)->needsInit);

    // A copy is changed, so the session's own display type stays as it was and the value found in
    // the job must come from the argument.
    Options::AnalyzerDisplayType display = f.session.display;
    ASSERT_FALSE(display.normalizeSpectrum);
    display.normalizeSpectrum = true;
    f.manager.applyOptions(f.session.settings, display);
    waitForEnd(f.manager);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.client.ready, readyBefore + 1);
    EXPECT_TRUE(f.job(1, 0, 1)->displayType.normalizeSpectrum);
    f.manager.collectReady(nullptr);
    // A normalised spectrum has its peak at 0.
    EXPECT_FLOAT_EQ(f.manager.readyJob(1)->model->frontBuffer()->maximum, 0.0f);
}

// Requests and GUI reads while passes run (run once under ThreadSanitizer).
TEST(LTASManager, GuiReadsWhilePassesRunAreSafe)
{
    Fixture f;
    for (int w = 1; w <= 4; ++w)
        f.add(1, 0, w, FrameRange(0, kRate * w));
    f.manager.startIfEnabled();
    float sink = 0.0f;
    for (int round = 0; round < 200; ++round) {
        // The windows take turns, and each range moves on by 100 frames per round, so requests
        // keep changing jobs that may be under computation.
        const int w = 1 + round % 4;
        f.add(1, 0, w, FrameRange(round * 100, kRate * w + round * 100));
        // Rounds 25, 75, 125 and 175 cancel the job of window 4. Two rounds later the same window
        // asks again, so cancelling and adding overlap with running passes.
        if (round % 50 == 25)
            f.manager.cancelJob(1, 0, 4);
        // The done list may change between the count and the access, so the pointer is tested
        // before use.
        for (int i = 0; i < f.manager.doneJobCount(); ++i)
            if (LTASJobPtr job = f.manager.doneJob(i))
                sink += static_cast<float>(job->fileId);
        f.manager.collectReady(nullptr);
        for (int i = 1; i < f.manager.readyJobCount(); ++i) {
            const SpectrumResult* front = f.manager.readyJob(i)->model->frontBuffer();
            if (!front->spectrum.empty())
                sink += front->spectrum[front->spectrum.size() / 2];
        }
        f.manager.startIfEnabled();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    waitForEnd(f.manager);
    QCoreApplication::processEvents();
    // Round 199 was the last to ask, and for window 4, so that job exists again and has to be
    // cancelled to end with three.
    f.manager.cancelJob(1, 0, 4);
    f.runToEnd();
    EXPECT_TRUE(std::isfinite(sink));
    EXPECT_EQ(f.manager.jobCount(), 3);
    for (LTASJob* job : f.done())
        EXPECT_FALSE(job->needsCompute);
    EXPECT_EQ(f.done().size(), 3u);
}

} // namespace ltasManagerTest
