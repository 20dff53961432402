#pragma once
// Many axis-aligned rectangles, each showing a rectangle of one owned texture, drawn in a single
// call. GUI thread with the main GL window's context current.

#include <QImage>
#include <QMatrix4x4>
#include <QOpenGLBuffer>
#include <QOpenGLVertexArrayObject>
#include <QRect>

#include <cstdint>
#include <memory>
#include <vector>

class QOpenGLShaderProgram;
class QOpenGLTexture;
class ShaderProgramCache;

struct TexturedVertex
{
    float x;
    float y;
    float u;
    float v;
};
static_assert(sizeof(TexturedVertex) == 16, "textured vertices are 16 bytes");

class TexturedRectSink
{
public:
    TexturedRectSink(bool firstFragmentSet, bool withTransform, bool withOpacity);
    virtual ~TexturedRectSink();
    TexturedRectSink(const TexturedRectSink&) = delete;
    TexturedRectSink& operator=(const TexturedRectSink&) = delete;

    bool initialize(ShaderProgramCache& cache);
    void setViewportSize(int width, int height);
    bool setImage(const QImage& image, bool force, bool repeat);
    int textureWidth() const;
    int textureHeight() const;
    void clear();
    void addRect(const QRect& rect);
    void addRectShifted(const QRect& destination, int n, bool horizontal);
    void addTexturedRect(const QRect& destination, const QRect& source);
    // Four vertices of a quad already in device and texture coordinates.
    void addQuadVertices(const TexturedVertex (&corners)[4]);
    void buildIndices(int rectCount);
    void buildIndicesForAll();
    int uploadVertices();
    int uploadIndices();
    virtual void bind(bool clearFirst, bool bindTexture);
    virtual void release();
    virtual void applyOpacity();
    void setOpacity(float value) { opacity_ = value; }
    void setTransform(const QMatrix4x4& transform);

    int fragmentShaderId() const;
    int vertexShaderId() const { return withTransform_ ? 30 : 0; }
    const std::vector<TexturedVertex>& vertices() const { return vertices_; }
    const std::vector<uint16_t>& indices() const { return indices_; }
    QOpenGLTexture* texture() const { return texture_.get(); }
    int logicalWidth() const { return logicalWidth_; }
    int logicalHeight() const { return logicalHeight_; }
    double texelWidth() const { return texelWidth_; }
    double texelHeight() const { return texelHeight_; }

    int sourceStep = 0;

private:
    std::vector<TexturedVertex> vertices_;
    std::vector<uint16_t> indices_;
    QOpenGLVertexArrayObject vertexArray_;
    QOpenGLBuffer vertexBuffer_;
    QOpenGLBuffer indexBuffer_;
    int vertexBufferBytes_ = 0;
    int indexBufferBytes_ = 0;
    QOpenGLShaderProgram* program_ = nullptr;
    int positionAttribute_ = -1;
    int texCoordAttribute_ = -1;
    int opacityUniform_ = -1;
    int transformUniform_ = -1;
    std::unique_ptr<QOpenGLTexture> texture_;
    int logicalWidth_ = 0;
    int logicalHeight_ = 0;
    double texelWidth_ = 0.0;
    double texelHeight_ = 0.0;
    float xScale_ = 0.0f;
    float yScale_ = 0.0f;
    float opacity_ = 1.0f;
    bool withOpacity_;
    bool firstFragmentSet_;
    bool withTransform_;
};
