#pragma once
// What lies under the pointer in a frequency pane: a slider part (the slider-line reference),
// a frequency filter and its part, a frequency ruler or an envelope control point. The pointers
// are valid until the sliders, filters or rulers change. GUI thread only.

#include "options/OvertoneSlider.h"
#include "render/RulerLists.h"

class FrequencyFilter;


namespace FreqViewHitKind {
enum : int
{
    Nothing = 0,
    OutsideSpan = 1,  // reserved: never reported
    LineLabel = 2,
    Line = 3,
    StartEdge = 4,
    EndEdge = 5,
    GrabHandle = 6,
    OvertoneLimit = 7,
    UndertoneLimit = 8,
    SelectionEdge = 9,
    Filter = 10,
    Ruler = 11,
    ControlPoint = 12,
};
}

struct FreqViewHit : SliderLineRef
{
    // The formant filter index of a bound ruler, else 0.
    int value = 0;
    FrequencyFilter* filter = nullptr;
    render::Ruler* ruler = nullptr;
    // The filter part code (1 to 11) of a filter hit.
    int subKind = 0;
};
