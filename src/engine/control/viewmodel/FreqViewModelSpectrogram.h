#pragma once
// The spectrogram's model: a range model over analysis columns that keeps the sample windows of
// the columns that changed and lets the analyser compute them into its own column store. Scrolling
// and growth compute only the new columns.
//
// Threads: update runs on the window's spectrogram update thread under mutex() (lock order: this
// mutex, then the store's). The GUI changes the model (setSource, setEnabled, clearColumns,
// invalidateAll) only with the update threads stopped or while holding mutex(), never inside a
// paint; the painter reaches only columnStore()'s display side.
//
// Memory: the sample buffer holds the windows of at most maxColumns columns
// (window + hop × (columns - 1) + window / 2 samples, or window × columns when the hop is not
// shorter than the window) times the values per frame, read at most kMaxReadFloats (512 kB) at a
// time: wider views are computed in several reads. It is replaced only when its size changes.
// 488 columns at hop 256 with a 4096 window take 512 kB. The column store states its own bound.

#include "engine/signal/frames/FrameAnalysisCache.h"
#include "engine/control/viewmodel/RangeModel.h"
#include "engine/control/viewmodel/SpectrogramColumnStore.h"
#include "kit/AlignedAllocator.h"

#include <QMutex>
#include <QString>

#include <atomic>
#include <cstdint>

class Analyzer;
class FreqViewModelInput;
class WaveViewModelDataSource;

class FreqViewModelBase : public RangeModel
{
};

class FreqViewModelSpectrogram : public FreqViewModelBase
{
public:
    // The longest transform the settings allow: the analyser windows as many samples as its frame
    // length, so the model's window (and its buffer) must never be shorter than that.
    static constexpr std::int32_t kMaxWindow = 1 << 20;
    // One read of samples (window, hops and half window, times the values per frame) stays below
    // this: an abort is looked at between reads, so a stop never waits for a long read.
    static constexpr std::int64_t kMaxReadFloats = std::int64_t(1) << 17;

    FreqViewModelSpectrogram();
    FreqViewModelSpectrogram(const FreqViewModelSpectrogram&) = delete;
    FreqViewModelSpectrogram& operator=(const FreqViewModelSpectrogram&) = delete;

    // Update thread, under mutex(): takes the input's geometry and ranges and computes the
    // changed columns into the store's compute frame; with resetAfter the pending update state
    // is cleared. False when an abort stopped it: nothing of it is shown, and the next update
    // computes everything.
    bool update(const FreqViewModelInput& input, bool resetAfter);
    // The data source the columns are read from (not owned).
    void setSource(WaveViewModelDataSource* source);
    // The analyser that computes one column from a sample window (not owned).
    void setAnalyzer(Analyzer* analyzer) { analyzer_ = analyzer; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    // The selection in columns relative to the current start.
    void setSelectionColumns(bool enabled, const FrameRange& selection, int hop);

    // Any thread: an update under way stops after the column it is computing and leaves the
    // model to recompute everything next time. Cleared by the caller once the update has ended.
    void requestAbort(bool abort) { abort_.store(abort, std::memory_order_relaxed); }
    bool abortRequested() const { return abort_.load(std::memory_order_relaxed); }

    // GUI thread: the joins of the sound, copied under mutex(); a column whose window crosses one
    // keeps only the side of its centre. A change makes every column be computed again.
    void setBoundaries(const SegmentBoundaries& joins);

    QMutex& mutex() { return mutex_; }
    SpectrogramColumnStore& columnStore() { return store_; }
    const SelectionColumns& selectionColumns() const { return selection_; }

    std::int32_t columnCount = 0;
    std::int32_t maxColumns = 0;
    std::int32_t windowLength = 0;
    std::int32_t hop = 0;
    std::int32_t windowParameter = 0;
    std::int32_t valuesPerFrame = 1;
    std::int32_t halfWindow = 0;
    std::int32_t firstRangeSamples = 0;
    std::int32_t lastStoreGeneration = -1;
    // Columns whose windows fit the sample buffer at once.
    std::int32_t bufferColumns = 0;
    QString name;
    // Set for the EGG history: the first peakCount values of each column (its result record) are
    // also kept as the column's peak values.
    bool recordPeaks = false;

private:
    // Reads the samples of columns [c0, c1) into the buffer and computes them; false when an
    // abort stopped it.
    bool computeRange(SpectrogramFrame& f, const FrameRange& columns);

    WaveViewModelDataSource* source_ = nullptr;
    Analyzer* analyzer_ = nullptr;
    FloatVector sampleBuffer_;
    // One column's window read beside a join it crosses.
    FloatVector joinBuffer_;
    SpectrogramColumnStore store_;
    bool enabled_ = true;
    SelectionColumns selection_;
    SegmentBoundaries joins_;
    QMutex mutex_;
    std::atomic<bool> abort_{false};
};
