#pragma once
// A linear map between values and pixels, shared by the time axes of the views, the scales, the
// axis painter and the pitch-slice mapping. A value v lies at pixel
// (v - centre) * pixelsPerValue + centrePixel; a pixel x at value
// (x - centrePixel) * valuesPerPixel + centre.

struct LinearMapping
{
    double valueSpan = 0.0;
    double centre = 0.0;
    double pixelsPerValue = 0.0;
    double valuesPerPixel = 0.0;
    double centrePixel = 0.0;

    // The map of the value range [a, b] onto the pixel range [p, q]; an empty span or pixel range
    // gives a factor of 0 rather than a division by zero.
    static LinearMapping fromRanges(double a, double b, double p, double q)
    {
        LinearMapping m;
        m.valueSpan = b - a;
        m.centre = (a + b) / 2;
        m.pixelsPerValue = m.valueSpan != 0.0 ? (q - p) / m.valueSpan : 0.0;
        m.valuesPerPixel = q != p ? m.valueSpan / (q - p) : 0.0;
        m.centrePixel = (p + q) / 2;
        return m;
    }
    double toPixel(double value) const { return (value - centre) * pixelsPerValue + centrePixel; }
    double toValue(double pixel) const { return (pixel - centrePixel) * valuesPerPixel + centre; }
};
