#pragma once
// Worker that computes the short-term spectrum at one position into the spectrum model. A request
// for the position already shown is dropped unless forced or the model holds no valid result.
// Spectra are computed at most at the analyser's update rate: requests that arrive within a
// period of the last analysis merge, and the newest is served when the period ends.

#include <condition_variable>
#include <mutex>
#include <QThread>

#include <cstdint>

class FreqViewModelSpectrum;

class FreqViewSpectrumUpdateThread : public QThread
{
public:
    class Owner
    {
    public:
        // Worker thread: may only emit queued signals.
        virtual void spectrumReady() = 0;

    protected:
        ~Owner() = default;
    };

    FreqViewSpectrumUpdateThread(Owner* owner, FreqViewModelSpectrum* model, QObject* parent = nullptr);
    ~FreqViewSpectrumUpdateThread() override;

    // GUI thread. fromCursor asks for the average over the stretch ending at position.
    void request(int position, int limit, bool fromCursor, bool force);
    // False at once when the worker is not running; the next request is served at any position.
    // At the end of the program (atExit) the wait ends at the devices' shutdown deadline: false,
    // with the worker left running (it is waited for again when it is destroyed).
    bool stop(bool atExit = false);

protected:
    void run() override;
    // GUI thread: the model's front buffer holds a usable spectrum.
    virtual bool modelResultValid();
    // The spectrum pane has been given rows to map to.
    virtual bool modelHasRows();
    // Brings the model to the position; true when it published a new spectrum (only then is the
    // owner told).
    virtual bool analyse(int position, int limit, bool fromCursor);
    // The least time between the starts of two analyses, in milliseconds (0: none).
    virtual int analysisPeriodMs();

    Owner* owner;

private:
    std::mutex mutex;
    std::condition_variable wakeUp;
    bool pending = false;
    bool stopRequested = false;
    bool active = false;
    std::int32_t position = -1;
    std::int32_t limit = 0;
    bool fromCursor = false;
    FreqViewModelSpectrum* model;
};
