// The spectrogram update worker with an instrumented chunk computation: request merging, waiting
// without passes while the GUI takes no frames, and stopping.

#include "views/FreqViewSpectrogramUpdateThread.h"
#include "views/FreqViewSpectrumUpdateThread.h"

#include "engine/signal/dsp/ShutdownDeadline.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QThread>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace UpdateThreadTestDetail {

class RecordingOwner final : public FreqViewSpectrogramUpdateThread::Owner
{
public:
    void spectrogramColumnsReady(const FrameRange&) override { ++spectrogram; }
    void eggHistoryColumnsReady(const FrameRange&) override { ++eggHistory; }
    std::atomic<int> spectrogram{0};
    std::atomic<int> eggHistory{0};
};

// Records the change level of every pass; the first pass can be held at a gate, and the GUI can
// be made to leave every frame untaken.
class InstrumentedThread final : public FreqViewSpectrogramUpdateThread
{
public:
    explicit InstrumentedThread(Owner* owner)
        : FreqViewSpectrogramUpdateThread(owner, nullptr)
    {
    }
    ~InstrumentedThread() override { stop(); }

    std::vector<FreqViewChangeLevel> levels() const
    {
        QMutexLocker lock(&guard);
        return seen;
    }
    int passes() const { return static_cast<int>(levels().size()); }

    QSemaphore entered;
    QSemaphore gate;
    std::atomic<bool> holdFirstPass{false};
    std::atomic<bool> guiTakesFrames{true};

protected:
    bool computeChunk() override
    {
        {
            QMutexLocker lock(&guard);
            seen.push_back(work.changeLevel);
        }
        if (holdFirstPass.exchange(false)) {
            entered.release();
            gate.acquire();
        }
        work.clearChanges();
        columnsReady(FrameRange(0, 1));
        return !guiTakesFrames;
    }

private:
    mutable QMutex guard;
    std::vector<FreqViewChangeLevel> seen;
};

FreqViewModelInput requestAt(FreqViewChangeLevel level)
{
    FreqViewModelInput in;
    in.clearChanges();
    in.invalidate(level);
    return in;
}

// Polls until the pass count stays put for a while; answers it.
int settledPasses(const InstrumentedThread& t)
{
    int last = -1;
    for (int i = 0; i < 400; ++i) {
        QThread::msleep(25);
        const int now = t.passes();
        if (now == last)
            return now;
        last = now;
    }
    return last;
}

} // namespace UpdateThreadTestDetail

using namespace UpdateThreadTestDetail;

TEST(SpectrogramUpdateThread, StopOnAThreadNeverStartedAnswersFalseAtOnce)
{
    RecordingOwner owner;
    InstrumentedThread t(&owner);
    EXPECT_FALSE(t.stop());
    EXPECT_EQ(t.passes(), 0);
}

TEST(SpectrogramUpdateThread, ABurstOfRequestsCostsOnePassAtTheStrongestLevel)
{
    RecordingOwner owner;
    InstrumentedThread t(&owner);
    t.holdFirstPass = true;
    t.request(requestAt(FreqViewChangeLevel::HoverMoved));
    t.entered.acquire();
    for (FreqViewChangeLevel level :
         {FreqViewChangeLevel::SelectionChanged, FreqViewChangeLevel::DisplayChanged, FreqViewChangeLevel::CursorMoved})
        t.request(requestAt(level));
    t.gate.release();
    EXPECT_EQ(settledPasses(t), 2);
    // A fresh worker's first pass recomputes everything (level 1); the burst then costs one pass.
    EXPECT_EQ(t.levels(), (std::vector<FreqViewChangeLevel>{FreqViewChangeLevel::GridChanged, FreqViewChangeLevel::DisplayChanged}));
    EXPECT_EQ(owner.spectrogram, 2);
    EXPECT_TRUE(t.stop());
}

TEST(SpectrogramUpdateThread, AFrameTheGuiHasNoRoomForWaitsWithoutPassesUntilRoomOrARequestComes)
{
    RecordingOwner owner;
    InstrumentedThread t(&owner);
    t.guiTakesFrames = false;
    t.request(requestAt(FreqViewChangeLevel::RangeChanged));
    EXPECT_EQ(settledPasses(t), 1) << "the worker polled while its frame waited";
    QThread::msleep(50);
    EXPECT_EQ(t.passes(), 1);

    // The GUI took the ready frame: one pass hands the waiting one on.
    t.readySlotFreed();
    EXPECT_EQ(settledPasses(t), 2);

    // Room made while nothing waits costs no pass; a request still does.
    t.guiTakesFrames = true;
    t.readySlotFreed();
    EXPECT_EQ(settledPasses(t), 3);
    t.readySlotFreed();
    QThread::msleep(50);
    EXPECT_EQ(t.passes(), 3);
    t.request(requestAt(FreqViewChangeLevel::SelectionChanged));
    EXPECT_EQ(settledPasses(t), 4);
    EXPECT_EQ(t.levels().back(), FreqViewChangeLevel::SelectionChanged);
    EXPECT_TRUE(t.stop());
}

namespace UpdateThreadTestDetail {

// Publishes into a real column store as the model's update would: each pass that has columns to
// compute fills the compute frame and hands it on when the ready slot is free.
class StoreThread final : public FreqViewSpectrogramUpdateThread
{
public:
    explicit StoreThread(Owner* owner)
        : FreqViewSpectrogramUpdateThread(owner, nullptr)
    {
    }
    ~StoreThread() override { stop(); }

    SpectrogramColumnStore store;
    std::atomic<int> passes{0};
    std::atomic<int> handedOn{0};
    // Columns still to compute; each request adds one frame's worth.
    std::atomic<int> toCompute{0};

protected:
    SpectrogramColumnStore* columnStore() override { return &store; }
    bool computeChunk() override
    {
        ++passes;
        if (toCompute.load() > 0) {
            SpectrogramFrame& f = store.computeFrame();
            if (!f.hasAnyData()) {
                f.hasData = true;
                --toCompute;
            }
        }
        bool handed = false;
        const bool waiting = store.publish(&handed);
        if (handed) {
            ++handedOn;
            columnsReady(FrameRange(0, 1));
        }
        return waiting;
    }
};

// Waits until the count reaches n (or two seconds pass); answers it.
int reached(const std::atomic<int>& count, int n)
{
    for (int i = 0; i < 400 && count.load() < n; ++i)
        QThread::msleep(5);
    return count.load();
}

} // namespace UpdateThreadTestDetail

TEST(SpectrogramUpdateThread, TakingTheReadyFrameHandsOnTheFrameThatWaitedWithoutAnotherRequest)
{
    RecordingOwner owner;
    StoreThread t(&owner);
    t.toCompute = 1;
    t.request(requestAt(FreqViewChangeLevel::RangeChanged));
    ASSERT_EQ(reached(t.handedOn, 1), 1);
    // A second frame is computed while the first still waits in the ready slot.
    t.toCompute = 1;
    t.request(requestAt(FreqViewChangeLevel::CursorMoved));
    for (int i = 0; i < 400 && t.toCompute.load() > 0; ++i)
        QThread::msleep(5);
    const int passes = t.passes.load();
    QThread::msleep(50);
    EXPECT_EQ(t.passes.load(), passes) << "the worker polled while its frame waited";
    EXPECT_EQ(t.handedOn.load(), 1);

    // The GUI shows the first frame: the store tells the worker, which hands the second on.
    SpectrogramFrame& shown = t.store.takeForDisplay();
    EXPECT_TRUE(shown.hasAnyData());
    EXPECT_EQ(reached(t.handedOn, 2), 2);
    EXPECT_EQ(owner.spectrogram.load(), 2);
    // The second frame is the ready one, next in line for display.
    EXPECT_TRUE(t.store.releaseDisplayed());
    EXPECT_TRUE(t.stop());
}

TEST(SpectrogramUpdateThread, RequestsAfterAStopStartTheWorkerAgain)
{
    RecordingOwner owner;
    InstrumentedThread t(&owner);
    for (int round = 1; round <= 20; ++round) {
        t.request(requestAt(FreqViewChangeLevel::RangeChanged));
        t.request(requestAt(FreqViewChangeLevel::CursorMoved));
        EXPECT_TRUE(t.stop());
        EXPECT_FALSE(t.isRunning());
    }
    // Whatever the stopped rounds left unconsumed is merged in; the new request is never lost.
    const int before = t.passes();
    t.request(requestAt(FreqViewChangeLevel::DisplayChanged));
    EXPECT_EQ(settledPasses(t), before + 1);
    EXPECT_LE(t.levels().back(), FreqViewChangeLevel::DisplayChanged);
}

// At the end of the program a worker that does not come back (a pass stuck) holds the stop only
// until the devices' shutdown deadline; any other stop, and the one when it is destroyed, waits
// for it to end.
TEST(SpectrogramUpdateThread, TheStopAtTheEndOfTheProgramEndsAtTheDeadlineOthersWaitForTheWorker)
{
    RecordingOwner owner;
    InstrumentedThread t(&owner);
    t.holdFirstPass = true;
    t.request(requestAt(FreqViewChangeLevel::GridChanged));
    t.entered.acquire();
    ShutdownDeadline::begin(100);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(t.stop(true));
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(t.isRunning());
    // The held pass goes on after a while; a plain stop waits for it, deadline or not.
    std::thread opener([&t] {
        QThread::msleep(400);
        t.gate.release();
    });
    clock.restart();
    EXPECT_TRUE(t.stop());
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_FALSE(t.isRunning());
    opener.join();
    ShutdownDeadline::end();
}

TEST(SpectrogramUpdateThread, EggHistoryWorkerTellsItsOwnListener)
{
    RecordingOwner owner;
    class InstrumentedEgg final : public EggHistoryUpdateThread
    {
    public:
        using EggHistoryUpdateThread::EggHistoryUpdateThread;
        ~InstrumentedEgg() override { stop(); }

    protected:
        bool computeChunk() override
        {
            columnsReady(FrameRange(0, 1));
            return false;
        }
    };
    InstrumentedEgg t(&owner, nullptr);
    t.request(requestAt(FreqViewChangeLevel::RangeChanged));
    for (int i = 0; i < 200 && owner.eggHistory == 0; ++i)
        QThread::msleep(5);
    EXPECT_TRUE(t.stop());
    EXPECT_EQ(owner.eggHistory, 1);
    EXPECT_EQ(owner.spectrogram, 0);
}

namespace UpdateThreadTestDetail {

class SpectrumOwner final : public FreqViewSpectrumUpdateThread::Owner
{
public:
    void spectrumReady() override { ++ready; }
    std::atomic<int> ready{0};
};

class InstrumentedSpectrumThread final : public FreqViewSpectrumUpdateThread
{
public:
    explicit InstrumentedSpectrumThread(Owner* owner)
        : FreqViewSpectrumUpdateThread(owner, nullptr)
    {
    }
    ~InstrumentedSpectrumThread() override { stop(); }

    std::vector<int> positions() const
    {
        QMutexLocker lock(&guard);
        return seen;
    }
    // Waits until n analyses have run (or a second has passed); answers the count.
    int waitForAnalyses(int n) const
    {
        for (int i = 0; i < 200 && static_cast<int>(positions().size()) < n; ++i)
            QThread::msleep(5);
        QThread::msleep(20);
        return static_cast<int>(positions().size());
    }

    std::atomic<bool> resultValid{true};
    std::atomic<bool> hasRows{true};
    // Whether an analysis publishes a new spectrum.
    std::atomic<bool> yieldsResult{true};
    std::atomic<int> period{0};

protected:
    int analysisPeriodMs() override { return period; }
    bool modelResultValid() override { return resultValid; }
    bool modelHasRows() override { return hasRows; }
    bool analyse(int position, int, bool) override
    {
        QMutexLocker lock(&guard);
        seen.push_back(position);
        workerThreadId = static_cast<int>(gettid());
        return yieldsResult;
    }

public:
    // The times the worker thread went to sleep so far (Linux: its voluntary context switches).
    long workerSleeps() const
    {
        int tid = 0;
        {
            QMutexLocker lock(&guard);
            tid = workerThreadId;
        }
        std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                return std::stol(line.substr(line.find(':') + 1));
        return -1;
    }

private:
    mutable QMutex guard;
    std::vector<int> seen;
    int workerThreadId = 0;
};

} // namespace UpdateThreadTestDetail

TEST(SpectrumUpdateThread, ARepeatedPositionIsIgnoredUnlessForcedOrTheResultIsUnusable)
{
    SpectrumOwner owner;
    InstrumentedSpectrumThread t(&owner);
    t.request(1000, 5000, false, false);
    EXPECT_EQ(t.waitForAnalyses(1), 1);
    t.request(1000, 5000, false, false);
    EXPECT_EQ(t.waitForAnalyses(2), 1);
    t.request(1000, 5000, false, true);
    EXPECT_EQ(t.waitForAnalyses(2), 2);
    t.resultValid = false;
    t.request(1000, 5000, false, false);
    EXPECT_EQ(t.waitForAnalyses(3), 3);
    t.resultValid = true;
    t.request(2000, 5000, false, false);
    EXPECT_EQ(t.waitForAnalyses(4), 4);
    EXPECT_EQ(t.positions().back(), 2000);
    EXPECT_EQ(owner.ready, 4);

    // Stopping forgets the position, so the same one is served again.
    EXPECT_TRUE(t.stop());
    EXPECT_FALSE(t.stop());
    t.request(2000, 5000, false, false);
    EXPECT_EQ(t.waitForAnalyses(5), 5);
}

TEST(SpectrumUpdateThread, WithoutRowsTheWorkerEndsAndTheNextRequestStartsItAgain)
{
    SpectrumOwner owner;
    InstrumentedSpectrumThread t(&owner);
    t.hasRows = false;
    t.request(100, 5000, true, false);
    EXPECT_EQ(t.waitForAnalyses(1), 0);
    EXPECT_TRUE(t.wait(2000));
    EXPECT_FALSE(t.stop());

    t.hasRows = true;
    t.request(200, 5000, true, false);
    EXPECT_EQ(t.waitForAnalyses(1), 1);
    EXPECT_EQ(t.positions().front(), 200);
}

TEST(SpectrumUpdateThread, OnlyAnAnalysisThatPublishedASpectrumIsAnnounced)
{
    SpectrumOwner owner;
    InstrumentedSpectrumThread t(&owner);
    t.yieldsResult = false;
    t.request(100, 5000, true, true);
    EXPECT_EQ(t.waitForAnalyses(1), 1);
    t.request(200, 5000, true, true);
    EXPECT_EQ(t.waitForAnalyses(2), 2);
    EXPECT_EQ(owner.ready, 0) << "the GUI was woken for a spectrum that did not change";
    t.yieldsResult = true;
    t.request(300, 5000, true, true);
    EXPECT_EQ(t.waitForAnalyses(3), 3);
    EXPECT_EQ(owner.ready, 1);
}

TEST(SpectrumUpdateThread, RequestsWithinAPeriodMergeIntoTheNewestAndStopDoesNotWaitForThePeriod)
{
    SpectrumOwner owner;
    InstrumentedSpectrumThread t(&owner);
    t.period = 600;
    t.request(100, 5000, true, true);
    ASSERT_EQ(t.waitForAnalyses(1), 1);
    // A tick's worth of requests each, as playback sends them: the period is far from over.
    for (const int position : {200, 300, 400, 500})
        t.request(position, 5000, true, true);
    EXPECT_EQ(t.waitForAnalyses(3), 2);
    EXPECT_EQ(t.positions(), (std::vector<int>{100, 500}));
    EXPECT_EQ(owner.ready, 2);

    // The requests of a period wait for its end without waking the worker for each of them.
    t.period = 800;
    t.request(600, 5000, true, true);
    ASSERT_EQ(t.waitForAnalyses(3), 3);
    const long sleeps = t.workerSleeps();
    ASSERT_GE(sleeps, 0);
    for (int position = 601; position <= 640; ++position) {
        t.request(position, 5000, true, true);
        QThread::msleep(5);
    }
    EXPECT_LE(t.workerSleeps() - sleeps, 3) << "the worker was woken for requests within its period";
    EXPECT_EQ(t.waitForAnalyses(4), 4);
    EXPECT_EQ(t.positions().back(), 640);

    // A stop in the middle of a period ends the worker; the next request is served at once.
    t.period = 1000000;
    t.request(600, 5000, true, true);
    EXPECT_TRUE(t.stop());
    EXPECT_TRUE(t.wait(1000));
    t.period = 0;
    t.request(700, 5000, true, true);
    EXPECT_EQ(t.waitForAnalyses(5), 5);
    EXPECT_EQ(t.positions(), (std::vector<int>{100, 500, 600, 640, 700}));
}
