#pragma once
// The pitch track of one recording: one pitch value per slice of a fixed time grid over the whole
// sound, its vibrato analysis, its cache file ".pc.bin", and its recalculation on workers of the
// global thread pool.
//
// Threads: the cache lives on the GUI thread, which issues every request, merges every worker
// report and is the only writer of the track. Every change of the track happens under the write
// lock; pitchAt and slicePitchAt take the read lock and may be called from any thread. Signals
// are emitted after the lock is released, and worker reports reach the GUI thread queued.

#include "engine/signal/dsp/CacheGeneratorBase.h"
#include "engine/signal/dsp/FrameRange.h"
#include "engine/signal/frames/FrameAnalysisCache.h"
#include "engine/signal/frames/PlaybackReadCache.h"
#include "engine/signal/pitch/PitchCurve.h"
#include "engine/signal/pitch/PitchDataSource.h"
#include "foundation/LinearMapping.h"
#include "kit/AlignedAllocator.h"
#include "options/AnalyzerData.h"
#include "options/EggVibratoSettings.h"

#include <QFuture>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

class FrequencyAndPitchAnalyzer;
class WaveViewModelDataSource;
namespace tartini {
class Tartini3;
}

// The value-to-pixel record: v lies at (v - centre) * pixelsPerValue + centrePixel.
struct PitchSliceMapping {
    FrameRange frameRange{-1, -1};
    std::int32_t sliceCount = -1;
    double startTime = 0.0;
    double endTime = 0.0;
    std::int32_t firstSlice = 0;
    std::int32_t endSlice = 0;
    std::int32_t sliceStep = 1;
    LinearMapping toDevice;
    LinearMapping toTime;
    std::int32_t firstCycle = 0;
};

// How workers report; called on pool threads.
class PitchUpdateThreadClient
{
public:
    virtual ~PitchUpdateThreadClient() = default;
    virtual void threadHasNewData(bool isFinished, bool isFirstUpdate, int threadIndex, unsigned updateID,
                                  int startSlice, int endSlice) = 0;
    virtual void threadFinished(unsigned updateID) = 0;
};

// One worker: computes a range of slices into its own tracks with its own analyser and filter.
class PitchCacheThread
{
public:
    PitchCacheThread(PitchUpdateThreadClient* client, int index);
    ~PitchCacheThread();
    PitchCacheThread(const PitchCacheThread&) = delete;
    PitchCacheThread& operator=(const PitchCacheThread&) = delete;

    // GUI thread; each stops the running job and waits for it first.
    void configure(int length, int h, const Options::AnalyzerData& pitchSettings);
    void setSource(WaveViewModelDataSource* s);
    void recalculate(const FrameRange& slices, unsigned id);
    // Clears the running flag without waiting.
    void stop() { running.store(false); }
    void waitForJob();
    bool isJobRunning() const { return future.isRunning(); }
    // The job itself (pool thread).
    void run();

    PitchUpdateThreadClient* client = nullptr;
    std::int32_t frameLength = 0;
    std::int32_t hop = 0;
    // What the job reads: the worker's own read cache, or the cache's source itself when workers
    // read it directly (PitchCache::workersUseReadCache).
    WaveViewModelDataSource* source = nullptr;
    WaveViewModelDataSource* sharedSource = nullptr;
    // A read-ahead window over the shared source: the job takes the source's lock once per
    // window instead of once per few slices. Sized by configure (PitchCache::readWindowFrames).
    std::unique_ptr<PlaybackReadCache> readCache;
    std::unique_ptr<tartini::Tartini3> pitchFilter;
    std::unique_ptr<FrequencyAndPitchAnalyzer> analyzer;
    std::int32_t index = 0;
    std::atomic<bool> running{false};
    QFuture<void> future;
    std::int64_t startTime = 0;
    FrameRange range;
    std::int32_t startSlice = 0;
    std::atomic<std::int32_t> currentSlice{0};
    unsigned updateID = 0;
    // The job's final report was merged (GUI thread): it counts once towards the update.
    bool finalMerged = false;
    FloatVector sampleBuffer;
    // The joins the job blanks at: copied from joinsSource when a job starts, so the session can
    // rebuild its list while a job runs; a frame that crosses one is analysed from clipBuffer.
    const SegmentBoundaries* joinsSource = nullptr;
    SegmentBoundaries joins;
    FloatVector clipBuffer;
    PitchSliceTracks tracks;
    // Orders the hand-over of the worker's fields between the GUI thread and the job: released
    // by the side that wrote (start of a job, a report, the end of a job) and taken by the side
    // that reads next. The pool and the queued signals order them too, but through Qt's own
    // locks, which thread checkers do not see. One lock for all workers, made before any pool
    // thread: a pool thread that outlives a cache meets the next cache's workers first here.
    static inline std::mutex handover;
    static void release() { std::lock_guard<std::mutex> g(handover); }

private:
    void report(bool isFinished, int& reportedUpTo);
};

class PitchCache : public QObject, public PitchDataSource, public CacheGeneratorBase, public PitchUpdateThreadClient
{
    Q_OBJECT
public:
    // Told on the GUI thread when every job of an update has been merged (the lock is free then).
    class Client
    {
    public:
        virtual ~Client() = default;
        virtual void pitchCacheUpdated() = 0;
    };

    // Batch size and interval of worker reports.
    static constexpr int kReportBatch = 512;
    static constexpr double kReportIntervalMs = 40.0;
    // Slices whose frames a worker reads at once.
    static constexpr int kReadSlices = 32;
    // Whether workers read the sound through read caches of their own (taken when a job starts).
    static inline bool workersUseReadCache = true;
    // A worker's read window: a second of sound, and at least two of its reads. The reads come
    // in chunks of kReadSlices slices already, so a longer window saves few locks; ten seconds
    // per worker held 1.9 MB each at 48 kHz.
    static int readWindowFrames(int rate, int chunkFrames) { return std::max(std::max(rate, 1), 2 * chunkFrames); }
    // While an update runs, updatedPitchCache comes at most this often (and once at its end).
    static constexpr int kAnnounceIntervalMs = 250;
    // A step of more than this many cents is a break, not a glide.
    static constexpr double kBreakCents = 800.0;
    static constexpr int kFileVersion = 2;
    // Settings texts are a few kilobytes; a longer length in a file means the file is broken.
    static constexpr std::int64_t kMaxSettingsTextBytes = 1 << 20;

    // threadCount 0: round(0.6 * ideal thread count); at least 1.
    PitchCache(WaveViewModelDataSource* source, int threadCount, Client* client, QObject* parent = nullptr);
    ~PitchCache() override;

    // ---- Settings and source (GUI thread)
    bool applySettings(const Options::AnalyzerData& settings, const Options::VibratoDisplaySettings& vibrato,
                       bool force);
    void setDataSource(WaveViewModelDataSource* source, bool filtered, bool recalculate);
    void reset();
    void extendToSourceLength();
    void resizeProcessorToSource();
    // The joins of the sound (not owned; null for none), read on the GUI thread when an update
    // starts: a slice whose frame crosses one is analysed only on the side of its centre.
    void setBoundaries(const SegmentBoundaries* boundaries);

    // ---- Recalculation (GUI thread)
    bool recalculateAll(bool keepIfSameSize);
    void recalculateRange(FrameRange slices, bool filterUpdate);
    void recalculateFrom(int startFrame);
    void recalculateAfter(const FrameRange& frames) { recalculateFrom(frames.start); }
    void recalculateFrames(const FrameRange& frames);
    void scheduleRangeUpdate(const FrameRange& frames);
    void updateFilterRange(const FrameRange& frames);
    void stopAllThreads();
    void waitForUpdate();
    // Whether a worker's job is still running (polled by callers that must stay able to cancel).
    bool hasRunningJobs() const;
    void finishUpdate(int count);

    // ---- PitchDataSource (any thread, read lock)
    double pitchAt(int frame) override;
    double slicePitchAt(int frame) override;
    int pitchWindowLength() override;

    // ---- Queries (GUI thread, no lock: the GUI thread is the only writer)
    double interpolatePitch(int frame) const;
    bool pitchAtFrame(int frame, double* pitch, double* second) const;
    void sliceMapping(const FrameRange& frames, int frameStep, PitchSliceMapping* m, bool outer) const;
    double meanPitch(const FrameRange& frames);
    double medianPitch(const FrameRange& frames);
    void analyseVibrato(const FrameRange& frames);
    void analyseVibratoMapped(const PitchSliceMapping& m);
    bool vibratoAtFrame(int frame, double* rate, double* extent, bool highlight);
    bool segmentAtFrame(int frame, int range[2]) const;
    void processedSpanFrames(int range[2]) const;
    int expectedSliceCount() const;

    // ---- CacheGeneratorBase (GUI thread)
    int kind() const override { return 2; }
    bool generate(bool* deferred, WaveViewLoadListener* progress) override;
    bool loadCache(const QString& path) override;
    void saveCache(const QString& path) override;

    // ---- PitchUpdateThreadClient (pool threads)
    void threadHasNewData(bool isFinished, bool isFirstUpdate, int threadIndex, unsigned id, int startSlice,
                          int endSlice) override;
    void threadFinished(unsigned id) override;

    // ---- State for callers and tests (GUI thread)
    int sliceCount() const { return tracks.size(); }
    int hopFrames() const { return hop; }
    int frameLengthFrames() const { return frameLength; }
    int firstValid() const { return firstValidSlice; }
    double sliceRate() const { return slicesPerSecond; }
    int threadCount() const { return static_cast<int>(threads.size()); }
    // Workers whose last job read the sound through their own read cache.
    int workersReadingThroughCache() const;
    int pendingJobCount() const { return pendingJobs; }
    bool isUpdateRunning() const { return updateRunning; }
    unsigned currentUpdateID() const { return updateID.load(); }
    const PitchSliceTracks& sliceTracks() const { return tracks; }
    const PitchCurveProcessor& curveProcessor() const { return processor; }
    const Options::AnalyzerData& settings() const { return analyzerSettings; }
    // The frames whose pitch the latest updatedPitchCache announced (receivers may skip a repaint
    // when none of them is in view); empty when there is nothing to announce.
    FrameRange changedFrames() const;
    // The pitch of slice k computed here and now with the cache's own analyser (GUI thread).
    float computeSlicePitch(int k, float reference);

signals:
    void updateThreadHasNewData(bool isFinished, bool isFirstUpdate, int threadIndex, uint updateID, int startSlice,
                                int endSlice);
    void threadHasFinished(uint updateID);
    void updatedPitchCache();
    void updateStarted();
    void updateFinished();

private slots:
    void onThreadHasNewData(bool isFinished, bool isFirstUpdate, int threadIndex, uint id, int start, int end);
    void onFinishTimer();
    void onRangeTimer();
    // Emits updatedPitchCache for the slices merged since the previous one.
    void announceChanges();

private:
    void recalculateFilterRange(const FrameRange& frames);
    void noteChangedSlices(const FrameRange& slices);
    // The slices touched by a frame range, limited to [0, count].
    FrameRange touchedSlices(const FrameRange& frames, int count) const;
    void clearQueryCaches();
    void resizeTracks(int count, bool clear);
    // The same with the lock held; the readings keep the track's length.
    void sizeTracks(int count, bool clear);
    // The filter's readings of n slices from `from` (lock held): kept, and the track there and
    // within the curvature's span around it made from them.
    void takeReadings(int from, const float* values, int n);
    // Completion of an update: post-processing, then the client and the filter range.
    void completeUpdate();
    double takenPitch(const FrameRange& frames, bool median);
    double interpolateUnlocked(int frame) const;

    Options::AnalyzerData analyzerSettings;
    Options::VibratoDisplaySettings vibratoSettings;
    bool filteredSource = false;
    bool filterUpdate = false;
    FrameRange runningRange;
    FrameRange requestedFilterRange;
    FrameRange completedFilterRange;
    WaveViewModelDataSource* source = nullptr;
    std::unique_ptr<tartini::Tartini3> pitchFilter;
    std::unique_ptr<FrequencyAndPitchAnalyzer> analyzer;
    Client* client = nullptr;
    std::vector<std::unique_ptr<PitchCacheThread>> threads;
    std::vector<FrameRange> threadRanges;
    std::atomic<unsigned> updateID{0};
    std::int32_t pendingJobs = 0;
    bool updateRunning = false;
    std::atomic<bool> closing{false};
    QTimer finishTimer;
    QTimer rangeTimer;
    QTimer announceTimer;
    FrameRange unannouncedSlices;
    FrameRange announcedSlices;
    FrameRange pendingFrameRange;
    // Guards the track: written only on the GUI thread, read by views from any thread. Not
    // recursive. (A standard lock, so that thread checkers see it.)
    mutable std::shared_mutex lock;
    std::int32_t frameLength = 0;
    std::int32_t hop = 0;
    std::int32_t firstValidSlice = 0;
    PitchSliceGrid grid;
    const SegmentBoundaries* boundaries = nullptr;
    double slicesPerSecond = 0.0;
    PitchSliceTracks tracks;
    // The pitch filter's readings, slice by slice; tracks.pitch is made from them by curvature.
    std::vector<float> readings;
    BlockCurvature curvature;
    PitchCurveProcessor processor;
    FloatVector frameBuffer;
    FrameRange meanCacheRange;
    double meanCacheValue = -1.0;
    std::vector<float> scratch;
    FrameRange medianCacheRange;
    double medianCacheValue = -1.0;
    std::vector<QMetaObject::Connection> connections;
    std::vector<float> extendScratch; // slices of one recording tick
};
