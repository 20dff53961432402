#pragma once
// What the frequency panes, their renderer and their painters need of the document they show:
// its models, frequency scales, sliders, pitch track and the few engine services they call. The
// document session implements it; tests give a small fake. GUI thread only.

#include "engine/signal/dsp/FrameRange.h"
#include "render/RulerLists.h"

#include <cstdint>
#include <vector>

class BinToRowMap;
class QObject;
class FileMarkerData;
class FileSessionViewData;
class FrameNumberFormatter;
class FormantEstimator;
class FreqViewModelInput;
struct FilterControlLayout;
class FreqViewModelSpectrogram;
class FreqViewModelSpectrum;
class LinLogConverter;
class PitchCache;
class SliderData;
class TimeRulerEventManager;
struct PitchSliceMapping;
struct SpectrumResult;

namespace Options {
class FilterParam;
}


// The cursor of another pane of the same document moved (flags: bit 0 clears the frequency
// cursor, bit 1 the time cursor, bit 2 carries a frequency, bit 3 a pixel, bit 4 an intensity).
class FrequencyCursorListener
{
public:
    virtual ~FrequencyCursorListener() = default;
    virtual void cursorChanged(int flags, double frequency, int pixel, double intensity) = 0;
};

// The pitch track as the painters draw it: one value per pitch slice.
class PitchTrackSource
{
public:
    virtual ~PitchTrackSource() = default;
    // The slices of a frame range, and how they map to device coordinates.
    virtual void sliceMapping(const FrameRange& frames, int frameStep, PitchSliceMapping& mapping) = 0;
    virtual const std::vector<float>& pitchValues() const = 0;
    virtual const std::vector<float>& meanPitchValues() const = 0;
    // The step from the previous slice in cents.
    virtual const std::vector<float>& continuityValues() const = 0;
    // The vibrato cycles as sorted slice positions; null when there are none.
    virtual const std::vector<double>* vibratoCycles() const { return nullptr; }
    // The frames of the vibrato cycle last looked up at the hover position (empty: none).
    virtual FrameRange currentCycleFrames() const { return {}; }
    // The length of the pitch analysis window in frames (0: unknown).
    virtual int windowLength() const { return 0; }
};

// The pitch cache of a recording seen as a track.
class PitchCacheTrack final : public PitchTrackSource
{
public:
    explicit PitchCacheTrack(PitchCache* cache) : cache_(cache) {}
    void sliceMapping(const FrameRange& frames, int frameStep, PitchSliceMapping& mapping) override;
    const std::vector<float>& pitchValues() const override;
    const std::vector<float>& meanPitchValues() const override;
    const std::vector<float>& continuityValues() const override;
    const std::vector<double>* vibratoCycles() const override;
    FrameRange currentCycleFrames() const override;
    int windowLength() const override;

private:
    PitchCache* cache_;
};

// One long-term average spectrum as the engine keeps it.
struct AverageSpectrum
{
    bool pending = false;  // still being computed
    bool global = false;   // shown in the views of every document
    int viewNumber = -1;   // the session view it was asked for
    uint32_t colour = 0;   // red in the low byte
    SpectrumResult* result = nullptr;  // its front buffer
    const BinToRowMap* map = nullptr;  // its bins along the spectrum pane's frequency axis
};

class AverageSpectrumVisitor
{
public:
    virtual void averageSpectrum(AverageSpectrum& average) = 0;

protected:
    ~AverageSpectrumVisitor() = default;
};

class FreqViewSession
{
public:
    virtual ~FreqViewSession() = default;

    // Frequency scale 0 (spectrogram) or 1 (spectrum).
    virtual LinLogConverter& linLogConverter(int index) = 0;
    // The band controls' layout across pane 0 (spectrogram) or 1 (spectrum), kept by the session
    // for the extent, orientation and button size asked for (unit 0: the sliders' handle size).
    virtual const FilterControlLayout& overlayGeometry(int index, int size, bool vertical, int unit) = 0;
    virtual FreqViewModelInput& inputModel() = 0;
    virtual FreqViewModelSpectrogram* spectrogramModel() = 0;
    virtual FreqViewModelSpectrum* spectrumModel() = 0;
    virtual SliderData* sliderData() = 0;
    virtual PitchTrackSource* pitchTrack() = 0;
    // The window's update hub; null where there is none. Not owned.
    virtual TimeRulerEventManager* eventManager() = 0;

    // The time-range model: marked frames, sound length, playback position.
    virtual FrameRange selection() const = 0;
    virtual int soundLength() const = 0;
    virtual double secondsPerFrame() const = 0;
    // The play position of the recording (the cursor while playing); -1 for none.
    virtual int playbackFrame() const = 0;
    // The time-range model hides the playback line (while recording).
    virtual bool playbackCursorHidden() const = 0;
    // The range the long-term average was requested for (empty: none).
    virtual FrameRange ltasRange() const = 0;
    // Hands every long-term average of the engine to the visitor, in the result list's order,
    // holding the list's mutex for the whole walk. The visitor decides which to draw.
    virtual void visitAverageSpectra(AverageSpectrumVisitor& visitor) = 0;
    // The window's view data (its spectrum model and analyser), for the display modes' peak
    // snapping; null where there is no session behind the view.
    virtual FileSessionViewData* viewData() = 0;
    // The resonance model of the tone generator (its curve: a level in dB per bin width).
    virtual FormantEstimator* formantEstimator() = 0;
    // The frequency rulers of this document (the engine's when they are shared).
    virtual render::RulerLists* frequencyRulers() = 0;
    // The formant filters of the tone generator's current resonance node; null without an engine.
    virtual const std::vector<Options::FilterParam>* resonanceFilters();
    // The document's view controller remembers the pane a slider-line context menu was opened on.
    virtual void setContextPane(QObject* pane) = 0;
    // The document's markers (null when it has none).
    virtual FileMarkerData* fileMarkers() const = 0;
    // The statistics panel analyses vibrato (its vibrato read-out is active).
    virtual bool vibratoReadoutActive() const = 0;

    // Panes of this document share their cursors.
    virtual bool linkedViews() const = 0;
    virtual void addCursorListener(FrequencyCursorListener* listener) = 0;
    virtual void removeCursorListener(FrequencyCursorListener* listener) = 0;
    // Every cursor listener but the sender (a null sender reaches every one).
    virtual void notifyCursorListeners(FrequencyCursorListener* sender, int flags, double frequency, int pixel,
                                       double intensity) = 0;
    virtual int viewNumber() const = 0;
    // The engine brings every view up to date.
    virtual void updateAllViews() = 0;
    // How this document writes times (null: plain seconds).
    virtual const FrameNumberFormatter* timeFormat() const = 0;
    // The engine adopts a zoomed frequency scale (0 spectrogram, 1 spectrum) and commits it to
    // every document.
    virtual void commitFrequencyRange(int converterIndex, const LinLogConverter& converter) = 0;
    // The engine zooms time about a position (seconds) under a pixel of the time axis; with
    // control the time ruler's range, else the frequency views' hop.
    virtual void zoomTimeAtPosition(int delta, int pixel, double seconds, bool control) = 0;
};
