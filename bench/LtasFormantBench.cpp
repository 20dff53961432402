// The long-term average spectrum of a 60 s selection through the worker (read, window, transform,
// power and running average of every slice) beside the same work as plain loops around the kit
// transform (and the bare transforms alone); and one
// formant estimate of a spectrum (candidate search and least-squares fit) beside the one transform
// its frame takes.

#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/signal/dsp/FFT.h"
#include "engine/signal/dsp/WindowFunctions.h"
#include "engine/signal/formant/FormantEstimator.h"
#include "engine/signal/ltas/LTASManager.h"
#include "kit/AlignedAllocator.h"
#include "options/AnalyzerData.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <vector>

namespace ltasBench {

constexpr int kRate = 44100;
// 60 × 44100 gives 2,646,000 mono frames, which is both the length of the test sound and the end
// of the range averaged.
constexpr int kMinute = 60 * kRate;

// The minute is synthesised on the first call and kept for the life of the process, so each
// benchmark reads the same samples. Initialisation of a local static is thread safe in C++, so a
// worker thread may be the first caller.
const std::vector<float>& minuteOfVoice()
{
    static const std::vector<float> samples = [] {
        std::vector<float> out(kMinute);
        double phase = 0.0;
        for (int i = 0; i < kMinute; ++i) {
            const double t = static_cast<double>(i) / kRate;
            // A vibrato of 40 cents either way at 5.5 Hz: the pitch moves between about 215.0 and
            // 225.1 Hz.
            const double f = 220.0 * std::pow(2.0, 40.0 / 1200.0 * std::sin(2.0 * std::numbers::pi * 5.5 * t));
            // The three amplitudes add up to 0.75, so a sample cannot leave the range -1 to 1.
            out[i] = static_cast<float>(0.4 * std::sin(phase) + 0.25 * std::sin(2 * phase) + 0.1 * std::sin(3 * phase));
            // The phase is accumulated instead of computed as f * t, because a changing f would
            // make that product jump ahead of the intended pitch. Wrapping at a full turn keeps
            // the number small and leaves the second and third harmonics unchanged, as they use
            // whole multiples of it.
            phase = std::fmod(phase + 2.0 * std::numbers::pi * f / kRate, 2.0 * std::numbers::pi);
        }
        return out;
    }();
    return samples;
}

class MinuteSource : public WaveViewModelDataSource
{
public:
    int frameCount() override { return kMinute; }
    int sampleRate() override { return kRate; }
    // Frames before the start or past the end read as silence. The slice loops depend on this,
    // since their first slices begin at negative frames.
    void readFrames(float* buffer, int start, int count, bool, bool) override
    {
        const auto& s = minuteOfVoice();
        for (int i = 0; i < count; ++i) {
            const int k = start + i;
            buffer[i] = k >= 0 && k < kMinute ? s[static_cast<size_t>(k)] : 0.0f;
        }
    }
};

class Session : public LTASParamSource
{
public:
    const Options::AnalyzerData& analyzerData() override { return settings; }
    const Options::AnalyzerDisplayType& displayType() override { return display; }
    WaveViewModelDataSource* dataSource() override { return &source; }
    const SegmentBoundaries& segmentBoundaries() override { return boundaries; }
    SpectrumSmoothingKernel* smoothingKernel() override { return nullptr; }
    // Derived from the same settings and rate as SliceGrid::frame, so the worker's frame and the
    // one in the reference loops agree.
    int frameLength() override { return settings.transformSize(kRate); }

    MinuteSource source;
    Options::AnalyzerData settings; // defaults: the program's transform and 10 slices per second
    Options::AnalyzerDisplayType display;
    SegmentBoundaries boundaries;
};

class NoClient : public LTASManager::Client
{
public:
    void onLTASReady() override {}
};

// The slice grid the worker uses: hop min(round(rate / resolution), frame / 2).
struct SliceGrid
{
    int frame;
    int points;
    int hop;
    int count;
    // The initialiser list sets frame before the body derives hop from it. If frame were 4096,
    // half of it (2048) would be below the 4410 of ten slices a second, so hop would be 2048 and
    // count 2,646,000 / 2048 = 1291, the remainder dropped.
    explicit SliceGrid(const Options::AnalyzerData& settings)
        : frame(settings.transformSize(kRate)), points(settings.numPointsPerHDTransform)
    {
        hop = std::min(static_cast<int>(std::lround(kRate / settings.ltasTimeResolution)), frame / 2);
        count = kMinute / hop;
    }
};

// One iteration: a fresh worker averages the whole minute.
void BM_LtasMinute_Worker(benchmark::State& state)
{
    Session session;
    NoClient client;
    // The request holds the addresses of this range and of the session, so both are declared
    // outside the loop and outlive each iteration's manager.
    const FrameRange minute(0, kMinute);
    for (auto _ : state) {
        LTASManager manager;
        manager.setClient(&client);
        LTASRequest request;
        request.fileId = 1;
        request.windowSerial = 1;
        request.paramSource = &session;
        request.range = &minute;
        manager.addJob(request);
        manager.startIfEnabled();
        manager.wait();
        benchmark::DoNotOptimize(manager.doneJobCount());
    }
    const SliceGrid grid(session.settings);
    // Items are slices in all three minute benchmarks, so their items per second compare directly.
    state.SetItemsProcessed(state.iterations() * grid.count);
    state.counters["frame"] = grid.frame;
    state.counters["points"] = grid.points;
    state.SetLabel("slices");
}
// The work runs on the worker thread: wall time, and the CPU time of the whole process (the
// references report the same two clocks, so a loaded machine does not favour either side).
BENCHMARK(BM_LtasMinute_Worker)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()->MeasureProcessCPUTime();

// Reading the frames is timed along with the transforms; windowing, power and averaging are left
// out.
void BM_LtasMinute_BareTransforms(benchmark::State& state)
{
    Session session;
    const SliceGrid grid(session.settings);
    std::unique_ptr<FFT_s> fft(createFFT_s(grid.points, 0, false));
    FloatVector frame(static_cast<size_t>(grid.points) + 2);
    // A real transform of N points has N/2 + 1 complex bins, stored as real and imaginary pairs,
    // hence N + 2 floats.
    FloatVector spectrum(static_cast<size_t>(grid.points) + 2);
    for (auto _ : state) {
        // Slice i ends at frame i * hop, so counting starts at 1. With a frame of 4096 and a hop
        // of 2048, the first slice starts at -2048 and the last ends at 2,643,968, still inside
        // the minute.
        for (int i = 1; i <= grid.count; ++i) {
            session.source.readFrames(frame.data(), i * grid.hop - grid.frame, grid.frame, true, false);
            fft->forward(frame.data(), spectrum.data());
            benchmark::DoNotOptimize(spectrum.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * grid.count);
    state.SetLabel("slices");
}
BENCHMARK(BM_LtasMinute_BareTransforms)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()->MeasureProcessCPUTime();

// The worker's work as plain loops: read, window, transform, power, and the running sum of the
// power of every bin over all slices, divided by the slice count at the end.
void BM_LtasMinute_PlainLoops(benchmark::State& state)
{
    Session session;
    const SliceGrid grid(session.settings);
    std::unique_ptr<FFT_s> fft(createFFT_s(grid.points, 0, false));
    FloatVector window(static_cast<size_t>(grid.frame));
    windowFunction(static_cast<int>(session.settings.windowFunction2), window);
    FloatVector frame(static_cast<size_t>(grid.points) + 2);
    FloatVector spectrum(static_cast<size_t>(grid.points) + 2);
    // Holds points / 2 bins, leaving out the last one at half the sample rate. The sums are
    // doubles because hundreds of float powers are added to each.
    std::vector<double> average(static_cast<size_t>(grid.points / 2));
    for (auto _ : state) {
        std::fill(average.begin(), average.end(), 0.0);
        for (int i = 1; i <= grid.count; ++i) {
            session.source.readFrames(frame.data(), i * grid.hop - grid.frame, grid.frame, true, false);
            for (int j = 0; j < grid.frame; ++j)
                frame[static_cast<size_t>(j)] *= window[static_cast<size_t>(j)];
            // The read fills only the first grid.frame values, so the rest is cleared to pad the
            // transform with zeros.
            std::fill(frame.begin() + grid.frame, frame.end(), 0.0f);
            fft->forward(frame.data(), spectrum.data());
            for (int k = 0; k < grid.points / 2; ++k) {
                const float re = spectrum[static_cast<size_t>(2 * k)];
                const float im = spectrum[static_cast<size_t>(2 * k + 1)];
                average[static_cast<size_t>(k)] += re * re + im * im;
            }
        }
        for (double& a : average)
            a /= grid.count;
        benchmark::DoNotOptimize(average.data());
    }
    state.SetItemsProcessed(state.iterations() * grid.count);
    state.SetLabel("slices");
}
BENCHMARK(BM_LtasMinute_PlainLoops)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()->MeasureProcessCPUTime();

// The fit prints its tables; they go to /dev/null while the benchmark runs.
class QuietStdout
{
public:
    QuietStdout()
    {
        // Text already buffered must go out before descriptor 1 is redirected, or it would end up
        // in /dev/null.
        std::fflush(stdout);
        saved = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout()
    {
        // The flush comes before the restore, so that the fit's buffered tables still go to
        // /dev/null and not to the real output.
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }

private:
    int saved;
};

std::vector<float> threeFormantSpectrum(double binWidth)
{
    // Each row is a peak's centre, its half-width at half height, and its height. The first adds
    // 1.0 at 603.3 and 0.5 at 673.3.
    const double formants[3][3] = {{603.3, 70.0, 1.0}, {1487.1, 110.0, 0.45}, {2519.6, 150.0, 0.2}};
    std::vector<float> db(2048);
    for (int i = 0; i < 2048; ++i) {
        // This floor keeps the level from falling below -60 dB between and beyond the peaks.
        double sum = 1e-3;
        for (const auto& p : formants) {
            const double x = (i * binWidth - p[0]) / p[1];
            sum += p[2] / (x * x + 1.0);
        }
        db[static_cast<size_t>(i)] = static_cast<float>(20.0 * std::log10(sum));
    }
    return db;
}

void BM_FormantFit_Estimate(benchmark::State& state)
{
    FormantEstimator estimator;
    estimator.prepare(kRate);
    // The spectrum is built from the estimator's own bin width, read after prepare(), so the peaks
    // sit at the intended frequencies whatever that width is.
    const std::vector<float> db = threeFormantSpectrum(estimator.binWidth);
    // Lives until the function returns, so standard output is back before the benchmark's results
    // are reported.
    QuietStdout quiet;
    for (auto _ : state) {
        estimator.estimate(db.data(), static_cast<int>(db.size()), false, 16);
        benchmark::DoNotOptimize(estimator.formantList().data());
    }
    state.counters["formants"] = static_cast<double>(estimator.formantList().size());
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("fits");
}
BENCHMARK(BM_FormantFit_Estimate)->Unit(benchmark::kMicrosecond);

void BM_FormantFit_BareTransform(benchmark::State& state)
{
    // 4096 points match the 2048 bins of the spectrum given to the fit.
    std::unique_ptr<FFT_s> fft(createFFT_s(4096, 0, false));
    FloatVector frame(minuteOfVoice().begin(), minuteOfVoice().begin() + 4096);
    frame.resize(4096 + 2);
    FloatVector spectrum(4096 + 2);
    for (auto _ : state) {
        fft->forward(frame.data(), spectrum.data());
        benchmark::DoNotOptimize(spectrum.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames");
}
BENCHMARK(BM_FormantFit_BareTransform)->Unit(benchmark::kMicrosecond);

} // namespace ltasBench
