// Editing operations of a slider layout: structure, selection, ratio-locked line moves, limits,
// moving, resizing and snapping in time, distributing, sorting by pitch, focus and tones.

#include "options/SliderData.h"

#include "options/FrequencyConverter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>
#include <thread>

namespace SliderEditingState {
// Shared by every layout: snapping runs on every mouse move of a drag, so the list is kept.
std::vector<double>& snapScratch()
{
    static std::vector<double> list;
    return list;
}
bool snapBusy = false;

struct SnapGuard
{
    SnapGuard() { snapBusy = true; }
    ~SnapGuard()
    {
        snapScratch().clear();
        snapBusy = false;
    }
};

// The candidate nearest to r (the first of equal ones) and its distance in pixels.
std::pair<double, long> nearestCandidate(const std::vector<double>& candidates, double r, int axisLength)
{
    double best = candidates.front();
    for (double c : candidates) {
        if (std::fabs(c - r) < std::fabs(best - r))
            best = c;
    }
    return {best, std::lround(std::fabs(best - r) * axisLength)};
}
} // namespace SliderEditingState

void SliderData::sortActiveByStart()
{
    // Sort through a permutation so that the hovered and the active slider keep their identity.
    std::vector<int> order(activeSliders.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return activeSliders[size_t(a)].start < activeSliders[size_t(b)].start;
    });
    std::vector<OvertoneSlider> sorted;
    sorted.reserve(activeSliders.size());
    int hovered = -1;
    int active = -1;
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] == hoveredSliderIndex)
            hovered = int(i);
        if (order[i] == activeSliderIndex)
            active = int(i);
        sorted.push_back(std::move(activeSliders[size_t(order[i])]));
    }
    activeSliders = std::move(sorted);
    hoveredSliderIndex = hovered;
    if (activeSliderIndex >= 0)
        activeSliderIndex = active;
}

void SliderData::sortSliders()
{
    sortActiveByStart();
    updateSelection();
    setTimeRange(timeStart, timeEnd, nullptr, false);
    markAllChanged();
    markMatchingLines();
}

bool SliderData::insertSlider(double t0, double t1, float fundamental, int numOvertones)
{
    OvertoneSlider s;
    if (fundamental > 0.0f)
        s.setFundamental(fundamental, false);
    if (numOvertones != 0)
        s.setNumOvertones(numOvertones);
    if (temporal) {
        s.start = float(t0);
        s.end = float(t1);
        s.setRelativeFromTimes(timeWindow);
    } else {
        maxSliders += 1;
        const double c = (timeStart + timeEnd) / 2.0;
        const double g = timeEnd != timeStart ? 1.0 / (timeEnd - timeStart) : 0.0;
        s.relativeStart = float(std::max(0.0, (t0 - c) * g + 0.5));
        s.relativeEnd = float(std::min(1.0, (t1 - c) * g + 0.5));
        s.setTimesFromRelative(timeWindow);
    }
    refreshSliderLines(s);
    const int index = numSliders;
    numSliders += 1;
    if (!temporal && index < int(activeSliders.size()))
        activeSliders[size_t(index)] = std::move(s);
    else
        activeSliders.push_back(std::move(s));
    numSliders = std::min(numSliders, int(activeSliders.size()));
    setVisibleAll();
    sortSliders();
    return true;
}

void SliderData::removeSlider(const OvertoneSlider* s)
{
    if (!s)
        return;
    auto it = std::find_if(activeSliders.begin(), activeSliders.end(), [s](const OvertoneSlider& x) { return &x == s; });
    if (it == activeSliders.end())
        return;
    const int index = int(it - activeSliders.begin());
    activeSliders.erase(it);
    if (hoveredSliderIndex == index)
        hoveredSliderIndex = -1;
    else if (hoveredSliderIndex > index)
        --hoveredSliderIndex;
    if (activeSliderIndex == index)
        activeSliderIndex = -1;
    else if (activeSliderIndex > index)
        --activeSliderIndex;
    numSliders = std::max(0, std::min(int(activeSliders.size()), numSliders - 1));
    setVisibleAll();
    sortSliders();
}

void SliderData::removeSelectedSliders()
{
    if (selectedSliders.empty())
        return;
    int removed = 0;
    int hovered = hoveredSliderIndex;
    int active = activeSliderIndex;
    std::vector<OvertoneSlider> kept;
    for (size_t i = 0; i < activeSliders.size(); ++i) {
        const int newIndex = int(kept.size());
        if (activeSliders[i].selected) {
            ++removed;
            if (int(i) == hoveredSliderIndex)
                hovered = -1;
            if (int(i) == activeSliderIndex)
                active = -1;
            continue;
        }
        if (int(i) == hoveredSliderIndex)
            hovered = newIndex;
        if (int(i) == activeSliderIndex)
            active = newIndex;
        kept.push_back(std::move(activeSliders[i]));
    }
    activeSliders = std::move(kept);
    hoveredSliderIndex = hovered;
    activeSliderIndex = active;
    selectedSliders.clear();
    selectionRatios.clear();
    numSliders = std::max(0, std::min(int(activeSliders.size()), numSliders - removed));
    setVisibleAll();
    sortSliders();
}

void SliderData::updateSelection()
{
    selectedSliders.clear();
    for (size_t i = 0; i < activeSliders.size(); ++i) {
        if (activeSliders[i].selected)
            selectedSliders.push_back(int(i));
    }
    selectionRatios.assign(selectedSliders.size(), 1.0);
    if (selectedSliders.size() >= 2) {
        const double first = activeSliders[size_t(selectedSliders[0])].fundamental;
        for (size_t i = 1; i < selectedSliders.size(); ++i)
            selectionRatios[i] = first != 0.0 ? activeSliders[size_t(selectedSliders[i])].fundamental / first : 1.0;
    }
}

void SliderData::selectAll()
{
    for (OvertoneSlider& s : activeSliders)
        s.selected = true;
    updateSelection();
}

void SliderData::deselectAll()
{
    for (OvertoneSlider& s : activeSliders)
        s.selected = false;
    updateSelection();
}

void SliderData::selectRange(std::pair<double, double> range, int startPixel, int endPixel)
{
    if (!temporal) {
        const double axis = timeAxisPixels > 0 ? timeAxisPixels : 1;
        range = {timeWindow.toTime(startPixel / axis), timeWindow.toTime(endPixel / axis)};
    }
    selectionTimeRange = range;
    for (size_t i = 0; i < activeSliders.size(); ++i) {
        OvertoneSlider& s = activeSliders[i];
        const bool inUse = temporal || int(i) < numSliders;
        const bool inside = s.start >= range.first && s.end <= range.second;
        const bool handleInside = s.bodyHandleSpan[0].first >= startPixel && s.bodyHandleSpan[0].second <= endPixel;
        s.selected = inUse && s.start <= range.second && s.end >= range.first && (inside || handleInside);
    }
    updateSelection();
}

void SliderData::distributeSelected()
{
    const size_t n = selectedSliders.size();
    if (n == 0)
        return;
    const float step = float((selectionTimeRange.second - selectionTimeRange.first) / double(n));
    float t = float(selectionTimeRange.first);
    for (int index : selectedSliders) {
        OvertoneSlider& s = activeSliders[size_t(index)];
        s.start = t;
        s.end = t + step;
        t += step;
    }
    if (!temporal)
        recomputeVisibleSpans();
    sortSliders();
}

void SliderData::sortSelectedByPitch(const std::function<void()>& repaint)
{
    if (selectedSliders.empty())
        return;
    const std::vector<OvertoneSlider> copy = activeSliders;
    std::vector<int> order = selectedSliders;
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return activeSliders[size_t(a)].lowestLineFrequency() < activeSliders[size_t(b)].lowestLineFrequency();
    });
    if (repaint) {
        std::vector<float> delta(order.size());
        for (size_t i = 0; i < order.size(); ++i)
            delta[i] = copy[size_t(selectedSliders[i])].relativeStart - activeSliders[size_t(order[i])].relativeStart;
        const auto begin = std::chrono::steady_clock::now();
        for (;;) {
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            const double x = 2.0 - elapsed;
            if (x <= 0.0)
                break;
            for (size_t i = 0; i < order.size(); ++i)
                activeSliders[size_t(order[i])].setRelativeStart(
                    float(copy[size_t(selectedSliders[i])].relativeStart - x * 0.5 * delta[i]));
            repaint();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    for (size_t i = 0; i < order.size(); ++i) {
        const OvertoneSlider& slot = copy[size_t(selectedSliders[i])];
        OvertoneSlider& s = activeSliders[size_t(order[i])];
        s.start = slot.start;
        s.end = slot.end;
        s.relativeStart = slot.relativeStart;
        s.relativeEnd = slot.relativeEnd;
    }
    sortSliders();
}

void SliderData::flipSelected(OvertoneSlider* s)
{
    if (s) {
        s->flipSeries();
    } else {
        for (int index : selectedSliders)
            activeSliders[size_t(index)].flipSeries();
    }
    sortSliders();
}

void SliderData::moveLine(const SliderLineRef& ref, float f, bool snap)
{
    if (!ref.slider)
        return;
    if (ref.slider->selected && selectedSliders.size() >= 2) {
        if (snap)
            f = float(FrequencyConverter::instance().temperedFrequency(f));
        const double b = ref.frequency();
        const double c = activeSliders[size_t(selectedSliders[0])].fundamental;
        for (size_t i = 0; i < selectedSliders.size(); ++i) {
            OvertoneSlider& s = activeSliders[size_t(selectedSliders[i])];
            s.setFundamental(float(c * (f / b) * selectionRatios[i]), false);
            refreshSliderLines(s);
            s.dirty = true;
        }
    } else {
        SliderLineRef target = ref;
        target.setFrequency(std::max(1.0f, f), snap);
        refreshSliderLines(*ref.slider);
        ref.slider->dirty = true;
    }
    markMatchingLines();
}

void SliderData::setSliderFundamental(OvertoneSlider& s, float f, bool snap)
{
    s.setFundamental(std::max(1.0f, f), snap);
    markMatchingLines();
}

void SliderData::setTopLimit(OvertoneSlider& s, float f)
{
    s.setTopFrequency(std::max(1.0f, f));
    markMatchingLines();
}

void SliderData::setBottomLimit(OvertoneSlider& s, float f)
{
    s.setBottomFrequency(std::max(1.0f, f));
    markMatchingLines();
}

void SliderData::removeOvertonesOf(OvertoneSlider& s)
{
    s.removeOvertones();
    markMatchingLines();
}

void SliderData::removeUndertonesOf(OvertoneSlider& s)
{
    s.removeUndertones();
    markMatchingLines();
}

void SliderData::applyLabelOverrides(OvertoneSlider* s)
{
    if (s)
        s->applyLabelOverrides(labelsShown, showNoteName, showFrequency, hideMiddleLabels, true,
                               drawOnlyUndertoneOctaves);
}

void SliderData::moveSlider(const SliderLineRef& ref, double r, bool snap, const DeviceContext& context)
{
    OvertoneSlider* s = ref.slider;
    if (!s)
        return;
    if (s->selected && selectedSliders.size() >= 2) {
        const double shift = ((s->relativeEnd - s->relativeStart) / 2.0 + s->relativeStart - r) * timeWindow.scale;
        for (int index : selectedSliders) {
            OvertoneSlider& x = activeSliders[size_t(index)];
            x.start = float(x.start - shift);
            x.end = float(x.end - shift);
            x.setRelativeFromTimes(timeWindow);
        }
        return;
    }
    s->centreAt(float(r));
    if (snap)
        snapSliderEdges(*s, context);
    s->setTimesFromRelative(timeWindow);
}

double SliderData::snapToEdge(double r, const DeviceContext& context)
{
    if (SliderEditingState::snapBusy)
        return r;
    SliderEditingState::SnapGuard guard;
    auto& candidates = SliderEditingState::snapScratch();
    candidates.clear();
    for (int i = firstVisible; i < endVisible && i < int(activeSliders.size()); ++i) {
        const OvertoneSlider& s = activeSliders[size_t(i)];
        if (s.edgeDrag == 0) {
            candidates.push_back(s.relativeStart);
            candidates.push_back(s.relativeEnd);
        }
    }
    if (candidates.empty())
        return r;
    std::sort(candidates.begin(), candidates.end());
    const auto [best, pixels] = SliderEditingState::nearestCandidate(candidates, r, context.timeAxisLength());
    return pixels <= SliderMetrics::get().edgeTolerance ? best : r;
}

bool SliderData::snapSliderEdges(OvertoneSlider& s, const DeviceContext& context)
{
    if (SliderEditingState::snapBusy)
        return false;
    SliderEditingState::SnapGuard guard;
    auto& candidates = SliderEditingState::snapScratch();
    candidates.clear();
    for (int i = firstVisible; i < endVisible && i < int(activeSliders.size()); ++i) {
        const OvertoneSlider& x = activeSliders[size_t(i)];
        if (!x.selected && &x != &s) {
            candidates.push_back(x.relativeStart);
            candidates.push_back(x.relativeEnd);
        }
    }
    if (candidates.empty())
        return false;
    const int axis = context.timeAxisLength();
    const auto [ds, startPixels] = SliderEditingState::nearestCandidate(candidates, s.relativeStart, axis);
    const auto [de, endPixels] = SliderEditingState::nearestCandidate(candidates, s.relativeEnd, axis);
    const double tolerance = SliderMetrics::get().edgeTolerance;
    const float width = s.relativeEnd - s.relativeStart;
    if (endPixels < startPixels && endPixels <= tolerance) {
        s.relativeEnd = float(de);
        s.relativeStart = s.relativeEnd - width;
        return true;
    }
    if (startPixels <= tolerance) {
        s.relativeStart = float(ds);
        s.relativeEnd = s.relativeStart + width;
        return true;
    }
    return false;
}

void SliderData::resizeSliders(double r, bool snap, const DeviceContext& context)
{
    const double target = snap ? snapToEdge(r, context) : r;
    for (int i = firstVisible; i < endVisible && i < int(activeSliders.size()); ++i)
        activeSliders[size_t(i)].resizeEdge(float(target), timeWindow);
}

void SliderData::endDrag()
{
    for (OvertoneSlider& s : activeSliders) {
        s.handleState &= ~32u;
        s.edgeDrag = 0;
    }
}

void SliderData::setHoveredHandle(const OvertoneSlider* s, int handle)
{
    hoveredSliderIndex = -1;
    for (size_t i = 0; s && i < activeSliders.size(); ++i) {
        if (&activeSliders[i] == s)
            hoveredSliderIndex = int(i);
    }
    hoveredHandle = handle;
}

void SliderData::setTopHandleActive(OvertoneSlider& s, bool on)
{
    s.handleState = on ? (s.handleState | 8u) : (s.handleState & ~8u);
}

void SliderData::setBottomHandleActive(OvertoneSlider& s, bool on)
{
    s.handleState = on ? (s.handleState | 16u) : (s.handleState & ~16u);
}

OvertoneSlider* SliderData::comparisonSlider(const OvertoneSlider* s, int& index, bool preferPrevious)
{
    int i = -1;
    for (int k = 0; s && k < numSliders && k < int(activeSliders.size()); ++k) {
        if (&activeSliders[size_t(k)] == s)
            i = k;
    }
    if (numSliders < 2 || i < 0)
        return nullptr;
    if (numSliders == 2)
        index = 1 - i;
    else if (preferPrevious && i > 0)
        index = i - 1;
    else if (activeSliderIndex == i)
        index = i > 0 ? i - 1 : 1;
    else if (activeSliderIndex >= 0 && activeSliderIndex < numSliders)
        index = activeSliderIndex;
    else
        index = i > 0 ? i - 1 : 1;
    return &activeSliders[size_t(index)];
}

namespace SliderEditingState {
void clearFocusFlag(SliderData& data)
{
    if (OvertoneSlider* s = data.activeSlider()) {
        if (Line* line = s->findLine(data.focusLine))
            line->focused = false;
    }
}
} // namespace SliderEditingState

void SliderData::focusSelectedLine()
{
    OvertoneSlider* s = activeSlider();
    if (!s)
        return;
    int k = focusLine;
    if (k < 0 && s->numUndertones < -k)
        k = s->numOvertones;
    if (k > s->numOvertones)
        k = -s->numUndertones;
    focusLine = k;
    if (Line* line = s->findLine(k))
        line->focused = true;
}

void SliderData::moveFocusLine(bool up)
{
    SliderEditingState::clearFocusFlag(*this);
    if (numSliders > 0 && activeSlider()) {
        focusLine += up ? 1 : -1;
        focusSelectedLine();
    }
}

void SliderData::moveFocusSlider(bool next)
{
    SliderEditingState::clearFocusFlag(*this);
    if (numSliders <= 0)
        return;
    int index = activeSliderIndex + (next ? 1 : -1);
    if (index >= numSliders)
        index = 0;
    if (index < 0)
        index = numSliders - 1;
    activeSliderIndex = index;
    OvertoneSlider* s = activeSlider();
    if (!s)
        return;
    if (focusLine > 0 || (focusLine < 0 && s->numUndertones < -focusLine))
        focusLine = s->numOvertones;
    if (focusLine > s->numOvertones)
        focusLine = -s->numUndertones;
    if (Line* line = s->findLine(focusLine))
        line->focused = true;
}

void SliderData::setFocus(const SliderLineRef& ref)
{
    SliderEditingState::clearFocusFlag(*this);
    int index = ref.sliderIndex;
    for (size_t i = 0; ref.slider && i < activeSliders.size(); ++i) {
        if (&activeSliders[i] == ref.slider)
            index = int(i);
    }
    activeSliderIndex = index;
    focusLine = ref.lineNumber;
    if (OvertoneSlider* s = activeSlider()) {
        if (Line* line = s->findLine(focusLine))
            line->focused = true;
    }
}

void SliderData::setPlayFocusFrequency(bool on)
{
    playFocusLine = on;
    SliderPlayState::playFocusColour = on;
}

void SliderData::setPlaySelectedFrequencies(bool on)
{
    playSelectedLines = on;
    SliderPlayState::playSelectedColour = on;
}

void SliderData::collectSelectedTones(std::vector<SelectedTone>& list)
{
    list.clear();
    for (int i = 0; i < numSliders && i < int(activeSliders.size()); ++i)
        activeSliders[size_t(i)].collectSelectedTones(i, list);
}

bool SliderData::collectPlayTones(int mode, std::vector<SelectedTone>& list)
{
    if (mode != 1)
        return false;
    list.clear();
    if (playSelectedLines) {
        for (int i = 0; i < numSliders && i < int(activeSliders.size()); ++i)
            activeSliders[size_t(i)].collectSelectedTones(i, list);
    }
    if (playFocusLine) {
        if (OvertoneSlider* s = activeSlider()) {
            const Line* line = s->findLine(focusLine);
            if (line && line->focused) {
                SelectedTone tone = SliderLineRef(activeSliderIndex, s, focusLine).toTone();
                tone.id = numSliders * 1000 + focusLine + 1000;
                list.push_back(tone);
            }
        }
    }
    return true;
}

void SliderData::resetPlayingMarkers()
{
    SliderPlayState::playCounter = 1;
    for (int i = 0; i < numSliders && i < int(activeSliders.size()); ++i)
        activeSliders[size_t(i)].resetPlayingMarkers();
}

void SliderData::clearLineSelections()
{
    for (int i = 0; i < numSliders && i < int(activeSliders.size()); ++i)
        activeSliders[size_t(i)].clearLineSelection();
}
