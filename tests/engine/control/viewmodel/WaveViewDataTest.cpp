/*
 * Checks the multi-level summary of a sound, which holds maximum, minimum, sum of squares and rms
 * per block of 256 frames, with four entries joined into one at each higher level. The usual path
 * is to fill a memory source with seeded noise, generate the summary, change sound and summary
 * together, and compare the result with a summary generated afresh. Further tests cover the
 * columns drawn from the levels, the cache file and direct peak queries. The background tests hold
 * the builder at a gate in the source and run Qt's event loop until the expected state arrives.
 */
#include "engine/control/viewmodel/WaveViewData.h"

#include "fakes/MemorySource.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <random>

namespace {

// The same seed gives the same values on each run, so a failure can be repeated. The values stay
// within 0.9 of zero, which lets callers start a search for extremes at -1 and 1.
std::vector<float> noise(int frames, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.9f, 0.9f);
    std::vector<float> s(static_cast<std::size_t>(frames));
    for (float& x : s)
        x = d(rng);
    return s;
}

// Extremes must match exactly, since they are copies of samples. Sums and rms get a tolerance,
// because floating-point results depend on the order of adding. A failed ASSERT leaves only this
// helper; the calling test goes on.
void expectSameSummary(const WaveViewData& a, const WaveViewData& b)
{
    ASSERT_EQ(a.frameCount, b.frameCount);
    EXPECT_FLOAT_EQ(a.peak, b.peak);
    for (int k = 0; k < WaveViewData::kLevels; ++k) {
        SCOPED_TRACE(k);
        const auto& la = a.levels[k];
        const auto& lb = b.levels[k];
        // Equal sizes are asserted first, because the loop indexes both levels by the size of one.
        ASSERT_EQ(la.size(), lb.size());
        for (int i = 0; i < la.size(); ++i) {
            const auto u = static_cast<std::size_t>(i);
            ASSERT_EQ(la.maximum[u], lb.maximum[u]) << i;
            ASSERT_EQ(la.minimum[u], lb.minimum[u]) << i;
            // The tolerance is relative for large sums and absolute near zero: a sum of 69 may
            // differ by 0.007, a sum of 0 by 0.0001.
            ASSERT_NEAR(la.sumSquares[u], lb.sumSquares[u], 1e-4f * (1.0f + lb.sumSquares[u])) << i;
            ASSERT_NEAR(la.rms[u], lb.rms[u], 1e-5f) << i;
        }
    }
    for (int k = 0; k < WaveViewData::kLevels; ++k) {
        EXPECT_EQ(a.accumulators[k].count, b.accumulators[k].count) << k;
        // With a count of 0 the extremes stand for no frames, so they are not compared.
        if (a.accumulators[k].count > 0) {
            EXPECT_EQ(a.accumulators[k].maximum, b.accumulators[k].maximum) << k;
            EXPECT_EQ(a.accumulators[k].minimum, b.accumulators[k].minimum) << k;
        }
    }
}

// 1000 frames are 3 x 256 + 232: three entries at level 0, and 232 frames left in its accumulator.
// Level 1 needs four entries below it, so it and the levels above stay empty.
TEST(WaveViewData, BuildHasCompleteEntriesOnlyAndTheTailInTheAccumulator)
{
    MemorySource src(noise(1000, 1), 1, 8000);
    WaveViewData w(&src);
    // Starts as true so that the check below proves generate has cleared it.
    bool deferred = true;
    ASSERT_TRUE(w.generate(&deferred, nullptr));
    EXPECT_FALSE(deferred);
    EXPECT_EQ(w.levels[0].size(), 3);
    for (int k = 1; k < 5; ++k)
        EXPECT_EQ(w.levels[k].size(), 0);
    EXPECT_EQ(w.accumulators[0].count, 232);
    EXPECT_TRUE(w.complete);
    // Entry 1 against a direct computation.
    float mx = -1, mn = 1;
    // Summed in double, so that the reference adds next to no rounding error of its own.
    double sq = 0;
    for (int i = 256; i < 512; ++i) {
        mx = std::max(mx, src.samples[i]);
        mn = std::min(mn, src.samples[i]);
        sq += double(src.samples[i]) * src.samples[i];
    }
    EXPECT_EQ(w.levels[0].maximum[1], mx);
    EXPECT_EQ(w.levels[0].minimum[1], mn);
    EXPECT_NEAR(w.levels[0].sumSquares[1], sq, 1e-4 * sq);
    EXPECT_NEAR(w.levels[0].rms[1], std::sqrt(sq / 256), 1e-5);
}

// The summary must not depend on how the values are cut up on arrival. Chunks of 1 to 3000 values
// may fall short of a block or span more than eleven.
TEST(WaveViewData, FeedingInRandomChunksEqualsBuildingAtOnce)
{
    // The 200 frames beyond the last full block stay in the accumulator, which the comparison
    // covers too.
    const int frames = 1024 * 256 + 200;
    MemorySource src(noise(frames, 2), 1, 48000);
    WaveViewData built(&src);
    ASSERT_TRUE(built.generate(nullptr, nullptr));

    WaveViewData fed;
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> chunk(1, 3000);
    for (int pos = 0; pos < frames;) {
        // The last chunk is cut so that feeding ends exactly at the last frame.
        const int n = std::min(chunk(rng), frames - pos);
        fed.feed(src.samples.data() + pos, n, true);
        pos += n;
    }
    // Each level holds a quarter of the entries below it, so an entry of level 4 stands for 256 x
    // 256 = 65536 frames.
    EXPECT_EQ(fed.levels[0].size(), 1024);
    EXPECT_EQ(fed.levels[1].size(), 256);
    EXPECT_EQ(fed.levels[2].size(), 64);
    EXPECT_EQ(fed.levels[3].size(), 16);
    EXPECT_EQ(fed.levels[4].size(), 4);
    expectSameSummary(fed, built);
}

// 300 values fill one block of 256 and leave 44 waiting in the accumulator.
TEST(WaveViewData, FeedingThreeHundredValuesPushesOneEntry)
{
    const std::vector<float> s = noise(300, 4);
    WaveViewData w;
    w.feed(s.data(), 300, true);
    EXPECT_EQ(w.levels[0].size(), 1);
    EXPECT_EQ(w.accumulators[0].count, 44);
    EXPECT_EQ(w.frameCount, 300);
}

// Each edit is applied to the sound and to the summary; the patched summary must equal a full
// rebuild of the edited sound.
struct EditCase
{
    const char* name;
    char op; // c crop, r remove, i insert, p replace, t transform in place
    // Frames of the sound before the edit, with the end excluded, and the number of new frames. An
    // insertion has start equal to end.
    int start, end, inserted;
};

// Aligned cases use multiples of 256 throughout, so whole entries can be kept or moved. Unaligned
// ones shift the block borders: removing 500 to 1000 puts old frame 1012 at 512, the start of
// entry 2.
const EditCase kEditCases[] = {
    {"remove aligned", 'r', 512, 1024, 0},
    {"remove unaligned", 'r', 500, 1000, 0},
    {"crop aligned", 'c', 768, 20480, 0},
    {"crop unaligned", 'c', 700, 20000, 0},
    {"insert aligned", 'i', 2560, 2560, 1024},
    {"insert unaligned", 'i', 2600, 2600, 999},
    {"replace aligned", 'p', 1024, 2048, 512},
    {"replace unaligned", 'p', 1000, 2100, 333},
    {"transform in place", 't', 3000, 9000, 0},
};

TEST(WaveViewData, EditPatchesEqualAFullRebuild)
{
    // The 77 extra frames keep the accumulator in play. Removing 500 of the 25677 frames leaves 98
    // blocks and a tail of 89.
    const int frames = 100 * 256 + 77;
    for (const EditCase& e : kEditCases) {
        SCOPED_TRACE(e.name);
        MemorySource src(noise(frames, 5), 1, 8000);
        WaveViewData w(&src);
        ASSERT_TRUE(w.generate(nullptr, nullptr));
        // A reference, so the edits below change the very sound that the summary reads. The sound
        // is edited before the summary is told, because a patch may have to read the new frames.
        std::vector<float>& s = src.samples;
        const std::vector<float> extra = noise(std::max(e.inserted, 1), 6);
        switch (e.op) {
        case 'r':
            s.erase(s.begin() + e.start, s.begin() + e.end);
            w.removeRange({e.start, e.end}, static_cast<int>(s.size()));
            break;
        case 'c':
            // The kept part is copied into a new vector before the assignment, as the iterators
            // point into the old one.
            s = std::vector<float>(s.begin() + e.start, s.begin() + e.end);
            w.cropTo({e.start, e.end}, static_cast<int>(s.size()));
            break;
        case 'i':
            s.insert(s.begin() + e.start, extra.begin(), extra.begin() + e.inserted);
            // The range covers the new frames as they lie after the insertion, unlike
            // replaceRange, which takes the old range and the new length.
            w.insertAt({e.start, e.start + e.inserted}, static_cast<int>(s.size()));
            break;
        case 'p':
            s.erase(s.begin() + e.start, s.begin() + e.end);
            s.insert(s.begin() + e.start, extra.begin(), extra.begin() + e.inserted);
            w.replaceRange({e.start, e.end}, e.inserted, static_cast<int>(s.size()));
            break;
        case 't':
            // The negative factor turns maxima into minima, 0.8 becoming -0.2, so both must be
            // computed again. The length stays the same, and the range touches entries 11 to 35.
            for (int i = e.start; i < e.end; ++i)
                s[static_cast<std::size_t>(i)] *= -0.25f;
            w.recomputeRange({e.start, e.end});
            break;
        }
        WaveViewData rebuilt(&src);
        ASSERT_TRUE(rebuilt.generate(nullptr, nullptr));
        // The peak is a running maximum and is not lowered by edits; compare the rest.
        w.peak = rebuilt.peak;
        expectSameSummary(w, rebuilt);
    }
}

// Removing frames 512 to 1024 drops exactly entries 2 and 3 of 40. Old entry 4 moves to index 2,
// and the source need not be read.
TEST(WaveViewData, AlignedDeleteOnlyMovesEntries)
{
    MemorySource src(noise(40 * 256, 7), 1, 8000);
    WaveViewData w(&src);
    ASSERT_TRUE(w.generate(nullptr, nullptr));
    const float keep4 = w.levels[0].maximum[4];
    src.samples.erase(src.samples.begin() + 512, src.samples.begin() + 1024);
    // Taken after generate, so that only reads made by the removal count.
    const int readsBefore = src.reads;
    w.removeRange({512, 1024}, static_cast<int>(src.samples.size()));
    EXPECT_EQ(src.reads, readsBefore); // no tail, no entry read again
    EXPECT_EQ(w.levels[0].size(), 38);
    EXPECT_EQ(w.levels[0].maximum[2], keep4);
}

TEST(WaveViewData, ColumnsChooseTheirLevelAndLandOnTheRing)
{
    const int frames = 4 * 65536 * 4;
    // Full-scale spikes every 1000 frames stand out from a background of at most 0.003, so a
    // column that misses its spike shows at once.
    std::vector<float> s(static_cast<std::size_t>(frames), 0.0f);
    for (int i = 0; i < frames; ++i)
        s[static_cast<std::size_t>(i)] = (i % 1000 == 0) ? 1.0f : 0.001f * ((i % 7) - 3);
    MemorySource src(std::move(s), 1, 48000);
    WaveViewData w(&src);
    ASSERT_TRUE(w.generate(nullptr, nullptr));

    // The widths run from less than one block of 256 frames to 1e6 frames, more than 15 entries of
    // the top level.
    struct Case { double framesPerColumn; } cases[] = {{12.0}, {300.0}, {1025.0}, {1e6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.framesPerColumn);
        std::vector<SummaryColumn> ring(8);
        // Column 0 goes to slot 5 of the 8 slots.
        w.summaryColumns(c.framesPerColumn, {0, 1}, 0, ring.data(), 5, 8);
        const SummaryColumn& col = ring[5];
        // Column 0 starts at frame 0, which holds 1.0.
        EXPECT_FLOAT_EQ(col.maximum, 1.0f);
        EXPECT_FLOAT_EQ(col.levelDb, 0.0f);
        EXPECT_EQ(col.firstFrame, 0);
        EXPECT_EQ(ring[4].firstFrame, -1); // untouched slots stay cleared
    }
    // Column 3 of a ring of 4 starting at slot 2 wraps to slot 1.
    std::vector<SummaryColumn> ring(4);
    // The slot is (2 + 3) mod 4 = 1, and column 3 starts at frame 3 x 2000 = 6000.
    w.summaryColumns(2000.0, {0, 4}, 0, ring.data(), 2, 4);
    EXPECT_EQ(ring[1].firstFrame, 6000);
    EXPECT_EQ(ring[2].firstFrame, 0);
}

TEST(WaveViewData, LevelOfASilentColumnIsTheFloor)
{
    EXPECT_EQ(WaveViewData::levelDb(0.0f, 0.0f), -150.0f);
    EXPECT_EQ(WaveViewData::levelDb(0.5f, -1.0f), 0.0f);
    EXPECT_NEAR(WaveViewData::levelDb(0.1f, -0.05f), -20.0f, 1e-4);
    EXPECT_EQ(WaveViewData::levelDb(1e-9f, 0.0f), -150.0f);
}

TEST(WaveViewData, CacheFileRoundTripsAndBadFilesAreRejected)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("x.pf.bin");
    MemorySource src(noise(300000, 8), 1, 48000);
    WaveViewData w(&src);
    ASSERT_TRUE(w.generate(nullptr, nullptr));
    w.saveCache(path);

    WaveViewData loaded(&src);
    ASSERT_TRUE(loaded.loadCache(path));
    EXPECT_EQ(loaded.frameCount, w.frameCount);
    EXPECT_EQ(loaded.peak, w.peak);
    // Exact equality is meant here: a round trip through the file must not alter any value.
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(loaded.levels[k].maximum == w.levels[k].maximum && loaded.levels[k].rms == w.levels[k].rms &&
                    loaded.levels[k].sumSquares == w.levels[k].sumSquares && loaded.levels[k].minimum == w.levels[k].minimum)
            << k;

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();

    // Each case spoils a copy of the good file in one way. The huge count, read as a little-endian
    // integer, is 2147483647, far more entries than the file can hold.
    struct Corruption
    {
        const char* name;
        std::function<void(QByteArray&)> apply;
    } corruptions[] = {
        {"version 0", [](QByteArray& b) { b[4] = 0; }},
        {"wrong magic", [](QByteArray& b) { b[0] = 7; }},
        {"truncated", [](QByteArray& b) { b.chop(10); }},
        {"huge entry count", [](QByteArray& b) { b[16] = char(0xff); b[17] = char(0xff); b[18] = char(0xff); b[19] = 0x7f; }},
        {"trailing bytes", [](QByteArray& b) { b.append("xyz"); }},
        {"other frame count", [](QByteArray& b) { b[8] = char(b[8] + 1); }},
        {"empty", [](QByteArray& b) { b.clear(); }},
    };
    for (const Corruption& c : corruptions) {
        SCOPED_TRACE(c.name);
        QByteArray bad = good;
        c.apply(bad);
        const QString badPath = dir.filePath("bad.pf.bin");
        QFile out(badPath);
        // The cases share one path, so old contents must go; bytes left from a longer file would
        // change what a shorter case tests.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bad);
        out.close();
        WaveViewData target(&src);
        // A value found in neither a new object nor the file, so a load that fails halfway and
        // leaves traces is noticed.
        target.frameCount = 5;
        EXPECT_FALSE(target.loadCache(badPath));
        EXPECT_EQ(target.frameCount, 5); // left as it was
    }
    EXPECT_FALSE(WaveViewData(&src).loadCache(dir.filePath("missing.pf.bin")));
}

// Samples are interleaved: the left value of frame f is at 2f, the right one at 2f + 1. No summary
// is generated before the queries.
TEST(WaveViewData, PeakQueriesReadEveryChannel)
{
    std::vector<float> s(2 * 100000, 0.0f);
    s[2 * 70000] = -0.5f;     // left
    s[2 * 90000 + 1] = 0.75f; // right
    MemorySource src(s, 2, 48000);
    WaveViewData w(&src);
    EXPECT_FLOAT_EQ(w.peakAmplitude({0, 100000}), 0.75f);
    // The range ends before the right peak at frame 90000, so the left peak of -0.5 counts, by its
    // magnitude.
    EXPECT_FLOAT_EQ(w.peakAmplitude({0, 80000}), 0.5f);
    // Negative starting values cannot pass for peaks, so both results must really be written.
    float l = -1, r = -1;
    w.channelPeaks({0, 100000}, l, r);
    EXPECT_FLOAT_EQ(l, 0.5f);
    EXPECT_FLOAT_EQ(r, 0.75f);
}

// A sound whose reads from gateFrame on wait until the test opens the gate, so that a background
// build stands still at a known point.
class GatedSource : public MemorySource
{
public:
    using MemorySource::MemorySource;
    ~GatedSource() override { open(); }

    void readFrames(float* buffer, int start, int count, bool oneValuePerFrame, bool otherChannel) override
    {
        {
            // The lock covers only the wait and is released before the samples are read.
            std::unique_lock<std::mutex> lock(mutex);
            // A read that ends exactly at the gate still passes: with the gate at 65536, the first
            // 65536 frames are read and the next read waits. The default of 0 holds back even the
            // first frames.
            if (start + count > gateFrame)
                opened.wait(lock, [this] { return isOpen; });
        }
        MemorySource::readFrames(buffer, start, count, oneValuePerFrame, otherChannel);
    }
    // The flag changes under the mutex that the waiting reader holds while testing it, so the
    // wake-up cannot be lost. Once open, the gate stays open.
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex);
        isOpen = true;
        opened.notify_all();
    }

    // Set before the build starts, since a reader looks at it from another thread.
    int gateFrame = 0;

private:
    std::mutex mutex;
    std::condition_variable opened;
    bool isOpen = false;
};

// Counts finishing reports apart from the total, so a test can require that the end is announced
// exactly once.
struct GrowthLog : WaveViewData::Client
{
    void waveSummaryGrown(bool finished) override
    {
        ++calls;
        finishes += finished ? 1 : 0;
    }
    int calls = 0;
    int finishes = 0;
};

// Runs the event loop while waiting, so that events queued for the test's thread get delivered. A
// condition that already holds returns at once; one that fails for 20 seconds gives false instead
// of a hang.
bool settle(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

TEST(WaveViewData, BackgroundBuildDrawsWhatExistsAndEndsEqualToABuildAtOnce)
{
    const int frames = 600 * 256 + 77;
    GatedSource src(noise(frames, 11), 1, 48000);
    src.gateFrame = 256 * 256; // the second chunk of blocks waits
    GrowthLog log;
    WaveViewData w(&src);
    w.setClient(&log);
    // Lowered so that the 153677 frames here are enough for a background build.
    w.backgroundMinimumFrames = 1000;
    bool deferred = false;
    ASSERT_TRUE(w.generate(&deferred, nullptr));
    EXPECT_TRUE(deferred);
    EXPECT_TRUE(w.isBuilding());
    // The full length is known at once, while builtFrameCount tells how far the entries reach.
    EXPECT_EQ(w.frameCount, frames);
    ASSERT_TRUE(settle([&] { return w.builtFrameCount() >= src.gateFrame; }));
    EXPECT_EQ(w.builtFrameCount(), src.gateFrame);
    EXPECT_FALSE(w.complete);

    // Columns of 1024 frames: those over finished entries are filled, the rest stay cleared.
    std::vector<SummaryColumn> columns(160);
    w.summaryColumns(1024.0, FrameRange(0, 160), 0, columns.data(), 0, 160);
    for (int c = 0; c < 160; ++c) {
        SCOPED_TRACE(c);
        // The gate stands at 65536 frames, which is 64 columns of 1024.
        if (c < 64) {
            float mx = -1.0f;
            for (int i = c * 1024; i < (c + 1) * 1024; ++i)
                mx = std::max(mx, src.samples[static_cast<std::size_t>(i)]);
            EXPECT_EQ(columns[static_cast<std::size_t>(c)].maximum, mx);
        } else {
            EXPECT_EQ(columns[static_cast<std::size_t>(c)].firstFrame, -1);
        }
    }

    src.open();
    ASSERT_TRUE(settle([&] { return !w.isBuilding(); }));
    EXPECT_TRUE(w.complete);
    EXPECT_EQ(log.finishes, 1);
    // A plain source with the same samples, so the reference build meets no gate.
    MemorySource same(src.samples, 1, 48000);
    WaveViewData atOnce(&same);
    ASSERT_TRUE(atOnce.generate(nullptr, nullptr));
    expectSameSummary(w, atOnce);
}

TEST(WaveViewData, ChangesDuringABackgroundBuildEndEqualToABuildOfTheChangedSound)
{
    const int frames = 700 * 256 + 5;
    struct Case
    {
        const char* name;
        std::function<void(WaveViewData&, GatedSource&)> change;
    };
    const Case cases[] = {
        {"delete", [](WaveViewData& w, GatedSource& src) {
             src.samples.erase(src.samples.begin() + 1000, src.samples.begin() + 3000);
             // Opened before the removal is reported: if that call has to wait for the builder, a
             // closed gate would hold up both.
             src.open();
             w.removeRange(FrameRange(1000, 3000), static_cast<int>(src.samples.size()));
         }},
        {"recorded values", [](WaveViewData& w, GatedSource& src) {
             const std::vector<float> more = noise(900, 13);
             src.open();
             w.feed(more.data(), static_cast<int>(more.size()), true);
             // Checked without running the event loop, so feed itself must have ended the build
             // before it returns.
             EXPECT_FALSE(w.isBuilding());
             // The sound grows only now, when no build is reading it any more. The 5 tail frames
             // and the 900 new ones give three more entries and a tail of 137.
             src.samples.insert(src.samples.end(), more.begin(), more.end());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new source, because an opened gate does not close again. Source and
        // log are declared before the summary, which points to both and so must be destroyed
        // first.
        GatedSource src(noise(frames, 12), 1, 48000);
        src.gateFrame = 256 * 256;
        GrowthLog log;
        WaveViewData w(&src);
        w.setClient(&log);
        w.backgroundMinimumFrames = 1000;
        bool deferred = false;
        ASSERT_TRUE(w.generate(&deferred, nullptr));
        ASSERT_TRUE(deferred);
        ASSERT_TRUE(settle([&] { return w.builtFrameCount() >= src.gateFrame; }));
        c.change(w, src);
        ASSERT_TRUE(settle([&] { return !w.isBuilding(); }));
        EXPECT_TRUE(w.complete);
        MemorySource same(src.samples, 1, 48000);
        WaveViewData atOnce(&same);
        ASSERT_TRUE(atOnce.generate(nullptr, nullptr));
        // Converted to a string so that the text is compared and not the pointers.
        if (c.name == std::string("recorded values")) {
            // Recorded values extend the summary without a rebuild; only the frame count and the
            // complete entries must agree.
            ASSERT_EQ(w.frameCount, atOnce.frameCount);
            ASSERT_EQ(w.levels[0].size(), atOnce.levels[0].size());
            EXPECT_TRUE(w.levels[0].maximum == atOnce.levels[0].maximum);
            EXPECT_TRUE(w.levels[0].minimum == atOnce.levels[0].minimum);
        } else {
            expectSameSummary(w, atOnce);
        }
    }
}

} // namespace
