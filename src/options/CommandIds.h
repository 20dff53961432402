#pragma once
// Every command of the main window (menu entries, toolbar buttons, controls on a toolbar) has an
// index and a fixed identifier. The main window keeps its actions by index, and hotkeys and
// toolbars refer to commands by index in memory; settings documents and diagnostics use the
// identifier, since indices may change between releases and are never stored.

#include "options/CommandList.h"

#include <string>
#include <vector>

// Every command under its handler's name (the row's Name column), numbered by its row's position:
// code that means one command names it so, and the compiler checks the name. The type converts to
// the plain index that the window's tables use, but no plain number converts to it. No row spells
// its index, so a row inserted anywhere touches no other row (indices are never stored).
#define QD_COMMAND_NAME(P, Name, ...) Name,
namespace Commands {
enum Id : int
{
    QD_COMMAND_LIST(QD_COMMAND_NAME, ~) Count
};
}
#undef QD_COMMAND_NAME
// Number of commands, one per row of the command list. Wherever a command index is held,
// CommandCount itself means "no command".
inline constexpr int CommandCount = Commands::Count;
// The two toolbar items that are no commands and have no identifier.
inline constexpr int CommandSeparator = CommandCount + 1;
inline constexpr int CommandSpacer = CommandCount + 2;

// Fills the process-wide index-to-identifier table once; the look-ups call it themselves.
void buildCommandIdTable();

// The identifier of a command index 0 .. CommandCount - 1; empty for any other value (no command,
// separator, spacer), so that diagnostics naming any toolbar item never fail.
std::wstring commandIdName(int index);

// The index whose identifier equals the text exactly (case-sensitive, no trimming);
// CommandCount when there is none.
int commandIndexOf(const std::wstring& identifier);

// One entry of a context menu or toolbar drop-down: the command and whether a separator line goes
// before it.
struct CommandPopupEntry
{
    int command;
    bool separatorBefore;
};

// The commands a context menu or drop-down holds, in order, as the places of the command rows
// declare them; empty for CommandPopup::None.
std::vector<CommandPopupEntry> commandPopupEntries(CommandPopup popup);
