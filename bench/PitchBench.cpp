// The pitch track of one minute of generated singing at 48 kHz (notes with vibrato, glides between
// them, breath noise and pauses) with the default settings, on one worker and on all of them,
// beside the bare transforms of the same slices (one spectrum transform of the analyser's length
// and the forward and inverse transforms of the filter's autocorrelation per slice).
// BM_PitchTrack_Cache's second argument: 1 when the workers read through read caches of their own
// (the default), 0 when they read the shared source directly; the source here is the file
// session's own (a recording cache over the file manager reading the sound from a WAV file),
// so both pay what reading costs in the program.
// Counters: realTimeFactor (seconds of sound per second), cpuMsPerTrack (process CPU time per
// minute of sound, all threads), grossErrors (share of truly voiced
// slices estimated unvoiced or more than 50 cents off), falseVoiced (share of unvoiced slices
// given a pitch).
// BM_PitchTrack_PlainFftwPlans runs, per slice, the four transforms of the lengths the chain runs
// (the padded spectrum's half-length real and quarter-length complex transforms, the
// autocorrelation's real transform and half-length complex inverse) on the slice's samples, with
// plain copies instead of the chain's arithmetic around them, on FFTW plans made with
// FFTW_ESTIMATE (0, as the kit makes them) or FFTW_MEASURE (1): the floor the transforms set,
// and what more rigorous plans could save.

#include "engine/signal/analysis/PitchAnalysisChain.h"
#include "engine/signal/analysis/PitchFilter.h"
#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/store/storage/FileManager.h"
#include "engine/control/viewmodel/ReadCaches.h"
#include "engine/signal/dsp/FFT.h"
#include "engine/signal/pitch/PitchCache.h"
#include "options/AnalyzerData.h"
#include "options/EggVibratoSettings.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <sndfile.h>

#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace pitchBench {

constexpr int kRate = 48000;
constexpr int kSeconds = 60;
constexpr int kFrames = kSeconds * kRate;

struct Voice {
    std::vector<float> samples;
    std::vector<float> truth; // fundamental per sample, 0 where nothing is sung
};

// Phrases of four notes (1.2 s each, 5-6 Hz vibrato of 30-60 cents, 150 ms glides between them),
// then breath noise and a pause.
const Voice& minuteOfSinging()
{
    static const Voice voice = [] {
        Voice v;
        v.samples.resize(kFrames);
        v.truth.assign(kFrames, 0.0f);
        std::mt19937 random(2024);
        std::normal_distribution<double> noise(0.0, 1.0);
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        const double notes[] = {196.0, 220.0, 246.9, 261.6, 293.7, 329.6, 349.2, 392.0, 174.6, 164.8};
        double phase = 0.0;
        int i = 0;
        int phrase = 0;
        while (i < kFrames) {
            double previous = notes[(phrase * 3) % 10];
            for (int n = 0; n < 4 && i < kFrames; ++n) {
                const double target = notes[(phrase * 3 + n * 2 + 1) % 10];
                const double rate = 5.0 + uniform(random);
                const double extent = 30.0 + 30.0 * uniform(random);
                const int length = static_cast<int>(1.2 * kRate);
                const int glide = static_cast<int>(0.15 * kRate);
                for (int k = 0; k < length && i < kFrames; ++k, ++i) {
                    const double t = static_cast<double>(k) / kRate;
                    double f = target;
                    if (n > 0 && k < glide)
                        f = previous * std::pow(target / previous, static_cast<double>(k) / glide);
                    f *= std::pow(2.0, extent / 1200.0 * std::sin(2.0 * std::numbers::pi * rate * t));
                    phase = std::fmod(phase + 2.0 * std::numbers::pi * f / kRate, 2.0 * std::numbers::pi);
                    const double fade = std::min({1.0, k / 480.0, (length - k) / 480.0});
                    v.samples[i] = static_cast<float>(fade * (0.35 * std::sin(phase) + 0.25 * std::sin(2 * phase) +
                                                              0.15 * std::sin(3 * phase) + 0.08 * std::sin(4 * phase) +
                                                              0.04 * std::sin(5 * phase)) +
                                                      0.003 * noise(random));
                    v.truth[i] = static_cast<float>(f);
                }
                previous = target;
            }
            // Breath (0.3 s of noise) and a pause (0.4 s of near silence).
            for (int k = 0; k < static_cast<int>(0.3 * kRate) && i < kFrames; ++k, ++i)
                v.samples[i] = static_cast<float>(0.05 * noise(random));
            for (int k = 0; k < static_cast<int>(0.4 * kRate) && i < kFrames; ++k, ++i)
                v.samples[i] = static_cast<float>(0.0005 * noise(random));
            ++phrase;
        }
        return v;
    }();
    return voice;
}

class MemorySource : public WaveViewModelDataSource
{
public:
    int frameCount() override { return kFrames; }
    void readFrames(float* buffer, int start, int count, bool, bool) override
    {
        const auto& s = minuteOfSinging().samples;
        for (int i = 0; i < count; ++i) {
            const long long k = static_cast<long long>(start) + i;
            buffer[i] = k >= 0 && k < kFrames ? s[static_cast<size_t>(k)] : 0.0f;
        }
    }
    int sampleRate() override { return kRate; }
};

// CPU seconds of the whole process so far (all threads): with other work on the machine, the
// CPU a track costs is steadier than its wall time.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Slices whose analysis frame lies wholly inside sung (or wholly outside sung) sound are scored.
void score(const PitchCache& cache, double* gross, double* falseVoiced)
{
    const auto& truth = minuteOfSinging().truth;
    const auto& pitch = cache.sliceTracks().pitch;
    const int n = cache.frameLengthFrames();
    const int h = cache.hopFrames();
    long voiced = 0;
    long wrong = 0;
    long silent = 0;
    long alarms = 0;
    for (size_t k = 0; k < pitch.size(); ++k) {
        const long end = static_cast<long>(k) * h;
        const long start = end - n;
        if (start < 0 || end > kFrames)
            continue;
        bool allSung = true;
        bool noneSung = true;
        for (long s = start; s < end; s += 16) {
            allSung = allSung && truth[static_cast<size_t>(s)] > 0.0f;
            noneSung = noneSung && truth[static_cast<size_t>(s)] == 0.0f;
        }
        const double f = truth[static_cast<size_t>(end - n / 2)];
        if (allSung) {
            ++voiced;
            if (pitch[k] <= 0.0f || std::fabs(1200.0 * std::log2(pitch[k] / f)) > 50.0)
                ++wrong;
        } else if (noneSung) {
            ++silent;
            alarms += pitch[k] > 0.0f ? 1 : 0;
        }
    }
    *gross = voiced > 0 ? static_cast<double>(wrong) / voiced : 0.0;
    *falseVoiced = silent > 0 ? static_cast<double>(alarms) / silent : 0.0;
}

class BenchDeviceOptions : public DeviceOptionsManagerBase
{
public:
    bool isToneGeneratorInput() const override { return false; }
    ChannelFormat inputChannelFormat() const override { return ChannelFormat::Mono; }
    BitDepthType inputBitDepthType() const override { return BitDepthType::Float32; }
    int inputSamplingRate() const override { return kRate; }
    int inputChannelCount() const override { return 1; }
    int inputFirstChannel() const override { return 0; }
    const DeviceInfo* inputDevice() const override { return nullptr; }
    const DeviceInfo* outputDevice() const override { return nullptr; }
    int outputDeviceCount() const override { return 0; }
    int portAudioOutputDevice(int*, int) const override { return -1; }
};

// The minute as a session reads it: a 16-bit WAV file opened by the file manager, read through
// the session's recording cache.
struct FileSource
{
    FileSource()
    {
        const QString path = dir.path() + "/minute.wav";
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
        if (!f)
            return;
        const auto& s = minuteOfSinging().samples;
        sf_writef_float(f, s.data(), static_cast<sf_count_t>(s.size()));
        sf_close(f);
        files = std::make_unique<FileManager>(&options);
        if (!files->openForReading(path.toStdWString(), true, nullptr, nullptr, nullptr))
            return;
        cache = std::make_unique<RecordingDestCache>(files.get());
    }
    QTemporaryDir dir;
    BenchDeviceOptions options;
    std::unique_ptr<FileManager> files;
    std::unique_ptr<RecordingDestCache> cache;
};

void BM_PitchTrack_Cache(benchmark::State& state)
{
    const int workers = state.range(0) > 0 ? static_cast<int>(state.range(0)) : QThread::idealThreadCount();
    const bool readCache = state.range(1) != 0;
    minuteOfSinging();
    FileSource file;
    if (!file.cache || file.cache->frameCount() != kFrames) {
        state.SkipWithError("the minute could not be written and opened");
        return;
    }
    WaveViewModelDataSource& source = *file.cache;
    const bool before = PitchCache::workersUseReadCache;
    PitchCache::workersUseReadCache = readCache;
    double gross = 0.0;
    double falseVoiced = 0.0;
    double cpu = 0.0;
    for (auto _ : state) {
        const double cpuBefore = processCpuSeconds();
        PitchCache cache(&source, workers, nullptr);
        cache.applySettings(Options::AnalyzerData(), Options::VibratoDisplaySettings(), true);
        cache.recalculateAll(false);
        cache.waitForUpdate();
        cpu += processCpuSeconds() - cpuBefore;
        state.PauseTiming();
        score(cache, &gross, &falseVoiced);
        state.ResumeTiming();
    }
    PitchCache::workersUseReadCache = before;
    state.counters["workers"] = workers;
    state.counters["readCache"] = readCache ? 1 : 0;
    state.counters["cpuMsPerTrack"] = 1000.0 * cpu / static_cast<double>(state.iterations());
    state.counters["realTimeFactor"] = benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["grossErrors"] = gross;
    state.counters["falseVoiced"] = falseVoiced;
}
BENCHMARK(BM_PitchTrack_Cache)
    ->ArgNames({"workers", "readCache"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The geometry the cache uses with the default settings: frame length, hop, slices of the track
// and the autocorrelation's block.
struct ChainGeometry
{
    explicit ChainGeometry(MemorySource& source)
    {
        PitchCache cache(&source, 1, nullptr);
        cache.applySettings(Options::AnalyzerData(), Options::VibratoDisplaySettings(), true);
        n = cache.frameLengthFrames();
        h = cache.hopFrames();
        slices = cache.expectedSliceCount();
        block = cache.pitchWindowLength();
    }
    int n = 0;
    int h = 0;
    int slices = 0;
    int block = 0;
};

void BM_PitchTrack_BareTransforms(benchmark::State& state)
{
    MemorySource source;
    const ChainGeometry geometry(source);
    const int n = geometry.n;
    const int h = geometry.h;
    const int slices = geometry.slices;
    Options::AnalyzerData settings;
    settings.configureForPitchAnalysis(kRate);
    const int points = settings.numPointsPerTransform;
    const int filterLength = geometry.block;
    std::unique_ptr<FFT_s> spectrumFft(createFFT_s(points, 0, false));
    std::unique_ptr<FFT_s> correlationFft(createFFT_s(2 * filterLength, 0, false));
    FloatVector frame(static_cast<size_t>(std::max(points, n)) + 2);
    FloatVector spectrum(static_cast<size_t>(points) + 2);
    FloatVector padded(static_cast<size_t>(2 * filterLength) + 2);
    FloatVector transformed(static_cast<size_t>(2 * filterLength) + 2);
    double cpu = 0.0;
    for (auto _ : state) {
        const double cpuBefore = processCpuSeconds();
        for (int k = 0; k < slices; ++k) {
            source.readFrames(frame.data(), k * h - n, n, true, false);
            spectrumFft->forward(frame.data(), spectrum.data());
            std::copy(frame.begin() + (n - filterLength) / 2, frame.begin() + (n + filterLength) / 2, padded.begin());
            correlationFft->forward(padded.data(), transformed.data());
            correlationFft->inverse(transformed.data(), padded.data());
            benchmark::DoNotOptimize(padded.data());
        }
        cpu += processCpuSeconds() - cpuBefore;
    }
    state.counters["cpuMsPerTrack"] = 1000.0 * cpu / static_cast<double>(state.iterations());
    state.counters["realTimeFactor"] = benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
    state.SetItemsProcessed(state.iterations() * slices);
}
BENCHMARK(BM_PitchTrack_BareTransforms)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_PitchTrack_PlainFftwPlans(benchmark::State& state)
{
    const unsigned flags = state.range(0) != 0 ? FFTW_MEASURE : FFTW_ESTIMATE;
    MemorySource source;
    // The chain's geometry with the default settings: a 2048-sample frame padded to 8192 points
    // for the spectrum, a 1024-sample block for the autocorrelation.
    const ChainGeometry geometry(source);
    const int n = geometry.n;
    const int h = geometry.h;
    const int slices = geometry.slices;
    const int block = geometry.block;
    const int frame = 2048;
    float* frameIn = fftwf_alloc_real(2 * frame);
    fftwf_complex* halfOut = fftwf_alloc_complex(frame + 1);
    fftwf_complex* rotated = fftwf_alloc_complex(frame);
    fftwf_complex* quarterOut = fftwf_alloc_complex(frame);
    float* blockIn = fftwf_alloc_real(2 * block);
    fftwf_complex* blockOut = fftwf_alloc_complex(block + 1);
    fftwf_complex* folded = fftwf_alloc_complex(block);
    fftwf_complex* lags = fftwf_alloc_complex(block);
    // FFTW_MEASURE overwrites the arrays while planning: plan first, then fill.
    fftwf_plan half = fftwf_plan_dft_r2c_1d(2 * frame, frameIn, halfOut, flags);
    fftwf_plan quarter = fftwf_plan_dft_1d(frame, rotated, quarterOut, FFTW_FORWARD, flags);
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(2 * block, blockIn, blockOut, flags);
    fftwf_plan inverse = fftwf_plan_dft_1d(block, folded, lags, FFTW_BACKWARD, flags);
    std::fill(frameIn, frameIn + 2 * frame, 0.0f);
    std::fill(blockIn, blockIn + 2 * block, 0.0f);
    std::vector<float> samples(static_cast<size_t>(n));
    for (auto _ : state) {
        for (int k = 0; k < slices; ++k) {
            source.readFrames(samples.data(), k * h - n, n, true, false);
            const int from = std::max(0, (n - frame) / 2);
            for (int j = 0; j < frame && from + j < n; ++j) {
                frameIn[j] = samples[static_cast<size_t>(from + j)];
                rotated[j][0] = frameIn[j];
                rotated[j][1] = 0.5f * frameIn[j];
            }
            fftwf_execute(half);
            fftwf_execute(quarter);
            std::copy(samples.begin() + (n - block) / 2, samples.begin() + (n + block) / 2, blockIn);
            fftwf_execute(forward);
            for (int j = 0; j < block; ++j) {
                folded[j][0] = blockOut[j][0] * blockOut[j][0];
                folded[j][1] = blockOut[j][1] * blockOut[j][1];
            }
            fftwf_execute(inverse);
            benchmark::DoNotOptimize(lags);
            benchmark::DoNotOptimize(halfOut);
            benchmark::DoNotOptimize(quarterOut);
        }
    }
    for (fftwf_plan plan : {half, quarter, forward, inverse})
        fftwf_destroy_plan(plan);
    for (void* p : {static_cast<void*>(frameIn), static_cast<void*>(halfOut), static_cast<void*>(rotated),
                    static_cast<void*>(quarterOut), static_cast<void*>(blockIn), static_cast<void*>(blockOut),
                    static_cast<void*>(folded), static_cast<void*>(lags)})
        fftwf_free(p);
    state.counters["realTimeFactor"] = benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
    state.SetItemsProcessed(state.iterations() * slices);
}
BENCHMARK(BM_PitchTrack_PlainFftwPlans)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace pitchBench
