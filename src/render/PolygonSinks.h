#pragma once
// Batches of filled quadrilaterals (positions only, four vertices and two triangles each) drawn in
// one call: in one colour, or coloured by a one-row gradient texture. Owners add quads in
// normalised device coordinates. GUI thread with the GL context current.

#include <QMatrix4x4>
#include <QPointF>
#include <QOpenGLBuffer>
#include <QOpenGLVertexArrayObject>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class QOpenGLShaderProgram;
class QOpenGLTexture;
class ShaderProgramCache;
namespace Options {
class BrisantoGraphOptions;
}

struct PolygonVertex
{
    float x, y;
};
static_assert(sizeof(PolygonVertex) == 8, "polygon vertices are 8 bytes");

class PolygonSink
{
public:
    explicit PolygonSink(ShaderProgramCache* cache);
    virtual ~PolygonSink();
    PolygonSink(const PolygonSink&) = delete;
    PolygonSink& operator=(const PolygonSink&) = delete;

    // Kinds 1 and 2: one colour with orientation; 3 and 4: textured.
    virtual bool isKind(int kind) const;
    virtual void applyOptions(const Options::BrisantoGraphOptions& options);
    virtual void setupVertexLayout();
    virtual void setTexturedParam(float value);
    virtual int setViewport(int width, int height, double pixelRatio);
    virtual bool initProgram() = 0;
    virtual void bind(bool clear);
    virtual void setUniforms() = 0;
    virtual int uploadVertices();
    virtual void release();
    virtual void setHorizontal(bool value);
    virtual void setMatrix(const QMatrix4x4& matrix);

    bool initialize();
    // The fill sinks draw up to the bound FillEdges: rows run along x when alongX, and offset
    // turns window pixels into the pane's.
    void setFillEdges(QPointF offset, bool alongX);
    void buildQuadIndices(int quadCount);
    int uploadIndices();
    // A stripe along y from x0 to x1, or along x from y0 to y1.
    void addQuad(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy);

    ShaderProgramCache* shaderCache;
    QOpenGLShaderProgram* program = nullptr;
    int positionLocation = -1;
    std::vector<PolygonVertex> vertices;
    std::vector<uint16_t> indices;
    QOpenGLVertexArrayObject vao;
    QOpenGLBuffer vertexBuffer{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer indexBuffer{QOpenGLBuffer::IndexBuffer};
    int vertexBufferBytes = 0;
    int indexBufferBytes = 0;

protected:
    bool takeProgram(int vertexId, int fragmentId);
    void takeFillEdgeLocations();

    int fillEdgesLocation = -1;
    int fillOffsetLocation = -1;
    int fillAlongXLocation = -1;
};

class MonochromePolygonSink : public PolygonSink
{
public:
    MonochromePolygonSink(ShaderProgramCache* cache, int colourIndex);

    void applyOptions(const Options::BrisantoGraphOptions& options) override;
    bool initProgram() override;
    void setUniforms() override;
    // The colour of the colour-table entry, opaque.
    void loadColour();

    int colourIndex;
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int colourLocation = -1;
};

// Where a fill under a curve ends on each row of the frequency axis, for the fill sinks below.
// The curve's points are in pane pixels (device), x along the value axis from its low end and y
// along the frequency axis; each segment with the low end below it is a quadrilateral drawn as
// two triangles, and a row holds the furthest those reach at its centre. A pixel is filled where
// its centre lies below its row's edge, as the renderer fills the triangles (at its sub-pixel
// precision). Drawn as a few bands of whole rows instead of a one-row quadrilateral per point:
// the software renderer sets up a handful of quads instead of two triangles per point, and shades
// its blocks of pixels whole instead of one row of each.
class FillEdges
{
public:
    static constexpr int BandRows = 16;

    FillEdges() = default;
    ~FillEdges();
    FillEdges(const FillEdges&) = delete;
    FillEdges& operator=(const FillEdges&) = delete;

    void build(const PolygonVertex* curve, std::size_t count, int rows);
    // Quads over the bands of rows that are filled anywhere, up to the band's furthest edge (at
    // most valueExtent), in the sink's device coordinates (x along the value axis).
    int addBands(PolygonSink& sink, float valueExtent) const;
    // The edges go to texture unit 1 (GL context current); unit 0 stays the active one.
    void bind();
    void release();

    std::vector<float> edges;

private:
    unsigned texture = 0;
    int textureRows = 0;
};

class MonochromePolygonSinkWithOrientation : public MonochromePolygonSink
{
public:
    MonochromePolygonSinkWithOrientation(ShaderProgramCache* cache, int colourIndex, bool horizontal);

    bool isKind(int kind) const override;
    bool initProgram() override;
    void setHorizontal(bool value) override;
    void setMatrix(const QMatrix4x4& matrix) override;

    bool horizontal;
    int matrixLocation = 0;
};

class TexturedPolygonSink : public PolygonSink
{
public:
    static constexpr int GradientSize = 4096;

    TexturedPolygonSink(ShaderProgramCache* cache, bool horizontal);
    ~TexturedPolygonSink() override;

    bool isKind(int kind) const override;
    void applyOptions(const Options::BrisantoGraphOptions& options) override;
    void setTexturedParam(float value) override;
    int setViewport(int width, int height, double pixelRatio) override;
    bool initProgram() override;
    void bind(bool clear) override;
    void setUniforms() override;
    void release() override;
    void setHorizontal(bool value) override;
    void setMatrix(const QMatrix4x4& matrix) override;

    std::unique_ptr<QOpenGLTexture> texture;
    int samplerLocation = -1;
    int matrixLocation = -1;
    int texturedParamLocation = -1;
    int onePixelLocation = -1;
    bool horizontal;
    int scaledWidth = 0;
    int scaledHeight = 0;
    float texturedParam = 0.0f;
    float onePixel = 0.0f;

private:
    void updateOnePixel();
};
