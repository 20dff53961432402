#include "views/FreqViewSpectrumUpdateThread.h"

#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "views/UpdateThreadWait.h"

#include <QMutexLocker>
#include <QString>

#include <algorithm>
#include <chrono>

FreqViewSpectrumUpdateThread::FreqViewSpectrumUpdateThread(Owner* owner_, FreqViewModelSpectrum* model_,
                                                           QObject* parent)
    : QThread(parent)
    , owner(owner_)
    , model(model_)
{
    // The thread's name in per-thread figures.
    setObjectName(QStringLiteral("qd-spectrum"));
}

FreqViewSpectrumUpdateThread::~FreqViewSpectrumUpdateThread()
{
    stop();
}

bool FreqViewSpectrumUpdateThread::modelResultValid()
{
    if (!model)
        return false;
    const SpectrumResult* front = model->frontBuffer();
    return !front->spectrum.empty() && front->minimum != front->maximum && !front->sampleRange.isEmpty();
}

bool FreqViewSpectrumUpdateThread::modelHasRows()
{
    return model && model->binMap.rows > 0;
}

bool FreqViewSpectrumUpdateThread::analyse(int at, int upTo, bool cursor)
{
    model->analyseAt(at, upTo, cursor);
    // An average whose slices did not change leaves no result: nothing new to show.
    if (!model->frameCache.isResultReady())
        return false;
    model->publish();
    return true;
}

int FreqViewSpectrumUpdateThread::analysisPeriodMs()
{
    // The spectrum pane shows no more spectra a second than the analyser's update rate, so those
    // computed in between (one for every tick of playback) were never seen. A request waits no
    // longer than kLongestWaitMs, whatever the rate.
    constexpr int kLongestWaitMs = 100;
    return model ? std::min(model->updatePeriodMs(), kLongestWaitMs) : 0;
}

void FreqViewSpectrumUpdateThread::request(int position_, int limit_, bool fromCursor_, bool force)
{
    const bool valid = force || modelResultValid();
    std::unique_lock lock(mutex);
    if (position_ == position && valid && !force)
        return;
    position = position_;
    limit = limit_;
    fromCursor = fromCursor_;
    if (active) {
        // A worker that has a request already takes this one with it: it is busy, or waits out
        // the analysis period, which a wake-up would only interrupt to no avail.
        const bool wake = !pending;
        pending = true;
        // Woken with the mutex free: a worker woken while it is held would only wait for it.
        lock.unlock();
        if (wake)
            wakeUp.notify_one();
        return;
    }
    // An ending worker no longer touches the mutex, so this wait is short.
    QThread::wait();
    stopRequested = false;
    pending = false;
    active = true;
    start(QThread::NormalPriority);
}

bool FreqViewSpectrumUpdateThread::stop(bool atExit)
{
    bool result = false;
    bool running = false;
    {
        std::unique_lock lock(mutex);
        running = active || isRunning();
        if (running) {
            stopRequested = true;
            wakeUp.notify_one();
        }
    }
    if (running) {
        result = waitForUpdateThread(*this, atExit, "spectrum");
        if (!result)
            return false;
    }
    std::unique_lock lock(mutex);
    position = -1;
    return result;
}

void FreqViewSpectrumUpdateThread::run()
{
    for (;;) {
        int at = 0;
        int upTo = 0;
        bool cursor = false;
        {
            std::unique_lock lock(mutex);
            if (stopRequested) {
                active = false;
                return;
            }
            at = position;
            upTo = limit;
            cursor = fromCursor;
        }
        // Without rows the pane has no geometry yet: end, and let the next request start again.
        if (!modelHasRows()) {
            std::unique_lock lock(mutex);
            active = false;
            return;
        }
        const auto started = std::chrono::steady_clock::now();
        if (analyse(at, upTo, cursor) && owner)
            owner->spectrumReady();
        std::unique_lock lock(mutex);
        if (!pending && !stopRequested)
            wakeUp.wait(lock, [this] { return pending || stopRequested; });
        if (stopRequested)
            continue;
        // Requests arriving until the period ends merge into the newest. (The model's lock is not
        // taken under this one.)
        lock.unlock();
        const int period = analysisPeriodMs();
        lock.lock();
        if (period > 0)
            wakeUp.wait_until(lock, started + std::chrono::milliseconds(period), [this] { return stopRequested; });
        pending = false;
    }
}
