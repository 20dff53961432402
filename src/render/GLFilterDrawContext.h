#pragma once
// Frequency-filter bands drawn as coloured triangles into a pane's line batch. One instance per
// drawing pass: construction binds the sink and clears its batch, destruction releases it; the
// owner uploads and draws the batch in between. GUI thread with the GL context current.

#include "options/DrawContexts.h"

#include <cstdint>

class LineSink;

class FilterDrawContextGL : public FilterDrawContext
{
public:
    explicit FilterDrawContextGL(LineSink* sink);
    ~FilterDrawContextGL() override;
    FilterDrawContextGL(const FilterDrawContextGL&) = delete;
    FilterDrawContextGL& operator=(const FilterDrawContextGL&) = delete;

    // A frame of the line width centred on the rectangle's edges (the filter bands).
    void drawRectangle(double left, double top, double right, double bottom) override;
    void drawVerticalLine(double x, double top, double bottom) override;
    void drawHorizontalLine(double y, double left, double right) override;
    void setColour(int r, int g, int b, int a) override;
    void setColourPacked(uint32_t rgba) override;
    void setLineWidth(double width) override;
    void setFillColour(int r, int g, int b, int a) override;

    void drawFrame(double left, double top, double right, double bottom);
    // The frame, and its inside filled with the fill colour.
    void drawFilledFrame(double left, double top, double right, double bottom);

    LineSink* sink;
    uint32_t lineColour = 0;
    float halfLineWidth = 0.5f;
    uint32_t fillColour = 0;
};
