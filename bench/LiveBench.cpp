// The live display while recording, as the user sees it: 60 s of generated 48 kHz 16-bit stereo
// arrive in 10 ms blocks (singing on the left, the singer's EGG on the right) into a document
// window shown in the program's drawing window on the display (1920 x 1080). As in the program,
// the drawing window's render loop ticks the engine at the screen's rate and draws a frame when
// a tick changed a view; the blocks a sound card would have delivered by then arrive just before
// each tick. Measured: the CPU time of the whole process (every thread, painting included) per
// second of sound and per 10 s, split by thread (GUI, rasteriser, update threads, other), and the
// frames drawn. Beside it, in the same run, the bare transforms (window, FFTW transform of the
// analysers' lengths, power), timed alone, of one spectrogram column per column step of the
// recording and of the spectra the window computed; the EGG history has no transform to compare
// with and is counted only in the live run. Two sets of views: spectrogram, spectrum, waveform and
// EGG history, and the program's default views. Run under xvfb-run with the software renderer for
// comparable numbers (goal: under 0.5 CPU-s per 10 s, 0.05 s per s).
#include "DocumentWindowHost.h"
#include "engine/store/audio/AudioFormat.h"
#include "engine/audio-io/playback/PlayerBase.h"
#include "engine/signal/dsp/WindowFunctions.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/EngineInternals.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionViewData.h"
#include "engine/store/storage/FileManager.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/FreqViewModelSpectrogram.h"
#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "engine/control/viewmodel/SpectrogramColumnStore.h"
#include "options/WindowLayout.h"
#include "views/TimeRulerEventManager.h"

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fftw3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace liveBench {

constexpr int kRate = 48000;
constexpr int kSeconds = 60;
constexpr int kBlockFrames = kRate / 100;
constexpr int kHannKind = 2;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

using benchHost::processCpuSeconds;

// The input device: the benchmark hands it the blocks that are due at each tick.
class BenchRecorder final : public RecorderBase
{
public:
    bool isActive() override { return active; }
    bool start() override { return active = true; }
    void stop(bool restart) override { active = restart; }
    void setClient(RecorderClient* c) override { client = c; }
    RecorderClient* client = nullptr;
    bool active = false;
};

// A sung glide between 180 and 360 Hz with a 5.5 Hz vibrato and six overtones on the left; on
// the right the EGG of its cycles, the folds closing at 0.2 and opening at 0.6 of each period.
class Singer
{
public:
    void next(std::int16_t* out, int frames)
    {
        for (int i = 0; i < frames; ++i, ++frame) {
            const double t = static_cast<double>(frame) / kRate;
            const double f = 180.0 * std::pow(2.0, 0.5 + 0.5 * std::sin(2.0 * M_PI * t / 7.0)) *
                             (1.0 + 0.02 * std::sin(2.0 * M_PI * 5.5 * t));
            phase += 2.0 * M_PI * f / kRate;
            double v = 0.0;
            for (int k = 1; k <= 7; ++k)
                v += std::sin(k * phase) / k;
            out[2 * i] = static_cast<std::int16_t>(std::lround(6000.0 * v));
            out[2 * i + 1] = static_cast<std::int16_t>(std::lround(20000.0 * egg(std::fmod(phase / (2.0 * M_PI), 1.0))));
        }
    }

private:
    static double step(double phase, double centre, double width)
    {
        const double d = phase - centre;
        return d <= -width / 2 ? 0.0 : d >= width / 2 ? 1.0 : 0.5 - 0.5 * std::cos(M_PI * (d + width / 2) / width);
    }
    // A steep rise at the closing, a slower fall at the opening.
    static double egg(double cycle) { return 0.8 * step(cycle, 0.2, 0.06) * (1.0 - step(cycle, 0.6, 0.15)) - 0.2; }

    long frame = 0;
    double phase = 0.0;
};

// Where the process's CPU goes, by thread: the GUI thread (engine ticks, the views' own work and
// the drawing commands), the software renderer's rasterising threads, the views' update threads
// (unnamed Qt threads) and the rest (the recorder, Qt's own helpers, threads that ended).
struct ThreadCpu
{
    std::map<int, double> seconds; // by thread id
    std::map<int, int> kind;       // 0 GUI, 1 rasteriser, 2 update thread, 3 other
};

ThreadCpu threadCpuNow()
{
    ThreadCpu now;
    const int self = static_cast<int>(getpid());
    const double tick = 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return now;
    while (dirent* e = readdir(dir)) {
        const int tid = std::atoi(e->d_name);
        if (tid <= 0)
            continue;
        std::ifstream in("/proc/self/task/" + std::string(e->d_name) + "/stat");
        std::string line;
        std::getline(in, line);
        const size_t open = line.find('(');
        const size_t close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        const std::string name = line.substr(open + 1, close - open - 1);
        // After the name: state, then fields 4 to 13, then utime and stime.
        std::istringstream rest(line.substr(close + 2));
        std::string field;
        double ticks = 0.0;
        for (int i = 3; i <= 15 && rest >> field; ++i)
            if (i >= 14)
                ticks += std::atof(field.c_str());
        now.seconds[tid] = ticks * tick;
        now.kind[tid] = tid == self ? 0 : name.rfind("llvmpipe", 0) == 0 ? 1 : name == "QThread" ? 2 : 3;
    }
    closedir(dir);
    return now;
}

// CPU seconds by kind between two readings; what the listed threads do not explain (threads that
// ended in between) counts as other.
std::vector<double> cpuByKind(const ThreadCpu& before, const ThreadCpu& after, double processSeconds)
{
    std::vector<double> byKind(4, 0.0);
    for (const auto& [tid, seconds] : after.seconds) {
        const auto it = before.seconds.find(tid);
        byKind[static_cast<size_t>(after.kind.at(tid))] += seconds - (it == before.seconds.end() ? 0.0 : it->second);
    }
    byKind[3] = std::max(0.0, processSeconds - byKind[0] - byKind[1] - byKind[2]);
    return byKind;
}

// The update threads' notices, counted without taking anything (the panes themselves take every
// column and spectrum and draw them).
class WorkCounter final : public FreqViewRangeThreadListener, public SpectrumUpdateUIListener, public EggHistoryListener
{
public:
    void spectrogramRangeComputed(const FrameRange&) override { ++spectrogramUpdates; }
    void eggHistoryRangeComputed(const FrameRange&) override { ++eggUpdates; }
    void spectrumUpdated() override { ++spectra; }

    std::atomic<long> spectrogramUpdates{0};
    std::atomic<long> eggUpdates{0};
    std::atomic<long> spectra{0};
};

// The columns that cover `frames` of sound at a store's column spacing: each column of the
// recording transformed once, the least a scrolling display must compute.
long columnsCovering(long long frames, SpectrogramColumnStore& store)
{
    int hop = 0;
    for (int i = 0; i < 3; ++i)
        hop = std::max(hop, static_cast<int>(store.frame(i).framesPerColumn));
    return hop > 0 ? static_cast<long>(std::llround(static_cast<double>(frames) / hop)) : 0;
}

// Window, transform and power of `count` frames of `points` samples, as bare as it gets.
double bareTransformSeconds(long count, int points)
{
    if (count <= 0 || points <= 0)
        return 0.0;
    std::vector<float> sound(static_cast<size_t>(points) * 4);
    for (size_t i = 0; i < sound.size(); ++i)
        sound[i] = static_cast<float>(0.3 * std::sin(2.0 * M_PI * 220.0 * static_cast<double>(i) / kRate));
    FloatVector window(static_cast<size_t>(points));
    windowFunction(kHannKind, window);
    float* in = fftwf_alloc_real(static_cast<size_t>(points));
    fftwf_complex* out = fftwf_alloc_complex(static_cast<size_t>(points) / 2 + 1);
    std::vector<float> power(static_cast<size_t>(points) / 2);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(points, in, out, FFTW_MEASURE);
    const double start = processCpuSeconds();
    for (long c = 0; c < count; ++c) {
        const float* x = sound.data() + (c % (3 * points));
        for (int i = 0; i < points; ++i)
            in[i] = x[i] * window[static_cast<size_t>(i)];
        fftwf_execute(plan);
        for (int k = 0; k < points / 2; ++k)
            power[static_cast<size_t>(k)] = out[k][0] * out[k][0] + out[k][1] * out[k][1];
        benchmark::DoNotOptimize(power.data());
    }
    const double seconds = processCpuSeconds() - start;
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
    return seconds;
}

// Argument 0: spectrogram, spectrum, waveform and EGG history; 1: the program's default views;
// 2: the default views with a silent input (a device that delivers silence, as a dummy one does).
void BM_LiveRecordingDisplay(benchmark::State& state)
{
    const bool defaultViews = state.range(0) >= 1;
    const bool silent = state.range(0) == 2;
    // Outlives the host, whose update threads may still notify it while they stop.
    WorkCounter counter;
    benchHost::DocumentWindowHost host("bench_live", 0);
    AppEngine* engine = host.engine.get();
    DeviceOptionsManager& device = engine->deviceOptions();
    device.setInputSamplingRate(kRate);
    device.setInputChannelFormat(ChannelFormat::AudioLeftEggRight);
    device.setInputBitDepthType(BitDepthType::Int16);
    auto owned = std::make_unique<BenchRecorder>();
    BenchRecorder* recorder = owned.get();
    EngineInternals::implementationOf(*engine)->setRecorder(std::move(owned));
    engine->initialize();
    engine->options().analyzerDisplayMode = 3;
    if (!defaultViews)
        engine->options().windowLayout.windowVisibility =
            Options::WindowLayout::TimelineBit | Options::WindowLayout::WaveformBit | Options::WindowLayout::EggHistoryBit;
    if (!host.showWindow(kWidth, kHeight)) {
        state.SkipWithError("the drawing window was not shown");
        return;
    }
    FileSession* session = host.createView();
    host.attachView(kWidth, kHeight);
    TimeRulerEventManager* hub = sessionEventManager(session->timeRulerEventManager());
    if (hub) {
        hub->addFreqViewRangeThreadListener(&counter);
        hub->addSpectrumUpdateUIListener(&counter);
        hub->addEggHistoryListener(&counter);
    }

    engine->startRecording();
    if (!hub || !recorder->client || engine->currentStateId() != EngineStateId::Recording) {
        state.SkipWithError("recording did not start");
        return;
    }
    if (!defaultViews && !hub->hasEggThread()) {
        state.SkipWithError("the EGG history is not running");
        return;
    }
    // The panes of the recording window are in place before the clock starts.
    host.manager->rebuildFromSessions();
    QCoreApplication::processEvents(QEventLoop::AllEvents);

    // The sound card's blocks are made before the clock starts: making them is no work of the
    // program's.
    const long blocksTotal = static_cast<long>(kSeconds) * 100;
    std::vector<std::int16_t> input(static_cast<size_t>(blocksTotal) * kBlockFrames * 2);
    {
        Singer singer;
        singer.next(input.data(), static_cast<int>(blocksTotal) * kBlockFrames);
        if (silent)
            std::fill(input.begin(), input.end(), std::int16_t(0));
    }
    const int blockBytes = static_cast<int>(static_cast<size_t>(kBlockFrames) * 2 * sizeof(std::int16_t));
    double cpu = 0.0;
    std::vector<double> byKind(4, 0.0);
    long long frames = 0;
    long long pixels = 0;
    for (auto _ : state) {
        long blocksSent = 0;
        const long long framesBefore = host.window->framesDrawn;
        const long long pixelsBefore = host.window->pixelsDrawn;
        const ThreadCpu threadsStart = threadCpuNow();
        const double cpuStart = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        // What the main window installs when recording starts: the render loop ticks the engine.
        host.window->continuousTick = [&] {
            // The blocks a sound card would have delivered by now.
            const auto elapsed = std::chrono::steady_clock::now() - start;
            const long deliveredBy = std::min(
                blocksTotal, static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 10));
            for (; blocksSent < deliveredBy; ++blocksSent) {
                const std::int16_t* block = input.data() + static_cast<size_t>(blocksSent) * kBlockFrames * 2;
                recorder->client->onAudioData(reinterpret_cast<const uint8_t*>(block), blockBytes, 0.0);
            }
            engine->tick();
        };
        host.window->setContinuousRendering(true);
        while (blocksSent < blocksTotal)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        host.window->setContinuousRendering(false);
        host.window->continuousTick = nullptr;
        cpu = processCpuSeconds() - cpuStart;
        byKind = cpuByKind(threadsStart, threadCpuNow(), cpu);
        frames = host.window->framesDrawn - framesBefore;
        pixels = host.window->pixelsDrawn - pixelsBefore;
    }
    engine->stopAll(true);
    hub->stopUpdateThreads();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    hub->removeSpectrumUpdateUIListener(&counter);
    hub->removeFreqViewRangeThreadListener(&counter);
    hub->removeEggHistoryListener(&counter);

    FileSessionViewData& v = *session->viewData();
    const int columnPoints = v.spectrogramAnalyzer->points();
    const int spectrumPoints = v.spectrumAnalyzer.points();
    const long long recorded = session->fileManager()->frameCount();
    const long columns = columnsCovering(recorded, session->spectrogramModel().columnStore());
    FreqViewModelSpectrogram* eggModel = session->eggSpectrogramModel();
    const long eggColumns = eggModel ? columnsCovering(recorded, eggModel->columnStore()) : 0;
    const long spectra = counter.spectra.load();
    const double bare = bareTransformSeconds(columns, columnPoints) + bareTransformSeconds(spectra, spectrumPoints);
    const double sound = static_cast<double>(recorded) / kRate;
    state.counters["soundSeconds"] = sound;
    state.counters["framesDrawn"] = static_cast<double>(frames);
    // What the frames cost the rasteriser: the device pixels they redrew, per frame.
    state.counters["pixelsPerFrame"] = frames > 0 ? static_cast<double>(pixels) / static_cast<double>(frames) : 0.0;
    state.counters["spectrogramWidth"] = session->freqViewModelInput().width;
    state.counters["columns"] = static_cast<double>(columns);
    state.counters["columnPoints"] = columnPoints;
    state.counters["spectrogramUpdates"] = static_cast<double>(counter.spectrogramUpdates.load());
    state.counters["eggUpdates"] = static_cast<double>(counter.eggUpdates.load());
    state.counters["spectra"] = static_cast<double>(spectra);
    state.counters["spectrumPoints"] = spectrumPoints;
    state.counters["eggColumns"] = static_cast<double>(eggColumns);
    state.counters["liveCpuPerSoundSecond"] = sound > 0.0 ? cpu / sound : 0.0;
    state.counters["liveCpuPer10s"] = sound > 0.0 ? 10.0 * cpu / sound : 0.0;
    state.counters["bareCpuPerSoundSecond"] = sound > 0.0 ? bare / sound : 0.0;
    const char* kindNames[] = {"guiCpuPer10s", "rasterCpuPer10s", "updateThreadsCpuPer10s", "otherCpuPer10s"};
    for (size_t k = 0; k < byKind.size(); ++k)
        state.counters[kindNames[k]] = sound > 0.0 ? 10.0 * byKind[k] / sound : 0.0;
}
BENCHMARK(BM_LiveRecordingDisplay)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace liveBench
