/*
 * Stands in for the application and the update hubs, and drives the engine from a test without a
 * running event loop. A new window becomes a session on the engine, and the end of playback is
 * posted to the fake's context, so it reaches the engine when events are processed, for instance
 * inside tickUntil. Hubs made by the installed factory add to one process-wide set of counters.
 * EngineFixture and EngineRig install that factory before they create their engine.
 */
#include "EngineFakes.h"

#include "foundation/CrossThreadCall.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <thread>

namespace EngineFakes {

void FakeMainApp::newFileWindow()
{
    ++newWindows;
    engine->createFileSession(true, nullptr, nullptr);
}

void FakeMainApp::notifyPlayerThreadEnded(int exitCode)
{
    FakeMainApp* self = this;
    CrossThreadCall::post(&context, [self, exitCode] {
        // Recorded before the engine is told, so the code is already in endCodes while the engine
        // handles the event.
        self->endCodes.push_back(exitCode);
        self->engine->onPlaybackEvent(exitCode);
    });
}

namespace {

// Keeps just the recording flag per hub; its counts go to the shared counters, where both ways of
// stopping the threads add to stopThreads.
class CountingHub : public ViewUpdateHub
{
public:
    bool updateViews() override
    {
        ++hubCounters().updates;
        return false;
    }
    void stopUpdateThreads() override { ++hubCounters().stopThreads; }
    void stopUpdateThreadsAtExit() override { ++hubCounters().stopThreads; }
    void setRecording(bool on) override { recording = on; }
    bool isRecording() const override { return recording; }
    void setFrequencyConverter(const LinLogConverter*) override {}
    void setEggModels(FreqViewModelInput*, FreqViewModelSpectrogram*) override {}
    void setShortTermModel(ShortTermWaveViewModel2*) override {}
    void enableSpectrum(bool) override {}
    void waveSummaryGrown() override { ++hubCounters().summaryGrowths; }
    void addFreqViewRangeListener(FreqViewRangeListener*) override {}
    void removeFreqViewRangeListener(FreqViewRangeListener*) override {}
    void addPlaybackCursorListener(PlaybackCursorListener*) override {}
    void removePlaybackCursorListener(PlaybackCursorListener*) override {}
    void addSpectrumUpdateUIListener(SpectrumUpdateUIListener*) override {}
    void removeSpectrumUpdateUIListener(SpectrumUpdateUIListener*) override {}

private:
    bool recording = false;
};

std::unique_ptr<ViewUpdateHub> makeCountingHub(FileSession*, FreqViewModelInput*, FreqViewModelSpectrogram*,
                                               FreqViewModelSpectrum*)
{
    return std::make_unique<CountingHub>();
}

} // namespace

// Created on first use and not reset here, so counts run on from test to test: compare with a
// value taken beforehand.
HubCounters& hubCounters()
{
    static HubCounters counters;
    return counters;
}

void installCountingHubs()
{
    setViewUpdateHubFactory(&makeCountingHub);
}

bool tickUntil(AppEngine& engine, const std::function<bool()>& condition, int timeoutMs, double rateHz)
{
    QElapsedTimer clock;
    clock.start();
    const auto period = std::chrono::microseconds(static_cast<long long>(1e6 / rateHz));
    // Deadlines advance by a fixed period (16666 microseconds at 60 Hz) instead of sleeping that
    // long after the work, so the time a tick takes does not lower the rate. After a slow tick the
    // sleep returns at once until the schedule is caught up.
    auto next = std::chrono::steady_clock::now();
    while (clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents();
        if (condition())
            return true;
        engine.tick();
        next += period;
        std::this_thread::sleep_until(next);
    }
    // One last look after the time is up: something that came true during the final sleep still
    // counts, and a timeout of 0 still tests the condition once.
    QCoreApplication::processEvents();
    return condition();
}

void tickFor(AppEngine& engine, int ms, double rateHz)
{
    // The condition is never met, so the loop runs for its full time and the result means nothing.
    tickUntil(engine, [] { return false; }, ms, rateHz);
}

} // namespace EngineFakes
