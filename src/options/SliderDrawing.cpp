// Drawing a slider layout into a drawing context: lines with staggered labels, handles, note
// boundaries and the bars of notes on the time ruler. The pass also stores the pixel geometry
// that hit testing reads.

#include "options/SliderData.h"

#include "options/ColorTable.h"
#include "options/SliderColours.h"

#include <algorithm>
#include <cmath>

namespace SliderDrawingRules {

// A label box in forward coordinates: along runs the way time grows on screen, across along
// the frequency axis in pixels.
struct Box
{
    int along0 = 0;
    int along1 = 0;
    int across0 = 0;
    int across1 = 0;
};

// Forward coordinate of a time-axis pixel (time runs upward when reversed).
int forward(const DeviceContext& context, int pixel)
{
    return (!context.frequencyVertical && context.timeReversed) ? -pixel : pixel;
}

PixelRect toRect(const DeviceContext& context, const Box& box)
{
    int a0 = box.along0;
    int a1 = box.along1;
    if (!context.frequencyVertical && context.timeReversed) {
        a0 = -box.along1;
        a1 = -box.along0;
    }
    if (context.frequencyVertical)
        return {a0, box.across0, a1, box.across1};
    return {box.across0, a0, box.across1, a1};
}

// Relative time of a forward coordinate.
double relativeOf(const DeviceContext& context, int along)
{
    const int pixel = (!context.frequencyVertical && context.timeReversed) ? -along : along;
    const double length = context.timeAxisLength() > 0 ? context.timeAxisLength() : 1;
    const double r = pixel / length;
    return (!context.frequencyVertical && context.timeReversed) ? 1.0 - r : r;
}

bool overlapsAcross(const Box& a, const Box& b)
{
    return a.across0 < b.across1 && b.across0 < a.across1;
}

} // namespace SliderDrawingRules

void OvertoneSlider::measureLabels(DeviceContext& context, bool showNoteName, bool showFrequency)
{
    const int k = numUndertones <= 0 ? numOvertones : -std::max(numOvertones, numUndertones);
    const float f = topLineFrequency();
    labelSize = context.labelTextSize(formatLineLabel(true, showNoteName, showFrequency, k, f, false, -1, 0.0f), 1);
    numberLabelSize = context.labelTextSize(formatLineLabel(true, false, false, k, f, false, -1, 0.0f), 0);
}

void OvertoneSlider::computeLinePixels(DeviceContext& context)
{
    const int slot = context.drawingSlot & 1;
    for (Line& line : undertoneLines)
        line.position[slot] = context.frequencyToPixel(line.frequency);
    for (Line& line : overtoneLines)
        line.position[slot] = context.frequencyToPixel(line.frequency);
}

void OvertoneSlider::drawLabels(DeviceContext& context)
{
    using namespace SliderDrawingRules;
    const int slot = context.drawingSlot & 1;
    const int margin = SliderMetrics::get().labelMargin;
    int s0 = forward(context, context.timeToPixel(relativeStart));
    int s1 = forward(context, context.timeToPixel(relativeEnd));
    if (s1 < s0)
        std::swap(s0, s1);
    const int S = s0 + margin;
    const int L = s1 - margin;
    focusedLabelLine = INT_MAX;

    Line* focusLine = nullptr;
    Box focusBox;
    Box fundamentalBox;
    bool haveFundamentalBox = false;

    auto drawSeries = [&](std::vector<Line>& lines, bool undertones) {
        std::vector<Box> boxes;
        int p = S;
        bool havePrevious = undertones && haveFundamentalBox;
        Box previous = fundamentalBox;
        for (Line& line : lines) {
            const int pos = line.position[slot];
            if (line.label.empty()) {
                // A line without a label text is drawn whole.
                context.drawSliderSegment(relativeStart, relativeEnd - relativeStart, line.frequency,
                                          line.lineDrawColour());
                continue;
            }
            const PixelSize size = line.labelVisible ? labelSize : numberLabelSize;
            int along = size.width;
            if (context.frequencyVertical && line.labelVisible)
                along = std::min(along, std::max(0, L - S));
            if (line.rangeIndex != -1) {
                const PixelSize text = context.textSize(line.label, line.harmonic == 0 ? 1 : 0);
                along = std::max(along, text.width);
            }
            Box box;
            box.across0 = pos - size.height / 2;
            box.across1 = box.across0 + size.height;
            if (havePrevious && overlapsAcross(box, previous)) {
                const int moved = p + (previous.along1 - previous.along0) + 1;
                p = moved + along < L - 1 ? moved : S;
            } else {
                p = S;
            }
            box.along0 = p;
            box.along1 = p + along;

            if (line.focused) {
                focusLine = &line;
                focusBox = box;
            } else {
                if (!(labelFlags & 64u)) {
                    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
                        if (!overlapsAcross(*it, box))
                            break;
                        if (it->along0 <= box.along0 && it->along1 >= box.along1) {
                            if ((it->across0 + it->across1) > (box.across0 + box.across1))
                                box.across1 = std::min(box.across1, it->across0);
                            else
                                box.across0 = std::max(box.across0, it->across1);
                            break;
                        }
                    }
                }
                line.labelPlace = context.drawLabel(toRect(context, box), line.label, line.labelBackgroundDrawColour(),
                                                    false, true, line.harmonic == 0);
            }
            line.labelRect[slot] = toRect(context, box);
            const double nearEdge = relativeOf(context, box.along0);
            const double farEdge = relativeOf(context, box.along1);
            const double lo = std::min(nearEdge, farEdge);
            const double hi = std::max(nearEdge, farEdge);
            context.drawSliderSegment(relativeStart, lo - relativeStart, line.frequency, line.lineDrawColour());
            context.drawSliderSegment(hi, relativeEnd - hi, line.frequency, line.lineDrawColour());
            boxes.push_back(box);
            previous = box;
            havePrevious = true;
            if (!undertones && line.harmonic == 0) {
                fundamentalBox = box;
                haveFundamentalBox = true;
            }
        }
    };
    drawSeries(overtoneLines, false);
    drawSeries(undertoneLines, true);

    if (focusLine) {
        focusLine->labelPlace = context.drawLabel(toRect(context, focusBox), focusLine->label,
                                                  focusLine->labelBackgroundDrawColour(), true, true,
                                                  focusLine->harmonic == 0);
        lastFocusedLabelLine = focusLine->harmonic;
    }
    focusedLabelLine = lastFocusedLabelLine;
    drawnSelection = selectedLines;
    context.endLabels();
}

void OvertoneSlider::drawHandles(DeviceContext& context)
{
    const int slot = context.drawingSlot & 1;
    const SliderMetrics& m = SliderMetrics::get();
    const double r = (relativeEnd - relativeStart) / 2.0 + relativeStart;
    const uint32_t frame = ColorTable::color(SliderColour::SizerHandleFrame);
    const uint32_t idle = ColorTable::color(SliderColour::SizerHandleFill);
    const uint32_t active = ColorTable::color(SliderColour::ActiveHandleFill);
    const float top = overtoneLines.size() > 1 ? overtoneLines.back().frequency : fundamental;
    const float bottom = !undertoneLines.empty() ? undertoneLines.back().frequency : fundamental;
    const int offset = labelSize.height / 2 + m.handleOffset;

    const bool topDragged = handleState & 8u;
    topHandleRect[slot] = context.handleRect(r, top, offset, topDragged ? 2 : 1, topDragged ? active : idle, frame, 0);
    const bool bottomDragged = handleState & 16u;
    bottomHandleRect[slot] =
        context.handleRect(r, bottom, -offset, bottomDragged ? 2 : 1, bottomDragged ? active : idle, frame, 1);
    const bool moving = edgeDrag != 0;
    const uint32_t bodyFill = moving ? active : (selected ? ColorTable::color(SliderColour::Selected) : idle);
    bodyHandleRect[slot] = context.bodyHandleRect(r, bottom, -m.bodyHandleOffset, moving ? 2 : 1, bodyFill, frame);
    const PixelRect& body = bodyHandleRect[slot];
    bodyHandleSpan[slot] = context.frequencyVertical ? std::pair(body.left, body.right) : std::pair(body.top, body.bottom);
}

void SliderData::drawSliders(DeviceContext& context, bool labelOption)
{
    if (!showSliders)
        return;
    timeAxisPixels = context.timeAxisLength();
    for (int i = firstVisible; i < endVisible && i < int(activeSliders.size()); ++i) {
        OvertoneSlider& s = activeSliders[size_t(i)];
        if (s.dirty) {
            refreshSliderLines(s);
            s.measureLabels(context, showNoteName, showFrequency);
        }
        s.computeLinePixels(context);
    }
    context.beginLines();
    context.halfThickness =
        float(ColorTable::lineWidthUnscaled(SliderColour::NormalLine) * SliderMetrics::get().scale * 0.5);
    context.beginLabels(labelOption);
    SliderPlayState::playFocusColour = currentSession && playFocusLine;
    SliderPlayState::playSelectedColour = currentSession && playSelectedLines;
    for (int i = firstVisible; i < endVisible && i < int(activeSliders.size()); ++i)
        activeSliders[size_t(i)].drawLabels(context);
}

void SliderData::drawBoundariesAndHandles(DeviceContext& context)
{
    if (!showSliders)
        return;
    const uint32_t colour = ColorTable::color(highlightNoteBoundaries ? SliderColour::HighlightedNoteBoundary
                                                                      : SliderColour::NoteBoundary);
    const int last = std::min(endVisible, int(activeSliders.size()));
    for (int i = firstVisible; i < last; ++i) {
        OvertoneSlider& s = activeSliders[size_t(i)];
        s.drawHandles(context);
        if (s.relativeStart > 0.0f && s.relativeStart < 1.0f)
            context.drawTimeLine(s.relativeStart, colour);
        if (s.relativeEnd > 0.0f && s.relativeEnd < 1.0f
            && (i + 1 == last || std::fabs(activeSliders[size_t(i + 1)].relativeStart - s.relativeEnd) > 1e-6f))
            context.drawTimeLine(s.relativeEnd, colour);
    }
}

void SliderData::drawOnTimeRuler(DeviceContext& context, const TimeRulerMapping& mapping)
{
    if (!temporal || !context.painter)
        return;
    const uint32_t bar = 250u | (250u << 8) | (255u << 16);
    for (const OvertoneSlider& s : activeSliders) {
        const double x1 = mapping.toPixel(s.start);
        double x2 = mapping.toPixel(s.end);
        if (x1 >= x2)
            x2 = x1 + 0.5;
        context.painter->setColours(bar | (250u << 24), bar | (160u << 24));
        const double y = context.frequencyScale.toPixelFlipped(s.fundamental);
        context.painter->addRectangle(x1, y - 2.0, x2, y + 2.0);
        if (s.numOvertones > 0) {
            const double top = context.frequencyScale.toPixelFlipped(s.topLineFrequency());
            context.painter->addRectangle(x1, top - 2.0, x2, top + 2.0);
        }
    }
}
