/*
 * Computes the spectrum in decibels, the pitch and the peak of a single frame or averaged over a
 * range of samples. A range is split into slices, frames spaced hop samples apart, whose power
 * SpectrumAccumulator holds in a running sum; when the range moves, it can subtract the slices
 * that left and add those that entered. The accumulator calls back into FrameAnalysisCache for
 * each slice, and that reads samples with the help of SegmentBoundaries so that a frame keeps to
 * one side of a join. configure and setOutput must precede any analysis.
 */
#include "engine/signal/frames/FrameAnalysisCache.h"

#include "engine/signal/analysis/ArrayUtilities.h"
#include "engine/signal/analysis/FrequencyAnalyzer.h"
#include "engine/signal/analysis/PitchAnalysisChain.h"
#include "engine/signal/dsp/SampleSource.h"
#include "engine/signal/pitch/PitchDataSource.h"
#include "kit/KitArith.h"
#include "kit/KitStats.h"

#include <algorithm>
#include <cmath>

namespace frameAnalysisCacheDetail {

// Below this the whole spectrum counts as silence and is not shifted to 0 dB.
constexpr double kNormalizeFloor = -150.0;

float peakMagnitude(const FloatVector& v)
{
    if (v.empty())
        return 0.0f;
    float lo = 0.0f;
    float hi = 0.0f;
    qdk::minMax_32f(v.data(), static_cast<int>(v.size()), &lo, &hi);
    // The larger swing counts whatever its sign: extremes of -0.8 and 0.5 give 0.8.
    return std::max(std::fabs(lo), std::fabs(hi));
}

// The running sum takes each slice's power straight from the analyser's buffer, widened to double
// on the way: one pass instead of a copy, a widening copy and a sum. Blocks of eight with a fixed
// trip count, which the compiler vectorises at its default cost model.
constexpr int kSumBlock = 8;

template <class Op>
void accumulatePower(const float* power, double* sum, int n, Op op)
{
    int k = 0;
    for (; k + kSumBlock <= n; k += kSumBlock)
        for (int j = 0; j < kSumBlock; ++j)
            sum[k + j] = op(sum[k + j], static_cast<double>(power[k + j]));
    // Handles what is left after the full blocks: 1025 bins are 128 blocks and one single bin.
    for (; k < n; ++k)
        sum[k] = op(sum[k], static_cast<double>(power[k]));
}

void addPower(const float* power, double* sum, int n)
{
    accumulatePower(power, sum, n, [](double a, double b) { return a + b; });
}

void subtractPower(const float* power, double* sum, int n)
{
    accumulatePower(power, sum, n, [](double a, double b) { return a - b; });
}

} // namespace frameAnalysisCacheDetail

int rangeCentre(const FrameRange& range)
{
    // The end is widened before the subtraction so that a long range cannot overflow int. Halves
    // round away from zero: 0..5 has centre 3.
    return static_cast<int>(std::round(range.start + (static_cast<double>(range.end) - range.start) * 0.5));
}

// Reorders the caller's vector instead of copying it. An empty vector gives 0.
double medianOf(std::vector<float>& values)
{
    const size_t n = values.size();
    if (n == 0)
        return 0.0;
    if (n % 2 == 1) {
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n / 2), values.end());
        return values[n / 2];
    }
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n / 2 - 1), values.end());
    // The lower middle value is saved now because the second partial sort may move it. For 4, 1,
    // 3, 2 the two middle values are 2 and 3 and the result is 2.5.
    const float lower = values[n / 2 - 1];
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n / 2), values.end());
    return static_cast<float>(lower + values[n / 2]) * 0.5;
}

// ---------------------------------------------------------------------------------------------

void SegmentBoundaries::clear()
{
    // The take's own range is left in place; finish adds it again.
    joins.clear();
    sorted.clear();
}

// Must run after joins or the range have changed, because clipFrame and wholeFrameStart look only
// at the sorted list.
void SegmentBoundaries::finish()
{
    sorted = joins;
    if (rangeStart < rangeEnd) {
        sorted.push_back(rangeStart);
        sorted.push_back(rangeEnd);
    }
    std::sort(sorted.begin(), sorted.end());
    // A take that starts where an edit joins two pieces is one join: a repeated position would
    // make clipFrame blank the whole frame.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
}

// Reports which part of a frame lies on the same side of the nearest boundary as its centre. The
// caller blanks what comes before offset out[0] and from offset out[1] on; -1 means no cut on that
// side. With boundaries 100 and 1000, the frame 60..110 has centre 85, so out becomes -1 and 40.
// Without a boundary strictly inside the frame it returns false and leaves out alone.
bool SegmentBoundaries::clipFrame(const FrameRange& frame, int out[2]) const
{
    if (sorted.empty())
        return false;
    const int c = rangeCentre(frame);
    // This finds the first boundary at or after the centre, but the one before it may be nearer,
    // so both are compared. On a tie the later one is taken.
    auto it = std::lower_bound(sorted.begin(), sorted.end(), c);
    if (it == sorted.end())
        --it;
    if (it != sorted.begin()) {
        const auto before = it - 1;
        if (std::llabs(static_cast<long long>(*before) - c) < std::llabs(static_cast<long long>(*it) - c))
            it = before;
    }
    const int b = *it;
    if (b <= frame.start || b >= frame.end)
        return false;
    out[0] = -1;
    out[1] = -1;
    // A boundary exactly at the centre counts as lying before it, so the second half is kept. The
    // neighbour on the other side is then checked, as it may cut the same frame too.
    if (b <= c) {
        out[0] = b - frame.start;
        const auto next = it + 1;
        if (next != sorted.end() && *next < frame.end)
            out[1] = *next - frame.start;
    } else {
        out[1] = b - frame.start;
        if (it != sorted.begin() && *(it - 1) > frame.start)
            out[0] = *(it - 1) - frame.start;
    }
    return true;
}

// Moves a frame that crosses one join so that it starts or ends there and is filled from one side
// only. With boundaries 0, 1000 and 5000 and length 400, a start of 900 becomes 1000 and a start
// of 700 becomes 600. An unchanged start tells the caller that the frame may still need blanking.
int SegmentBoundaries::wholeFrameStart(int start, int length) const
{
    int out[2] = {-1, -1};
    if (length <= 0 || !clipFrame(FrameRange(start, start + length), out))
        return start;
    // Joins on both sides: the stretch around the centre is shorter than a frame.
    if ((out[0] >= 0) == (out[1] >= 0))
        return start;
    const int join = start + (out[0] >= 0 ? out[0] : out[1]);
    // The outermost boundaries do not move a frame; one that crosses them is blanked by the caller
    // instead.
    if (join == sorted.front() || join == sorted.back())
        return start;
    const int moved = out[0] >= 0 ? join : join - length;
    int again[2];
    // Any other join inside the moved frame lies nearer its centre than this one.
    return clipFrame(FrameRange(moved, moved + length), again) ? start : moved;
}

void PitchSliceGrid::slicesFor(const FrameRange& frames, int out[2]) const
{
    const int s = static_cast<int>(std::ceil(frames.start * hopScale));
    // A slice that ends exactly where the range starts shares no sample with it and is skipped.
    // With hop 100, hopScale 0.01, frameLength 200 and frames 300..500, the result is slices 4 up
    // to but not including 7.
    out[0] = static_cast<long long>(s) * hop == frames.start ? s + 1 : s;
    out[1] = static_cast<int>(std::ceil((static_cast<double>(frames.end) + frameLength) * hopScale));
}

// ---------------------------------------------------------------------------------------------

void SpectrumAccumulator::reset(int bins, bool clearOutput)
{
    binCount = bins;
    sliceCount = 0;
    const size_t n = static_cast<size_t>(std::max(bins, 0));
    sum.resize(n);
    average.resize(n);
    if (clearOutput && output)
        output->resize(n);
    pending = 0;
    unfinished = false;
    // Forgetting the current range together with the sum keeps the two in step; a later update
    // must not subtract slices that the cleared sum no longer holds.
    current = requested = removeBefore = removeAfter = addBefore = addAfter = FrameRange();
    slicePitches.clear();
    slicePeaks.clear();
    meanPitch = 0.0;
    maxPeak = 0.0f;
    // The sound, the analysis or the spacing of the slices may have changed: nothing kept is valid.
    if (keptPower.size() != static_cast<size_t>(keptSlots) * n) {
        keptPower.clear();
        keptSlice.clear();
        keptSlots = 0;
    }
    std::fill(keptSlice.begin(), keptSlice.end(), -1);
    if (bins > 0) {
        std::fill(sum.begin(), sum.end(), 0.0);
        std::fill(average.begin(), average.end(), 0.0);
        if (clearOutput && output)
            std::fill(output->begin(), output->end(), 0.0f);
    }
}

void SpectrumAccumulator::prepareKept(int slices)
{
    if (slices <= keptSlots || binCount <= 0)
        return;
    const std::int64_t most = kKeptBudget / binCount;
    // Over the budget the ring stays as it is. Slices that are not found in it are analysed again
    // when they have to be subtracted.
    if (slices > most)
        return;
    // Grown by half again, so that a stretch that lengthens slice by slice (the first moments of a
    // recording) reallocates only a few times; what was kept moves to its new place.
    const int slotCount = static_cast<int>(
        std::min<std::int64_t>(most, std::max<std::int64_t>(slices + 2, keptSlots + keptSlots / 2)));
    std::vector<float> oldPower(static_cast<size_t>(slotCount) * static_cast<size_t>(binCount), 0.0f);
    std::vector<std::int32_t> oldSlice(static_cast<size_t>(slotCount), -1);
    oldPower.swap(keptPower);
    oldSlice.swap(keptSlice);
    const int oldSlots = keptSlots;
    // keep derives a slice's place from keptSlots, so the new count must be set before the old
    // slices are stored again. Their places change with it, which rules out a plain block copy.
    keptSlots = slotCount;
    for (int place = 0; place < oldSlots; ++place) {
        const std::int32_t slice = oldSlice[static_cast<size_t>(place)];
        if (slice >= 0)
            keep(slice, oldPower.data() + static_cast<size_t>(place) * static_cast<size_t>(binCount));
    }
}

void SpectrumAccumulator::keep(int slice, const float* power)
{
    if (keptSlots <= 0 || slice < 0)
        return;
    // The store is a ring: with 32 slots, slices 5 and 37 share place 5 and the later one replaces
    // the earlier. A run of consecutive slices no longer than the ring never collides with itself.
    const size_t place = static_cast<size_t>(slice % keptSlots);
    keptSlice[place] = slice;
    std::copy(power, power + binCount, keptPower.begin() + static_cast<std::ptrdiff_t>(place * static_cast<size_t>(binCount)));
}

const float* SpectrumAccumulator::kept(int slice) const
{
    if (keptSlots <= 0 || slice < 0)
        return nullptr;
    const size_t place = static_cast<size_t>(slice % keptSlots);
    // The stored slice number shows whether the place still holds this slice. The pointer leads
    // into the ring and is good only until keep or prepareKept changes it.
    return keptSlice[place] == slice ? keptPower.data() + place * static_cast<size_t>(binCount) : nullptr;
}

void SpectrumAccumulator::rebuild(const FrameRange& range)
{
    reset(binCount, true);
    prepareKept(range.length());
    requested = range;
    addBefore = range;
    // reset has cleared the count that update had raised, so the one outstanding request is
    // entered again.
    pending = 1;
    slicePitches.assign(static_cast<size_t>(std::max(range.length(), 0)), 0.0);
    slicePeaks.assign(static_cast<size_t>(std::max(range.length(), 0)), 0.0f);
}

// Only plans the change: it works out which slices to remove and add and lines up the per-slice
// pitches and peaks. The caller then removes slices and lets accumulate or finish add the new
// ones.
void SpectrumAccumulator::update(const FrameRange& range)
{
    if (range == current)
        return;
    const FrameRange wanted(std::min(range.start, range.end), std::max(range.start, range.end));
    requested = wanted;
    ++pending;

    // The parts of the current sum outside the new range.
    FrameRange inside;
    wanted.subtract(current, inside, removeBefore, removeAfter, true);
    const bool overlap = !inside.isEmpty();
    const int removed = std::max(removeBefore.length(), 0) + std::max(removeAfter.length(), 0);
    // Adjusting the sum pays only while fewer slices leave than the new range holds. From 10..20
    // to 12..23, 2 leave and 3 enter; from 0..100 to 90..100, 90 would leave for a range of 10, so
    // the sum is rebuilt.
    if (overlap && removeBefore.start >= 0 && removeAfter.start >= 0 && removed < wanted.length()) {
        prepareKept(wanted.length());
        FrameRange common;
        current.subtract(wanted, common, addBefore, addAfter, true);
        const auto dropBack = static_cast<size_t>(std::max(removeAfter.length(), 0));
        const auto dropFront = static_cast<size_t>(std::max(removeBefore.length(), 0));
        // Pitches and peaks are held in slice order, entry k belonging to slice requested.start +
        // k. Dropping and inserting at both ends keeps that alignment; the new entries stay 0
        // until addSlices fills them.
        slicePitches.resize(slicePitches.size() - std::min(dropBack, slicePitches.size()));
        slicePeaks.resize(slicePeaks.size() - std::min(dropBack, slicePeaks.size()));
        slicePitches.erase(slicePitches.begin(),
                           slicePitches.begin() + static_cast<std::ptrdiff_t>(std::min(dropFront, slicePitches.size())));
        slicePeaks.erase(slicePeaks.begin(),
                         slicePeaks.begin() + static_cast<std::ptrdiff_t>(std::min(dropFront, slicePeaks.size())));
        const auto front = static_cast<size_t>(std::max(addBefore.length(), 0));
        const auto back = static_cast<size_t>(std::max(addAfter.length(), 0));
        slicePitches.insert(slicePitches.begin(), front, 0.0);
        slicePeaks.insert(slicePeaks.begin(), front, 0.0f);
        slicePitches.insert(slicePitches.end(), back, 0.0);
        slicePeaks.insert(slicePeaks.end(), back, 0.0f);
    } else {
        rebuild(wanted);
    }
}

void SpectrumAccumulator::removeSlices(const FrameRange& range)
{
    for (int i = range.start; i < range.end; ++i) {
        // What is subtracted has to be the power that was added, or a remainder would stay in the
        // sum. The kept copy provides it without another analysis. No pitch or peak is asked for,
        // since update has already dropped those entries.
        const float* spectrum = kept(i);
        if (!spectrum)
            spectrum = owner->analyzeSlice(i, nullptr, nullptr);
        if (!spectrum)
            return;
        frameAnalysisCacheDetail::subtractPower(spectrum, sum.data(), binCount);
        --sliceCount;
    }
}

bool SpectrumAccumulator::addSlices(const FrameRange& range)
{
    for (int i = range.start; i < range.end; ++i) {
        const size_t k = static_cast<size_t>(i - requested.start);
        double* slicePitch = k < slicePitches.size() ? &slicePitches[k] : nullptr;
        float* slicePeak = k < slicePeaks.size() ? &slicePeaks[k] : nullptr;
        const float* spectrum = owner->analyzeSlice(i, slicePitch, slicePeak);
        if (!spectrum)
            return false;
        frameAnalysisCacheDetail::addPower(spectrum, sum.data(), binCount);
        // The spectrum lies in the analyser's buffer, which the next slice overwrites, so it is
        // copied now for a later subtraction.
        keep(i, spectrum);
        ++sliceCount;
    }
    return true;
}

void SpectrumAccumulator::accumulate()
{
    if (addSlices(addBefore))
        addSlices(addAfter);
    // The sum now stands for the requested range. Emptying the plan keeps a second call, such as
    // finish after accumulateRange, from adding the same slices twice.
    current = requested;
    addBefore = addAfter = FrameRange();
}

void SpectrumAccumulator::finish(bool normalize)
{
    // Nothing is outstanding and the last sum has already been converted, so the output stands.
    // unfinished covers slices that accumulateRange has summed without converting.
    if (pending == 0 && !unfinished)
        return;
    if (pending > 0)
        --pending;
    unfinished = false;
    accumulate();
    meanPitch = 0.0;
    if (sliceCount <= 0 || binCount <= 0) {
        std::fill(average.begin(), average.end(), 0.0);
        if (output)
            std::fill(output->begin(), output->end(), 0.0f);
        return;
    }
    // The average is made in a copy because the sum must stay in linear power for later additions
    // and subtractions. Dividing before the conversion averages power, not decibels.
    for (int k = 0; k < binCount; ++k)
        average[static_cast<size_t>(k)] = sum[static_cast<size_t>(k)];
    qdk::mulC_64f_I(1.0 / sliceCount, average.data(), binCount);
    owner->analyzer->toDecibels(average.data(), binCount);
    if (normalize)
        shiftPeakToZero(average.data(), binCount, frameAnalysisCacheDetail::kNormalizeFloor);
    if (output) {
        const size_t n = std::min(output->size(), average.size());
        for (size_t k = 0; k < n; ++k)
            (*output)[k] = static_cast<float>(average[k]);
    }
    double pitchSum = 0.0;
    int voiced = 0;
    // Slices without a pitch hold 0 and are left out: 100, 0 and 120 average to 110.
    for (const double p : slicePitches) {
        if (p > 0.0) {
            pitchSum += p;
            ++voiced;
        }
    }
    meanPitch = voiced > 0 ? pitchSum / voiced : 0.0;
    maxPeak = slicePeaks.empty() ? 0.0f : *std::max_element(slicePeaks.begin(), slicePeaks.end());
}

// ---------------------------------------------------------------------------------------------

FrameAnalysisCache::FrameAnalysisCache()
{
    accumulator.owner = this;
}

void FrameAnalysisCache::configure(WaveViewModelDataSource* src, FrequencyAnalyzer* a, PitchDataSource* pitchTrack,
                                   int length, bool normalizeResult)
{
    resultReady.store(false);
    source = src;
    analyzer = a;
    pitchSource = pitchTrack;
    frameLength = std::max(length, 0);
    // Half a frame by default, and at least 1 so that the scale stays finite. Because this
    // replaces any earlier spacing, setHop has to follow configure.
    hop = std::max(frameLength / 2, 1);
    sliceScale = 1.0 / hop;
    binCount = analyzer ? analyzer->binCount : 0;
    normalize = normalizeResult;
    samples.resize(static_cast<size_t>(frameLength));
    accumulator.reset(binCount, true);
    if (output)
        std::fill(output->begin(), output->end(), 0.0f);
    peak = 0.0f;
}

bool FrameAnalysisCache::setHop(int h)
{
    if (h == hop)
        return false;
    hop = h;
    sliceScale = h >= 1 ? 1.0 / h : 0.0;
    // Slice numbers depend on the spacing: slice 4 ends at sample 4096 with hop 1024 but at 2048
    // with hop 512. The sum and the kept slices therefore cannot be carried over.
    reset();
    return true;
}

void FrameAnalysisCache::setOutput(FloatVector* v)
{
    output = v;
    // The accumulator writes range results directly, so it needs the same pointer as the
    // single-frame path.
    accumulator.output = v;
    if (v)
        v->resize(static_cast<size_t>(std::max(binCount, 0)));
}

void FrameAnalysisCache::reset()
{
    resultReady.store(false);
    sampleRange = {0, 0};
    accumulator.reset(binCount, true);
    pitch = 0.0;
    peak = 0.0f;
}

void FrameAnalysisCache::blankAtJoins(int start, int end)
{
    int out[2] = {-1, -1};
    if (!boundaries || !boundaries->clipFrame(FrameRange(start, end), out))
        return;
    float* s = samples.data();
    if (out[0] >= 0)
        std::fill(s, s + std::min(out[0], frameLength), 0.0f);
    if (out[1] >= 0 && out[1] < frameLength)
        std::fill(s + out[1], s + frameLength, 0.0f);
}

void FrameAnalysisCache::readFrame(int start)
{
    const int from = boundaries ? boundaries->wholeFrameStart(start, frameLength) : start;
    source->readFrames(samples.data(), from, frameLength, true, false);
    // Blanking is for a frame that stayed where it was. A moved frame already lies on one side,
    // and cuts worked out for the old start would erase the wrong samples.
    if (from == start)
        blankAtJoins(start, start + frameLength);
}

void FrameAnalysisCache::analyzeAt(int position, int limit)
{
    // The frame ends at the position, or at the limit if that comes first: position 5000 with
    // limit 4096 and a frame of 1024 reads 3072..4096.
    const int e = std::min(limit, position);
    sampleRange = {e - frameLength, e};
    if (frameLength == 0 || limit == 0 || !source || !analyzer || !output) {
        resultReady.store(false);
        return;
    }
    readFrame(e - frameLength);
    peak = frameAnalysisCacheDetail::peakMagnitude(samples);
    analyzer->spectrumDecibels(samples.data(), output->data());
    if (normalize)
        shiftPeakToZero(output->data(), binCount, frameAnalysisCacheDetail::kNormalizeFloor);
    // Raised only after the spectrum is in the output. The pitch chain takes precedence over the
    // pitch source; with neither the pitch is 0.
    resultReady.exchange(true);
    const int c = rangeCentre(FrameRange(sampleRange.first, sampleRange.second));
    if (pitchChain)
        pitch = chainPitchAt(c);
    else if (pitchSource)
        pitch = pitchSource->pitchAt(c);
    else
        pitch = 0.0;
}

double FrameAnalysisCache::chainPitchAt(int centre)
{
    // The pitch frame keeps to one side of a join as the spectrum's frame does: across the join
    // of a cut it would read two unrelated stretches of sound as one, and find a pitch in neither.
    const int length = pitchChain->analyzer().frameLength();
    const int start = centre - length / 2;
    const int from = boundaries ? boundaries->wholeFrameStart(start, length) : start;
    int keep[2] = {-1, -1};
    // When the frame could not be moved, the chain gets the cuts instead, with -1 for a side that
    // has none.
    if (boundaries && from == start)
        boundaries->clipFrame(FrameRange(start, start + length), keep);
    return pitchChain->pitchOfFrame(from, keep[0], keep[1]);
}

// Finds the slices for a sample range, where slice i covers the frameLength samples before i *
// hop. With hop 512, frame 1024, range 2000..4000 and a distant limit, top is 8 and first is 5, so
// the result is 5 up to but not including 9, covering samples 1536 to 4096. An empty range gives
// 0, 0 and false.
bool FrameAnalysisCache::slicesOf(const FrameRange& range, int limit, int& first, int& end) const
{
    // This lower limit makes the first candidate slice 1, because slice 0 would end at sample 0
    // and hold nothing of the sound.
    const int lo = std::max(hop - frameLength, range.start);
    const int hi = std::min(range.end, limit);
    first = 0;
    end = 0;
    if (lo < hi) {
        const int top = static_cast<int>(std::ceil(hi * sliceScale));
        first = std::min(top, std::max(static_cast<int>(std::floor((static_cast<double>(frameLength) + lo) * sliceScale)), 0));
        const bool tail = source && source->tailFlag();
        // Without the tail flag the last slice must end at or before the limit; with it, one that
        // runs past the limit is allowed. For limit 4000 and hop 512 that is slice 7 or slice 8.
        const int whole = static_cast<int>(tail ? std::ceil(limit * sliceScale) : std::floor(limit * sliceScale));
        end = std::min(top, whole) + 1;
    }
    return first < end;
}

void FrameAnalysisCache::analyzeRange(const FrameRange& range, int limit)
{
    resultReady.exchange(false);
    pitch = 0.0;
    int first = 0;
    int end = 0;
    if (!slicesOf(range, limit, first, end)) {
        sampleRange = {0, 0};
        accumulator.reset(binCount, true);
        pitch = 0.0;
        peak = 0.0f;
        return;
    }
    // update only plans, so the leaving slices are subtracted next and the removal plan is emptied
    // before finish adds the new ones. Leaving the plan in place would let a repeated call
    // subtract the same slices again.
    accumulator.update(FrameRange(first, end));
    if (accumulator.pending > 0 || accumulator.unfinished) {
        accumulator.removeSlices(accumulator.removeBefore);
        accumulator.removeSlices(accumulator.removeAfter);
        accumulator.removeBefore = accumulator.removeAfter = FrameRange();
        accumulator.finish(normalize);
        resultReady.exchange(true);
    }
    // From the start of the first slice to the end of the last, which can reach beyond the range
    // asked for.
    sampleRange = {first * hop - frameLength, (end - 1) * hop};
    pitch = accumulator.meanPitch;
    peak = accumulator.maxPeak;
}

// Brings the sum up to date for a range without producing a spectrum, pitch or peak. A later
// analyzeRange then has only the remaining slices and the conversion to do.
void FrameAnalysisCache::accumulateRange(const FrameRange& range, int limit)
{
    int first = 0;
    int end = 0;
    if (!slicesOf(range, limit, first, end)) {
        // With no slices, analyzeRange takes its clearing path and resets the results.
        analyzeRange(range, limit);
        return;
    }
    accumulator.update(FrameRange(first, end));
    if (accumulator.pending == 0)
        return;
    accumulator.removeSlices(accumulator.removeBefore);
    accumulator.removeSlices(accumulator.removeAfter);
    accumulator.removeBefore = accumulator.removeAfter = FrameRange();
    accumulator.accumulate();
    --accumulator.pending;
    // The request is counted as done, but this flag makes the next analyzeRange convert the sum
    // even if its range has not changed.
    accumulator.unfinished = true;
}

void FrameAnalysisCache::analyzeEndingAt(int position, int limit, int length)
{
    analyzeRange(FrameRange(position - length, position), limit);
}

// Called by the accumulator for one slice; null tells it that no spectrum can be made. The
// returned power lies in the analyser's own buffer and lasts until the next analysis.
const float* FrameAnalysisCache::analyzeSlice(int slice, double* slicePitch, float* slicePeak)
{
    if (!output || !source || !analyzer)
        return nullptr;
    const int s = slice * hop - frameLength;
    readFrame(s);
    // Taken after readFrame, so samples blanked at a join do not count towards the peak.
    if (slicePeak)
        *slicePeak = frameAnalysisCacheDetail::peakMagnitude(samples);
    analyzer->analyzePower(samples.data());
    if (slicePitch && pitchSource)
        *slicePitch = pitchSource->pitchAt(s + (frameLength - pitchSource->pitchWindowLength()) / 2);
    return analyzer->spectrum().data();
}
