// The per-window update hub as the session sees it. The hub itself (update threads, listener
// lists, spectrum hand-over) lives in the views library, above the engine; the views library
// registers a factory at start-up, and without one a window runs with a hub that does nothing
// (tests, tools without views).
#pragma once

#include "engine/signal/dsp/FrameRange.h"

#include <memory>

class FileSession;
class FreqViewRangeListener;
class PlaybackCursorListener;
class SpectrumUpdateUIListener;
class FreqViewModelInput;
class FreqViewModelSpectrogram;
class FreqViewModelSpectrum;
class LinLogConverter;
class SelectionLTASRequest;
class ShortTermWaveViewModel2;

class ViewUpdateHub
{
public:
    virtual ~ViewUpdateHub() = default;
    // GUI thread. Commits pending changes and updates the views; answers whether more work is
    // pending.
    virtual bool updateViews() = 0;
    // GUI thread; waits for the window's worker threads to go idle.
    virtual void stopUpdateThreads() = 0;
    // The same at the end of the program, within the audio devices' shutdown deadline: a thread
    // still busy then is left running (it is waited for again when the window goes).
    virtual void stopUpdateThreadsAtExit() = 0;
    virtual void setRecording(bool recording) = 0;
    virtual bool isRecording() const = 0;
    virtual void setFrequencyConverter(const LinLogConverter* converter) = 0;
    virtual void setEggModels(FreqViewModelInput* eggInput, FreqViewModelSpectrogram* eggModel) = 0;
    virtual void setShortTermModel(ShortTermWaveViewModel2* model) = 0;
    virtual void enableSpectrum(bool enable) = 0;
    // GUI thread. Links the window's request of its selection's long-term average (null: unlinks
    // it); while linked, stronger view updates hand it the selection. Not owned.
    virtual void setLtasRequest(SelectionLTASRequest* request) { (void)request; }
    // GUI thread. Set once the window's models have their rate and pane geometry; until then
    // updateViews does nothing.
    virtual void setUpdatesEnabled(bool enabled) { (void)enabled; }
    // GUI thread. The waveform summary grew or was completed (built in the background): the
    // waveform models recompute what they show and their views redraw.
    virtual void waveSummaryGrown() = 0;
    virtual void addFreqViewRangeListener(FreqViewRangeListener* listener) = 0;
    virtual void removeFreqViewRangeListener(FreqViewRangeListener* listener) = 0;
    // GUI thread. Told whenever an update moved the window's cursor (a click, playback); not owned.
    virtual void addPlaybackCursorListener(PlaybackCursorListener* listener) = 0;
    virtual void removePlaybackCursorListener(PlaybackCursorListener* listener) = 0;
    // GUI thread. Told after every new spectrum of the window's spectrum thread, once the front
    // buffer holds it; not owned.
    virtual void addSpectrumUpdateUIListener(SpectrumUpdateUIListener* listener) = 0;
    virtual void removeSpectrumUpdateUIListener(SpectrumUpdateUIListener* listener) = 0;
};

// Makes the hub of a new window. Registered once by the views library; GUI thread.
using ViewUpdateHubFactory = std::unique_ptr<ViewUpdateHub> (*)(FileSession* session, FreqViewModelInput* input,
                                                                 FreqViewModelSpectrogram* spectrogram,
                                                                 FreqViewModelSpectrum* spectrum);
void setViewUpdateHubFactory(ViewUpdateHubFactory factory);
std::unique_ptr<ViewUpdateHub> createViewUpdateHub(FileSession* session, FreqViewModelInput* input,
                                                   FreqViewModelSpectrogram* spectrogram,
                                                   FreqViewModelSpectrum* spectrum);
