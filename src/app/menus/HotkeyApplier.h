// Gives the main window's actions the shortcuts of the current hotkey table, and turns the
// profile rows' actions into selectors of their settings profiles. GUI thread only.
#pragma once

#include "options-gui/HotkeyTable.h"

#include <QKeySequence>

#include <functional>
#include <string>

class QAction;

class HotkeyApplier
{
public:
    struct Hooks
    {
        // The action of a command index (options/CommandIds.h), or null.
        std::function<QAction*(int)> actionById;
        // Whether a settings profile of that name is known; unset while there is no profile
        // manager, and then every bound profile row applies.
        std::function<bool(const std::wstring&)> profileKnown;
        // Connects a profile row's action to the selection of that row's profile, after its
        // other connections to the window were dropped.
        std::function<void(QAction*, int row)> connectProfileRow;
    };

    // Applies every row in order; returns the first key sequence of row 11, the screenshot key.
    static QKeySequence apply(const HotkeyTable::HotkeyTableInstance& table, const Hooks& hooks);

    // The text with every "&" and then every "..." removed, as shown where there are no mnemonics.
    static QString plainText(const QString& text);
};
