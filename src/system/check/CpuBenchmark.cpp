#include "system/check/CpuBenchmark.h"

#include "engine/store/database/FileMarker.h"
#include "options/ToneGeneratorOptions.h"
#include "system/check/BenchmarkTestFiles.h"
#include "system/check/SimpleAudioSource.h"

#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/signal/dsp/FFT.h"
#include "engine/signal/pitch/PitchCache.h"
#include "engine/store/storage/FileManager.h"
#include "options/AnalyzerData.h"
#include "options/EggVibratoSettings.h"
#include "engine/signal/random/RandomGenerator.h"
#include "kit/KitArith.h"
#include "export/xlsx/ExportTable.h"
#include "foundation/IO.h"
#include "kit/AlignedAllocator.h"
#include "kit/VecOps.h"
#include "system/check/VecOpsTester.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <chrono>
#include <map>
#include <sstream>

namespace {

using SpreadsheetTable = ExportTable<float>;

// A kind without transform, or a test sound shorter than one window (no time per transform).
QString unavailable(const QString& name, bool haveTransform)
{
    return haveTransform ? QStringLiteral("%1: test sound too short\n").arg(name)
                         : QStringLiteral("%1: not available\n").arg(name);
}

template <class T>
bool saveTable(const QString& path, const ExportTable<T>& table, int chartKind = 2)
{
    try {
        return ExportTables::writeTableToFile(path, table, ExportChartOptions{chartKind, 0, false, false});
    } catch (const std::exception&) {
        return false; // the writer logged why
    }
}

double elapsedMs(std::chrono::steady_clock::time_point t0)
{
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count())
           / 1e6;
}

// The row of `name` in a table with text row labels, appended on first use.
std::size_t rowOf(SpreadsheetTable& table, const std::string& name)
{
    for (std::size_t r = 0; r < table.rowLabels.size(); ++r)
        if (table.rowLabels[r] == name)
            return r;
    table.rowLabels.push_back(name);
    table.xValues.push_back(0.f);
    for (std::vector<float>& column : table.columns)
        column.push_back(0.f);
    return table.rowLabels.size() - 1;
}

void setCell(SpreadsheetTable& table, std::size_t column, std::size_t row, float value)
{
    if (table.columns.size() <= column)
        table.columns.resize(column + 1);
    for (std::vector<float>& c : table.columns)
        if (c.size() <= row)
            c.resize(row + 1, 0.f);
    if (table.xValues.size() <= row)
        table.xValues.resize(row + 1, 0.f);
    table.columns[column][row] = value;
}

template <class Tester, class Result>
void enterResults(const std::vector<Result>& results, int length, std::size_t lengthIndex, bool isDouble,
                  SpreadsheetTable& lengthTable, std::map<std::string, SpreadsheetTable>& caseTables)
{
    for (const Result& r : results) {
        SpreadsheetTable& caseTable = caseTables[r.name];
        if (caseTable.headers.empty()) {
            caseTable.headers = {"Length", "C-float", "Vec-float", "C-double", "Vec-double"};
            caseTable.columns.assign(4, {});
            caseTable.yAxisTitle = "time (ms)";
            caseTable.title = r.name;
            caseTable.valueFormat = "0.00";
        }
        setCell(caseTable, isDouble ? 2 : 0, lengthIndex, float(r.timeC));
        setCell(caseTable, isDouble ? 3 : 1, lengthIndex, float(r.timeVec));
        caseTable.xValues[lengthIndex] = float(length);

        if (lengthTable.headers.empty()) {
            lengthTable.headers = {"length: " + std::to_string(length), "C-float", "Vec-float", "ratio-float",
                                   "C-double", "Vec-double", "ratio-double"};
            lengthTable.columns.assign(6, {});
            lengthTable.yAxisTitle = "time (ms)";
            lengthTable.valueFormat = "0.00";
        }
        const std::size_t row = rowOf(lengthTable, r.name);
        const std::size_t first = isDouble ? 3 : 0;
        setCell(lengthTable, first, row, float(r.timeC));
        setCell(lengthTable, first + 1, row, float(r.timeVec));
        setCell(lengthTable, first + 2, row, r.timeVec > 0 ? float(r.timeC / r.timeVec) : 0.f);
    }
}

template <class Tester>
QString runTester(int length, int seed, int repetitions, bool isDouble, std::size_t lengthIndex, SpreadsheetTable& lengthTable,
                  std::map<std::string, SpreadsheetTable>& caseTables, CpuBenchmark::Client* client)
{
    QString block = QStringLiteral("Running %1 tests for length %2:\n")
                        .arg(isDouble ? QStringLiteral("double") : QStringLiteral("float"))
                        .arg(length);
    Tester tester;
    tester.keepGoing = [client] { return client->isRunning(); };
    tester.run(length, seed, repetitions);
    if (tester.stopped)
        return QString();
    QTextStream out(&block);
    Tester::printResults(tester.results, out);
    out << "\n";
    out.flush();
    enterResults<Tester>(tester.results, length, lengthIndex, isDouble, lengthTable, caseTables);
    return block;
}

} // namespace

CpuBenchmark::CpuBenchmark() = default;
CpuBenchmark::~CpuBenchmark() = default;

bool CpuBenchmark::prepareTestFile(bool forPitch)
{
    Options::ToneGeneratorOptions profile;
    QString path;
    if (forPitch) {
        path = pitchTestFile;
        profile = pitchTestProfile();
        profile.duration = pitchTestSeconds;
        profile.applyFormantFilter = true;
        if (path.isEmpty())
            path = IO::withTrailingSeparator(IO::tempFolderPath()) + QStringLiteral("pitchCacheTestFile.wav");
    } else {
        path = fftTestFile;
        profile = fftTestProfile();
        profile.duration = fftTestSeconds;
        if (path.isEmpty())
            path = IO::withTrailingSeparator(IO::tempFolderPath()) + QStringLiteral("fftTestFile.wav");
    }
    if (QFile::exists(path)) {
        if (client)
            client->addText(QStringLiteral("Loading existing file '%1'.\n").arg(path));
    } else {
        if (client)
            client->addText(QStringLiteral("Generating new test file '%1' ...\n").arg(path));
        double ms = 0.0;
        {
            FileMarkerData markers;
            std::vector<float> samples;
            Client* c = client;
            ms = renderToneProfile(profile, samples, forPitch ? 0 : 1024, &path, sampleRate, 0, &markers,
                                   [c] { return !c || c->isRunning(); });
        }
        if (ms < 0) {
            source.reset();
            return false; // cancelled: nothing was written
        }
        if (!QFile::exists(path)) {
            // Timing an empty sound would report nonsense: the benchmark stops here.
            if (client)
                client->addText(QStringLiteral("Error: the test file '%1' could not be written.\n").arg(path));
            source.reset();
            return false;
        }
        if (client)
            client->addText(QStringLiteral("Generated %1 s of sound in %2 s (Speed: %3x)\n")
                                .arg(profile.duration)
                                .arg(ms / 1000)
                                .arg(profile.duration * 1000 / ms));
    }
    auto loaded = std::make_unique<SimpleAudioSource>(converter);
    const bool ok = loaded->load(path) && loaded->frameCount() > 0;
    source = std::move(loaded);
    if (!ok && client)
        client->addText(QStringLiteral("Error: the test file '%1' could not be read.\n").arg(path));
    return ok;
}

namespace {

// Windows of `size` samples moving by size / 64 over the sound: how many fit.
int windowCount(int frames, int size)
{
    const int hop = size / 64;
    return frames >= size && hop > 0 ? (frames - size) / hop + 1 : 0;
}

} // namespace

namespace {

// What the FFT benchmark needs of one precision.
template <class Real>
struct FftOf;

template <>
struct FftOf<float> {
    using Transform = FFT_s;
    using Vector = FloatVector;
    static constexpr const char* label = "FFT";
    static FFT_s* create(int size, int kind) { return createFFT_s(size, kind, false); }
    static const char* name(int kind) { return fftTypeName(kind); }
    static void scale(float factor, float* data, int n) { qdk::mulC_32f_I(factor, data, n); }
};

template <>
struct FftOf<double> {
    using Transform = FFT_d;
    using Vector = DoubleVector;
    static constexpr const char* label = "FFT_d";
    static FFT_d* create(int size, int kind) { return createFFT_d(size, kind, false); }
    static const char* name(int kind) { return fftTypeNameDouble(kind); }
    static void scale(double factor, double* data, int n) { qdk::mulC_64f_I(factor, data, n); }
};

// Milliseconds per transform of `size` samples in windows over the sound: the power spectrum, or
// with roundTrip forward, scaling and inverse. 0 (and reported) when the kind or the sound is
// missing.
template <class Real>
double timeTransforms(SimpleAudioSource* source, int kind, int size, bool roundTrip, CpuBenchmark::Client* client)
{
    using F = FftOf<Real>;
    std::unique_ptr<typename F::Transform> fft(F::create(size, kind));
    const int count = windowCount(source ? source->frameCount() : 0, size);
    if (!fft || count == 0) {
        client->addText(unavailable(QString::fromLatin1(F::name(kind)), fft != nullptr));
        return 0.0;
    }
    // The double transform needs its own copy of each window; the float one reads the sound itself.
    typename F::Vector input(std::is_same_v<Real, float> ? 0 : std::size_t(size), Real(0));
    typename F::Vector spectrum(std::size_t(size) + 2, Real(0));
    typename F::Vector out(std::size_t(size), Real(0));
    const float* samples = source->samples().data();
    const int hop = size / 64;
    const Real scale = Real(1) / Real(size);
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        // A cancel is seen within a fraction of a second even for the largest windows.
        if ((i & 255) == 255 && !client->isRunning())
            return 0.0;
        const float* from = samples + std::size_t(i) * std::size_t(hop);
        const Real* window = nullptr;
        if constexpr (std::is_same_v<Real, float>) {
            window = from;
        } else {
            std::copy(from, from + size, input.begin());
            window = input.data();
        }
        if (!roundTrip) {
            fft->powerSpectrum(window, spectrum.data());
            continue;
        }
        fft->forward(window, spectrum.data());
        F::scale(scale, spectrum.data(), size + 2);
        fft->inverse(spectrum.data(), out.data());
    }
    return elapsedMs(t0) / count;
}

} // namespace

template <class Real>
void CpuBenchmark::runFftBenchmarkOf(const QString& fileName)
{
    using F = FftOf<Real>;
    constexpr bool single = std::is_same_v<Real, float>;
    if (!client || !prepareTestFile(false) || !client->isRunning())
        return;
    const int kinds[] = {3, 2};
    constexpr int n = 2;
    if (single)
        floatFftTimes.assign(12, std::vector<FftTimes>(18));
    ExportTable<double> table;
    table.resize(2 * n, 7, false);
    table.valueFormat = "0.00000";
    for (int k = 0; k < n; ++k) {
        table.headers[std::size_t(k + 1)] = std::string(F::name(kinds[k])) + "-fwd";
        table.headers[std::size_t(n + k + 1)] = std::string(F::name(kinds[k])) + "-rtrip";
    }
    for (int p = 11; p <= 17; ++p) {
        const std::size_t r = std::size_t(p - 11);
        const int size = 1 << p;
        table.xValues[r] = size;
        client->addText(QStringLiteral("%1 Benchmark for %2 points: \n").arg(QLatin1String(F::label)).arg(size));
        for (int k = 0; k < n; ++k) {
            const QString name = QString::fromLatin1(F::name(kinds[k]));
            const double ms = timeTransforms<Real>(source.get(), kinds[k], size, false, client);
            if (!client->isRunning())
                return;
            table.columns[std::size_t(k)][r] = ms;
            if (ms <= 0)
                continue;
            if (single) {
                floatFftTimes[std::size_t(kinds[k])][std::size_t(p)].forwardMs = ms;
                client->addText(QStringLiteral("%1: %2 ms / FFT\n").arg(name).arg(ms));
                continue;
            }
            // Against the single-precision time of the matching kind, when one was measured.
            const int kind = kinds[k];
            const std::size_t same = std::size_t(kind == 2 ? 2 : kind == 3 ? 3 : kind == 4 ? 9 : 12);
            const double floatMs = same < floatFftTimes.size() && std::size_t(p) < floatFftTimes[same].size()
                                       ? floatFftTimes[same][std::size_t(p)].forwardMs
                                       : 0.0;
            client->addText(QStringLiteral("%1: %2 ms / FFT %3\n")
                                .arg(name)
                                .arg(ms)
                                .arg(floatMs > 0 ? QStringLiteral("(%1x float)").arg(ms / floatMs) : QString()));
        }
        client->addText(QStringLiteral("Round-trip %1: \n").arg(QLatin1String(F::label)));
        for (int k = 0; k < n; ++k) {
            const double forwardMs = table.columns[std::size_t(k)][r];
            const double ms = timeTransforms<Real>(source.get(), kinds[k], size, true, client);
            if (!client->isRunning())
                return;
            table.columns[std::size_t(n + k)][r] = ms;
            if (ms <= 0)
                continue;
            if (single)
                floatFftTimes[std::size_t(kinds[k])][std::size_t(p)].roundTripMs = ms;
            client->addText(QStringLiteral("%1: %2 ms / round-trip (ratio %3x)\n")
                                .arg(QString::fromLatin1(F::name(kinds[k])))
                                .arg(ms)
                                .arg(forwardMs > 0 ? ms / forwardMs : 0.0));
        }
        client->addText(QStringLiteral("\n"));
        if (!client->isRunning())
            return;
    }
    const QString path = resultFilePath(fileName);
    if (saveTable(path, table))
        reportSaved(path);
}

void CpuBenchmark::runFftBenchmark()
{
    runFftBenchmarkOf<float>(QStringLiteral("fftBenchmark.xlsx"));
}

void CpuBenchmark::runFftBenchmarkDouble()
{
    runFftBenchmarkOf<double>(QStringLiteral("fftBenchmark_d.xlsx"));
}

namespace {

// Recalculates the whole pitch track of source with 1..threads workers into columns c..c+2 of
// table: seconds, speed-up against one worker, efficiency (10 for perfect scaling).
bool timePitchRecalculation(WaveViewModelDataSource* source, ExportTable<float>& table, std::size_t c, int threads,
                            CpuBenchmark::Client* client, std::vector<int>& cachedReaders)
{
    double d1 = 0.0;
    for (int i = 1; i <= threads; ++i) {
        const std::size_t r = std::size_t(i - 1);
        PitchCache cache(source, i, nullptr);
        cache.applySettings(Options::AnalyzerData(), Options::VibratoDisplaySettings(), false);
        const auto t0 = std::chrono::steady_clock::now();
        cache.recalculateAll(false);
        // Polled rather than waited for, so that a cancel stops the workers at once.
        while (cache.hasRunningJobs()) {
            if (!client->isRunning()) {
                cache.stopAllThreads();
                cache.waitForUpdate();
                return false;
            }
            QThread::msleep(20);
        }
        cache.waitForUpdate();
        const double d = elapsedMs(t0) / 1000.0;
        cachedReaders.push_back(cache.workersReadingThroughCache());
        if (i == 1)
            d1 = d;
        table.xValues[r] = float(i);
        table.columns[c][r] = float(d);
        table.columns[c + 1][r] = float(d1 / d);
        table.columns[c + 2][r] = float(d1 / d / i * 10);
        client->addText(QStringLiteral("Recalculated pitch with %1 threads in %2s (Speed=%3x).\n")
                            .arg(i)
                            .arg(d)
                            .arg(d1 / d, 0, 'f', 2));
    }
    return true;
}

} // namespace

void CpuBenchmark::runPitchCacheBenchmark()
{
    if (!client || !prepareTestFile(true) || !client->isRunning())
        return;
    const int threads = threadLimit > 0 ? threadLimit : std::max(QThread::idealThreadCount(), 1);
    ExportTable<float> table;
    table.resize(6, threads, false);
    table.headers = {"Threads", "Duration-audioSource", "Speedup-audioSource", "efficiency-audioSource",
                     "Duration-fileManager", "Speedup-fileManager", "efficiency-fileManager"};
    table.xFormat = "0";
    table.valueFormat = "0.00";
    pitchCachedReaders.clear();
    {
        // The sound in memory is read by the workers directly; only the file goes through their
        // read caches, which is what the two columns compare.
        struct DirectReads
        {
            DirectReads() { PitchCache::workersUseReadCache = false; }
            ~DirectReads() { PitchCache::workersUseReadCache = true; }
        } direct;
        if (!timePitchRecalculation(source.get(), table, 0, threads, client, pitchCachedReaders))
            return;
    }

    {
        DeviceOptionsManager deviceOptions;
        FileManager files(&deviceOptions);
        const QString path = pitchTestFile.isEmpty()
                                 ? IO::withTrailingSeparator(IO::tempFolderPath()) + QStringLiteral("pitchCacheTestFile.wav")
                                 : pitchTestFile;
        files.openForReading(path.toStdWString(), true, nullptr, nullptr, nullptr);
        if (!timePitchRecalculation(&files, table, 3, threads, client, pitchCachedReaders))
            return;
    }

    const QString path = resultFilePath(QStringLiteral("pitchCacheBenchmark.xlsx"));
    if (saveTable(path, table, 1))
        reportSaved(path);
}

void CpuBenchmark::runVecOpsBenchmark()
{
    if (!client)
        return;
    const int lengths[] = {77, 128, 512};
    int seed = 42;
    std::vector<SpreadsheetTable> tables;
    std::map<std::string, SpreadsheetTable> caseTables; // byte order of the names
    tables.reserve(3);
    for (std::size_t i = 0; i < 3; ++i) {
        tables.emplace_back();
        client->addText(runTester<VecOpsTesterFloat<VecOps_Base, VecOps_Ipp, FloatVector>>(
            lengths[i], seed++, vecOpsRepetitions, false, i, tables.back(), caseTables, client));
        if (!client->isRunning())
            return;
        client->addText(runTester<VecOpsTesterDouble<VecOps_Base, VecOps_Ipp, DoubleVector>>(
            lengths[i], seed++, vecOpsRepetitions, true, i, tables.back(), caseTables, client));
        if (!client->isRunning())
            return;
    }
    for (auto& entry : caseTables)
        tables.push_back(std::move(entry.second));
    const QString path = resultFilePath(QStringLiteral("VecOpsBenchmark.xlsx"));
    if (ExportTables::writeTablesToFileGuarded(path, tables, ExportChartOptions{2, 0, false, false}))
        reportSaved(path);
}

void CpuBenchmark::showLastSavedFile()
{
    if (client && !lastSavedFile.isEmpty())
        IO::showInExplorer(lastSavedFile);
    lastSavedFile.clear();
}

QString CpuBenchmark::resultFilePath(const QString& fileName) const
{
    QString path = IO::withTrailingSeparator(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (!resultsSubfolder.isEmpty())
        path += resultsSubfolder + QDir::separator();
    QDir().mkpath(path); // a folder that cannot be made shows as a failed save
    return IO::uniqueFileName(path + fileName);
}

void CpuBenchmark::reportSaved(const QString& path)
{
    if (!client)
        return;
    lastSavedFile = path;
    client->addText(QStringLiteral("Saved results to '%1'\n").arg(path));
}

QString RngBenchmark::kindName(int kind)
{
    switch (kind) {
    case 1: return QStringLiteral("IPP");
    case 2: return QStringLiteral("MTRand");
    case 3: return QStringLiteral("Std");
    default: return QStringLiteral("Unknown");
    }
}

void RngBenchmark::run()
{
    CpuBenchmark::Client* client = benchmark->client;
    if (!client)
        return;
    constexpr int n = 3;
    ExportTable<double> table;
    table.resize(2 * n, 9, false);
    table.valueFormat = "0.00000";
    table.yAxisTitle = "Time per sample (ns)";
    table.title = "Random Number Generator Performance";
    for (int k = 0; k < n; ++k) {
        table.headers[std::size_t(k + 1)] = kindName(kinds[k]).toStdString() + "-float";
        table.headers[std::size_t(n + k + 1)] = kindName(kinds[k]).toStdString() + "-double";
    }
    const unsigned sizes[] = {64, 256, 1024, 4096, 16384, 65536, 262144, 1048576, 2621440};
    for (std::size_t r = 0; r < 9; ++r) {
        const unsigned s = sizes[r];
        const unsigned iterations = std::max(5242880u / s, 1u);
        table.xValues[r] = s;
        client->addText(QStringLiteral("RNG Benchmark for %1 samples (%2 iterations):\n").arg(s).arg(iterations));
        client->addText(QStringLiteral("Single precision:\n"));
        for (int k = 0; k < n && client->isRunning(); ++k)
            table.columns[std::size_t(k)][r] = timeGenerator(kinds[k], false, s, iterations);
        client->addText(QStringLiteral("Double precision:\n"));
        for (int k = 0; k < n && client->isRunning(); ++k)
            table.columns[std::size_t(n + k)][r] = timeGenerator(kinds[k], true, s, iterations);
        client->addText(QStringLiteral("\n"));
        if (!client->isRunning())
            return;
    }
    const QString path = benchmark->resultFilePath(QStringLiteral("rngBenchmark.xlsx"));
    if (saveTable(path, table))
        benchmark->reportSaved(path);
}

double RngBenchmark::timeGenerator(int kind, bool isDouble, unsigned size, unsigned iterations)
{
    CpuBenchmark::Client* client = benchmark->client;
    std::unique_ptr<RandomGenerator> generator = createRandomGenerator(12345, 0.0, 1.0, unsigned(kind));
    if (!generator) {
        if (client)
            client->addText(QStringLiteral("  %1: not available\n").arg(kindName(kind)));
        return 0.0;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration elapsed{};
    if (isDouble) {
        DoubleVector buffer(size, 0.0);
        generator->fill(buffer.data(), int(size));
        const auto t0 = Clock::now();
        for (unsigned i = 0; i < iterations; ++i)
            generator->fill(buffer.data(), int(size));
        elapsed = Clock::now() - t0;
    } else {
        FloatVector buffer(size, 0.f);
        generator->fill(buffer.data(), int(size));
        const auto t0 = Clock::now();
        for (unsigned i = 0; i < iterations; ++i)
            generator->fill(buffer.data(), int(size));
        elapsed = Clock::now() - t0;
    }
    const double ms = double(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) / 1e6;
    const double ns = ms * 1e6 / double(std::uint32_t(size * iterations));
    if (client)
        client->addText(QStringLiteral("  %1-%2: %3 ns/sample\n")
                            .arg(kindName(kind), isDouble ? QStringLiteral("double") : QStringLiteral("float"))
                            .arg(ns, 0, 'f', 2));
    return ns;
}
