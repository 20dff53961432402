// The tone generator's cost per second of sound: a 30-partial tone at 110 Hz with a pitch sine,
// pitch irregularity, a volume gradient and a path of resonances, rendered through the live path
// (real-time stream, one hop per call, filtered frame by frame) and the block path (whole blocks,
// as the insert command renders), beside a bare sine bank of the kit: 30 phase ramps through
// sin_64f summed, the floor of additive synthesis. The last entry prints both costs and the ratios.

#include "kit/KitArith.h"
#include "kit/KitMath.h"
#include "options/ToneGeneratorOptions.h"
#include "tonegen/SoundGenerator.h"
#include "tonegen/SoundGeneratorStream.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <numbers>
#include <vector>

namespace toneGenBench {

constexpr double kRate = 44100.0;
constexpr double kSeconds = 3.0;
constexpr int kPartials = 30;

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// CPU seconds per second of sound of each measurement, for the closing ratio.
double liveCost = 0.0;
double blockCost = 0.0;
double sineBankCost = 0.0;

Options::ToneGeneratorOptions benchProfile()
{
    Options::ToneGeneratorOptions p;
    p.fundamentalFrom = 110.0;
    p.fundamentalTo = 110.0;
    p.duration = kSeconds;
    p.numHarmonics = kPartials;
    p.overtoneAmplitudeType = Options::ToneGeneratorOptions::TiltPerOctave;
    p.harmonicAmplitudeDelta = -6.0;
    p.sineWaveParam(0).enabled = true; // vibrato 5 Hz, 50 cents
    Options::NoiseParam& irregularity = p.noiseParam(0);
    irregularity.enabled = true;
    irregularity.amplitude = 2.0;
    Options::GradientParam& volume = p.gradientParam(1);
    volume.enabled = true;
    volume.from = 100.0;
    volume.to = 50.0;
    p.applyFormantFilter = true;
    const double formants[] = {700.0, 1200.0, 2600.0, 3300.0};
    p.defaultNode.filters().resize(4);
    for (int i = 0; i < 4; ++i) {
        p.defaultNode.filters()[std::size_t(i)].enabled = true;
        p.defaultNode.filters()[std::size_t(i)].frequency = formants[i];
        p.defaultNode.filters()[std::size_t(i)].bandwidth = formantBandwidthForFrequency(formants[i]);
    }
    p.createNodes({0.0, 0.5, 1.0}, 20.0, 0.0);
    p.syncNodeFilters();
    p.nodes[1].filters()[0].frequency = 400.0;
    p.nodes[1].filters()[1].frequency = 2000.0;
    return p;
}

void runStream(benchmark::State& state, bool realTime, double& cost)
{
    const Options::ToneGeneratorOptions profile = benchProfile();
    SoundGenerator generator(0);
    generator.maxPartials = 200;
    SoundGeneratorStream stream(generator, realTime);
    double cpu = 0.0;
    double sound = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        stream.restart(profile, kRate, 42);
        state.ResumeTiming();
        const double start = threadCpuSeconds();
        int64_t samples = 0;
        float sink = 0.0f;
        for (int32_t n; (n = stream.renderBlock()) > 0;) {
            samples += n;
            sink += stream.output()[n - 1];
        }
        cpu += threadCpuSeconds() - start;
        sound += double(samples) / kRate;
        benchmark::DoNotOptimize(sink);
    }
    cost = cpu / sound;
    state.counters["cpu_ms_per_sound_s"] = cost * 1000.0;
}

void BM_ToneGenerator_LivePath(benchmark::State& state)
{
    runStream(state, true, liveCost);
}
BENCHMARK(BM_ToneGenerator_LivePath)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ToneGenerator_BlockPath(benchmark::State& state)
{
    runStream(state, false, blockCost);
}
BENCHMARK(BM_ToneGenerator_BlockPath)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The floor: 30 partials as phase ramps through the kit's sine, summed, in hops of 2048.
void BM_KitSineBank(benchmark::State& state)
{
    const int hop = 2048;
    const auto total = static_cast<int>(kRate * kSeconds);
    DoubleVector ramp(hop);
    DoubleVector sum(hop);
    std::vector<double> phases(kPartials, 0.0);
    double cpu = 0.0;
    double sound = 0.0;
    for (auto _ : state) {
        const double start = threadCpuSeconds();
        for (int at = 0; at < total; at += hop) {
            const int n = std::min(hop, total - at);
            qdk::zero_64f(sum.data(), n);
            for (int k = 0; k < kPartials; ++k) {
                const double increment = 2.0 * std::numbers::pi * 110.0 * (k + 1) / kRate;
                qdk::vectorSlope_64f(ramp.data(), n, phases[std::size_t(k)], increment);
                phases[std::size_t(k)] = std::fmod(phases[std::size_t(k)] + increment * n, 2.0 * std::numbers::pi);
                qdk::sin_64f(ramp.data(), ramp.data(), n);
                qdk::add_64f_I(ramp.data(), sum.data(), n);
            }
            benchmark::DoNotOptimize(sum.data());
        }
        cpu += threadCpuSeconds() - start;
        sound += kSeconds;
    }
    sineBankCost = cpu / sound;
    state.counters["cpu_ms_per_sound_s"] = sineBankCost * 1000.0;
}
BENCHMARK(BM_KitSineBank)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Ratios(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(sineBankCost);
    if (sineBankCost <= 0.0)
        return;
    state.counters["live_over_sine_bank"] = liveCost / sineBankCost;
    state.counters["block_over_sine_bank"] = blockCost / sineBankCost;
    std::printf("CPU per second of sound: live path %.2f ms, block path %.2f ms, kit sine bank %.2f ms; "
                "live / sine bank %.2f, block / sine bank %.2f\n",
                liveCost * 1000.0, blockCost * 1000.0, sineBankCost * 1000.0, liveCost / sineBankCost,
                blockCost / sineBankCost);
}
BENCHMARK(BM_Ratios)->Iterations(1);

} // namespace toneGenBench
