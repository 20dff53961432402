#pragma once
// Drawing contexts that record what is drawn into them, for the overlay tests.

#include "options/DrawContexts.h"

#include <cmath>
#include <string>
#include <vector>

class RecordingDeviceContext : public DeviceContext
{
public:
    struct Segment
    {
        double relativeStart;
        double relativeLength;
        double frequency;
        uint32_t colour;
    };
    struct Label
    {
        PixelRect box;
        std::wstring text;
        uint32_t fill;
        bool outline;
        bool secondFont;
    };
    struct Handle
    {
        int which;  // 0 top, 1 bottom, 2 body
        int outlineWidth;
        uint32_t fill;
        PixelRect rect;
    };

    // Every character of a label is this wide; labels are this high.
    int charWidth = 7;
    int labelHeight = 14;
    int halfHandle = 8;

    void drawTimeLine(double r, uint32_t colour) override { timeLines.push_back({r, colour}); }
    int drawSliderSegment(double relativeStart, double relativeLength, double frequency, uint32_t colour) override
    {
        segments.push_back({relativeStart, relativeLength, frequency, colour});
        return frequencyToPixel(frequency);
    }
    void beginLines() override { ++lineBatches; }
    PixelRect bodyHandleRect(double r, double frequency, int offset, int outlineWidth, uint32_t fill,
                             uint32_t) override
    {
        const PixelRect rect = square(r, frequency, offset);
        handles.push_back({2, outlineWidth, fill, rect});
        return rect;
    }
    PixelRect handleRect(double r, double frequency, int offset, int outlineWidth, uint32_t fill, uint32_t,
                         int which) override
    {
        const PixelRect rect = square(r, frequency, offset);
        handles.push_back({which, outlineWidth, fill, rect});
        return rect;
    }
    PixelSize textSize(const std::wstring& text, int) override { return {int(text.size()) * charWidth, labelHeight}; }
    PixelSize labelTextSize(const std::wstring& text, int) override
    {
        return {int(text.size()) * charWidth, labelHeight};
    }
    void beginLabels(bool) override { ++labelPasses; }
    PixelPoint drawLabel(const PixelRect& box, const std::wstring& text, uint32_t fill, bool outline, bool,
                         bool secondFont) override
    {
        labels.push_back({box, text, fill, outline, secondFont});
        return {0, int(labels.size())};
    }

    void clearRecords()
    {
        timeLines.clear();
        segments.clear();
        labels.clear();
        handles.clear();
    }

    std::vector<std::pair<double, uint32_t>> timeLines;
    std::vector<Segment> segments;
    std::vector<Label> labels;
    std::vector<Handle> handles;
    int lineBatches = 0;
    int labelPasses = 0;

private:
    // A square round the point, moved along the frequency axis (upward or to the right).
    PixelRect square(double r, double frequency, int offset) const
    {
        PixelPoint p = toPixel(r, frequency);
        if (frequencyVertical)
            p.y -= offset;
        else
            p.x += offset;
        return {p.x - halfHandle, p.y - halfHandle, p.x + halfHandle, p.y + halfHandle};
    }
};

class RecordingFilterContext : public FilterDrawContext
{
public:
    struct Call
    {
        std::string what;
        double a = 0, b = 0, c = 0, d = 0;
    };

    void drawRectangle(double x1, double y1, double x2, double y2) override { calls.push_back({"rect", x1, y1, x2, y2}); }
    void drawVerticalLine(double x, double y1, double y2) override { calls.push_back({"vline", x, y1, y2}); }
    void drawHorizontalLine(double y, double x1, double x2) override { calls.push_back({"hline", y, x1, x2}); }
    void setColour(int r, int g, int b, int a) override { calls.push_back({"colour", double(r), double(g), double(b), double(a)}); }
    void setColourPacked(uint32_t rgba) override { calls.push_back({"packed", double(rgba)}); }
    void setLineWidth(double width) override { calls.push_back({"width", width}); }
    void setFillColour(int r, int g, int b, int a) override { calls.push_back({"fill", double(r), double(g), double(b), double(a)}); }

    std::vector<Call> calls;
};

class RecordingBarPainter : public RulerBarPainter
{
public:
    struct Bar
    {
        double x1, y1, x2, y2;
    };
    void setColours(uint32_t first, uint32_t second) override { colours = {first, second}; }
    void addRectangle(double x1, double y1, double x2, double y2) override { bars.push_back({x1, y1, x2, y2}); }

    std::pair<uint32_t, uint32_t> colours{0, 0};
    std::vector<Bar> bars;
};
