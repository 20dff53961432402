#include "render/PolygonSinks.h"

#include "options-gui/BrisantoGraphOptions.h"
#include "options-gui/ColorGradient.h"
#include "options/ColorTable.h"
#include "render/LineSink.h"
#include "render/ShaderProgramCache.h"

#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>

#include <algorithm>

namespace {

enum PolygonIds
{
    PolygonPlainVertex = 39,
    PolygonTransformedVertex = 64,
    PolygonSolidFragment = 1,
    PolygonGradientFragment = 50,
    PolygonTransformedGradientFragment = 59,
    PolygonPositionName = 48,
    PolygonColourName = 38,
    PolygonMatrixName = 45,
    PolygonSamplerName = 47,
    PolygonTexturedParamName = 2,
    PolygonOnePixelName = 34,
    PolygonBackgroundColour = 7,
};

}  // namespace

PolygonSink::PolygonSink(ShaderProgramCache* cache)
    : shaderCache(cache)
{
}

PolygonSink::~PolygonSink()
{
    if (QOpenGLContext::currentContext()) {
        vertexBuffer.destroy();
        indexBuffer.destroy();
        vao.destroy();
    }
}

bool PolygonSink::isKind(int) const { return false; }
void PolygonSink::applyOptions(const Options::BrisantoGraphOptions&) {}
void PolygonSink::setTexturedParam(float) {}
int PolygonSink::setViewport(int, int, double) { return 0; }
void PolygonSink::setHorizontal(bool) {}
void PolygonSink::setMatrix(const QMatrix4x4&) {}

bool PolygonSink::takeProgram(int vertexId, int fragmentId)
{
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
    if (clear) {
        vertices.clear();
        indices.clear();
    }
    if (!program)
        return;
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
    vertices.insert(vertices.end(), {{ax, ay}, {bx, by}, {cx, cy}, {dx, dy}});
}

void PolygonSink::buildQuadIndices(int quadCount)
{
    // 16-bit indices reach 16384 quads; a larger count is cut there.
    const int count = std::clamp(quadCount, 0, 16384);
    indices.resize(size_t(count) * 6);
    for (int i = 0; i < count; ++i) {
        const uint16_t a = uint16_t(4 * i);
        uint16_t* out = indices.data() + size_t(i) * 6;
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
    const uint32_t c = ColorTable::color(colourIndex);
    colour[0] = float(c & 0xff) / 255.0f;
    colour[1] = float((c >> 8) & 0xff) / 255.0f;
    colour[2] = float((c >> 16) & 0xff) / 255.0f;
    colour[3] = 1.0f;
}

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
    if (!takeProgram(horizontal ? PolygonPlainVertex : PolygonTransformedVertex, PolygonSolidFragment))
        return false;
    colourLocation = program->uniformLocation(identifierName(PolygonColourName));
    if (!horizontal)
        matrixLocation = program->uniformLocation(identifierName(PolygonMatrixName));
    return true;
}

void MonochromePolygonSinkWithOrientation::setHorizontal(bool value)
{
    if (horizontal == value)
        return;
    horizontal = value;
    if (initProgram())
        setupVertexLayout();
}

void MonochromePolygonSinkWithOrientation::setMatrix(const QMatrix4x4& matrix)
{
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

void TexturedPolygonSink::applyOptions(const Options::BrisantoGraphOptions& options)
{
    ColorGradientModel model = const_cast<Options::BrisantoGraphOptions&>(options).colorGradient();
    ColorGradientTable table(GradientSize, 0);
    model.fillTable(table, ColorTable::color(PolygonBackgroundColour), 1.0);
    QImage image(GradientSize, 1, QImage::Format_RGBA8888);
    for (int i = 0; i < GradientSize; ++i) {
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
    onePixel = extent > 0 ? 1.0f / float(extent) : 0.0f;
}

int TexturedPolygonSink::setViewport(int width, int height, double ratio)
{
    scaledWidth = int(width * ratio);
    scaledHeight = int(height * ratio);
    updateOnePixel();
    return scaledHeight;
}

bool TexturedPolygonSink::initProgram()
{
    if (!takeProgram(horizontal ? PolygonPlainVertex : PolygonTransformedVertex,
                     horizontal ? PolygonGradientFragment : PolygonTransformedGradientFragment))
        return false;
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
    updateOnePixel();
    if (initProgram())
        setupVertexLayout();
}

void TexturedPolygonSink::setMatrix(const QMatrix4x4& matrix)
{
    if (!horizontal && program)
        program->setUniformValue(matrixLocation, matrix);
}
