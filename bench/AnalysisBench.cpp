// Throughput of the analysis hot paths beside references:
// - spectrum frames of 4096 points (window, transform, power, decibels) against the same work as
//   plain loops around a measured FFTW plan, and against the kit transform alone;
// - the pitch chain's padded spectrum frame (2048 samples in 8192 points) against the bare
//   full-length transform it replaces;
// - pitch blocks over one minute of 44.1 kHz sound at 100 blocks per second (the pitch cache's
//   rate) against the transforms each block needs (one 8192-point spectrum transform and the
//   2048-point forward and inverse transforms of the autocorrelation), and against a plain pitch
//   tracker doing the same work as loops around measured FFTW plans: the windowed spectrum, the
//   autocorrelation of the block, the best normalised lag between 60 Hz and 1000 Hz refined by a
//   parabola, voiced above a clarity threshold.

#include "engine/signal/analysis/FrequencyAnalyzer.h"
#include "engine/signal/analysis/PitchAnalysisChain.h"
#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/signal/dsp/FFT.h"
#include "engine/signal/dsp/WindowFunctions.h"
#include "options/AnalyzerData.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cfloat>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace analysisBench {

constexpr int kRate = 44100;
constexpr int kMinute = 60 * kRate;
// 44100 / 100 is exactly 441 samples, so the minute of 2646000 samples holds 6000 whole hops.
constexpr int kBlockHop = kRate / 100;

// A sung tone: harmonics of 220 Hz with a 5.5 Hz vibrato of +-40 cents and a little noise.
const std::vector<float>& minuteOfVoice()
{
    // Built once, on the first call; afterwards the same vector is returned by reference. It is
    // never resized and lives until the program ends, so the pointers the benchmarks take from
    // data() stay valid.
    static const std::vector<float> samples = [] {
        std::vector<float> out(kMinute);
        double phase = 0.0;
        // The fixed seed gives the same noise in every run, so results stay comparable.
        std::uint32_t noise = 12345u;
        for (int i = 0; i < kMinute; ++i) {
            const double t = static_cast<double>(i) / kRate;
            // 1200 cents make an octave, so 40 cents are a factor of 2^(1/30): the frequency
            // swings between about 215.0 and 225.1 Hz.
            const double f = 220.0 * std::pow(2.0, 40.0 / 1200.0 * std::sin(2.0 * std::numbers::pi * 5.5 * t));
            // The unsigned arithmetic wraps modulo 2^32 by definition; a signed type would
            // overflow here.
            noise = noise * 1664525u + 1013904223u;
            const double n = (static_cast<double>(noise) / 4294967296.0 - 0.5) * 0.01;
            // The amplitudes add up to at most 0.855 with the noise, so the sound stays inside -1
            // to 1 without clipping.
            out[i] = static_cast<float>(0.4 * std::sin(phase) + 0.25 * std::sin(2 * phase) + 0.15 * std::sin(3 * phase) +
                                        0.05 * std::sin(5 * phase) + n);
            // The phase is summed step by step because the frequency changes with every sample.
            // Taking off whole turns keeps it small and precise, and does not disturb the
            // harmonics, which use whole multiples of it.
            phase = std::fmod(phase + 2.0 * std::numbers::pi * f / kRate, 2.0 * std::numbers::pi);
        }
        return out;
    }();
    return samples;
}

// Feeds the generated minute to the pitch chain from memory, so no file access enters the timing.
// Both flags of readFrames are ignored.
class MemorySource : public WaveViewModelDataSource
{
public:
    int frameCount() override { return kMinute; }
    void readFrames(float* buffer, int start, int count, bool, bool) override
    {
        const auto& s = minuteOfVoice();
        for (int i = 0; i < count; ++i) {
            const int k = start + i;
            // Positions outside the minute read as silence, so a block may reach over either end:
            // a read from -512 begins with 512 zeros.
            buffer[i] = k >= 0 && k < kMinute ? s[static_cast<size_t>(k)] : 0.0f;
        }
    }
    int sampleRate() override { return kRate; }
};

void BM_SpectrumFrame_FrequencyAnalyzer(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    FrequencyAnalyzer analyzer;
    // Transform size and frame length are equal here, so nothing is padded. The 6 is also what the
    // plain FFTW loops pass to windowFunction; change both together, or the two no longer do the
    // same work.
    analyzer.init(kRate, points, points, 6, 0.0);
    std::vector<float> out(static_cast<size_t>(points / 2));
    const float* frame = minuteOfVoice().data();
    for (auto _ : state) {
        analyzer.spectrumDecibels(frame, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    // One iteration is one frame, so the reported items per second are frames per second.
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames");
}
BENCHMARK(BM_SpectrumFrame_FrequencyAnalyzer)->Arg(4096);

void BM_SpectrumFrame_BareKitTransform(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    std::unique_ptr<FFT_s> fft(createFFT_s(points, 0, false));
    FloatVector in(minuteOfVoice().begin(), minuteOfVoice().begin() + points);
    // Two floats more than the input: for 4096 points that is room for 2049 complex pairs.
    FloatVector out(static_cast<size_t>(points) + 2);
    for (auto _ : state) {
        fft->forward(in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames");
}
BENCHMARK(BM_SpectrumFrame_BareKitTransform)->Arg(4096);

// The same frame as plain loops: window, a measured FFTW plan, power, decibels with the analyser's
// calibration offset.
void BM_SpectrumFrame_PlainFftw(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    FloatVector window(static_cast<size_t>(points));
    windowFunction(6, window);
    // Worked out once before the timing, so that calibration costs the loop one addition per bin.
    const double offset = FrequencyAnalyzer::modelDecibelOffset(6, points, points);
    float* in = fftwf_alloc_real(static_cast<size_t>(points));
    fftwf_complex* spectrum = fftwf_alloc_complex(static_cast<size_t>(points / 2 + 1));
    // Planning with FFTW_MEASURE overwrites both arrays, so the input may only be filled
    // afterwards, as the timed loop does for each frame.
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(points, in, spectrum, FFTW_MEASURE);
    std::vector<float> out(static_cast<size_t>(points / 2));
    const float* frame = minuteOfVoice().data();
    for (auto _ : state) {
        for (int i = 0; i < points; ++i)
            in[i] = frame[i] * window[static_cast<size_t>(i)];
        fftwf_execute(plan);
        // The transform yields points / 2 + 1 bins; the last one, at half the sample rate, is left
        // out.
        for (int k = 0; k < points / 2; ++k) {
            const float p = spectrum[k][0] * spectrum[k][0] + spectrum[k][1] * spectrum[k][1];
            // 4.3429448 is 10 / ln 10, which turns the natural logarithm of a power into decibels:
            // a power of 100 gives 4.605 * 4.343 = 20 dB. The floor keeps an empty bin at about
            // -379 dB before the offset instead of minus infinity.
            out[static_cast<size_t>(k)] = 4.3429448f * std::log(std::max(p, FLT_MIN)) + static_cast<float>(offset);
        }
        benchmark::DoNotOptimize(out.data());
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(spectrum);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames");
}
BENCHMARK(BM_SpectrumFrame_PlainFftw)->Arg(4096);

// The pitch chain's spectrum: a 2048-sample frame padded to 8192 points (window, transform, power
// with its floor), beside the bare full-length kit transform of the padded frame alone.
void BM_PaddedFrame_FrequencyAnalyzer(benchmark::State& state)
{
    FrequencyAnalyzer analyzer;
    analyzer.init(kRate, 8192, 2048, 6, 0.0);
    std::vector<float> out(8192 / 2);
    const float* frame = minuteOfVoice().data();
    for (auto _ : state) {
        analyzer.powerSpectrum(frame, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames");
}
BENCHMARK(BM_PaddedFrame_FrequencyAnalyzer);

void BM_PaddedFrame_BareKitTransform(benchmark::State& state)
{
    std::unique_ptr<FFT_s> fft(createFFT_s(8192, 0, false));
    FloatVector in(8192, 0.0f);
    // Only the first 2048 values are sound, the other 6144 stay zero. The copy is made once,
    // outside the timing, and no window is applied.
    std::copy(minuteOfVoice().begin(), minuteOfVoice().begin() + 2048, in.begin());
    FloatVector out(8192 + 2);
    for (auto _ : state) {
        fft->forward(in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames");
}
BENCHMARK(BM_PaddedFrame_BareKitTransform);

// One iteration is the whole minute: the reported time is the time for the minute, items are blocks.
void BM_PitchMinute_PitchAnalysisChain(benchmark::State& state)
{
    // Declared before the chain, which is given its address, and therefore destroyed after it.
    MemorySource source;
    PitchAnalysisChain chain;
    chain.init(&source, Options::AnalyzerData());
    int64_t blocks = 0;
    int voiced = 0;
    for (auto _ : state) {
        // Starts again with each minute, so the counter shows one minute's voiced blocks, while
        // blocks adds up over all iterations for the rate.
        voiced = 0;
        for (int frame = 0; frame < kMinute; frame += kBlockHop) {
            PitchEstimate estimate;
            voiced += chain.pitchAt(frame, &estimate) ? 1 : 0;
            ++blocks;
        }
        benchmark::DoNotOptimize(voiced);
    }
    state.SetItemsProcessed(blocks);
    state.counters["voicedBlocks"] = voiced;
    state.SetLabel("blocks");
}
BENCHMARK(BM_PitchMinute_PitchAnalysisChain)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_PitchMinute_BareKitTransforms(benchmark::State& state)
{
    std::unique_ptr<FFT_s> spectrumFft(createFFT_s(8192, 0, false));
    std::unique_ptr<FFT_s> correlationFft(createFFT_s(2048, 0, false));
    FloatVector frame(8192 + 2);
    FloatVector spectrum(8192 + 2);
    FloatVector padded(2048 + 2);
    FloatVector transformed(2048 + 2);
    const auto& samples = minuteOfVoice();
    int64_t blocks = 0;
    for (auto _ : state) {
        // Stops while a full 2048-sample frame still fits, which gives 5996 blocks a minute
        // against the chain's 6000. Compare the rates per block rather than the bare times.
        for (int start = 0; start + 2048 < kMinute; start += kBlockHop) {
            std::copy(samples.begin() + start, samples.begin() + start + 2048, frame.begin());
            spectrumFft->forward(frame.data(), spectrum.data());
            // The middle 1024 samples of the 2048-sample frame, with 512 left out on either side.
            std::copy(samples.begin() + start + 512, samples.begin() + start + 1536, padded.begin());
            correlationFft->forward(padded.data(), transformed.data());
            // The spectrum goes back as it came, without the squaring an autocorrelation needs,
            // because only the cost of the transforms is wanted.
            correlationFft->inverse(transformed.data(), padded.data());
            benchmark::DoNotOptimize(padded.data());
            ++blocks;
        }
    }
    state.SetItemsProcessed(blocks);
    state.SetLabel("blocks");
}
BENCHMARK(BM_PitchMinute_BareKitTransforms)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_PitchMinute_PlainAutocorrelation(benchmark::State& state)
{
    constexpr int kSpectrum = 8192;
    constexpr int kBlock = 1024;
    // Twice the block, so that the zero half keeps the circular correlation from wrapping the
    // block's end onto its start at the lags searched.
    constexpr int kCorrelation = 2 * kBlock;
    FloatVector window(static_cast<size_t>(kSpectrum));
    windowFunction(6, window);
    float* spectrumIn = fftwf_alloc_real(kSpectrum);
    fftwf_complex* spectrumOut = fftwf_alloc_complex(kSpectrum / 2 + 1);
    float* correlationIn = fftwf_alloc_real(kCorrelation);
    fftwf_complex* correlationOut = fftwf_alloc_complex(kCorrelation / 2 + 1);
    fftwf_plan spectrumPlan = fftwf_plan_dft_r2c_1d(kSpectrum, spectrumIn, spectrumOut, FFTW_MEASURE);
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(kCorrelation, correlationIn, correlationOut, FFTW_MEASURE);
    // This inverse transform may destroy its input, which does no harm as the forward one rewrites
    // correlationOut for every block.
    fftwf_plan inverse = fftwf_plan_dft_c2r_1d(kCorrelation, correlationOut, correlationIn, FFTW_MEASURE);
    std::vector<float> power(kSpectrum / 2);
    const auto& samples = minuteOfVoice();
    // Whole lags: 44100 / 1000 gives 44 samples (about 1002 Hz) and 44100 / 60 gives 735.
    const int minLag = kRate / 1000;
    const int maxLag = kRate / 60;
    int64_t blocks = 0;
    int voiced = 0;
    for (auto _ : state) {
        voiced = 0;
        // Each block reads 8192 samples of sound, so the minute yields 5982 blocks here;
        // voicedBlocks counts out of that number.
        for (int start = 0; start + kSpectrum < kMinute; start += kBlockHop) {
            for (int i = 0; i < kSpectrum; ++i)
                spectrumIn[i] = samples[static_cast<size_t>(start + i)] * window[static_cast<size_t>(i)];
            fftwf_execute(spectrumPlan);
            for (int k = 0; k < kSpectrum / 2; ++k)
                power[static_cast<size_t>(k)] = spectrumOut[k][0] * spectrumOut[k][0] + spectrumOut[k][1] * spectrumOut[k][1];
            benchmark::DoNotOptimize(power.data());

            for (int i = 0; i < kBlock; ++i)
                correlationIn[i] = samples[static_cast<size_t>(start + i)];
            // Needed for every block, since the inverse transform has written its result over the
            // whole of correlationIn.
            std::fill(correlationIn + kBlock, correlationIn + kCorrelation, 0.0f);
            fftwf_execute(forward);
            for (int k = 0; k <= kCorrelation / 2; ++k) {
                // The inverse transform of the power spectrum is the autocorrelation. The real
                // part takes in both old parts, so the imaginary part may be cleared only after
                // it. Unlike the power loop above, this one includes the last bin, which the
                // inverse needs.
                correlationOut[k][0] = correlationOut[k][0] * correlationOut[k][0] + correlationOut[k][1] * correlationOut[k][1];
                correlationOut[k][1] = 0.0f;
            }
            fftwf_execute(inverse);
            // The value at lag 0 is the block's energy. FFTW leaves results scaled by the
            // transform length, but that factor cancels in the ratios below.
            const float energy = correlationIn[0];
            int best = minLag;
            // The strict comparison keeps the shortest lag among equals.
            for (int lag = minLag; lag <= maxLag && lag < kBlock; ++lag)
                if (correlationIn[lag] > correlationIn[best])
                    best = lag;
            // The best lag lies between 44 and 735, so both neighbours are inside the array.
            const float a = correlationIn[best - 1];
            const float b = correlationIn[best];
            const float c = correlationIn[best + 1];
            const float denominator = a - 2 * b + c;
            // Vertex of the parabola through the three points. With a = 0.8, b = 1.0 and c = 0.9
            // the denominator is -0.3 and the shift +0.167, towards the higher neighbour. Three
            // points in a line, as in silence, have no vertex, and the whole lag stands.
            const float lag = best + (denominator != 0.0f ? 0.5f * (a - c) / denominator : 0.0f);
            // The energy is tested first so that a silent block counts as unvoiced without
            // dividing by zero.
            const bool isVoiced = energy > 0.0f && b / energy > 0.5f;
            voiced += isVoiced ? 1 : 0;
            benchmark::DoNotOptimize(lag);
            ++blocks;
        }
        benchmark::DoNotOptimize(voiced);
    }
    fftwf_destroy_plan(spectrumPlan);
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    fftwf_free(spectrumIn);
    fftwf_free(spectrumOut);
    fftwf_free(correlationIn);
    fftwf_free(correlationOut);
    state.SetItemsProcessed(blocks);
    // The count from the last iteration, which is one minute's worth.
    state.counters["voicedBlocks"] = voiced;
    state.SetLabel("blocks");
}
BENCHMARK(BM_PitchMinute_PlainAutocorrelation)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace analysisBench
