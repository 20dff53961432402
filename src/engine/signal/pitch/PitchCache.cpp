/*
 * Keeps the pitch curve of a sound as one value per slice, a slice being a step of hop frames, and
 * recomputes parts of it on several workers in parallel. An update stops the workers, clears the
 * affected slices and gives each worker one part; the worker fills tracks of its own and reports
 * finished spans through queued signals. The receiving side merges these spans into the shared
 * tracks under the lock, and the last part merged triggers the analysis over the whole curve.
 * updateID ties a report to the update that asked for it, so late reports are dropped. The raw
 * readings can be saved, and are loaded again when rate, settings and grid agree.
 */
#include "engine/signal/pitch/PitchCache.h"

#include "engine/signal/analysis/PitchAnalysisChain.h"
#include "engine/signal/analysis/PitchFilter.h"
#include "engine/signal/dsp/SampleSource.h"
#include "foundation/CrossThreadCall.h"
#include "foundation/Log.h"
#include "foundation/XmlParser.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <QThreadPool>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>

namespace pitchCacheDetail {

// A steady clock, so that changes of the system time do not disturb the report intervals.
std::int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The filter from the settings, the analyser from their pitch-analysis form, bound together.
void setUpPitchAnalysis(tartini::Tartini3& filter, FrequencyAndPitchAnalyzer& analyzer, int rate,
                        const Options::AnalyzerData& settings)
{
    filter.init(rate, settings);
    // configureForPitchAnalysis changes the object it is called on, so it gets a copy; the
    // caller's settings stay as they are, to be compared and saved later.
    Options::AnalyzerData copy(settings);
    copy.configureForPitchAnalysis(rate);
    analyzer.initFromOptions(rate, copy, false);
}

// One byte per character; characters above 255 have no single-byte form and become '?'.
QByteArray toNarrow(const std::wstring& text)
{
    QByteArray out;
    out.resize(static_cast<qsizetype>(text.size()));
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<std::uint32_t>(text[i]);
        out[static_cast<qsizetype>(i)] = static_cast<char>(c < 256 ? c : '?');
    }
    return out;
}

// Undoes toNarrow for characters up to 255. The cast through unsigned char keeps bytes above 127
// from being sign-extended: byte 0xE9 becomes character 233 even where char is signed.
std::wstring toWide(const QByteArray& bytes)
{
    std::wstring out;
    out.reserve(static_cast<size_t>(bytes.size()));
    for (const char c : bytes)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return out;
}

// Puts the low byte first whatever the machine's own order, so the 32-bit value 480 is stored as
// E0 01 00 00.
template <class T>
void appendLittleEndian(QByteArray& out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

// A short read gives false and leaves *value alone. The type decides how many bytes are consumed,
// so it must be the one used for writing.
template <class T>
bool readLittleEndian(QFile& file, T* value)
{
    char bytes[sizeof(T)];
    if (file.read(bytes, sizeof(T)) != static_cast<qint64>(sizeof(T)))
        return false;
    *value = qFromLittleEndian<T>(bytes);
    return true;
}

// Four 32-bit fields and one 64-bit field: 4 * 4 + 8 = 24. The 64-bit slice count stands after the
// text and is not part of this, hence the extra 8 that loadCache subtracts.
constexpr std::int64_t kHeaderBytes = 24; // version, rate, frame length, hop, text length

// When a join lies inside the frame of out.size() samples that starts at start, out receives the
// frame with the part beyond the join nearest its centre cleared (frame may be out itself);
// otherwise out is left alone and the answer is false.
bool blankAtJoins(const SegmentBoundaries& joins, int start, const float* frame, FloatVector& out)
{
    const int length = static_cast<int>(out.size());
    int clip[2];
    if (length == 0 || !joins.clipFrame(FrameRange(start, start + length), clip))
        return false;
    // std::copy must not be given a destination that is the start of its own input, so the copy is
    // skipped when the caller works in place.
    if (frame != out.data())
        std::copy(frame, frame + length, out.begin());
    // With 2048 samples and clip {300, 2048}, samples 0 to 299 are cleared and the tail is kept. A
    // negative clip[1] or one at the length or beyond clears nothing at the end.
    if (clip[0] > 0)
        std::fill(out.begin(), out.begin() + std::min(clip[0], length), 0.0f);
    if (clip[1] >= 0 && clip[1] < length)
        std::fill(out.begin() + clip[1], out.end(), 0.0f);
    return true;
}

} // namespace pitchCacheDetail

// ---------------------------------------------------------------------------------------------

PitchCacheThread::PitchCacheThread(PitchUpdateThreadClient* c, int i)
    : client(c), pitchFilter(std::make_unique<tartini::Tartini3>()),
      analyzer(std::make_unique<FrequencyAndPitchAnalyzer>(pitchFilter.get())), index(i)
{
}

// The job uses the analyser, the buffers and this object itself, so it must have ended before the
// members are destroyed.
PitchCacheThread::~PitchCacheThread()
{
    stop();
    waitForJob();
}

// Blocks until the job has returned. Callers stop it first to keep the wait short: run() looks at
// the running flag before each slice.
void PitchCacheThread::waitForJob()
{
    future.waitForFinished();
    release();
}

// Ends the current job first, because the buffers and the analyser changed here are in use while
// it runs. The source should be set beforehand, since the rate comes from it.
void PitchCacheThread::configure(int length, int h, const Options::AnalyzerData& pitchSettings)
{
    stop();
    waitForJob();
    frameLength = length;
    hop = h;
    // Every buffer below grows with the rate: sized from a bounded one, whatever a header said.
    const int rate = SoundRates::bounded(sharedSource ? sharedSource->sampleRate() : 0);
    pitchCacheDetail::setUpPitchAnalysis(*pitchFilter, *analyzer, rate, pitchSettings);
    // Room for the frames of kReadSlices consecutive slices, which overlap by length - hop.
    const int chunk = std::max(length, 0) + (PitchCache::kReadSlices - 1) * std::max(h, 0);
    // The read window; made again only when its size changes.
    const int window = PitchCache::readWindowFrames(rate, chunk);
    // recalculate() picks the worker's source again before it starts a job, so a cache replaced
    // here is taken up then.
    if (sharedSource && (!readCache || readCache->windowSize() != window))
        readCache = std::make_unique<PlaybackReadCache>(sharedSource, window);
    // Equals the longest read run() makes: one whole frame plus one hop for each further slice of
    // the chunk.
    sampleBuffer.resize(static_cast<size_t>(std::max(chunk, 0)));
    // blankAtJoins takes the size of this buffer as the frame length, so it has to be exactly one
    // frame.
    clipBuffer.resize(static_cast<size_t>(std::max(length, 0)));
}

// A worker counts from the moment recalculate() has pointed it at its read cache; setSource() puts
// it back on the shared source until the next job with slices to do.
int PitchCache::workersReadingThroughCache() const
{
    int count = 0;
    for (const std::unique_ptr<PitchCacheThread>& t : threads)
        if (t->readCache && t->source == t->readCache.get())
            ++count;
    return count;
}

// Waits for the job before the pointers change, as run() reads through them. An existing read
// cache is rebound to the new source, and dropped when that is null; configure() is the place
// where one is made, so until then the worker reads the source directly.
void PitchCacheThread::setSource(WaveViewModelDataSource* s)
{
    stop();
    waitForJob();
    sharedSource = s;
    source = s;
    if (readCache && s)
        readCache->rebind(s);
    else
        readCache.reset();
}

// Prepares everything the job reads, then starts it. An empty range leaves the worker idle with
// currentSlice equal to startSlice, and such a worker sends no report, so it must not be counted
// among the pending jobs.
void PitchCacheThread::recalculate(const FrameRange& slices, unsigned id)
{
    stop();
    waitForJob();
    range = slices;
    startSlice = slices.start;
    currentSlice.store(slices.start);
    // Makes sure that this worker lowers pendingJobs once per job, although both waitForUpdate and
    // onThreadHasNewData can come across its last slice.
    finalMerged = false;
    if (slices.isEmpty())
        return;
    // The worker's own tracks start at its part, so slice k of the grid is found at index k -
    // startSlice.
    tracks.resize(slices.length(), true);
    if (joinsSource)
        joins = *joinsSource;
    else
        joins.clear();
    tracks.clamped.assign(static_cast<size_t>(slices.length()), 0.1f); // the job allocates nothing
    // The sound may have changed since the last job: its read cache starts empty.
    if (readCache && sharedSource) {
        readCache->rebind(sharedSource);
        source = PitchCache::workersUseReadCache ? static_cast<WaveViewModelDataSource*>(readCache.get())
                                                 : sharedSource;
    } else {
        source = sharedSource;
    }
    // Must be set before the job is queued, because run() returns at the first slice where it
    // finds the flag cleared.
    running.store(true);
    updateID = id;
    release();
    QThreadPool* pool = QThreadPool::globalInstance();
    // threadFinished is called for a stopped job too, unlike the final report, so the finish timer
    // hears of each job that ends. updateID cannot change under the job, as recalculate() waits
    // for it first.
    future = CrossThreadCall::run(pool, [this] {
        release();
        run();
        client->threadFinished(updateID);
        release();
    });
}

// Announces the slices done since the last report. reportedUpTo and currentSlice count on the
// whole grid, while the jump update works in the worker's own indices.
void PitchCacheThread::report(bool isFinished, int& reportedUpTo)
{
    const int current = currentSlice.load();
    // For a part that starts at 100, reported up to 140 and now at 180, this is 40 to 80, widened
    // to start at 39.
    FrameRange changed(reportedUpTo - startSlice, current - startSlice);
    if (reportedUpTo != startSlice)
        changed.start -= 1; // the step into the first new slice
    tracks.updateJumpsInRange(changed);
    release();
    // The comparison tells the receiver that this is the first report of the part, so there is no
    // earlier slice in these tracks to go back to.
    client->threadHasNewData(isFinished, reportedUpTo == startSlice, index, updateID, reportedUpTo, current);
    reportedUpTo = current;
}

// Goes through the slices in order, because each estimate gets the one before it as its reference;
// the first slice of a part starts from 0. When stopped it returns without a final report, so the
// part does not count as finished.
void PitchCacheThread::run()
{
    startTime = pitchCacheDetail::steadyNanoseconds();
    std::int64_t lastReport = startTime;
    int reportedUpTo = startSlice;
    float reference = 0.0f;
    int batch = 0;
    // From milliseconds to the clock's nanoseconds: 1 ms is 1e6 ns.
    const auto interval = static_cast<std::int64_t>(PitchCache::kReportIntervalMs * 1e6);
    // Consecutive frames overlap (a 2048-frame frame every 480 frames by default): one read for
    // the frames of several slices reads each sample once instead of four times, and takes the
    // source's lock a fraction as often.
    int chunkFirst = range.start;
    int chunkEnd = range.start;
    for (int k = range.start; k < range.end; ++k) {
        if (!running.load(std::memory_order_relaxed))
            return;
        if (k >= chunkEnd) {
            chunkFirst = k;
            chunkEnd = std::min(k + PitchCache::kReadSlices, range.end);
            // Slice k covers the frameLength frames that end at k * hop. With 2048 and 480, slice
            // 10 is [2752, 4800), and a chunk of slices 10 to 12 reads 2048 + 2 * 480 = 3008
            // frames up to 5760. Slice 0 starts at -2048, so the source is also asked for frames
            // before the sound.
            source->readFrames(sampleBuffer.data(), k * hop - frameLength, frameLength + (chunkEnd - k - 1) * hop, true,
                               false);
        }
        // Neighbouring frames lie hop samples apart in the chunk, so no samples are copied for a
        // frame without a join.
        const float* frame = sampleBuffer.data() + static_cast<std::ptrdiff_t>(k - chunkFirst) * hop;
        // Blanked in a separate buffer, because the following slices use the same samples of the
        // chunk and need them uncleared.
        if (pitchCacheDetail::blankAtJoins(joins, k * hop - frameLength, frame, clipBuffer))
            frame = clipBuffer.data();
        PitchEstimate estimate;
        analyzer->analyzePitch(frame, &estimate, reference);
        const auto value = static_cast<float>(estimate.frequency);
        tracks.pitch[static_cast<size_t>(k - startSlice)] = value;
        reference = value;
        // Stored after the pitch value, so whoever sees k + 1 here finds slice k filled in.
        currentSlice.store(k + 1);
        // The clock is read once per kReportBatch slices, which keeps its cost off the other
        // slices. A report can therefore come later than the interval, by up to one batch.
        if (++batch == PitchCache::kReportBatch) {
            batch = 0;
            const std::int64_t now = pitchCacheDetail::steadyNanoseconds();
            if (now - lastReport >= interval) {
                report(false, reportedUpTo);
                lastReport = now;
            }
        }
    }
    // Sent even when nothing is new since the last report, since the receiver counts the part as
    // done by this call.
    report(true, reportedUpTo);
}

// ---------------------------------------------------------------------------------------------

PitchCache::PitchCache(WaveViewModelDataSource* src, int threadCount, Client* c, QObject* parent)
    : QObject(parent), source(src), pitchFilter(std::make_unique<tartini::Tartini3>()),
      analyzer(std::make_unique<FrequencyAndPitchAnalyzer>(pitchFilter.get())), client(c)
{
    // Without a given count, 60 percent of the ideal thread count: 8 gives round(4.8) = 5. The
    // lower bound of 1 keeps a worker available in any case.
    int n = threadCount > 0 ? threadCount : static_cast<int>(std::round(0.6 * QThread::idealThreadCount()));
    n = std::max(n, 1);
    for (int i = 0; i < n; ++i) {
        threads.push_back(std::make_unique<PitchCacheThread>(this, i));
        threads.back()->setSource(source);
    }
    // One entry per worker: recalculateRange uses the same index for both lists.
    threadRanges.resize(static_cast<size_t>(n));
    // Each finished job restarts this timer, so it fires 100 ms after the last one, and a quick
    // series of updates is seen as one.
    finishTimer.setSingleShot(true);
    finishTimer.setInterval(100);
    rangeTimer.setSingleShot(true);
    rangeTimer.setInterval(50);
    // Emitted on a worker and queued, so the merge runs on the thread this object belongs to.
    connections.push_back(connect(this, &PitchCache::updateThreadHasNewData, this, &PitchCache::onThreadHasNewData,
                                  Qt::QueuedConnection));
    // Queued as well, because a QTimer must be started on its own thread and not on the worker
    // that emits the signal.
    connections.push_back(
        connect(this, &PitchCache::threadHasFinished, &finishTimer, qOverload<>(&QTimer::start), Qt::QueuedConnection));
    connections.push_back(connect(&finishTimer, &QTimer::timeout, this, &PitchCache::onFinishTimer));
    connections.push_back(connect(&rangeTimer, &QTimer::timeout, this, &PitchCache::onRangeTimer));
    announceTimer.setSingleShot(true);
    announceTimer.setInterval(kAnnounceIntervalMs);
    connections.push_back(connect(&announceTimer, &QTimer::timeout, this, &PitchCache::announceChanges));
}

PitchCache::~PitchCache()
{
    // Set before anything else, so that workers still on their way out emit no more signals.
    closing.store(true);
    for (const auto& c : connections)
        disconnect(c);
    // The connections cut above are the object's own; outside listeners still get the
    // updateFinished that belongs to the updateStarted they saw.
    if (updateRunning) {
        updateRunning = false;
        emit updateFinished();
    }
    // The workers write into their own tracks and call back into this object: stop and wait for
    // every one of them before anything they use goes away.
    for (auto& t : threads)
        t->stop();
    for (auto& t : threads)
        t->waitForJob();
    threads.clear();
}

// ---- Settings and source --------------------------------------------------------------------

bool PitchCache::applySettings(const Options::AnalyzerData& settings, const Options::VibratoDisplaySettings& vibrato,
                               bool force)
{
    // The hop, the frame and the threads' read buffers grow with the rate (see configure).
    const int rate = SoundRates::bounded(source ? source->sampleRate() : 0);
    // Equal settings are not enough to skip the work: the rate, the frame buffer and the number of
    // slices have to match the source as well. Past this point the curve is cleared, and no
    // recalculation is started here; true tells the caller that the grid was made again.
    if (!force && analyzerSettings.pitchSettingsEqual(settings) && vibratoSettings.analysisEqual(vibrato) &&
        analyzer->sampleRate() == rate && static_cast<int>(frameBuffer.size()) == analyzer->frameLength() &&
        tracks.size() == expectedSliceCount())
        return false;

    // All are told to stop before the first wait, so they wind down side by side.
    for (auto& t : threads)
        t->stop();
    for (auto& t : threads)
        t->waitForJob();

    {
        // Readers on other threads hold this lock shared; they must not see a new hop together
        // with an old track or frame length.
        std::unique_lock<std::shared_mutex> locker(lock);
        analyzerSettings = settings;
        vibratoSettings = vibrato;
        // The order matters from here on: the analyser gives the frame length, the rate gives the
        // hop, and the grid, the correction and the slice count are built from these.
        pitchCacheDetail::setUpPitchAnalysis(*pitchFilter, *analyzer, rate, analyzerSettings);
        frameLength = analyzer->frameLength();
        // A huge time resolution would make the hop 0; one frame per slice is the finest grid.
        hop = std::max(1, static_cast<int>(std::round(rate / std::max(analyzerSettings.vibratoTimeResolution, 1.0))));
        // Taken from the rounded hop and not from the requested resolution: 44100 / 64 rounds to a
        // hop of 689, which really gives about 64.006 slices per second.
        slicesPerSecond = static_cast<double>(rate) / hop;
        grid.set(frameLength, hop);
        frameBuffer.resize(static_cast<size_t>(frameLength));
        // Frame 0 falls on position (frameLength / 2) / hop. For 2048 and 480 that is 2.13, so
        // slice 2 is the lowest one a frame of the sound can map to.
        firstValidSlice = (frameLength / 2) / hop;
        curvature.set(pitchFilter->length(), hop, rate);
        // The lock is already held, hence sizeTracks and not resizeTracks. The new hop must be set
        // by now, since expectedSliceCount divides by it.
        sizeTracks(expectedSliceCount(), true);
        clearQueryCaches();
        processor.reset();
    }
    for (auto& t : threads)
        t->configure(frameLength, hop, analyzerSettings);
    // Reports of the stopped jobs may still be queued; they belong to the old grid.
    pendingJobs = 0;
    ++updateID;
    return true;
}

// Moves the workers to the new source before the cache's own pointer. Hop and frame length are
// left alone; applySettings derives them from the rate, so a source with another rate needs that
// call too.
void PitchCache::setDataSource(WaveViewModelDataSource* s, bool filtered, bool recalculate)
{
    for (auto& t : threads)
        t->stop();
    // Workers read the new source through their own read caches (or directly); it does its own
    // locking.
    for (auto& t : threads)
        t->setSource(s);
    // Reports still queued from the old source are dropped.
    pendingJobs = 0;
    ++updateID;
    source = s;
    filteredSource = filtered;
    filterUpdate = false;
    // With no completed range on record, the next filter request treats all its frames as changed.
    completedFilterRange = FrameRange();
    {
        // Needs the new source in place, as the count comes from it. The lock ends with this block
        // because recalculateAll takes it again.
        std::unique_lock<std::shared_mutex> locker(lock);
        processor.restartMean(expectedSliceCount());
    }
    if (recalculate)
        recalculateAll(false);
}

// Takes the lock itself, so it must not be called by code that holds it: std::shared_mutex cannot
// be locked twice by one thread.
void PitchCache::resizeTracks(int count, bool clear)
{
    std::unique_lock<std::shared_mutex> locker(lock);
    sizeTracks(count, clear);
}

// The caller holds the lock for writing. readings keeps the raw estimates and tracks.pitch the
// corrected ones, so both must have the same length. Without clear the readings kept stay as they
// are and new ones start at 0.
void PitchCache::sizeTracks(int count, bool clear)
{
    tracks.resize(count, clear);
    if (clear)
        readings.clear();
    readings.resize(static_cast<size_t>(std::max(count, 0)), 0.0f);
}

// Stores raw readings for n slices and remakes the corrected pitch and the jumps around them; the
// caller holds the lock for writing. A span that does not fit the track is ignored as a whole. The
// sum is formed in size_t so that it cannot overflow int.
void PitchCache::takeReadings(int from, const float* values, int n)
{
    if (n <= 0 || from < 0 || static_cast<size_t>(from) + static_cast<size_t>(n) > readings.size())
        return;
    std::copy_n(values, n, readings.begin() + from);
    // A reading's neighbours within the span change its correction too.
    curvature.apply(readings, tracks.pitch, from - curvature.span, from + n + curvature.span);
    // The steps into and out of every slice made again.
    tracks.updateJumpsInRange(FrameRange(from - curvature.span - 1, from + n + curvature.span + 1));
}

// Leaves the curve at its expected length but all zero, and starts no computation.
void PitchCache::reset()
{
    {
        std::unique_lock<std::shared_mutex> locker(lock);
        sizeTracks(expectedSliceCount(), true);
        processor.reset();
    }
    clearQueryCaches();
}

// The pointer is kept, so the object must stay alive until another one or null is set. A worker
// takes the joins over at its next recalculate(); a job already running is not affected.
void PitchCache::setBoundaries(const SegmentBoundaries* b)
{
    boundaries = b;
    for (const std::unique_ptr<PitchCacheThread>& t : threads)
        t->joinsSource = b;
}

void PitchCache::resizeProcessorToSource()
{
    std::unique_lock<std::shared_mutex> locker(lock);
    processor.restartMean(expectedSliceCount());
}

// Makes the estimate a worker would make for slice k, but on the calling thread, with the cache's
// own analyser and buffer. Two threads must therefore not call it at once.
float PitchCache::computeSlicePitch(int k, float reference)
{
    if (!source || frameLength <= 0)
        return 0.0f;
    source->readFrames(frameBuffer.data(), k * hop - frameLength, frameLength, true, false);
    // In place is fine here, unlike in the worker, because the buffer is read afresh for each
    // slice.
    if (boundaries)
        pitchCacheDetail::blankAtJoins(*boundaries, k * hop - frameLength, frameBuffer.data(), frameBuffer);
    PitchEstimate estimate;
    analyzer->analyzePitch(frameBuffer.data(), &estimate, reference);
    return static_cast<float>(estimate.frequency);
}

// Follows a sound that grew or shrank without touching the slices that stay. With a hop of 480,
// growing from 48000 to 49000 frames raises the count from 101 to 103, so slices 101 and 102 are
// computed, right here and not by the workers.
void PitchCache::extendToSourceLength()
{
    const int old = tracks.size();
    const int now = expectedSliceCount();
    if (old == now)
        return;
    if (now < old) {
        resizeTracks(now, false);
        return;
    }
    // The new slices are computed before the lock is taken (the sound is read here); the GUI
    // thread is the only writer, so the track cannot change meanwhile.
    std::vector<float>& added = extendScratch;
    added.resize(static_cast<size_t>(now - old));
    // Continues from the last raw reading, not from the corrected pitch, as a worker does between
    // its own slices.
    float reference = old > 0 ? readings[static_cast<size_t>(old) - 1] : 0.0f;
    for (int k = old; k < now; ++k) {
        reference = computeSlicePitch(k, reference);
        added[static_cast<size_t>(k - old)] = reference;
    }
    std::unique_lock<std::shared_mutex> locker(lock);
    sizeTracks(now, false);
    // (It makes the steps into the new slices too.)
    takeReadings(old, added.data(), now - old);
    // A sound shorter than one hop already has one slice, so an old length of 1 makes the analysis
    // begin at slice 0.
    processor.analyseMore(tracks, slicesPerSecond, vibratoSettings, now, old == 1 ? 0 : old);
}

// ---- Recalculation --------------------------------------------------------------------------

void PitchCache::clearQueryCaches()
{
    // The negative values mark both answers as missing. A stored 0 counts as a valid answer:
    // nothing voiced in that range.
    meanCacheRange = medianCacheRange = FrameRange(-1, -1);
    meanCacheValue = medianCacheValue = -1.0;
}

FrameRange PitchCache::touchedSlices(const FrameRange& frames, int count) const
{
    int s[2] = {0, 0};
    grid.slicesFor(frames, s);
    // The end is clamped first and then bounds the start, so the result can be empty but not
    // reversed.
    const int end = std::clamp(s[1], 0, count);
    return {std::clamp(s[0], 0, end), end};
}

// When asked to keep a curve of the right length, only the jumps and the analysis are made again,
// at once, as after loading a file. Otherwise the curve is cleared and the workers are started,
// and the values arrive later.
bool PitchCache::recalculateAll(bool keepIfSameSize)
{
    clearQueryCaches();
    const int count = expectedSliceCount();
    if (!keepIfSameSize || tracks.size() != count) {
        resizeTracks(count, true);
        recalculateRange({0, count}, false);
        return true;
    }
    std::unique_lock<std::shared_mutex> locker(lock);
    tracks.updateJumpsFrom(0);
    processor.analyseAll(tracks, slicesPerSecond, vibratoSettings, count);
    return true;
}

// Replaces whatever the workers are doing by one new update over r. The curve reads 0 in that
// range until the first reports are merged.
void PitchCache::recalculateRange(FrameRange r, bool isFilterUpdate)
{
    // The running jobs are about to be abandoned, so their slices must be covered too: [100, 200)
    // in progress and [150, 300) requested give [100, 300).
    if (pendingJobs > 0 && !(r == runningRange)) {
        r.start = std::min(r.start, runningRange.start);
        r.end = std::max(r.end, runningRange.end);
    }
    const int count = tracks.size();
    r.end = std::min(std::max(r.end, 0), count);
    r.start = std::min(std::max(r.start, 0), r.end);
    // No slices to compute, so no job and no signal; just the analysis is brought up to date.
    if (r.isEmpty()) {
        std::unique_lock<std::shared_mutex> locker(lock);
        finishUpdate(count);
        return;
    }
    for (auto& t : threads)
        t->stop();
    runningRange = r;
    {
        // The workers write into their own tracks, so the shared ones can be cleared before the
        // stopped jobs have ended; recalculate() waits for each of them later.
        std::unique_lock<std::shared_mutex> locker(lock);
        tracks.clearRange(r);
        if (static_cast<size_t>(r.end) <= readings.size())
            std::fill(readings.begin() + r.start, readings.begin() + r.end, 0.0f);
        if (processor.smoothed.size() >= static_cast<size_t>(r.end))
            std::fill(processor.smoothed.begin() + r.start, processor.smoothed.begin() + r.end, 0.0f);
    }
    // Entries that splitIntoParts leaves unset stay empty, and their workers stay idle.
    std::fill(threadRanges.begin(), threadRanges.end(), FrameRange());
    splitIntoParts(r, static_cast<int>(threadRanges.size()), threadRanges);
    // Only parts with slices are counted. An empty part sends no final report, and counting it
    // would keep the update from completing.
    pendingJobs = static_cast<int>(
        std::count_if(threadRanges.begin(), threadRanges.end(), [](const FrameRange& x) { return !x.isEmpty(); }));
    filterUpdate = isFilterUpdate;
    // Raised before the first worker starts, because threadHasNewData compares a report's id with
    // it and drops those that differ.
    const unsigned id = ++updateID;
    for (size_t i = 0; i < threads.size(); ++i)
        threads[i]->recalculate(threadRanges[i], id);
    // One updateStarted covers all updates that begin before onFinishTimer has closed the run.
    if (!updateRunning) {
        updateRunning = true;
        emit updateStarted();
    }
}

void PitchCache::recalculateFrom(int startFrame)
{
    clearQueryCaches();
    const int frames = source ? source->frameCount() : 0;
    // A source without frames still has one slice, 0 / hop + 1, so the curve is emptied and made
    // again in full instead of mapping an empty frame range.
    if (frames == 0) {
        reset();
        recalculateAll(false);
        return;
    }
    const int count = expectedSliceCount();
    resizeTracks(count, false);
    recalculateRange(touchedSlices({startFrame, frames}, count), false);
}

// The track is fitted to the current length of the sound even when no frames are given.
void PitchCache::recalculateFrames(const FrameRange& frames)
{
    clearQueryCaches();
    const int count = expectedSliceCount();
    resizeTracks(count, false);
    if (!frames.isEmpty())
        recalculateRange(touchedSlices(frames, count), false);
}

// A call within the 50 ms restarts the wait and replaces the range, so the last range given is the
// one recomputed.
void PitchCache::scheduleRangeUpdate(const FrameRange& frames)
{
    pendingFrameRange = frames;
    rangeTimer.start();
}

void PitchCache::onRangeTimer()
{
    clearQueryCaches();
    const int count = expectedSliceCount();
    resizeTracks(count, false);
    if (!pendingFrameRange.isEmpty())
        recalculateRange(touchedSlices(pendingFrameRange, count), false);
}

void PitchCache::updateFilterRange(const FrameRange& frames)
{
    if (filteredSource)
        recalculateFilterRange(frames);
}

// Recomputes only what a moved filter range changes. Frames inside both the old and the new range
// sound the same as before, and so do those outside both.
void PitchCache::recalculateFilterRange(const FrameRange& frames)
{
    FrameRange first;
    FrameRange second;
    // With [1000, 5000) completed and [2000, 6000) requested, the changed parts are [1000, 2000)
    // and [5000, 6000).
    FrameRange::symmetricDifference(frames, completedFilterRange, first, second);
    requestedFilterRange = frames;
    filterUpdate = true;
    const int count = expectedSliceCount();
    resizeTracks(count, false);
    FrameRange slices;
    bool any = false;
    // The workers take one continuous range, so the slices of both parts are joined into one,
    // including those between them.
    for (const FrameRange& part : {first, second}) {
        if (part.isEmpty())
            continue;
        const FrameRange s = touchedSlices(part, count);
        if (!any)
            slices = s;
        else
            slices.extend(s);
        any = true;
    }
    if (!any)
        return;
    recalculateRange(slices, true);
}

// Asks without waiting. A job stopped this way sends no final report, so pendingJobs is not
// lowered by it.
void PitchCache::stopAllThreads()
{
    for (auto& t : threads)
        t->stop();
}

bool PitchCache::hasRunningJobs() const
{
    for (const auto& t : threads)
        if (t->isJobRunning())
            return true;
    return false;
}

// The caller holds the lock for writing.
void PitchCache::finishUpdate(int count)
{
    processor.restartMean(count);
    processor.analyseAll(tracks, slicesPerSecond, vibratoSettings, count);
}

// Runs once the last part is in, with the lock held by the caller. Neighbouring parts can arrive
// in either order, so the steps at their borders are made again now that both sides are there.
void PitchCache::completeUpdate()
{
    std::vector<std::pair<int, int>> starts;
    starts.reserve(threadRanges.size());
    for (const FrameRange& r : threadRanges)
        starts.emplace_back(r.start, r.end);
    tracks.updateJumpsAt(starts);
    finishUpdate(tracks.size());
}

// Blocks until the workers are done and merges straight from their tracks, without waiting for the
// queued reports. The lock is taken after each wait, one worker at a time, and is free again when
// the client is called.
void PitchCache::waitForUpdate()
{
    bool completed = false;
    bool merged = false;
    for (auto& tp : threads) {
        PitchCacheThread& t = *tp;
        t.waitForJob();
        std::unique_lock<std::shared_mutex> locker(lock);
        const int from = t.startSlice;
        const int end = t.currentSlice.load();
        const int n = end - from;
        // Skips idle workers, and any whose slices no longer fit the shared track.
        if (t.range.isEmpty() || n < 0 || static_cast<size_t>(n) > t.tracks.pitch.size() ||
            static_cast<size_t>(n) > t.tracks.jump.size() || end > tracks.size() ||
            static_cast<size_t>(end) > tracks.jump.size())
            continue;
        takeReadings(from, t.tracks.pitch.data(), n);
        merged = true;
        // A job stopped early has currentSlice short of its range: its slices are merged, but the
        // part does not count as finished.
        if (!t.finalMerged && end == t.range.end) {
            t.finalMerged = true;
            if (--pendingJobs <= 0) {
                pendingJobs = 0;
                completeUpdate();
                completed = true;
            }
        }
    }
    if (completed) {
        // The reports still queued for this update carry the same results; drop them.
        ++updateID;
        if (client)
            client->pitchCacheUpdated();
        if (filterUpdate) {
            filterUpdate = false;
            completedFilterRange = requestedFilterRange;
        }
    }
    if (merged) {
        noteChangedSlices(FrameRange(0, tracks.size()));
        announceChanges();
    }
}

// Merges one report into the shared curve. The worker may still be computing later slices; only
// the span it has already published is read here.
void PitchCache::onThreadHasNewData(bool isFinished, bool isFirstUpdate, int threadIndex, uint id, int start, int end)
{
    // The id is checked again although the worker checked it before emitting, as a new update may
    // have begun while the signal was queued.
    if (id != updateID.load() || threadIndex < 0 || threadIndex >= static_cast<int>(threads.size()))
        return;
    bool completed = false;
    {
        std::unique_lock<std::shared_mutex> locker(lock);
        PitchCacheThread& t = *threads[static_cast<size_t>(threadIndex)];
        t.release();
        // Later reports begin one slice early, to take in the step across the border. For a part
        // that starts at 100, a report of 140 to 180 gives from 139, offset 39 and n 41.
        const int from = isFirstUpdate ? start : std::max(start - 1, 0);
        const int offset = from - t.startSlice;
        const int n = end - from;
        if (n < 0 || offset < 0 || static_cast<size_t>(offset + n) > t.tracks.pitch.size() ||
            static_cast<size_t>(offset + n) > t.tracks.jump.size() || end > tracks.size() ||
            static_cast<size_t>(end) > tracks.jump.size())
            return;
        takeReadings(from, t.tracks.pitch.data() + offset, n);
        noteChangedSlices(FrameRange(from, end));
        if (isFinished && !t.finalMerged) {
            t.finalMerged = true;
            if (--pendingJobs <= 0) {
                pendingJobs = 0;
                completeUpdate();
                completed = true;
            }
        }
    }
    // Receivers run with the lock free, so they may read the track (and save it).
    if (completed) {
        if (client)
            client->pitchCacheUpdated();
        if (filterUpdate) {
            filterUpdate = false;
            completedFilterRange = requestedFilterRange;
        }
        announceChanges();
        return;
    }
    // Workers report every few tens of milliseconds each; the views hear of it at a rate a
    // user can follow, and at once when the update is complete.
    if (!announceTimer.isActive())
        announceTimer.start();
}

void PitchCache::noteChangedSlices(const FrameRange& slices)
{
    if (unannouncedSlices.isEmpty())
        unannouncedSlices = slices;
    else
        unannouncedSlices.extend(slices);
}

// The signal carries no range; receivers ask changedFrames(). The range is handed over before
// emitting, so changes noted while a receiver runs are kept for the next signal.
void PitchCache::announceChanges()
{
    announceTimer.stop();
    if (unannouncedSlices.isEmpty())
        return;
    announcedSlices = unannouncedSlices;
    unannouncedSlices = FrameRange();
    emit updatedPitchCache();
}

FrameRange PitchCache::changedFrames() const
{
    if (announcedSlices.isEmpty() || hop < 1)
        return {};
    // Slice k describes the frame [k * hop - frameLength, k * hop); its pitch is drawn at its
    // middle, and the line to it starts at the previous slice.
    const std::int64_t first = (static_cast<std::int64_t>(announcedSlices.start) - 1) * hop - frameLength;
    // With hop 480 and frame length 2048, slices [100, 110) give frames 99 * 480 - 2048 = 45472 to
    // 111 * 480 = 53280. The products are formed in 64 bits and then cut to the int range.
    const std::int64_t end = (static_cast<std::int64_t>(announcedSlices.end) + 1) * hop;
    return {FrameRange::saturatedFrame(first), FrameRange::saturatedFrame(end)};
}

// If a job is still running nothing is lost, because its own end starts the timer again.
void PitchCache::onFinishTimer()
{
    if (!updateRunning)
        return;
    for (const auto& t : threads)
        if (t->isJobRunning())
            return;
    updateRunning = false;
    emit updateFinished();
}

// Called on a worker thread, so it touches nothing but the two atomics and the signal.
void PitchCache::threadHasNewData(bool isFinished, bool isFirstUpdate, int threadIndex, unsigned id, int startSlice,
                                  int endSlice)
{
    if (closing.load() || id != updateID.load())
        return;
    emit updateThreadHasNewData(isFinished, isFirstUpdate, threadIndex, id, startSlice, endSlice);
}

// Reports the end of a job whatever its id: the timer it starts looks at the workers themselves,
// not at the update.
void PitchCache::threadFinished(unsigned id)
{
    if (!closing.load())
        emit threadHasFinished(id);
}

// ---- Queries --------------------------------------------------------------------------------

int PitchCache::expectedSliceCount() const
{
    if (hop < 1 || !source)
        return 0;
    // Slice k ends at frame k * hop, so 48000 frames at a hop of 480 need slices 0 to 100, which
    // is 101.
    const int n = source->frameCount() / hop + 1;
    return n > 0 ? n : 0;
}

// Finds the pitch between slices. A slice's value belongs to the middle of its frame, hence the
// half frame added: frame 4800 with length 2048 and hop 480 is position 5824 / 480 = 12.13,
// between slices 12 and 13. It takes no lock, so the caller must hold it or be the thread that
// writes the track.
double PitchCache::interpolateUnlocked(int frame) const
{
    if (hop < 1)
        return 0.0;
    const int count = tracks.size();
    const double x = (static_cast<double>(frame) + frameLength / 2) / hop;
    const double floorX = std::floor(x);
    const int i0 = static_cast<int>(floorX);
    // On a whole position ceil would give i0 again, so the next slice is named outright.
    const int i1 = floorX == x ? i0 + 1 : static_cast<int>(std::ceil(x));
    const double t = x - i0;
    if (i0 < firstValidSlice || i0 >= count)
        return 0.0;
    const auto& p = tracks.pitch;
    const double p1 = p[static_cast<size_t>(i0)];
    if (i1 < 0 || i1 >= count)
        return p1;
    const double p2 = p[static_cast<size_t>(i1)];
    if (static_cast<size_t>(i0) < tracks.jump.size() && tracks.jump[static_cast<size_t>(i0)] > kBreakCents)
        return t < 0.5 ? p1 : p2;
    const bool hasBefore = i0 - 1 >= 0;
    const bool hasAfter = i1 + 1 < count;
    const double pm = hasBefore ? p[static_cast<size_t>(i0) - 1] : 0.0;
    const double pp = hasAfter ? p[static_cast<size_t>(i1) + 1] : 0.0;
    double v = 0.0;
    // All four slices must be voiced; a 0 among them stands for no pitch and would pull the curve
    // down towards it.
    if (hasBefore && hasAfter && pm > 0.0 && p1 > 0.0 && p2 > 0.0 && pp > 0.0) {
        // Catmull-Rom through the four slices around the position.
        v = (((pm - 2.5 * p1 + 2.0 * p2 - 0.5 * pp) + (1.5 * (p1 - p2) + 0.5 * (pp - pm)) * t) * t + 0.5 * (p2 - pm)) *
                t +
            p1;
    } else if (p1 > 0.0) {
        // With fewer voiced slices the two nearest are joined by a straight line, and a single
        // voiced one is held flat.
        v = p2 > 0.0 ? p1 + (p2 - p1) * t : p1;
    } else {
        v = p2 > 0.0 ? p2 : 0.0;
    }
    // The cubic can swing past its points, so the result is kept from going below 0.
    return std::max(v, 0.0);
}

// Without a lock, for the thread that writes the track; pitchAt is the form for other threads.
double PitchCache::interpolatePitch(int frame) const
{
    return interpolateUnlocked(frame);
}

double PitchCache::pitchAt(int frame)
{
    std::shared_lock<std::shared_mutex> locker(lock);
    return interpolateUnlocked(frame);
}

// Gives the stored value of the slice at or before the position, without any blending.
double PitchCache::slicePitchAt(int frame)
{
    std::shared_lock<std::shared_mutex> locker(lock);
    if (hop < 1)
        return 0.0;
    const int i = static_cast<int>(std::floor((static_cast<double>(frame) + frameLength / 2) / hop));
    if (i < firstValidSlice || i >= tracks.size())
        return 0.0;
    return tracks.pitch[static_cast<size_t>(i)];
}

// Locked because applySettings sets the filter up again while holding the lock for writing.
int PitchCache::pitchWindowLength()
{
    std::shared_lock<std::shared_mutex> locker(lock);
    return pitchFilter->length();
}

// Gives the pitch and the smoothed pitch at one frame, and the answer depends on the pitch alone.
// Both outputs are left untouched when the position lies outside the slices.
bool PitchCache::pitchAtFrame(int frame, double* pitch, double* second) const
{
    if (hop < 1)
        return false;
    const double x = (static_cast<double>(frame) + frameLength / 2) / hop;
    const int i0 = static_cast<int>(std::floor(x));
    const int i1 = static_cast<int>(std::ceil(x));
    const auto& p = tracks.pitch;
    const auto& s = processor.smoothed;
    if (i0 < 0 || static_cast<size_t>(i1) >= p.size() || static_cast<size_t>(i1) >= s.size())
        return false;
    // Straight line between two voiced slices; if one of them is unvoiced, the other's value is
    // used. On a whole position i0 equals i1, so the last slice can be asked for without a
    // successor.
    auto line = [&](double v0, double v1) {
        if (v0 > 0.0)
            return v1 > 0.0 && i0 != i1 ? v0 + (v1 - v0) * (x - i0) : v0;
        return std::max(v1, 0.0);
    };
    const size_t a = static_cast<size_t>(i0);
    const size_t b = static_cast<size_t>(i1);
    *pitch = line(a < p.size() ? p[a] : 0.0, p[b]);
    *second = line(a < s.size() ? s[a] : 0.0, s[b]);
    return *pitch > 0.0;
}

void PitchCache::sliceMapping(const FrameRange& frames, int frameStep, PitchSliceMapping* m, bool outer) const
{
    const int count = tracks.size();
    // The reuse test looks at the frame range and the slice count alone, so one mapping object has
    // to be used with the same frameStep and outer throughout.
    if (m->frameRange == frames && m->sliceCount == count)
        return;
    const int h = std::max(hop, 1);
    // A frameStep of 2400 with a hop of 480 gives 5 - 1 = 4; small steps give 1, so loops over the
    // slices keep moving.
    m->sliceStep = std::max(frameStep / h - 1, 1);
    m->frameRange = frames;
    m->sliceCount = count;
    const double s0 = (static_cast<double>(frames.start) + frameLength / 2) / h;
    const double s1 = (static_cast<double>(frames.end) + frameLength / 2) / h;
    int first = 0;
    int end = 0;
    // The outer form adds the slices just beyond both edges. For positions 2.13 to 12.13 it gives
    // slices 2 to 13, the inner form 3 to 12.
    if (outer) {
        first = std::max(static_cast<int>(std::floor(s0)), 0);
        end = static_cast<int>(std::ceil(s1)) + 1;
    } else {
        first = std::max(static_cast<int>(std::ceil(s0)), 0);
        end = static_cast<int>(std::floor(s1)) + 1;
    }
    m->firstSlice = first;
    m->endSlice = std::max(std::min(end, count), 0);
    const double span = s1 - s0;
    // The factor 2 / span stretches the range to a width of 2 around its middle. An empty range
    // gets 0 instead of a division by zero.
    m->toDevice = {span, (s0 + s1) / 2.0, span != 0.0 ? 2.0 / span : 0.0, span / 2.0, 0.0};
    const int rate = source ? source->sampleRate() : 0;
    const double t0 = rate >= 1 ? static_cast<double>(frames.start) / rate : 0.0;
    const double t1 = rate >= 1 ? static_cast<double>(frames.end) / rate : 0.0;
    m->startTime = t0;
    m->endTime = t1;
    m->toTime = {span, (s0 + s1) / 2.0, span != 0.0 ? (t1 - t0) / span : 0.0, t1 != t0 ? span / (t1 - t0) : 0.0,
                 (t0 + t1) / 2.0};
    // Goes back one cycle, since a cycle that began before the first slice can reach into the
    // range.
    const int i = PitchCurveProcessor::lowerBoundIndex(processor.cycleTimes, first);
    m->firstCycle = std::max(i - 1, 0);
}

// Mean or median over the connected voiced slices in the range, 0 if there are none. It uses the
// shared scratch list and takes no lock, so it belongs on the thread that writes the track.
double PitchCache::takenPitch(const FrameRange& frames, bool median)
{
    PitchSliceMapping m;
    sliceMapping(frames, 1, &m, false);
    const auto& p = tracks.pitch;
    const auto& jump = tracks.jump;
    const int end = std::min(m.endSlice, static_cast<int>(std::min(p.size(), jump.size())));
    scratch.clear();
    double sum = 0.0;
    int taken = 0;
    auto take = [&](float v) {
        sum += v;
        ++taken;
        if (median)
            scratch.push_back(v);
    };
    int j = m.firstSlice;
    while (j < end && p[static_cast<size_t>(j)] < 1.0f)
        ++j;
    if (j >= end)
        return 0.0;
    // candidate is a voiced slice that waits for a connected successor. In 0, 220, 221, 0, 300, 0
    // without breaks, 220 is counted when 221 arrives, while 300 is dropped at the next 0, so the
    // mean is 220.5.
    int candidate = j;
    float previous = p[static_cast<size_t>(j)];
    // A slice counts only when it is connected to a neighbour: both voiced, no break between.
    for (++j; j < end; ++j) {
        const float v = p[static_cast<size_t>(j)];
        if (v > 1.0f && previous > 1.0f && jump[static_cast<size_t>(j)] < kBreakCents) {
            if (candidate >= 0 && p[static_cast<size_t>(candidate)] > 0.0f)
                take(p[static_cast<size_t>(candidate)]);
            candidate = -1;
            take(v);
        } else {
            candidate = v > 1.0f ? j : -1;
        }
        previous = v;
    }
    if (taken == 0)
        return 0.0;
    return median ? medianOf(scratch) : sum / taken;
}

// Remembers the last range asked for; the functions that change the curve on request clear it
// through clearQueryCaches.
double PitchCache::meanPitch(const FrameRange& frames)
{
    if (frames == meanCacheRange && meanCacheValue >= 0.0)
        return meanCacheValue;
    meanCacheValue = takenPitch(frames, false);
    meanCacheRange = frames;
    return meanCacheValue;
}

double PitchCache::medianPitch(const FrameRange& frames)
{
    if (frames == medianCacheRange && medianCacheValue >= 0.0)
        return medianCacheValue;
    medianCacheValue = takenPitch(frames, true);
    medianCacheRange = frames;
    return medianCacheValue;
}

// A mean of 0 says that no connected pitch lies in the range, so old statistics are cleared
// instead of being computed from nothing.
void PitchCache::analyseVibrato(const FrameRange& frames)
{
    if (meanPitch(frames) <= 0.0) {
        processor.clearStatistics();
        return;
    }
    PitchSliceMapping m;
    sliceMapping(frames, 1, &m, false);
    analyseVibratoMapped(m);
}

void PitchCache::analyseVibratoMapped(const PitchSliceMapping& m)
{
    processor.computeStatistics(m.firstSlice, m.endSlice, m.firstCycle);
}

bool PitchCache::vibratoAtFrame(int frame, double* rate, double* extent, bool highlight)
{
    if (hop < 1)
        return false;
    return processor.cycleAt((static_cast<double>(frame) + frameLength / 2) / hop, rate, extent, highlight);
}

bool PitchCache::segmentAtFrame(int frame, int range[2]) const
{
    if (hop < 1)
        return false;
    double s0 = 0.0;
    double s1 = 0.0;
    if (!processor.segmentAt((static_cast<double>(frame) + frameLength / 2) / hop, &s0, &s1))
        return false;
    // Back from slices to frames by hop * s - frameLength / 2, rounded outwards so the segment is
    // not cut: slices 12 to 20.5 with 480 and 2048 give frames 4736 to 8816.
    range[0] = static_cast<int>(std::floor(hop * s0 - frameLength / 2));
    range[1] = static_cast<int>(std::ceil(hop * s1 - frameLength / 2));
    return true;
}

void PitchCache::processedSpanFrames(int range[2]) const
{
    for (int i = 0; i < 2; ++i)
        range[i] = static_cast<int>(hop * processor.highlight[i] - frameLength / 2);
}

// ---- Cache file -----------------------------------------------------------------------------

bool PitchCache::generate(bool* deferred, WaveViewLoadListener* progress)
{
    (void)progress;
    // The curve is not ready on return; it comes in through the workers' reports.
    if (deferred)
        *deferred = true;
    recalculateAll(false);
    return true;
}

void PitchCache::saveCache(const QString& path)
{
    if (pendingJobs > 0)
        return; // written when the update completes
    // The bytes are assembled from a copy taken under the lock; the disk is written without it.
    QByteArray bytes;
    {
        std::shared_lock<std::shared_mutex> locker(lock);
        std::wstring text;
        Options::AnalyzerData copy(analyzerSettings);
        copy.saveToString(text, false);
        const QByteArray narrow = pitchCacheDetail::toNarrow(text);
        // The filter's own readings: the correction is made again from them on loading.
        const auto count = static_cast<std::int64_t>(readings.size());
        // 24 header bytes and 8 for the count make the 32, then the text and 4 bytes per reading.
        bytes.reserve(static_cast<qsizetype>(32 + narrow.size() + 4 * count));
        // The order and width of the fields must match the reads in loadCache; kFileVersion is
        // what tells one layout from another.
        pitchCacheDetail::appendLittleEndian<std::int32_t>(bytes, kFileVersion);
        pitchCacheDetail::appendLittleEndian<std::int32_t>(bytes, source ? source->sampleRate() : 0);
        pitchCacheDetail::appendLittleEndian<std::int32_t>(bytes, frameLength);
        pitchCacheDetail::appendLittleEndian<std::int32_t>(bytes, hop);
        pitchCacheDetail::appendLittleEndian<std::int64_t>(bytes, narrow.size());
        bytes.append(narrow);
        pitchCacheDetail::appendLittleEndian<std::int64_t>(bytes, count);
        for (const float v : readings)
            pitchCacheDetail::appendLittleEndian<float>(bytes, v);
    }
    // A new file replaces the old one only when it was written completely.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // A short write gives up the new file and leaves the old one in place.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

// Takes the curve from a file if it fits the present source, grid and settings, so these must be
// set up first. The checks all come before the track is touched, and false means the curve has to
// be computed.
bool PitchCache::loadCache(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    try {
        const std::int64_t size = file.size();
        std::int32_t version = 0;
        std::int32_t rate = 0;
        std::int32_t length = 0;
        std::int32_t h = 0;
        std::int64_t textBytes = 0;
        if (!pitchCacheDetail::readLittleEndian(file, &version) || !pitchCacheDetail::readLittleEndian(file, &rate) ||
            !pitchCacheDetail::readLittleEndian(file, &length) || !pitchCacheDetail::readLittleEndian(file, &h) ||
            !pitchCacheDetail::readLittleEndian(file, &textBytes))
            return false;
        // Readings hold only for the grid they were made on; with another rate, frame length or
        // hop they would land at the wrong times.
        if (version != kFileVersion || !source || rate != source->sampleRate() || length != frameLength || h != hop)
            return false;
        // Counts are checked against the file before anything is allocated for them.
        if (textBytes < 0 || textBytes > kMaxSettingsTextBytes ||
            textBytes > size - pitchCacheDetail::kHeaderBytes - 8)
            return false;
        const QByteArray text = file.read(textBytes);
        if (text.size() != textBytes)
            return false;
        const std::wstring wide = pitchCacheDetail::toWide(text);
        Options::AnalyzerData stored;
        if (!stored.loadFromString(wide.c_str(), nullptr, static_cast<int>(wide.size())) ||
            !stored.pitchSettingsEqual(analyzerSettings))
            return false;
        std::int64_t count = 0;
        if (!pitchCacheDetail::readLittleEndian(file, &count))
            return false;
        // For 100 text bytes and 101 slices the file has 24 + 100 + 8 + 404 = 536 bytes, and 404
        // are left, exactly 4 * 101.
        const std::int64_t left = size - pitchCacheDetail::kHeaderBytes - textBytes - 8;
        // The file must hold exactly the stored slices: a short file is a broken write, a longer
        // one was not written by us.
        if (count < 0 || count > INT32_MAX || !cacheCountFits(count, 4, left) || left != 4 * count)
            return false;
        std::vector<float> values(static_cast<size_t>(count));
        const QByteArray raw = file.read(4 * count);
        if (raw.size() != 4 * count)
            return false;
        for (std::int64_t i = 0; i < count; ++i)
            values[static_cast<size_t>(i)] = qFromLittleEndian<float>(raw.constData() + 4 * i);
        {
            // The lock covers just the hand-over and is released before recalculateAll, which
            // locks again.
            std::unique_lock<std::shared_mutex> locker(lock);
            sizeTracks(static_cast<int>(count), true);
            takeReadings(0, values.data(), static_cast<int>(count));
        }
        // If the stored count differs from what the source needs now, this clears the loaded
        // values and starts the workers; the answer is true in both cases.
        recalculateAll(true);
        return true;
    } catch (const AdvXMLParser::ParsingException& e) {
        // The settings text is XML, and a damaged one ends here: it is logged and answered with
        // false, like other unreadable files.
        logWarning(QStringLiteral("Could not parse xml content of file %1: '%2'")
                       .arg(path, QString::fromWCharArray(e.getErrorMessage()))
                       .toUtf8()
                       .constData());
    } catch (const std::exception& e) {
        logError(QStringLiteral("Error reading file %1: %2").arg(path, QString::fromUtf8(e.what())));
    }
    return false;
}
