// What the main window's menus hold and what its actions say. Commands are named by their
// identifier (options/CommandIds.h), which stays the same when command numbers move.
#pragma once

#include <vector>

namespace MenuTables {

// Entry markers of a menu besides command identifiers.
inline constexpr const char* Separator = "-";
inline constexpr const char* RecentFiles = "#recent";
inline constexpr const char* WindowList = "#windows";

struct ActionText
{
    const char* identifier;
    const char* text;      // source text in "MainWindow_Actions"; null when the action keeps a fixed text
    const char* statusTip; // source text in "MainWindow_StatusTips"; null when the action has none
};
const std::vector<ActionText>& actionTexts();

struct MenuLayout
{
    const char* title; // source text in "MainWindowBase"; null for an untitled context menu
    std::vector<const char*> entries;
};
// The ten menus of the menu bar, in order.
const std::vector<MenuLayout>& menuBarMenus();
// The context menus by kind: kind k at index k - 1 (1 to ContextMenuCount).
const std::vector<MenuLayout>& contextMenus();

} // namespace MenuTables
