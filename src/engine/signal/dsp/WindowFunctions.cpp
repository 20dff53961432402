/*
 * Serves symmetric window curves from a cache, so repeated requests for a length need no new
 * computation while it stays cached. windowFunction passes a request to the shared WindowCache,
 * which picks one of two LengthCache sets, computes the curve on a miss and copies it to the
 * caller. The pitch kind has a set of its own; the other kinds share one that holds a single kind
 * at a time. One mutex covers both sets, the scratch pools and the FFT object, so compute and its
 * helpers rely on window holding it.
 */
#include "engine/signal/dsp/WindowFunctions.h"

#include "engine/signal/dsp/FFT.h"
#include "kit/KitArith.h"
#include "kit/KitMath.h"
#include "kit/KitStats.h"
#include "kit/KitWindows.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <numbers>

void windowFunction(int kind, FloatVector &values)
{
    WindowCache::instance().window(kind, values);
}

// ---------------------------------------------------------------------------------------------

LengthCache::LengthCache(int capacity)
    : windowSlots(static_cast<std::size_t>(std::max(capacity, 1))), order(static_cast<std::size_t>(std::max(capacity, 1))),
      capacity(std::max(capacity, 1))
{
}

// The first count entries of order run from least to most recently used, and the answered entry
// becomes the last of them. After a miss the vector still has its earlier size and contents, so
// the caller must resize and fill it.
FloatVector &LengthCache::acquire(int length, bool &found)
{
    for (int i = 0; i < count; ++i) {
        if (order[static_cast<std::size_t>(i)].first != length)
            continue;
        const auto hit = order[static_cast<std::size_t>(i)];
        // With lengths 256, 512, 1024 a hit on 256 leaves 512, 1024, 256. std::copy permits this
        // overlap because the destination starts before the source.
        std::copy(order.begin() + i + 1, order.begin() + count, order.begin() + i);
        order[static_cast<std::size_t>(count - 1)] = hit;
        found = true;
        return windowSlots[static_cast<std::size_t>(hit.second)];
    }
    found = false;
    if (count < capacity) {
        order[static_cast<std::size_t>(count)] = {length, count};
        return windowSlots[static_cast<std::size_t>(count++)];
    }
    const std::int32_t slot = order.front().second;
    std::copy(order.begin() + 1, order.begin() + count, order.begin());
    order[static_cast<std::size_t>(count - 1)] = {length, slot};
    return windowSlots[static_cast<std::size_t>(slot)];
}

// Overwrites the key with -1 and leaves the entry in place. Removing it would lower count, and the
// next miss would then take slot number count, which may still belong to another length.
void LengthCache::invalidate(int length)
{
    for (int i = 0; i < count; ++i)
        if (order[static_cast<std::size_t>(i)].first == length)
            order[static_cast<std::size_t>(i)].first = -1;
}

// ---------------------------------------------------------------------------------------------

template <class T>
AlignedVector<T> &WindowCache::ScratchPool<T>::take(std::size_t length)
{
    if (cursor == items.size())
        items.emplace_back();
    // The vector may be longer than requested and hold leftovers of earlier computations, so users
    // must write before they read. They keep data() and not the reference, because a later
    // emplace_back can relocate the vector objects.
    AlignedVector<T> &v = items[cursor++];
    if (v.size() < length)
        v.resize(length);
    return v;
}

WindowCache::WindowCache(int pitchKind, int pitchCapacity, int generalCapacity)
    : pitchKind(pitchKind), pitchWindows(pitchCapacity), generalWindows(generalCapacity)
{
}

// Defined here because the header merely declares ComplexFFT_d, and unique_ptr needs the complete
// type to delete it.
WindowCache::~WindowCache() = default;

WindowCache &WindowCache::instance()
{
    static WindowCache cache;
    return cache;
}

std::int64_t WindowCache::computations() const
{
    QMutexLocker lock(&mutex);
    return computeCount;
}

void WindowCache::window(int kind, FloatVector &values)
{
    const int length = static_cast<int>(values.size());
    if (length == 0)
        return;
    QMutexLocker lock(&mutex);
    LengthCache *cache = &pitchWindows;
    // The general set is keyed by length alone, so it must be emptied when the kind changes;
    // otherwise a Hann window could answer a Blackman request. In the default cache the requests
    // 2, 8, 2 keep the Hann windows, while 2, 3, 2 compute them again.
    if (kind != pitchKind) {
        if (kind != currentKind) {
            generalWindows.clear();
            currentKind = kind;
        }
        cache = &generalWindows;
    }
    bool found = false;
    FloatVector &slot = cache->acquire(length, found);
    if (!found) {
        try {
            slot.resize(static_cast<std::size_t>(length));
            std::fill(slot.begin(), slot.end(), 1.0f);
            compute(kind, slot);
        } catch (...) {
            // A slot that was not filled must not answer the next request for this length.
            cache->invalidate(length);
            throw;
        }
    }
    // Still under the mutex: another thread's request could otherwise refill this slot during the
    // copy.
    qdk::copy_32f(slot.data(), values.data(), length);
}

void WindowCache::compute(int kind, FloatVector &values)
{
    floatScratch.cursor = doubleScratch.cursor = complexScratch.cursor = 0;
    ++computeCount;
    // The in-place kit functions below multiply the window into the data, so the values must start
    // at 1.
    std::fill(values.begin(), values.end(), 1.0f);
    const int n = static_cast<int>(values.size());
    if (kind < 1 || kind > 10 || n < 2)
        return;
    // Too short lengths leave the values at 1 (the kit answers StsSizeErr without writing).
    switch (kind) {
    case 1: qdk::winHamming_32f_I(values.data(), n); break;
    case 2: qdk::winHann_32f_I(values.data(), n); break;
    case 3: qdk::winBlackmanOpt_32f_I(values.data(), n); break;
    case 5: qdk::winBartlett_32f_I(values.data(), n); break;
    case 4: computeCosineSum(values, 0.355768, 0.487396, 0.144232, 0.012604); break;
    case 6: computeCosineSum(values, 0.3635819, 0.4891775, 0.1365995, 0.0106411); break;
    case 7: computeCosineSum(values, 0.35875, 0.48829, 0.14128, 0.01168); break;
    case 8: computeDolphChebyshev(values, 105.0); break;
    case 9: computeFlatTop(values); break;
    case 10: computeHannPoisson(values); break;
    default: break;
    }
}

namespace {

// w[N - 1 - j] = w[j] for the first half, so every window is exactly symmetric.
void mirrorWindowHalf(FloatVector &values)
{
    const std::size_t n = values.size();
    for (std::size_t j = 0; j < n / 2; ++j)
        values[n - 1 - j] = values[j];
}

// 2 pi / M in single precision, the step of the cosine arguments.
float windowStepOf(int n)
{
    return static_cast<float>(2.0 * std::numbers::pi / (n - 1));
}

} // namespace

// Evaluates a0 - a1 cos x + a2 cos 2x - a3 cos 3x over the first half and mirrors it. At the edge
// the cosines are 1, so kind 4 gives 0.355768 - 0.487396 + 0.144232 - 0.012604 = 0.
void WindowCache::computeCosineSum(FloatVector &values, double a0, double a1, double a2, double a3)
{
    const int n = static_cast<int>(values.size());
    const float step = windowStepOf(n);
    if (n % 2 == 0 && n >= 4) {
        // Half the window with vector operations and one cosine per sample:
        // cos 2x = 2c^2 - 1, cos 3x = (4c^2 - 3) c.
        const int half = n / 2;
        float *x = floatScratch.take(static_cast<std::size_t>(half)).data();
        float *c = floatScratch.take(static_cast<std::size_t>(half)).data();
        float *c2 = floatScratch.take(static_cast<std::size_t>(half)).data();
        float *w = values.data();
        qdk::vectorSlope_32f(x, half, 0.0, 1.0);
        qdk::mulC_32f_I(step, x, half);
        qdk::cos_32f(x, c, half);
        qdk::sqr_32f(c, c2, half); // c^2
        const float f0 = static_cast<float>(a0), f1 = static_cast<float>(a1), f2 = static_cast<float>(a2),
                    f3 = static_cast<float>(a3);
        for (int j = 0; j < half; ++j) {
            const float cos2 = 2.0f * c2[j] - 1.0f;
            float v = f0 - f1 * c[j] + f2 * cos2;
            if (a3 != 0.0)
                v -= f3 * ((4.0f * c2[j] - 3.0f) * c[j]);
            w[j] = v;
        }
    } else {
        // Direct: single-precision cosines combined in double precision.
        for (int j = 0; j < (n + 1) / 2; ++j) {
            // For n = 5 the loop covers j = 0, 1, 2; mirroring copies 0 and 1 to 4 and 3 and
            // leaves the centre alone.
            const float x = static_cast<float>(j) * step;
            const double v = a0 - a1 * std::cos(x) + a2 * std::cos(2.0f * x) - a3 * std::cos(3.0f * x);
            values[static_cast<std::size_t>(j)] = static_cast<float>(v);
        }
    }
    mirrorWindowHalf(values);
}

void WindowCache::computeFlatTop(FloatVector &values)
{
    const int n = static_cast<int>(values.size());
    const float step = windowStepOf(n);
    for (int j = 0; j < (n + 1) / 2; ++j) {
        const float x = static_cast<float>(j) * step;
        // At the centre of an odd length all terms add up to about 1, while the edge comes to
        // about -0.00042, so this window has negative values.
        values[static_cast<std::size_t>(j)] = 0.21557894f - 0.41663158f * std::cos(x) + 0.27726316f * std::cos(2.0f * x) -
                                              0.083578944f * std::cos(3.0f * x) + 0.006947368f * std::cos(4.0f * x);
    }
    mirrorWindowHalf(values);
}

void WindowCache::computeHannPoisson(FloatVector &values)
{
    const int n = static_cast<int>(values.size());
    const int count = (n + 1) / 2; // the centre sample of an odd length included
    const float step = windowStepOf(n);
    const double halfM = (n - 1) / 2.0;
    float *t = floatScratch.take(static_cast<std::size_t>(count)).data();
    float *p = floatScratch.take(static_cast<std::size_t>(count)).data();
    qdk::vectorSlope_32f(t, count, 0.0, 1.0);
    qdk::mulC_32f_I(step, t, count);
    qdk::cos_32f(t, t, count);
    // The exponent runs from -2 at the edge to 0 at the centre. For n = 5, halfM is 2, so j = 1
    // gives exp(-1) = 0.368 times the Hann value 0.5, about 0.184.
    for (int j = 0; j < count; ++j)
        p[j] = static_cast<float>(-2.0 * std::fabs(j - halfM) / halfM);
    qdk::exp_32f(p, p, count);
    float *w = values.data();
    for (int j = 0; j < count; ++j)
        w[j] = 0.5f * (1.0f - t[j]) * p[j];
    mirrorWindowHalf(values);
}

void WindowCache::computeDolphChebyshev(FloatVector &values, double attenuationDb)
{
    const int n = static_cast<int>(values.size());
    const double order = n - 1;
    const double r = std::pow(10.0, attenuationDb / 20.0);
    // Makes T_(N-1)(beta) equal r, so the main lobe reaches r while the side lobes, where |x| <=
    // 1, stay within 1. For 105 dB, r is 10^5.25, about 177828.
    const double beta = std::cosh(std::acosh(r) / order);
    const bool even = n % 2 == 0;
    const std::size_t un = static_cast<std::size_t>(n);

    // theta_k = pi k / N; x_k = beta cos theta_k
    double *theta = doubleScratch.take(un).data();
    double *cosTheta = doubleScratch.take(un).data();
    qdk::vectorSlope_64f(theta, n, 0.0, std::numbers::pi / n);
    qdk::cos_64f(theta, cosTheta, n);

    // W_k = T_(N-1)(x_k), the Chebyshev polynomial of degree N - 1.
    std::complex<double> *p = complexScratch.take(un).data();
    std::complex<double> *spectrum = complexScratch.take(un).data();
    // For even N the degree N - 1 is odd, and so is the polynomial, hence the sign flip for
    // negative x. Outside [-1, 1] acos is undefined, so the cosh form takes over.
    const double outerSign = even ? -1.0 : 1.0;
    for (int k = 0; k < n; ++k) {
        const double x = beta * cosTheta[k];
        double w;
        if (x > 1.0)
            w = std::cosh(order * std::acosh(x));
        else if (x < -1.0)
            w = outerSign * std::cosh(order * std::acosh(-x));
        else
            w = std::cos(order * std::acos(x));
        p[k] = std::complex<double>(w, 0.0);
    }
    if (even) {
        // Half-sample shift so that the window comes out symmetric about N/2 - 1/2.
        double *sinTheta = doubleScratch.take(un).data();
        qdk::sin_64f(theta, sinTheta, n);
        for (int k = 0; k < n; ++k)
            p[k] = std::complex<double>(p[k].real() * cosTheta[k], p[k].real() * sinTheta[k]);
    }

    if (!complexFft || complexFftLength != n) {
        if (!complexFft)
            complexFft.reset(createComplexFFT_d(n, 0, false));
        else
            complexFft->init(n, false);
        complexFftLength = n;
    }
    complexFft->forward(p, spectrum);

    double *w = doubleScratch.take(un).data();
    if (even) {
        // The shift puts the centre between outputs 0 and 1, so n = 4 reads outputs 2, 1, 1, 2.
        // Without it, n = 5 reads 2, 1, 0, 1, 2.
        const int half = n / 2;
        for (int j = 0; j < half; ++j)
            w[j] = spectrum[half - j].real();
        for (int m = 0; m < half; ++m)
            w[half + m] = spectrum[1 + m].real();
    } else {
        const int half = (n - 1) / 2;
        for (int j = 0; j < half; ++j)
            w[j] = spectrum[half - j].real();
        for (int m = 0; m <= half; ++m)
            w[half + m] = spectrum[m].real();
    }
    double peak = 0.0;
    // Dividing by the largest sample also removes whatever scale r and the transform brought in.
    qdk::max_64f(w, n, &peak);
    for (int j = 0; j < n; ++j)
        values[static_cast<std::size_t>(j)] = static_cast<float>(w[j] / peak);
}
