#include "options/CommandIds.h"

#include <array>
#include <mutex>
#include <vector>

namespace CommandIdData {

#define QD_COMMAND_IDENTIFIER(P, index, Name, identifier, ...) L## #identifier,
constexpr std::array<const wchar_t*, CommandCount> Identifiers = {QD_COMMAND_LIST(QD_COMMAND_IDENTIFIER, ~)};
#undef QD_COMMAND_IDENTIFIER
// A list shorter than CommandCount would leave null entries at the end.
static_assert(Identifiers[CommandCount - 1] != nullptr, "every command index needs an identifier");

// Each row's index is its position, so that a row moved by mistake does not renumber commands.
#define QD_COMMAND_INDEX(P, index, ...) index,
constexpr std::array<int, CommandCount> Indices = {QD_COMMAND_LIST(QD_COMMAND_INDEX, ~)};
#undef QD_COMMAND_INDEX
constexpr bool indicesArePositions()
{
    for (int i = 0; i < CommandCount; ++i)
        if (Indices[std::size_t(i)] != i)
            return false;
    return true;
}
static_assert(indicesArePositions(), "a command row's index must equal its position in the list");

std::vector<std::wstring>& table()
{
    static std::vector<std::wstring> identifiers;
    return identifiers;
}

std::once_flag& builtFlag()
{
    static std::once_flag flag;
    return flag;
}

} // namespace CommandIdData

void buildCommandIdTable()
{
    std::call_once(CommandIdData::builtFlag(), [] {
        std::vector<std::wstring>& identifiers = CommandIdData::table();
        identifiers.assign(CommandIdData::Identifiers.begin(), CommandIdData::Identifiers.end());
    });
}

std::wstring commandIdName(int index)
{
    buildCommandIdTable();
    if (index < 0 || index >= CommandCount)
        return std::wstring();
    return CommandIdData::table()[index];
}

int commandIndexOf(const std::wstring& identifier)
{
    buildCommandIdTable();
    // Linear: it runs only while toolbar layouts are read, once per tool.
    const std::vector<std::wstring>& identifiers = CommandIdData::table();
    for (int i = 0; i < CommandCount; ++i)
        if (identifiers[i] == identifier)
            return i;
    return CommandCount;
}
