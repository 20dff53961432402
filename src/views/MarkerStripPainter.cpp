/*
 * Turns marker frame ranges into pixel spans, draws them and collects the same pixel positions for
 * hit-testing. drawMarkers is the entry: it filters by visibility, maps frames to pixels and hands
 * each marker to a helper, which picks the shape from width and kind. The painter and the hit
 * lists are optional and independent, so a pass may draw, record or do both. Hit positions are
 * appended and never cleared here, so the lists must be emptied before a new pass.
 */
#include "views/MarkerStripPainter.h"

#include "foundation/ScreenScale.h"
#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace MarkerStripPainterDetail {

constexpr int AverageSpectrumLine = 13;
constexpr int FileMarkerText = 55;

QColor qColour(std::uint32_t rgb)
{
    return fromColorRef(rgb & 0xFFFFFFu);
}

} // namespace MarkerStripPainterDetail

std::uint32_t MarkerStripPainter::edgeColour(std::uint32_t colour, bool selected)
{
    return highlightMarkerColor(colour, selected, 2.5, 1.0);
}

void MarkerStripPainter::recordHit(int kind, bool selected, int x0, int x1)
{
    if (!hitLists)
        return;
    // Selection overrides the kind. A negative x1 is not stored, so a call adds one entry or two
    // and the list cannot be read as pairs.
    std::vector<int>& list = (*hitLists)[static_cast<size_t>(selected ? SelectedAndAverage : kind)];
    list.push_back(x0);
    if (x1 >= 0)
        list.push_back(x1);
}

void MarkerStripPainter::drawMarkers(const QFont& font, const FileMarkerData& data, const MarkerPixelMapping& mapping,
                                     const FrameRange& visible, const FrameRange& averageRange)
{
    // Entry 0 is never drawn, as both loops start at 1, so a list of one counts as empty.
    if (data.markers.size() <= 1 && averageRange.isEmpty())
        return;
    const QFont oldFont = painter ? painter->font() : QFont();
    if (painter) {
        painter->setFont(font);
        painter->setPen(tableQColor(MarkerStripPainterDetail::FileMarkerText));
    }
    // With origin 1000, 0.5 pixels per frame and offset 10, frame 1200 lands at 200 * 0.5 + 10 =
    // 110.
    auto x = [&mapping](double frame) { return (frame - mapping.origin) * mapping.pixelsPerFrame + mapping.offset; };

    const FileMarker* current = nullptr;
    for (size_t i = 1; i < data.markers.size(); ++i) {
        const FileMarker& m = data.markers[i];
        if (!m.visible || m.range.start >= m.range.end)
            continue;
        // Ranges are half-open: a marker 100 to 200 against a view 200 to 300 gives 200 >= 200 and
        // is skipped.
        if (std::max(m.range.start, visible.start) >= std::min(m.range.end, visible.end))
            continue;
        if (!current && m.id == data.currentId) {
            current = &m;  // painted last, on top of the others
            continue;
        }
        // Clamping to 0 makes a range that began left of the strip start at its edge, so its title
        // is centred on what remains.
        drawRangeMarker(m, std::max(0.0, x(m.range.start)), std::max(0.0, x(m.range.end)));
    }
    if (current)
        drawRangeMarker(*current, x(current->range.start), x(current->range.end));

    if (!averageRange.isEmpty())
        drawAverageRange(x(averageRange.start), x(averageRange.end));

    // Points come after all ranges and the average frame, so those cannot cover them.
    for (size_t i = 1; i < data.markers.size(); ++i) {
        const FileMarker& m = data.markers[i];
        if (m.visible && m.isPoint() && visible.start <= m.range.start && m.range.start < visible.end)
            drawPointMarker(m, x(m.range.start));
    }
    if (painter)
        painter->setFont(oldFont);
}

void MarkerStripPainter::drawRangeMarker(const FileMarker& m, double x0, double x1)
{
    // A range at most 2 pixels wide, say 40 to 41.5, becomes a triangle at its start and is
    // recorded as a point.
    if (x1 - x0 <= 2.0) {
        drawPointMarker(m, x0);
        return;
    }
    const std::uint32_t colour = m.rgbColor();
    if (m.kind() == MarkerKindTake) {
        drawLabelledRange(m, colour, x0, x1);
        return;
    }
    recordHit(RangeEdges, m.selected, static_cast<int>(x0), static_cast<int>(x1));
    if (labelHeight == 0 || !painter)
        return;
    using MarkerStripPainterDetail::qColour;
    painter->save();
    painter->setPen(qColour(edgeColour(colour, m.selected)));
    painter->setBrush(qColour(colour));
    // The one-pixel outline falls on the bottom coordinate itself, so labelHeight - 1 keeps it on
    // the band's last row.
    const QRectF box(QPointF(x0, BandTop), QPointF(x1, labelHeight - 1));
    painter->drawRect(box);
    painter->setPen(tableQColor(MarkerStripPainterDetail::FileMarkerText));
    painter->setBackgroundMode(Qt::TransparentMode);
    painter->drawText(box, Qt::AlignCenter, QString::fromStdWString(m.title));
    painter->restore();
}

void MarkerStripPainter::drawLabelledRange(const FileMarker& m, std::uint32_t colour, double x0, double x1)
{
    if (hitLists)
        (*hitLists)[static_cast<size_t>(m.selected ? SelectedAndAverage : LabelledStarts)].push_back(static_cast<int>(x0));
    const int h = labelHeight;
    if (h == 0 || !painter)
        return;
    using MarkerStripPainterDetail::qColour;
    const QColor edge = qColour(edgeColour(colour, m.selected));
    const QColor fill = qColour(colour);
    const double s = ScreenScale::pixelScale();
    painter->save();
    painter->setPen(edge);
    painter->drawLine(QPointF(x0, h - 3), QPointF(x1, h - 3));

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Scaling enlarges radius and pen, while dividing the centre by s keeps its place: at s = 2,
    // x0 = 40 gives 20.25, painted at 40.5 with radius 5. The inner restore must precede the lines
    // below, which use unscaled coordinates.
    painter->scale(s, s);
    QPen circlePen(edge);
    circlePen.setWidthF(1.0);
    painter->setPen(circlePen);
    painter->setBrush(fill);
    painter->drawEllipse(QPointF((x0 + 0.5) / s, (h - 1.5) / s), 2.5, 2.5);
    painter->restore();

    QPen linePen(fill, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter->setPen(linePen);
    painter->drawLine(QPointF(x0, h - 2), QPointF(x1, h - 2));

    const std::wstring& label = m.number.empty() ? m.title : m.number;
    painter->setPen(tableQColor(MarkerStripPainterDetail::FileMarkerText));
    // The opaque background in the fill colour, widened by the padding spaces, forms the label's
    // plate.
    painter->setBackgroundMode(Qt::OpaqueMode);
    painter->setBackground(fill);
    painter->drawText(QRectF(QPointF(x0, BandTop), QPointF(x1, h)), Qt::AlignCenter,
                      QStringLiteral(" %1 ").arg(QString::fromStdWString(label)));
    painter->setBackgroundMode(Qt::TransparentMode);

    painter->setPen(edge);
    // Drawn after the text so that the label's plate cannot hide the bar's lower edge.
    painter->drawLine(QPointF(x0, h - 1), QPointF(x1, h - 1));
    painter->restore();
}

void MarkerStripPainter::drawPointMarker(const FileMarker& m, double x)
{
    const int h = labelHeight;
    if (h != 0 && painter) {
        using MarkerStripPainterDetail::qColour;
        const std::uint32_t colour = m.rgbColor();
        const double s = ScreenScale::pixelScale();
        const double e = std::trunc(s);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->scale(s, s);
        QPen pen(qColour(edgeColour(colour, m.selected)));
        pen.setWidthF(1.0);
        painter->setPen(pen);
        painter->setBrush(qColour(colour));
        // At s = 1.5 and h = 20, e is 1 and the tip is trunc(21 / 1.5) = 14, painted at y = 21;
        // the top at 14 - 12 = 2 is painted at 3.
        const QPointF tip(x / s, std::trunc((h + e) / s));
        const QPolygonF triangle({tip, QPointF(tip.x() - 6, tip.y() - 12), QPointF(tip.x() + 6, tip.y() - 12)});
        painter->drawPolygon(triangle, Qt::OddEvenFill);
        painter->restore();
    }
    if (hitLists)
        (*hitLists)[static_cast<size_t>(m.selected ? SelectedAndAverage : Points)].push_back(static_cast<int>(x));
}

void MarkerStripPainter::drawAverageRange(double x0, double x1)
{
    // Unlike a narrow marker, a narrow average range gets no substitute shape and no hit position.
    if (x1 - x0 <= 2.0)
        return;
    if (hitLists) {
        auto& list = (*hitLists)[SelectedAndAverage];
        list.push_back(static_cast<int>(x0));
        list.push_back(static_cast<int>(x1));
    }
    if (labelHeight == 0 || !painter)
        return;
    painter->save();
    QPen pen(tableQColor(MarkerStripPainterDetail::AverageSpectrumLine));
    pen.setWidth(3);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // The bottom side is placed below the band, beyond its last row at labelHeight - 1.
    painter->drawRect(QRectF(QPointF(x0, BandTop), QPointF(x1, labelHeight + 3)));
    painter->restore();
}
