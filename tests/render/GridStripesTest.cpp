#include "GLTestSupport.h"
#include "TriangleFill.h"
#include "render/GridStripes.h"
#include "render/PainterTextures.h"
#include "render/PolygonSinks.h"
#include "render/ShaderProgramCache.h"

#include "engine/signal/pitch/PitchCache.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/LinLogConverter.h"

#include <gtest/gtest.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <QMatrix4x4>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

TEST(PolygonSinkTest, QuadIndicesAndKinds)
{
    MonochromePolygonSink sink(nullptr, 17);
    sink.buildQuadIndices(2);
    EXPECT_EQ(sink.indices, (std::vector<uint16_t>{1, 3, 0, 3, 2, 0, 5, 7, 4, 7, 6, 4}));
    sink.buildQuadIndices(0);
    EXPECT_TRUE(sink.indices.empty());
    // Counts beyond 16-bit indices are cut at the last quad they reach.
    sink.buildQuadIndices(20000);
    EXPECT_EQ(sink.indices.size(), 16384u * 6);
    EXPECT_EQ(sink.indices[sink.indices.size() - 5], 65535);

    MonochromePolygonSinkWithOrientation oriented(nullptr, 17, true);
    TexturedPolygonSink textured(nullptr, true);
    for (int kind = 0; kind <= 5; ++kind) {
        EXPECT_FALSE(sink.isKind(kind));
        EXPECT_EQ(oriented.isKind(kind), kind == 1 || kind == 2) << kind;
        EXPECT_EQ(textured.isKind(kind), kind == 3 || kind == 4) << kind;
    }
}

TEST(PolygonSinkTest, TexturedSinkSwitchesOrientationAndProgram)
{
    GLTestContext gl(50, 50);
    ASSERT_TRUE(gl.valid());
    initGLFunctions(true);
    ShaderProgramCache cache;
    TexturedPolygonSink sink(&cache, true);
    ASSERT_TRUE(sink.initialize());
    EXPECT_EQ(sink.setViewport(300, 200, 2.0), 400);
    EXPECT_FLOAT_EQ(sink.onePixel, 1.0f / 600);
    QOpenGLShaderProgram* horizontalProgram = sink.program;
    sink.setHorizontal(false);
    EXPECT_FLOAT_EQ(sink.onePixel, 1.0f / 400);
    ASSERT_NE(sink.program, nullptr);
    EXPECT_NE(sink.program, horizontalProgram);
    EXPECT_GE(sink.matrixLocation, 0);
}

struct CountingDrawer : StripeDrawer
{
    void draw(int count) override
    {
        ++calls;
        last = count;
        if (QOpenGLContext::currentContext())
            QOpenGLContext::currentContext()->functions()->glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT,
                                                                          nullptr);
    }
    int calls = 0;
    int last = 0;
};

LinLogConverter frequencyAxis(int mode, double low, double high)
{
    LinLogConverter c;
    c.setScaleMode(mode, false);
    c.setViewExtent(400);
    c.setRange(low, high, false);
    return c;
}

class GridStripesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        grid.options = &options;
        grid.setViewport(400, 400, 1.0);
    }
    Options::BrisantoGraphOptions options;
    PolygonDrawingContext grid{nullptr};
    CountingDrawer drawer;
};

TEST_F(GridStripesTest, TemperedGridAndThousands)
{
    struct Case { int mode; double low, high; int stripes; };
    const Case cases[] = {
        {1, 100, 1000, 41},  // semitones from G2 to B5
        {0, 0, 999, 0},
        {0, 0, 5000, 5},
    };
    options.drawTempered = true;
    for (const Case& c : cases) {
        grid.setViewport(400, 400, 1.0);
        grid.update(frequencyAxis(c.mode, c.low, c.high), true, drawer, nullptr);
        EXPECT_EQ(grid.quadCount, c.stripes) << c.high;
        EXPECT_EQ(grid.sink.vertices.size(), size_t(c.stripes) * 4);
    }
    // Stripes run across the pane, one device pixel thick, above the bottom for rising values.
    const auto& v = grid.sink.vertices;
    EXPECT_EQ(v[0].x, -1.0f);
    EXPECT_EQ(v[1].x, 1.0f);
    EXPECT_NEAR(v[2].y - v[0].y, 2.0 / 400, 1e-6);
    EXPECT_NEAR(v[0].y, std::floor(400 * 1000.0 / 5000) * 2.0 / 400 - 1, 1e-6);
}

TEST_F(GridStripesTest, BatchIsKeptUntilTheRangeOrViewportChanges)
{
    options.drawTempered = true;
    const LinLogConverter axis = frequencyAxis(0, 0, 5000);
    grid.update(axis, true, drawer, nullptr);
    grid.sink.vertices.clear();  // a rebuild would fill it again
    grid.update(axis, true, drawer, nullptr);
    EXPECT_TRUE(grid.sink.vertices.empty());
    EXPECT_EQ(drawer.calls, 2);
    grid.setViewport(400, 400, 1.0);
    grid.update(axis, true, drawer, nullptr);
    EXPECT_EQ(grid.sink.vertices.size(), 20u);
    grid.update(axis, false, drawer, nullptr);  // other orientation: vertical stripes
    EXPECT_EQ(grid.sink.vertices[0].y, -1.0f);
    EXPECT_EQ(grid.sink.vertices[1].y, 1.0f);

    options.drawTempered = false;
    CountingDrawer idle;
    grid.update(axis, true, idle, nullptr);
    EXPECT_EQ(idle.calls, 0);
}

TEST_F(GridStripesTest, DecibelSteps)
{
    options.drawTempered = false;
    LinearMapping decibels;
    decibels.centre = -45.0;
    decibels.valueSpan = 90.0;
    decibels.pixelsPerValue = 4.0;
    decibels.centrePixel = 200.0;
    struct Case { double step; int stripes; };
    const Case cases[] = {{10.0, 10}, {30.0, 4}, {0.0, 0}, {-10.0, 0},
                          {std::numeric_limits<double>::quiet_NaN(), 0}, {1e-9, 16384}};
    for (const Case& c : cases) {
        options.drawDecibelLines = c.step;
        grid.update(frequencyAxis(0, 0, 5000), false, drawer, &decibels);
        EXPECT_EQ(grid.quadCount, c.stripes) << c.step;
    }
    options.drawDecibelLines = 10.0;
    grid.update(frequencyAxis(0, 0, 5000), false, drawer, &decibels);
    // -90 dB lies at pixel 20, 0 dB at 380.
    EXPECT_NEAR(grid.sink.vertices[0].y, 20 * 2.0 / 400 - 1, 1e-6);
    EXPECT_NEAR(grid.sink.vertices[36].y, 380 * 2.0 / 400 - 1, 1e-6);

    // The lines are kept while the mapping and the step stay (a rebuild would fill the list
    // again), and built anew when either moves.
    grid.sink.vertices.clear();
    grid.update(frequencyAxis(0, 0, 5000), false, drawer, &decibels);
    EXPECT_TRUE(grid.sink.vertices.empty());
    decibels.centre = -40.0;
    grid.update(frequencyAxis(0, 0, 5000), false, drawer, &decibels);
    // -85 .. 5 dB: -80 dB at pixel 40.
    ASSERT_EQ(grid.quadCount, 9);
    EXPECT_NEAR(grid.sink.vertices[0].y, 40 * 2.0 / 400 - 1, 1e-6);
    grid.sink.vertices.clear();
    options.drawDecibelLines = 30.0;
    grid.update(frequencyAxis(0, 0, 5000), false, drawer, &decibels);
    EXPECT_EQ(grid.quadCount, 3);
    EXPECT_EQ(grid.sink.vertices.size(), 12u);
}

TEST_F(GridStripesTest, StripesReachTheirDevicePixels)
{
    GLTestContext gl(100, 100);
    ASSERT_TRUE(gl.valid());
    initGLFunctions(true);
    ShaderProgramCache cache;
    PolygonDrawingContext stripes(&cache);
    ASSERT_TRUE(stripes.initialize());
    stripes.options = &options;
    stripes.sink.colour[0] = 1.0f;
    stripes.sink.colour[3] = 1.0f;
    gl.clear();
    stripes.setViewport(100, 100, 1.0);
    options.drawTempered = true;
    LinLogConverter axis;
    axis.setScaleMode(0, false);
    axis.setViewExtent(100);
    axis.setRange(0, 4000, false);
    stripes.update(axis, false, drawer, nullptr);  // vertical stripes at 1000, 2000, 3000, 4000 Hz
    EXPECT_EQ(drawer.last, 24);
    const QImage image = gl.read();
    for (int x = 0; x < 100; ++x) {
        const bool lit = qRed(image.pixel(x, 50)) > 128;
        EXPECT_EQ(lit, x == 25 || x == 50 || x == 75) << x;
    }
}

// A spectrum-like curve in pane pixels (x along the value axis, y along the frequency axis):
// sparse points a few rows apart at fractional rows, then a point per row; it leaves the pane at
// both ends of the value axis.
std::vector<PolygonVertex> fillCurve(int rows, int values)
{
    std::vector<PolygonVertex> curve;
    for (float y : {-3.0f, 1.3f, 6.8f, 9.5f, 14.25f, 20.0f})
        curve.push_back({values * (0.2f + 0.05f * y), y});
    for (int row = 21; row < rows + 3; ++row) {
        const float x = values * (0.45f + 0.6f * std::sin(row * 0.37f));
        curve.push_back({x, float(row)});
    }
    return curve;
}

// The pixels lit in red, as rows of the value axis: frequency along y (rows from the bottom)
// or, transposed, along x.
std::vector<std::vector<bool>> litRows(const QImage& image, QRect pane, bool alongX)
{
    const int rows = alongX ? pane.width() : pane.height();
    const int values = alongX ? pane.height() : pane.width();
    std::vector<std::vector<bool>> lit(static_cast<size_t>(rows), std::vector<bool>(static_cast<size_t>(values)));
    for (int r = 0; r < rows; ++r)
        for (int v = 0; v < values; ++v) {
            // Window rows run up from the bottom; the image's run down from the top.
            const int x = pane.x() + (alongX ? r : v);
            const int yUp = pane.y() + (alongX ? v : r);
            lit[size_t(r)][size_t(v)] = qRed(image.pixel(x, image.height() - 1 - yUp)) > 128;
        }
    return lit;
}

TEST(FillEdgesTest, TheBandsFillWhatTheCurvesTrianglesFilled)
{
    // The pane lies off the window's corner, so that the fill finds its rows through the offset.
    const QRect pane(7, 5, 90, 120);
    GLTestContext gl(140, 140);
    ASSERT_TRUE(gl.valid());
    initGLFunctions(true);
    QOpenGLFunctions* f = gl.context.functions();
    ShaderProgramCache cache;
    const std::vector<PolygonVertex> curve = fillCurve(pane.height(), pane.width());

    // What the fill was: two triangles per segment between the curve and the low end.
    MonochromePolygonSink triangles(&cache, 17);
    ASSERT_TRUE(triangles.initialize());
    triangles.colour[0] = triangles.colour[3] = 1.0f;
    triangles.bind(true);
    addTriangleFill(triangles, curve, pane.width(), pane.height());
    gl.clear();
    f->glViewport(pane.x(), pane.y(), pane.width(), pane.height());
    triangles.setUniforms();
    triangles.uploadVertices();
    f->glDrawElements(GL_TRIANGLES, triangles.uploadIndices(), GL_UNSIGNED_SHORT, nullptr);
    triangles.release();
    const auto expected = litRows(gl.read(), pane, false);

    FillEdges edges;
    edges.build(curve.data(), curve.size(), pane.height());
    struct Case { bool frequencyVertical; const char* name; };
    for (const Case& c : {Case{true, "frequency along y"}, Case{false, "frequency along x"}}) {
        SCOPED_TRACE(c.name);
        const QRect viewport = c.frequencyVertical ? pane : QRect(pane.x(), pane.y(), pane.height(), pane.width());
        MonochromePolygonSinkWithOrientation fill(&cache, 17, c.frequencyVertical);
        ASSERT_TRUE(fill.initialize());
        fill.colour[0] = fill.colour[3] = 1.0f;
        fill.bind(true);
        const int quads = edges.addBands(fill, float(pane.width()));
        // Bands of whole rows, far fewer quads than the curve's points.
        EXPECT_GT(quads, 0);
        EXPECT_LE(quads, (pane.height() + FillEdges::BandRows - 1) / FillEdges::BandRows);
        gl.clear();
        f->glViewport(viewport.x(), viewport.y(), viewport.width(), viewport.height());
        fill.setUniforms();
        fill.setFillEdges(QPointF(-viewport.x(), -viewport.y()), !c.frequencyVertical);
        if (!c.frequencyVertical) {
            QMatrix4x4 m;
            m.scale(-1.0f, 1.0f);
            m.rotate(90.0f, 0.0f, 0.0f, 1.0f);
            fill.setMatrix(m);
        }
        fill.uploadVertices();
        const int count = fill.uploadIndices();
        edges.bind();
        f->glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, nullptr);
        edges.release();
        fill.release();
        const auto drawn = litRows(gl.read(), viewport, !c.frequencyVertical);
        int litPixels = 0;
        for (size_t r = 0; r < expected.size(); ++r)
            for (size_t v = 0; v < expected[r].size(); ++v) {
                EXPECT_EQ(drawn[r][v], expected[r][v]) << "row " << r << " value " << v;
                litPixels += expected[r][v] ? 1 : 0;
            }
        // Neither empty nor the whole pane: the curve wanders inside it.
        EXPECT_GT(litPixels, pane.width() * pane.height() / 5);
        EXPECT_LT(litPixels, pane.width() * pane.height() * 4 / 5);
    }
}

TEST(FillEdgesTest, RowsTheCurveLeavesStayEmpty)
{
    FillEdges edges;
    // Over rows 2.5 .. 8.5 of a pane of 10 rows, dipping below the low end on the way.
    const PolygonVertex curve[] = {{0.0f, 2.5f}, {8.0f, 4.5f}, {-4.0f, 6.5f}, {8.0f, 8.5f}};
    edges.build(curve, 4, 10);
    ASSERT_EQ(edges.edges.size(), 10u);
    // Row 7 ends on the diagonal of the segment rising from below the low end (from the low end
    // at row 6.5 to the next point), which reaches further than the curve there.
    const float expected[] = {-1, -1, 0, 4, 8, 2, 0, 4, -1, -1};
    for (int r = 0; r < 10; ++r)
        EXPECT_FLOAT_EQ(edges.edges[size_t(r)], expected[r]) << r;
    // A point that is not a number (or lies infinitely far) takes its segments' rows out.
    const PolygonVertex broken[] = {{4.0f, 0.5f}, {4.0f, 2.5f}, {-std::numeric_limits<float>::infinity(), 4.5f},
                                    {std::numeric_limits<float>::quiet_NaN(), 6.5f}, {4.0f, 8.5f}, {4.0f, 9.5f}};
    edges.build(broken, 6, 10);
    const float withoutBroken[] = {4, 4, -1, -1, -1, -1, -1, -1, 4, -1};
    for (int r = 0; r < 10; ++r)
        EXPECT_FLOAT_EQ(edges.edges[size_t(r)], withoutBroken[r]) << r;
    // One point is no segment.
    edges.build(curve, 1, 10);
    EXPECT_EQ(std::count(edges.edges.begin(), edges.edges.end(), -1.0f), 10);
    MonochromePolygonSink sink(nullptr, 17);
    EXPECT_EQ(edges.addBands(sink, 100.0f), 0);
    EXPECT_TRUE(sink.vertices.empty());
}

}  // namespace

namespace {

// A pane that keeps the interface's defaults for the optional operations.
struct MinimalPane : GLPainterParent
{
    bool drawSliderLabels() override { return false; }
    void drawCursors(LineSink&, float, bool, float) override {}
    bool drawSliderBoundaries() override { return false; }
    bool slidersHighlighted() override { return false; }
    void setShownFrameRange(const FrameRange& range) override { shown = range; }
    QRect drawnPart() const override { return QRect(0, 0, 64, 64); }
    ShaderProgramCache& glResources() override { return cache; }
    HandleSpriteImage& glyphAtlas() override { return handleSpriteImage(); }
    ShaderProgramCache cache;
    FrameRange shown;
};

TEST(PainterInterfacesTest, ParentDefaults)
{
    MinimalPane pane;
    GLPainterParent& parent = pane;
    EXPECT_EQ(parent.lineOffset(), std::make_pair(0, 0));
    EXPECT_EQ(parent.hitPointAt(QPoint(0, 0), 5), -1);
    EXPECT_EQ(parent.textImage(), nullptr);
    parent.setShownFrameRange(FrameRange(10, 20));
    EXPECT_EQ(pane.shown.end, 20);
    EXPECT_EQ(&parent.glyphAtlas(), &handleSpriteImage());
}

}  // namespace
