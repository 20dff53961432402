/*
 * Checks the drawing of smooth lines, from the arithmetic of widths and colours to the pixels that
 * reach a framebuffer. A program object holds the line's settings, vertices and indices; a drawing
 * context opened on it takes the points and then draws them at once or as separate ranges. The
 * first tests run without GL, while the fixture supplies a 200 by 200 pixel pane for the others.
 * Points are given in device coordinates from -1 to 1 with y upward, whereas the images read back
 * count rows downward.
 */
#include "GLTestSupport.h"
#include "render/ShaderProgramCache.h"
#include "render/SmoothLine.h"

#include <gtest/gtest.h>

#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

TEST(SmoothLineProgramTest, WidthChoosesFeatherAndRibbon)
{
    struct Case { float width, feather, halfPixels; };
    // The half width is the width times a factor that falls as lines grow: 1.125 up to 2, 0.8 up
    // to 4, 0.675 up to 6, and 0.6 for 8. The pair 2.0 and 2.01 shows that a limit belongs to the
    // narrower class.
    const Case cases[] = {
        {1.0f, 0.05f, 1.125f}, {2.0f, 0.05f, 2.25f}, {2.01f, 0.4f, 1.608f}, {4.0f, 0.4f, 3.2f},
        {5.0f, 0.6f, 3.375f},  {6.0f, 0.6f, 4.05f},  {8.0f, 0.7f, 4.8f},
    };
    // No cache is needed here, as only the settings are computed and nothing is drawn.
    SmoothLineProgram program(nullptr, false, false);
    program.setViewport(200, 400, 1.0);
    for (const Case& c : cases) {
        program.setLineWidth(c.width);
        EXPECT_FLOAT_EQ(program.feather, c.feather) << c.width;
        // Device coordinates span 2 units over the pane, so width 4 gives 3.2 * 2 / 200 = 0.032
        // across and 3.2 * 2 / 400 = 0.016 upward.
        EXPECT_NEAR(program.halfWidthNdc[0], c.halfPixels * 2.0f / 200, 1e-6) << c.width;
        EXPECT_NEAR(program.halfWidthNdc[1], c.halfPixels * 2.0f / 400, 1e-6) << c.width;
    }
    EXPECT_FLOAT_EQ(program.aspect, 2.0f);
}

TEST(SmoothLineProgramTest, OnePixelFollowsOrientationAndModeSwitchesReinitialise)
{
    SmoothLineProgram program(nullptr, true, false);
    EXPECT_FALSE(program.textured);  // switched on explicitly
    program.setViewport(200, 400, 2.0);
    // A vertical program takes the pane's height in device pixels, 400 * 2 = 800; the horizontal
    // one below takes the width, 200 * 2 = 400.
    EXPECT_FLOAT_EQ(program.onePixel, 1.0f / 800);
    program.setVertical(false);
    program.setViewport(200, 400, 2.0);
    EXPECT_FLOAT_EQ(program.onePixel, 1.0f / 400);
    struct Mode { bool textured, vertical, alternative; int fragment; };
    const Mode modes[] = {{false, true, false, 13}, {false, false, true, 17}, {true, false, false, 31},
                          {true, true, true, 71}};
    for (const Mode& m : modes) {
        SmoothLineProgram p(nullptr, false, m.alternative);
        // Set by hand so that a setter clearing it can be seen. The first mode equals the
        // defaults, untextured and vertical, and must leave it set. The alternative flag comes
        // from the constructor and so is no change of mode.
        p.initialised = true;
        p.setTextured(m.textured);
        p.setVertical(m.vertical);
        EXPECT_EQ(p.fragmentShaderId(), m.fragment);
        EXPECT_EQ(p.initialised, !m.textured && m.vertical) << "a changed mode initialises again";
    }
    SmoothLineProgram p(nullptr, false, false);
    // The lowest byte is red: 0xff gives 1, then 0x40 = 64 is green, 0x80 = 128 is blue and the
    // top byte is alpha.
    p.setColor(0xff8040ffu);
    EXPECT_FLOAT_EQ(p.colour[0], 1.0f);
    EXPECT_FLOAT_EQ(p.colour[1], 64 / 255.0f);
    EXPECT_FLOAT_EQ(p.colour[2], 128 / 255.0f);
    EXPECT_FLOAT_EQ(p.colour[3], 1.0f);
}

class SmoothLineDrawing : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.valid());
        initGLFunctions(true);
        // The first program of the process probes the GL version on a context of its own; have
        // that done before this test's context is made current for drawing.
        {
            SmoothLineDrawingContext warmUp(program, 0, true);
        }
        ASSERT_TRUE(gl.context.makeCurrent(&gl.surface));
        gl.fbo->bind();
        gl.clear();
        program.setViewport(200, 200, 1.0);
        program.setColor(0xffffffu);
    }

    static int grey(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)); }

    // Members are destroyed in reverse order, so the program and the cache go while the GL context
    // still exists.
    GLTestContext gl{200, 200};
    ShaderProgramCache cache;
    SmoothLineProgram program{&cache, false, false};
};

TEST_F(SmoothLineDrawing, OnePointDrawsNothing)
{
    {
        SmoothLineDrawingContext dc(program, 1, true);
        ASSERT_TRUE(program.initialised);
        program.setLineWidth(3.0f);
        dc.addPoint(0.0, 0.0, true);
        dc.draw();
        // Each point adds two vertices, one for each side of the line, but triangles need a second
        // point, so no index is written.
        EXPECT_EQ(program.vertices.size(), 2u);
        EXPECT_TRUE(program.indices16.empty());
        EXPECT_EQ(dc.uploadIndices(), 0);
    }
    const QImage image = gl.read();
    int lit = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            lit += grey(image, x, y) > 0;
    EXPECT_EQ(lit, 0);
}

TEST_F(SmoothLineDrawing, VerticesCarryNeighboursAndPolylinesStaySeparate)
{
    SmoothLineDrawingContext dc(program, 5, true);
    dc.addPoint(0.0, 0.0, true);
    dc.addPoint(0.5, 0.0, false);
    dc.addPoint(0.5, 0.5, false);
    dc.addPoint(-0.5, -0.5, true);
    dc.addPoint(-0.5, 0.5, false);
    // Point p owns vertices 2p and 2p + 1, and a segment that ends at k = 2p adds k, k-1, k-2, k,
    // k+1, k-1. The point that opens the second polyline has k = 6 and adds nothing, so the list
    // goes from the group of 4 straight to that of 8.
    const auto& v = program.vertices;
    ASSERT_EQ(v.size(), 10u);
    EXPECT_EQ(v[0].strokeStart, 1.0f);
    EXPECT_EQ(v[1].side, -1.0f);
    EXPECT_EQ(v[0].nextX, 0.5f);  // patched when the second point came
    EXPECT_EQ(v[2].previousX, 0.0f);
    EXPECT_EQ(v[3].nextY, 0.5f);
    EXPECT_EQ(v[6].strokeStart, 1.0f);
    // A first point has itself as its predecessor; 0.5 here would mean that the end of the first
    // polyline had leaked in.
    EXPECT_EQ(v[6].previousX, -0.5f);
    // Two joins in the first polyline, one in the second, none across.
    EXPECT_EQ(program.indices16,
              (std::vector<uint16_t>{2, 1, 0, 2, 3, 1, 4, 3, 2, 4, 5, 3, 8, 7, 6, 8, 9, 7}));
}

TEST_F(SmoothLineDrawing, DiagonalIsSmoothAndAsWideAsAsked)
{
    {
        SmoothLineDrawingContext dc(program, 2, true);
        program.setLineWidth(3.0f);
        dc.addPoint(-0.8, -0.8, true);
        dc.addPoint(0.8, 0.8, false);
        dc.draw();
    }
    const QImage image = gl.read();
    int partial = 0;
    double widthSum = 0;
    // Eight rows from 60 to 130, well inside the line, which runs from row 180 up to row 20, so
    // its ends do not distort the mean.
    for (int y = 60; y < 140; y += 10) {
        double row = 0;
        for (int x = 0; x < 200; ++x) {
            const int g = grey(image, x, y);
            // Grey levels add up to the covered length in pixels: a width of 3 should give about
            // 4.24 in each row.
            row += g / 255.0;
            partial += g > 20 && g < 235;
        }
        // A row cuts a 45-degree line over its width times the square root of two.
        widthSum += row / std::sqrt(2.0);
    }
    EXPECT_NEAR(widthSum / 8, 3.0, 1.0);
    EXPECT_GT(partial, 8) << "edges are anti-aliased";
    // The line rises from bottom left to top right, so these two points on the other diagonal
    // would be lit if the image were upside down.
    EXPECT_EQ(grey(image, 30, 30), 0);
    EXPECT_EQ(grey(image, 170, 170), 0);
}

TEST_F(SmoothLineDrawing, LongCurvesUseThirtyTwoBitIndices)
{
    // Sixteen-bit indices end at vertex 65535, which belongs to point 32767. That point lies at
    // -0.9 + 1.8 * 32767 / 34999 = 0.785, about pixel 178.5, so the sample at pixel 180 below
    // needs the wider indices.
    const int points = 35000;  // 70,000 vertices
    {
        SmoothLineDrawingContext32 dc(program, points, true);
        program.setLineWidth(4.0f);
        for (int i = 0; i < points; ++i)
            dc.addPoint(-0.9 + 1.8 * i / (points - 1), 0.0, i == 0);
        dc.draw();
        EXPECT_EQ(program.vertices.size(), 70000u);
        EXPECT_EQ(program.indices32.size(), size_t(points - 1) * 6);
        EXPECT_EQ(*std::max_element(program.indices32.begin(), program.indices32.end()), 69999u);
        EXPECT_TRUE(program.indices16.empty());
    }
    const QImage image = gl.read();
    // The far end lies beyond what 16-bit indices reach.
    for (int x : {20, 100, 180})
        EXPECT_GT(grey(image, x, 100), 200) << x;
    EXPECT_EQ(grey(image, 100, 120), 0);
}

// Two crossing polylines of their own colours and widths: drawn from one batch as two ranges,
// and with the segments outside a strip culled, they must give the pixels (inside the strip) that
// two batches of their own give.
TEST_F(SmoothLineDrawing, RangesOfOneBatchAndCulledSegmentsDrawAsBatchesOfTheirOwn)
{
    struct Line
    {
        uint32_t colour;
        float width;
        std::vector<QPointF> points;
    };
    std::vector<Line> lines = {{0xff2040e0u, 5.0f, {}}, {0xff40e020u, 1.5f, {}}};
    // 61 points make 60 segments for each line. The sawtooth climbs for six steps and falls back
    // in one.
    for (int i = 0; i <= 60; ++i) {
        const double x = -0.95 + 1.9 * i / 60;
        // A steep sawtooth, and a gentle wave across it.
        lines[0].points.emplace_back(x, -0.7 + 1.4 * double(i % 7) / 6.0);
        lines[1].points.emplace_back(x, 0.6 * std::sin(3.0 * x));
    }
    const QImage reference = [&] {
        gl.clear();
        for (const Line& line : lines) {
            SmoothLineDrawingContext dc(program, int(line.points.size()), true);
            program.setColor(line.colour);
            program.setLineWidth(line.width);
            for (size_t i = 0; i < line.points.size(); ++i)
                dc.addPoint(line.points[i].x(), line.points[i].y(), i == 0);
            dc.draw();
        }
        return gl.read();
    }();
    // Counts the pixels that differ from the empty corner, since comparing two blank images later
    // would prove nothing.
    int lit = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            lit += reference.pixel(x, y) != reference.pixel(0, 0);
    ASSERT_GT(lit, 1000);

    // Draws both lines from one batch, culled to `strip` (pane pixels, y downward) unless it is
    // null; answers the indices sent.
    QOpenGLFunctions* f = gl.context.functions();
    auto drawRanges = [&](const QRect& strip) {
        gl.clear();
        SmoothLineDrawingContext dc(program, 200, true);
        if (!strip.isNull()) {
            f->glEnable(GL_SCISSOR_TEST);
            // The scissor box is measured from the bottom of the framebuffer, so the strip's top
            // is turned round: y 45 with height 9 starts at 200 - 45 - 9 = 146.
            f->glScissor(strip.x(), 200 - strip.y() - strip.height(), strip.width(), strip.height());
            // The kept area is the strip widened by one pixel on each side. QRect's right() is the
            // last column inside, hence the + 2: columns 37 to 45 give 36 / 100 - 1 = -0.64 to 47
            // / 100 - 1 = -0.53.
            dc.cullOutside(QRectF(QPointF((strip.left() - 1) / 100.0 - 1.0, 1.0 - (strip.bottom() + 2) / 100.0),
                                  QPointF((strip.right() + 2) / 100.0 - 1.0, 1.0 - (strip.top() - 1) / 100.0)));
        }
        std::vector<std::pair<int, int>> ranges;
        for (const Line& line : lines) {
            program.setLineWidth(line.width);
            // Culling makes the number of indices independent of the number of points, so each
            // range is measured by how far the index list grew, and may be empty.
            const int first = int(program.indices16.size());
            for (size_t i = 0; i < line.points.size(); ++i)
                dc.addPoint(line.points[i].x(), line.points[i].y(), i == 0);
            ranges.emplace_back(first, int(program.indices16.size()) - first);
        }
        const int indices = dc.upload();
        dc.beginRanges();
        // The program holds one colour and one width at a time, and after the loop above it has
        // the last line's width, so both are set again before each range.
        for (size_t i = 0; i < lines.size(); ++i) {
            program.setColor(lines[i].colour);
            program.setLineWidth(lines[i].width);
            dc.drawRange(ranges[i].first, ranges[i].second);
        }
        dc.endRanges();
        // Clearing obeys the scissor too: left on, it would confine the next gl.clear() to this
        // strip.
        f->glDisable(GL_SCISSOR_TEST);
        return indices;
    };
    const int all = drawRanges(QRect());
    EXPECT_EQ(all, 2 * 60 * 6);
    EXPECT_EQ(gl.read(), reference);

    int fewer = 0;
    const QRect strips[] = {QRect(0, 0, 1, 200),  QRect(37, 0, 9, 200),  QRect(100, 0, 2, 200), QRect(193, 0, 7, 200),
                            QRect(0, 0, 200, 1),  QRect(0, 45, 200, 9),  QRect(0, 118, 200, 3), QRect(60, 60, 20, 30)};
    for (const QRect& strip : strips) {
        SCOPED_TRACE(testing::Message() << "strip " << strip.x() << "," << strip.y() << " " << strip.width() << "x"
                                        << strip.height());
        fewer += drawRanges(strip) < all;
        const QImage drawn = gl.read();
        int differing = 0;
        // Both bounds are inclusive because bottom() and right() name the last row and column of
        // the strip. Pixels outside it are not compared, as the scissor keeps them empty.
        for (int y = strip.top(); y <= strip.bottom(); ++y)
            for (int x = strip.left(); x <= strip.right(); ++x)
                differing += drawn.pixel(x, y) != reference.pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
    // Up to two of the eight strips may need every segment; the pixel comparison alone would also
    // pass if nothing were ever culled.
    EXPECT_GE(fewer, 6) << "the segments far from a strip are left out";
}

}  // namespace
