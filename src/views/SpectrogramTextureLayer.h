#pragma once
// The spectrogram image of a spectrogram pane and its dot batch. Each spectrogram column is one
// row of a float texture used as a ring, so scrolling and live recording upload only the new rows
// (and, for the relief, the slopes of their neighbours); a 4096 x 2 colour-map texture colours
// the values (row 1 inside the selection); a grid mesh places the bins along the frequency axis
// and is drawn once per ring segment. Spectral peaks and pitch points are drawn as instanced discs.
// GUI thread with the pane's GL context current; created without GL objects.

#include "engine/signal/dsp/FrameRange.h"
#include "render/PainterTextures.h"

#include <QMatrix4x4>
#include <QOpenGLBuffer>
#include <QOpenGLVertexArrayObject>
#include <QVector3D>

#include <array>
#include <cstdint>
#include <memory>
#include <limits>
#include <vector>

class ColorGradientModel;
class QOpenGLShaderProgram;
class QOpenGLTexture;
class ShaderProgramCache;
class SpectrogramFrame;

// One glTexSubImage2D of a block of new columns: rows [row, row + rows) of the ring from the
// block's data starting at column offset `firstColumn` of the block.
struct RingUpload
{
    int row = 0;
    int rows = 0;
    int firstColumn = 0;
    bool operator==(const RingUpload&) const = default;
};

// The uploads of block columns [firstColumn, endColumn) (relative to the base column) into a ring
// of ringSize rows with the given offset: one, or two when the block wraps past the ring end; an
// empty block is one empty upload at row 0.
int ringUploads(int firstColumn, int endColumn, int ringOffset, int ringSize, std::array<RingUpload, 2>& out);

class SpectrogramTextureLayer
{
public:
    static constexpr int ColourMapSize = 4096;
    static constexpr int ColourMapFadeEntries = 96;
    static constexpr double ColourMapAlphaRamp = 0.42;

    explicit SpectrogramTextureLayer(ShaderProgramCache* cache);
    ~SpectrogramTextureLayer();
    SpectrogramTextureLayer(const SpectrogramTextureLayer&) = delete;
    SpectrogramTextureLayer& operator=(const SpectrogramTextureLayer&) = delete;

    void prepareGL();
    bool loadProgram();
    // Drops both textures.
    void resize(int width, int height, double pixelRatio);
    // Uploads the frame's new columns and draws the shown columns; false when no column texture
    // could be made for the frame (nothing is drawn then). The selection is in columns relative to
    // the frame's origin.
    // `drawnPixels` is the part of the time axis the frame redraws, in pane pixels (empty for all):
    // only the segments that reach into it are drawn.
    bool paint(SpectrogramFrame& frame, const FrameRange& selectionColumns, int ringSize, int ringOffset,
               const FrameRange& shownColumns, bool resetTexture, const FrameRange& drawnPixels = {});
    // Makes the column texture for the frame's geometry (kept when it already fits).
    bool ensureTexture(const SpectrogramFrame& frame);
    // Takes the frame's new columns into the texture (takeColumns, then flushRows).
    void uploadColumns(const SpectrogramFrame& frame, int ringSize, int ringOffset);
    // Copies the frame's new columns into the ring's copy and marks the rows they change.
    void takeColumns(const SpectrogramFrame& frame, int ringSize, int ringOffset);
    // The edge row takes the ring copy's row ringRow, which holds column, for a ring from base
    // (in the copy; the texture takes it at the next flush).
    void setEdgeRow(int ringRow, int column, int base);
    // The ring row whose neighbour before is the edge row when the ring is drawn so, or -1 (the
    // edge row is not known to hold the column before the first one shown).
    int reliefFirstRow(int ringSize, int ringOffset, const FrameRange& shownColumns) const;
    // The relief's slopes along time follow firstRow (marks the rows that change).
    void followFirstRow(int firstRow);
    // Uploads the marked rows from the copy (the texture bound to the active unit).
    void flushRows();
    // Computes the texels of `count` texture rows from `first` into out (4 floats a bin): the
    // value, its slope across the bins and along time, as the relief lights them.
    void reliefTexels(int first, int count, float* out) const;
    // Draws what the texture holds (paint keeps its slopes following the ring drawn).
    void draw(int ringSize, int ringOffset, const FrameRange& selectionColumns, const FrameRange& shownColumns,
              const FrameRange& drawnPixels = {});
    // Keeps in segments.quads only the segments whose place along the time axis (after the
    // transform) meets drawnPixels, widened by a pixel either side; returns how many are left.
    int segmentsMeeting(const FrameRange& drawnPixels, const QMatrix4x4& transform);
    void buildColourMap(ColorGradientModel& gradient);
    // The colour map is rebuilt at the next paint.
    void dropColourMap();
    void dropColumnTexture();
    void setShading(bool on);
    // Two rows of ColourMapSize colours, packed red low; row 1 is the selection's.
    static std::vector<uint32_t> colourMapPixels(ColorGradientModel& gradient);

    bool prepared = false;
    ShaderProgramCache* glResources;
    bool frequencyVertical = true;
    int width = 0;
    int height = 100;
    float ndcPerPixelX = 0.02f;
    float ndcPerPixelY = 0.02f;
    double pixelRatio = 1.0;
    QOpenGLBuffer vertexBuffer{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer indexBuffer{QOpenGLBuffer::IndexBuffer};
    int vertexBufferBytes = 0;
    int indexBufferBytes = 0;
    QOpenGLVertexArrayObject vertexArray;
    QOpenGLShaderProgram* program = nullptr;
    int positionLocation = -1;
    int segmentsLocation = -1;
    int matrixLocation = -1;
    int colourMapLocation = -1;
    int columnsLocation = -1;
    int lightLocation = -1;
    int reliefLocation = -1;
    int segmentOffsetLocation = -1;
    bool instancing = true;
    bool shading = false;
    QVector3D lightVertical;
    QVector3D lightHorizontal;
    std::unique_ptr<QOpenGLTexture> colourMap;
    std::unique_ptr<QOpenGLTexture> columnTexture;
    bool hasData = false;
    NormalizedCurve mesh;
    ColumnRingMapping segments;
    int segmentCount = 0;
    // Of segmentCount, those the last draw drew.
    int segmentsDrawn = 0;
    int indexCount = 0;
    int columnShift = 0;
    double reliefStrength = 0.01;
    // What the texture was made for: textureRows ring rows, and one more after them for the
    // column before the first one shown (the relief's neighbour of that column).
    int textureBins = 0;
    int textureRows = 0;
    // For shading the texture holds four floats a texel: the value, its slope across the bins
    // and along time (the neighbours' difference, as the relief reads them) and 0; else the value.
    // The slopes are linear in the values, so the linear filter gives what filtering the values
    // and taking the differences would.
    bool textureShaded = false;
    // The texture's rows as uploaded (the ring's, then the edge row), one value a bin, and the
    // column each ring row holds (NoColumn: none): a column about to be overwritten can still
    // become the edge row.
    std::vector<float> ringCopy;
    std::vector<int> ringColumns;
    static constexpr int NoColumn = std::numeric_limits<int>::min();
    // The edge row holds this column's values, for a ring whose first column is edgeBase (the
    // column before it, or while that is unknown, the first column itself).
    int edgeHolds = NoColumn;
    int edgeBase = NoColumn;
    // The ring row whose slopes along time the texture took from the edge row (-1: none).
    int slopeFirstRow = -1;
    // The texture rows [staleStart, staleEnd) include all whose texels the copy changed; staleRows
    // marks them one by one (1: to upload).
    std::vector<uint8_t> staleRows;
    int staleStart = 0;
    int staleEnd = 0;
    // Rows of shaded texels on their way to the texture (StagingRows rows at most).
    static constexpr int StagingRows = 32;
    static constexpr size_t ShadedTexelFloats = 4;
    std::vector<float> staging;

private:
    void makeColumnTexture();
    void markRows(int first, int end);
};

// Instanced discs (12 segments) in one colour, each with its own intensity.
class InstancedDotSink
{
public:
    InstancedDotSink();
    ~InstancedDotSink();
    InstancedDotSink(const InstancedDotSink&) = delete;
    InstancedDotSink& operator=(const InstancedDotSink&) = delete;

    // Called by the first begin() unless called before (with the context current).
    bool initialise();
    void begin(bool clear);
    void add(float x, float y, float value);
    void upload();
    void draw();
    void end();
    // 24-bit colour, red low; alpha 1.
    void setColour(uint32_t rgb);
    void setViewport(float ndcX, float ndcY, double ratio);

    QOpenGLVertexArrayObject vertexArray;
    std::unique_ptr<QOpenGLShaderProgram> program;
    QOpenGLBuffer vertexBuffer{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer indexBuffer{QOpenGLBuffer::IndexBuffer};
    QOpenGLBuffer instanceBuffer{QOpenGLBuffer::VertexBuffer};
    int positionLocation = -1;
    int instanceLocation = -1;
    int scaleLocation = -1;
    int colourLocation = -1;
    int constantLocation = -1;
    int matrixLocation = -1;
    std::vector<float> instances;
    QMatrix4x4 matrix;
    float dotSize = 1.0f;
    float dotConstant = 0.2f;
    float ndcPerPixelX = 1.0f;
    float ndcPerPixelY = 1.0f;
    double pixelRatio = 1.0;
    float colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<float> discVertices;
    std::vector<uint16_t> discIndices;
    int instanceBufferBytes = 0;
    bool initialised = false;

    int instanceCount() const { return int(instances.size() / 3); }
};

// Light directions are unit vectors; a near-unit vector is kept, a near-zero one becomes zero.
QVector3D normalisedLight(const QVector3D& v);
