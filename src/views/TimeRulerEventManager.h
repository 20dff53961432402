#pragma once
// The per-window hub that brings every analysis view of one document up to date: it owns the
// spectrogram, spectrum and EGG-history update threads, keeps the view listener lists, and on each
// engine tick turns the window's change level into background requests and listener calls.
// Lists, updateViews and the spectrum hand-over run on the GUI thread; the column callbacks run on
// the worker threads and only walk the lists.

#include "foundation/ListenerList.h"
#include "engine/signal/dsp/FrameRange.h"
#include "engine/control/facade/UpdateLevels.h"
#include "views/FreqViewSpectrogramUpdateThread.h"
#include "views/FreqViewSpectrumUpdateThread.h"

#include <QObject>

#include <memory>
#include <mutex>
#include <vector>

class FreqViewModelInput;
class FreqViewModelSpectrogram;
class FreqViewModelSpectrum;
class ShortTermWaveViewModel2;
class LinLogConverter;
class ToneDispatcher;
class TimeRulerEventManager;
class SelectionLTASRequest;
class TimeRangeModel;
class WaveViewModelOutput;

class PlaybackCursorListener
{
public:
    virtual ~PlaybackCursorListener() = default;
    virtual void playbackCursorChanged() = 0;
};

class FreqViewRangeListener
{
public:
    virtual ~FreqViewRangeListener() = default;
    virtual void freqViewRangeChanged(const FrameRange& samples, double startSeconds, double endSeconds) = 0;
    // The selection changed from previous to current: only what draws it needs painting again.
    virtual void freqViewSelectionChanged(const FrameRange& previous, const FrameRange& current) = 0;
    virtual void freqViewPositionChanged(double seconds, int sample) = 0;
    virtual void ltasReady() = 0;
};

class FreqViewRangeThreadListener
{
public:
    virtual ~FreqViewRangeThreadListener() = default;
    // Called on the spectrogram thread.
    virtual void spectrogramRangeComputed(const FrameRange& samples) = 0;
};

class SpectrumUpdateUIListener
{
public:
    virtual ~SpectrumUpdateUIListener() = default;
    virtual void spectrumUpdated() = 0;
};

class TimeRulerListener
{
public:
    virtual ~TimeRulerListener() = default;
    virtual void timeRulerChanged() = 0;
    virtual void timeRulerAdjusted() = 0;
    virtual void timeRulerPositionChanged(double seconds) = 0;
};

class WaveViewRangeListener
{
public:
    virtual ~WaveViewRangeListener() = default;
    virtual void waveViewRangeChanged(double startSeconds, double endSeconds) = 0;
    virtual void waveViewRangeAdjusted() = 0;
    virtual void waveViewPositionChanged(double seconds, int sample) = 0;
};

class EggHistoryListener
{
public:
    virtual ~EggHistoryListener() = default;
    // Called on the EGG-history thread.
    virtual void eggHistoryRangeComputed(const FrameRange& samples) = 0;
};

// Carries spectra computed on the spectrum thread to the GUI thread.
class SpectrumUpdateManager : public QObject
{
    Q_OBJECT
public:
    explicit SpectrumUpdateManager(FreqViewModelSpectrum* model);
    FreqViewModelSpectrum* spectrumModel;
    ListenerList<SpectrumUpdateUIListener> spectrumUpdateUIListeners;

signals:
    void updatedSpectrum();
};

// "Show current note": the note of each new spectrum's pitch becomes the one tone of the tone
// dispatcher's note channel, where the keyboards show it; a spectrum without pitch clears it.
class PitchUpdater final : public SpectrumUpdateUIListener
{
public:
    static constexpr int Channel = 2;
    explicit PitchUpdater(TimeRulerEventManager& manager) : manager(manager) {}
    // GUI thread, after the spectrum model took its newest result.
    void spectrumUpdated() override;

private:
    TimeRulerEventManager& manager;
};

class TimeRulerEventManager : public FreqViewSpectrogramUpdateThread::Owner, public FreqViewSpectrumUpdateThread::Owner
{
public:
    // What the hub asks of the window's session and the engine.
    class Environment
    {
    public:
        virtual ~Environment() = default;
        // The engine's busy counter is above zero.
        virtual bool engineBusy() const = 0;
        // The time-range model's cursor sample.
        virtual int cursorSample() const = 0;
        // The time ruler wave model's cursor sample.
        virtual int rulerCursorSample() const = 0;
        virtual double secondsPerSample() const = 0;
        // Display options "snapMode", "trackPitchNoteDispatch" and "enableHoverSpectrum".
        virtual int snapMode() const = 0;
        virtual bool trackPitchNoteDispatch() const = 0;
        virtual bool enableHoverSpectrum() const = 0;
        // Nobody can see the window's views (the main window is minimised or unmapped).
        virtual bool viewsHidden() const = 0;
    };

    // The window's time records that the per-tick update keeps in step with the frequency views'
    // shown range. None is owned; a missing one is skipped.
    struct TimeRecords
    {
        // The overview: the whole recording (or its zoomed part), the cursor and the selection.
        TimeRangeModel* timeRange = nullptr;
        // The time ruler's frame/pixel record and its wave model, which follow the overview.
        TimeRangeModel* rulerRange = nullptr;
        WaveViewModelOutput* rulerWave = nullptr;
        // The waveform strips' record and model output, which follow the frequency views.
        TimeRangeModel* waveRange = nullptr;
        WaveViewModelOutput* waveOutput = nullptr;
    };

    // With an environment (a window's session) the hub also sends the current note (PitchUpdater).
    TimeRulerEventManager(Environment* environment, FreqViewModelInput* input, FreqViewModelSpectrogram* spectrogramModel,
                          FreqViewModelSpectrum* spectrumModel);
    virtual ~TimeRulerEventManager();
    TimeRulerEventManager(const TimeRulerEventManager&) = delete;
    TimeRulerEventManager& operator=(const TimeRulerEventManager&) = delete;

    void setFrequencyConverter(const LinLogConverter* converter);
    // The EGG history's input and model (both null when it is switched off). A thread over an
    // earlier model is stopped and deleted first; a new one is made when a listener is there.
    void setEggModels(FreqViewModelInput* eggInput, FreqViewModelSpectrogram* eggModel);
    void setShortTermModel(ShortTermWaveViewModel2* model) { shortTermModel = model; }
    // GUI thread; the owner of the records clears them (an empty set) before they go.
    void setTimeRecords(const TimeRecords& records) { timeRecords = records; }
    const TimeRecords& records() const { return timeRecords; }
    // The window's request of its selection's long-term average while the views follow it (null:
    // they do not); not owned. Stronger updates hand it the selection.
    void setLtasRequester(SelectionLTASRequest* requester) { ltasRequester = requester; }
    SelectionLTASRequest* ltasRequest() const { return ltasRequester; }

    void addPlaybackCursorListener(PlaybackCursorListener* l);
    void removePlaybackCursorListener(PlaybackCursorListener* l);
    void addFreqViewRangeListener(FreqViewRangeListener* l);
    void removeFreqViewRangeListener(FreqViewRangeListener* l);
    void addFreqViewRangeThreadListener(FreqViewRangeThreadListener* l);
    void removeFreqViewRangeThreadListener(FreqViewRangeThreadListener* l);
    void addSpectrumUpdateUIListener(SpectrumUpdateUIListener* l);
    void removeSpectrumUpdateUIListener(SpectrumUpdateUIListener* l);
    void addTimeRulerListener(TimeRulerListener* l);
    void removeTimeRulerListener(TimeRulerListener* l);
    void addWaveViewRangeListener(WaveViewRangeListener* l);
    void removeWaveViewRangeListener(WaveViewRangeListener* l);
    void addEggHistoryListener(EggHistoryListener* l);
    void removeEggHistoryListener(EggHistoryListener* l);

    // atExit: within the devices' shutdown deadline (see the update threads' stop).
    bool stopUpdateThreads(bool atExit = false);
    // The per-tick update; answers false.
    bool updateViews(bool forceSync);
    // With "Show current note" switched off, the note it left lit on the keyboards goes out.
    void releaseShownNote();
    void notifyFreqViewRange(const FrameRange& samples);
    // The time ruler's range box moved or its markers changed: the overview is committed, the
    // ruler follows it and the time-ruler listeners hear of it (a strong change below level 2,
    // else a weaker one).
    void updateTimeRuler(TimeChangeLevel level);
    // The waveform summary grew while it is built in the background: both waveform models
    // recompute every shown column and their views redraw.
    void waveSummaryGrown();

    // Worker-thread callbacks.
    void spectrogramColumnsReady(const FrameRange& samples) override;
    void eggHistoryColumnsReady(const FrameRange& samples) override;
    void spectrumReady() override;

    bool hasEggThread() const { return eggThread != nullptr; }
    // The engine's tone dispatcher, which hears the current note (null: nobody does); not owned.
    void setToneDispatcher(ToneDispatcher* dispatcher) { toneDispatcher = dispatcher; }
    SpectrumUpdateManager& spectrumManager() { return spectrumUpdateManager; }

    bool updatesEnabled = false;
    bool spectrogramViewPresent = false;
    bool spectrumViewPresent = false;
    bool spectrumEnabled = false;
    bool eggHistoryWanted = false;
    bool recording = false;
    // A take has just ended; the next range change may leave the EGG history's span alone.
    bool takeEnded = false;

protected:
    // A spectrum (and, during playback, the spectrogram of the shown range) skipped while the
    // views were hidden.
    bool spectrumOwed = false;
    bool spectrogramOwed = false;
    // The requests the per-tick update hands to the threads.
    virtual void requestSpectrum(int position, int limit, bool fromCursor, bool force);
    virtual void requestSpectrogram(const FreqViewModelInput& request);
    virtual void requestEggHistory(const FreqViewModelInput& request);

private:
    friend class PitchUpdater;
    bool spectrumNeeded() const;
    // Whether the spectrum is wanted now: not while nobody sees it (its current note is only
    // shown, on the keyboards and the staff). A skipped spectrum is owed and asked for once the
    // views are seen again.
    bool spectrumWantedNow();
    void updateEggThread();
    // The time ruler's wave model follows the overview range, cursor and selection.
    void followTimeRuler();
    // The waveform strips take the frequency views' shown range (level: the input's change).
    void alignWaveViews(const FrameRange& shown, FreqViewChangeLevel level);
    // The overview takes the ruler's mapping; the time-ruler listeners hear of a change.
    void notifyTimeRuler();
    // The frequency-view listeners hear of a selection other than the one they last heard of.
    void announceSelection();

    Environment* environment;
    FreqViewModelInput* input;
    FreqViewModelSpectrum* spectrumModel;
    ListenerList<PlaybackCursorListener> playbackCursorListeners;
    ListenerList<FreqViewRangeListener> freqViewRangeListeners;
    // The two lists the worker threads walk: a pane that goes removes itself under this lock, so
    // no worker calls it once it has left, even while the threads keep running.
    std::mutex threadListenersMutex;
    ListenerList<FreqViewRangeThreadListener> freqViewRangeThreadListeners;
    SpectrumUpdateManager spectrumUpdateManager;
    ListenerList<EggHistoryListener> eggHistoryListeners;
    ListenerList<WaveViewRangeListener> waveViewRangeListeners;
    ListenerList<TimeRulerListener> timeRulerListeners;
    FreqViewSpectrogramUpdateThread spectrogramThread;
    FreqViewSpectrumUpdateThread spectrumThread;
    ShortTermWaveViewModel2* shortTermModel = nullptr;
    SelectionLTASRequest* ltasRequester = nullptr;
    FreqViewModelInput* eggInput = nullptr;
    FreqViewModelSpectrogram* eggModel = nullptr;
    std::unique_ptr<EggHistoryUpdateThread> eggThread;
    TimeRecords timeRecords;
    ToneDispatcher* toneDispatcher = nullptr;
    int lastDispatchedNote = 0;
    std::unique_ptr<PitchUpdater> pitchUpdater;
    // The selection the frequency-view listeners last heard of.
    FrameRange announcedSelection;
};
