/*
 * Sums gradient noise over several octaves. The constructor works out a rate and a weight per
 * octave and shuffles a lookup table. After that value() only reads these tables, so a sample
 * index gives the same number however often and in whatever order it is asked for.
 */
#include "tonegen/CoherentNoise.h"

#include "engine/signal/analysis/ArrayUtilities.h"
#include "options/ModifierParam.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

CoherentNoise::CoherentNoise(const Options::NoiseParam& parameters, double sampleRate, uint32_t seed)
    : frequency(parameters.frequency), timeScale(sampleRate > 0.0 ? 2.0 / sampleRate : 0.0),
      amplitude(parameters.amplitude / 0.947553), lacunarity(parameters.lacunarity),
      gain(std::pow(10.0, parameters.dbDelta * 0.05))
{
    const int wanted = std::clamp(parameters.numOvertones, 1, kMaxOctaves);
    if (frequency > 0.0) {
        // Octaves above half the sample rate add nothing but aliasing. A lacunarity of 1 or less
        // never reaches it: every octave asked for is used.
        int k = 0;
        if (lacunarity > 1.0) {
            // From 100 Hz with lacunarity 2 at 44100 samples per second, 100 to 12800 pass and
            // 25600 fails: eight octaves, if that many are wanted.
            for (double f = frequency; f < sampleRate / 2.0 && k < wanted; f *= lacunarity)
                ++k;
        } else {
            k = wanted;
        }
        // A frequency already at or above half the rate counts no octave, yet value() needs one.
        octaves = std::clamp(k, 1, wanted);
    } else {
        octaves = 1;
    }
    double f = frequency;
    double w = 1.0;
    weightSum = 0.0;
    for (int o = 0; o < octaves; ++o) {
        octaveRate[std::size_t(o)] = f * timeScale;
        octaveWeight[std::size_t(o)] = w;
        weightSum += w;
        f *= lacunarity;
        w *= gain;
    }
    if (!(weightSum > 0.0))
        weightSum = 1.0;

    if (seed == 0)
        seed = randomDeviceSeed();
    for (std::size_t i = 0; i < permutation.size(); ++i)
        permutation[i] = static_cast<uint8_t>(i & 0xff);
    std::mt19937 generator(seed);
    // A Fisher-Yates shuffle: the 256 byte values stay equally frequent, 256 times each.
    for (uint32_t i = 1; i < permutation.size(); ++i) {
        const uint32_t j = std::uniform_int_distribution<uint32_t>(0, i)(generator);
        if (j != i)
            std::swap(permutation[i], permutation[j]);
    }
}

double CoherentNoise::noiseAt(double x) const
{
    const double cell = std::floor(x);
    const double t = x - cell;
    const auto i = static_cast<int64_t>(cell);
    // The mask wraps negative cells too, so the pattern repeats after 65536 cells.
    const unsigned h0 = permutation[static_cast<std::size_t>(i & 0xffff)];
    const unsigned h1 = permutation[static_cast<std::size_t>((i + 1) & 0xffff)];
    // The low three bits give a size from 1 to 8 and the fourth the sign: 11 becomes -4.
    const auto gradient = [](unsigned h) {
        const double g = double((h & 7u) + 1u);
        return (h & 8u) ? -g : g;
    };
    // The falloff is 1 at a lattice point and 0 at its neighbour, so cells join without a step.
    const double a = 1.0 - t * t;
    const double u = t - 1.0;
    const double b = 1.0 - u * u;
    return 0.3950617283950617 * (gradient(h0) * t * (a * a) * (a * a) + gradient(h1) * u * (b * b) * (b * b));
}

double CoherentNoise::value(int64_t sampleIndex) const
{
    const double k = double(sampleIndex);
    if (octaves == 1)
        return noiseAt(k * octaveRate[0]) * amplitude;
    double sum = 0.0;
    for (int o = 0; o < octaves; ++o)
        sum += octaveWeight[std::size_t(o)] * noiseAt(k * octaveRate[std::size_t(o)]);
    return sum / weightSum * amplitude;
}
