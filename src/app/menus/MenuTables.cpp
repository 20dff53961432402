#include "app/menus/MenuTables.h"

#include "options/CommandIds.h"

#include <QtGlobal>

#include <utility>

namespace MenuTables {

// Menu texts and status tips of the command rows that have either, in command order.
const std::vector<ActionText>& actionTexts()
{
#define QD_ACTION_TEXT(P, Name, identifier, route, menu, separator, strip, tile, hotkeyRow, hotkeyName, scope,    \
                       text, statusTip, places)                                                                          \
    ActionText{#identifier, text, statusTip},
    static const std::vector<ActionText> table = [] {
        std::vector<ActionText> rows;
        for (const ActionText& row : {QD_COMMAND_LIST(QD_ACTION_TEXT, ~)})
            if (row.text || row.statusTip)
                rows.push_back(row);
        return rows;
    }();
#undef QD_ACTION_TEXT
    return table;
}

namespace {

enum MenuBarMenu : int
{
    File,
    Edit,
    View,
    Traces,
    Filters,
    Markers,
    Sliders,
    Tools,
    Window,
    Help,
    NoMenu
};

struct MenuPlace
{
    int menu;
    bool separatorBefore;
    const char* identifier;
    Commands::Id command;
};

} // namespace

const std::vector<MenuLayout>& menuBarMenus()
{
    static const std::vector<MenuLayout> menus = [] {
        std::vector<MenuLayout> bar = {
            {QT_TRANSLATE_NOOP("MainWindowBase", "&File"), {}},
            {QT_TRANSLATE_NOOP("MainWindowBase", "&Edit"), {}},
            {QT_TRANSLATE_NOOP("MainWindowBase", "&View"), {}},
            {QT_TRANSLATE_NOOP("MainWindowBase", "Traces"), {}},
            {QT_TRANSLATE_NOOP("MainWindowBase", "F&ilters"), {}},
            {QT_TRANSLATE_NOOP("MainWindowBase", "&Markers"), {}},
            // Alt+S is the shortcut that inserts an overtone slider, so this menu opens with Alt+D.
            {QT_TRANSLATE_NOOP("MainWindowBase", "Sli&ders"), {}},
            {QT_TRANSLATE_NOOP("MainWindowBase", "&Tools"), {}},
            {QT_TRANSLATE_NOOP("MainWindowBase", "&Window"), {}},
            {QT_TRANSLATE_NOOP("MainWindowBase", "&Help"), {}},
        };
#define QD_MENU_PLACE(P, Name, identifier, route, menu, separator, ...)                                           \
    MenuPlace{menu, QD_MENU_SEPARATOR_##separator, #identifier, Commands::Name},
#define QD_MENU_SEPARATOR_Sep true
#define QD_MENU_SEPARATOR_NoSep false
        for (const MenuPlace& place : {QD_COMMAND_LIST(QD_MENU_PLACE, ~)}) {
            if (place.menu == NoMenu)
                continue;
            std::vector<const char*>& entries = bar[std::size_t(place.menu)].entries;
            if (place.separatorBefore)
                entries.push_back(Separator);
            // The recent-file placeholder stands for the window's list of recent files.
            entries.push_back(place.command == Commands::FileMruFile ? RecentFiles : place.identifier);
        }
#undef QD_MENU_PLACE
#undef QD_MENU_SEPARATOR_Sep
#undef QD_MENU_SEPARATOR_NoSep
        // The Window menu ends with the list of open windows.
        bar[Window].entries.push_back(Separator);
        bar[Window].entries.push_back(WindowList);
        return bar;
    }();
    return menus;
}

const std::vector<MenuLayout>& contextMenus()
{
    // Titles by kind; the entries come from the places of the command rows.
    static constexpr const char* Titles[ContextMenuCount] = {
        QT_TRANSLATE_NOOP("MainWindowBase", "Short-term view"), // 1
        QT_TRANSLATE_NOOP("MainWindowBase", "Long-term view"), // 2
        QT_TRANSLATE_NOOP("MainWindowBase", "Staff view"), // 3
        QT_TRANSLATE_NOOP("MainWindowBase", "Piano"), // 4
        nullptr, // 5
        QT_TRANSLATE_NOOP("MainWindowBase", "Spectrum Intensity Scale"), // 6
        QT_TRANSLATE_NOOP("MainWindowBase", "Spectrogram Time Scale"), // 7
        QT_TRANSLATE_NOOP("MainWindowBase", "Timeline Time Scale"), // 8
        QT_TRANSLATE_NOOP("MainWindowBase", "Secondary Time Scale"), // 9
        nullptr, // 10
        nullptr, // 11
        QT_TRANSLATE_NOOP("MainWindowBase", "Frequency Scale"), // 12
        QT_TRANSLATE_NOOP("MainWindowBase", "Vowel Chart"), // 13
        QT_TRANSLATE_NOOP("MainWindowBase", "File / Marker List"), // 14
        QT_TRANSLATE_NOOP("MainWindowBase", "Amplitude Scale"), // 15
        QT_TRANSLATE_NOOP("MainWindowBase", "Waveform"), // 16
        QT_TRANSLATE_NOOP("MainWindowBase", "Timeline"), // 17
        QT_TRANSLATE_NOOP("MainWindowBase", "Short-term Audio/EGG"), // 18
        QT_TRANSLATE_NOOP("MainWindowBase", "EGG History"), // 19
        QT_TRANSLATE_NOOP("MainWindowBase", "Vibrato view"), // 20
        QT_TRANSLATE_NOOP("MainWindowBase", "Color Legend"), // 21
        QT_TRANSLATE_NOOP("MainWindowBase", "Spectrogram Markers"), // 22
        QT_TRANSLATE_NOOP("MainWindowBase", "Timeline Markers"), // 23
    };
#define QD_NARROW_IDENTIFIER(P, Name, identifier, ...) #identifier,
    static constexpr const char* Identifiers[] = {QD_COMMAND_LIST(QD_NARROW_IDENTIFIER, ~)};
#undef QD_NARROW_IDENTIFIER
    static const std::vector<MenuLayout> menus = [] {
        std::vector<MenuLayout> kinds;
        for (int kind = 1; kind <= ContextMenuCount; ++kind) {
            MenuLayout menu{Titles[kind - 1], {}};
            for (const CommandPopupEntry& entry : commandPopupEntries(CommandPopup(kind))) {
                if (entry.separatorBefore)
                    menu.entries.push_back(Separator);
                menu.entries.push_back(Identifiers[entry.command]);
            }
            kinds.push_back(std::move(menu));
        }
        return kinds;
    }();
    return menus;
}

} // namespace MenuTables
