// The engine's recording tick at 60 Hz for 48 kHz 16-bit mono sound: the recorded bytes go into
// the record file, the recording cache, the waveform summary and the pitch cache and the session
// follows the recording, as on every presented frame. Beside it, in the same run, the session's
// analysis of the same samples alone (recording cache, summary and pitch cache). Each iteration
// is one second of sound; CPU time per iteration is CPU time per second of recording.
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/AppEngineStates.h"
#include "engine/control/facade/EngineInternals.h"
#include "engine/audio-io/playback/PlayerBase.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "options-gui/BrisantoGraphOptions.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kTicksPerSecond = 60;
constexpr int kTickFrames = kRate / kTicksPerSecond;

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_engine";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        QStandardPaths::setTestModeEnabled(true);
        new QCoreApplication(argc, argv);
    }
}

// Delivers whatever the benchmark hands to its client; there is no device behind it.
class BenchRecorder : public RecorderBase
{
public:
    bool isActive() override { return active; }
    bool start() override { return active = true; }
    void stop(bool restart) override { active = restart; }
    void setClient(RecorderClient* c) override { client = c; }
    RecorderClient* client = nullptr;
    bool active = false;
};

// A sung vowel: a glide around 220 Hz with overtones, as 16-bit samples.
std::vector<std::int16_t> singing(int frames, int offset)
{
    std::vector<std::int16_t> out(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(offset + i) / kRate;
        const double f = 220.0 * (1.0 + 0.02 * std::sin(2.0 * M_PI * 5.5 * t));
        double v = 0.0;
        for (int k = 1; k <= 6; ++k)
            v += std::sin(2.0 * M_PI * f * k * t) / k;
        out[static_cast<size_t>(i)] = static_cast<std::int16_t>(6000.0 * v);
    }
    return out;
}

struct Rig
{
    QTemporaryDir dir;
    std::unique_ptr<AppEngine> engine;
    BenchRecorder* recorder = nullptr;

    Rig()
    {
        engine = std::make_unique<AppEngine>(false, true);
        engine->createImplementation(false, nullptr);
        DeviceOptionsManager& d = engine->deviceOptions();
        d.setRecordingTempFolder(dir.filePath(QStringLiteral("temp/")).toStdWString());
        d.setInputSamplingRate(kRate);
        d.setInputChannelFormat(ChannelFormat::Mono);
        d.setInputBitDepthType(BitDepthType::Int16);
        engine->options().enableLevelMeter = true;
        auto owned = std::make_unique<BenchRecorder>();
        recorder = owned.get();
        EngineInternals::implementationOf(*engine)->setRecorder(std::move(owned));
        engine->initialize();
    }
};

void BM_EngineRecordingTicks(benchmark::State& state)
{
    ensureApplication();
    Rig rig;
    rig.engine->startRecording();
    if (!rig.recorder->client || rig.engine->currentStateId() != EngineStateId::Recording) {
        state.SkipWithError("recording did not start");
        return;
    }
    const std::vector<std::int16_t> second = singing(kRate, 0);
    const auto* bytes = reinterpret_cast<const uint8_t*>(second.data());
    for (auto _ : state) {
        for (int t = 0; t < kTicksPerSecond; ++t) {
            rig.recorder->client->onAudioData(bytes + static_cast<size_t>(t) * kTickFrames * 2, kTickFrames * 2, 0.0);
            rig.engine->tick();
        }
    }
    FileSession* session = rig.engine->currentFileSession();
    state.counters["recordedSeconds"] =
        session ? static_cast<double>(session->fileManager()->frameCount()) / kRate : 0.0;
    rig.engine->stopAll(true);
}
BENCHMARK(BM_EngineRecordingTicks)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_SessionAnalysisAlone(benchmark::State& state)
{
    ensureApplication();
    Rig rig;
    FileSession* session = rig.engine->createFileSession(true, nullptr, nullptr);
    FileManager* files = session->fileManager();
    if (!session->prepareRecordingTempFile()) {
        state.SkipWithError("no record file");
        return;
    }
    const std::vector<std::int16_t> second = singing(kRate, 0);
    std::vector<float> samples(second.size());
    for (size_t i = 0; i < second.size(); ++i)
        samples[i] = second[i] / 32767.0f;
    // The sound must be in the file for the caches to read it back; that write is not timed.
    std::int32_t end = 0;
    for (auto _ : state) {
        state.PauseTiming();
        AppendInfo info;
        files->appendRecordedBytes(second.data(), static_cast<int>(second.size() * 2), &info, false);
        state.ResumeTiming();
        for (int t = 0; t < kTicksPerSecond; ++t) {
            end += kTickFrames;
            session->addRecordedSamples(samples.data() + static_cast<size_t>(t) * kTickFrames, kTickFrames, end);
        }
    }
}
BENCHMARK(BM_SessionAnalysisAlone)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
