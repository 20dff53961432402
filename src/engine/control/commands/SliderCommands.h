// Undoable changes of a document's overtone sliders: a change held as complete before and after
// snapshots, and the insertion of a slider over the selected time span.
#pragma once

#include "engine/control/commands/Command.h"
#include "engine/control/commands/CommandSession.h"
#include "engine/control/commands/SliderChangeKind.h"
#include "options/SliderData.h"

#include <cstdint>

namespace FileManagerCommands {

class SliderCommand : public Command
{
public:
    // The change was already made: after is taken from the window's sliders now.
    SliderCommand(CommandSession& window, const SliderSnapshot& before, SliderChangeKind changeKind);
    void perform() override;
    void undo() override;
    std::wstring shortName() const override;

    CommandSession* window;
    SliderSnapshot before;
    SliderSnapshot after;
    SliderChangeKind changeKind;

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
