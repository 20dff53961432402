// The spectrogram update worker with an instrumented chunk computation: request merging, retries
// while the GUI takes no frames, and stopping.

#include "views/FreqViewSpectrogramUpdateThread.h"
#include "views/FreqViewSpectrumUpdateThread.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <chrono>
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

    std::vector<int> levels() const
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
    std::vector<int> seen;
};

FreqViewModelInput requestAt(int level)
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
    t.request(requestAt(6));
    t.entered.acquire();
    for (int level : {4, 2, 5})
        t.request(requestAt(level));
    t.gate.release();
    EXPECT_EQ(settledPasses(t), 2);
    // A fresh worker's first pass recomputes everything (level 1); the burst then costs one pass.
    EXPECT_EQ(t.levels(), (std::vector<int>{1, 2}));
    EXPECT_EQ(owner.spectrogram, 2);
    EXPECT_TRUE(t.stop());
}

TEST(SpectrogramUpdateThread, RetriesWhileTheGuiTakesNoFramesThenParksUntilTheNextRequest)
{
    RecordingOwner owner;
    InstrumentedThread t(&owner);
    t.guiTakesFrames = false;
    t.request(requestAt(3));
    const int parked = settledPasses(t);
    EXPECT_EQ(parked, FreqViewSpectrogramUpdateThread::kMaxRetries + 2);
    QThread::msleep(50);
    EXPECT_EQ(t.passes(), parked);

    t.guiTakesFrames = true;
    t.request(requestAt(4));
    EXPECT_EQ(settledPasses(t), parked + 1);
    EXPECT_EQ(t.levels().back(), 4);
    EXPECT_TRUE(t.stop());
}

TEST(SpectrogramUpdateThread, RequestsAfterAStopStartTheWorkerAgain)
{
    RecordingOwner owner;
    InstrumentedThread t(&owner);
    for (int round = 1; round <= 20; ++round) {
        t.request(requestAt(3));
        t.request(requestAt(5));
        EXPECT_TRUE(t.stop());
        EXPECT_FALSE(t.isRunning());
    }
    // Whatever the stopped rounds left unconsumed is merged in; the new request is never lost.
    const int before = t.passes();
    t.request(requestAt(2));
    EXPECT_EQ(settledPasses(t), before + 1);
    EXPECT_LE(t.levels().back(), 2);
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
    t.request(requestAt(3));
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

protected:
    bool modelResultValid() override { return resultValid; }
    bool modelHasRows() override { return hasRows; }
    void analyse(int position, int, bool) override
    {
        QMutexLocker lock(&guard);
        seen.push_back(position);
    }

private:
    mutable QMutex guard;
    std::vector<int> seen;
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
