/*
 * Checks three helpers: a ring holding the newest recorded frames, a read-ahead window for
 * playback, and a line fit over position samples. Both caches sit in front of a source that counts
 * its reads, so a test can tell from the counter whether a request was served from memory. In the
 * ring tests the cached values also differ from the source's, so the data shows its origin too.
 * The ring answers only one-value reads of the main channel lying wholly inside its range, while
 * other requests go to the source whole.
 */
#include "engine/control/viewmodel/ReadCaches.h"

#include "fakes/MemorySource.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// Frame i of channel c gets i + 0.5c, so a single sample names both its frame and its channel:
// frame 3 of channel 1 holds 3.5.
std::vector<float> ramp(int frames, int channels)
{
    std::vector<float> s(static_cast<std::size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[static_cast<std::size_t>(i * channels + c)] = static_cast<float>(i) + 0.5f * c;
    return s;
}

// Rate 1 gives a ring of 10 frames. Values appended are frame numbers, so a read tells where it
// came from: the source holds frame + 1000 instead.
struct AppendCase
{
    const char* name;
    int before;   // frames appended first
    int count;    // then this many
    int writePos; // expected write position
    bool wrapped;
    FrameRange range;
};

// The write position is the total modulo 10: 6 + 7 = 13 frames leave it at slot 3 with frames 3 to
// 12 held. Landing exactly on the end counts as wrapped, with position 0. An append longer than
// the ring starts again at slot 0, so the last row expects 0 and not 27 mod 10 = 7.
const AppendCase kAppendCases[] = {
    {"fits", 0, 4, 4, false, {0, 4}},
    {"wraps from slot 6", 6, 7, 3, true, {3, 13}},
    {"exactly fills", 3, 7, 0, true, {0, 10}},
    {"more than the ring keeps the newest", 2, 25, 0, true, {17, 27}},
};

TEST(RecordingDestCache, AppendWrapsAndReadsComeFromMemory)
{
    for (const AppendCase& c : kAppendCases) {
        SCOPED_TRACE(c.name);
        std::vector<float> src(100);
        std::iota(src.begin(), src.end(), 1000.0f);
        MemorySource source(src, 1, 1);
        RecordingDestCache cache(&source);
        ASSERT_EQ(cache.capacity(), 10);
        std::vector<float> values(static_cast<std::size_t>(c.before + c.count));
        std::iota(values.begin(), values.end(), 0.0f);
        // Rows with nothing before skip this call, so the append under test is also the first one
        // the cache sees.
        if (c.before > 0)
            cache.append(values.data(), c.before, -1);
        cache.append(values.data() + c.before, c.count, -1);
        EXPECT_EQ(cache.writePosition(), c.writePos);
        EXPECT_EQ(cache.wrapped(), c.wrapped);
        EXPECT_EQ(cache.cachedRange(), c.range);
        // While frames are cached, the count follows the recording and not the 100 frames of the
        // source.
        EXPECT_EQ(cache.frameCount(), c.range.end);
        // Every sub-range of the cached range reads from memory, across the ring's end too.
        for (int a = c.range.start; a < c.range.end; ++a)
            for (int n = 1; a + n <= c.range.end; ++n) {
                std::vector<float> out(static_cast<std::size_t>(n), -1.0f);
                const int readsBefore = source.reads;
                cache.readFrames(out.data(), a, n, true, false);
                ASSERT_EQ(source.reads, readsBefore);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(out[static_cast<std::size_t>(i)], static_cast<float>(a + i)) << a << "+" << i;
            }
    }
}

TEST(RecordingDestCache, OlderFramesOtherChannelsAndTheEggChannelGoToTheSource)
{
    MemorySource source(ramp(100, 2), 2, 1);
    RecordingDestCache cache(&source);
    std::vector<float> values(30, 7.0f);
    cache.append(values.data(), 30, 30); // holds [20, 30)
    struct ReadCase { const char* name; int start, count; bool oneValue, other; } cases[] = {
        {"older than the cache", 15, 3, true, false},
        {"straddling the cache start", 18, 5, true, false},
        {"EGG channel", 22, 3, true, true},
        {"all channels", 22, 3, false, false},
    };
    for (const ReadCase& r : cases) {
        SCOPED_TRACE(r.name);
        // The room is for two values per frame because the all-channels row returns interleaved
        // pairs; the other rows fill only the first half.
        std::vector<float> out(static_cast<std::size_t>(r.count) * 2, -1.0f);
        const int before = source.reads;
        cache.readFrames(out.data(), r.start, r.count, r.oneValue, r.other);
        // One read per request also holds for the straddling row: frames 18 to 22 come from the
        // source in one piece, not split at frame 20.
        EXPECT_EQ(source.reads, before + 1);
        EXPECT_EQ(source.lastOther, r.other);
        EXPECT_EQ(source.lastOneValue, r.oneValue);
        // The ring holds only 7s, and the source has no 7 at frame 15 or later, so a 7 here would
        // have come from the ring.
        EXPECT_NE(out[0], 7.0f);
    }
    cache.discardUnlessEndsAt(30);
    EXPECT_EQ(cache.cachedRange(), FrameRange(20, 30));
    // An end that differs by one frame drops the whole range; nothing is trimmed to fit.
    cache.discardUnlessEndsAt(29);
    EXPECT_TRUE(cache.cachedRange().isEmpty());
    EXPECT_EQ(cache.frameCount(), 100); // the source's
}

// Every open file has a recording cache: its ring exists only from a recording's first block
// until the next reset, and a recording after a reset caches again.
TEST(RecordingDestCache, TakesItsRingOnlyWhileRecording)
{
    std::vector<float> src(100);
    std::iota(src.begin(), src.end(), 1000.0f);
    MemorySource source(src, 1, 1);
    RecordingDestCache cache(&source);
    EXPECT_EQ(cache.bufferData(), nullptr);
    std::vector<float> out(3, -1.0f);
    cache.readFrames(out.data(), 4, 3, true, false);
    EXPECT_EQ(out[0], 1004.0f);
    const std::vector<float> values{1.0f, 2.0f, 3.0f, 4.0f};
    // The second round appends after a reset and expects the same values at frames 1 to 3, so
    // numbering starts again at 0.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        cache.append(values.data(), 4, -1);
        ASSERT_NE(cache.bufferData(), nullptr);
        const int reads = source.reads;
        cache.readFrames(out.data(), 1, 3, true, false);
        EXPECT_EQ(source.reads, reads);
        EXPECT_EQ(out, std::vector<float>({2.0f, 3.0f, 4.0f}));
        cache.reset();
        EXPECT_EQ(cache.bufferData(), nullptr);
        EXPECT_TRUE(cache.cachedRange().isEmpty());
        // The capacity is still reported once the ring's memory is gone.
        EXPECT_EQ(cache.capacity(), 10);
    }
}

TEST(PlaybackReadCache, ReadsAheadAndFallsBackToTheSource)
{
    MemorySource source(ramp(100, 1), 1, 1); // window of 10 frames
    PlaybackReadCache cache(&source);
    ASSERT_EQ(cache.windowSize(), 10);
    std::vector<float> out(20);
    // Asking for 3 frames at 5 loads a full window of 10, giving the range 5 to 15.
    cache.readFrames(out.data(), 5, 3, true, false);
    EXPECT_EQ(cache.cachedRange(), FrameRange(5, 15));
    EXPECT_EQ(out[0], 5.0f);
    const int reads = source.reads;
    // Frames 8 to 14 end exactly on the window's end, the longest read from 8 that needs no source
    // access.
    cache.readFrames(out.data(), 8, 7, true, false); // inside the window
    EXPECT_EQ(source.reads, reads);
    EXPECT_EQ(out[6], 14.0f);
    cache.readFrames(out.data(), 0, 11, true, false); // larger than the window: direct
    EXPECT_EQ(source.reads, reads + 1);
    EXPECT_EQ(cache.cachedRange(), FrameRange(5, 15));
    // Near the end the window is shorter; a request past the end reads directly.
    cache.readFrames(out.data(), 95, 5, true, false);
    EXPECT_EQ(cache.cachedRange(), FrameRange(95, 100));
    EXPECT_EQ(out[4], 99.0f);
    cache.readFrames(out.data(), 97, 6, true, false);
    EXPECT_EQ(out[2], 99.0f);
    // The previous read left 98 in this element, so the zero was written by this read for frame
    // 100, one past the end.
    EXPECT_EQ(out[3], 0.0f);
}

TEST(PlaybackPositionEstimator, FitsALineFromTheThirdSample)
{
    PlaybackPositionEstimator e;
    e.add(0.0, 10.0);
    e.add(1.0, 12.0);
    // Two samples already define a line, yet both results stay 0 until the third arrives.
    EXPECT_EQ(e.slope, 0.0);
    EXPECT_EQ(e.intercept, 0.0);
    e.add(2.0, 14.0);
    EXPECT_NEAR(e.slope, 2.0, 1e-12);
    EXPECT_NEAR(e.intercept, 10.0, 1e-12);
    PlaybackPositionEstimator same;
    // Five samples at the same x have no spread to divide by, so the fit must keep its zeros and
    // not turn into NaN or infinity.
    for (int i = 0; i < 5; ++i)
        same.add(3.0, i);
    EXPECT_EQ(same.slope, 0.0);
    EXPECT_EQ(same.intercept, 0.0);
}

} // namespace
