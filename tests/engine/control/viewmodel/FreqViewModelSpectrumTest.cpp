#include "engine/signal/frames/FreqViewModelSpectrum.h"

#include "engine/signal/analysis/FrequencyAnalyzer.h"
#include "fakes/MemorySource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

TEST(FreqViewModelSpectrum, BuffersRotateWithoutCopies)
{
    FreqViewModelSpectrum m;
    SpectrumResult* const first = &m.buffers[m.backIndex];
    first->pitch = 1.0;
    m.publish();
    m.buffers[m.backIndex].pitch = 2.0;
    m.publish(); // published twice before the GUI looked
    EXPECT_EQ(&m.buffers[m.backIndex], first); // the older result is overwritten next
    SpectrumResult* front = m.acquireFrontBuffer();
    EXPECT_EQ(front->pitch, 2.0);
    EXPECT_EQ(m.acquireFrontBuffer(), front); // no publish: same front buffer
    EXPECT_EQ(m.frontBuffer(), front);
    std::set<int> roles = {m.backIndex, m.spareIndex, m.frontIndex};
    EXPECT_EQ(roles.size(), 3u);
}

// A view draws again only when the front buffer's count moves on: a result that draws like the
// one before it (a steady input) leaves it, any drawn difference moves it.
TEST(FreqViewModelSpectrum, FrontCountMovesOnlyForAResultThatDrawsDifferently)
{
    FreqViewModelSpectrum m;
    auto publishResult = [&m](std::vector<float> levels, double pitch) {
        SpectrumResult& back = m.buffers[m.backIndex];
        back.spectrum = FloatVector(levels.begin(), levels.end());
        back.minimum = *std::min_element(levels.begin(), levels.end());
        back.maximum = *std::max_element(levels.begin(), levels.end());
        back.pitch = pitch;
        back.sampleRange = FrameRange(0, 1024);
        m.publish();
        const std::uint64_t before = m.frontVersion.load();
        m.acquireFrontBuffer();
        return m.frontVersion.load() != before;
    };
    EXPECT_TRUE(publishResult({-90.0f, -40.0f, -60.0f}, 220.0));
    // The rotation hands the writer buffers that held other results: the same values compare
    // equal whatever buffer they lie in.
    for (int round = 0; round < 4; ++round)
        EXPECT_FALSE(publishResult({-90.0f, -40.0f, -60.0f}, 220.0)) << round;
    EXPECT_TRUE(publishResult({-90.0f, -41.0f, -60.0f}, 220.0));  // one level
    EXPECT_TRUE(publishResult({-90.0f, -41.0f, -60.0f}, 221.0));  // the pitch
    EXPECT_TRUE(publishResult({-90.0f, -41.0f, -60.0f, -70.0f}, 221.0));  // the length
    const std::uint64_t before = m.frontVersion.load();
    m.acquireFrontBuffer();  // nothing new
    EXPECT_EQ(m.frontVersion.load(), before);
    m.clear();
    EXPECT_NE(m.frontVersion.load(), before);
}

TEST(FreqViewModelSpectrum, SmoothingKernelCases)
{
    FreqViewModelSpectrum m;
    SpectrumResult& r = m.buffers[0];
    r.spectrum = FloatVector{0.0f, 3.0f, 6.0f, 3.0f, 0.0f};
    SpectrumSmoothingKernel k;
    m.smoothingKernel = &k;
    struct Case { std::vector<float> taps; std::vector<float> display; } cases[] = {
        {{1.0f / 3, 1.0f / 3, 1.0f / 3}, {2.0f, 3.0f, 4.0f, 3.0f, 2.0f}}, // mirrored ends: 3,0,3 and 3,0,3
        {{0.5f, 0.5f}, {0.0f, 3.0f, 6.0f, 3.0f, 0.0f}},                    // fewer than 3 taps
        {std::vector<float>(11, 0.1f), {0.0f, 3.0f, 6.0f, 3.0f, 0.0f}},    // longer than twice the spectrum
    };
    for (const Case& c : cases) {
        k.taps = c.taps;
        m.finishBuffer(r);
        ASSERT_EQ(r.display.size(), c.display.size());
        for (std::size_t i = 0; i < c.display.size(); ++i)
            EXPECT_NEAR(r.display[i], c.display[i], 1e-5f) << c.taps.size() << " " << i;
        EXPECT_EQ(r.maximum, 6.0f);
        EXPECT_EQ(r.maximumIndex, 2);
        EXPECT_EQ(r.minimumIndex, 0);
    }
}

TEST(FreqViewModelSpectrum, HarmonicLevelsAndFormantPathShape)
{
    SpectrumResult r;
    FFTPointsBase g;
    g.setSize(8000.0, 1024);
    r.spectrum = FloatVector(512, -60.0f);
    std::vector<std::pair<float, float>> out;
    EXPECT_FALSE(r.harmonicLevels(g, out, 0.0f));
    EXPECT_TRUE(out.empty());
    r.pitch = 1000.0;
    r.spectrum[128] = -10.0f;
    EXPECT_TRUE(r.harmonicLevels(g, out, -20.0f));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].first, 1000.0f);
    EXPECT_EQ(out[0].second, -10.0f);

    double shape = 0, low = 0;
    EXPECT_DOUBLE_EQ(FreqViewModelSpectrum::formantPathShape(50, shape, &low, 0.2, 0.5), 0.75);
    EXPECT_DOUBLE_EQ(low, 0.2);
    EXPECT_DOUBLE_EQ(FreqViewModelSpectrum::formantPathShape(100, shape, &low, 0.2, 0.5), 0.0);
    EXPECT_DOUBLE_EQ(shape, 1.0);
    EXPECT_DOUBLE_EQ(low, (0.5 - 0.25) * 2 * 0.3 + 0.35);
}

TEST(FreqViewModelSpectrum, AnalysisOfASineReachesTheFrontBuffer)
{
    const int rate = 8000;
    MemorySource src(sineWave(rate, 1000.0, rate, 0.5f), 1, rate);
    FrequencyAnalyzer analyzer;
    analyzer.init(rate, 1024, 1024, 2, 0.0);
    FreqViewModelSpectrum m;
    m.init(&src, &analyzer, nullptr, false, 0.0, 60, nullptr);
    EXPECT_EQ(m.averagingLength, 1024);
    m.analyseAt(4000, rate, false);
    m.publish();
    SpectrumResult* front = m.acquireFrontBuffer();
    ASSERT_EQ(front->spectrum.size(), 512u);
    EXPECT_NEAR(front->maximumIndex, 128, 1); // 1000 Hz at 7.8125 Hz per bin
    EXPECT_FALSE(front->sampleRange.isEmpty());
    // The front buffer maps onto the pane's points.
    SpectrumGeometry g;
    g.rows = 100;
    g.binCount = 512;
    g.sampleRate = rate;
    g.scale.setScaleMode(0, false);
    g.scale.setRange(0.0, 4000.0, false);
    g.scale.setViewExtent(100);
    m.setGeometry(g);
    front->mapSpectrum(m.binMap);
    EXPECT_TRUE(front->mapped);
    EXPECT_EQ(front->mappedSpectrum.size(), static_cast<std::size_t>(m.binMap.columnLength()));
    EXPECT_FALSE(front->mapSecond(m.binMap)); // no second source
}

} // namespace
