/*
 * Turns a pitch track, one value per slice with 0 for no pitch, into cent jumps, a smoothed centre
 * line, and vibrato cycles with rate and extent. BlockCurvature first lifts or lowers
 * block-averaged readings to make the pitch curve; PitchSliceTracks then derives the jumps that
 * split the curve into runs. PitchCurveProcessor subtracts a centred mean, scans the deviation for
 * zero crossings and records cycles, which the statistics and lookup methods read afterwards.
 * Results lie in member vectors while the scan position lies in a VibratoAnalysisState, so an
 * analysis can continue as the track grows. Positions are slice numbers, fractional for crossings.
 */
#include "engine/signal/pitch/PitchCurve.h"

#include "kit/KitArith.h"
#include "kit/KitMath.h"
#include "options/EggVibratoSettings.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace pitchCurveDetail {

// Cents per unit of natural logarithm, 1200 / ln 2, so that a doubling of the pitch gives 1200.
constexpr float kCentsPerLnFloat = 1731.234f;
// Stands in for slices with pitch 0, whose logarithm would be infinite. A step from 0 to 440 then
// gives about 14,500 cents, and a step between two empty slices gives 0.
constexpr float kClampFloor = 0.1f;

double centsBetween(double a, double b)
{
    return std::fabs(PitchSliceTracks::kCentsPerLn * std::log(a / b));
}

} // namespace pitchCurveDetail

// ---------------------------------------------------------------------------------------------

void BlockCurvature::set(int length, int hop, int sampleRate)
{
    // Negative arguments become 0, which makes corrected return its reading unchanged. The hop is
    // at least 1 because it divides below.
    blockLength = std::max(length, 0);
    rate = std::max(sampleRate, 0);
    const int h = std::max(hop, 1);
    span = std::max(1, static_cast<int>(std::lround(kSpanSeconds * rate / h)));
    // Computed from the rounded span, so the curvature is divided by the distance at which the
    // neighbours are really read.
    stepSamples = static_cast<double>(span) * h;
}

// Undoes the flattening that averaging over a block causes where the pitch bends. It works on
// logarithms, so a glide that is straight in cents has down equal to -up and stays as it is.
double BlockCurvature::corrected(double reading, double before, double after) const
{
    // A missing pitch on either side, or a neighbour beyond the track's ends, leaves no curvature
    // to estimate, so the reading passes through.
    if (reading <= 1.0 || before <= 1.0 || after <= 1.0 || blockLength <= 0.0 || rate <= 0.0)
        return reading;
    const double down = std::log(before / reading);
    const double up = std::log(after / reading);
    const double limit = kNeighbourCents / PitchSliceTracks::kCentsPerLn;
    // A neighbour this far away belongs to another note or is an octave error; a curvature taken
    // across it would push the value far off.
    if (std::fabs(down) > limit || std::fabs(up) > limit)
        return reading;
    // The trapezoid's variance: (base^2 + top^2) / 24, the top one period shorter at each end.
    const double period = rate / reading;
    // Reaches 0 when the block is shorter than two periods; the trapezoid is then treated as a
    // triangle.
    const double top = std::max(blockLength - 2.0 * period, 0.0);
    const double variance = (blockLength * blockLength + top * top) / 24.0;
    // Second difference over the step, as a curvature per sample squared.
    const double curvature = (down + up) / (stepSamples * stepSamples);
    // At a peak both logarithms are negative, so the value rises; in a trough it falls. With down
    // = up = -0.01, a step of 1000 samples and a variance of 300,000, the curvature is -2e-8 and
    // the factor exp(0.003), which turns 440 into about 441.3.
    return reading * std::exp(-0.5 * variance * curvature);
}

// Reads from readings and writes to pitch, so a slice already corrected does not feed into its
// neighbours' correction. A changed reading at k influences the pitch at k - span, k and k + span,
// so all three have to be made again.
void BlockCurvature::apply(const std::vector<float>& readings, std::vector<float>& pitch, int first, int end) const
{
    const int count = static_cast<int>(std::min(readings.size(), pitch.size()));
    end = std::min(end, count);
    for (int k = std::max(first, 0); k < end; ++k) {
        const auto at = [&](int i) { return i >= 0 && i < count ? double(readings[static_cast<size_t>(i)]) : 0.0; };
        const double v = at(k);
        pitch[static_cast<size_t>(k)] = static_cast<float>(corrected(v, at(k - span), at(k + span)));
    }
}

// ---------------------------------------------------------------------------------------------

void PitchSliceTracks::resize(int count, bool clear)
{
    if (clear) {
        pitch.clear();
        clamped.clear();
        jump.clear();
    }
    const size_t n = static_cast<size_t>(std::max(count, 0));
    pitch.resize(n, 0.0f);
    jump.resize(n, 0.0f);
}

// A range that does not fit the track entirely is ignored, not cut to size. The jumps keep their
// old values until one of the update methods runs over these slices.
void PitchSliceTracks::clearRange(const FrameRange& slices)
{
    if (slices.start < 0 || slices.start >= size() || slices.end > size() || slices.isEmpty())
        return;
    std::fill(pitch.begin() + slices.start, pitch.begin() + slices.end, 0.0f);
}

// Fills jump for the slices after first up to end. jump[first] is left as it was, since its
// predecessor lies outside the range: first = 10 and end = 14 write jump[11] to jump[13]. The
// caller keeps first and end within the track, as the pointers below are not checked.
void PitchSliceTracks::updateJumps(int first, int end)
{
    const size_t n = pitch.size();
    clamped.resize(n, pitchCurveDetail::kClampFloor);
    jump.resize(n, 0.0f);
    if (end - first < 1)
        return;
    qdk::threshold_LT_32f(pitch.data() + first, clamped.data() + first, end - first, pitchCurveDetail::kClampFloor);
    const int steps = end - first - 1;
    if (steps < 1)
        return;
    float* j = jump.data() + first + 1;
    // jump[k] = |1731.234 * ln(clamped[k] / clamped[k - 1])|
    qdk::div_32f(clamped.data() + first, clamped.data() + first + 1, j, steps);
    qdk::ln_32f(j, j, steps);
    qdk::mulC_32f_I(pitchCurveDetail::kCentsPerLnFloat, j, steps);
    qdk::abs_32f_I(j, steps);
}

// To refresh the jump at a changed slice k, pass k - 1, because the jump of the first slice itself
// is not computed.
void PitchSliceTracks::updateJumpsFrom(int first)
{
    const int m = std::min(std::max(first, 0), size());
    updateJumps(m, size());
}

void PitchSliceTracks::updateJumpsInRange(const FrameRange& slices)
{
    const int m = std::max(slices.start, 0);
    const int e = std::min(slices.end, size());
    // A single slice holds no pair to compare.
    if (e - m < 2)
        return;
    updateJumps(m, e);
}

// Recomputes single jumps at the slices named by each pair's first number; the second is ignored.
// It reads pitch directly and leaves clamped as it is. Slice 0 is skipped for want of a
// predecessor.
void PitchSliceTracks::updateJumpsAt(const std::vector<std::pair<int, int>>& pairs)
{
    for (const auto& [k, unused] : pairs) {
        (void)unused;
        if (k < 1 || k >= size() || static_cast<size_t>(k) >= jump.size())
            continue;
        const double before = std::max(static_cast<double>(pitch[static_cast<size_t>(k) - 1]), 0.1);
        const double here = std::max(static_cast<double>(pitch[static_cast<size_t>(k)]), 0.1);
        jump[static_cast<size_t>(k)] = static_cast<float>(pitchCurveDetail::centsBetween(before, here));
    }
}

// ---------------------------------------------------------------------------------------------

void MovingAverage::reset(int n)
{
    window = std::max(n, 0);
    ring.assign(static_cast<size_t>(window), 0.0);
    filled = 0;
    position = 0;
    sum = 0.0;
}

// Keeps the sum current without adding up the window again. Unfilled slots hold 0, so subtracting
// the overwritten slot is right before the ring is full as well.
void MovingAverage::add(double value)
{
    if (window <= 0)
        return;
    double& slot = ring[static_cast<size_t>(position)];
    sum += value - slot;
    slot = value;
    position = (position + 1) % window;
    filled = std::min(filled + 1, window);
}

void MovingAverage::dropOldest()
{
    if (filled <= 0 || window <= 0)
        return;
    // The oldest value lies filled places behind the write position. With a window of 5, three
    // values and position 3 it is slot 0; in a full ring it is the slot written next.
    const int oldest = (position - filled + window) % window;
    double& slot = ring[static_cast<size_t>(oldest)];
    sum -= slot;
    slot = 0.0;
    --filled;
}

// ---------------------------------------------------------------------------------------------

PitchCurveProcessor::PitchCurveProcessor(double rate, const Options::VibratoDisplaySettings* settings)
{
    mean.reset(1);
    clearStatistics();
    if (rate > 0.0 && settings)
        setParameters(rate, *settings, true);
}

PitchCurveProcessor::~PitchCurveProcessor() = default;

// Unless forced, equal parameters leave the results alone, which lets analyseMore continue them. A
// changed parameter discards them, since old and new cycles would follow different rules.
void PitchCurveProcessor::setParameters(double rate, const Options::VibratoDisplaySettings& s, bool force)
{
    // The shortest accepted period becomes the highest accepted rate: 0.1 s gives 10 Hz.
    const double newMaxRate = 1.0 / s.vibratoPeriodThreshold;
    if (!force && rate == sliceRate && meanInterval == s.vibratoMeanInterval &&
        peakThreshold == s.vibratoPeakThreshold && maxRate == newMaxRate && maxMeanStep == s.maxMeanStep)
        return;
    sliceRate = rate;
    meanInterval = s.vibratoMeanInterval;
    peakThreshold = s.vibratoPeakThreshold;
    maxRate = newMaxRate;
    maxMeanStep = s.maxMeanStep;
    reset();
}

// Drops the curves, crossings and cycles but keeps the window length, the statistics and the state
// of a continued analysis.
void PitchCurveProcessor::reset()
{
    crossing2 = crossing1 = extremePitch1 = 0.0;
    validCount = 0;
    mean.reset(mean.window);
    smoothed.clear();
    deviation.clear();
    crossings.clear();
    cycleTimes.clear();
    rates.clear();
    extents.clear();
    smoothedCount = 0;
}

void PitchCurveProcessor::clearStatistics()
{
    meanRate = meanExtent = 0.0;
    meanPeriod = periodDeviation = extentDeviation = 0.0;
    periodVariation = extentVariation = -1.0;
    periods.clear();
    extentSamples.clear();
}

// Prepares the mean to start afresh at slice from. The next analyseMore should resume at the same
// slice, because centredMean expects its counter and its input to start together.
void PitchCurveProcessor::restartMean(int from)
{
    state.reset();
    mean.reset(mean.window);
    if (from == 0)
        smoothed.clear();
    smoothedCount = static_cast<std::uint32_t>(std::max(from, 0));
}

// Feeds the pitch into the running mean and stores each mean meanDelay slices back, at the
// window's centre. Slices without pitch and slices reached by a jump get 0, which marks the end of
// a run for analyse. The return value is the number of slices by which the mean trails the input.
int PitchCurveProcessor::centredMean(const std::vector<float>& p, int count, const std::vector<float>& jumps, int start)
{
    const int size = static_cast<int>(p.size());
    const int s = std::min(std::max(start, 0), size);
    // count is the number of slices ready for analysis (a limit, not a length from start): a
    // continued analysis must not feed the slices before start into the window a second time.
    const int end = std::min(std::max(count, 0), size);
    if (s == 0)
        smoothed.clear();
    smoothed.resize(p.size(), 0.0f);
    for (int i = s; i < end; ++i) {
        const float v = p[static_cast<size_t>(i)];
        // A jumpLimit of 0 switches off the splitting at jumps.
        const bool jumped =
            jumpLimit != 0 && static_cast<size_t>(i) < jumps.size() && jumps[static_cast<size_t>(i)] >= jumpLimit;
        if (v == 0.0f || jumped) {
            // The counter can be ahead of i when the analysis resumes at slices smoothed before;
            // it then steps back.
            if (smoothedCount > static_cast<std::uint32_t>(i)) {
                smoothedCount = static_cast<std::uint32_t>(i);
            } else {
                // The last slices of a run still wait for values that will not come. They are
                // finished with a window that shrinks by one value per slice, so nothing from
                // beyond the gap enters.
                while (smoothedCount < static_cast<std::uint32_t>(i)) {
                    smoothed[smoothedCount] = static_cast<float>(mean.mean());
                    mean.dropOldest();
                    ++smoothedCount;
                }
            }
            smoothed[smoothedCount] = 0.0f;
            ++smoothedCount;
            // The next run starts with an empty window, so its mean is free of the pitch before
            // the gap.
            mean.reset(mean.window);
        } else {
            mean.add(v);
            // With a window of 9 the delay is 4: at i = 10 the window holds slices 2 to 10 and the
            // mean belongs to slice 6. The equality also holds across calls: a limit of 100 leaves
            // the counter at 96, which matches i = 100 on resuming there.
            if (static_cast<long long>(smoothedCount) == static_cast<long long>(i) - meanDelay &&
                smoothedCount < smoothed.size()) {
                smoothed[smoothedCount] = static_cast<float>(mean.mean());
                ++smoothedCount;
            }
        }
    }
    return meanDelay;
}

// Fits a parabola through slice k and its two neighbours. For 1, 3, 2 the vertex lies 1/6 slice
// after k with the value 3.04. At the ends of the valid slices the plain value is taken; on false,
// value is not written.
bool PitchCurveProcessor::interpolatePeak(const std::vector<float>& x, int k, double* index, double* value) const
{
    *index = k;
    const int n = static_cast<int>(x.size());
    if (k > 0 && k < validCount && k + 1 < n) {
        const double a = x[static_cast<size_t>(k) - 1];
        const double b = x[static_cast<size_t>(k)];
        const double c = x[static_cast<size_t>(k) + 1];
        const double d = a + c - 2.0 * b;
        // The vertex means something only between the neighbours; at a slice that is no extreme
        // (a half-cycle cut short at the start of a run) it would extrapolate far off the curve.
        if (d == 0.0 || std::fabs(a - c) > std::fabs(2.0 * d)) {
            *value = b;
        } else {
            *index = k + (a - c) / (2.0 * d);
            *value = b - (a - c) * (a - c) / (8.0 * d);
        }
        return true;
    }
    if (k >= 0 && k < validCount && k < n) {
        *value = x[static_cast<size_t>(k)];
        return true;
    }
    return false;
}

// Appends an entry with rate 0 that separates two runs. The check of the last rate prevents two
// separators in a row, and the three vectors must grow together because they share one index.
void PitchCurveProcessor::endRun(VibratoAnalysisState& s, int i)
{
    if (!rates.empty() && rates.back() > 0.0) {
        cycleTimes.push_back(i);
        rates.push_back(0.0);
        extents.push_back(0.0);
    }
    s.lastSignedIndex = -1;
}

// Called when the deviation changes sign between the last signed slice and i. It must run before
// analyse resets the extreme, which still describes the half-cycle just finished. A rejected
// half-cycle leaves the stored crossings unchanged.
void PitchCurveProcessor::halfCycleEnd(VibratoAnalysisState& s, int i)
{
    const int l = s.lastSignedIndex;
    if (l < 0)
        return;
    const double devI = deviation[static_cast<size_t>(i)];
    const double devL = deviation[static_cast<size_t>(l)];
    const double slope = (devI - devL) / (i - l);
    // Zero of the straight line between both deviations: -2 at slice 10 and 6 at slice 11 cross at
    // 10.25.
    const double d = slope != 0.0 ? l - devL / slope : 0.0;
    if (d == 0.0)
        return;
    // A half-cycle implying a rate at or above the limit is noise, not vibrato.
    if (crossing1 > 0.0 && sliceRate / (2.0 * (d - crossing1)) >= maxRate)
        return;
    const std::vector<float>& pitch = s.tracks->pitch;
    double at = 0.0;
    double v = 0.0;
    if (!interpolatePeak(pitch, s.extremePitchIndex, &at, &v))
        v = 0.0;
    const size_t e = static_cast<size_t>(std::max(s.extremePitchIndex, 0));
    const double centre = e < smoothed.size() ? smoothed[e] : 0.0;
    // A missing extreme or centre counts as no excursion.
    const double excursion = v > 0.0 && centre > 0.0 ? pitchCurveDetail::centsBetween(v, centre) : 0.0;
    if (excursion < peakThreshold)
        return;
    crossings.push_back(d);
    // A cycle needs three crossings, and 0 means not yet found. Crossings at 100, 110 and 120 with
    // 100 slices per second give a cycle at 110 with 5 Hz.
    if (crossing2 > 0.0 && crossing2 < crossing1) {
        const size_t back = static_cast<size_t>(crossing2 + 0.5);
        const double step = back < pitch.size()
                                ? pitchCurveDetail::centsBetween(pitch[back], pitch[static_cast<size_t>(i)])
                                : maxMeanStep + 1.0;
        // Compares the pitch at both ends of the cycle. A larger step means that the note itself
        // moved, so the run ends there.
        if (step <= maxMeanStep) {
            cycleTimes.push_back(crossing1);
            rates.push_back(sliceRate / (d - crossing2));
            // Half the distance between the opposite extremes: 50 cents above and 40 below give an
            // extent of 45.
            extents.push_back(extremePitch1 > 0.0 && v > 0.0 ? 0.5 * pitchCurveDetail::centsBetween(extremePitch1, v)
                                                             : 0.0);
        } else {
            endRun(s, i);
        }
    }
    crossing2 = crossing1;
    crossing1 = d;
    extremePitch1 = v;
}

// Extends the mean, the deviations and the cycles up to s.limit. A resume of 0 starts over;
// another value continues, with s.meanDone and s.analysedUpTo marking what is finished.
void PitchCurveProcessor::analyse(VibratoAnalysisState& s, int resume)
{
    if (resume == 0) {
        reset();
        const int n = std::max(1, static_cast<int>(std::round(sliceRate * meanInterval)));
        mean.reset(n);
        meanDelay = n / 2;
    }
    validCount = s.limit;
    const PitchSliceTracks& tracks = *s.tracks;
    const int delay = centredMean(tracks.pitch, s.limit, tracks.jump, resume);
    const int count = tracks.size();
    const int m = std::min(s.limit, count);
    if (delay >= m || m <= 1)
        return;
    deviation.resize(static_cast<size_t>(count), 0.0f);
    if (s.meanDone >= static_cast<int>(smoothedCount))
        return;
    const int done = static_cast<int>(std::min<std::uint32_t>(smoothedCount, static_cast<std::uint32_t>(count)));
    if (done > s.meanDone)
        qdk::sub_32f(smoothed.data() + s.meanDone, tracks.pitch.data() + s.meanDone, deviation.data() + s.meanDone,
                     done - s.meanDone);
    s.meanDone = static_cast<int>(smoothedCount);
    // The mean of the last delay slices may still change when more pitch arrives, so they wait for
    // a later call.
    const int scanEnd = m - delay;
    for (int i = static_cast<int>(s.analysedUpTo); i < scanEnd; ++i) {
        const size_t k = static_cast<size_t>(i);
        const double dev = deviation[k];
        const double p = tracks.pitch[k];
        // A cycle must not span a gap, so the crossings are forgotten along with the run.
        if (smoothed[k] == 0.0f) {
            endRun(s, i);
            crossing2 = crossing1 = 0.0;
            s.sign = 0;
        } else if (dev > 0.0) {
            if (s.sign != 2) {
                halfCycleEnd(s, i);
                s.extremeDeviationIndex = 0;
                // Any usual positive pitch or deviation exceeds DBL_MIN, so the first slice of the
                // half-cycle becomes its first extreme. DBL_MAX does the same for the lower half.
                s.extremeDeviation = s.extremePitch = DBL_MIN;
                s.sign = 2;
            }
            if (p > s.extremePitch) {
                s.extremePitch = p;
                s.extremePitchIndex = i;
            }
            if (dev > s.extremeDeviation) {
                s.extremeDeviation = dev;
                s.extremeDeviationIndex = i;
            }
        } else if (dev < 0.0) {
            if (s.sign != 1) {
                halfCycleEnd(s, i);
                s.extremeDeviationIndex = 0;
                s.extremeDeviation = s.extremePitch = DBL_MAX;
                s.sign = 1;
            }
            if (p < s.extremePitch) {
                s.extremePitch = p;
                s.extremePitchIndex = i;
            }
            if (dev < s.extremeDeviation) {
                s.extremeDeviation = dev;
                s.extremeDeviationIndex = i;
            }
        }
        // A deviation of exactly 0 keeps the current sign but moves this index, so a crossing
        // found next falls exactly on that slice.
        if (s.sign != 0)
            s.lastSignedIndex = i;
    }
    s.analysedUpTo = static_cast<std::uint32_t>(std::max(scanEnd, static_cast<int>(s.analysedUpTo)));
}

// Uses a local state, so the state that analyseMore holds is not touched, though the result
// vectors are replaced.
void PitchCurveProcessor::analyseAll(const PitchSliceTracks& tracks, double rate,
                                     const Options::VibratoDisplaySettings& settings, int limit)
{
    setParameters(rate, settings, true);
    VibratoAnalysisState s;
    s.tracks = &tracks;
    s.limit = limit;
    s.meanDone = 0;
    s.analysedUpTo = 1; // slice 0 has no predecessor to cross from
    analyse(s, 0);
}

// For a growing track: resume is 0, the previous limit, or the slice given to restartMean. The
// state is created on first use and then carries the sign, the extreme and the progress from call
// to call.
void PitchCurveProcessor::analyseMore(const PitchSliceTracks& tracks, double rate,
                                      const Options::VibratoDisplaySettings& settings, int limit, int resume)
{
    setParameters(rate, settings, false);
    if (resume == 0)
        state.reset();
    if (!state) {
        state = std::make_unique<VibratoAnalysisState>();
        state->tracks = &tracks;
        state->meanDone = resume;
        state->analysedUpTo = static_cast<std::uint32_t>(std::max(resume, 0));
    }
    state->tracks = &tracks;
    state->limit = limit;
    analyse(*state, resume);
}

// Needs ascending values. A tie goes to the later entry: 15 between 10 and 20 gives the index of
// 20. An empty list also gives 0, so callers check for that before indexing.
int PitchCurveProcessor::nearestIndex(const std::vector<double>& values, double t)
{
    if (values.empty())
        return 0;
    const auto it = std::lower_bound(values.begin(), values.end(), t);
    if (it == values.begin())
        return 0;
    if (it == values.end())
        return static_cast<int>(values.size()) - 1;
    const int i = static_cast<int>(it - values.begin());
    return t - values[static_cast<size_t>(i) - 1] < values[static_cast<size_t>(i)] - t ? i - 1 : i;
}

// Past the last value it returns the last index, not the size, so the result can be used as an
// index unless the list is empty.
int PitchCurveProcessor::lowerBoundIndex(const std::vector<double>& values, double t)
{
    if (values.empty())
        return 0;
    const auto it = std::lower_bound(values.begin(), values.end(), t);
    if (it == values.end())
        return static_cast<int>(values.size()) - 1;
    return static_cast<int>(it - values.begin());
}

// Meant for a t that is itself a crossing, as cycle times are. Without an earlier crossing it
// returns t.
double PitchCurveProcessor::crossingBefore(double t) const
{
    const int n = nearestIndex(crossings, t);
    return n > 0 ? crossings[static_cast<size_t>(n) - 1] : t;
}

double PitchCurveProcessor::crossingAfter(double t) const
{
    const int n = nearestIndex(crossings, t);
    return static_cast<size_t>(n) + 1 < crossings.size() ? crossings[static_cast<size_t>(n) + 1] : t;
}

// Collects the cycles from firstCycle on, until one reaches past lastSlice; that cycle is still
// counted. firstSlice serves just to detect an empty range.
void PitchCurveProcessor::computeStatistics(int firstSlice, int lastSlice, int firstCycle)
{
    clearStatistics();
    if (firstSlice >= lastSlice)
        return;
    double rateSum = 0.0;
    auto take = [&](double rate, double extent) {
        rateSum += rate;
        periods.push_back(rate != 0.0 ? 1.0 / rate : 0.0);
        extentSamples.push_back(extent);
    };
    bool inRun = false;
    int lastCycle = -1;
    for (size_t j = static_cast<size_t>(std::max(firstCycle, 0)); j < cycleTimes.size(); ++j) {
        double reference = cycleTimes[j];
        if (rates[j] > 0.0) {
            if (!inRun)
                reference = crossingBefore(cycleTimes[j]);
            inRun = true;
            lastCycle = static_cast<int>(j);
            take(rates[j], extents[j]);
        } else {
            if (inRun && lastCycle >= 0) {
                // The run's last half-period ends at the crossing after its last cycle.
                take(rates[static_cast<size_t>(lastCycle)], extents[static_cast<size_t>(lastCycle)]);
                reference = crossingAfter(cycleTimes[static_cast<size_t>(lastCycle)]);
            }
            inRun = false;
            lastCycle = -1;
        }
        if (reference > lastSlice)
            break;
    }
    const size_t n = periods.size();
    // The negative values tell the caller that there is too little to average.
    if (n < 2) {
        meanRate = -1.0;
        periodVariation = -1.0;
        extentVariation = -1.0;
        return;
    }
    // The mean of the rates, not the inverse of the mean period: 5, 4 and 4 Hz give 4.33, while
    // the periods would give 4.29.
    meanRate = rateSum / static_cast<double>(n);
    auto meanAndDeviation = [](const std::vector<double>& v, double* m, double* sd) {
        double s = 0.0;
        for (double x : v)
            s += x;
        *m = s / static_cast<double>(v.size());
        double q = 0.0;
        for (double x : v)
            q += (x - *m) * (x - *m);
        *sd = v.size() > 1 ? std::sqrt(q / static_cast<double>(v.size() - 1)) : 0.0;
    };
    meanAndDeviation(periods, &meanPeriod, &periodDeviation);
    if (meanPeriod == 0.0) {
        periodVariation = -1.0;
        meanPeriod = periodDeviation = 0.0;
    } else {
        // In percent of the mean; the three periods above have a deviation of 0.029 s around 0.233
        // s, so about 12.
        periodVariation = 100.0 * periodDeviation / meanPeriod;
    }
    meanAndDeviation(extentSamples, &meanExtent, &extentDeviation);
    if (meanExtent == 0.0) {
        extentVariation = -1.0;
        meanExtent = extentDeviation = 0.0;
    } else {
        extentVariation = 100.0 * extentDeviation / meanExtent;
    }
}

// Returns false just when nothing was analysed. Near a crossing without a cycle, such as the first
// of a run, it returns true with a rate and extent of 0.
bool PitchCurveProcessor::cycleAt(double slice, double* rate, double* extent, bool withHighlight)
{
    if (cycleTimes.empty() || crossings.empty())
        return false;
    const double c = crossings[static_cast<size_t>(nearestIndex(crossings, slice))];
    const size_t i = static_cast<size_t>(nearestIndex(cycleTimes, slice));
    // Cycle times are copies of crossings, so both searches meet at the same position when a cycle
    // is nearest. A separator usually fails this test.
    if (std::fabs(c - cycleTimes[i]) < 1e-6) {
        *rate = rates[i];
        *extent = extents[i];
        if (withHighlight) {
            highlight[0] = crossingBefore(cycleTimes[i]);
            highlight[1] = crossingAfter(cycleTimes[i]);
        }
    } else {
        *rate = 0.0;
        *extent = 0.0;
        if (withHighlight)
            highlight[0] = highlight[1] = 0.0;
    }
    return true;
}

// Finds the run of cycles around the slice. Crossings at 100, 110, 120 and 130 give cycles at 110
// and 120 and a segment from 100 to 130. The outputs may be written even when the slice turns out
// to lie outside and the result is false.
bool PitchCurveProcessor::segmentAt(double slice, double* start, double* end) const
{
    if (cycleTimes.empty())
        return false;
    const size_t i = static_cast<size_t>(nearestIndex(cycleTimes, slice));
    if (rates[i] <= 0.0)
        return false;
    size_t lo = i;
    while (lo > 0 && rates[lo - 1] > 0.0)
        --lo;
    size_t hi = i;
    while (hi + 1 < rates.size() && rates[hi + 1] > 0.0)
        ++hi;
    // A single cycle is not enough to count as a vibrato segment.
    if (lo == hi)
        return false;
    *start = crossingBefore(cycleTimes[lo]);
    *end = crossingAfter(cycleTimes[hi]);
    return *start <= slice && slice <= *end;
}
