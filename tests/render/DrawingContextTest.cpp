#include "render/DrawingContext.h"
#include "render/LineSink.h"

#include "foundation/ScreenScale.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

LinLogConverter linearScale()
{
    LinLogConverter c;
    c.setScaleMode(0, false);
    c.setViewExtent(500);
    c.setRange(0.0, 1000.0, false);
    return c;
}

LinLogConverter logScale()
{
    LinLogConverter c;
    c.setScaleMode(1, false);
    c.setViewExtent(500);
    c.setRange(10.0, 10000.0, false);
    return c;
}

DeviceContextQt makeContext(const LinLogConverter& scale, bool vertical, bool inverted)
{
    DeviceContextQt dc(scale);
    dc.frequencyVertical = vertical;
    dc.timeReversed = inverted;
    dc.width = vertical ? 1000 : 500;
    dc.height = vertical ? 500 : 1000;
    return dc;
}

struct MappingCase
{
    bool vertical, inverted;
    double relative, value;
    PixelPoint expected;
};

TEST(DeviceContextQtTest, MappingTable)
{
    const MappingCase cases[] = {
        // Values rise upwards on a vertical value axis.
        {true, false, 0.0, 0.0, {0, 500}},
        {true, false, 1.0, 1000.0, {1000, 0}},
        {true, false, 0.25, 500.0, {250, 250}},
        // Inversion only applies to a horizontal value axis.
        {true, true, 0.25, 500.0, {250, 250}},
        {false, false, 0.0, 0.0, {0, 0}},
        {false, false, 1.0, 1000.0, {500, 1000}},
        {false, false, 0.3, 250.0, {125, 300}},
        {false, true, 0.0, 0.0, {0, 1000}},
        {false, true, 1.0, 1000.0, {500, 0}},
        {false, true, 0.3, 250.0, {125, 700}},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vertical << c.inverted << " " << c.relative << " " << c.value);
        DeviceContextQt dc = makeContext(linearScale(), c.vertical, c.inverted);
        const PixelPoint p = dc.toPixel(c.relative, c.value);
        EXPECT_EQ(p, c.expected);
        EXPECT_EQ(dc.frequencyToPixel(c.value), c.vertical ? p.y : p.x);
        const SliderPoint back = dc.fromPixel(p.x, p.y);
        EXPECT_NEAR(back.relativeTime, c.relative, 1e-9);
        EXPECT_NEAR(back.frequency, c.value, 2.0 + 1e-9);
    }
}

TEST(DeviceContextQtTest, LogarithmicValuesAtOrBelowZeroMapToTheScaleOrigin)
{
    for (bool vertical : {true, false}) {
        DeviceContextQt dc = makeContext(logScale(), vertical, false);
        const PixelPoint origin = dc.toPixel(0.5, dc.frequencyScale.reference());
        for (double v : {0.0, -1.0, -1e9}) {
            const PixelPoint p = dc.toPixel(0.5, v);
            EXPECT_EQ(p, origin) << v;
        }
        // Decades are evenly spaced.
        const int a = dc.frequencyToPixel(100.0), b = dc.frequencyToPixel(1000.0), c = dc.frequencyToPixel(10000.0);
        EXPECT_NE(a, b);
        EXPECT_NEAR(b - a, c - b, 1);
    }
}

TEST(DeviceContextQtTest, HandleSquaresFollowTheInterfaceScale)
{
    DeviceContextQt dc = makeContext(linearScale(), true, false);
    const double s = ScreenScale::instance().factorX();
    const int r = int(std::lround(8.0 * s));
    const PixelPoint p = dc.toPixel(0.5, 500.0);
    EXPECT_EQ(dc.bodyHandleRect(0.5, 500.0, 7, 1, 0, 0), (PixelRect{p.x - r, p.y - 7 - r, p.x + r, p.y - 7 + r}));
    EXPECT_EQ(dc.handleRect(0.5, 500.0, 7, 1, 0, 0, 1), (PixelRect{p.x - r, p.y - 7 - r, p.x + r, p.y - 7 + r}));
    DeviceContextQt h = makeContext(linearScale(), false, false);
    const PixelPoint q = h.toPixel(0.5, 500.0);
    EXPECT_EQ(h.bodyHandleRect(0.5, 500.0, 7, 1, 0, 0), (PixelRect{q.x + 7 - r, q.y - r, q.x + 7 + r, q.y + r}));
}

TEST(DeviceContextQtTest, SegmentsGoToTheLineBatchAsThickRectangles)
{
    LineSink sink;
    sink.setViewportSize(1000, 500);
    DeviceContextQt dc = makeContext(linearScale(), true, false);
    dc.halfThickness = 1.5f;
    EXPECT_EQ(dc.drawSliderSegment(0.1, 0.2, 500.0, 0xff0000ffu), 250);  // nothing to draw into
    dc.lineSink = &sink;
    EXPECT_EQ(dc.drawSliderSegment(0.1, 0.2, 500.0, 0xff0000ffu), 250);
    ASSERT_EQ(sink.vertices().size(), 4u);
    float minX = 2, maxX = -2, minY = 2, maxY = -2;
    for (const LineVertex& v : sink.vertices()) {
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
        EXPECT_EQ(v.colour, 0xff0000ffu);
    }
    // x 100 .. 300, y 248 .. 251 (truncated) in a 1000 x 500 viewport.
    EXPECT_NEAR(minX, 100 * 0.002 - 1, 1e-5);
    EXPECT_NEAR(maxX, 300 * 0.002 - 1, 1e-5);
    EXPECT_NEAR(maxY, 1 - 248 * 0.004, 1e-5);
    EXPECT_NEAR(minY, 1 - 251 * 0.004, 1e-5);
    dc.beginLines();
    EXPECT_TRUE(sink.vertices().empty());
}

TEST(DeviceContextQtTest, LabelsFlowInRowsAndWrapToTheLeft)
{
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    DeviceContextQt dc = makeContext(linearScale(), true, false);
    dc.width = 200;
    dc.height = 100;
    dc.applyLabelFonts();
    dc.qpainter = &painter;
    dc.beginLabels(false);
    struct Box { int w, h; PixelPoint expected; };
    const Box boxes[] = {
        {80, 20, {0, 0}},
        {80, 30, {80, 0}},
        {80, 10, {0, 30}},   // wraps under the tallest of the first row
        {250, 10, {0, 40}},  // wider than the area: still starts a new row at 0
        {20, 10, {0, 50}},
    };
    for (const Box& b : boxes) {
        const PixelPoint out = dc.drawLabel({0, 0, b.w, b.h}, L"12", 0x00ff00u, true, true, false);
        EXPECT_EQ(out, b.expected) << b.w;
    }
    EXPECT_EQ(dc.labelBounds, QRect(0, 0, 250, 60));
    dc.endLabels();
    painter.end();
    dc.qpainter = nullptr;
    // The first box was filled green (opaque, top byte ignored).
    EXPECT_EQ(QColor(image.pixel(40, 10)).green(), 255);
    EXPECT_EQ(QColor(image.pixel(40, 10)).red(), 0);
    dc.beginLabels(false);
    EXPECT_TRUE(dc.labelBounds.isNull());
    EXPECT_EQ(dc.drawLabel({0, 0, 10, 10}, L"x", 0, false, false, false), (PixelPoint{0, 0}));
}

TEST(DeviceContextQtTest, TextIsMeasuredWithTheLabelFonts)
{
    DeviceContextQt dc = makeContext(linearScale(), true, false);
    dc.applyLabelFonts();
    EXPECT_TRUE(dc.boldLabelFont.bold());
    const PixelSize narrow = dc.labelTextSize(L"1", 0);
    const PixelSize wide = dc.labelTextSize(L"1000000", 0);
    EXPECT_GT(narrow.width, 0);
    EXPECT_GT(wide.width, narrow.width * 3);
    EXPECT_EQ(narrow.height, QFontMetrics(dc.labelFont).height());
    const PixelSize box = dc.textSize(L"1000000", 1);
    EXPECT_GT(box.width, 0);
    EXPECT_GT(box.height, 0);
}

TEST(DeviceContextQtTest, PensFromPackedColours)
{
    QPen pen;
    makeQtPen(pen, 0x7f332211u, 3, 0);
    EXPECT_EQ(pen.color(), QColor(0x11, 0x22, 0x33, 255));
    EXPECT_EQ(pen.width(), 3);
    EXPECT_EQ(pen.style(), Qt::SolidLine);
    EXPECT_EQ(pen.capStyle(), Qt::SquareCap);
    EXPECT_EQ(pen.joinStyle(), Qt::BevelJoin);
    makeQtPen(pen, 0, 1, 0x80000000u);
    EXPECT_EQ(pen.style(), Qt::DotLine);
    EXPECT_EQ(pen.color(), QColor(0, 0, 0));
    makeQtPen(pen, 0xffffffu, 5, 7);  // unknown style: unchanged
    EXPECT_EQ(pen.width(), 1);
    EXPECT_EQ(pen.color(), QColor(0, 0, 0));
}

}  // namespace
