#pragma once
// A document for the frequency panes made in code: a sine recording read through the real
// spectrogram model and frequency analyser, the window's models, two frequency scales, sliders
// and a pitch track whose values the test sets.

#include "engine/signal/analysis/FrequencyAnalyzer.h"
#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/store/database/FileMarker.h"
#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "engine/signal/pitch/PitchCache.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/FreqViewModelSpectrogram.h"
#include "options/FilterOverlay.h"
#include "options/LinLogConverter.h"
#include "options/ResonanceNode.h"
#include "options/SliderData.h"
#include "render/DocumentHost.h"
#include "views/FreqViewSession.h"

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace freqViewTest {

// Mono samples held in memory, at a rate.
class SampleSource : public WaveViewModelDataSource
{
public:
    SampleSource(int rate, int frames) : rate_(rate), samples_(size_t(frames)) {}
    int frameCount() override { return int(samples_.size()); }
    int sampleRate() override { return rate_; }
    void readFrames(float* buffer, int start, int count, bool, bool) override
    {
        for (int i = 0; i < count; ++i) {
            const int k = start + i;
            buffer[i] = k >= 0 && k < int(samples_.size()) ? samples_[size_t(k)] : 0.0f;
        }
    }

protected:
    int rate_;
    std::vector<float> samples_;
};

class SineSource : public SampleSource
{
public:
    SineSource(double frequency, int rate, int frames) : SampleSource(rate, frames)
    {
        for (int i = 0; i < frames; ++i)
            samples_[size_t(i)] = float(0.5 * std::sin(2 * std::numbers::pi * frequency * i / rate));
    }
};

class FakeTrack : public PitchTrackSource
{
public:
    void sliceMapping(const FrameRange& frames, int, PitchSliceMapping& m) override
    {
        m.frameRange = frames;
        m.firstSlice = 0;
        m.endSlice = int(pitch.size());
        m.sliceStep = step;
        const double span = double(pitch.size());
        m.toDevice = {span, span / 2.0, span != 0.0 ? 2.0 / span : 0.0, span / 2.0, 0.0};
    }
    const std::vector<float>& pitchValues() const override { return pitch; }
    const std::vector<float>& meanPitchValues() const override { return mean; }
    const std::vector<float>& continuityValues() const override { return continuity; }
    const std::vector<double>* vibratoCycles() const override { return &cycles; }
    FrameRange currentCycleFrames() const override { return currentCycle; }
    int windowLength() const override { return window; }

    std::vector<double> cycles;
    FrameRange currentCycle;
    int window = 0;
    std::vector<float> pitch;
    std::vector<float> mean;
    std::vector<float> continuity;
    int step = 1;
};

struct CursorNote
{
    int flags;
    double frequency;
    int pixel;
};

class FakeSession : public FreqViewSession
{
public:
    LinLogConverter& linLogConverter(int index) override { return converters[index & 1]; }
    // Laid out as the session lays it out, for what is asked.
    const FilterControlLayout& overlayGeometry(int index, int size, bool vertical, int unit) override
    {
        FilterControlLayout& layout = overlays[static_cast<size_t>(index & 1)];
        layoutFilterControls(layout, size, vertical, unit);
        return layout;
    }
    std::array<FilterControlLayout, 2> overlays;
    FreqViewModelInput& inputModel() override { return input; }
    FreqViewModelSpectrogram* spectrogramModel() override { return &spectrogram; }
    FreqViewModelSpectrum* spectrumModel() override { return &spectrum; }
    SliderData* sliderData() override { return &sliders; }
    PitchTrackSource* pitchTrack() override { return &track; }
    FrameRange selection() const override { return selected; }
    int soundLength() const override { return length; }
    double secondsPerFrame() const override { return 1.0 / rate; }
    void notifyCursorListeners(FrequencyCursorListener*, int flags, double frequency, int pixel, double) override
    {
        notes.push_back({flags, frequency, pixel});
    }
    void commitFrequencyRange(int index, const LinLogConverter& c) override
    {
        committedIndex = index;
        committed = c;
    }
    void zoomTimeAtPosition(int delta, int pixel, double seconds, bool) override
    {
        timeZooms.push_back({delta, pixel, seconds});
    }
    FrameRange ltasRange() const override { return ltas; }
    void visitAverageSpectra(AverageSpectrumVisitor& visitor) override
    {
        for (AverageSpectrum& a : averages)
            visitor.averageSpectrum(a);
    }
    FormantEstimator* formantEstimator() override { return estimator; }
    render::RulerLists* frequencyRulers() override { return &rulers; }
    const std::vector<Options::FilterParam>* resonanceFilters() override { return &resonances; }
    bool vibratoReadoutActive() const override { return vibratoActive; }
    FileMarkerData* fileMarkers() const override { return markers; }
    const FrameNumberFormatter* timeFormat() const override { return format; }
    void setContextPane(QObject* pane) override { contextPane = pane; }
    int viewNumber() const override { return view; }
    // No update hub and no view data behind this session: the panes draw what they are given.
    TimeRulerEventManager* eventManager() override { return nullptr; }
    FileSessionViewData* viewData() override { return nullptr; }
    int playbackFrame() const override { return playback; }
    bool playbackCursorHidden() const override { return recording; }
    bool linkedViews() const override { return true; }
    // The cursor lists of a document: every pane but the sender hears a cursor change.
    void addCursorListener(FrequencyCursorListener* l) override { cursorListeners.push_back(l); }
    void removeCursorListener(FrequencyCursorListener* l) override { std::erase(cursorListeners, l); }
    void updateAllViews() override { ++viewUpdates; }

    struct TimeZoom
    {
        int delta;
        int pixel;
        double seconds;
    };

    LinLogConverter converters[2];
    FreqViewModelInput input;
    FreqViewModelSpectrogram spectrogram;
    FreqViewModelSpectrum spectrum;
    SliderData sliders;
    FakeTrack track;
    FrameRange selected;
    int length = 0;
    int rate = 48000;
    std::vector<CursorNote> notes;
    int committedIndex = -1;
    LinLogConverter committed;
    std::vector<TimeZoom> timeZooms;
    FrameRange ltas;
    std::vector<AverageSpectrum> averages;
    FormantEstimator* estimator = nullptr;
    render::RulerLists rulers;
    std::vector<Options::FilterParam> resonances;
    bool vibratoActive = false;
    int view = 0;
    FileMarkerData* markers = nullptr;
    const FrameNumberFormatter* format = nullptr;
    QObject* contextPane = nullptr;
    int playback = -1;
    bool recording = false;
    std::vector<FrequencyCursorListener*> cursorListeners;
    int viewUpdates = 0;
};

// A linear frequency scale of 0 .. top Hz over extent pixels, flipped as the layout gives a
// pane whose frequency runs up.
inline LinLogConverter linearScale(double top, int extent, bool vertical = true)
{
    LinLogConverter c;
    c.setScaleMode(0, false);
    c.setViewExtent(extent);
    c.setRange(0.0, top, false);
    c.setFlipped(vertical);
    return c;
}

} // namespace freqViewTest
