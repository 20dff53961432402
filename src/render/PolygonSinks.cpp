/*
 * Fills areas through OpenGL in one table colour or through a gradient texture. A sink gets its
 * buffers and its subclass's program from initialize(); bind(true) then empties the vertex and
 * index lists, quads are added and uploaded, uniforms are set, and release() undoes the bindings,
 * while the draw call is left to the caller. FillEdges reduces a curve to its furthest value per
 * pixel row, covers those rows with coarse quads in a sink, and offers the exact values as a
 * texture on unit 1. A null program marks a sink that cannot draw, and its bind, upload and
 * uniform steps then do nothing.
 */
#include "render/PolygonSinks.h"

#include "options-gui/BrisantoGraphOptions.h"
#include "options-gui/ColorGradient.h"
#include "options/ColorTable.h"
#include "render/LineSink.h"
#include "render/ShaderProgramCache.h"

#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>

#include <algorithm>
#include <cmath>

namespace {

// The numbers belong to separate spaces: shader ids go to the program cache, names to
// identifierName() and the background colour to ColorTable. That is why 78 and 79 can each stand
// twice.
enum PolygonIds
{
    PolygonPlainVertex = 39,
    PolygonTransformedVertex = 64,
    PolygonSolidFragment = 1,
    PolygonPositionName = 48,
    PolygonColourName = 38,
    PolygonMatrixName = 45,
    PolygonSamplerName = 47,
    PolygonTexturedParamName = 2,
    PolygonOnePixelName = 34,
    PolygonBackgroundColour = 7,
    PolygonSolidToEdgeFragment = 78,
    PolygonGradientToEdgeFragment = 79,
    PolygonFillEdgesName = 78,
    PolygonFillOffsetName = 79,
    PolygonFillAlongXName = 80,
};

// The renderer snaps vertices to 1/256 of a pixel.
float snapped(float v)
{
    // 0.3 becomes 77/256 = 0.30078. Unsnapped input could place a row centre on the other side of
    // a vertex than the rasteriser does.
    return std::round(v * 256.0f) / 256.0f;
}

}  // namespace

PolygonSink::PolygonSink(ShaderProgramCache* cache)
    : shaderCache(cache)
{
}

// Destroying GL objects needs a current context, so without one these calls are skipped.
PolygonSink::~PolygonSink()
{
    if (QOpenGLContext::currentContext()) {
        vertexBuffer.destroy();
        indexBuffer.destroy();
        vao.destroy();
    }
}

// Neutral defaults, so that callers can drive any sink through the same calls and a subclass
// defines just the settings it uses.
bool PolygonSink::isKind(int) const { return false; }
void PolygonSink::applyOptions(const Options::BrisantoGraphOptions&) {}
void PolygonSink::setTexturedParam(float) {}
int PolygonSink::setViewport(int, int, double) { return 0; }
void PolygonSink::setHorizontal(bool) {}
void PolygonSink::setMatrix(const QMatrix4x4&) {}

bool PolygonSink::takeProgram(int vertexId, int fragmentId)
{
    // Reset first, so that a failed lookup leaves null, which the other methods test, and not the
    // previous program. The pointer is borrowed from the cache and not deleted here.
    program = nullptr;
    if (!shaderCache)
        return false;
    QOpenGLShaderProgram* p = shaderCache->program(vertexId, fragmentId);
    if (!p || p == ShaderProgramCache::failureProgram() || !p->isLinked())
        return false;
    program = p;
    positionLocation = p->attributeLocation(identifierName(PolygonPositionName));
    return true;
}

// Needs a current context. A repeated call keeps the existing buffers and takes the program and
// its layout anew; on false the buffers stay but the sink has no program.
bool PolygonSink::initialize()
{
    if (!vao.isCreated())
        vao.create();
    if (!vertexBuffer.isCreated())
        vertexBuffer.create();
    if (!indexBuffer.isCreated())
        indexBuffer.create();
    if (!initProgram())
        return false;
    setupVertexLayout();
    return true;
}

void PolygonSink::takeFillEdgeLocations()
{
    fillEdgesLocation = program->uniformLocation(identifierName(PolygonFillEdgesName));
    fillOffsetLocation = program->uniformLocation(identifierName(PolygonFillOffsetName));
    fillAlongXLocation = program->uniformLocation(identifierName(PolygonFillAlongXName));
}

// Call between bind() and release(), since uniforms go to the bound program. A location of -1
// means that the program has no such uniform.
void PolygonSink::setFillEdges(QPointF offset, bool alongX)
{
    if (!program || fillEdgesLocation < 0)
        return;
    // Unit 1, where FillEdges::bind() puts its texture; unit 0 stays free for the gradient.
    program->setUniformValue(fillEdgesLocation, 1);
    program->setUniformValue(fillOffsetLocation, offset);
    program->setUniformValue(fillAlongXLocation, alongX ? 1.0f : 0.0f);
}

FillEdges::~FillEdges()
{
    if (texture)
        if (QOpenGLContext* context = QOpenGLContext::currentContext())
            context->functions()->glDeleteTextures(1, &texture);
}

// Expects the curve in pixels, x as the value and y along the rows. Rows that no segment reaches
// keep -1, and where several segments cross a row the furthest wins. Segments with a non-finite
// end, or with both ends at the same y, add nothing.
void FillEdges::build(const PolygonVertex* curve, std::size_t count, int rows)
{
    edges.assign(static_cast<std::size_t>(std::max(rows, 0)), -1.0f);
    for (std::size_t i = 1; i < count; ++i) {
        const float ax = snapped(curve[i - 1].x), ay = snapped(curve[i - 1].y);
        const float bx = snapped(curve[i].x), by = snapped(curve[i].y);
        if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by) || ay == by)
            continue;
        // The rows whose centres the segment spans; the triangles meet the next segment's there.
        const int first = std::max(0, static_cast<int>(std::ceil(std::min(ay, by) - 0.5f)));
        // With y from 1.25 to 3.75 the range is ceil(0.75) = 1 up to ceil(3.25) = 4, so rows 1 to
        // 3 with centres 1.5, 2.5 and 3.5. The exclusive end gives a centre lying exactly on a
        // joint to one of two segments that continue in the same direction.
        const int end = std::min(rows, static_cast<int>(std::ceil(std::max(ay, by) - 0.5f)));
        const double dy = double(by) - double(ay);
        for (int r = first; r < end; ++r) {
            const double t = (r + 0.5 - ay) / dy;
            // The triangles cover the low end up to the curve, or up to their shared diagonal
            // (from the low end under the first point to the second point) where that lies further.
            const double curveAt = ax + (double(bx) - ax) * t;
            // Lies beyond the curve only when ax is negative: with ax = -2, bx = 6 and t = 0.5 the
            // curve is at 2 and the diagonal at 3.
            const double diagonalAt = bx * t;
            float& edge = edges[static_cast<std::size_t>(r)];
            edge = std::max(edge, static_cast<float>(std::max(curveAt, diagonalAt)));
        }
    }
}

// Appends one quad per band of up to BandRows rows that has something to fill, and returns their
// number. The sink's vertex list must be empty beforehand, because the indices built at the end
// count from vertex 0.
int FillEdges::addBands(PolygonSink& sink, float valueExtent) const
{
    const int rows = static_cast<int>(edges.size());
    if (rows == 0 || !(valueExtent > 0.0f))
        return 0;
    // Maps value 0 to -1 and valueExtent to +1 in clip space; rows map the same way.
    const float ndcPerValue = 2.0f / valueExtent;
    const float ndcPerRow = 2.0f / float(rows);
    int quads = 0;
    for (int start = 0; start < rows; start += BandRows) {
        const int end = std::min(rows, start + BandRows);
        const float furthest = *std::max_element(edges.begin() + start, edges.begin() + end);
        // No pixel centre of the band lies below its edges.
        if (!(furthest > 0.5f))
            continue;
        // Rounded up so that the quad takes in the whole last pixel, and capped at the window. For
        // an extent of 200 and a furthest edge of 49.3, 50 * 0.01 - 1 gives -0.5.
        const float reach = std::min(std::ceil(furthest), valueExtent) * ndcPerValue - 1.0f;
        const float y0 = float(start) * ndcPerRow - 1.0f, y1 = float(end) * ndcPerRow - 1.0f;
        sink.addQuad(-1.0f, y0, reach, y0, -1.0f, y1, reach, y1);
        ++quads;
    }
    sink.buildQuadIndices(quads);
    return quads;
}

// Uploads the edges as a texture one texel high, with one float per row. Call it after build(), or
// the texture keeps the earlier curve.
void FillEdges::bind()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return;
    QOpenGLFunctions* f = context->functions();
    const int rows = static_cast<int>(edges.size());
    f->glActiveTexture(GL_TEXTURE1);
    if (!texture) {
        f->glGenTextures(1, &texture);
        f->glBindTexture(GL_TEXTURE_2D, texture);
        // The default minifying filter expects mipmaps, which this texture lacks. Nearest also
        // keeps neighbouring rows from blending into each other.
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        f->glBindTexture(GL_TEXTURE_2D, texture);
    }
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Storage is allocated anew only when the row count changes; otherwise the texels are
    // overwritten in place. With no rows it still gets one texel, as a valid size.
    if (rows != textureRows) {
        f->glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, std::max(rows, 1), 1, 0, GL_RED, GL_FLOAT, nullptr);
        textureRows = rows;
    }
    if (rows > 0)
        f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, rows, 1, GL_RED, GL_FLOAT, edges.data());
    // Back to unit 0, so that later code which binds a texture without choosing a unit does not
    // replace the edges.
    f->glActiveTexture(GL_TEXTURE0);
}

void FillEdges::release()
{
    if (QOpenGLContext* context = QOpenGLContext::currentContext()) {
        QOpenGLFunctions* f = context->functions();
        f->glActiveTexture(GL_TEXTURE1);
        f->glBindTexture(GL_TEXTURE_2D, 0);
        f->glActiveTexture(GL_TEXTURE0);
    }
}

// Records the position attribute in the vertex array object. It must run again after a program
// change, because the attribute location may differ.
void PolygonSink::setupVertexLayout()
{
    if (!program)
        return;
    vao.bind();
    vertexBuffer.bind();
    program->bind();
    program->setAttributeBuffer(positionLocation, GL_FLOAT, 0, 2, int(sizeof(PolygonVertex)));
    program->enableAttributeArray(positionLocation);
    program->release();
    vao.release();
    vertexBuffer.release();
}

void PolygonSink::bind(bool clear)
{
    // Done before the program test, so that the lists do not grow from frame to frame in a sink
    // that cannot draw.
    if (clear) {
        vertices.clear();
        indices.clear();
    }
    if (!program)
        return;
    // The vertex array comes first because the index buffer binding is stored in it. release()
    // clears that binding while the array is still bound, so it has to be made again here.
    vao.bind();
    program->bind();
    vertexBuffer.bind();
    indexBuffer.bind();
}

void PolygonSink::release()
{
    if (!program)
        return;
    indexBuffer.release();
    vertexBuffer.release();
    program->release();
    vao.release();
}

void PolygonSink::addQuad(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy)
{
    // Corners go in strip order: a and b on one side, c and d on the other, with d opposite a.
    // buildQuadIndices() relies on this.
    vertices.insert(vertices.end(), {{ax, ay}, {bx, by}, {cx, cy}, {dx, dy}});
}

void PolygonSink::buildQuadIndices(int quadCount)
{
    // 16-bit indices reach 16384 quads; a larger count is cut there.
    const int count = std::clamp(quadCount, 0, 16384);
    // The last quad's highest index is 4 * 16383 + 3 = 65535, the largest a uint16_t holds. A
    // negative count gives an empty list.
    indices.resize(size_t(count) * 6);
    for (int i = 0; i < count; ++i) {
        const uint16_t a = uint16_t(4 * i);
        uint16_t* out = indices.data() + size_t(i) * 6;
        // Two triangles that share the diagonal from a to d; quad 2 gives 9, 11, 8 and 11, 10, 8.
        out[0] = uint16_t(a + 1);
        out[1] = uint16_t(a + 3);
        out[2] = a;
        out[3] = uint16_t(a + 3);
        out[4] = uint16_t(a + 2);
        out[5] = a;
    }
}

int PolygonSink::uploadVertices()
{
    if (!program)
        return 0;
    return GLBufferDetail::uploadList(vertexBuffer, vertexBufferBytes, vertices);
}

int PolygonSink::uploadIndices()
{
    if (!program)
        return 0;
    return GLBufferDetail::uploadList(indexBuffer, indexBufferBytes, indices);
}

MonochromePolygonSink::MonochromePolygonSink(ShaderProgramCache* cache, int index)
    : PolygonSink(cache), colourIndex(index)
{
}

void MonochromePolygonSink::loadColour()
{
    // Red is in the lowest byte: 0x00FF8000 gives red 0, green 128/255 and blue 1. The top byte is
    // ignored and the fill is opaque.
    const uint32_t c = ColorTable::color(colourIndex);
    colour[0] = float(c & 0xff) / 255.0f;
    colour[1] = float((c >> 8) & 0xff) / 255.0f;
    colour[2] = float((c >> 16) & 0xff) / 255.0f;
    colour[3] = 1.0f;
}

// Reads the table again and ignores the options themselves; a changed table colour shows after
// this call and the next setUniforms().
void MonochromePolygonSink::applyOptions(const Options::BrisantoGraphOptions&)
{
    loadColour();
}

bool MonochromePolygonSink::initProgram()
{
    if (!takeProgram(PolygonPlainVertex, PolygonSolidFragment))
        return false;
    colourLocation = program->uniformLocation(identifierName(PolygonColourName));
    return true;
}

void MonochromePolygonSink::setUniforms()
{
    if (program)
        program->setUniformValue(colourLocation, colour[0], colour[1], colour[2], colour[3]);
}

MonochromePolygonSinkWithOrientation::MonochromePolygonSinkWithOrientation(ShaderProgramCache* cache, int index,
                                                                           bool isHorizontal)
    : MonochromePolygonSink(cache, index), horizontal(isHorizontal)
{
}

bool MonochromePolygonSinkWithOrientation::isKind(int kind) const
{
    return kind == 1 || kind == 2;
}

bool MonochromePolygonSinkWithOrientation::initProgram()
{
    // The horizontal case uses the plain vertex shader and has no matrix; the other one needs
    // setMatrix() before drawing.
    if (!takeProgram(horizontal ? PolygonPlainVertex : PolygonTransformedVertex, PolygonSolidToEdgeFragment))
        return false;
    colourLocation = program->uniformLocation(identifierName(PolygonColourName));
    takeFillEdgeLocations();
    if (!horizontal)
        matrixLocation = program->uniformLocation(identifierName(PolygonMatrixName));
    return true;
}

void MonochromePolygonSinkWithOrientation::setHorizontal(bool value)
{
    if (horizontal == value)
        return;
    // Orientation selects the program, so locations and vertex layout are taken again. Uniforms
    // belong to a program and must be sent afresh afterwards. If no program is found the sink
    // stays without one.
    horizontal = value;
    if (initProgram())
        setupVertexLayout();
}

void MonochromePolygonSinkWithOrientation::setMatrix(const QMatrix4x4& matrix)
{
    // Needs the program bound; ignored when horizontal, as that shader's matrix location is never
    // looked up.
    if (!horizontal && program)
        program->setUniformValue(matrixLocation, matrix);
}

TexturedPolygonSink::TexturedPolygonSink(ShaderProgramCache* cache, bool isHorizontal)
    : PolygonSink(cache), horizontal(isHorizontal)
{
}

TexturedPolygonSink::~TexturedPolygonSink() = default;

bool TexturedPolygonSink::isKind(int kind) const
{
    return kind == 3 || kind == 4;
}

// Bakes the gradient into a texture of GradientSize by 1 that replaces the previous one. Needs a
// current context.
void TexturedPolygonSink::applyOptions(const Options::BrisantoGraphOptions& options)
{
    ColorGradientModel model = const_cast<Options::BrisantoGraphOptions&>(options).colorGradient();
    ColorGradientTable table(GradientSize, 0);
    model.fillTable(table, ColorTable::color(PolygonBackgroundColour), 1.0);
    QImage image(GradientSize, 1, QImage::Format_RGBA8888);
    for (int i = 0; i < GradientSize; ++i) {
        // Entries beyond a short table become black. The three-argument QColor makes each texel
        // opaque, whatever the table's top byte holds.
        const uint32_t c = i < int(table.colors.size()) ? table.colors[size_t(i)] : 0u;
        image.setPixelColor(i, 0, QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff)));
    }
    texture = std::make_unique<QOpenGLTexture>(image, QOpenGLTexture::DontGenerateMipMaps);
    texture->setMinMagFilters(QOpenGLTexture::Linear, QOpenGLTexture::Linear);
    texture->setWrapMode(QOpenGLTexture::ClampToEdge);
}

void TexturedPolygonSink::setTexturedParam(float value)
{
    texturedParam = value;
}

void TexturedPolygonSink::updateOnePixel()
{
    const int extent = horizontal ? scaledWidth : scaledHeight;
    // One device pixel as a fraction of the extent: a width of 800 at ratio 1.25 gives 1/1000. An
    // empty viewport gives 0 and avoids the division.
    onePixel = extent > 0 ? 1.0f / float(extent) : 0.0f;
}

int TexturedPolygonSink::setViewport(int width, int height, double ratio)
{
    // Fractions are cut off: 101 at ratio 1.5 gives 151.
    scaledWidth = int(width * ratio);
    scaledHeight = int(height * ratio);
    updateOnePixel();
    return scaledHeight;
}

bool TexturedPolygonSink::initProgram()
{
    if (!takeProgram(horizontal ? PolygonPlainVertex : PolygonTransformedVertex, PolygonGradientToEdgeFragment))
        return false;
    takeFillEdgeLocations();
    samplerLocation = program->uniformLocation(identifierName(PolygonSamplerName));
    texturedParamLocation = program->uniformLocation(identifierName(PolygonTexturedParamName));
    onePixelLocation = program->uniformLocation(identifierName(PolygonOnePixelName));
    if (!horizontal)
        matrixLocation = program->uniformLocation(identifierName(PolygonMatrixName));
    return true;
}

void TexturedPolygonSink::bind(bool clear)
{
    PolygonSink::bind(clear);
    if (program && texture)
        texture->bind(0);
}

void TexturedPolygonSink::setUniforms()
{
    if (!program)
        return;
    // Matches the unit that bind() gives the gradient texture.
    program->setUniformValue(samplerLocation, 0);
    program->setUniformValue(texturedParamLocation, texturedParam);
    program->setUniformValue(onePixelLocation, onePixel);
}

void TexturedPolygonSink::release()
{
    if (program && texture)
        texture->release(0);
    PolygonSink::release();
}

void TexturedPolygonSink::setHorizontal(bool value)
{
    if (horizontal == value)
        return;
    horizontal = value;
    // The extent switches between width and height, so the pixel size must follow even though the
    // viewport has not changed.
    updateOnePixel();
    if (initProgram())
        setupVertexLayout();
}

void TexturedPolygonSink::setMatrix(const QMatrix4x4& matrix)
{
    if (!horizontal && program)
        program->setUniformValue(matrixLocation, matrix);
}
