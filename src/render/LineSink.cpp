/*
 * Collects coloured triangles in two lists, vertices in device coordinates and 16-bit indices, and
 * copies them to GL buffers. Pixel positions are converted with the scale of setViewportSize() at
 * the moment they are added, so the size has to be set first. After initialize(), a batch is
 * bound, uploaded, drawn by the owner and released; the pen and the band functions all end in
 * addQuad(). The derived sinks differ in their uniforms, which are set while the program is bound.
 */
#include "render/LineSink.h"

#include "render/ShaderProgramCache.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

#include <algorithm>
#include <cmath>

// The buffer must be bound. Storage is replaced only when the data outgrows it: after 240 bytes, a
// write of 120 overwrites the front and leaves the rest stale, so a draw has to use the count of
// the latest upload.
void GLBufferDetail::uploadGrowing(QOpenGLBuffer& buffer, int& allocatedBytes, const void* data, int bytes)
{
    if (bytes > allocatedBytes) {
        // Written again and again: a buffer declared static makes Mesa format a performance
        // warning (whether anybody listens or not) for every write.
        buffer.setUsagePattern(QOpenGLBuffer::DynamicDraw);
        buffer.allocate(bytes);
        allocatedBytes = bytes;
    }
    buffer.write(0, data, bytes);
}

// The offset travels as a pointer because GL reads it as a byte offset into the bound vertex
// buffer. The setting is recorded in the bound vertex array.
void GLBufferDetail::enableAttribute(int location, int count, unsigned type, bool normalised, int stride, int offset)
{
    QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
    f->glEnableVertexAttribArray(static_cast<GLuint>(location));
    f->glVertexAttribPointer(static_cast<GLuint>(location), count, type, normalised ? GL_TRUE : GL_FALSE, stride,
                             reinterpret_cast<const void*>(static_cast<quintptr>(offset)));
}

LineSink::LineSink()
    : vertexBuffer_(QOpenGLBuffer::VertexBuffer)
    , indexBuffer_(QOpenGLBuffer::IndexBuffer)
{
}

LineSink::~LineSink()
{
    // GL objects are freed with the context current; the owner makes it current first.
    vertexBuffer_.destroy();
    indexBuffer_.destroy();
    vertexArray_.destroy();
}

// The failure program gives false but stays in program_, with both attribute locations still at
// their earlier values, so the result has to be checked and not the pointer.
bool LineSink::takeProgram(ShaderProgramCache& cache, int vertexId, int fragmentId)
{
    program_ = cache.program(vertexId, fragmentId);
    if (!program_)
        return false;
    if (program_ == ShaderProgramCache::failureProgram())
        return false;
    positionAttribute_ = program_->attributeLocation(identifierName(48));
    colourAttribute_ = program_->attributeLocation(identifierName(26));
    return program_->isLinked();
}

bool LineSink::initProgram(ShaderProgramCache& cache)
{
    // The transformed sinks' program with the identity (which moves no vertex): each program
    // linked on the software renderer keeps about a megabyte.
    const bool ok = takeProgram(cache, 27, 14);
    transformUniform_ = ok ? program_->uniformLocation(identifierName(45)) : -1;
    return ok;
}

// May be called again: GL objects that already exist are reused. The virtual initProgram() must
// succeed before the attributes are described, because it supplies their locations.
bool LineSink::initialize(ShaderProgramCache& cache)
{
    if (!vertexArray_.isCreated())
        vertexArray_.create();
    if (!vertexBuffer_.isCreated())
        vertexBuffer_.create();
    if (!indexBuffer_.isCreated())
        indexBuffer_.create();
    if (!initProgram(cache))
        return false;
    vertexArray_.bind();
    vertexBuffer_.bind();
    // Two floats fill bytes 0 to 7 and the colour follows at byte 8 of the 12. Normalising maps a
    // colour byte of 255 to 1.0.
    GLBufferDetail::enableAttribute(positionAttribute_, 2, GL_FLOAT, false, sizeof(LineVertex), 0);
    GLBufferDetail::enableAttribute(colourAttribute_, 4, GL_UNSIGNED_BYTE, true, sizeof(LineVertex), 8);
    vertexBuffer_.release();
    vertexArray_.release();
    return true;
}

// A uniform is written to the program in use, and bind() resets this one to the identity, so the
// call belongs between bind() and the draw.
void ScaledLineSink::setTransform(const QMatrix4x4& transform)
{
    if (program_)
        program_->setUniformValue(transformUniform_, transform);
}

// Leaves transformUniform_ at -1, which makes bind() skip the identity matrix for this program.
bool ScaledDBLineSink::initProgram(ShaderProgramCache& cache)
{
    const bool ok = takeProgram(cache, 4, 14);
    if (program_) {
        dbUniform0_ = program_->uniformLocation(identifierName(60));
        dbUniform1_ = program_->uniformLocation(identifierName(44));
        dbUniform2_ = program_->uniformLocation(identifierName(73));
        dbUniform3_ = program_->uniformLocation(identifierName(61));
    }
    return ok;
}

void ScaledDBLineSink::setDbScaling(float a, float b, float c, float d)
{
    if (!program_)
        return;
    program_->setUniformValue(dbUniform0_, a);
    program_->setUniformValue(dbUniform1_, b);
    program_->setUniformValue(dbUniform2_, c);
    program_->setUniformValue(dbUniform3_, d);
}

// At a width of 800 a pixel is 0.0025 wide, so x = 400 becomes 400 * 0.0025 - 1 = 0. Both sizes
// must be above zero. Shapes already added keep the old scale and have to be added again after a
// resize.
void LineSink::setViewportSize(int width, int height)
{
    xScale_ = 2.0 / width;
    yScale_ = 2.0 / height;
}

void LineSink::clear()
{
    vertices_.clear();
    indices_.clear();
}

// Counts on the kept part being plain quads, four vertices to six indices: 8 vertices keep 12
// indices. Frames and addTriangles() may have another ratio. A count above the present one pads
// with zeros.
void LineSink::truncate(int vertexCount)
{
    vertices_.resize(static_cast<size_t>(vertexCount), LineVertex{0.0f, 0.0f, 0u});
    indices_.resize(static_cast<size_t>(vertexCount / 4 * 6), 0);
}

void LineSink::bind(bool clearFirst)
{
    if (clearFirst)
        clear();
    // The vertex array comes first because it stores the index buffer binding made below.
    vertexArray_.bind();
    if (program_) {
        program_->bind();
        // Sinks share the program: a plain one draws through the identity, a scaled one sets its
        // transform after binding.
        if (transformUniform_ >= 0)
            program_->setUniformValue(transformUniform_, QMatrix4x4());
    }
    vertexBuffer_.bind();
    indexBuffer_.bind();
}

int LineSink::uploadVertices()
{
    return GLBufferDetail::uploadList(vertexBuffer_, vertexBufferBytes_, vertices_);
}

int LineSink::uploadIndices()
{
    return GLBufferDetail::uploadList(indexBuffer_, indexBufferBytes_, indices_);
}

// Needs the sink bound. The answer is the index count for the draw call; an empty list writes
// nothing and leaves the earlier data in the buffer.
int LineSink::upload()
{
    uploadVertices();
    return uploadIndices();
}

void LineSink::release()
{
    // Released while the vertex array is still bound, this also clears the index binding stored
    // there, which is why bind() binds the index buffer each time.
    indexBuffer_.release(QOpenGLBuffer::IndexBuffer);
    vertexBuffer_.release(QOpenGLBuffer::VertexBuffer);
    if (program_)
        program_->release();
    vertexArray_.release();
}

// Compares bounding boxes, so a slanted triangle may count as reaching a rectangle that it misses.
bool LineSink::reaches(const QRect& pixels) const
{
    if (indices_.empty())
        return false;
    // Without a viewport size the pixels cannot be converted, so the answer stays on the cautious
    // side.
    if (xScale_ == 0.0 || yScale_ == 0.0)
        return true;
    // The rectangle widened by a pixel, in device coordinates (y upward).
    const double left = (pixels.left() - 1) * xScale_ - 1.0;
    // QRect::right() is the last pixel inside, hence the 2: pixels 10 to 19 span 10 to 20, widened
    // to 9 to 21.
    const double right = (pixels.right() + 2) * xScale_ - 1.0;
    const double bottom = 1.0 - (pixels.bottom() + 2) * yScale_;
    const double top = 1.0 - (pixels.top() - 1) * yScale_;
    for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
        const LineVertex& a = vertices_[indices_[i]];
        const LineVertex& b = vertices_[indices_[i + 1]];
        const LineVertex& c = vertices_[indices_[i + 2]];
        if (std::max({a.x, b.x, c.x}) >= left && std::min({a.x, b.x, c.x}) <= right
            && std::max({a.y, b.y, c.y}) >= bottom && std::min({a.y, b.y, c.y}) <= top)
            return true;
    }
    return false;
}

// Takes both x values before the y values, in device coordinates. Indices have 16 bits, so a batch
// must stay within 65536 vertices, or 16384 quads.
void LineSink::addQuad(float x0, float x1, float y0, float y1, uint32_t colour)
{
    const auto b = static_cast<uint16_t>(vertices_.size());
    vertices_.push_back({x0, y0, colour});
    vertices_.push_back({x1, y0, colour});
    vertices_.push_back({x0, y1, colour});
    vertices_.push_back({x1, y1, colour});
    for (int i : {1, 3, 0, 3, 2, 0})
        indices_.push_back(static_cast<uint16_t>(b + i));
}

void LineSink::addTriangles(const LineVertex* v, int vertexCount, const uint16_t* idx, int indexCount)
{
    const auto b = static_cast<uint16_t>(vertices_.size());
    vertices_.insert(vertices_.end(), v, v + vertexCount);
    for (int i = 0; i < indexCount; ++i)
        indices_.push_back(static_cast<uint16_t>(b + idx[i]));
}

// Swaps red and blue: 0xff102030 becomes 0xff302010.
uint32_t sinkColourOfRgb(QRgb rgb)
{
    return static_cast<uint32_t>(qRed(rgb)) | (static_cast<uint32_t>(qGreen(rgb)) << 8)
        | (static_cast<uint32_t>(qBlue(rgb)) << 16) | (static_cast<uint32_t>(qAlpha(rgb)) << 24);
}

void LineSink::addRect(int x0, int y0, int x1, int y1, uint32_t colour)
{
    // The far edges are exclusive, so equal ones would draw nothing. x widens to the right and y
    // upward: x 5 to 5 covers column 5, y 5 to 5 covers row 4.
    const int x1w = x0 == x1 ? x1 + 1 : x1;
    const int y1w = y0 == y1 ? y1 - 1 : y1;
    addQuad(static_cast<float>(x0 * xScale_ - 1), static_cast<float>(x1w * xScale_ - 1),
            static_cast<float>(1 - y0 * yScale_), static_cast<float>(1 - y1w * yScale_), colour);
}

void LineSink::addRectF(const QRectF& r, uint32_t colour)
{
    addQuad(static_cast<float>(r.left() * xScale_ - 1), static_cast<float>((r.left() + r.width()) * xScale_ - 1),
            static_cast<float>(1 - r.top() * yScale_), static_cast<float>(1 - (r.top() + r.height()) * yScale_),
            colour);
}

void LineSink::addRectFrame(float x0, float y0, float x1, float y1, float h, uint32_t colour, bool fill,
                            uint32_t fillColour)
{
    const auto X = [this](double px) { return static_cast<float>(px * xScale_ - 1); };
    const auto Y = [this](double py) { return static_cast<float>(1 - py * yScale_); };
    // The frame straddles the outline: with x from 10 to 20 and h = 0.5 it runs from 9.5 to 20.5
    // outside and 10.5 to 19.5 inside. Vertices 0, 1, 6 and 7 are the outer corners, 2 to 5 the
    // inner ones.
    const auto b = static_cast<uint16_t>(vertices_.size());
    vertices_.push_back({X(x0 - h), Y(y0 - h), colour});
    vertices_.push_back({X(x1 + h), Y(y0 - h), colour});
    vertices_.push_back({X(x0 + h), Y(y0 + h), colour});
    vertices_.push_back({X(x1 - h), Y(y0 + h), colour});
    vertices_.push_back({X(x0 + h), Y(y1 - h), colour});
    vertices_.push_back({X(x1 - h), Y(y1 - h), colour});
    vertices_.push_back({X(x0 - h), Y(y1 + h), colour});
    vertices_.push_back({X(x1 + h), Y(y1 + h), colour});
    // Four trapezoids, in the order top, left, bottom, right, meet at the corners without
    // overlapping, so a translucent colour is not blended twice there.
    for (int i : {0, 2, 1, 1, 2, 3, 0, 6, 4, 0, 4, 2, 4, 6, 7, 4, 7, 5, 3, 5, 7, 3, 7, 1})
        indices_.push_back(static_cast<uint16_t>(b + i));
    if (fill) {
        // Colour belongs to the vertex, so the fill needs its own copies of the inner corners,
        // numbered 8 to 11.
        vertices_.push_back({X(x0 + h), Y(y0 + h), fillColour});
        vertices_.push_back({X(x1 - h), Y(y0 + h), fillColour});
        vertices_.push_back({X(x0 + h), Y(y1 - h), fillColour});
        vertices_.push_back({X(x1 - h), Y(y1 - h), fillColour});
        for (int i : {8, 9, 10, 9, 11, 10})
            indices_.push_back(static_cast<uint16_t>(b + i));
    }
}

namespace LineSinkDetail {

float px(const LineSink& s, double x) { return static_cast<float>(x * s.xScale() - 1); }
float py(const LineSink& s, double y) { return static_cast<float>(1 - y * s.yScale()); }
double roundAway(double v) { return std::round(v); }

} // namespace LineSinkDetail

// Only the ends snap to whole pixels; y is used as given, so y = 10.5 with half width 0.5 covers
// row 10 exactly.
void LineSinkPen::addHorizontalSegment(float y, float xFrom, float xTo)
{
    using namespace LineSinkDetail;
    sink->addQuad(px(*sink, roundAway(xFrom)), px(*sink, roundAway(xTo)), py(*sink, y - halfWidth),
                  py(*sink, y + halfWidth), colour);
}

void LineSinkPen::addVerticalSegment(float x, float yFrom, float yTo)
{
    using namespace LineSinkDetail;
    sink->addQuad(px(*sink, x - halfWidth), px(*sink, x + halfWidth), py(*sink, roundAway(yFrom)),
                  py(*sink, roundAway(yTo)), colour);
}

// Rounding the centre and then both edges gives whole rows: y = 10 with half width 0.5 has its
// edges at 9.5 and 10.5, which round to 10 and 11 and cover one row.
void LineSinkPen::addHorizontalBar(float y)
{
    using namespace LineSinkDetail;
    const double r = roundAway(y);
    sink->addQuad(-1.0f, 1.0f, py(*sink, roundAway(r - halfWidth)), py(*sink, roundAway(r + halfWidth)), colour);
}

void LineSinkPen::addVerticalBar(float x)
{
    using namespace LineSinkDetail;
    const double r = roundAway(x);
    sink->addQuad(px(*sink, roundAway(r - halfWidth)), px(*sink, roundAway(r + halfWidth)), -1.0f, 1.0f, colour);
}

// y is in device coordinates while the half width stays in pixels: at a height of 400, 0.5 becomes
// 0.0025. Nothing is rounded.
void LineSinkPen::addHorizontalBarNdc(float y)
{
    const auto d = static_cast<float>(sink->yScale() * halfWidth);
    sink->addQuad(-1.0f, 1.0f, y - d, y + d, colour);
}

// The width is the full one in pixels and replaces the pen's halfWidth.
void LineSinkPen::addVerticalBarNdc(float x, float width)
{
    const auto d = static_cast<float>(sink->xScale() * width / 2);
    sink->addQuad(x - d, x + d, -1.0f, 1.0f, colour);
}

// All arguments, the width included, are in device coordinates; the pen contributes just its
// colour.
void LineSinkPen::addHorizontalSpan(float y, float xFrom, float xTo, float width)
{
    sink->addQuad(xFrom, xTo, y - width / 2, y + width / 2, colour);
}

void LineSinkPen::addVerticalSpan(float x, float yFrom, float yTo, float width)
{
    sink->addQuad(x - width / 2, x + width / 2, yFrom, yTo, colour);
}

// The edges are pixels but are not rounded, unlike those of the pen's bars.
void addVerticalBand(LineSink& sink, float x0, float x1, uint32_t colour)
{
    sink.addQuad(LineSinkDetail::px(sink, x0), LineSinkDetail::px(sink, x1), -1.0f, 1.0f, colour);
}

void addHorizontalBand(LineSink& sink, float y0, float y1, uint32_t colour)
{
    sink.addQuad(-1.0f, 1.0f, LineSinkDetail::py(sink, y0), LineSinkDetail::py(sink, y1), colour);
}
