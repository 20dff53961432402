#pragma once
// The program's pseudo-random source: MT19937 with its own seeding rule and a clock seed.

#include <cstdint>

class MersenneTwister
{
public:
    static constexpr int N = 624;

    explicit MersenneTwister(uint32_t seedValue);
    MersenneTwister();

    void seed(uint32_t x);
    uint32_t nextWord();
    double normal();

    // A seed from the calendar time, the processor clock and a call counter, so two
    // calls within one clock tick still differ.
    static uint32_t clockSeed();

private:
    void twist();

    uint32_t state[N];
    uint32_t* next = state;
    int left = 0;
    double cachedNormal = 0.0;
    bool hasCachedNormal = false;
};
