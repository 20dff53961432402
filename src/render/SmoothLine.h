#pragma once
// Anti-aliased polylines of any width on the GPU. Each point goes to the GPU twice, with its
// previous and next points; the vertex stage widens the pair into a ribbon and the fragment stage
// fades its edges. A drawing context is a short-lived batch over a program: it binds, collects the
// points of one or more polylines, draws them in one call and releases.
// GUI thread with the pane's GL context current.

#include <QMatrix4x4>
#include <QOpenGLBuffer>
#include <QOpenGLVertexArrayObject>
#include <QRectF>

#include <cstdint>
#include <memory>
#include <vector>

class QOpenGLShaderProgram;
class QOpenGLTexture;
class ShaderProgramCache;

struct SmoothLineVertex
{
    float x, y;
    float previousX, previousY;
    float nextX, nextY;
    float side;         // +1 for the first copy of a point, -1 for the second
    float strokeStart;  // 1 for both copies of a polyline's first point
};
static_assert(sizeof(SmoothLineVertex) == 32, "smooth-line vertices are 32 bytes");

class SmoothLineProgram
{
public:
    SmoothLineProgram(ShaderProgramCache* cache, bool texturedRequest, bool alternativeFragment);
    ~SmoothLineProgram();
    SmoothLineProgram(const SmoothLineProgram&) = delete;
    SmoothLineProgram& operator=(const SmoothLineProgram&) = delete;

    bool initialize();
    void bind(bool clearBatch);
    void release();

    void setViewport(int width, int height, double pixelRatio);
    void setLineWidth(float pixels);
    // The program must be bound.
    void setMatrix(const QMatrix4x4& matrix);
    // Red in the low byte; drawn opaque.
    void setColor(uint32_t colour);
    void setVertical(bool value);
    void setTextured(bool value);
    // Sends the colour, width and texture settings to the bound program.
    void setUploadUniforms();

    int uploadVertices();
    int uploadIndices16();
    int uploadIndices32();

    // Fragment shader of the current mode.
    int fragmentShaderId() const;

    bool initialised = false;
    ShaderProgramCache* shaderCache = nullptr;
    QOpenGLShaderProgram* program = nullptr;
    int positionAttribute = -1, previousAttribute = -1, nextAttribute = -1, sideAttribute = -1,
        strokeStartAttribute = -1;
    int colourUniform = -1, halfWidthUniform = -1, matrixUniform = -1, aspectUniform = -1, constantUniform = -1,
        featherUniform = -1, samplerUniform = -1, texturedParamUniform = -1, onePixelUniform = -1;
    bool textured = false;
    bool alternativeFragment = false;
    std::unique_ptr<QOpenGLTexture> texture;
    float halfWidthNdc[2] = {0.0f, 0.0f};
    float colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float ndcPerPixelX = 1.0f;
    float ndcPerPixelY = 1.0f;
    float pixelRatio = 1.0f;
    float texturedParam = 0.0f;
    float onePixel = 1.0f;
    float aspect = 1.0f;
    float feather = 0.0f;
    float lineWidth = 1.0f;
    bool vertical = true;
    std::vector<uint16_t> indices16;
    std::vector<uint32_t> indices32;
    QOpenGLVertexArrayObject vao;
    QOpenGLBuffer vertexBuffer{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer indexBuffer{QOpenGLBuffer::IndexBuffer};
    int vertexBufferBytes = 0;
    int indexBufferBytes = 0;
    double lastPointX = 0.0;
    double lastPointY = 0.0;
    int strokeStartPair = 0;
    std::vector<SmoothLineVertex> vertices;

private:
    void updateLineGeometry();
};

class SmoothLineDrawingContext
{
public:
    // Binds the program and reserves room for the points.
    SmoothLineDrawingContext(SmoothLineProgram& program, int expectedPoints, bool clearBatch);
    virtual ~SmoothLineDrawingContext();
    SmoothLineDrawingContext(const SmoothLineDrawingContext&) = delete;
    SmoothLineDrawingContext& operator=(const SmoothLineDrawingContext&) = delete;

    // Appends a point before the program's matrix; a new polyline is not joined to the last.
    void addPoint(double x, double y, bool startsPolyline);
    // From now on a segment that lies outside `area` (device coordinates, as the points are given,
    // under the identity matrix) also when widened by the program's half width at the time it is
    // added gets no triangles: drawn under a scissor on that area, it would only be clipped away.
    // Its points stay, so that each segment kept is drawn as it would be without this.
    void cullOutside(const QRectF& area);
    void draw();
    virtual int uploadIndices();

    // The polylines of one batch drawn each in a colour and width of its own, from one upload:
    // upload(), then beginRanges(), for each range the program's colour and width set and
    // drawRange(), then endRanges(). Each range looks as draw() would have drawn it alone.
    // The batch's points and triangles sent; answers the number of indices (0: nothing to draw).
    int upload();
    void beginRanges();
    // Triangles of indices [firstIndex, firstIndex + count) in the program's colour and width.
    void drawRange(int firstIndex, int count);
    void endRanges();

    SmoothLineProgram* program;
    uint32_t colour = 0;

protected:
    virtual void appendIndices(uint32_t p);
    virtual unsigned indexType() const;

private:
    bool segmentReachesCullArea(float x0, float y0, float x1, float y1) const;
    bool culling = false;
    QRectF cullArea;
};

// For polylines whose vertices outgrow 16-bit indices.
class SmoothLineDrawingContext32 : public SmoothLineDrawingContext
{
public:
    using SmoothLineDrawingContext::SmoothLineDrawingContext;
    int uploadIndices() override;

protected:
    void appendIndices(uint32_t p) override;
    unsigned indexType() const override;
};
