#include "engine/control/viewmodel/EggHistory.h"

#include "engine/signal/analysis/SpectrogramColumnRequest.h"
#include "fakes/MemorySource.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A wavegram model of our own: finds a "cycle" when the window's EGG channel (the second of two,
// or the only one) has any positive value, and reports what it was given.
class FakeWavegramModel : public EggWindowModel
{
public:
    void initialise(int, const Options::AnalyzerData&, const Options::QMOptions&,
                    const Options::EggDisplaySettings&) override
    {
    }
    int windowLength() const override { return 100; }
    void loadWindow(const float* samples, int frames, int channels) override
    {
        found = false;
        for (int i = 0; i < frames; ++i)
            if (samples[i * channels + channels - 1] > 0.0f)
                found = true;
        loadedFrames = frames;
        loadedChannels = channels;
    }
    void setAnalysisPosition(int frame) override { position = frame; }
    bool analyse() override { return found; }
    double mainMeasurement() const override { return position; }
    void results(float out[3]) const override
    {
        out[0] = 0.5f;
        out[1] = 2.0f;
        out[2] = -3.0f;
    }
    bool outputEnabled(int which) const override { return which == 0 || secondEnabled; }
    int outputSize(int which) const override { return sizes[which]; }
    const float* output(int which) const override { return which == 0 ? first.data() : second.data(); }
    void setOutputSizes(int firstSize, int secondSize) override
    {
        sizes[0] = firstSize;
        sizes[1] = secondSize;
        first.assign(static_cast<std::size_t>(firstSize), 7.0f);
        second.assign(static_cast<std::size_t>(secondSize), 9.0f);
    }

    bool found = false;
    bool secondEnabled = true;
    int position = 0;
    int loadedFrames = 0;
    int loadedChannels = 0;
    int sizes[2] = {0, 0};
    std::vector<float> first, second;
};

TEST(EggFileManagerProxy, DeliversEveryChannelOfAFrameAndSaysHowMany)
{
    const struct
    {
        int channels;
        std::vector<float> samples;
    } cases[] = {{2, {1, -1, 2, -2, 3, -3}}, {1, {1, 2, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels);
        MemorySource src(c.samples, c.channels, 8000);
        EggFileManagerProxy proxy(&src);
        // A reader steps through the buffer by this count: a mono file gives one value a frame.
        EXPECT_EQ(proxy.secondChannelCount(), c.channels);
        std::vector<float> out(c.samples.size() + 2, 99.0f);
        proxy.readFrames(out.data(), 0, 3, true, true);
        EXPECT_TRUE(std::equal(c.samples.begin(), c.samples.end(), out.begin()));
        EXPECT_EQ(out[c.samples.size()], 99.0f); // nothing past the frames asked for
        EXPECT_FALSE(src.lastOneValue);
        EXPECT_FALSE(src.lastOther);
    }
}

TEST(EggHistoryAnalyzer, ColumnHoldsTheRecordAndBothOutputsOrZeros)
{
    auto model = std::make_unique<FakeWavegramModel>();
    FakeWavegramModel* m = model.get();
    EggHistoryAnalyzer analyzer(std::move(model));
    analyzer.setOutputSizes(3, 2);
    ASSERT_EQ(analyzer.columnLength(), 4 + 3 + 2);
    std::vector<float> column(10, -1.0f);
    SpectrogramColumnRequest request;
    request.start = 1000;
    request.end = 1100;
    const std::vector<float> expected = {1050.0f, 0.5f, 2.0f, -3.0f, 7, 7, 7, 9, 9, -1.0f};
    // The window holds as many values a frame as the request says: sound and EGG, or a mono
    // file's one channel.
    for (const int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        std::vector<float> window(static_cast<std::size_t>(channels) * 100, 0.0f);
        window[static_cast<std::size_t>(channels * 50 + channels - 1)] = 0.3f;
        request.valuesPerFrame = channels;
        std::fill(column.begin(), column.end(), -1.0f);
        analyzer.analyze(window.data(), column.data(), request);
        EXPECT_EQ(m->loadedFrames, 100);
        EXPECT_EQ(m->loadedChannels, channels);
        EXPECT_EQ(m->position, 1050);
        EXPECT_EQ(column, expected);
    }
    const std::vector<float> window(2 * 100, 0.0f); // no cycle
    analyzer.analyze(window.data(), column.data(), request);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(column[static_cast<std::size_t>(i)], 0.0f) << i;
    EXPECT_EQ(column[9], -1.0f); // nothing past the column

    m->secondEnabled = false;
    analyzer.setOutputSizes(3, 2);
    EXPECT_EQ(analyzer.columnLength(), 4 + 3);
}

} // namespace
