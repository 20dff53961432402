// Opening an hour of 48 kHz 16-bit mono sound into a session, beside libsndfile reading the whole
// file in the same run. Counters: firstPictureMs (the file open and the waveform columns of a
// 1920-pixel view of the whole hour ready), completeMs (also the whole pitch track and the
// spectrogram columns of that view), peakMB (the process's peak memory). The file is made once,
// in a temporary folder. Run it under `taskset -c 0,1` as well for two cores.
// Argument 0 waits for the whole waveform summary before the first picture, as when it was built
// on the GUI thread during the open; 1 draws what the background build has made by then.
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/signal/pitch/PitchCache.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "engine/signal/analysis/FrequencyAnalyzer.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/FreqViewModelSpectrogram.h"
#include "engine/control/viewmodel/ReadCaches.h"
#include "engine/control/viewmodel/WaveViewData.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int kRate = 48000;
constexpr int kSeconds = 3600;
constexpr int kViewColumns = 1920;

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_open";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        QStandardPaths::setTestModeEnabled(true);
        new QCoreApplication(argc, argv);
    }
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct HourFile
{
    QTemporaryDir dir;
    QString path;
    bool ok = false;

    HourFile()
    {
        path = dir.filePath(QStringLiteral("hour.wav"));
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
        if (!file)
            return;
        std::vector<short> block(kRate);
        sf_count_t written = 0;
        for (int s = 0; s < kSeconds; ++s) {
            for (int i = 0; i < kRate; ++i) {
                const double t = s + static_cast<double>(i) / kRate;
                const double f = 180.0 + 60.0 * std::sin(2.0 * M_PI * t / 20.0);
                block[static_cast<size_t>(i)] = static_cast<short>(7000.0 * std::sin(2.0 * M_PI * f * t));
            }
            written += sf_writef_short(file, block.data(), kRate);
        }
        sf_close(file);
        ok = written == static_cast<sf_count_t>(kRate) * kSeconds;
    }
};

HourFile& hourFile()
{
    static HourFile file;
    return file;
}

void BM_OpenHourIntoSession(benchmark::State& state)
{
    ensureApplication();
    HourFile& file = hourFile();
    if (!file.ok) {
        state.SkipWithError("the hour-long file could not be written");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double firstPicture = 0.0;
    double complete = 0.0;
    int backgroundBuilds = 0;
    for (auto _ : state) {
        QTemporaryDir work;
        AppEngine engine(false, false);
        engine.createImplementation(false, nullptr);
        engine.deviceOptions().setRecordingTempFolder(work.filePath(QStringLiteral("temp/")).toStdWString());
        const Clock::time_point start = Clock::now();
        FileSession* session = engine.createFileSession(true, nullptr, nullptr);
        if (!session->openFile(file.path.toStdWString(), nullptr)) {
            state.SkipWithError("the file did not open");
            return;
        }
        WaveViewData* summary = session->waveViewData();
        backgroundBuilds += summary->isBuilding() ? 1 : 0;
        if (state.range(0) == 0)
            summary->waitForBuild();
        // The waveform of the whole hour, one column per pixel.
        std::vector<SummaryColumn> columns(kViewColumns);
        const double framesPerColumn = static_cast<double>(kRate) * kSeconds / kViewColumns;
        session->waveViewData()->summaryColumns(framesPerColumn, FrameRange(0, kViewColumns), 0, columns.data(), 0,
                                                kViewColumns);
        benchmark::DoNotOptimize(columns.data());
        firstPicture += std::chrono::duration<double, std::milli>(Clock::now() - start).count();

        // The spectrogram columns of the same view, as the view's update thread computes them.
        FrequencyAnalyzer analyzer;
        analyzer.init(kRate, 4096, 4096, 2, 0.0);
        analyzer.setDisplayRange(0.0, 100.0);
        FreqViewModelSpectrogram model;
        SpectrogramStoreGeometry g;
        g.columnCount = kViewColumns;
        g.pixelRows = 512;
        g.binCount = 2048;
        g.sampleRate = kRate;
        g.scale.setScaleMode(0, false);
        g.scale.setRange(0.0, 5000.0, false);
        g.scale.setViewExtent(512);
        model.columnStore().setGeometry(g);
        model.setSource(session->recordingCache());
        model.setAnalyzer(&analyzer);
        FreqViewModelInput input;
        input.width = kViewColumns;
        input.hopSize = static_cast<int>(framesPerColumn);
        input.setFrameSize(4096, 2048);
        input.setFileLength(kRate * kSeconds);
        input.requestColumns({0, kViewColumns});
        input.rangeRestart = true;
        {
            QMutexLocker lock(&model.mutex());
            model.update(input, true);
        }
        session->pitchCache()->waitForUpdate();
        summary->waitForBuild();
        complete += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["firstPictureMs"] = firstPicture / n;
    state.counters["completeMs"] = complete / n;
    state.counters["peakMB"] = peakMegabytes();
    state.counters["summaryInBackground"] = backgroundBuilds / n;
}
BENCHMARK(BM_OpenHourIntoSession)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_LibsndfileReadsTheHour(benchmark::State& state)
{
    HourFile& file = hourFile();
    if (!file.ok) {
        state.SkipWithError("the hour-long file could not be written");
        return;
    }
    std::vector<float> block(65536);
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE* f = sf_open(file.path.toUtf8().constData(), SFM_READ, &info);
        sf_count_t total = 0;
        sf_count_t n = 0;
        while ((n = sf_readf_float(f, block.data(), static_cast<sf_count_t>(block.size()))) > 0)
            total += n;
        sf_close(f);
        benchmark::DoNotOptimize(total);
    }
    state.counters["peakMB"] = peakMegabytes();
}
BENCHMARK(BM_LibsndfileReadsTheHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
