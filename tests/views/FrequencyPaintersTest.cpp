#include "FreqViewFixtures.h"
#include "../render/GLTestSupport.h"
#include "engine/control/facade/UpdateLevels.h"

#include "engine/signal/formant/FormantEstimator.h"
#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options-gui/ColorGradient.h"
#include "options/ColorTable.h"
#include "options/FilterOverlay.h"
#include "options-gui/FontTable.h"
#include "foundation/FrameNumberFormatter.h"
#include "views/StatusbarHost.h"
#include "render/DrawingContext.h"
#include "render/PainterTextures.h"
#include "render/ShaderProgramCache.h"
#include "render/SmoothLine.h"
#include "views/AnalyzerDisplayModes.h"
#include "views/FreqViewGLPainter.h"
#include "views/FrequencyView.h"
#include "views/FrequencyViewRenderer.h"
#include "views/fakes/FakeViewSession.h"
#include "views/SlidersForeground.h"
#include "views/SpectrogramTextureLayer.h"
#include "views/SpectrumGLPainter.h"

#include <gtest/gtest.h>

#include <QOpenGLFunctions>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <QPainter>
#include <QVector2D>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

using namespace freqViewTest;

// RGBA bytes of a pixel, y counted from the top.
struct Rgba
{
    int r, g, b, a;
    int brightness() const { return r + g + b; }
};

Rgba pixelAt(const GLTestContext& gl, int x, int yFromTop)
{
    unsigned char p[4] = {0, 0, 0, 0};
    gl.context.functions()->glReadPixels(x, gl.height - 1 - yFromTop, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

int distance(const Rgba& p, uint32_t packed)
{
    return std::abs(p.r - int(packed & 0xff)) + std::abs(p.g - int((packed >> 8) & 0xff))
        + std::abs(p.b - int((packed >> 16) & 0xff));
}

// A black-to-white colour map, so that brightness follows the value.
void useGreyGradient()
{
    ColorGradientModel& gradient = Options::BrisantoGraphOptions::current().colorGradient();
    gradient.useGenerator = false;
    gradient.gamma = 1.0;
    gradient.stops.clear();
    GradientStop black;
    black.pos = 0.0f;
    GradientStop white;
    white.pos = 1.0f;
    white.r = white.g = white.b = 1.0f;
    gradient.stops.push_back(black);
    gradient.stops.push_back(white);
}

// ---- Ring uploads and segments

TEST(SpectrogramRingTest, BlocksAreUploadedAtTheirRingRows)
{
    struct Case
    {
        int a, b, offset, size;
        std::vector<RingUpload> expected;
    };
    const Case cases[] = {
        {2, 5, 0, 8, {{2, 3, 0}}},             // inside the ring
        {6, 10, 0, 8, {{6, 2, 0}, {0, 2, 2}}}, // wraps: rows 6..7, then 0..1 from the third column
        {5, 7, 4, 8, {{1, 2, 0}}},             // starts beyond the ring end: wholly at the wrapped row
        {4, 8, 0, 8, {{4, 4, 0}}},             // ends exactly at the ring end
        {3, 3, 2, 8, {{0, 0, 0}}},             // nothing new: one empty upload
    };
    for (const Case& c : cases) {
        std::array<RingUpload, 2> parts;
        const int n = ringUploads(c.a, c.b, c.offset, c.size, parts);
        ASSERT_EQ(n, int(c.expected.size())) << c.a << ".." << c.b;
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(parts[size_t(i)], c.expected[size_t(i)]) << c.a << ".." << c.b << " part " << i;
    }
}

TEST(SpectrogramRingTest, SegmentsSplitAtSelectionAndWrap)
{
    struct Case
    {
        int ringOffset;
        std::pair<int, int> selection;
        int expectedSegments;
        int selectedSegments;
    };
    const Case cases[] = {
        {0, {0, 0}, 1, 0},    // no selection, no wrap
        {30, {0, 0}, 2, 0},   // the shown range wraps
        {30, {60, 80}, 4, 2}, // a selection straddling the wrap point
        {0, {20, 40}, 3, 1},  // before, inside, after
    };
    for (const Case& c : cases) {
        ColumnRingMapping m;
        m.ringSize = 100;
        m.ringOffset = c.ringOffset;
        m.dataRange = c.selection;
        m.windowRange = {0, 100};
        m.update();
        EXPECT_EQ(m.spanCount, c.expectedSegments) << c.ringOffset;
        int selected = 0;
        float covered = 0.0f;
        for (int i = 0; i < m.spanCount; ++i) {
            selected += m.quads[size_t(5 * i + 4)] > 0.5f;
            covered += m.quads[size_t(5 * i + 1)] - m.quads[size_t(5 * i)];
        }
        EXPECT_EQ(selected, c.selectedSegments);
        EXPECT_FLOAT_EQ(covered, 1.0f);
    }
}

TEST(SpectrogramRingTest, PitchColoursRepeatEveryOctave)
{
    const std::pair<double, int> cases[] = {{110.0, 0}, {165.0, 2048}, {220.0, 4095}, {330.0, 2048},
                                            {440.0, 4095}, {55.0, 0}, {0.0, 0}};
    for (const auto& [f, index] : cases)
        EXPECT_EQ(pitchColourIndex(f), index) << f;
}

// ---- GL checks

class FrequencyPaneGL : public ::testing::Test
{
protected:
    static constexpr int W = 200;
    static constexpr int H = 256;
    static constexpr int Rate = 48000;
    static constexpr int Points = 4096;
    static constexpr int Hop = 256;

    // The OpenGL 3.3 probe makes a context of its own current: run it before the test's context.
    struct ProbeFirst
    {
        ProbeFirst() { isOpenGL33Available(); }
    };

    FrequencyPaneGL()
        : gl(W, H)
        , source(440.0, Rate, Rate * 3)
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(gl.valid());
        initGLFunctions(true);
        Options::BrisantoGraphOptions& options = Options::BrisantoGraphOptions::current();
        saved = std::make_unique<Options::AnalyzerDisplayType>(options.analyzerDisplayType());
        savedGradient = std::make_unique<ColorGradientModel>(options.colorGradient());
        useGreyGradient();
        savedColours = ColorTable::instance();
        // Black below the colour range, dark blue below it inside the selection.
        ColorTable::instance().setColor(7, 0xff000000u);
        ColorTable::instance().setColor(9, 0xff800000u);
        Options::AnalyzerDisplayType& d = options.analyzerDisplayType();
        d.displaySpectrogram = true;
        d.useSpectrogramShadeEffect = false;
        d.displayPitch = 0;
        d.showMeanPitchLine = false;
        d.displaySpectrogramPeaks = false;
        options.drawTempered = false;

        session.length = source.frameCount();
        session.rate = Rate;
        session.converters[0] = linearScale(2000.0, H);
        session.converters[1] = linearScale(2000.0, W);
        session.input.displayMode = AnalyzerDisplayModes::spectrogram();
    }

    void TearDown() override
    {
        Options::BrisantoGraphOptions& options = Options::BrisantoGraphOptions::current();
        options.analyzerDisplayType() = *saved;
        options.colorGradient() = *savedGradient;
        options.drawTempered = true;
        ColorTable::instance() = savedColours;
    }

    // Computes W columns of the sine (or of `sound`) through the model and publishes them.
    void computeColumns(WaveViewModelDataSource* sound = nullptr)
    {
        if (!sound)
            sound = &source;
        analyzer.init(Rate, Points, Points, 2, 0.0);
        analyzer.setDisplayRange(0.0, 100.0);
        SpectrogramStoreGeometry g;
        g.columnCount = W;
        g.pixelRows = H;
        g.binCount = Points / 2;
        g.sampleRate = Rate;
        g.scale = session.converters[0];
        session.spectrogram.columnStore().setGeometry(g);
        session.spectrogram.setSource(sound);
        session.spectrogram.setAnalyzer(&analyzer);
        FreqViewModelInput& input = session.input;
        input.width = W;
        input.hopSize = Hop;
        input.setFrameSize(Points, Points / 2);
        input.setFileLength(sound->frameCount());
        const int first = Points / 2 / Hop;
        input.requestColumns({first, first + W});
        input.commitRequestedRange();
        input.rangeRestart = true;
        {
            QMutexLocker lock(&session.spectrogram.mutex());
            session.spectrogram.update(input, true);
        }
        session.spectrogram.columnStore().publish();
    }

    std::unique_ptr<FrequencyViewRenderer> makeRenderer(bool secondary, int converter)
    {
        auto r = std::make_unique<FrequencyViewRenderer>(&session, converter, secondary);
        r->programCache = &cache;
        r->resizeView(W, H, 1.0);
        return r;
    }

    // The row (from the top) of the brightest pixel in a column.
    int brightestRow(int x)
    {
        int best = 0;
        int bestValue = -1;
        for (int y = 0; y < H; ++y) {
            const int v = pixelAt(gl, x, y).brightness();
            if (v > bestValue) {
                bestValue = v;
                best = y;
            }
        }
        return best;
    }

    struct CountingDrawer : SlidersForeground::DrawingContext
    {
        void draw(int n) override { calls += n > 0; }
        int calls = 0;
    };
    CountingDrawer dummyDrawer;
    ProbeFirst probe;
    GLTestContext gl;
    ShaderProgramCache cache;
    SineSource source;
    FrequencyAnalyzer analyzer;
    FakeSession session;
    std::unique_ptr<Options::AnalyzerDisplayType> saved;
    std::unique_ptr<ColorGradientModel> savedGradient;
    ColorTable::ColorTableInstance savedColours{false, true};
};

TEST_F(FrequencyPaneGL, SineLightsItsRowAndSelectionUsesItsColourMapRow)
{
    computeColumns();
    // Columns 60 .. 120 of the shown range are marked.
    const int first = session.input.shownColumns.start;
    session.selected = {(first + 60) * Hop, (first + 120) * Hop};
    auto renderer = makeRenderer(false, 0);
    ASSERT_NE(renderer->painter, nullptr);
    ASSERT_FALSE(renderer->painter->isSpectrumPainter());
    gl.clear();
    renderer->painter->paintContent();

    const int expectedRow = H - session.converters[0].toPixel(440.0);
    for (int x : {10, 90, 190})
        EXPECT_NEAR(brightestRow(x), expectedRow, 1) << "column " << x;

    // Far from the tone the values lie below the colour range: the fade colour of each map row.
    const uint32_t background = ColorTable::color(7);
    const uint32_t selectedBackground = ColorTable::color(9);
    ASSERT_GT(distance({int(background & 0xff), int((background >> 8) & 0xff), int((background >> 16) & 0xff), 0},
                       selectedBackground),
              30);
    const Rgba outside = pixelAt(gl, 20, 10);
    const Rgba inside = pixelAt(gl, 90, 10);
    EXPECT_LT(distance(outside, background), distance(outside, selectedBackground));
    EXPECT_LT(distance(inside, selectedBackground), distance(inside, background));

    // Between updates the texture is drawn again from the accepted ring, with nothing uploaded.
    SpectrogramFrame& idle = session.spectrogram.columnStore().takeForDisplay();
    EXPECT_EQ(idle.blockCount, 0);
    gl.clear();
    renderer->painter->paintContent();
    EXPECT_NEAR(brightestRow(90), expectedRow, 1);

    // A texture dropped by a resize asks for a full chunk of columns.
    session.input.clearChanges();
    ASSERT_GT(session.input.changeLevel, FreqViewChangeLevel::DisplayChanged);
    renderer->painter->resize(W, H, 1.0);
    EXPECT_LE(session.input.changeLevel, FreqViewChangeLevel::DisplayChanged);
}

// A block of the columns [start, end) of `bins` values each; column c holds c in every bin.
ColumnBlock numberedColumns(int start, int end, int bins)
{
    ColumnBlock b;
    b.start = start;
    b.end = end;
    b.height = bins;
    for (int c = start; c < end; ++c)
        b.values.insert(b.values.end(), size_t(bins), float(c));
    return b;
}

// A column texture of `columns` ring rows of `bins` values, ready for uploads.
bool makeColumnTexture(SpectrogramTextureLayer& layer, SpectrogramFrame& frame, int bins, int columns)
{
    layer.prepareGL();
    frame.rowMap.fixedCount = bins;
    frame.rowMap.rows = 64;
    frame.displayColumns = columns;
    return layer.ensureTexture(frame);
}

TEST_F(FrequencyPaneGL, ColumnTextureTakesWrappedBlocksAtTheirRows)
{
    SpectrogramTextureLayer layer(&cache);
    SpectrogramFrame frame;
    frame.range = {100, 108};
    ASSERT_TRUE(makeColumnTexture(layer, frame, 4, 8));
    // Columns 106 .. 110 with ring offset 0 wrap: rows 6, 7, then 0, 1.
    auto block = [](int start, int end) { return numberedColumns(start, end, 4); };
    frame.blocks = {block(106, 110)};
    frame.blockCount = 1;
    layer.columnTexture->bind(0);
    layer.uploadColumns(frame, 8, 0);
    // A block of columns 105 .. 107 with ring offset 4 starts beyond the ring end: rows 1 and 2.
    frame.blocks = {block(105, 107)};
    layer.uploadColumns(frame, 8, 4);

    // The ring's eight rows, and the row after them that holds the column before the first shown.
    std::vector<float> texels(9 * 4, -1.0f);
    QOpenGLFunctions_3_3_Core* f = gl33Functions();
    ASSERT_NE(f, nullptr);
    f->glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_FLOAT, texels.data());
    layer.columnTexture->release(0);
    const float expected[8] = {108, 105, 106, -2, -2, -2, 106, 107};
    for (int row = 0; row < 8; ++row) {
        if (expected[row] < 0)
            continue;
        for (int bin = 0; bin < 4; ++bin)
            EXPECT_EQ(texels[size_t(row * 4 + bin)], expected[row]) << "row " << row << " bin " << bin;
    }
    EXPECT_TRUE(layer.hasData);
}

// The relief of the first column shown reads the column before it. The ring slot before that
// column holds the newest column, so the texture keeps the one before in a row after the ring:
// taken from the ring as the view moves on, before the newest column overwrites it, and the first
// column itself where the one before was never in the ring.
TEST_F(FrequencyPaneGL, TheRowAfterTheRingHoldsTheColumnBeforeTheFirstShown)
{
    SpectrogramTextureLayer layer(&cache);
    SpectrogramFrame frame;
    ASSERT_TRUE(makeColumnTexture(layer, frame, 2, 4));
    QOpenGLFunctions_3_3_Core* f = gl33Functions();
    ASSERT_NE(f, nullptr);
    struct Step
    {
        const char* what;
        int first;      // of the window
        int offset;     // ring row of the window's first column
        int newStart;   // the new columns
        int newEnd;
        bool dirty;
        float edge;     // the column the row after the ring holds
    };
    const Step steps[] = {
        {"a whole ring: the first column stands for the one before", 10, 0, 10, 14, true, 10},
        {"one column on: the first column of before", 11, 1, 14, 15, false, 10},
        {"two columns on", 13, 3, 15, 17, false, 12},
        {"one back: the one before was never there", 12, 2, 12, 13, false, 12},
        {"recomputed whole: nothing is kept", 20, 0, 20, 24, true, 20},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        frame.blocks = {numberedColumns(step.newStart, step.newEnd, 2)};
        frame.blockCount = 1;
        frame.range = {step.first, step.first + 4};
        frame.dirty = step.dirty;
        layer.columnTexture->bind(0);
        layer.uploadColumns(frame, 4, step.offset);
        std::vector<float> texels(5 * 2, -1.0f);
        f->glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_FLOAT, texels.data());
        layer.columnTexture->release(0);
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(texels[size_t(row * 2)], float(step.first + ((row - step.offset) % 4 + 4) % 4)) << "ring row " << row;
        EXPECT_EQ(texels[8], step.edge);
        EXPECT_EQ(texels[9], step.edge);
        EXPECT_EQ(layer.edgeBase, step.first);
    }
}

// A sung tone: 12 harmonics of 220 Hz, falling 6 dB an octave, with a vibrato of 60 cents at
// 5.5 Hz, so that the relief has slopes both ways.
class SungSource : public SampleSource
{
public:
    SungSource(int rate, int frames) : SampleSource(rate, frames)
    {
        double phase = 0.0;
        for (int i = 0; i < frames; ++i) {
            const double t = double(i) / rate;
            const double f0 = 220.0 * std::pow(2.0, 0.6 / 12.0 * std::sin(2.0 * std::numbers::pi * 5.5 * t));
            phase += 2.0 * std::numbers::pi * f0 / rate;
            double s = 0.0;
            for (int h = 1; h <= 12; ++h)
                s += std::sin(h * phase) / h;
            samples_[size_t(i)] = float(0.2 * s);
        }
    }
};

// The relief as it was lit from the values alone: five reads of the column texture per pixel,
// the bins either side and the ring rows either side, with the edge row before the first column
// shown (ringEdge: the ring's rows, and the ring row of that column or -1).
const char* const reliefFromNeighbours =
    "#version 330\n"
    "in vec2 texCoord;\n"
    "in float selected;\n"
    "uniform sampler2D columnTexture;\n"
    "uniform sampler2D lineTexture;\n"
    "uniform vec3 lightDirection;\n"
    "uniform vec3 texelStep;\n"
    "uniform vec2 ringEdge;\n"
    "out vec4 fragment_color;\n"
    "void main() {\n"
    "    float rows = float(textureSize(columnTexture, 0).y);\n"
    "    float row = floor(texCoord.y * rows);\n"
    "    vec2 at = vec2(texCoord.x, (row + 0.5) / rows);\n"
    "    float v = texture(columnTexture, at).r;\n"
    "    float dx = texture(columnTexture, at + vec2(texelStep.x, 0.0)).r\n"
    "             - texture(columnTexture, at - vec2(texelStep.x, 0.0)).r;\n"
    "    float before = row == ringEdge.y ? ringEdge.x : max(row - 1.0, 0.0);\n"
    "    float after = min(row + 1.0, ringEdge.x - 1.0);\n"
    "    float dy = texture(columnTexture, vec2(at.x, (after + 0.5) / rows)).r\n"
    "             - texture(columnTexture, vec2(at.x, (before + 0.5) / rows)).r;\n"
    "    vec3 n = normalize(vec3(-dx, -dy, 2.0 * max(texelStep.z, 1e-6) * 100.0));\n"
    "    float light = clamp(0.6 + 0.4 * dot(n, lightDirection) / max(length(lightDirection), 1e-6), 0.0, 1.2);\n"
    "    vec4 c = texture(lineTexture, vec2(clamp(v, 0.0, 1.0), selected > 0.5 ? 0.75 : 0.25));\n"
    "    fragment_color = vec4(min(c.rgb * light, vec3(1.0)), c.a);\n"
    "}\n";

// The relief's slopes are kept in the texture beside the values, computed as the texture takes
// columns, as the view scrolls either way and as the edge row changes; lit from them, a sung
// tone's relief is the picture the values' neighbours in the texture give, in both orientations,
// inside and outside the selection.
TEST_F(FrequencyPaneGL, TheReliefFromKeptSlopesIsTheReliefOfTheNeighbouringValues)
{
    Options::BrisantoGraphOptions& options = Options::BrisantoGraphOptions::current();
    options.colorGradient() = *savedGradient;
    options.analyzerDisplayType().useSpectrogramShadeEffect = true;
    SungSource sung(Rate, Rate * 3);
    session.length = sung.frameCount();
    computeColumns(&sung);
    auto renderer = makeRenderer(false, 0);
    auto* painter = dynamic_cast<FreqViewGLPainter*>(renderer->painter.get());
    ASSERT_NE(painter, nullptr);
    gl.clear();
    painter->paintContent();
    SpectrogramTextureLayer& layer = painter->layer;
    ASSERT_TRUE(layer.shading);
    ASSERT_TRUE(layer.textureShaded);

    // The neighbours' relief, drawn through the layer's own vertex stage.
    QOpenGLShaderProgram reference;
    ASSERT_TRUE(compileVertexShaderById(&reference, layer.instancing ? 9 : 69));
    // Both stages cacheable: a program links the cacheable ones only without another stage.
    ASSERT_TRUE(reference.addCacheableShaderFromSourceCode(QOpenGLShader::Fragment, reliefFromNeighbours));
    reference.bindAttributeLocation("binPoint", GLuint(layer.positionLocation));
    ASSERT_TRUE(reference.link()) << reference.log().toStdString();

    QOpenGLFunctions* f = gl.context.functions();
    const AcceptedRing& ring = session.spectrogram.columnStore().acceptedRing;
    const FrameRange selection{50, 131};
    // The layer's program and where its uniforms are, its own or the reference's.
    struct Binding
    {
        QOpenGLShaderProgram* program;
        int segments, matrix, colourMap, columns, light, relief;
    };
    const Binding own = {layer.program,        layer.segmentsLocation, layer.matrixLocation, layer.colourMapLocation,
                         layer.columnsLocation, layer.lightLocation,   layer.reliefLocation};
    const Binding fromNeighbours = {&reference,
                                    reference.uniformLocation("segments"),
                                    reference.uniformLocation("transform"),
                                    reference.uniformLocation("lineTexture"),
                                    reference.uniformLocation("columnTexture"),
                                    reference.uniformLocation("lightDirection"),
                                    -1};
    // The layer's drawing of the ring as the pane last drew it, lit from the kept slopes or from
    // the neighbouring values.
    auto drawn = [&](const Binding& b) {
        layer.program = b.program;
        layer.segmentsLocation = b.segments;
        layer.matrixLocation = b.matrix;
        layer.colourMapLocation = b.colourMap;
        layer.columnsLocation = b.columns;
        layer.lightLocation = b.light;
        layer.reliefLocation = b.relief;
        if (b.program == &reference) {
            reference.bind();
            reference.setUniformValue("texelStep", QVector3D(1.0f / float(layer.textureBins),
                                                             1.0f / float(layer.textureRows + 1),
                                                             float(layer.reliefStrength)));
            const int firstRow = layer.reliefFirstRow(ring.ringLength, ring.ringOffset, ring.range);
            reference.setUniformValue("ringEdge", QVector2D(float(layer.textureRows), float(firstRow)));
        }
        gl.clear();
        f->glDisable(GL_BLEND);
        layer.columnTexture->bind(0);
        layer.draw(ring.ringLength, ring.ringOffset, selection, ring.range);
        layer.columnTexture->release(0);
        std::vector<uint32_t> pixels(size_t(W) * H);
        f->glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };

    // From the first columns on: one column, a few, past the ring's wrap, back, a jump; a few
    // columns drawn plain in between (the texture is made again without slopes, then with them).
    struct Step
    {
        int first;
        bool shaded;
    };
    const Step steps[] = {{0, true},   {1, true},   {2, true},  {7, true},   {44, true},  {163, true},
                          {160, true}, {101, true}, {102, false}, {103, false}, {104, true}, {330, true}};
    const int start = session.input.shownColumns.start;
    Options::AnalyzerDisplayType& d = options.analyzerDisplayType();
    int edgeRowsUsed = 0;
    for (const Step& step : steps) {
        const int first = start + step.first;
        SCOPED_TRACE(testing::Message() << "first column " << first);
        if (d.useSpectrogramShadeEffect != step.shaded) {
            d.useSpectrogramShadeEffect = step.shaded;
            painter->reloadColours();
        }
        session.input.clearChanges();
        session.input.requestColumns({first, first + W});
        session.input.commitRequestedRange();
        {
            QMutexLocker lock(&session.spectrogram.mutex());
            session.spectrogram.update(session.input, true);
        }
        session.spectrogram.columnStore().publish();
        gl.clear();
        painter->paintContent();
        ASSERT_EQ(ring.range.start, first);
        ASSERT_EQ(layer.textureShaded, step.shaded);
        if (!step.shaded)
            continue;
        edgeRowsUsed += layer.slopeFirstRow > 0;
        const bool paneVertical = layer.frequencyVertical;
        for (bool vertical : {true, false}) {
            SCOPED_TRACE(vertical ? "frequency up" : "frequency across");
            layer.frequencyVertical = vertical;
            const std::vector<uint32_t> read = drawn(fromNeighbours);
            const std::vector<uint32_t> kept = drawn(own);
            int differing = 0;
            int largest = 0;
            int lit = 0;
            for (size_t i = 0; i < kept.size(); ++i) {
                lit += (kept[i] & 0xffffffu) != 0;
                if (kept[i] == read[i])
                    continue;
                ++differing;
                for (int shift = 0; shift < 32; shift += 8)
                    largest = std::max(largest, std::abs(int((kept[i] >> shift) & 0xff) - int((read[i] >> shift) & 0xff)));
            }
            EXPECT_GT(lit, W * H / 2) << "a picture to compare";
            // Filtering the slopes rounds otherwise than filtering the values and taking their
            // differences: a few pixels in 100 000 may come out one step of a channel apart.
            EXPECT_LE(largest, 1) << differing << " pixels differ";
            EXPECT_LE(differing, W * H / 10000) << "largest channel difference " << largest;
        }
        layer.frequencyVertical = paneVertical;
    }
    EXPECT_GE(edgeRowsUsed, 5) << "the ring wrapped, with the edge row before its first column";
}

TEST_F(FrequencyPaneGL, PitchIsDrawnWhenSlicesCrowdThePixelColumns)
{
    computeColumns();
    Options::AnalyzerDisplayType& d = Options::BrisantoGraphOptions::current().analyzerDisplayType();
    d.displayPitch = 2;
    session.track.pitch.assign(100, 440.0f);
    session.track.continuity.assign(100, 0.0f);
    session.track.mean.assign(100, 0.0f);
    auto renderer = makeRenderer(false, 0);
    auto* painter = dynamic_cast<FreqViewGLPainter*>(renderer->painter.get());
    ASSERT_NE(painter, nullptr);
    for (int step : {1, 2}) {
        session.track.step = step;
        painter->pitchReady = true;
        gl.clear();
        SpectrogramFrame& frame = session.spectrogram.columnStore().takeForDisplay();
        painter->paintUpdate(frame);
        // The pitch colour lights the 440 Hz row in the middle of the pane.
        const uint32_t pitch = painter->pitchColour;
        const int row = H - session.converters[0].toPixel(440.0);
        int best = 1000;
        for (int y = row - 3; y <= row + 3; ++y)
            best = std::min(best, distance(pixelAt(gl, W / 2, y), pitch));
        EXPECT_LT(best, 60) << step;
    }
}

// The dots' program is linked when dots are first drawn: a mean pitch turned on after the pane
// has drawn without it is drawn as dots, where instancing serves, at its row.
TEST_F(FrequencyPaneGL, MeanPitchTurnedOnLaterIsDrawnAsDotsAtItsRow)
{
    computeColumns();
    Options::AnalyzerDisplayType& d = Options::BrisantoGraphOptions::current().analyzerDisplayType();
    session.track.pitch.assign(100, 0.0f);
    session.track.continuity.assign(100, 0.0f);
    session.track.mean.assign(100, 440.0f);
    session.track.step = 2;
    auto renderer = makeRenderer(false, 0);
    auto* painter = dynamic_cast<FreqViewGLPainter*>(renderer->painter.get());
    ASSERT_NE(painter, nullptr);
    const int row = H - session.converters[0].toPixel(440.0);
    auto meanPitchDistance = [&] {
        painter->pitchReady = true;
        gl.clear();
        painter->paintUpdate(session.spectrogram.columnStore().takeForDisplay());
        int best = 1000;
        for (int y = row - 3; y <= row + 3; ++y)
            best = std::min(best, distance(pixelAt(gl, W / 2, y), painter->meanPitchColour));
        return best;
    };
    EXPECT_GT(meanPitchDistance(), 60) << "no mean pitch while it is off";
    ASSERT_NE(painter->dots, nullptr);
    EXPECT_EQ(painter->dots->program, nullptr) << "no dots drawn, no program";
    d.showMeanPitchLine = true;
    EXPECT_LT(meanPitchDistance(), 60);
    if (gl33Functions()) {
        EXPECT_NE(painter->dots->program, nullptr) << "the thinned-out mean pitch is drawn as dots";
    }
}

TEST_F(FrequencyPaneGL, LaterPassesOfAFrameDrawWhatItsFirstPassTook)
{
    computeColumns();
    auto renderer = makeRenderer(false, 0);
    SpectrogramColumnStore& store = session.spectrogram.columnStore();
    const int expectedRow = H - session.converters[0].toPixel(440.0);
    gl.clear();
    EXPECT_FALSE(renderer->painter->paintContent());
    EXPECT_NEAR(brightestRow(90), expectedRow, 1);
    // Columns published while the frame is drawn.
    session.input.rangeRestart = true;
    {
        QMutexLocker lock(&session.spectrogram.mutex());
        session.spectrogram.update(session.input, true);
    }
    ASSERT_FALSE(store.publish());
    // A later pass draws the same picture again and leaves them waiting.
    gl.clear();
    EXPECT_FALSE(renderer->painter->paintShownContent());
    EXPECT_NEAR(brightestRow(90), expectedRow, 1);
    EXPECT_GT(store.takeForDisplay().blockCount, 0);
}

// A frame that redraws strips of the pane draws in each only the ring segments and the pitch line
// under it; what it draws there must be the whole picture's pixels, also where a strip ends on a
// segment's edge (the ring's wrap, the selection's edges) or cuts a wide, steep pitch line.
TEST_F(FrequencyPaneGL, StripsOfAFrameDrawTheWholePicturesPixels)
{
    computeColumns();
    // Scrolled by 37 columns: the ring wraps inside the pane (the columns not computed yet are
    // left to the background, the picture drawn shifted).
    const int first = session.input.shownColumns.start + 37;
    session.input.requestColumns({first, first + W});
    session.input.commitRequestedRange();
    {
        QMutexLocker lock(&session.spectrogram.mutex());
        session.spectrogram.update(session.input, true);
    }
    session.spectrogram.columnStore().publish();
    session.selected = {(first + 50) * Hop, (first + 131) * Hop};
    Options::AnalyzerDisplayType& d = Options::BrisantoGraphOptions::current().analyzerDisplayType();
    d.displayPitch = 2;
    d.showMeanPitchLine = true;
    ColorTable::instance().setLineWidth(14, 7.0f);
    ColorTable::instance().setLineWidth(19, 3.0f);
    struct StripRenderer : FrequencyViewRenderer
    {
        using FrequencyViewRenderer::FrequencyViewRenderer;
        QRect drawnPart() const override { return part; }
        QRect part;
    };
    StripRenderer renderer(&session, 0, false);
    renderer.programCache = &cache;
    renderer.resizeView(W, H, 1.0);
    renderer.part = QRect(0, 0, W, H);
    auto* painter = dynamic_cast<FreqViewGLPainter*>(renderer.painter.get());
    ASSERT_NE(painter, nullptr);
    painter->reloadColours();
    QOpenGLFunctions* f = gl.context.functions();
    auto picture = [&] {
        std::vector<uint32_t> pixels(size_t(W) * H);
        f->glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    // The pitch at 2 pixels a slice (a line through the slices), then at 5 slices to a pixel column
    // (a line through each column's range): a sawtooth of 300 .. 1500 Hz, steep across every
    // strip's edges, with a gap and a jump that break the line. The mean pitch, a slower wave
    // across it, is a line over it at 2 pixels a slice and dots where slices crowd the columns.
    struct Case
    {
        int slices;
        int step;
    };
    for (const Case& c : {Case{100, 1}, Case{1000, 4}}) {
        SCOPED_TRACE(testing::Message() << c.slices << " slices");
        renderer.part = QRect(0, 0, W, H);
        session.track.step = c.step;
        session.track.pitch.resize(size_t(c.slices));
        for (int i = 0; i < c.slices; ++i)
            session.track.pitch[size_t(i)] = 300.0f + 1200.0f * float((i * 100 / c.slices) % 7) / 6.0f + float(i % 3);
        std::fill_n(session.track.pitch.begin() + c.slices * 3 / 10, c.slices / 20, 0.0f);
        session.track.continuity.assign(size_t(c.slices), 0.0f);
        session.track.continuity[size_t(c.slices * 7 / 10)] = 900.0f;
        session.track.mean.resize(size_t(c.slices));
        for (int i = 0; i < c.slices; ++i)
            session.track.mean[size_t(i)] = 900.0f + 500.0f * float(std::sin(i * 12.0 / c.slices));
        gl.clear();
        painter->paintContent();
        painter->paintOverlay();
        const std::vector<uint32_t> whole = picture();
        // Both lines show, each in its own colour.
        for (const uint32_t colour : {painter->pitchColour, painter->meanPitchColour}) {
            int best = 1000;
            for (const uint32_t pixel : whole)
                best = std::min(best, distance({int(pixel & 0xff), int((pixel >> 8) & 0xff), int((pixel >> 16) & 0xff), 0},
                                               colour));
            EXPECT_LT(best, 30) << std::hex << colour;
        }
        const int segments = painter->layer.segmentCount;
        ASSERT_GE(segments, 3);
        ASSERT_EQ(painter->layer.segmentsDrawn, segments);
        ASSERT_FALSE(painter->polylineStarts.empty());
        const size_t wholeLine = painter->polylinePoints.size();

        int fewer = 0;
        int shorter = 0;
        for (int x = 0; x < W; x += 3) {
            for (int width : {1, 5}) {
                const QRect strip = QRect(x, 0, width, H).intersected(QRect(0, 0, W, H));
                SCOPED_TRACE(testing::Message() << "strip from " << strip.left() << " wide " << strip.width());
                gl.clear();
                f->glEnable(GL_SCISSOR_TEST);
                f->glScissor(strip.x(), 0, strip.width(), H);
                renderer.part = strip;
                painter->paintShownContent();
                painter->paintOverlay();
                f->glDisable(GL_SCISSOR_TEST);
                fewer += painter->layer.segmentsDrawn < segments;
                shorter += painter->polylinePoints.size() < wholeLine;
                const std::vector<uint32_t> drawn = picture();
                int differing = 0;
                for (int y = 0; y < H; ++y)
                    for (int x1 = strip.left(); x1 <= strip.right(); ++x1)
                        differing += drawn[size_t(y * W + x1)] != whole[size_t(y * W + x1)];
                ASSERT_EQ(differing, 0);
            }
        }
        // Most strips lie within one segment and take a part of the line.
        EXPECT_GT(fewer, W / 3);
        EXPECT_GT(shorter, W / 3);
    }
}

TEST_F(FrequencyPaneGL, VibratoCyclesAreStripedAcrossTheTimeAxis)
{
    computeColumns();
    Options::AnalyzerDisplayType& d = Options::BrisantoGraphOptions::current().analyzerDisplayType();
    ColorTable::instance().setColor(17, 0xffffffffu);
    // 100 slices over the pane: cycles at slices 25 and 75 lie at x 50 and 150.
    session.track.pitch.assign(100, 0.0f);
    session.track.continuity.assign(100, 0.0f);
    session.track.cycles = {25.0, 75.0};
    auto renderer = makeRenderer(false, 0);
    for (bool shown : {true, false}) {
        d.showVibratoCycles = shown;
        gl.clear();
        renderer->painter->paintContent();
        renderer->painter->paintOverlay();
        // Far from the tone the spectrogram is black: the inverting stripes show white there.
        for (int x : {50, 150}) {
            int brightest = 0;
            for (int dx = -1; dx <= 1; ++dx)
                brightest = std::max(brightest, pixelAt(gl, x + dx, 10).brightness());
            EXPECT_EQ(brightest > 600, shown) << x;
        }
        EXPECT_LT(pixelAt(gl, 100, 10).brightness(), 100);
    }
}

TEST_F(FrequencyPaneGL, WithoutASelectionTheCurrentVibratoCycleIsMarked)
{
    computeColumns();
    Options::BrisantoGraphOptions& options = Options::BrisantoGraphOptions::current();
    const bool savedHighlight = options.vibratoDisplay.highlightCurrentCycle;
    ColorTable::instance().setColor(5, 0xff00ff00u);
    const int first = session.input.shownColumns.start;
    session.track.currentCycle = {(first + 60) * Hop, (first + 120) * Hop};
    session.vibratoActive = true;
    auto renderer = makeRenderer(false, 0);
    auto* painter = dynamic_cast<FreqViewGLPainter*>(renderer->painter.get());
    ASSERT_NE(painter, nullptr);
    auto greenNear = [&](int x) {
        for (int dx = -1; dx <= 1; ++dx) {
            const Rgba p = pixelAt(gl, x + dx, 10);
            if (p.g > 150 && p.r < 80 && p.b < 80)
                return true;
        }
        return false;
    };
    for (bool highlight : {true, false}) {
        options.vibratoDisplay.highlightCurrentCycle = highlight;
        gl.clear();
        renderer->painter->paintContent();
        EXPECT_EQ(painter->currentCycleShown, highlight);
        EXPECT_EQ(greenNear(60), highlight);
        EXPECT_EQ(greenNear(120), highlight);
        EXPECT_FALSE(greenNear(90));
    }
    // A selection wins over the cycle.
    options.vibratoDisplay.highlightCurrentCycle = true;
    session.selected = {(first + 20) * Hop, (first + 40) * Hop};
    gl.clear();
    renderer->painter->paintContent();
    EXPECT_FALSE(painter->currentCycleShown);
    EXPECT_TRUE(greenNear(20));
    EXPECT_FALSE(greenNear(60));
    options.vibratoDisplay.highlightCurrentCycle = savedHighlight;
}

TEST_F(FrequencyPaneGL, AnalysisWindowMarksFlankTheCursor)
{
    computeColumns();
    Options::BrisantoGraphOptions& options = Options::BrisantoGraphOptions::current();
    Options::AnalyzerDisplayType& d = options.analyzerDisplayType();
    const bool savedCrosshair = options.showTimeRangeCrosshair;
    d.displayPitch = 1;  // pitch on the spectrum only: nothing of it on the spectrogram
    ColorTable::instance().setColor(4, 0xff0000ffu);
    // Spectrum window 4096 frames, pitch window 1024, hop 256: 8 and 2 columns either side.
    session.track.window = 1024;
    auto renderer = makeRenderer(false, 0);
    auto red = [&](int x, int y) {
        const Rgba p = pixelAt(gl, x, y);
        return p.r > 150 && p.g < 80 && p.b < 80;
    };
    for (bool shown : {true, false}) {
        options.showTimeRangeCrosshair = shown;
        renderer->cursorTimePixel = 100.0;
        renderer->cursorFrequencyPixel = 60.0;
        gl.clear();
        renderer->painter->paintContent();
        EXPECT_EQ(red(92, 55), shown);   // spectrum window, above the cursor row
        EXPECT_EQ(red(108, 55), shown);
        EXPECT_EQ(red(98, 65), shown);   // pitch window, below it
        EXPECT_EQ(red(102, 65), shown);
        EXPECT_FALSE(red(92, 65));
        EXPECT_FALSE(red(100, 55));
        EXPECT_FALSE(red(92, 40));
    }
    options.showTimeRangeCrosshair = savedCrosshair;
}

TEST_F(FrequencyPaneGL, ThePitchLineTakesThePanesLineOffset)
{
    computeColumns();
    Options::AnalyzerDisplayType& d = Options::BrisantoGraphOptions::current().analyzerDisplayType();
    d.displayPitch = 2;
    session.track.pitch.assign(100, 440.0f);
    session.track.continuity.assign(100, 0.0f);
    session.track.mean.assign(100, 0.0f);
    struct OffsetRenderer : FrequencyViewRenderer
    {
        using FrequencyViewRenderer::FrequencyViewRenderer;
        std::pair<int, int> lineOffset() override { return {-7, -11}; }
    };
    OffsetRenderer renderer(&session, 0, false);
    renderer.programCache = &cache;
    renderer.resizeView(W, H, 1.0);
    auto* painter = dynamic_cast<FreqViewGLPainter*>(renderer.painter.get());
    ASSERT_NE(painter, nullptr);
    painter->pitchReady = true;
    painter->paintUpdate(session.spectrogram.columnStore().takeForDisplay());
    // Frequency runs vertically: the first value.
    EXPECT_EQ(painter->pitchLine->texturedParam, -7.0f);
}

TEST(FreqViewPainterTest, PitchPolylineBreaksAtGapsAndJumps)
{
    FakeSession session;
    session.converters[0] = linearScale(2000.0, 256);
    session.input.displayMode = AnalyzerDisplayModes::spectrogram();
    FrequencyViewRenderer renderer(&session, 0, false);
    FreqViewGLPainter painter(&renderer, &session, &renderer.drawingContext, &session.spectrogram);
    painter.width = 100;
    painter.height = 256;
    painter.converter = session.converters[0];
    // Slice 3 is at 1 Hz (no pitch) and slice 6 jumps by 800 cents.
    session.track.pitch = {0.0f, 200.0f, 210.0f, 1.0f, 220.0f, 230.0f, 240.0f, 250.0f};
    session.track.continuity = {0, 0, 10, 0, 0, 10, 800, 10};
    session.track.sliceMapping({0, 8}, 1, painter.sliceMapping);
    painter.pitchPolylines(session.track.pitch, 0);
    // Three polylines of two points: slices 1-2, 4-5 and 6-7.
    EXPECT_EQ(painter.polylineStarts, (std::vector<int>{0, 2, 4}));
    ASSERT_EQ(painter.polylinePoints.size(), 6u);
    // Time runs along x; each point lies at its frequency's height. The pane's scale counts its
    // pixels down from the top, while the device's y runs up from -1 at the bottom.
    const auto& p = painter.polylinePoints;
    EXPECT_LT(p[0].x(), p[1].x());
    EXPECT_LT(p[1].x(), p[2].x());
    ASSERT_TRUE(session.converters[0].flipped());
    EXPECT_NEAR(p[0].y(), 1.0 - session.converters[0].toPixelExact(200.0) * 2.0 / 256, 1e-6);
    EXPECT_NEAR(p[5].y(), 1.0 - session.converters[0].toPixelExact(250.0) * 2.0 / 256, 1e-6);
    EXPECT_LT(p[0].y(), p[5].y());  // the higher pitch is drawn higher

    // A continuity list of another length draws nothing.
    session.track.continuity.pop_back();
    painter.pitchPolylines(session.track.pitch, 0);
    EXPECT_TRUE(painter.polylineStarts.empty());
}

// With several slices to a pixel column, the line goes through each column's lowest and highest
// slice, in the order the track reaches them, at the column's middle: a swing faster than a
// column stays as wide as it is (every fourth slice of it would be a flat line), and a gap or a
// jump still breaks the line.
TEST(FreqViewPainterTest, CrowdedSlicesDrawEachColumnsRange)
{
    FakeSession session;
    session.converters[0] = linearScale(2000.0, 256);
    session.input.displayMode = AnalyzerDisplayModes::spectrogram();
    FrequencyViewRenderer renderer(&session, 0, false);
    FreqViewGLPainter painter(&renderer, &session, &renderer.drawingContext, &session.spectrogram);
    painter.width = 20;
    painter.height = 256;
    painter.converter = session.converters[0];
    // 100 slices over 20 columns, one swing of 300 +-40 Hz every 4 slices; slices 50-54 (column
    // 10) have no pitch, slice 80 jumps.
    auto& pitch = session.track.pitch;
    pitch.assign(100, 0.0f);
    session.track.continuity.assign(100, 5.0f);
    for (int i = 0; i < 100; ++i)
        pitch[size_t(i)] = i >= 50 && i < 55 ? 0.0f : float(300.0 + 40.0 * std::sin(i * M_PI / 2.0 + 0.3));
    session.track.continuity[80] = 900.0f;
    session.track.step = 4;
    session.track.sliceMapping({0, 100}, 1, painter.sliceMapping);
    painter.pitchPolylines(pitch, 0);

    // Columns 0-9, 11-15 and 16-19 (slice 80 opens column 16).
    EXPECT_EQ(painter.polylineStarts, (std::vector<int>{0, 20, 30}));
    ASSERT_EQ(painter.polylinePoints.size(), 38u);
    const LinLogConverter& scale = session.converters[0];
    auto deviceY = [&](double hz) { return 1.0 - scale.toPixelExact(hz) * 2.0 / 256; };
    size_t k = 0;
    for (int column = 0; column < 20; ++column) {
        if (column == 10)
            continue;
        SCOPED_TRACE(testing::Message() << "column " << column);
        const auto first = pitch.begin() + column * 5, last = first + 5;
        const auto low = std::min_element(first, last), high = std::max_element(first, last);
        const bool lowFirst = low < high;
        ASSERT_LT(k + 1, painter.polylinePoints.size());
        const QPointF a = painter.polylinePoints[k], b = painter.polylinePoints[k + 1];
        k += 2;
        EXPECT_NEAR(a.x(), (column + 0.5) * 2.0 / 20 - 1.0, 1e-9);
        EXPECT_NEAR(b.x(), a.x(), 1e-9);
        EXPECT_NEAR(a.y(), deviceY(lowFirst ? *low : *high), 1e-6);
        EXPECT_NEAR(b.y(), deviceY(lowFirst ? *high : *low), 1e-6);
        // The stroke spans most of the swing.
        EXPECT_GT(std::fabs(a.y() - b.y()), std::fabs(deviceY(300.0 + 30.0) - deviceY(300.0 - 30.0)));
    }
}

// A frame that redraws a strip of the pane builds the pitch line only under the strip and its
// margin, with the points the whole line has there; a whole pane builds all of it.
TEST(FreqViewPainterTest, APitchLineForAStripOfThePaneTakesOnlyTheSlicesUnderIt)
{
    FakeSession session;
    session.converters[0] = linearScale(2000.0, 256);
    session.input.displayMode = AnalyzerDisplayModes::spectrogram();
    struct StripRenderer : FrequencyViewRenderer
    {
        using FrequencyViewRenderer::FrequencyViewRenderer;
        QRect drawnPart() const override { return part; }
        QRect part;
    };
    StripRenderer renderer(&session, 0, false);
    FreqViewGLPainter painter(&renderer, &session, &renderer.drawingContext, &session.spectrogram);
    painter.width = 200;
    painter.height = 256;
    painter.converter = session.converters[0];
    session.track.pitch.assign(100, 0.0f);
    session.track.continuity.assign(100, 5.0f);
    for (size_t i = 0; i < session.track.pitch.size(); ++i)
        session.track.pitch[i] = 200.0f + float(i);
    session.track.sliceMapping({0, 100}, 1, painter.sliceMapping);

    renderer.part = QRect(0, 0, 200, 256);
    painter.pitchPolylines(session.track.pitch, 0);
    const std::vector<QPointF> whole = painter.polylinePoints;
    ASSERT_EQ(whole.size(), 100u);

    struct Case
    {
        QRect part;
        int margin;
    };
    for (const Case& c : {Case{QRect(80, 0, 20, 256), 0}, Case{QRect(80, 0, 20, 256), 10}, Case{QRect(0, 0, 6, 256), 4},
                          Case{QRect(190, 0, 10, 256), 0}}) {
        SCOPED_TRACE(testing::Message() << "strip from " << c.part.left() << " wide " << c.part.width() << ", margin "
                                        << c.margin);
        renderer.part = c.part;
        painter.pitchPolylines(session.track.pitch, c.margin);
        const auto& points = painter.polylinePoints;
        ASSERT_EQ(painter.polylineStarts, std::vector<int>{0});
        ASSERT_LT(points.size(), whole.size());
        // The device x of a pane pixel; the built points reach past both edges of the strip.
        auto deviceX = [](int pixel) { return pixel * 2.0 / 200 - 1.0; };
        EXPECT_LE(points.front().x(), std::max(deviceX(c.part.left() - c.margin), whole.front().x()) + 1e-9);
        EXPECT_GE(points.back().x(), std::min(deviceX(c.part.right() + 1 + c.margin), whole.back().x()) - 1e-9);
        // And they are the whole line's own points.
        const auto at = std::find(whole.begin(), whole.end(), points.front());
        ASSERT_NE(at, whole.end());
        EXPECT_TRUE(std::equal(points.begin(), points.end(), at));
    }
}

// ---- Read-outs

TEST(FrequencyViewRendererTest, NoteReadoutShowsCentsFromTheTemperedPitch)
{
    EXPECT_TRUE(FrequencyViewRenderer::noteWithCents(440.0).endsWith(QStringLiteral("+0ct")));
    EXPECT_TRUE(FrequencyViewRenderer::noteWithCents(440.0 * std::pow(2.0, -1.0 / 1200.0))
                    .endsWith(QStringLiteral("-1ct")));
    EXPECT_TRUE(FrequencyViewRenderer::noteWithCents(440.0 * std::pow(2.0, 12.0 / 1200.0))
                    .endsWith(QStringLiteral("+12ct")));
}

class ReadoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session.converters[0] = linearScale(2000.0, 300);
        session.converters[1] = linearScale(2000.0, 300);
        saved = Options::BrisantoGraphOptions::current().analyzerDisplayType();
        display().writeCursorInfo = true;
        display().pitchCursorLabel = true;
        display().trackPitchOn2ndSpectrum = true;
        display().showFreqOn2ndSpectrum = true;
        display().showIntensityOn2ndSpectrum = true;
    }
    void TearDown() override { Options::BrisantoGraphOptions::current().analyzerDisplayType() = saved; }
    static Options::AnalyzerDisplayType& display()
    {
        return Options::BrisantoGraphOptions::current().analyzerDisplayType();
    }

    FakeSession session;
    Options::AnalyzerDisplayType saved;
};

TEST_F(ReadoutTest, PitchReadoutReservesLinesAndClampsLevel)
{
    FrequencyViewRenderer r(&session, 1, true);
    r.width = 300;
    r.height = 200;
    const int h = r.readoutLineHeight();
    const int top = 200 - 4 * h + h / 2;

    // Amplitude 0: label, note and frequency on their lines, no level line.
    r.drawPitchReadout(440.0f, 0.0f);
    ASSERT_EQ(r.readoutLines.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.readoutLines[size_t(i)].position, QPoint(h / 2, top + i * h)) << i;
    }
    EXPECT_TRUE(r.readoutLines[2].text.contains(QStringLiteral("440 Hz")));

    // No pitch: the three upper lines stay reserved, the level is on the bottom line; above 1 it reads 0 dB.
    r.readoutLines.clear();
    r.drawPitchReadout(0.0f, 2.0f);
    ASSERT_EQ(r.readoutLines.size(), 1u);
    EXPECT_EQ(r.readoutLines[0].position.y(), top + 3 * h);
    EXPECT_EQ(r.readoutLines[0].text, QStringLiteral("0.000 dB"));

    // Everything off: nothing, also with the label on.
    r.readoutLines.clear();
    display().trackPitchOn2ndSpectrum = display().showFreqOn2ndSpectrum = display().showIntensityOn2ndSpectrum = false;
    r.drawPitchReadout(440.0f, 0.5f);
    EXPECT_TRUE(r.readoutLines.empty());
}

TEST_F(ReadoutTest, CursorReadoutSkipsFrequencyLinesWithoutAFrequency)
{
    display().pitchCursorLabel = false;
    display().trackPitchOn2ndSpectrum = false;
    display().showFreqOn2ndSpectrum = false;
    FrequencyViewRenderer r(&session, 1, true);
    r.width = 300;
    r.height = 200;
    r.cursorFrequency = 0.0;
    r.cursorIntensity = -12.5f;
    r.drawCursorReadout();
    const int h = r.readoutLineHeight();
    ASSERT_EQ(r.readoutLines.size(), 1u);
    EXPECT_EQ(r.readoutLines[0].position.y(), 200 - h + h / 2);
    const int digits = int(Options::BrisantoGraphOptions::current().analyzerData.freqDisplayDigits);
    EXPECT_EQ(r.readoutLines[0].text, QString::asprintf("%.*f dB", digits, -12.5));
}

TEST_F(ReadoutTest, IntensityAxisAndCursorExchange)
{
    session.converters[1] = linearScale(2000.0, 200);
    FrequencyViewRenderer r(&session, 1, true);
    r.width = 300;
    r.height = 200;
    r.drawingContext.width = 300;
    r.drawingContext.height = 200;
    // Frequency vertical: the decibel axis runs across x, top at the right edge.
    EXPECT_DOUBLE_EQ(r.setIntensityAxis(-20.0, 60.0), 300.0);
    EXPECT_DOUBLE_EQ(r.intensityPixel(-80.0), 0.0);
    EXPECT_DOUBLE_EQ(r.intensityPixel(-20.0), 300.0);
    // Normalised spectra run from -range to 0 whatever the range asked for.
    display().normalizeSpectrum = true;
    r.setIntensityAxis(-20.0, 60.0);
    const double range = Options::BrisantoGraphOptions::current().analyzerData.normalizedSpectrumRange;
    EXPECT_DOUBLE_EQ(r.intensityPixel(0.0), 300.0);
    EXPECT_DOUBLE_EQ(r.intensityPixel(-range), 0.0);
    display().normalizeSpectrum = false;

    // A cursor of another pane: the frequency and the intensity arrive, a clear removes both lines.
    r.analyzer = AnalyzerDisplayModes::spectrum();
    r.cursorChanged(4 | 8, 440.0, 120, 0.0);
    EXPECT_TRUE(r.frequencyCursorOn);
    EXPECT_TRUE(r.timeCursorOn);
    EXPECT_EQ(r.cursorFrequencyPixel, session.converters[1].toPixel(440.0));
    EXPECT_EQ(r.cursorTimePixel, 120.0);
    r.cursorChanged(3, 0.0, -1, 0.0);
    EXPECT_FALSE(r.frequencyCursorOn);
    EXPECT_FALSE(r.timeCursorOn);

    // A pointer move tells the other panes: flags 28 from a secondary spectrum.
    r.setCursorFromPixel(QPoint(50, 80), true, true, false);
    ASSERT_FALSE(session.notes.empty());
    EXPECT_EQ(session.notes.back().flags, 28);
    // 80 pixels from the top of 200 is 120 from the bottom: 2000 Hz x 120 / 200.
    EXPECT_NEAR(session.notes.back().frequency, 1200.0, 2000.0 / 200);
    r.clearCursor(false);
    EXPECT_EQ(session.notes.back().flags, 3);
    EXPECT_LT(r.cursorTimePixel, 0.0);
}

TEST_F(ReadoutTest, StatusTimeUsesTheDocumentsTimeFormatAndTheStatusBarRereadsThePane)
{
    struct Host : StatusbarHost
    {
        void showStatusFrom(const StatusbarSource* source) override { last = source; }
        const StatusbarSource* last = nullptr;
    } host;
    StatusbarHost::setInstance(&host);
    FrameNumberFormatter format;
    format.setType(FrameNumberFormatter::Minutes);
    session.format = &format;
    FrequencyViewRenderer r(&session, 0, false);
    r.width = 300;
    r.height = 300;
    r.drawingContext.width = 300;
    r.drawingContext.height = 300;
    r.analyzer = AnalyzerDisplayModes::spectrogram();
    r.timeAxis = LinearMapping::fromRanges(1.0, 4.0, 0.0, 300.0);
    r.setCursorFromPixel(QPoint(150, 100), true, true, false);
    EXPECT_EQ(host.last, &r);
    EXPECT_EQ(r.statusInfo(), &session);
    StatusRecord record;
    r.fillStatus(record);
    EXPECT_DOUBLE_EQ(record.time, 2.5);
    EXPECT_EQ(record.timeText, QStringLiteral("0:02.50m"));
    EXPECT_GT(record.frequency, 0.0);
    EXPECT_TRUE(record.frequencyText.endsWith(QStringLiteral(" Hz")));
    EXPECT_FALSE(record.noteLabel.isEmpty());
    // Without a time format: seconds.
    session.format = nullptr;
    r.fillStatus(record);
    EXPECT_EQ(record.timeText, QStringLiteral("2.50s"));
    // A cleared cursor leaves the record alone and tells the status bar.
    host.last = nullptr;
    r.clearCursor(false);
    EXPECT_EQ(host.last, &r);
    StatusRecord empty;
    r.fillStatus(empty);
    EXPECT_LT(empty.time, 0.0);
    StatusbarHost::setInstance(nullptr);
}

TEST_F(ReadoutTest, DragsSnapToMarkersOnlyAlongAHorizontalTimeAxis)
{
    // 48000 frames over 300 pixels; a marker over frames 16000 .. 32000 (pixels 100 .. 200) and
    // a point marker at frame 40000 (pixel 250).
    FileMarkerData markers;
    markers.addMarker(1.0 / 3.0, 2.0 / 3.0, 1.0 / 48000, L"range", -1, 1);
    markers.addMarker(40000.0 / 48000, 40000.0 / 48000, 1.0 / 48000, L"point", -1, 1);
    session.markers = &markers;
    session.input.shownColumns = {0, 100};
    session.input.shownHopSize = 480;
    session.input.columnMapping = LinearMapping::fromRanges(0.0, 48000.0, 0.0, 300.0);
    FrequencyViewRenderer r(&session, 0, false);
    r.drawingContext.frequencyVertical = true;
    const std::pair<int, int> cases[] = {{102, 100}, {97, 100}, {104, 104}, {199, 200}, {150, 150}, {252, 250}, {30, 30}};
    for (const auto& [x, expected] : cases) {
        int t = x;
        r.snapToMarker(t);
        EXPECT_EQ(t, expected) << x;
    }
    // Markers outside the shown frames do not attract.
    session.input.shownColumns = {0, 80};
    int t = 252;
    r.snapToMarker(t);
    EXPECT_EQ(t, 252);
    // Time running vertically: no snapping.
    session.input.shownColumns = {0, 100};
    r.drawingContext.frequencyVertical = false;
    t = 102;
    r.snapToMarker(t);
    EXPECT_EQ(t, 102);
}

// ---- Spectrum painter

TEST(SpectrumPainterTest, TypesChooseCurveAndFill)
{
    struct Case
    {
        unsigned type;
        bool curve, fill;
    };
    const Case cases[] = {{0, true, false}, {1, false, true}, {2, true, true}, {3, false, true}};
    for (const Case& c : cases) {
        bool curve = false;
        bool fill = false;
        SpectrumGLPainter::spectrumParts(c.type, curve, fill);
        EXPECT_EQ(curve, c.curve) << c.type;
        EXPECT_EQ(fill, c.fill) << c.type;
    }
    const SpectrumIntensityTransform t = SpectrumIntensityTransform::of(-20.0, 60.0);
    EXPECT_DOUBLE_EQ(t.toNdc(-80.0), -1.0);
    EXPECT_DOUBLE_EQ(t.toNdc(-20.0), 1.0);
    EXPECT_DOUBLE_EQ(SpectrumIntensityTransform::of(0.0, 0.0).toNdc(5.0), 0.0);
}

class SpectrumPaneGL : public FrequencyPaneGL
{
protected:
    static constexpr int SpectrumRate = 45056;  // 11 Hz per bin of a 4096-point transform

    void fillSpectrum(int peakBin)
    {
        FreqViewModelSpectrum& model = session.spectrum;
        model.binMap.init(H, Points / 2, SpectrumRate, session.converters[1], 0, 0);
        SpectrumResult* r = model.frontBuffer();
        r->spectrum.assign(size_t(Points / 2), -90.0f);
        for (int k = peakBin - 1; k <= peakBin + 1; ++k)
            r->spectrum[size_t(k)] = -22.0f;
        r->minimum = -90.0f;
        r->maximum = -22.0f;
        r->mapped = false;
    }
};

TEST_F(SpectrumPaneGL, SpectrumPeakAndTypes)
{
    Options::BrisantoGraphOptions& options = Options::BrisantoGraphOptions::current();
    Options::AnalyzerDisplayType& d = options.analyzerDisplayType();
    d.displaySpectrum = true;
    d.unfilteredSpectrum = false;
    d.normalizeSpectrum = false;
    session.converters[1] = linearScale(2000.0, H);
    session.input.colorMapTop = -20.0;
    session.input.colorMapRange = 80.0;
    fillSpectrum(40);  // 440 Hz
    auto renderer = makeRenderer(true, 1);
    auto* painter = dynamic_cast<SpectrumGLPainter*>(renderer->painter.get());
    ASSERT_NE(painter, nullptr);

    struct Case
    {
        unsigned type;
        bool curve, fill;
        int fillKind;
    };
    const Case cases[] = {{0, true, false, 3}, {1, false, true, 1}, {2, true, true, 1}, {3, false, true, 3}};
    for (const Case& c : cases) {
        d.spectrumType2 = c.type;
        painter->reloadColours();
        gl.clear();
        painter->paintOverlay();
        EXPECT_EQ(painter->drewCurve, c.curve) << c.type;
        EXPECT_EQ(painter->drewFill, c.fill) << c.type;
        EXPECT_EQ(painter->fillKind, c.fillKind) << c.type;
        // The peak reaches furthest along the intensity axis (x), at the row of 440 Hz.
        std::vector<int> reach(size_t(H), -1);
        for (int y = 0; y < H; ++y) {
            for (int x = W - 1; x >= 0; --x) {
                const Rgba p = pixelAt(gl, x, y);
                if (std::max({p.r, p.g, p.b}) > 40) {
                    reach[size_t(y)] = x;
                    break;
                }
            }
        }
        const int bestX = *std::max_element(reach.begin(), reach.end());
        // The middle of the rows that reach furthest.
        int rows = 0;
        int sum = 0;
        for (int y = 0; y < H; ++y) {
            if (reach[size_t(y)] >= bestX - 1) {
                sum += y;
                ++rows;
            }
        }
        const int bestRow = rows ? sum / rows : -1;
        EXPECT_NEAR(bestRow, H - session.converters[1].toPixel(440.0), 1) << c.type;
        // -22 dB on an axis from -100 to -20 dB lies near the right edge.
        EXPECT_NEAR(bestX, (-22.0 + 100.0) / 80.0 * W, 4) << c.type;
    }
}

// A spectrum result of 2048 bins at -90 dB with a peak of three bins; smoothed values at a level.
void fillAverage(SpectrumResult& r, int peakBin, float smoothedLevel)
{
    r.spectrum.assign(2048, -90.0f);
    for (int k = peakBin - 1; k <= peakBin + 1; ++k)
        r.spectrum[size_t(k)] = -22.0f;
    r.display.assign(2048, smoothedLevel);
    r.minimum = -90.0f;
    r.maximum = -22.0f;
    r.mapped = false;
}

TEST_F(SpectrumPaneGL, AverageSpectraOfThisViewAreDrawnInTheirColoursAndSmoothedLighter)
{
    Options::BrisantoGraphOptions& options = Options::BrisantoGraphOptions::current();
    Options::AnalyzerDisplayType& d = options.analyzerDisplayType();
    d.displaySpectrum = false;
    d.normalizeSpectrum = false;
    d.displayAverageSpectrum = true;
    d.displaySmoothedAverageSpectra = true;
    session.converters[1] = linearScale(2000.0, H);
    session.input.colorMapTop = -20.0;
    session.input.colorMapRange = 80.0;
    session.view = 3;
    BinToRowMap map;
    map.init(H, Points / 2, SpectrumRate, session.converters[1], 0, 0);
    // Ours in red (440 Hz), a pending one in green, another view's in blue, a global one in
    // magenta (880 Hz); red in the low byte.
    SpectrumResult results[4];
    fillAverage(results[0], 40, -60.0f);
    fillAverage(results[1], 120, -90.0f);
    fillAverage(results[2], 120, -90.0f);
    fillAverage(results[3], 80, -90.0f);
    session.averages = {{false, false, 3, 0xff0000ffu, &results[0], &map},
                        {true, false, 3, 0xff00ff00u, &results[1], &map},
                        {false, false, 4, 0xffff0000u, &results[2], &map},
                        {false, true, 9, 0xffff00ffu, &results[3], &map}};
    auto renderer = makeRenderer(true, 1);
    auto* painter = dynamic_cast<SpectrumGLPainter*>(renderer->painter.get());
    ASSERT_NE(painter, nullptr);
    gl.clear();
    painter->paintOverlay();
    EXPECT_FALSE(painter->drewCurve);

    // The colour whose pixel reaches furthest along the intensity axis in a row.
    auto reach = [&](int y, auto isColour) {
        for (int x = W - 1; x >= 0; --x)
            if (isColour(pixelAt(gl, x, y)))
                return x;
        return -1;
    };
    auto red = [](const Rgba& p) { return p.r > 120 && p.g < 90 && p.b < 90; };
    auto magenta = [](const Rgba& p) { return p.r > 120 && p.b > 120 && p.g < 90; };
    const int row440 = H - session.converters[1].toPixel(440.0);
    const int row880 = H - session.converters[1].toPixel(880.0);
    const int row1320 = H - session.converters[1].toPixel(1320.0);
    // -22 dB on an axis from -100 to -20 dB lies near the right edge.
    const int peakX = int((-22.0 + 100.0) / 80.0 * W);
    int best = 0;
    for (int y = row440 - 1; y <= row440 + 1; ++y)
        best = std::max(best, reach(y, red));
    EXPECT_NEAR(best, peakX, 4);
    best = 0;
    for (int y = row880 - 1; y <= row880 + 1; ++y)
        best = std::max(best, reach(y, magenta));
    EXPECT_NEAR(best, peakX, 4);
    // Nothing of the pending average nor of the other view's.
    for (int y = row1320 - 2; y <= row1320 + 2; ++y)
        for (int x = W / 2; x < W; ++x) {
            const Rgba p = pixelAt(gl, x, y);
            EXPECT_FALSE(p.g > 120 && p.r < 90) << x << "," << y;
            EXPECT_FALSE(p.b > 120 && p.r < 90) << x << "," << y;
        }
    // Our smoothed curve at -60 dB, in red made 11 % lighter.
    const QColor lighter = QColor(255, 0, 0).lighter(111);
    const uint32_t lighterPacked = uint32_t(lighter.red()) | uint32_t(lighter.green()) << 8 | uint32_t(lighter.blue()) << 16;
    const int smoothedX = int((-60.0 + 100.0) / 80.0 * W);
    int nearest = 1000;
    for (int x = smoothedX - 2; x <= smoothedX + 2; ++x)
        nearest = std::min(nearest, distance(pixelAt(gl, x, 200), lighterPacked));
    EXPECT_LT(nearest, 40);
    EXPECT_EQ(painter->averageCurves, 4);  // two curves each of ours and the global one
}

TEST_F(SpectrumPaneGL, ResonanceCurvePeaksAtItsFormantAndMarksOnlyEnabledFilters)
{
    Options::BrisantoGraphOptions& options = Options::BrisantoGraphOptions::current();
    Options::AnalyzerDisplayType& d = options.analyzerDisplayType();
    Options::AnalyzerData savedData = options.analyzerData;
    d.displaySpectrum = false;
    d.resonanceCurve = true;
    options.analyzerData.resonanceIntensityTop = 0.0;
    options.analyzerData.resonanceIntensityRange = 60.0;
    ColorTable::instance().setColor(21, 0xff00ff00u);
    session.converters[1] = linearScale(2000.0, H);

    FormantEstimator estimator;
    estimator.prepare(48000.0, 4096);
    Options::FilterParam formant;
    formant.frequency = 1000.0;
    formant.bandwidth = 100.0;
    formant.gain = 1.0;
    formant.enabled = true;
    estimator.setInitialFormants({formant});
    estimator.updateResponse();
    session.estimator = &estimator;
    Options::FilterParam disabled = formant;
    disabled.frequency = 1500.0;
    disabled.enabled = false;
    session.resonances = {formant, disabled};
    // Bound to the enabled filter, to the disabled one, and to no filter of the node.
    render::Ruler bound;
    bound.value = 1000.0;
    bound.intensity = -30.0;
    bound.number = 0;
    render::Ruler boundToDisabled = bound;
    boundToDisabled.value = 500.0;
    boundToDisabled.number = 1;
    render::Ruler outside = bound;
    outside.value = 250.0;
    outside.number = 5;
    session.rulers.numberedRulers = {bound, boundToDisabled};
    session.rulers.freeRulers = {outside};

    auto renderer = makeRenderer(true, 1);
    auto* painter = dynamic_cast<SpectrumGLPainter*>(renderer->painter.get());
    ASSERT_NE(painter, nullptr);
    gl.clear();
    painter->paintOverlay();
    options.analyzerData = savedData;

    // The curve reaches the right edge (0 dB) at the row of its formant.
    auto green = [](const Rgba& p) { return p.g > 120 && p.r < 90 && p.b < 90; };
    int bestRow = -1;
    int bestX = -1;
    for (int y = 0; y < H; ++y)
        for (int x = W - 1; x > bestX; --x)
            if (green(pixelAt(gl, x, y))) {
                bestX = x;
                bestRow = y;
                break;
            }
    EXPECT_NEAR(bestRow, H - session.converters[1].toPixel(1000.0), 2);
    EXPECT_GE(bestX, W - 3);

    // One mark, centred on (level -30 dB: the middle of the axis, the row of 1000 Hz).
    EXPECT_EQ(painter->resonanceMarks, 1);
    auto litAround = [&](int cx, int cy) {
        int lit = 0;
        for (int y = cy - 4; y <= cy + 4; ++y)
            for (int x = cx - 4; x <= cx + 4; ++x)
                lit += pixelAt(gl, x, y).brightness() > 60 && !green(pixelAt(gl, x, y));
        return lit;
    };
    EXPECT_GT(litAround(W / 2, H - session.converters[1].toPixel(1000.0)), 0);
    EXPECT_EQ(litAround(W / 2, H - session.converters[1].toPixel(500.0)), 0);
    EXPECT_EQ(litAround(W / 2, H - session.converters[1].toPixel(250.0)), 0);
}

// ---- Slider and filter overlay

TEST(SlidersForegroundTest, SingleFilterShowsNoBandAndDisabledFiltersAreDimmed)
{
    SlidersForeground overlay(0, false);
    overlay.resize(300, 200);
    overlay.glyphSize = 15;
    FrequencyFilterData filters;
    FrequencyFilter a;
    a.lowerFrequency = 200.0f;
    a.upperFrequency = 400.0f;
    filters.filters.push_back(a);
    const LinLogConverter scale = linearScale(2000.0, 200);
    FilterControlLayout layout;
    layoutFilterControls(layout, 300, true, 15);
    const FilterButtonGeometry geometry = FilterButtonGeometry::fromLayout(layout);
    overlay.addFilterGlyphs(filters, scale, geometry);
    const int single = overlay.glyphQuads;
    // Upper and lower edge, inclusive, exclusive, enable and delete, plus the strength knob.
    EXPECT_EQ(single, geometry.strengthScale ? 7 : 6);

    FrequencyFilter b = a;
    b.lowerFrequency = 600.0f;
    b.upperFrequency = 900.0f;
    b.enabled = false;
    filters.filters.push_back(b);
    overlay.addFilterGlyphs(filters, scale, geometry);
    // Each filter adds the band and the solo glyph now.
    EXPECT_EQ(overlay.glyphQuads, 2 * (single + 2));
    EXPECT_EQ(overlay.glyphs.vertices().size(), size_t(4 * overlay.glyphQuads));
}

TEST_F(FrequencyPaneGL, OverlayLabelsFollowTransparencyAndPartialUploadKeepsColours)
{
    Options::BrisantoGraphOptions& options = Options::BrisantoGraphOptions::current();
    SlidersForeground overlay(0, false);
    overlay.initialise(cache);
    overlay.resize(W, H);

    QImage labels(64, 32, QImage::Format_RGB32);
    labels.fill(QColor(255, 0, 0));
    EXPECT_TRUE(overlay.setLabelImage(labels));
    // Same size: the texture stays; only the band of packed labels is written.
    labels.fill(QColor(0, 0, 255));
    EXPECT_FALSE(overlay.setLabelImage(labels));
    overlay.uploadLabelRows(labels, 8);
    EXPECT_EQ(overlay.lastPartialRows, 8);

    std::vector<unsigned char> texels(size_t(64 * 32 * 4));
    overlay.labels.texture()->bind();
    gl33Functions()->glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    overlay.labels.texture()->release();
    // Row 0 is now blue (not red: the channels keep their order), row 20 still red.
    EXPECT_EQ(texels[0], 0);
    EXPECT_EQ(texels[2], 255);
    const size_t row20 = size_t(20 * 64 * 4);
    EXPECT_EQ(texels[row20], 255);
    EXPECT_EQ(texels[row20 + 2], 0);

    // Label opacity from the slider transparency.
    session.converters[0] = linearScale(2000.0, H);
    session.sliders.setTimeRange(0.0, 1.0, nullptr, true);
    session.sliders.insertSlider(0.2, 0.6, 220.0f, 3);
    FrequencyViewRenderer renderer(&session, 0, false);
    renderer.programCache = &cache;
    renderer.resizeView(W, H, 1.0);
    const bool transparent = options.drawTransparentSliders;
    const int value = options.sliderTransparencyValue;
    options.drawTransparentSliders = true;
    options.sliderTransparencyValue = 25;
    overlay.drawSliders(renderer, session.sliders, renderer.drawingContext, dummyDrawer, true);
    EXPECT_FLOAT_EQ(overlay.labelOpacity, 0.75f);
    EXPECT_GT(overlay.labelQuads, 0);
    EXPECT_EQ(overlay.glyphQuads, 5);
    EXPECT_FALSE(overlay.lines.indices().empty());
    options.drawTransparentSliders = false;
    overlay.drawSliders(renderer, session.sliders, renderer.drawingContext, dummyDrawer, true);
    EXPECT_FLOAT_EQ(overlay.labelOpacity, 1.0f);
    options.drawTransparentSliders = transparent;
    options.sliderTransparencyValue = value;
}

TEST_F(ReadoutTest, WheelZoomsFrequencyWithAltOrOverTheSpectrum)
{
    session.converters[0] = linearScale(2000.0, 200);
    FrequencyViewRenderer r(&session, 0, false);
    r.width = 300;
    r.height = 200;
    // The views show 1 .. 4 s: the window's input has committed those columns, and the pane
    // has taken them from its painter, as after a computed update.
    const FrameRange shown(session.rate, 4 * session.rate);
    session.input.setWidth(300);
    session.input.setHopSize(480);
    session.input.jumpToSampleRange(shown);
    session.input.commitRequestedRange();
    r.setTimeAxis(shown);
    struct Case
    {
        QPoint point;
        QPoint delta;
        Qt::KeyboardModifiers modifiers;
        bool spectrumPane;
        bool handled;
        bool frequencyZoom;
    };
    const Case cases[] = {
        {{100, 50}, {0, 120}, Qt::NoModifier, false, true, false},
        {{100, 50}, {0, 120}, Qt::AltModifier, false, true, true},
        {{100, 50}, {0, -120}, Qt::NoModifier, true, true, true},
        {{0, 50}, {0, 120}, Qt::NoModifier, false, false, false},   // on the edge of the time axis
        {{300, 50}, {0, 120}, Qt::AltModifier, false, false, false},
    };
    for (const Case& c : cases) {
        session.committedIndex = -1;
        session.timeZooms.clear();
        EXPECT_EQ(r.wheel(c.point, c.delta, c.modifiers, c.spectrumPane), c.handled);
        EXPECT_EQ(session.committedIndex == 0, c.frequencyZoom) << c.point.x() << " " << int(c.modifiers);
        EXPECT_EQ(!session.timeZooms.empty(), c.handled && !c.frequencyZoom);
    }
    // Time zoom about the pointer: its pixel and the time under it.
    r.wheel({150, 20}, {0, 240}, Qt::NoModifier, false);
    ASSERT_EQ(session.timeZooms.size(), 1u);
    EXPECT_EQ(session.timeZooms[0].delta, 240);
    EXPECT_EQ(session.timeZooms[0].pixel, 150);
    EXPECT_DOUBLE_EQ(session.timeZooms[0].seconds, 2.5);
    // One notch zooms by 10 %; a horizontal delta wins over the vertical one.
    r.wheel({150, 100}, {120, -120}, Qt::AltModifier, false);
    const double before = session.converters[0].requiredMax() - session.converters[0].requiredMin();
    const double after = session.committed.requiredMax() - session.committed.requiredMin();
    EXPECT_NEAR(after, before / 1.1, before * 0.01);
}

// ---- Frequency panes

class FrequencyPaneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session.converters[0] = linearScale(2000.0, 200);
        session.converters[1] = linearScale(2000.0, 200);
    }
    static void sendWheel(QObject* pane, QPoint point, QPoint delta, Qt::KeyboardModifiers modifiers)
    {
        const QPointF at(point);
        QWheelEvent e(at, at, QPoint(), delta, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(pane, &e);
    }

    ViewFakes::Session document;
    FakeSession session;
};

TEST_F(FrequencyPaneTest, PainterFollowsTheDisplayMode)
{
    session.input.displayMode = AnalyzerDisplayModes::spectrum();
    FrequencyViewSpectrum alone(&document, &session, false, nullptr, 0);
    alone.resized(300, 200);
    ASSERT_NE(alone.painter, nullptr);
    EXPECT_TRUE(alone.painter->isSpectrumPainter());

    session.input.displayMode = AnalyzerDisplayModes::spectrogramAndSpectrum();
    FrequencyViewSpectrogram spectrogram(&document, &session, nullptr, 0);
    FrequencyViewSpectrum side(&document, &session, true, nullptr, 1);
    spectrogram.resized(300, 200);
    side.resized(100, 200);
    EXPECT_FALSE(spectrogram.painter->isSpectrumPainter());
    EXPECT_TRUE(side.painter->isSpectrumPainter());
    // A spectrum-only mode replaces the spectrogram painter of the main pane.
    session.input.displayMode = AnalyzerDisplayModes::spectrum();
    spectrogram.applyDisplayOptions();
    EXPECT_TRUE(spectrogram.painter->isSpectrumPainter());
}

TEST_F(FrequencyPaneTest, WheelZoomsTimeOverTheSpectrogramAndFrequencyOverTheSpectrum)
{
    session.input.displayMode = AnalyzerDisplayModes::spectrogramAndSpectrum();
    FrequencyViewSpectrogram spectrogram(&document, &session, nullptr, 0);
    FrequencyViewSpectrum side(&document, &session, true, nullptr, 1);
    spectrogram.resized(300, 200);
    side.resized(300, 200);

    sendWheel(&spectrogram, {100, 50}, {0, 120}, Qt::NoModifier);
    EXPECT_EQ(session.timeZooms.size(), 1u);
    EXPECT_EQ(session.committedIndex, -1);
    sendWheel(&spectrogram, {100, 50}, {0, 120}, Qt::AltModifier);
    EXPECT_EQ(session.committedIndex, 0);
    session.committedIndex = -1;
    sendWheel(&side, {100, 50}, {0, 120}, Qt::NoModifier);
    EXPECT_EQ(session.committedIndex, 1);
    EXPECT_EQ(session.timeZooms.size(), 1u);
}

TEST_F(FrequencyPaneTest, HitPointsPickTheNearestAndTheEarlierOnTies)
{
    FrequencyViewSpectrogram pane(&document, &session, nullptr, 0);
    pane.addHitPoint(1, {10, 10});
    pane.addHitPoint(2, {12, 14});
    pane.addHitPoint(3, {14, 12});
    pane.addHitPoint(4, {40, 10});
    EXPECT_EQ(pane.hitPointAt({13, 13}, 3), 2);  // 2 and 3 tie at distance 2: the earlier wins
    EXPECT_EQ(pane.hitPointAt({10, 11}, 3), 1);
    EXPECT_EQ(pane.hitPointAt({25, 10}, 3), -1);
    pane.clearHitPoints();
    EXPECT_EQ(pane.hitPointAt({10, 10}, 3), -1);
}

TEST_F(FrequencyPaneTest, HandlesShowWhileSlidersOrFiltersExist)
{
    FrequencyViewSpectrogram pane(&document, &session, nullptr, 0);
    pane.showHandles(true, true);
    EXPECT_FALSE(pane.handlesVisible);  // nothing to show
    FrequencyFilter f;
    f.lowerFrequency = 100.0f;
    f.upperFrequency = 300.0f;
    session.sliders.filters.filters.push_back(f);
    pane.showHandles(true, true);
    EXPECT_TRUE(pane.handlesVisible);
    EXPECT_TRUE(pane.slidersHighlighted());
    EXPECT_TRUE(pane.handleTimer.isActive());
    pane.timerFired(pane.handleTimer.timerId());
    EXPECT_FALSE(pane.handlesVisible);
    EXPECT_FALSE(pane.slidersHighlighted());
}

TEST_F(FrequencyPaneTest, HarmonicLabelsStopAtTheSixteenthAndSkipQuietHarmonics)
{
    session.input.displayMode = AnalyzerDisplayModes::spectrum();
    FrequencyViewSpectrum pane(&document, &session, false, nullptr, 0);
    pane.resized(300, 200);
    pane.setIntensityAxis(0.0, 100.0);
    // 1 bin per Hz; harmonics of 100 Hz at -20 dB except the third at -101 dB.
    std::vector<float> levels(4000, -20.0f);
    levels[300] = -101.0f;
    std::vector<HarmonicLabelPlace> places;
    pane.harmonicLabelPlaces(levels.data(), int(levels.size()), 100.0, 1.0, 4, 1, places);
    ASSERT_EQ(places.size(), 15u);
    EXPECT_EQ(places.front().harmonic, 1);
    EXPECT_EQ(places[2].harmonic, 4);
    EXPECT_EQ(places.back().harmonic, 16);
    // Frequency vertical: the tick sits at the level along x, the row of the harmonic along y.
    EXPECT_EQ(places.front().tick.x(), 4 + int(std::lround(pane.intensityPixel(-20.0))));
    EXPECT_EQ(places.front().tick.y(), 200 - session.converters[1].toPixel(100.0));
    // The last bin ends the list: only harmonics below bin 999 of 1000.
    levels.resize(1000);
    pane.harmonicLabelPlaces(levels.data(), int(levels.size()), 100.0, 1.0, 4, 1, places);
    EXPECT_EQ(places.back().harmonic, 9);
}

TEST_F(FrequencyPaneTest, MarkerNotificationsFromAWorkerRepaintOnTheGuiThread)
{
    FrequencyViewSpectrogram pane(&document, &session, nullptr, 0);
    const int before = pane.repaintRequests;
    std::thread worker([&pane] { pane.onMarkersChanged(); });
    worker.join();
    EXPECT_EQ(pane.repaintRequests, before);
    QCoreApplication::processEvents();
    EXPECT_EQ(pane.repaintRequests, before + 1);
    pane.onMarkersChanged();
    pane.onMarkerSelected(3, true);
    EXPECT_EQ(pane.repaintRequests, before + 3);
}

TEST_F(FrequencyPaneTest, HarmonicLabelBoxHoldsATickAndALabelWithMargins)
{
    const QSize box = FrequencyViewSpectrum::harmonicLabelBox();
    QFont font;
    fontTableEntry(6).fillFont(font, 1.0, false);
    const QFontMetrics metrics(font);
    const int space = metrics.horizontalAdvance(QLatin1Char(' '));
    ASSERT_GT(space, 0);
    // Two spaces, the tick, the gap and "H1" across; two spaces, the tick, the gap and a line up.
    EXPECT_GE(box.width(), 2 * space + metrics.boundingRect(QStringLiteral("H1")).width());
    EXPECT_LE(box.width(), 2 * space + metrics.horizontalAdvance(QStringLiteral("\u2212H1")) + space);
    EXPECT_GE(box.height(), 2 * space + metrics.boundingRect(QStringLiteral("H1")).height());
    EXPECT_LE(box.height(), 2 * space + 2 * metrics.height() + space);
}

// A document with one ruler at 1000 Hz, 100 pixels along converter 0.
struct RulerDocument final : render::FileSession
{
    int windowNumber() const override { return 1; }
    QString filePath() const override { return {}; }
    QString displayTitle() const override { return {}; }
    QRect paneRect() const override { return {}; }
    render::MainView* mainView() const override { return nullptr; }
    void setPaneLayout(const QRect&, bool, bool, int) override {}
    std::pair<double, double> selectionPixelSpan() override { return {0.0, 0.0}; }
    render::RulerLists* rulerData() override { return &rulers; }
    bool rulerPixel(int converter, double frequency, double& pixel, bool& vertical) const override
    {
        pixel = frequency / 10.0;
        vertical = false;
        return converter == 0;
    }
    render::RulerLists rulers;
    // What the tests never ask of this document.
    TimeRangeModel* timeRangeModel() const override { return nullptr; }
    WaveViewModelOutput* timeRulerWaveModel() const override { return nullptr; }
    WaveViewModelOutput* waveViewModelOutput() const override { return nullptr; }
    TimeRangeModel* waveViewRange() const override { return nullptr; }
    TimeRulerEventManager* timeRulerEventManager() const override { return nullptr; }
    const LinLogConverter* linLogConverter(int) const override { return nullptr; }
    const FrameNumberFormatter* timeFormat() const override { return nullptr; }
    SliderData* sliderData() const override { return nullptr; }
    void adjustDragAnchor(int&) override {}
    FileMarkerData* fileMarkers() const override { return nullptr; }
    std::int64_t fileId() const override { return 0; }
    FrameRange ltasRange() const override { return FrameRange(); }
    void jumpToMarker(const FileMarker&, bool, bool, bool) override {}
    void notifyCursorListeners(const void*, int, double, int, double) override {}
    void changeMarker(const FileMarkerProperties&, const FileMarker&) override {}
    void snapshotSliders() override {}
    void commitSliderChange(SliderChangeKind) override {}
    void updateFilterPreview() override {}
    void setFixSlidersOnScreen(bool) override {}
    void insertSliderAtSelection() override {}
    FreqViewModelInput* freqViewModelInput() const override { return nullptr; }
};

TEST_F(FrequencyPaneTest, RulerLabelsSitRightOfTheirRulerAlongAHorizontalFrequencyAxis)
{
    RulerDocument rulerDocument;
    rulerDocument.rulers.numberedRulers.push_back(render::Ruler{1000.0f});
    FrequencyViewSpectrogram pane(&rulerDocument, &session, nullptr, 0);
    pane.resized(300, 200);
    pane.rulerPen.setColor(Qt::black);
    auto darkColumns = [&](QImage& image) {
        std::vector<int> columns;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 150; y < image.height(); ++y)
                if (qGray(image.pixel(x, y)) < 100) {
                    columns.push_back(x);
                    break;
                }
        return columns;
    };
    QImage image(300, 200, QImage::Format_RGB32);
    for (bool vertical : {true, false}) {
        image.fill(Qt::white);
        pane.drawingContext.frequencyVertical = vertical;
        QPainter p(&image);
        pane.paintOverlay(&p);
        p.end();
        const std::vector<int> dark = darkColumns(image);
        // The window asks for a painter only for a pane whose overlay shows.
        EXPECT_EQ(pane.overlayShown(), !dark.empty());
        if (vertical) {
            EXPECT_TRUE(dark.empty());  // frequency runs vertically: no labels
        } else {
            ASSERT_FALSE(dark.empty());
            EXPECT_GE(dark.front(), 100 + pane.rulerLabelOffset - 1);
            EXPECT_LT(dark.back(), 100 + pane.rulerLabelOffset + 40);
        }
    }
    rulerDocument.rulers.numberedRulers.clear();
    EXPECT_FALSE(pane.overlayShown()) << "no rulers, no labels";
}

} // namespace
