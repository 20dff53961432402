#include "kit/KitRandom.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace qdk {
namespace random {

// xoshiro128+ for the uniform words (seeded through splitmix32) and the Box-Muller transform,
// two deviates per pair of words.
struct GaussState {
    std::uint32_t magic;
    std::uint32_t s[4];
    float mean;
    float stdDev;
    float spare;
    std::uint32_t hasSpare;
};

constexpr std::uint32_t kMagic = 0x47617573; // "Gaus"

inline std::uint32_t rotl(std::uint32_t x, int k)
{
    return (x << k) | (x >> (32 - k));
}

inline std::uint32_t next(GaussState &g)
{
    const std::uint32_t result = g.s[0] + g.s[3];
    const std::uint32_t t = g.s[1] << 9;
    g.s[2] ^= g.s[0];
    g.s[3] ^= g.s[1];
    g.s[1] ^= g.s[2];
    g.s[0] ^= g.s[3];
    g.s[2] ^= t;
    g.s[3] = rotl(g.s[3], 11);
    return result;
}

inline std::uint32_t splitmix32(std::uint32_t &x)
{
    std::uint32_t z = (x += 0x9e3779b9U);
    z = (z ^ (z >> 16)) * 0x85ebca6bU;
    z = (z ^ (z >> 13)) * 0xc2b2ae35U;
    return z ^ (z >> 16);
}

} // namespace random

Status randGaussGetSize_32f(int *stateBytes)
{
    if (!stateBytes)
        return StsNullPtrErr;
    *stateBytes = static_cast<int>(sizeof(random::GaussState));
    return StsNoErr;
}

Status randGaussInit_32f(void *state, float mean, float stdDev, unsigned int seed)
{
    if (!state)
        return StsNullPtrErr;
    random::GaussState g{};
    g.magic = random::kMagic;
    std::uint32_t x = seed;
    for (auto &word : g.s)
        word = random::splitmix32(x);
    g.mean = mean;
    g.stdDev = stdDev;
    std::memcpy(state, &g, sizeof g);
    return StsNoErr;
}

Status randGauss_32f(float *dst, int len, void *state)
{
    if (!dst || !state)
        return StsNullPtrErr;
    if (len < 1)
        return StsSizeErr;
    auto &g = *static_cast<random::GaussState *>(state);
    if (g.magic != random::kMagic)
        return StsNotInitializedErr;
    constexpr double kTwoPi = 6.283185307179586;
    constexpr double kWordScale = 1.0 / 4294967296.0;
    int i = 0;
    if (g.hasSpare && i < len) {
        dst[i++] = g.spare;
        g.hasSpare = 0;
    }
    for (; i < len; i += 2) {
        // u1 in (0, 1] so that the logarithm is finite.
        const double u1 = (static_cast<double>(random::next(g)) + 1.0) * kWordScale;
        const double u2 = static_cast<double>(random::next(g)) * kWordScale;
        const double r = std::sqrt(-2.0 * std::log(u1));
        const double a = kTwoPi * u2;
        const float z0 = static_cast<float>(r * std::cos(a) * g.stdDev + g.mean);
        const float z1 = static_cast<float>(r * std::sin(a) * g.stdDev + g.mean);
        dst[i] = z0;
        if (i + 1 < len) {
            dst[i + 1] = z1;
        } else {
            g.spare = z1;
            g.hasSpare = 1;
        }
    }
    return StsNoErr;
}

} // namespace qdk
