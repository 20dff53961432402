#include "views/SpectrogramTextureLayer.h"

#include "engine/control/viewmodel/SpectrogramColumnStore.h"
#include "foundation/Log.h"
#include "options-gui/ColorGradient.h"
#include "options/ColorTable.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "render/LineSink.h"
#include "render/ShaderProgramCache.h"

#include <QImage>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace TextureLayerDetail {

constexpr int LayerInstancedVertex = 9;
constexpr int LayerSingleVertex = 69;
constexpr int LayerPlainFragment = 22;
constexpr int LayerShadedFragment = 46;
constexpr int DotVertex = 54;
constexpr int DotFragment = 67;

constexpr int PointName = 23;
constexpr int SegmentsName = 76;
constexpr int MatrixName = 45;
constexpr int ColourMapName = 47;
constexpr int ColumnsName = 15;
constexpr int LightName = 21;
constexpr int ReliefName = 81;
constexpr int SegmentOffsetName = 11;
constexpr int DiscName = 48;
constexpr int InstanceName = 65;
constexpr int ScaleName = 42;
constexpr int ColourName = 38;
constexpr int ConstantName = 52;

constexpr int BackgroundColour = 7;
constexpr int SelectedBackgroundColour = 9;

} // namespace TextureLayerDetail

QVector3D normalisedLight(const QVector3D& v)
{
    const float length = v.length();
    if (std::fabs(length - 1.0f) <= 1e-5f)
        return v;
    if (length <= 1e-5f)
        return QVector3D();
    return v / length;
}

namespace {
// The ring row of a position counted from the ring's first row, either way round.
int ringRowOf(int position, int ringSize)
{
    return (position % ringSize + ringSize) % ringSize;
}
} // namespace

int ringUploads(int firstColumn, int endColumn, int ringOffset, int ringSize, std::array<RingUpload, 2>& out)
{
    if (firstColumn >= endColumn) {
        out[0] = {0, 0, 0};
        return 1;
    }
    const int r0 = firstColumn + ringOffset;
    const int r1 = endColumn + ringOffset;
    if (r0 >= ringSize) {
        out[0] = {r0 - ringSize, endColumn - firstColumn, 0};
        return 1;
    }
    if (r1 <= ringSize) {
        out[0] = {r0, endColumn - firstColumn, 0};
        return 1;
    }
    out[0] = {r0, ringSize - r0, 0};
    out[1] = {0, r1 - ringSize, ringSize - r0};
    return 2;
}

SpectrogramTextureLayer::SpectrogramTextureLayer(ShaderProgramCache* cache)
    : glResources(cache)
    , lightVertical(normalisedLight(QVector3D(-0.5f, 0.5f, 0.5f)))
    , lightHorizontal(normalisedLight(QVector3D(0.5f, 0.5f, 0.5f)))
{
}

SpectrogramTextureLayer::~SpectrogramTextureLayer()
{
    columnTexture.reset();
    colourMap.reset();
    vertexBuffer.destroy();
    indexBuffer.destroy();
    vertexArray.destroy();
}

void SpectrogramTextureLayer::prepareGL()
{
    vertexBuffer.create();
    indexBuffer.create();
    vertexArray.create();
    instancing = isOpenGL33Available();
    loadProgram();
    vertexArray.bind();
    vertexBuffer.bind();
    if (positionLocation >= 0) {
        if (instancing)
            GLBufferDetail::enableAttribute(positionLocation, 2, GL_FLOAT, false, 8, 0);
        else
            GLBufferDetail::enableAttribute(positionLocation, 3, GL_FLOAT, false, 12, 0);
    }
    vertexArray.release();
    vertexBuffer.release();
    prepared = true;
}

bool SpectrogramTextureLayer::loadProgram()
{
    using namespace TextureLayerDetail;
    program = nullptr;
    positionLocation = segmentsLocation = matrixLocation = colourMapLocation = columnsLocation = -1;
    lightLocation = reliefLocation = segmentOffsetLocation = -1;
    if (!glResources)
        return false;
    QOpenGLShaderProgram* p = glResources->program(instancing ? LayerInstancedVertex : LayerSingleVertex,
                                                   shading ? LayerShadedFragment : LayerPlainFragment);
    if (!p || p == ShaderProgramCache::failureProgram())
        return false;
    program = p;
    positionLocation = p->attributeLocation(identifierName(PointName));
    segmentsLocation = p->uniformLocation(identifierName(SegmentsName));
    matrixLocation = p->uniformLocation(identifierName(MatrixName));
    colourMapLocation = p->uniformLocation(identifierName(ColourMapName));
    columnsLocation = p->uniformLocation(identifierName(ColumnsName));
    if (shading) {
        lightLocation = p->uniformLocation(identifierName(LightName));
        reliefLocation = p->uniformLocation(identifierName(ReliefName));
    }
    if (!instancing)
        segmentOffsetLocation = p->uniformLocation(identifierName(SegmentOffsetName));
    return true;
}

void SpectrogramTextureLayer::setShading(bool on)
{
    if (on == shading)
        return;
    shading = on;
    if (prepared)
        loadProgram();
}

void SpectrogramTextureLayer::resize(int w, int h, double ratio)
{
    dropColumnTexture();
    dropColourMap();
    width = w;
    height = h;
    ndcPerPixelX = w > 0 ? 2.0f / float(w) : 0.0f;
    ndcPerPixelY = h > 0 ? 2.0f / float(h) : 0.0f;
    pixelRatio = ratio;
}

void SpectrogramTextureLayer::dropColumnTexture()
{
    columnTexture.reset();
    textureBins = textureRows = 0;
    hasData = false;
    textureShaded = false;
    ringCopy.clear();
    ringColumns.clear();
    edgeHolds = edgeBase = NoColumn;
    slopeFirstRow = -1;
    staleRows.clear();
    staleStart = staleEnd = 0;
}

void SpectrogramTextureLayer::dropColourMap()
{
    colourMap.reset();
}

bool SpectrogramTextureLayer::ensureTexture(const SpectrogramFrame& frame)
{
    const int bins = frame.rowMap.fixedCount > 0 ? frame.rowMap.fixedCount : frame.rowMap.pointCount();
    const int rows = frame.displayColumns;
    if (int64_t(bins) * rows == 0)
        return false;
    if (columnTexture && textureBins == bins && textureRows == rows)
        return true;

    const GridMeshMode mode = frame.rowMap.fixedCount > 0 ? GridMeshMode::Uniform : GridMeshMode::BinPositions;
    const float* positions = frame.rowMap.pointPosition.empty() ? nullptr : frame.rowMap.pointPosition.data();
    buildGridMesh(positions, bins, mode, frame.rowMap.rows, mesh);
    std::vector<float> vertices;
    const size_t points = mesh.stripVertices.size() / 2;
    vertices.reserve(points * (instancing ? 2 : 3));
    for (size_t i = 0; i < points; ++i) {
        vertices.push_back(mesh.stripVertices[2 * i]);
        vertices.push_back(mesh.stripVertices[2 * i + 1]);
        if (!instancing)
            vertices.push_back(float(i));
    }
    vertexArray.bind();
    vertexBuffer.bind();
    GLBufferDetail::uploadList(vertexBuffer, vertexBufferBytes, vertices);
    indexBuffer.bind();
    GLBufferDetail::uploadList(indexBuffer, indexBufferBytes, mesh.stripIndices);
    vertexArray.release();
    vertexBuffer.release();
    indexBuffer.release();
    indexCount = int(mesh.stripIndices.size());

    textureBins = bins;
    textureRows = rows;
    makeColumnTexture();
    ringCopy.assign(size_t(bins) * size_t(rows + 1), 0.0f);
    ringColumns.assign(size_t(rows), NoColumn);
    edgeHolds = edgeBase = NoColumn;
    slopeFirstRow = -1;
    staleRows.assign(size_t(rows + 1), 0);
    staleStart = staleEnd = 0;
    staging.assign(size_t(bins) * size_t(std::min(StagingRows, rows + 1)) * ShadedTexelFloats, 0.0f);
    return true;
}

void SpectrogramTextureLayer::makeColumnTexture()
{
    columnTexture = std::make_unique<QOpenGLTexture>(QOpenGLTexture::Target2D);
    columnTexture->setAutoMipMapGenerationEnabled(false);
    columnTexture->setFormat(shading ? QOpenGLTexture::RGBA32F : QOpenGLTexture::R32F);
    columnTexture->setSize(textureBins, textureRows + 1);
    columnTexture->setMipLevels(1);
    columnTexture->allocateStorage(shading ? QOpenGLTexture::RGBA : QOpenGLTexture::Red, QOpenGLTexture::Float32);
    columnTexture->setMinMagFilters(QOpenGLTexture::Linear, QOpenGLTexture::Linear);
    columnTexture->setWrapMode(QOpenGLTexture::ClampToEdge);
    textureShaded = shading;
}

void SpectrogramTextureLayer::markRows(int first, int end)
{
    first = std::max(first, 0);
    end = std::min(end, textureRows + 1);
    if (first >= end || staleRows.empty())
        return;
    std::fill(staleRows.begin() + first, staleRows.begin() + end, uint8_t(1));
    if (staleStart == staleEnd) {
        staleStart = first;
        staleEnd = end;
    } else {
        staleStart = std::min(staleStart, first);
        staleEnd = std::max(staleEnd, end);
    }
}

void SpectrogramTextureLayer::uploadColumns(const SpectrogramFrame& frame, int ringSize, int ringOffset)
{
    takeColumns(frame, ringSize, ringOffset);
    flushRows();
}

void SpectrogramTextureLayer::takeColumns(const SpectrogramFrame& frame, int ringSize, int ringOffset)
{
    if (frame.blockCount > 0)
        hasData = true;
    if (ringSize <= 0 || ringCopy.empty())
        return;
    const int n = textureBins;
    const int base = frame.range.start;
    // The columns each ring row holds are known only where a row is one column of the window.
    const bool tracksColumns = frame.blockCount > 0 && ringSize == textureRows;
    if (tracksColumns) {
        if (frame.dirty) {
            std::fill(ringColumns.begin(), ringColumns.end(), NoColumn);
            edgeHolds = edgeBase = NoColumn;
        }
        // The column before the window's first is in the ring only until the newest column takes
        // its row: it becomes the edge row first.
        const int before = ringRowOf(ringOffset - 1, ringSize);
        if (ringColumns[size_t(before)] == base - 1)
            setEdgeRow(before, base - 1, base);
    }
    for (int i = 0; i < frame.blockCount; ++i) {
        const ColumnBlock& block = frame.blocks[size_t(i)];
        if (block.isFree() || block.height != n)
            continue;
        int first = block.start;
        // A block longer than the ring can only show its newest ring's worth; more rows than the
        // texture holds must not reach the texture.
        if (block.end - first > ringSize)
            first = block.end - ringSize;
        const float* data = block.values.data() + size_t(first - block.start + block.spare) * size_t(n);
        std::array<RingUpload, 2> parts;
        const int count = ringUploads(first - base, block.end - base, ringOffset, ringSize, parts);
        for (int k = 0; k < count; ++k) {
            const RingUpload& u = parts[size_t(k)];
            if (u.rows <= 0 || u.row < 0 || u.row + u.rows > textureRows)
                continue;
            std::copy(data + size_t(u.firstColumn) * size_t(n), data + size_t(u.firstColumn + u.rows) * size_t(n),
                      ringCopy.begin() + std::ptrdiff_t(u.row) * n);
            // The slopes of the rows either side read these.
            const int around = textureShaded ? 1 : 0;
            markRows(u.row - around, u.row + u.rows + around);
            for (int r = 0; r < u.rows; ++r)
                ringColumns[size_t(u.row + r)] = tracksColumns ? first + u.firstColumn + r : NoColumn;
        }
    }
    if (!tracksColumns || edgeBase == base)
        return;
    // Not known: the window's first column stands for the one before it.
    const int firstRow = ringRowOf(ringOffset, ringSize);
    if (ringColumns[size_t(firstRow)] == base)
        setEdgeRow(firstRow, base, base);
}

void SpectrogramTextureLayer::setEdgeRow(int ringRow, int column, int base)
{
    if (edgeHolds != column) {
        const size_t n = size_t(textureBins);
        std::copy_n(ringCopy.begin() + std::ptrdiff_t(size_t(ringRow) * n), n,
                    ringCopy.begin() + std::ptrdiff_t(size_t(textureRows) * n));
        markRows(textureRows, textureRows + 1);
        // The slopes of the row whose neighbour before is the edge row.
        if (textureShaded && slopeFirstRow >= 0)
            markRows(slopeFirstRow, slopeFirstRow + 1);
        edgeHolds = column;
    }
    edgeBase = base;
}

int SpectrogramTextureLayer::reliefFirstRow(int ringSize, int ringOffset, const FrameRange& shownColumns) const
{
    const bool edgeKnown = ringSize == textureRows && edgeBase == shownColumns.start && edgeHolds != NoColumn;
    return edgeKnown ? ringRowOf(ringOffset, ringSize) : -1;
}

void SpectrogramTextureLayer::followFirstRow(int firstRow)
{
    if (firstRow == slopeFirstRow)
        return;
    // Values without slopes do not depend on it; a shaded texture made later computes them all.
    if (textureShaded) {
        if (slopeFirstRow >= 0)
            markRows(slopeFirstRow, slopeFirstRow + 1);
        if (firstRow >= 0)
            markRows(firstRow, firstRow + 1);
    }
    slopeFirstRow = firstRow;
}

void SpectrogramTextureLayer::reliefTexels(int first, int count, float* out) const
{
    // As the relief reads them: across, the bins either side held at the ends; along time, the
    // rows either side held at the ring's ends, except that the ring's first row (slopeFirstRow)
    // has the edge row before it. The edge row itself then has no slope along time.
    constexpr size_t c = ShadedTexelFloats;
    const int n = textureBins;
    const int rows = textureRows;
    for (int row = first; row < first + count; ++row) {
        const float* v = ringCopy.data() + size_t(row) * size_t(n);
        const int afterRow = std::min(row + 1, rows - 1);
        const int beforeRow = row == slopeFirstRow ? rows : std::max(row - 1, 0);
        const float* after = ringCopy.data() + size_t(afterRow) * size_t(n);
        const float* before = ringCopy.data() + size_t(beforeRow) * size_t(n);
        float* t = out + size_t(row - first) * size_t(n) * c;
        auto held = [&](int k) {
            float* p = t + size_t(k) * c;
            p[0] = v[k];
            p[1] = v[std::min(k + 1, n - 1)] - v[std::max(k - 1, 0)];
            p[2] = after[k] - before[k];
            p[3] = 0.0f;
        };
        held(0);
        int k = 1;
#if defined(__SSE2__)
        // Four bins at a time: their values, slopes and zeros, transposed into four texels.
        for (; k + 4 < n; k += 4) {
            __m128 value = _mm_loadu_ps(v + k);
            __m128 across = _mm_sub_ps(_mm_loadu_ps(v + k + 1), _mm_loadu_ps(v + k - 1));
            __m128 along = _mm_sub_ps(_mm_loadu_ps(after + k), _mm_loadu_ps(before + k));
            __m128 zero = _mm_setzero_ps();
            _MM_TRANSPOSE4_PS(value, across, along, zero);
            float* p = t + size_t(k) * c;
            _mm_storeu_ps(p, value);
            _mm_storeu_ps(p + 4, across);
            _mm_storeu_ps(p + 8, along);
            _mm_storeu_ps(p + 12, zero);
        }
#endif
        for (; k < n; ++k)
            held(k);
    }
}

void SpectrogramTextureLayer::flushRows()
{
    if (staleStart >= staleEnd)
        return;
    QOpenGLFunctions* f = glFunctions();
    if (!f || staleRows.empty())
        return;
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const int n = textureBins;
    int row = staleStart;
    while (row < staleEnd) {
        if (!staleRows[size_t(row)]) {
            ++row;
            continue;
        }
        int end = row + 1;
        const int limit = textureShaded ? std::min(staleEnd, row + StagingRows) : staleEnd;
        while (end < limit && staleRows[size_t(end)])
            ++end;
        if (textureShaded) {
            reliefTexels(row, end - row, staging.data());
            f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, row, n, end - row, GL_RGBA, GL_FLOAT, staging.data());
        } else {
            f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, row, n, end - row, GL_RED, GL_FLOAT,
                               ringCopy.data() + size_t(row) * size_t(n));
        }
        std::fill(staleRows.begin() + row, staleRows.begin() + end, uint8_t(0));
        row = end;
    }
    staleStart = staleEnd = 0;
}

bool SpectrogramTextureLayer::paint(SpectrogramFrame& frame, const FrameRange& selectionColumns, int ringSize,
                                    int ringOffset, const FrameRange& shownColumns, bool resetTexture,
                                    const FrameRange& drawnPixels)
{
    if (resetTexture)
        dropColumnTexture();
    if (!columnTexture && !ensureTexture(frame))
        return false;
    // Shading turned on or off: the texture is made again for it from the copy.
    if (textureShaded != shading) {
        makeColumnTexture();
        markRows(0, textureRows + 1);
    }
    if (!colourMap)
        buildColourMap(Options::BrisantoGraphOptions::current().colorGradient());
    columnTexture->bind(0);
    takeColumns(frame, ringSize, ringOffset);
    followFirstRow(reliefFirstRow(ringSize, ringOffset, shownColumns));
    flushRows();
    if (!shownColumns.isEmpty())
        draw(ringSize, ringOffset, selectionColumns, shownColumns, drawnPixels);
    columnTexture->release(0);
    return true;
}

int SpectrogramTextureLayer::segmentsMeeting(const FrameRange& drawnPixels, const QMatrix4x4& transform)
{
    const int extent = frequencyVertical ? width : height;
    if (drawnPixels.isEmpty() || extent <= 0)
        return segmentCount;
    // A segment is drawn from its start edge to its end edge along the time axis; the transform
    // puts that axis across the pane (or down it).
    auto pixelOf = [&](float along) {
        const QPointF p = transform.map(QPointF(0.0, double(along)));
        return frequencyVertical ? (p.x() + 1.0) * 0.5 * extent : (1.0 - p.y()) * 0.5 * extent;
    };
    int kept = 0;
    for (int i = 0; i < segmentCount; ++i) {
        const float* q = segments.quads.data() + size_t(i) * 5;
        const double a = pixelOf(q[2]);
        const double b = pixelOf(q[3]);
        if (std::max(a, b) < drawnPixels.start - 1.0 || std::min(a, b) > drawnPixels.end + 1.0)
            continue;
        if (kept != i)
            std::copy(q, q + 5, segments.quads.data() + size_t(kept) * 5);
        ++kept;
    }
    return kept;
}

void SpectrogramTextureLayer::draw(int ringSize, int ringOffset, const FrameRange& selectionColumns,
                                   const FrameRange& shownColumns, const FrameRange& drawnPixels)
{
    if (ringSize == 0 || !hasData || !program || !colourMap)
        return;
    vertexArray.bind();
    program->bind();
    indexBuffer.bind();
    colourMap->bind(1);
    program->setUniformValue(colourMapLocation, 1);
    program->setUniformValue(columnsLocation, 0);

    segments.ringSize = ringSize;
    segments.ringOffset = ringOffset;
    segments.dataRange = {selectionColumns.start, selectionColumns.end};
    segments.windowRange = {0, shownColumns.length()};
    segments.update();
    segmentCount = segments.spanCount;
    // The ring is the texture's first textureRows rows; the edge row follows them.
    if (textureRows > 0) {
        const float share = float(textureRows) / float(textureRows + 1);
        for (int i = 0; i < segmentCount; ++i) {
            segments.quads[size_t(i) * 5] *= share;
            segments.quads[size_t(i) * 5 + 1] *= share;
        }
    }
    QMatrix4x4 matrix;
    if (frequencyVertical) {
        matrix.rotate(90.0f, 0.0f, 0.0f, 1.0f);
        matrix.translate(0.0f, -float(columnShift) * (width > 0 ? 2.0f / float(width) : 0.0f));
    } else {
        matrix.translate(0.0f, -float(columnShift) * (height > 0 ? 2.0f / float(height) : 0.0f));
    }
    // Every segment costs the renderer its whole mesh, however little of it the scissor lets
    // through: a strip of the pane draws only the segments under it, as they are.
    segmentsDrawn = segmentsMeeting(drawnPixels, matrix);
    if (segmentsDrawn > 0)
        program->setUniformValueArray(segmentsLocation, segments.quads.data(), segmentsDrawn * 5, 1);

    if (shading) {
        program->setUniformValue(lightLocation, frequencyVertical ? lightVertical : lightHorizontal);
        program->setUniformValue(reliefLocation, float(reliefStrength));
    }
    program->setUniformValue(matrixLocation, matrix);

    if (instancing && gl33Functions() && segmentsDrawn > 0) {
        gl33Functions()->glDrawElementsInstanced(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr, segmentsDrawn);
    } else if (QOpenGLFunctions* f = glFunctions()) {
        for (int i = 0; i < segmentsDrawn; ++i) {
            program->setUniformValue(segmentOffsetLocation, float(i * 5));
            f->glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
        }
    }
    colourMap->release(1);
    vertexArray.release();
    indexBuffer.release();
}

std::vector<uint32_t> SpectrogramTextureLayer::colourMapPixels(ColorGradientModel& gradient)
{
    using namespace TextureLayerDetail;
    std::vector<uint32_t> pixels(size_t(2 * ColourMapSize), 0u);
    const int fades[2] = {BackgroundColour, SelectedBackgroundColour};
    for (int row = 0; row < 2; ++row) {
        ColorGradientTable table(ColourMapSize, ColourMapFadeEntries);
        gradient.fillTable(table, ColorTable::color(fades[row]), 0.0);
        // Alpha rises from 0 at the bottom to 255 at the top of the lowest 42 % of the map.
        const int ramp = int(std::lround(ColourMapSize * ColourMapAlphaRamp));
        for (int i = 0; i < ColourMapSize; ++i) {
            uint32_t c = i < int(table.colors.size()) ? table.colors[size_t(i)] : 0u;
            const uint32_t alpha = i < ramp ? uint32_t(std::lround(double(i) / ramp * 255.0)) : 255u;
            c = (c & 0x00ffffffu) | (alpha << 24);
            pixels[size_t(row * ColourMapSize + i)] = c;
        }
    }
    return pixels;
}

void SpectrogramTextureLayer::buildColourMap(ColorGradientModel& gradient)
{
    const std::vector<uint32_t> pixels = colourMapPixels(gradient);
    QImage image(ColourMapSize, 2, QImage::Format_RGBA8888);
    for (int row = 0; row < 2; ++row) {
        uchar* line = image.scanLine(row);
        for (int i = 0; i < ColourMapSize; ++i) {
            const uint32_t c = pixels[size_t(row * ColourMapSize + i)];
            line[4 * i] = uchar(c & 0xff);
            line[4 * i + 1] = uchar((c >> 8) & 0xff);
            line[4 * i + 2] = uchar((c >> 16) & 0xff);
            line[4 * i + 3] = uchar(c >> 24);
        }
    }
    colourMap.reset();
    colourMap = std::make_unique<QOpenGLTexture>(image, QOpenGLTexture::DontGenerateMipMaps);
    colourMap->setMinMagFilters(QOpenGLTexture::Linear, QOpenGLTexture::Linear);
    colourMap->setWrapMode(QOpenGLTexture::ClampToEdge);
}

// ---- InstancedDotSink

InstancedDotSink::InstancedDotSink() = default;

InstancedDotSink::~InstancedDotSink()
{
    vertexBuffer.destroy();
    indexBuffer.destroy();
    instanceBuffer.destroy();
    vertexArray.destroy();
}

bool InstancedDotSink::initialise()
{
    using namespace TextureLayerDetail;
    initialised = true;
    vertexArray.create();
    vertexBuffer.create();
    indexBuffer.create();
    instanceBuffer.create();

    program = std::make_unique<QOpenGLShaderProgram>();
    bool ok = true;
    if (!compileVertexShaderById(program.get(), DotVertex)) {
        logPrintf(1, "error init line vshader: %s", program->log().toUtf8().constData());
        ok = false;
    } else if (!compileFragmentShaderById(program.get(), DotFragment)) {
        logPrintf(1, "error init line fshader: %s", program->log().toUtf8().constData());
        ok = false;
    } else if (!program->link()) {
        logPrintf(1, "error link line shader: %s", program->log().toUtf8().constData());
        ok = false;
    } else if (!program->bind()) {
        logPrintf(1, "error bind line shader: %s", program->log().toUtf8().constData());
        ok = false;
    }
    if (ok) {
        positionLocation = program->attributeLocation(identifierName(DiscName));
        instanceLocation = program->attributeLocation(identifierName(InstanceName));
        scaleLocation = program->uniformLocation(identifierName(ScaleName));
        colourLocation = program->uniformLocation(identifierName(ColourName));
        constantLocation = program->uniformLocation(identifierName(ConstantName));
        matrixLocation = program->uniformLocation(identifierName(MatrixName));
        program->release();
    }

    // A disc of 12 segments: the centre, then 13 rim points by repeated rotation of (1, 0).
    discVertices = {0.0f, 0.0f};
    const double step = 2.0 * M_PI / 12.0;
    const double tangent = std::tan(step);
    const double radial = std::cos(step);
    double x = 1.0;
    double y = 0.0;
    for (int i = 0; i <= 12; ++i) {
        discVertices.push_back(float(x));
        discVertices.push_back(float(y));
        const double tx = -y;
        const double ty = x;
        x = (x + tx * tangent) * radial;
        y = (y + ty * tangent) * radial;
    }
    discIndices.clear();
    for (int i = 1; i <= 12; ++i) {
        discIndices.push_back(0);
        discIndices.push_back(uint16_t(i));
        discIndices.push_back(uint16_t(i + 1));
    }

    vertexArray.bind();
    vertexBuffer.bind();
    vertexBuffer.allocate(discVertices.data(), int(discVertices.size() * sizeof(float)));
    if (positionLocation >= 0)
        GLBufferDetail::enableAttribute(positionLocation, 2, GL_FLOAT, false, 8, 0);
    instanceBuffer.bind();
    if (instanceLocation >= 0) {
        GLBufferDetail::enableAttribute(instanceLocation, 3, GL_FLOAT, false, 12, 0);
        if (QOpenGLFunctions_3_3_Core* f33 = gl33Functions())
            f33->glVertexAttribDivisor(GLuint(instanceLocation), 1);
    }
    indexBuffer.bind();
    indexBuffer.allocate(discIndices.data(), int(discIndices.size() * sizeof(uint16_t)));
    vertexArray.release();
    vertexBuffer.release();
    instanceBuffer.release();
    indexBuffer.release();
    return ok;
}

void InstancedDotSink::begin(bool clear)
{
    if (!initialised)
        initialise();
    if (clear)
        instances.clear();
    vertexArray.bind();
    instanceBuffer.bind();
    if (program)
        program->bind();
}

void InstancedDotSink::add(float x, float y, float value)
{
    instances.push_back(x);
    instances.push_back(y);
    instances.push_back(std::clamp(value, 0.0f, 1.0f));
}

void InstancedDotSink::upload()
{
    if (program && scaleLocation >= 0) {
        const float s = float(dotSize * 0.5 / pixelRatio);
        program->setUniformValue(scaleLocation, ndcPerPixelX * s, ndcPerPixelY * s);
        program->setUniformValue(colourLocation, colour[0], colour[1], colour[2], colour[3]);
        program->setUniformValue(constantLocation, dotConstant);
        program->setUniformValue(matrixLocation, matrix);
    }
    if (!instances.empty()) {
        const int bytes = int(instances.size() * sizeof(float));
        instanceBuffer.allocate(instances.data(), bytes);
        instanceBufferBytes = bytes;
    }
}

void InstancedDotSink::draw()
{
    QOpenGLFunctions_3_3_Core* f33 = gl33Functions();
    if (!f33 || instances.empty() || !program || positionLocation < 0)
        return;
    f33->glDrawElementsInstanced(GL_TRIANGLES, GLsizei(discIndices.size()), GL_UNSIGNED_SHORT, nullptr,
                                 instanceCount());
}

void InstancedDotSink::end()
{
    if (program)
        program->release();
    instanceBuffer.release();
    vertexArray.release();
}

void InstancedDotSink::setColour(uint32_t rgb)
{
    colour[0] = float(rgb & 0xff) / 255.0f;
    colour[1] = float((rgb >> 8) & 0xff) / 255.0f;
    colour[2] = float((rgb >> 16) & 0xff) / 255.0f;
    colour[3] = 1.0f;
}

void InstancedDotSink::setViewport(float ndcX, float ndcY, double ratio)
{
    ndcPerPixelX = ndcX;
    ndcPerPixelY = ndcY;
    pixelRatio = ratio > 0.0 ? ratio : 1.0;
}
