// What the Statistics panel costs during playback: the document window as the program shows it
// (the default views of a 60 s 48 kHz voice, 1400 x 800) driven as playback drives it, every
// screen tick (60 a second, for 10 s) moving the play position by a tick's worth of sound, once
// with the panel beside it showing the pitch and vibrato read-outs at the play position and once
// without the panel, in the same run. Measured: the CPU time of the whole process per 10 s and the
// read-out documents the panel was given. Run under xvfb-run with the software renderer for
// comparable numbers (goal: the panel adds a small fraction of what the views cost).
#include "DocumentWindowHost.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/readouts/AnalysisViewAdapter.h"
#include "engine/control/readouts/AnalysisViewData.h"
#include "engine/control/readouts/AnalysisViewHost.h"
#include "engine/control/readouts/EngineAnalysisSources.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "dialogs/statistics/AnalysisViewDialog.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <QTextEdit>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

namespace statisticsBench {

constexpr int kRate = 48000;
constexpr int kSeconds = 60;
constexpr int kTicks = 600;
constexpr int kWidth = 1400;
constexpr int kHeight = 800;

using benchHost::processCpuSeconds;
using benchHost::runFor;

// A sung tone with a 5.5 Hz vibrato of ±50 cents and four partials, so that both read-outs have
// values everywhere.
bool writeVoice(const QString& path)
{
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<short> samples(static_cast<size_t>(kSeconds) * kRate);
    double phase = 0.0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / kRate;
        const double f = 220.0 * std::pow(2.0, 50.0 * std::sin(2.0 * std::numbers::pi * 5.5 * t) / 1200.0);
        phase += 2.0 * std::numbers::pi * f / kRate;
        const double s = std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.33 * std::sin(3 * phase) + 0.25 * std::sin(4 * phase);
        samples[i] = static_cast<short>(6000.0 * s);
    }
    const sf_count_t written = sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    return written == static_cast<sf_count_t>(samples.size());
}

double ticked(const std::function<void(int)>& tick)
{
    return benchHost::ticked(kTicks, tick);
}

// The document window with the file open and analysed, and, when asked, the Statistics panel
// built as the main window builds it, showing the pitch and vibrato read-outs.
struct Document : benchHost::DocumentWindowHost
{
    explicit Document(bool withPanel) : DocumentWindowHost("bench_statistics", 0)
    {
        if (withPanel) {
            sources = std::make_unique<EngineAnalysisSources>(engine.get());
            host = std::make_unique<AnalysisViewHost>(sources.get());
            engine->setAnalysisViewHost(host.get());
            host->analysisViewData().activeTypes = AnalysisViewData::PitchBit | AnalysisViewData::VibratoBit;
            panel = std::make_unique<AnalysisViewFrame>(host.get());
            panel->resize(320, kHeight);
            panel->show();
        }
        if (!showWindow(kWidth, kHeight))
            return;
        const QString path = dir.filePath(QStringLiteral("voice.wav"));
        FileSession* session = createView();
        ok = writeVoice(path) && session->openFile(path.toStdWString(), nullptr);
        if (!ok)
            return;
        ok = attachView(kWidth, kHeight);
        if (panel)
            engine->activateFileSession(session, true);
        for (int round = 0; round < 40; ++round) {
            view->viewSession()->updateViews();
            runFor(100);
        }
        if (panel) {
            output = panel->findChild<QTextEdit*>(QStringLiteral("m_analysisOutput"));
            ok = ok && output && panel->updateVisibility();
        }
    }

    ~Document()
    {
        panel.reset();
        if (host)
            engine->setAnalysisViewHost(nullptr);
        host.reset();
        sources.reset();
    }

    bool ok = false;
    std::unique_ptr<EngineAnalysisSources> sources;
    std::unique_ptr<AnalysisViewHost> host;
    std::unique_ptr<AnalysisViewFrame> panel;
    QTextEdit* output = nullptr;
};

void playback(benchmark::State& state, bool withPanel)
{
    Document document(withPanel);
    if (!document.ok) {
        state.SkipWithError("the document window or the panel could not be shown");
        return;
    }
    int documents = 0;
    QMetaObject::Connection counting;
    if (document.output)
        counting = QObject::connect(document.output, &QTextEdit::textChanged, [&documents] { ++documents; });
    const long long frames = document.window->framesDrawn;
    double cpu = 0.0;
    for (auto _ : state) {
        FreqViewModelInput& input = document.view->session()->freqViewModelInput();
        cpu = ticked([&](int tick) {
            const int sample = tick * kRate / 60;
            input.synchronizeReticule();
            input.syncReticule(sample);
            document.engine->setCursorInState(sample, true);
            document.engine->updateViews();
        });
    }
    QObject::disconnect(counting);
    state.counters["cpuSecondsPer10s"] = cpu * 600.0 / kTicks;
    state.counters["framesDrawn"] = static_cast<double>(document.window->framesDrawn - frames);
    state.counters["panelTextChanges"] = documents;
    if (document.output)
        state.SetLabel(document.output->toPlainText().simplified().left(120).toStdString());
}

void BM_PlaybackWithoutStatisticsPanel(benchmark::State& state)
{
    playback(state, false);
}
BENCHMARK(BM_PlaybackWithoutStatisticsPanel)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_PlaybackWithStatisticsPanelPitchAndVibrato(benchmark::State& state)
{
    playback(state, true);
}
BENCHMARK(BM_PlaybackWithStatisticsPanelPitchAndVibrato)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace statisticsBench
