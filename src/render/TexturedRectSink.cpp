#include "render/TexturedRectSink.h"

#include "render/LineSink.h"
#include "render/ShaderProgramCache.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>

TexturedRectSink::TexturedRectSink(bool firstFragmentSet, bool withTransform, bool withOpacity)
    : vertexBuffer_(QOpenGLBuffer::VertexBuffer)
    , indexBuffer_(QOpenGLBuffer::IndexBuffer)
    , withOpacity_(withOpacity)
    , firstFragmentSet_(firstFragmentSet)
    , withTransform_(withTransform)
{
}

TexturedRectSink::~TexturedRectSink()
{
    texture_.reset();
    vertexBuffer_.destroy();
    indexBuffer_.destroy();
    vertexArray_.destroy();
}

int TexturedRectSink::fragmentShaderId() const
{
    // The first set has one program with and without opacity (an opacity of 1 changes no pixel):
    // each program linked on the software renderer keeps about a megabyte.
    if (firstFragmentSet_)
        return 75;
    return withOpacity_ ? 53 : 41;
}

bool TexturedRectSink::initialize(ShaderProgramCache& cache)
{
    // A sink whose program failed is tried again in full on the next call.
    if (vertexArray_.isCreated() && program_ && program_->isLinked())
        return true;
    if (!vertexArray_.isCreated())
        vertexArray_.create();
    if (!vertexBuffer_.isCreated())
        vertexBuffer_.create();
    if (!indexBuffer_.isCreated())
        indexBuffer_.create();
    if (!program_) {
        program_ = cache.program(vertexShaderId(), fragmentShaderId());
        if (!program_)
            return false;
        positionAttribute_ = program_->attributeLocation(identifierName(48));
        texCoordAttribute_ = program_->attributeLocation(identifierName(72));
        opacityUniform_ = program_->uniformLocation(identifierName(10));
        if (withTransform_)
            transformUniform_ = program_->uniformLocation(identifierName(45));
    }
    if (!program_->isLinked())
        return false;
    vertexArray_.bind();
    vertexBuffer_.bind();
    GLBufferDetail::enableAttribute(positionAttribute_, 2, GL_FLOAT, false, sizeof(TexturedVertex), 0);
    GLBufferDetail::enableAttribute(texCoordAttribute_, 2, GL_FLOAT, false, sizeof(TexturedVertex), 8);
    vertexBuffer_.release();
    vertexArray_.release();
    return true;
}

void TexturedRectSink::setViewportSize(int width, int height)
{
    xScale_ = 2.0f / static_cast<float>(width);
    yScale_ = 2.0f / static_cast<float>(height);
}

bool TexturedRectSink::setImage(const QImage& image, bool force, bool repeat)
{
    if (texture_ && !force && texture_->width() == image.width() && texture_->height() == image.height())
        return false;
    texture_.reset();
    texture_ = std::make_unique<QOpenGLTexture>(image, QOpenGLTexture::DontGenerateMipMaps);
    texture_->setMinMagFilters(QOpenGLTexture::Nearest, QOpenGLTexture::Nearest);
    texture_->setWrapMode(repeat ? QOpenGLTexture::Repeat : QOpenGLTexture::ClampToEdge);
    const double ratio = image.devicePixelRatio();
    logicalWidth_ = static_cast<int>(image.width() / ratio);
    logicalHeight_ = static_cast<int>(image.height() / ratio);
    texelWidth_ = image.width() > 0 ? ratio / image.width() : 0.0;
    texelHeight_ = image.height() > 0 ? ratio / image.height() : 0.0;
    return true;
}

int TexturedRectSink::textureWidth() const
{
    return texture_ ? texture_->width() : 0;
}

int TexturedRectSink::textureHeight() const
{
    return texture_ ? texture_->height() : 0;
}

void TexturedRectSink::clear()
{
    vertices_.clear();
    indices_.clear();
}

void TexturedRectSink::addRect(const QRect& rect)
{
    addTexturedRect(rect, rect);
}

void TexturedRectSink::addRectShifted(const QRect& destination, int n, bool horizontal)
{
    const int shift = n * sourceStep;
    addTexturedRect(destination, destination.translated(horizontal ? shift : 0, horizontal ? 0 : shift));
}

void TexturedRectSink::addTexturedRect(const QRect& d, const QRect& s)
{
    const float x0 = static_cast<float>(d.x()) * xScale_ - 1;
    const float x1 = static_cast<float>(d.x() + d.width()) * xScale_ - 1;
    const float y0 = 1 - static_cast<float>(d.y()) * yScale_;
    const float y1 = 1 - static_cast<float>(d.y() + d.height()) * yScale_;
    const float w = static_cast<float>(textureWidth());
    const float h = static_cast<float>(textureHeight());
    const float uLeft = w > 0 ? static_cast<float>(s.x()) / w : 0.0f;
    const float uRight = w > 0 ? static_cast<float>(s.x() + s.width()) / w : 0.0f;
    const float vTop = h > 0 ? static_cast<float>(s.y()) / h : 0.0f;
    const float vBottom = h > 0 ? static_cast<float>(s.y() + s.height()) / h : 0.0f;
    vertices_.push_back({x0, y0, uLeft, vTop});
    vertices_.push_back({x1, y0, uRight, vTop});
    vertices_.push_back({x1, y1, uRight, vBottom});
    vertices_.push_back({x0, y1, uLeft, vBottom});
}

void TexturedRectSink::addQuadVertices(const TexturedVertex (&corners)[4])
{
    vertices_.insert(vertices_.end(), corners, corners + 4);
}

void TexturedRectSink::buildIndices(int rectCount)
{
    indices_.resize(static_cast<size_t>(rectCount) * 6);
    for (int i = 0; i < rectCount; ++i) {
        const int b = 4 * i;
        const int pattern[6] = {b, b + 1, b + 3, b + 1, b + 2, b + 3};
        for (int k = 0; k < 6; ++k)
            indices_[static_cast<size_t>(i) * 6 + k] = static_cast<uint16_t>(pattern[k]);
    }
}

void TexturedRectSink::buildIndicesForAll()
{
    buildIndices(static_cast<int>(vertices_.size() / 4));
}

int TexturedRectSink::uploadVertices()
{
    return GLBufferDetail::uploadList(vertexBuffer_, vertexBufferBytes_, vertices_);
}

int TexturedRectSink::uploadIndices()
{
    return GLBufferDetail::uploadList(indexBuffer_, indexBufferBytes_, indices_);
}

void TexturedRectSink::bind(bool clearFirst, bool bindTexture)
{
    if (clearFirst)
        clear();
    vertexArray_.bind();
    if (program_) {
        program_->bind();
        // Sinks share the program: each sets its own opacity.
        if (opacityUniform_ >= 0)
            program_->setUniformValue(opacityUniform_, withOpacity_ ? opacity_ : 1.0f);
    }
    vertexBuffer_.bind();
    indexBuffer_.bind();
    // On unit 0, which stays active. (QOpenGLTexture's own reset of the unit passes the unit's
    // enum where its number belongs: the driver rejects that as an error, leaves unit 0 active
    // and has formatted the error's message for nothing.)
    if (bindTexture && texture_)
        texture_->bind(0);
}

void TexturedRectSink::release()
{
    if (texture_)
        texture_->release();
    indexBuffer_.release(QOpenGLBuffer::IndexBuffer);
    vertexBuffer_.release(QOpenGLBuffer::VertexBuffer);
    if (program_)
        program_->release();
    vertexArray_.release();
}

void TexturedRectSink::applyOpacity()
{
    if (withOpacity_ && program_)
        program_->setUniformValue(opacityUniform_, opacity_);
}

void TexturedRectSink::setTransform(const QMatrix4x4& transform)
{
    if (program_)
        program_->setUniformValue(transformUniform_, transform);
}
