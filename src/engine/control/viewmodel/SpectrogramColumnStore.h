#pragma once
// The hand-over of spectrogram columns from the update thread to the painter: three frames, each
// a set of computed columns of the visible range, that change roles (compute, ready, display)
// without copying. Columns live in blocks that grow at the right end (recording, scrolling right)
// and at the left end inside preallocated blocks (scrolling left), so only new columns are
// computed. A geometry or scale change makes every frame stale through a generation number.
//
// Threads: setGeometry (GUI, with the update threads stopped), setScale (update thread),
// setPeakFinder, publish, takeForDisplay and releaseDisplayed take the store mutex for their whole
// body. The compute frame is touched only by the model's update on the update thread; the display
// frame, peakImage and the accepted ring only by the GUI thread; the ready frame by nobody until it
// is swapped. Lock order: model mutex, then store mutex, then the ready-slot listener's own.
//
// Memory: a frame holds at most the visible columns plus one block of left room and the slack of
// columns scrolled out of a block before it is compacted (at most as many as it holds, or one
// block). Worst case per store: 3 frames × 2 × (columnCount + 2 × blockCapacity) × (column length
// + peakCount) floats, and the growth slack of std::vector (at most × 2); with 2000 columns of 1024
// rows about 3 × 2 × 2256 × 1024 × 4 × 2 ≈ 111 MB. The column length is capped at
// kMaxColumnLength values and the column count at kMaxColumns.

#include "engine/signal/dsp/BinToRowMap.h"
#include "engine/signal/dsp/FrameRange.h"
#include "options/LinLogConverter.h"

#include <QMutex>

#include <cstdint>
#include <vector>

class SpectralPeakFinder;
class SpectrogramColumnStore;

// Told when the GUI thread has taken the ready frame, so that a computed frame that waited for the
// slot can be handed on. Called by takeForDisplay and releaseDisplayed with the store mutex held:
// the listener may only take locks of its own and must not call back into the store.
class ReadySlotListener
{
public:
    virtual void readySlotFreed() = 0;

protected:
    ~ReadySlotListener() = default;
};

// One contiguous run of columns of a frame.
struct ColumnBlock
{
    std::int32_t start = 0;    // columns [start, end); free when end <= start
    std::int32_t end = 0;
    std::int32_t spare = 0;    // free column slots in front of start
    std::int32_t capacity = 0; // columns allocated when made for left growth
    std::int32_t height = 0;   // values per column
    std::int32_t peaks = 0;    // peak floats per column
    std::vector<float> values;     // column c at slot c - start + spare
    std::vector<float> peakValues; // the same slots, peaks floats each

    bool isFree() const { return end <= start; }
};

// The selection in columns relative to the current start (frames rounded, and unrounded).
struct SelectionColumns
{
    std::int32_t colStart = 0;
    std::int32_t colEnd = 0;
    double fracStart = 0.0;
    double fracEnd = 0.0;
};

class SpectrogramFrame
{
public:
    static constexpr std::int32_t kBlockCapacity = 128;

    // Empties the frame for the store's current geometry and generation.
    void reset(const SpectrogramColumnStore& store);
    // Empties the frame; the blocks keep their storage.
    void clear();
    // Keeps only the columns inside columns.
    void setRange(const FrameRange& columns);
    // Opens room for new columns at the right end or, atRight false, at the left end; answers the
    // index of the first block used.
    int addRange(const FrameRange& columns, bool atRight);
    // The values of a held column, or null; *peakValues (when asked and the map has peaks) its peaks.
    float* columnData(int column, float** peakValues = nullptr);
    const float* columnData(int column) const;
    // Frames to columns relative to origin: rounded half away from zero, and unrounded.
    FrameRange columnRangeOf(const FrameRange& frames) const;
    void columnPositionOf(const FrameRange& frames, double& start, double& end) const;
    bool hasAnyData() const { return blockCount > 0 || hasData; }
    // Columns held by blocks in use (for tests and the painter).
    int heldColumns() const;

    std::int32_t index = 0;
    std::int32_t blockCapacity = kBlockCapacity;
    std::int32_t origin = 0;
    FrameRange range;
    std::int32_t framesPerColumn = 0;
    std::int32_t blockCount = 0;
    std::vector<ColumnBlock> blocks;
    std::int32_t ringLength = 0;
    std::int32_t ringOffset = 0;
    bool hasData = false;
    std::int32_t generation = 0;
    std::int32_t builtGeneration = 0;
    bool dirty = false;
    std::int32_t displayColumns = 0;
    BinToRowMap rowMap;
    SpectralPeakFinder* peakFinder = nullptr;
    const void* peakSource = nullptr;
    // Set by the model: the columns it was asked for, and the marked columns.
    FrameRange currentRange;
    SelectionColumns selectionColumns;

private:
    int addBlock(int height, int peaks, bool allocate, int capacity);
    int firstFreeBlock() const;
    void prepareLeftBlock(ColumnBlock& b, std::int32_t end);
    void resizeBlock(ColumnBlock& b);
    int columnLength() const;
};

// The geometry the store is configured with (GUI thread, update threads stopped).
struct SpectrogramStoreGeometry
{
    // The frequency axis of the pane runs vertically; the store only keeps it with the geometry.
    bool frequencyVertical = true;
    std::int32_t columnCount = 0;
    std::int32_t pixelRows = 0;
    std::int32_t binCount = 0;
    double sampleRate = 0.0;
    LinLogConverter scale;
    std::int32_t fixedCount = 0;
    std::int32_t peakCount = 0;
};

// The ring layout the painter last accepted, beside peakImage.
struct AcceptedRing
{
    std::int32_t ringLength = 0;
    std::int32_t ringOffset = 0;
    FrameRange range;
};

class SpectrogramColumnStore
{
public:
    static constexpr std::int32_t kMaxColumns = 1 << 15;
    static constexpr std::int32_t kMaxColumnLength = 1 << 14;

    SpectrogramColumnStore();
    SpectrogramColumnStore(const SpectrogramColumnStore&) = delete;
    SpectrogramColumnStore& operator=(const SpectrogramColumnStore&) = delete;

    void setGeometry(const SpectrogramStoreGeometry& geometry);
    void setScale(const LinLogConverter& scale);
    void setPeakFinder(SpectralPeakFinder* finder, const void* source);

    // Update thread: the frame to compute into, reset first when it is stale.
    SpectrogramFrame& computeFrame();
    // Update thread: hands a computed frame on; true while it still waits for a free ready slot.
    // *handedOn (when given) tells whether the computed frame became the ready one.
    bool publish(bool* handedOn = nullptr);
    // The one listener told when the ready slot is freed (null: none). Update thread, for the time
    // it publishes into this store.
    void setReadySlotListener(ReadySlotListener* listener);
    // Clears the listener only if it is still this one.
    void clearReadySlotListener(ReadySlotListener* listener);
    // GUI thread: the frame to draw (the ready one when the shown one is used up).
    SpectrogramFrame& takeForDisplay();
    // GUI thread: empties the shown frame; true when a newer one was waiting. That one is now
    // shown, or with showWaiting false stays ready until the next takeForDisplay.
    bool releaseDisplayed(bool showWaiting = true);
    // GUI thread: the shown frame as it is, without taking a newer one (emptied once released:
    // what its columns were drawn with stays).
    SpectrogramFrame& shownFrame();
    // GUI thread: copies the peaks of the frame's blocks into peakImage in ring order.
    void gatherPeaks(const SpectrogramFrame& frame);
    // GUI thread: remembers the ring layout the painter drew with.
    void acceptRingState(const SpectrogramFrame& frame);
    // GUI thread: the columns the frames waiting to be drawn (the shown one not yet released and
    // the ready one) add or replace, in columns of framesPerColumn frames; empty when none. False
    // when a waiting frame redraws everything (rebuilt, or of another generation or hop).
    bool waitingColumns(FrameRange& columns, std::int32_t& framesPerColumn);

    int generationNow();
    SpectrogramStoreGeometry geometry();

    bool frequencyVertical = true;
    std::int32_t columnCount = 0;
    std::int32_t pixelRows = 0;
    std::int32_t binCount = 0;
    double sampleRate = 0.0;
    LinLogConverter scale;
    std::int32_t fixedCount = 0;
    std::int32_t peakCount = 0;
    std::int32_t generation = 0;

    std::vector<float> peakImage;
    AcceptedRing acceptedRing;

    // Role indices (for tests); read under the mutex.
    void roles(int& compute, int& ready, int& display);
    SpectrogramFrame& frame(int i) { return frames_[i]; }

private:
    QMutex mutex_;
    SpectrogramFrame frames_[3];
    std::int32_t computeIndex_ = 0;
    std::int32_t readyIndex_ = 1;
    std::int32_t displayIndex_ = 2;
    ReadySlotListener* readySlotListener_ = nullptr;
};
