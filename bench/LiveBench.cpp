// The live display while recording: 60 s of generated 48 kHz 16-bit stereo arrive in 10 ms
// blocks (singing on the left, the singer's EGG on the right), the engine ticks at 60 Hz in real
// time, and a document window with spectrogram, spectrum and EGG history (the spectrogram pane
// 1920 pixels wide) keeps up through its update threads; the GUI side takes every spectrogram
// and EGG-history column and every spectrum as the painters would. Measured: the CPU time of the
// whole process (every thread) per second of sound. Beside it, in the same run, the bare
// transforms of the same spectrogram columns and spectra (window, FFTW transform of the analysers'
// lengths, power), timed alone; the EGG history has no transform to compare with and is counted
// only in the live run. Goal: the live run under a quarter of one core (0.25 s per s).
#include "Engine/audio/AudioFormat.h"
#include "Engine/audio/PlayerBase.h"
#include "Engine/database/MarkerDB.h"
#include "Engine/devices/DeviceOptionsManager.h"
#include "Engine/dsp/WindowFunctions.h"
#include "Engine/engine/AppEngine.h"
#include "Engine/engine/AppEngineImplementation.h"
#include "Engine/engine/MainApp.h"
#include "QuietMainApp.h"
#include "Engine/session/FileSession.h"
#include "Engine/session/FileSessionViewData.h"
#include "Engine/session/ViewUpdateHub.h"
#include "Engine/storage/FileManager.h"
#include "Engine/viewmodel/FreqViewModelInput.h"
#include "Engine/viewmodel/FreqViewModelSpectrogram.h"
#include "Engine/viewmodel/FreqViewModelSpectrum.h"
#include "Engine/viewmodel/SpectrogramColumnStore.h"
#include "options/BrisantoGraphOptions.h"
#include "views/AnalyzerDisplayModes.h"
#include "views/SessionUpdateHub.h"
#include "views/TimeRulerEventManager.h"
#include "views/document/BrisantoGraphView.h"

#include <QApplication>
#include <QMetaObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace liveBench {

constexpr int kRate = 48000;
constexpr int kSeconds = 60;
constexpr int kBlockFrames = kRate / 100;
constexpr int kHannKind = 2;

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_live";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QStandardPaths::setTestModeEnabled(true);
        new QApplication(argc, argv);
    }
}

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

// Where the panes stand: spectrogram and EGG-history columns taken from their stores on the GUI
// thread after each notice, spectra counted as the hub hands them over.
class GuiSide final : public QObject,
                      public FreqViewRangeThreadListener,
                      public SpectrumUpdateUIListener,
                      public EggHistoryListener
{
public:
    explicit GuiSide(FileSession* session) : session(session) {}
    void spectrogramRangeComputed(const FrameRange&) override
    {
        QMetaObject::invokeMethod(this, [this] { columns += take(session->spectrogramModel().columnStore()); },
                                  Qt::QueuedConnection);
    }
    void eggHistoryRangeComputed(const FrameRange&) override
    {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (FreqViewModelSpectrogram* model = session->eggSpectrogramModel())
                    eggColumns += take(model->columnStore());
            },
            Qt::QueuedConnection);
    }
    void spectrumUpdated() override { ++spectra; }
    static long take(SpectrogramColumnStore& store)
    {
        long taken = 0;
        do {
            SpectrogramFrame& f = store.takeForDisplay();
            if (f.blockCount > 0 || f.dirty)
                store.acceptRingState(f);
            for (int b = 0; b < f.blockCount; ++b)
                taken += std::max(0, f.blocks[static_cast<size_t>(b)].end - f.blocks[static_cast<size_t>(b)].start);
        } while (store.releaseDisplayed());
        return taken;
    }
    FileSession* session;
    long columns = 0;
    long eggColumns = 0;
    long spectra = 0;
};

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

void BM_LiveRecordingDisplay(benchmark::State& state)
{
    ensureApplication();
    QTemporaryDir dir;
    const Options::DisplayModeProvider* previousProvider = Options::DisplayModeProvider::installed();
    AnalyzerDisplayModes::installProvider();
    registerSessionUpdateHubs();
    auto db = std::make_unique<MarkerDB>();
    db->openOrCreateFileMarkerDB(dir.filePath(QStringLiteral("hxMetaData.db")).toStdWString());
    QuietMainApp app;
    auto engine = std::make_unique<AppEngine>(false, true);
    engine->createImplementation(false, db.get());
    engine->setMainApp(&app);
    DeviceOptionsManager& device = engine->deviceOptions();
    device.setRecordingTempFolder(dir.filePath(QStringLiteral("temp/")).toStdWString());
    device.setInputSamplingRate(kRate);
    device.setInputChannelFormat(ChannelFormat::AudioLeftEggRight);
    device.setInputBitDepthType(BitDepthType::Int16);
    auto owned = std::make_unique<BenchRecorder>();
    BenchRecorder* recorder = owned.get();
    engine->implementation()->setRecorder(std::move(owned));
    engine->initialize();
    engine->options().analyzerDisplayMode = 3;
    // Spectrogram, spectrum and EGG history.
    engine->options().windowLayout.windowVisibility = 0x8 | 0x80 | 0x10000;

    auto parent = std::make_unique<QWidget>();
    auto* view = new BrisantoGraphView(parent.get(), nullptr);
    FileSession* session = view->session();
    session->setLayoutRect(QRect(0, 0, 1920, 1080), false, true, 0);
    view->commitChangesAndUpdateViews(true);
    TimeRulerEventManager* hub = sessionEventManager(session->timeRulerEventManager());
    GuiSide gui(session);
    if (hub) {
        hub->addFreqViewRangeThreadListener(&gui);
        hub->addSpectrumUpdateUIListener(&gui);
        hub->spectrogramViewPresent = true;
        hub->spectrumViewPresent = true;
        hub->addEggHistoryListener(&gui);
    }

    engine->startRecording();
    if (!hub || !recorder->client || engine->implementation()->currentStateIndex() != 1) {
        state.SkipWithError("recording did not start");
        return;
    }
    if (!hub->hasEggThread()) {
        state.SkipWithError("the EGG history is not running");
        return;
    }
    // The spectrogram pane takes the layout's width less the spectrum beside it: widen the
    // layout until the spectrogram itself is 1920 columns wide.
    int layoutWidth = 1920;
    for (int attempt = 0; attempt < 12; ++attempt) {
        session->setLayoutRect(QRect(0, 0, layoutWidth, 1080), false, true, 0);
        view->commitChangesAndUpdateViews(true);
        const int width = session->freqViewModelInput().width;
        if (width == 1920 || width <= 0)
            break;
        // The spectrogram's share of the layout's width, applied to what is missing.
        const int step = (1920 - width) * layoutWidth / width;
        layoutWidth += step != 0 ? step : (width < 1920 ? 1 : -1);
    }
    Singer singer;
    std::vector<std::int16_t> block(static_cast<size_t>(kBlockFrames) * 2);
    double cpu = 0.0;
    for (auto _ : state) {
        const double cpuStart = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        long blocksSent = 0;
        const long blocksTotal = static_cast<long>(kSeconds) * 100;
        for (long tick = 1; blocksSent < blocksTotal; ++tick) {
            const auto due = start + std::chrono::microseconds(tick * 1000000 / 60);
            std::this_thread::sleep_until(due);
            // The blocks a sound card would have delivered by now.
            const long deliveredBy = std::min(
                blocksTotal,
                static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(due - start).count() / 10));
            for (; blocksSent < deliveredBy; ++blocksSent) {
                singer.next(block.data(), kBlockFrames);
                recorder->client->onAudioData(reinterpret_cast<const uint8_t*>(block.data()),
                                              static_cast<int>(block.size() * sizeof(std::int16_t)), 0.0);
            }
            engine->tick();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        cpu = processCpuSeconds() - cpuStart;
    }
    engine->stopAll(true);
    hub->stopUpdateThreads();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    hub->removeSpectrumUpdateUIListener(&gui);
    hub->removeFreqViewRangeThreadListener(&gui);
    hub->removeEggHistoryListener(&gui);

    FileSessionViewData& v = *session->viewData();
    const int columnPoints = v.spectrogramAnalyzer->points();
    const int spectrumPoints = v.spectrumAnalyzer.points();
    const double bare = bareTransformSeconds(gui.columns, columnPoints) + bareTransformSeconds(gui.spectra, spectrumPoints);
    const double sound = static_cast<double>(session->fileManager()->frameCount()) / kRate;
    state.counters["soundSeconds"] = sound;
    state.counters["spectrogramWidth"] = session->freqViewModelInput().width;
    state.counters["columns"] = static_cast<double>(gui.columns);
    state.counters["columnPoints"] = columnPoints;
    state.counters["spectra"] = static_cast<double>(gui.spectra);
    state.counters["spectrumPoints"] = spectrumPoints;
    state.counters["eggColumns"] = static_cast<double>(gui.eggColumns);
    state.counters["liveCpuPerSoundSecond"] = sound > 0.0 ? cpu / sound : 0.0;
    state.counters["bareCpuPerSoundSecond"] = sound > 0.0 ? bare / sound : 0.0;

    delete view;
    parent.reset();
    engine.reset();
    db.reset();
    Options::DisplayModeProvider::install(previousProvider);
    setViewUpdateHubFactory(nullptr);
}
BENCHMARK(BM_LiveRecordingDisplay)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace liveBench
