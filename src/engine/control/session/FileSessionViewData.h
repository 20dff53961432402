// Everything that belongs to one document window of a file: its analysis input and models, the
// time-range model, the window's listener lists, layout and identity. GUI thread only.
#pragma once

#include "foundation/ListenerList.h"
#include "engine/signal/analysis/FrequencyAnalyzer.h"
#include "engine/signal/analysis/PitchAnalysisChain.h"
#include "engine/signal/dsp/BinToRowMap.h"
#include "engine/control/facade/UICursorListener.h"
#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "engine/audio-io/midi/ToneDispatcher.h"
#include "engine/control/session/ViewUpdateHub.h"
#include "engine/control/viewmodel/FreqViewMarker.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/FreqViewModelSpectrogram.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "options/FilterOverlay.h"
#include "options/LinLogConverter.h"

#include <QRect>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class EggHistoryAnalyzer;
class Animation;
class FileSession;
class FormantEstimator;
class LTASJobQueue;
class LTASRequestSession;
class MainView;
class SelectionLTASRequest;
class ShortTermWaveViewModel2;
class SpectralPeakFinder;

// A source of the engine's tone dispatcher (the session attaches it): the piano and the MIDI
// input can set the window's sliders.
class FileSessionViewData : public MidiInputSource
{
public:
    explicit FileSessionViewData(FileSession* session);
    ~FileSessionViewData() override;
    FileSessionViewData(const FileSessionViewData&) = delete;
    FileSessionViewData& operator=(const FileSessionViewData&) = delete;

    // Listener lists: each listener once, in order of registration.
    void addViewRangeListener(UICursorListener2* listener);
    void removeViewRangeListener(UICursorListener2* listener);
    void addCursorListener(UICursorListener* listener);
    void removeCursorListener(UICursorListener* listener);
    // kind 0, 1, 2: vibrato rate, vibrato extent, EGG cycle; every listener except sender.
    void notifyViewRangeListeners(UICursorListener2* sender, int kind, double value);
    void notifyCursorListeners(UICursorListener* sender, int frame, double value, int a, int b);
    const ListenerList<UICursorListener2>& viewRangeListeners() const { return rangeListeners; }
    const ListenerList<UICursorListener>& uiCursorListeners() const { return cursorListeners; }

    void tonesChanged(ToneSelectionOwner* owner, int channel, int change) override;
    // A key of the piano or a MIDI note sets the current window's active slider ("Piano sets
    // active slider"); the tones of a window that is not current set the single slider of this
    // one ("remoteControlSingleSlider").
    void onTonesChanged(int channel, bool fromOwner);

    // Makes the window's update hub (through the registered factory).
    void createUpdateHub();
    // The window's request of its selection's long-term average, made on first use over the
    // worker; null without a worker and none made before.
    SelectionLTASRequest* ltasRequester(LTASJobQueue* worker);
    // Links the request to the update hub so that view updates follow the selection, or unlinks
    // it and withdraws its job.
    void linkLtasRequest(bool follow, LTASJobQueue* worker);

    FileSession* session = nullptr;
    MainView* mainView = nullptr;
    std::array<LinLogConverter, 2> frequencyScales;
    bool inactive = false;
    FreqViewModelInput analysisInput;
    FreqViewModelSpectrogram spectrogramModel;
    FreqViewModelSpectrum spectrumModel;
    // The spectrum pane's frequency-to-row tables for spectra at other sampling rates (by rate in
    // whole Hz), made from the spectrum model's height, bins and scale; emptied whenever those
    // change (pane geometry, frequency scale).
    std::map<int, BinToRowMap> drawTables;
    // The analysers of the spectrogram columns and of the short-term spectrum; set up for the
    // rate and the analysis settings by initializeAnalyzer.
    std::unique_ptr<FrequencyAnalyzer> spectrogramAnalyzer = std::make_unique<FrequencyAnalyzer>();
    FrequencyAnalyzer spectrumAnalyzer;
    // The pitch read-out of the cursor spectrum, analysed at the cursor itself; used on the
    // spectrum update thread, set up by initializeAnalyzer while that thread is stopped.
    PitchAnalysisChain pitchChain;
    // The spectrogram's peak search while the display type shows spectrogram peaks.
    std::unique_ptr<SpectralPeakFinder> peakFinder;
    // The model of the short-term waveform panes and the EGG history, while the layout shows one.
    std::unique_ptr<ShortTermWaveViewModel2> shortTermModel;
    // The EGG history's input and column model while the layout shows the EGG history, and its
    // analyser, made on first use. Declared before the update hub, whose EGG thread works on them
    // and goes first.
    std::unique_ptr<FreqViewModelInput> eggInput;
    std::unique_ptr<FreqViewModelSpectrogram> eggSpectrogramModel;
    std::unique_ptr<EggHistoryAnalyzer> eggAnalyzer;
    // The time ruler's box over the frequency views' range; the time-range model points at it.
    TimeRulerMarkers::FreqViewMarker rangeBox{&analysisInput};
    TimeRangeModel timeRange{&analysisInput};
    std::unique_ptr<ViewUpdateHub> updateHub;
    // The glide of the visible range (made by the session, which knows the engine).
    std::unique_ptr<Animation> animation;
    // The request of the selection's long-term average (may be none) and the window as it sees
    // it; both go before the hub, which may point at the request.
    std::unique_ptr<LTASRequestSession> ltasRequestSession;
    std::unique_ptr<SelectionLTASRequest> ltasRequest;
    // The window's formant estimation (the resonance curve of the spectrum pane).
    std::unique_ptr<FormantEstimator> formantEstimator;
    // The overlay geometry of the spectrogram pane (0) and of the spectrum pane (1): where the
    // frequency bands' buttons and strength scale lie across the pane. Laid out with the panes
    // and kept for the extent, orientation and button size it was made for.
    struct StaffLayout
    {
        FilterControlLayout layout;
        int size = -1;
        bool vertical = true;
        int unit = 0;
    };
    std::array<StaffLayout, 2> staffLayouts;
    int windowSerialNumber = 0;
    int windowIndex = 0;
    QRect layoutRect;
    bool layoutFlag = true;
    bool layoutFlagB = true;
    int layoutValue = 0;
    std::array<double, 2> statusbarValues{-1.0, -1.0};
    std::array<QString, 5> statusbarTexts;
    // Whether the window's time ruler shows the recording mark.
    bool recordingMark = false;

    // The next serial number (process-wide, never reused).
    static int nextSerialNumber();

private:
    ListenerList<UICursorListener> cursorListeners;
    ListenerList<UICursorListener2> rangeListeners;
};
