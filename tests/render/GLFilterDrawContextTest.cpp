#include "GLTestSupport.h"
#include "render/GLFilterDrawContext.h"
#include "render/LineSink.h"
#include "render/ShaderProgramCache.h"

#include <gtest/gtest.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <algorithm>

namespace {

TEST(FilterDrawContextGLTest, ColoursAndWidths)
{
    LineSink sink;
    sink.setViewportSize(100, 100);
    FilterDrawContextGL dc(&sink);
    dc.setColour(250, 250, 255, 250);
    EXPECT_EQ(dc.lineColour, 0xfafffafau);
    dc.setFillColour(1, 2, 3, 4);
    EXPECT_EQ(dc.fillColour, 0x04030201u);
    dc.setColourPacked(0x80112233u);
    EXPECT_EQ(dc.lineColour, 0x80112233u);
    dc.setLineWidth(3.0);
    EXPECT_FLOAT_EQ(dc.halfLineWidth, 1.5f);

    // A horizontal line at y = 10 covers 8.5 .. 11.5; its ends are rounded.
    dc.drawHorizontalLine(10.0, 19.5, 40.4);
    ASSERT_EQ(sink.vertices().size(), 4u);
    float minX = 9, maxX = -9, minY = 9, maxY = -9;
    for (const LineVertex& v : sink.vertices()) {
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
        EXPECT_EQ(v.colour, 0x80112233u);
    }
    EXPECT_FLOAT_EQ(minX, 20 * 0.02f - 1);
    EXPECT_FLOAT_EQ(maxX, 40 * 0.02f - 1);
    EXPECT_FLOAT_EQ(maxY, 1 - 8.5f * 0.02f);
    EXPECT_FLOAT_EQ(minY, 1 - 11.5f * 0.02f);

    sink.clear();
    dc.drawFrame(10, 10, 50, 50);
    EXPECT_EQ(sink.vertices().size(), 8u);
    EXPECT_EQ(sink.indices().size(), 24u);
    dc.drawFilledFrame(10, 10, 50, 50);
    EXPECT_EQ(sink.vertices().size(), 20u);
    EXPECT_EQ(sink.vertices().back().colour, 0x04030201u);
}

TEST(FilterDrawContextGLTest, BandsReachTheirPixels)
{
    GLTestContext gl(100, 100);
    ASSERT_TRUE(gl.valid());
    initGLFunctions(true);
    ShaderProgramCache cache;
    LineSink sink;
    ASSERT_TRUE(sink.initialize(cache));
    gl.clear();
    sink.setViewportSize(100, 100);
    {
        FilterDrawContextGL dc(&sink);
        FilterDrawContext& filters = dc;  // drawn through the interface the filter code uses
        filters.setColour(255, 0, 0, 255);
        filters.setLineWidth(4.0);
        filters.drawRectangle(20, 20, 80, 80);
        filters.drawVerticalLine(50, 0, 100);
        const int count = sink.upload();
        ASSERT_GT(count, 0);
        QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
        f->glEnable(GL_BLEND);
        f->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        f->glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, nullptr);
        f->glDisable(GL_BLEND);
    }
    const QImage image = gl.read();
    EXPECT_EQ(QColor(image.pixel(20, 50)), QColor(255, 0, 0));  // frame edge
    EXPECT_EQ(QColor(image.pixel(35, 50)), QColor(0, 0, 0));    // inside, not filled
    EXPECT_EQ(QColor(image.pixel(50, 5)), QColor(255, 0, 0));   // the line
    EXPECT_EQ(QColor(image.pixel(10, 10)), QColor(0, 0, 0));
}

}  // namespace
