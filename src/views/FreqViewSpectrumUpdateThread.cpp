#include "views/FreqViewSpectrumUpdateThread.h"

#include "Engine/viewmodel/FreqViewModelSpectrum.h"

#include <QMutexLocker>

FreqViewSpectrumUpdateThread::FreqViewSpectrumUpdateThread(Owner* owner_, FreqViewModelSpectrum* model_,
                                                           QObject* parent)
    : QThread(parent)
    , owner(owner_)
    , model(model_)
{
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

void FreqViewSpectrumUpdateThread::analyse(int at, int upTo, bool cursor)
{
    model->analyseAt(at, upTo, cursor);
    if (model->frameCache.isResultReady())
        model->publish();
}

void FreqViewSpectrumUpdateThread::request(int position_, int limit_, bool fromCursor_, bool force)
{
    const bool valid = force || modelResultValid();
    QMutexLocker lock(&mutex);
    if (position_ == position && valid && !force)
        return;
    position = position_;
    limit = limit_;
    fromCursor = fromCursor_;
    if (active) {
        pending = true;
        wakeUp.wakeOne();
        return;
    }
    // An ending worker no longer touches the mutex, so this wait is short.
    QThread::wait();
    stopRequested = false;
    pending = false;
    active = true;
    start(QThread::NormalPriority);
}

bool FreqViewSpectrumUpdateThread::stop()
{
    bool result = false;
    bool running = false;
    {
        QMutexLocker lock(&mutex);
        running = active || isRunning();
        if (running) {
            stopRequested = true;
            wakeUp.wakeOne();
        }
    }
    if (running)
        result = QThread::wait();
    QMutexLocker lock(&mutex);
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
            QMutexLocker lock(&mutex);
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
            QMutexLocker lock(&mutex);
            active = false;
            return;
        }
        analyse(at, upTo, cursor);
        if (owner)
            owner->spectrumReady();
        QMutexLocker lock(&mutex);
        if (!pending && !stopRequested)
            wakeUp.wait(&mutex);
        pending = false;
    }
}
