// A resize stops the window's update threads before it changes their models. While the
// spectrogram thread computes a full view of the largest transform (65536 points, 1920 columns),
// the GUI waits in stop() for it: the wait is measured with manual timing, many times, and its
// median, 95th percentile and longest value are reported (goal: below 50 ms). Beside it in the same run: one column of that
// transform (the most a stop can wait for now) and the whole chunk (what a stop waited for when
// the thread looked at its stop flag only between chunks).

#include "engine/signal/analysis/FrequencyAnalyzer.h"
#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/FreqViewModelSpectrogram.h"
#include "views/FreqViewSpectrogramUpdateThread.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>
#include <vector>

namespace resizeBench {

constexpr int kRate = 48000;
constexpr int kFrames = 120 * kRate;
constexpr int kPoints = 65536;
constexpr int kColumns = 1920;
constexpr int kHop = kFrames / (kColumns + 2);
constexpr int kHannKind = 2;

// The sound as a read cache holds it: two minutes of a tone, copied out.
class ToneSource : public WaveViewModelDataSource
{
public:
    ToneSource() : samples(kFrames)
    {
        for (int i = 0; i < kFrames; ++i)
            samples[static_cast<std::size_t>(i)] =
                static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * 220.0 * i / kRate));
    }
    int frameCount() override { return kFrames; }
    int sampleRate() override { return kRate; }
    void readFrames(float* buffer, int start, int count, bool, bool) override
    {
        for (int i = 0; i < count; ++i) {
            const int frame = start + i;
            buffer[i] = frame < 0 || frame >= kFrames ? 0.0f : samples[static_cast<std::size_t>(frame)];
        }
    }

private:
    std::vector<float> samples;
};

class NoOwner : public FreqViewSpectrogramUpdateThread::Owner
{
public:
    void spectrogramColumnsReady(const FrameRange&) override {}
    void eggHistoryColumnsReady(const FrameRange&) override {}
};

// The model of a 1920-column window over two minutes at the largest transform.
struct Window
{
    Window()
    {
        analyzer.init(kRate, kPoints, kPoints, kHannKind, 0.0);
        analyzer.setDisplayRange(0.0, 100.0);
        SpectrogramStoreGeometry g;
        g.columnCount = kColumns;
        g.pixelRows = 600;
        g.binCount = kPoints / 2;
        g.sampleRate = kRate;
        g.scale.setScaleMode(1, false);
        g.scale.setRange(60.0, 8000.0, false);
        g.scale.setViewExtent(600);
        model.columnStore().setGeometry(g);
        model.setSource(&source);
        model.setAnalyzer(&analyzer);
        input.width = kColumns;
        input.hopSize = kHop;
        input.setFrameSize(kPoints, kPoints / 2);
        input.setFileLength(kFrames);
        input.requestColumns({1, 1 + kColumns});
    }
    ToneSource source;
    FrequencyAnalyzer analyzer;
    FreqViewModelSpectrogram model;
    FreqViewModelInput input;
};

QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_resize";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// The GUI's wait in stop() while the thread is inside a full computation.
void stopWhileComputing(benchmark::State& state)
{
    application();
    Window w;
    NoOwner owner;
    FreqViewSpectrogramUpdateThread thread(&owner, &w.model);
    std::vector<double> waits;
    for (auto _ : state) {
        FreqViewModelInput request = w.input;
        request.rangeRestart = true; // everything again, as after a resize
        request.invalidate(FreqViewChangeLevel::GridChanged);
        thread.request(request);
        // Let the worker get well into its chunk.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const auto start = std::chrono::steady_clock::now();
        thread.stop();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        waits.push_back(seconds);
        thread.takeInterrupted();
    }
    // The longest waits, beside the typical one (a loaded machine adds its scheduling delays).
    std::sort(waits.begin(), waits.end());
    if (!waits.empty()) {
        state.counters["median ms"] = waits[waits.size() / 2] * 1e3;
        state.counters["p95 ms"] = waits[waits.size() * 95 / 100] * 1e3;
        state.counters["longest ms"] = waits.back() * 1e3;
    }
}

// One column of the largest transform: what a stop waits for at most.
void oneColumn(benchmark::State& state)
{
    Window w;
    w.input.width = 1;
    w.input.requestColumns({1, 2});
    SpectrogramStoreGeometry g = w.model.columnStore().geometry();
    g.columnCount = 1;
    w.model.columnStore().setGeometry(g);
    for (auto _ : state) {
        w.input.rangeRestart = true;
        QMutexLocker lock(&w.model.mutex());
        benchmark::DoNotOptimize(w.model.update(w.input, true));
    }
}

// The whole chunk the thread computes for a full view: what a stop waited for before.
void wholeChunk(benchmark::State& state)
{
    Window w;
    for (auto _ : state) {
        w.input.rangeRestart = true;
        QMutexLocker lock(&w.model.mutex());
        benchmark::DoNotOptimize(w.model.update(w.input, true));
    }
}

BENCHMARK(oneColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(stopWhileComputing)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);
BENCHMARK(wholeChunk)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace resizeBench
