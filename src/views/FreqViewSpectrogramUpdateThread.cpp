#include "views/FreqViewSpectrogramUpdateThread.h"

#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/viewmodel/FreqViewModelSpectrogram.h"
#include "views/UpdateThreadWait.h"

#include <QMutexLocker>
#include <QString>

FreqViewSpectrogramUpdateThread::FreqViewSpectrogramUpdateThread(Owner* owner_, FreqViewModelSpectrogram* model_,
                                                                 QObject* parent)
    : QThread(parent)
    , owner(owner_)
    , model(model_)
{
    // The thread's name in per-thread figures.
    setObjectName(QStringLiteral("qd-spectrogram"));
}

FreqViewSpectrogramUpdateThread::~FreqViewSpectrogramUpdateThread()
{
    stop();
}

void FreqViewSpectrogramUpdateThread::setFrequencyConverter(const LinLogConverter* converter)
{
    std::unique_lock lock(mutex);
    sourceConverter = converter;
}

void FreqViewSpectrogramUpdateThread::request(const FreqViewModelInput& input)
{
    std::unique_lock lock(mutex);
    pendingRequest.mergeFrom(input);
    if (input.changeLevel <= FreqViewChangeLevel::ScaleChanged && sourceConverter)
        requestConverter = *sourceConverter;
    if (active) {
        // A worker that has a request already is busy and takes this one with it.
        const bool wake = !pending;
        pending = true;
        // Woken with the mutex free: a worker woken while it is held would only wait for it.
        lock.unlock();
        if (wake)
            wakeUp.notify_one();
        return;
    }
    // The worker has decided to end (or never ran); it no longer touches the mutex, so waiting
    // for its last steps here is short and loses no request.
    QThread::wait();
    handOverEnd();
    stopRequested = false;
    pending = false;
    active = true;
    start(QThread::NormalPriority);
}

bool FreqViewSpectrogramUpdateThread::stop(bool atExit)
{
    {
        std::unique_lock lock(mutex);
        if (!active && !isRunning())
            return false;
        stopRequested = true;
        wakeUp.notify_one();
    }
    // A chunk under way ends after its current column instead of computing the rest.
    if (model)
        model->requestAbort(true);
    // One still busy at the deadline keeps its abort request.
    if (!waitForUpdateThread(*this, atExit, "spectrogram"))
        return false;
    const bool ended = true;
    handOverEnd();
    if (model)
        model->requestAbort(false);
    return ended;
}

void FreqViewSpectrogramUpdateThread::readySlotFreed()
{
    bool wake = false;
    {
        std::unique_lock lock(mutex);
        slotFreed = true;
        wake = waitsForSlot;
    }
    if (wake)
        wakeUp.notify_one();
}

void FreqViewSpectrogramUpdateThread::run()
{
    // Only while it runs: a stopped worker is never called from the store.
    SpectrogramColumnStore* store = columnStore();
    if (store)
        store->setReadySlotListener(this);
    toldRange = FrameRange(-1, -1);
    for (;;) {
        {
            std::unique_lock lock(mutex);
            if (stopRequested) {
                active = false;
                break;
            }
            work.mergeFrom(pendingRequest);
            if (pendingRequest.changeLevel <= FreqViewChangeLevel::ScaleChanged) {
                workConverter = requestConverter;
                workHasConverter = sourceConverter != nullptr;
            }
            pendingRequest.clearChanges();
            slotFreed = false;
        }
        const bool waiting = computeChunk();
        std::unique_lock lock(mutex);
        // Asleep until there is something to do: a request, a stop, or room for the waiting frame.
        waitsForSlot = waiting;
        wakeUp.wait(lock, [this, waiting] { return pending || stopRequested || (waiting && slotFreed); });
        waitsForSlot = false;
        pending = false;
    }
    if (store)
        store->clearReadySlotListener(this);
    handOverEnd();
}

SpectrogramColumnStore* FreqViewSpectrogramUpdateThread::columnStore()
{
    return model ? &model->columnStore() : nullptr;
}

bool FreqViewSpectrogramUpdateThread::computeChunk()
{
    // Below this level the views' geometry or analysis changed: they hear of it even without columns.
    constexpr FreqViewChangeLevel kStrongChange = FreqViewChangeLevel::RangeChanged;
    const bool strong = work.changeLevel < kStrongChange;
    {
        QMutexLocker lock(&model->mutex());
        // Without a window scale (the EGG history) the store keeps the scale of its geometry.
        if (work.changeLevel < FreqViewChangeLevel::GridChanged && workHasConverter)
            model->columnStore().setScale(workConverter);
        if (!model->update(work, true))
            interrupted = true;
    }
    work.clearChanges();
    bool handedOn = false;
    const bool waiting = model->columnStore().publish(&handedOn);
    const FrameRange shown(work.hopSize * work.shownColumns.start, work.hopSize * work.shownColumns.end);
    // The owner hears of new columns, a moved range and a strong change; a pass with none of them
    // wakes nobody.
    if (handedOn || strong || shown != toldRange) {
        toldRange = shown;
        columnsReady(shown);
    }
    return waiting;
}

void FreqViewSpectrogramUpdateThread::columnsReady(const FrameRange& samples)
{
    if (owner)
        owner->spectrogramColumnsReady(samples);
}

void EggHistoryUpdateThread::columnsReady(const FrameRange& samples)
{
    if (owner)
        owner->eggHistoryColumnsReady(samples);
}
