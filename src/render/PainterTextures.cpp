/*
 * Prepares on the CPU the vertex data and images that painters draw with. ColumnRingMapping turns
 * a window over a ring of columns into quads, while NormalizedCurve holds points, with x from 0 to
 * 1 and y from -1 to 1, that buildStrip expands into indexed triangles. buildGridMesh fills such a
 * curve from bin positions, thins it with dropCollinearPoints and then builds the strip itself;
 * after the other builders the strip has to be built separately. The rest draws the handle sprite
 * sheet, where spriteCell is the one layout shared by drawing and lookup.
 */
#include "render/PainterTextures.h"

#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

// Rebuilds spans and quads from the ring size, ring offset, window and data range; the data range
// counts from the window's start. With 100 columns, offset 30, a full window and data in 20..90,
// the data span becomes ring columns 50..100 shown at 20 plus 0..20 shown at 70. The empty parts
// become 30..50 shown at 0 and 20..30 shown at 90.
void ColumnRingMapping::update()
{
    spanCount = 0;
    quads.clear();
    const int n = ringSize;
    if (n <= 0)
        return;
    const int w = windowRange.second - windowRange.first;
    if (w > 0) {
        // The window split against the data: the part with data, the part before, the part after.
        const int dataStart = std::clamp(dataRange.first, 0, w);
        const int dataEnd = std::clamp(dataRange.second, 0, w);
        if (dataStart < dataEnd) {
            spans[spanCount++] = {dataStart, dataEnd, 0, true};
            if (dataStart > 0)
                spans[spanCount++] = {0, dataStart, 0, false};
            if (dataEnd < w)
                spans[spanCount++] = {dataEnd, w, 0, false};
        } else {
            spans[spanCount++] = {0, w, 0, false};
        }
    }
    // Pieces appended by the loop are already in ring columns, so the count is fixed here to keep
    // them from being shifted a second time.
    const int original = spanCount;
    for (int i = 0; i < original; ++i) {
        RingSpan& span = spans[i];
        const int s = span.a;
        const int e = span.b;
        if (s >= e) {
            span = {0, 0, s, span.hasData};
            continue;
        }
        // Only one ring length is taken off below, so the offset must lie in 0..n and the window
        // be no wider than the ring. Then at most one span crosses the ring's end, and three spans
        // become four at most.
        const int r0 = s + ringOffset;
        const int r1 = e + ringOffset;
        if (r0 >= n) {
            span = {r0 - n, r1 - n, s, span.hasData};
        } else if (r1 <= n) {
            span = {r0, r1, s, span.hasData};
        } else {
            // Wraps past the ring's end: the rest continues at ring column 0.
            const bool hasData = span.hasData;
            span = {r0, n, s, hasData};
            if (spanCount < MaxSpans)
                spans[spanCount++] = {0, r1 - n, s + (n - r0), hasData};
        }
    }
    // Five floats per span: ring start and end as texture fractions, the two screen edges, and a
    // data flag. Screen x runs backwards, window column 0 lying at +1: for ring columns 50..100 of
    // 100 shown at 20 the floats are 0.5, 1.0, 0.6, -0.4 and 1.
    quads.reserve(size_t(spanCount) * 5);
    const float fn = float(n);
    for (int i = 0; i < spanCount; ++i) {
        const RingSpan& span = spans[i];
        quads.push_back(float(span.a) / fn);
        quads.push_back(float(span.b) / fn);
        quads.push_back(1.0f - 2.0f * float(span.c) / fn);
        quads.push_back(1.0f - 2.0f * float(span.b - span.a + span.c) / fn);
        quads.push_back(span.hasData ? 1.0f : 0.0f);
    }
}

// Maps values in 0..valueMax to -1..1 at column centres. A negative count takes all values, zero
// gives a straight line to the end level, and a positive count takes that many values and then
// bridges to the right edge. Both valueMax and columns must be non-zero, as they divide.
void NormalizedCurve::buildFromValues(const std::vector<float>& values, int count, double columns, double valueMax)
{
    points.clear();
    const double m = valueMax;
    const double c = values.size() < 2 ? 1.0 : 2.0 * std::min(1.0, double(values.back()) / m) - 1.0;
    if (count == 0) {
        addPoint(0.0f, -1.0f);
        addPoint(1.0f, float(c));
        return;
    }
    const size_t used = count < 0 ? values.size() : std::min(values.size(), size_t(count));
    for (size_t i = 0; i < used; ++i)
        addPoint(float((double(i) + 0.5) / columns), float(2.0 * values[i] / m - 1.0));
    if (count < 0) {
        if (values.size() >= 2) {
            points.front().second = -1.0f;
            points.back().second = float(c);
        }
        return;
    }
    if (!points.empty())
        points.front().second = -1.0f;
    // The bridge starts where a line rising one unit per column would have to start to reach the
    // vector's final value at the right edge. With 100 columns, count 60, maximum 100 and final
    // value 80 that is 80 - 40 = 40, so the point is (0.6, -0.2) and the curve ends at (1, 0.6).
    const double last = values.empty() ? 0.0 : double(values.back());
    addPoint(float(count / columns), float(2.0 * (std::min(last, m) - columns + count) / m - 1.0));
    addPoint(1.0f, float(c));
}

// Builds a ramp that starts four columns in and, if fall is positive, a second ramp from the same
// x to the right edge. Columns 100, rise 20 and fall 10 give (0.04, -1), (0.24, 1), (0.24, -1),
// (1, 1). Only the sign of fall matters, not its size. Without a positive rise a single ramp runs
// to the right edge.
void NormalizedCurve::buildStep(int columns, int rise, int fall)
{
    splitPoint = 0;
    points.clear();
    const double cols = columns;
    addPoint(float(4.0 / cols), -1.0f);
    if (rise > 0) {
        addPoint(float((rise + 4) / cols), 1.0f);
        if (fall > 0) {
            // Index of the first point of the second piece; buildStrip leaves out the segment that
            // leads into it.
            splitPoint = 2;
            addPoint(float((rise + 4) / cols), -1.0f);
        }
    }
    if (!(rise > 0 && fall <= 0))
        addPoint(1.0f, 1.0f);
}

// Each point becomes two vertices at the same position, numbered 2k and 2k + 1. The triangles
// therefore have no area as built, and whatever draws them has to move the two apart, telling them
// by the parity of the index.
void NormalizedCurve::buildStrip()
{
    stripVertices.clear();
    stripIndices.clear();
    splitIndexCount = 0;
    // Only as many points as 16-bit indices reach.
    const int n = int(std::min<size_t>(points.size(), 32768));
    stripVertices.reserve(size_t(n) * 4);
    for (int i = 0; i < n; ++i) {
        const auto [x, y] = points[size_t(i)];
        stripVertices.insert(stripVertices.end(), {x, y, x, y});
    }
    // Segment k joins points k and k + 1 with two triangles; for k = 1 the indices are 2, 5, 3 and
    // 2, 4, 5. The range includes its end and is empty when the end lies below the start.
    auto segments = [this](int from, int to) {
        for (int k = from; k <= to; ++k) {
            const uint16_t b = uint16_t(2 * k);
            stripIndices.insert(stripIndices.end(),
                                {b, uint16_t(b + 3), uint16_t(b + 1), b, uint16_t(b + 2), uint16_t(b + 3)});
        }
    };
    stripIndices.reserve(size_t(std::max(0, n - 1)) * 6);
    // With a split at point 2 of four points, segments 0 and 2 are written and segment 1, the
    // vertical jump, is not. splitIndexCount is then 6 of 12 and tells where the second piece's
    // indices begin; it stays 0 for an unsplit curve.
    if (splitPoint > 0 && splitPoint < n) {
        segments(0, splitPoint - 2);
        splitIndexCount = int(stripIndices.size());
        segments(splitPoint, n - 2);
    } else {
        segments(0, n - 2);
    }
}

void dropCollinearPoints(std::vector<std::pair<float, float>>& points, double tolerance)
{
    const size_t n = points.size();
    if (n < 3)
        return;
    // Strictly rising x keeps the slope divisions below from dividing by zero. The negated
    // comparison also turns away NaN.
    for (size_t j = 1; j < n; ++j)
        if (!(points[j].first > points[j - 1].first))
            return;  // not rising across: nothing is dropped
    // One pass: from each kept point, the slopes of the lines that still pass within the
    // tolerance of every point since narrow to a range; the first point whose own slope falls
    // outside it ends the line at the point before. Kept points move to the front in place.
    size_t anchor = 0;
    size_t kept = 1;
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();
    auto slope = [&](size_t k, double offset) {
        return (double(points[k].second) + offset - double(points[anchor].second))
            / (double(points[k].first) - double(points[anchor].first));
    };
    // With (0,0), (1,1), (2,2), (3,5) and tolerance 0.1, the slopes allowed from the first point
    // narrow to 0.95..1.05 by the third. The fourth needs 1.67, so (2,2) is kept and becomes the
    // new anchor. The write position never passes the anchor, so no unread point is overwritten.
    for (size_t j = 1; j < n; ++j) {
        if (j > anchor + 1) {
            const double s = slope(j, 0.0);
            if (s < low || s > high) {
                anchor = j - 1;
                points[kept++] = points[anchor];
                low = -std::numeric_limits<double>::infinity();
                high = std::numeric_limits<double>::infinity();
            }
        }
        low = std::max(low, slope(j, -tolerance));
        high = std::min(high, slope(j, tolerance));
    }
    points[kept++] = points[n - 1];
    points.resize(kept);
}

// Makes a curve with the bin centre across and the axis position up. On failure it returns false
// and leaves out empty, not with its former contents. In BinPositions mode positions must hold
// binCount values.
bool buildGridMesh(const float* positions, int binCount, GridMeshMode mode, int axisLength, NormalizedCurve& out)
{
    out.points.clear();
    out.stripVertices.clear();
    out.stripIndices.clear();
    out.splitPoint = 0;
    out.splitIndexCount = 0;
    // Two vertices per bin must fit 16-bit indices, which is the same bound that buildStrip cuts
    // at, so an accepted mesh is never shortened there.
    if (binCount < 2 || axisLength <= 0 || 2LL * binCount > 65536)
        return false;
    if (mode == GridMeshMode::BinPositions && !positions)
        return false;
    out.points.reserve(size_t(binCount));
    const double length = axisLength;
    for (int i = 0; i < binCount; ++i) {
        double p = mode == GridMeshMode::Uniform ? (i + 0.5) * length / binCount : double(positions[i]);
        // The edge bins carry the values at the edges.
        if (i == 0 || i == binCount - 1)
            p = std::clamp(p, 0.0, length);
        // An axis of length pixels spans 2 units here, so a pixel is 2 / length and the tolerance
        // of 0.5 / length below is a quarter of one. Four uniform bins over 200 pixels lie at 25,
        // 75, 125 and 175, which gives y from -0.75 to 0.75.
        out.addPoint(float((i + 0.5) / binCount), float(2.0 * p / length - 1.0));
    }
    // Each band of the mesh costs the renderer two triangles however little of it a frame shows: a
    // point is dropped where the line between its kept neighbours passes within a quarter of a
    // pixel of it (a linear scale keeps only its two ends).
    dropCollinearPoints(out.points, 0.5 / length);
    out.buildStrip();
    return true;
}

// One sheet shared by all callers, made empty on the first call; it holds sprites only once it has
// been passed to buildHandleSprites.
HandleSpriteImage& handleSpriteImage()
{
    static HandleSpriteImage sprites;
    return sprites;
}

// Variants are 0 plain, 1 hovered, 2 disabled, 3 selected, 4 selected and hovered. Disabled wins
// over selected, and hoverState must be 0 or 1 to stay within these.
int spriteVariant(int hoverState, bool disabled, bool selected)
{
    if (disabled)
        return 2;
    return selected ? hoverState + 3 : hoverState;
}

// Top-left corner of a sprite in logical pixels. Glyphs 0 to 11 take one row each and one column
// per variant. The capsules 12 to 15, two cells long, fill the space right of them, which is free
// because variants 3 and 4 exist only for glyphs 0 to 2. The extra 1 in x skips the dash column.
// For c = 16, glyph 13 in variant 1 lies at (49, 128).
QPoint spriteCell(int glyph, int variant, int c)
{
    if (glyph >= 0 && glyph <= 11)
        return {variant * c + 1, glyph * c};
    switch (glyph) {
    case 12: return {3 * c + 1, (4 + variant) * c};
    case 13: return {3 * c + 1, (7 + variant) * c};
    case 14: return {5 * c + 1, 2 * variant * c};
    case 15: return {5 * c + 1, (6 + 2 * variant) * c};
    default: return {0, 0};
    }
}

// Uses the cell size of the shared sheet, so the result fits only that sheet and changes when it
// is rebuilt with another size.
QPoint spriteCell(int glyph, int variant)
{
    return spriteCell(glyph, variant, handleSpriteImage().cell);
}

namespace {

// Indices passed to tableQColor, so they must stay in step with the colour table.
enum SpriteColours
{
    SelectedColour = 1,
    HandleFill = 44,
    HandleFrame = 46,
    FilterColour = 52,
    DisabledFilterColour = 53,
};

// Paint settings of one variant: brush fills the triangles, discs and capsules, while fill is for
// the boxes and round marks of glyphs 4 to 8, 10 and 11.
struct VariantLook
{
    QBrush brush;
    QPen pen;
    QColor fill;
};

VariantLook variantLook(int variant, bool capsule)
{
    VariantLook look;
    QPen pen(tableQColor(HandleFrame), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    look.fill = tableQColor(FilterColour);
    look.brush = QBrush(tableQColor(HandleFill));
    switch (variant) {
    case 1: pen.setWidthF(1.3); break;
    case 2:
        pen.setColor(QColor(112, 112, 112));
        look.fill = tableQColor(DisabledFilterColour);
        // A disabled capsule is filled grey like the boxes; the other shapes keep the normal
        // handle brush and show the state by the grey pen.
        if (capsule)
            look.brush = QBrush(look.fill);
        break;
    case 3: look.brush = QBrush(tableQColor(SelectedColour)); break;
    case 4:
        look.brush = QBrush(tableQColor(SelectedColour));
        pen.setWidthF(1.3);
        break;
    default: break;
    }
    look.pen = pen;
    return look;
}

// Draws an equilateral triangle of side 1.1 s that reaches 0.05 s past the cell at the left, right
// and top, relying on the caller's clip to cut it. For s = 20 the side is 22 and the base lies
// 18.05 below the cell's top. The downward form is mirrored about the cell's centre line.
void drawTriangle(QPainter& p, const QRectF& cellRect, bool down)
{
    const double s = std::min(cellRect.width(), cellRect.height());
    const double side = 1.1 * s;
    const double top = cellRect.top() - 0.05 * s;
    const double base = cellRect.top() + (std::sqrt(3.0) / 2.0 * 1.1 - 0.05) * s;
    const double left = cellRect.left() - 0.05 * s;
    QPointF corners[3] = {{left + side / 2, top}, {left + side, base}, {left, base}};
    if (down) {
        const double centre = cellRect.center().y();
        for (QPointF& c : corners)
            c.setY(2 * centre - c.y());
    }
    // Corners rounded by cutting each one with a quadratic arc of radius s / 8.
    const double r = s / 8.0;
    QPainterPath path;
    for (int i = 0; i < 3; ++i) {
        const QPointF prev = corners[(i + 2) % 3], here = corners[i], next = corners[(i + 1) % 3];
        const QPointF toPrev = (prev - here) / std::hypot(prev.x() - here.x(), prev.y() - here.y());
        const QPointF toNext = (next - here) / std::hypot(next.x() - here.x(), next.y() - here.y());
        const QPointF a = here + toPrev * r, b = here + toNext * r;
        if (i == 0)
            path.moveTo(a);
        else
            path.lineTo(a);
        path.quadTo(here, b);
    }
    path.closeSubpath();
    p.drawPath(path);
}

// Coordinates are fractions of the cell, so marks scale with it. Glyph 6 has no case and stays an
// empty box. Pen and brush are left changed; drawGlyph restores them.
void drawMark(QPainter& p, const QRectF& cellRect, int glyph)
{
    const double s = std::min(cellRect.width(), cellRect.height());
    const QPointF o = cellRect.topLeft();
    auto at = [&](double x, double y) { return o + QPointF(x * s, y * s); };
    const bool green = glyph == 4 || glyph == 7;
    QPen pen(green ? QColor(69, 131, 55) : QColor(124, 20, 20), 0.1 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case 4: {
        const QPointF tick[3] = {at(0.29, 0.53), at(0.43, 0.67), at(0.72, 0.28)};
        p.drawPolyline(tick, 3);
        break;
    }
    case 5:
        p.drawLine(at(0.28, 0.28), at(0.72, 0.72));
        p.drawLine(at(0.28, 0.72), at(0.72, 0.28));
        break;
    case 7:
        p.drawLine(at(0.28, 0.5), at(0.72, 0.5));
        p.drawLine(at(0.5, 0.28), at(0.5, 0.72));
        break;
    case 8: p.drawLine(at(0.28, 0.5), at(0.72, 0.5)); break;
    default: break;
    }
}

void drawGlyph(QPainter& p, int glyph, const QRectF& cellRect, const VariantLook& look)
{
    p.save();
    // Neighbouring sprites touch, so the clip keeps overhanging outlines out of the next cell;
    // restore lifts it again.
    p.setClipRect(cellRect);
    p.setPen(look.pen);
    p.setBrush(look.brush);
    const double s = std::min(cellRect.width(), cellRect.height());
    const double penWidth = look.pen.widthF();
    switch (glyph) {
    case 0:
    case 1: drawTriangle(p, cellRect, glyph == 1); break;
    case 2: p.drawEllipse(cellRect.adjusted(1.5, 1.5, -1.5, -1.5)); break;
    case 3:
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(cellRect.adjusted(1.5, 1.5, -1.5, -1.5));
        break;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
        p.setBrush(look.fill);
        p.drawRoundedRect(cellRect.adjusted(penWidth, penWidth, -penWidth, -penWidth), 0.18 * s, 0.18 * s);
        drawMark(p, cellRect, glyph);
        break;
    case 9: {
        const double dx = 0.1 * cellRect.width(), dy = 0.1 * cellRect.height();
        // The look carries no variant number, so the disabled state is recognised by its fill
        // colour.
        if (look.fill == tableQColor(DisabledFilterColour))
            p.setBrush(look.fill);
        p.drawEllipse(cellRect.adjusted(dx, dy, -dx, -dy));
        break;
    }
    case 10:
    case 11: {
        const double r = 0.45 * s;
        p.setBrush(look.fill);
        p.drawEllipse(cellRect.center(), r, r);
        if (glyph == 11) {
            // The inner dot has a third of the fill's brightness. A fill of grey 120 would give
            // 40, below the limit of 50, so grey 80 is used instead to keep the dot from turning
            // nearly black.
            QColor inner = look.fill.darker(300);
            if (inner.lightness() < 50)
                inner = QColor(80, 80, 80);
            p.setPen(Qt::NoPen);
            p.setBrush(inner);
            p.drawEllipse(cellRect.center(), 0.48 * r, 0.48 * r);
        }
        break;
    }
    default: break;
    }
    p.restore();
}

// Draws a pill centred in a cell of two units by one, with the ends rounded by half its thickness.
// A horizontal 40 by 20 cell gives a body of 32 by 12.36, and the grips are three lines reaching
// 10 to each side of the centre, 2 apart.
void drawCapsule(QPainter& p, const QRectF& cellRect, bool horizontal, bool grips, const VariantLook& look)
{
    p.save();
    p.setClipRect(cellRect);
    p.setPen(look.pen);
    p.setBrush(look.brush);
    const double w = horizontal ? 0.8 * cellRect.width() : 0.618 * cellRect.width();
    const double h = horizontal ? 0.618 * cellRect.height() : 0.8 * cellRect.height();
    const QRectF body(cellRect.center().x() - w / 2, cellRect.center().y() - h / 2, w, h);
    const double diameter = horizontal ? h : w;
    p.drawRoundedRect(body, diameter / 2, diameter / 2);
    if (grips) {
        // Whole-pixel lines stay sharp without antialiasing; restore brings the hint back for the
        // next sprite.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(tableQColor(HandleFrame), 1.0));
        const double length = horizontal ? w : h;
        const int half = int(std::lround(0.3 * length));
        const int gap = int(std::lround(0.2 * diameter));
        const int cx = int(std::lround(body.center().x()));
        const int cy = int(std::lround(body.center().y()));
        for (int k = -1; k <= 1; ++k) {
            if (horizontal) {
                const int y = cy - 1 + k * gap;
                p.drawLine(cx - half, y, cx + half, y);
            } else {
                const int x = cx - 1 + k * gap;
                p.drawLine(x, cy - half, x, cy + half);
            }
        }
    }
    p.restore();
}

}  // namespace

// The sheet is 6 cells plus the dash column wide and 12 cells high, scaled by ratio: a cell of 16
// at ratio 2 gives 194 by 384 pixels. Through the device pixel ratio the painter still works in
// logical units, so spriteCell needs no scaling. An opaque sheet gets a magenta background.
void buildHandleSprites(HandleSpriteImage& sprites, int cell, double ratio, bool transparentBackground)
{
    const int c = std::max(1, cell);
    QImage image(int((6 * c + 1) * ratio), int(12 * c * ratio), QImage::Format_RGBA8888);
    image.setDevicePixelRatio(ratio);
    image.fill(transparentBackground ? QColor(0, 0, 0, 0) : QColor(255, 0, 255));
    // Stores the size after raising it to at least 1, so that later lookups match what is drawn
    // here.
    sprites.cell = c;
    {
        // The painter ends with this block, before pixels are set directly and the image is moved
        // out.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        for (int variant = 0; variant < 5; ++variant) {
            const VariantLook look = variantLook(variant, false);
            // The selected variants exist only for glyphs 0 to 2; further rows in their columns
            // belong to the capsules.
            const int glyphs = variant < 3 ? 12 : 3;
            for (int glyph = 0; glyph < glyphs; ++glyph) {
                if (variant >= 3 && glyph > 2)
                    break;
                drawGlyph(p, glyph, QRectF(spriteCell(glyph, variant, c), QSizeF(c, c)), look);
            }
        }
        for (int variant = 0; variant < 3; ++variant) {
            const VariantLook look = variantLook(variant, true);
            for (int glyph : {12, 13})
                drawCapsule(p, QRectF(spriteCell(glyph, variant, c), QSizeF(2 * c, c)), true, glyph == 13, look);
            for (int glyph : {14, 15})
                drawCapsule(p, QRectF(spriteCell(glyph, variant, c), QSizeF(c, 2 * c)), false, glyph == 15, look);
        }
    }
    // A one-pixel dash column for dotted lines.
    for (int y = 0; y < image.height(); y += 2) {
        // setPixelColor counts device pixels, so the dashes are one physical pixel long at any
        // ratio, half-transparent black on even rows and white on odd ones.
        image.setPixelColor(0, y, QColor(0, 0, 0, 0x7f));
        if (y + 1 < image.height())
            image.setPixelColor(0, y + 1, QColor(255, 255, 255, 0x7f));
    }
    sprites.image = std::move(image);
}
