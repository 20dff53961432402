/*
 * Measures one cycle of an EGG signal and shapes it for display. update loads a buffer centred on
 * the position, and analyseCycle takes pitch, period, closing and opening instants and the display
 * window from it; normaliseDerivatives and a resampling step then make columns of fixed length.
 * The stages share member arrays and change them in place, so they must run in that order, once
 * per load. ShortTermWavegramModel sends its caller's windows through the same analysis and
 * averages two columns. initialise has to come first, since it sets the buffer length and the
 * pitch detector.
 */
#include "engine/control/viewmodel/ShortTermWaveViewModel.h"

#include "engine/signal/analysis/ArrayUtilities.h"
#include "engine/signal/analysis/PitchFilter.h"
#include "engine/store/audio/AudioFormat.h"
#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/signal/dsp/FFT.h"
#include "engine/signal/pitch/PitchDataSource.h"
#include "options/AnalyzerData.h"
#include "options/EggVibratoSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kCycleColumnLength = 512;
constexpr int kAverageRestart = 1000;

// Offset of the linear crossing of level between a = v[i - 1] and b = v[i], from i - 1.
double crossingBetween(float a, float b, float level)
{
    // Equal neighbours have no slope to divide by. From 0.2 to 0.6 the level 0.3 is crossed at 0.1
    // / 0.4 = 0.25.
    return a == b ? 0.0 : (level - a) / static_cast<double>(b - a);
}

// Parabolic peak through v[i - 1], v[i], v[i + 1]: position offset and value.
void parabolicPeak(const float* v, int i, double* offset, double* value)
{
    // Works for minima too. Values 1, 3, 2 give c = -3, an offset of 1/6 towards the larger
    // neighbour and a peak of 3 + 1/24. Three points on a line have c = 0 and no vertex, so the
    // middle sample is returned.
    const double ym = v[i - 1], y0 = v[i], yp = v[i + 1];
    const double c = ym + yp - 2.0 * y0;
    if (c == 0.0) {
        *offset = 0.0;
        *value = y0;
        return;
    }
    *offset = (ym - yp) / (2.0 * c);
    *value = y0 - (ym - yp) * (ym - yp) / (8.0 * c);
}

// Maps v to 0..1 in place. A constant run becomes all zeros and reports range 0; with n <= 0 the
// outputs are left untouched. The minimum and range let a caller apply the same mapping to samples
// outside this run.
void mapRange01(float* v, int n, float* minimum, float* range)
{
    if (n <= 0)
        return;
    const auto [lo, hi] = std::minmax_element(v, v + n);
    const float mn = *lo;
    const float r = *hi - *lo;
    for (int i = 0; i < n; ++i)
        v[i] -= mn;
    if (r > 0.0f) {
        const float k = 1.0f / r;
        for (int i = 0; i < n; ++i)
            v[i] *= k;
    }
    if (minimum)
        *minimum = mn;
    if (range)
        *range = r;
}

} // namespace

// ---- CycleAverage ----

void CycleAverage::reset(int capacity, int length)
{
    capacity_ = std::max(0, capacity);
    length_ = std::max(0, length);
    ring_.assign(static_cast<std::size_t>(capacity_), FloatVector(static_cast<std::size_t>(length_), 0.0f));
    sum_.assign(static_cast<std::size_t>(length_), 0.0);
    average_.assign(static_cast<std::size_t>(length_), 0.0f);
    next_ = summed_ = additions_ = 0;
}

void CycleAverage::add(const float* column, int length)
{
    if (capacity_ <= 0 || length != length_)
        return;
    // The sum is kept by adding and subtracting, so rounding errors collect in it; starting over
    // at every 1000th column bounds them. Right after that the average covers a single column
    // again.
    if (++additions_ >= kAverageRestart) {
        summed_ = 0;
        next_ = 0;
        std::fill(sum_.begin(), sum_.end(), 0.0);
        additions_ = 0;
    }
    FloatVector& slot = ring_[static_cast<std::size_t>(next_)];
    if (summed_ < capacity_) {
        ++summed_;
    } else {
        // next_ points at the oldest column once the ring is full, so that column has to leave the
        // sum before its slot is overwritten.
        for (int i = 0; i < length_; ++i)
            sum_[static_cast<std::size_t>(i)] -= slot[static_cast<std::size_t>(i)];
    }
    for (int i = 0; i < length_; ++i) {
        sum_[static_cast<std::size_t>(i)] += column[i];
        slot[static_cast<std::size_t>(i)] = column[i];
    }
    next_ = (next_ + 1) % capacity_;
    // Divides by the columns present, not by the capacity: with capacity 2, columns of 1, 3 and 5
    // give averages 1, 2 and 4.
    const double k = 1.0 / summed_;
    for (int i = 0; i < length_; ++i)
        average_[static_cast<std::size_t>(i)] = static_cast<float>(sum_[static_cast<std::size_t>(i)] * k);
}

// ---- ShortTermWaveViewModel2 ----

ShortTermWaveViewModel2::ShortTermWaveViewModel2(WaveViewModelDataSource* source, PitchDataSource* pitchSource)
    : source_(source), pitchSource_(pitchSource)
{
}

ShortTermWaveViewModel2::~ShortTermWaveViewModel2() = default;

void ShortTermWaveViewModel2::initialise(int sampleRate, const Options::AnalyzerData& analyzer,
                                         const Options::QMOptions& egg, const Options::EggDisplaySettings& display)
{
    sampleRate_ = sampleRate;
    secondsPerSample_ = sampleRate > 0 ? 1.0 / sampleRate : 0.0;
    const double fMin = std::max(60.0, analyzer.lowestFrequency);
    maxFrequency_ = static_cast<float>(analyzer.highestFrequency);

    Options::AnalyzerData settings(analyzer);
    settings.lowestFrequency = fMin;
    settings.minimumClarity = 0.5;
    if (!pitchDetector_)
        pitchDetector_ = std::make_unique<tartini::Tartini3>();
    pitchDetector_->init(sampleRate, settings);
    // Twice the detector's length, so that its window sits in the middle with half a window of
    // signal on both sides for the cycle search and the smoothing. length() is read after init,
    // which receives the settings.
    bufferLength_ = 2 * pitchDetector_->length();

    displayPeriods_ = display.numPeriodsToDisplay;
    eggFilter_.reset(createFFT_s(bufferLength_, 0, true));
    filterSpectrum_.assign(static_cast<std::size_t>(bufferLength_) + 2, 0.0f);
    // Number of spectrum bins below the lowest pitch: 60 Hz with a buffer of 4096 at 44100 Hz
    // gives ceil(5.57) = 6 bins. The count is doubled below because a bin takes two floats.
    const int cleared = std::min(bufferLength_ / 2 - 1,
                                 static_cast<int>(std::ceil(std::max(0.0, fMin * bufferLength_ / sampleRate))));
    filterClearFloats_ = 2 * std::max(0, cleared);

    const double r = egg.smoothingRadius;
    if (r > 0.0) {
        smoothEgg_ = true;
        smoothingFraction_ = r / 100.0;
        kernelSigma_ = r / 1000.0 * sampleRate;
    } else {
        smoothEgg_ = false;
    }
    kernelWidth_ = 0; // built for the first analysed period
    deriveAudio_ = display.displayShortTermAudio || display.displayShortTermDAudio;

    sizeArrays();
    padded_.assign(static_cast<std::size_t>(3 * bufferLength_), 0.0f);
    extrema_.reserve(static_cast<std::size_t>(bufferLength_));
    candidates_.reserve(static_cast<std::size_t>(bufferLength_));
    criterionLevel_ = static_cast<float>(egg.criterionLevel);
    useDeggPeaks_ = egg.useDEGGPeaks;
    angleThresholds_ = {static_cast<float>(egg.secondPeakDelta - egg.hysteresisAngleDelta),
                        static_cast<float>(egg.secondPeakDelta)};
    invertAudio_ = display.invertDisplayAudio;
    invertEgg_ = display.invertDisplayEGG;
    singlePeak_ = false;
    dirty_ = true;
    if (usesCycleAverage()) {
        eggAverage_.reset(12, kCycleColumnLength);
        eggColumn_.assign(kCycleColumnLength, 0.0f);
        deggColumn_.assign(kCycleColumnLength, 0.0f);
    }
}

void ShortTermWaveViewModel2::sizeArrays()
{
    const auto n = static_cast<std::size_t>(bufferLength_);
    frames_.resize(2 * n);
    audio_.resize(n);
    audioDerivative_.resize(n);
    egg_.resize(n);
    eggDerivative_.resize(n);
    eggSmoothed_.resize(n);
    eggCycle_.resize(n + 1);
}

void ShortTermWaveViewModel2::setDelayMs(double ms)
{
    delayMs_ = ms;
    // Uses the sample rate of the last initialise, which does not convert the delay again, so a
    // new rate needs another call. 0.8 ms at 44100 Hz rounds from 35.28 to 35 samples.
    delaySamples_ = secondsPerSample_ > 0.0 ? static_cast<int>(std::round(ms / 1000.0 / secondsPerSample_)) : 0;
}

void ShortTermWaveViewModel2::setDisplayPeriods(double periods)
{
    // The negated comparison also turns away NaN, which a test for periods <= 0.0 would let
    // through.
    if (!(periods > 0.0) || periods == displayPeriods_)
        return;
    displayPeriods_ = periods;
    dirty_ = true;
}

void ShortTermWaveViewModel2::setPosition(int sample, bool keepAverage)
{
    if (sample == position_)
        return;
    position_ = sample;
    accumulate_ = keepAverage;
    // A jump starts a new average, while a move that keeps it lets update add the next cycle to
    // those held.
    if (!keepAverage)
        eggAverage_.reset(eggAverage_.capacity(), eggAverage_.length());
    dirty_ = true;
}

bool ShortTermWaveViewModel2::hasEggChannel() const
{
    // Only the two audio and EGG layouts carry an EGG: a mono or stereo recording is sound, and
    // analysing it as an EGG would draw a history of nothing the user recorded.
    if (!source_)
        return false;
    const ChannelFormat format = source_->channelFormat();
    return format == ChannelFormat::AudioLeftEggRight || format == ChannelFormat::AudioRightEggLeft;
}

bool ShortTermWaveViewModel2::bothChannelsAreSound() const
{
    return !source_ || source_->channelFormat() == ChannelFormat::Stereo;
}

void ShortTermWaveViewModel2::loadFrames(const float* interleaved, int channels)
{
    // interleaved must hold bufferLength_ frames. A mono signal goes to egg_ alone and leaves the
    // samples of audio_ to the caller, which is why update fills audio_ itself. channelCount_
    // later decides whether detectPitch may fall back to audio_.
    sizeArrays();
    const int n = bufferLength_;
    const auto format = source_ ? source_->channelFormat() : ChannelFormat::AudioLeftEggRight;
    if (channels <= 1) {
        std::memcpy(egg_.data(), interleaved, sizeof(float) * static_cast<std::size_t>(n));
    } else {
        const bool swap = format == ChannelFormat::StereoRight || format == ChannelFormat::AudioRightEggLeft;
        for (int i = 0; i < n; ++i) {
            audio_[static_cast<std::size_t>(i)] = interleaved[2 * i + (swap ? 1 : 0)];
            egg_[static_cast<std::size_t>(i)] = interleaved[2 * i + (swap ? 0 : 1)];
        }
    }
    if (invertAudio_)
        for (float& v : audio_)
            v = -v;
    if (invertEgg_)
        for (float& v : egg_)
            v = -v;
    channelCount_ = channels;
}

void ShortTermWaveViewModel2::update()
{
    if (!dirty_ || bufferLength_ <= 0 || !source_)
        return;
    // Cleared up front, so a failed analysis isn't tried again until something changes;
    // displayLength_ stays 0 when no cycle is found.
    dirty_ = false;
    displayLength_ = 0;
    sizeArrays();
    const int start = position_ - bufferLength_ / 2;
    // Frames before the file start or past its end read as silence.
    std::fill(frames_.begin(), frames_.end(), 0.0f);
    const int channels = std::clamp(source_->channelCount(), 1, 2);
    // Copies just the part inside the file. At position 1000 with a buffer of 4096, start is
    // -1048, so frame 0 lands 1048 frames into the buffer and the centre stays on the position.
    const int first = std::max(0, start);
    const int last = std::min(start + bufferLength_, source_->frameCount());
    if (last > first)
        source_->readFrames(frames_.data() + static_cast<std::ptrdiff_t>(first - start) * channels, first,
                            last - first, false, false);
    bufferStart_ = start;
    bufferEnd_ = start + bufferLength_;
    channelCount_ = channels;
    if (channels == 1) {
        std::memcpy(audio_.data(), frames_.data(), sizeof(float) * static_cast<std::size_t>(bufferLength_));
        // loadFrames would flip audio_ as well, so the flag is off during the call and the flip is
        // done once, below.
        const bool invA = invertAudio_;
        invertAudio_ = false;
        loadFrames(frames_.data(), 1);
        invertAudio_ = invA;
        if (invertAudio_)
            for (float& v : audio_)
                v = -v;
    } else {
        loadFrames(frames_.data(), 2);
    }

    if (!analyseCycle())
        return;
    normaliseDerivatives();
    if (displayLength_ > 0) {
        // The display width counts as 1 for the resampled column, hence this step per sample.
        // displayOffset_ is measured where the width is 2, so it is halved.
        const double step = 1.0 / (displayPeriods_ * periodSamples_);
        resampleCubicBSpline(eggSmoothed_, displayStart_, displayLength_, step, eggColumn_, kCycleColumnLength,
                             -0.5 * displayOffset_);
        resampleCubicBSpline(eggDerivative_, displayStart_, displayLength_, step, deggColumn_, kCycleColumnLength,
                             -0.5 * displayOffset_);
        if (accumulate_ && usesCycleAverage())
            eggAverage_.add(eggColumn_.data(), static_cast<int>(eggColumn_.size()));
    }
}

bool ShortTermWaveViewModel2::analyseCycle()
{
    periodLength_ = displayLength_ = 0;
    if (!detectPitch())
        return false;
    // Kept as a fraction for slopes and phases, while array work uses the rounded length: 44100 /
    // 220 = 200.45 gives 200. A negative pitch ends at the check below.
    periodSamples_ = sampleRate_ / f0_;
    periodLength_ = std::min(static_cast<int>(std::round(periodSamples_)), bufferLength_);
    if (periodLength_ <= 0)
        return false;
    if (!analysePeriod()) {
        singlePeak_ = false;
        closingSlope_ = openingSlope_ = 0.0;
        return false;
    }
    return true;
}

bool ShortTermWaveViewModel2::detectPitch()
{
    // Removes what lies below the lowest pitch from egg_ itself, so the smoothing and the cycle
    // search see the filtered signal too.
    if (filterEgg_ && eggFilter_ && eggFilter_->size() == bufferLength_) {
        eggFilter_->forward(egg_.data(), filterSpectrum_.data());
        std::fill(filterSpectrum_.begin(), filterSpectrum_.begin() + filterClearFloats_, 0.0f);
        eggFilter_->inverse(filterSpectrum_.data(), egg_.data());
    }
    const double p = pitchSource_ ? pitchSource_->pitchAt(position_) : 0.0;
    const int window = pitchDetector_->length();
    const int offset = (bufferLength_ - window) / 2;
    auto detect = [&](const FloatVector& signal) {
        PitchEstimate estimate;
        if (pitchDetector_->process(signal.data() + offset, &estimate, 0.0f) && estimate.frequency < maxFrequency_) {
            f0_ = estimate.frequency;
            return true;
        }
        return false;
    };
    const bool found = detect(egg_);
    if (p == 0.0) {
        if (found)
            return true;
        return channelCount_ == 2 && detect(audio_);
    }
    if (found) {
        // 1731.234 is 1200 / ln 2, so this is the distance in cents. With 220 Hz from the source,
        // an own estimate of 225 Hz is 39 cents off and is kept; 110 Hz is 1200 cents off and
        // gives way to the source's value.
        const double cents = (p <= 0.0 || f0_ <= 0.0) ? 120000.0 : 1731.2340490667561 * std::log(p / f0_);
        if (std::abs(cents) <= 100.0)
            return true;
    }
    f0_ = p;
    return true;
}

void ShortTermWaveViewModel2::smooth()
{
    const int L = bufferLength_;
    const double sigma = smoothingFraction_ * periodSamples_;
    // Below 0.2 the neighbouring samples would weigh less than exp(-12.5), about 0.000004, so the
    // signal is simply copied.
    if (!smoothEgg_ || sigma < 0.2) {
        std::memcpy(eggSmoothed_.data(), egg_.data(), sizeof(float) * static_cast<std::size_t>(L));
        return;
    }
    // Three sigma on each side: a fraction of 0.02 with a period of 200 samples is sigma 4 and
    // width 2 * 12 + 1 = 25.
    int width = 2 * static_cast<int>(std::ceil(3.0 * sigma)) + 1;
    if (width % 2 == 0)
        ++width;
    if (sigma != kernelSigma_ || width != kernelWidth_) {
        kernelSigma_ = sigma;
        kernelWidth_ = width;
        if (kernel_.size() < static_cast<std::size_t>(width))
            kernel_.resize(static_cast<std::size_t>(width));
        const int h = width / 2;
        double sum = 0.0;
        for (int i = 0; i < width; ++i) {
            const double z = (i - h) / sigma;
            kernel_[static_cast<std::size_t>(i)] = static_cast<float>(std::exp(-0.5 * z * z));
            sum += kernel_[static_cast<std::size_t>(i)];
        }
        for (int i = 0; i < width; ++i)
            kernel_[static_cast<std::size_t>(i)] = static_cast<float>(kernel_[static_cast<std::size_t>(i)] / sum);
    }
    const int n = kernelWidth_;
    const int h = n / 2;
    if (n < 3 || n > 2 * L || h >= L - 1) {
        std::memcpy(eggSmoothed_.data(), egg_.data(), sizeof(float) * static_cast<std::size_t>(L));
        return;
    }
    // Mirror-padded signal, then the centred part of the full convolution.
    const std::size_t paddedLength = static_cast<std::size_t>(L + 2 * h);
    if (padded_.size() < paddedLength)
        padded_.resize(paddedLength);
    // Mirrors without repeating the edge sample: for h = 3 the left pad is egg_[3], egg_[2],
    // egg_[1]. The check on h above keeps these indices inside the buffer.
    for (int i = 0; i < h; ++i) {
        padded_[static_cast<std::size_t>(i)] = egg_[static_cast<std::size_t>(h - i)];
        padded_[static_cast<std::size_t>(h + L + i)] = egg_[static_cast<std::size_t>(L - 2 - i)];
    }
    std::memcpy(padded_.data() + h, egg_.data(), sizeof(float) * static_cast<std::size_t>(L));
    // Full-convolution index n - 1 + i is sum_k kernel[k] * padded[i + n - 1 - k].
    for (int i = 0; i < L; ++i) {
        double acc = 0.0;
        // The n samples used end here and begin at padded_[i], so their middle is padded_[i + h],
        // which is egg_[i]; the result isn't shifted.
        const float* x = padded_.data() + i + n - 1;
        for (int k = 0; k < n; ++k)
            acc += kernel_[static_cast<std::size_t>(k)] * x[-k];
        eggSmoothed_[static_cast<std::size_t>(i)] = static_cast<float>(acc);
    }
}

void ShortTermWaveViewModel2::findExtrema(int from, int to)
{
    // A run of equal values counts as one extremum at its first index, so 1, 3, 3, 2 has a maximum
    // at index 1. Runs touching either end of the range are left out, as one neighbour is not
    // known there. Each call replaces the previous list.
    extrema_.clear();
    const float* d = eggDerivative_.data();
    int i = from;
    while (i < to) {
        int j = i;
        while (j + 1 < to && d[j + 1] == d[i])
            ++j;
        if (i > from && j + 1 < to) {
            const float before = d[i - 1], after = d[j + 1], v = d[i];
            if (v > before && v > after)
                extrema_.push_back({true, i, v});
            else if (v < before && v < after)
                extrema_.push_back({false, i, v});
        }
        i = j + 1;
    }
}

double ShortTermWaveViewModel2::refineCrossing(int index, int s, int m, double* slope) const
{
    // Extends the tangent at the steepest point to kTangentLevel and returns that place as a
    // buffer index. Needs eggCycle_ and eggDerivative_ of the current cycle. Near the cycle's ends
    // the position is returned without this step.
    double position = index;
    double value = eggDerivative_[static_cast<std::size_t>(index)];
    if (index > s + 1 && index < s + m - 2) {
        double offset = 0.0;
        parabolicPeak(eggDerivative_.data(), index, &offset, &value);
        position = index + offset;
    }
    *slope = value;
    const double x = position - s;
    const int j = static_cast<int>(std::ceil(x));
    if (j <= 1 || j >= m - 1)
        return position;
    // The derivative is per period, so it is divided down to a step per sample: a slope of 10 with
    // a period of 200 rises 0.05 per sample.
    const double g = value / periodSamples_;
    if (g == 0.0)
        return s;
    const double a = eggCycle_[static_cast<std::size_t>(j - 1)];
    const double b = eggCycle_[static_cast<std::size_t>(j)];
    const double y = a + (b - a) * (x - (j - 1));
    return s + x + (kTangentLevel - y) / g;
}

bool ShortTermWaveViewModel2::analysePeriod()
{
    smooth();
    if (periodLength_ < 10)
        return false;
    const int L = bufferLength_;
    const int P = periodLength_;
    // Looks for the lowest point in the period just before the centre, so that the cycle starting
    // there reaches the centre. With L = 4096 and P = 200, s lies in 1848 to 2047.
    const int searchStart = std::max(0, L / 2 - P);
    const int searchEnd = std::min(searchStart + P, L);
    const int s = static_cast<int>(std::min_element(eggSmoothed_.begin() + searchStart,
                                                    eggSmoothed_.begin() + searchEnd) -
                                   eggSmoothed_.begin());
    // One sample more than a period, so that P differences can be formed; fewer at the buffer's
    // end.
    const int m = std::min(s + P + 1, L) - s;
    if (m < 3)
        return false;
    float* cycle = eggCycle_.data();
    std::memcpy(cycle, eggSmoothed_.data() + s, sizeof(float) * static_cast<std::size_t>(m));
    mapRange01(cycle, m, &levelMin_, &levelRange_);

    int crossings = 0;
    // A plain cycle rises through half its height once and falls through it once. Other counts, as
    // from noise or a wrong period, are turned down.
    for (int i = 1; i < m; ++i) {
        const float a = cycle[i - 1], b = cycle[i];
        if ((a < 0.5f && 0.5f <= b) || (b < 0.5f && 0.5f <= a))
            ++crossings;
    }
    if (crossings != 2)
        return false;
    const int k = static_cast<int>(std::max_element(cycle, cycle + std::min(P, m)) - cycle);
    // A maximum at the first sample leaves no rising part to search.
    if (k == 0)
        return false;
    for (int i = 0; i < m - 1; ++i)
        eggDerivative_[static_cast<std::size_t>(s + i)] = static_cast<float>((cycle[i + 1] - cycle[i]) * periodSamples_);

    findExtrema(s, s + k);
    if (extrema_.empty())
        return false;

    tangentSlope_ = tangentStart_ = 0.0f;
    int largest = -1, second = -1;
    for (const Extremum& e : extrema_)
        if (e.isMaximum && e.value > 0.0f && (largest < 0 || e.value > eggDerivative_[static_cast<std::size_t>(largest)]))
            largest = e.index;
    if (largest < 0)
        return false;
    const float top = eggDerivative_[static_cast<std::size_t>(largest)];
    // Strictly below the top, so another maximum of equal height is not taken as a second peak.
    for (const Extremum& e : extrema_)
        if (e.isMaximum && e.value > 0.0f && e.value < top &&
            (second < 0 || e.value > eggDerivative_[static_cast<std::size_t>(second)]))
            second = e.index;

    const double closing1 = refineCrossing(largest, s, m, &closingSlope_);
    if (second < 0) {
        singlePeak_ = true;
        closingInstant_ = closing1;
    } else {
        singlePeak_ = false;
        double slope2 = 0.0;
        const double closing2 = refineCrossing(second, s, m, &slope2);
        // The steeper peak dominates; the weaker one pulls by the cube of the slope ratio.
        const bool firstStronger = std::abs(closingSlope_) >= std::abs(slope2);
        const double big = firstStronger ? closingSlope_ : slope2;
        const double small = firstStronger ? slope2 : closingSlope_;
        // Slopes 10 and 5 give q = 0.5 and r = 0.125, so the stronger instant weighs 1 / 1.125 =
        // 0.889 and the weaker 0.111. Equal slopes meet halfway.
        const double q = big != 0.0 ? small / big : 1.0;
        const double r = q * q * q;
        const double weak = firstStronger ? closing2 : closing1;
        const double strong = firstStronger ? closing1 : closing2;
        const double blended = weak * (r / (r + 1.0)) + strong * (1.0 / (r + 1.0));
        closingInstant_ = std::clamp(blended, std::min(closing1, closing2), std::max(closing1, closing2));
    }
    tangentSlope_ = static_cast<float>(closingSlope_);
    tangentStart_ = static_cast<float>(kTangentLevel - 0.2 * closingSlope_);

    bool haveOpening = false;
    if (!useDeggPeaks_) {
        // The first sample above the criterion replaces the closing instant found from the
        // derivative; if there is none, that instant stays. Interpolation is skipped next to the
        // cycle's ends.
        for (int i = 0; i < k; ++i) {
            if (cycle[i] > criterionLevel_) {
                double at = i;
                if (i > 1 && i < m - 1)
                    at = (i - 1) + crossingBetween(cycle[i - 1], cycle[i], criterionLevel_);
                closingInstant_ = s + at;
                break;
            }
        }
        // Searches from the peak on; a cycle that never falls below the criterion has no opening.
        for (int j = k; j < m; ++j) {
            if (cycle[j] < criterionLevel_) {
                double at = j;
                if (j >= 2 && j < m - 1)
                    at = (j - 1) + crossingBetween(cycle[j - 1], cycle[j], criterionLevel_);
                openingInstant_ = static_cast<float>(s + at);
                haveOpening = true;
                break;
            }
        }
    } else {
        findExtrema(s + k, s + P);
        candidates_.clear();
        for (const Extremum& e : extrema_)
            if (!e.isMaximum && e.index >= s && e.index < s + P - 2) {
                const float phase = static_cast<float>((e.index - s) / periodSamples_);
                candidates_.push_back({e.index, phase, eggSmoothed_[static_cast<std::size_t>(e.index)], e.value,
                                       e.value * phase});
            }
        if (!candidates_.empty()) {
            // Scores are slope times phase and a falling slope is negative, so the smallest score
            // prefers steep and late minima: -4 at phase 0.5 scores -2.0 and loses to -3 at phase
            // 0.8 with -2.4.
            const auto best = std::min_element(candidates_.begin(), candidates_.end(),
                                               [](const OpeningCandidate& a, const OpeningCandidate& b) {
                                                   return a.score < b.score;
                                               });
            double offset = 0.0, value = best->value;
            if (best->index > 0 && best->index + 1 < L)
                parabolicPeak(eggDerivative_.data(), best->index, &offset, &value);
            openingInstant_ = static_cast<float>(best->index + offset);
            openingSlope_ = value;
            haveOpening = true;
        }
    }
    // Without an opening instant the cycle has no contact quotient; the earlier value would be
    // from another cycle.
    hasContactQuotient_ = haveOpening;
    // Share of the period between closing and opening: instants 1900 and 2000 with period 200 give
    // 0.5.
    contactQuotient_ = haveOpening ? static_cast<float>((openingInstant_ - closingInstant_) / periodSamples_) : 0.0f;

    // Puts the closing instant 0.2 of a period into the display, with extra periods split evenly
    // around. For one period of 200 samples and closing at 2000.6, displayStart_ is 1960 and
    // displayLength_ 200.
    const int D = static_cast<int>(std::round(0.2 * periodSamples_));
    const double E = (displayPeriods_ - 1.0) * 0.5;
    displayStart_ = std::max(0, static_cast<int>(std::floor(std::trunc(closingInstant_) - D - periodSamples_ * E)));
    displayLength_ =
        std::min(displayStart_ + static_cast<int>(std::ceil(periodSamples_ * displayPeriods_)), L) - displayStart_;
    const double g = 2.0 / (periodSamples_ * displayPeriods_);
    // Makes up for the display starting on a whole sample. In that example closing would sit at
    // 40.6 * 0.01 - 1 = -0.594 while its fixed place is -0.6, so the offset is -0.006 and
    // closingPos_ becomes -0.6.
    displayOffset_ = static_cast<float>((2.0 / displayPeriods_ * E - 1.0 + 2.0 / displayPeriods_ * 0.2) -
                                        ((closingInstant_ - displayStart_) * g - 1.0));
    closingPos_ = static_cast<float>((closingInstant_ - displayStart_) * g - 1.0 + displayOffset_);
    openingPos_ = static_cast<float>((openingInstant_ - displayStart_) * g - 1.0 + displayOffset_);
    return true;
}

void ShortTermWaveViewModel2::normaliseDerivatives()
{
    const int L = bufferLength_;
    int n = std::min(displayStart_ + displayLength_ + 1, L) - displayStart_;
    if (n <= 0)
        return;
    float* e = eggSmoothed_.data() + displayStart_;
    // Uses the minimum and range of the analysed cycle, so displayed samples outside that cycle
    // can leave 0..1.
    const float k = levelRange_ > 0.0f ? 1.0f / levelRange_ : 1.0f;
    for (int i = 0; i < n; ++i)
        e[i] = (e[i] - levelMin_) * k;
    const float period = static_cast<float>(periodSamples_);
    float* d = eggDerivative_.data() + displayStart_;
    // Maps slopes of -10 to 20 per period to 0..1, which puts slope 0 at 10 / 30, the value of
    // derivativeZero_.
    for (int i = 0; i < n - 1; ++i)
        d[i] = (e[i + 1] - e[i] + 10.0f / period) * (period / 30.0f);
    derivativeZero_ = 1.0f / 3.0f;
    if (deriveAudio_) {
        // The audio is taken delaySamples_ after the EGG; a delay past the buffer's end makes n
        // negative and leaves the audio arrays alone.
        audioStart_ = std::max(0, displayStart_ + delaySamples_);
        n = std::min(displayLength_ + audioStart_ + 1, L) - audioStart_;
        if (n > 0) {
            float* a = audio_.data() + audioStart_;
            mapRange01(a, n, nullptr, nullptr);
            float* ad = audioDerivative_.data() + audioStart_;
            // Slopes of -20 to 20 per period map to 0..1 here, so zero lies at 0.5.
            for (int i = 0; i < n - 1; ++i)
                ad[i] = (a[i + 1] - a[i] + 20.0f / period) * (period / 40.0f);
        }
    }
}

// ---- ShortTermWavegramModel ----

void ShortTermWavegramModel::initialise(int sampleRate, const Options::AnalyzerData& analyzer,
                                        const Options::QMOptions& egg, const Options::EggDisplaySettings& display)
{
    ShortTermWaveViewModel2::initialise(sampleRate, analyzer, egg, display);
    // Set after the base call, which takes the count from the display settings; a wavegram column
    // covers one cycle.
    displayPeriods_ = 1.0;
    showWavegram_ = display.eggHistoryShowWavegram;
    showDeggWavegram_ = display.eggHistoryShowDEggWavegram;
    window_.assign(2 * static_cast<std::size_t>(bufferLength_), 0.0f);
    setWavegramHeights(display.eggWavegramHeight, display.dEggWavegramHeight);
}

void ShortTermWavegramModel::setWavegramHeights(int eggHeight, int deggHeight)
{
    // A hidden part gets height 0, so its column is empty and analyseForWavegram skips it. Both
    // averages start over, even when the heights are the same.
    eggHeight = showWavegram_ ? std::max(0, eggHeight) : 0;
    deggHeight = showDeggWavegram_ ? std::max(0, deggHeight) : 0;
    wavegramHeight_ = eggHeight + deggHeight;
    eggColumn_.assign(static_cast<std::size_t>(eggHeight), 0.0f);
    deggColumn_.assign(static_cast<std::size_t>(deggHeight), 0.0f);
    eggAverage_.reset(2, eggHeight);
    deggAverage_.reset(2, deggHeight);
}

bool ShortTermWavegramModel::analyseForWavegram()
{
    // The caller loads a window first; the analysis filters and rescales it in place, so it can't
    // run twice on one load. On failure the averages keep their earlier cycles.
    if (!analyseCycle())
        return false;
    if (wavegramHeight_ <= 0)
        return true;
    normaliseDerivatives();
    const double step = 1.0 / periodSamples_;
    if (showWavegram_ && !eggColumn_.empty()) {
        resampleCubicBSpline(eggSmoothed_, displayStart_, displayLength_, step, eggColumn_,
                             static_cast<int>(eggColumn_.size()), -0.5 * displayOffset_);
        eggAverage_.add(eggColumn_.data(), static_cast<int>(eggColumn_.size()));
    }
    if (showDeggWavegram_ && displayLength_ > 2 && !deggColumn_.empty()) {
        resampleCubicBSpline(eggDerivative_, displayStart_, displayLength_, step, deggColumn_,
                             static_cast<int>(deggColumn_.size()), -0.5 * displayOffset_);
        deggAverage_.add(deggColumn_.data(), static_cast<int>(deggColumn_.size()));
    }
    return true;
}

void ShortTermWavegramModel::loadWindow(const float* samples, int frames, int channels)
{
    channels = std::clamp(channels, 1, 2);
    std::fill(window_.begin(), window_.end(), 0.0f);
    const int n = std::min(frames, bufferLength_);
    // Centres the window: 2048 frames in a buffer of 4096 start at 1024 with silence around them,
    // and of 6144 frames the first and last 1024 are dropped.
    const int offset = (bufferLength_ - n) / 2;
    std::memcpy(window_.data() + static_cast<std::ptrdiff_t>(offset) * channels,
                samples + static_cast<std::ptrdiff_t>((frames - n) / 2) * channels,
                sizeof(float) * static_cast<std::size_t>(n * channels));
    loadFrames(window_.data(), channels);
}

void ShortTermWavegramModel::results(float out[3]) const
{
    // The history draws these over the wavegram, whose column runs over the cycle exactly as
    // the display coordinates do; 0 marks a missing value there.
    out[0] = hasContactQuotient_ ? contactQuotient_ : 0.0f;
    // Written without a check: after a failed analysis it can still belong to an earlier cycle, so
    // the caller must go by what analyseForWavegram returned.
    out[1] = closingPos_;
    out[2] = hasContactQuotient_ ? openingPos_ : 0.0f;
}

int ShortTermWavegramModel::outputSize(int which) const
{
    return static_cast<int>(which == 0 ? eggColumn_.size() : deggColumn_.size());
}

const float* ShortTermWavegramModel::output(int which) const
{
    // Null stands for a hidden part; otherwise this is the average of up to two cycles, not the
    // newest column alone.
    return which == 0 ? (showWavegram_ ? eggAverage_.average().data() : nullptr)
                      : (showDeggWavegram_ ? deggAverage_.average().data() : nullptr);
}
