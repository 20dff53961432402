// Window kinds against their closed formulas, their symmetry, the Dolph-Chebyshev side lobes,
// and the window cache's reuse rules.
#include "engine/signal/dsp/FFT.h"
#include "engine/signal/dsp/WindowFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

namespace {

// Pre-fills the buffer with -3, a level none of these windows comes near, so a sample the cache
// left unwritten fails the comparisons. The caller gets its own vector, which later requests to
// the cache cannot change.
FloatVector cachedWindowOf(WindowCache &cache, int kind, int n)
{
    FloatVector w(static_cast<std::size_t>(n), -3.0f);
    cache.window(kind, w);
    return w;
}

// The closed formulas of kinds 0 .. 7, 9 and 10 in double precision (N = n, M = N - 1).
double closedFormula(int kind, int i, int n)
{
    // Needs n of at least 2, because m is a divisor. With kind 2, n = 3 and i = 1, m is 2 and x is
    // pi, which gives 0.5 + 0.5 = 1.
    const double m = n - 1;
    const double x = 2 * std::numbers::pi * i / m;
    // The signs alternate here, so the coefficients are passed as positive numbers; leaving a4 out
    // gives the four-term sum.
    auto cosineSum = [x](double a0, double a1, double a2, double a3, double a4 = 0) {
        return a0 - a1 * std::cos(x) + a2 * std::cos(2 * x) - a3 * std::cos(3 * x) + a4 * std::cos(4 * x);
    };
    switch (kind) {
    case 1: return 0.54 - 0.46 * std::cos(x);
    case 2: return 0.5 - 0.5 * std::cos(x);
    case 3: {
        // This coefficient depends on the length. For n = 5, m is 4 and a is -0.5, so the centre
        // is 0.25 + 0.5 + 0.25 = 1 and the ends are 0. For n = 3 the cosine is -1 and the divisor
        // becomes zero.
        const double a = -0.5 / (1 + std::cos(2 * std::numbers::pi / m));
        return (1 + a) / 2 - 0.5 * std::cos(x) - a / 2 * std::cos(2 * x);
    }
    case 4: return cosineSum(0.355768, 0.487396, 0.144232, 0.012604);
    case 5: return i <= m / 2 ? 2 * i / m : 2 - 2 * i / m;
    case 6: return cosineSum(0.3635819, 0.4891775, 0.1365995, 0.0106411);
    case 7: return cosineSum(0.35875, 0.48829, 0.14128, 0.01168);
    case 9: return cosineSum(0.21557894, 0.41663158, 0.27726316, 0.083578944, 0.006947368);
    case 10: return 0.5 * (1 - std::cos(x)) * std::exp(-2 * std::abs(i - m / 2) / (m / 2));
    // Kind 8 also ends up here and would read as all ones, so it must not be checked against this
    // function; its own test looks at the spectrum instead.
    default: return 1.0;
    }
}

// Highest side lobe relative to the main lobe in dB, from the window's spectrum zero-padded to
// 64 times its length.
double highestSideLobeDb(const FloatVector &w)
{
    const int n = static_cast<int>(w.size());
    // Zero-padding samples the same spectrum 64 times more finely, so a lobe's top is not missed
    // between two bins.
    const int padded = 64 * n;
    std::unique_ptr<ComplexFFT_d> fft(createComplexFFT_d(padded, 0, false));
    std::vector<std::complex<double>> in(padded), out(padded);
    for (int i = 0; i < n; ++i)
        in[i] = w[i];
    fft->forward(in.data(), out.data());
    // Real input has a magnitude spectrum that mirrors itself, so half of it holds every lobe.
    std::vector<double> mag(padded / 2);
    for (int k = 0; k < padded / 2; ++k)
        mag[k] = std::abs(out[k]);
    // Walks downhill from bin 1 until the magnitude stops falling. Starting the maximum search any
    // earlier would pick up the main lobe's flank instead of a side lobe.
    int edge = 1; // first minimum after the main lobe
    while (edge + 1 < padded / 2 && mag[edge + 1] < mag[edge])
        ++edge;
    const double side = *std::max_element(mag.begin() + edge, mag.end());
    // Being a ratio to bin 0, the result does not depend on how the transform scales its output. A
    // ratio of about 5.6e-6 gives -105 dB.
    return 20 * std::log10(side / mag[0]);
}

} // namespace

TEST(WindowFunctions, EveryKindMatchesItsFormulaAndIsSymmetric)
{
    WindowCache cache;
    for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10}) {
        for (int n : {4, 7, 64, 255, 1024, 4096}) {
            SCOPED_TRACE(testing::Message() << "kind=" << kind << " n=" << n);
            const FloatVector w = cachedWindowOf(cache, kind, n);
            for (int i = 0; i < n; ++i) {
                ASSERT_NEAR(w[i], closedFormula(kind, i, n), 3e-6) << i;
                // Exact equality on purpose: mirrored samples must be the same float, whereas the
                // formula is met only within rounding.
                ASSERT_EQ(w[i], w[n - 1 - i]) << i;
            }
        }
    }
}

TEST(WindowFunctions, ShortLengthsAndUnknownKinds)
{
    WindowCache cache;
    EXPECT_EQ(cachedWindowOf(cache, 2, 3), FloatVector({0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(cachedWindowOf(cache, 5, 3), FloatVector({0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(cachedWindowOf(cache, 3, 3), FloatVector({1.0f, 1.0f, 1.0f})); // optimal Blackman needs 4
    // At two samples the formula of kind 1 would give 0.08 twice; the expected result is a window
    // of ones instead.
    EXPECT_EQ(cachedWindowOf(cache, 1, 2), FloatVector({1.0f, 1.0f}));
    for (int kind : {11, -1, 100})
        EXPECT_EQ(cachedWindowOf(cache, kind, 6), FloatVector(6, 1.0f)) << kind;
}

TEST(WindowFunctions, HannPoissonOfOddLengthPeaksAtOneInTheCentre)
{
    WindowCache cache;
    const FloatVector w = cachedWindowOf(cache, 10, 101);
    // With 101 samples, index 50 lies exactly at m / 2, where the cosine part and the exponential
    // are both 1.
    EXPECT_EQ(w[50], 1.0f);
    EXPECT_NEAR(w[0], 0.0f, 1e-12f);
    EXPECT_NEAR(w[100], 0.0f, 1e-12f);
    EXPECT_EQ(*std::max_element(w.begin(), w.end()), 1.0f);
}

TEST(WindowFunctions, DolphChebyshevHasItsPeakAtOneAndSideLobesAt105Db)
{
    WindowCache cache;
    for (int n : {64, 255, 256, 1024}) {
        SCOPED_TRACE(n);
        const FloatVector w = cachedWindowOf(cache, 8, n);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(w[i], w[n - 1 - i]) << i;
        const float peak = *std::max_element(w.begin(), w.end());
        EXPECT_EQ(peak, 1.0f);
        if (n % 2 == 0) {
            // An even length has no middle sample, so the two around the centre share the peak: 31
            // and 32 for n = 64.
            EXPECT_EQ(w[n / 2 - 1], 1.0f);
            EXPECT_EQ(w[n / 2], 1.0f);
        } else {
            EXPECT_EQ(w[n / 2], 1.0f);
        }
        // Equiripple: the highest side lobe lies at the attenuation.
        EXPECT_NEAR(highestSideLobeDb(w), -105.0, 1.0);
    }
}

TEST(WindowCacheReuse, SameKeyIsServedFromTheCacheAndANewKeyIsComputed)
{
    WindowCache cache;
    const FloatVector first = cachedWindowOf(cache, 6, 512);
    EXPECT_EQ(cache.computations(), 1);
    EXPECT_EQ(cachedWindowOf(cache, 6, 512), first);
    EXPECT_EQ(cache.computations(), 1);
    cachedWindowOf(cache, 6, 1024);
    EXPECT_EQ(cache.computations(), 2);
    // The request for 1024 did not displace 512: windows of one kind are kept side by side by
    // length.
    EXPECT_EQ(cachedWindowOf(cache, 6, 512), first);
    EXPECT_EQ(cache.computations(), 2);

    // Two general kinds share one cache: alternating them recomputes every time.
    for (int round = 0; round < 3; ++round) {
        cachedWindowOf(cache, 2, 256);
        cachedWindowOf(cache, 4, 256);
    }
    // Two computations from kind 6, then three rounds of two.
    EXPECT_EQ(cache.computations(), 2 + 6);

    // The pitch kind has its own cache and leaves the general kind's windows alone.
    const std::int64_t before = cache.computations();
    const FloatVector dolph = cachedWindowOf(cache, 8, 256);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(cachedWindowOf(cache, 8, 256), dolph);
        cachedWindowOf(cache, 4, 256);
    }
    // Only the first request for kind 8 adds to the count. Kind 4 at 256 was the last window
    // computed in the alternation above, so it is still held.
    EXPECT_EQ(cache.computations(), before + 1);
}

TEST(WindowCacheReuse, LeastRecentlyUsedLengthIsEvictedFirst)
{
    // The limits show in the counts below: two lengths for kind 8 and three for kind 1.
    WindowCache cache(8, 2, 3);
    for (int n : {100, 200, 300})
        cachedWindowOf(cache, 1, n);
    cachedWindowOf(cache, 1, 100); // 100 becomes the most recent; 200 is now the least recent
    EXPECT_EQ(cache.computations(), 3);
    cachedWindowOf(cache, 1, 400); // evicts 200
    cachedWindowOf(cache, 1, 100);
    cachedWindowOf(cache, 1, 300);
    EXPECT_EQ(cache.computations(), 4);
    cachedWindowOf(cache, 1, 200);
    EXPECT_EQ(cache.computations(), 5);

    // Pitch windows keep their own two lengths.
    cachedWindowOf(cache, 8, 64);
    cachedWindowOf(cache, 8, 128);
    // A hit that also refreshes 64, which leaves 128 as the older of the two.
    cachedWindowOf(cache, 8, 64);
    EXPECT_EQ(cache.computations(), 7);
    cachedWindowOf(cache, 8, 256); // evicts 128
    cachedWindowOf(cache, 8, 64);
    EXPECT_EQ(cache.computations(), 8);
    cachedWindowOf(cache, 8, 128);
    EXPECT_EQ(cache.computations(), 9);
}

TEST(WindowCacheReuse, ThreadsRequestingWindowsAtOnceGetTheSameWindows)
{
    // The expected windows come from a separate cache filled by one thread, so an error caused by
    // concurrency cannot reach both sides of the comparison.
    WindowCache reference;
    const int kinds[] = {8, 2, 6, 8};
    const int lengths[] = {256, 1024, 2048, 4096};
    std::vector<FloatVector> expected;
    for (int k = 0; k < 4; ++k)
        expected.push_back(cachedWindowOf(reference, kinds[k], lengths[k]));

    WindowCache shared;
    // One int per thread: each thread writes only its own element and the main thread reads them
    // after the joins, so the counters need no lock.
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                // The offset makes neighbouring threads ask for different windows while threads
                // four apart, such as 0 and 4, ask for the same one.
                const int k = (t + round) % 4;
                if (cachedWindowOf(shared, kinds[k], lengths[k]) != expected[static_cast<std::size_t>(k)])
                    ++mismatches[static_cast<std::size_t>(t)];
            }
        });
    for (auto &th : threads)
        th.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(mismatches[t], 0) << t;
}

TEST(WindowCacheReuse, FreeFunctionServesFromTheProcessCache)
{
    FloatVector a(300), b(300);
    windowFunction(2, a);
    // Other tests in the process may have used this cache already, so the count is compared with
    // itself and not with a fixed number.
    const std::int64_t count = WindowCache::instance().computations();
    windowFunction(2, b);
    EXPECT_EQ(a, b);
    EXPECT_EQ(WindowCache::instance().computations(), count);
    EXPECT_NEAR(a[150], closedFormula(2, 150, 300), 1e-6);
}
