#pragma once
// The long-term average spectra of selections and flagged markers, computed one job after the
// other on one worker thread, pass after pass until nothing is left to compute.
//
// Threads: every operation except run is for the GUI thread. mutex guards the job list, each job's
// flags, range, keys and settings, and doneJobs. The worker copies what a job needs under mutex
// and averages without it; each job's model and analyser are touched only by the worker, except
// the model's front buffer, which the GUI acquires through the model's own buffer mutex. readyJobs
// belongs to the GUI thread alone. Jobs are shared, so a job the worker deletes from its list stays
// alive while the GUI still holds it in readyJobs.

#include "engine/signal/dsp/FrameRange.h"
#include "engine/signal/frames/FrameAnalysisCache.h"
#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "engine/signal/ltas/LTASJobQueue.h"
#include "options/AnalyzerData.h"
#include "options/AnalyzerDisplayType.h"
#include "options/LinLogConverter.h"

#include <QMutex>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FrequencyAnalyzer;
class WaveViewModelDataSource;

namespace FreqViewModelLTAS {

class ThreadManager
{
public:
    virtual ~ThreadManager();
    // Whether the running computation should stop. Any thread.
    virtual bool isAborted() const = 0;

protected:
    std::atomic<bool> aborted{false};
};

} // namespace FreqViewModelLTAS

// What a window tells the worker about the sound and settings of a job (the file session).
class LTASParamSource
{
public:
    virtual ~LTASParamSource();
    virtual const Options::AnalyzerData& analyzerData() = 0;
    virtual const Options::AnalyzerDisplayType& displayType() = 0;
    virtual WaveViewModelDataSource* dataSource() = 0;
    virtual const SegmentBoundaries& segmentBoundaries() = 0;
    // Null while smoothed spectra are off.
    virtual SpectrumSmoothingKernel* smoothingKernel() = 0;
    virtual int frameLength() = 0;
};

class LTASJob
{
public:
    LTASJob();
    ~LTASJob();
    LTASJob(const LTASJob&) = delete;
    LTASJob& operator=(const LTASJob&) = delete;

    // Takes a different range and marks the job for computing; answers needsCompute. The caller
    // holds the manager's mutex or the worker is not running.
    bool setRange(const FrameRange& newRange);

    std::int64_t fileId = 0;
    std::int64_t markerId = 0;
    std::int32_t windowSerial = -1;
    bool needsCompute = true;
    bool needsInit = true;
    bool removed = false;
    FrameRange range;
    std::int32_t colour = 0;
    LTASParamSource* paramSource = nullptr;
    WaveViewModelDataSource* source = nullptr;
    std::int32_t sampleRate = 0;
    Options::AnalyzerData settings;
    Options::AnalyzerDisplayType displayType;
    std::int32_t frameLength = 0;
    std::unique_ptr<FrequencyAnalyzer> analyzer;
    SegmentBoundaries boundaries;
    std::unique_ptr<FreqViewModelSpectrum> model;
    std::wstring name;
    // The smoothing kernel's taps as the window had them (its buffers belong to the window's own
    // spectrum thread); smoothing tells whether the window smooths at all.
    std::vector<float> kernelTaps;
    bool smoothing = false;

    // Worker side, refreshed under the mutex: the boundaries and kernel the model reads, the sound,
    // and the range the model's running average holds.
    SegmentBoundaries workerBoundaries;
    SpectrumSmoothingKernel workerKernel;
    WaveViewModelDataSource* workerSource = nullptr;
    FrameRange computedRange;
};

using LTASJobPtr = std::shared_ptr<LTASJob>;

// One marker of a file, as the long-term averages know it.
struct LTASMarkerKey {
    std::int64_t fileId = 0;
    std::int64_t markerId = 0;
};

class LTASManager : public QThread, public FreqViewModelLTAS::ThreadManager, public LTASJobQueue
{
public:
    class Client
    {
    public:
        virtual ~Client();
        // The worker has ended; GUI thread.
        virtual void onLTASReady() = 0;
    };

    LTASManager();
    // The owner stops the thread (stopAndWait) first.
    ~LTASManager() override;

    void setClient(Client* c) { client = c; }

    void addJob(const LTASRequest& request) override;
    // As addJob, for a caller that already holds mutex().
    void addJobLocked(const LTASRequest& request);
    // Starts the worker when a client is set; a running worker picks changes up in its next pass.
    void startIfEnabled() override;
    void cancelJob(std::int64_t fileId, std::int64_t markerId, std::int32_t windowSerial) override;
    void removeFile(std::int64_t fileId);
    // Jobs of oldId or newId move to newId; temporary (negative) marker ids found in idMap take
    // their saved ids.
    void changeFileId(const std::map<std::int64_t, std::int64_t>& idMap, std::int64_t oldId, std::int64_t newId);
    void applyOptions(const Options::AnalyzerData& settings, const Options::AnalyzerDisplayType& displayType);
    // Every job's model takes the scale; while the worker runs, when it has ended.
    void setDisplayScale(const LinLogConverter& converter);
    // The caller holds mutex() or the worker is not running.
    LTASJob* findJob(std::int64_t fileId, std::int64_t markerId, std::int32_t windowSerial, int* index = nullptr);

    int doneJobCount();
    LTASJobPtr doneJob(int i);
    // GUI thread; entry 0 is always null.
    int readyJobCount() const { return static_cast<int>(readyJobs.size()); }
    const LTASJobPtr& readyJob(int i) const { return readyJobs[static_cast<std::size_t>(i)]; }
    // Builds readyJobs: null, the selection jobs, then the jobs of the listed markers in the list's
    // order (the marker list leaves out the markers without an average, descriptions); without a
    // list, every marker job.
    void collectReady(const std::vector<LTASMarkerKey>* markers);

    bool requestAbort() { return aborted.exchange(true); }
    void stopAndWait(bool abort);
    bool isAborted() const override { return aborted.load(); }

    QMutex& jobMutex() { return mutex; }
    // The queued jobs; the caller holds mutex() and may change their flags, ranges and names.
    const std::vector<LTASJobPtr>& jobList() const { return jobs; }
    int jobCount();

protected:
    void run() override;

private:
    // Fills a job from a request and its param source (range widened for point markers).
    static void fillJob(LTASJob& job, const LTASRequest& request);
    // Averages one job; answers false when an abort stopped it.
    bool computeJob(const LTASJobPtr& job);
    void onFinished();

    Client* client = nullptr;
    QMutex mutex;
    std::vector<LTASJobPtr> jobs;
    std::vector<LTASJobPtr> computeList;
    std::vector<LTASJobPtr> doneJobs;
    std::vector<LTASJobPtr> readyJobs;
    std::optional<LinLogConverter> pendingScale;
    // QThread::start does nothing while the worker is still ending, after its last look at the
    // jobs; a start asked for then is made once it has ended. Runs started (GUI thread) and runs
    // past their last look (worker) tell that end apart from the end of an earlier run.
    bool restartWanted = false;
    int runsStarted = 0;
    std::atomic<int> runsEnded{0};
};
