#include "render/DrawingContext.h"

#include "foundation/ScreenScale.h"
#include "options-gui/FontTable.h"
#include "render/LineSink.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPaintDevice>
#include <QTextOption>

#include <algorithm>
#include <cmath>

void makeQtPen(QPen& pen, uint32_t colour, int width, uint32_t style)
{
    Qt::PenStyle penStyle;
    if (style == 0)
        penStyle = Qt::SolidLine;
    else if (style == 0x80000000u)
        penStyle = Qt::DotLine;
    else
        return;
    pen.setColor(colourFromPacked(colour));
    pen.setWidth(width);
    pen.setStyle(penStyle);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::BevelJoin);
}

QColor colourFromPacked(uint32_t colour)
{
    return QColor(int(colour & 0xff), int((colour >> 8) & 0xff), int((colour >> 16) & 0xff), 255);
}

DeviceContextQt::DeviceContextQt(const LinLogConverter& converter)
{
    frequencyScale = converter;
    width = 0;
    height = 0;
    framePen = QPen(QBrush(QColor(0, 0, 0, 255)), 1.0, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin);
}

DeviceContextQt::~DeviceContextQt() = default;

void DeviceContextQt::applyLabelFonts()
{
    const FontTable::FontEntry entry = fontTableInstance().displayEntry(FontTable::SliderLabels);
    entry.fillFont(labelFont, ScreenScale::instance().factorX(), false);
    boldLabelFont = labelFont;
    boldLabelFont.setBold(true);
}

void DeviceContextQt::drawTimeLine(double r, uint32_t colour)
{
    if (!qpainter)
        return;
    QPen pen = qpainter->pen();
    pen.setColor(colourFromPacked(colour));
    qpainter->setPen(pen);
    const int p = timeToPixel(r);
    if (frequencyVertical)
        qpainter->drawLine(p, 0, p, height);
    else
        qpainter->drawLine(0, p, width, p);
}

int DeviceContextQt::drawSliderSegment(double relativeStart, double relativeLength, double frequency,
                                       uint32_t colour)
{
    const PixelPoint p1 = toPixel(relativeStart, frequency);
    const PixelPoint p2 = toPixel(relativeStart + relativeLength, frequency);
    if (lineSink) {
        const float h = halfThickness;
        if (frequencyVertical)
            lineSink->addRect(p1.x, int(float(p1.y) - h), p2.x, int(float(p2.y) + h), colour);
        else
            lineSink->addRect(int(float(p1.x) - h), p1.y, int(float(p2.x) + h), p2.y, colour);
    }
    return frequencyVertical ? p1.y : p1.x;
}

void DeviceContextQt::beginLines()
{
    if (lineSink)
        lineSink->clear();
}

int DeviceContextQt::handleRadius()
{
    return int(std::lround(8.0 * ScreenScale::instance().factorX()));
}

PixelPoint DeviceContextQt::shiftedPoint(double r, double frequency, int offset) const
{
    PixelPoint p = toPixel(r, frequency);
    if (frequencyVertical)
        p.y -= offset;
    else
        p.x += offset;
    return p;
}

PixelRect DeviceContextQt::bodyHandleRect(double r, double frequency, int offset, int, uint32_t, uint32_t)
{
    const PixelPoint p = shiftedPoint(r, frequency, offset);
    const int radius = std::abs(handleRadius());
    return {p.x - radius, p.y - radius, p.x + radius, p.y + radius};
}

PixelRect DeviceContextQt::handleRect(double r, double frequency, int offset, int, uint32_t, uint32_t, int)
{
    const PixelPoint p = shiftedPoint(r, frequency, offset);
    const int radius = handleRadius();
    return {p.x - radius, p.y - radius, p.x + radius, p.y + radius};
}

PixelSize DeviceContextQt::textSize(const std::wstring& text, int fontIndex)
{
    const QRect r = QFontMetrics(font(fontIndex)).boundingRect(QString::fromStdWString(text));
    return {r.width(), r.height()};
}

PixelSize DeviceContextQt::labelTextSize(const std::wstring& text, int fontIndex)
{
    const QFontMetrics metrics(font(fontIndex));
    return {metrics.horizontalAdvance(QString::fromStdWString(text)), metrics.height()};
}

void DeviceContextQt::beginLabels(bool)
{
    labelCursorX = 0;
    labelCursorY = 0;
    labelRowHeight = 0;
    labelBounds = QRect();
}

PixelPoint DeviceContextQt::drawLabel(const PixelRect& rect, const std::wstring& text, uint32_t fill, bool outline,
                                      bool filled, bool secondFont)
{
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    // Boxes flow in rows from the top-left like words in a paragraph.
    labelRowHeight = std::max(labelRowHeight, h);
    if (labelCursorX + w > width) {
        labelCursorX = 0;
        labelCursorY += labelRowHeight;
        labelRowHeight = 0;
    }
    const PixelPoint out{labelCursorX, labelCursorY};
    const QRect box(labelCursorX, labelCursorY, w, h);
    labelCursorX += w;
    labelBounds = labelBounds.united(box);
    if (!qpainter)
        return out;

    const QColor colour = colourFromPacked(fill);
    if (filled)
        qpainter->fillRect(box, colour);
    qpainter->setBrush(colour);
    qpainter->setBackgroundMode(Qt::TransparentMode);
    if (outline) {
        qpainter->setPen(framePen);
        qpainter->setClipRect(box, Qt::ReplaceClip);
        QRect frame = box;
        if (qpainter->device() && qpainter->device()->devicePixelRatioF() == 1.0)
            frame.adjust(0, 0, -1, -1);
        qpainter->drawRect(frame);
        qpainter->setClipping(false);
    }
    if (secondFont)
        qpainter->setFont(boldLabelFont);
    const QString qtext = QString::fromStdWString(text);
    if (frequencyVertical) {
        qpainter->drawText(QRectF(box), qtext, QTextOption());
    } else {
        // The text reads downwards along the box.
        qpainter->setClipRect(box, Qt::ReplaceClip);
        qpainter->save();
        qpainter->translate(box.right() - QFontMetrics(qpainter->font()).ascent() + 2, box.top() + 1);
        qpainter->rotate(90.0);
        qpainter->drawText(0, 0, qtext);
        qpainter->restore();
        qpainter->setClipping(false);
    }
    if (secondFont)
        qpainter->setFont(labelFont);
    return out;
}

void DeviceContextQt::endLabels()
{
    if (qpainter)
        qpainter->setClipping(false);
}
