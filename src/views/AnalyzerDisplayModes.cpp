/*
 * Decides, for each way of showing the analyzer, how samples map onto columns, which piano and
 * staff-view bits count, and what the cursor reads. The mode objects are constants: what changes
 * lives in the FreqViewModelInput, WindowLayout or CursorReadoutRequest passed to each call. On a
 * mode switch enterMode sets hop size and range; later width changes, zooms and position updates
 * adjust the same model. The time-based code spreads a range over many columns, while the
 * spectrum-only code keeps one column of one frame length. In the spectrum, updateCursorReadout
 * picks the nearest curve and stores its key in the request, and trackCursorReadout later uses
 * that key to reread the same curve.
 */
#include "views/AnalyzerDisplayModes.h"

#include "engine/signal/analysis/FrequencyAnalyzer.h"
#include "engine/signal/analysis/SpectrumPeakSnapper.h"
#include "engine/signal/dsp/FrameRange.h"
#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "engine/control/session/FileSessionViewData.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "foundation/StringTable.h"
#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/WindowLayout.h"
#include "views/FreqViewSession.h"
#include "views/FrequencyViewRenderer.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace AnalyzerDisplayModes {

namespace {

using Options::WindowLayout;

// Rounds to the nearest sample instead of truncating, so a quotient such as 499.9999 becomes 500.
// With secondsPerSample at zero the time is taken as a sample count already, which avoids the
// division.
int samplesOf(double time, double secondsPerSample)
{
    return static_cast<int>(std::lround(secondsPerSample != 0.0 ? time / secondsPerSample : time));
}

// Rounds towards minus infinity, where C++ division rounds towards zero. For -5 and 4 the quotient
// is -1 with a remainder, and as the signs differ it drops to -2. Positions before sample 0 thus
// land in the frame or page that really holds them. The divisor must not be zero; callers check
// their hop, span or length first.
int floorDivide(std::int64_t value, std::int64_t divisor)
{
    std::int64_t q = value / divisor;
    if (value % divisor != 0 && ((value < 0) != (divisor < 0)))
        --q;
    return static_cast<int>(q);
}

void toggleBit(WindowLayout& layout, std::uint32_t bit)
{
    layout.setVisibilityBit(bit, !layout.isVisible(bit));
}

// With both frequency axes the same way round the spectrum shares the spectrogram's axis, and
// with it the main piano and staff-view bits.
std::uint32_t sharedAxisBit(const WindowLayout& layout, std::uint32_t mainBit, std::uint32_t spectrumBit)
{
    return layout.spectrogramFrequencyVertical == layout.spectrumFrequencyVertical ? mainBit : spectrumBit;
}

// Counts the whole hops in the averaging duration and drops a partial one: 1000 samples at a hop
// of 300 give 3 columns. The count is stored in the model as well as returned, and is 0 while no
// hop size is set.
int averageColumns(FreqViewModelInput& model)
{
    const long samples = std::lround(model.ltasDuration / model.secondsPerSample);
    model.ltasColumns = model.hopSize > 0 ? static_cast<int>(samples / model.hopSize) : 0;
    return model.ltasColumns;
}

// One constant instance per mode. The accessors at the end and displayModeFor hand out the
// addresses of these, so callers own nothing and may keep the pointers.
const DisplayNoAnalyzer noAnalyzerMode;
const DisplaySpectrum spectrumMode;
const DisplaySpectrogram spectrogramMode;
const DisplaySpectrogramAndSpectrum bothMode;

class Provider final : public Options::DisplayModeProvider
{
public:
    const AnalyzerDisplayMode* displayModeFor(int mode) const override
    {
        // The namespace qualifier is needed: a plain displayModeFor would find this member
        // function first and recurse without end.
        return AnalyzerDisplayModes::displayModeFor(mode);
    }
};

// Static storage matters here, because installProvider passes this object's address on.
const Provider provider;

} // namespace

// ---- time-based behaviour

bool TimeBasedMode::usesSpectrogramColumns(const FrameRange&) const
{
    return true;
}

// One column stands for one hop and one pixel of width, so a hop of 4 at width 300 spans 1200
// samples.
int TimeBasedMode::visibleSampleSpan(const FreqViewModelInput& model) const
{
    return model.hopSize * model.width;
}

bool TimeBasedMode::auxiliaryCounterIsZero(const FreqViewModelInput&) const
{
    return false;
}

// Keeps the time range and finds a new hop for the new width. An empty range or zero width is left
// alone, as there is nothing to fit.
void TimeBasedMode::viewWidthChanged(FreqViewModelInput& model) const
{
    if (model.width != 0 && model.timeRange[0] < model.timeRange[1])
        fitColumns(model);
}

// Rounds the hop to the nearest whole number, so the resulting span can be shorter or longer than
// the one asked for: 1000 samples at width 300 give hop 3 and outSpan 900. Without a positive
// width outHop is read as the caller passed it, so it must be initialised before the call.
int TimeBasedMode::hopForSpan(const FreqViewModelInput& model, int span, int& outSpan, int& outHop) const
{
    if (model.width > 0)
        outHop = static_cast<int>(std::lround(static_cast<double>(span) / model.width));
    if (outHop <= 0)
        outHop = 1;
    outSpan = outHop * model.width;
    return outSpan;
}

// Remembers the range so that enterMode can restore it when coming back from a mode that allows no
// time zoom.
void TimeBasedMode::visibleRangeChanged(FreqViewModelInput& model) const
{
    model.savedTimeRange[0] = model.timeRange[0];
    model.savedTimeRange[1] = model.timeRange[1];
}

// Finds the smallest hop at which the columns cover the whole time range, then centres the range
// in them. For samples 1000 to 2000 at width 300, the rounded-up division gives hop 4, hence 1200
// samples. The first column is 250, moved back by 200 / 4 / 2 = 25 to 225, so the columns cover
// samples 900 to 2100.
bool TimeBasedMode::fitColumns(FreqViewModelInput& model) const
{
    const int w = model.width;
    if (w <= 0)
        return false;
    const int start = samplesOf(model.timeRange[0], model.secondsPerSample);
    const int end = samplesOf(model.timeRange[1], model.secondsPerSample);
    const std::int64_t n = static_cast<std::int64_t>(end) - start;
    std::int64_t hop = n > 0 ? (n + w - 1) / w : 1;
    if (hop < 1)
        hop = 1;
    // Columns begin at multiples of the hop, so the first one may start before the range does, and
    // that offset must fit too. With samples 1001 to 2201 at width 300, hop 4 gives 1200 samples
    // but 1201 are needed, so the hop grows to 5. The doubled remainder keeps the offset from
    // going negative for a negative start.
    while (hop * w < n + ((start % hop) + hop) % hop)
        ++hop;
    int first = static_cast<int>(start / hop);
    model.setHopSize(static_cast<int>(hop));
    // Half of the spare columns go in front of the range. The clamp below keeps the first column
    // from lying before sample 0.
    first -= static_cast<int>((hop * w - n) / hop / 2);
    if (first <= 0)
        first = 0;
    return model.requestColumns(FrameRange(first, first + w));
}

void TimeBasedMode::resetColumnCount(FreqViewModelInput& model) const
{
    model.defaultColumns = model.width;
}

// Takes over the model's current time range, unless the mode being left could not zoom in time;
// then the saved range is used, moved if needed to where the user was looking.
void TimeBasedMode::enterMode(FreqViewModelInput& model, const AnalyzerDisplayMode* previous, bool synchronised,
                              int position) const
{
    model.defaultColumns = model.width;
    FrameRange range(samplesOf(model.timeRange[0], model.secondsPerSample),
                     samplesOf(model.timeRange[1], model.secondsPerSample));
    // A mode without time zoom may have cut timeRange down to a single frame, as
    // DisplaySpectrum::enterMode does, so the wider range has to come from savedTimeRange.
    if (previous && !previous->allowsTimeZoom(model.timeRange[0], model.timeRange[1])) {
        range = FrameRange(samplesOf(model.savedTimeRange[0], model.secondsPerSample),
                           samplesOf(model.savedTimeRange[1], model.secondsPerSample));
        const FrameRange computed(model.hopSize * model.shownColumns.start, model.hopSize * model.shownColumns.end);
        bool overlaps = false;
        // The saved range stays where it is if it still touches the columns on show. Otherwise it
        // moves as a whole, keeping its length, until the centres agree: a saved 0 to 1000 with
        // 5000 to 5200 on show has centres 500 and 5100, so it shifts by 4600 to 4600 to 5600.
        if (!range.contains(computed, &overlaps) && !overlaps) {
            const long rangeCentre = std::lround((static_cast<double>(range.start) + range.end) * 0.5);
            const long computedCentre = std::lround((static_cast<double>(computed.start) + computed.end) * 0.5);
            const int shift = static_cast<int>(computedCentre - rangeCentre);
            range = FrameRange(range.start + shift, range.end + shift);
        }
    }
    model.setDisplayRange(range);
    // The requested columns become the shown ones before the reticule follows the position. Code
    // that compares a position with shownColumns, as followPosition below does, would otherwise
    // test against the old columns.
    if (synchronised) {
        model.shownColumns = model.requestedColumns;
        if (model.reticuleState)
            model.reticuleState->followPosition(model, position);
    }
}

int TimeBasedMode::updateAverageColumns(FreqViewModelInput& model) const
{
    return averageColumns(model);
}

// Scrolls only when the position has left the shown columns. Smooth scrolling puts the position at
// the right end of the range; otherwise the view jumps by whole pages.
void TimeBasedMode::followPosition(FreqViewModelInput& model, int sample) const
{
    const int hop = model.hopSize;
    if (hop <= 0)
        return;
    // Negating before and after floorDivide rounds up to a hop boundary: sample 1001 at hop 4
    // becomes 1004.
    const int p = -floorDivide(-static_cast<std::int64_t>(sample), hop) * hop;
    const std::int64_t first = static_cast<std::int64_t>(hop) * model.shownColumns.start;
    const std::int64_t last = static_cast<std::int64_t>(hop) * model.shownColumns.end;
    // The end is exclusive, so a position exactly on it already triggers the scroll.
    if (p >= first && p < last)
        return;
    const int span = static_cast<int>(last - first);
    if (span <= 0)
        return;
    if (model.smoothScrolling) {
        model.requestSampleRange(FrameRange(p - span, p));
        model.followState = 2;
    } else {
        // Pages are counted from sample 0 in steps of the span, not from the current view. With a
        // span of 1200, position 2500 is on page 2, samples 2400 to 3600.
        const int page = floorDivide(p, span);
        model.requestSampleRange(FrameRange(page * span, page * span + span));
        model.followState = 0;
    }
}

void TimeBasedMode::followPlayPosition(FreqViewModelInput& model, int sample) const
{
    model.followPlayPosition(sample);
}

// In these time-based defaults the main pane and the spectrum have separate bits. A query and its
// toggle must name the same bit, also in the overrides below, or toggling would not change what
// the query reports.
bool TimeBasedMode::isPianoVisible(const WindowLayout& layout) const
{
    return layout.isVisible(WindowLayout::PianoBit);
}

bool TimeBasedMode::isStaffViewVisible(const WindowLayout& layout) const
{
    return layout.isVisible(WindowLayout::StaffViewBit);
}

bool TimeBasedMode::isSpectrumPianoVisible(const WindowLayout& layout) const
{
    return layout.isVisible(WindowLayout::SpectrumPianoBit);
}

bool TimeBasedMode::isSpectrumStaffViewVisible(const WindowLayout& layout) const
{
    return layout.isVisible(WindowLayout::SpectrumStaffViewBit);
}

void TimeBasedMode::togglePiano(WindowLayout& layout) const
{
    toggleBit(layout, WindowLayout::PianoBit);
}

void TimeBasedMode::toggleStaffView(WindowLayout& layout) const
{
    toggleBit(layout, WindowLayout::StaffViewBit);
}

void TimeBasedMode::toggleSpectrumPiano(WindowLayout& layout) const
{
    toggleBit(layout, WindowLayout::SpectrumPianoBit);
}

void TimeBasedMode::toggleSpectrumStaffView(WindowLayout& layout) const
{
    toggleBit(layout, WindowLayout::SpectrumStaffViewBit);
}

// ---- spectrum only

int DisplaySpectrum::visibleSampleSpan(const FreqViewModelInput& model) const
{
    // There is just one column, so one hop is the whole span.
    return model.hopSize;
}

bool DisplaySpectrum::auxiliaryCounterIsZero(const FreqViewModelInput& model) const
{
    return model.dragState == 0;
}

// However wide the pane is, a spectrum shows a single column; its start is kept, so the same frame
// stays on show.
void DisplaySpectrum::viewWidthChanged(FreqViewModelInput& model) const
{
    model.defaultColumns = 1;
    model.requestColumns(FrameRange(model.shownColumns.start, model.shownColumns.start + 1));
}

// The span asked for is ignored, since a spectrum cannot be zoomed in time: the answer is the
// model's hop and one frame length.
int DisplaySpectrum::hopForSpan(const FreqViewModelInput& model, int, int& outSpan, int& outHop) const
{
    outHop = model.hopSize;
    outSpan = model.frameLength;
    return outSpan;
}

// The hop must be set before the column is worked out, because the column is counted in the new
// hop. With a frame length of 4096, a range starting at sample 10000 gives column 2, which starts
// at sample 8192.
bool DisplaySpectrum::fitColumns(FreqViewModelInput& model) const
{
    model.setHopSize(model.frameLength);
    const int first = model.hopSize > 0 ? samplesOf(model.timeRange[0], model.secondsPerSample) / model.hopSize : 0;
    return model.requestColumns(FrameRange(first, first + 1));
}

// Assigns hopSize directly, not through setHopSize, and also reduces width to one, which
// viewWidthChanged does not do.
void DisplaySpectrum::resetColumnCount(FreqViewModelInput& model) const
{
    model.hopSize = model.frameLength;
    model.defaultColumns = 1;
    model.width = 1;
}

// Selects the frame that holds the position, or the start of the time range when not synchronised.
// The requested columns and the time range are set to the same frame, so the two agree; this
// overwrites a wider time range, which TimeBasedMode::enterMode takes back from savedTimeRange.
void DisplaySpectrum::enterMode(FreqViewModelInput& model, const AnalyzerDisplayMode*, bool synchronised,
                                int position) const
{
    model.defaultColumns = 1;
    model.setHopSize(model.frameLength);
    if (!synchronised)
        position = samplesOf(model.timeRange[0], model.secondsPerSample);
    const int hop = model.hopSize > 0 ? model.hopSize : 1;
    const int column = position / hop;
    model.requestedColumns = FrameRange(column, column + 1);
    model.setTimeRange(FrameRange(hop * column, hop * (column + 1)));
}

int DisplaySpectrum::updateAverageColumns(FreqViewModelInput& model) const
{
    return averageColumns(model);
}

// Shows the frame that ended at or before the sample, not the one still being filled: at length
// 4096, sample 10000 gives k = 2 and the range 4096 to 8192.
void DisplaySpectrum::followPosition(FreqViewModelInput& model, int sample) const
{
    const int length = model.hopSize;
    if (length <= 0)
        return;
    const int k = floorDivide(sample, length);
    model.requestSampleRange(FrameRange((k - 1) * length, k * length));
}

// Unlike followPosition, takes the frame that contains the sample: at length 4096, sample 10000
// gives 8192 to 12288.
void DisplaySpectrum::followPlayPosition(FreqViewModelInput& model, int sample) const
{
    const int length = model.hopSize;
    if (length <= 0)
        return;
    const int k = floorDivide(sample, length);
    model.requestSampleRange(FrameRange(k * length, (k + 1) * length));
}

// The spectrum is the main pane in this mode, so the main queries and toggles forward to the
// spectrum ones and both share one bit.
bool DisplaySpectrum::isPianoVisible(const WindowLayout& layout) const
{
    return isSpectrumPianoVisible(layout);
}

bool DisplaySpectrum::isStaffViewVisible(const WindowLayout& layout) const
{
    return isSpectrumStaffViewVisible(layout);
}

bool DisplaySpectrum::isSpectrumPianoVisible(const WindowLayout& layout) const
{
    return layout.isVisible(WindowLayout::SpectrumPianoBit);
}

bool DisplaySpectrum::isSpectrumStaffViewVisible(const WindowLayout& layout) const
{
    return layout.isVisible(WindowLayout::SpectrumStaffViewBit);
}

void DisplaySpectrum::togglePiano(WindowLayout& layout) const
{
    toggleSpectrumPiano(layout);
}

void DisplaySpectrum::toggleStaffView(WindowLayout& layout) const
{
    toggleSpectrumStaffView(layout);
}

void DisplaySpectrum::toggleSpectrumPiano(WindowLayout& layout) const
{
    toggleBit(layout, WindowLayout::SpectrumPianoBit);
}

void DisplaySpectrum::toggleSpectrumStaffView(WindowLayout& layout) const
{
    toggleBit(layout, WindowLayout::SpectrumStaffViewBit);
}

// ---- spectrogram: the spectrum beside it uses the spectrogram's piano and staff view

bool DisplaySpectrogram::isSpectrumPianoVisible(const WindowLayout& layout) const
{
    return isPianoVisible(layout);
}

bool DisplaySpectrogram::isSpectrumStaffViewVisible(const WindowLayout& layout) const
{
    return isStaffViewVisible(layout);
}

void DisplaySpectrogram::toggleSpectrumPiano(WindowLayout& layout) const
{
    togglePiano(layout);
}

void DisplaySpectrogram::toggleSpectrumStaffView(WindowLayout& layout) const
{
    toggleStaffView(layout);
}

// ---- spectrogram and spectrum

bool DisplaySpectrogramAndSpectrum::isSpectrumPianoVisible(const WindowLayout& layout) const
{
    return layout.isVisible(sharedAxisBit(layout, WindowLayout::PianoBit, WindowLayout::SpectrumPianoBit));
}

bool DisplaySpectrogramAndSpectrum::isSpectrumStaffViewVisible(const WindowLayout& layout) const
{
    return layout.isVisible(sharedAxisBit(layout, WindowLayout::StaffViewBit, WindowLayout::SpectrumStaffViewBit));
}

// The bit is chosen from the axis directions at the time of the call, just as in
// isSpectrumPianoVisible. Once a direction changes, the other bit may count, with whatever state
// it last had.
void DisplaySpectrogramAndSpectrum::toggleSpectrumPiano(WindowLayout& layout) const
{
    toggleBit(layout, sharedAxisBit(layout, WindowLayout::PianoBit, WindowLayout::SpectrumPianoBit));
}

void DisplaySpectrogramAndSpectrum::toggleSpectrumStaffView(WindowLayout& layout) const
{
    toggleBit(layout, sharedAxisBit(layout, WindowLayout::StaffViewBit, WindowLayout::SpectrumStaffViewBit));
}

// ---- cursor read-out and peak snapping

namespace {

// The current spectrum of a spectrum model whose analyser is set up, when it holds the
// analyser's bins; null otherwise. points receives the analyser's bin geometry.
SpectrumResult* readoutCurrentSpectrum(FreqViewModelSpectrum* model, const FFTPointsBase** points)
{
    // On these early returns points stays unwritten, so callers must test the result before using
    // it. The check for a positive bin width also protects the division in readoutLevelAt.
    if (!model || !model->frameCache.analyzer)
        return nullptr;
    const FFTPointsBase* p = model->frameCache.analyzer->fftPoints();
    if (!p || p->binCount <= 0 || p->binWidth <= 0.0)
        return nullptr;
    *points = p;
    return model->frontBuffer();
}

// Not empty, with two different level limits and a sample range: a spectrum worth reading.
bool readoutHasSpectrum(const SpectrumResult& r, const FFTPointsBase& points)
{
    return static_cast<int>(r.spectrum.size()) == points.binCount && r.minimum != r.maximum &&
           !r.sampleRange.isEmpty();
}

// The curve kinds of the spectrum read-out.
enum ReadoutKind { ReadoutSpectrum = 2, ReadoutAverage = 3, ReadoutSmoothed = 4, ReadoutSmoothedAverage = 5 };

// The nearest point of the curves examined so far, in pane pixels.
struct ReadoutNearest
{
    // Starts at the largest double so that the first finite point wins. A kind still at 0
    // afterwards means that no curve offered a point.
    double distance = std::numeric_limits<double>::max();
    int kind = 0;
    double frequency = 0.0;
    float level = 0.0f;
    double levelPixel = 0.0;
    // View number and colour together tell one average curve from another; the pane's own curves
    // leave both at 0.
    int keyView = 0;
    std::uint32_t keyColour = 0;
};

// Examines one curve of binCount values; only a strictly nearer point wins, so on ties the curve
// examined first stays.
void readoutExamine(const float* values, int binCount, const FFTPointsBase& points, const LinLogConverter& scale,
                    const LinearMapping& levelAxis, double cursorFrequencyPixel, double cursorLevelPixel, int kind,
                    int keyView, std::uint32_t keyColour, ReadoutNearest& nearest)
{
    // Values are matched to frequencies by index alone, so a curve with another bin count would be
    // read at wrong frequencies and is left out.
    if (!values || binCount != points.binCount)
        return;
    for (int k = 0; k < binCount; ++k) {
        if (!std::isfinite(values[k]))
            continue;
        // Bin k stands for k times the bin width. readoutLevelAt applies the inverse, so a
        // frequency chosen here leads back to the same bin.
        const double frequency = k * points.binWidth;
        const double dx = scale.toPixelExact(frequency) - cursorFrequencyPixel;
        const double levelPixel = levelAxis.toPixel(values[k]);
        const double dy = levelPixel - cursorLevelPixel;
        // Distance is measured in pixels on both axes, so the winner is the point that looks
        // nearest on screen, whatever the frequency scale: 3 pixels across and 4 along the level
        // axis make 5.
        const double distance = std::sqrt(dx * dx + dy * dy);
        if (distance < nearest.distance) {
            nearest = {distance, kind, frequency, values[k], levelPixel, keyView, keyColour};
        }
    }
}

// The level of a curve at a frequency (its nearest bin), or false when the curve cannot say.
bool readoutLevelAt(const float* values, int binCount, const FFTPointsBase& points, double frequency, float* level)
{
    // Written as a negated comparison so that a NaN frequency is rejected along with negative
    // ones.
    if (!values || binCount != points.binCount || binCount <= 0 || !(frequency >= 0.0))
        return false;
    // With bins 10 Hz wide, 47 Hz reads bin 5. A frequency beyond the last bin fails instead of
    // being clamped.
    const long bin = std::lround(frequency / points.binWidth);
    if (bin < 0 || bin >= binCount || !std::isfinite(values[bin]))
        return false;
    *level = values[bin];
    return true;
}

// The long-term averages of this document's view and the markers', ready to read.
template <typename F>
class ReadoutAverages final : public AverageSpectrumVisitor
{
public:
    ReadoutAverages(int view, F each) : view(view), each(std::move(each)) {}
    void averageSpectrum(AverageSpectrum& average) override
    {
        // Callbacks may use average.result without a check because averages that are pending or
        // have no result stop here. Global averages pass for every view, others only for their
        // own.
        if (average.pending || !average.result || (!average.global && average.viewNumber != view))
            return;
        each(average);
    }

private:
    int view;
    F each;
};

template <typename F>
void readoutVisitAverages(FreqViewSession* session, int view, F each)
{
    if (!session)
        return;
    ReadoutAverages<F> visitor(view, std::move(each));
    session->visitAverageSpectra(visitor);
}

// Gives the frequency back unchanged whenever there is no usable spectrum, so callers need no
// failure case.
double readoutSnapToPeak(FileSessionViewData* viewData, double frequency)
{
    if (!viewData)
        return frequency;
    const FFTPointsBase* points = nullptr;
    FreqViewModelSpectrum& model = viewData->spectrumModel;
    SpectrumResult* r = readoutCurrentSpectrum(&model, &points);
    // The snapper gets a bare pointer next to the bin geometry, so the spectrum must have exactly
    // that many bins.
    if (!r || static_cast<int>(r->spectrum.size()) != points->binCount)
        return frequency;
    const SpectrumPeakSnapper snapper(*points, r->spectrum.data(), &model.scale);
    double row = 0.0;
    float level = 0.0f;
    double snapped = frequency;
    snapper.snap(model.binMap, &row, &snapped, &level, true);
    return snapped;
}

} // namespace

// Only the flags are cleared; the cursor values themselves stay as they were.
void DisplayNoAnalyzer::updateCursorReadout(CursorReadoutRequest& request) const
{
    if (request.valuesValid)
        *request.valuesValid = false;
    request.intensityMeaningful = false;
    if (request.intensityValid)
        *request.intensityValid = false;
}

void DisplaySpectrogram::updateCursorReadout(CursorReadoutRequest& request) const
{
    const FFTPointsBase* points = nullptr;
    SpectrumResult* r = readoutCurrentSpectrum(request.spectrumModel, &points);
    // Without a current spectrum the request goes back untouched, validity flags included.
    if (!r)
        return;
    if (request.valuesValid)
        *request.valuesValid = true;
    if (request.intensityValid)
        *request.intensityValid = true;
    // The pointer is tested before it is read, and the frequency must be above zero.
    const bool readable = readoutHasSpectrum(*r, *points) && request.cursorFrequency &&
                          *request.cursorFrequency > 0.0 &&
                          static_cast<int>(request.spectrumModel->binMap.rowOfBin.size()) > 0;
    // Only the intensity is declared invalid here; valuesValid stays true, as the cursor position
    // still holds.
    if (!readable) {
        if (request.intensityValid)
            *request.intensityValid = false;
        return;
    }
    const SpectrumPeakSnapper snapper(*points, r->spectrum.data(), &request.spectrumModel->scale);
    double row = 0.0;
    // Snapping works on a copy, so with snapping off the caller's cursor frequency does not move.
    double frequency = *request.cursorFrequency;
    float level = 0.0f;
    snapper.snap(request.spectrumModel->binMap, &row, &frequency, &level, request.snapping);
    if (request.cursorIntensity)
        *request.cursorIntensity = level;
    // With snapping on, the cursor moves onto the peak it reads.
    if (request.snapping)
        *request.cursorFrequency = frequency;
}

double DisplaySpectrogram::snapToSpectralPeak(FileSessionViewData* viewData, int, double frequency, int) const
{
    return readoutSnapToPeak(viewData, frequency);
}

// Searches every curve on show for the point nearest the cursor and moves the read-out onto it.
// The winning curve's key goes into auxiliary for trackCursorReadout.
void DisplaySpectrum::updateCursorReadout(CursorReadoutRequest& request) const
{
    if (request.valuesValid)
        *request.valuesValid = true;
    request.intensityMeaningful = true;
    if (request.intensityValid)
        *request.intensityValid = true;
    const FFTPointsBase* points = nullptr;
    SpectrumResult* r = readoutCurrentSpectrum(request.spectrumModel, &points);
    if (!r || !request.intensityAxis || !request.cursorFrequencyPixel || !request.cursorTimePixel)
        return;
    const Options::AnalyzerDisplayType& display = Options::BrisantoGraphOptions::current().analyzerDisplayType();
    const LinLogConverter& scale = request.spectrumModel->scale;
    const double x = *request.cursorFrequencyPixel;
    // In this pane cursorTimePixel holds the position along the level axis. It is compared with
    // intensityAxis pixels and later replaced by the found point's level pixel.
    const double y = *request.cursorTimePixel;
    ReadoutNearest nearest;
    // Since ties go to the curve examined first, the order here ranks the plain spectrum before
    // the smoothed curve, and both before the averages.
    if (display.displaySpectrum)
        readoutExamine(r->spectrum.data(), static_cast<int>(r->spectrum.size()), *points, scale, *request.intensityAxis,
                       x, y, ReadoutSpectrum, 0, 0, nearest);
    if (display.displaySmoothedCurve)
        readoutExamine(r->display.data(), static_cast<int>(r->display.size()), *points, scale, *request.intensityAxis,
                       x, y, ReadoutSmoothed, 0, 0, nearest);
    const bool averages = display.displayAverageSpectrum || display.displaySmoothedAverageSpectra;
    if (averages) {
        const int view = request.viewNumber ? *request.viewNumber : 0;
        readoutVisitAverages(request.session, view, [&](const AverageSpectrum& a) {
            if (display.displayAverageSpectrum)
                readoutExamine(a.result->spectrum.data(), static_cast<int>(a.result->spectrum.size()), *points, scale,
                               *request.intensityAxis, x, y, ReadoutAverage, a.viewNumber, a.colour, nearest);
            if (display.displaySmoothedAverageSpectra)
                readoutExamine(a.result->display.data(), static_cast<int>(a.result->display.size()), *points, scale,
                               *request.intensityAxis, x, y, ReadoutSmoothedAverage, a.viewNumber, a.colour, nearest);
        });
    }
    // If no curve had a finite value the cursor keeps its position and auxiliary its old key.
    if (nearest.kind != 0) {
        if (request.cursorFrequency)
            *request.cursorFrequency = nearest.frequency;
        if (request.cursorIntensity)
            *request.cursorIntensity = nearest.level;
        *request.cursorTimePixel = nearest.levelPixel;
        // The array needs room for three values: curve kind, view number and colour.
        if (request.auxiliary) {
            request.auxiliary[0] = nearest.kind;
            request.auxiliary[1] = nearest.keyView;
            request.auxiliary[2] = static_cast<double>(nearest.keyColour);
        }
    }
    // Without averages on show, the pane labels its own curves.
    if (!averages || !request.cursorLabel)
        return;
    switch (nearest.kind) {
    case ReadoutSpectrum:
        *request.cursorLabel = uiString(97);
        break;
    case ReadoutSmoothed:
        *request.cursorLabel = uiString(98);
        break;
    case ReadoutAverage:
        *request.cursorLabel = uiString(99);
        break;
    case ReadoutSmoothedAverage:
        *request.cursorLabel = uiString(100);
        break;
    // Averages are on show but no point was found, so the label is emptied rather than left naming
    // an earlier curve.
    default:
        request.cursorLabel->clear();
        break;
    }
}

// Rereads the curve chosen by updateCursorReadout at the same frequency, so the cursor stays on it
// when the spectrum changes instead of jumping to a nearer one. On failure it returns false and
// has written nothing.
bool DisplaySpectrum::trackCursorReadout(CursorReadoutRequest& request) const
{
    const FFTPointsBase* points = nullptr;
    SpectrumResult* r = readoutCurrentSpectrum(request.spectrumModel, &points);
    if (!r || !request.auxiliary || !request.cursorFrequency || !request.intensityAxis)
        return false;
    const int kind = static_cast<int>(request.auxiliary[0]);
    const double frequency = *request.cursorFrequency;
    float level = 0.0f;
    bool found = false;
    switch (kind) {
    case ReadoutSpectrum:
        found = readoutLevelAt(r->spectrum.data(), static_cast<int>(r->spectrum.size()), *points, frequency, &level);
        break;
    case ReadoutSmoothed:
        found = readoutLevelAt(r->display.data(), static_cast<int>(r->display.size()), *points, frequency, &level);
        break;
    case ReadoutAverage:
    case ReadoutSmoothedAverage: {
        const int keyView = static_cast<int>(request.auxiliary[1]);
        const auto keyColour = static_cast<std::uint32_t>(request.auxiliary[2]);
        const int view = request.viewNumber ? *request.viewNumber : 0;
        readoutVisitAverages(request.session, view, [&](const AverageSpectrum& a) {
            // The first average with the stored view number and colour that can give a level wins.
            // If a match has no finite value there, found stays false and a later match is still
            // tried.
            if (found || a.viewNumber != keyView || a.colour != keyColour)
                return;
            const FloatVector& values = kind == ReadoutAverage ? a.result->spectrum : a.result->display;
            found = readoutLevelAt(values.data(), static_cast<int>(values.size()), *points, frequency, &level);
        });
        break;
    }
    default:
        break;
    }
    if (!found)
        return false;
    if (request.cursorIntensity)
        *request.cursorIntensity = level;
    // The frequency is kept, so the cursor moves only along the level axis.
    if (request.cursorTimePixel)
        *request.cursorTimePixel = request.intensityAxis->toPixel(level);
    return true;
}

double DisplaySpectrum::snapToSpectralPeak(FileSessionViewData* viewData, int, double frequency, int) const
{
    return readoutSnapToPeak(viewData, frequency);
}

// ---- instances

const AnalyzerDisplayMode* noAnalyzer() { return &noAnalyzerMode; }
const AnalyzerDisplayMode* spectrum() { return &spectrumMode; }
const AnalyzerDisplayMode* spectrogram() { return &spectrogramMode; }
const AnalyzerDisplayMode* spectrogramAndSpectrum() { return &bothMode; }

// Any number other than 1, 2 or 3 gives the no-analyzer mode, so the result is never null.
const AnalyzerDisplayMode* displayModeFor(int type)
{
    switch (type) {
    case 1:
        return &spectrumMode;
    case 2:
        return &spectrogramMode;
    case 3:
        return &bothMode;
    default:
        return &noAnalyzerMode;
    }
}

// Lets code that knows only the options interface turn a mode number into one of the mode objects
// above.
void installProvider()
{
    Options::DisplayModeProvider::install(&provider);
}

} // namespace AnalyzerDisplayModes
