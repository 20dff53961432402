#include "foundation/MersenneTwister.h"

#include <atomic>
#include <cmath>
#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace {
constexpr int kMtM = 397;
constexpr uint32_t kMtMatrix = 0x9908b0dfU;

inline uint32_t mtMix(uint32_t u, uint32_t v)
{
    return (u & 0x80000000U) | (v & 0x7fffffffU);
}

inline uint32_t mtTwistWord(uint32_t m, uint32_t s0, uint32_t s1)
{
    return m ^ (mtMix(s0, s1) >> 1) ^ ((s1 & 1U) ? kMtMatrix : 0U);
}

uint64_t processorClock()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ULL + uint64_t(ts.tv_nsec);
#endif
}

std::atomic<uint32_t> clockSeedCounter { 0 };
} // namespace

MersenneTwister::MersenneTwister(uint32_t seedValue)
{
    seed(seedValue);
}

MersenneTwister::MersenneTwister()
{
    seed(clockSeed());
}

void MersenneTwister::seed(uint32_t x)
{
    hasCachedNormal = false;
    for (int i = 0; i < N; ++i) {
        state[i] = (x & 0xffff0000U) | ((69069U * x) >> 16);
        x = 69069U * (69069U * x + 1U) + 1U;
    }
    twist();
}

void MersenneTwister::twist()
{
    uint32_t* p = state;
    int i;
    for (i = N - kMtM; i--; ++p)
        *p = mtTwistWord(p[kMtM], p[0], p[1]);
    for (i = kMtM; --i; ++p)
        *p = mtTwistWord(p[kMtM - N], p[0], p[1]);
    *p = mtTwistWord(p[kMtM - N], p[0], state[0]);
    next = state;
    left = N;
}

uint32_t MersenneTwister::nextWord()
{
    if (left == 0)
        twist();
    --left;
    uint32_t y = *next++;
    y ^= (y >> 11);
    y ^= (y << 7) & 0x9d2c5680U;
    y ^= (y << 15) & 0xefc60000U;
    return y ^ (y >> 18);
}

double MersenneTwister::normal()
{
    if (hasCachedNormal) {
        hasCachedNormal = false;
        return cachedNormal;
    }
    double u, v, s;
    do {
        u = double(nextWord()) / 4294967295.0 * 2.0 - 1.0;
        v = double(nextWord()) / 4294967295.0 * 2.0 - 1.0;
        s = v * v + u * u;
    } while (s >= 1.0 || s == 0.0);
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    cachedNormal = f * v;
    hasCachedNormal = true;
    return f * u;
}

uint32_t MersenneTwister::clockSeed()
{
    const int64_t now = int64_t(std::time(nullptr));
    const uint64_t ticks = processorClock();
    uint32_t h1 = 0;
    for (int i = 0; i < 8; ++i)
        h1 = h1 * 257U + uint32_t((uint64_t(now) >> (8 * i)) & 0xffU);
    uint32_t h2 = 0;
    const uint32_t ticks32 = uint32_t(ticks);
    for (int i = 0; i < 4; ++i)
        h2 = h2 * 257U + ((ticks32 >> (8 * i)) & 0xffU);
    const uint32_t counter = clockSeedCounter.fetch_add(1, std::memory_order_relaxed);
    return (h1 + counter) ^ h2;
}
