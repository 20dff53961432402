#include "engine/signal/analysis/PitchFilter.h"

#include "engine/signal/analysis/AutoCorrelation.h"
#include "engine/signal/analysis/FrequencyAnalyzer.h"
#include "engine/signal/analysis/ParabolicPeak.h"
#include "kit/KitArith.h"
#include "kit/KitStats.h"
#include "options/AnalyzerData.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>

PitchFilterBase::~PitchFilterBase() = default;
void PitchFilterBase::setMinimumClarity(double) {}
void PitchFilterBase::setHarmonicSpectrum(HarmonicSpectrum*) {}
void PitchFilterBase::idle() {}

namespace tartini {

namespace pitchFilterDetail {

// 1200 / ln 2: cents of a frequency ratio from its natural logarithm.
constexpr double kCentsPerLn = 1731.2340490667561;
constexpr int kHarmonics = 12;

int roundedPowerOfTwo(double requested)
{
    // Settings that give no usable frame (zero or absurd update rates) fall back to the bounds.
    if (!(requested >= Tartini3::kMinLength))
        return Tartini3::kMinLength;
    const double clamped = std::min(requested, static_cast<double>(Tartini3::kMaxLength));
    const int order = static_cast<int>(std::ceil(std::log2(clamped)));
    return 1 << order;
}

// Lag bound from a frequency limit, computed in double and clamped before the conversion.
int lagLimit(double sampleRate, double frequency, int upper, bool roundHalfAway)
{
    double lag = sampleRate / frequency;
    lag = roundHalfAway ? std::round(lag) : std::floor(lag);
    if (std::isnan(lag))
        return upper;
    return static_cast<int>(std::clamp(lag, 0.0, static_cast<double>(upper)));
}

// The scans of the peak search over the NSDF, four lags at a time: the first p from `p` on with
// p >= last or the condition false at p. A smooth NSDF climbs and falls over tens of lags, where
// a compare and branch per lag costs more than the vector test of four. (Each is the plain
// while loop written out; the vector test fails on NaN as the scalar comparison does.)
inline int whileNotPositive(const float* v, int p, int last)
{
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    for (; p + 4 <= last; p += 4) {
        const int stop = _mm_movemask_ps(_mm_cmpnle_ps(_mm_loadu_ps(v + p), zero));
        if (stop != 0)
            return p + __builtin_ctz(static_cast<unsigned>(stop));
    }
#endif
    while (p < last && v[p] <= 0.0f)
        ++p;
    return p;
}

inline int whileRising(const float* v, int p, int last)
{
#if defined(__SSE2__)
    for (; p + 4 <= last; p += 4) {
        const int go = _mm_movemask_ps(_mm_cmpge_ps(_mm_loadu_ps(v + p + 1), _mm_loadu_ps(v + p)));
        if (go != 0xF)
            return p + __builtin_ctz(static_cast<unsigned>(~go));
    }
#endif
    while (p < last && v[p + 1] >= v[p])
        ++p;
    return p;
}

inline int whileFallingAbove0(const float* v, int p, int last)
{
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    for (; p + 4 <= last; p += 4) {
        const __m128 next = _mm_loadu_ps(v + p + 1);
        const int go = _mm_movemask_ps(_mm_and_ps(_mm_cmple_ps(next, _mm_loadu_ps(v + p)), _mm_cmpgt_ps(next, zero)));
        if (go != 0xF)
            return p + __builtin_ctz(static_cast<unsigned>(~go));
    }
#endif
    while (p < last && v[p + 1] <= v[p] && v[p + 1] > 0.0f)
        ++p;
    return p;
}

} // namespace pitchFilterDetail

Tartini3::Tartini3() = default;
Tartini3::~Tartini3() = default;

void Tartini3::init(int sampleRate, const Options::AnalyzerData& settings)
{
    const int cap = Options::AnalyzerData::maxTransformSize() / 2;
    const int requested = settings.pitchFrameSize(sampleRate);
    const int n = pitchFilterDetail::roundedPowerOfTwo(static_cast<double>(std::min(requested, cap)));
    configure(sampleRate, n, settings.lowestFrequency, settings.highestFrequency, settings.pitchThreshold,
              settings.minimumClarity, settings.minimumIntensity, settings.preferHarmonicFundamental);
}

void Tartini3::configure(int sampleRate, int n, double lowestFrequency, double highestFrequency,
                         double pitchThreshold, double minimumClarity, double minimumIntensity,
                         bool preferHarmonicFundamental)
{
    n = pitchFilterDetail::roundedPowerOfTwo(static_cast<double>(n));
    length_ = n;
    sampleRate_ = sampleRate;
    setLowestFrequency(1.5 * sampleRate / n);
    pitchThreshold_ = pitchThreshold;
    levelFloor_ = -135.0;
    minimumIntensity_ = -135.0;
    input_.resize(static_cast<size_t>(n));
    nsdf_.resize(static_cast<size_t>(n));
    norms_.resize(static_cast<size_t>(n));
    autocorrelation_ = std::make_unique<AutoCorrelationFFT_s>();
    autocorrelation_->init(static_cast<int>(std::lround(std::log2(n))) + 1);
    peaks_.reserve(static_cast<size_t>(n / 2));
    candidates_.reserve(kMaxCandidates);
    setLowestFrequency(lowestFrequency);
    highestFrequency_ = highestFrequency;
    minLag_ = highestFrequency == 0.0 ? 0 : pitchFilterDetail::lagLimit(sampleRate_, highestFrequency, n - 1, false);
    setMinimumClarity(minimumClarity);
    minimumIntensity_ = minimumIntensity;
    preferHarmonicFundamental_ = preferHarmonicFundamental;
}

void Tartini3::setLowestFrequency(double hz)
{
    lowestFrequency_ = hz;
    maxLag_ = hz == 0.0 ? length_ - 1 : pitchFilterDetail::lagLimit(sampleRate_, hz, length_ - 1, true);
}

void Tartini3::setMinimumClarity(double clarity)
{
    minimumClarity_ = clarity;
}

void Tartini3::setHarmonicSpectrum(HarmonicSpectrum* spectrum)
{
    harmonicSpectrum_ = spectrum;
}

double Tartini3::scoreAt(double frequency) const
{
    return harmonicSpectrum_->harmonicScore(frequency, pitchFilterDetail::kHarmonics);
}

bool Tartini3::process(const float* samples, PitchEstimate* result, float reference)
{
    (void)reference; // the candidate choice is given no reference, as the analysers expect
    const int n = length_;
    result->frequency = 0.0;
    peaks_.clear();
    candidates_.clear();
    if (n < 4 || !autocorrelation_)
        return false;

    // One pass copies the block and finds its extremes and its sum. A DC offset is no period:
    // without removing it, an offset alone reads as a pitch. (Four partial sums keep the
    // additions from waiting on each other; the extremes are kept in four lanes too.)
    float* __restrict block = input_.data();
    float low[4] = {samples[0], samples[0], samples[0], samples[0]};
    float high[4] = {samples[0], samples[0], samples[0], samples[0]};
    double part[4] = {};
    int i = 0;
#if defined(__SSE2__)
    // The same lanes in registers: written as the plain loop below, GCC keeps the lanes in
    // memory between iterations and every step waits on a store.
    {
        __m128 lowLanes = _mm_loadu_ps(low);
        __m128 highLanes = _mm_loadu_ps(high);
        __m128d parts01 = _mm_setzero_pd();
        __m128d parts23 = _mm_setzero_pd();
        for (; i + 4 <= n; i += 4) {
            const __m128 v = _mm_loadu_ps(samples + i);
            _mm_storeu_ps(block + i, v);
            lowLanes = _mm_min_ps(v, lowLanes);   // v < low ? v : low, lane by lane
            highLanes = _mm_max_ps(v, highLanes); // v > high ? v : high
            parts01 = _mm_add_pd(parts01, _mm_cvtps_pd(v));
            parts23 = _mm_add_pd(parts23, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
        }
        _mm_storeu_ps(low, lowLanes);
        _mm_storeu_ps(high, highLanes);
        _mm_storeu_pd(part, parts01);
        _mm_storeu_pd(part + 2, parts23);
    }
#endif
    for (; i + 4 <= n; i += 4) {
        for (int k = 0; k < 4; ++k) {
            const float v = samples[i + k];
            block[i + k] = v;
            low[k] = v < low[k] ? v : low[k];
            high[k] = v > high[k] ? v : high[k];
            part[k] += v;
        }
    }
    double sum = (part[0] + part[1]) + (part[2] + part[3]);
    float minValue = low[0];
    float maxValue = high[0];
    for (int k = 1; k < 4; ++k) {
        minValue = low[k] < minValue ? low[k] : minValue;
        maxValue = high[k] > maxValue ? high[k] : maxValue;
    }
    for (; i < n; ++i) {
        const float v = samples[i];
        block[i] = v;
        minValue = v < minValue ? v : minValue;
        maxValue = v > maxValue ? v : maxValue;
        sum += v;
    }
    const float peakAmplitude = std::max(std::fabs(minValue), std::fabs(maxValue));
    qdk::subC_32f_I(static_cast<float>(sum / n), block, n);

    float* nsdf = nsdf_.data();
    const float* x = block;
    const double r0 = autocorrelation_->compute(x, nsdf);
    nsdf[0] = 1.0f;
    // Only lags up to one past the longest period are ever read (the peak search stops before
    // maxLag, a peak's refinement reads its right neighbour); the rest is left zero.
    const int lags = std::min(n, maxLag_ + 2);
    // m(tau) = 2 r(0) - sum over t < tau of (x[t]^2 + x[n - 1 - t]^2): the running sum first,
    // then the divisions, which no longer wait on one another. The sum runs four lags a step:
    // the partial sums of a step's four terms are formed beside the running total, which then
    // takes one subtraction per step instead of one per lag (the chain of dependent
    // subtractions was the loop's whole cost).
    double* norms = norms_.data();
    double m = 2.0 * r0;
    auto squaresAt = [x, n](int tau) {
        return static_cast<double>(x[tau - 1] * x[tau - 1] + x[n - tau] * x[n - tau]);
    };
    int tau = 1;
    for (; tau + 4 <= lags; tau += 4) {
        const double p1 = squaresAt(tau);
        const double p2 = p1 + squaresAt(tau + 1);
        const double p3 = p2 + squaresAt(tau + 2);
        const double p4 = p3 + squaresAt(tau + 3);
        norms[tau] = m - p1;
        norms[tau + 1] = m - p2;
        norms[tau + 2] = m - p3;
        norms[tau + 3] = m - p4;
        m -= p4;
    }
    for (; tau < lags; ++tau) {
        m -= squaresAt(tau);
        norms[tau] = m;
    }
    // Every lag divides and a select keeps the quotients of positive norms: a division that
    // only some lags take is a branch, and the loop would not vectorise. (A norm of zero or
    // below gives an infinite or meaningless quotient, never a trap, and is dropped.)
    for (int tau = 1; tau < lags; ++tau) {
        const double q = 2.0 * nsdf[tau] / norms[tau];
        nsdf[tau] = norms[tau] > 0.0 ? static_cast<float>(q) : 0.0f;
    }
    if (lags < n)
        qdk::zero_32f(nsdf + lags, n - lags);

    double level = levelFloor_;
    if (peakAmplitude > 0.0f) {
        const double l = 20.0 * std::log10(static_cast<double>(peakAmplitude));
        if (l >= levelFloor_)
            level = std::min(l, 0.0);
    }

    const int chosen = choosePeriod(nsdf);
    if (chosen <= 0 || chosen >= n - 1)
        return false;

    const ParabolicPeak peak = parabolicPeak(nsdf[chosen - 1], nsdf[chosen], nsdf[chosen + 1]);
    const double lag = chosen + peak.offset;
    const double clarity = std::clamp(peak.value, -1.0, 1.0);
    const double frequency = sampleRate_ / lag;
    if (highestFrequency_ != 0.0 && frequency >= highestFrequency_)
        return false;

    result->level = static_cast<float>(level);
    result->clarity = static_cast<float>(clarity);
    if (level >= minimumIntensity_ && clarity >= minimumClarity_ && frequency >= lowestFrequency_) {
        result->frequency = frequency;
        return true;
    }
    result->frequency = 0.0;
    return false;
}

int Tartini3::choosePeriod(const float* values)
{
    peaks_.clear();
    candidates_.clear();
    const int n = length_;
    if (n < 4 || nsdf_.size() < static_cast<size_t>(n))
        return 0;
    if (values != nsdf_.data())
        qdk::copy_32f(values, nsdf_.data(), n);
    const float* nsdf = nsdf_.data();

    const int last = maxLag_ - 1;
    const bool harmonic = harmonicSpectrum_ && preferHarmonicFundamental_;
    const int highest = harmonic ? findLocalMaxima(last) : findKeyMaxima(last);
    if (highest == 0)
        return 0;

    const int peakCount = static_cast<int>(peaks_.size());
    if (peakCount == 1)
        return peaks_[0].first;
    if (harmonic)
        return chooseCandidate(std::min(peakCount, kMaxCandidates), 0.0);
    const double w = nsdf[highest];
    const double k = pitchThreshold_;
    const double threshold = ((1.0 - w) * (1.0 - k) + k) * w;
    for (const auto& peak : peaks_) {
        if (static_cast<double>(peak.second) >= threshold)
            return peak.first;
    }
    return 0;
}

// Every maximum of a positive stretch above 0.1; answers the lag of the highest, 0 for none.
int Tartini3::findLocalMaxima(int last)
{
    const float* v = nsdf_.data();
    int p = 0;
    while (p < last && v[p] > v[p + 1])
        ++p;
    p = std::max(p, 1);
    if (p > last)
        return 0;
    int highest = 0;
    while (p < last) {
        p = pitchFilterDetail::whileNotPositive(v, p, last);
        p = pitchFilterDetail::whileRising(v, p, last);
        const int peak = p;
        p = pitchFilterDetail::whileFallingAbove0(v, p, last);
        if (peak < last && static_cast<double>(v[peak]) > 0.1) {
            peaks_.emplace_back(peak, v[peak]);
            if (highest == 0 || v[peak] > v[highest])
                highest = peak;
        }
        p = p + 1;
    }
    return highest;
}

// One maximum per positive lobe after the first zero crossing; answers the lag of the highest.
int Tartini3::findKeyMaxima(int last)
{
    const float* v = nsdf_.data();
    const int third = last / 3;
    int p = 0;
    while (p < third && v[p] > 0.0f)
        ++p;
    while (p < last && v[p] <= 0.0f)
        ++p;
    if (p == 0)
        p = 1;
    if (p == third) {
        p = 0;
        while (p < last && v[p] > v[p + 1])
            ++p;
    }
    p = std::max(p, 1);
    if (p >= last)
        return 0;

    int highest = 0;
    int lobeMax = 0;
    auto closeLobe = [&]() {
        if (lobeMax > 0) {
            peaks_.emplace_back(lobeMax, v[lobeMax]);
            if (highest == 0 || v[lobeMax] > v[highest])
                highest = lobeMax;
            lobeMax = 0;
        }
    };
    while (p < last) {
        if (v[p] > v[p - 1] && v[p] >= v[p + 1] && (lobeMax == 0 || v[p] > v[lobeMax]))
            lobeMax = p;
        ++p;
        if (p < last && v[p] <= 0.0f) {
            closeLobe();
            while (p < last && v[p] <= 0.0f)
                ++p;
        }
    }
    closeLobe();
    return highest;
}

// The harmonic choice among the first count peaks; answers the chosen lag, 0 for no pitch.
int Tartini3::chooseCandidate(int count, double reference)
{
    const float* v = nsdf_.data();
    const int n = length_;
    harmonicSpectrum_->measurePeaks();
    int bestValue = -1;
    int secondValue = -1;
    int bestScore = -1;
    int secondScore = -1;
    double maxScore = 0.0;
    double minScore = 0.0;

    auto rank = [](int index, float key, int& best, int& second, auto keyOf) {
        if (best < 0) {
            best = index;
        } else if (key > keyOf(best)) {
            second = best;
            best = index;
        } else if (second < 0 || key > keyOf(second)) {
            second = index;
        }
    };
    auto valueOf = [this](int i) { return candidates_[static_cast<size_t>(i)].value; };
    auto scoreOf = [this](int i) { return candidates_[static_cast<size_t>(i)].harmonicScore; };

    for (int i = 0; i < count; ++i) {
        const int lag = peaks_[static_cast<size_t>(i)].first;
        if (lag <= minLag_ || lag >= maxLag_)
            continue;
        if (lag < 1 || lag >= n - 1)
            break;
        const ParabolicPeak peak = parabolicPeak(v[lag - 1], v[lag], v[lag + 1]);
        PitchCandidate candidate;
        candidate.lag = lag;
        candidate.frequency = static_cast<float>(sampleRate_ / (lag + peak.offset));
        candidate.value = static_cast<float>(peak.value);
        const double score = scoreAt(candidate.frequency);
        candidate.harmonicScore = static_cast<float>(score);
        candidate.combinedScore = 0.0f;
        candidates_.push_back(candidate);

        const int index = static_cast<int>(candidates_.size()) - 1;
        if (index == 0) {
            maxScore = score;
            minScore = score;
        } else {
            maxScore = std::max(maxScore, score);
            minScore = std::min(minScore, score);
        }
        rank(index, candidate.value, bestValue, secondValue, valueOf);
        rank(index, candidate.harmonicScore, bestScore, secondScore, scoreOf);
    }

    if (candidates_.empty())
        return 0;
    if (candidates_.size() == 1)
        return candidates_[0].lag;
    if (bestValue == bestScore)
        return candidates_[static_cast<size_t>(bestValue)].lag;

    // A harmonic whose bin sits beside the one the interpolated frequency rounds to: score the
    // neighbouring whole lags too and keep the best score.
    if (bestScore >= 0 && secondScore >= 0) {
        for (int which : {bestScore, secondScore}) {
            PitchCandidate& candidate = candidates_[static_cast<size_t>(which)];
            double best = candidate.harmonicScore;
            int bestLag = candidate.lag;
            for (int step = 1; step <= 2; ++step) {
                const int lag = candidate.lag - step;
                if (lag <= 0)
                    break;
                const double s = scoreAt(sampleRate_ / lag);
                if (s > best) {
                    best = s;
                    bestLag = lag;
                }
            }
            for (int step = 1; step <= 2; ++step) {
                const int lag = candidate.lag + step;
                if (lag >= maxLag_)
                    break;
                const double s = scoreAt(sampleRate_ / lag);
                if (s > best) {
                    best = s;
                    bestLag = lag;
                }
            }
            if (bestLag != candidate.lag)
                candidate.harmonicScore = static_cast<float>(best);
        }
    }

    if (static_cast<float>(maxScore - minScore) == 0.0f)
        return 0;

    int chosen = 0;
    float bar = static_cast<float>(minScore);
    for (PitchCandidate& candidate : candidates_) {
        float combined = (candidate.value * 0.07f + 1.0f) * candidate.harmonicScore;
        if (reference > 0.0) {
            const double cents = candidate.frequency > 0.0f
                                     ? pitchFilterDetail::kCentsPerLn * std::log(reference / candidate.frequency)
                                     : 120000.0;
            if (std::fabs(cents) < 15.0)
                combined *= 1.05f;
        }
        candidate.combinedScore = combined;
        if (combined >= bar) {
            chosen = candidate.lag;
            bar = combined;
        }
    }
    return chosen;
}

} // namespace tartini
