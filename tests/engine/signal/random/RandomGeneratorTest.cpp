/*
 * These tests check that random generators made by createRandomGenerator repeat exactly for a
 * given seed, however the output is cut into blocks, and that their values follow the requested
 * mean and deviation. Two helpers draw the same amount either in one call or in uneven pieces, and
 * exact comparison of the results shows whether state carries over between calls. A generator
 * moves on with each draw, so paired generators must be drawn from in the same order and amounts.
 * The last test puts the same demand on the qdk functions, where the caller holds the state
 * buffer.
 */
#include "engine/signal/random/RandomGenerator.h"

#include "kit/KitRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace randomGeneratorTest {

// The element type T picks the float or double overload of fill. The draw advances g, so a second
// call continues the sequence instead of restarting it.
template <class T>
std::vector<T> draw(RandomGenerator& g, int n)
{
    std::vector<T> v(static_cast<size_t>(n));
    g.fill(v.data(), n);
    return v;
}

// Drawn in uneven blocks: a cached second deviate must carry over from one block to the next.
template <class T>
std::vector<T> drawInBlocks(RandomGenerator& g, int n)
{
    std::vector<T> v(static_cast<size_t>(n));
    int done = 0;
    // Block sizes run 1, 3, 5, 7, 2, 4, 6, 8 and then 3 again, so blocks start at both odd and
    // even positions.
    for (int block = 1; done < n; block = block % 7 + 2) {
        // The last block is cut to what is left, so the total is exactly n and fill never writes
        // past the vector.
        const int k = std::min(block, n - done);
        g.fill(v.data() + done, k);
        done += k;
    }
    return v;
}

TEST(RandomGenerator, SameKindAndSeedGiveTheSameSequence)
{
    for (unsigned kind : {0u, 1u, 2u, 3u, 7u}) {
        SCOPED_TRACE(kind);
        // For kind 2 with deviation 1, mean 0 selects the unscaled generator and 2.5 the scaled
        // one, so both are covered.
        for (const double mean : {0.0, 2.5}) {
            auto a = createRandomGenerator(12345, mean, 1.0, kind);
            auto b = createRandomGenerator(12345, mean, 1.0, kind);
            auto c = createRandomGenerator(54321, mean, 1.0, kind);
            const auto first = draw<double>(*a, 1001);
            EXPECT_EQ(first, drawInBlocks<double>(*b, 1001));
            EXPECT_NE(first, draw<double>(*c, 1001));
            // The floats follow the doubles on the same generators, so they agree only if a and b
            // were left in the same state.
            const auto floats = draw<float>(*a, 999);
            EXPECT_EQ(floats, drawInBlocks<float>(*b, 999));
        }
    }
}

TEST(RandomGenerator, KindsThatShareASource)
{
    // Kind 2 with mean 0 and deviation 1 is the unscaled deviate; scaling by 1 and adding 0 changes
    // nothing.
    RNG_mtRand scaled(777, 0.0, 1.0);
    RNG_mtRandDefault plain(777);
    EXPECT_EQ(draw<double>(scaled, 500), draw<double>(plain, 500));
    EXPECT_EQ(draw<float>(scaled, 500), draw<float>(plain, 500));

    // Any kind above 3 is kind 2, and kinds 0 and 1 are one generator.
    for (const auto& [a, b] : {std::pair{7u, 2u}, std::pair{4u, 2u}, std::pair{1u, 0u}}) {
        auto x = createRandomGenerator(99, 3.0, 0.5, a);
        auto y = createRandomGenerator(99, 3.0, 0.5, b);
        EXPECT_EQ(draw<double>(*x, 300), draw<double>(*y, 300)) << a << " vs " << b;
    }
    // The factory picks the unscaled generator only for mean 0 and deviation 1.
    EXPECT_NE(dynamic_cast<RNG_mtRandDefault*>(createRandomGenerator(1, 0.0, 1.0, 2).get()), nullptr);
    EXPECT_NE(dynamic_cast<RNG_mtRand*>(createRandomGenerator(1, 0.0, 2.0, 2).get()), nullptr);
    // Kind 3 keeps its own class even for mean 0 and deviation 1; the unscaled shortcut belongs to
    // kind 2.
    EXPECT_NE(dynamic_cast<RNG_std*>(createRandomGenerator(1, 0.0, 1.0, 3).get()), nullptr);
    EXPECT_NE(dynamic_cast<RNG_ipp*>(createRandomGenerator(1, 0.0, 1.0, 0).get()), nullptr);
}

TEST(RandomGenerator, MeanAndDeviationOfAMillionValues)
{
    // With a million values the standard error of the mean is a thousandth of the deviation, so
    // the 0.01 tolerance below is ten standard errors wide.
    constexpr int kCount = 1000000;
    struct Case {
        double mean;
        double deviation;
    };
    for (unsigned kind : {0u, 2u, 3u}) {
        for (const Case c : {Case{0.0, 1.0}, Case{10.0, 2.0}, Case{-3.0, 0.25}}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " mean " << c.mean << " sd " << c.deviation);
            auto g = createRandomGenerator(12345, c.mean, c.deviation, kind);
            // Pass 0 draws doubles and pass 1 floats, which continue the same generator's
            // sequence.
            for (int precision = 0; precision < 2; ++precision) {
                std::vector<double> v(kCount);
                if (precision == 0) {
                    g->fill(v.data(), kCount);
                } else {
                    std::vector<float> f(kCount);
                    g->fill(f.data(), kCount);
                    std::copy(f.begin(), f.end(), v.begin());
                }
                double sum = 0.0;
                for (double x : v)
                    sum += x;
                const double m = sum / kCount;
                double q = 0.0;
                double third = 0.0;
                for (double x : v) {
                    q += (x - m) * (x - m);
                    // Dividing by the requested deviation makes the third moment independent of
                    // scale, so one tolerance fits the three cases.
                    const double z = (x - m) / c.deviation;
                    third += z * z * z;
                }
                const double sd = std::sqrt(q / (kCount - 1));
                EXPECT_NEAR(m, c.mean, 0.01 * c.deviation);
                EXPECT_NEAR(sd, c.deviation, 0.01 * c.deviation);
                EXPECT_NEAR(third / kCount, 0.0, 0.02); // symmetric
            }
        }
    }
}

TEST(KitRandom, GaussianStateIsCheckedAndBlocksContinueTheSequence)
{
    int bytes = 0;
    ASSERT_EQ(qdk::randGaussGetSize_32f(&bytes), qdk::StsNoErr);
    ASSERT_GT(bytes, 0);
    EXPECT_EQ(qdk::randGaussGetSize_32f(nullptr), qdk::StsNullPtrErr);
    // Rounds the byte count up to whole 8-byte words, so 20 bytes would take 3 words. The 64-bit
    // elements also align the state, and the vector starts it zeroed.
    std::vector<std::uint64_t> a((static_cast<size_t>(bytes) + 7) / 8);
    std::vector<std::uint64_t> b(a.size());
    float out[5] = {};
    // The state is still all zeros here, and the call must refuse it; this check has to come
    // before the init below.
    EXPECT_EQ(qdk::randGauss_32f(out, 5, a.data()), qdk::StsNotInitializedErr);
    ASSERT_EQ(qdk::randGaussInit_32f(a.data(), 1.0f, 0.5f, 42), qdk::StsNoErr);
    ASSERT_EQ(qdk::randGaussInit_32f(b.data(), 1.0f, 0.5f, 42), qdk::StsNoErr);
    // The two rejected calls must leave a untouched: b never sees them, and the sequences are
    // compared at the end.
    EXPECT_EQ(qdk::randGauss_32f(out, 0, a.data()), qdk::StsSizeErr);
    EXPECT_EQ(qdk::randGauss_32f(nullptr, 3, a.data()), qdk::StsNullPtrErr);
    std::vector<float> whole(9);
    ASSERT_EQ(qdk::randGauss_32f(whole.data(), 9, a.data()), qdk::StsNoErr);
    std::vector<float> parts(9);
    // Splits 9 values into 3, 1 and 5, so the second and third calls start at positions 3 and 4,
    // one odd and one even.
    qdk::randGauss_32f(parts.data(), 3, b.data());
    qdk::randGauss_32f(parts.data() + 3, 1, b.data());
    qdk::randGauss_32f(parts.data() + 4, 5, b.data());
    EXPECT_EQ(whole, parts);
}

} // namespace randomGeneratorTest
