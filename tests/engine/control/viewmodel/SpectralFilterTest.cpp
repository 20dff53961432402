/*
 * Checks a block filter that works through a frequency mask, and a cache that serves filtered
 * reads of a source through it. The filter tests build a mask first and then push a buffer through
 * half-overlapping blocks, measuring the output by amplitude or against the input. The cache tests
 * set a filter, read ranges in various orders and compare with the source's samples. Counters of
 * computed blocks and source reads show when a repeated read came from memory.
 */
#include "engine/signal/dsp/SpectralFilter.h"
#include "engine/control/viewmodel/StreamFilterCache.h"

#include "fakes/MemorySource.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The sum is kept in double so that thousands of small squares do not lose precision; n must be
// greater than 0.
double rms(const float* x, int n)
{
    double s = 0;
    for (int i = 0; i < n; ++i)
        s += double(x[i]) * x[i];
    return std::sqrt(s / n);
}

// The square-root Hann window of the filter is the symmetric one, so the two overlapping
// windows sum to 1 only within about 1e-3: that is the filter's own transparency.
constexpr float kPassTolerance = 2e-3f;

TEST(SpectralFilter, AllPassReproducesTheInput)
{
    const int rate = 48000, n = 4096, h = n / 2;
    SpectralFilter f(rate, n);
    // With no bands and both flags off the mask passes everything, so what remains is the effect
    // of windowing and overlap.
    f.buildMask({}, false, false);
    const std::vector<float> in = sineWave(20 * h, 1234.5, rate, 0.8f);
    std::vector<float> out(in.size() + n, 0.0f);
    const int left = f.filterBuffer(in.data(), out.data(), static_cast<int>(in.size()), true);
    // Blocks of n frames advance by h, and the return value is the input not yet consumed. From 20
    // half blocks, 19 steps are taken; the last half block cannot fill a block and is left over.
    EXPECT_EQ(left, h);
    // Every sample covered by two blocks comes back.
    for (int i = h; i < static_cast<int>(in.size()) - h; ++i)
        ASSERT_NEAR(out[static_cast<std::size_t>(i)], in[static_cast<std::size_t>(i)], kPassTolerance) << i;
}

TEST(SpectralFilter, BandStopRemovesATestSine)
{
    const int rate = 48000, n = 4096, h = n / 2;
    SpectralFilter f(rate, n);
    const std::vector<float> tone = sineWave(40 * h, 1000.0, rate, 0.5f);
    const std::vector<float> other = sineWave(40 * h, 3000.0, rate, 0.5f);
    std::vector<float> in(tone.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = tone[i] + other[i];
    // The band covers only the first tone, with gain 0; the tone at 3000 Hz lies far outside it.
    f.buildMask({{900.0, 1100.0, 0.0f}}, false, false);
    std::vector<float> out(in.size() + n, 0.0f);
    f.filterBuffer(in.data(), out.data(), static_cast<int>(in.size()), true);
    // Take the output apart against both tones over a stretch far from the edges.
    const int a = 4 * h, len = 30 * h;
    // The stretch of 61440 frames is 1.28 s, which holds 1280 whole cycles of one tone and 3840 of
    // the other. Over whole cycles the two do not leak into each other's sums.
    double c1 = 0, s1 = 0, c3 = 0, s3 = 0;
    for (int i = a; i < a + len; ++i) {
        const double t = 2.0 * M_PI * i / rate;
        c1 += out[static_cast<std::size_t>(i)] * std::cos(1000.0 * t);
        s1 += out[static_cast<std::size_t>(i)] * std::sin(1000.0 * t);
        c3 += out[static_cast<std::size_t>(i)] * std::cos(3000.0 * t);
        s3 += out[static_cast<std::size_t>(i)] * std::sin(3000.0 * t);
    }
    // Combining the cosine and sine sums makes the amplitude independent of phase, so a delay in
    // the filter would not show up as a loss.
    const double amp1 = 2.0 * std::hypot(c1, s1) / len;
    const double amp3 = 2.0 * std::hypot(c3, s3) / len;
    // A level of -40 dB relative to 0.5 means an amplitude below 0.005.
    EXPECT_LT(20.0 * std::log10(amp1 / 0.5), -40.0);
    EXPECT_NEAR(amp3, 0.5, 0.01);
}

TEST(SpectralFilter, MaskCases)
{
    const int rate = 2048, n = 4096; // 2 bins per Hz
    SpectralFilter f(rate, n);
    // The bin is twice the frequency in Hz, so bin 300 is 150 Hz, the centre of the band from 100
    // to 200. Bin 400 is its upper edge, which counts as inside, and 401 is the first bin beyond
    // it. Bin 2046 is 1023 Hz, just under the Nyquist frequency of 1024 Hz.
    struct Case
    {
        const char* name;
        std::vector<SpectralFilterBand> bands;
        bool inclusive, curve;
        int bin;
        float gain;
    } cases[] = {
        {"no active band passes", {}, true, false, 300, 1.0f},
        {"inclusive passes the band", {{100, 200, 1.0f}}, true, false, 300, 1.0f},
        {"inclusive removes outside", {{100, 200, 1.0f}}, true, false, 500, 0.0f},
        {"inclusive band edge included", {{100, 200, 1.0f}}, true, false, 400, 1.0f},
        {"inclusive curve centre", {{100, 200, 1.0f}}, true, true, 300, 1.0f},
        {"inclusive curve edge", {{100, 200, 1.0f}}, true, true, 200, 0.0f},
        {"exclusive removes", {{100, 200, 0.0f}}, false, false, 250, 0.0f},
        {"exclusive keeps outside", {{100, 200, 0.0f}}, false, false, 401, 1.0f},
        {"exclusive joined bands", {{100, 200, 0.0f}, {200, 300, 0.0f}}, false, false, 400, 0.0f},
        {"above Nyquist clamps", {{900, 5000, 0.0f}}, false, false, 2046, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.buildMask(c.bands, c.inclusive, c.curve);
        ASSERT_EQ(f.mask.size(), static_cast<std::size_t>(n));
        EXPECT_NEAR(f.mask[static_cast<std::size_t>(2 * c.bin)], c.gain, 1e-3f);
        // Each bin takes two neighbouring mask entries, which must be equal so that the filter
        // scales a bin without turning its phase.
        EXPECT_EQ(f.mask[static_cast<std::size_t>(2 * c.bin)], f.mask[static_cast<std::size_t>(2 * c.bin + 1)]);
    }
    // One frame short of a block, nothing can be filtered and the whole input is reported as left
    // over.
    std::vector<float> out(n, 0.0f), in(n - 1, 0.0f);
    EXPECT_EQ(f.filterBuffer(in.data(), out.data(), n - 1, true), n - 1);
}

TEST(StreamFilterCache, FrameCountInWholeSteps)
{
    MemorySource src(std::vector<float>(10000, 0.0f), 1, 48000);
    SpectralFilter f(48000, 4096);
    StreamFilterCache cache(&src, &f, 16384, false);
    // Only 3 blocks fit in 10000 frames when they start 2048 apart (0, 2048 and 4096), and each
    // yields 2048 finished frames: 3 x 2048 = 6144. Without rounding the source's own length is
    // reported.
    EXPECT_EQ(cache.frameCount(), 6144);
    cache.setRounding(false);
    EXPECT_EQ(cache.frameCount(), 10000);
}

TEST(StreamFilterCache, AllPassReadsMatchTheSourceInAnyPiecesAndRepeatsComputeOnce)
{
    const int rate = 48000;
    MemorySource src(sineWave(200000, 440.0, rate, 0.7f), 1, rate);
    SpectralFilter f(rate, 4096);
    StreamFilterCache cache(&src, &f, 16384, false); // small: reads cross chunks
    cache.setFilter({}, false, false, FrameRange());
    std::vector<float> out(50000);
    // The pieces continue the previous read, exceed the cache's 16384 frames, step back to just
    // before an earlier read, and finally ask for a single frame.
    const int pieces[][2] = {{3000, 500}, {3500, 20000}, {60000, 40000}, {59000, 1000}, {150000, 1}};
    for (const auto& p : pieces) {
        SCOPED_TRACE(p[0]);
        cache.readFrames(out.data(), p[0], p[1], true, false);
        for (int i = 0; i < p[1]; ++i)
            ASSERT_NEAR(out[static_cast<std::size_t>(i)], src.samples[static_cast<std::size_t>(p[0] + i)], kPassTolerance)
                << i;
    }
    // This read fills the cache; the counters are taken after it, so the same range and a part of
    // it must add neither blocks nor source reads.
    cache.readFrames(out.data(), 150000, 3000, true, false);
    const std::int64_t blocks = cache.blocksComputed();
    const int reads = src.reads;
    cache.readFrames(out.data(), 150000, 3000, true, false);
    cache.readFrames(out.data(), 150500, 1000, true, false);
    EXPECT_EQ(cache.blocksComputed(), blocks);
    EXPECT_EQ(src.reads, reads);
}

TEST(StreamFilterCache, NegativeStartReadsZeros)
{
    MemorySource src(std::vector<float>(50000, 0.25f), 1, 48000);
    SpectralFilter f(48000, 4096);
    StreamFilterCache cache(&src, &f, 48000, false);
    cache.setFilter({}, false, false, FrameRange());
    // The fill of -1 shows that the 100 frames before the start are really written as zeros and
    // not skipped.
    std::vector<float> out(300, -1.0f);
    cache.readFrames(out.data(), -100, 300, true, false);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(out[static_cast<std::size_t>(i)], 0.0f);
}

TEST(StreamFilterCache, FilterRangeWithFadesAtItsEdges)
{
    const int rate = 48000;
    MemorySource src(std::vector<float>(100000, 0.5f), 1, rate);
    SpectralFilter f(rate, 4096);
    StreamFilterCache cache(&src, &f, 60000, false);
    // The filter itself passes everything, so inside the range only the fades can move the level
    // away from 0.5.
    cache.setFilter({}, false, false, FrameRange(40000, 60000));
    cache.setFadeLength(100);
    std::vector<float> out(100000);
    // The comparison is exact because these frames must bypass the filter, which would reproduce
    // them only within its tolerance.
    cache.readFrames(out.data(), 0, 30000, true, false); // outside: unchanged
    for (int i = 0; i < 30000; ++i)
        ASSERT_EQ(out[static_cast<std::size_t>(i)], 0.5f);
    cache.readFrames(out.data(), 39000, 2000, true, false); // across the start
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_NEAR(out[1000 - 100], 0.5f, 1e-6f);  // fade starts
    EXPECT_NEAR(out[1000 - 1], 0.0f, 0.01f);    // down to 0 at the edge
    EXPECT_NEAR(out[1000], 0.0f, 0.01f);        // and up again
    // The output starts at frame 39000, so index 1000 is the range's first frame and this one is
    // 50 frames into a fade of 100.
    EXPECT_LT(out[1000 + 50], 0.45f);
    EXPECT_NEAR(out[1000 + 100], 0.5f, kPassTolerance);
    EXPECT_NEAR(out[1999], 0.5f, kPassTolerance);
}

TEST(StreamFilterCache, StereoModeFiltersBothChannelsAndKeepsItsOwnCache)
{
    const int rate = 48000, frames = 60000;
    const std::vector<float> l = sineWave(frames, 300.0, rate, 0.5f), r = sineWave(frames, 5000.0, rate, 0.5f);
    std::vector<float> s(2 * frames);
    for (int i = 0; i < frames; ++i) {
        s[2 * i] = l[static_cast<std::size_t>(i)];
        s[2 * i + 1] = r[static_cast<std::size_t>(i)];
    }
    MemorySource src(s, 2, rate);
    SpectralFilter f(rate, 4096);
    StreamFilterCache cache(&src, &f, 30000, true);
    // The empty range sets no limit here: the frames read below are filtered although none were
    // named.
    cache.setFilter({{4000.0, 6000.0, 0.0f}}, false, false, FrameRange());
    EXPECT_EQ(cache.channelCount(), 2);
    std::vector<float> out(2 * 10000);
    cache.readFrames(out.data(), 20000, 10000, false, false);
    std::vector<float> left(10000), right(10000);
    for (int i = 0; i < 10000; ++i) {
        left[static_cast<std::size_t>(i)] = out[static_cast<std::size_t>(2 * i)];
        right[static_cast<std::size_t>(i)] = out[static_cast<std::size_t>(2 * i + 1)];
    }
    // A sine of amplitude 0.5 has an RMS of about 0.354. The 10000 frames hold 62.5 cycles of 300
    // Hz, and whole half cycles give that value without an edge error.
    EXPECT_NEAR(rms(left.data(), 10000), 0.5 / std::sqrt(2.0), 0.01);
    EXPECT_LT(rms(right.data(), 10000), 0.005);
    // One value per frame uses the merged mode; the stereo cache stays valid.
    std::vector<float> mono(10000);
    cache.readFrames(mono.data(), 20000, 10000, true, false);
    EXPECT_NEAR(mono[5000], l[25000], kPassTolerance);
    // The count is taken after the one-value read, so the stereo read that follows would raise it
    // if that read had displaced the stereo data.
    const std::int64_t blocks = cache.blocksComputed();
    cache.readFrames(out.data(), 20000, 10000, false, false);
    EXPECT_EQ(cache.blocksComputed(), blocks);
}

} // namespace
