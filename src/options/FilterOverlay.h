#pragma once
// Geometry of the frequency bands drawn over the frequency panes: sizes, the row of controls
// along a band edge with the strength slider, drawing through the pane's FilterDrawContext and
// the hit test that tells which control lies under the mouse. GUI thread only.

#include "options/LinLogConverter.h"

#include <array>
#include <utility>

class FilterDrawContext;
class FrequencyFilter;
class FrequencyFilterData;

// Sizes from the pixel scale s at the moment of creation.
class FrequencyFilterMetrics
{
public:
    explicit FrequencyFilterMetrics(double s);
    virtual ~FrequencyFilterMetrics();
    static const FrequencyFilterMetrics& instance();

    double scale;
    double outlineWidth;
    double tickWidth;
    double trackOverhang;
    double tickHalfLength;
    double neutralOffset;
    double minSliderUnit;
};

// Positions across the frequency axis of one pane's band controls.
struct FilterControlLayout
{
    double margin = 0.0;
    double farMargin = 0.0;
    // Zone c (5 .. 11) runs from zones[c].first to zones[c].second; zone 10 is the slider.
    std::array<std::pair<double, double>, 12> zones{};
    int sliderStart = 0;
    int sliderEnd = 0;
    int neutralPixel = 0;
    LinLogConverter sliderScale;
};

// The hit codes of the band controls.
namespace FilterHit {
enum Code : int
{
    None = 0,
    UpperEdge = 1,
    LowerEdge = 2,
    UpperGrip = 3,
    LowerGrip = 4,
    MoveAll = 5,
    Delete = 6,
    Inclusive = 7,
    Exclusive = 8,
    Enable = 9,
    Strength = 10,
    Solo = 11,
};
}

// What the band operations use of a pane.
struct FilterPane
{
    const LinLogConverter* frequencyScale = nullptr;
    bool vertical = true;  // frequencies grow upward
    int width = 0;
    int height = 0;
    const FilterControlLayout* layout = nullptr;
    FilterDrawContext* context = nullptr;  // none while nothing is drawn

    int crossExtent() const { return vertical ? width : height; }
};

void layoutFilterControls(FilterControlLayout& layout, int L, bool vertical, int unit);
double strengthToPixel(const FilterControlLayout& layout, double strength);
double pixelToStrength(const FilterControlLayout& layout, double pixel);
void drawFilter(const FrequencyFilter& filter, const FilterPane& pane, bool withControls);
void drawFilters(const FrequencyFilterData& list, const FilterPane& pane, bool withControls);
// The control under the mouse (x, y in pane pixels) and its band, or code 0 and none.
std::pair<int, FrequencyFilter*> hitTestFilters(FrequencyFilterData& list, const FilterPane& pane, int x, int y);
