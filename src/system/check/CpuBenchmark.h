#pragma once
// Benchmarks of the signal-processing building blocks on the user's computer. Each reports every
// measurement as a line of text through its client and saves its table as a workbook with a
// chart in a folder under Documents. They run on the caller's thread, which may be a worker: the
// client then receives its text on that thread. Every benchmark asks the client's running flag
// often enough that a cancel ends it within a fraction of a second, saving nothing.

#include <QString>

#include <memory>
#include <vector>

class MediaConverter;
class SimpleAudioSource;

class CpuBenchmark
{
public:
    class Client
    {
    public:
        // Shows and keeps the text: whole lines ending in "\n", or a lone "\n". Called on the
        // thread the benchmark runs on.
        virtual void addText(const QString& text) = 0;
        // False once the user cancelled or closed. Any thread.
        virtual bool isRunning() = 0;

    protected:
        ~Client() = default;
    };

    CpuBenchmark();
    ~CpuBenchmark();
    CpuBenchmark(const CpuBenchmark&) = delete;
    CpuBenchmark& operator=(const CpuBenchmark&) = delete;

    QString pitchTestFile;           // empty: "pitchCacheTestFile.wav" in the temporary folder
    QString fftTestFile;             // empty: "fftTestFile.wav" there
    Client* client = nullptr;        // not owned; while null every benchmark returns at once
    int sampleRate = 44100;          // of generated test files
    double fftTestSeconds = 600.0;   // length of a generated FFT test sound
    double pitchTestSeconds = 3600.0;
    MediaConverter* converter = nullptr; // for test files the sound-file library cannot read
    std::unique_ptr<SimpleAudioSource> source; // the test sound loaded last
    struct FftTimes {
        double forwardMs = 0.0;
        double roundTripMs = 0.0;
    };
    // The last single-precision run's times by kind (0..11) and power of two (0..17).
    std::vector<std::vector<FftTimes>> floatFftTimes;
    QString resultsSubfolder;        // under Documents
    QString lastSavedFile;
    int vecOpsRepetitions = 1000000; // per side and case

    // Real FFTs of two kinds at sizes 2048..131072 over the FFT test sound in windows that move by
    // 1/64 of the size: forward power spectra and round trips; "fftBenchmark.xlsx" and, in double
    // precision, "fftBenchmark_d.xlsx".
    void runFftBenchmark();
    void runFftBenchmarkDouble();
    template <class Real>
    void runFftBenchmarkOf(const QString& fileName);

    // The whole pitch track of the pitch test sound recalculated with 1..threadLimit workers, once
    // from the sound in memory and once from its file through a file manager;
    // "pitchCacheBenchmark.xlsx".
    void runPitchCacheBenchmark();
    int threadLimit = 0; // 0: QThread::idealThreadCount()
    // Of the last pitch benchmark, per recalculation in order (memory 1..N, then file 1..N): how
    // many workers read the sound through a read cache of their own.
    std::vector<int> pitchCachedReaders;

    // The vector layer's two implementations side by side at lengths 77, 128 and 512, float and
    // double; "VecOpsBenchmark.xlsx".
    void runVecOpsBenchmark();

    // Loads the FFT (false) or pitch (true) test sound into `source`, generating its file first
    // when it does not exist. False (and reported) when the file could not be written or read.
    bool prepareTestFile(bool forPitch);

    void clearLastSavedFile() { lastSavedFile.clear(); }
    // Opens the folder of the workbook saved last, then forgets it.
    void showLastSavedFile();
    // Documents, the results subfolder, the file name; never the name of an existing file.
    QString resultFilePath(const QString& fileName) const;
    void reportSaved(const QString& path);
};

// The normally distributed random-number generators at nine sample counts, float and double;
// "rngBenchmark.xlsx".
class RngBenchmark
{
public:
    explicit RngBenchmark(CpuBenchmark* benchmark) : benchmark(benchmark) {}

    void run();
    // Nanoseconds per sample over `iterations` fills of `size` samples (0 when the kind is unknown).
    double timeGenerator(int kind, bool isDouble, unsigned size, unsigned iterations);

    static QString kindName(int kind);

private:
    CpuBenchmark* benchmark;
    int kinds[3] = {3, 2, 1};
};
