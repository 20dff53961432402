#include "app/menus/MenuSet.h"

#include "app/menus/MenuTables.h"
#include "options/CommandIds.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <cstring>
#include <string>

namespace MenuSetDetail {

int commandOf(const char* identifier)
{
    const std::string narrow(identifier);
    return commandIndexOf(std::wstring(narrow.begin(), narrow.end()));
}

bool isMarker(const char* entry, const char* marker)
{
    return std::strcmp(entry, marker) == 0;
}

} // namespace MenuSetDetail

MenuSet::MenuSet(MenuHost& host)
    : host(host)
{
}

void MenuSet::addEntries(QMenu* menu, const std::vector<const char*>& entries)
{
    for (const char* entry : entries) {
        if (MenuSetDetail::isMarker(entry, MenuTables::Separator))
            menu->addSeparator();
        else if (MenuSetDetail::isMarker(entry, MenuTables::RecentFiles))
            host.addRecentFileActions(menu);
        else if (MenuSetDetail::isMarker(entry, MenuTables::WindowList))
            host.addWindowListActions(menu);
        else if (QAction* action = host.actionById(MenuSetDetail::commandOf(entry)))
            menu->addAction(action);
    }
}

void MenuSet::createMenuBar()
{
    QMenuBar* bar = host.menuWindow()->menuBar();
    const auto& specs = MenuTables::menuBarMenus();
    for (int i = 0; i < MenuBarMenus && i < static_cast<int>(specs.size()); ++i) {
        QMenu* menu = bar->addMenu(QString());
        menus[static_cast<size_t>(i)] = menu;
        host.prepareMenu(menu);
        addEntries(menu, specs[static_cast<size_t>(i)].entries);
    }
    createMenus();
}

void MenuSet::createMenus()
{
    const auto& specs = MenuTables::contextMenus();
    for (int kind = 1; kind <= ContextMenuKinds && kind <= static_cast<int>(specs.size()); ++kind) {
        const auto index = static_cast<size_t>(kind - 1);
        delete context[index].data();
        auto* menu = new QMenu(host.menuWindow());
        context[index] = menu;
        host.prepareMenu(menu);
        if (specs[index].title) {
            delete titles[index].data();
            host.addContextMenuTitle(menu, titles[index]);
        }
        addEntries(menu, specs[index].entries);
    }
}

void MenuSet::setActionTexts()
{
    for (const auto& row : MenuTables::actionTexts()) {
        if (!row.text)
            continue;
        if (QAction* action = host.actionById(MenuSetDetail::commandOf(row.identifier)))
            action->setText(QCoreApplication::translate("MainWindow_Actions", row.text));
    }
}

void MenuSet::setStatusTips()
{
    for (const auto& row : MenuTables::actionTexts()) {
        if (!row.statusTip)
            continue;
        if (QAction* action = host.actionById(MenuSetDetail::commandOf(row.identifier)))
            action->setStatusTip(QCoreApplication::translate("MainWindow_StatusTips", row.statusTip));
    }
}

void MenuSet::retranslateMenus()
{
    setActionTexts();
    setStatusTips();
    const auto& bar = MenuTables::menuBarMenus();
    for (size_t i = 0; i < menus.size() && i < bar.size(); ++i)
        if (menus[i])
            menus[i]->setTitle(QCoreApplication::translate("MainWindowBase", bar[i].title));
    const auto& specs = MenuTables::contextMenus();
    for (size_t i = 0; i < titles.size() && i < specs.size(); ++i)
        if (titles[i] && specs[i].title)
            titles[i]->setText(QCoreApplication::translate("MainWindowBase", specs[i].title) + QStringLiteral("<hr>"));
}

void MenuSet::removeEntry(QMenu* menu, Commands::Id command)
{
    if (!menu)
        return;
    if (QAction* action = host.actionById(command))
        menu->removeAction(action);
}

void MenuSet::applyWindowMenuChanges(bool enableWebLinks)
{
    // Menu bar positions: 0 File, 2 View, 3 Traces, 4 Filters, 5 Markers, 9 Help.
    if (QMenu* traces = menus[3])
        host.menuWindow()->menuBar()->removeAction(traces->menuAction());
    for (Commands::Id id : {Commands::ViewVideo, Commands::ViewFrequencyDecayGraph, Commands::ViewPractice})
        removeEntry(menus[2], id);
    for (Commands::Id id : {Commands::FilterCreateLtasFilters, Commands::FilterShapeRectangles,
                            Commands::FilterShapeFormants, Commands::FilterShowresponsecurve})
        removeEntry(menus[4], id);
    for (Commands::Id id : {Commands::MarkersImportfolderstructure, Commands::MarkersExportmarkers})
        removeEntry(menus[5], id);
    for (Commands::Id id : {Commands::HelpEditTranslation, Commands::HelpReloadTranslation})
        removeEntry(menus[9], id);
    removeEntry(context[1], Commands::DisplaySpectrogramGeneratorResonances);
    removeEntry(context[14], Commands::AmplitudescaleNewruler);
    removeEntry(context[14], Commands::AmplitudescaleDeleteruler);
    if (!enableWebLinks)
        removeEntry(menus[0], Commands::FileOpenVideolink);
    if (QMenu* help = menus[9]) {
        if (QAction* update = host.actionById(Commands::HelpCheckfornewversion))
            help->insertSeparator(update);
    }
}

QMenu* MenuSet::contextMenu(int kind) const
{
    if (kind < 1 || kind > ContextMenuKinds)
        return nullptr;
    return context[static_cast<size_t>(kind - 1)].data();
}

QMenu* MenuSet::menuBarMenu(int index) const
{
    if (index < 0 || index >= MenuBarMenus)
        return nullptr;
    return menus[static_cast<size_t>(index)].data();
}

QLabel* MenuSet::contextTitle(int kind) const
{
    if (kind < 1 || kind > ContextMenuKinds)
        return nullptr;
    return titles[static_cast<size_t>(kind - 1)].data();
}
