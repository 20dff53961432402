// One hour of 48 kHz stereo float recording, appended to the session's record file in 10 ms
// ticks (the recording tick's path: write policy, edit list, a synced header every 15 s) and read
// back through the edit list in 100 ms chunks, beside a plain sf_writef_float / sf_readf_float
// loop over the same ticks and chunks in the same run (the read loop also over the record file
// itself, to tell the edit list's cost from the file's). Throughput in MB/s of float samples.
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/store/storage/FileManager.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <memory>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kTickFrames = kRate / 100;              // 10 ms
constexpr int kTicks = 3600 * 100;                    // one hour
constexpr int kSyncEveryTicks = 1500;                 // 15 s
constexpr int kReadChunkFrames = kRate / 10;          // 100 ms
constexpr int64_t kTotalFrames = int64_t(kTicks) * kTickFrames;
constexpr int64_t kTotalBytes = kTotalFrames * 2 * int64_t(sizeof(float));

class BenchDeviceOptions : public DeviceOptionsManagerBase {
public:
    bool isToneGeneratorInput() const override { return false; }
    ChannelFormat inputChannelFormat() const override { return ChannelFormat::Stereo; }
    BitDepthType inputBitDepthType() const override { return BitDepthType::Float32; }
    int inputSamplingRate() const override { return kRate; }
    int inputChannelCount() const override { return 2; }
    int inputFirstChannel() const override { return 0; }
    const DeviceInfo* inputDevice() const override { return nullptr; }
    const DeviceInfo* outputDevice() const override { return nullptr; }
    int outputDeviceCount() const override { return 0; }
    int portAudioOutputDevice(int*, int) const override { return -1; }
};

// A 10 ms tick of a stereo signal; the content does not matter to the I/O, only its size.
const std::vector<float>& tick()
{
    static const std::vector<float> samples = [] {
        std::vector<float> v(2 * kTickFrames);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = static_cast<float>((i * 37) % 1000) / 1000.0f - 0.5f;
        return v;
    }();
    return samples;
}

struct State {
    QTemporaryDir dir;
    BenchDeviceOptions options;
    std::unique_ptr<FileManager> fm;
    QString plainPath;
};

State& state()
{
    static State s;
    return s;
}

void BM_AppendHour_FileManager(benchmark::State& bs)
{
    State& s = state();
    for (auto _ : bs) {
        s.fm = std::make_unique<FileManager>(&s.options);
        s.fm->createTempFolder((s.dir.path() + "/kelmar-qmwp-Temp/").toStdWString());
        if (!s.fm->ensureRecordFile()) {
            bs.SkipWithError("no record file");
            return;
        }
        const std::vector<float>& t = tick();
        for (int i = 0; i < kTicks; ++i) {
            if (!s.fm->appendRecordedBytes(t.data(), static_cast<int>(t.size() * sizeof(float)), nullptr,
                                           i % kSyncEveryTicks == kSyncEveryTicks - 1)) {
                bs.SkipWithError("append failed");
                return;
            }
        }
        s.fm->syncFiles(true, true);
    }
    bs.SetBytesProcessed(bs.iterations() * kTotalBytes);
}

void BM_ReadHour_EditList(benchmark::State& bs)
{
    State& s = state();
    if (!s.fm || s.fm->frameCount() != kTotalFrames) {
        bs.SkipWithError("run BM_AppendHour_FileManager first");
        return;
    }
    std::vector<float> buffer(2 * kReadChunkFrames);
    for (auto _ : bs) {
        for (int64_t f = 0; f < kTotalFrames; f += kReadChunkFrames) {
            s.fm->readFrames(buffer.data(), static_cast<int>(f), kReadChunkFrames, false, false);
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    bs.SetBytesProcessed(bs.iterations() * kTotalBytes);
}

void BM_AppendHour_PlainSndfile(benchmark::State& bs)
{
    State& s = state();
    s.plainPath = s.dir.path() + "/plain.wav";
    for (auto _ : bs) {
        // Opened for reading and writing like the record file, which would append to what an
        // earlier repetition wrote: every repetition starts from no file.
        bs.PauseTiming();
        QFile::remove(s.plainPath);
        bs.ResumeTiming();
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* f = sf_open(s.plainPath.toUtf8().constData(), SFM_RDWR, &info);
        if (!f) {
            bs.SkipWithError("cannot create the file");
            return;
        }
        const std::vector<float>& t = tick();
        for (int i = 0; i < kTicks; ++i) {
            sf_writef_float(f, t.data(), kTickFrames);
            if (i % kSyncEveryTicks == kSyncEveryTicks - 1) {
                sf_command(f, SFC_UPDATE_HEADER_NOW, nullptr, 0);
                sf_write_sync(f);
            }
        }
        sf_close(f);
    }
    bs.SetBytesProcessed(bs.iterations() * kTotalBytes);
}

void BM_ReadHour_PlainSndfile(benchmark::State& bs)
{
    State& s = state();
    std::vector<float> buffer(2 * kReadChunkFrames);
    for (auto _ : bs) {
        SF_INFO info{};
        SNDFILE* f = sf_open(s.plainPath.toUtf8().constData(), SFM_READ, &info);
        if (!f || info.frames != kTotalFrames) {
            bs.SkipWithError("run BM_AppendHour_PlainSndfile first");
            if (f)
                sf_close(f);
            return;
        }
        for (int64_t frame = 0; frame < kTotalFrames; frame += kReadChunkFrames) {
            sf_seek(f, frame, SEEK_SET);
            sf_readf_float(f, buffer.data(), kReadChunkFrames);
            benchmark::DoNotOptimize(buffer.data());
        }
        sf_close(f);
    }
    bs.SetBytesProcessed(bs.iterations() * kTotalBytes);
}

void BM_ReadHour_PlainOnRecordFile(benchmark::State& bs)
{
    State& s = state();
    std::vector<float> buffer(2 * kReadChunkFrames);
    const QString path = QString::fromStdWString(s.fm->recordEntry().path);
    for (auto _ : bs) {
        SF_INFO info{};
        SNDFILE* f = sf_open(path.toUtf8().constData(), SFM_READ, &info);
        for (int64_t frame = 0; frame < kTotalFrames; frame += kReadChunkFrames) {
            sf_seek(f, frame, SEEK_SET);
            sf_readf_float(f, buffer.data(), kReadChunkFrames);
            benchmark::DoNotOptimize(buffer.data());
        }
        sf_close(f);
    }
    bs.SetBytesProcessed(bs.iterations() * kTotalBytes);
}
} // namespace

BENCHMARK(BM_AppendHour_FileManager)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AppendHour_PlainSndfile)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadHour_EditList)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadHour_PlainOnRecordFile)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadHour_PlainSndfile)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
