// The kit's single-precision natural logarithm: accuracy over the positive normal floats, and
// the values and warnings for zero, negatives, subnormals, inf and NaN.
#include "kit/KitCore.h"
#include "kit/KitMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace kitLnTest {

// The error bound ln_32f keeps over every positive normal float, in units in the last place of
// the correctly rounded result.
constexpr double kMaxUlp = 1.0;

float floatOf(std::uint32_t bits) { return std::bit_cast<float>(bits); }
std::uint32_t bitsOf(float x) { return std::bit_cast<std::uint32_t>(x); }

// |got - ref| in float ulps at ref (the spacing of floats in ref's binade).
double ulpError(float got, double ref)
{
    int exponent = 0;
    std::frexp(ref, &exponent);
    return std::fabs(static_cast<double>(got) - ref) / std::ldexp(1.0, exponent - 24);
}

// The value the element-wise std::log gives at run time (volatile keeps the compiler from
// folding it with its own arithmetic).
float runtimeLog(float x)
{
    volatile float v = x;
    return std::log(v);
}

struct Worst
{
    double ulp = 0.0;
    float x = 0.0f;
    float got = 0.0f;
};

void checkBatch(const std::vector<float> &in, Worst &worst)
{
    std::vector<float> out(in.size());
    ASSERT_EQ(qdk::ln_32f(in.data(), out.data(), static_cast<int>(in.size())), qdk::StsNoErr);
    for (std::size_t i = 0; i < in.size(); ++i) {
        const double e = ulpError(out[i], std::log(static_cast<double>(in[i])));
        if (!(e <= worst.ulp)) // also catches NaN
            worst = {std::isnan(e) ? 1e30 : e, in[i], out[i]};
    }
}

TEST(KitLn32f, StaysWithinOneUlpOfTheExactLogOverPositiveNormals)
{
    Worst worst;
    std::vector<float> batch;
    batch.reserve(4096);
    auto flush = [&] {
        checkBatch(batch, worst);
        batch.clear();
    };
    // Every 97th bit pattern of the positive normal range (all exponents, scattered mantissas).
    for (std::uint32_t u = 0x00800000u; u < 0x7f800000u; u += 97) {
        batch.push_back(floatOf(u));
        if (batch.size() == 4096)
            flush();
    }
    // Every float within 2^-8 of 1 (where ln x is tiny and relative accuracy is hardest), and
    // around the reduction's split points sqrt(1/2) and sqrt(2) in several binades.
    for (std::uint32_t u = bitsOf(1.0f - 1.0f / 256); u <= bitsOf(1.0f + 1.0f / 256); ++u) {
        batch.push_back(floatOf(u));
        if (batch.size() == 4096)
            flush();
    }
    for (int exponent : {-126, -60, -1, 0, 1, 60, 126}) {
        for (float split : {0.70710678f, 1.41421356f}) {
            const std::uint32_t centre = bitsOf(std::ldexp(split, exponent));
            for (std::uint32_t u = centre - 2000; u <= centre + 2000; ++u)
                if (floatOf(u) >= std::numeric_limits<float>::min() && std::isfinite(floatOf(u)))
                    batch.push_back(floatOf(u));
            flush();
        }
    }
    // Powers of two: ln x is e * ln 2 alone.
    for (int e = -126; e <= 127; ++e)
        batch.push_back(std::ldexp(1.0f, e));
    flush();

    EXPECT_LE(worst.ulp, kMaxUlp) << "ln_32f(" << worst.x << ") = " << worst.got << ", exact "
                                  << std::log(static_cast<double>(worst.x));
}

// Zero, negatives, subnormals, inf and NaN keep std::log's values to the bit, and the warning is
// the one ln has always given: negative beats zero; NaN, inf and subnormals warn of nothing.
TEST(KitLn32f, SpecialInputsKeepTheirValuesAndWarnings)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float qnan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float x;
        qdk::Status status;
    };
    const Case cases[] = {
        {0.0f, qdk::StsLnZeroArg},
        {-0.0f, qdk::StsLnZeroArg},
        {std::numeric_limits<float>::denorm_min(), qdk::StsNoErr},
        {floatOf(0x007fffffu), qdk::StsNoErr}, // largest subnormal
        {floatOf(0x00012345u), qdk::StsNoErr},
        {-floatOf(0x00012345u), qdk::StsLnNegArg},
        {-std::numeric_limits<float>::min(), qdk::StsLnNegArg},
        {-1.0f, qdk::StsLnNegArg},
        {-std::numeric_limits<float>::max(), qdk::StsLnNegArg},
        {-inf, qdk::StsLnNegArg},
        {inf, qdk::StsNoErr},
        {qnan, qdk::StsNoErr},
        {-qnan, qdk::StsNoErr},
        {floatOf(0x7fc12345u), qdk::StsNoErr}, // NaN with a payload
        {std::numeric_limits<float>::min(), qdk::StsNoErr},
        {std::numeric_limits<float>::max(), qdk::StsNoErr},
        {1.0f, qdk::StsNoErr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "x bits 0x" << std::hex << bitsOf(c.x));
        float y = 123.0f;
        EXPECT_EQ(qdk::ln_32f(&c.x, &y, 1), c.status);
        EXPECT_EQ(bitsOf(y), bitsOf(runtimeLog(c.x)));
        float inPlace = c.x;
        EXPECT_EQ(qdk::ln_32f(&inPlace, &inPlace, 1), c.status);
        EXPECT_EQ(bitsOf(inPlace), bitsOf(y));
    }
    const float zeroAndNegative[] = {2.0f, 0.0f, -3.0f, 0.0f};
    float out[4];
    EXPECT_EQ(qdk::ln_32f(zeroAndNegative, out, 4), qdk::StsLnNegArg);
    const float zeroAndNaN[] = {qnan, 0.0f, inf};
    EXPECT_EQ(qdk::ln_32f(zeroAndNaN, out, 3), qdk::StsLnZeroArg);
    EXPECT_EQ(qdk::ln_32f(zeroAndNaN, nullptr, 3), qdk::StsNullPtrErr);
    EXPECT_EQ(qdk::ln_32f(zeroAndNaN, out, 0), qdk::StsSizeErr);
}

// A few special values among many normal ones, at block edges and in the tail, in place and not:
// the normal elements get the same values as in an array without special ones, the special ones
// get std::log's values, and no element is skipped or written twice.
TEST(KitLn32f, SpecialValuesAmongNormalOnesChangeOnlyTheirOwnElements)
{
    for (int len : {1, 3, 7, 255, 256, 257, 1000, 2051}) {
        SCOPED_TRACE(len);
        std::vector<float> normal(static_cast<std::size_t>(len));
        for (int i = 0; i < len; ++i)
            normal[static_cast<std::size_t>(i)] = std::ldexp(1.0f + 0.37f * static_cast<float>(i % 11), i % 50 - 25);
        std::vector<float> expected(normal.size());
        ASSERT_EQ(qdk::ln_32f(normal.data(), expected.data(), len), qdk::StsNoErr);

        std::vector<float> mixed = normal;
        const float specials[] = {0.0f, -2.0f, std::numeric_limits<float>::infinity(), 1e-40f,
                                  std::numeric_limits<float>::quiet_NaN()};
        int k = 0;
        for (int at : {0, 255, 256, 511, len / 2, len - 1}) {
            if (at < len) {
                mixed[static_cast<std::size_t>(at)] = specials[k % 5];
                expected[static_cast<std::size_t>(at)] = runtimeLog(specials[k % 5]);
                ++k;
            }
        }
        const bool negative = std::any_of(mixed.begin(), mixed.end(), [](float x) { return x < 0.0f; });
        const bool zero = std::any_of(mixed.begin(), mixed.end(), [](float x) { return x == 0.0f; });
        const qdk::Status status = negative ? qdk::StsLnNegArg : zero ? qdk::StsLnZeroArg : qdk::StsNoErr;
        std::vector<float> out(normal.size() + 1, 42.0f); // one sentinel past the end
        EXPECT_EQ(qdk::ln_32f(mixed.data(), out.data(), len), status);
        std::vector<float> inPlace = mixed;
        EXPECT_EQ(qdk::ln_32f(inPlace.data(), inPlace.data(), len), status);
        for (int i = 0; i < len; ++i) {
            const std::size_t s = static_cast<std::size_t>(i);
            ASSERT_EQ(bitsOf(out[s]), bitsOf(expected[s])) << "element " << i;
            ASSERT_EQ(bitsOf(inPlace[s]), bitsOf(expected[s])) << "element " << i << " in place";
        }
        EXPECT_EQ(out.back(), 42.0f);
    }
}

} // namespace kitLnTest
