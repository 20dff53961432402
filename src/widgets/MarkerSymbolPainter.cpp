/*
 * Draws a marker's symbol, a rectangle, ellipse or triangle chosen by kind, filled with the
 * marker's colour and outlined in a shade derived from it.
 */
#include "widgets/MarkerSymbolPainter.h"

#include "engine/store/database/FileMarker.h"
#include "foundation/ScreenScale.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <algorithm>

void paintMarkerSymbol(std::uint32_t rgb, int kind, bool selected, QPainter& painter, double x, double y)
{
    // Red is in the lowest byte: 0x0000FF is pure red.
    const QColor fill(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                      static_cast<int>((rgb >> 16) & 0xFF));
    float h = 0, s = 0, l = 0, a = 1;
    fill.toHsl().getHslF(&h, &s, &l, &a);
    // A lightness of 0.3 becomes 0.75 when selected and 0.24 otherwise; the cap keeps bright
    // colours below white.
    const float outlineL = selected ? std::min(0.98f, l * 2.5f) : l * 0.8f;
    // Qt reports a hue of -1 for greys, which fromHslF does not accept.
    const QColor outline = QColor::fromHslF(std::max(h, 0.0f), s, outlineL, a);

    painter.save();
    QPen pen(outline);
    pen.setWidthF(selected ? 1.5 : 1.0);
    painter.setPen(pen);
    painter.setBrush(fill);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double sx = ScreenScale::instance().factorX();
    const double sy = ScreenScale::instance().factorY();
    painter.scale(sx, sy);
    // Dividing by the factors cancels the painter's scaling for the position, so only the symbol's
    // size grows.
    const double X = (x + 0.5 + 0.07179677) / sx;
    const double Y = (y + 0.5 - 2) / sy;
    switch (kind) {
    case MarkerKindRange:
        painter.drawRect(QRectF(QPointF(X, Y + 6), QPointF(X + 14, Y + 14)));
        break;
    case MarkerKindTake:
        painter.drawEllipse(QPointF(X + 6.92820323, Y + 10), 6.0, 6.0);
        break;
    case MarkerKindPoint: {
        QPolygonF triangle;
        triangle << QPointF(X, Y + 4) << QPointF(X + 13.85640646, Y + 4) << QPointF(X + 6.92820323, Y + 16);
        painter.drawPolygon(triangle);
        break;
    }
    default:
        break;
    }
    painter.restore();
}
