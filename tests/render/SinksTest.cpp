#include "GLTestSupport.h"
#include "render/LineSink.h"
#include "render/ShaderProgramCache.h"
#include "render/TexturedRectSink.h"

#include <gtest/gtest.h>

#include <QMatrix4x4>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

namespace {

constexpr uint32_t packed(int r, int g, int b, int a = 255)
{
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16)
        | (static_cast<uint32_t>(a) << 24);
}

// The colour at pixel (x, y), y downward from the top of the framebuffer.
QColor at(const QImage& image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

} // namespace

TEST(LineSinkGeometry, ZeroSizeRectangleGrowsOnePixelRightAndUp)
{
    LineSink sink;
    sink.setViewportSize(100, 100);
    sink.addRect(10, 5, 10, 5, packed(255, 0, 0));
    ASSERT_EQ(sink.vertices().size(), 4u);
    const auto& v = sink.vertices();
    EXPECT_FLOAT_EQ(v[0].x, -0.8f);
    EXPECT_FLOAT_EQ(v[1].x, -0.78f);
    EXPECT_FLOAT_EQ(v[0].y, 0.9f);
    EXPECT_FLOAT_EQ(v[2].y, 0.92f);
    EXPECT_EQ(sink.indices(), (std::vector<uint16_t>{1, 3, 0, 3, 2, 0}));
}

TEST(LineSinkGeometry, TruncateRestoresTheStaticBatch)
{
    LineSink sink;
    sink.setViewportSize(200, 100);
    sink.addRect(0, 0, 50, 50, packed(1, 2, 3));
    sink.addRect(60, 10, 90, 60, packed(4, 5, 6));
    const auto staticVertices = sink.vertices();
    const auto staticIndices = sink.indices();
    ASSERT_EQ(staticVertices.size(), 8u);
    ASSERT_EQ(staticIndices.size(), 12u);
    for (int i = 0; i < 5; ++i)
        sink.addRectF(QRectF(i, i, 3, 3), packed(9, 9, 9));
    sink.truncate(static_cast<int>(staticVertices.size()));
    ASSERT_EQ(sink.vertices().size(), staticVertices.size());
    EXPECT_EQ(sink.indices(), staticIndices);
    EXPECT_EQ(sink.vertices().back().colour, staticVertices.back().colour);
}

TEST(LineSinkGeometry, FrameWithFillAddsTwelveVerticesAndThirtyIndices)
{
    LineSink sink;
    sink.setViewportSize(100, 100);
    sink.addRect(0, 0, 1, 1, packed(1, 1, 1));
    sink.addRectFrame(10, 10, 90, 60, 2, packed(4, 5, 6), true, packed(7, 8, 9));
    ASSERT_EQ(sink.vertices().size(), 4u + 12u);
    ASSERT_EQ(sink.indices().size(), 6u + 30u);
    const auto& v = sink.vertices();
    EXPECT_FLOAT_EQ(v[4].x, 8 * 0.02f - 1);   // outer top-left
    EXPECT_FLOAT_EQ(v[4].y, 1 - 8 * 0.02f);
    EXPECT_FLOAT_EQ(v[7].x, 88 * 0.02f - 1);  // inner top-right
    EXPECT_EQ(v[12].colour, packed(7, 8, 9));  // fill starts at the inner corners
    EXPECT_EQ(sink.indices()[6], 4);
    EXPECT_EQ(sink.indices().back(), 4 + 10);
}

// A sink's triangles reach a rectangle of pixels unless each lies a pixel or more clear of it.
TEST(LineSinkGeometry, ReachesTheRectanglesItsTrianglesMayCover)
{
    LineSink sink;
    EXPECT_FALSE(sink.reaches(QRect(0, 0, 10, 10))) << "an empty sink covers nothing";
    sink.setViewportSize(200, 100);
    LineSinkPen pen{&sink, packed(0, 0, 0), 1.0f};
    pen.addVerticalBar(50.0f);  // pixels 49 and 50, all rows
    sink.addRect(150, 20, 160, 30, packed(1, 2, 3));
    struct Case
    {
        QRect pixels;
        bool reached;
    };
    const Case cases[] = {
        {QRect(40, 0, 9, 100), true},    // ends at pixel 48, next to the bar
        {QRect(40, 0, 7, 100), false},   // two pixels short of it
        {QRect(51, 0, 90, 100), true},   // from the pixel next to it
        {QRect(53, 0, 90, 100), false},  // two pixels past it, left of the rectangle
        {QRect(140, 30, 30, 10), true},  // the rows under the rectangle
        {QRect(140, 32, 30, 10), false}, // two rows lower
        {QRect(155, 25, 1, 1), true},    // inside it
        {QRect(100, 0, 10, 10), false},  // between them, inside the box that holds both
    };
    for (const Case& c : cases)
        EXPECT_EQ(sink.reaches(c.pixels), c.reached) << c.pixels.x() << "," << c.pixels.y() << " " << c.pixels.width()
                                                      << "x" << c.pixels.height();
}

TEST(LineSinkPen, BarsSnapToWholePixels)
{
    LineSink sink;
    sink.setViewportSize(100, 100);
    LineSinkPen pen{&sink, packed(0, 0, 0), 1.0f};
    pen.addVerticalBar(10.4f);  // round(10.4) = 10, then 9..11
    const auto& v = sink.vertices();
    EXPECT_FLOAT_EQ(v[0].x, 9 * 0.02f - 1);
    EXPECT_FLOAT_EQ(v[1].x, 11 * 0.02f - 1);
    EXPECT_FLOAT_EQ(v[0].y, -1.0f);
    EXPECT_FLOAT_EQ(v[2].y, 1.0f);
}

TEST(LineSinkDrawing, RectanglesAndBlendedOverlayReachTheirPixels)
{
    GLTestContext gl(100, 100);
    ASSERT_TRUE(gl.valid());
    initGLFunctions(true);
    ShaderProgramCache cache;
    LineSink sink;
    ASSERT_TRUE(sink.initialize(cache));
    gl.clear();
    sink.setViewportSize(100, 100);
    sink.bind(true);
    EXPECT_EQ(sink.upload(), 0) << "an empty sink uploads nothing";
    sink.addRect(10, 10, 40, 40, packed(255, 0, 0));
    sink.addRect(30, 30, 60, 60, packed(0, 0, 255, 128));
    const int count = sink.upload();
    ASSERT_EQ(count, 12);
    drawBlendedTriangles(count);
    sink.release();
    const QImage image = gl.read();
    EXPECT_EQ(at(image, 20, 20), QColor(255, 0, 0));
    EXPECT_EQ(at(image, 80, 80), QColor(0, 0, 0));
    const QColor mixed = at(image, 35, 35);  // translucent blue over red
    EXPECT_NEAR(mixed.red(), 127, 2);
    EXPECT_NEAR(mixed.blue(), 128, 2);
    const QColor blueOnBlack = at(image, 55, 55);
    EXPECT_NEAR(blueOnBlack.blue(), 128, 2);
    EXPECT_EQ(blueOnBlack.red(), 0);
    releaseGLFunctions();
}

// Plain and scaled sinks share one program: a plain sink bound after a scaled one draws where its
// pixels say, not through the scaled one's transform, and the scaled one keeps its own.
TEST(LineSinkDrawing, PlainAndScaledSinksSharingAProgramEachDrawWhereTheyShould)
{
    GLTestContext gl(100, 100);
    ASSERT_TRUE(gl.valid());
    initGLFunctions(true);
    ShaderProgramCache cache;
    LineSink plain;
    ScaledLineSink scaled;
    ASSERT_TRUE(scaled.initialize(cache));
    ASSERT_TRUE(plain.initialize(cache));
    EXPECT_EQ(cache.compiledCount(), 1) << "one program for both";
    plain.setViewportSize(100, 100);
    scaled.setViewportSize(100, 100);
    QMatrix4x4 half;
    half.scale(0.5f, 0.5f);
    gl.clear();
    // Scaled, plain, then scaled again: each draws through its own transform.
    scaled.bind(true);
    scaled.setTransform(half);
    scaled.addRect(0, 0, 100, 100, packed(255, 0, 0));  // the whole pane, halved about the centre
    drawBlendedTriangles(scaled.upload());
    scaled.release();
    plain.bind(true);
    plain.addRect(0, 0, 10, 10, packed(0, 255, 0));  // a corner
    drawBlendedTriangles(plain.upload());
    plain.release();
    scaled.bind(true);
    scaled.setTransform(half);
    scaled.addRect(40, 40, 60, 60, packed(0, 0, 255));  // the middle, halved: rows 45-55
    drawBlendedTriangles(scaled.upload());
    scaled.release();
    const QImage image = gl.read();
    EXPECT_EQ(at(image, 5, 5), QColor(0, 255, 0)) << "the plain corner, untransformed";
    EXPECT_EQ(at(image, 15, 15), QColor(0, 0, 0)) << "the plain corner is no larger";
    EXPECT_EQ(at(image, 30, 30), QColor(255, 0, 0)) << "the halved pane";
    EXPECT_EQ(at(image, 20, 50), QColor(0, 0, 0)) << "outside the halved pane";
    EXPECT_EQ(at(image, 50, 50), QColor(0, 0, 255));
    EXPECT_EQ(at(image, 43, 50), QColor(255, 0, 0)) << "the middle square halved";
    releaseGLFunctions();
}

TEST(LineSinkDrawing, DecibelSinkMapsAmplitudesInTheShader)
{
    GLTestContext gl(100, 100);
    ASSERT_TRUE(gl.valid());
    initGLFunctions(true);
    ScaledDBLineSink unready;
    unready.setDbScaling(1, 2, 3, 4);  // no program yet: ignored
    ShaderProgramCache cache;
    ScaledDBLineSink sink;
    ASSERT_TRUE(sink.initialize(cache));
    gl.clear();
    sink.setViewportSize(100, 100);
    sink.bind(true);
    // Symmetric map from -60 dB (at the zero line) to 0 dB (at +-1).
    const double floor = -60, range = 60;
    const float floorAmplitude = static_cast<float>(std::pow(10.0, floor / 20));
    const double h = 1.0 / range;
    const float scale = static_cast<float>(h * 20 / std::log(10.0));
    const float offset = static_cast<float>(-(floor + floor + range) / 2 * h + 0.5);
    sink.setDbScaling(floorAmplitude, 0.0f, scale, offset);
    // A column from 0 to an amplitude of 0.1 (-20 dB): its top lands two thirds up the upper half.
    sink.addQuad(-0.2f, 0.2f, 0.0f, 0.1f, packed(0, 255, 0));
    drawBlendedTriangles(sink.upload());
    sink.release();
    const QImage image = gl.read();
    // ln(0.1) * scale + offset = 2/3: the column spans rows 50 up to about 17.
    EXPECT_EQ(at(image, 50, 50 - 10), QColor(0, 255, 0));
    EXPECT_EQ(at(image, 50, 50 - 30), QColor(0, 255, 0));
    EXPECT_EQ(at(image, 50, 50 - 36), QColor(0, 0, 0));
    releaseGLFunctions();
}

TEST(TexturedRectSink, ImagesLogicalSizesAndShiftedSources)
{
    GLTestContext gl(100, 100);
    ASSERT_TRUE(gl.valid());
    TexturedRectSink sink(false, false, false);
    QImage image(200, 100, QImage::Format_RGBA8888);
    image.fill(Qt::white);
    image.setDevicePixelRatio(2.0);
    EXPECT_TRUE(sink.setImage(image, false, false));
    EXPECT_EQ(sink.logicalWidth(), 100);
    EXPECT_EQ(sink.logicalHeight(), 50);
    EXPECT_DOUBLE_EQ(sink.texelWidth(), 0.01);
    EXPECT_DOUBLE_EQ(sink.texelHeight(), 0.02);
    EXPECT_EQ(sink.textureWidth(), 200);
    EXPECT_EQ(sink.textureHeight(), 100);
    QOpenGLTexture* texture = sink.texture();
    EXPECT_FALSE(sink.setImage(image, false, false)) << "same size without force keeps the texture";
    EXPECT_EQ(sink.texture(), texture);
    EXPECT_TRUE(sink.setImage(image, true, false));

    sink.setViewportSize(100, 100);
    sink.sourceStep = 30;
    sink.addRectShifted(QRect(10, 0, 20, 10), 2, true);
    ASSERT_EQ(sink.vertices().size(), 4u);
    EXPECT_FLOAT_EQ(sink.vertices()[0].u, 70.0f / 200);
    EXPECT_FLOAT_EQ(sink.vertices()[1].u, 90.0f / 200);
    sink.buildIndicesForAll();
    EXPECT_EQ(sink.indices(), (std::vector<uint16_t>{0, 1, 3, 1, 2, 3}));
    sink.buildIndices(0);
    EXPECT_TRUE(sink.indices().empty());
}

TEST(TexturedRectSink, DrawsTextureRegionsWhereAsked)
{
    GLTestContext gl(100, 100);
    ASSERT_TRUE(gl.valid());
    initGLFunctions(true);
    ShaderProgramCache cache;
    TexturedRectSink sink(false, false, true);
    ASSERT_TRUE(sink.initialize(cache));
    // Left half red, right half green.
    QImage image(100, 100, QImage::Format_RGBA8888);
    image.fill(Qt::red);
    for (int y = 0; y < 100; ++y)
        for (int x = 50; x < 100; ++x)
            image.setPixelColor(x, y, Qt::green);
    sink.setImage(image, false, false);
    sink.setViewportSize(100, 100);
    gl.clear();
    QOpenGLFunctions* f = glFunctions();
    while (f->glGetError() != GL_NO_ERROR) {
    }
    f->glActiveTexture(GL_TEXTURE1);
    sink.bind(true, true);
    // Bound on unit 0, which is left active, and without a GL error.
    EXPECT_EQ(f->glGetError(), GLenum(GL_NO_ERROR));
    GLint active = 0;
    f->glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    sink.addTexturedRect(QRect(0, 0, 50, 100), QRect(50, 0, 50, 100));  // green shown on the left
    sink.addRect(QRect(50, 0, 50, 100));                                 // green in place
    sink.addTexturedRect(QRect(0, 80, 20, 20), QRect(0, 0, 20, 20));     // red corner
    sink.buildIndicesForAll();
    sink.uploadVertices();
    const int count = sink.uploadIndices();
    sink.setOpacity(1.0f);
    sink.applyOpacity();
    glFunctions()->glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, nullptr);
    sink.release();
    const QImage shown = gl.read();
    EXPECT_EQ(at(shown, 25, 40), QColor(0, 255, 0));
    EXPECT_EQ(at(shown, 75, 40), QColor(0, 255, 0));
    EXPECT_EQ(at(shown, 5, 95), QColor(255, 0, 0));
    EXPECT_EQ(at(shown, 25, 95), QColor(0, 255, 0));
    releaseGLFunctions();
}

// Sinks of the first set share one program whether they fade or not: each draws with its own
// opacity, whatever the other drew with last (the opaque one never sets an opacity itself).
TEST(TexturedRectSink, SinksSharingAProgramEachDrawWithTheirOwnOpacity)
{
    GLTestContext gl(100, 100);
    ASSERT_TRUE(gl.valid());
    initGLFunctions(true);
    ShaderProgramCache cache;
    TexturedRectSink faded(true, false, true);
    TexturedRectSink opaque(true, false, false);
    ASSERT_TRUE(faded.initialize(cache));
    ASSERT_TRUE(opaque.initialize(cache));
    EXPECT_EQ(cache.compiledCount(), 1) << "one program for both";
    // The first set swaps red and blue back (its textures hold image rows as stored in memory).
    QImage image(100, 100, QImage::Format_RGBA8888);
    image.fill(Qt::red);
    faded.setImage(image, false, false);
    opaque.setImage(image, false, false);
    faded.setViewportSize(100, 100);
    opaque.setViewportSize(100, 100);
    faded.setOpacity(0.5f);
    gl.clear();
    auto draw = [](TexturedRectSink& sink, const QRect& rect) {
        sink.bind(true, true);
        sink.addRect(rect);
        sink.buildIndicesForAll();
        sink.uploadVertices();
        const int count = sink.uploadIndices();
        glFunctions()->glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, nullptr);
        sink.release();
    };
    // Faded, opaque, then faded again: each bind sets its sink's opacity.
    draw(faded, QRect(0, 0, 30, 100));
    draw(opaque, QRect(30, 0, 40, 100));
    draw(faded, QRect(70, 0, 30, 100));
    const QImage shown = gl.read();
    EXPECT_EQ(at(shown, 50, 50), QColor(0, 0, 255)) << "the opaque sink draws at full strength";
    for (int x : {15, 85}) {
        const QColor c = at(shown, x, 50);
        EXPECT_EQ(c.red(), 0);
        EXPECT_NEAR(c.blue(), 128, 1) << "the faded sink at half strength, x " << x;
    }
    releaseGLFunctions();
}
