#include "options/CommandIds.h"

#include <array>
#include <mutex>
#include <vector>

namespace CommandIdData {

#define QD_COMMAND_IDENTIFIER(P, Name, identifier, ...) L## #identifier,
constexpr std::array<const wchar_t*, CommandCount> Identifiers = {QD_COMMAND_LIST(QD_COMMAND_IDENTIFIER, ~)};
#undef QD_COMMAND_IDENTIFIER
// A list shorter than CommandCount would leave null entries at the end.
static_assert(Identifiers[CommandCount - 1] != nullptr, "every command index needs an identifier");

struct Place
{
    CommandPopup popup;
    int position;
    bool separatorBefore;
};
using RowPlaces = std::array<Place, MaxCommandPlaces>;

#define At(popup, position, separator) Place{CommandPopup::popup, position, QD_PLACE_SEPARATOR_##separator}
#define QD_PLACE_SEPARATOR_Sep true
#define QD_PLACE_SEPARATOR_NoSep false
#define QD_PLACE_LIST(...) __VA_ARGS__
#define QD_COMMAND_PLACES(P, Name, identifier, route, menu, separator, strip, tile, hotkeyRow, hotkeyName,     \
                          scope, text, statusTip, places)                                                            \
    RowPlaces{QD_PLACE_LIST places},
constexpr std::array<RowPlaces, CommandCount> Places = {QD_COMMAND_LIST(QD_COMMAND_PLACES, ~)};
#undef QD_COMMAND_PLACES
#undef QD_PLACE_LIST
#undef QD_PLACE_SEPARATOR_Sep
#undef QD_PLACE_SEPARATOR_NoSep
#undef At

// Each popup's positions run from 0 without a gap or a place taken twice, so that the order of a
// popup is fully given by its rows. One pass counts each popup's places, a second marks each taken
// position: with no position out of range and none taken twice, every position below the count is
// taken once. (Linear, so that every compiler finishes it within its default evaluation limit.)
constexpr bool popupPositionsAreComplete()
{
    std::array<int, CommandPopupCount> count{};
    for (const RowPlaces& row : Places)
        for (const Place& place : row)
            ++count[std::size_t(place.popup)];
    std::array<int, CommandPopupCount> offset{};
    int total = 0;
    for (int popup = 1; popup < CommandPopupCount; ++popup) {
        offset[std::size_t(popup)] = total;
        total += count[std::size_t(popup)];
    }
    std::array<bool, std::size_t(CommandCount) * MaxCommandPlaces> taken{};
    for (const RowPlaces& row : Places)
        for (const Place& place : row) {
            const int popup = int(place.popup);
            if (popup == 0)
                continue;
            if (place.position < 0 || place.position >= count[std::size_t(popup)])
                return false;
            bool& mark = taken[std::size_t(offset[std::size_t(popup)] + place.position)];
            if (mark)
                return false;
            mark = true;
        }
    return true;
}
static_assert(popupPositionsAreComplete(), "every place of a popup must be taken by exactly one command row");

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

std::vector<CommandPopupEntry> commandPopupEntries(CommandPopup popup)
{
    std::vector<CommandPopupEntry> entries;
    if (popup == CommandPopup::None)
        return entries;
    for (int command = 0; command < CommandCount; ++command)
        for (const CommandIdData::Place& place : CommandIdData::Places[std::size_t(command)])
            if (place.popup == popup) {
                if (entries.size() <= std::size_t(place.position))
                    entries.resize(std::size_t(place.position) + 1);
                entries[std::size_t(place.position)] = {command, place.separatorBefore};
            }
    return entries;
}
