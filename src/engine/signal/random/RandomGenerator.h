#pragma once
// Normally distributed values with a mean and deviation fixed at creation, from a 32-bit seed,
// behind one interface: the kit's block generator (kinds 0 and 1), the Mersenne-twister polar
// deviate (kind 2 and kinds above 3) and the standard MT19937 with polar distributions (kind 3).
// The same kind and seed give the same sequence. Not synchronised: one owner per generator.

#include "foundation/MersenneTwister.h"
#include "kit/AlignedAllocator.h"

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

class RandomGenerator
{
public:
    virtual ~RandomGenerator() = default;
    virtual void fill(double* values, int count) = 0;
    virtual void fill(float* values, int count) = 0;
};

std::unique_ptr<RandomGenerator> createRandomGenerator(unsigned seed, double mean, double deviation, unsigned kind);

class RNG_ipp : public RandomGenerator
{
public:
    RNG_ipp(unsigned seed, double mean, double deviation);
    void fill(double* values, int count) override;
    void fill(float* values, int count) override;

private:
    std::vector<std::uint64_t> state; // 8-byte aligned storage for the kit's state
    void* statePtr = nullptr;
    FloatVector temp;
};

class RNG_mtRand : public RandomGenerator
{
public:
    RNG_mtRand(unsigned seed, double mean, double deviation);
    void fill(double* values, int count) override;
    void fill(float* values, int count) override;

private:
    MersenneTwister generator;
    double mean;
    double deviation;
};

class RNG_mtRandDefault : public RandomGenerator
{
public:
    explicit RNG_mtRandDefault(unsigned seed);
    void fill(double* values, int count) override;
    void fill(float* values, int count) override;

private:
    MersenneTwister generator;
};

class RNG_std : public RandomGenerator
{
public:
    RNG_std(unsigned seed, double mean, double deviation);
    void fill(double* values, int count) override;
    void fill(float* values, int count) override;

private:
    template <class T>
    struct Distribution {
        T mean;
        T deviation;
        bool hasCached = false;
        T cached = 0;
    };
    float nextFloat();
    double nextDouble();

    std::mt19937 engine;
    Distribution<float> floatDistribution;
    Distribution<double> doubleDistribution;
};
