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
        {Commands::ToolbarSnaptotempered, CommandPopup::SnapDropDown},
        {Commands::ToolbarAnalyzerSpectrogram, CommandPopup::SpectrogramDropDown},
        {Commands::ToolbarAnalyzerSpectrum, CommandPopup::SpectrumDropDown},
    };
    return menus;
}

const std::vector<Commands::Id>& windowLevelCommands()
{
#define QD_KEY_SCOPE(P, Name, identifier, route, menu, separator, strip, tile, hotkeyRow, hotkeyName, scope, ...) \
    QD_KEY_SCOPE_##scope(Name)
#define QD_KEY_SCOPE_WindowKey(Name) Commands::Name,
#define QD_KEY_SCOPE_MenuKey(Name)
    static const std::vector<Commands::Id> commands = {QD_COMMAND_LIST(QD_KEY_SCOPE, ~)};
#undef QD_KEY_SCOPE
#undef QD_KEY_SCOPE_WindowKey
#undef QD_KEY_SCOPE_MenuKey
    return commands;
}

void apply(MainWindowBase& window)
{
    auto actionOf = [&window](Commands::Id command) { return window.actionById(command); };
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
    if (QAction* transparent = actionOf(Commands::ToolbarDrawTransparent))
        transparent->setToolTip(QCoreApplication::translate("MainWindow", "Transparent sliders"));
    if (QAction* tempered = actionOf(Commands::ToolbarDrawtempered))
        tempered->setToolTip(QCoreApplication::translate("MainWindow", "Draw piano note lines"));
    for (Commands::Id command : windowLevelCommands())
        if (QAction* action = actionOf(command))
            window.addAction(action);
}

} // namespace ActionMenus
