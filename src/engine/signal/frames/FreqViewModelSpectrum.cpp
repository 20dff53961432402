/*
 * Turns sound into spectra and hands them from an analysing thread to a reading one through three
 * result buffers. The analysis methods fill the back buffer, publish swaps it with the spare, and
 * acquireFrontBuffer swaps the spare with the front when something new has arrived. The analyser's
 * mutex covers the caches and the back buffer, bufferMutex the exchange of buffers. The reader
 * then maps the front's curves to display rows through a map that is rebuilt when geometry or
 * scale changes.
 */
#include "engine/signal/frames/FreqViewModelSpectrum.h"

#include "engine/signal/analysis/Analyzer.h"
#include "engine/signal/analysis/FrequencyAnalyzer.h"
#include "kit/KitArith.h"
#include "kit/KitStats.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace spectrumModelDetail {

// Resamples a curve from bins to display rows. Returns false for an empty curve and leaves the
// target as it was, so old rows may remain in it.
bool mapCurve(const BinToRowMap& map, const FloatVector& from, std::vector<float>& to)
{
    const int length = map.columnLength();
    if (from.empty())
        return false;
    // mapToRows writes every display point; keep room for them before cutting to the length.
    to.resize(static_cast<std::size_t>(std::max(length, map.pointCount())));
    if (!to.empty()) {
        map.mapToRows(from.data(), to.data());
        map.correctEdges(to.data());
    }
    to.resize(static_cast<std::size_t>(length));
    return true;
}

} // namespace spectrumModelDetail

// Maps at most once per result: the work is skipped while mapped is set and both row count and
// scale mode match. Other changes to the map go unnoticed here, which is why rebuildMap clears
// mapped.
void SpectrumResult::mapSpectrum(const BinToRowMap& map)
{
    const bool kind = map.converter.scaleMode() == 1;
    if (mapped && mappedSpectrum.size() == static_cast<std::size_t>(map.columnLength()) && mapKind == kind)
        return;
    mappedSpectrum.resize(static_cast<std::size_t>(map.columnLength()));
    // An empty spectrum leaves mapped false, so a later call tries again.
    if (spectrum.empty() || mappedSpectrum.empty())
        return;
    spectrumModelDetail::mapCurve(map, spectrum, mappedSpectrum);
    mapped = true;
    mapKind = kind;
}

// Keeps no record of earlier work, unlike mapSpectrum: each call maps again, and so does
// mapDisplay.
bool SpectrumResult::mapSecond(const BinToRowMap& map)
{
    return spectrumModelDetail::mapCurve(map, secondSpectrum, mappedSecond);
}

bool SpectrumResult::mapDisplay(const BinToRowMap& map)
{
    return spectrumModelDetail::mapCurve(map, display, mappedDisplay);
}

// Appends (frequency, level) for the multiples of the pitch, reading the nearest bin, until the
// last bin is reached; that bin itself is not reported. With pitch 100, 0.1 bins per Hz and 101
// bins, it reads bins 10, 20 up to 90 and stops at 100. A threshold of exactly 0 lets every level
// through. Returns false without a pitch or when the spectrum does not fit the grid.
bool SpectrumResult::harmonicLevels(const FFTPointsBase& g, std::vector<std::pair<float, float>>& out,
                                    float threshold) const
{
    if (static_cast<int>(spectrum.size()) != g.binCount || pitch <= 0.0)
        return false;
    const int length = static_cast<int>(spectrum.size());
    for (double f = pitch;; f += pitch) {
        const int bin = std::min(static_cast<int>(std::round(std::max(f * g.binsPerHz, 0.0))), g.binCount - 1);
        if (bin >= length - 1)
            return true;
        const float level = spectrum[static_cast<std::size_t>(bin)];
        if (threshold == 0.0f || level >= threshold)
            out.emplace_back(static_cast<float>(f), level);
    }
}

FreqViewModelSpectrum::FreqViewModelSpectrum()
{
    frameCache.setBoundaries(&boundaries);
}

void FreqViewModelSpectrum::init(WaveViewModelDataSource* source, FrequencyAnalyzer* analyzer,
                                 PitchDataSource* pitchSource, bool normalize, double duration, int sliceRate,
                                 SpectrumSmoothingKernel* kernel)
{
    const int frameLength = analyzer->frameLength();
    frameCache.configure(source, analyzer, pitchSource, frameLength, normalize);
    sampleRate = analyzer->sampleRate();
    // The averaged stretch is never shorter than one frame: 0.05 s at 48000 Hz is 2400 samples, so
    // a frame of 4096 wins.
    averagingLength = std::max(frameLength, static_cast<int>(std::round(sampleRate * duration)));
    // Has to follow configure, which sets the hop to half a frame. 100 slices per second at 48000
    // Hz give a hop of 480; the cap keeps neighbouring slices overlapping by at least half.
    if (sliceRate > 0)
        frameCache.setHop(std::min(static_cast<int>(std::round(sampleRate / sliceRate)), frameLength / 2));
    const int bins = analyzer->binCount;
    if (secondCache) {
        QMutexLocker lock(&analyzer->mutex);
        frameCache.reset();
        secondCache->reset();
        frameCache.source = source;
        secondCache->configure(secondCache->source, analyzer, nullptr, frameLength, normalize);
    }
    for (SpectrumResult& r : buffers) {
        r.spectrum.assign(static_cast<std::size_t>(bins), 0.0f);
        r.minimum = r.maximum = 0.0f;
        r.minimumIndex = r.maximumIndex = 0;
        r.mapped = false;
        r.pitch = 0.0;
        r.peak = 0.0f;
        r.mapKind = true;
    }
    {
        QMutexLocker lock(&bufferMutex);
        newData = false;
    }
    // Set after the buffers are sized, since each cache writes straight into the back buffer's
    // vectors.
    frameCache.setOutput(&buffers[backIndex].spectrum);
    if (secondCache) {
        buffers[backIndex].secondSpectrum.assign(buffers[backIndex].spectrum.size(), 0.0f);
        secondCache->setOutput(&buffers[backIndex].secondSpectrum);
    }
    smoothingKernel = kernel;
}

// Null until an analyser is bound; QMutexLocker accepts null and then locks nothing.
QMutex* FreqViewModelSpectrum::analysisMutex()
{
    return frameCache.analyzer ? &frameCache.analyzer->mutex : nullptr;
}

// Swaps the sounds under the analyser's mutex and drops the running sums, which belong to the old
// sound. A null second ends the second curve.
void FreqViewModelSpectrum::setSources(WaveViewModelDataSource* primary, WaveViewModelDataSource* second)
{
    FrequencyAnalyzer* analyzer = frameCache.analyzer;
    QMutexLocker lock(analysisMutex());
    frameCache.reset();
    if (secondCache)
        secondCache->reset();
    frameCache.source = primary;
    if (second) {
        if (!secondCache) {
            secondCache = std::make_unique<FrameAnalysisCache>();
            secondCache->setBoundaries(&boundaries);
        }
        // Without an analyser only the source is noted; init later configures the second cache
        // with it.
        if (analyzer)
            secondCache->configure(second, analyzer, nullptr, frameCache.frameLength, frameCache.normalize);
        else
            secondCache->source = second;
        SpectrumResult& back = buffers[backIndex];
        back.secondSpectrum.assign(back.spectrum.size(), 0.0f);
        secondCache->setOutput(&back.secondSpectrum);
    } else {
        // Destroys the cache object, whereas the call through the arrow above only cleared its
        // state.
        secondCache.reset();
    }
}

void FreqViewModelSpectrum::setBoundaries(const SegmentBoundaries& joins)
{
    QMutexLocker lock(analysisMutex());
    frameCache.setBoundaries(&boundaries);
    if (secondCache)
        secondCache->setBoundaries(&boundaries);
    // Compares the sorted lists, so finish() must have run on the joins passed in. Equal joins
    // keep the running average; different ones invalidate it, as frames would be cut elsewhere.
    if (boundaries.sameJoins(joins))
        return;
    boundaries = joins;
    frameCache.reset();
    if (secondCache)
        secondCache->reset();
}

// The buffers keep their contents; the raised version alone tells a reader that its picture is out
// of date.
void FreqViewModelSpectrum::clear()
{
    QMutexLocker lock(analysisMutex());
    frameCache.reset();
    if (secondCache)
        secondCache->reset();
    ++frontVersion;
}

// Fills the back buffer with either the average over averagingLength ending at the position
// (fromCursor) or the single frame there. It does not publish; that is a separate call.
void FreqViewModelSpectrum::analyseAt(int position, int limit, bool fromCursor)
{
    FrequencyAnalyzer* analyzer = frameCache.analyzer;
    if (!analyzer)
        return;
    QMutexLocker lock(&analyzer->mutex);
    if (fromCursor) {
        frameCache.analyzeEndingAt(position, limit, averagingLength);
        if (secondCache)
            secondCache->analyzeEndingAt(position, limit, averagingLength);
    } else {
        frameCache.analyzeAt(position, limit);
        if (secondCache)
            secondCache->analyzeAt(position, limit);
    }
    // Nothing new (the average's slices stayed put): the back buffer is not published, so it is
    // not finished either.
    if (!frameCache.isResultReady())
        return;
    SpectrumResult& back = buffers[backIndex];
    back.sampleRange = FrameRange(frameCache.sampleRange.first, frameCache.sampleRange.second);
    back.pitch = frameCache.pitch;
    back.peak = frameCache.peak;
    back.mapped = false;
    finishBuffer(back);
}

int FreqViewModelSpectrum::updatePeriodMs()
{
    FrequencyAnalyzer* analyzer = frameCache.analyzer;
    if (!analyzer)
        return 0;
    QMutexLocker lock(&analyzer->mutex);
    return periodMs(analyzer->windowSizeCalculator().updatesPerSecond);
}

// Whole milliseconds between spectra, rounded down and capped at 100000: 60 per second give 16.
// The negated comparison also sends NaN to 0.
int FreqViewModelSpectrum::periodMs(double spectraPerSecond)
{
    if (!(spectraPerSecond > 0.0))
        return 0;
    return static_cast<int>(std::clamp(std::floor(1000.0 / spectraPerSecond), 0.0, 100000.0));
}

// Takes no lock, unlike analyseAt, so the caller must hold analysisMutex() during the call.
void FreqViewModelSpectrum::analyseRange(const FrameRange& range, int limit)
{
    frameCache.analyzeRange(range, limit);
    SpectrumResult& back = buffers[backIndex];
    back.sampleRange = FrameRange(frameCache.sampleRange.first, frameCache.sampleRange.second);
    back.mapped = false;
    finishBuffer(back);
}

// Finds the extremes on the raw spectrum, then builds the smoothed display curve from it. Without
// a kernel, display is neither rebuilt nor normalised.
void FreqViewModelSpectrum::finishBuffer(SpectrumResult& r)
{
    const int n = static_cast<int>(r.spectrum.size());
    if (n > 0)
        qdk::minMaxIndx_32f(r.spectrum.data(), n, &r.minimum, &r.minimumIndex, &r.maximum, &r.maximumIndex);
    if (!smoothingKernel)
        return;
    const int L = static_cast<int>(smoothingKernel->taps.size());
    const int h = L / 2;
    r.display.resize(static_cast<std::size_t>(n));
    // The mirror needs h values on each side besides the edge value itself.
    if (L >= 3 && L <= 2 * n && h <= n - 1) {
        // The work space belongs to the kernel, so two threads must not smooth with the same
        // kernel at once.
        std::vector<float>& x = smoothingKernel->scratch;
        std::vector<float>& y = smoothingKernel->output;
        x.resize(static_cast<std::size_t>(n + 2 * h));
        y.resize(static_cast<std::size_t>(n + 2 * h + L - 1));
        const float* s = r.spectrum.data();
        // Mirrors the curve about its end values without repeating them, so the edges do not sag
        // towards zero. With 5 taps and 4 bins, x becomes s2 s1 s0 s1 s2 s3 s2 s1.
        for (int j = 0; j < h; ++j) {
            x[static_cast<std::size_t>(h - 1 - j)] = s[j + 1];
            x[static_cast<std::size_t>(h + n + j)] = s[n - 2 - j];
        }
        std::copy(s, s + n, x.begin() + h);
        const float* k = smoothingKernel->taps.data();
        const int xs = n + 2 * h;
        // Full convolution; j0 and j1 limit the taps to those that fall on existing values of x.
        for (int i = 0; i < xs + L - 1; ++i) {
            float acc = 0.0f;
            const int j0 = std::max(0, i - xs + 1), j1 = std::min(L - 1, i);
            for (int j = j0; j <= j1; ++j)
                acc += k[j] * x[static_cast<std::size_t>(i - j)];
            y[static_cast<std::size_t>(i)] = acc;
        }
        // Skips the padding and the filter's delay: with 5 taps, y[4] is centred on x[2], which is
        // s0.
        std::copy(y.begin() + (L - 1), y.begin() + (L - 1 + n), r.display.begin());
    } else {
        std::copy(r.spectrum.begin(), r.spectrum.end(), r.display.begin());
    }
    // Moves the display's top to 0 dB. A curve with no value above -150 dB stays put, so near
    // silence is not lifted to full level. The raw spectrum and its extremes are unaffected.
    if (frameCache.normalize && n > 0) {
        float mx = 0.0f;
        qdk::max_32f(r.display.data(), n, &mx);
        if (mx > -150.0f)
            qdk::subC_32f_I(mx, r.display.data(), n);
    }
}

// Offers the back buffer to the reader. A result not yet collected comes back as the next back
// buffer and is overwritten, so the reader gets the newest one and the analysis never waits for it
// to draw.
void FreqViewModelSpectrum::publish()
{
    // A reset (new joins, sources or settings) resizes the caches' output under the analyser's
    // lock, so the caches are pointed at the next back buffer under that lock too.
    QMutexLocker analysis(analysisMutex());
    QMutexLocker lock(&bufferMutex);
    std::swap(backIndex, spareIndex);
    newData = true;
    SpectrumResult& back = buffers[backIndex];
    frameCache.setOutput(&back.spectrum);
    if (secondCache) {
        back.secondSpectrum.resize(back.spectrum.size());
        secondCache->setOutput(&back.secondSpectrum);
    }
}

namespace {

// Empty vectors are settled by size alone, because their data() may be null and memcmp must not be
// given null.
template <class Vector>
bool sameValues(const Vector& a, const Vector& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
}

} // namespace

// Of the sample range only its emptiness counts, so a range that moved but gave identical curves
// is no change. Mapped rows are left out.
bool SpectrumResult::drawsLike(const SpectrumResult& other) const
{
    // Bitwise, so that a NaN matches itself and +0 and -0 differ: a false difference costs only a picture.
    return sameValues(spectrum, other.spectrum) && sameValues(secondSpectrum, other.secondSpectrum)
        && sameValues(display, other.display) && std::memcmp(&minimum, &other.minimum, sizeof minimum) == 0
        && std::memcmp(&maximum, &other.maximum, sizeof maximum) == 0 && minimumIndex == other.minimumIndex
        && maximumIndex == other.maximumIndex && std::memcmp(&pitch, &other.pitch, sizeof pitch) == 0
        && std::memcmp(&peak, &other.peak, sizeof peak) == 0 && sampleRange.isEmpty() == other.sampleRange.isEmpty();
}

// The returned buffer stays the reader's until its next call, because publish exchanges only the
// back and the spare. frontVersion rises only if the new front would draw differently.
SpectrumResult* FreqViewModelSpectrum::acquireFrontBuffer()
{
    QMutexLocker lock(&bufferMutex);
    if (newData) {
        std::swap(frontIndex, spareIndex);
        newData = false;
        // The spare holds the previous front until the next publish.
        if (!buffers[frontIndex].drawsLike(buffers[spareIndex]))
            ++frontVersion;
    }
    return &buffers[frontIndex];
}

// Reads the front without a lock, so it belongs on the thread that calls acquireFrontBuffer.
// Samples 24000 to 48000 at 48000 Hz give 0.5 to 1.0 s.
std::pair<double, double> FreqViewModelSpectrum::frontTimeRange()
{
    const int rate = static_cast<int>(sampleRate);
    if (rate <= 0)
        return {0.0, 0.0};
    const FrameRange& r = buffers[frontIndex].sampleRange;
    return {static_cast<double>(r.start) / rate, static_cast<double>(r.end) / rate};
}

void FreqViewModelSpectrum::rebuildMap()
{
    binMap.init(rows, binCount, static_cast<int>(sampleRate), scale, fixedCount, 0);
    for (SpectrumResult& r : buffers)
        r.mapped = false;
}

// Ignored while there are no rows; setGeometry brings its own scale.
void FreqViewModelSpectrum::setScale(const LinLogConverter& converter)
{
    if (rows == 0)
        return;
    scale = converter;
    rebuildMap();
}

// The fields must be stored before rebuildMap, which reads them. The sample rate set here also
// drives frontTimeRange.
void FreqViewModelSpectrum::setGeometry(const SpectrumGeometry& g)
{
    changed = g.changed;
    paneExtent = g.paneExtent;
    rows = g.rows;
    binCount = g.binCount;
    sampleRate = g.sampleRate;
    scale = g.scale;
    fixedCount = g.fixedCount;
    peakCount = g.peakCount;
    rebuildMap();
}

// Splits p into two phases. Below s = 1 (p about 66.7), s is both returned and put in out, and low
// rests at a: p = 50 gives 0.75. From there on, out stays 1, the result is 0 and low moves
// instead.
double FreqViewModelSpectrum::formantPathShape(double p, double& out, double* low, double a, double b)
{
    const double s = (p - 50.0) * 0.015 + 0.75;
    if (low)
        *low = a;
    out = s;
    if (s >= 1.0) {
        const double t = std::min(s - 1.0, 1.0);
        // Starts at a, so low does not jump between the phases: t = 0 gives a, t = 0.5 (p = 100)
        // gives b, and the cap t = 1 gives 2b - a.
        if (low)
            *low = (std::max(t, 0.0) - 0.25) * 2.0 * (b - a) + (a + b) / 2.0;
        out = 1.0;
        return 0.0;
    }
    return s;
}
