#pragma once
// The pictures of the command actions: tiles of the icon strips, one table row per command. The
// spectrogram and spectrum buttons and the LTAS marker start with their vertical-orientation
// tiles; the update pass swaps them when the orientation changes. GUI thread only.

#include <vector>

class MainWindowBase;

namespace ActionIcons {

struct Entry
{
    int strip;
    int tile;
    const wchar_t* identifier;
};

const std::vector<Entry>& table();
// Gives every action of the table its tile; commands without an action are skipped.
void apply(MainWindowBase& window);

} // namespace ActionIcons
