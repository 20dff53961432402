/*
 * Stores computed spectrogram columns in blocks and passes whole frames between threads by
 * swapping three role indices. The update side obtains a frame from computeFrame, opens room with
 * setRange and addRange, and hands it on with publish once the ready slot is empty. The drawing
 * side picks it up with takeForDisplay and empties it with releaseDisplayed, which lets the next
 * frame move forward. A frame counts as occupied while hasAnyData is true, and every swap depends
 * on that test. Raising the generation number makes computeFrame rebuild a frame before it is
 * filled again.
 */
#include "engine/control/viewmodel/SpectrogramColumnStore.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <cstring>

// ---- SpectrogramFrame ----

int SpectrogramFrame::columnLength() const
{
    // A positive fixed count overrides the length that follows from the row map's points.
    return rowMap.fixedCount > 0 ? rowMap.fixedCount : rowMap.pointCount();
}

// Empties the blocks and gives each the new column height and peak count, while the block objects
// stay in the vector for addBlock to reuse. The row map must be initialised before columnLength is
// asked, because the length is read from it.
void SpectrogramFrame::reset(const SpectrogramColumnStore& store)
{
    blockCount = 0;
    ringOffset = 0;
    dirty = false;
    hasData = false;
    displayColumns = store.columnCount;
    rowMap.init(store.pixelRows, store.binCount, static_cast<int>(store.sampleRate), store.scale,
                store.fixedCount, store.peakCount);
    // From here computeFrame leaves the frame alone until generation moves on, so a caller must
    // set generation before calling reset.
    builtGeneration = generation;
    const int height = std::min(columnLength(), SpectrogramColumnStore::kMaxColumnLength);
    for (ColumnBlock& b : blocks) {
        b.start = b.end = 0;
        b.spare = 0;
        b.values.clear();
        b.peakValues.clear();
        b.height = height;
        b.peaks = rowMap.peakCount;
    }
}

// Setting blockCount to 0 retires the blocks without destroying them. Range, ring length, row map
// and builtGeneration stay as they were, so a cleared frame still tells how it was last laid out.
void SpectrogramFrame::clear()
{
    blockCount = 0;
    ringOffset = 0;
    dirty = false;
    hasData = false;
}

// Takes the next retired block if there is one, otherwise appends a new one. Appending can move
// the whole vector, so references to blocks obtained earlier must not be used after this call.
int SpectrogramFrame::addBlock(int height, int peaks, bool allocate, int capacity)
{
    int i;
    if (blockCount == static_cast<int>(blocks.size())) {
        blocks.emplace_back();
        i = static_cast<int>(blocks.size()) - 1;
    } else {
        i = blockCount;
    }
    ColumnBlock& b = blocks[static_cast<std::size_t>(i)];
    b.start = b.end = 0;
    b.height = height;
    b.peaks = peaks;
    b.capacity = capacity;
    if (allocate) {
        // All slots start out as spare room in front of an empty run, which addRange then uses up
        // from the back towards the front.
        b.values.resize(static_cast<std::size_t>(capacity) * height);
        b.peakValues.resize(static_cast<std::size_t>(capacity) * peaks);
        b.spare = capacity;
    } else {
        b.values.clear();
        b.peakValues.clear();
        b.spare = 0;
    }
    ++blockCount;
    return i;
}

// Finds a block that setRange emptied but that still counts in blockCount; reusing it keeps the
// list from growing while the view scrolls.
int SpectrogramFrame::firstFreeBlock() const
{
    for (int i = 0; i < blockCount; ++i)
        if (blocks[static_cast<std::size_t>(i)].isFree())
            return i;
    return -1;
}

// Sizes the storage to the spare slots plus the held columns. Spare slots lie in front, so growing
// or shrinking acts on the right end only and the remaining columns keep their slots.
void SpectrogramFrame::resizeBlock(ColumnBlock& b)
{
    const std::size_t slotCount = static_cast<std::size_t>(b.end - b.start + b.spare);
    b.values.resize(slotCount * static_cast<std::size_t>(b.height));
    b.peakValues.resize(slotCount * static_cast<std::size_t>(b.peaks));
}

// Turns a free block into an empty run ending at end with all its room in front. With a capacity
// of 128, column end - 1 will land in slot 127.
void SpectrogramFrame::prepareLeftBlock(ColumnBlock& b, std::int32_t end)
{
    b.capacity = blockCapacity;
    b.spare = blockCapacity;
    b.start = b.end = end;
    resizeBlock(b);
}

// Only makes room and extends the runs; the values of the new columns have to be written
// afterwards through columnData. Growth at the right extends one block however long the range is,
// while growth at the left may spread over several blocks.
int SpectrogramFrame::addRange(const FrameRange& r, bool atRight)
{
    if (r.isEmpty())
        return -1;
    const int height = std::min(columnLength(), SpectrogramColumnStore::kMaxColumnLength);
    const int peaks = rowMap.peakCount;
    if (atRight) {
        int idx = -1;
        for (int i = 0; i < blockCount; ++i) {
            const ColumnBlock& b = blocks[static_cast<std::size_t>(i)];
            // A block ending exactly where the new range starts is extended in place: [0, 100)
            // plus [100, 110) becomes [0, 110), and the first 100 columns do not move.
            if (!b.isFree() && b.end == r.start) {
                idx = i;
                break;
            }
        }
        if (idx >= 0) {
            blocks[static_cast<std::size_t>(idx)].end = r.end;
        } else {
            idx = firstFreeBlock();
            if (idx < 0)
                idx = addBlock(height, peaks, false, 0);
            ColumnBlock& b = blocks[static_cast<std::size_t>(idx)];
            b.height = height;
            b.peaks = peaks;
            b.start = r.start;
            b.end = r.end;
            b.spare = 0;
        }
        resizeBlock(blocks[static_cast<std::size_t>(idx)]);
        return idx;
    }

    // Left growth: fill backwards into the spare room of blocks made for it.
    int idx = -1;
    for (int i = 0; i < blockCount; ++i) {
        const ColumnBlock& b = blocks[static_cast<std::size_t>(i)];
        if (!b.isFree() && b.start == r.end) {
            idx = i;
            break;
        }
    }
    // Supplies an empty block whose run ends at the given column, preferring a freed one to a new
    // one.
    auto nextLeftBlock = [&](std::int32_t end) {
        int j = firstFreeBlock();
        if (j >= 0) {
            ColumnBlock& b = blocks[static_cast<std::size_t>(j)];
            b.height = height;
            b.peaks = peaks;
            prepareLeftBlock(b, end);
        } else {
            j = addBlock(height, peaks, true, blockCapacity);
            ColumnBlock& b = blocks[static_cast<std::size_t>(j)];
            b.start = b.end = end;
        }
        return j;
    };
    if (idx < 0)
        idx = nextLeftBlock(r.end);
    const int first = idx;
    FrameRange rest = r;
    for (;;) {
        // The reference is fetched anew on each pass because nextLeftBlock may have reallocated
        // the vector.
        ColumnBlock& b = blocks[static_cast<std::size_t>(idx)];
        // With no neighbour and blocks of 128, the range [0, 300) is split into [172, 300), [44,
        // 172) and [0, 44), the last keeping 84 spare slots. A neighbour without spare room takes
        // 0 columns and the loop moves on to a new block. blockCapacity must be above zero, or the
        // loop would not end.
        const std::int32_t take = std::min(rest.length(), b.spare);
        b.start = rest.end - take;
        b.spare -= take;
        rest.end -= take;
        if (rest.isEmpty())
            break;
        idx = nextLeftBlock(rest.end);
    }
    return first;
}

// Trims each block to the new range. A block left with no columns is marked free but still counts
// in blockCount, so hasAnyData stays true for a frame whose blocks have all scrolled out.
void SpectrogramFrame::setRange(const FrameRange& R)
{
    range = R;
    for (int i = 0; i < blockCount; ++i) {
        ColumnBlock& b = blocks[static_cast<std::size_t>(i)];
        if (b.isFree())
            continue;
        const FrameRange in = FrameRange::intersection(FrameRange(b.start, b.end), R);
        if (in.isEmpty()) {
            b.start = b.end = 0;
            b.spare = 0;
            continue;
        }
        if (b.start < in.start) {
            // The dropped columns become spare slots, which keeps the slot formula c - start +
            // spare unchanged for the columns that remain.
            b.spare += in.start - b.start;
            b.start = in.start;
        }
        if (b.end > in.end) {
            b.end = in.end;
            resizeBlock(b);
        }
        // Columns scrolled out at the left leave spare slots behind; once they outnumber both the
        // held columns and a block's worth, move the held columns to the front so that a block
        // that keeps growing at the right stays bounded. No allocation: the storage is kept.
        const std::int32_t held = b.end - b.start;
        // Cutting [0, 300) to [200, 300) leaves 200 spare slots against 100 held columns; 200
        // exceeds the larger of 100 and 128, so the columns move. The move has to come before
        // resizeBlock, which would otherwise cut them off at the back.
        if (b.spare > std::max(held, blockCapacity)) {
            const std::size_t h = static_cast<std::size_t>(b.height), p = static_cast<std::size_t>(b.peaks);
            std::memmove(b.values.data(), b.values.data() + static_cast<std::size_t>(b.spare) * h,
                         static_cast<std::size_t>(held) * h * sizeof(float));
            if (p > 0)
                std::memmove(b.peakValues.data(), b.peakValues.data() + static_cast<std::size_t>(b.spare) * p,
                             static_cast<std::size_t>(held) * p * sizeof(float));
            b.spare = 0;
            resizeBlock(b);
        }
    }
}

// Searches the blocks in turn. The returned pointers address the block's vectors, so they hold
// only until the next call that resizes the block, such as addRange or setRange.
float* SpectrogramFrame::columnData(int column, float** peakValues)
{
    for (int i = 0; i < blockCount; ++i) {
        ColumnBlock& b = blocks[static_cast<std::size_t>(i)];
        if (column >= b.start && column < b.end) {
            const std::size_t slot = static_cast<std::size_t>(column - b.start + b.spare);
            if (peakValues)
                *peakValues = (b.peaks > 0) ? b.peakValues.data() + slot * static_cast<std::size_t>(b.peaks) : nullptr;
            return b.values.data() + slot * static_cast<std::size_t>(b.height);
        }
    }
    if (peakValues)
        *peakValues = nullptr;
    return nullptr;
}

const float* SpectrogramFrame::columnData(int column) const
{
    return const_cast<SpectrogramFrame*>(this)->columnData(column, nullptr);
}

FrameRange SpectrogramFrame::columnRangeOf(const FrameRange& frames) const
{
    if (framesPerColumn <= 0)
        return FrameRange();
    const double h = framesPerColumn;
    return FrameRange(static_cast<std::int32_t>(std::round(frames.start / h)) - origin,
                      static_cast<std::int32_t>(std::round(frames.end / h)) - origin);
}

void SpectrogramFrame::columnPositionOf(const FrameRange& frames, double& start, double& end) const
{
    if (framesPerColumn <= 0) {
        start = end = 0.0;
        return;
    }
    // Keeps the fraction: frame 768 at 512 frames per column and origin 0 gives 1.5.
    start = static_cast<double>(frames.start) / framesPerColumn - origin;
    end = static_cast<double>(frames.end) / framesPerColumn - origin;
}

int SpectrogramFrame::heldColumns() const
{
    int n = 0;
    for (int i = 0; i < blockCount; ++i)
        if (!blocks[static_cast<std::size_t>(i)].isFree())
            n += blocks[static_cast<std::size_t>(i)].end - blocks[static_cast<std::size_t>(i)].start;
    return n;
}

// ---- SpectrogramColumnStore ----

SpectrogramColumnStore::SpectrogramColumnStore()
{
    for (int i = 0; i < 3; ++i)
        frames_[i].index = i;
}

// Clamps the sizes, then rebuilds all three frames at once, whatever their role. The store's
// fields must be written before the loop because reset reads them, and columns not yet drawn are
// dropped.
void SpectrogramColumnStore::setGeometry(const SpectrogramStoreGeometry& g)
{
    QMutexLocker lock(&mutex_);
    frequencyVertical = g.frequencyVertical;
    columnCount = std::clamp(g.columnCount, 0, kMaxColumns);
    pixelRows = std::clamp(g.pixelRows, 0, kMaxColumnLength);
    binCount = std::max(g.binCount, 0);
    sampleRate = g.sampleRate;
    scale = g.scale;
    fixedCount = std::clamp(g.fixedCount, 0, kMaxColumnLength);
    peakCount = std::clamp(g.peakCount, 0, 64);
    ++generation;
    for (SpectrogramFrame& f : frames_) {
        f.clear();
        f.generation = generation;
        f.reset(*this);
    }
}

// Only marks the frames as stale. Ready and shown frames keep their columns, and each frame is
// rebuilt when computeFrame next meets it in the compute role.
void SpectrogramColumnStore::setScale(const LinLogConverter& s)
{
    QMutexLocker lock(&mutex_);
    scale = s;
    ++generation;
    for (SpectrogramFrame& f : frames_)
        f.generation = generation;
}

void SpectrogramColumnStore::setPeakFinder(SpectralPeakFinder* finder, const void* source)
{
    QMutexLocker lock(&mutex_);
    for (SpectrogramFrame& f : frames_) {
        f.peakFinder = finder;
        f.peakSource = source;
    }
}

// Takes no lock: the compute index changes only in publish, which belongs to the same thread. A
// stale frame loses any columns it still holds.
SpectrogramFrame& SpectrogramColumnStore::computeFrame()
{
    SpectrogramFrame& f = frames_[computeIndex_];
    if (f.builtGeneration != f.generation)
        f.reset(*this);
    return f;
}

// Swaps only into an empty ready slot, so columns waiting there are not overwritten. With nothing
// computed it returns false; with the slot taken it returns true and the compute frame keeps its
// columns for a later call.
bool SpectrogramColumnStore::publish(bool* handedOn)
{
    QMutexLocker lock(&mutex_);
    const bool computed = frames_[computeIndex_].hasAnyData();
    const bool swap = computed && !frames_[readyIndex_].hasAnyData();
    if (handedOn)
        *handedOn = swap;
    if (swap) {
        std::swap(computeIndex_, readyIndex_);
        return false;
    }
    return computed;
}

void SpectrogramColumnStore::setReadySlotListener(ReadySlotListener* listener)
{
    QMutexLocker lock(&mutex_);
    readySlotListener_ = listener;
}

void SpectrogramColumnStore::clearReadySlotListener(ReadySlotListener* listener)
{
    QMutexLocker lock(&mutex_);
    // The comparison keeps a late call by a former listener from removing the one that replaced
    // it.
    if (readySlotListener_ == listener)
        readySlotListener_ = nullptr;
}

SpectrogramFrame& SpectrogramColumnStore::takeForDisplay()
{
    QMutexLocker lock(&mutex_);
    // The shown frame must be empty before the swap, otherwise its undrawn columns would travel
    // back to the ready slot.
    if (!frames_[displayIndex_].hasAnyData() && frames_[readyIndex_].hasAnyData()) {
        std::swap(displayIndex_, readyIndex_);
        // The ready slot now holds the emptied frame.
        if (readySlotListener_)
            readySlotListener_->readySlotFreed();
    }
    return frames_[displayIndex_];
}

// Joins the blocks of the shown and ready frames into one enclosing range, so gaps are included:
// [10, 20) and [30, 40) give [10, 40). When it returns false, the outputs may already hold values
// from the first frame and should not be used.
bool SpectrogramColumnStore::waitingColumns(FrameRange& columns, std::int32_t& framesPerColumn)
{
    QMutexLocker lock(&mutex_);
    columns = FrameRange();
    framesPerColumn = 0;
    for (const SpectrogramFrame* f : {&frames_[displayIndex_], &frames_[readyIndex_]}) {
        if (!f->hasAnyData())
            continue;
        if (f->dirty || f->builtGeneration != generation
            || (framesPerColumn != 0 && f->framesPerColumn != framesPerColumn))
            return false;
        framesPerColumn = f->framesPerColumn;
        for (int i = 0; i < f->blockCount; ++i) {
            const ColumnBlock& b = f->blocks[static_cast<std::size_t>(i)];
            if (b.isFree())
                continue;
            columns = columns.isEmpty() ? FrameRange(b.start, b.end)
                                        : FrameRange(std::min(columns.start, b.start), std::max(columns.end, b.end));
        }
    }
    return true;
}

SpectrogramFrame& SpectrogramColumnStore::shownFrame()
{
    QMutexLocker lock(&mutex_);
    return frames_[displayIndex_];
}

bool SpectrogramColumnStore::releaseDisplayed(bool showWaiting)
{
    QMutexLocker lock(&mutex_);
    // Clearing comes before the swap, so the ready slot receives an empty frame that publish can
    // fill.
    frames_[displayIndex_].clear();
    if (!showWaiting)
        return frames_[readyIndex_].hasAnyData();
    if (frames_[readyIndex_].hasAnyData()) {
        std::swap(displayIndex_, readyIndex_);
        if (readySlotListener_)
            readySlotListener_->readySlotFreed();
        return true;
    }
    return false;
}

// Updates peakImage in place: slots of columns the frame does not hold keep their earlier peaks,
// and only a change of size sets everything to zero.
void SpectrogramColumnStore::gatherPeaks(const SpectrogramFrame& f)
{
    const int peaks = f.rowMap.peakCount;
    const std::size_t size = static_cast<std::size_t>(std::max(peaks, 0)) * static_cast<std::size_t>(std::max(f.displayColumns, 0));
    if (peakImage.size() != size) {
        peakImage.assign(size, 0.0f);
    }
    // Limiting the ring to displayColumns keeps every write inside peakImage.
    const int ring = std::min(f.ringLength, f.displayColumns);
    if (peaks <= 0 || ring <= 0)
        return;
    for (int i = 0; i < f.blockCount; ++i) {
        const ColumnBlock& b = f.blocks[static_cast<std::size_t>(i)];
        // A block with another peak count has a different slot width and cannot be copied into
        // this image.
        if (b.isFree() || b.peaks != peaks)
            continue;
        std::int32_t first = b.start;
        std::int32_t count = b.end - b.start;
        if (count > ring) { // only the newest ring's worth can be shown
            first += count - ring;
            count = ring;
        }
        const float* src = b.peakValues.data() + static_cast<std::size_t>(first - b.start + b.spare) * peaks;
        // Gives the ring slot of the first column. The remainder is negative for columns left of
        // range.start plus the offset, hence the correction below.
        std::int64_t pos = (static_cast<std::int64_t>(first - f.range.start) + f.ringOffset) % ring;
        if (pos < 0)
            pos += ring;
        // Splits the copy where the ring wraps: with a ring of 100, 10 columns from slot 95 fill
        // slots 95 to 99 and then 0 to 4.
        const std::int32_t head = std::min<std::int32_t>(count, ring - static_cast<std::int32_t>(pos));
        std::memcpy(peakImage.data() + pos * peaks, src, static_cast<std::size_t>(head) * peaks * sizeof(float));
        if (head < count)
            std::memcpy(peakImage.data(), src + static_cast<std::size_t>(head) * peaks,
                        static_cast<std::size_t>(count - head) * peaks * sizeof(float));
    }
}

// Copies the values rather than keeping the frame, whose ring offset is set to 0 when it is
// cleared.
void SpectrogramColumnStore::acceptRingState(const SpectrogramFrame& f)
{
    acceptedRing.ringLength = f.ringLength;
    acceptedRing.ringOffset = f.ringOffset;
    acceptedRing.range = f.range;
}

int SpectrogramColumnStore::generationNow()
{
    QMutexLocker lock(&mutex_);
    return generation;
}

// Returns the stored values, which setGeometry has clamped, so they can differ from those it was
// given.
SpectrogramStoreGeometry SpectrogramColumnStore::geometry()
{
    QMutexLocker lock(&mutex_);
    SpectrogramStoreGeometry g;
    g.frequencyVertical = frequencyVertical;
    g.columnCount = columnCount;
    g.pixelRows = pixelRows;
    g.binCount = binCount;
    g.sampleRate = sampleRate;
    g.scale = scale;
    g.fixedCount = fixedCount;
    g.peakCount = peakCount;
    return g;
}

// Reads the three indices under one lock, so they always form a permutation of 0, 1 and 2.
void SpectrogramColumnStore::roles(int& compute, int& ready, int& display)
{
    QMutexLocker lock(&mutex_);
    compute = computeIndex_;
    ready = readyIndex_;
    display = displayIndex_;
}
