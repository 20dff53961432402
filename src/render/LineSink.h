#pragma once
// Batches of solid-coloured quads: rectangles, bars and frames are added in pixels, converted to
// device coordinates at once, and drawn as triangles in one call. Lines of any width are thin
// quads. Two variants feed the same vertices through a transform or a decibel map.
// GUI thread with the main GL window's context current.

#include <QMatrix4x4>
#include <QOpenGLBuffer>
#include <QOpenGLVertexArrayObject>
#include <QRect>
#include <QRectF>
#include <QRgb>

#include <cstdint>
#include <vector>

class QOpenGLShaderProgram;
class ShaderProgramCache;

// Line sinks read colours with red in the lowest byte; QRgb has blue there.
uint32_t sinkColourOfRgb(QRgb rgb);

struct LineVertex
{
    float x;
    float y;
    uint32_t colour;  // red in the lowest byte
};
static_assert(sizeof(LineVertex) == 12, "line vertices are 12 bytes");

class LineSink
{
public:
    LineSink();
    virtual ~LineSink();
    LineSink(const LineSink&) = delete;
    LineSink& operator=(const LineSink&) = delete;

    bool initialize(ShaderProgramCache& cache);
    virtual bool initProgram(ShaderProgramCache& cache);

    void setViewportSize(int width, int height);
    void clear();
    void truncate(int vertexCount);
    void bind(bool clearFirst);
    int uploadVertices();
    int uploadIndices();
    int upload();
    void release();

    void addQuad(float x0, float x1, float y0, float y1, uint32_t colour);
    // Appends vertices in device coordinates and their triangles, indices counted from the first
    // of them.
    void addTriangles(const LineVertex* vertices, int vertexCount, const uint16_t* indices, int indexCount);
    void addRect(int x0, int y0, int x1, int y1, uint32_t colour);
    void addRectF(const QRectF& rect, uint32_t colour);
    void addRectFrame(float x0, float y0, float x1, float y1, float halfWidth, uint32_t colour, bool fill,
                      uint32_t fillColour);

    // Whether a triangle added may cover a pixel of `pixels` (viewport pixels, y downward): false
    // only where each lies a pixel or more clear of it.
    bool reaches(const QRect& pixels) const;

    const std::vector<LineVertex>& vertices() const { return vertices_; }
    const std::vector<uint16_t>& indices() const { return indices_; }
    double xScale() const { return xScale_; }
    double yScale() const { return yScale_; }
    QOpenGLShaderProgram* program() const { return program_; }

protected:
    bool takeProgram(ShaderProgramCache& cache, int vertexId, int fragmentId);

    QOpenGLShaderProgram* program_ = nullptr;
    int transformUniform_ = -1;
    int positionAttribute_ = -1;
    int colourAttribute_ = -1;
    double xScale_ = 0.0;
    double yScale_ = 0.0;
    std::vector<LineVertex> vertices_;
    std::vector<uint16_t> indices_;
    QOpenGLVertexArrayObject vertexArray_;
    QOpenGLBuffer vertexBuffer_;
    QOpenGLBuffer indexBuffer_;
    int vertexBufferBytes_ = 0;
    int indexBufferBytes_ = 0;
};

// Draws through a transform, set after each bind (a plain sink binds the identity).
class ScaledLineSink : public LineSink
{
public:
    void setTransform(const QMatrix4x4& transform);
};

class ScaledDBLineSink : public LineSink
{
public:
    bool initProgram(ShaderProgramCache& cache) override;
    void setDbScaling(float a, float b, float c, float d);

private:
    int dbUniform0_ = 0;
    int dbUniform1_ = 0;
    int dbUniform2_ = 0;
    int dbUniform3_ = 0;
};

// One colour and width to draw with, in pixels (y downward).
struct LineSinkPen
{
    LineSink* sink = nullptr;
    uint32_t colour = 0xff000000u;
    float halfWidth = 0.5f;

    void addHorizontalSegment(float y, float xFrom, float xTo);
    void addVerticalSegment(float x, float yFrom, float yTo);
    void addHorizontalBar(float y);
    void addVerticalBar(float x);
    void addHorizontalBarNdc(float y);
    void addVerticalBarNdc(float x, float width);
    void addHorizontalSpan(float y, float xFrom, float xTo, float width);
    void addVerticalSpan(float x, float yFrom, float yTo, float width);
};

void addVerticalBand(LineSink& sink, float x0, float x1, uint32_t colour);
void addHorizontalBand(LineSink& sink, float y0, float y1, uint32_t colour);

// Uploads index and vertex data of a buffer that only grows.
namespace GLBufferDetail {
void uploadGrowing(QOpenGLBuffer& buffer, int& allocatedBytes, const void* data, int bytes);
// Enables a vertex attribute of the bound buffer and describes where it lies in each vertex.
void enableAttribute(int location, int count, unsigned type, bool normalised, int stride, int offset);
// Writes a whole list from offset 0 (nothing for an empty one) and answers its length.
template <typename T>
int uploadList(QOpenGLBuffer& buffer, int& allocatedBytes, const std::vector<T>& list)
{
    if (!list.empty())
        uploadGrowing(buffer, allocatedBytes, list.data(), static_cast<int>(list.size() * sizeof(T)));
    return static_cast<int>(list.size());
}
}
