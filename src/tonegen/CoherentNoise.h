#pragma once
// Smooth, deterministic noise for the tone generator's irregularity modifiers: one-dimensional
// gradient noise read at two lattice points per period of the noise frequency, summed over octaves
// whose frequencies grow by the lacunarity and whose weights change by dbDelta per octave, scaled
// so that the amplitude is its peak. The same seed and parameters give the same values. Built when
// a sound generator is prepared; value() is read by one rendering thread.

#include <array>
#include <cstdint>

namespace Options {
class NoiseParam;
}

class CoherentNoise
{
public:
    static constexpr int kMaxOctaves = 20;

    // seed 0 draws a fresh seed from the random device.
    CoherentNoise(const Options::NoiseParam& parameters, double sampleRate, uint32_t seed);

    // The noise at a sample index.
    double value(int64_t sampleIndex) const;

    int octaveCount() const { return octaves; }

private:
    double noiseAt(double x) const;

    double frequency = 0.0;
    double timeScale = 0.0; // 2 / sample rate
    double amplitude = 0.0; // already divided by the noise's own peak
    double lacunarity = 2.0;
    double gain = 1.0; // weight factor from one octave to the next
    int octaves = 1;
    std::array<double, kMaxOctaves> octaveRate{}; // frequency x time scale of each octave
    std::array<double, kMaxOctaves> octaveWeight{};
    double weightSum = 1.0;
    std::array<uint8_t, 65536> permutation{};
};
