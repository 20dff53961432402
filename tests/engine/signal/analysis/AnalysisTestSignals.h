#pragma once
// Signals with a known truth for the analysis tests: tones, harmonic series, vibrato, glides,
// seeded noise, and a sound source over such a signal.

#include "engine/store/audio/WaveViewModelDataSource.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

namespace analysisTestSignals {

inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

// sum over (harmonic number, amplitude) of amplitude * sin(2 pi h f0 t + h), n samples.
inline std::vector<float> harmonicSeries(double f0, double rate, int n, const std::vector<std::pair<int, double>>& partials)
{
    std::vector<float> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        double v = 0.0;
        for (const auto& [h, a] : partials)
            v += a * std::sin(kTwoPi * h * f0 * i / rate + h);
        out[static_cast<size_t>(i)] = static_cast<float>(v);
    }
    return out;
}

inline std::vector<float> cosine(double frequency, double rate, int n, double amplitude)
{
    std::vector<float> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        out[static_cast<size_t>(i)] = static_cast<float>(amplitude * std::cos(kTwoPi * frequency * i / rate));
    return out;
}

// A harmonic tone whose instantaneous fundamental is f(t) (Hz), integrated sample by sample; the
// partials are (harmonic number, amplitude).
template <class F>
std::vector<float> sweptTone(F frequencyAt, double rate, int n, const std::vector<std::pair<int, double>>& partials)
{
    std::vector<float> out(static_cast<size_t>(n));
    double phase = 0.0;
    for (int i = 0; i < n; ++i) {
        double v = 0.0;
        for (const auto& [h, a] : partials)
            v += a * std::sin(h * phase);
        out[static_cast<size_t>(i)] = static_cast<float>(v);
        phase += kTwoPi * frequencyAt(i / rate) / rate;
        if (phase > 1e6)
            phase = std::fmod(phase, kTwoPi);
    }
    return out;
}

// Gaussian white noise of standard deviation sigma, fixed seed.
inline std::vector<float> whiteNoise(int n, double sigma, std::uint32_t seed)
{
    std::mt19937 generator(seed);
    std::normal_distribution<double> normal(0.0, sigma);
    std::vector<float> out(static_cast<size_t>(n));
    for (auto& v : out)
        v = static_cast<float>(normal(generator));
    return out;
}

// A mono sound over a vector; frames outside it read as zeros.
class VectorSource : public WaveViewModelDataSource
{
public:
    VectorSource(std::vector<float> samples, int rate) : samples_(std::move(samples)), rate_(rate) {}

    int frameCount() override { return static_cast<int>(samples_.size()); }
    void readFrames(float* buffer, int start, int count, bool, bool) override
    {
        ++reads;
        lowestStart = std::min(lowestStart, start);
        for (int i = 0; i < count; ++i) {
            const long long k = static_cast<long long>(start) + i;
            buffer[i] = k >= 0 && k < static_cast<long long>(samples_.size()) ? samples_[static_cast<size_t>(k)] : 0.0f;
        }
    }
    int sampleRate() override { return rate_; }

    int reads = 0;
    int lowestStart = 0;

private:
    std::vector<float> samples_;
    int rate_;
};

} // namespace analysisTestSignals
