/*
 * Keeps the range, hop and pixel mapping of the frequency views in a requested and a shown state.
 * Setters turn sample ranges into columns of hopSize samples, store them as requestedColumns and
 * lower changeLevel; commitRequestedRange() makes them the shown ones and rebuilds the mapping
 * that hover positions use. Zooming and centring first ask the display mode for a fitting span and
 * hop, store the hop and then request the range, because columns depend on the hop. Play positions
 * go through the reticule state, which passes them to the display mode or leaves the range alone.
 */
#include "engine/control/viewmodel/FreqViewModelInput.h"

#include "engine/control/facade/UpdateLevels.h"
#include "options/AnalyzerDisplayMode.h"
#include "options-gui/BrisantoGraphOptions.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace FreqViewModelInputDetail {

// Null when no provider is installed, so displayMode can be null and is tested before use.
const AnalyzerDisplayMode* strategyFor(int kind)
{
    const Options::DisplayModeProvider* provider = Options::DisplayModeProvider::installed();
    return provider ? provider->displayModeFor(kind) : nullptr;
}

int roundedDiv(double value, int divisor)
{
    return static_cast<int>(std::lround(value / divisor));
}

// Rounds towards minus infinity, where plain division truncates towards zero. Sample -1 with a
// page of 512 has quotient 0 and remainder -1, so it gives -1; otherwise the pages on both sides
// of zero would share number 0.
int floorDiv(std::int64_t value, std::int64_t divisor)
{
    std::int64_t q = value / divisor;
    if ((value % divisor != 0) && ((value < 0) != (divisor < 0)))
        --q;
    return static_cast<int>(q);
}

// Follows the display mode while the range stays where it is put.
class SynchronizeReticule final : public FreqViewModelInput::ReticuleSyncState
{
public:
    bool keepsPosition(const FreqViewModelInput&, int) const override { return true; }
    void revealPosition(FreqViewModelInput& input, int sample) const override
    {
        if (input.displayMode)
            input.displayMode->followPosition(input, sample);
    }
    void followPosition(FreqViewModelInput& input, int sample) const override
    {
        if (input.displayMode)
            input.displayMode->followPlayPosition(input, sample);
    }
    bool isSynchronized() const override { return true; }
};

class FreqViewRangeFrozen final : public FreqViewModelInput::ReticuleSyncState
{
public:
    // When the display mode changes, only a position inside the shown columns is kept; the end is
    // exclusive. The products are 64-bit because hop times column can exceed 32 bits.
    bool keepsPosition(const FreqViewModelInput& input, int sample) const override
    {
        const std::int64_t s = static_cast<std::int64_t>(input.hopSize) * input.shownColumns.start;
        const std::int64_t e = static_cast<std::int64_t>(input.hopSize) * input.shownColumns.end;
        return sample >= s && sample < e;
    }
    void revealPosition(FreqViewModelInput& input, int) const override { input.followState = 0; }
    void followPosition(FreqViewModelInput&, int) const override {}
    bool isSynchronized() const override { return false; }
};

// Shared by pointer and without state, so an input copied by mergeFrom() can go on using the same
// object.
const SynchronizeReticule synchronizeReticule;
const FreqViewRangeFrozen freqViewRangeFrozen;

} // namespace FreqViewModelInputDetail

namespace FVD = FreqViewModelInputDetail;

// Starts with the strategy for kind 1. Without an installed provider it is null until
// setDisplayMode() finds one or a merge brings one in.
FreqViewModelInput::FreqViewModelInput()
    : displayMode(FVD::strategyFor(1))
{
}

const FreqViewModelInput::ReticuleSyncState* FreqViewModelInput::synchronizedReticule()
{
    return &FVD::synchronizeReticule;
}

const FreqViewModelInput::ReticuleSyncState* FreqViewModelInput::frozenReticule()
{
    return &FVD::freqViewRangeFrozen;
}

void FreqViewModelInput::mergeFrom(const FreqViewModelInput& other)
{
    if (&other == this)
        return;
    // The assignment below overwrites every field, so whatever must survive is read first. The
    // smaller level is the stronger change, so taking the minimum loses neither side's pending
    // work.
    const LinearMapping mapping = columnMapping;
    const bool changed = analysisChanged || other.analysisChanged;
    const bool restart = rangeRestart || other.rangeRestart;
    const FreqViewChangeLevel level = std::min(changeLevel, other.changeLevel);
    *this = other;
    columnMapping = mapping;
    analysisChanged = changed;
    rangeRestart = restart;
    changeLevel = level;
}

void FreqViewModelInput::invalidate(FreqViewChangeLevel level)
{
    changeLevel = std::min(changeLevel, level);
}

// invalidate() can only lower the level, so without this reset it would stay at the strongest
// change seen so far.
void FreqViewModelInput::clearChanges()
{
    changeLevel = FreqViewChangeLevel::NothingPending;
    analysisChanged = false;
    rangeRestart = false;
}

// Derives the mapping between samples and pixels from the columns it makes the shown ones. Columns
// 0 to 500 at hop 512 in a width of 500 span 256000 samples, put sample 128000 on pixel 250 and
// give 512 samples per pixel. An empty range or a zero width yields a factor of 0 instead of a
// division by zero. The change level is left as it is.
void FreqViewModelInput::commitRequestedRange()
{
    shownColumns = requestedColumns;
    shownHopSize = hopSize;
    const double s = static_cast<double>(hopSize) * requestedColumns.start;
    const double e = static_cast<double>(hopSize) * requestedColumns.end;
    columnMapping.valueSpan = e - s;
    columnMapping.centre = (s + e) * 0.5;
    columnMapping.centrePixel = width * 0.5;
    columnMapping.pixelsPerValue = columnMapping.valueSpan != 0.0 ? width / columnMapping.valueSpan : 0.0;
    columnMapping.valuesPerPixel = width != 0 ? columnMapping.valueSpan / width : 0.0;
}

void FreqViewModelInput::setFrameSize(int windowLength, int halfTransform)
{
    halfTransformSize = halfTransform;
    // The frame is never longer than the transform: a window of 1024 with a half transform of 256
    // gives 512.
    frameLength = std::min(2 * halfTransform, windowLength);
    analysisChanged = true;
    invalidate(FreqViewChangeLevel::GridChanged);
}

void FreqViewModelInput::setColorMap(double top, double range)
{
    if (top == colorMapTop && range == colorMapRange)
        return;
    colorMapTop = top;
    colorMapRange = range;
    analysisChanged = true;
    invalidate(FreqViewChangeLevel::DisplayChanged);
}

// Samples that count towards fileColumns. While recording with a hop below the frame length, half
// a frame is added and a frame less one hop taken off: 10000 samples, frame 512 and hop 128 give
// 9872, or 77 whole columns, against 78 when not recording. A very short recording would go
// negative, hence the limit of 0.
int FreqViewModelInput::analysableLength() const
{
    if (!isRecording)
        return fileLength;
    if (hopSize >= frameLength)
        return fileLength + frameLength / 2;
    return std::max(0, fileLength + frameLength / 2 + hopSize - frameLength);
}

void FreqViewModelInput::setFileLength(int samples)
{
    if (samples == fileLength)
        return;
    fileLength = samples;
    fileFirstColumn = 0;
    fileColumns = hopSize > 0 ? analysableLength() / hopSize : 0;
    invalidate(FreqViewChangeLevel::RangeChanged);
}

void FreqViewModelInput::resetFileLength()
{
    fileFirstColumn = fileColumns = 0;
    fileLength = 0;
    rangeRestart = true;
    invalidate(FreqViewChangeLevel::GridChanged);
}

void FreqViewModelInput::setIsRecording(bool recording)
{
    if (recording == isRecording)
        return;
    isRecording = recording;
    invalidate(FreqViewChangeLevel::RangeChanged);
    // isRecording has to be set before this, since analysableLength() depends on it.
    fileColumns = hopSize > 0 ? analysableLength() / hopSize : 0;
}

// Moves the range so that it starts within the file and keeps its length; the end may still lie
// past the file. At hop 512 and 10000 samples, columns 30 to 50 would start at sample 15360, so
// they become 19 to 39.
FrameRange FreqViewModelInput::clampToFile(const FrameRange& range) const
{
    const std::int32_t length = range.end - range.start;
    if (range.start < 0)
        return FrameRange(0, length);
    if (static_cast<std::int64_t>(fileLength) < static_cast<std::int64_t>(hopSize) * range.start) {
        const std::int32_t s = hopSize > 0 ? fileLength / hopSize : 0;
        return FrameRange(s, s + length);
    }
    return range;
}

// Stores the clamped range even when it answers false. The time range is not touched, so a caller
// that needs both in step sets it too, as fitRangeToFile() does.
bool FreqViewModelInput::requestColumns(const FrameRange& range)
{
    requestedColumns = clampToFile(range);
    if (requestedColumns == shownColumns)
        return false;
    invalidate(FreqViewChangeLevel::RangeChanged);
    return true;
}

void FreqViewModelInput::setSelection(const FrameRange& samples)
{
    if (samples == selection)
        return;
    selection = samples;
    invalidate(FreqViewChangeLevel::SelectionChanged);
}

void FreqViewModelInput::setTimeFromSamples(const FrameRange& r)
{
    timeRange[0] = r.start * secondsPerSample;
    timeRange[1] = r.end * secondsPerSample;
    if (timeRange[0] > timeRange[1])
        std::swap(timeRange[0], timeRange[1]);
}

void FreqViewModelInput::requestSampleRange(const FrameRange& r)
{
    // Done before any early return: the time range follows the exact samples, even where the whole
    // columns come out the same.
    setTimeFromSamples(r);
    tellTimeRangeChanged();
    if (hopSize <= 0)
        return;
    const FrameRange columns(r.start / hopSize, r.end / hopSize);
    // Both have to match. If the shown columns are asked for again while another request is
    // pending, that request must still be replaced.
    if (columns == shownColumns && columns == requestedColumns)
        return;
    requestedColumns = clampToFile(columns);
    if (!(requestedColumns == shownColumns))
        invalidate(FreqViewChangeLevel::RangeChanged);
}

// Call it after timeRange is written, so that the mode finds the new values.
void FreqViewModelInput::tellTimeRangeChanged()
{
    if (displayMode)
        displayMode->visibleRangeChanged(*this);
}

void FreqViewModelInput::setWidth(int columns)
{
    columns = std::max(0, columns);
    if (columns == width)
        return;
    width = columns;
    analysisChanged = true;
    invalidate(FreqViewChangeLevel::DisplayChanged);
    if (displayMode)
        displayMode->viewWidthChanged(*this);
}

// Changes the grid but does not itself recalculate requestedColumns, so the same column numbers
// then stand for other samples. Callers that want a certain sample range request it afterwards.
// Pass a positive hop, as other methods divide by it.
void FreqViewModelInput::setHopSize(int hop)
{
    if (hop == hopSize)
        return;
    hopSize = hop;
    fileColumns = hopSize > 0 ? analysableLength() / hopSize : 0;
    invalidate(FreqViewChangeLevel::GridChanged);
    analysisChanged = true;
    // Fewer than 12 frame lengths across the view force smooth scrolling. Hop 8, width 500 and
    // frame 512 give 4000 / 512 = 7, so it is forced; hop 512 gives 500, and the preference
    // decides.
    const bool fewFrames = frameLength > 0 && static_cast<std::int64_t>(hop) * width / frameLength < 12;
    smoothScrolling = fewFrames || preferSmoothScrolling;
    if (displayMode)
        displayMode->updateAverageColumns(*this);
}

void FreqViewModelInput::setScrollType(int type)
{
    // Kept apart from smoothScrolling so that setHopSize() can return to the preference once the
    // view holds enough frames again.
    preferSmoothScrolling = type == 0;
    const bool fewFrames = frameLength > 0 && static_cast<std::int64_t>(hopSize) * width / frameLength < 12;
    smoothScrolling = preferSmoothScrolling || fewFrames;
}

void FreqViewModelInput::setLtasDuration(float seconds)
{
    ltasDuration = seconds;
    if (displayMode)
        displayMode->updateAverageColumns(*this);
}

bool FreqViewModelInput::setDisplayMode(int kind, int sample)
{
    const AnalyzerDisplayMode* next = FVD::strategyFor(kind);
    if (!next)
        return false;
    // Choosing the current mode again resets its column count and refits the columns, yet is
    // answered as no change.
    if (next == displayMode) {
        displayMode->resetColumnCount(*this);
        refreshDisplayMode();
        return false;
    }
    invalidate(FreqViewChangeLevel::DisplayChanged);
    const AnalyzerDisplayMode* previous = displayMode;
    displayMode = next;
    rangeRestart = true;
    // Asked before enterMode() gets the input, because the frozen state compares the sample with
    // the columns shown until now. Without a reticule state the position is not kept.
    const bool keep = reticuleState ? reticuleState->keepsPosition(*this, sample) : false;
    displayMode->enterMode(*this, previous, keep, sample);
    // The new range counts as shown at once; this line leaves the pixel mapping to
    // commitRequestedRange().
    shownColumns = requestedColumns;
    return true;
}

// Needs a width and a non-empty time range; until both exist the call does nothing.
void FreqViewModelInput::refreshDisplayMode()
{
    if (width != 0 && timeRange[0] < timeRange[1] && displayMode)
        displayMode->fitColumns(*this);
}

// A start before column 0 is shifted there with the length kept. The change is recorded even if
// the columns equal the shown ones.
void FreqViewModelInput::jumpToSampleRange(const FrameRange& r)
{
    setTimeFromSamples(r);
    tellTimeRangeChanged();
    if (hopSize <= 0)
        return;
    FrameRange columns(r.start / hopSize, r.end / hopSize);
    if (columns.start < 0)
        columns = FrameRange(0, columns.end - columns.start);
    requestedColumns = columns;
    invalidate(FreqViewChangeLevel::RangeChanged);
}

void FreqViewModelInput::setTimeRange(const FrameRange& r)
{
    setTimeFromSamples(r);
    tellTimeRangeChanged();
}

// Copies after setTimeRange(), so the saved pair is in seconds with its ends in order.
void FreqViewModelInput::setTimeRangeAndSave(const FrameRange& r)
{
    setTimeRange(r);
    savedTimeRange[0] = timeRange[0];
    savedTimeRange[1] = timeRange[1];
}

// Leaves the columns to the display mode instead of dividing by the current hop. Ignored at zero
// width and for an empty or reversed range.
void FreqViewModelInput::setDisplayRange(const FrameRange& r)
{
    if (width == 0 || r.start >= r.end)
        return;
    setTimeRange(r);
    if (displayMode)
        displayMode->fitColumns(*this);
}

// Presets both outputs, so without a display mode the span stays as given and the hop as it is.
// Only computes: the caller stores the hop.
int FreqViewModelInput::fitSpan(int span, int& outSpan, int& outHop) const
{
    outHop = hopSize;
    outSpan = span;
    return displayMode ? displayMode->hopForSpan(*this, span, outSpan, outHop) : span;
}

int FreqViewModelInput::shownSampleSpan() const
{
    return displayMode ? displayMode->visibleSampleSpan(*this) : 0;
}

// The hop is stored before the start is rounded, because the start must lie on the new grid:
// sample 1000 at hop 512 becomes column 2, sample 1024. The answer is read back after clamping and
// can differ from the start asked for. With a fitted span of 0 no new columns are requested here.
int FreqViewModelInput::setVisibleRange(const FrameRange& r)
{
    setTimeRange(r);
    int span = 0;
    int hop = hopSize;
    fitSpan(r.end - r.start, span, hop);
    setHopSize(std::max(1, hop));
    if (span > 0) {
        const int s = hopSize * FVD::roundedDiv(r.start, hopSize);
        requestSampleRange(FrameRange(s, s + span));
    }
    return hopSize * requestedColumns.start;
}

void FreqViewModelInput::showAround(int sample, int halfSpan)
{
    int span = 0;
    int hop = hopSize;
    fitSpan(2 * halfSpan, span, hop);
    setHopSize(std::max(1, hop));
    // Keeps the sample as near the middle as the grid allows: sample 20000 with span 8192 and hop
    // 1024 would start at 15904 and is moved to 16384.
    const int s = hopSize * FVD::roundedDiv(sample - span / 2.0, hopSize);
    requestSampleRange(FrameRange(s, s + span));
}

// Builds the new range from a span the display mode has already fitted; setVisibleRange() then
// fits it once more and stores the hop.
void FreqViewModelInput::centreOnSample(int sample)
{
    const int shown = (shownColumns.end - shownColumns.start) * hopSize;
    int span = 0;
    int hop = hopSize;
    fitSpan(shown, span, hop);
    setVisibleRange(FrameRange(sample - span / 2, sample + span / 2));
}

void FreqViewModelInput::zoomInAt(int sample)
{
    const int shown = (shownColumns.end - shownColumns.start) * hopSize;
    int span = 0;
    int hop = hopSize;
    fitSpan(static_cast<int>(std::lround(shown * 0.5)), span, hop);
    setVisibleRange(FrameRange(sample - span / 2, sample + span / 2));
}

void FreqViewModelInput::zoomOutAt(int sample)
{
    const int shown = (shownColumns.end - shownColumns.start) * hopSize;
    // Stops once the shown span is longer than the file; a span equal to the file is still
    // doubled.
    if (fileLength < shown)
        return;
    int span = 0;
    int hop = hopSize;
    fitSpan(2 * shown, span, hop);
    setVisibleRange(FrameRange(sample - span / 2, sample + span / 2));
}

void FreqViewModelInput::resetRange()
{
    if (displayMode)
        displayMode->resetColumnCount(*this);
    // Not clamped: a file shorter than defaultColumns still gets that many columns.
    requestedColumns = FrameRange(0, defaultColumns);
    if (!(requestedColumns == shownColumns))
        invalidate(FreqViewChangeLevel::RangeChanged);
}

void FreqViewModelInput::scrollBy(double pages)
{
    const int length = shownColumns.end - shownColumns.start;
    // One unit of pages is a tenth of the shown columns, but at least one column: 500 columns with
    // pages at -1 move by -50. Fractions of a column are dropped.
    const int step = static_cast<int>(std::max(1L, std::lround(0.1 * length)) * pages);
    requestedColumns = clampToFile(FrameRange(shownColumns.start + step, shownColumns.end + step));
    if (!(requestedColumns == shownColumns))
        invalidate(FreqViewChangeLevel::RangeChanged);
    commitRequestedRange();
    // After the commit the requested and shown columns are equal, so hasPendingRange() no longer
    // tells of the move; the change level has to.
    invalidate(FreqViewChangeLevel::RangeChanged);
}

// Pages are counted from sample 0 in steps of the shown span. 500 columns at hop 512 make 256000
// samples, so sample 300000 is on page 1, from 256000 to 512000. With nothing shown both ranges
// collapse to the sample, which avoids dividing by zero.
void FreqViewModelInput::pageContaining(int sample, FrameRange& page, FrameRange& nextPage) const
{
    const int s = (shownColumns.end - shownColumns.start) * hopSize;
    if (s <= 0) {
        page = nextPage = FrameRange(sample, sample);
        return;
    }
    const int f = FVD::floorDiv(sample, s);
    page = FrameRange(f * s, (f + 1) * s);
    nextPage = FrameRange(f * s + s, (f + 1) * s + s);
}

int FreqViewModelInput::snapToColumn(int sample) const
{
    return hopSize * FVD::roundedDiv(sample, hopSize);
}

// Uses the mapping of the last commit, so a range that is only requested has no effect yet. The
// answer is kept between 0 and the file length.
int FreqViewModelInput::sampleAtPixel(double x) const
{
    const long v = std::lround((x - columnMapping.centrePixel) * columnMapping.valuesPerPixel + columnMapping.centre);
    return static_cast<int>(std::clamp<long>(v, 0, fileLength));
}

int FreqViewModelInput::setHoverSample(int sample)
{
    hoverSample = sample;
    if (sample < 0) {
        hoverPixel = -1;
    } else {
        const long x = std::lround((sample - columnMapping.centre) * columnMapping.pixelsPerValue + columnMapping.centrePixel);
        // A sample left of the view ends up at -1 and one to the right at width, however far away
        // it is.
        hoverPixel = static_cast<int>(std::clamp<long>(x, -1, width));
    }
    invalidate(FreqViewChangeLevel::HoverMoved);
    return hoverPixel;
}

int FreqViewModelInput::setHoverPixel(int x)
{
    hoverPixel = x;
    hoverSample = x < 0 ? -1 : sampleAtPixel(x);
    invalidate(FreqViewChangeLevel::HoverMoved);
    return hoverSample;
}

void FreqViewModelInput::setUseHoverCursor(bool use)
{
    useHoverCursor = use;
    if (!use) {
        hoverPixel = -1;
        invalidate(FreqViewChangeLevel::HoverMoved);
    }
}

void FreqViewModelInput::setCursorSample(int sample)
{
    if (hopSize <= 0)
        return;
    const int c = (width % 2 != 0) ? sample / hopSize : FVD::roundedDiv(sample, hopSize);
    // A cursor away from the middle column ends centred following. With width 500 and first column
    // 100 the middle is 350. lastPosition restarts here, so followPlayPosition() tests for
    // crossing the centre from this sample on.
    if (c - requestedColumns.start != width / 2) {
        followState = 0;
        lastPosition = sample;
    }
}

void FreqViewModelInput::synchronizeReticule()
{
    reticuleState = synchronizedReticule();
}

void FreqViewModelInput::freezeRange()
{
    reticuleState = frozenReticule();
}

// Any mode other than 0 and 1 removes the state; syncReticule() and revealPosition() then do
// nothing.
void FreqViewModelInput::setReticuleSyncMode(int mode)
{
    reticuleState = mode == 0 ? synchronizedReticule() : mode == 1 ? frozenReticule() : nullptr;
}

void FreqViewModelInput::syncReticule(int sample)
{
    if (reticuleState)
        reticuleState->followPosition(*this, sample);
}

void FreqViewModelInput::revealPosition(int sample)
{
    if (reticuleState)
        reticuleState->revealPosition(*this, sample);
}

bool FreqViewModelInput::fitRangeToFile()
{
    if (hopSize <= 0 || fileLength <= 0)
        return false;
    const std::int64_t end = static_cast<std::int64_t>(hopSize) * requestedColumns.end;
    if (end <= fileLength)
        return false;
    const std::int64_t span = static_cast<std::int64_t>(hopSize) * (requestedColumns.end - requestedColumns.start);
    if (span >= fileLength) {
        // As a file of this length is shown when it is opened: all of it across the view.
        setVisibleRange(FrameRange(0, fileLength));
    } else {
        // Rounding down keeps the end within the file. With 100000 samples, hop 512 and columns
        // 100 to 200, the start is 48800 / 512, so 95, and column 195 ends at sample 99840.
        const int first = FVD::floorDiv(fileLength - span, hopSize);
        requestColumns(FrameRange(first, first + (requestedColumns.end - requestedColumns.start)));
        setTimeFromSamples(FrameRange(first * hopSize, first * hopSize + static_cast<int>(span)));
        tellTimeRangeChanged();
    }
    return true;
}

// Chooses between turning pages, standing still at the file's end and scrolling smoothly.
// followState 1 means the range is locked to the play position at its centre; 0 lets the position
// run through the view.
void FreqViewModelInput::followPlayPosition(int p)
{
    if (hopSize <= 0)
        return;
    const int hop = hopSize;
    const int rs = requestedColumns.start;
    const int re = requestedColumns.end;
    const int span = re - rs;
    const int half = std::max(1, span / 2);
    const int centre = rs + half;
    const int pc = p / hop;
    const std::int64_t s0 = static_cast<std::int64_t>(rs) * hop;
    const std::int64_t s1 = static_cast<std::int64_t>(re) * hop;
    followFraction = 0.0f;

    // A play range that fits into the requested columns needs no scrolling, so it is handled like
    // paging.
    const bool playRangeInside = !playRange.isEmpty()
        && FrameRange(FrameRange::saturatedFrame(s0), FrameRange::saturatedFrame(s1)).contains(playRange);
    bool boundsStep = true;
    if (!smoothScrolling || playRangeInside) {
        followState = 0;
        boundsStep = false;
        if (p < s0 || p >= s1) {
            // Turns the page only after the position has left the range. At hop 512 with 500 shown
            // columns, sample 300000 gives page 1, columns 500 to 1000.
            const int pageSpan = (shownColumns.end - shownColumns.start) * hop;
            if (pageSpan > 0) {
                const int f = FVD::floorDiv(p, pageSpan);
                const FrameRange page(f * pageSpan, (f + 1) * pageSpan);
                setTimeFromSamples(page);
                tellTimeRangeChanged();
                FrameRange columns(page.start / hop, page.end / hop);
                if (columns.start < 0)
                    columns = FrameRange(0, columns.end - columns.start);
                requestedColumns = columns;
                invalidate(FreqViewChangeLevel::RangeChanged);
            }
        }
    } else if (shownColumns.end >= fileColumns && p >= s0) {
        // The last column is already in view, so the range rests while the position runs on to the
        // end.
        followState = 0;
        boundsStep = false;
    } else {
        // Locks on when the position reached or crossed the centre since the last call; comparing
        // only the current column would miss a jump over it.
        if ((lastPosition / hop <= centre && centre <= pc) || pc == centre)
            followState = 1;
        auto recentre = [&](bool withFraction) {
            // Near the file's start the position cannot be centred without negative columns, so
            // the range stays at 0.
            if (pc - half < 0) {
                requestedColumns = FrameRange(0, span);
            } else {
                requestedColumns = FrameRange(pc - half, pc - half + span);
                followState = 1;
            }
            if (withFraction)
                followFraction = static_cast<float>(static_cast<double>(p) / hop - pc);
        };
        if (followState != 0 || pc < rs || pc >= re) {
            recentre(true);
        } else if (pc > centre) {
            // Right of the centre the range catches up by moving faster than the position, and the
            // more so the further away it is. With half 250, a distance of 100 and d = 10, it
            // moves (1.2 + 1.1) * 10 = 23 columns. For d = 0 the rounded step is 0, so the extra 1
            // keeps it moving. Once the centre would reach the position, it locks on.
            const int d = pc - lastPosition / hop;
            const long step = std::lround(((pc - centre) * (3.0 / half) + 1.1) * d);
            const int move = static_cast<int>(step > d ? step : step + 1);
            requestedColumns = FrameRange(rs + move, re + move);
            if (requestedColumns.start + half >= pc) {
                followState = 1;
                recentre(false);
            }
        }
    }
    if (boundsStep) {
        const std::int64_t rangeSamples = s1 - s0;
        // While playing inside a play range longer than the view, the columns are held at its
        // edges, and a held range gives up the lock.
        if (p >= playRange.start && p < playRange.end && playRange.length() > rangeSamples) {
            const int ls = playRange.start / hop;
            const int le = playRange.end / hop;
            if (requestedColumns.start < ls && requestedColumns.start < shownColumns.start) {
                followState = 0;
                requestedColumns.moveStartTo(std::max(0, ls));
            } else if (requestedColumns.end > le) {
                followState = 0;
                requestedColumns.moveEndTo(le);
            }
        }
        const int length = requestedColumns.end - requestedColumns.start;
        if (length <= fileColumns - fileFirstColumn) {
            if (requestedColumns.end > fileColumns) {
                requestedColumns.moveEndTo(fileColumns);
                followState = 0;
            } else if (requestedColumns.start < 0) {
                requestedColumns = FrameRange(0, length);
                followState = 0;
            }
        }
    }
    // Stored last, since the crossing test and d above need the position of the previous call.
    lastPosition = p;
    if (!(requestedColumns == shownColumns)) {
        invalidate(FreqViewChangeLevel::RangeChanged);
        setTimeFromSamples(FrameRange(requestedColumns.start * hop, requestedColumns.end * hop));
        tellTimeRangeChanged();
    }
}
