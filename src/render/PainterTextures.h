#pragma once
// Small services of the GL painters: a column window mapped onto a ring-filled column texture,
// normalised polylines drawn as thick strips, the grid mesh of a frequency-bin texture, and the
// shared image of handle glyphs. GUI thread only.

#include <QImage>
#include <QPoint>

#include <cstdint>
#include <utility>
#include <vector>

struct RingSpan
{
    // Before update: window start, window end; after: ring start, ring end, window start.
    int a = 0;
    int b = 0;
    int c = 0;
    bool hasData = false;
};

// Maps the visible window onto a texture filled as a ring, so that scrolling never moves texture
// data: at most four spans, five floats each in `quads`.
struct ColumnRingMapping
{
    static constexpr int MaxSpans = 4;

    int ringSize = 0;
    int ringOffset = 0;
    std::pair<int, int> dataRange{0, 0};    // window columns with data, end exclusive
    std::pair<int, int> windowRange{0, 0};  // only the length is used
    RingSpan spans[MaxSpans];
    std::vector<float> quads;
    int spanCount = 0;

    void update();
};

// A polyline in normalised coordinates (x 0 .. 1 across the window, y -1 .. +1) and the strip
// that draws it thick: every point twice, and the vertex stage moves the copies apart.
struct NormalizedCurve
{
    std::vector<std::pair<float, float>> points;
    std::vector<float> stripVertices;  // x, y, x, y per point
    std::vector<uint16_t> stripIndices;
    int splitPoint = 0;  // first point after a break, 0 for none
    int splitIndexCount = 0;

    void buildFromValues(const std::vector<float>& values, int count, double columns, double valueMax);
    void buildStep(int columns, int rise, int fall);
    void buildStrip();
    void addPoint(float x, float y) { points.emplace_back(x, y); }
};

enum class GridMeshMode
{
    BinPositions,
    Uniform
};

// Drops the points (across, along) through which the line between the kept points on either side
// passes within `tolerance` along; the first and the last stay. Points that do not rise across
// are left as they are.
void dropCollinearPoints(std::vector<std::pair<float, float>>& points, double tolerance);

// One point per bin at its texel centre across, at its pixel position along the axis, less those
// within a quarter of a pixel of the line through their neighbours; false and an empty mesh when
// there are fewer than two bins, no axis, or more bins than 16-bit indices can reach.
bool buildGridMesh(const float* positions, int binCount, GridMeshMode mode, int axisLength, NormalizedCurve& out);

struct HandleSpriteImage
{
    QImage image;
    int cell = 0;
};

// The process-wide glyph image; empty until a painter builds it.
HandleSpriteImage& handleSpriteImage();
void buildHandleSprites(HandleSpriteImage& sprites, int cell, double devicePixelRatio, bool transparentBackground);
// 2 when disabled, else hoverState + 3 when selected, else hoverState (0 or 1).
int spriteVariant(int hoverState, bool disabled, bool selected);
// Top-left of a glyph's cell in logical pixels.
QPoint spriteCell(int glyph, int variant, int cell);
// The same over the shared image's cell size.
QPoint spriteCell(int glyph, int variant);
