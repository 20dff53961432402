#include "foundation/MersenneTwister.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

namespace {

// The program's own seeding rule, restated here so the reference engine can be loaded
// with the same state.
std::mt19937 referenceWithProgramSeed(uint32_t x)
{
    std::ostringstream words;
    for (int i = 0; i < 624; ++i) {
        words << ((x & 0xffff0000U) | ((69069U * x) >> 16)) << ' ';
        x = 69069U * (69069U * x + 1U) + 1U;
    }
    words << 624; // position: the next draw twists first
    std::mt19937 ref;
    std::istringstream in(words.str());
    in >> ref;
    return ref;
}

} // namespace

TEST(MersenneTwister, MatchesReferenceMt19937ForTheSameState)
{
    for (uint32_t seed : { 0U, 1U, 4357U, 0xdeadbeefU }) {
        MersenneTwister mt(seed);
        std::mt19937 ref = referenceWithProgramSeed(seed);
        for (int i = 0; i < 2000; ++i) // crosses several twists
            ASSERT_EQ(mt.nextWord(), ref()) << "seed " << seed << " draw " << i;
    }
}

TEST(MersenneTwister, ProgramSeedingDiffersFromStandardInitialisation)
{
    MersenneTwister mt(5489U);
    std::mt19937 standard(5489U);
    EXPECT_NE(mt.nextWord(), standard());
}

TEST(MersenneTwister, ReseedingRestartsTheSequenceAndDropsCachedNormal)
{
    MersenneTwister a(42U);
    const uint32_t first = a.nextWord();
    a.normal(); // leaves a cached value
    a.seed(42U);
    EXPECT_EQ(a.nextWord(), first);

    MersenneTwister b(7U), c(7U);
    b.normal();
    b.seed(7U);
    EXPECT_EQ(b.normal(), c.normal());
}

TEST(MersenneTwister, NormalComesInPairsAndHasUnitSpread)
{
    MersenneTwister mt(12345U);
    double sum = 0, sumSq = 0;
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
        const double v = mt.normal();
        sum += v;
        sumSq += v * v;
    }
    const double mean = sum / n;
    EXPECT_NEAR(mean, 0.0, 0.01);
    EXPECT_NEAR(sumSq / n - mean * mean, 1.0, 0.02);

    // The pairing rule: two words give u and v in (-1, 1), redrawn until 0 < u^2 + v^2 < 1; the
    // first value is f * u and the second f * v with f = sqrt(-2 ln s / s), and the second of a
    // pair draws no word. Restated on a copy's raw words.
    MersenneTwister p(99U), words(99U);
    for (int pair = 0; pair < 50; ++pair) {
        double u, v, s;
        do {
            u = double(words.nextWord()) / 4294967295.0 * 2.0 - 1.0;
            v = double(words.nextWord()) / 4294967295.0 * 2.0 - 1.0;
            s = u * u + v * v;
        } while (s >= 1.0 || s == 0.0);
        const double f = std::sqrt(-2.0 * std::log(s) / s);
        ASSERT_DOUBLE_EQ(p.normal(), f * u) << "pair " << pair;
        ASSERT_DOUBLE_EQ(p.normal(), f * v) << "pair " << pair;
    }
    EXPECT_EQ(p.nextWord(), words.nextWord());
}

TEST(MersenneTwister, ClockSeedsDifferWithinOneTick)
{
    const uint32_t a = MersenneTwister::clockSeed();
    const uint32_t b = MersenneTwister::clockSeed();
    EXPECT_NE(a, b);
}
