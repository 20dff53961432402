/*
 * Turns polylines into ribbon geometry on the CPU and draws it with a shader taken from the cache.
 * SmoothLineProgram holds the GL objects, the settings and the batch itself (vertices, index
 * lists, last point), so a batch can outlast one drawing context and be continued by the next.
 * addPoint fills those vectors, draw or upload sends them to the buffers, and the vertex array
 * object feeds them to the shader. Colour, width and feather wait on the CPU until
 * setUploadUniforms, while the matrix goes straight to the program. A change of mode clears
 * initialised, and the next bind looks up the shader again.
 */
#include "render/SmoothLine.h"

#include "render/LineSink.h"
#include "render/ShaderProgramCache.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace {

enum SmoothLineIds
{
    VertexShader = 24,
    PlainFragment = 13,
    AlternativeFragment = 17,
    TexturedHorizontalFragment = 31,
    TexturedVerticalFragment = 71,
    PositionName = 48,
    PreviousName = 68,
    NextName = 55,
    SideName = 37,
    StrokeStartName = 6,
    ColourName = 38,
    HalfWidthName = 42,
    MatrixName = 45,
    AspectName = 36,
    ConstantName = 63,
    FeatherName = 35,
    SamplerName = 47,
    TexturedParamName = 2,
    OnePixelName = 34,
};

}  // namespace

SmoothLineProgram::SmoothLineProgram(ShaderProgramCache* cache, bool, bool alternative)
    : shaderCache(cache), alternativeFragment(alternative)
{
}

SmoothLineProgram::~SmoothLineProgram()
{
    // Without a current context the GL objects have gone with their context already.
    if (QOpenGLContext::currentContext()) {
        vertexBuffer.destroy();
        indexBuffer.destroy();
        vao.destroy();
    }
}

// A textured line picks its shader by direction alone; alternativeFragment counts only for
// untextured lines.
int SmoothLineProgram::fragmentShaderId() const
{
    if (textured)
        return vertical ? TexturedVerticalFragment : TexturedHorizontalFragment;
    return alternativeFragment ? AlternativeFragment : PlainFragment;
}

// Runs again after a change of mode, so GL objects that already exist are kept and only the
// shader, its locations and the attribute layout are set anew. When it fails under bind(),
// initialised stays false and the next bind() tries again.
bool SmoothLineProgram::initialize()
{
    if (!vao.isCreated())
        vao.create();
    if (!vertexBuffer.isCreated())
        vertexBuffer.create();
    if (!indexBuffer.isCreated())
        indexBuffer.create();
    if (!shaderCache)
        return false;
    QOpenGLShaderProgram* p = shaderCache->program(VertexShader, fragmentShaderId());
    if (!p || p == ShaderProgramCache::failureProgram() || !p->isLinked())
        return false;
    program = p;
    positionAttribute = p->attributeLocation(identifierName(PositionName));
    previousAttribute = p->attributeLocation(identifierName(PreviousName));
    nextAttribute = p->attributeLocation(identifierName(NextName));
    sideAttribute = p->attributeLocation(identifierName(SideName));
    strokeStartAttribute = p->attributeLocation(identifierName(StrokeStartName));
    colourUniform = p->uniformLocation(identifierName(ColourName));
    halfWidthUniform = p->uniformLocation(identifierName(HalfWidthName));
    matrixUniform = p->uniformLocation(identifierName(MatrixName));
    aspectUniform = p->uniformLocation(identifierName(AspectName));
    constantUniform = p->uniformLocation(identifierName(ConstantName));
    featherUniform = p->uniformLocation(identifierName(FeatherName));
    samplerUniform = textured ? p->uniformLocation(identifierName(SamplerName)) : -1;
    texturedParamUniform = textured ? p->uniformLocation(identifierName(TexturedParamName)) : -1;
    onePixelUniform = textured ? p->uniformLocation(identifierName(OnePixelName)) : -1;

    // setUniformValue acts on the current program, hence the bind first. The identity replaces
    // whatever setMatrix sent before, so a matrix has to be set again after initialisation.
    p->bind();
    p->setUniformValue(constantUniform, 6.0f);
    p->setUniformValue(matrixUniform, QMatrix4x4());
    vao.bind();
    // The vertex array object records the buffer that is bound during each setAttributeBuffer
    // call, so both must be bound by now.
    vertexBuffer.bind();
    const int stride = int(sizeof(SmoothLineVertex));
    const int attributes[5] = {positionAttribute, previousAttribute, nextAttribute, sideAttribute,
                               strokeStartAttribute};
    // Byte offsets into SmoothLineVertex: three float pairs at 0, 8 and 16, then side at 24 and
    // strokeStart at 28. A change to the struct must be repeated here and in sizes.
    const int offsets[5] = {0, 8, 16, 24, 28};
    const int sizes[5] = {2, 2, 2, 1, 1};
    for (int i = 0; i < 5; ++i) {
        // The location is -1 when the linked program has no active attribute of that name.
        if (attributes[i] < 0)
            continue;
        p->setAttributeBuffer(attributes[i], GL_FLOAT, offsets[i], sizes[i], stride);
        p->enableAttributeArray(attributes[i]);
    }
    vao.release();
    vertexBuffer.release();
    p->release();
    initialised = true;
    return true;
}

void SmoothLineProgram::bind(bool clearBatch)
{
    if (!initialised)
        initialize();
    // The batch is emptied even if initialisation failed; points can still be collected then, and
    // draw() does nothing.
    if (clearBatch) {
        vertices.clear();
        indices16.clear();
        indices32.clear();
    }
    if (!initialised)
        return;
    // The element buffer binding is part of the vertex array object's state, so the index buffer
    // is bound after it.
    vao.bind();
    program->bind();
    vertexBuffer.bind();
    indexBuffer.bind();
    if (texture)
        texture->bind(0);
}

void SmoothLineProgram::release()
{
    if (!initialised)
        return;
    if (texture)
        texture->release(0);
    // Released ahead of the index buffer; the other way round, unbinding that buffer would detach
    // it from the vertex array object.
    vao.release();
    indexBuffer.release();
    vertexBuffer.release();
    program->release();
}

// Width, height and ratio must be nonzero, as they are divisors. onePixel follows the direction
// set at this moment, so setVertical belongs before this call: with vertical set, a height of 500
// at ratio 2 gives 1 / 1000.
void SmoothLineProgram::setViewport(int width, int height, double ratio)
{
    ndcPerPixelX = 2.0f / float(width);
    ndcPerPixelY = 2.0f / float(height);
    texture.reset();
    aspect = ndcPerPixelX / ndcPerPixelY;
    onePixel = float(1.0 / ((vertical ? height : width) * ratio));
    pixelRatio = float(ratio);
    updateLineGeometry();
}

void SmoothLineProgram::setLineWidth(float pixels)
{
    lineWidth = pixels;
    updateLineGeometry();
}

void SmoothLineProgram::updateLineGeometry()
{
    // Thin lines need a wide soft edge to look smooth; thick ones barely any.
    const float w = lineWidth;
    float k;
    if (w <= 2.0f) {
        feather = 0.05f;
        k = 2.25f;
    } else if (w <= 4.0f) {
        feather = 0.4f;
        k = 1.6f;
    } else if (w <= 6.0f) {
        feather = 0.6f;
        k = 1.35f;
    } else {
        feather = 0.7f;
        k = 1.2f;
    }
    // Half the widened line in pixels, then per axis in device coordinates. A width of 2 gives
    // 2.25 * 2 * 0.5 = 2.25 pixels, which is 0.005625 across a viewport 800 pixels wide.
    const float half = k * w * 0.5f;
    halfWidthNdc[0] = ndcPerPixelX * half;
    halfWidthNdc[1] = ndcPerPixelY * half;
}

void SmoothLineProgram::setMatrix(const QMatrix4x4& matrix)
{
    if (program)
        program->setUniformValue(matrixUniform, matrix);
}

void SmoothLineProgram::setColor(uint32_t c)
{
    colour[0] = float(c & 0xff) / 255.0f;
    colour[1] = float((c >> 8) & 0xff) / 255.0f;
    colour[2] = float((c >> 16) & 0xff) / 255.0f;
    colour[3] = 1.0f;
}

// Change the mode, here or in setTextured, only while no drawing context is open: with initialised
// cleared, release() returns before it unbinds anything.
void SmoothLineProgram::setVertical(bool value)
{
    if (vertical == value)
        return;
    vertical = value;
    initialised = false;
}

void SmoothLineProgram::setTextured(bool value)
{
    if (textured == value)
        return;
    textured = value;
    initialised = false;
    if (!value)
        texture.reset();
}

void SmoothLineProgram::setUploadUniforms()
{
    if (!textured)
        program->setUniformValue(colourUniform, colour[0], colour[1], colour[2], colour[3]);
    program->setUniformValue(halfWidthUniform, halfWidthNdc[0], halfWidthNdc[1]);
    program->setUniformValue(aspectUniform, aspect);
    program->setUniformValue(featherUniform, feather);
    if (textured) {
        // Matches the texture unit that bind() uses.
        program->setUniformValue(samplerUniform, 0);
        program->setUniformValue(texturedParamUniform, texturedParam);
        program->setUniformValue(onePixelUniform, onePixel);
    }
}

int SmoothLineProgram::uploadVertices()
{
    if (vertices.empty() || !initialised)
        return 0;
    setUploadUniforms();
    return GLBufferDetail::uploadList(vertexBuffer, vertexBufferBytes, vertices);
}

int SmoothLineProgram::uploadIndices16()
{
    return initialised ? GLBufferDetail::uploadList(indexBuffer, indexBufferBytes, indices16) : 0;
}

int SmoothLineProgram::uploadIndices32()
{
    return initialised ? GLBufferDetail::uploadList(indexBuffer, indexBufferBytes, indices32) : 0;
}

SmoothLineDrawingContext::SmoothLineDrawingContext(SmoothLineProgram& p, int expectedPoints, bool clearBatch)
    : program(&p)
{
    p.bind(clearBatch);
    // Each point makes two vertices, so 2^30 points would need 2^31 of them, more than an int can
    // count.
    if (expectedPoints >= (1 << 30))
        throw std::length_error("too many smooth-line points");
    if (expectedPoints > 0)
        p.vertices.reserve(p.vertices.size() + size_t(expectedPoints) * 2);
}

SmoothLineDrawingContext::~SmoothLineDrawingContext()
{
    program->release();
}

// The successor of a point is unknown when it arrives, so both copies first name the point itself
// as next, and the following call corrects them. The end of a polyline thus keeps itself as next,
// just as its start has itself as previous. A polyline of one point gets vertices but no
// triangles.
void SmoothLineDrawingContext::addPoint(double x, double y, bool startsPolyline)
{
    SmoothLineProgram& p = *program;
    const float fx = float(x), fy = float(y);
    const int pair = int(p.vertices.size() / 2);
    if (p.vertices.empty() || startsPolyline) {
        p.strokeStartPair = pair;
        p.vertices.push_back({fx, fy, fx, fy, fx, fy, 1.0f, 1.0f});
        p.vertices.push_back({fx, fy, fx, fy, fx, fy, -1.0f, 1.0f});
    } else {
        const size_t n = p.vertices.size();
        for (size_t i = n - 2; i < n; ++i) {
            p.vertices[i].nextX = fx;
            p.vertices[i].nextY = fy;
        }
        const float px = float(p.lastPointX), py = float(p.lastPointY);
        p.vertices.push_back({fx, fy, px, py, fx, fy, 1.0f, 0.0f});
        p.vertices.push_back({fx, fy, px, py, fx, fy, -1.0f, 0.0f});
        if (pair != p.strokeStartPair && (!culling || segmentReachesCullArea(px, py, fx, fy)))
            appendIndices(uint32_t(2 * pair));
    }
    p.lastPointX = x;
    p.lastPointY = y;
}

void SmoothLineDrawingContext::cullOutside(const QRectF& area)
{
    culling = true;
    cullArea = area;
}

// Compares bounding boxes, so a slanted segment that merely passes near a corner may be kept, and
// touching the edge counts as reaching it. With a reach of 0.005 and a right edge at 1.0, a
// segment starting at x = 1.004 and running right is kept (0.999), one starting at 1.01 is not
// (1.005).
bool SmoothLineDrawingContext::segmentReachesCullArea(float x0, float y0, float x1, float y1) const
{
    // The ribbon's corners lie across the segment's direction from its ends, no farther than the
    // half width along either axis.
    const double reachX = program->halfWidthNdc[0];
    const double reachY = program->halfWidthNdc[1];
    return std::min(x0, x1) - reachX <= cullArea.right() && std::max(x0, x1) + reachX >= cullArea.left()
        && std::min(y0, y1) - reachY <= cullArea.bottom() && std::max(y0, y1) + reachY >= cullArea.top();
}

// Joins the pair starting at vertex i to the pair before it, so i must be at least 2. For the
// second point of a new batch i is 2, giving triangles 2, 1, 0 and 2, 3, 1. Sixteen bits reach
// vertex 65535, which is 32768 points in a batch.
void SmoothLineDrawingContext::appendIndices(uint32_t i)
{
    auto& list = program->indices16;
    list.insert(list.end(), {uint16_t(i), uint16_t(i - 1), uint16_t(i - 2), uint16_t(i), uint16_t(i + 1),
                             uint16_t(i - 1)});
}

unsigned SmoothLineDrawingContext::indexType() const
{
    return GL_UNSIGNED_SHORT;
}

int SmoothLineDrawingContext::uploadIndices()
{
    return program->vertices.size() >= 2 ? program->uploadIndices16() : 0;
}

void SmoothLineDrawingContext::draw()
{
    if (!program->initialised)
        return;
    program->uploadVertices();
    const int n = uploadIndices();
    if (n <= 0)
        return;
    QOpenGLExtraFunctions* f = QOpenGLContext::currentContext()->extraFunctions();
    f->glEnable(GL_BLEND);
    // Alpha has its own source factor of one so that an opaque target stays opaque: a source alpha
    // of 0.5 over 1.0 gives 0.5 + 0.5 = 1.0, where GL_SRC_ALPHA would give 0.75.
    f->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    f->glDrawElements(GL_TRIANGLES, n, indexType(), nullptr);
    f->glDisable(GL_BLEND);
}

int SmoothLineDrawingContext::upload()
{
    if (!program->initialised)
        return 0;
    // Uniforms are left out, unlike in uploadVertices(), because drawRange() sends them for each
    // range.
    GLBufferDetail::uploadList(program->vertexBuffer, program->vertexBufferBytes, program->vertices);
    return uploadIndices();
}

void SmoothLineDrawingContext::beginRanges()
{
    if (!program->initialised)
        return;
    QOpenGLExtraFunctions* f = QOpenGLContext::currentContext()->extraFunctions();
    f->glEnable(GL_BLEND);
    f->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Ranges count indices, not points: a kept segment has six and a culled one none, so take the
// bounds from the index list's size while adding points.
void SmoothLineDrawingContext::drawRange(int firstIndex, int count)
{
    if (!program->initialised || count <= 0 || program->vertices.size() < 2)
        return;
    program->setUploadUniforms();
    const std::size_t indexBytes = indexType() == GL_UNSIGNED_INT ? sizeof(uint32_t) : sizeof(uint16_t);
    // With an index buffer bound, GL reads this pointer as a byte offset: index 6 lies at byte 12
    // with 16-bit indices and at 24 with 32-bit ones.
    const auto offset = reinterpret_cast<const void*>(static_cast<std::size_t>(firstIndex) * indexBytes);
    QOpenGLContext::currentContext()->extraFunctions()->glDrawElements(GL_TRIANGLES, count, indexType(), offset);
}

void SmoothLineDrawingContext::endRanges()
{
    if (program->initialised)
        QOpenGLContext::currentContext()->extraFunctions()->glDisable(GL_BLEND);
}

// Same triangles as the base class, in the wider list. This override, indexType() and
// uploadIndices() must agree on the list, or GL would read indices of the wrong size.
void SmoothLineDrawingContext32::appendIndices(uint32_t i)
{
    program->indices32.insert(program->indices32.end(), {i, i - 1, i - 2, i, i + 1, i - 1});
}

unsigned SmoothLineDrawingContext32::indexType() const
{
    return GL_UNSIGNED_INT;
}

int SmoothLineDrawingContext32::uploadIndices()
{
    return program->vertices.size() >= 2 ? program->uploadIndices32() : 0;
}
