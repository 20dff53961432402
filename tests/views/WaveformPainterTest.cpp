#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "engine/control/viewmodel/WaveViewData.h"
#include "engine/control/viewmodel/WaveViewModelOutput.h"
#include "render/GLTestSupport.h"
#include "render/ShaderProgramCache.h"
#include "views/WaveformPainter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace waveformPainterTest {

// A mono sine made in code: amplitude, period in frames and length.
class SineSource : public WaveViewModelDataSource
{
public:
    SineSource(float amplitude, double period, int frames) : amplitude(amplitude), period(period), frames(frames) {}
    int frameCount() override { return frames; }
    int sampleRate() override { return 44100; }
    void readFrames(float* buffer, int start, int count, bool, bool) override
    {
        for (int i = 0; i < count; ++i) {
            const int f = start + i;
            buffer[i] = f >= 0 && f < frames
                ? amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * f / period))
                : 0.0f;
        }
    }
    float amplitude;
    double period;
    int frames;
};

// A recording brought into a waveform model output for a pane of `width` columns showing
// framesPerPixel frames per column from frame 0.
struct Recording
{
    Recording(float amplitude, double period, int frames) : source(amplitude, period, frames), data(&source)
    {
        data.generate(nullptr, nullptr);
    }
    void show(int width, int framesPerPixel)
    {
        TimeRangeModel range;
        range.range = FrameRange(0, width * framesPerPixel);
        range.width = width;
        range.maximumWidth = width;
        range.changeLevel = TimeChangeLevel::GeometryChanged;
        output.update(range, -1);
        output.computeColumns();
    }
    SineSource source;
    WaveViewData data;
    WaveViewModelOutput output{&data};
};

constexpr uint32_t kRed = 0xff0000ffu;    // min/max
constexpr uint32_t kGreen = 0xff00ff00u;  // RMS
constexpr uint32_t kBlue = 0xffff0000u;   // zero line and cross-hair
constexpr uint32_t kWhite = 0xffffffffu;  // sample line

class WaveformPainting : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.valid());
        // The version probe runs on a context of its own; have it done before drawing here.
        isOpenGL33Available();
        ASSERT_TRUE(gl.context.makeCurrent(&gl.surface));
        gl.fbo->bind();
        initGLFunctions(true);
        ASSERT_TRUE(painter.initialize(cache));
        painter.setViewport(kWidth, kHeight, 1.0);
        painter.minMaxColour = kRed;
        painter.rmsColour = kGreen;
        painter.cursorLineColour = kBlue;
        painter.sampleLineColour = kWhite;
        painter.sampleLineWidth = 2.0f;
        state.width = kWidth;
        state.height = kHeight;
        gl.clear();
    }
    void TearDown() override { releaseGLFunctions(); }

    // Device y of a row, rows counted from the top.
    static int rowOf(double y) { return static_cast<int>(std::lround((1.0 - y) * kHeight / 2.0)); }
    QColor at(const QImage& image, int x, int y) const { return QColor(image.pixel(x, y)); }

    static constexpr int kWidth = 200;
    static constexpr int kHeight = 100;
    GLTestContext gl{kWidth, kHeight};
    ShaderProgramCache cache;
    WaveformPainter painter;
    WaveformPaintState state;
};

} // namespace waveformPainterTest

using namespace waveformPainterTest;

TEST(WaveformDbMapTest, FloorAndTopLandOnTheirRows)
{
    struct Case
    {
        bool symmetric;
        float sample;
        float expected;
    };
    // Floor -60 dB, top 0 dB.
    const Case cases[] = {
        {true, 1.0f, 1.0f},        {true, -1.0f, -1.0f},   {true, 0.001f, 0.0f},  {true, -0.0005f, 0.0f},
        {true, 0.1f, 2.0f / 3.0f}, {false, 1.0f, 1.0f},    {false, 0.001f, -1.0f}, {false, 0.0005f, -1.0f},
        {false, -0.5f, -1.0f},     {false, 0.1f, 1.0f / 3.0f},
    };
    for (const Case& c : cases) {
        const WaveformDbMap map = WaveformDbMap::compute(-60.0, 0.0, c.symmetric);
        EXPECT_NEAR(map.map(c.sample), c.expected, 1e-5) << c.symmetric << " " << c.sample;
    }
    const WaveformDbMap flat = WaveformDbMap::compute(-30.0, -30.0, true);
    EXPECT_EQ(flat.scale, 0.0f) << "an empty range maps without dividing by zero";
}

TEST(WaveformEnvelopeColumnTest, BandOnlyWhereTheColumnCrossesZero)
{
    struct Case
    {
        SummaryColumn column;
        bool symmetric;
        WaveformEnvelopeColumn expected;
    };
    const Case cases[] = {
        {{0.8f, -0.4f, 0.4f, 0, 0, 1}, true, {0.8f, -0.4f, 0.3f, -0.3f}},
        {{0.9f, 0.2f, 0.6f, 0, 0, 1}, true, {0.9f, 0.0f, 0.0f, 0.0f}},     // wholly above zero
        {{-0.1f, -0.7f, 0.5f, 0, 0, 1}, true, {0.0f, -0.7f, 0.0f, 0.0f}},  // wholly below zero
        {{0.3f, -0.6f, 0.4f, 0, 0, 1}, false, {0.6f, -0.6f, 0.3f, -0.3f}}, // rectified: the larger magnitude
    };
    for (const Case& c : cases) {
        const WaveformEnvelopeColumn e = WaveformEnvelopeColumn::from(c.column, c.symmetric);
        EXPECT_FLOAT_EQ(e.top, c.expected.top);
        EXPECT_FLOAT_EQ(e.bottom, c.expected.bottom);
        EXPECT_FLOAT_EQ(e.innerTop, c.expected.innerTop);
        EXPECT_FLOAT_EQ(e.innerBottom, c.expected.innerBottom);
    }
}

TEST(WaveformGeometryTest, EnvelopeBatchHoldsZeroLineColumnsAndOverlays)
{
    Recording rec(0.5f, 441.0, 100000);
    rec.show(100, 100);
    WaveformPainter painter;
    painter.setViewport(120, 50, 1.0);
    WaveformPaintState state;
    state.width = 120;
    state.height = 50;
    state.margin = 20;
    state.selectionStart = 30;
    state.selectionEnd = 30;  // empty selection: no edges
    state.cursorColumn = 40;
    painter.buildEnvelope(state, rec.output);
    // Zero line, 100 columns of eight vertices, the play cursor.
    EXPECT_EQ(painter.lineSink().vertices().size(), 4u + 100u * 8u + 4u);
    EXPECT_EQ(painter.lineSink().indices().size(), 6u + 100u * 18u + 6u);
    // The first column starts right of the margin.
    EXPECT_FLOAT_EQ(painter.lineSink().vertices()[4].x, 20 * 2.0f / 120 - 1);

    state.selectionEnd = 60;
    state.dB = true;
    painter.buildEnvelope(state, rec.output);
    EXPECT_EQ(painter.dbSink().vertices().size(), 100u * 8u) << "decibel columns go to their own batch";
    EXPECT_EQ(painter.lineSink().vertices().size(), 4u + 3u * 4u) << "zero line, two selection edges, cursor";
    state.interactive = false;
    painter.buildEnvelope(state, rec.output);
    EXPECT_EQ(painter.lineSink().vertices().size(), 4u + 4u) << "no selection edges outside interactive displays";
}

// A pass of a partial frame shows some of the pane's columns: the envelope takes only the
// columns under it (100 columns right of a 20-pixel margin; the zero line and cursor stay whole).
TEST(WaveformGeometryTest, AStripOfThePaneTakesOnlyTheEnvelopeColumnsUnderIt)
{
    Recording rec(0.5f, 441.0, 100000);
    rec.show(100, 100);
    WaveformPainter painter;
    painter.setViewport(120, 50, 1.0);
    struct Case
    {
        int left, right;
        size_t columns;
        int firstPixel;
    };
    for (const Case& c : {Case{50, 59, 10, 50}, Case{0, 25, 6, 20}, Case{115, 400, 5, 115}, Case{0, 19, 0, -1}}) {
        SCOPED_TRACE(testing::Message() << "pixels " << c.left << " to " << c.right);
        WaveformPaintState state;
        state.width = 120;
        state.height = 50;
        state.margin = 20;
        state.cursorColumn = 40;
        state.drawnLeft = c.left;
        state.drawnRight = c.right;
        painter.buildEnvelope(state, rec.output);
        ASSERT_EQ(painter.lineSink().vertices().size(), 4u + c.columns * 8u + 4u);
        if (c.columns > 0) {
            EXPECT_FLOAT_EQ(painter.lineSink().vertices()[4].x, c.firstPixel * 2.0f / 120 - 1);
        }
    }
}

TEST_F(WaveformPainting, TwelveFramesPerPixelDrawSamplesThirteenTheEnvelope)
{
    Recording rec(0.5f, 400.0, 100000);
    rec.show(kWidth, 12);
    EXPECT_EQ(painter.paint(state, rec.output), WaveformPainter::Drawn::SampleLine);
    EXPECT_EQ(rec.output.samples.size(), static_cast<size_t>(kWidth * 12));
    rec.show(kWidth, 13);
    EXPECT_EQ(painter.paint(state, rec.output), WaveformPainter::Drawn::LinearEnvelope);
    state.dB = true;
    state.dbMap = WaveformDbMap::compute(-60, 0, true);
    EXPECT_EQ(painter.paint(state, rec.output), WaveformPainter::Drawn::DbEnvelope);
}

TEST_F(WaveformPainting, ZoomedOutSineFillsItsEnvelopeWithTheRmsBand)
{
    // 0.5 amplitude: peaks at rows 25 and 75, RMS band +-0.75 x 0.354 = +-0.265. The sound ends
    // at column 150.
    Recording rec(0.5f, 441.0, 150000);
    rec.show(kWidth, 1000);
    ASSERT_TRUE(rec.output.summaryMode);
    painter.paint(state, rec.output);
    const QImage image = gl.read();
    for (int x : {5, 60, 133, 148}) {
        EXPECT_EQ(at(image, x, rowOf(0.15)), QColor(0, 255, 0)) << x;
        EXPECT_EQ(at(image, x, rowOf(-0.15)), QColor(0, 255, 0)) << x;
        const QColor outer = at(image, x, rowOf(0.45));
        EXPECT_GT(outer.red(), 100) << x << ": min/max colour toward the peak";
        EXPECT_EQ(outer.blue(), 0);
        EXPECT_EQ(at(image, x, rowOf(0.6)), QColor(0, 0, 0)) << x << ": nothing above the peak";
        EXPECT_EQ(at(image, x, rowOf(-0.6)), QColor(0, 0, 0)) << x;
    }
    EXPECT_EQ(at(image, 180, kHeight / 2), QColor(0, 0, 255)) << "the zero line past the end of the sound";
    EXPECT_EQ(at(image, 180, rowOf(0.15)), QColor(0, 0, 0));
}

TEST_F(WaveformPainting, ZoomedInSineIsDrawnAsALineThroughTheSamples)
{
    // Four frames per pixel and a period of 400 frames: one cycle per 100 columns.
    Recording rec(0.8f, 400.0, 100000);
    rec.show(kWidth, 4);
    ASSERT_FALSE(rec.output.summaryMode);
    painter.paint(state, rec.output);
    const QImage image = gl.read();
    for (int x : {10, 25, 40, 60, 75, 90, 130, 170}) {
        const double y = 0.8 * std::sin(2.0 * std::numbers::pi * (x + 0.5) / 100.0);  // pixel centre
        const int expected = rowOf(y);
        int brightest = -1, best = 0;
        for (int row = 0; row < kHeight; ++row) {
            const int g = qGray(image.pixel(x, row));
            if (row != kHeight / 2 && g > best) {
                best = g;
                brightest = row;
            }
        }
        EXPECT_GT(best, 150) << x;
        EXPECT_LE(std::abs(brightest - expected), 2) << x;
        const int far = expected < kHeight / 2 ? expected + 30 : expected - 30;
        EXPECT_EQ(qGray(image.pixel(x, far)), 0) << x << ": the line is thin";
    }
}

TEST_F(WaveformPainting, ColumnWhollyAboveZeroShowsNoRmsBand)
{
    // A constant offset signal: every column lies above zero.
    Recording rec(0.0f, 400.0, 100000);
    rec.show(kWidth, 1000);
    for (SummaryColumn& c : rec.output.columns)
        c = SummaryColumn{0.8f, 0.4f, 0.6f, 0.0f, 0, 1};
    painter.paint(state, rec.output);
    const QImage image = gl.read();
    // With a band, rows up to 0.45 would be pure RMS green; without it the column blends from the
    // min/max colour at the top to green at the zero line.
    const QColor mid = at(image, 50, rowOf(0.4));
    EXPECT_GT(mid.red(), 80);
    EXPECT_GT(mid.green(), 80);
    EXPECT_EQ(at(image, 50, rowOf(-0.1)), QColor(0, 0, 0)) << "nothing below zero";
}

TEST_F(WaveformPainting, DecibelFloorSitsOnTheZeroLineOrTheBottomEdge)
{
    Recording rec(0.0f, 400.0, 100000);
    rec.show(kWidth, 1000);
    // Columns 0-99 at -80 dB, below the -60 dB floor; columns 100-199 at full scale.
    for (int i = 0; i < kWidth; ++i) {
        const float a = i < 100 ? 1e-4f : 1.0f;
        rec.output.columns[static_cast<size_t>(rec.output.ringSlot(i))] = SummaryColumn{a, -a, a, 0.0f, 0, 1};
    }
    state.dB = true;
    painter.cursorLineColour = 0xff000000u;  // a black zero line, to see the columns alone
    state.dbMap = WaveformDbMap::compute(-60, 0, true);
    EXPECT_EQ(painter.dbSink().program(), nullptr) << "the decibel program waits for the first decibel paint";
    EXPECT_EQ(painter.paint(state, rec.output), WaveformPainter::Drawn::DbEnvelope);
    QImage image = gl.read();
    for (int row : {10, 30, 45, 55, 70, 90})
        EXPECT_EQ(at(image, 50, row), QColor(0, 0, 0)) << "symmetric floor collapses onto the zero line, row " << row;
    EXPECT_NE(at(image, 150, 10), QColor(0, 0, 0));
    EXPECT_NE(at(image, 150, 90), QColor(0, 0, 0));

    gl.clear();
    state.symmetric = false;
    state.dbMap = WaveformDbMap::compute(-60, 0, false);
    painter.paint(state, rec.output);
    image = gl.read();
    for (int row : {10, 50, 90, 98})
        EXPECT_EQ(at(image, 50, row), QColor(0, 0, 0)) << "rectified floor stays at the bottom edge, row " << row;
    for (int row : {2, 50, 97})
        EXPECT_NE(at(image, 150, row), QColor(0, 0, 0)) << "full scale rises from the bottom to the top, row " << row;
}
