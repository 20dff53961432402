#include "options/IntervalLineSet.h"

#include <cmath>

namespace IntervalLineTable {

struct Interval
{
    double ratio;
    const wchar_t* german;
    const wchar_t* english;  // empty: the German text in every language
};

const Interval Intervals[IntervalLineSet::LineCount] = {
    {1.0, L"Prime 1:1", L"unison 1:1"},
    {2.0, L"Oktave 2:1", L"octave 2:1"},
    {3.0, L"1 Okt. + Quinte 3:1", L"1 oct. + fifth 3:1"},
    {4.0, L"2 Oktaven 4:1", L"2 octaves 4:1"},
    {5.0, L"2 Okt. + gr. Terz 5:1", L"2 oct. + major third 5:1"},
    {6.0, L"2 Okt. + Quinte 6:1", L"2 oct. + fifth 6:1"},
    {7.0, L"2 Okt. + kl. Septime 7:1", L"2 oct. + minor seventh 7:1"},
    {8.0, L"3 Oktaven 8:1", L"3 octaves 8:1"},
    {9.0, L"3 Okt. + gr. Sekunde 9:1", L"3 oct. + major second 9:1"},
    {10.0, L"3 Okt. + gr. Terz 10:1", L"3 oct. + major third 10:1"},
    {11.0, L"3 Okt. + Quarte 11:1", L"3 oct. + fourth 11:1"},
    {12.0, L"3 Okt. + Quinte 12:1", L"3 oct. + fifth 12:1"},
    {3.0 / 2.0, L"Quinte 3:2", L"fifth 3:2"},
    {4.0 / 3.0, L"Quarte 4:3", L"fourth 4:3"},
    {8.0 / 3.0, L"1 Okt. + Quarte", L"1 oct. + fourth"},
    {16.0 / 3.0, L"2 Okt. + Quarte", L"2 oct. + fourth"},
    {5.0 / 4.0, L"gr. Terz 5:4", L"major third 5:4"},
    // The tenth: its ratio is 5:2.
    {5.0 / 2.0, L"1 Okt. + gr. Terz 5:2", L"1 oct. + major third 5:2"},
    {7.0 / 2.0, L"7:2", L""},
    {9.0 / 2.0, L"9:2", L""},
    {7.0 / 3.0, L"7:3", L""},
    {10.0 / 3.0, L"10:3", L""},
    {7.0 / 4.0, L"7:4", L""},
    {9.0 / 4.0, L"9:4", L""},
    {7.0 / 5.0, L"7:5", L""},
    {9.0 / 5.0, L"9:5", L""},
    {7.0 / 6.0, L"7:6", L""},
    {8.0 / 7.0, L"8:7", L""},
    {9.0 / 7.0, L"9:7", L""},
    {10.0 / 7.0, L"Tritonus 10:7", L"Tritone 10:7"},
    {9.0 / 8.0, L"9:8", L""},
};

} // namespace IntervalLineTable

IntervalLineSet::IntervalLineSet(double tolerance) : hitTolerance(tolerance) {}

double IntervalLineSet::exactRatio(int index)
{
    return index >= 0 && index < LineCount ? IntervalLineTable::Intervals[index].ratio : 0.0;
}

void IntervalLineSet::setUp(int width, int height, int offset, int verticalExtent,
                            std::pair<double, double> horizontal, std::pair<double, double> vertical, bool logarithmic,
                            bool isEnglish)
{
    plotWidth = width;
    plotHeight = height;
    leftOffset = offset;
    horizontalRange = horizontal;
    verticalRange = vertical;
    const int mode = logarithmic ? 1 : 0;
    horizontalScale.setScaleMode(mode, false);
    verticalScale.setScaleMode(mode, false);
    horizontalScale.setViewExtent(width - offset);
    horizontalScale.setRange(horizontal.first, horizontal.second, false);
    verticalScale.setViewExtent(verticalExtent);
    verticalScale.setRange(vertical.first, vertical.second, false);
    english = isEnglish;
    rebuild();
}

void IntervalLineSet::rebuild()
{
    ratios_.clear();
    hitLines_.clear();
    projectionLines_.clear();
    names_.clear();
    for (const auto& interval : IntervalLineTable::Intervals)
        addLine(interval.ratio, interval.german, interval.english);
}

void IntervalLineSet::addLine(double r, const wchar_t* germanName, const wchar_t* englishName)
{
    const std::wstring german = germanName;
    const std::wstring englishText = *englishName ? englishName : germanName;
    names_.push_back(!english && !german.empty() ? german : englishText);
    ratios_.push_back(float(r));

    double x = horizontalRange.first;
    double y = r * x;
    double x1 = leftOffset;
    if (y < verticalRange.first) {
        x = r != 0.0 ? verticalRange.first / r : 0.0;
        y = verticalRange.first;
        x1 = leftOffset + horizontalScale.toPixelExact(x);
    }
    const double y1 = verticalScale.toPixelFlipped(y);
    const double x2 = plotWidth;
    const double y2 = verticalScale.toPixelFlipped(r * horizontalRange.second);

    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double length = std::sqrt(dx * dx + dy * dy);
    hitLines_.push_back({dy, dx, x2 * y1 - y2 * x1, length > 0.0 ? 1.0 / length : 0.0});

    const double H = plotHeight;
    const double slope = dx != 0.0 ? ((H - y2) - (H - y1)) / dx : 0.0;
    projectionLines_.push_back({slope, (H - y1) - slope * x1});
}

int IntervalLineSet::nearestLine(double x, double y) const
{
    double best = 1000000.0;
    int result = -1;
    for (size_t i = 0; i < hitLines_.size(); ++i) {
        const HitLine& line = hitLines_[i];
        const double distance = std::fabs(line.a * x - line.b * y + line.c) * line.inverseLength;
        if (distance < best && distance <= hitTolerance) {
            best = distance;
            result = int(i);
        }
    }
    return result;
}

bool IntervalLineSet::projectOntoLine(int index, int& x, int& y) const
{
    if (index < 0 || size_t(index) >= projectionLines_.size())
        return false;
    const double m = projectionLines_[size_t(index)].slope;
    const double q = projectionLines_[size_t(index)].intercept;
    const double H = plotHeight;
    const double Y = H - y;
    const double px = ((Y - q) * m + x) / (m * m + 1.0);
    const double py = H - (m * m * Y + m * x + q) / (m * m + 1.0);
    x = int(std::round(px));
    y = int(std::round(py));
    return true;
}
