// Vector operations of the kit and the two implementations of the vector-operations layer.
#include "kit/AlignedAllocator.h"
#include "kit/KitArith.h"
#include "kit/KitComplex.h"
#include "kit/KitCore.h"
#include "kit/KitMath.h"
#include "kit/KitMemory.h"
#include "kit/KitStats.h"
#include "kit/KitWindows.h"
#include "kit/VecOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>

namespace {

// The generator is reseeded from the argument on each call, so equal arguments give equal data and
// a failing case can be repeated. Values are drawn in double and then cast, so the float and
// double versions start from the same sequence.
template <class T>
AlignedVector<T> uniformValues(int n, double lo, double hi, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(lo, hi);
    AlignedVector<T> v(static_cast<std::size_t>(n));
    for (auto &x : v)
        x = static_cast<T>(d(gen));
    return v;
}

} // namespace

TEST(KitMemory, AllocationsAre64ByteAlignedAndAllocatorReportsOverflow)
{
    for (int len : {1, 3, 63, 64, 1000, 1 << 20}) {
        float *f = qdk::malloc_32f(len);
        double *d = qdk::malloc_64f(len);
        std::uint8_t *b = qdk::malloc_8u(len);
        ASSERT_TRUE(f && d && b);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(f) % 64, 0u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(d) % 64, 0u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 64, 0u);
        qdk::free(f);
        qdk::free(d);
        qdk::free(b);
    }
    // A zero or negative length must give a null pointer, not a small block, so callers can use
    // the null test for bad lengths too.
    EXPECT_EQ(qdk::malloc_32f(0), nullptr);
    EXPECT_EQ(qdk::malloc_8u(-5), nullptr);

    // Grown aligned vectors start at zero.
    FloatVector v(3, 5.0f);
    // The resize goes far beyond the three constructed elements, so the alignment is checked again
    // on the grown storage.
    v.resize(1000);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(v.data()) % 64, 0u);
    // Starts at 3 because elements 0 to 2 still hold the 5.0 they were built with.
    for (std::size_t i = 3; i < v.size(); ++i)
        ASSERT_EQ(v[i], 0.0f);

    aligned_allocator<double> alloc;
    try {
        // One more than max_size() is the smallest count that must be refused. It has to raise
        // std::length_error: a std::bad_alloc would not match the handler below and would fail the
        // test.
        alloc.allocate(alloc.max_size() + 1);
        FAIL() << "no exception";
    } catch (const std::length_error &e) {
        EXPECT_STREQ(e.what(), "aligned_allocator<T>::allocate() - Integer overflow.");
    }
}

TEST(KitStatus, ArgumentErrorsAndDomainWarnings)
{
    float x[4] = {1, 2, 3, 4};
    float y[4] = {};
    // Argument errors come first: a null source, a zero or negative length, and a constant divisor
    // of zero. The constant divisor is an error, while a zero inside a divisor array, further
    // down, is a warning.
    EXPECT_EQ(qdk::add_32f(x, nullptr, y, 4), qdk::StsNullPtrErr);
    EXPECT_EQ(qdk::add_32f(x, x, y, 0), qdk::StsSizeErr);
    EXPECT_EQ(qdk::divC_32f_I(0.0f, y, 4), qdk::StsDivByZeroErr);
    EXPECT_EQ(qdk::max_32f(x, -1, y), qdk::StsSizeErr);

    const float withZero[3] = {0.0f, 2.0f, 1.0f};
    // The first array is the divisor: y[0] = x[0] / withZero[0] = 1 / 0, which is infinite. With
    // the operands the other way round it would be 0 / 1 = 0 and the isinf check would fail.
    EXPECT_EQ(qdk::div_32f(withZero, x, y, 3), qdk::StsDivByZero);
    EXPECT_TRUE(std::isinf(y[0]));
    // A zero argument warns but still stores a result, so y[0] is checked as well as the status.
    EXPECT_EQ(qdk::ln_32f(withZero, y, 3), qdk::StsLnZeroArg);
    EXPECT_EQ(y[0], -std::numeric_limits<float>::infinity());
    const float negative[2] = {-1.0f, 1.0f};
    EXPECT_EQ(qdk::ln_32f(negative, y, 2), qdk::StsLnNegArg);
    EXPECT_EQ(qdk::sqrt_32f(negative, y, 2), qdk::StsSqrtNegArg);
    // One array serves both domain tests: 1.5 lies outside acos's range of -1 to 1, and 0.5 lies
    // below acosh's lower limit of 1.
    const double outside[2] = {0.5, 1.5};
    double dy[2];
    EXPECT_EQ(qdk::acos_64f(outside, dy, 2), qdk::StsDomain);
    EXPECT_EQ(qdk::acosh_64f(outside, dy, 2), qdk::StsDomain);
    // The domain warning must be a positive code, so a caller that tests for a negative status
    // does not take it for a failure.
    EXPECT_GT(qdk::StsDomain, 0);
    EXPECT_STREQ(qdk::statusText(qdk::StsSizeErr), "StsSizeErr");
}

TEST(KitWindows, RoutinesMatchTheirFormulasAndNeedTheirMinimumLength)
{
    const double pi = std::numbers::pi;
    struct Case
    {
        const char *name;
        qdk::Status (*fn)(float *, int);
        int minLength;
        double (*w)(int n, int len);
    };
    const Case cases[] = {
        {"Hamming", qdk::winHamming_32f_I, 3, [](int n, int len) { return 0.54 - 0.46 * std::cos(2 * std::numbers::pi * n / (len - 1)); }},
        {"Hann", qdk::winHann_32f_I, 3, [](int n, int len) { return 0.5 - 0.5 * std::cos(2 * std::numbers::pi * n / (len - 1)); }},
        {"Bartlett", qdk::winBartlett_32f_I, 3,
         [](int n, int len) {
             // The two branches mirror each other about m / 2. For len = 8, m = 7: n = 3 gives 6/7
             // from the rising side and n = 4 gives 2 - 8/7 = 6/7 from the falling side.
             const double m = len - 1;
             return n <= m / 2 ? 2.0 * n / m : 2.0 - 2.0 * n / m;
         }},
        {"BlackmanOpt", qdk::winBlackmanOpt_32f_I, 4,
         [](int n, int len) {
             const double x = 2 * std::numbers::pi * n / (len - 1);
             // This choice of a makes the second and the last but one points zero, as well as the
             // end points. For len = 3 the cosine is cos(pi) = -1 and the divisor becomes 0, which
             // is why this window needs at least 4 points while the others need 3.
             const double a = -0.5 / (1 + std::cos(2 * std::numbers::pi / (len - 1)));
             return (1 + a) / 2 - 0.5 * std::cos(x) - a / 2 * std::cos(2 * x);
         }},
    };
    (void)pi;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the shortest accepted length, then an even and an odd length at a small and a
        // large size; an odd length has a single middle point, an even one has none.
        for (int len : {c.minLength, 8, 9, 1024, 1025}) {
            // Filling with 2 rather than 1 tells multiplying from overwriting: a routine that
            // merely stored the window would give half the expected values.
            std::vector<float> v(static_cast<std::size_t>(len), 2.0f); // multiplies in place
            ASSERT_EQ(c.fn(v.data(), len), qdk::StsNoErr);
            for (int n = 0; n < len; ++n) {
                EXPECT_NEAR(v[n], 2.0 * c.w(n, len), 2e-6) << "len=" << len << " n=" << n;
                // Symmetry is required to the bit, which is stricter than the tolerance above.
                // Evaluating the cosine separately for n and len - 1 - n could round differently
                // and break it.
                EXPECT_EQ(v[n], v[len - 1 - n]) << "len=" << len << " n=" << n;
            }
        }
        // One point below the minimum must be refused before anything is written, so the ones have
        // to survive the call.
        std::vector<float> shortOne(static_cast<std::size_t>(c.minLength - 1), 1.0f);
        EXPECT_EQ(c.fn(shortOne.data(), c.minLength - 1), qdk::StsSizeErr);
        for (float f : shortOne)
            EXPECT_EQ(f, 1.0f);
    }
}

TEST(KitStats, ReductionsMatchDoublePrecisionReferences)
{
    // Lengths 7, 8 and 9 lie on either side of a multiple of eight, and 4097 leaves one element
    // over after a long even run, so leftover elements are covered.
    for (int n : {1, 7, 8, 9, 1000, 4097}) {
        SCOPED_TRACE(n);
        const AlignedVector<float> a = uniformValues<float>(n, -1, 1, 1 + n);
        const AlignedVector<float> b = uniformValues<float>(n, -1, 1, 2 + n);
        double sum = 0, dot = 0;
        int minAt = 0, maxAt = 0;
        for (int i = 0; i < n; ++i) {
            sum += a[i];
            dot += double(a[i]) * b[i];
            // The strict comparison keeps the earliest index when values tie, the same rule the
            // kit's index functions are held to below.
            if (a[i] < a[minAt])
                minAt = i;
            if (a[i] > a[maxAt])
                maxAt = i;
        }
        float s = 0, sf = 0, d = 0, mn = 0, mx = 0;
        // -1 is not a valid index, so an output that was never written cannot pass for a result.
        int mi = -1, xi = -1;
        qdk::sum_32f(a.data(), n, &s, qdk::AlgHintAccurate);
        qdk::sum_32f(a.data(), n, &sf, qdk::AlgHintFast);
        qdk::dotProd_32f(a.data(), b.data(), n, &d);
        EXPECT_NEAR(s, sum, 1e-6 * (1 + std::abs(sum)));
        // The fast sum may drift in proportion to the length: at n = 1000 it is allowed 0.01,
        // while the accurate sum is held to 1e-6 * (1 + |sum|).
        EXPECT_NEAR(sf, sum, 1e-5 * n);
        EXPECT_NEAR(d, dot, 1e-6 * (1 + std::abs(dot)));
        qdk::minMaxIndx_32f(a.data(), n, &mn, &mi, &mx, &xi);
        EXPECT_EQ(mi, minAt);
        EXPECT_EQ(xi, maxAt);
        EXPECT_EQ(mn, a[minAt]);
        EXPECT_EQ(mx, a[maxAt]);
    }
    // First occurrence of a repeated extreme.
    const double rep[6] = {1, 5, 0, 5, 0, 2};
    // The maximum 5 stands at 1 and 3 and the minimum 0 at 2 and 4, so the expected answers are 1
    // and 2.
    double m = 0;
    int at = -1;
    qdk::maxIndx_64f(rep, 6, &m, &at);
    EXPECT_EQ(at, 1);
    qdk::minIndx_64f(rep, 6, &m, &at);
    EXPECT_EQ(at, 2);

    const double samples[5] = {2, 4, 4, 5, 7};
    double mean = 0, sd = 0;
    // The squared deviations from 4.4 are 5.76, 0.16, 0.16, 0.36 and 6.76, which add up to 13.2.
    qdk::meanStdDev_64f(samples, 5, &mean, &sd);
    EXPECT_DOUBLE_EQ(mean, 4.4);
    EXPECT_NEAR(sd, std::sqrt(13.2 / 4), 1e-14); // divided by n - 1
}

// Every operation of the layer: the portable loops and the kit must agree on the same inputs.
template <class T>
class VecOpsAgreement : public ::testing::Test
{
};
using VecOpsTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(VecOpsAgreement, VecOpsTypes);

TYPED_TEST(VecOpsAgreement, BaseAndKitImplementationsAgree)
{
    using T = TypeParam;
    // 1003 is 125 * 8 + 3, so a loop working in blocks of 4, 8 or 16 has a remainder to handle.
    const int n = 1003;
    const double tol = std::is_same_v<T, float> ? 2e-6 : 1e-14;
    // The ranges keep the inputs inside each function's domain: a within -1 to 1 for acos, pos
    // away from zero for ln, and big above 1 for acosh.
    const AlignedVector<T> a = uniformValues<T>(n, -1, 1, 5), b = uniformValues<T>(n, -1, 1, 6),
                           pos = uniformValues<T>(n, 0.01, 10, 7), big = uniformValues<T>(n, 1.01, 10, 8);

    auto expectClose = [&](const char *what, const AlignedVector<T> &x, const AlignedVector<T> &y) {
        ASSERT_EQ(x.size(), y.size()) << what;
        // The tolerance is absolute near zero and relative for large values: in float, a result of
        // 100 may differ by 2e-6 * 101, about 2e-4.
        for (std::size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(x[i], y[i], tol * (1 + std::abs(double(x[i])))) << what << " i=" << i;
    };
    // Applies op to copies of the inputs with each implementation and compares the outputs.
    auto both = [&](const char *what, const AlignedVector<T> &input, auto op) {
        // Each implementation gets its own copies of the input and of b, because many operations
        // work in place. Both arrays are compared afterwards, so a result written to bb is
        // checked, and so is an operand that should have stayed as it was.
        AlignedVector<T> x = input, y = input, bx = b, by = b;
        op(VecOps_Base{}, x, bx);
        op(VecOps_Ipp{}, y, by);
        expectClose(what, x, y);
        expectClose(what, bx, by);
    };
    both("add", a, [&](auto ops, auto &x, auto &bb) { ops.add(x.data(), bb.data(), n); });
    both("addC", a, [&](auto ops, auto &x, auto &) { ops.add(x.data(), T(0.7), n); });
    both("addC into", a, [&](auto ops, auto &x, auto &bb) { ops.add(x.data(), T(0.5), bb.data(), n); });
    both("addProduct", a, [&](auto ops, auto &x, auto &bb) { ops.addProduct(a.data(), b.data(), x.data(), n); (void)bb; });
    both("multiply", a, [&](auto ops, auto &x, auto &bb) { ops.multiply(x.data(), bb.data(), n); });
    both("multiply into", a, [&](auto ops, auto &x, auto &bb) { ops.multiply(a.data(), bb.data(), x.data(), n); });
    both("multiplyC", a, [&](auto ops, auto &x, auto &) { ops.multiply(x.data(), T(0.7), n); });
    both("multiplyC into", a, [&](auto ops, auto &x, auto &bb) { ops.multiply(x.data(), T(0.5), bb.data(), n); });
    both("divideC", a, [&](auto ops, auto &x, auto &) { ops.divide(x.data(), T(0.7), n); });
    both("divide", a, [&](auto ops, auto &x, auto &bb) { ops.divide(pos.data(), bb.data(), x.data(), n); });
    both("floor", a, [&](auto ops, auto &x, auto &) { ops.floor(x.data(), T(-0.9), n); });
    both("abs", a, [&](auto ops, auto &x, auto &) { ops.abs(x.data(), n); });
    // Some cases run the two-array form and then the in-place form. The in-place call comes second
    // because it overwrites x, which the first call still needs.
    both("square", a, [&](auto ops, auto &x, auto &bb) { ops.square(x.data(), bb.data(), n); ops.square(x.data(), n); });
    both("sqrt", pos, [&](auto ops, auto &x, auto &) { ops.squareRoot(x.data(), n); });
    both("exp", a, [&](auto ops, auto &x, auto &) { ops.exp(x.data(), n); });
    both("ln", pos, [&](auto ops, auto &x, auto &bb) { ops.ln(x.data(), bb.data(), n); ops.ln(x.data(), n); });
    both("sin cos", a, [&](auto ops, auto &x, auto &bb) { ops.sin(x.data(), bb.data(), n); ops.cos(x.data(), n); });
    both("cosh", a, [&](auto ops, auto &x, auto &) { ops.cosh(x.data(), n); });
    both("acos", a, [&](auto ops, auto &x, auto &) { ops.acos(x.data(), n); });
    both("acosh", big, [&](auto ops, auto &x, auto &) { ops.acosh(x.data(), n); });
    both("maxEvery", a, [&](auto ops, auto &x, auto &bb) { ops.maxEvery(x.data(), bb.data(), n); });
    both("slope", a, [&](auto ops, auto &x, auto &) { ops.slope(x.data(), n, T(0.5), T(0.1)); });
    // Each bin takes two reals, so n / 2 = 501 bins use 1002 of the 1003 elements.
    both("powerSpectrum", a, [&](auto ops, auto &x, auto &bb) { ops.powerSpectrum(x.data(), bb.data(), n / 2); });
    both("magnitude", a, [&](auto ops, auto &x, auto &bb) { ops.magnitude(x.data(), bb.data(), n / 2); });
    // The two ranges overlap in all but ten elements, so copying in the wrong direction would
    // repeat data. The count n - 10 keeps both ranges inside the array.
    both("move", a, [&](auto ops, auto &x, auto &) { ops.move(x.data(), x.data() + 10, n - 10); });
    both("reverse", a, [&](auto ops, auto &x, auto &bb) { ops.reverse(x.data(), bb.data(), n); ops.reverse(x.data(), n); });
    both("complex", a, [&](auto ops, auto &x, auto &bb) {
        AlignedVector<T> c(2 * n);
        ops.realToComplex(x.data(), bb.data(), c.data(), n);
        // The parts come back into the opposite arrays, so x and bb end up exchanged. An
        // implementation that wrote nothing here would leave them unexchanged and disagree with
        // the other one.
        ops.complexToReal(c.data(), bb.data(), x.data(), n);
    });

    for (const AlignedVector<T> *v : {&a, &pos}) {
        T mn1, mx1, mn2, mx2;
        int i1, j1, i2, j2;
        VecOps_Base::minMaxIndex(v->data(), n, mn1, i1, mx1, j1);
        VecOps_Ipp::minMaxIndex(v->data(), n, mn2, i2, mx2, j2);
        // Extremes and their indices are picked from the data without arithmetic, so they must be
        // equal exactly, ties included.
        EXPECT_EQ(mn1, mn2);
        EXPECT_EQ(mx1, mx2);
        EXPECT_EQ(i1, i2);
        EXPECT_EQ(j1, j2);
        EXPECT_EQ(VecOps_Base::max(v->data(), n), VecOps_Ipp::max(v->data(), n));
        EXPECT_EQ(VecOps_Base::min(v->data(), n), VecOps_Ipp::min(v->data(), n));
        // Sums may be added up in different orders, so they get a tolerance that grows with n:
        // 1e-4 * 1003, about 0.1, for float and about 5e-10 for double.
        EXPECT_NEAR(VecOps_Base::sum(v->data(), n), VecOps_Ipp::sum(v->data(), n), 1e-4 * n * tol / 2e-6);
        EXPECT_NEAR(VecOps_Base::dotProduct(v->data(), b.data(), n), VecOps_Ipp::dotProduct(v->data(), b.data(), n),
                    1e-4 * n * tol / 2e-6);
    }
}

TEST(VecOps, ShortConversionsFollowEachImplementationsScale)
{
    const float in[6] = {0.5f, -0.5f, 1.0f, -1.0f, 0.25f, 2.0f};
    std::int16_t base[6], kit[6];
    // The plain version converts five values and the kit six, so base[5] is never set and must not
    // be read.
    VecOps_Base::convertFloatToShort(in, base, 5);
    VecOps_Ipp::convertFloatToShort(in, kit, 6);
    // The scales differ: 32767 * 0.5 = 16383.5 is cut to 16383, while 32768 * 0.5 is exactly
    // 16384. At -1 the plain version therefore gives -32767 and the kit -32768.
    EXPECT_EQ(base[0], 16383); // 32767 * 0.5, truncated
    EXPECT_EQ(base[2], 32767);
    EXPECT_EQ(base[3], -32767);
    EXPECT_EQ(kit[0], 16384); // 0.5 * 2^15
    EXPECT_EQ(kit[2], 32767); // saturated
    EXPECT_EQ(kit[3], -32768);
    EXPECT_EQ(kit[5], 32767);

    // Beyond full scale the plain conversion clips as well, instead of wrapping round.
    const float loud[5] = {2.0f, -2.0f, 1e30f, -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
    std::int16_t clipped[5];
    // Converting an out-of-range float or a NaN to an integer is undefined in C++, so the limits
    // must be applied before the cast. NaN is expected to become 0.
    VecOps_Base::convertFloatToShort(loud, clipped, 5);
    EXPECT_EQ(clipped[0], 32767);
    // The lower clip is the type's own limit, one step beyond the -32767 that an input of -1
    // gives.
    EXPECT_EQ(clipped[1], -32768);
    EXPECT_EQ(clipped[2], 32767);
    EXPECT_EQ(clipped[3], -32768);
    EXPECT_EQ(clipped[4], 0);

    const std::int16_t s[3] = {32767, -32768, 16384};
    float fb[3], fk[3];
    VecOps_Base::convertShortToFloat(s, fb, 3);
    VecOps_Ipp::convertShortToFloat(s, fk, 3);
    // The way back has the same two scales. 32767 / 32768 is about 0.99997, far outside this
    // macro's four-ulp margin, so the plain version must divide by 32767.
    EXPECT_FLOAT_EQ(fb[0], 1.0f);
    EXPECT_FLOAT_EQ(fk[2], 0.5f);
    EXPECT_FLOAT_EQ(fk[1], -1.0f);

    double mean1, sd1, mean2, sd2;
    const double v[4] = {1, 2, 3, 10};
    VecOps_Base::meanStdDev(v, 4, mean1, sd1);
    VecOps_Ipp::meanStdDev(v, 4, mean2, sd2);
    EXPECT_DOUBLE_EQ(mean1, 4.0);
    EXPECT_NEAR(sd1, sd2, 1e-12);
    // The squared deviations from 4 are 9, 4, 1 and 36, in total 50, divided by n - 1 = 3.
    EXPECT_NEAR(sd1, std::sqrt(50.0 / 3.0), 1e-12);
}

TEST(KitCore, VersionRecordNamesTheKitAndItsFftBackend)
{
    EXPECT_EQ(qdk::init(), qdk::StsNoErr);
    const qdk::LibraryVersion *v = qdk::getLibVersion();
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->name, "qd_kit");
    EXPECT_NE(std::string(v->version).find("fftw-3"), std::string::npos) << v->version;
}

// The extremes come from vector lanes; every length and position must give what one running
// extreme gives.
TEST(KitStats, ExtremesMatchARunningExtremeAtEveryLengthAndPosition)
{
    for (int n : {1, 2, 7, 8, 9, 15, 16, 17, 100, 1025}) {
        // The step is 1 for the lengths up to 9, so there each position is tried; at 1025 it is
        // 146 and gives the eight positions 0, 146 and so on to 1022.
        for (int at = 0; at < n; at += std::max(1, n / 7)) {
            auto x = uniformValues<float>(n, -1.0, 1.0, static_cast<unsigned>(n * 31 + at));
            // 5 lies outside the range of the random values, so the planted element is the sole
            // maximum, and -5 later the sole minimum.
            x[static_cast<std::size_t>(at)] = 5.0f;
            float mx = 0.0f, mn = 0.0f, lo = 0.0f, hi = 0.0f;
            ASSERT_EQ(qdk::max_32f(x.data(), n, &mx), qdk::StsNoErr);
            ASSERT_EQ(qdk::minMax_32f(x.data(), n, &lo, &hi), qdk::StsNoErr);
            // The same element now becomes the minimum, so the maximum and the combined call must
            // already have run.
            x[static_cast<std::size_t>(at)] = -5.0f;
            ASSERT_EQ(qdk::min_32f(x.data(), n, &mn), qdk::StsNoErr);
            EXPECT_EQ(mx, 5.0f) << n << " " << at;
            EXPECT_EQ(hi, 5.0f) << n << " " << at;
            EXPECT_EQ(mn, -5.0f) << n << " " << at;
            // lo was measured while the planted element held 5, so the reference leaves that
            // position out. With n = 1 nothing remains and the reference stays infinite, which is
            // why the check below needs n > 1.
            float expectedLow = std::numeric_limits<float>::infinity();
            for (int i = 0; i < n; ++i)
                if (i != at)
                    expectedLow = std::min(expectedLow, x[static_cast<std::size_t>(i)]);
            if (n > 1) {
                EXPECT_EQ(lo, expectedLow) << n << " " << at;
            }
        }
    }
}

// The power with its floor, written over the transform's own output or into another array, for
// lengths around the kernel's block size.
TEST(KitComplex, PowerWithFloorInPlaceMatchesTheDefinition)
{
    for (int n : {1, 5, 255, 256, 257, 700, 2048}) {
        // Holds n complex bins as 2 * n floats, real and imaginary parts alternating.
        auto ccs = uniformValues<float>(2 * n, -2.0, 2.0, static_cast<unsigned>(n));
        ccs[0] = 0.0f;
        ccs[1] = 0.0f; // a zero bin takes the floor
        std::vector<float> expected(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
            const float re = ccs[static_cast<std::size_t>(2 * k)], im = ccs[static_cast<std::size_t>(2 * k + 1)];
            expected[static_cast<std::size_t>(k)] = std::max(re * re + im * im, 1e-20f);
        }
        AlignedVector<float> out(static_cast<std::size_t>(n) + 1, -7.0f);
        // The separate output goes first, because the in-place call destroys the bins it reads.
        ASSERT_EQ(qdk::powerSpectrFloor_32fc(reinterpret_cast<const qdk::Complex32f *>(ccs.data()), out.data(), n, 1e-20f),
                  qdk::StsNoErr);
        // In place, power k lands on float k while bin k is read from floats 2k and 2k + 1, so
        // working upwards never overwrites a bin still to be read. Working downwards would: the
        // last power lands near the middle of the unread input.
        ASSERT_EQ(qdk::powerSpectrFloor_32fc(reinterpret_cast<const qdk::Complex32f *>(ccs.data()), ccs.data(), n, 1e-20f),
                  qdk::StsNoErr);
        for (int k = 0; k < n; ++k) {
            // Equality is exact, so the kernel has to round as the float expression above does.
            EXPECT_EQ(out[static_cast<std::size_t>(k)], expected[static_cast<std::size_t>(k)]) << n << " " << k;
            EXPECT_EQ(ccs[static_cast<std::size_t>(k)], expected[static_cast<std::size_t>(k)]) << n << " " << k;
        }
        EXPECT_EQ(out[static_cast<std::size_t>(n)], -7.0f); // nothing written past the end
    }
    EXPECT_EQ(qdk::powerSpectrFloor_32fc(nullptr, nullptr, 4, 0.0f), qdk::StsNullPtrErr);
}
