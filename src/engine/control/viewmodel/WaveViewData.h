#pragma once
// The waveform summary of a session's sound: five levels of blocks (256 × 4^k frames each) with
// minimum, maximum, RMS and sum of squares, so that a pixel column of a zoomed-out waveform is
// drawn from a few entries instead of thousands of samples. Built once (or loaded from its
// ".pf.bin" cache file), grown while recording, patched after edits.
//
// GUI thread only; no lock of its own (reads go through the data source's locking). With a client,
// a long sound's summary is built on a worker thread so that its document appears at once: the
// level-0 entries are written in order into storage sized beforehand, the count of finished ones
// is published atomically, and the GUI thread draws from those until the worker is done and the
// GUI thread completes the upper levels. Every call that changes the summary first waits for the
// worker or starts it again.
//
// Memory: 16 bytes per 256 frames on level 0 plus a third of that for levels 1 to 4, so at most
// 2^31 / 256 × 16 × 4/3 ≈ 179 MB for the largest sound a 32-bit frame count allows (a one-hour
// 48 kHz recording takes 14.4 MB); a 256-frame read buffer; peak queries read through a buffer of
// at most 44100 × channels floats while they run.

#include "engine/signal/dsp/CacheGeneratorBase.h"
#include "engine/signal/dsp/FrameRange.h"
#include "kit/AlignedAllocator.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class WaveViewModelDataSource;

// One column of the waveform view; a cleared column is {0, 0, 0, 0, -1, -1}.
struct SummaryColumn
{
    float maximum = 0.0f;
    float minimum = 0.0f;
    float rms = 0.0f;
    float levelDb = 0.0f;
    std::int32_t firstFrame = -1;
    std::int32_t endFrame = -1;
};

// Carries the build thread's notices to the thread that owns the summary as a queued signal: Qt
// copies the arguments itself, so nothing the build thread allocated crosses over.
class WaveViewBuildNotices : public QObject
{
    Q_OBJECT
signals:
    void notice(unsigned generation, bool finished);
};

class WaveViewData : public CacheGeneratorBase
{
public:
    static constexpr int kLevels = 5;
    static constexpr int kBlock = 256;
    static constexpr std::int32_t kMagic = -23;
    static constexpr std::uint32_t kVersion = 1;

    struct Level
    {
        FloatVector maximum, minimum, rms, sumSquares;
        int size() const { return static_cast<int>(maximum.size()); }
        void resize(std::size_t n);
        void erase(std::size_t first, std::size_t last);
        void insertZeros(std::size_t at, std::size_t count);
    };
    struct Accumulator
    {
        float maximum = 1.1754944e-38f;
        float minimum = 3.4028235e38f;
        float sumSquares = 0.0f;
        std::int32_t count = 0;
        void reset() { *this = Accumulator(); }
        void merge(float mx, float mn, float sq, std::int32_t n);
    };

    // Told on the GUI thread while a background build grows (at most every kGrowthIntervalMs) and
    // once when it is complete; not owned.
    class Client
    {
    public:
        virtual ~Client() = default;
        virtual void waveSummaryGrown(bool finished) = 0;
    };
    static constexpr int kGrowthIntervalMs = 100;

    explicit WaveViewData(WaveViewModelDataSource* source = nullptr);
    ~WaveViewData() override;
    WaveViewData(const WaveViewData&) = delete;
    WaveViewData& operator=(const WaveViewData&) = delete;
    void setDataSource(WaveViewModelDataSource* source);
    // With a client, generate() called with a deferred flag builds sounds of at least
    // backgroundMinimumFrames on a worker; shorter ones are quicker to build at once.
    void setClient(Client* c) { client = c; }
    std::int32_t backgroundMinimumFrames = 1 << 22;
    bool isBuilding() const { return builder.joinable(); }
    // Frames whose level-0 entries exist (all whole blocks once no build runs).
    std::int32_t builtFrameCount() const;
    // Waits for a running build and completes it here (GUI thread).
    void waitForBuild();
    // Abandons a running build; the summary stays incomplete until built again.
    void stopBuild();

    int kind() const override { return 1; }
    bool generate(bool* deferred, WaveViewLoadListener* progress) override;
    // Reads the cache file; false (and the summary left as it was) when the file cannot be read,
    // has another magic or version, or its counts do not fit the frame count and the file size.
    bool loadCache(const QString& path) override;
    // Writes the file through a temporary file that replaces it only when complete.
    void saveCache(const QString& path) override;

    void clear();
    // Recorded values, consecutive frames; with countFrames the frame count grows by count.
    void feed(const float* values, int count, bool countFrames);
    void cropTo(const FrameRange& range, int newFrameCount);
    void removeRange(const FrameRange& range, int newFrameCount);
    void insertAt(const FrameRange& range, int newFrameCount);
    void replaceRange(const FrameRange& range, int insertedCount, int newFrameCount);
    void recomputeRange(const FrameRange& range);

    // Largest absolute sample of a frame range over all channels.
    float peakAmplitude(const FrameRange& range);
    // Per channel of a one- or two-channel source; more channels leave both untouched.
    void channelPeaks(const FrameRange& range, float& left, float& right);

    // Columns of the waveform view: column c goes to slot (c - firstColumn + ringStart) mod ringSize.
    void summaryColumns(double framesPerColumn, const FrameRange& columnRange, int firstColumn,
                        SummaryColumn* columns, int ringStart, int ringSize);
    void rawSamples(const FrameRange& range, std::vector<float>& samples);

    static int entrySize(int level) { return kBlock << (2 * level); }
    static float levelDb(float maximum, float minimum);

    WaveViewModelDataSource* dataSource = nullptr;
    std::int32_t frameCount = 0;
    float peak = 0.0f;
    bool complete = false;
    FloatVector readBuffer;
    Level levels[kLevels];
    Accumulator accumulators[kLevels];

private:
    void startBuild();
    void runBuild(unsigned generation, int entries);
    void postNotice(unsigned generation, bool finished);
    void onBuildNotice(unsigned generation, bool finished);
    void completeBuild();
    // A running build is started again on the current sound (after an edit); true when it was.
    bool restartBuild();
    void finish();
    bool recomputeEntries(std::int32_t a, std::int32_t b, WaveViewLoadListener* progress);
    void accumulateValues(const float* values, int n);
    void pushLevel(int k);
    void readValues(float* buffer, std::int32_t start, int count);

    Client* client = nullptr;
    std::thread builder;
    std::atomic<bool> buildStop{false};
    std::atomic<std::int32_t> builtEntries{0};
    unsigned buildGeneration = 0;
    // Written by the worker before its last publication of builtEntries.
    float buildMinimum = 0.0f;
    float buildMaximum = 0.0f;
    // Queued notices from the worker land on the GUI thread through this object; those still
    // pending when the summary goes are dropped with it.
    WaveViewBuildNotices noticeTarget;
};
