/*
 * Condenses a sound into levels of entries with maximum, minimum, rms and sum of squares, so that
 * wide views need not read every frame. Level 0 has one entry per block, each higher level joins
 * four entries of the one below, and frames that do not fill an entry wait in the accumulators.
 * generate and loadCache fill the levels, feed extends them, and the edit methods repair level 0
 * before finish derives the rest. Long sounds can be built by a worker thread that fills level 0
 * alone; meanwhile edits start the build over, feed waits for it and summaryColumns reads only
 * finished entries.
 */
#include "engine/control/viewmodel/WaveViewData.h"

#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/store/database/CacheFileStore.h"
#include "foundation/Log.h"
#include "kit/KitArith.h"
#include "kit/KitStats.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace waveViewDataDetail {

void appendRaw(QByteArray& out, const void* p, std::size_t n)
{
    out.append(static_cast<const char*>(p), static_cast<qsizetype>(n));
}

template <class T>
void appendValue(QByteArray& out, T v)
{
    appendRaw(out, &v, sizeof v); // little-endian host
}

} // namespace waveViewDataDetail

// The four arrays must keep the same length, as one index addresses an entry in all of them. The
// sum of squares is stored beside the rms because sums can be added when entries are joined, while
// rms values cannot.
void WaveViewData::Level::resize(std::size_t n)
{
    maximum.resize(n);
    minimum.resize(n);
    rms.resize(n);
    sumSquares.resize(n);
}

void WaveViewData::Level::erase(std::size_t first, std::size_t last)
{
    // An end beyond the last entry is cut back, so callers may pass one taken from a frame
    // position past the level.
    last = std::min(last, maximum.size());
    if (first >= last)
        return;
    for (FloatVector* v : {&maximum, &minimum, &rms, &sumSquares})
        v->erase(v->begin() + static_cast<std::ptrdiff_t>(first), v->begin() + static_cast<std::ptrdiff_t>(last));
}

// Opens a gap of empty entries, which replaceRange then fills through recomputeEntries.
void WaveViewData::Level::insertZeros(std::size_t at, std::size_t count)
{
    at = std::min(at, maximum.size());
    for (FloatVector* v : {&maximum, &minimum, &rms, &sumSquares})
        v->insert(v->begin() + static_cast<std::ptrdiff_t>(at), count, 0.0f);
}

void WaveViewData::Accumulator::merge(float mx, float mn, float sq, std::int32_t n)
{
    // The first part is taken over as it is, so whatever the extremes held before cannot mix with
    // it.
    if (count == 0) {
        maximum = mx;
        minimum = mn;
    } else {
        maximum = std::max(maximum, mx);
        minimum = std::min(minimum, mn);
    }
    sumSquares += sq;
    count += n;
}

WaveViewData::WaveViewData(WaveViewModelDataSource* source) : dataSource(source)
{
    // One block is enough for finish and summaryColumns. The worker never uses this buffer;
    // computeEntries allocates its own.
    readBuffer.resize(kBlock);
    // Notices are emitted on the worker thread. The queued connection makes onBuildNotice run in
    // the thread noticeTarget belongs to, once its event loop gets there, so the higher levels are
    // not touched by the worker.
    QObject::connect(
        &noticeTarget, &WaveViewBuildNotices::notice, &noticeTarget,
        [this](unsigned generation, bool finished) { onBuildNotice(generation, finished); }, Qt::QueuedConnection);
}

WaveViewData::~WaveViewData()
{
    // The worker uses this object, and destroying a thread that is still joinable would end the
    // program.
    stopBuild();
}

void WaveViewData::setDataSource(WaveViewModelDataSource* source)
{
    // The worker reads through dataSource, so it has to end before the pointer changes. The levels
    // go on describing the old source until generate or loadCache replaces them.
    stopBuild();
    dataSource = source;
}

float WaveViewData::levelDb(float maximum, float minimum)
{
    const float a = std::max(std::fabs(maximum), std::fabs(minimum));
    // Silence has no logarithm and gets the floor of -150 dB; written this way the test also
    // catches a NaN. The result is capped at 0 dB, and an amplitude of 0.5 gives about -6 dB.
    if (!(a > 0.0f))
        return -150.0f;
    return static_cast<float>(std::clamp(20.0 * std::log10(static_cast<double>(a)), -150.0, 0.0));
}

void WaveViewData::clear()
{
    // The worker writes into level 0 and must be gone before that is emptied. The higher levels
    // are not emptied here: generate does so for a background build, and finish resizes them
    // otherwise.
    stopBuild();
    frameCount = 0;
    peak = 0.0f;
    complete = false;
    levels[0].resize(0);
    for (Accumulator& a : accumulators)
        a.reset();
}

namespace waveViewDataDetail {

// Entry i of level 0 from one block of values (squared in place).
void summariseBlock(WaveViewData::Level& l, float* buf, int i, float* overallMin, float* overallMax)
{
    float mn = 0.0f, mx = 0.0f;
    qdk::minMax_32f(buf, WaveViewData::kBlock, &mn, &mx);
    l.maximum[static_cast<std::size_t>(i)] = mx;
    l.minimum[static_cast<std::size_t>(i)] = mn;
    // The extremes must be taken before this step, as it overwrites the values with their squares.
    // The rms is left to finish, which derives it from the sum.
    qdk::sqr_32f_I(buf, WaveViewData::kBlock);
    float sum = 0.0f;
    qdk::sum_32f(buf, WaveViewData::kBlock, &sum, qdk::AlgHintAccurate);
    l.sumSquares[static_cast<std::size_t>(i)] = sum;
    if (overallMin) {
        *overallMin = std::min(*overallMin, mn);
        *overallMax = std::max(*overallMax, mx);
    }
}

// Level-0 entries first .. first + count - 1 of the source's frames; afterEntry(j) is told after
// the j-th of them and stops the work by answering false. Each read goes through the source's
// lock and the file's seek, so one read serves many blocks.
template <class AfterEntry>
bool computeEntries(WaveViewModelDataSource* source, WaveViewData::Level& l, int first, int count, float* overallMin,
                    float* overallMax, AfterEntry afterEntry)
{
    // With 600 blocks to do, the source is read three times, for 256, 256 and 88 blocks.
    constexpr int kChunkBlocks = 256;
    FloatVector chunk(static_cast<std::size_t>(WaveViewData::kBlock) * static_cast<std::size_t>(std::min(count, kChunkBlocks)));
    for (int done = 0; done < count;) {
        const int n = std::min(kChunkBlocks, count - done);
        // Frames the source does not write, or all of them without a source, count as silence
        // instead of keeping the previous chunk's squares.
        qdk::zero_32f(chunk.data(), n * WaveViewData::kBlock);
        if (source)
            source->readFrames(chunk.data(), (first + done) * WaveViewData::kBlock, n * WaveViewData::kBlock, true, false);
        for (int j = 0; j < n; ++j, ++done) {
            summariseBlock(l, chunk.data() + static_cast<std::ptrdiff_t>(j) * WaveViewData::kBlock, first + done,
                           overallMin, overallMax);
            // done counts from 0 whatever first is, and the entry is already stored when
            // afterEntry hears of it. Answering false therefore leaves the entries up to this one
            // replaced.
            if (!afterEntry(done))
                return false;
        }
    }
    return true;
}

} // namespace waveViewDataDetail

std::int32_t WaveViewData::builtFrameCount() const
{
    // The acquire pairs with the release in runBuild: whoever sees a count here also sees the
    // contents of the entries below it.
    const std::int32_t entries = isBuilding() ? builtEntries.load(std::memory_order_acquire) : levels[0].size();
    return entries * kBlock;
}

// Level 0 must already have its final size, because the worker writes into it without resizing
// while others read. No earlier worker may be joinable either, as assigning over one ends the
// program; generate makes sure of that through clear.
void WaveViewData::startBuild()
{
    buildStop.store(false);
    builtEntries.store(0, std::memory_order_release);
    ++buildGeneration;
    const unsigned generation = buildGeneration;
    const int entries = levels[0].size();
    builder = std::thread([this, generation, entries] { runBuild(generation, entries); });
}

// Blocks until the worker notices the flag, which it checks after each entry, so a chunk being
// read is finished first. Level 0 is left partly filled. Raising the generation makes notices that
// are already queued stale.
void WaveViewData::stopBuild()
{
    if (!builder.joinable())
        return;
    buildStop.store(true);
    builder.join();
    buildStop.store(false);
    ++buildGeneration;
}

void WaveViewData::postNotice(unsigned generation, bool finished)
{
    emit noticeTarget.notice(generation, finished);
}

// Runs on the worker thread. A build that is stopped returns without a last notice, and the higher
// levels and the peak are left to completeBuild.
void WaveViewData::runBuild(unsigned generation, int entries)
{
    using Clock = std::chrono::steady_clock;
    const auto interval = std::chrono::milliseconds(kGrowthIntervalMs);
    auto lastNotice = Clock::now();
    float overallMin = 0.0f, overallMax = 0.0f;
    const bool finished = waveViewDataDetail::computeEntries(dataSource, levels[0], 0, entries, &overallMin,
                                                             &overallMax, [&](int i) {
        if (buildStop.load(std::memory_order_relaxed))
            return false;
        // Published only after the entry has been written, so readers may use all entries below
        // the count.
        builtEntries.store(i + 1, std::memory_order_release);
        // The clock is consulted after every 256th entry only (i = 255, 511 and so on), which is
        // where a chunk of computeEntries ends.
        if ((i & 255) == 255 && Clock::now() - lastNotice >= interval) {
            lastNotice = Clock::now();
            postNotice(generation, false);
        }
        return true;
    });
    if (!finished)
        return;
    // Plain members are enough here, since completeBuild reads them only after joining the thread.
    buildMinimum = overallMin;
    buildMaximum = overallMax;
    builtEntries.store(entries, std::memory_order_release);
    postNotice(generation, true);
}

void WaveViewData::onBuildNotice(unsigned generation, bool finished)
{
    // A notice can still be in the queue when its build has been stopped, or completed early by
    // waitForBuild. Its generation is then out of date and it is dropped, so no build is completed
    // twice.
    if (generation != buildGeneration || !isBuilding())
        return;
    if (finished)
        completeBuild();
    if (client)
        client->waveSummaryGrown(finished);
}

void WaveViewData::completeBuild()
{
    // After the last notice the thread is practically done; called from waitForBuild, this waits
    // for the rest of the build. It has to come before buildMinimum, buildMaximum and level 0 are
    // used.
    builder.join();
    ++buildGeneration;
    complete = true;
    peak = std::max(std::fabs(buildMinimum), std::fabs(buildMaximum));
    finish();
}

// Needed before anything is appended to the levels, as feed does. The client is told here because
// the worker's own last notice will be discarded as stale.
void WaveViewData::waitForBuild()
{
    if (!isBuilding())
        return;
    completeBuild();
    if (client)
        client->waveSummaryGrown(true);
}

// True tells an edit method that the whole summary is being or has been made anew, so it has
// nothing left to repair. The source must already deliver the edited sound, as generate takes both
// length and frames from it.
bool WaveViewData::restartBuild()
{
    if (!isBuilding())
        return false;
    stopBuild();
    bool deferred = false;
    generate(&deferred, nullptr);
    // A deferred build reports through its notices; one that ran to its end inside generate has to
    // be reported here.
    if (!deferred && client)
        client->waveSummaryGrown(true);
    return true;
}

// Without a source the buffer stays untouched, which is why finish and summaryColumns zero it
// first.
void WaveViewData::readValues(float* buffer, std::int32_t start, int count)
{
    if (dataSource && count > 0)
        dataSource->readFrames(buffer, start, count, true, false);
}

// Builds in the background only if the caller passes deferred, a client is there to be told, and
// the sound has at least one whole block and backgroundMinimumFrames frames. Otherwise it works in
// the calling thread, and false means that the progress listener stopped it.
bool WaveViewData::generate(bool* deferred, WaveViewLoadListener* progress)
{
    if (deferred)
        *deferred = false;
    clear();
    frameCount = dataSource ? std::max(dataSource->frameCount(), 0) : 0;
    logPrintf(LogMessage, "Initializing wave summary cache for file size %i", frameCount);
    const int entries = frameCount / kBlock;
    levels[0].resize(static_cast<std::size_t>(entries));
    if (deferred && client && entries > 0 && frameCount >= backgroundMinimumFrames) {
        // These would still describe the previous sound. They stay empty until completeBuild runs
        // finish.
        for (int k = 1; k < kLevels; ++k)
            levels[k].resize(0);
        startBuild();
        *deferred = true;
        // True only says that the build has begun; complete stays false until completeBuild.
        return true;
    }
    if (entries > 0) {
        if (progress)
            progress->startWithStringId(68);
        peak = 0.0f;
        float overallMin = 0.0f, overallMax = 0.0f;
        const bool finished = waveViewDataDetail::computeEntries(dataSource, levels[0], 0, entries, &overallMin,
                                                                 &overallMax, [&](int i) {
            return !progress || progress->progress(static_cast<double>(i) * 100.0 / entries);
        });
        if (!finished)
            return false;
        complete = true;
        peak = std::max(std::fabs(overallMin), std::fabs(overallMax));
    }
    // Also needed for a sound shorter than one block, whose frames all end up in the first
    // accumulator.
    finish();
    return true;
}

// Rebuilds everything above level 0, all rms values and the accumulators from level 0, frameCount
// and the source. It can be repeated at will, but level 0 must be up to date and no build may be
// running.
void WaveViewData::finish()
{
    const int expected = frameCount / kBlock;
    if (levels[0].size() != expected) {
        logPrintf(LogError, "Wrong level 0 size in WaveViewData: expected %i but was %u.", expected,
                  static_cast<unsigned>(levels[0].size()));
        levels[0].resize(static_cast<std::size_t>(expected));
    }
    for (int k = 1; k < kLevels; ++k) {
        Level& l = levels[k];
        const Level& below = levels[k - 1];
        // Only full groups of four become an entry. Seven entries on level 0 give one on level 1,
        // and the remaining three go to its accumulator at the end.
        const int n = frameCount / entrySize(k);
        l.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const std::size_t b = static_cast<std::size_t>(i) * 4;
            l.maximum[static_cast<std::size_t>(i)] =
                std::max({below.maximum[b], below.maximum[b + 1], below.maximum[b + 2], below.maximum[b + 3]});
            l.minimum[static_cast<std::size_t>(i)] =
                std::min({below.minimum[b], below.minimum[b + 1], below.minimum[b + 2], below.minimum[b + 3]});
            l.sumSquares[static_cast<std::size_t>(i)] =
                below.sumSquares[b] + below.sumSquares[b + 1] + below.sumSquares[b + 2] + below.sumSquares[b + 3];
        }
    }
    // The division by the full entry size is right for every entry, because partly filled ones are
    // kept in the accumulators and not in the levels.
    for (int k = 0; k < kLevels; ++k) {
        Level& l = levels[k];
        const float scale = 1.0f / static_cast<float>(entrySize(k));
        for (int i = 0; i < l.size(); ++i)
            l.rms[static_cast<std::size_t>(i)] = std::sqrt(l.sumSquares[static_cast<std::size_t>(i)] * scale);
    }
    for (Accumulator& a : accumulators)
        a.reset();
    // The frames after the last whole block go into the first accumulator, so that feed can
    // continue exactly where the sound ends.
    const int tail = frameCount % kBlock;
    if (tail > 0) {
        float* buf = readBuffer.data();
        qdk::zero_32f(buf, kBlock);
        readValues(buf, frameCount - tail, tail);
        accumulateValues(buf, tail);
    }
    for (int k = 1; k < kLevels; ++k) {
        const Level& below = levels[k - 1];
        // Picks up the entries below that found no full group. After this each accumulator holds
        // what pushLevel would have gathered there had the sound been fed from the start.
        const int from = levels[k].size() * 4;
        for (int i = from; i < below.size(); ++i)
            accumulators[k].merge(below.maximum[static_cast<std::size_t>(i)], below.minimum[static_cast<std::size_t>(i)],
                                  below.sumSquares[static_cast<std::size_t>(i)], entrySize(k - 1));
    }
}

void WaveViewData::accumulateValues(const float* values, int n)
{
    float mn = 0.0f, mx = 0.0f, sq = 0.0f;
    qdk::minMax_32f(values, n, &mn, &mx);
    qdk::dotProd_32f(values, values, n, &sq);
    accumulators[0].merge(mx, mn, sq, n);
}

// Turns a full accumulator into an entry and hands its sums to the next level. When every fourth
// entry fills that accumulator too, the call repeats one level up, so a single block can add an
// entry on several levels.
void WaveViewData::pushLevel(int k)
{
    Accumulator& a = accumulators[k];
    Level& l = levels[k];
    const float rms = a.count > 0 ? std::sqrt(a.sumSquares / static_cast<float>(a.count)) : 0.0f;
    l.maximum.push_back(a.maximum);
    l.minimum.push_back(a.minimum);
    l.rms.push_back(rms);
    l.sumSquares.push_back(a.sumSquares);
    // The higher levels only repeat values already seen on level 0, so the peak needs updating
    // there alone. Values still waiting in the accumulator are not in it yet.
    if (k == 0)
        peak = std::max({peak, std::fabs(a.minimum), std::fabs(a.maximum)});
    if (k == kLevels - 1) {
        a.reset();
        return;
    }
    Accumulator& up = accumulators[k + 1];
    up.merge(a.maximum, a.minimum, a.sumSquares, a.count);
    if (up.count >= entrySize(k + 1))
        pushLevel(k + 1);
    // Reset only after the values have been merged upwards; earlier, the next level would receive
    // an empty part.
    a.reset();
}

void WaveViewData::feed(const float* values, int count, bool countFrames)
{
    if (!values || count <= 0)
        return;
    waitForBuild();
    int done = 0;
    while (done < count) {
        // Never takes more than the current block lacks, so entries stay aligned to block borders.
        // If the block lacks 100 values and 1000 arrive, the first pass takes 100 and completes
        // the entry.
        const int n = std::min(count - done, kBlock - accumulators[0].count);
        accumulateValues(values + done, n);
        done += n;
        if (accumulators[0].count >= kBlock)
            pushLevel(0);
    }
    // finish sizes level 0 by frameCount, so this number decides how many of the fed entries
    // survive the next edit.
    if (countFrames)
        frameCount += count;
}

// Reads the blocks from the one holding frame a up to, but not including, the one holding frame b,
// so a trailing partial block is left out. Only level 0 is updated, without rms; the caller has to
// run finish afterwards.
bool WaveViewData::recomputeEntries(std::int32_t a, std::int32_t b, WaveViewLoadListener* progress)
{
    const int entries = levels[0].size();
    const int first = a / kBlock;
    if (first >= entries || first == std::min(b / kBlock, entries))
        return true;
    // Never past the last entry, whatever range the caller gives.
    const int n = std::min(entries - first, b / kBlock - first);
    if (n <= 0)
        return true;
    if (progress)
        progress->startWithStringId(68);
    const int step = std::max(1, n / 50);
    double percent = 0.0;
    const bool finished = waveViewDataDetail::computeEntries(dataSource, levels[0], first, n, nullptr, nullptr, [&](int j) {
        if (progress && (j + 1) % step == 0) {
            percent += 2.0;
            return progress->progress(percent);
        }
        return true;
    });
    if (!finished)
        return false;
    complete = false;
    return true;
}

namespace waveViewDataDetail {
// When the edges of an edit fall on block borders, whole entries can be dropped or moved without
// reading the sound. Any other edge can shift the contents of all later blocks, which must then be
// read again.
bool aligned(std::int64_t v)
{
    return v % WaveViewData::kBlock == 0;
}
} // namespace waveViewDataDetail

void WaveViewData::cropTo(const FrameRange& range, int n)
{
    // The worker may have read the sound before the edit: build it again from the edited one.
    if (restartBuild())
        return;
    using waveViewDataDetail::aligned;
    // The range refers to the sound before the crop, so it is clamped to the old frameCount before
    // that is replaced by n.
    const FrameRange r(std::clamp(range.start, 0, frameCount), std::clamp(range.end, 0, frameCount));
    frameCount = std::max(n, 0);
    if (aligned(r.start) && aligned(r.end)) {
        // The end is cut first; erasing the front first would shift the entries and make the end
        // index wrong.
        levels[0].erase(static_cast<std::size_t>(r.end / kBlock), levels[0].maximum.size());
        levels[0].erase(0, static_cast<std::size_t>(r.start / kBlock));
    } else {
        // With an odd edge no old entry fits any more, so all blocks are read again from the
        // cropped source.
        levels[0].resize(static_cast<std::size_t>(frameCount / kBlock));
        recomputeEntries(0, frameCount, nullptr);
    }
    finish();
}

void WaveViewData::removeRange(const FrameRange& range, int n)
{
    if (restartBuild())
        return;
    using waveViewDataDetail::aligned;
    frameCount = std::max(n, 0);
    if (aligned(range.start) && aligned(range.end) && range.start >= 0) {
        levels[0].erase(static_cast<std::size_t>(range.start / kBlock), static_cast<std::size_t>(range.end / kBlock));
    } else {
        levels[0].resize(static_cast<std::size_t>(frameCount / kBlock));
        // Entries before the block that holds the start are still valid. From that block's border
        // on, everything is read from the source, which must already be without the range.
        recomputeEntries(std::max(range.start, 0) / kBlock * kBlock, frameCount, nullptr);
    }
    finish();
}

// Only the start of the range is used, since the new length comes in as n. Everything from the
// block holding the insertion point to the end is read again, even if the edges are aligned.
void WaveViewData::insertAt(const FrameRange& range, int n)
{
    if (restartBuild())
        return;
    frameCount = std::max(n, 0);
    levels[0].resize(static_cast<std::size_t>(frameCount / kBlock));
    recomputeEntries(std::max(range.start, 0) / kBlock * kBlock, frameCount, nullptr);
    finish();
}

void WaveViewData::replaceRange(const FrameRange& range, int inserted, int n)
{
    if (restartBuild())
        return;
    using waveViewDataDetail::aligned;
    frameCount = std::max(n, 0);
    // The inserted length must be aligned as well, or the blocks after the replacement would no
    // longer match their entries.
    if (aligned(range.start) && aligned(range.end) && aligned(inserted) && range.start >= 0 && inserted >= 0) {
        levels[0].erase(static_cast<std::size_t>(range.start / kBlock), static_cast<std::size_t>(range.end / kBlock));
        // The gap puts the later entries in their new places first; recomputeEntries then reads
        // just the inserted frames.
        levels[0].insertZeros(static_cast<std::size_t>(range.start / kBlock), static_cast<std::size_t>(inserted / kBlock));
        recomputeEntries(range.start, range.start + inserted, nullptr);
    } else {
        levels[0].resize(static_cast<std::size_t>(frameCount / kBlock));
        recomputeEntries(std::max(range.start, 0) / kBlock * kBlock, frameCount, nullptr);
    }
    finish();
}

void WaveViewData::recomputeRange(const FrameRange& range)
{
    if (restartBuild())
        return;
    // The range is widened to whole blocks, the start downwards and the end upwards, because an
    // entry can only be recomputed as a whole. The end is rounded in 64 bits, as adding a block to
    // a large frame number could overflow.
    const std::int32_t a = std::max(range.start, 0) / kBlock * kBlock;
    const std::int64_t b = (static_cast<std::int64_t>(range.end) + kBlock - 1) / kBlock * kBlock;
    recomputeEntries(a, static_cast<std::int32_t>(std::min<std::int64_t>(b, INT32_MAX)), nullptr);
    finish();
}

// Reads the sound itself instead of the summary, so the result is exact for any range and looks at
// each channel separately. Pieces of 44100 frames keep the buffer small for long ranges.
float WaveViewData::peakAmplitude(const FrameRange& range)
{
    if (!dataSource || range.isEmpty())
        return 0.0f;
    const int channels = std::max(dataSource->channelCount(), 1);
    const int block = 44100;
    FloatVector buffer(static_cast<std::size_t>(block) * channels);
    float result = 0.0f;
    for (std::int32_t s = range.start; s < range.end;) {
        const int n = std::min<std::int32_t>(block, range.end - s);
        dataSource->readFrames(buffer.data(), s, n, false, false);
        float mn = 0.0f, mx = 0.0f;
        qdk::minMax_32f(buffer.data(), n * channels, &mn, &mx);
        result = std::max({result, std::fabs(mn), std::fabs(mx)});
        s += n;
    }
    return result;
}

void WaveViewData::channelPeaks(const FrameRange& range, float& left, float& right)
{
    if (!dataSource)
        return;
    const int channels = std::max(dataSource->channelCount(), 1);
    // With no source or more than two channels, left and right keep what the caller put there.
    if (channels > 2)
        return;
    if (channels == 1) {
        left = right = peakAmplitude(range);
        return;
    }
    left = right = 0.0f;
    const int block = 44100;
    FloatVector buffer(static_cast<std::size_t>(block) * 2);
    for (std::int32_t s = range.start; s < range.end;) {
        const int n = std::min<std::int32_t>(block, range.end - s);
        dataSource->readFrames(buffer.data(), s, n, false, false);
        for (int i = 0; i < n; ++i) {
            left = std::max(left, std::fabs(buffer[static_cast<std::size_t>(2 * i)]));
            right = std::max(right, std::fabs(buffer[static_cast<std::size_t>(2 * i + 1)]));
        }
        s += n;
    }
}

// Fills one ring slot per column, by reading the frames when a column spans at most a block,
// otherwise from the levels. Columns past the end of the available data are not written, so the
// caller has to prepare those slots.
void WaveViewData::summaryColumns(double framesPerColumn, const FrameRange& columnRange, int firstColumn,
                                  SummaryColumn* columns, int ringStart, int ringSize)
{
    if (!columns || ringSize <= 0 || framesPerColumn <= 0.0 || columnRange.isEmpty())
        return;
    // No more columns than slots, so that no slot is written twice in one call.
    const std::int32_t count = std::min(columnRange.length(), ringSize);
    auto slotOf = [&](std::int32_t c) {
        // With firstColumn 100, ringStart 3 and ringSize 8, column 106 goes to 9 mod 8 = slot 1.
        // The remainder is negative for columns well before firstColumn, hence the correction in
        // the next line.
        std::int64_t s = (static_cast<std::int64_t>(c) - firstColumn + ringStart) % ringSize;
        return static_cast<std::size_t>(s < 0 ? s + ringSize : s);
    };
    if (framesPerColumn <= kBlock) {
        float* buf = readBuffer.data();
        for (std::int32_t c = columnRange.start; c < columnRange.start + count; ++c) {
            // Both borders are rounded from the column number, not from a running sum, so
            // neighbours meet without gaps: at 2.5 frames per column, columns 1 and 2 cover 3 to 5
            // and 5 to 8.
            const std::int32_t first = static_cast<std::int32_t>(std::llround(c * framesPerColumn));
            const std::int32_t end = static_cast<std::int32_t>(std::llround((c + 1) * framesPerColumn));
            if (first >= frameCount)
                break;
            // Below one frame per column both borders can round to the same frame; the column then
            // shows that one frame. The upper limit keeps the read inside readBuffer.
            const int n = std::clamp(end - first, 1, kBlock);
            qdk::zero_32f(buf, n);
            readValues(buf, first, n);
            float mn = 0.0f, mx = 0.0f, sq = 0.0f;
            qdk::minMax_32f(buf, n, &mn, &mx);
            qdk::dotProd_32f(buf, buf, n, &sq);
            SummaryColumn& col = columns[slotOf(c)];
            col.maximum = mx;
            col.minimum = mn;
            col.rms = std::sqrt(sq / static_cast<float>(n));
            col.firstFrame = first;
            col.endFrame = first + n;
            col.levelDb = levelDb(mx, mn);
        }
        return;
    }
    // While a build runs only the finished level-0 entries exist.
    const bool partial = isBuilding();
    // Takes the coarsest level whose entries are still smaller than a column, which keeps the
    // number of entries per column low. During a build it stays at level 0.
    int k = 0;
    while (!partial && k + 1 < kLevels && entrySize(k + 1) < framesPerColumn)
        ++k;
    const Level& l = levels[k];
    const std::int64_t size = entrySize(k);
    const std::int64_t available = partial ? builtEntries.load(std::memory_order_acquire) : l.size();
    for (std::int32_t c = columnRange.start; c < columnRange.start + count; ++c) {
        const std::int64_t first = std::llround(c * framesPerColumn);
        const std::int64_t end = std::llround((c + 1) * framesPerColumn);
        // The start is rounded down and the end up, so an entry across a column border counts for
        // both columns and no peak is lost. If entries held 100 frames, a column from 250 to 500
        // would use entries 2 to 4.
        const std::int64_t e0 = first / size;
        const std::int64_t e1 = std::min<std::int64_t>((end + size - 1) / size, available);
        if (e0 >= e1 || e0 < 0)
            break;
        float mx = l.maximum[static_cast<std::size_t>(e0)], mn = l.minimum[static_cast<std::size_t>(e0)];
        float rms = l.rms[static_cast<std::size_t>(e0)];
        for (std::int64_t e = e0 + 1; e < e1; ++e) {
            mx = std::max(mx, l.maximum[static_cast<std::size_t>(e)]);
            mn = std::min(mn, l.minimum[static_cast<std::size_t>(e)]);
            // The column takes the largest rms of its entries, not one calculated over all its
            // frames as in the branch above.
            rms = std::max(rms, l.rms[static_cast<std::size_t>(e)]);
        }
        SummaryColumn& col = columns[slotOf(c)];
        col.maximum = mx;
        col.minimum = mn;
        col.rms = rms;
        col.firstFrame = static_cast<std::int32_t>(first);
        col.endFrame = static_cast<std::int32_t>(end);
        col.levelDb = levelDb(mx, mn);
    }
}

void WaveViewData::rawSamples(const FrameRange& range, std::vector<float>& samples)
{
    samples.resize(static_cast<std::size_t>(std::max(range.length(), 0)));
    if (!samples.empty())
        readValues(samples.data(), range.start, range.length());
}

// Reads and checks the whole file into local variables first. A false return therefore leaves the
// current summary, and a build that may be running, as they were.
bool WaveViewData::loadCache(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    const char* p = data.constData();
    std::int64_t left = data.size();
    // Copies the next n bytes and moves on, or refuses without moving when fewer are left.
    auto take = [&](void* dst, std::size_t n) {
        if (left < static_cast<std::int64_t>(n))
            return false;
        std::memcpy(dst, p, n);
        p += n;
        left -= static_cast<std::int64_t>(n);
        return true;
    };
    std::int32_t magic = 0, frames = 0;
    std::uint32_t version = 0;
    float filePeak = 0.0f;
    if (!take(&magic, 4) || !take(&version, 4) || !take(&frames, 4) || !take(&filePeak, 4))
        return false;
    if (magic != kMagic || version != kVersion || frames < 0 || !std::isfinite(filePeak)) {
        logPrintf(LogWarning, "Wave summary cache %s is not usable (magic %i, version %u)",
                  qUtf8Printable(path), magic, version);
        return false;
    }
    // A stale summary of another length is as bad as a broken one: the caller rebuilds it.
    if (dataSource && dataSource->frameCount() != frames) {
        logPrintf(LogWarning, "Wave summary cache %s holds %i frames, the sound %i", qUtf8Printable(path), frames,
                  dataSource->frameCount());
        return false;
    }
    Level loaded[kLevels];
    for (int k = 0; k < kLevels; ++k) {
        std::uint32_t n = 0;
        if (!take(&n, 4))
            return false;
        // The count must follow from the frame number, and 16 is the size of an entry in bytes
        // (four floats). Both are checked before the arrays are sized by a number from the file.
        const std::int64_t expected = frames / entrySize(k);
        if (static_cast<std::int64_t>(n) != expected || !cacheCountFits(n, 16, left)) {
            logPrintf(LogWarning, "Wave summary cache %s: level %i holds %u entries, expected %lli", qUtf8Printable(path),
                      k, n, static_cast<long long>(expected));
            return false;
        }
        loaded[k].resize(n);
        if (n > 0) {
            for (FloatVector* v : {&loaded[k].maximum, &loaded[k].minimum, &loaded[k].rms, &loaded[k].sumSquares})
                take(v->data(), n * sizeof(float));
        }
    }
    // Bytes left over mean that the file does not have the expected layout, even though all the
    // counts matched.
    if (left != 0) {
        logPrintf(LogWarning, "Wave summary cache %s has %lli bytes too many", qUtf8Printable(path),
                  static_cast<long long>(left));
        return false;
    }
    // From here on nothing can fail. The worker must stop before the level it writes to is swapped
    // away.
    stopBuild();
    frameCount = frames;
    peak = filePeak;
    for (int k = 0; k < kLevels; ++k)
        std::swap(levels[k], loaded[k]);
    for (Accumulator& a : accumulators)
        a.reset();
    return true;
}

void WaveViewData::saveCache(const QString& path)
{
    using namespace waveViewDataDetail;
    // Level 0 is still incomplete during a build, and the peak and higher levels do not exist yet.
    if (isBuilding())
        return; // written when the build completes
    QByteArray out;
    // The order and widths of these fields, and of the four arrays per level below, must match
    // what loadCache takes; a change needs a new kVersion so that older files are refused.
    appendValue<std::int32_t>(out, kMagic);
    appendValue<std::uint32_t>(out, kVersion);
    appendValue<std::int32_t>(out, frameCount);
    appendValue<float>(out, peak);
    for (const Level& l : levels) {
        const std::uint32_t n = static_cast<std::uint32_t>(l.size());
        appendValue(out, n);
        if (n > 0)
            for (const FloatVector* v : {&l.maximum, &l.minimum, &l.rms, &l.sumSquares})
                appendRaw(out, v->data(), n * sizeof(float));
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing cache file intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        logPrintf(LogWarning, "Cannot write wave summary cache %s", qUtf8Printable(path));
        return;
    }
    if (file.write(out) != out.size() || !file.commit())
        logPrintf(LogWarning, "Writing wave summary cache %s failed", qUtf8Printable(path));
}
