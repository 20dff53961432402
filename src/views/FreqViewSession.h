#pragma once
// What the frequency panes, their renderer and their painters need of the document they show:
// its models, frequency scales, sliders, pitch track and the few engine services they call. The
// document session implements it; tests give a small fake. GUI thread only.

#include "Engine/dsp/FrameRange.h"

#include <vector>

class FreqViewModelInput;
class FreqViewModelSpectrogram;
class FreqViewModelSpectrum;
class LinLogConverter;
class PitchCache;
class SliderData;
class TimeRulerEventManager;
struct PitchSliceMapping;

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

private:
    PitchCache* cache_;
};

class FreqViewSession
{
public:
    virtual ~FreqViewSession() = default;

    // Frequency scale 0 (spectrogram) or 1 (spectrum).
    virtual LinLogConverter& linLogConverter(int index) = 0;
    virtual FreqViewModelInput& inputModel() = 0;
    virtual FreqViewModelSpectrogram* spectrogramModel() = 0;
    virtual FreqViewModelSpectrum* spectrumModel() = 0;
    virtual SliderData* sliderData() = 0;
    virtual PitchTrackSource* pitchTrack() = 0;
    virtual TimeRulerEventManager* eventManager() { return nullptr; }

    // The time-range model: marked frames, sound length, playback position.
    virtual FrameRange selection() const = 0;
    virtual int soundLength() const = 0;
    virtual double secondsPerFrame() const = 0;
    virtual int playbackFrame() const { return -1; }
    virtual bool playbackCursorHidden() const { return false; }
    // The range the long-term average was requested for (empty: none).
    virtual FrameRange ltasRange() const { return {}; }

    // Panes of this document share their cursors.
    virtual bool linkedViews() const { return true; }
    virtual void addCursorListener(FrequencyCursorListener* listener) { (void)listener; }
    virtual void removeCursorListener(FrequencyCursorListener* listener) { (void)listener; }
    // Every cursor listener but the sender (a null sender reaches every one).
    virtual void notifyCursorListeners(FrequencyCursorListener* sender, int flags, double frequency, int pixel,
                                       double intensity)
    {
        (void)sender, (void)flags, (void)frequency, (void)pixel, (void)intensity;
    }
    virtual int viewNumber() const { return 0; }
    // The engine brings every view up to date.
    virtual void updateAllViews() {}
    // The status bar re-reads its source.
    virtual void refreshStatus() {}
    // The engine adopts a zoomed frequency scale and commits it to every document.
    virtual void commitFrequencyRange(int converterIndex, const LinLogConverter& converter)
    {
        (void)converterIndex, (void)converter;
    }
    // The engine zooms time about a position (seconds) under a pixel.
    virtual void zoomTimeAtPosition(int delta, int pixel, double seconds, bool control)
    {
        (void)delta, (void)pixel, (void)seconds, (void)control;
    }
};
