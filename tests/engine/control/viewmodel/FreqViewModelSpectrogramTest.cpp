#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/FreqViewModelSpectrogram.h"

#include "engine/signal/analysis/Analyzer.h"
#include "engine/signal/analysis/FrequencyAnalyzer.h"
#include "engine/signal/analysis/SpectrogramColumnRequest.h"
#include "fakes/MemorySource.h"
#include "options/AnalyzerData.h"

#include <gtest/gtest.h>

#include <cmath>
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

namespace {

std::size_t storageOf(SpectrogramColumnStore& store)
{
    std::size_t bytes = 0;
    for (int i = 0; i < 3; ++i)
        for (const ColumnBlock& b : store.frame(i).blocks)
            bytes += b.values.capacity() + b.peakValues.capacity();
    return bytes;
}

// A view that keeps scrolling (as while following playback) settles on its storage: after the
// first rounds no frame grows any more, so a column costs no allocation.
TEST(FreqViewModelSpectrogram, SteadyScrollingReusesTheFramesStorage)
{
    Fixture fx;
    fx.input.setFileLength(400000); // reads past the source's end are silence
    SpectrogramColumnStore& store = fx.model.columnStore();
    std::size_t settled = 0;
    int start = 0;
    for (int round = 0; round < 600; ++round) {
        start += 1 + round % 5;
        ASSERT_LE(start + kWidth, fx.input.fileColumns);
        fx.scrollTo(start);
        store.publish();
        store.takeForDisplay();
        if (round % 3 == 0)
            store.releaseDisplayed(); // a painter slower than the worker
        if (round == 300)
            settled = storageOf(store);
    }
    EXPECT_EQ(storageOf(store), settled);
}

} // namespace

namespace {

// The session's analyser behind a check of the window it is handed: the sample at the end of
// the analyser's own frame length must be the one of the column's window, so the model read as
// many samples as the analyser windows.
class WholeWindowAnalyzer : public Analyzer
{
public:
    void analyze(const float* samples, float* out, SpectrogramColumnRequest& request) override
    {
        const int last = real.frameLength() - 1;
        const double expected = request.start + last;
        lastSampleMatches = lastSampleMatches && samples[last] == static_cast<float>(expected);
        real.analyze(samples, out, request);
        ++calls;
    }
    FrequencyAnalyzer real;
    bool lastSampleMatches = true;
    int calls = 0;
};

// Every transform length the analyser settings offer, with the window as long as the transform
// ("Maximum Frequency Resolution") and with the window that the update rate gives, configured as
// the session configures analyser and model: the model reads the analyser's whole frame.
TEST(FreqViewModelSpectrogram, EveryTransformSettingReadsTheAnalysersWholeFrame)
{
    constexpr int rate = 48000;
    constexpr int hop = 4096;
    constexpr int first = 300;
    // A ramp long enough for the longest window of the columns computed (exact in float).
    std::vector<float> ramp(first * hop + 2 * Options::AnalyzerData::MaxTransformSize);
    std::iota(ramp.begin(), ramp.end(), 0.0f);
    MemorySource source(std::move(ramp), 1, rate);
    for (int order = Options::AnalyzerData::MinTransformOrder; order <= Options::AnalyzerData::MaxTransformOrder;
         order += 4) {
        for (const int type : {int(Options::WindowSizeCalculator::MaximumFrequencyResolution),
                               int(Options::WindowSizeCalculator::UpdatesPerSecond)}) {
            SCOPED_TRACE(testing::Message() << (1 << order) << " points, window type " << type);
            Options::AnalyzerData settings;
            settings.setNumPointsPerTransform(1 << order, true);
            settings.setNumPointsPerHDTransform(1 << order, true);
            settings.setWindowSizeType(static_cast<unsigned>(type));
            WholeWindowAnalyzer analyzer;
            analyzer.real.initFromOptions(rate, settings, false);

            FreqViewModelSpectrogram model;
            SpectrogramStoreGeometry g;
            g.columnCount = 2;
            g.pixelRows = 16;
            g.binCount = 64;
            g.sampleRate = rate;
            model.columnStore().setGeometry(g);
            model.setSource(&source);
            model.setAnalyzer(&analyzer);
            FreqViewModelInput input;
            input.width = 2;
            input.hopSize = hop;
            input.setFrameSize(settings.transformSize(rate), settings.numPointsPerTransform / 2);
            input.setFileLength(static_cast<int>(source.frameCount()));
            input.requestColumns({first, first + 2});
            QMutexLocker lock(&model.mutex());
            model.update(input, true);
            ASSERT_EQ(model.windowLength, analyzer.real.frameLength());
            EXPECT_EQ(analyzer.calls, 2);
            EXPECT_TRUE(analyzer.lastSampleMatches);
            const float* column = model.columnStore().computeFrame().columnData(first);
            ASSERT_NE(column, nullptr);
            EXPECT_TRUE(std::isfinite(column[0]));
        }
    }
}

} // namespace
