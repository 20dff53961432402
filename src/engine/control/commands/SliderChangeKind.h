#pragma once
// What a committed change of the overtone sliders did; it names the change in the undo list.

#include <cstdint>

enum class SliderChangeKind : std::int32_t
{
    InsertSlider = 0,
    DeleteSlider = 1,
    DeleteSelectedSliders = 2,
    ChangePitch = 3,
    MoveSlider = 4,
    ResizeSlider = 5,
    SpaceEvenly = 6,
    ChangeOvertones = 7,
    ChangeUndertones = 8,
    CreateFromAnalysis = 9,
    LoadLayout = 10,
    ImportMidi = 11,
};
