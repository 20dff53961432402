#pragma once
// The drawing context of the analysis panes: overlay text and label boxes through a QPainter,
// overlay segments into the pane's line batch. Coordinate mapping comes from the base class.
// GUI thread only, inside one paint pass at a time.

#include "options/DrawContexts.h"

#include <QFont>
#include <QPen>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>

class QPainter;
class LineSink;

// Sets the packed colour (red in the low byte, drawn opaque), integer width, square caps and
// bevel joins; style 0 is solid and 0x80000000 dotted, any other style leaves the pen unchanged.
void makeQtPen(QPen& pen, uint32_t colour, int width, uint32_t style);
// Red in the low byte; the top byte is ignored.
QColor colourFromPacked(uint32_t colour);

class DeviceContextQt : public DeviceContext
{
public:
    explicit DeviceContextQt(const LinLogConverter& converter);
    ~DeviceContextQt() override;

    // Font-table entry 0 at the user-interface scale; the second font is its bold form.
    void applyLabelFonts();

    void drawTimeLine(double r, uint32_t colour) override;
    int drawSliderSegment(double relativeStart, double relativeLength, double frequency, uint32_t colour) override;
    void beginLines() override;
    PixelRect bodyHandleRect(double r, double frequency, int offset, int outlineWidth, uint32_t fill,
                             uint32_t frame) override;
    PixelRect handleRect(double r, double frequency, int offset, int outlineWidth, uint32_t fill, uint32_t frame,
                         int which) override;
    PixelSize textSize(const std::wstring& text, int font) override;
    PixelSize labelTextSize(const std::wstring& text, int font) override;
    void beginLabels(bool labelOption) override;
    PixelPoint drawLabel(const PixelRect& box, const std::wstring& text, uint32_t fill, bool outline, bool filled,
                         bool secondFont) override;
    void endLabels() override;

    const QFont& font(int index) const { return index == 1 ? boldLabelFont : labelFont; }

    QPainter* qpainter = nullptr;  // not owned; set for each paint pass
    QFont labelFont;
    QFont boldLabelFont;
    LineSink* lineSink = nullptr;  // not owned; segments go here while set
    QPen framePen;
    int labelCursorX = 0;
    int labelCursorY = 0;
    int labelRowHeight = 0;
    QRect labelBounds;

private:
    // Radius of the handle squares at the user-interface scale.
    static int handleRadius();
    PixelPoint shiftedPoint(double r, double frequency, int offset) const;
};
