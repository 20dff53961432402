// The time window of a slider layout, hit testing, edge detection and coinciding lines.

#include "options/SliderData.h"

#include <algorithm>
#include <cstdlib>

namespace SliderGeometryState {
// Shared by every layout: the marking runs after every slider change, so the list is kept.
std::vector<std::pair<float, Line*>>& matchScratch()
{
    static std::vector<std::pair<float, Line*>> list;
    return list;
}
bool matchBusy = false;
} // namespace SliderGeometryState

bool SliderData::setTimeRange(double t0, double t1, const int32_t* key, bool force)
{
    timeStart = t0;
    timeEnd = t1;
    if (!force) {
        if (!temporal)
            return false;
        if (key && key[0] == timeRangeKey[0] && key[1] == timeRangeKey[1])
            return false;
    }
    timeRangeKey[0] = key ? key[0] : 0;
    timeRangeKey[1] = key ? key[1] : 0;
    timeWindow.set(t0, t1);

    const float f0 = float(t0);
    const float f1 = float(t1);
    const int count = int(activeSliders.size());
    int first = 0;
    while (first < count && activeSliders[size_t(first)].start < f0)
        ++first;
    while (first > 0 && activeSliders[size_t(first - 1)].end > f0)
        --first;
    int last = first;
    while (last < count && activeSliders[size_t(last)].start < f1)
        ++last;
    firstVisible = first;
    endVisible = last;
    recomputeVisibleSpans();
    markMatchingLines();
    return true;
}

SliderLineRef SliderData::hitTest(const PixelPoint& point, const DeviceContext& context)
{
    const SliderPoint at = context.fromPixel(point.x, point.y);
    const int p = context.acrossTime(point);
    const int q = context.alongTime(point);
    const int slot = context.drawingSlot & 1;
    const double tolerance = SliderMetrics::get().edgeTolerance;

    SliderLineRef best;
    int bestDistance = 10000;
    for (int i = firstVisible; i < endVisible && i < int(activeSliders.size()); ++i) {
        OvertoneSlider& s = activeSliders[size_t(i)];
        if (s.relativeStart > at.relativeTime)
            break;
        SliderLineRef ref;
        if (at.relativeTime < s.relativeStart || at.relativeTime > s.relativeEnd)
            continue;  // kind 1: outside the slider's span
        const int toStart = std::abs(context.timeToPixel(s.relativeStart) - q);
        const int toEnd = std::abs(context.timeToPixel(s.relativeEnd) - q);
        if (toStart <= tolerance) {
            ref.set(i, &s, 4, toStart, 0);
        } else if (toEnd <= tolerance) {
            ref.set(i, &s, 5, toEnd, 0);
        } else if (s.bodyHandleRect[slot].contains(point.x, point.y)) {
            ref.set(i, &s, 6, 0, -s.numUndertones);
        } else if (s.topHandleRect[slot].contains(point.x, point.y)) {
            ref.set(i, &s, 7, 0, s.numOvertones);
        } else if (s.bottomHandleRect[slot].contains(point.x, point.y)) {
            ref.set(i, &s, 8, 0, -s.numUndertones);
        } else {
            SliderLineRef nearest = s.nearestLine(context, p, i);
            if (!nearest.line)
                continue;
            if (nearest.line->labelRect[slot].contains(point.x, point.y)) {
                nearest.kind = 2;
                nearest.distance = 0;
            } else if (nearest.distance <= tolerance) {
                nearest.kind = 3;
            } else {
                continue;
            }
            ref = nearest;
        }
        if (ref.distance == 0)
            return ref;
        if (ref.distance < bestDistance) {
            bestDistance = ref.distance;
            best = ref;
        }
    }
    return best;
}

void SliderData::detectEdges(const PixelPoint& point, const DeviceContext& context)
{
    const int q = context.alongTime(point);
    for (int i = firstVisible; i < endVisible && i < int(activeSliders.size()); ++i)
        activeSliders[size_t(i)].detectEdge(context, q);
}

void SliderData::markMatchingLines()
{
    if (SliderGeometryState::matchBusy)
        return;
    SliderGeometryState::matchBusy = true;
    auto& list = SliderGeometryState::matchScratch();
    list.clear();
    for (int i = firstVisible; i < endVisible && i < int(activeSliders.size()); ++i)
        activeSliders[size_t(i)].collectLineFrequencies(list);
    std::sort(list.begin(), list.end(),
              [](const std::pair<float, Line*>& a, const std::pair<float, Line*>& b) { return a.first < b.first; });
    size_t i = 0;
    while (i < list.size()) {
        size_t j = i + 1;
        while (j < list.size() && list[j].first - list[i].first < 0.1f)
            ++j;
        if (j > i + 1) {
            for (size_t k = i; k < j; ++k)
                list[k].second->highlighted = true;
        }
        i = j;
    }
    list.clear();
    SliderGeometryState::matchBusy = false;
}
