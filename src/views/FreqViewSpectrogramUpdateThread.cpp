#include "views/FreqViewSpectrogramUpdateThread.h"

#include "Engine/viewmodel/FreqViewModelSpectrogram.h"

#include <QMutexLocker>

FreqViewSpectrogramUpdateThread::FreqViewSpectrogramUpdateThread(Owner* owner_, FreqViewModelSpectrogram* model_,
                                                                 QObject* parent)
    : QThread(parent)
    , owner(owner_)
    , model(model_)
{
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
    if (input.changeLevel <= 0 && sourceConverter)
        requestConverter = *sourceConverter;
    if (active) {
        pending = true;
        wakeUp.notify_one();
        return;
    }
    // The worker has decided to end (or never ran); it no longer touches the mutex, so waiting
    // for its last steps here is short and loses no request.
    QThread::wait();
    stopRequested = false;
    pending = false;
    active = true;
    start(QThread::NormalPriority);
}

bool FreqViewSpectrogramUpdateThread::stop()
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
    const bool ended = QThread::wait();
    if (model)
        model->requestAbort(false);
    return ended;
}

void FreqViewSpectrogramUpdateThread::run()
{
    int retries = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex);
            if (stopRequested) {
                active = false;
                return;
            }
            work.mergeFrom(pendingRequest);
            if (pendingRequest.changeLevel <= 0) {
                workConverter = requestConverter;
                workHasConverter = sourceConverter != nullptr;
            }
            pendingRequest.clearChanges();
        }
        bool more = computeChunk();
        std::unique_lock lock(mutex);
        if (retries > kMaxRetries)
            more = false;
        if (more || pending || stopRequested) {
            ++retries;
            pending = false;
            lock.unlock();
            QThread::msleep(1);
        } else {
            wakeUp.wait(lock, [this] { return pending || stopRequested; });
            retries = 0;
            pending = false;
        }
    }
}

bool FreqViewSpectrogramUpdateThread::computeChunk()
{
    {
        QMutexLocker lock(&model->mutex());
        // Without a window scale (the EGG history) the store keeps the scale of its geometry.
        if (work.changeLevel < 1 && workHasConverter)
            model->columnStore().setScale(workConverter);
        if (!model->update(work, true))
            interrupted = true;
    }
    work.clearChanges();
    const bool more = model->columnStore().publish();
    columnsReady(FrameRange(work.hopSize * work.shownColumns.start, work.hopSize * work.shownColumns.end));
    return more;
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
