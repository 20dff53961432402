#pragma once
// Colour-table entries the slider, ruler and filter overlays draw with.

namespace SliderColour {
enum Entry : int
{
    Selected = 1,
    Playing = 2,
    LabelBackground = 38,
    FundamentalLabelBackground = 39,
    NormalLine = 41,
    OctaveLine = 42,
    MatchingLine = 43,
    SizerHandleFill = 44,
    ActiveHandleFill = 45,
    SizerHandleFrame = 46,
    NoteBoundary = 47,
    HighlightedNoteBoundary = 48,
    FrequencyFilter = 52,
    DisabledFrequencyFilter = 53,
};
} // namespace SliderColour
