#pragma once
// Lines of constant ratio between the second and first formant over the vowel chart, named after
// the musical interval of the ratio, with a hit test and the projection of a point onto a line.
// GUI thread only.

#include "options/LinLogConverter.h"

#include <string>
#include <utility>
#include <vector>

class IntervalLineSet
{
public:
    // a*x - b*y + c = 0 in chart pixels, with 1 / sqrt(a^2 + b^2).
    struct HitLine
    {
        double a = 0.0;
        double b = 0.0;
        double c = 0.0;
        double inverseLength = 0.0;
    };
    // Y = slope * x + intercept, Y counted upward from the bottom of the chart.
    struct ProjectionLine
    {
        double slope = 0.0;
        double intercept = 0.0;
    };

    static constexpr int LineCount = 31;

    explicit IntervalLineSet(double hitTolerance);

    // The exact ratio of line index (as a double quotient), 0 outside the table.
    static double exactRatio(int index);

    void setUp(int plotWidth, int plotHeight, int leftOffset, int verticalExtent, std::pair<double, double> horizontal,
               std::pair<double, double> vertical, bool logarithmic, bool english);
    void rebuild();
    // Index of the nearest line within the tolerance (the first of equal ones), -1 for none.
    int nearestLine(double x, double y) const;
    // Moves the point onto line index; false (point unchanged) for an index out of range.
    bool projectOntoLine(int index, int& x, int& y) const;

    const std::vector<std::wstring>& names() const { return names_; }
    const std::vector<float>& ratios() const { return ratios_; }
    const std::vector<HitLine>& hitLines() const { return hitLines_; }
    const std::vector<ProjectionLine>& projectionLines() const { return projectionLines_; }

private:
    void addLine(double ratio, const wchar_t* germanName, const wchar_t* englishName);

    LinLogConverter horizontalScale;
    LinLogConverter verticalScale;
    std::pair<double, double> horizontalRange{0.0, 0.0};
    std::pair<double, double> verticalRange{0.0, 0.0};
    int leftOffset = 0;
    int plotWidth = 0;
    int plotHeight = 0;
    double hitTolerance;
    bool english = false;
    std::vector<float> ratios_;
    std::vector<HitLine> hitLines_;
    std::vector<ProjectionLine> projectionLines_;
    std::vector<std::wstring> names_;
};
