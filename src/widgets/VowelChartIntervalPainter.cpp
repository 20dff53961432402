#include "widgets/VowelChartIntervalPainter.h"

#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "options/IntervalLineSet.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace VowelChartIntervalTable {

// Colour index of each interval line, in the order of the interval table of IntervalLineSet.
constexpr std::array<int, IntervalLineSet::LineCount> ColourIndex = {
    0, 0, 1, 0, 7, 1, 5, 0, 4, 7, 2, 1, // 1 .. 12
    1, 2, 2, 2, 7, 7,                   // 3/2, 4/3, 8/3, 16/3, 5/4, 5/2
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};

constexpr std::array<std::array<int, 3>, 24> Colours = {{
    {175, 87, 94},  {53, 149, 98},  {130, 157, 184}, {189, 132, 50}, {148, 153, 52},  {109, 163, 150},
    {141, 154, 100}, {141, 117, 157}, {84, 86, 107},  {199, 129, 87}, {130, 176, 85},  {174, 106, 136},
    {222, 141, 135}, {111, 105, 63}, {211, 108, 92},  {147, 125, 40}, {160, 91, 71},   {82, 116, 135},
    {100, 168, 184}, {162, 159, 171}, {68, 145, 121}, {105, 167, 118}, {208, 120, 75}, {82, 90, 80},
}};

constexpr int InvalidBackgroundEntry = 77;

} // namespace VowelChartIntervalTable

QColor VowelChartIntervalPainter::intervalColor(int index)
{
    if (index < 0 || index >= int(VowelChartIntervalTable::Colours.size()))
        return QColor(0, 0, 0);
    const auto& c = VowelChartIntervalTable::Colours[size_t(index)];
    return QColor(c[0], c[1], c[2]);
}

VowelChartIntervalPainter::VowelChartIntervalPainter(QPainter* p, int w, int h, bool isEnglish, int margin,
                                                     int plotH, std::pair<double, double> xr,
                                                     std::pair<double, double> yr, bool logarithmic)
    : painter(p), width(w), height(h), english(isEnglish), leftMargin(margin), plotHeight(plotH), xRange(xr), yRange(yr)
{
    const int mode = logarithmic ? 1 : 0;
    xConverter.setScaleMode(mode, false);
    yConverter.setScaleMode(mode, false);
    xConverter.setViewExtent(width - leftMargin);
    xConverter.setRange(xRange.first, xRange.second, false);
    yConverter.setViewExtent(plotHeight);
    yConverter.setRange(yRange.first, yRange.second, false);
}

VowelChartIntervalPainter::~VowelChartIntervalPainter() = default;

double VowelChartIntervalPainter::imageX(double value) const
{
    return leftMargin + xConverter.toPixel(value);
}

double VowelChartIntervalPainter::imageY(double value) const
{
    return yConverter.pixelExtent() - yConverter.toPixel(value);
}

void VowelChartIntervalPainter::shadeBelowUnison()
{
    QPointF start;
    if (yRange.first > xRange.first)
        start = QPointF(imageX(yRange.first), imageY(yRange.first));
    else
        start = QPointF(leftMargin, imageY(xRange.first));
    QPainterPath path(start);
    path.lineTo(width, imageY(xRange.second));
    path.lineTo(width, start.y());
    path.closeSubpath();
    painter->fillPath(path, tableQColor(VowelChartIntervalTable::InvalidBackgroundEntry));
}

void VowelChartIntervalPainter::drawIntervals(bool hidden)
{
    angle = -1.0;
    angleDegrees = -1.0;
    placedBoxes.clear();
    movedLabels.clear();
    labelList.clear();
    if (!hidden) {
        // One table of ratios and names for the lines, the hit test and the snapping.
        IntervalLineSet lines(0.0);
        lines.setUp(width, plotHeight, leftMargin, plotHeight, xRange, yRange, xConverter.scaleMode() != 0, english);
        const auto& names = lines.names();
        for (size_t i = 0; i < names.size(); ++i)
            addIntervalLine(IntervalLineSet::exactRatio(int(i)), VowelChartIntervalTable::ColourIndex[i], QString::fromStdWString(names[i]));
    }
    const QFontMetricsF metrics(painter->font());
    for (const Label& label : labelList) {
        painter->setPen(label.colour);
        painter->save();
        painter->translate(label.x, label.y);
        painter->rotate(-label.angleDegrees);
        painter->drawText(QPointF(0, metrics.ascent()), label.text);
        painter->restore();
    }
}

void VowelChartIntervalPainter::addIntervalLine(double ratio, int colour, const QString& text)
{
    const double xmin = xRange.first;
    const double xmax = xRange.second;
    const double ymin = yRange.first;
    const bool fromLeft = ratio * xmin >= ymin;
    int startX = 0;
    int startY = 0;
    if (fromLeft) {
        startX = leftMargin;
        startY = int(imageY(ratio * xmin));
    } else {
        startX = int(imageX(ratio != 0.0 ? ymin / ratio : 0.0));
        startY = int(imageY(ymin));
    }
    const int endX = width;
    const int endY = int(imageY(ratio * xmax));
    painter->setPen(QPen(intervalColor(colour), 1.6, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawLine(startX, startY, endX, endY);

    const double run = double(width - startX);
    angle = run != 0.0 ? std::atan(double(startY - endY) / run) : std::numbers::pi / 2;
    angleDegrees = angle * 180.0 / std::numbers::pi;
    forward = QTransform().translate(width / 2.0, height / 2.0).rotate(angleDegrees);
    back = forward.inverted();

    const double h = QFontMetricsF(painter->font()).boundingRect(text).height();
    QPointF anchor(startX - h * std::sin(angle), startY - h * std::cos(angle));
    if (fromLeft || anchor.x() < leftMargin)
        anchor = QPointF(startX, startY - h * std::cos(angle) - std::fabs(h * std::sin(angle)) * std::tan(angle));
    anchor = placeLabel(anchor, text);
    labelList.push_back({float(anchor.x()), float(anchor.y()), float(angleDegrees), text, intervalColor(colour)});
}

QPointF VowelChartIntervalPainter::placeLabel(const QPointF& anchor, const QString& text)
{
    const QSizeF size = QFontMetricsF(painter->font()).boundingRect(text).size();
    const QPointF a = forward.map(anchor);
    QRectF box(a, size);
    auto overlaps = [](const QRectF& r, const QRectF& other) {
        const QRectF cut = r.intersected(other);
        return cut.width() > 0.0 && cut.height() > 0.0;
    };
    // An earlier box as seen along the current line.
    auto inLineFrame = [this](const QPolygonF& quad) { return forward.map(quad).boundingRect(); };
    auto pushPast = [&](double right) {
        const double w = box.width();
        box.setLeft(right + 10.0);
        box.setRight(w + box.left() + 10.0);
    };

    bool moved = false;
    double furthest = 0.0;
    for (const QPolygonF& quad : placedBoxes) {
        const QRectF other = inLineFrame(quad);
        if (overlaps(box, other)) {
            furthest = moved ? std::max(furthest, other.right()) : other.right();
            moved = true;
        }
    }
    if (moved)
        pushPast(furthest);
    if (moved && !movedLabels.empty()) {
        bool again = false;
        double right = 0.0;
        for (int index : movedLabels) {
            const QRectF other = inLineFrame(placedBoxes[size_t(index)]);
            if (overlaps(box, other)) {
                right = again ? std::max(right, other.right()) : other.right();
                again = true;
            }
        }
        if (again)
            pushPast(right);
    }
    QPointF result = anchor;
    if (moved) {
        movedLabels.push_back(int(placedBoxes.size()));
        result = back.map(box.topLeft());
    }
    placedBoxes.push_back(back.map(QPolygonF(box)));
    return result;
}
