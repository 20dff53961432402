/*
 * Undoes and redoes slider changes through whole snapshots, so a change needs no inverse of its
 * own. A general change is made first and recorded afterwards, its after state being read as the
 * command is built. Inserting at the selection works the other way round: building the command
 * only records the selection and the old sliders, and perform makes the change. Both tell the
 * session after each perform or undo.
 */
#include "engine/control/commands/SliderCommands.h"

#include "engine/control/commands/LengthAdjustment.h"

namespace FileManagerCommands {

namespace {
// The change kind is added to this id, so the UI strings must keep the order of SliderChangeKind:
// ImportMidi (11) gives 51.
constexpr unsigned kFirstSliderCommandNameId = 40;
} // namespace

SliderCommand::SliderCommand(CommandSession& session, const SliderSnapshot& previous, SliderChangeKind kind)
    : window(&session), before(previous), changeKind(kind)
{
    session.sliderData().takeSnapshot(after);
}

void SliderCommand::restore(const SliderSnapshot& state)
{
    window->sliderData().restoreSnapshot(state);
    window->onSlidersChangedByCommand();
}

void SliderCommand::perform()
{
    restore(after);
}

void SliderCommand::undo()
{
    restore(before);
}

std::wstring SliderCommand::shortName() const
{
    return window->uiString(kFirstSliderCommandNameId + static_cast<unsigned>(changeKind));
}

InsertSliderAtSelectionCommand::InsertSliderAtSelectionCommand(CommandSession& session, float pitch,
                                                               std::int32_t sliderOption)
    : window(&session), selection(session.selection()), startTime(selection.start * session.frameDuration()),
      endTime(selection.end * session.frameDuration()), frequency(pitch), option(sliderOption)
{
    session.sliderData().takeSnapshot(before);
}

void InsertSliderAtSelectionCommand::perform()
{
    SliderData& sliders = window->sliderData();
    if (sliders.temporal) {
        // Room for the new slider: what lies inside the selection goes, a slider spanning it is
        // split around it, later sliders stay where they were.
        const double spf = window->frameDuration();
        LengthAdjustment::removeFromSliders(sliders, selection, spf);
        LengthAdjustment::insertIntoSliders(sliders, selection, spf);
    }
    // The times were fixed at construction, so a redo inserts at the same place even when the
    // selection has moved since.
    sliders.insertSlider(startTime, endTime, frequency, option);
    window->onSlidersChangedByCommand();
}

void InsertSliderAtSelectionCommand::undo()
{
    window->sliderData().restoreSnapshot(before);
    window->onSlidersChangedByCommand();
}

std::wstring InsertSliderAtSelectionCommand::shortName() const
{
    return window->uiString(kFirstSliderCommandNameId);
}

} // namespace FileManagerCommands
