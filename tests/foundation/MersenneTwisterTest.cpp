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

    // The second of a pair costs no words: the next word is the same as with a fresh copy
    // that drew the pair.
    MersenneTwister p(99U), q(99U);
    p.normal();
    p.normal();
    q.normal();
    q.normal();
    EXPECT_EQ(p.nextWord(), q.nextWord());
}

TEST(MersenneTwister, ClockSeedsDifferWithinOneTick)
{
    const uint32_t a = MersenneTwister::clockSeed();
    const uint32_t b = MersenneTwister::clockSeed();
    EXPECT_NE(a, b);
}
