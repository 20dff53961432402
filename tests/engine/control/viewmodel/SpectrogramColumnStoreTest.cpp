/*
 * Tests a store that passes spectrogram columns from a computing thread to a display through three
 * frames whose roles are exchanged: one being computed, one ready and one displayed. Publishing
 * hands the computed frame over only if the ready slot is free; otherwise the worker keeps adding
 * columns to the same frame. Within a frame, columns live in blocks that grow to the left or right
 * and are trimmed as the visible range moves. The last test runs both sides in real threads and
 * checks that no column is lost, repeated or reordered.
 */
#include "engine/control/viewmodel/SpectrogramColumnStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Only the values that matter to a test are parameters; the rest is small and fixed, so that
// frames stay cheap to fill.
SpectrogramStoreGeometry smallGeometry(int columns, int fixedCount, int peaks)
{
    SpectrogramStoreGeometry g;
    g.columnCount = columns;
    g.pixelRows = 32;
    g.binCount = 64;
    g.sampleRate = 8000.0;
    g.fixedCount = fixedCount;
    g.peakCount = peaks;
    return g;
}

// Writes column c's values as c (and its peaks as c) so that a reader can tell columns apart.
void fillColumns(SpectrogramFrame& f, const FrameRange& r, bool atRight)
{
    // The range has to be added first, since columnData returns null for a column the frame does
    // not hold.
    f.addRange(r, atRight);
    for (int c = r.start; c < r.end; ++c) {
        float* peaks = nullptr;
        float* v = f.columnData(c, &peaks);
        // A fatal assertion returns from this helper only, so the calling test goes on after a
        // failure here.
        ASSERT_NE(v, nullptr) << c;
        for (int i = 0; i < f.rowMap.columnLength(); ++i)
            v[i] = static_cast<float>(c);
        if (peaks)
            for (int i = 0; i < f.rowMap.peakCount; ++i)
                peaks[i] = static_cast<float>(c);
    }
    // Filling the values does not mark the frame by itself. The threaded test sets the same flag
    // before it publishes.
    f.hasData = true;
}

// publish / takeForDisplay / releaseDisplayed as a table. 'C' computes a frame tagged with the
// next number (kept in origin), 'P' publishes, 'T' takes for display, 'R' releases, 'K' releases
// keeping a waiting frame ready, 'S' looks at the shown frame without taking.
struct HandOverStep
{
    char op;
    // From publish, true means the ready slot was full and the frame stays with the worker. From
    // release, true means another frame is waiting to be taken.
    bool result;      // publish / release answer
    int shownTag;     // after T and S: tag of the displayed frame, 0 when it has no data
};

struct HandOverCase
{
    const char* name;
    std::vector<HandOverStep> steps;
};

// In the merging row, frame 1 fills the ready slot, so tags 2 and 3 both go into the one compute
// frame. Release answers false, as nothing has been published since, and after the next publish
// the display sees tag 3, the last one written.
const HandOverCase kHandOverCases[] = {
    {"publish of an empty frame does nothing", {{'P', false, 0}, {'T', false, 0}, {'R', false, 0}}},
    {"one frame goes through", {{'C', false, 0}, {'P', false, 0}, {'T', false, 1}, {'R', false, 0}, {'T', false, 0}}},
    {"a full ready slot makes the worker wait",
     {{'C', false, 0}, {'P', false, 0}, {'C', false, 0}, {'P', true, 0}, {'P', true, 0}, {'T', false, 1},
      {'P', false, 0}, {'R', true, 0}, {'T', false, 2}, {'R', false, 0}}},
    {"display keeps its frame until released",
     {{'C', false, 0}, {'P', false, 0}, {'T', false, 1}, {'C', false, 0}, {'P', false, 0}, {'T', false, 1},
      {'R', true, 0}, {'T', false, 2}}},
    {"waiting columns are merged into one frame",
     {{'C', false, 0}, {'P', false, 0}, {'C', false, 0}, {'P', true, 0}, {'C', false, 0}, {'P', true, 0},
      {'T', false, 1}, {'R', false, 0}, {'P', false, 0}, {'T', false, 3}}},
    // A frame drawn in several passes shows in all of them what its first took.
    {"a frame released keeping the waiting one shows it at the next take only",
     {{'C', false, 0}, {'P', false, 0}, {'T', false, 1}, {'C', false, 0}, {'P', false, 0}, {'K', true, 0},
      {'S', false, 0}, {'C', false, 0}, {'P', true, 0}, {'T', false, 2}, {'S', false, 2}, {'K', false, 0},
      {'P', false, 0}, {'T', false, 3}}},
};

class ColumnStoreHandOver : public ::testing::TestWithParam<HandOverCase>
{
};

TEST_P(ColumnStoreHandOver, FollowsTheRoleTable)
{
    SpectrogramColumnStore store;
    store.setGeometry(smallGeometry(100, 4, 0));
    int tag = 0;
    int column = 0;
    int stepNo = 0;
    for (const HandOverStep& s : GetParam().steps) {
        SCOPED_TRACE(stepNo++);
        switch (s.op) {
        case 'C': {
            SpectrogramFrame& f = store.computeFrame();
            // Each computation adds three columns right after the previous ones, so a frame that
            // had to wait receives a range adjoining its own.
            fillColumns(f, {column, column + 3}, true);
            column += 3;
            // A frame that is filled twice before it is published keeps the later tag, which is
            // how merging becomes visible.
            f.origin = ++tag;
            break;
        }
        case 'P':
            EXPECT_EQ(store.publish(), s.result);
            break;
        case 'R':
            EXPECT_EQ(store.releaseDisplayed(), s.result);
            break;
        case 'K':
            EXPECT_EQ(store.releaseDisplayed(false), s.result);
            break;
        case 'S': {
            SpectrogramFrame& f = store.shownFrame();
            // The tag counts only when the frame has data, because an emptied frame may still
            // carry an old one.
            EXPECT_EQ(f.hasAnyData() ? f.origin : 0, s.shownTag);
            break;
        }
        case 'T': {
            SpectrogramFrame& f = store.takeForDisplay();
            EXPECT_EQ(f.hasAnyData() ? f.origin : 0, s.shownTag);
            break;
        }
        }
        int c, r, d;
        store.roles(c, r, d);
        // After every step the three roles must belong to three different frames; if two were
        // shared, one thread could write what the other is reading.
        EXPECT_TRUE(c != r && r != d && c != d);
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, ColumnStoreHandOver, ::testing::ValuesIn(kHandOverCases),
                         [](const auto& info) {
                             // Test names may contain only letters, digits and underscores, so
                             // other characters are replaced. The cast is needed because isalnum
                             // is undefined for negative char values.
                             std::string s = info.param.name;
                             for (char& ch : s)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return s;
                         });

TEST(SpectrogramColumnStore, ScaleChangeResetsTheComputeFrameOnce)
{
    SpectrogramColumnStore store;
    store.setGeometry(smallGeometry(50, 8, 0));
    SpectrogramFrame& f = store.computeFrame();
    fillColumns(f, {0, 5}, true);
    f.dirty = true;
    // A new scale makes the columns already computed useless, but the frame is cleared only when
    // the worker next asks for it.
    store.setScale(LinLogConverter());
    SpectrogramFrame& g = store.computeFrame();
    EXPECT_EQ(&g, &f);
    EXPECT_EQ(g.blockCount, 0);
    EXPECT_FALSE(g.dirty);
    EXPECT_EQ(g.builtGeneration, store.generationNow());
    // These columns must survive the next call: the frame now carries the current generation, so
    // there is no reason for a second reset.
    fillColumns(g, {0, 2}, true);
    SpectrogramFrame& h = store.computeFrame(); // not reset again
    EXPECT_EQ(h.heldColumns(), 2);
}

TEST(SpectrogramColumnStore, LeftGrowthFillsBlocksFromTheirBackEnds)
{
    SpectrogramColumnStore store;
    store.setGeometry(smallGeometry(400, 4, 0));
    SpectrogramFrame& f = store.computeFrame();
    fillColumns(f, {1000, 1300}, false);
    // A block holds 128 columns, so 300 columns added on the left are cut from the right end: 1300
    // - 128 = 1172, then 1172 - 128 = 1044, and the last block takes the remaining 44.
    ASSERT_EQ(f.blockCount, 3);
    EXPECT_EQ(f.blocks[0].start, 1172);
    EXPECT_EQ(f.blocks[0].end, 1300);
    EXPECT_EQ(f.blocks[1].start, 1044);
    EXPECT_EQ(f.blocks[1].end, 1172);
    EXPECT_EQ(f.blocks[2].start, 1000);
    EXPECT_EQ(f.blocks[2].end, 1044);
    // The spare slots lie in front of the block's first column, which is where the next growth to
    // the left goes.
    EXPECT_EQ(f.blocks[2].spare, 128 - 44);
    // Scrolling left again uses the spare room of the last block before making a new one.
    fillColumns(f, {990, 1000}, false);
    // Ten more columns fit in the 84 spare slots, so the block's start moves to 990 and the block
    // count stays the same.
    EXPECT_EQ(f.blockCount, 3);
    EXPECT_EQ(f.blocks[2].start, 990);
    for (int c = 990; c < 1300; ++c)
        ASSERT_EQ(f.columnData(c)[0], static_cast<float>(c)) << c;
}

TEST(SpectrogramColumnStore, SetRangeKeepsColumnsAndFreesDisjointBlocks)
{
    SpectrogramColumnStore store;
    store.setGeometry(smallGeometry(400, 4, 0));
    SpectrogramFrame& f = store.computeFrame();
    fillColumns(f, {0, 100}, true);
    fillColumns(f, {100, 120}, true); // extends the same block
    EXPECT_EQ(f.blockCount, 1);
    f.setRange({30, 110});
    EXPECT_EQ(f.columnData(29), nullptr);
    EXPECT_EQ(f.columnData(110), nullptr);
    for (int c = 30; c < 110; ++c)
        ASSERT_EQ(f.columnData(c)[3], static_cast<float>(c));
    // No held column lies in the new range, so the block is given back whole and not just trimmed.
    f.setRange({500, 600});
    EXPECT_EQ(f.heldColumns(), 0);
    EXPECT_TRUE(f.blocks[0].isFree());
    // A long right-scrolling run stays bounded: scrolled-out slots are reclaimed.
    SpectrogramFrame& g = f;
    g.clear();
    fillColumns(g, {0, 100}, true);
    // Each pass adds 10 columns on the right and drops 10 on the left. About 5000 columns go
    // through while 100 stay visible, so the spare count would climb into the thousands if dropped
    // slots were not reused.
    for (int s = 10; s <= 4990; s += 10) {
        fillColumns(g, {s + 90, s + 100}, true);
        g.setRange({s, s + 100});
        ASSERT_LE(g.blocks[0].spare, 128) << s;
    }
    for (int c = 4990; c < 5090; ++c)
        ASSERT_EQ(g.columnData(c)[0], static_cast<float>(c));
}

// Peaks go to ring position (column - range start + ringOffset) mod ringLength.
struct RingCase
{
    const char* name;
    int ringLength, ringOffset, rangeStart;
    FrameRange columns;
};

// In the second row, column 104 goes to (104 - 100 + 7) mod 10 = 1. In the third, columns 0 and 1
// land on 8 and 9, and columns 2 to 4 continue at 0 to 2.
const RingCase kRingCases[] = {
    {"fits before the ring end", 10, 0, 0, {2, 6}},
    {"beyond the end goes to the wrapped position", 10, 7, 100, {104, 107}},
    {"crossing the end is split", 10, 8, 0, {0, 5}},
    {"whole ring", 10, 3, 20, {20, 30}},
};

TEST(SpectrogramColumnStore, GatherPeaksPlacesColumnsOnTheRing)
{
    for (const RingCase& rc : kRingCases) {
        SCOPED_TRACE(rc.name);
        SpectrogramColumnStore store;
        store.setGeometry(smallGeometry(rc.ringLength, 4, 2));
        SpectrogramFrame& f = store.computeFrame();
        // The range and ring values are set by hand before filling, because both the peak image
        // and the expected positions below are worked out from them.
        f.range = {rc.rangeStart, rc.rangeStart + rc.ringLength};
        f.ringLength = rc.ringLength;
        f.ringOffset = rc.ringOffset;
        fillColumns(f, rc.columns, true);
        store.gatherPeaks(f);
        ASSERT_EQ(store.peakImage.size(), static_cast<std::size_t>(2 * rc.ringLength));
        // Ring positions without a column must read as 0, so the whole image is compared and not
        // only the filled part.
        std::vector<float> expected(store.peakImage.size(), 0.0f);
        for (int c = rc.columns.start; c < rc.columns.end; ++c) {
            // The second addition and remainder keep the position non-negative, since the C++
            // remainder is negative for a column before the range's start.
            const int pos = ((c - rc.rangeStart + rc.ringOffset) % rc.ringLength + rc.ringLength) % rc.ringLength;
            expected[2 * pos] = expected[2 * pos + 1] = static_cast<float>(c);
        }
        EXPECT_EQ(store.peakImage, expected);
    }
}

// The update thread computes columns chunk by chunk and publishes; a slow painter takes and
// releases. Every column must reach the display exactly once and in order.
TEST(SpectrogramColumnStore, EveryColumnReachesTheSlowDisplayOnceInOrder)
{
    SpectrogramColumnStore store;
    store.setGeometry(smallGeometry(64, 2, 0));
    const int total = 3000;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        int next = 0;
        while (next < total) {
            SpectrogramFrame& f = store.computeFrame();
            // Chunk sizes vary between 1 and 7 with the position (1, 2, 4, 1 and so on) and are
            // cut at the total, so frames end at irregular columns.
            const int n = std::min(1 + next % 7, total - next);
            f.addRange({next, next + n}, true);
            for (int c = next; c < next + n; ++c) {
                float* v = f.columnData(c);
                // The second value is the negated first, so a column mixed from two writes would
                // be noticed.
                v[0] = static_cast<float>(c);
                v[1] = -static_cast<float>(c);
            }
            f.hasData = true;
            next += n;
            store.publish(); // when it waits, the next chunk joins the same frame
        }
        // The last frame may still be waiting for a free slot. Only when publish answers false has
        // everything been handed over, and only then may done be set.
        while (store.publish())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        done = true;
    });
    std::vector<int> seen;
    seen.reserve(total);
    for (;;) {
        // The flag has to be read before the take. If it was already set, an empty take proves
        // that nothing is left; read afterwards, it could hide a frame published in between.
        const bool finished = done.load();
        SpectrogramFrame& f = store.takeForDisplay();
        if (!f.hasAnyData()) {
            if (finished)
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            continue;
        }
        for (int i = 0; i < f.blockCount; ++i) {
            const ColumnBlock& b = f.blocks[static_cast<std::size_t>(i)];
            for (int c = b.start; c < b.end; ++c) {
                // The spare slots in front of the block's first column are skipped, then each
                // column takes height values.
                const float* v = b.values.data() + static_cast<std::size_t>(c - b.start + b.spare) * b.height;
                ASSERT_EQ(v[0], static_cast<float>(c));
                ASSERT_EQ(v[1], -static_cast<float>(c));
                seen.push_back(c);
            }
        }
        // The frame is held while sleeping, so the worker meets a full ready slot and has to merge
        // chunks.
        std::this_thread::sleep_for(std::chrono::microseconds(300)); // a slow painter
        store.releaseDisplayed();
    }
    worker.join();
    // The count together with the order check below proves that each column arrived exactly once.
    ASSERT_EQ(static_cast<int>(seen.size()), total);
    for (int i = 0; i < total; ++i)
        ASSERT_EQ(seen[static_cast<std::size_t>(i)], i);
}

} // namespace
