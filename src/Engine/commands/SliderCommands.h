// Undoable changes of a document's overtone sliders: a change held as complete before and after
// snapshots, and the insertion of a slider over the selected time span.
#pragma once

#include "Engine/commands/Command.h"
#include "Engine/commands/CommandSession.h"
#include "options/SliderData.h"

#include <cstdint>

namespace FileManagerCommands {

class SliderCommand : public Command
{
public:
    enum ChangeKind : std::int32_t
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

    // The change was already made: after is taken from the window's sliders now.
    SliderCommand(CommandSession& window, const SliderSnapshot& before, std::int32_t changeKind);
    void perform() override;
    void undo() override;
    std::wstring shortName() const override;

    CommandSession* window;
    SliderSnapshot before;
    SliderSnapshot after;
    std::int32_t changeKind;

private:
    void restore(const SliderSnapshot& state);
};

class InsertSliderAtSelectionCommand : public Command
{
public:
    // The selection is read from the window now; frequency 0 or less keeps the default fundamental.
    InsertSliderAtSelectionCommand(CommandSession& window, float frequency, std::int32_t option);
    void perform() override;
    void undo() override;
    std::wstring shortName() const override;

    CommandSession* window;
    FrameRange selection;
    double startTime;
    double endTime;
    float frequency;
    std::int32_t option;
    SliderSnapshot before;
};

} // namespace FileManagerCommands
