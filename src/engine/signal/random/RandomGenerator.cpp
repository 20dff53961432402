/*
 * Builds a normal-deviate generator for a kind and fills float or double blocks from it. Each fill
 * moves the generator's state on, so a value depends on what was drawn before it. The block
 * generator works in float and widens for doubles, the Mersenne-twister classes draw one deviate
 * per value, and the standard one makes deviates in pairs by a polar method and keeps the second
 * for the next call.
 */
#include "engine/signal/random/RandomGenerator.h"

#include "kit/KitRandom.h"

#include <algorithm>
#include <cmath>

std::unique_ptr<RandomGenerator> createRandomGenerator(unsigned seed, double mean, double deviation, unsigned kind)
{
    switch (kind) {
    case 0:
    case 1:
        return std::make_unique<RNG_ipp>(seed, mean, deviation);
    case 3:
        return std::make_unique<RNG_std>(seed, mean, deviation);
    default:
        if (mean == 0.0 && deviation == 1.0)
            return std::make_unique<RNG_mtRandDefault>(seed);
        return std::make_unique<RNG_mtRand>(seed, mean, deviation);
    }
}

// ---------------------------------------------------------------------------------------------

RNG_ipp::RNG_ipp(unsigned seed, double mean, double deviation)
{
    int bytes = 0;
    qdk::randGaussGetSize_32f(&bytes);
    // Rounds the byte count up to whole 8-byte words: 20 bytes give (20 + 7) / 8 = 3 words.
    state.resize((static_cast<size_t>(bytes) + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
    // Points into the vector's own buffer, so state must keep its size from here on.
    statePtr = state.data();
    qdk::randGaussInit_32f(statePtr, static_cast<float>(mean), static_cast<float>(deviation), seed);
}

void RNG_ipp::fill(float* values, int count)
{
    qdk::randGauss_32f(values, count, statePtr);
}

void RNG_ipp::fill(double* values, int count)
{
    // A negative count would turn into a huge size in the cast below.
    if (count < 1)
        return;
    temp.resize(static_cast<size_t>(count));
    qdk::randGauss_32f(temp.data(), count, statePtr);
    for (int i = 0; i < count; ++i)
        values[i] = temp[static_cast<size_t>(i)];
}

// ---------------------------------------------------------------------------------------------

RNG_mtRand::RNG_mtRand(unsigned seed, double m, double d) : generator(seed), mean(m), deviation(d) {}

void RNG_mtRand::fill(double* values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = generator.normal() * deviation + mean;
}

void RNG_mtRand::fill(float* values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = static_cast<float>(generator.normal() * deviation + mean);
}

RNG_mtRandDefault::RNG_mtRandDefault(unsigned seed) : generator(seed) {}

void RNG_mtRandDefault::fill(double* values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = generator.normal();
}

void RNG_mtRandDefault::fill(float* values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = static_cast<float>(generator.normal());
}

// ---------------------------------------------------------------------------------------------

RNG_std::RNG_std(unsigned seed, double mean, double deviation)
    : engine(seed), floatDistribution{static_cast<float>(mean), static_cast<float>(deviation)},
      doubleDistribution{mean, deviation}
{
}

float RNG_std::nextFloat()
{
    Distribution<float>& d = floatDistribution;
    float deviate = 0.0f;
    if (d.hasCached) {
        d.hasCached = false;
        deviate = d.cached;
    } else {
        float x = 0.0f;
        float y = 0.0f;
        float s = 0.0f;
        // Takes points from the square until one lies inside the unit circle, about 79 in 100.
        // Refusing a zero coordinate also keeps s above 0 for the logarithm and the division.
        do {
            x = static_cast<float>(engine() >> 8) * 0x1p-24f * 2.0f - 1.0f;
            y = static_cast<float>(engine() >> 8) * 0x1p-24f * 2.0f - 1.0f;
            s = x * x + y * y;
        } while (s >= 1.0f || x == 0.0f || y == 0.0f);
        float l = 0.0f;
        if (s > 1e-4f) {
            l = std::log(s);
        } else {
            // Tiny radii: rescale so that s keeps its precision.
            const int e = std::ilogb(std::max(std::fabs(x), std::fabs(y)));
            x = std::ldexp(x, -e);
            y = std::ldexp(y, -e);
            s = x * x + y * y;
            // s was scaled by 4^-e, so e * ln 4 is added back. With x = 0.003 and y = 0.001, e is
            // -9 and s becomes 2.62144: 0.9637 - 12.4766 = -11.5129 = ln(0.00001).
            l = std::log(s) + static_cast<float>(e) * 1.3862944f;
        }
        const float f = std::sqrt(-2.0f * l / s);
        d.cached = f * y;
        d.hasCached = true;
        deviate = f * x;
    }
    return deviate * d.deviation + d.mean;
}

double RNG_std::nextDouble()
{
    // Has its own cached deviate but shares the engine with nextFloat, so mixing float and double
    // fills changes both sequences.
    Distribution<double>& d = doubleDistribution;
    double deviate = 0.0;
    if (d.hasCached) {
        d.hasCached = false;
        deviate = d.cached;
    } else {
        auto coordinate = [this] {
            // Named draws fix the order of the two engine calls, which a single expression would
            // leave open. second supplies the upper 32 bits and first the lower 21, 53 in all.
            const std::uint32_t first = engine();
            const std::uint32_t second = engine();
            return (static_cast<double>(second) * 0x1p21 + static_cast<double>(first >> 11)) * 0x1p-53 * 2.0 - 1.0;
        };
        double x = 0.0;
        double y = 0.0;
        double s = 0.0;
        do {
            x = coordinate();
            y = coordinate();
            s = x * x + y * y;
        } while (s >= 1.0 || x == 0.0 || y == 0.0);
        double l = 0.0;
        if (s > 1e-4) {
            l = std::log(s);
        } else {
            const int e = std::ilogb(std::max(std::fabs(x), std::fabs(y)));
            x = std::ldexp(x, -e);
            y = std::ldexp(y, -e);
            s = x * x + y * y;
            l = std::log(s) + e * 1.3862943611198906;
        }
        const double f = std::sqrt(-2.0 * l / s);
        d.cached = f * y;
        d.hasCached = true;
        deviate = f * x;
    }
    return deviate * d.deviation + d.mean;
}

// An odd count leaves a deviate cached, so fills of 3 and 1 give the same values as one fill of 4.
void RNG_std::fill(float* values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = nextFloat();
}

void RNG_std::fill(double* values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = nextDouble();
}
