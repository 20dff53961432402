/*
 * Brings a scrolling spectrogram up to date and, where it can, computes just the columns that
 * changed. update takes over the input's geometry and ranges, sizes the sample buffers, lets
 * RangeModel::computeUpdate work out the changed ranges and passes them to computeRange, which
 * reads samples in chunks and hands the analyser one window per column. Results go straight into
 * the store's compute frame, whose ring offset must follow ringPosition. An abort clears that
 * frame and leaves fullUpdate set, so the next update starts over.
 */
#include "engine/control/viewmodel/FreqViewModelSpectrogram.h"

#include "engine/signal/analysis/Analyzer.h"
#include "engine/signal/analysis/SpectralPeakFinder.h"
#include "engine/signal/analysis/SpectrogramColumnRequest.h"
#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"

#include <algorithm>
#include <cmath>

// computeRange hands a column's float slots to the peak finder through a reinterpret_cast, so
// padding or another member in the item would shift the pairs.
static_assert(sizeof(SpectralPeakItem) == 2 * sizeof(float), "peak slots are (frequency, level) float pairs");

FreqViewModelSpectrogram::FreqViewModelSpectrogram() = default;

void FreqViewModelSpectrogram::setSource(WaveViewModelDataSource* source)
{
    source_ = source;
    valuesPerFrame = source ? std::clamp(source->secondChannelCount(), 1, 2) : 1;
    invalidateAll();
}

void FreqViewModelSpectrogram::setBoundaries(const SegmentBoundaries& joins)
{
    // Locks mutex_ itself, and a QMutex is not recursive by default, so the caller must not hold
    // it. Equal joins return early and spare a full recompute.
    QMutexLocker lock(&mutex_);
    if (joins_.sameJoins(joins))
        return;
    joins_ = joins;
    invalidateAll();
}

void FreqViewModelSpectrogram::setSelectionColumns(bool enabled, const FrameRange& selection, int hopSize)
{
    SelectionColumns s;
    if (enabled && hopSize > 0) {
        s.colStart = selection.start;
        s.colEnd = selection.end;
        if (selection.start < selection.end) {
            // The selection arrives in samples and leaves in columns counted from the left edge.
            // With hop 256, start column 2 and samples 1000 to 2000, the quotients 3.906 and
            // 7.8125 round to columns 4 and 8, stored as 2 and 6, while the fractions keep 1.906
            // and 5.8125.
            const double h = hopSize;
            s.colStart = static_cast<std::int32_t>(std::round(selection.start / h)) - currentRange.start;
            s.colEnd = static_cast<std::int32_t>(std::round(selection.end / h)) - currentRange.start;
            s.fracStart = selection.start / h - currentRange.start;
            s.fracEnd = selection.end / h - currentRange.start;
        }
    }
    // A short selection can round to the same column at both ends, such as samples 1000 to 1010 at
    // hop 256; it then counts as empty and loses its fractions too.
    if (s.colStart >= s.colEnd) {
        s.fracStart = 0.0;
        s.fracEnd = 0.0;
    }
    selection_ = s;
}

bool FreqViewModelSpectrogram::update(const FreqViewModelInput& input, bool resetAfter)
{
    // Saved before the fields are overwritten, because computeUpdate needs the old ranges beside
    // the new ones.
    const FrameRange previousCurrent = currentRange;
    const FrameRange previousFilled = filledRange;

    columnCount = std::clamp(input.width, 0, SpectrogramColumnStore::kMaxColumns);
    windowParameter = input.halfTransformSize;
    std::int32_t window = input.frameLength;
    if (input.halfTransformSize > 0)
        window = std::min(window, 2 * input.halfTransformSize);
    window = std::clamp(window, 0, kMaxWindow);
    const std::int32_t newHop = std::max(input.hopSize, 1);
    // The source's channels can change after setSource (a file opened or restored into it).
    const std::int32_t values = source_ ? std::clamp(source_->secondChannelCount(), 1, 2) : 1;
    currentRange = input.requestedColumns;
    limitRange = FrameRange(input.fileFirstColumn, input.fileColumns);
    // While recording the input's column range already ends at the recorded (analysable) length.
    filledRange = limitRange;

    wholeRange = input.changeLevel <= FreqViewChangeLevel::DisplayChanged;
    bool full = input.rangeRestart || fullUpdate || input.changeLevel <= FreqViewChangeLevel::DisplayChanged;
    SpectrogramFrame& f = store_.computeFrame();
    // A new generation means the compute frame was built again since the last update, so columns
    // of earlier updates can't be relied on and a full pass follows.
    if (f.builtGeneration != lastStoreGeneration) {
        lastStoreGeneration = f.builtGeneration;
        f.dirty = true;
        full = true;
    }

    // The sample buffer follows the geometry; it is replaced only when its size changes.
    const bool geometryChanged =
        window != windowLength || newHop != hop || columnCount != maxColumns || values != valuesPerFrame;
    if (input.analysisChanged || geometryChanged) {
        valuesPerFrame = values;
        windowLength = window;
        halfWindow = window / 2;
        hop = newHop;
        maxColumns = columnCount;
        // The limit never drops below one and a half windows, so at least one column fits however
        // long the window is. Mono with window 4096 and hop 256 gives (131072 - 4096 - 2048) / 256
        // + 1 = 489 columns before the cap at the view's width; with window 1024 and hop 2048
        // nothing overlaps and 131072 / 1024 = 128 fit.
        const std::int64_t limit = std::max<std::int64_t>(kMaxReadFloats / valuesPerFrame, window + halfWindow);
        std::int64_t cols = std::max(columnCount, 1);
        if (hop < window)
            cols = std::clamp<std::int64_t>((limit - window - halfWindow) / hop + 1, 1, cols);
        else
            cols = std::clamp<std::int64_t>(limit / std::max(window, 1), 1, cols);
        bufferColumns = static_cast<std::int32_t>(cols);
        const std::int64_t perFrame = hop < window ? window + hop * (cols - 1) + halfWindow : std::int64_t(window) * cols;
        const std::size_t size = static_cast<std::size_t>(perFrame * valuesPerFrame);
        if (size != sampleBuffer_.size())
            sampleBuffer_ = FloatVector(size);
        const std::size_t joinSize = static_cast<std::size_t>(std::int64_t(window) * valuesPerFrame);
        if (joinSize != joinBuffer_.size())
            joinBuffer_ = FloatVector(joinSize);
        ringSize = columnCount;
        ringPosition = 0;
        if (input.changeLevel < FreqViewChangeLevel::DisplayChanged || geometryChanged)
            full = true;
    }

    // Runs after ringSize is set, since it wraps ringPosition by it, and before the frame's ring
    // fields are copied below.
    computeUpdate(previousCurrent, previousFilled, full);
    const FrameRange visible = visibleRange();
    f.origin = currentRange.start;
    f.framesPerColumn = hop;
    f.ringLength = columnCount;
    f.ringOffset = ringPosition;
    f.currentRange = currentRange;
    f.setRange(visible);

    const bool outputRequested = f.rowMap.columnLength() > 0 && store_.columnCount == input.width;
    bool complete = true;
    if (enabled_ && outputRequested && analyzer_ && source_) {
        if (full) {
            f.clear();
            f.ringOffset = 0;
            ringPosition = 0;
            const FrameRange all(visible.start, visible.start + std::min(visible.length(), columnCount));
            if (!all.isEmpty()) {
                f.addRange(all, true);
                complete = computeRange(f, all);
            }
            f.dirty = true;
        } else {
            for (int i = 0; i < 2 && complete; ++i) {
                const FrameRange r = updateRange(i);
                if (r.isEmpty())
                    continue;
                f.addRange(r, r.start >= previousCurrent.start);
                complete = computeRange(f, r);
            }
        }
    }
    if (!complete) {
        // Half-computed columns are never shown; the next update computes them all.
        f.clear();
        // Sets fullUpdate, and the return skips reset(), which would clear it again.
        invalidateAll();
        return false;
    }

    setSelectionColumns(true, input.selection, hop);
    f.selectionColumns = selection_;
    if (resetAfter)
        reset();
    return true;
}

bool FreqViewModelSpectrogram::computeRange(SpectrogramFrame& f, const FrameRange& columns)
{
    const std::int32_t m = valuesPerFrame;
    // Distance between neighbouring windows in the buffer: overlapping windows share samples and
    // lie one hop apart, separate ones are packed one window apart without the gap between them.
    const std::int32_t step = std::min(windowLength, hop);
    // Never more columns at once than the buffer was sized for.
    const std::int32_t chunk = std::max(bufferColumns, 1);
    for (std::int32_t c0 = columns.start; c0 < columns.end; c0 += chunk) {
        if (abortRequested())
            return false;
        const std::int32_t c1 = std::min(columns.end, c0 + chunk);
        const std::int32_t n = c1 - c0;
        float* buffer = sampleBuffer_.data();
        const bool oneValue = m == 1;
        if (hop < windowLength) {
            // One read covers all n windows: with 3 columns, hop 256 and window 4096 it takes 768
            // + 3840 = 4608 frames, and the last window fills 512 to 4608. The start lies half a
            // window before the column's own sample, so it is negative for column 0.
            const std::int64_t first = static_cast<std::int64_t>(c0) * hop - halfWindow;
            const std::int32_t count = n * hop + (windowLength - hop);
            source_->readFrames(buffer, static_cast<int>(first), count, oneValue, false);
        } else {
            for (std::int32_t j = 0; j < n; ++j) {
                const std::int64_t first = static_cast<std::int64_t>(c0 + j) * hop - halfWindow;
                source_->readFrames(buffer + static_cast<std::size_t>(j) * windowLength * m, static_cast<int>(first),
                                    windowLength, oneValue, false);
            }
        }
        if (c0 == columns.start)
            firstRangeSamples = n * step;
        for (std::int32_t j = 0; j < n; ++j) {
            if (abortRequested())
                return false;
            const std::int32_t c = c0 + j;
            float* peaks = nullptr;
            float* out = f.columnData(c, &peaks);
            if (!out)
                continue;
            SpectrogramColumnRequest request;
            request.map = &f.rowMap;
            // A column's peak slots hold (frequency, level) pairs, the layout of the finder's items.
            request.peakFinder = nullptr;
            // Each peak takes two slots, so 10 peaks need a peakCount of at least 20; with less
            // room the finder is left out rather than writing past the slots.
            if (peaks && f.peakFinder && 2 * f.peakFinder->numPeaks() <= f.rowMap.peakCount) {
                request.peakFinder = f.peakFinder;
                request.peaks = reinterpret_cast<SpectralPeakItem*>(peaks);
            }
            request.column = c;
            request.start = c * hop - halfWindow;
            request.end = request.start + windowLength;
            const float* samples = buffer + static_cast<std::size_t>(j) * step * m;
            request.zeroHead = -1;
            request.zeroTail = -1;
            int clip[2];
            const int whole = joins_.wholeFrameStart(request.start, windowLength);
            // Another start from wholeFrameStart means a moved window, which the chunk in the
            // buffer need not contain, so it is read separately. The request keeps the column's
            // nominal start and end. If the window stays, clipFrame may supply zeroHead and
            // zeroTail instead.
            if (whole != request.start && joinBuffer_.size() >= static_cast<std::size_t>(windowLength) * m) {
                source_->readFrames(joinBuffer_.data(), whole, windowLength, oneValue, false);
                samples = joinBuffer_.data();
            } else if (joins_.clipFrame(FrameRange(request.start, request.end), clip)) {
                request.zeroHead = clip[0];
                request.zeroTail = clip[1];
            }
            request.valuesPerFrame = m;
            analyzer_->analyze(samples, out, request);
            // The EGG history keeps each column's result record beside it for its curves.
            if (recordPeaks && peaks)
                std::copy(out, out + f.rowMap.peakCount, peaks);
        }
    }
    f.hasData = true;
    return true;
}
