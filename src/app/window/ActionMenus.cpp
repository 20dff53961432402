#include "app/window/ActionMenus.h"

#include "app/core/MainWindowBase.h"

#include "options/CommandIds.h"
#include "options/CommandList.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace ActionMenus {

const std::vector<DropDown>& dropDowns()
{
    // Their entries come from the places of the command rows.
    static const std::vector<DropDown> menus = {
        {L"ID_TOOLBAR_SNAPTOTEMPERED", CommandPopup::SnapDropDown},
        {L"ID_TOOLBAR_ANALYZER_SPECTROGRAM", CommandPopup::SpectrogramDropDown},
        {L"ID_TOOLBAR_ANALYZER_SPECTRUM", CommandPopup::SpectrumDropDown},
    };
    return menus;
}

const std::vector<const wchar_t*>& windowLevelCommands()
{
#define QD_KEY_SCOPE(P, index, Name, identifier, route, menu, separator, strip, tile, hotkeyRow, hotkeyName, scope, ...) \
    QD_KEY_SCOPE_##scope(identifier)
#define QD_KEY_SCOPE_WindowKey(identifier) L## #identifier,
#define QD_KEY_SCOPE_MenuKey(identifier)
    static const std::vector<const wchar_t*> commands = {QD_COMMAND_LIST(QD_KEY_SCOPE, ~)};
#undef QD_KEY_SCOPE
#undef QD_KEY_SCOPE_WindowKey
#undef QD_KEY_SCOPE_MenuKey
    return commands;
}

void apply(MainWindowBase& window)
{
    auto actionOf = [&window](const wchar_t* identifier) { return window.actionById(commandIndexOf(identifier)); };
    for (const DropDown& dropDown : dropDowns()) {
        QAction* owner = actionOf(dropDown.owner);
        if (!owner)
            continue;
        auto* menu = new QMenu(&window);
        for (const CommandPopupEntry& entry : commandPopupEntries(dropDown.popup)) {
            if (entry.separatorBefore)
                menu->addSeparator();
            if (QAction* action = window.actionById(entry.command))
                menu->addAction(action);
        }
        // The check marks are brought up to date as the menu opens.
        QObject::connect(menu, &QMenu::aboutToShow, &window, [&window]() { window.updateActions(); });
        owner->setMenu(menu);
    }
    if (QAction* transparent = actionOf(L"ID_TOOLBAR_DRAW_TRANSPARENT"))
        transparent->setToolTip(QCoreApplication::translate("MainWindow", "Transparent sliders"));
    if (QAction* tempered = actionOf(L"ID_TOOLBAR_DRAWTEMPERED"))
        tempered->setToolTip(QCoreApplication::translate("MainWindow", "Draw piano note lines"));
    for (const wchar_t* identifier : windowLevelCommands())
        if (QAction* action = actionOf(identifier))
            window.addAction(action);
}

} // namespace ActionMenus
