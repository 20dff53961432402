// The spectrogram of 60 s at 48 kHz (4096-point transform, Hann window, hop 256: 11250 columns)
// computed through the spectrogram model (sample reads, the frequency analyser, the column store,
// reduction to 512 display rows) beside a bare FFTW loop that only windows, transforms and forms
// the power of the same frames. Counters: columns per second; the model's goal is at least 90 % of
// the bare loop's rate.

#include "engine/signal/analysis/FrequencyAnalyzer.h"
#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/signal/dsp/WindowFunctions.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/FreqViewModelSpectrogram.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace spectrogramBench {

// Two benchmarks run over one generated minute of sound and report the same columns per second
// counter, so their figures compare directly. throughModel wires a source, an analyser and a
// column geometry to the model once, then times repeated full updates. bareFftwLoop prepares its
// window, buffers and plan once, then times windowing, transform and power for each frame. Setup
// stays outside both timed loops.
constexpr int kRate = 48000;
constexpr int kFrames = 60 * kRate;
constexpr int kPoints = 4096;
constexpr int kHop = 256;
// 2880000 / 256 = 11250 hops, less 4096 / 256 = 16, gives 11234 columns. The last bare frame
// starts at 11233 × 256 = 2875648 and ends at 2879744, below 2880000, so the bare loop needs no
// bounds check.
constexpr int kColumns = kFrames / kHop - kPoints / kHop; // every window lies inside the sound
constexpr int kHannKind = 2;

// Built on the first call and kept for the process, so both benchmarks read the same samples. The
// two amplitudes add up to at most 0.6, inside full scale.
const std::vector<float>& minute()
{
    static const std::vector<float> s = [] {
        std::vector<float> out(kFrames);
        for (int i = 0; i < kFrames; ++i) {
            const double t = static_cast<double>(i) / kRate;
            out[static_cast<std::size_t>(i)] = static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * 220.0 * t) +
                                                                  0.2 * std::sin(2 * std::numbers::pi * 660.0 * t));
        }
        return out;
    }();
    return s;
}

class MinuteSource : public WaveViewModelDataSource
{
public:
    int frameCount() override { return kFrames; }
    int sampleRate() override { return kRate; }
    // Frames before 0 or past the end are written as zeros. With start = -100 and count = 300,
    // lead is 100, from is 0 and n is 200; with start = 2879900, n is 100 and 200 zeros follow.
    void readFrames(float* buffer, int start, int count, bool, bool) override
    {
        const std::vector<float>& s = minute();
        int lead = 0;
        if (start < 0) {
            lead = std::min(count, -start);
            std::memset(buffer, 0, sizeof(float) * static_cast<std::size_t>(lead));
        }
        const int from = start + lead;
        const int n = std::max(0, std::min(count - lead, kFrames - from));
        std::memcpy(buffer + lead, s.data() + from, sizeof(float) * static_cast<std::size_t>(n));
        if (lead + n < count)
            std::memset(buffer + lead + n, 0, sizeof(float) * static_cast<std::size_t>(count - lead - n));
    }
};

void throughModel(benchmark::State& state)
{
    // source and analyzer are declared before the model that gets their addresses, so they are
    // destroyed after it.
    MinuteSource source;
    FrequencyAnalyzer analyzer;
    analyzer.init(kRate, kPoints, kPoints, kHannKind, 0.0);
    analyzer.setDisplayRange(0.0, 100.0);
    FreqViewModelSpectrogram model;
    SpectrogramStoreGeometry g;
    g.columnCount = kColumns;
    g.pixelRows = 512;
    g.binCount = kPoints / 2;
    g.sampleRate = kRate;
    g.scale.setScaleMode(0, false);
    g.scale.setRange(0.0, 5000.0, false);
    g.scale.setViewExtent(512);
    model.columnStore().setGeometry(g);
    model.setSource(&source);
    model.setAnalyzer(&analyzer);
    FreqViewModelInput input;
    input.width = kColumns;
    input.hopSize = kHop;
    input.setFrameSize(kPoints, kPoints / 2);
    input.setFileLength(kFrames);
    // Column c's window starts half a window before c × hop: shift so all lie inside the sound.
    const int first = kPoints / 2 / kHop;
    // first is 2048 / 256 = 8, so the columns run from 8 to 11241; their windows start at samples
    // 0 to 2875648, as the bare loop's frames do.
    input.requestColumns({first, first + kColumns});
    for (auto _ : state) {
        input.rangeRestart = true; // a full recomputation every time
        QMutexLocker lock(&model.mutex());
        model.update(input, true);
        // Reads the last requested column while the lock is still held.
        benchmark::DoNotOptimize(model.columnStore().computeFrame().columnData(first + kColumns - 1));
    }
    state.counters["columns/s"] = benchmark::Counter(static_cast<double>(kColumns) * state.iterations(),
                                                     benchmark::Counter::kIsRate);
}

void bareFftwLoop(benchmark::State& state)
{
    const std::vector<float>& s = minute();
    FloatVector window(kPoints);
    windowFunction(kHannKind, window);
    float* in = fftwf_alloc_real(kPoints);
    fftwf_complex* out = fftwf_alloc_complex(kPoints / 2 + 1);
    std::vector<float> power(kPoints / 2);
    // Planning with FFTW_MEASURE runs trial transforms that overwrite in and out, so it comes
    // before any samples are written and outside the timed loop.
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(kPoints, in, out, FFTW_MEASURE);
    for (auto _ : state) {
        for (int c = 0; c < kColumns; ++c) {
            const float* x = s.data() + static_cast<std::size_t>(c) * kHop;
            for (int i = 0; i < kPoints; ++i)
                in[i] = x[i] * window[static_cast<std::size_t>(i)];
            fftwf_execute(plan);
            // The transform gives 2049 bins; the last one is left out, which leaves 2048, the
            // binCount used in throughModel.
            for (int k = 0; k < kPoints / 2; ++k)
                power[static_cast<std::size_t>(k)] = out[k][0] * out[k][0] + out[k][1] * out[k][1];
            benchmark::DoNotOptimize(power.data());
        }
    }
    state.counters["columns/s"] = benchmark::Counter(static_cast<double>(kColumns) * state.iterations(),
                                                     benchmark::Counter::kIsRate);
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}

// Registered first, so in a full run the tone already exists when throughModel reads it inside its
// timed loop.
BENCHMARK(bareFftwLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(throughModel)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace spectrogramBench

