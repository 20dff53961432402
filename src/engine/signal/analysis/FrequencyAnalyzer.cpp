#include "engine/signal/analysis/FrequencyAnalyzer.h"

#include "engine/signal/analysis/PaddedPowerSpectrum.h"
#include "engine/signal/analysis/SpectralPeakFinder.h"
#include "engine/signal/analysis/SpectrogramColumnRequest.h"
#include "engine/signal/dsp/BinToRowMap.h"
#include "engine/signal/dsp/FFT.h"
#include "engine/signal/dsp/WindowFunctions.h"
#include "foundation/Log.h"
#include "kit/KitArith.h"
#include "kit/KitComplex.h"
#include "kit/KitMath.h"
#include "kit/KitStats.h"
#include "kit/KitTone.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace frequencyAnalyzerDetail {

constexpr double kTenOverLn10 = 4.3429448190325184;
constexpr float kTenOverLn10f = 4.34294462f;
constexpr double kFloorPower = 1.1754943508222875e-38; // FLT_MIN
constexpr int kMinPoints = 16;
constexpr int kMaxPoints = 1048576;

// D0, D1, D2, E0, E1, E2 of the offset model D(L) + E(L) ln(frames), L = ln(points), per window kind.
constexpr double kModel[11][6] = {
    {6.075487991369675, -0.02704600555172034, 0.001963791151953317, -8.689958131522864, 0.002798811276485382,
     -0.0002179837397677115},
    {11.81286294551258, -0.0770577672530078, 0.003459887155096697, -8.751330179389715, 0.01186553691705216,
     -0.000547080131132131},
    {12.54556458202601, -0.08523628416280257, 0.003695427667052054, -8.761602082111905, 0.01336650253470034,
     -0.0006006985176070538},
    {15.05331078018275, -0.08701322162511743, 0.003783436254883362, -8.762926886575471, 0.01363105888308764,
     -0.0006138786013229211},
    {15.5035877572508, -0.08566289467630504, 0.00371812840328986, -8.761884158108305, 0.01342768325323563,
     -0.0006039481932476875},
    {12.55828605521061, -0.08544663607012547, 0.003610698625353273, -8.763481746482261, 0.01344580614562815,
     -0.0005923056366917757},
    {15.31441938175254, -0.08560112472866382, 0.003716163268696927, -8.76181114386785, 0.0134166767689732,
     -0.0006035364857100256},
    {15.43104007606444, -0.08565883734293271, 0.003718126820681626, -8.761876796914443, 0.01342686291052629,
     -0.0006039325923578691},
    {15.29985555237969, -0.07298159465172241, 0.003107618373752967, -8.752037052823985, 0.01151529101532688,
     -0.0005109297211846343},
    {19.97605054668113, -0.1137558094402951, 0.00519420877032124, -8.777513950903815, 0.01713145195326421,
     -0.0008049973500933526},
    {16.33561403587623, 0.06414624290528263, -0.004112387042252932, -8.657652952373708, -0.008663072040101772,
     0.0005500777256654428},
};

// 10 / ln 10 from the single-precision logarithm of 10, as the harmonic score has always used it.
const double kHarmonicDbFactor = 10.0 / static_cast<double>(std::log(10.0f));

// Transform lengths from settings documents need not be powers of two; the transform runs on the
// next power of two, so every buffer must be sized for that length.
int usableTransformLength(int points)
{
    int n = std::clamp(points, kMinPoints, kMaxPoints);
    int p = kMinPoints;
    while (p < n)
        p <<= 1;
    return p;
}

void logStatus(qdk::Status status, const char* operation)
{
    if (status < 0)
        logPrintf(LogError, "FrequencyAnalyzer: %s returned status code: %i", operation, status);
}

} // namespace frequencyAnalyzerDetail

// ---------------------------------------------------------------------------------------------
// HarmonicSpectrum

void HarmonicSpectrum::reset()
{
    binsPerHz = 0.0;
    binCount = 0;
    power = nullptr;
    dBOffset = 0.0f;
    floorDb = -60.0;
    strongestPeak = 0.0f;
    provider = nullptr;
    stale = false;
    forgetFacts();
}

void HarmonicSpectrum::setGeometry(int points, double rate, float* powerBuffer)
{
    binsPerHz = points / rate;
    binCount = points / 2;
    power = powerBuffer;
    facts_.assign(static_cast<size_t>(std::max(binCount, 0)), BinFacts());
    forgetFacts();
}

void HarmonicSpectrum::forgetFacts()
{
    if (++generation_ == 0) {
        // After 2^32 frames the stamps come round again: start them afresh.
        std::fill(facts_.begin(), facts_.end(), BinFacts());
        generation_ = 1;
    }
}

void HarmonicSpectrum::setDecibelOffset(float offset)
{
    dBOffset = offset;
    forgetFacts();
}

void HarmonicSpectrum::measurePeaks()
{
    if (stale && provider) {
        stale = false;
        provider->providePower();
    }
    forgetFacts();
    strongestPeak = 0.0f;
    if (!power || binCount < 3)
        return;
    // The strongest local maximum (power[k] > power[k - 1], power[k] >= power[k + 1]) of bins
    // 1 .. binCount - 2; bin 0 is left out, as a DC offset is no partial. A test of every bin
    // is a branch per bin that no predictor gets right; instead: the falling flank after bin 0
    // holds no maximum, and the first bin with the largest value of the rest rises from its left
    // neighbour and is not below its right one, so it is the strongest maximum, unless it is the
    // last bin and the Nyquist bin is higher still.
    const int last = binCount - 2;
    int first = 1;
    while (first <= last && power[first] <= power[first - 1])
        ++first;
    if (first > last)
        return;
    float largest = 0.0f;
    qdk::max_32f(power + first, last - first + 1, &largest);
    if (power[last] == largest && power[last + 1] > largest) {
        for (int k = first; k < last; ++k) {
            if (power[k] > power[k - 1] && power[k] >= power[k + 1] && power[k] > strongestPeak)
                strongestPeak = power[k];
        }
        return;
    }
    strongestPeak = largest > 0.0f ? largest : 0.0f;
}

bool HarmonicSpectrum::onPeak(int j, int radius) const
{
    const int first = std::max(j - peakToleranceBins, 1);
    const int last = std::min(j + peakToleranceBins, binCount - 2);
    int peak = -1;
    for (int k = first; k <= last; ++k) {
        if (power[k] > power[k - 1] && power[k] >= power[k + 1] && (peak < 0 || power[k] > power[peak]))
            peak = k;
    }
    if (peak < 0)
        return false;
    // Ripples on the flank of a stronger peak (a truncated tone at a note's end, the main lobe of
    // a loud partial) are maxima too, but not the highest point of their neighbourhood.
    const int from = std::max(peak - radius, 0);
    const int to = std::min(peak + radius, binCount - 1);
    for (int k = from; k <= to; ++k) {
        if (power[k] > power[peak])
            return false;
    }
    return true;
}

double HarmonicSpectrum::levelAt(int j) const
{
    BinFacts& f = facts_[static_cast<size_t>(j)];
    if (f.levelStamp != generation_) {
        f.levelStamp = generation_;
        f.level = static_cast<double>(std::log(power[j])) * frequencyAnalyzerDetail::kHarmonicDbFactor + dBOffset;
    }
    return f.level;
}

// The local maximum onPeak picks for bin j: the highest within peakToleranceBins, -1 for none.
int HarmonicSpectrum::peakNear(int j) const
{
    BinFacts& f = facts_[static_cast<size_t>(j)];
    if (f.peakStamp != generation_) {
        f.peakStamp = generation_;
        const int first = std::max(j - peakToleranceBins, 1);
        const int last = std::min(j + peakToleranceBins, binCount - 2);
        int peak = -1;
        for (int k = first; k <= last; ++k) {
            if (power[k] > power[k - 1] && power[k] >= power[k + 1] && (peak < 0 || power[k] > power[peak]))
                peak = k;
        }
        f.peak = peak;
    }
    return f.peak;
}

// Whether no bin within `radius` of the peak is higher. The search grows outwards from the peak
// and remembers how far it got, so a wider radius later only looks at the bins beyond.
bool HarmonicSpectrum::peakHighestWithin(int peak, int radius) const
{
    BinFacts& f = facts_[static_cast<size_t>(peak)];
    if (f.reachStamp != generation_) {
        f.reachStamp = generation_;
        f.checked = 0;
        f.higher = 0;
    }
    if (f.higher > 0)
        return f.higher > radius;
    if (f.checked >= radius)
        return true;
    const float top = power[peak];
    for (int d = f.checked + 1; d <= radius; ++d) {
        const bool left = peak - d >= 0 && power[peak - d] > top;
        const bool right = peak + d <= binCount - 1 && power[peak + d] > top;
        if (left || right) {
            f.checked = d;
            f.higher = d;
            return false;
        }
    }
    f.checked = radius;
    return true;
}

bool HarmonicSpectrum::onPeakRemembered(int j, int radius) const
{
    const int peak = peakNear(j);
    return peak >= 0 && peakHighestWithin(peak, radius);
}

double HarmonicSpectrum::harmonicScore(double f0, int harmonics) const
{
    if (harmonics <= 0)
        return 0.0;
    const double peakFloor = strongestPeak > 0.0f
                                 ? static_cast<double>(std::log(strongestPeak)) *
                                           frequencyAnalyzerDetail::kHarmonicDbFactor +
                                       dBOffset - peakRangeDb
                                 : -HUGE_VAL;
    // The power of peakFloor, less a margin far wider than the rounding of the logarithms: bins
    // below it fail the level test whatever their logarithm rounds to.
    if (strongestPeak != weakFor_ || peakRangeDb != weakRange_) {
        weakFor_ = strongestPeak;
        weakRange_ = peakRangeDb;
        weakBelow_ = strongestPeak > 0.0f
                         ? static_cast<float>(strongestPeak * std::pow(10.0, -peakRangeDb / 10.0) * 0.999)
                         : 0.0f;
    }
    const float weakBelow = weakBelow_;
    // A harmonic's peak must stand highest within half the spacing of the harmonics.
    const double spacing = f0 * binsPerHz;
    const int radius = spacing >= 2.0 && spacing < binCount ? static_cast<int>(spacing * 0.5) : 1;
    if (power && facts_.size() < static_cast<size_t>(binCount))
        facts_.assign(static_cast<size_t>(binCount), BinFacts()); // a geometry set by hand
    // The bin nearest x is round(x): x rounds into the spectrum exactly when
    // -0.5 < x < binCount - 0.5, and to binCount or beyond from binCount - 0.5 on.
    const double top = binCount - 0.5;
    double sum = 0.0;
    for (int i = 1; i <= harmonics; ++i) {
        const double weight = 1.0 - (i - 1) * 0.08333333333333333;
        const double x = i * f0 * binsPerHz;
        double e = -120.0;
        if (power && x >= top)
            e = floorDb;
        // Negative or non-finite frequencies (a wild interpolation) have no bin either.
        if (power && x > -0.5 && x < top) {
            // round(x), halves away from zero, without a library call: x - trunc(x) is exact.
            int j = static_cast<int>(x);
            if (x - j >= 0.5)
                ++j;
            // Most harmonics of wrong candidates lie far below the strongest peak: a bin clearly
            // below the floor's power needs neither its logarithm nor the peak test.
            if (power[j] < weakBelow) {
                e = static_cast<float>(floorDb);
            } else {
                const double db = levelAt(j);
                const bool counts = db >= peakFloor && onPeakRemembered(j, radius);
                e = static_cast<float>(counts ? std::max(db, floorDb) : floorDb);
            }
        }
        sum += weight * (e + 120.0);
    }
    return sum;
}

// ---------------------------------------------------------------------------------------------
// IntelIPP_s

IntelIPP_s::IntelIPP_s() = default;
IntelIPP_s::~IntelIPP_s() = default;

double IntelIPP_s::decibelsToPower(double x) const
{
    return std::exp((x - dBOffset) / frequencyAnalyzerDetail::kTenOverLn10);
}

double IntelIPP_s::powerToDecibels(double x) const
{
    return std::log(std::max(x, frequencyAnalyzerDetail::kFloorPower)) * frequencyAnalyzerDetail::kTenOverLn10 +
           dBOffset;
}

double IntelIPP_s::powerToDisplay(double x) const
{
    return std::log(std::max(x, frequencyAnalyzerDetail::kFloorPower)) * displayScale + displayOffset;
}

// ---------------------------------------------------------------------------------------------
// FrequencyAnalyzer

FrequencyAnalyzer::FrequencyAnalyzer() = default;

FrequencyAnalyzer::~FrequencyAnalyzer()
{
    converter_.harmonicSpectrum.reset();
}

void FrequencyAnalyzer::analyze(const float* samples, float* out, SpectrogramColumnRequest& request)
{
    analyzeFrame(samples, out, request);
}

double FrequencyAnalyzer::setDisplayRange(double top, double range)
{
    const double d = range != 0.0 ? 1.0 / range : 0.0;
    converter_.displayScale = d * frequencyAnalyzerDetail::kTenOverLn10;
    converter_.displayOffset = (converter_.dBOffset - (top - range / 2.0)) * d + 0.5;
    return converter_.displayScale;
}

double FrequencyAnalyzer::modelDecibelOffset(int kind, int points, int frames)
{
    if (kind < 0 || kind > 10 || points <= 0 || frames <= 0)
        return 0.0;
    const double* c = frequencyAnalyzerDetail::kModel[kind];
    const double l = std::log(static_cast<double>(points));
    const double d = c[0] + c[1] * l + c[2] * l * l;
    const double e = c[3] + c[4] * l + c[5] * l * l;
    if (d == 0.0 || e == 0.0)
        return 0.0;
    return d + e * std::log(static_cast<double>(frames));
}

void FrequencyAnalyzer::init(double rate, int points, int framesPerBuffer, int windowKind, double dBOffset)
{
    const int requestedPoints = points;
    points = frequencyAnalyzerDetail::usableTransformLength(points);
    if (points != requestedPoints)
        logPrintf(LogWarning, "FrequencyAnalyzer: transform length %i is not usable, taking %i", requestedPoints,
                  points);
    if (framesPerBuffer < 1)
        framesPerBuffer = points; // no usable frame length in the settings: the whole transform

    sampleRate_ = rate;
    points_ = points;
    frameLength_ = std::min(points, framesPerBuffer);
    windowSizeCalculator_.reset();
    setSize(rate, points);
    windowKind_ = windowKind;

    window_.resize(static_cast<size_t>(frameLength_));
    windowFunction(windowKind, window_);
    input_.clear();
    input_.resize(static_cast<size_t>(points) + 2);

    converter_.fft.reset();
    converter_.spectrum.clear();
    converter_.harmonicSpectrum.reset();
    converter_.points = points;
    converter_.fft.reset(createFFT_s(points, 0, false));
    converter_.spectrum.resize(static_cast<size_t>(points) + 4);
    converter_.dBOffset = 0.0;
    converter_.harmonicSpectrum.setGeometry(points, rate, converter_.spectrum.data());
    padded_.reset();
    if (PaddedPowerSpectrum::suits(points, frameLength_)) {
        padded_ = std::make_unique<PaddedPowerSpectrum>();
        if (!padded_->init(points))
            padded_.reset();
    }

    double offset = dBOffset;
    if (offset == 0.0)
        offset = modelDecibelOffset(windowKind, points, framesPerBuffer);
    if (offset == 0.0)
        offset = measuredDecibelOffset();
    converter_.dBOffset = offset;
    converter_.harmonicSpectrum.setDecibelOffset(static_cast<float>(offset));

    logPrintf(LogDebug, "Initializing FrequencyAnalyzer to %.1f Hz, %i Points, %i Frames/Buffer", rate, points,
              framesPerBuffer);
}

// The peak of a unit cosine at the bin centre nearest 440 Hz, through this window and transform.
double FrequencyAnalyzer::measuredDecibelOffset()
{
    if (!converter_.fft || binCount < 1 || frameLength_ < 1)
        return 0.0;
    thread_local FloatVector testSignal;
    thread_local FloatVector magnitudes;
    testSignal.resize(static_cast<size_t>(frameLength_));
    magnitudes.resize(static_cast<size_t>(binCount));

    const double bin = std::min<double>(binCount - 1, std::round(std::max(binsPerHz * 440.0, 0.0)));
    const double f = binWidth * bin;
    float phase = 0.0f;
    frequencyAnalyzerDetail::logStatus(
        qdk::tone_32f(testSignal.data(), frameLength_, 1.0f, static_cast<float>(f / sampleRate_), &phase), "tone_32f");
    qdk::zero_32f(input_.data() + frameLength_, points_ - frameLength_ + 2);
    qdk::mul_32f(testSignal.data(), window_.data(), input_.data(), frameLength_);
    converter_.fft->forward(input_.data(), converter_.spectrum.data());
    qdk::magnitude_32fc(reinterpret_cast<const qdk::Complex32f*>(converter_.spectrum.data()), magnitudes.data(),
                        binCount);
    float m = 0.0f;
    qdk::max_32f(magnitudes.data(), binCount, &m);
    qdk::zero_32f(input_.data(), points_ + 2);
    if (!(m > 0.0f))
        return 0.0;
    return 20.0 * std::log(1.0 / m) / std::log(10.0);
}

void FrequencyAnalyzer::initFromOptions(double rate, const Options::AnalyzerData& options, bool highDefinition)
{
    init(rate, highDefinition ? options.numPointsPerHDTransform : options.numPointsPerTransform,
         options.transformSize(static_cast<int>(rate)), static_cast<int>(options.windowFunction2), 0.0);
    windowSizeCalculator_.copyFrom(options);
}

void FrequencyAnalyzer::windowFrame(const float* samples)
{
    qdk::mul_32f(window_.data(), samples, input_.data(), frameLength_);
}

// The transform into the spectrum buffer with the power of bins 0 .. n/2 - 1, floored at FLT_MIN
// so that its logarithm is finite, replacing its first values (one pass over the transform's
// output). The zero padding after the frame is written once, when the input is sized: nothing
// else writes there but zeros, and the forward real transform leaves its input as it is. (With
// the pitch chain's 8192 points on a 2048-frame frame, zeroing it every time cost a 24 kB store.)
void FrequencyAnalyzer::transformPower()
{
    float* spectrum = converter_.spectrum.data();
    if (padded_) {
        padded_->power(input_.data(), spectrum, FLT_MIN);
        return;
    }
    if (!converter_.fft)
        return;
    converter_.fft->forward(input_.data(), spectrum);
    qdk::powerSpectrFloor_32fc(reinterpret_cast<const qdk::Complex32f*>(spectrum), spectrum, binCount, FLT_MIN);
}

void FrequencyAnalyzer::spectrumDecibels(const float* samples, float* out)
{
    if (points_ <= 0)
        return;
    windowFrame(samples);
    transformPower();
    qdk::ln_32f(converter_.spectrum.data(), out, binCount);
    qdk::mulC_32f_I(frequencyAnalyzerDetail::kTenOverLn10f, out, binCount);
    qdk::addC_32f_I(static_cast<float>(converter_.dBOffset), out, binCount);
}

void FrequencyAnalyzer::powerSpectrum(const float* samples, float* out)
{
    if (points_ <= 0)
        return;
    windowFrame(samples);
    transformPower();
    qdk::copy_32f(converter_.spectrum.data(), out, binCount);
}

void FrequencyAnalyzer::analyzePower(const float* samples)
{
    if (points_ <= 0)
        return;
    windowFrame(samples);
    transformPower();
}

void FrequencyAnalyzer::toDecibels(float* values, int count, bool normalized)
{
    if (count < 1)
        return;
    qdk::threshold_LT_32f_I(values, count, FLT_MIN);
    qdk::ln_32f(values, values, count);
    if (normalized) {
        qdk::mulC_32f_I(static_cast<float>(converter_.displayScale), values, count);
        qdk::addC_32f_I(static_cast<float>(converter_.displayOffset), values, count);
    } else {
        qdk::mulC_32f_I(frequencyAnalyzerDetail::kTenOverLn10f, values, count);
        qdk::addC_32f_I(static_cast<float>(converter_.dBOffset), values, count);
    }
}

void FrequencyAnalyzer::toDecibels(double* values, int count)
{
    if (count < 1)
        return;
    qdk::threshold_LT_64f_I(values, count, frequencyAnalyzerDetail::kFloorPower);
    qdk::ln_64f(values, values, count);
    qdk::mulC_64f_I(frequencyAnalyzerDetail::kTenOverLn10, values, count);
    qdk::addC_64f_I(converter_.dBOffset, values, count);
}

HarmonicSpectrum* FrequencyAnalyzer::harmonicSpectrum()
{
    return &converter_.harmonicSpectrum;
}

void FrequencyAnalyzer::clear()
{
    if (!converter_.spectrum.empty())
        qdk::zero_32f(converter_.spectrum.data(), std::min<int>(points_, static_cast<int>(converter_.spectrum.size())));
    if (!input_.empty())
        qdk::zero_32f(input_.data(), static_cast<int>(input_.size()));
}

void FrequencyAnalyzer::analyzeFrame(const float* samples, float* out, SpectrogramColumnRequest& request)
{
    if (points_ <= 0)
        return;
    windowFrame(samples);

    const int zeroHead = request.zeroHead;
    const int zeroTail = request.zeroTail;
    if (zeroHead != 0 || zeroTail != 0) {
        if (zeroHead > 0)
            qdk::zero_32f(input_.data(), std::min(zeroHead, frameLength_));
        if (zeroTail >= 0 && zeroTail < frameLength_)
            qdk::zero_32f(input_.data() + zeroTail, frameLength_ - zeroTail);
    }

    transformPower();

    const BinToRowMap* map = request.map;
    if (!map)
        return;
    if (map->peakCount > 0 && request.peakFinder && request.peaks) {
        const double centre = request.start + (request.end - request.start) * 0.5;
        request.peakFinder->findPeaks(converter_.spectrum, static_cast<int>(std::lround(centre)), request.peaks);
    }
    const int n = map->mapToRows(converter_.spectrum.data(), out);
    if (n > 0) {
        qdk::threshold_LT_32f_I(out, n, FLT_MIN);
        qdk::ln_32f(out, out, n);
        qdk::mulC_32f_I(static_cast<float>(converter_.displayScale), out, n);
        qdk::addC_32f_I(static_cast<float>(converter_.displayOffset), out, n);
    }
    map->correctEdges(out);
}

void FrequencyAnalyzer::transform(const float* samples, float* out, bool magnitudes)
{
    if (points_ <= 0 || !converter_.fft)
        return;
    float* spectrum = converter_.spectrum.data();
    converter_.fft->forward(samples, spectrum);
    if (magnitudes)
        qdk::magnitude_32fc(reinterpret_cast<const qdk::Complex32f*>(spectrum), out, points_ / 2);
    else
        qdk::copy_32f(spectrum, out, points_);
}

int FrequencyAnalyzer::frameLength() const
{
    return frameLength_;
}

double FrequencyAnalyzer::sampleRate() const
{
    return sampleRate_;
}

double FrequencyAnalyzer::halfBinWidth() const
{
    return binWidth * 0.5;
}
