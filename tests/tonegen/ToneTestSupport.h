// Helpers of the tone-generator tests: whole tones rendered through a stream, and the amplitude of
// a sinusoid in a signal measured with a Hann-windowed transform at that one frequency.
#pragma once

#include "options/ToneGeneratorOptions.h"
#include "tonegen/SoundGenerator.h"
#include "tonegen/SoundGeneratorStream.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace ToneTest {

// The profile's whole tone through a stream (block path unless realTime), seed 42.
inline std::vector<float> renderTone(const Options::ToneGeneratorOptions& profile, double rate, bool realTime = false,
                                     int32_t streamHop = 0, uint32_t seed = 42)
{
    SoundGenerator generator(streamHop);
    SoundGeneratorStream stream(generator, realTime);
    stream.restart(profile, rate, seed);
    std::vector<float> tone;
    for (int guard = 0; guard < 100000; ++guard) {
        const int32_t n = stream.renderBlock();
        if (n <= 0)
            break;
        tone.insert(tone.end(), stream.output(), stream.output() + n);
    }
    return tone;
}

// The amplitude of the sinusoid of `frequency` in signal[from, from + length).
inline double amplitudeAt(const std::vector<float>& signal, std::size_t from, std::size_t length, double rate,
                          double frequency)
{
    std::complex<double> sum = 0.0;
    double windowSum = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(length - 1));
        const double phase = -2.0 * M_PI * frequency * double(i) / rate;
        sum += w * double(signal[from + i]) * std::complex<double>(std::cos(phase), std::sin(phase));
        windowSum += w;
    }
    return 2.0 * std::abs(sum) / windowSum;
}

inline double decibels(double ratio)
{
    return 20.0 * std::log10(ratio);
}

// A constant tone of `partials` harmonics of f0 with flat amplitudes, no normalisation.
inline Options::ToneGeneratorOptions flatTone(double f0, int partials, double seconds)
{
    Options::ToneGeneratorOptions profile;
    profile.fundamentalFrom = f0;
    profile.fundamentalTo = f0;
    profile.numHarmonics = partials;
    profile.overtoneAmplitudeType = Options::ToneGeneratorOptions::FlatAmplitude;
    profile.magnitudeType = Options::ToneGeneratorOptions::NoNormalisation;
    profile.duration = seconds;
    return profile;
}

} // namespace ToneTest
