#pragma once
// Paints the background of the vowel chart: the region where the first formant would exceed the
// second is shaded, and lines of constant F2 : F1 ratio are drawn from the lower or left edge to
// the right edge, each labelled with the musical interval of its ratio along the line. Labels
// that would cover earlier ones are pushed further along their line. One instance paints one
// background image. GUI thread only.

#include "options/LinLogConverter.h"

#include <QColor>
#include <QPolygonF>
#include <QString>
#include <QTransform>

#include <utility>
#include <vector>

class QPainter;

class VowelChartIntervalPainter
{
public:
    struct Label
    {
        float x = 0.0f;
        float y = 0.0f;
        float angleDegrees = 0.0f;
        QString text;
        QColor colour;
    };

    // width, height: the image in device-independent pixels; the plot spans leftMargin..width
    // horizontally and 0..plotHeight vertically (values grow upwards). Ranges in Hz.
    VowelChartIntervalPainter(QPainter* painter, int width, int height, bool english, int leftMargin, int plotHeight,
                              std::pair<double, double> xRange, std::pair<double, double> yRange, bool logarithmic);
    ~VowelChartIntervalPainter();

    // Fills the part of the plot below the unison line (F1 > F2) with "VowelChartInvalidBackground".
    void shadeBelowUnison();
    // The interval lines and their labels; with hidden nothing is drawn.
    void drawIntervals(bool hidden);

    // The opaque colour of an interval colour index 0..23 (black outside).
    static QColor intervalColor(int index);

    // The labels of the last drawIntervals, in drawing order.
    const std::vector<Label>& labels() const { return labelList; }

    double imageX(double value) const;
    double imageY(double value) const;

private:
    void addIntervalLine(double ratio, int colour, const QString& text);
    QPointF placeLabel(const QPointF& anchor, const QString& text);

    QPainter* painter;
    int width;
    int height;
    bool english;
    int leftMargin;
    int plotHeight;
    std::pair<double, double> xRange;
    std::pair<double, double> yRange;
    LinLogConverter xConverter;
    LinLogConverter yConverter;
    double angle = -1.0;
    double angleDegrees = -1.0;
    QTransform forward;
    QTransform back;
    // Placed label boxes as image-space quadrilaterals, so that each new line can compare them in
    // its own direction.
    std::vector<QPolygonF> placedBoxes;
    std::vector<int> movedLabels;
    std::vector<Label> labelList;
};
