#pragma once
// What the main window adds to its command actions beyond their pictures: the drop-down menus of
// the snap, spectrogram and spectrum buttons, two tool tips, and the actions it carries itself so
// that their keyboard shortcuts work while no menu or toolbar shows them. GUI thread only.

#include "options/CommandIds.h"

#include <vector>

class MainWindowBase;

namespace ActionMenus {

// A drop-down menu: the action that carries it and the popup whose command rows it lists.
struct DropDown
{
    Commands::Id owner;
    CommandPopup popup;
};

const std::vector<DropDown>& dropDowns();
// The commands whose actions the window itself carries (key scope WindowKey in the command
// list), in command order.
const std::vector<Commands::Id>& windowLevelCommands();

// Builds the menus (children of the window; opening one runs the window's update pass), sets the
// tool tips and adds the window-level actions. Commands without an action are skipped.
void apply(MainWindowBase& window);

} // namespace ActionMenus
