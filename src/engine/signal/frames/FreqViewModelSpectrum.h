#pragma once
// The short-term spectrum of one document window (or, inside a long-term-average job, the average
// of a stretch) with three result buffers handed from the computing thread to the GUI without
// copying: the worker fills the back buffer and publishes it, the GUI takes the newest published
// one as its front buffer.
//
// Threads: the computing thread calls analyseAt / analyseRange and publish; the GUI thread
// acquireFrontBuffer, the map operations on the front buffer, setScale, setGeometry, setSources,
// clear and init. bufferMutex guards only the three indices and newData; analyseAt, setSources,
// clear and the second-cache part of init run under the analyser's mutex.
//
// Memory: three buffers of a few curves of binCount (at most half the analyser's transform, 2^19)
// floats each, plus the two frame caches' own buffers.

#include "engine/signal/dsp/BinToRowMap.h"
#include "engine/signal/dsp/FrameRange.h"
#include "engine/signal/frames/FrameAnalysisCache.h"
#include "kit/AlignedAllocator.h"
#include "options/LinLogConverter.h"

#include <QMutex>

#include <atomic>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class FrequencyAnalyzer;
class PitchDataSource;
class WaveViewModelDataSource;
struct FFTPointsBase;

// The session's smoothing kernel of displayed spectra: taps and two work vectors.
struct SpectrumSmoothingKernel
{
    std::vector<float> taps;
    std::vector<float> scratch;
    std::vector<float> output;
};

struct SpectrumResult
{
    FrameRange sampleRange;
    FloatVector spectrum;
    FloatVector secondSpectrum;
    FloatVector display;
    std::vector<float> mappedSpectrum;
    std::vector<float> mappedSecond;
    std::vector<float> mappedDisplay;
    float minimum = 0.0f;
    float maximum = 0.0f;
    std::int32_t minimumIndex = 0;
    std::int32_t maximumIndex = 0;
    bool mapped = false;
    bool mapKind = true;
    double pitch = 0.0;
    float peak = 0.0f;

    // GUI thread, on the front buffer: the curves reduced to the map's display points.
    void mapSpectrum(const BinToRowMap& map);
    bool mapSecond(const BinToRowMap& map);
    bool mapDisplay(const BinToRowMap& map);
    // Whether the two would be drawn alike: the same curves, extremes, pitch and peak.
    bool drawsLike(const SpectrumResult& other) const;
    // (frequency, level) of the harmonics of pitch whose level reaches threshold (0: all).
    bool harmonicLevels(const FFTPointsBase& geometry, std::vector<std::pair<float, float>>& out,
                        float threshold) const;
};

// The pane geometry the spectrum is mapped to.
struct SpectrumGeometry
{
    bool changed = true;
    std::int32_t paneExtent = 0;
    std::int32_t rows = 0;
    std::int32_t binCount = 0;
    double sampleRate = 0.0;
    LinLogConverter scale;
    std::int32_t fixedCount = 0;
    std::int32_t peakCount = 0;
};

class FreqViewModelSpectrum
{
public:
    FreqViewModelSpectrum();
    FreqViewModelSpectrum(const FreqViewModelSpectrum&) = delete;
    FreqViewModelSpectrum& operator=(const FreqViewModelSpectrum&) = delete;

    void init(WaveViewModelDataSource* source, FrequencyAnalyzer* analyzer, PitchDataSource* pitchSource,
              bool normalize, double duration, int sliceRate, SpectrumSmoothingKernel* kernel);
    void setSources(WaveViewModelDataSource* primary, WaveViewModelDataSource* second);
    // GUI thread: the model keeps its own copy of the joins (taken under the analyser's mutex)
    // for its frame caches; a change empties the running averages.
    void setBoundaries(const SegmentBoundaries& joins);
    void clear();
    void analyseAt(int position, int limit, bool fromCursor);
    // Milliseconds between two spectra at the analyser's update rate (spectra per second); 0
    // before init.
    int updatePeriodMs();
    // Milliseconds between two spectra at that many spectra a second; 0 for none.
    static int periodMs(double spectraPerSecond);
    void analyseRange(const FrameRange& range, int limit);
    void publish();
    SpectrumResult* acquireFrontBuffer();
    SpectrumResult* frontBuffer() { return &buffers[frontIndex]; }
    std::pair<double, double> frontTimeRange();
    void setScale(const LinLogConverter& converter);
    void setGeometry(const SpectrumGeometry& geometry);

    // The formant path's shape at percent p between the bases a and b.
    static double formantPathShape(double percent, double& out, double* low, double lowBase, double highBase);

    std::int32_t averagingLength = 0;
    SegmentBoundaries boundaries;
    FrameAnalysisCache frameCache;
    std::unique_ptr<FrameAnalysisCache> secondCache;
    BinToRowMap binMap;
    SpectrumSmoothingKernel* smoothingKernel = nullptr;
    QMutex bufferMutex;
    // The analyser's lock, which guards the caches; none before init.
    QMutex* analysisMutex();
    SpectrumResult buffers[3];
    bool newData = false;
    std::int32_t backIndex = 0;
    std::int32_t spareIndex = 1;
    std::int32_t frontIndex = 2;
    // Counts the front buffers that draw differently from the one before them (and clearings): a
    // view that has drawn one count's spectrum needs no new picture until the count moves on. A
    // steady input (silence while recording) keeps it still.
    std::atomic<std::uint64_t> frontVersion{0};
    bool changed = true;
    std::int32_t paneExtent = 0;
    std::int32_t rows = 0;
    std::int32_t binCount = 0;
    double sampleRate = 0.0;
    LinLogConverter scale;
    std::int32_t fixedCount = 0;
    std::int32_t peakCount = 0;

    // Extremes, smoothing and normalising of a filled buffer (done by the analyses).
    void finishBuffer(SpectrumResult& r);

private:
    void rebuildMap();
};
