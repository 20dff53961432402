#pragma once
// The drawing interfaces through which the slider and filter overlays draw into a pane. The
// options library only describes them; the OpenGL panes implement them. The base class of
// DeviceContext holds the pane geometry and maps slider coordinates to pixels; its drawing
// operations do nothing. GUI thread only.

#include "options/LinLogConverter.h"

#include <cstdint>
#include <string>

struct PixelRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const PixelRect&) const = default;
};

struct PixelPoint
{
    int x = 0;
    int y = 0;
    bool operator==(const PixelPoint&) const = default;
};

struct PixelSize
{
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

struct SliderPoint
{
    double relativeTime = 0.0;
    double frequency = 0.0;
};

// What the time-ruler bars are painted with: two colour settings and rectangles.
class RulerBarPainter
{
public:
    virtual ~RulerBarPainter() = default;
    // Colours are packed red-low with alpha in the top byte.
    virtual void setColours(uint32_t first, uint32_t second) = 0;
    virtual void addRectangle(double x1, double y1, double x2, double y2) = 0;
};

class DeviceContext
{
public:
    virtual ~DeviceContext();

    // A line across the view at relative time r.
    virtual void drawTimeLine(double r, uint32_t colour);
    // Adds a segment to the line batch; answers the frequency-axis pixel of frequency.
    virtual int drawSliderSegment(double relativeStart, double relativeLength, double frequency, uint32_t colour);
    // The frequency-axis pixel of a frequency (the coordinate across the time axis).
    virtual int frequencyToPixel(double frequency);
    virtual void beginLines();
    // The body handle's pixel rectangle (base: a 2-pixel square at the point, offset ignored).
    virtual PixelRect bodyHandleRect(double r, double frequency, int offset, int outlineWidth, uint32_t fill,
                                     uint32_t frame);
    // The top (which 0) or bottom (which 1) handle's rectangle (base: empty).
    virtual PixelRect handleRect(double r, double frequency, int offset, int outlineWidth, uint32_t fill,
                                 uint32_t frame, int which);
    virtual PixelSize textSize(const std::wstring& text, int font);
    // Horizontal advance and font height (base: 40 and 10).
    virtual PixelSize labelTextSize(const std::wstring& text, int font);
    // Restarts the label image of this pass. The caller's option is handed through unchanged; no
    // context here reads it.
    virtual void beginLabels(bool labelOption);
    // Where the label went in the label image (base: 0).
    virtual PixelPoint drawLabel(const PixelRect& box, const std::wstring& text, uint32_t fill, bool outline,
                                 bool filled, bool secondFont);
    virtual void endLabels();

    // Slider coordinates <-> pixels.
    PixelPoint toPixel(double r, double frequency) const;
    int timeToPixel(double r) const;
    SliderPoint fromPixel(int x, int y) const;
    // Length of the time axis and the two coordinates of a point along and across it.
    int timeAxisLength() const { return frequencyVertical ? width : height; }
    int alongTime(const PixelPoint& p) const { return frequencyVertical ? p.x : p.y; }
    int acrossTime(const PixelPoint& p) const { return frequencyVertical ? p.y : p.x; }

    LinLogConverter frequencyScale;
    int width = 1;
    int height = 1;
    bool frequencyVertical = true;
    bool timeReversed = false;
    int drawingSlot = 0;
    float halfThickness = 0.5f;
    RulerBarPainter* painter = nullptr;  // not owned; may be null
};

// Where the frequency bands of a pane are drawn.
class FilterDrawContext
{
public:
    virtual ~FilterDrawContext();
    virtual void drawRectangle(double x1, double y1, double x2, double y2) = 0;
    virtual void drawVerticalLine(double x, double y1, double y2) = 0;
    virtual void drawHorizontalLine(double y, double x1, double x2) = 0;
    virtual void setColour(int r, int g, int b, int a) = 0;
    // Red in the lowest byte, alpha in the highest.
    virtual void setColourPacked(uint32_t rgba) = 0;
    virtual void setLineWidth(double width) = 0;
    virtual void setFillColour(int r, int g, int b, int a) = 0;
};
