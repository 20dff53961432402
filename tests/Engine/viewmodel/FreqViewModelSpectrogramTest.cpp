#include "Engine/viewmodel/FreqViewModelSpectrogram.h"
#include "Engine/viewmodel/FreqViewModelInput.h"

#include "Engine/analysis/SpectrogramColumnRequest.h"
#include "Engine/audio/Analyzer.h"
#include "fakes/MemorySource.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// Counts the columns it is asked for and writes what it saw: the column number and the first
// sample of its window.
class CountingAnalyzer : public Analyzer
{
public:
    void analyze(const float* samples, float* out, SpectrogramColumnRequest& request) override
    {
        ++calls;
        out[0] = static_cast<float>(request.column);
        out[1] = samples[0];
        out[2] = samples[windowLength - 1];
    }
    int calls = 0;
    int windowLength = 0;
};

constexpr int kWidth = 100;
constexpr int kHop = 128;
constexpr int kWindow = 512;

struct Fixture
{
    Fixture() : source(ramp(), 1, 8000)
    {
        SpectrogramStoreGeometry g;
        g.columnCount = kWidth;
        g.pixelRows = 16;
        g.binCount = 64;
        g.sampleRate = 8000;
        g.fixedCount = 4;
        model.columnStore().setGeometry(g);
        model.setSource(&source);
        model.setAnalyzer(&analyzer);
        analyzer.windowLength = kWindow;
        input.width = kWidth;
        input.hopSize = kHop;
        input.setFrameSize(kWindow, kWindow / 2);
        input.setFileLength(100000);
        input.requestColumns({0, kWidth});
    }
    static std::vector<float> ramp()
    {
        std::vector<float> s(100000);
        std::iota(s.begin(), s.end(), 0.0f);
        return s;
    }
    // Next update with only the range changed.
    void scrollTo(int start)
    {
        input.clearChanges();
        input.requestColumns({start, start + kWidth});
        analyzer.calls = 0;
        QMutexLocker lock(&model.mutex());
        model.update(input, true);
    }
    void expectColumn(int c)
    {
        SpectrogramFrame& f = model.columnStore().computeFrame();
        const float* v = f.columnData(c);
        ASSERT_NE(v, nullptr) << c;
        EXPECT_EQ(v[0], static_cast<float>(c));
        const float first = static_cast<float>(c * kHop - kWindow / 2);
        EXPECT_EQ(v[1], first < 0 ? 0.0f : first) << c;
        EXPECT_EQ(v[2], first + kWindow - 1) << c;
    }

    MemorySource source;
    CountingAnalyzer analyzer;
    FreqViewModelSpectrogram model;
    FreqViewModelInput input;
};

TEST(FreqViewModelSpectrogram, FirstUpdateComputesEveryVisibleColumn)
{
    Fixture fx;
    {
        QMutexLocker lock(&fx.model.mutex());
        fx.model.update(fx.input, true);
    }
    EXPECT_EQ(fx.analyzer.calls, kWidth);
    SpectrogramFrame& f = fx.model.columnStore().computeFrame();
    EXPECT_TRUE(f.dirty);
    EXPECT_EQ(f.ringLength, kWidth);
    EXPECT_EQ(f.framesPerColumn, kHop);
    for (int c = 0; c < kWidth; ++c)
        fx.expectColumn(c);
}

TEST(FreqViewModelSpectrogram, ScrollingByKColumnsComputesKColumns)
{
    struct Case { int from, to, computed; } cases[] = {
        {0, 1, 1}, {0, 3, 3}, {0, 37, 37}, {0, 99, 99}, {0, 100, 100}, {0, 250, 100},
        {200, 197, 3}, {200, 150, 50}, {300, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        Fixture fx;
        fx.scrollTo(c.from);
        // Publish and show the first frame so the next one carries only the new columns.
        fx.model.columnStore().publish();
        fx.model.columnStore().takeForDisplay();
        fx.scrollTo(c.to);
        EXPECT_EQ(fx.analyzer.calls, c.computed);
        SpectrogramFrame& f = fx.model.columnStore().computeFrame();
        EXPECT_EQ(f.heldColumns(), c.computed);
        const int newFirst = c.to > c.from ? c.to + kWidth - c.computed : c.to;
        for (int col = newFirst; col < newFirst + c.computed; ++col)
            fx.expectColumn(col);
        // The ring position moves with the scroll, so old columns keep their texture rows.
        const int moved = c.to - c.from;
        if (std::abs(moved) < kWidth) {
            EXPECT_EQ(f.ringOffset, ((moved % kWidth) + kWidth) % kWidth);
        }
    }
}

TEST(FreqViewModelSpectrogram, GrowthWhileRecordingComputesOnlyTheNewColumns)
{
    Fixture fx;
    fx.input.setIsRecording(true);
    fx.input.setFileLength(20 * kHop);
    {
        QMutexLocker lock(&fx.model.mutex());
        fx.model.update(fx.input, true);
    }
    const int first = fx.analyzer.calls;
    EXPECT_GT(first, 0);
    fx.input.clearChanges();
    fx.input.setFileLength(27 * kHop);
    fx.analyzer.calls = 0;
    {
        QMutexLocker lock(&fx.model.mutex());
        fx.model.update(fx.input, true);
    }
    // While recording the last analysable column ends half a window before the recorded end.
    EXPECT_EQ(fx.input.fileColumns, 26);
    EXPECT_EQ(fx.analyzer.calls, 7);
    for (int c = 19; c < 26; ++c)
        fx.expectColumn(c);
}

TEST(FreqViewModelSpectrogram, SelectionColumns)
{
    FreqViewModelSpectrogram m;
    m.currentRange = {10, 110};
    m.setSelectionColumns(true, {1280 + 64, 2560}, 128);
    EXPECT_EQ(m.selectionColumns().colStart, 1);  // round(10.5) - 10
    EXPECT_EQ(m.selectionColumns().colEnd, 10);
    EXPECT_DOUBLE_EQ(m.selectionColumns().fracStart, 0.5);
    m.setSelectionColumns(true, {2560, 2560}, 128);
    EXPECT_EQ(m.selectionColumns().fracStart, 0.0);
    EXPECT_EQ(m.selectionColumns().fracEnd, 0.0);
    m.setSelectionColumns(false, {0, 2560}, 128);
    EXPECT_EQ(m.selectionColumns().colEnd, 0);
}

} // namespace
