#pragma once
// Worker that keeps a window's spectrogram (or EGG-history) columns current: the GUI thread merges
// each request into the pending one and wakes it; the worker computes chunk by chunk on its own
// copy and tells its owner on the worker thread when columns are ready. It sleeps between requests;
// a computed frame the GUI has not yet made room for waits until the GUI takes the ready one.

#include "engine/signal/dsp/FrameRange.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/SpectrogramColumnStore.h"
#include "options/LinLogConverter.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <QThread>

class FreqViewModelSpectrogram;

class FreqViewSpectrogramUpdateThread : public QThread, public ReadySlotListener
{
public:
    class Owner
    {
    public:
        // Worker thread: may only emit queued signals.
        virtual void spectrogramColumnsReady(const FrameRange& samples) = 0;
        virtual void eggHistoryColumnsReady(const FrameRange& samples) = 0;

    protected:
        ~Owner() = default;
    };

    FreqViewSpectrogramUpdateThread(Owner* owner, FreqViewModelSpectrogram* model, QObject* parent = nullptr);
    ~FreqViewSpectrogramUpdateThread() override;

    // GUI thread: merges input into the pending request and wakes or starts the worker.
    void request(const FreqViewModelInput& input);
    // False at once when the worker is not running; else waits for it to end. A chunk under way
    // ends after its current column.
    // At the end of the program (atExit) the wait ends at the devices' shutdown deadline: false,
    // with the worker left running (it is waited for again when it is destroyed).
    bool stop(bool atExit = false);
    // Whether a stop cut a chunk short since the last call: its columns are computed again on
    // the next request, which the owner must make.
    bool takeInterrupted() { return interrupted.exchange(false); }
    // The window's frequency scale, copied into the next request of level 0 (may be null).
    void setFrequencyConverter(const LinLogConverter* converter);

    // Any thread (the GUI's, from the store, when it takes the ready frame): a frame that waits
    // for the ready slot is handed on now. Takes only the worker's own mutex.
    void readySlotFreed() override;

protected:
    void run() override;
    virtual void columnsReady(const FrameRange& samples);
    // One chunk of columns for work; true while the computed frame still waits for the GUI.
    virtual bool computeChunk();
    // The store the worker publishes into (null: none), which tells it when the GUI made room.
    virtual SpectrogramColumnStore* columnStore();

    FreqViewModelInput work;
    LinLogConverter workConverter;
    // Whether workConverter came from a window's frequency scale (the EGG thread has none).
    bool workHasConverter = false;
    Owner* owner;

private:
    // Taken as the worker's very last step and after each QThread::wait: it orders the worker's
    // last steps (outside its mutex) before what the waiting thread does next, in a way thread
    // checkers see, which QThread::wait is not.
    void handOverEnd() { std::lock_guard<std::mutex> g(endHandOver); }
    std::mutex endHandOver;
    std::mutex mutex;
    std::condition_variable wakeUp;
    bool pending = false;
    bool stopRequested = false;
    // Under mutex: the GUI took the ready frame since the worker's last pass began.
    bool slotFreed = false;
    // Under mutex: the worker sleeps with a frame waiting for the ready slot (only then does a
    // freed slot wake it).
    bool waitsForSlot = false;
    // Under mutex: the worker has been started and has not yet decided to end.
    bool active = false;
    FreqViewModelInput pendingRequest;
    const LinLogConverter* sourceConverter = nullptr;
    LinLogConverter requestConverter;
    FreqViewModelSpectrogram* model;
    std::atomic<bool> interrupted{false};
    // Worker thread: the range last told to the owner, so that a pass that hands nothing on and
    // moves nothing stays silent.
    FrameRange toldRange{-1, -1};
};

// The same worker over the EGG-history model.
class EggHistoryUpdateThread : public FreqViewSpectrogramUpdateThread
{
public:
    using FreqViewSpectrogramUpdateThread::FreqViewSpectrogramUpdateThread;

protected:
    void columnsReady(const FrameRange& samples) override;
};
