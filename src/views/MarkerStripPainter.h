#pragma once
// Paints a recording's file markers and the long-term-average range into a marker strip with a
// QPainter, and records the pixel positions of what it painted so that the strip can hit-test the
// mouse against them. A strip builds one on the stack for each repaint of its image.
// GUI thread only.

#include "engine/store/database/FileMarker.h"
#include "engine/signal/dsp/FrameRange.h"

#include <array>
#include <cstdint>
#include <vector>

class QColor;
class QFont;
class QPainter;

struct MarkerStripPainter
{
    // Lists of hit positions: labelled-range starts, point markers, range-marker edges, and
    // everything of a selected marker together with the long-term-average range.
    enum HitList : int
    {
        LabelledStarts = 0,
        Points = 1,
        RangeEdges = 2,
        SelectedAndAverage = 3,
    };
    using HitLists = std::array<std::vector<int>, 4>;

    // Top row of the drawing band.
    static constexpr int BandTop = 2;

    QPainter* painter = nullptr;
    int imageHeight = 0;
    // Height of the drawing band; 0 draws nothing but still records the positions.
    int labelHeight = 0;
    HitLists* hitLists = nullptr;

    void drawMarkers(const QFont& font, const FileMarkerData& markers, const MarkerPixelMapping& mapping,
                     const FrameRange& visibleFrames, const FrameRange& averageRange);

    void drawRangeMarker(const FileMarker& marker, double x0, double x1);
    void drawLabelledRange(const FileMarker& marker, std::uint32_t colour, double x0, double x1);
    void drawPointMarker(const FileMarker& marker, double x);
    void drawAverageRange(double x0, double x1);
    void recordHit(int kind, bool selected, int x0, int x1);

    // Edge colour of a marker: lighter when selected, darker otherwise.
    static std::uint32_t edgeColour(std::uint32_t colour, bool selected);
};
