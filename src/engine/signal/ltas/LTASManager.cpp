/*
 * Keeps a list of averaging jobs that the GUI thread edits and a worker thread works off in
 * passes. Edits only set flags and copy settings under the mutex; each pass drops removed jobs,
 * splits the rest into finished and pending, and computes the pending ones. A job's inputs are
 * copied before computing and compared afterwards, so a change made meanwhile leads to another
 * computation. When the thread ends, onFinished applies a postponed scale, restarts the worker if
 * a request came too late, and tells the client, which can then gather results with collectReady.
 */
#include "engine/signal/ltas/LTASManager.h"

#include "engine/signal/analysis/FrequencyAnalyzer.h"
#include "engine/signal/dsp/SampleSource.h"
#include "engine/signal/dsp/ShutdownDeadline.h"
#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "foundation/Log.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QScopeGuard>

#include <algorithm>
#include <climits>
#include <cmath>

namespace ltasManagerDetail {

// Slices averaged between two looks at the abort flag.
constexpr int kSlicesPerStep = 64;

// A marker job ignores the window serial, so windows asking for the same marker share one job.
// Selection jobs, with marker id 0, are kept apart by window.
bool sameIdentity(const LTASJob& job, std::int64_t fileId, std::int64_t markerId, std::int32_t windowSerial)
{
    if (job.markerId != 0)
        return job.fileId == fileId && job.markerId == markerId;
    return markerId == 0 && job.fileId == fileId && job.windowSerial == windowSerial;
}

// The binary search in collectReady compares in this same order, so the two must change together.
// Selection jobs of one file compare as equal.
bool orderedByKeys(const LTASJobPtr& a, const LTASJobPtr& b)
{
    return a->fileId != b->fileId ? a->fileId < b->fileId : a->markerId < b->markerId;
}

// What the worker needs of a job's settings to initialise it, copied under the mutex.
struct InitSnapshot
{
    WaveViewModelDataSource* source = nullptr;
    int sampleRate = 0;
    int points = 0;
    int frameLength = 0;
    int windowFunction = 0;
    double ltasTimeResolution = 0.0;
    bool normalize = false;
    bool smoothing = false;
};

} // namespace ltasManagerDetail

namespace FreqViewModelLTAS {
ThreadManager::~ThreadManager() = default;
}

LTASParamSource::~LTASParamSource() = default;
LTASManager::Client::~Client() = default;

// Constructor and destructor are defined here because the job owns its analyser through a
// unique_ptr, and the header only forward-declares that type.
LTASJob::LTASJob() = default;
LTASJob::~LTASJob() = default;

// The answer is also true for an unchanged range when an earlier change still waits to be
// computed.
bool LTASJob::setRange(const FrameRange& newRange)
{
    if (!(newRange == range)) {
        range = newRange;
        needsCompute = true;
    }
    return needsCompute;
}

LTASManager::LTASManager()
{
    // The manager lives on the GUI thread, so finished reaches onFinished there, queued.
    connect(this, &QThread::finished, this, [this] { onFinished(); });
}

LTASManager::~LTASManager()
{
    aborted.store(true);
    wait();
    // Orders what the worker wrote before what is freed here (see run).
    QMutexLocker lock(&mutex);
}

// Without a param source, the source, settings and frame length keep what the job already had,
// which for a new job are the defaults.
void LTASManager::fillJob(LTASJob& job, const LTASRequest& request)
{
    job.fileId = request.fileId;
    job.markerId = request.markerId;
    job.windowSerial = request.windowSerial;
    job.colour = request.colour;
    job.paramSource = request.paramSource;
    job.name = request.name;
    job.range = request.range ? *request.range : FrameRange();
    LTASParamSource* params = request.paramSource;
    if (params) {
        job.source = params->dataSource();
        job.sampleRate = job.source ? job.source->sampleRate() : 0;
        job.settings = params->analyzerData();
        job.displayType = params->displayType();
        job.frameLength = params->frameLength();
        job.boundaries = params->segmentBoundaries();
        const SpectrumSmoothingKernel* kernel = params->smoothingKernel();
        job.kernelTaps = kernel ? kernel->taps : std::vector<float>();
        job.smoothing = kernel != nullptr;
    }
    // A point marker averages one frame around its position.
    if (job.range.start == job.range.end) {
        // With a frame length of 4096, a marker at 10000 becomes the range 7952 to 12048. Near the
        // start of the sound the range can begin below zero.
        const int half = job.frameLength / 2;
        job.range = FrameRange(job.range.start - half, job.range.start + half);
    }
}

void LTASManager::addJob(const LTASRequest& request)
{
    QMutexLocker lock(&mutex);
    addJobLocked(request);
}

// A new key gets its own analyser and model, which stay with the job for life. A known key keeps
// them, and with them the running average, unless a setting that needs a new initialisation
// differs.
void LTASManager::addJobLocked(const LTASRequest& request)
{
    LTASJob* existing = findJob(request.fileId, request.markerId, request.windowSerial);
    if (!existing) {
        auto job = std::make_shared<LTASJob>();
        fillJob(*job, request);
        job->analyzer = std::make_unique<FrequencyAnalyzer>();
        job->model = std::make_unique<FreqViewModelSpectrum>();
        jobs.push_back(std::move(job));
        return;
    }

    LTASJob fresh;
    fillJob(fresh, request);
    LTASJob& job = *existing;
    // A pending needsInit counts as a change, so the worker initialises from the newest request
    // and not from the one that first set the flag.
    const bool changed = job.needsInit || job.fileId != fresh.fileId || job.markerId != fresh.markerId ||
                         job.windowSerial != fresh.windowSerial || job.source != fresh.source ||
                         job.sampleRate != fresh.sampleRate || job.frameLength != fresh.frameLength ||
                         job.settings.numPointsPerHDTransform != fresh.settings.numPointsPerHDTransform ||
                         job.settings.updatesPerSecond != fresh.settings.updatesPerSecond ||
                         job.settings.windowFunction2 != fresh.settings.windowFunction2 ||
                         job.displayType.normalizeSpectrum != fresh.displayType.normalizeSpectrum ||
                         job.displayType.displaySmoothedAverageSpectra != fresh.displayType.displaySmoothedAverageSpectra;
    if (changed) {
        job.fileId = fresh.fileId;
        job.markerId = fresh.markerId;
        job.windowSerial = fresh.windowSerial;
        job.source = fresh.source;
        job.sampleRate = fresh.sampleRate;
        job.settings = fresh.settings;
        job.displayType = fresh.displayType;
        job.frameLength = fresh.frameLength;
        job.kernelTaps = fresh.kernelTaps;
        job.smoothing = fresh.smoothing;
        job.needsInit = true;
    }
    job.colour = fresh.colour;
    // A renamed marker shows its new name; the window that asked last is the one to read from.
    job.name = fresh.name;
    job.paramSource = fresh.paramSource;
    job.range = fresh.range;
    // Even a request identical to the last one is computed again. Clearing removed revives a
    // cancelled job that the worker has not yet erased.
    job.needsCompute = true;
    job.removed = false;
    job.boundaries = fresh.boundaries;
}

void LTASManager::startIfEnabled()
{
    if (!client)
        return;
    if (isRunning()) {
        // A running pass picks the change up, unless the worker has already looked at the jobs
        // for the last time: then onFinished starts it again.
        restartWanted = true;
        return;
    }
    // Counted before the start, so that runsEnded can equal runsStarted only once this run, too,
    // has passed its last look at the jobs.
    ++runsStarted;
    start(QThread::InheritPriority);
}

// The job is only flagged here, and the worker erases it at the start of a pass. Setting
// needsCompute makes a running worker see work left and begin that further pass; with no worker
// running, the job stays listed until the next run.
void LTASManager::cancelJob(std::int64_t fileId, std::int64_t markerId, std::int32_t windowSerial)
{
    QMutexLocker lock(&mutex);
    if (LTASJob* job = findJob(fileId, markerId, windowSerial)) {
        job->removed = true;
        job->needsCompute = true;
    }
}

void LTASManager::removeFile(std::int64_t fileId)
{
    QMutexLocker lock(&mutex);
    for (const LTASJobPtr& job : jobs) {
        if (job->fileId == fileId) {
            job->removed = true;
            job->needsCompute = true;
        }
    }
}

// Jobs already under newId are visited too, because they may still carry temporary marker ids.
// With -3 mapped to 17 in idMap, a job for marker -3 becomes one for marker 17; a negative id not
// in the map stays as it is.
void LTASManager::changeFileId(const std::map<std::int64_t, std::int64_t>& idMap, std::int64_t oldId,
                               std::int64_t newId)
{
    QMutexLocker lock(&mutex);
    for (const LTASJobPtr& job : jobs) {
        if (job->fileId != oldId && job->fileId != newId)
            continue;
        job->fileId = newId;
        if (job->markerId < 0) {
            const auto saved = idMap.find(job->markerId);
            if (saved != idMap.end())
                job->markerId = saved->second;
        }
    }
}

// Each job is compared with the new options on its own, and the worker is started only if at least
// one differs.
void LTASManager::applyOptions(const Options::AnalyzerData& settings, const Options::AnalyzerDisplayType& displayType)
{
    bool anyChanged = false;
    {
        QMutexLocker lock(&mutex);
        for (const LTASJobPtr& ptr : jobs) {
            LTASJob& job = *ptr;
            bool changed = false;
            if (job.displayType.normalizeSpectrum != displayType.normalizeSpectrum ||
                job.displayType.displaySmoothedAverageSpectra != displayType.displaySmoothedAverageSpectra ||
                std::abs(settings.smoothedCurveRadius() - job.settings.smoothedCurveRadius()) > 1e-11) {
                job.displayType = displayType;
                changed = true;
            }
            // The transform size depends on the job's own sample rate, so the same options can
            // change one job and leave another alone.
            const int n = settings.transformSize(job.sampleRate);
            if (n != job.frameLength || settings.numPointsPerHDTransform != job.settings.numPointsPerHDTransform ||
                settings.updatesPerSecond != job.settings.updatesPerSecond ||
                settings.windowFunction2 != job.settings.windowFunction2) {
                job.frameLength = n;
                job.settings = settings;
                changed = true;
            }
            if (!changed)
                continue;
            // The kernel follows the smoothing switch; the worker takes a copy when it initialises.
            const SpectrumSmoothingKernel* kernel = job.paramSource ? job.paramSource->smoothingKernel() : nullptr;
            job.kernelTaps = kernel ? kernel->taps : std::vector<float>();
            job.smoothing = kernel != nullptr;
            job.needsCompute = true;
            job.needsInit = true;
            anyChanged = true;
        }
    }
    if (anyChanged)
        startIfEnabled();
}

void LTASManager::setDisplayScale(const LinLogConverter& converter)
{
    // The model's scale is GUI-side state that the worker must not see change under it.
    if (isRunning()) {
        // A later call during the same run replaces the parked scale, so only the newest one is
        // applied by onFinished.
        pendingScale = converter;
        return;
    }
    QMutexLocker lock(&mutex);
    for (const LTASJobPtr& job : jobs)
        job->model->setScale(converter);
}

// Jobs flagged as removed are found as well, which lets addJobLocked revive them. The pointer is
// only borrowed: once the mutex is released, the worker may erase the job. index is left untouched
// when nothing matches.
LTASJob* LTASManager::findJob(std::int64_t fileId, std::int64_t markerId, std::int32_t windowSerial, int* index)
{
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (ltasManagerDetail::sameIdentity(*jobs[i], fileId, markerId, windowSerial)) {
            if (index)
                *index = static_cast<int>(i);
            return jobs[i].get();
        }
    }
    return nullptr;
}

int LTASManager::jobCount()
{
    QMutexLocker lock(&mutex);
    return static_cast<int>(jobs.size());
}

int LTASManager::doneJobCount()
{
    QMutexLocker lock(&mutex);
    return static_cast<int>(doneJobs.size());
}

LTASJobPtr LTASManager::doneJob(int i)
{
    QMutexLocker lock(&mutex);
    // An index out of range gives null, since the worker may have rebuilt the list after the
    // caller asked for the count. The shared pointer keeps the job alive beyond the lock.
    return i >= 0 && static_cast<std::size_t>(i) < doneJobs.size() ? doneJobs[static_cast<std::size_t>(i)] : nullptr;
}

void LTASManager::collectReady(const std::vector<LTASMarkerKey>* markers)
{
    QMutexLocker lock(&mutex);
    readyJobs.clear();
    readyJobs.push_back(nullptr);
    for (const LTASJobPtr& job : doneJobs) {
        // Each finished job takes its newest published spectrum here, including jobs that the
        // marker list then leaves out.
        job->model->acquireFrontBuffer();
        if (job->markerId == 0)
            readyJobs.push_back(job);
    }
    if (!markers) {
        for (const LTASJobPtr& job : doneJobs)
            if (job->markerId != 0)
                readyJobs.push_back(job);
        return;
    }
    for (const LTASMarkerKey& marker : *markers) {
        // Selection jobs were added above, so a key with marker id 0 would only add one again.
        if (marker.markerId == 0)
            continue;
        // The search needs doneJobs in the order of orderedByKeys, which run establishes at the
        // end of each pass.
        const auto found = std::lower_bound(doneJobs.begin(), doneJobs.end(), std::make_pair(marker.fileId, marker.markerId),
                                            [](const LTASJobPtr& job, const std::pair<std::int64_t, std::int64_t>& key) {
                                                return job->fileId != key.first ? job->fileId < key.first
                                                                                : job->markerId < key.second;
                                            });
        // lower_bound gives the first job not before the key, which may belong to another marker.
        // A marker without a finished job is skipped, so positions in readyJobs need not match
        // those in the list.
        if (found != doneJobs.end() && (*found)->fileId == marker.fileId && (*found)->markerId == marker.markerId)
            readyJobs.push_back(*found);
    }
}

// Without abort, the worker first finishes its passes, including work queued while this call waits
// for the mutex-free end of the thread.
void LTASManager::stopAndWait(bool abort)
{
    if (abort)
        aborted.store(true);
    // At the end of the program the wait has the devices' deadline; a worker still busy then is
    // left to the program's end (its destructor waits under the exit's own limit).
    const int limitMs = ShutdownDeadline::boundedWait(INT_MAX);
    // INT_MAX stands for no deadline and leads to the unlimited wait. A wait that times out
    // returns without taking the mutex, as the worker is still active.
    if (limitMs == INT_MAX) {
        wait();
    } else if (!wait(QDeadlineTimer(limitMs))) {
        logError("The long-term average worker did not stop in time at the end of the program");
        return;
    }
    QMutexLocker lock(&mutex); // see run
}

void LTASManager::onFinished()
{
    // With every run past its last look at the jobs, what may still run is the end of the thread
    // itself, which is short.
    const bool restart = restartWanted && runsEnded.load() == runsStarted;
    if (restart) {
        restartWanted = false;
        // Without this wait, startIfEnabled could still find the thread running and merely set
        // restartWanted again.
        wait();
    }
    // Must come before the restart, while no worker uses the models; afterwards the scale would
    // have to wait for yet another run.
    if (pendingScale && !isRunning()) {
        QMutexLocker lock(&mutex);
        for (const LTASJobPtr& job : jobs)
            job->model->setScale(*pendingScale);
        pendingScale.reset();
    }
    if (restart)
        startIfEnabled();
    if (client)
        client->onLTASReady();
}

// Repeats passes until no job needs computing or an abort is seen. The guard is declared first and
// so runs last, after the loop's own locker has released the mutex, which is not recursive. It
// also counts the early return without a client, keeping started and ended runs in step.
void LTASManager::run()
{
    // QThread::wait orders the worker's end before the caller goes on, but through Qt's own locks,
    // which thread checkers do not see; the job lock taken last here and after the wait does.
    const auto handOver = qScopeGuard([this] {
        QMutexLocker lock(&mutex);
        runsEnded.fetch_add(1);
    });
    if (!client)
        return;
    // A flag left set by an earlier stop would end this run before its first job.
    aborted.store(false);
    for (;;) {
        {
            QMutexLocker lock(&mutex);
            // Removed jobs go before the split, so they reach neither list. A job about to be
            // recomputed is missing from doneJobs until computeJob adds it back.
            std::erase_if(jobs, [](const LTASJobPtr& job) { return job->removed; });
            computeList.clear();
            doneJobs.clear();
            for (const LTASJobPtr& job : jobs)
                (job->needsCompute ? computeList : doneJobs).push_back(job);
        }
        for (const LTASJobPtr& job : computeList) {
            // Jobs not reached keep needsCompute and are taken up by the next run.
            if (isAborted() || !computeJob(job))
                break;
        }
        computeList.clear();
        QMutexLocker lock(&mutex);
        // Looks at the whole job list and not just this pass's share, so jobs added, changed or
        // cancelled meanwhile bring another pass.
        const bool left = std::any_of(jobs.begin(), jobs.end(), [](const LTASJobPtr& job) { return job->needsCompute; });
        std::sort(doneJobs.begin(), doneJobs.end(), ltasManagerDetail::orderedByKeys);
        if (isAborted() || !left)
            return;
    }
}

// Works in three steps: copy the inputs under the mutex, average without it, then take the mutex
// again to record the outcome. A removed job answers true, so that the pass goes on with the next
// one.
bool LTASManager::computeJob(const LTASJobPtr& shared)
{
    LTASJob& job = *shared;
    using ltasManagerDetail::InitSnapshot;
    FrameRange range;
    bool init = false;
    InitSnapshot snap;
    {
        QMutexLocker lock(&mutex);
        if (job.removed)
            return true;
        range = job.range;
        init = job.needsInit;
        if (init) {
            snap.source = job.source;
            snap.sampleRate = job.sampleRate;
            snap.points = job.settings.numPointsPerHDTransform;
            snap.frameLength = job.frameLength;
            snap.windowFunction = static_cast<int>(job.settings.windowFunction2);
            snap.ltasTimeResolution = job.settings.ltasTimeResolution;
            snap.normalize = job.displayType.normalizeSpectrum;
            snap.smoothing = job.smoothing;
            // The model is given a pointer to workerKernel, so the taps are copied into the job,
            // where they outlive this call and are not altered by the GUI thread.
            job.workerKernel.taps = job.kernelTaps;
            // Cleared while copying, not after computing: a settings change during the averaging
            // sets it again, and the check at the end notices.
            job.needsInit = false;
        }
        job.workerBoundaries = job.boundaries;
        job.workerSource = job.source;
    }

    FreqViewModelSpectrum& model = *job.model;
    if (init) {
        job.analyzer->init(snap.sampleRate, snap.points, snap.frameLength, snap.windowFunction, 0.0);
        model.init(snap.source, job.analyzer.get(), nullptr, snap.normalize, 0.0,
                   static_cast<int>(snap.ltasTimeResolution), snap.smoothing ? &job.workerKernel : nullptr);
        // The next average starts from nothing, since sums made under the previous settings cannot
        // be extended.
        job.computedRange = FrameRange();
    }
    model.setBoundaries(job.workerBoundaries);

    const int limit = job.workerSource ? job.workerSource->frameCount() : 0;
    bool fresh = false;
    if (range.isEmpty()) {
        model.analyseRange(range, limit);
        fresh = model.frameCache.takeResult();
    } else {
        // Grow from what the running average already holds, looking at the abort flag between
        // steps, so that a long stretch does not hold up a closing window for a whole pass. The
        // steps only sum; the average and its spectrum are made once, for the whole range.
        const int step = ltasManagerDetail::kSlicesPerStep * std::max(model.frameCache.hop, 1);
        // Frames shared with the previous range are kept: after 0 to 100000, a request for 50000
        // to 150000 starts from 50000 to 100000.
        FrameRange part = FrameRange::intersection(range, job.computedRange);
        if (part.isEmpty())
            part = FrameRange(range.start, std::min(range.end, range.start + step));
        for (;;) {
            if (part == range) {
                model.analyseRange(part, limit);
                fresh = model.frameCache.takeResult();
                job.computedRange = part;
                break;
            }
            model.frameCache.accumulateRange(part, limit);
            job.computedRange = part;
            // computedRange is already stored and needsCompute is still set, so a later run
            // resumes from this part.
            if (isAborted())
                return false;
            // Grows both ends, clipped to the range. At a step of 32768, a part of 40000 to 60000
            // within 0 to 100000 becomes 7232 to 92768, then the whole range, which ends the loop.
            part = FrameRange(std::max(range.start, part.start - step), std::min(range.end, part.end + step));
        }
    }
    // Published before the job enters doneJobs, so collectReady finds the new spectrum when it
    // finds the job.
    if (fresh)
        model.publish();

    QMutexLocker lock(&mutex);
    // If the range moved, new settings arrived or the job was cancelled during the averaging, the
    // result does not count as finished and the job stays pending for the next pass.
    if (job.range == range && !job.needsInit && !job.removed) {
        job.needsCompute = false;
        doneJobs.push_back(shared);
    } else {
        job.needsCompute = true;
    }
    return true;
}
